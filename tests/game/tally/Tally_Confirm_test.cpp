// Ending the tally with a confirm press on the real game data: it waits for
// the award, finds a winner with two players or hands over to the match
// controller's next stage, counts the panels that exist rather than the
// joined players, and is ignored on a LAN client.

#include "tests/game/tally/tally_test_support.h"

namespace {

using namespace TallyTest;

class TallyConfirm : public TallyGame {
protected:
    // The match controller as the arena keeps it, for its next-stage event;
    // made just before a press that restarts the room, so that its own step
    // runs once and its drawing not at all.
    CInstance* AddController()
    {
        CInstance* c = RunTest::RunHarness::Create(kController, 672, 672);
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        for (const LinkNameRecord* v :
             {&GameVar::zoomFactor, &GameVar::zoomFactor2, &GameVar::zoomTarget, &GameVar::camera_target_x,
              &GameVar::camera_target_y, &GameVar::shake_time, &GameVar::shake_count, &GameVar::did_win})
            Var(c, *v) = 0;
        Global(GameVar::is_over) = 1;  // the round is decided
        return c;
    }
    double Stage() const { return Global(GameVar::level_index).Real(); }
};

TEST_F(TallyConfirm, WithoutAWinnerTheConfirmAfterTheAwardStartsTheNextStage)
{
    Round r;
    r.holds = {2, 3, 0, 0};
    r.scores = {3, 3, 0, 0};
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    CInstance* tally = MakeTally();
    ASSERT_EQ(Stage(), 3);
    // A point laid at step 60, the count done at 90, the award at 124.
    h.Tick(100);
    {
        GameCalls::CallSpy spy({"event_user"});
        Press(kReturn);
        EXPECT_EQ(spy.Count("event_user"), 0) << "the award has not run yet";
    }
    ASSERT_EQ(Of(kTally).size(), 1u);
    h.Tick(30);
    ASSERT_EQ(Var(tally, GameVar::doneCount2).Real(), 2);
    AddController();
    Press(kReturn);
    EXPECT_EQ(Stage(), 4) << "the controller chose the next stage";
    EXPECT_TRUE(Of(kFadeBlack).empty());
    h.Tick();
    EXPECT_TRUE(Of(kTally).empty()) << "the room started again";
    EXPECT_EQ(Hold(0), 3);
    EXPECT_EQ(Hold(1), 3);
}

TEST_F(TallyConfirm, WithTwoPlayersASlotAtTheWinningScoreWinsAtTheConfirm)
{
    Round r;
    r.holds = {14, 15, 0, 0};
    r.scores = {15, 16, 0, 0};
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    CInstance* tally = MakeTally();
    h.Tick(124);
    ASSERT_EQ(Var(tally, GameVar::doneCount2).Real(), 2);
    EXPECT_EQ(Var(tally, GameVar::canSkip).Real(), 1) << "no convergence with two players";
    EXPECT_EQ(Winner(1), 0);
    GameCalls::CallSpy spy({"event_user"});
    Press(kReturn);
    EXPECT_EQ(spy.Count("event_user"), 1) << "the check, and no next stage";
    EXPECT_EQ(Winner(1), 1);
    EXPECT_EQ(Winner(0), 0);
    EXPECT_EQ(Var(tally, GameVar::test).Real(), 1);
    const std::vector<CInstance*> fades = Of(kFadeBlack);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(Var(fades[0], GameVar::target).Real(), kVictoryRoom);
}

TEST_F(TallyConfirm, FewerPanelsThanJoinedPlayersStillLetTheTallyEnd)
{
    // Three joined players, but only two slots take part: the confirm waits
    // for the award on the two panels there are.
    Round r;
    r.playerCount = 3;
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    CInstance* tally = MakeTally();
    ASSERT_EQ(Of(kPanel).size(), 2u);
    h.Tick(94);
    AddController();
    ASSERT_EQ(Var(tally, GameVar::doneCount2).Real(), 2);
    Press(kReturn);
    EXPECT_EQ(Stage(), 4);
}

TEST_F(TallyConfirm, ALanClientIgnoresTheConfirm)
{
    Prepare(Round{});
    ASSERT_FALSE(HasFatalFailure());
    Global(GameVar::gNetworked) = 1;
    Global(GameVar::gServer) = 0;
    MakeTally();
    h.Tick(94);
    GameCalls::CallSpy spy({"event_user"});
    Press(kReturn);
    EXPECT_EQ(spy.Count("event_user"), 0) << "the client waits for the server's next stage";
    EXPECT_EQ(Of(kTally).size(), 1u);
}

}  // namespace
