// The round-win award and the match's end on the real game data: the round-
// win gem, the convergence of every other gem into the winner's, the halo,
// the rush into the portrait, the two rings and the winner check the fading
// ring raises; and the winner check a confirm press runs.

#include "tests/game/tally/tally_test_support.h"

void qvl_Object_SCORE_TALLY_Other_10(CInstance* self, CInstance* other);

namespace {

using namespace TallyTest;

class TallyAward : public TallyGame {
protected:
    // Three players; slot 2 last standing with `hold` points before the
    // award; slots 0 and 1 with `others` points each.
    void MatchPoint(double hold, double others)
    {
        Round r;
        r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
        r.holds = {others, others, hold, 0};
        r.scores = r.holds;
        r.last = {0, 0, 1, 0};
        r.playerCount = 3;
        Prepare(r);
        if (HasFatalFailure()) return;
        tally = MakeTally();
    }
    CInstance* tally = nullptr;
};

TEST_F(TallyAward, TheLastStandingGetsARoundWinGemAndAPointOnTheNextPlace)
{
    Round r;
    r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    r.holds = {3, 4, 0, 0};
    r.scores = {3, 5, 0, 0};
    r.last = {0, 1, 0, 0};
    r.playerCount = 3;
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    CInstance* t = MakeTally();
    // A point laid at step 60, the count done at 90, alarm 1 armed at 120.
    h.Tick(122);
    ASSERT_EQ(GemsOf(Panel(1)).size(), 5u);
    EXPECT_EQ(Var(t, GameVar::doneCount2).Real(), 0);
    GameCalls::CallSpy spy({"audio_play_sound"});
    h.Tick();  // step 123: the award
    const std::vector<CInstance*> gems = GemsOf(Panel(1));
    ASSERT_EQ(gems.size(), 6u);
    CInstance* award = gems.back();
    EXPECT_EQ(Builtin(award, GameVar::x), kPanelX + kPitch * 6);
    EXPECT_EQ(Builtin(award, GameVar::sprite_index), kRoundWinSprite);
    EXPECT_EQ(Builtin(award, GameVar::image_xscale), 2);
    EXPECT_EQ(Score(1), 6);
    EXPECT_EQ(Number(Global(GameVar::gemTypeArray).Read(1, 6)), 2);
    EXPECT_EQ(Var(Panel(1), GameVar::currentCount).Real(), 6) << "not advanced";
    EXPECT_EQ(Started(spy, 26), 1);
    EXPECT_EQ(Started(spy, 31), 0);
    EXPECT_EQ(Var(t, GameVar::canSkip).Real(), 1);
    EXPECT_EQ(Var(t, GameVar::doneCount2).Real(), 3);
    EXPECT_EQ(GemsOf(Panel(0)).size(), 3u);
    for (CInstance* gem : Of(kGem)) EXPECT_EQ(Var(gem, GameVar::target).Real(), -4);
    // The next tally shows it as an owned round-win gem.
    Call("room_restart");
    h.Tick();
    MakeTally();
    const std::vector<CInstance*> again = GemsOf(Panel(1));
    ASSERT_EQ(again.size(), 6u);
    EXPECT_EQ(Builtin(again[5], GameVar::sprite_index), kRoundWinSprite);
    EXPECT_EQ(Builtin(again[4], GameVar::sprite_index), kGemSprite);
}

TEST_F(TallyAward, ReachingTheWinningScoreConvergesEveryGemAndTheFadingRingEndsTheMatch)
{
    MatchPoint(15, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Of(kGem).size(), 15u);
    h.Tick(92);
    auto spy = std::make_unique<GameCalls::CallSpy>(std::initializer_list<const char*>{"audio_play_sound", "instance_create"});
    h.Tick();  // step 93: the award
    EXPECT_EQ(Score(2), 16);
    EXPECT_EQ(Var(tally, GameVar::canSkip).Real(), 0);
    EXPECT_EQ(Started(*spy, 31), 1);
    const std::vector<CInstance*> gems = GemsOf(Panel(2));
    ASSERT_EQ(gems.size(), 16u);
    CInstance* winning = gems.back();
    const double winningId = Builtin(winning, GameVar::id);
    const double wx = kPanelX + kPitch * 16, wy = PanelY(2);
    EXPECT_EQ(Builtin(winning, GameVar::x), wx);
    EXPECT_EQ(Builtin(winning, GameVar::image_xscale), 3);
    EXPECT_EQ(Builtin(winning, GameVar::image_yscale), 3);
    int bursts = 0;
    for (const GameCalls::Record& c : spy->CallsOf("instance_create"))
        if (c.Real(2) == kShootExplosion) {
            ++bursts;
            EXPECT_EQ(c.Real(0), wx);
            EXPECT_EQ(c.Real(1), wy);
        }
    EXPECT_EQ(bursts, 1);
    // Every other gem flies in 10 to 20 steps (the alarm pass has already
    // counted the step that set it).
    for (size_t k = 0; k + 1 < gems.size(); ++k) {
        EXPECT_EQ(Var(gems[k], GameVar::target).Real(), winningId) << k;
        const double alarm = Builtin(gems[k], GameVar::alarm, 1) + 1;
        EXPECT_GE(alarm, 10) << k;
        EXPECT_LE(alarm, 20) << k;
    }
    EXPECT_EQ(Var(winning, GameVar::target).Real(), -4);
    spy.reset();
    // A confirm press changes nothing while the match point plays out.
    Press(kReturn);
    EXPECT_TRUE(Of(kFadeBlack).empty());
    EXPECT_EQ(Winner(2), 0);

    // The gems merge one by one; the halo grows by 5 for each.
    double lastX = wx, power = 0;
    bool haloSeen = false;
    for (int steps = 0; steps < 600 && h.Find(int32_t(winningId)); ++steps) {
        lastX = Builtin(winning, GameVar::x);
        power = Var(winning, GameVar::myPower).Real();
        if (power == 15 && !haloSeen) {
            haloSeen = true;
            GameCalls::CallSpy halo({"draw_vertex"});
            h.Tick();
            // The fan's centre comes first: the gem's own position.
            const std::vector<GameCalls::Record> v = halo.CallsOf("draw_vertex");
            ASSERT_GE(v.size(), 9u);
            double far = 0;
            for (const GameCalls::Record& p : v)
                far = std::max(far, std::hypot(p.Real(0) - v[0].Real(0), p.Real(1) - v[0].Real(1)));
            EXPECT_NEAR(far, 75.5, 1e-3);
            continue;
        }
        h.Tick();
    }
    ASSERT_EQ(h.Find(int32_t(winningId)), nullptr) << "the winning gem reached the portrait";
    EXPECT_TRUE(haloSeen);
    EXPECT_EQ(power, 15);
    EXPECT_EQ(Of(kGem).size(), 0u) << "every gem merged";
    EXPECT_LE(lastX, kPanelX - 64);
    const std::vector<CInstance*> rings = Of(kEndRing);
    ASSERT_EQ(rings.size(), 2u);
    for (CInstance* ring : rings) {
        EXPECT_EQ(Builtin(ring, GameVar::x), lastX + 16);
        EXPECT_EQ(Builtin(ring, GameVar::y), wy + 16);
    }
    EXPECT_EQ(Var(Panel(2), GameVar::playerState).Real(), 2);
    EXPECT_TRUE(Of(kFadeBlack).empty());
    // The shrinking ring goes after a few steps without a word; the fading
    // one fades for 100 steps and raises the check once its alpha is spent.
    // The alpha is kept in single precision, so 100 steps of 0.01 leave
    // 6.6e-7 of it, and it is the next step that takes it below 0.
    int after = 0;
    while (Winner(2) == 0 && after < 200) {
        h.Tick();
        ++after;
    }
    EXPECT_EQ(after, 101);
    EXPECT_TRUE(Of(kEndRing).empty());
    EXPECT_EQ(Var(tally, GameVar::test).Real(), 1);
    const std::vector<CInstance*> fades = Of(kFadeBlack);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(Var(fades[0], GameVar::target).Real(), kVictoryRoom);
    for (int slot : {0, 1, 3}) EXPECT_EQ(Winner(slot), 0) << slot;
}

TEST_F(TallyAward, TheWinningGemBurstsIntoTwoRingsInItsPlayersColour)
{
    MatchPoint(15, 2);
    ASSERT_FALSE(HasFatalFailure());
    h.Tick(93);
    CInstance* winning = GemsOf(Panel(2)).back();
    const double winningId = Builtin(winning, GameVar::id);
    GameCalls::CallSpy spy({"audio_play_sound"});
    double power = 0;
    for (int i = 0; i < 600 && h.Find(int32_t(winningId)); ++i) {
        power = Var(winning, GameVar::myPower).Real();
        h.Tick();
    }
    ASSERT_EQ(h.Find(int32_t(winningId)), nullptr);
    EXPECT_EQ(power, 19) << "the 15 other gems of its own panel and the 4 of the others";
    EXPECT_EQ(Started(spy, 29), 1);
    EXPECT_EQ(Started(spy, 50), 1);
    const std::vector<CInstance*> rings = Of(kEndRing);
    ASSERT_EQ(rings.size(), 2u);
    const double colour = Number(Global(GameVar::charColourMap).Read(2));
    CInstance* shrinking = Var(rings[0], GameVar::rInc).Real() < 0 ? rings[0] : rings[1];
    CInstance* growing = shrinking == rings[0] ? rings[1] : rings[0];
    for (CInstance* ring : rings) {
        EXPECT_EQ(Var(ring, GameVar::r).Real(), 95);
        EXPECT_EQ(Var(ring, GameVar::w).Real(), 24);
        const double a = Var(ring, GameVar::a).Real();
        EXPECT_TRUE(a >= 0 && a <= 360 && a == std::floor(a)) << a;
    }
    EXPECT_EQ(Var(shrinking, GameVar::alphaInc).Real(), 0);
    EXPECT_EQ(Var(growing, GameVar::alphaInc).Real(), -0.01);
    // The rings move from the step after the burst.
    h.Tick();
    EXPECT_EQ(Var(shrinking, GameVar::r).Real(), 95 - 3);
    EXPECT_EQ(Var(growing, GameVar::r).Real(), 95 + 4);
    EXPECT_EQ(Var(shrinking, GameVar::aInc).Real(), -7);
    EXPECT_EQ(Var(growing, GameVar::aInc).Real(), 7);
    for (CInstance* ring : rings) {
        EXPECT_EQ(Var(ring, GameVar::c).Real(), colour);
        EXPECT_NEAR(Var(ring, GameVar::w).Real(), 23.9, 1e-9);
    }
    EXPECT_EQ(Builtin(shrinking, GameVar::image_alpha), 1);
    EXPECT_NEAR(Builtin(growing, GameVar::image_alpha), 0.99, 1e-6);
    // 95 / 3: the shrinking ring passes 0 in its 32nd step.
    h.Tick(30);
    EXPECT_EQ(Of(kEndRing).size(), 2u);
    h.Tick();
    EXPECT_EQ(Of(kEndRing).size(), 1u);
    EXPECT_EQ(Winner(2), 0);
}

TEST_F(TallyAward, ADroppingGemNeitherFliesNorHoldsUpTheTransfer)
{
    // Slot 0 scores a point on its last place this round and drops it;
    // slot 2's award then ends the match.
    Round r;
    r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    r.holds = {15, 0, 15, 0};
    r.scores = {16, 0, 15, 0};
    r.last = {0, 0, 1, 0};
    r.playerCount = 3;
    Prepare(r);
    ASSERT_FALSE(HasFatalFailure());
    MakeTally();
    h.Tick(60);
    CInstance* dropping = GemsOf(Panel(0)).back();
    const double droppingId = Builtin(dropping, GameVar::id);
    h.Tick(64);  // past the award at step 124
    EXPECT_EQ(Var(dropping, GameVar::isFalling).Real(), 2);
    EXPECT_EQ(Score(2), 16);
    CInstance* winning = GemsOf(Panel(2)).back();
    const double winningId = Builtin(winning, GameVar::id);
    double power = 0;
    for (int i = 0; i < 600 && h.Find(int32_t(winningId)); ++i) {
        power = Var(winning, GameVar::myPower).Real();
        h.Tick();
        if (h.Find(int32_t(droppingId))) {
            EXPECT_EQ(Var(dropping, GameVar::absorbState).Real(), 0);
            EXPECT_EQ(Var(dropping, GameVar::flyTime).Real(), 0);
        }
    }
    EXPECT_EQ(h.Find(int32_t(winningId)), nullptr) << "the transfer did not wait for the dropping gem";
    EXPECT_EQ(power, 30) << "every resting gem of both panels, not the dropping one";
}

// The winner check, as the confirm press and the fading ring raise it.
TEST_F(TallyAward, TheWinnerCheckTakesAnySlotAtTheWinningScoreWithTwoPlayersAndOnlyTheLastStandingWithMore)
{
    const struct {
        const char* name;
        double players;
        std::vector<double> scores, last, winners;
    } cases[] = {
        {"two players, a slot at the score", 2, {16, 3, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"two players, both at or past it", 2, {16, 17, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}},
        {"three players, not last standing", 3, {16, 3, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"three players, the last standing", 3, {16, 3, 17, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}},
        {"three players, last standing below it", 3, {16, 3, 15, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}},
    };
    bool started = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Round r;
        r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
        r.scores = c.scores;
        r.last = c.last;
        r.playerCount = c.players;
        if (!started) {
            Prepare(r);
            ASSERT_FALSE(HasFatalFailure());
            started = true;
        } else {
            Seed(r);
        }
        CInstance* t = MakeTally();
        ASSERT_NE(t, nullptr);
        qvl_Object_SCORE_TALLY_Other_10(t, t);
        double expectedFades = 0;
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(Winner(s), c.winners[size_t(s)]) << s;
            expectedFades += c.winners[size_t(s)];
        }
        EXPECT_EQ(Var(t, GameVar::test).Real(), expectedFades > 0 ? 1 : 0);
        const std::vector<CInstance*> fades = Of(kFadeBlack);
        EXPECT_EQ(double(fades.size()), expectedFades);
        for (CInstance* f : fades) {
            EXPECT_EQ(Var(f, GameVar::target).Real(), kVictoryRoom);
            RunTest::RunHarness::Destroy(f);
        }
        RunTest::RunHarness::Destroy(t);
        for (CInstance* p : Of(kPanel)) RunTest::RunHarness::Destroy(p);
        for (CInstance* g : Of(kGem)) RunTest::RunHarness::Destroy(g);
        h.Tick();
    }
}

}  // namespace
