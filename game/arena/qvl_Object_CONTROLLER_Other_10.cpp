/*
 * Moves the match on to its next stage. Statistics runs first because the match-point and
 * silver-medal results it leaves on the instance raise the odds that ChooseStage gives a rare
 * stage. ChooseStage answers through the globals `level_index` and `isRareLevel`: TellClients
 * sends the first, and the event reads the second to pick the room. A LAN client skips these steps
 * and goes by the values its globals already hold.
 */
#include "game/arena/Arena_Danger.h"
#include "game/characters/Lan_Messages.h"
#include "game/support/Game.h"

namespace {

constexpr int kF8 = 119;

// Match point, the players far behind, and the pack's silver medal.
void Statistics(CGameCode& g)
{
    const double players = g.Global(GameVar::gPlayerCount).Real();
    // With 3 players the margin is 2, so at a winning score of 10 a score of 8 already makes the
    // next round match point; with 4 players the margin is 4.
    g.Self(GameVar::matchPointMargin) = Game_Less(players, 4) ? players - 1 : players;
    g.Self(GameVar::nextRoundIsMatchPoint) = 0;
    g.Self(GameVar::maxScore) = 0;
    const CCell scores = g.Global(GameVar::score_table);
    for (int i = 0; i < 4; ++i) {
        const double score = RValue_ToReal(&scores.Read(i));
        if (Game_GreaterEqual(score + g.Self(GameVar::matchPointMargin).Real(), g.Global(GameVar::win_score).Real()))
            g.Self(GameVar::nextRoundIsMatchPoint) = 1;
        g.Self(GameVar::maxScore) = g.Call(GameFn::max, g.Self(GameVar::maxScore), score);
    }
    Arena_MarkDanger(g);
    g.Self(GameVar::silverMedalStatus) = 0;
    g.Self(GameVar::silverMedalEarned) = 0;
    const CValue host(g.Global(GameVar::gHostActualID));
    const int32_t pack = g.Global(GameVar::levelPointer).Int();
    // Without local data and with a valid host id, the host's stored share of the pack decides the
    // medal; otherwise this machine's own progress entries are counted.
    if (g.Global(GameVar::gUseLocalData).Int() <= 0 && Game_GreaterEqual(host, 0)) {
        if (Game_GreaterEqual(g.Global(GameVar::a_world_silver_percent).Read(host.Int(), pack), 0.99))
            g.Self(GameVar::silverMedalEarned) = 1;
    } else {
        const double levelMax = g.Global(GameVar::level_max).Real();
        for (int s = 0; Game_Less(s, levelMax); ++s)
            if (Game_NotEqual(g.Global(GameVar::LvlCOMP1).Read(pack, s), "0")) g.Self(GameVar::silverMedalStatus) += 1;
        if (Game_GreaterEqual(g.Self(GameVar::silverMedalStatus).Real(), levelMax))
            g.Self(GameVar::silverMedalEarned) = 1;
    }
}

// Whether the loaded catalogue holds the four rare stages after its last
// ordinary one.
bool HasRareStages(CGameCode& g)
{
    // With `level_max` 10, ordinary stages are 0 to 10 and rare ones 11 to 14, so the list needs
    // 15 entries.
    return Game_GreaterEqual(g.Call(GameFn::array_length_1d, g.Global(GameVar::level_list)),
                             g.Global(GameVar::level_max).Int() + 5);
}

void ChooseStage(CGameCode& g)
{
    g.Self(GameVar::rareLevelSelected) = 0;
    // The draw is 0 to 1000 inclusive: a threshold of 3 hits 4 times in 1001, and 13, with both
    // bonuses, 14 times.
    g.Self(GameVar::rareRandomizer) = g.Call(GameFn::irandom, 1000);
    const double threshold =
        3 + 5 * g.Self(GameVar::nextRoundIsMatchPoint).Real() + 5 * g.Self(GameVar::silverMedalEarned).Real();
    if (Game_LessEqual(g.Self(GameVar::rareRandomizer), threshold) ||
        (!Game_Truth(g.Global(GameVar::RELEASE)) && g.Call(GameFn::keyboard_check, kF8).Truth())) {
        g.Self(GameVar::rareLevelSelected) = 1;
        g.Global(GameVar::isRareLevel) = 1;
    }
    // A catalogue without rare stages plays an ordinary one instead.
    if (Game_Truth(g.Self(GameVar::rareLevelSelected)) && !HasRareStages(g)) {
        // Both flags must be cleared: the instance's one selects the index range below, the global
        // one the room.
        g.Self(GameVar::rareLevelSelected) = 0;
        g.Global(GameVar::isRareLevel) = 0;
    }
    // Saved before `index` is written, since writing `index` changes `level_index` itself.
    g.Self(GameVar::previous_level) = g.Global(GameVar::level_index);
    CCell index = g.Global(GameVar::level_index);
    // Pack 0 runs in order up to stage 7, then draws from 7 to 10, where a repeat is possible.
    if (Game_Equal(g.Global(GameVar::levelPointer), 0)) {
        if (Game_Less(index, 7))
            index += 1;
        else
            index = 7 + g.Call(GameFn::irandom_range, 0, 3).Real();
        g.Global(GameVar::isRareLevel) = 0;
        return;
    }
    const int32_t levelMax = g.Global(GameVar::level_max).Int();
    // The index starts equal to the previous one, so at least one draw is made, repeated until the
    // stage differs.
    while (Game_Equal(index, g.Self(GameVar::previous_level))) {
        if (Game_Truth(g.Self(GameVar::rareLevelSelected)))
            index = levelMax + g.Call(GameFn::irandom_range, 1, 4).Real();
        else
            index = g.Call(GameFn::irandom_range, 0, levelMax).Real();
    }
}

void TellClients(CGameCode& g)
{
    Lan::SendToClients(g, true, [&](const CValue& buffer) {
        // The receiver must read the kind first, then the index; the rare flag is not sent.
        Lan::Write(g, buffer, Lan::kU8, Lan::Kind(g, GameVar::NEXT_STAGE));
        Lan::Write(g, buffer, Lan::kU8, g.Global(GameVar::level_index));
    });
}

}  // namespace

// The next stage: pads stop, the pointer shows again, and (unless this is a
// LAN client, which follows the server) the round's statistics are worked
// out, the next stage chosen and the clients told; then the arena starts
// again.
void qvl_Object_CONTROLLER_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kCrArrow = -2;  // cr_arrow
    // Vibration lasts until it is set again, so it would otherwise run on into the next stage.
    for (int pad = 0; pad < 4; ++pad)
        if (g.Call(GameFn::gamepad_is_connected, pad).Truth()) g.Call(GameFn::gamepad_set_vibration, pad, 0, 0);
    if (!Game_Truth(g.Global(GameVar::gConsole))) g.Call(GameFn::window_set_cursor, kCrArrow);
    const bool client = Game_Truth(g.Global(GameVar::gNetworked)) && g.Global(GameVar::gServer).Int() < 1;
    if (!client) {
        // Cleared here because an ordinary choice does not always reset it, and a rare round's
        // flag would carry over.
        g.Global(GameVar::isRareLevel) = 0;
        Statistics(g);
        ChooseStage(g);
        if (Game_Truth(g.Global(GameVar::gServer))) TellClients(g);
    }
    if (Game_Truth(g.Global(GameVar::isRareLevel)))
        g.Call(GameFn::room_goto, GameRoom::WARNING);
    else
        g.Call(GameFn::room_restart);
}
