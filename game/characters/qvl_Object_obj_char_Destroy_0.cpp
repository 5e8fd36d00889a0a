/*
 * Runs when a character is destroyed and branches on whether a WINNER instance exists. If it does,
 * only an obj_deathChar carrying the player's slot and colours is made. Otherwise the controller
 * shakes and, if this was a fall with a recorded bumper, that player's score and platform stat are
 * credited. A death that is not a fall adds the effect ring, burst and chunks, and every death in
 * this branch counts in LvlDATA and spawns an expanding ring.
 */
#include "game/support/Game.h"

// The character is gone: its pad stops; while the round is still being
// played the screen shakes, a fall credits the player who bumped it last,
// a death on the floor bursts, the world counts an elimination and a ring
// expands; once the round is decided only a death animation is left behind.
void qvl_Object_obj_char_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kXboxOne = 15;
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    // The pad is stopped before the branch, so it goes quiet in both cases.
    g.Call(GameFn::gamepad_set_vibration,
           g.Global(GameVar::a_player_controller_assignment).Read(g.Self(GameVar::actual_id).Int()), 0, 0);
    if (g.Call(GameFn::instance_exists, GameObj::WINNER).Truth()) {
        const CValue death = g.Call(GameFn::instance_create, x, y, GameObj::obj_deathChar);
        g.SetVar(death, GameVar::actual_id, g.Self(GameVar::actual_id));
        g.SetVar(death, GameVar::c, g.Self(GameVar::c_temp));
        g.SetVar(death, GameVar::r, g.Self(GameVar::r));
        g.SetVar(death, GameVar::g, g.Self(GameVar::g));
        g.SetVar(death, GameVar::b, g.Self(GameVar::b));
        return;
    }
    g.SetVar(GameObj::CONTROLLER, GameVar::shake_time, 1);
    g.SetVar(GameObj::CONTROLLER, GameVar::shake_count, 8);
    const bool falling = Game_Greater(g.Self(GameVar::is_falling), 0.5);
    const CValue bumper(g.Self(GameVar::hit_mark));
    // hit_mark is the actual_id of the last character to bump this one; arriving on a node resets
    // it to 999, so only a bump made since the last node is credited.
    if (falling && Game_NotEqual(bumper, 999)) {
        const int32_t slot = bumper.Int();
        // Example: player 2 bumps player 0 off, so hit_mark is 2 and score_table[2] rises by one.
        g.Global(GameVar::score_table).Write(slot) += 1;
        if (Game_Equal(g.Builtin(GameVar::os_type), kXboxOne)) {
            const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
            // A null pointer account counts as no user; the event fires only for a user who is not
            // a guest and whose a_player_types entry is 0.
            const bool noAccount = RValue_Kind(*account.Get()) == VALUE_PTR && account.Get()->ptr == nullptr;
            if (!noAccount &&
                Game_Equal(g.Global(GameVar::a_player_types).Read(slot), 0) &&
                !Game_Greater(g.Call(GameFn::xboxone_user_is_guest, account), 0.5))
                g.Call(GameFn::xboxone_fire_event, "BumpKill", g.Call(GameFn::xboxone_user_id_for_user, account),
                       g.Global(GameVar::gSessionGUID));
        } else if (Game_Greater(g.Global(GameVar::gSteamAPI), 0.5)) {
            g.Global(GameVar::a_player_stats).Write(15) += 1;
            g.Call(GameFn::steam_set_stat_int, "total_bump_kills", g.Global(GameVar::a_player_stats).Read(15));
        }
    }
    if (!falling) {
        g.Call(GameFn::instance_create, x, y, GameObj::obj_effectring);
        const CValue colour(g.Self(GameVar::c_temp));
        g.Script(qvl_Script_scr_nova, x, y, g.Call(GameFn::colour_get_red, colour), g.Call(GameFn::colour_get_green, colour),
                 g.Call(GameFn::colour_get_blue, colour), CValue(g.Self(GameVar::actual_id)));
        // Chunks fly at 135, 225, 315 and 405 degrees, one per diagonal.
        for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 4); g.Self(GameVar::i) += 1)
            g.Script(qvl_Script_scr_chunk, x, y, 135 + 90 * g.Self(GameVar::i).Real(), g.Call(GameFn::irandom_range, 1, 4), 0);
    }
    g.Global(GameVar::LvlDATA).Write(g.Global(GameVar::levelPointer).Int(), 1) += 1;
    const CValue ring = g.Call(GameFn::instance_create, x, y, GameObj::obj_ring_expand);
    g.SetVar(ring, GameVar::r, 0);
    g.SetVar(ring, GameVar::rInc, 10);
    g.SetVar(ring, GameVar::bones, 8);
    g.SetVar(ring, GameVar::angAdd, 360);
    g.SetVar(ring, GameVar::width, 10);
    g.SetVar(ring, GameVar::widthInc, 1);
    g.SetVar(ring, GameVar::outline, 1);
}
