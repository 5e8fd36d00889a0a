/*
 * Draws one join slot each frame, in the lobby or while a menu transition runs. Taken decides
 * whether the arrows and the character are drawn through the grayscale shader. Doors draws the two
 * textured door strips and then eases airlock_y toward the airlock_y_goal that the step's Open,
 * Lock and Close set. JoinPrompt runs only for an open slot (select_state 0); TakeKey copies key
 * display codes into the button pictures there, but only off the console and only while updateKeys
 * is set. The shader must be set before the arrows and the character and reset before the name
 * plate, so everything after them keeps its colour.
 */
#include "game/support/Game.h"

#include <cmath>
#include <string>

namespace {

constexpr double kWhite = 16777215, kGray = 8421504;
// The primitive type for the door strips: four vertices given as outer-left, outer-right,
// inner-left, inner-right make the two triangles of one door.
constexpr int kTriangleStrip = 5;

// The slot's player number, which indexes every per-player global array read here.
int32_t Slot(const CGameCode& g) { return g.Self(GameVar::actual_id).Int(); }

// Draws with alpha fixed at 1; callers pass plain sprite numbers.
void Sprite(const CGameCode& g, int sprite, const CValue& frame, double x, double y, double xscale, double yscale,
            double angle, double colour)
{
    g.Call(GameFn::draw_sprite_ext, sprite, frame, x, y, xscale, yscale, angle, colour, 1);
}

// Whether another locked slot holds this slot's character.
bool Taken(const CGameCode& g)
{
    // The slot's own character is read once. The loop skips the slot's own index, so a slot never
    // counts itself. Example: this slot and slot 2 both hold character 3; with a_players[2]
    // "LOCKED" the result is true, and with "BROWSE" it is false.
    const CValue mine(g.Global(GameVar::a_player_character_assignment).Read(Slot(g)));
    for (int32_t i = 0; i < 4; ++i)
        if (i != Slot(g) && Game_Equal(g.Global(GameVar::a_player_character_assignment).Read(i), mine) &&
            Game_Equal(g.Global(GameVar::a_players).Read(i), "LOCKED"))
            return true;
    return false;
}

// A key display code's picture and letter (0 and 1 without a letter); a code
// outside 0 to 3 leaves the button as it was.
void TakeKey(CGameCode& g, const LinkNameRecord& code, const LinkNameRecord& sprite, const LinkNameRecord& text)
{
    // Indexed by display code: 0 and 1 have their own pictures, while 2 and 3 share one picture
    // and differ only in the letter drawn on it.
    static const double kSprites[4] = {GameSpr::spr_177, GameSpr::spr_179, GameSpr::spr_187, GameSpr::spr_187};
    static const char* const kLetters[4] = {"", "", "W", "I"};
    const double c = std::trunc(g.Self(code).Real());
    // The negated range test also rejects NaN. Example: 2.7 truncates to 2, which gives spr_187
    // with "W"; -1 or 4 returns and leaves the button as it was.
    if (!(c >= 0 && c <= 3)) return;
    g.Self(sprite) = kSprites[int(c)];
    g.Self(text) = kLetters[int(c)];
}

void Button(const CGameCode& g, const LinkNameRecord& sprite, const LinkNameRecord& text, const CValue& x,
            const CValue& y, double scale)
{
    g.Call(GameFn::draw_sprite_ext, g.Self(sprite), 0, x, y, scale, scale, 0, kWhite, 1);
    // Codes 0 and 1 store an empty letter, so only the picture is drawn for them.
    if (Game_NotEqual(g.Self(text), ""))
        g.Script(qvl_Script_scr_textoutline, x, y, 1, 1, g.Self(text), 1, 255, 255, 255);
}

// Two airlock doors of the door texture, the top one the bottom one turned
// half round; their inner edges stand `airlock_y` from y + 16.
void Doors(CGameCode& g, double x, double y)
{
    g.Call(GameFn::draw_set_colour, kGray);
    g.Self(GameVar::tex1) = g.Call(GameFn::sprite_get_texture, GameSpr::spr_223, 1);
    // k is the texture's v coordinate at the inner edges, so a door shows less of the texture as
    // it opens. Examples: closed (open 0) gives k 1, the whole texture; open 112 gives k 0.5; at
    // 224 it gives k 0.
    const double open = g.Self(GameVar::airlock_y).Real(), k = 1 - open / 224;
    const CValue tex(g.Self(GameVar::tex1));
    g.Call(GameFn::draw_primitive_begin_texture, kTriangleStrip, tex);
    g.Call(GameFn::draw_vertex_texture, x - 80, y - 240, 1, 0);
    g.Call(GameFn::draw_vertex_texture, x + 112, y - 240, 0, 0);
    g.Call(GameFn::draw_vertex_texture, x - 80, y + 16 - open, 1, k);
    g.Call(GameFn::draw_vertex_texture, x + 112, y + 16 - open, 0, k);
    g.Call(GameFn::draw_primitive_end);
    g.Call(GameFn::draw_primitive_begin_texture, kTriangleStrip, tex);
    g.Call(GameFn::draw_vertex_texture, x - 80, y + 276, 0, 0);
    g.Call(GameFn::draw_vertex_texture, x + 112, y + 276, 1, 0);
    g.Call(GameFn::draw_vertex_texture, x - 80, y + 16 + open, 0, k);
    g.Call(GameFn::draw_vertex_texture, x + 112, y + 16 + open, 1, k);
    g.Call(GameFn::draw_primitive_end);
    g.Call(GameFn::draw_set_colour, kWhite);
    // The door-edge sprites sit on the inner edges, so they move with the opening.
    Sprite(g, 211, 0, x - 80, y + 16 + open, 1, 1, 0, kWhite);
    Sprite(g, 210, 0, x - 80, y + 16 - open, 1, 1, 0, kWhite);
    // Eased after drawing, so this frame shows the previous value. Each frame closes 10 % of the
    // gap: from 0 toward 224 it gives 22.4, then 42.56.
    g.Self(GameVar::airlock_y) = g.Call(GameFn::lerp, g.Self(GameVar::airlock_y), g.Self(GameVar::airlock_y_goal), 0.1);
}

// An open slot: the keys or buttons that join it, between "PRESS" and
// "TO JOIN".
void JoinPrompt(CGameCode& g, double x, double y)
{
    const bool console = Game_Truth(g.Global(GameVar::gConsole));
    // On the console the button pictures are never rebuilt from key codes.
    if (!console && Game_Truth(g.Self(GameVar::updateKeys))) {
        TakeKey(g, GameVar::prevKeyDisplay, GameVar::leftSprite, GameVar::leftText);
        TakeKey(g, GameVar::nextKeyDisplay, GameVar::rightSprite, GameVar::rightText);
        TakeKey(g, GameVar::currentKeyDisplay, GameVar::mainSprite, GameVar::mainText);
    }
    if (console) {
        // On os_type 15 sprite 178 is drawn at 0.55 scale, 10 pixels up. Other consoles draw the
        // slot's own sprite and frame (spr_179, frame 0 from Create).
        if (Game_Equal(g.Builtin(GameVar::os_type), 15))
            Sprite(g, 178, 0, g.Self(GameVar::mainButtonX).Real(), g.Self(GameVar::mainButtonY).Real() - 10, 0.55,
                   0.55, 1, kWhite);
        else
            Sprite(g, g.Builtin(GameVar::sprite_index).Int(), g.Builtin(GameVar::image_index),
                   g.Self(GameVar::mainButtonX).Real(), g.Self(GameVar::mainButtonY).Real(), 1, 1, 0, kWhite);
    } else {
        // The font is set before each Button call because a button's letter uses the current font:
        // fnt_3 for the two smaller side buttons, the global futura font for the main one.
        g.Call(GameFn::draw_set_font, GameFont::fnt_3);
        const CValue small(g.Self(GameVar::subButtonScale));
        Button(g, GameVar::leftSprite, GameVar::leftText, g.Self(GameVar::leftButtonX), g.Self(GameVar::subButtonY),
               small.Real());
        Button(g, GameVar::rightSprite, GameVar::rightText, g.Self(GameVar::rightButtonX),
               g.Self(GameVar::subButtonY), small.Real());
        g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
        Button(g, GameVar::mainSprite, GameVar::mainText, g.Self(GameVar::mainButtonX), g.Self(GameVar::mainButtonY),
               1);
    }
    // The two words sit above and below the main button, which is at y + 280.
    g.Script(qvl_Script_scr_textoutline, x + 16, y + 224, 1, 1, "PRESS", 1, 255, 255, 255);
    g.Script(qvl_Script_scr_textoutline, x + 16, y + 320, 1, 1, "TO JOIN", 1, 255, 255, 255);
}

}  // namespace

