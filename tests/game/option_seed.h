// The option globals at the values the settings reader gives a first start
// (no "settings.ini"): what the game code reads of the options, and what the
// window controls write back when a test's game ends.
#pragma once

#include "game/support/Game.h"

namespace OptionSeed {

inline void Defaults()
{
    for (const LinkNameRecord* on : {&GameVar::FX_WAVE, &GameVar::FX_BLUR, &GameVar::PARTICLE_TOGGLE,
                                     &GameVar::OPTION_VSYNC, &GameVar::OPTION_SHAKE, &GameVar::OPTION_FULLSCREEN})
        CGameCode::Global(*on) = 1;
    CGameCode::Global(GameVar::OPTION_RESOLUTION) = -1;
    CGameCode::Global(GameVar::OPTION_SCALING) = 0;
    CGameCode::Global(GameVar::OPTION_AA) = 0;
    for (const LinkNameRecord* gain : {&GameVar::OPTION_AUDIO_MASTER, &GameVar::OPTION_AUDIO_MUSIC,
                                       &GameVar::OPTION_AUDIO_SFX})
        CGameCode::Global(*gain) = 100;
    for (int pad = 0; pad < 8; ++pad) CGameCode::Global(GameVar::OPTION_RUMBLE).Write(pad) = 1;
    // Not kept in the file: the start-up gives them these.
    CGameCode::Global(GameVar::BACKGROUND_PRECISION) = 1.0;
    CGameCode::Global(GameVar::OPTION_SUICIDE) = 0;
}

}  // namespace OptionSeed
