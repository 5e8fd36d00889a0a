/*
 * Builds a stage at its start from strings. It resets the controller's round state and rendering,
 * then sizes the camera and play zone from the first two characters of the stage string. It then
 * walks the rest cell by cell, creating pieces through Cell and players through StartCell. The
 * slot number lives in player_count, which StartCell reads and advances, so start cells get slots
 * in reading order. For some packs an 8 by 8 border string adds frame blocks, and freshGame is
 * cleared only after all shields are placed.
 */
#include <cmath>
#include <string>

#include "game/support/Game.h"

namespace {

// The character at a reading position of a stage or border string ("" past
// its end).
std::string CharAt(CGameCode& g, const RValue& text, const RValue& position)
{
    // Positions are 1-based, as string_char_at uses them; the callers pass string_traverser.
    return g.Call(GameFn::string_char_at, text, position).Text();
}

CValue Create(CGameCode& g, double x, double y, int object) { return g.Call(GameFn::instance_create, x, y, object); }

// A corner cell: its node, the bouncer in the corner's frame and the two
// side markers tagged with the corner.
void Corner(CGameCode& g, double x, double y, int frame, int side1, int side2, const char* tag)
{
    Create(g, x, y, GameObj::obj_node);
    // oTemp holds each new instance only while it is set up. The bouncer gets the corner's frame,
    // and each side marker gets one of the two side frames given, tagged with the corner's name.
    g.Self(GameVar::oTemp) = Create(g, x, y, GameObj::obj_bouncer);
    g.SetBuiltinOf(g.Self(GameVar::oTemp).Int(), GameVar::image_index, frame);
    for (int side : {side1, side2}) {
        g.Self(GameVar::oTemp) = Create(g, x, y, GameObj::obj_bouncer_side);
        const CValue marker(g.Self(GameVar::oTemp));
        g.SetBuiltinOf(marker.Int(), GameVar::image_index, side);
        g.SetVar(marker, GameVar::tag, tag);
    }
}

// A start cell's player: slot n's character, spawn ring and, on a fresh,
// rare or endangered start, shield; a slot that is not locked in leaves the
// cell empty but still takes its number.
void StartCell(CGameCode& g, double x, double y)
{
    const int32_t n = g.Self(GameVar::player_count).Int();
    // Only a slot whose a_players entry is the string "LOCKED" gets a character and ring.
    if (Game_Equal(g.Global(GameVar::a_players).Read(n), "LOCKED")) {
        g.Self(GameVar::o_temp_3) = Create(g, x, y, GameObj::obj_char);
        g.Self(GameVar::o_temp_4) = Create(g, x, y, GameObj::obj_spawn_ring);
        // instance_number already counts the character just created, so the setup runs while the
        // room holds at most 4 characters.
        if (g.Call(GameFn::instance_number, GameObj::obj_char).Real() <= 4) {
            g.Self(GameVar::p) = n;
            const int32_t p = n;
            const CValue character(g.Self(GameVar::o_temp_3)), ring(g.Self(GameVar::o_temp_4));
            const CCell colours = g.Global(GameVar::a_player_colours);
            const CValue choice(g.Global(GameVar::a_player_character_assignment).Read(p));
            g.SetVar(character, GameVar::actual_id, p);
            g.SetVar(character, GameVar::r, colours.Read(p, 0));
            g.SetVar(character, GameVar::g, colours.Read(p, 1));
            g.SetVar(character, GameVar::b, colours.Read(p, 2));
            g.SetVar(character, GameVar::tempSprite, g.Global(GameVar::charSpriteMap).Read(choice.Int()));
            g.SetVar(character, GameVar::charSelect, choice);
            g.SetVar(character, GameVar::c_temp,
                     g.Call(GameFn::make_colour_rgb, g.Var(character, GameVar::r), g.Var(character, GameVar::g),
                            g.Var(character, GameVar::b)));
            // A shield is given on a rare stage, to a player the stage change flagged as in
            // danger, or while freshGame is still set. freshGame is cleared only after the whole
            // grid is built.
            if (Game_GreaterEqual(g.Global(GameVar::isRareLevel), 1) ||
                Game_Greater(g.Global(GameVar::inDanger).Read(p), 0.5) ||
                Game_GreaterEqual(g.Global(GameVar::freshGame), 1)) {
                g.Self(GameVar::player_table) = Create(g, x, y, GameObj::obj_shield);
                const CValue shield(g.Self(GameVar::player_table));
                g.SetVar(shield, GameVar::parent, g.BuiltinOf(character.Int(), GameVar::id));
                g.SetVar(shield, GameVar::c_blend, g.Global(GameVar::charColourMap).Read(choice.Int()));
            }
            g.SetVar(ring, GameVar::r, colours.Read(p, 0));
            g.SetVar(ring, GameVar::g, colours.Read(p, 1));
            g.SetVar(ring, GameVar::b, colours.Read(p, 2));
            g.SetVar(ring, GameVar::target_y, g.BuiltinOf(ring.Int(), GameVar::y));
            g.Call(GameFn::gamepad_set_axis_deadzone, p, 0.5);
        }
    }
    // Advanced even for an empty slot, so each start cell keeps its own number. For example, if
    // slot 1 is not locked in, the third start cell still belongs to slot 2.
    g.Self(GameVar::player_count) = n + 1;
}

// What one cell character builds at (x, y).
void Cell(CGameCode& g, const std::string& c, double x, double y)
{
    // Any other character, including '.' and the empty string past the end, builds nothing. Both
    // 'o' and '+' start a player, on a node or on a falling node.
    if (c == "*") {
        Create(g, x, y, GameObj::obj_node);
    } else if (c == "B") {
        Create(g, x, y, GameObj::obj_block);
    } else if (c == "b") {
        Create(g, x, y, GameObj::obj_block_small);
        Create(g, x, y, GameObj::obj_node);
    } else if (c == "=") {
        Create(g, x, y, GameObj::obj_overpass_H);
        Create(g, x, y, GameObj::obj_node);
    } else if (c == "I") {
        Create(g, x, y, GameObj::obj_overpass_V);
        Create(g, x, y, GameObj::obj_node);
    } else if (c == "P") {
        Create(g, x, y, GameObj::obj_node);
        Create(g, x, y, GameObj::obj_block_piston);
    } else if (c == "o") {
        Create(g, x, y, GameObj::obj_node);
        StartCell(g, x, y);
    } else if (c == "+") {
        Create(g, x, y, GameObj::obj_fall_node);
        StartCell(g, x, y);
    } else if (c == "~") {
        Create(g, x, y, GameObj::obj_slip_node);
    } else if (c == "-") {
        Create(g, x, y, GameObj::obj_fall_node);
    } else if (c == "[") {
        Corner(g, x, y, 0, 0, 1, "UL");
    } else if (c == "]") {
        Corner(g, x, y, 1, 1, 2, "UR");
    } else if (c == "{") {
        Corner(g, x, y, 2, 0, 3, "LL");
    } else if (c == "}") {
        Corner(g, x, y, 3, 2, 3, "LR");
    }
}

void BorderBlock(CGameCode& g, const std::string& c, double x, double y)
{
    // Anything other than 'B' or 'b', such as '.', leaves the square empty.
    if (c != "B" && c != "b") return;
    g.Self(GameVar::oTemp) = Create(g, x, y, GameObj::obj_block);
    const CValue block(g.Self(GameVar::oTemp));
    // The destroy runs in the context of the block's myFloor instance, removing the floor the
    // block was given.
    for (CInstance* floor : g.With(g.Var(block, GameVar::myFloor))) {
        (void)floor;
        g.Call(GameFn::instance_destroy);
    }
    if (c == "b") {
        g.SetVar(block, GameVar::willFall, 1);
        g.SetBuiltinOf(block.Int(), GameVar::alarm, 32 + g.Call(GameFn::irandom, 16).Real(), 0);
    }
    g.SetVar(block, GameVar::isBorder, 1);
    g.SetBuiltinOf(block.Int(), GameVar::depth, 0);
    g.SetBuiltinOf(block.Int(), GameVar::sprite_index, GameSpr::spr_90);
}

}  // namespace