// A join slot in the lobby (and while the menu camera moves): its arrows and
// character (gray when another locked slot holds it), the name plate, the
// airlock doors easing to their goal, the lock icons, the "PLAYER n" label,
// and the join prompt of an open slot or, on the console, the player's name.
void qvl_Object_obj_menu_button_join_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // Example: outside the lobby a LEVEL_TRANSITION_STATE of 0.5 truncates to 0, so nothing is
    // drawn.
    if (!Game_Equal(g.Global(GameVar::LEVEL_STATE), "LOBBY") &&
        !(std::trunc(g.Global(GameVar::LEVEL_TRANSITION_STATE).Real()) >= 1))
        return;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const int32_t slot = Slot(g);
    // Grayscale applies only while the sGray global is set; it covers the arrows and the character
    // until shader_reset.
    if (Game_Truth(g.Global(GameVar::sGray)) && Taken(g)) g.Call(GameFn::shader_set, GameShader::sh_grayscale);
    const CCell colours = g.Global(GameVar::a_player_colours);
    // The slot's colour is built from the three columns of its row and kept in cTemp.
    g.Self(GameVar::cTemp) =
        g.Call(GameFn::make_colour_rgb, colours.Read(slot, 0), colours.Read(slot, 1), colours.Read(slot, 2));
    const double colour = g.Self(GameVar::cTemp).Real(), offset = g.Self(GameVar::arrowOffset).Real();
    const double left = g.Self(GameVar::leftArrowScale).Real(), right = g.Self(GameVar::rightArrowScale).Real();
    // Each arrow is drawn twice: a copy 1.1 times larger in colour 0 behind, then the
    // slot-coloured arrow on top; the left arrow is turned 180. At arrowOffset 32 the arrows stand
    // at x + 96 and x - 64; at 0 they move out to x + 128 and x - 96.
    Sprite(g, 114, 0, x + 128 - offset, y + 16, right * 1.1, right * 1.1, 0, 0);
    Sprite(g, 114, 0, x - 96 + offset, y + 16, left * 1.1, left * 1.1, 180, 0);
    Sprite(g, 114, 0, x - 96 + offset, y + 16, left, left, 180, colour);
    Sprite(g, 114, 0, x + 128 - offset, y + 16, right, right, 0, colour);
    const int32_t c = CValue(g.Global(GameVar::a_player_character_assignment).Read(slot)).Int();
    const double angle = g.Self(GameVar::shakeAngle).Real();
    // Frame 3 while locked in (myLockedState 2), frame 0 otherwise, drawn at 8 times size and
    // turned by shakeAngle.
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(c),
           Game_Equal(g.Self(GameVar::myLockedState), 2) ? 3 : 0, x + 16, y + 32, 8, 8, angle, kWhite, 1);
    g.Call(GameFn::shader_reset);

    g.Call(GameFn::draw_set_font, GameFont::fnt_10);
    g.Call(GameFn::draw_sprite, GameSpr::spr_213, 0, x - 76, y + 172);
    g.Call(GameFn::draw_set_colour, g.Global(GameVar::charColourMap).Read(c));
    g.Call(GameFn::draw_set_halign, 0);
    // Open and Lock set trickleTimer to -15 and the step counts it up to 10, so the plate blinks
    // on even values for about 25 steps. It then stays shown, because 10 is even; fmod of -14 is
    // -0, which also compares equal to 0.
    if (std::fmod(g.Self(GameVar::trickleTimer).Real(), 2) == 0) {
        if (Game_Equal(g.Global(GameVar::a_players).Read(slot), "LOCKED"))
            g.Call(GameFn::draw_text, x - 69, y + 166, "LOCKED IN");
        else
            g.Call(GameFn::draw_text, x - 69, y + 166, g.Global(GameVar::charNameMap).Read(c));
    }
    // The doors are drawn after the character and the plate so they cover both while closed.
    Doors(g, x, y);

    const CValue state(g.Self(GameVar::myLockedState));
    // The lock icon's frame is myLockedState, and it shakes at half the character's angle.
    Sprite(g, 208, state, x + 16, y - 240, 1, 1, angle / 2, kWhite);
    const double mock = g.Self(GameVar::xScaleMock).Real();
    Sprite(g, 233, state, x + 16, y + 285, mock, mock, 0, kWhite);
    g.Call(GameFn::draw_set_font, GameFont::fnt_2);
    // Slot 0 reads "PLAYER 1".
    const std::string label = "PLAYER " + std::to_string(slot + 1);
    g.Script(qvl_Script_scr_textoutline, x + 16, y - 240, 1, 1, label.c_str(), 2, colours.Read(slot, 0),
             colours.Read(slot, 1), colours.Read(slot, 2));
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));

    // An open slot shows only the join prompt.
    if (Game_Equal(g.Self(GameVar::select_state), 0)) {
        JoinPrompt(g, x, y);
        return;
    }
    // Off the console a joined slot draws nothing more.
    if (!Game_Truth(g.Global(GameVar::gConsole))) return;
    const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
    // The guest check comes last, so thanks to && it is made only for a non-null host account on
    // os_type 15.
    if (Game_NotEqual(account, g.Builtin(GameVar::pointer_null)) &&
        Game_Equal(account, g.Global(GameVar::gHostAccount)) && Game_Equal(g.Builtin(GameVar::os_type), 15) &&
        !g.Call(GameFn::xboxone_user_is_guest, account).Truth())
        g.Call(GameFn::draw_sprite, GameSpr::spr_206, 0, x - 90, y + 400);
    g.Script(qvl_Script_draw_short_text, g.Global(GameVar::a_player_names).Read(slot), x - 50, y + 413, 16);
}
