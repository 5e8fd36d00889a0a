// Every stage of every catalogue built in the arena with four players locked
// in: a character on each start cell, in reading order, every cell's pieces
// on the bullets' lanes, and no runtime error; the borders of the tutorial, SSB and SSA stages build their blocks.  End to
// end: a match in Io for two players from room 4, through the destination
// warning's room, to its first stage in the arena.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/characters/game_pads.h"
#include "tests/game/levels/levels_test_support.h"

namespace {

using namespace LevelsTest;

// Pairs a map script with the `levelPointer` value that plays it. The duel catalogues share their
// pointer with the larger one (5, 6 and 9), and `map_default` and `map_blank` both use 12.
struct Pack {
    const char* name;
    CompiledScriptFn script;
    double pointer;  // the `levelPointer` that plays it
};

const Pack kPacks[] = {
    {"map_tutorial", qvl_Script_map_tutorial, 0},       {"map_titan", qvl_Script_map_titan, 1},
    {"map_europa", qvl_Script_map_europa, 2},           {"map_io", qvl_Script_map_io, 3},
    {"map_colonyM76", qvl_Script_map_colonyM76, 4},     {"map_amalthea", qvl_Script_map_amalthea, 5},
    {"map_amalthea_duel", qvl_Script_map_amalthea_duel, 5}, {"map_SSB", qvl_Script_map_SSB, 6},
    {"map_SSB_duel", qvl_Script_map_SSB_duel, 6},       {"map_ganymede", qvl_Script_map_ganymede, 7},
    {"map_SSA", qvl_Script_map_SSA, 8},                 {"map_hegemon", qvl_Script_map_hegemon, 9},
    {"map_hegemon_duel", qvl_Script_map_hegemon_duel, 9}, {"map_default", qvl_Script_map_default, 12},
    {"map_blank", qvl_Script_map_blank, 12},
};

class StageBuild : public testing::Test {
protected:
    void SetUp() override
    {
        // Four slots are marked LOCKED and `gPlayerCount` is set to 4, so each stage entered below
        // should place four characters, one per start cell.
        a.Start();
        SetTexts(GameVar::a_players, {"LOCKED", "LOCKED", "LOCKED", "LOCKED"});
        GamePads::Add();
        GamePads::Add();
        Global(GameVar::gPlayerCount) = 4;
    }
    LevelsGame a;
};

TEST_F(StageBuild, EveryStageStartsACharacterOnEachStartCell)
{
    a.h.ClearConsole();
    for (const Pack& pack : kPacks) {
        const Catalogue c = Of(pack.script);
        Global(GameVar::levelPointer) = pack.pointer;
        const bool bordered = pack.pointer == 0 || pack.pointer == 6 || pack.pointer == 8;
        for (size_t k = 0; k < c.stages.size(); ++k) {
            SCOPED_TRACE(testing::Message() << pack.name << " stage " << k);
            Global(GameVar::level_index) = double(k);
            a.Enter();
            const auto cells = StartCells(c.stages[k]);
            ASSERT_EQ(a.Of(kChar).size(), cells.size());
            for (size_t n = 0; n < cells.size(); ++n) {
                CInstance* character = a.Character(int(n));
                ASSERT_NE(character, nullptr) << "slot " << n;
                EXPECT_EQ(ArenaGame::Builtin(character, GameVar::x), 768 + 96 * cells[n].second) << "slot " << n;
                EXPECT_EQ(ArenaGame::Builtin(character, GameVar::y), 768 + 96 * cells[n].first) << "slot " << n;
            }
            // Every cell's pieces lie on the bullets' lanes, multiples of 96,
            // whatever the stage's size (and so its grid origin): a shot
            // fired across a step starts on the lane of the cell entered.
            size_t pieces = 0;
            for (int piece : {kBlock, kPiston, 15, 16, kNode, 23, kFallNode})
                for (CInstance* i : a.Of(piece)) {
                    const double x = ArenaGame::Builtin(i, GameVar::x), y = ArenaGame::Builtin(i, GameVar::y);
                    ASSERT_EQ(std::fmod(x, 96), 0) << "object " << piece << " at " << x << ", " << y;
                    ASSERT_EQ(std::fmod(y, 96), 0) << "object " << piece << " at " << x << ", " << y;
                    ++pieces;
                }
            EXPECT_GE(pieces, cells.size());
            if (!bordered) continue;
            // The border's blocks, at their ring cells; a crumbling one is
            // marked to fall.
            const std::string& border = c.borders.at(k);
            int want = 0, found = 0;
            for (char ch : border) want += ch == 'B' || ch == 'b';
            for (CInstance* block : a.Of(kBlock)) {
                if (Var(block, GameVar::isBorder).Real() != 1) continue;
                ++found;
                const int col = (int(ArenaGame::Builtin(block, GameVar::x)) - 672) / 96;
                const int row = (int(ArenaGame::Builtin(block, GameVar::y)) - 672) / 96;
                ASSERT_TRUE(row >= 0 && row < 8 && col >= 0 && col < 8) << row << ", " << col;
                const char ch = border[8 * row + col];
                EXPECT_TRUE(ch == 'B' || ch == 'b') << row << ", " << col;
                EXPECT_EQ(Var(block, GameVar::willFall).Real(), ch == 'b' ? 1 : 0) << row << ", " << col;
            }
            EXPECT_EQ(found, want);
        }
    }
    EXPECT_EQ(a.h.Console().find("ERROR"), std::string::npos) << a.h.Console();
    EXPECT_TRUE(a.h.Running());
}

TEST(LevelsEndToEnd, IoForTwoPlayersFromRoomFourToItsFirstStage)
{
    LevelsGame a;
    a.Start();
    // Emptied so that `Loaded` afterwards reflects only what starting this match put in the
    // catalogue.
    ClearCatalogue();
    Global(GameVar::OPTION_SCORE) = 10;
    Global(GameVar::levelPointer) = 3;
    Global(GameVar::gPlayerCount) = 2;
    // Starts from the menu and goes as far as the destination warning's room. The arena itself is
    // entered separately below.
    ASSERT_TRUE(a.StartMatch()) << a.h.Console();
    const Catalogue loaded = Loaded();
    EXPECT_TRUE(loaded == Of(qvl_Script_map_io));
    EXPECT_EQ(loaded.stages.at(0), "66*o*********o**PP****PP**o*********o*");
    EXPECT_EQ(Global(GameVar::level_index).Real(), 0);
    // The warning leads into the arena; the test goes there itself.
    a.Enter();
    // One node per cell of the 6 x 6 stage, which is the 36 characters after the leading "66".
    EXPECT_EQ(a.Of(kNode).size(), 36u);
    // Stage 0 of Io has 'P' at cell indices 14, 15, 20 and 21, which are rows 2–3 and columns 2–3.
    // That gives x and y of 768 + 96 × 2 = 960 and 1056.
    const auto pistons = a.Of(kPiston);
    ASSERT_EQ(pistons.size(), 4u);
    std::vector<std::pair<double, double>> at;
    for (CInstance* p : pistons) at.emplace_back(ArenaGame::Builtin(p, GameVar::x), ArenaGame::Builtin(p, GameVar::y));
    // Sorted so the comparison does not depend on the order in which instances were created.
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{960, 960}, {960, 1056}, {1056, 960}, {1056, 1056}}));
    // With two players, only the first two 'o' cells in reading order are used: index 1 (row 0,
    // column 1) and index 11 (row 1, column 5).
    ASSERT_EQ(a.Of(kChar).size(), 2u);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(0), GameVar::x), 864);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(0), GameVar::y), 768);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(1), GameVar::x), 1248);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(1), GameVar::y), 864);
    EXPECT_EQ(a.Of(kShield).size(), 2u) << "the first stage of a match shields every character";
    EXPECT_TRUE(a.PastCountdown());
    EXPECT_EQ(a.h.Console().find("ERROR"), std::string::npos) << a.h.Console();
}

}  // namespace