// The start of a stage: the controller's round state, rendering and the
// view, then the arena of stage `level_index` built from its stage string
// (and, for packs 0, 6 and 8, its border string), a character per locked-in
// slot at its start cell, the countdown, the backdrop and the music.
void qvl_Object_CONTROLLER_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // The controller sits at (672, 672), the build origin x0, y0. Grid cells start one 96-pixel
    // cell further in.
    g.SetBuiltin(GameVar::x, 672);
    g.SetBuiltin(GameVar::y, 672);
    g.Call(GameFn::d3d_set_lighting, false);
    g.Call(GameFn::d3d_set_culling, false);
    g.Call(GameFn::d3d_set_hidden, true);
    g.Call(GameFn::texture_set_interpolation, false);
    g.Call(GameFn::window_set_cursor, -1);
    g.Self(GameVar::shake_time) = 0;
    g.Self(GameVar::player_count) = 0;
    g.Self(GameVar::winner) = 999;
    g.Self(GameVar::did_win) = 0;
    g.Self(GameVar::winner_c) = 16777215;
    g.Global(GameVar::gShootingEnabled) = 0;
    g.Global(GameVar::is_over) = 0;
    g.SetBuiltin(GameVar::background_colour, 0);
    const CValue tileSet(g.Global(GameVar::tileSet));
    g.SetBuiltin(GameVar::background_index, g.Var(tileSet, GameVar::tileBackG), 0);
    for (int i = 0; i < 4; ++i) g.Global(GameVar::isLast).Write(i) = 0;
    Create(g, -64, -64, GameObj::COUNTDOWN);

    const CValue index = g.Global(GameVar::level_index);
    const CValue stage(g.Global(GameVar::level_list).Read(int32_t(std::floor(index.Real()))));
    // A width character of 6 gives grid_width 6 and, below, camera_width 96*6+96 = 672.
    g.Self(GameVar::grid_width) = g.Call(GameFn::real, g.Call(GameFn::string_char_at, stage, 1));
    g.Self(GameVar::grid_height) = g.Call(GameFn::real, g.Call(GameFn::string_char_at, stage, 2));
    const double gridWidth = g.Self(GameVar::grid_width).Real(), gridHeight = g.Self(GameVar::grid_height).Real();
    const double cameraWidth = 96 * gridWidth + 96, cameraHeight = 96 * gridHeight + 96;
    g.Self(GameVar::camera_width) = cameraWidth;
    g.Self(GameVar::camera_height) = cameraHeight;
    // Width 6 gives zone00 = 672 + (672-672)/2 = 672 and zone10 = 1344. Width 7 gives a camera of
    // 768, zone00 = 624 and zone10 = 1392, before the +96 below.
    const double zone00 = 672 + (672 - cameraWidth) / 2, zone01 = 672 + (672 - cameraHeight) / 2;
    g.Self(GameVar::playZone00) = zone00;
    g.Self(GameVar::playZone01) = zone01;
    g.Global(GameVar::ZeroPosX) = zone00 - 192;
    g.Global(GameVar::ZeroPosY) = zone01 - 192;
    g.Self(GameVar::playZone10) = zone00 + cameraWidth;
    g.Self(GameVar::playZone11) = zone01 + cameraHeight;
    const double displayWidth = g.Global(GameVar::display_width).Real();
    const double displayHeight = g.Global(GameVar::display_height).Real();
    // Only widths 6 and 7 set a camera target; other widths keep whatever camera_target_x/y held.
    // Width 7 also widens the play zone by one more cell to the right and bottom.
    if (Game_Equal(gridWidth, 6)) {
        g.Self(GameVar::camera_target_x) = cameraWidth - (displayWidth - 672) / 2;
        g.Self(GameVar::camera_target_y) = cameraHeight - (displayHeight - 672) / 2;
    } else if (Game_Equal(gridWidth, 7)) {
        g.Self(GameVar::camera_target_x) = cameraWidth - ((displayWidth - 672) + 96) / 2;
        g.Self(GameVar::camera_target_y) = cameraHeight - ((displayHeight - 672) + 96) / 2;
        g.Self(GameVar::playZone10) += 96;
        g.Self(GameVar::playZone11) += 96;
    }
    g.Self(GameVar::zoomFactor) = 1000;
    g.Self(GameVar::zoomTarget) = 0;
    g.SetBuiltin(GameVar::view_wview, displayWidth, 0);
    g.SetBuiltin(GameVar::view_hview, displayHeight, 0);
    g.SetBuiltin(GameVar::view_xview, 672, 0);
    g.SetBuiltin(GameVar::view_yview, 672, 0);
    g.SetBuiltin(GameVar::view_wport, displayWidth, 0);
    g.SetBuiltin(GameVar::view_hport, displayHeight, 0);
    g.SetBuiltin(GameVar::view_xport, 0, 0);
    g.SetBuiltin(GameVar::view_yport, 0, 0);
    const CValue scaling(g.Global(GameVar::OPTION_SCALING));
    // Values other than 0, 1 and -1 leave zoomFactor2 as it was.
    if (Game_Equal(scaling, 0))
        g.Self(GameVar::zoomFactor2) = 0;
    else if (Game_Equal(scaling, 1))
        g.Self(GameVar::zoomFactor2) = -672;
    else if (Game_Equal(scaling, -1))
        g.Self(GameVar::zoomFactor2) = -672 * g.Global(GameVar::display_ratio).Real();

    // The cells, row by row; the reading position advances whatever it read.
    const double x0 = g.Builtin(GameVar::x).Real(), y0 = g.Builtin(GameVar::y).Real();
    // Reading starts at position 3, after the two size characters, and advances once per cell. Row
    // i, column j therefore reads position 3 + i*width + j, for example position 9 for row 1,
    // column 0 of a width-6 grid.
    g.Self(GameVar::string_traverser) = 3;
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), gridHeight); g.Self(GameVar::i) += 1) {
        for (g.Self(GameVar::j) = 0; Game_Less(g.Self(GameVar::j), gridWidth); g.Self(GameVar::j) += 1) {
            g.Self(GameVar::tempString) = CharAt(g, stage, g.Self(GameVar::string_traverser)).c_str();
            Cell(g, g.Self(GameVar::tempString).Text(), x0 + 96 + 96 * g.Self(GameVar::j).Real(),
                 y0 + 96 + 96 * g.Self(GameVar::i).Real());
            g.Self(GameVar::string_traverser) += 1;
        }
    }
    const CValue pack(g.Global(GameVar::levelPointer));
    // Other packs read no border string, so level_border needs entries only for these.
    if (Game_Equal(pack, 0) || Game_Equal(pack, 6) || Game_Equal(pack, 8)) {
        const CValue border(g.Global(GameVar::level_border).Read(int32_t(std::floor(index.Real()))));
        // Border squares have no 96 offset: the frame starts at (x0, y0), one cell up and left of
        // the first grid cell.
        g.Self(GameVar::string_traverser) = 1;
        for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 8); g.Self(GameVar::i) += 1) {
            for (g.Self(GameVar::j) = 0; Game_Less(g.Self(GameVar::j), 8); g.Self(GameVar::j) += 1) {
                g.Self(GameVar::tempString) = CharAt(g, border, g.Self(GameVar::string_traverser)).c_str();
                BorderBlock(g, g.Self(GameVar::tempString).Text(), x0 + 96 * g.Self(GameVar::j).Real(),
                            y0 + 96 * g.Self(GameVar::i).Real());
                g.Self(GameVar::string_traverser) += 1;
            }
        }
    }
    // Cleared only after every StartCell call, so the fresh-game shields are handed out on this
    // stage alone.
    g.Global(GameVar::freshGame) = 0;
    const CValue backdrop = g.Var(tileSet, GameVar::tileObjct);
    // A tileObjct of -4 creates no backdrop.
    if (Game_NotEqual(backdrop, -4)) Create(g, x0, y0, backdrop.Int());
    g.Call(GameFn::audio_stop_sound, GameSnd::snd_2);
    const CValue music = g.Var(tileSet, GameVar::tileMusic);
    // The tile set's music starts looping only if it is not already playing, so stages sharing a
    // track keep it going without a restart.
    if (!g.Call(GameFn::audio_is_playing, music).Truth()) g.Call(GameFn::audio_play_sound, music, 20, true);
}
