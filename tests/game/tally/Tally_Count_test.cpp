// The score tally's count on the real game data: the panels and their owned
// gems, one new gem per tick, the timing of the count and of the award, the
// drop off the last place, and the scores held and capped at the room's end.

#include "tests/game/tally/tally_test_support.h"

namespace {

using namespace TallyTest;

class TallyCount : public TallyGame {
protected:
    static double Alarm(CInstance* i, int n) { return Builtin(i, GameVar::alarm, n); }
};

// Alarm 1 is armed with 4 in step 90; the runner's alarm pass counts alarm 1
// after alarm 0, so it counts that step too and the award runs in step 93.
TEST_F(TallyCount, WithNoPointsTheCountEndsAtStep60AndTheAwardRunsThreeStepsAfterStep90)
{
    Prepare(Round{});
    ASSERT_FALSE(HasFatalFailure());
    GameCalls::CallSpy spy({"audio_play_sound"});
    CInstance* tally = MakeTally();
    ASSERT_NE(tally, nullptr);
    EXPECT_EQ(Started(spy, 44), 1) << "the opening sound plays at creation";
    ASSERT_EQ(Of(kPanel).size(), 2u);
    for (int slot : {0, 1}) {
        CInstance* panel = Panel(slot);
        ASSERT_NE(panel, nullptr) << slot;
        EXPECT_EQ(Builtin(panel, GameVar::x), kPanelX);
        EXPECT_EQ(Builtin(panel, GameVar::y), PanelY(slot));
        EXPECT_TRUE(GemsOf(panel).empty());
    }
    EXPECT_EQ(Var(tally, GameVar::canSkip).Real(), 1);
    h.Tick(59);
    EXPECT_EQ(Var(tally, GameVar::done).Real(), 0);
    EXPECT_EQ(Alarm(tally, 0), 1);
    h.Tick();  // step 60: nothing to lay anywhere
    EXPECT_EQ(Var(tally, GameVar::done).Real(), 1);
    EXPECT_EQ(Alarm(tally, 0), 30);
    EXPECT_EQ(Started(spy, 26), 0) << "a tick that lays nothing is silent";
    h.Tick(29);
    EXPECT_EQ(Alarm(tally, 1), -1);
    h.Tick();  // step 90
    EXPECT_EQ(Alarm(tally, 1), 3);
    EXPECT_EQ(Alarm(tally, 0), 0) << "spent";
    h.Tick(2);
    EXPECT_EQ(Alarm(tally, 0), -1) << "the count is not re-armed";
    EXPECT_EQ(Var(tally, GameVar::doneCount2).Real(), 0);
    h.Tick();  // step 93: the award on both panels
    EXPECT_EQ(Var(tally, GameVar::doneCount2).Real(), 2);
    EXPECT_TRUE(Of(kGem).empty()) << "nobody was last standing";
}

TEST_F(TallyCount, OwnedGemsStandStillAndTheRoundsPointsComeOnePerTick)
{
    // Slot 0 owned 5 and scored 2; slot 1 owned 16 (one round-win gem, the
    // third) and scored 1 more; slot 3 owned 20 and scored nothing.
    Round r;
    r.players = {"LOCKED", "LOCKED", "JOIN", "LOCKED"};
    r.holds = {5, 16, 0, 20};
    r.scores = {7, 17, 0, 20};
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    Global(GameVar::gemTypeArray).Write(1, 3) = 2;
    GameCalls::CallSpy spy({"audio_play_sound"});
    CInstance* tally = MakeTally();
    ASSERT_NE(tally, nullptr);
    ASSERT_EQ(Of(kPanel).size(), 3u);
    EXPECT_EQ(Panel(2), nullptr) << "a slot that does not take part has no panel";
    const struct {
        int slot;
        size_t owned;
    } expected[] = {{0, 5}, {1, 15}, {3, 15}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.slot);
        const std::vector<CInstance*> gems = GemsOf(Panel(e.slot));
        ASSERT_EQ(gems.size(), e.owned);
        for (size_t k = 0; k < gems.size(); ++k) {
            EXPECT_EQ(Builtin(gems[k], GameVar::x), kPanelX + kPitch * double(k + 1));
            EXPECT_EQ(Builtin(gems[k], GameVar::y), PanelY(e.slot));
            EXPECT_EQ(Builtin(gems[k], GameVar::image_index), 6);
            EXPECT_EQ(Builtin(gems[k], GameVar::image_speed), 0);
            EXPECT_EQ(Builtin(gems[k], GameVar::image_xscale), 2);
            const bool roundWin = e.slot == 1 && k == 2;
            EXPECT_EQ(Builtin(gems[k], GameVar::sprite_index), roundWin ? kRoundWinSprite : kGemSprite) << k;
        }
    }
    // Each tick lays one more gem of every panel with points left; the
    // points slots 1 and 3 own beyond those shown go on the last place.
    h.Tick(60);
    EXPECT_EQ(Started(spy, 26), 1);
    EXPECT_EQ(GemsOf(Panel(0)).size(), 6u);
    EXPECT_EQ(GemsOf(Panel(1)).size(), 16u);
    EXPECT_EQ(GemsOf(Panel(3)).size(), 16u);
    CInstance* fresh = GemsOf(Panel(0)).back();
    EXPECT_EQ(Builtin(fresh, GameVar::x), kPanelX + kPitch * 6);
    EXPECT_EQ(Builtin(fresh, GameVar::sprite_index), kGemSprite);
    EXPECT_EQ(Var(fresh, GameVar::isFalling).Real(), 0);
    // Slot 1's point beyond the winning score shares the last place; with two
    // players it stays there.
    CInstance* last = GemsOf(Panel(1)).back();
    EXPECT_EQ(Builtin(last, GameVar::x), kPanelX + kPitch * 16);
    EXPECT_EQ(Var(last, GameVar::isFalling).Real(), 0);
    h.Tick(30);  // step 90: slot 0's second point
    EXPECT_EQ(Started(spy, 26), 2);
    EXPECT_EQ(GemsOf(Panel(0)).size(), 7u);
    EXPECT_EQ(GemsOf(Panel(1)).size(), 17u);
    EXPECT_EQ(Var(tally, GameVar::done).Real(), 0);
    h.Tick(90);  // steps 120 to 180: slot 3's 18th to 20th
    EXPECT_EQ(Started(spy, 26), 5);
    EXPECT_EQ(GemsOf(Panel(0)).size(), 7u);
    EXPECT_EQ(GemsOf(Panel(1)).size(), 17u);
    const std::vector<CInstance*> full = GemsOf(Panel(3));
    ASSERT_EQ(full.size(), 20u);
    for (size_t k = 15; k < 20; ++k) EXPECT_EQ(Builtin(full[k], GameVar::x), kPanelX + kPitch * 16) << k;
    EXPECT_EQ(Var(tally, GameVar::done).Real(), 0);
    h.Tick(30);  // step 210: nothing left
    EXPECT_EQ(Started(spy, 26), 5);
    EXPECT_EQ(Var(tally, GameVar::done).Real(), 1);
    // A new gem plays its appearance and stays on its last frame.
    EXPECT_EQ(Builtin(fresh, GameVar::image_speed), 0);
    EXPECT_EQ(Builtin(fresh, GameVar::image_index), 6);
}

