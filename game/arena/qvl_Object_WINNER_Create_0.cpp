#include "game/support/Game.h"

namespace {

constexpr int kXboxOne = 15;

// The stage's count of rounds played to their end, "0" up to "9".
void CountStage(CGameCode& g)
{
    const int32_t pack = g.Global(GameVar::levelPointer).Int();
    const double index = g.Global(GameVar::level_index).Real();
    const bool rare = Game_Truth(g.Global(GameVar::isRareLevel));
    const CCell table = rare ? g.Global(GameVar::LvlCOMP2) : g.Global(GameVar::LvlCOMP1);
    const int32_t stage = int32_t(rare ? index - g.Global(GameVar::level_max).Real() - 1 : index);
    const CValue entry(table.Read(pack, stage));
    if (Game_Equal(entry, "9")) return;
    table.Write(pack, stage) = g.Call(GameFn::string, g.Call(GameFn::real, entry).Real() + 1);
}

// Each local player's round: kills this round, multi and triple kills, and
// the console's round event.
void RoundStatistics(CGameCode& g)
{
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 4); g.Self(GameVar::i) += 1) {
        const int32_t i = g.Self(GameVar::i).Int();
        if (!Game_Equal(g.Global(GameVar::a_player_types).Read(i), 0)) continue;
        g.Self(GameVar::ls) = 0;
        CInstance* winner = g.self;
        for (CInstance* c : g.With(GameObj::obj_char)) {
            (void)c;
            if (Game_Equal(g.Self(GameVar::actual_id), i)) CGameCode::Slot(winner, GameVar::ls) = 1;
        }
        const double gain = RValue_ToReal(&g.Global(GameVar::score_table).Read(i)) -
                            RValue_ToReal(&g.Global(GameVar::score_table_hold).Read(i));
        int multi = 0, triple = 0;
        if (Game_Greater(gain, 1)) {
            multi = 1;
            if (Game_Greater(gain, 2)) {
                triple = 1;
                g.Global(GameVar::a_player_stats).Write(16) += 1;
                if (Game_Truth(g.Global(GameVar::gSteamAPI)))
                    g.Call(GameFn::steam_set_stat_int, "triple_kills", g.Global(GameVar::a_player_stats).Read(16));
            }
            g.Global(GameVar::a_player_stats).Write(14) += gain;
            if (Game_Truth(g.Global(GameVar::gSteamAPI)))
                g.Call(GameFn::steam_set_stat_int, "total_kills", g.Global(GameVar::a_player_stats).Read(14));
        }
        if (Game_Equal(g.Builtin(GameVar::os_type), kXboxOne)) {
            const CValue account(g.Global(GameVar::a_player_accounts).Read(i));
            const bool noAccount = RValue_Kind(*account.Get()) == VALUE_PTR && account.Get()->ptr == nullptr;
            if (!noAccount && !Game_Truth(g.Call(GameFn::xboxone_user_is_guest, account)))
                g.Call(GameFn::xboxone_fire_event, "RoundEnd", g.Call(GameFn::xboxone_user_id_for_user, account),
                       g.Global(GameVar::gSessionGUID), g.Global(GameVar::levelPointer), g.Global(GameVar::level_index),
                       gain, g.Self(GameVar::ls), multi, triple);
        }
    }
}

}  // namespace

// The round is decided: the stage is counted in the progress, the display
// starts (or, with two or more characters still standing, removes itself),
// the round's statistics are recorded and every bullet reports its flight.
void qvl_Object_WINNER_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CountStage(g);
    if (g.Call(GameFn::instance_number, GameObj::obj_char).Real() < 2)
        g.SetBuiltin(GameVar::visible, true);
    else
        g.Call(GameFn::instance_destroy);
    g.Self(GameVar::tie) = 0;
    g.Self(GameVar::countdown_number) = 2;
    g.Self(GameVar::pre_show) = 1;
    g.Self(GameVar::can_restart) = 1;
    g.Self(GameVar::angle) = 0;
    g.Self(GameVar::angle_speed) = 0;
    const double vw = g.Builtin(GameVar::view_wview, 0).Real(), vh = g.Builtin(GameVar::view_hview, 0).Real();
    g.Self(GameVar::text_spinner_y) = vh / 2;
    g.Self(GameVar::text_spinner_scale) = 0.05;
    g.Self(GameVar::text_scroll_speed_p) = 1;
    g.Self(GameVar::text_scroll_speed) = 1;
    g.Self(GameVar::text_banner_top_y) = 0;
    g.Self(GameVar::text_banner_bottom_y) = vh;
    g.Self(GameVar::text_banner_left_x) = vw / 2;
    g.Self(GameVar::text_banner_right_x) = vw / 2;
    g.Self(GameVar::text_banner_offset) = vw / 6;
    // Background slots 1 to 4 belong to player slots 0 to 3; a tie (no
    // winner, 999) has none and leaves the backgrounds as they are.
    const CValue w = g.Var(GameObj::CONTROLLER, GameVar::winner);
    if (Game_GreaterEqual(w, 0) && Game_LessEqual(w, 3)) {
        g.SetBuiltin(GameVar::background_alpha, 0, w.Int() + 1);
        g.SetBuiltin(GameVar::background_visible, true, w.Int() + 1);
    }
    RoundStatistics(g);
    for (CInstance* bullet : g.With(GameObj::obj_bullet)) {
        (void)bullet;
        g.Call(GameFn::event_user, 0);
    }
}
