// The match controller between stages: the next stage's statistics and
// choice (match point, players far behind, rare stages, the tutorial's
// order, no stage twice in a row), a client that follows its server, the
// end of the match when players drop out, and a tie that leaves the
// backgrounds alone.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Files/Function/builtin_test_support.h"
#include "Files/Object/Object_Event.h"
#include "tests/game/arena/arena_test_support.h"

namespace {

using namespace ArenaTest;

// Each test enters the arena once in SetUp and then drives the controller's next-stage logic only
// through Run, reading back the controller's variables and the globals that Run leaves behind.
class NextStage : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        a.Enter();
        ctl = a.Controller();
        ASSERT_NE(ctl, nullptr);
    }
    // Runs user event 0 (the room change it asks for stays pending; events
    // run only while none is).
    void Run()
    {
        // Clearing the change left by an earlier call lets a loop call Run many times, and the
        // change this call asks for stays in New_Room for the test to check.
        New_Room = ROOM_CHANGE_NONE;
        PerformEventForInstance(ctl, ctl, EVENT_OTHER, 10);
    }
    // Reads a controller variable as a real, for comparisons against plain numbers.
    double Ctl(const LinkNameRecord& var) { return Var(ctl, var).Real(); }
    // A seed after which irandom(1000) gives `value`.
    static double SeedFor(int value)
    {
        // Tries seeds 0, 1, 2, … with one irandom(1000) draw each and returns the first seed that
        // draws `value`. If no seed up to 200000 matches, ADD_FAILURE records a failure that does
        // not stop the test, and seed 0 is returned.
        for (double s = 0; s < 200000; ++s) {
            Call("random_set_seed", {s});
            if (CallReal("irandom", {1000}) == value) return s;
        }
        ADD_FAILURE() << "no seed for " << value;
        return 0;
    }
    // A pack with the four rare stages after its eleven ordinary ones.
    static void RareCatalogue()
    {
        // Entries 0 to 10 are the ordinary stages and 11 to 14 the rare ones, which is the split
        // the rare-stage test checks level_index against.
        std::vector<const char*> stages(15, kFourStarts);
        SetTexts(GameVar::level_list, stages);
        Global(GameVar::level_max) = 10;
    }

    ArenaGame a;
    CInstance* ctl = nullptr;
};

TEST_F(NextStage, MatchPointMarginAndPlayersInDanger)
{
    struct Row {
        double players, margin;
    };
    // Match-point margin by player count: 1 player gives 0, 2 give 1, 3 give 2 and 4 give 4.
    for (const Row& r : {Row{1, 0}, Row{2, 1}, Row{3, 2}, Row{4, 4}}) {
        Global(GameVar::gPlayerCount) = r.players;
        Run();
        EXPECT_EQ(Ctl(GameVar::matchPointMargin), r.margin) << r.players;
    }
    // With two players the margin is 1, from the table above, for every score row below.
    Global(GameVar::gPlayerCount) = 2;
    struct Scores {
        std::vector<double> scores;
        double matchPoint;
        std::vector<double> danger;
    };
    // In the first row the leader has 15 and every other slot is 15 behind, so it is a match point
    // and slots 1 to 3 are in danger. With equal scores of 3 there is neither.
    const Scores rows[] = {
        {{15, 0, 0, 0}, 1, {0, 1, 1, 1}},
        {{14, 6, 7, 14}, 0, {0, 1, 0, 0}},  // 8 behind is in danger, 7 is not
        {{3, 3, 3, 3}, 0, {0, 0, 0, 0}},
    };
    for (const Scores& r : rows) {
        SetArray(GameVar::score_table, r.scores);
        Run();
        EXPECT_EQ(Ctl(GameVar::nextRoundIsMatchPoint), r.matchPoint);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(RValue_ToReal(&Global(GameVar::inDanger).Read(i)), r.danger[size_t(i)]) << "slot " << i;
    }
}

