#pragma once
// The score tally between rounds: the tally itself, a score panel per
// taking-part slot, the gems the panels lay and the rings of the match's
// final burst.

#include "game/support/Game.h"

namespace Tally {

constexpr int kScoreTally = GameObj::SCORE_TALLY, kPanel = GameObj::obj_playerScoreManager, kGem = GameObj::obj_gem,
              kEndRing = GameObj::obj_endRing;
constexpr int kController = GameObj::CONTROLLER, kShootExplosion = GameObj::obj_shootexplosion,
              kFadeBlack = GameObj::obj_fade_black;
constexpr int kVictoryRoom = GameRoom::WIN;
constexpr int kRoundWinSprite = GameSpr::spr_219;
constexpr double kPitch = 72;  // a panel's gem places, 72 apart
constexpr double kWhite = 16777215;

// The colour of the character of a panel's player (charColourMap of the
// slot's character).
inline CValue PanelColour(CGameCode& g, const RValue& panel)
{
    const int32_t slot = g.Var(panel, GameVar::playerID).Int();
    const CValue character(g.Global(GameVar::a_player_character_assignment).Read(slot));
    return CValue(g.Global(GameVar::charColourMap).Read(character.Int()));
}

// The slide of a panel still coming in from the left: its gems draw shifted
// by the same amount.
inline double PanelShift(CGameCode& g, const RValue& panel)
{
    return g.Var(panel, GameVar::minX).Real() - g.Var(panel, GameVar::panelWidth).Real();
}

}  // namespace Tally
