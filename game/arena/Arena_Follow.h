#pragma once
// What a joined LAN copy works out for itself, as its host does, when the
// host's next round is heard: the round it leaves settled by its tally (the
// award of the last player standing, Tally_Settle.h), the players far behind,
// whom the host shields at the next round's start, and whether the next stage
// is one of the world's rare ones (every player shielded, and the round
// counted among the rare stages of the progress).

#include "game/arena/Arena_Danger.h"
#include "game/tally/Tally_Settle.h"

inline void Arena_FollowNextRound(CGameCode& g, const CValue& stage)
{
    // A next round heard elsewhere (the host's word arriving in the menus)
    // leaves no round here to settle.
    if (!Game_Equal(g.Builtin(GameVar::room), GameRoom::GAME) || !Tally::HasRound(g)) return;
    Tally::SettleRound(g);
    Arena_MarkDanger(g);
    // The host picks a rare stage from past the world's ordinary ones; the
    // tutorial has none.
    const bool rare = !Game_Equal(g.Global(GameVar::levelPointer), 0) && Game_Greater(stage, g.Global(GameVar::level_max));
    g.Global(GameVar::isRareLevel) = rare ? 1 : 0;
}