TEST_F(NextStage, RareStagesUpToTheThresholdWithMatchPointAndSilver)
{
    Global(GameVar::levelPointer) = 2;
    RareCatalogue();
    struct Row {
        int randomizer;
        double matchPointScore;  // slot 0's score: 15 makes a match point
        bool silver;
        bool rare;
    };
    // Read in pairs, these rows show the rare threshold moving. With no match point and no silver,
    // 3 is rare and 4 is not. A match point moves the cut to 8 and 9, and match point plus silver
    // moves it to 13 and 14: five more each time.
    const Row rows[] = {
        {3, 0, false, true},  {4, 0, false, false}, {8, 15, false, true},
        {9, 15, false, false}, {13, 15, true, true},  {14, 15, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.randomizer);
        SetArray(GameVar::score_table, {r.matchPointScore, 0, 0, 0});
        // Silver from local data: stages 0 to level_max - 1 all played.
        for (int s = 0; s < 10; ++s) Global(GameVar::LvlCOMP1).Write(2, s) = r.silver ? "1" : "0";
        // Stage 3 counts as the one just played, so an ordinary pick must differ from it.
        Global(GameVar::level_index) = 3;
        Call("random_set_seed", {SeedFor(r.randomizer)});
        Run();
        EXPECT_EQ(Ctl(GameVar::rareRandomizer), r.randomizer);
        EXPECT_EQ(Ctl(GameVar::silverMedalEarned), r.silver ? 1 : 0);
        EXPECT_EQ(Global(GameVar::isRareLevel).Real(), r.rare ? 1 : 0);
        const double index = Global(GameVar::level_index).Real();
        if (r.rare) {
            EXPECT_GE(index, 11);
            EXPECT_LE(index, 14);
            EXPECT_EQ(New_Room, 5) << "a rare stage goes through the destination warning";
        } else {
            EXPECT_LE(index, 10);
            EXPECT_NE(index, 3);
            EXPECT_EQ(New_Room, kArenaRoom);
        }
    }
}

TEST_F(NextStage, RareDrawWithoutRareStagesPlaysAnOrdinaryStage)
{
    Global(GameVar::levelPointer) = 2;  // eleven stages, no rare ones
    // The same seed each round gives the same draw of 2. Without RareCatalogue the pack has no
    // rare entries, so no rare stage is ever selected.
    for (int i = 0; i < 5; ++i) {
        Global(GameVar::level_index) = 3;
        Call("random_set_seed", {SeedFor(2)});
        Run();
        EXPECT_EQ(Ctl(GameVar::rareRandomizer), 2);
        EXPECT_EQ(Ctl(GameVar::rareLevelSelected), 0);
        EXPECT_EQ(Global(GameVar::isRareLevel).Real(), 0);
        const double index = Global(GameVar::level_index).Real();
        EXPECT_TRUE(index >= 0 && index <= 10 && index != 3) << index;
    }
}

