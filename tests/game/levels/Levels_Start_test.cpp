// The start of a match in room 4: the match globals reset, the catalogue of
// the chosen pack (the two-player one for packs 5, 6 and 9 with at most two
// players, the fallback outside 0 to 9) with stage 0 first, and the way on
// to the destination warning; a match after another keeps what the first
// catalogue wrote beyond the second's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Object/Object_Event.h"
#include "tests/game/levels/levels_test_support.h"

namespace {

using namespace LevelsTest;

class MatchStart : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        Global(GameVar::OPTION_SCORE) = 5;
    }
    LevelsGame a;
};

TEST_F(MatchStart, PackAndPlayersChooseTheCatalogue)
{
    struct Row {
        double pack, players;
        CompiledScriptFn script;
        const char* name;
    };
    const Row rows[] = {
        {6, 2, qvl_Script_map_SSB_duel, "map_SSB_duel"},
        {6, 2.00000000005, qvl_Script_map_SSB_duel, "map_SSB_duel"},
        {6, 3, qvl_Script_map_SSB, "map_SSB"},
        {6, 4, qvl_Script_map_SSB, "map_SSB"},
        {5, 1, qvl_Script_map_amalthea_duel, "map_amalthea_duel"},
        {5, 2.0001, qvl_Script_map_amalthea, "map_amalthea"},
        {9, 2, qvl_Script_map_hegemon_duel, "map_hegemon_duel"},
        {9, 3, qvl_Script_map_hegemon, "map_hegemon"},
        {0, 2, qvl_Script_map_tutorial, "map_tutorial"},
        {1, 4, qvl_Script_map_titan, "map_titan"},
        {2, 2, qvl_Script_map_europa, "map_europa"},
        {3.7, 2, qvl_Script_map_io, "map_io"},
        {4, 3, qvl_Script_map_colonyM76, "map_colonyM76"},
        {7, 2, qvl_Script_map_ganymede, "map_ganymede"},
        {8, 4, qvl_Script_map_SSA, "map_SSA"},
        {12, 2, qvl_Script_map_default, "map_default"},
        {10, 4, qvl_Script_map_default, "map_default"},
        {-1, 2, qvl_Script_map_default, "map_default"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "pack " << r.pack << ", players " << r.players << ": " << r.name);
        const Catalogue want = Of(r.script);
        ClearCatalogue();
        Global(GameVar::levelPointer) = r.pack;
        Global(GameVar::gPlayerCount) = r.players;
        Global(GameVar::level_index) = 3;
        ASSERT_TRUE(a.StartMatch()) << a.h.Console();
        EXPECT_TRUE(Loaded() == want);
        EXPECT_EQ(Global(GameVar::level_index).Real(), 0);
    }
    EXPECT_EQ(a.h.Console().find("ERROR"), std::string::npos) << a.h.Console();
}

TEST_F(MatchStart, MatchGlobalsReset)
{
    SetArray(GameVar::inDanger, {1, 1, 1, 1});
    SetArray(GameVar::score_table, {3, 4, 5, 6});
    SetArray(GameVar::score_table_hold, {1, 2, 3, 4});
    SetArray(GameVar::a_winners, {1, 0, 1, 1});
    Global(GameVar::freshGame) = 0;
    Global(GameVar::EFFECTS_ENABLED) = 0;
    Global(GameVar::resetto) = 7;
    Global(GameVar::isRareLevel) = 1;
    Global(GameVar::win_score) = 20;
    // Gems from an earlier, longer match: 9 in every row.
    CCell gems = Global(GameVar::gemTypeArray);
    gems = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 12; ++j) gems.Write(i, j) = 9;
    Global(GameVar::OPTION_SCORE) = 5;
    Global(GameVar::levelPointer) = 2;
    ASSERT_TRUE(a.StartMatch()) << a.h.Console();

    for (const LinkNameRecord* table :
         {&GameVar::inDanger, &GameVar::score_table, &GameVar::score_table_hold, &GameVar::a_winners})
        for (int i = 0; i < 4; ++i) EXPECT_EQ(RValue_ToReal(&Global(*table).Read(i)), 0) << i;
    EXPECT_EQ(Global(GameVar::freshGame).Real(), 1);
    EXPECT_EQ(Global(GameVar::EFFECTS_ENABLED).Real(), 1);
    EXPECT_EQ(Global(GameVar::resetto).Real(), 0);
    EXPECT_EQ(Global(GameVar::isRareLevel).Real(), 0);
    EXPECT_EQ(Global(GameVar::win_score).Real(), 5);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 12; ++j)
            EXPECT_EQ(RValue_ToReal(&Global(GameVar::gemTypeArray).Read(i, j)), j < 5 ? 0 : 9) << i << ", " << j;
}

TEST_F(MatchStart, DefaultAfterSSAKeepsTheSSAStagesBeyondItsOwn)
{
    const Catalogue fallback = Of(qvl_Script_map_default);
    Global(GameVar::levelPointer) = 8;
    Global(GameVar::gPlayerCount) = 4;
    ASSERT_TRUE(a.StartMatch());
    const Catalogue ssa = Loaded();
    ASSERT_EQ(ssa.stages.size(), 28u);
    ASSERT_EQ(ssa.borders.size(), 28u);

    Global(GameVar::levelPointer) = 12;
    ASSERT_TRUE(a.StartMatch());
    const Catalogue now = Loaded();
    ASSERT_EQ(now.stages.size(), 28u);
    for (int k = 0; k < 28; ++k)
        EXPECT_EQ(now.stages[k], k < 16 ? fallback.stages[k] : ssa.stages[k]) << "stage " << k;
    EXPECT_EQ(now.borders, ssa.borders);
    EXPECT_EQ(now.levelMax, 15);

    // The match plays: its stages are built without a border, and the
    // controller's ordinary picks stay within the fallback catalogue.
    a.Enter();
    for (CInstance* block : a.Of(kBlock)) EXPECT_NE(Var(block, GameVar::isBorder).Real(), 1);
    CInstance* ctl = a.Controller();
    ASSERT_NE(ctl, nullptr);
    // The progress tables hold rows for the ten packs only; the controller's
    // silver-medal count reads the row of the pack played, so pack 12 gets
    // one here.
    for (int s = 0; s < 24; ++s) Global(GameVar::LvlCOMP1).Write(12, s) = "0";
    for (int i = 0; i < 100; ++i) {
        New_Room = ROOM_CHANGE_NONE;
        Global(GameVar::isRareLevel) = 0;
        PerformEventForInstance(ctl, ctl, EVENT_OTHER, 10);
        if (Var(ctl, GameVar::rareLevelSelected).Truth()) continue;
        const double index = Global(GameVar::level_index).Real();
        EXPECT_TRUE(index >= 0 && index <= 15) << index;
    }
}

}  // namespace
