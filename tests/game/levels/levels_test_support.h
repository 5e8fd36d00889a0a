// The level catalogue on the real game: room 4 keeps its `LEVEL_LIST` (the
// arena keeps its controller, every other room is emptied), the match
// globals seeded for two players on one keyboard, and readers for what a map
// script left in `level_list` and `level_border`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/State/Run_Globals.h"
#include "tests/game/arena/arena_test_support.h"

namespace LevelsTest {

using namespace ArenaTest;

constexpr int kLevelsRoom = 4, kWarningRoom = 5;

// The texts of a global array, row 0, to its end.
inline std::vector<std::string> Texts(const LinkNameRecord& var)
{
    const CCell cell = Global(var);
    std::vector<std::string> out;
    const int32_t n = RValue_ArrayLength(cell.Get());
    for (int32_t k = 0; k < n; ++k) out.push_back(CValue(cell.Read(k)).Text());
    return out;
}

// `level_list` and `level_border` emptied (no array at all) before a map
// script or a match start fills them.
inline void ClearCatalogue()
{
    Global(GameVar::level_list) = 0;
    Global(GameVar::level_border) = 0;
    Global(GameVar::level_max) = -1;
}

// A map script run on its own, as `LEVEL_LIST` runs it.
inline void RunScript(CompiledScriptFn script)
{
    CValue result(0.0);
    script(nullptr, nullptr, result.Get(), 0, nullptr);
}

// What a catalogue writes, read back after running its script into emptied
// globals.
struct Catalogue {
    double levelMax = -1;
    std::vector<std::string> stages, borders;
    bool operator==(const Catalogue&) const = default;
};
inline Catalogue Loaded()
{
    return {Global(GameVar::level_max).Real(), Texts(GameVar::level_list), Texts(GameVar::level_border)};
}
inline Catalogue Of(CompiledScriptFn script)
{
    ClearCatalogue();
    RunScript(script);
    return Loaded();
}

// The start cells of a stage string in reading order: (row, column).
inline std::vector<std::pair<int, int>> StartCells(const std::string& stage)
{
    std::vector<std::pair<int, int>> out;
    for (size_t k = 2; k < stage.size(); ++k)
        if (stage[k] == 'o' || stage[k] == '+') out.emplace_back(int(k - 2) / 6, int(k - 2) % 6);
    return out;
}

class LevelsGame : public ArenaGame {
public:
    LevelsGame() : ArenaGame(kLevelsRoom) {}

    // A match started from the world map: room 4 entered, its `LEVEL_LIST`
    // runs and asks for the destination warning; true once room 5 is the
    // current room.
    bool StartMatch()
    {
        New_Room = kLevelsRoom;
        h.Tick();
        for (int i = 0; i < 3 && Current_Room != kWarningRoom; ++i) h.Tick();
        return Current_Room == kWarningRoom;
    }
};

}  // namespace LevelsTest