TEST_F(NextStage, TutorialGoesInOrderThenAmongItsLastFour)
{
    Global(GameVar::level_index) = 0;
    std::vector<double> order;
    std::map<double, int> late;
    // Sixty runs from index 0. The first seven must step through 1 to 7, and the other 53 may land
    // only on 7 to 10, with each of those four appearing at least once.
    for (int i = 0; i < 60; ++i) {
        Run();
        const double index = Global(GameVar::level_index).Real();
        if (i < 7) order.push_back(index);
        else ++late[index];
        EXPECT_EQ(Global(GameVar::isRareLevel).Real(), 0);
    }
    EXPECT_EQ(order, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    for (const auto& [index, n] : late) EXPECT_TRUE(index >= 7 && index <= 10) << index;
    EXPECT_EQ(late.size(), 4u) << "all four late stages come up";
}

TEST_F(NextStage, OtherPacksNeverRepeatTheStageJustPlayed)
{
    // Pack 3 for 80 runs: every new index differs from the one before, and previous_level records
    // that earlier index.
    Global(GameVar::levelPointer) = 3;
    for (int i = 0; i < 80; ++i) {
        const double before = Global(GameVar::level_index).Real();
        Run();
        const double after = Global(GameVar::level_index).Real();
        EXPECT_NE(after, before);
        EXPECT_EQ(Ctl(GameVar::previous_level), before);
        EXPECT_TRUE(after >= 0 && after <= 10);
    }
}

TEST_F(NextStage, ClientFollowsItsServer)
{
    // Networked and not the server makes this a client. The -7 margin is a marker that Run must
    // leave alone.
    Global(GameVar::gNetworked) = 1;
    Global(GameVar::gServer) = 0;
    Global(GameVar::level_index) = 5;
    Var(ctl, GameVar::matchPointMargin) = -7;
    Run();
    EXPECT_EQ(Global(GameVar::level_index).Real(), 5);
    EXPECT_EQ(Ctl(GameVar::matchPointMargin), -7) << "nothing worked out";
    EXPECT_EQ(New_Room, kArenaRoom) << "the stage starts again as it is";
}

TEST_F(NextStage, MatchEndsWhenPlayersDropOut)
{
    constexpr int kFadeBlack = 51;
    // Only slot 1 is locked in. One step is enough to record it as the winner and move on to room
    // 7.
    SetTexts(GameVar::a_players, {"JOIN", "LOCKED", "JOIN", "JOIN"});
    a.h.Tick();
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_winners).Read(1)), 1);
    EXPECT_EQ(Current_Room, 7) << "the next room of the room order";

    // With slot 1 disconnected and nobody locked in, Enter builds no characters, and each step
    // adds a fade instead.
    SetTexts(GameVar::a_players, {"JOIN", "DISCONNECTED", "JOIN", "JOIN"});
    a.Enter();
    EXPECT_TRUE(a.Of(kChar).empty());
    a.h.Tick();
    EXPECT_EQ(a.Of(kFadeBlack).size(), 1u);
    a.h.Tick();
    EXPECT_EQ(a.Of(kFadeBlack).size(), 2u) << "a fade in every step";
    EXPECT_EQ(Var(a.Of(kFadeBlack)[0], GameVar::target).Real(), 2);
}

TEST_F(NextStage, TieLeavesTheBackgroundsAlone)
{
    for (CInstance* c : a.Of(kChar)) RunTest::RunHarness::Destroy(c);
    ASSERT_TRUE(a.PastCountdown());
    // Background 0's alpha and visibility, saved before the tie so they can be compared
    // afterwards.
    const double alpha0 = ArenaGame::Builtin(ctl, GameVar::background_alpha, 0);
    const double visible0 = ArenaGame::Builtin(ctl, GameVar::background_visible, 0);
    for (int i = 0; i < 40 && a.Of(kWinner).empty(); ++i) a.h.Tick();
    ASSERT_EQ(a.Of(kWinner).size(), 1u);
    EXPECT_EQ(ArenaGame::Builtin(ctl, GameVar::background_alpha, 0), alpha0);
    EXPECT_EQ(ArenaGame::Builtin(ctl, GameVar::background_visible, 0), visible0);
}

TEST_F(NextStage, WinnerShowsItsPlayersBackground)
{
    ASSERT_TRUE(a.PastCountdown());
    // Destroying slot 0 leaves slot 1 as the survivor. The winner step then sets alpha 0 and
    // visible 1 on background 2.
    RunTest::RunHarness::Destroy(a.Character(0));
    for (int i = 0; i < 40 && a.Of(kWinner).empty(); ++i) a.h.Tick();
    ASSERT_EQ(a.Of(kWinner).size(), 1u);
    EXPECT_EQ(Var(ctl, GameVar::winner).Real(), 1);
    EXPECT_EQ(ArenaGame::Builtin(ctl, GameVar::background_alpha, 2), 0);
    EXPECT_EQ(ArenaGame::Builtin(ctl, GameVar::background_visible, 2), 1);
}

}  // namespace