TEST_F(TallyCount, WithThreePlayersAPointOnTheLastPlaceShakesDropsAndIsCappedAtTheRoomsEnd)
{
    Round r;
    r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    r.holds = {15, 2, 0, 0};
    r.scores = {16, 2, 1, 0};
    r.playerCount = 3;
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    MakeTally();
    h.Tick(60);
    const std::vector<CInstance*> gems = GemsOf(Panel(0));
    ASSERT_EQ(gems.size(), 16u);
    CInstance* gem = gems.back();
    const double lastPlace = kPanelX + kPitch * 16;
    // Put 2 to the right of the place, it shakes from the step it was laid
    // in, between there and 4 to the left.
    EXPECT_EQ(Builtin(gem, GameVar::x), lastPlace - 2);
    EXPECT_EQ(Var(gem, GameVar::isFalling).Real(), 1);
    EXPECT_EQ(Builtin(gem, GameVar::alarm, 0), 10);
    EXPECT_EQ(Builtin(GemsOf(Panel(2)).back(), GameVar::alarm, 0), -1) << "a gem on an ordinary place stays";
    for (int step = 61; step < 70; ++step) {
        h.Tick();
        EXPECT_EQ(Builtin(gem, GameVar::x), step % 2 ? lastPlace + 2 : lastPlace - 2) << step;
        EXPECT_EQ(Var(gem, GameVar::isFalling).Real(), 1) << step;
    }
    GameCalls::CallSpy drop({"audio_play_sound", "draw_sprite"});
    const double x = Builtin(gem, GameVar::x), y = Builtin(gem, GameVar::y);
    h.Tick();  // step 70: thrown up and right, gravity from the same step
    EXPECT_EQ(Started(drop, 17), 1);
    EXPECT_EQ(Var(gem, GameVar::isFalling).Real(), 2);
    EXPECT_EQ(Builtin(gem, GameVar::vspeed), -3.75);
    EXPECT_EQ(Builtin(gem, GameVar::x), x + 2);
    EXPECT_EQ(Builtin(gem, GameVar::y), y - 3.75);
    // The last place of every panel is drawn with frame 4.
    std::vector<double> frames;
    for (const GameCalls::Record& c : drop.CallsOf("draw_sprite"))
        if (c.Real(0) == 220 && c.Real(3) == PanelY(0)) frames.push_back(c.Real(1));
    ASSERT_EQ(frames.size(), 18u);
    EXPECT_EQ(frames[0], 1);
    for (size_t k = 1; k < 16; ++k) EXPECT_EQ(frames[k], 2) << k;
    EXPECT_EQ(frames[16], 4);
    EXPECT_EQ(frames[17], 3);
    h.Tick(40);
    EXPECT_GT(Builtin(gem, GameVar::y), y) << "it falls on";
    Call("room_restart");
    h.Tick();
    EXPECT_TRUE(Of(kTally).empty());
    EXPECT_EQ(Hold(0), 16) << "the hold is taken before the cap";
    EXPECT_EQ(Score(0), 15);
    EXPECT_EQ(Hold(1), 2);
    EXPECT_EQ(Score(1), 2);
}

