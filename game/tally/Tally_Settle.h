#pragma once
// A joined LAN copy leaving a round for its host's next word settles the
// round as its own tally would have: the copy's tally follows the host's
// (its banner hands over when the host's is confirmed), but a copy whose
// pause held the room, or one a step or two behind its host, can hear the
// host's next round or the end of its match before its own tally has
// counted, or before its banner or tally are up at all.  The host's words
// it kept are applied first (Lan_KeptWords.h); then the round's tally is
// there and has given its award, and at a match's end it has found the
// match's winner, before the copy leaves the room.

#include "game/tally/Tally.h"

namespace Tally {

// Whether the room holds a match's round to settle: the tables the match's
// start sets up are there.
inline bool HasRound(CGameCode& g)
{
    for (const LinkNameRecord* table :
         {&GameVar::score_table, &GameVar::a_winners, &GameVar::isLast, &GameVar::a_players})
        if (!g.Call(GameFn::is_array, g.Global(*table)).Truth()) return false;
    return true;
}

// The round's last players standing, as the copy's banner marks them (its
// death markers, when they are drawn), or the one character still standing
// where the round was not yet decided on this copy.  Only with more than two
// players, as the markers mark them.
inline void MarkLastStanding(CGameCode& g)
{
    if (!Game_Greater(g.Global(GameVar::gPlayerCount).Real() - 2, 0)) return;
    for (int s = 0; s < 4; ++s)
        if (Game_Truth(g.Global(GameVar::isLast).Read(s))) return;
    bool marked = false;
    for (CInstance* marker : g.With(GameObj::obj_deathChar)) {
        (void)marker;
        if (g.Self(GameVar::can_do).Int() <= 0) continue;
        g.Self(GameVar::can_do) = 0;
        g.Global(GameVar::isLast).Write(g.Self(GameVar::actual_id).Int()) = 1;
        marked = true;
    }
    if (marked || !Game_Equal(g.Call(GameFn::instance_number, GameObj::obj_char), 1)) return;
    for (CInstance* character : g.With(GameObj::obj_char)) {
        (void)character;
        g.Global(GameVar::isLast).Write(g.Self(GameVar::actual_id).Int()) = 1;
    }
}

// The round's tally up (made as the banner makes it) with its award given
// once: an award not yet given is given now and the tally's count stops, so
// that the award cannot come again while the copy fades out.
inline void SettleRound(CGameCode& g)
{
    if (!HasRound(g)) return;
    if (!g.Call(GameFn::instance_exists, kScoreTally).Truth())
        g.Call(GameFn::instance_create, 0, 4000, kScoreTally);
    for (CInstance* tally : g.With(kScoreTally)) {
        (void)tally;
        if (Game_GreaterEqual(g.Self(GameVar::doneCount2), 1)) continue;
        MarkLastStanding(g);
        g.SetBuiltin(GameVar::alarm, -1, 0);
        g.SetBuiltin(GameVar::alarm, -1, 1);
        for (CInstance* panel : g.With(kPanel)) {
            (void)panel;
            g.Call(GameFn::event_user, 2);
        }
    }
}

inline bool HasWinner(CGameCode& g)
{
    for (int s = 0; s < 4; ++s)
        if (Game_Greater(g.Global(GameVar::a_winners).Read(s), 0.5)) return true;
    return false;
}

// The host's match is over: the round settled, the tally's match-winner
// check (which starts the fade to the victory room for a winner).  A match
// that ends with a winner is one played, counted in the world's progress
// once: the copy counts it here, since it does not when its match starts
// (its host may leave it unfinished).
inline void SettleMatch(CGameCode& g)
{
    if (!HasRound(g)) return;
    const bool won = HasWinner(g);
    SettleRound(g);
    for (CInstance* tally : g.With(kScoreTally)) {
        (void)tally;
        g.Call(GameFn::event_user, 0);
    }
    if (!won && HasWinner(g)) g.Global(GameVar::LvlDATA).Write(g.Global(GameVar::levelPointer).Int(), 0) += 1;
}

}  // namespace Tally
