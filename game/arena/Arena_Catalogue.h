#pragma once
// What the map scripts share: writing a catalogue of stages (and, where the
// catalogue has them, the border strings at the same indices) into the
// match globals, in index order, over whatever an earlier catalogue left.

#include <cstdint>
#include <span>

#include "game/support/Game.h"

namespace Catalogue {

// `level_max` = levelMax, then `level_list`[k] = stages[k] (each followed by
// `level_border`[k] = borders[k] while there are borders) for k = 0, 1, ...
// Entries beyond the catalogue keep what was there.
inline void Write(CGameCode& g, double levelMax, std::span<const char* const> stages,
                  std::span<const char* const> borders = {})
{
    g.Global(GameVar::level_max) = levelMax;
    for (size_t k = 0; k < stages.size(); ++k) {
        g.Global(GameVar::level_list).Write(int32_t(k)) = stages[k];
        if (k < borders.size()) g.Global(GameVar::level_border).Write(int32_t(k)) = borders[k];
    }
}

}  // namespace Catalogue
