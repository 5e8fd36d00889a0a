#pragma once
// The effect scripts the characters call: the smoke puff, the death burst,
// the debris chunks and the motion-blur trail.

#include "game/support/Game.h"

namespace Effects {

// Stand-in until the effect scripts scr_smokePuff, scr_nova, scr_chunk and
// motion_blur2 are in the game: the calls show nothing.
inline void SmokePuff(CGameCode&, double) {}
inline void Nova(CGameCode&, const CValue&, const CValue&, const CValue&, const CValue&, const CValue&,
                 const CValue&)
{
}
inline void Chunk(CGameCode&, const CValue&, const CValue&, double, const CValue&, double) {}
inline void MotionBlur2(CGameCode&, double, double) {}

}  // namespace Effects
