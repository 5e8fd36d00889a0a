/*
 * Draws the account panel in two passes over gamepads 0 to 6. The first pass counts accounts not
 * held by a lower gamepad, and that count chooses a box of 4 or 8 rows. The second pass runs only
 * once the menu panel has arrived. It draws each row, recounts, and fixes the prompt's height.
 * That final count also decides whether the host prompt shows. The lobby state can override the
 * prompt height, and fade_in_alpha drives every alpha used here.
 */
#include "game/support/Game.h"

namespace {

constexpr double kWhite = 16777215;

// True when a gamepad below `pad` holds an account equal to `account`.
bool HeldBelow(CGameCode& g, int32_t pad, const RValue& account)
{
    // Gamepad 0 has nothing below it, so it is never treated as a duplicate.
    for (int32_t j = 0; j < pad; ++j)
        if (Game_Equal(g.Global(GameVar::controller_accounts).Read(j), account)) return true;
    return false;
}

}  // namespace

// The account panel of the menu room: the accounts on gamepads 0 to 6 (a
// non-guest account once, a guest once per gamepad) with the host marker and
// gamer pictures, on a dark box of 4 or 8 rows; then the prompts for the
// account picker and, with more than one account, for changing the host.
void qvl_Object_obj_xboxOne_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Builtin(GameVar::room), GameRoom::MENU)) return;
    const CValue none = g.Builtin(GameVar::pointer_null);
    const double hx = g.Self(GameVar::account_header_pos_x).Real();
    const double hy = g.Self(GameVar::account_header_pos_y).Real();
    const double vs = g.Self(GameVar::profile_v_space).Real();
    const double bx = g.Self(GameVar::button_pos_x).Real();

    g.Line(4);
    int count = 0;
    bool prompt = false;
    // Entry 7 of controller_accounts is neither counted nor drawn.
    for (int32_t i = 0; i < 7; ++i) {
        const CValue account(g.Global(GameVar::controller_accounts).Read(i));
        if (!Game_Equal(account, none) && !HeldBelow(g, i, account)) ++count;
    }

    g.Line(12);
    if (Game_Truth(g.Var(GameObj::obj_PARENT_menu, GameVar::isArrived))) {  // the first menu panel has slid in
        const double fade = g.Self(GameVar::fade_in_alpha).Real();
        g.Call(GameFn::draw_set_colour, 0);
        g.Call(GameFn::draw_set_alpha, 0.5 * fade);
        // Five or more distinct accounts switch to 8 rows; with vs 75 the box is then hy - 30 to
        // hy + 640.
        g.Self(GameVar::_fourEight) = count > 4 ? 8 : 4;
        const double rows = g.Self(GameVar::_fourEight).Real();
        // Reset so the drawing pass counts the rows it actually draws, which sets each row's
        // height.
        count = 0;
        g.Call(GameFn::draw_rectangle, hx - 35, hy - 30, hx + 300, hy + 40 + rows * vs, 0);
        g.Call(GameFn::draw_set_alpha, fade);
        g.Call(GameFn::draw_set_colour, kWhite);
        g.Call(GameFn::draw_set_halign, 0);
        g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
        g.Call(GameFn::draw_text, hx, hy, "Player Accounts: ");

        g.Line(26);
        for (int32_t i = 0; i < 7; ++i) {
            const CValue account(g.Global(GameVar::controller_accounts).Read(i));
            if (Game_Equal(account, none)) continue;
            const bool guest = Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account));
            // Only non-guests are skipped as duplicates, so a guest on two gamepads is drawn
            // twice.
            if (!guest && HeldBelow(g, i, account)) continue;
            ++count;
            // Rows start one spacing down: with vs 75, the first drawn account is at hy + 60 and
            // the second at hy + 135.
            const double yy = hy - 15 + count * vs;
            g.Script(qvl_Script_draw_short_text,
                     g.Call(GameFn::string, g.Call(GameFn::xboxone_gamedisplayname_for_user, account)), hx + 85, yy,
                     16);
            if (Game_Equal(account, g.Global(GameVar::gHostAccount)) && !guest)
                g.Call(GameFn::draw_sprite, GameSpr::spr_206, 0, hx - 25, yy - 14);
            if (Game_Truth(g.Call(GameFn::ds_map_exists, g.Global(GameVar::account_pics), account)))
                g.Call(GameFn::draw_sprite_ext, g.Call(GameFn::ds_map_find_value, g.Global(GameVar::account_pics), account),
                       0, hx + 10, yy - 32, 1, 1, 0, kWhite, 1);
        }
        prompt = true;
        g.Self(GameVar::button_pos_y) = hy + 65 + rows * vs;
    }

    g.Line(44);
    // In the lobby, the prompt sits relative to the view's height instead of the box, even when
    // the box was drawn.
    if (Game_Equal(g.Global(GameVar::LEVEL_STATE), "LOBBY")) {
        prompt = true;
        const double view = g.Builtin(GameVar::view_hview, 0).Real();
        g.Self(GameVar::button_pos_y) = hy + 65 + view / 8 + view;
    }
    // Without the box or the lobby there is no prompt, and the fade stops advancing.
    if (!prompt) return;

    g.Line(50);
    const double by = g.Self(GameVar::button_pos_y).Real();
    const CValue sprite = g.Builtin(GameVar::sprite_index);
    g.Call(GameFn::draw_sprite_ext, sprite, 3, bx, by, 0.4, 0.4, 0, kWhite, 1);
    g.Call(GameFn::draw_set_halign, 2);
    g.Call(GameFn::draw_text, bx - 22, by, "Press");
    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_text, bx + 24, by, "to change profile");
    // When the box was drawn, this is the number of rows drawn; otherwise it is the first pass's
    // distinct count.
    if (count > 1) {
        g.Call(GameFn::draw_set_halign, 2);
        g.Call(GameFn::draw_text, bx - 22, by + 48, "or");
        g.Call(GameFn::draw_sprite_ext, sprite, 2, bx, by + 48, 0.4, 0.4, 0, kWhite, 1);
        g.Call(GameFn::draw_set_halign, 0);
        g.Call(GameFn::draw_text, bx + 24, by + 48, "to change host.");
    }
    // Restored so later drawing is not faded.
    g.Call(GameFn::draw_set_alpha, 1);
    // Rises 0.02 per drawn frame, reaching about 1 after 50 frames.
    if (Game_Less(g.Self(GameVar::fade_in_alpha), 1)) g.Self(GameVar::fade_in_alpha) += 0.02;
}
