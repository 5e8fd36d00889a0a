#pragma once
// The players far behind: a slot 8 or more points below the best score of
// the match starts the next round with a shield.

#include <algorithm>

#include "game/support/Game.h"

inline void Arena_MarkDanger(CGameCode& g)
{
    const CCell scores = g.Global(GameVar::score_table);
    double best = 0;
    for (int i = 0; i < 4; ++i) best = std::max(best, RValue_ToReal(&scores.Read(i)));
    for (int i = 0; i < 4; ++i) {
        const double score = RValue_ToReal(&scores.Read(i));
        g.Global(GameVar::inDanger).Write(i) = Game_LessEqual(score + 8, best) ? 1 : 0;
    }
}