TEST_F(TallyCount, TheRoomsEndHoldsTheScoresCapsThemOnlyWithMoreThanTwoPlayersAndRestoresTheMusic)
{
    for (double players : {2.0, 3.0}) {
        SCOPED_TRACE(players);
        Round r;
        r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
        r.scores = {17, 16, 4, 0};
        r.playerCount = players;
        if (h.Running()) {
            Seed(r);
        } else {
            Prepare(r);
            ASSERT_FALSE(HasFatalFailure());
        }
        MakeTally();
        GameCalls::CallSpy spy({"audio_sound_gain"});
        Call("room_restart");
        h.Tick();
        const double capped = players > 2 ? 15 : 0;
        EXPECT_EQ(Score(0), capped ? capped : 17);
        EXPECT_EQ(Score(1), capped ? capped : 16);
        EXPECT_EQ(Score(2), 4);
        EXPECT_EQ(Hold(0), 17);
        EXPECT_EQ(Hold(1), 16);
        EXPECT_EQ(Hold(2), 4);
        ASSERT_EQ(spy.Count("audio_sound_gain"), 1);
        const GameCalls::Record gain = spy.CallsOf("audio_sound_gain")[0];
        EXPECT_EQ(gain.Real(0), 3);
        EXPECT_DOUBLE_EQ(gain.Real(1), 0.8);
        EXPECT_EQ(gain.Real(2), 3000);
    }
}

TEST_F(TallyCount, AWonMatchKeepsItsScoresUncappedForTheVictoryRoom)
{
    Round r;
    r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    r.scores = {17, 3, 16, 0};
    r.last = {0, 0, 1, 0};
    r.playerCount = 3;
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    MakeTally();
    Global(GameVar::a_winners).Write(2) = 1;  // what the winner check records
    Call("room_restart");
    h.Tick();
    EXPECT_EQ(Score(2), 16) << "the winner at the winning score";
    EXPECT_EQ(Score(0), 17);
    EXPECT_EQ(Hold(2), 16);
}

}  // namespace
