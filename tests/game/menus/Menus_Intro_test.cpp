// The intro room on the real game: its set-up, the swaying view and fading
// layers, the page turns (by themselves and on Enter), leaving with Escape,
// the cards, and the whole intro run through to the menu room.

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

class Intro : public MenusGame {
protected:
    CInstance* Prompt() { return First(kPrompt); }
    double GuideY() { return Builtin(First(kGuide), GameVar::y); }
    double CameraGap()
    {
        CInstance* c = First(kCamera);
        CInstance* t = First(kTarget);
        return std::hypot(Builtin(c, GameVar::x) - Builtin(t, GameVar::x),
                          Builtin(c, GameVar::y) - Builtin(t, GameVar::y));
    }
};

TEST_F(Intro, SetsUpTheViewTheCardsAndTheNebulae)
{
    StartGame();
    GameCalls::CallSpy sounds({"audio_play_sound"});
    Enter(1);
    CInstance* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Builtin(prompt, GameVar::view_wview, 0), 1280.0);
    EXPECT_EQ(Builtin(prompt, GameVar::view_hview, 0), 720.0);
    EXPECT_EQ(Builtin(prompt, GameVar::view_wport, 0), 1280.0);
    EXPECT_EQ(Builtin(prompt, GameVar::view_hport, 0), 720.0);
    ASSERT_FALSE(sounds.CallsOf("audio_play_sound").empty());
    const GameCalls::Record music = sounds.CallsOf("audio_play_sound").front();
    EXPECT_EQ(music.Real(0), 3.0);
    EXPECT_EQ(music.Real(1), 30.0);
    EXPECT_EQ(music.Real(2), 1.0);
    EXPECT_EQ(Of(kNebula).size(), 10u);
    struct Card {
        int32_t object;
        double y;
    };
    for (const Card& c : {Card{kLogoCard, 360}, Card{kAuthorCard, 1080}, Card{kControllerCard, 1800}}) {
        ASSERT_EQ(Of(c.object).size(), 1u) << c.object;
        CInstance* card = First(c.object);
        EXPECT_EQ(Builtin(card, GameVar::x), 300 + 640.0) << "centred on the view it was made in";
        EXPECT_EQ(Builtin(card, GameVar::y), c.y);
    }
}

TEST_F(Intro, OnTheConsoleTheAuthorCardIsLastAndFadesToTheMenu)
{
    StartGame();
    Global(GameVar::gConsole) = 1;
    Enter(1);
    EXPECT_TRUE(Of(kControllerCard).empty());
    ASSERT_EQ(Of(kAuthorCard).size(), 1u);
    RunTest::RunHarness::Destroy(First(kAuthorCard));
    ASSERT_EQ(Of(kFade).size(), 1u);
    EXPECT_EQ(Var(First(kFade), GameVar::target).Real(), 2.0);
    EXPECT_EQ(Var(First(kFade), GameVar::increment).Real(), 0.025);
}

TEST_F(Intro, TheViewSwaysAndTheLayersFadeInToAFifth)
{
    StartGame();
    Enter(1);
    CInstance* prompt = Prompt();
    double low = 1e9, high = -1e9;
    for (int step = 1; step <= 300; ++step) {
        h.Tick();
        const double x = Builtin(prompt, GameVar::view_xview, 0);
        low = std::min(low, x);
        high = std::max(high, x);
        for (int layer = 0; layer < 2; ++layer) {
            const double alpha = Builtin(prompt, GameVar::background_alpha, layer);
            EXPECT_LE(alpha, 0.2 + 1e-6) << "no overshoot";
            if (step >= 80) {
                EXPECT_NEAR(alpha, 0.2, 1e-6) << step;
            } else {
                EXPECT_LT(alpha, 0.2 - 1e-6) << step;
            }
        }
        const double jitter = Builtin(prompt, GameVar::background_x, 0);
        EXPECT_TRUE(jitter == 0 || jitter == 1 || jitter == -1);
        EXPECT_EQ(Builtin(prompt, GameVar::background_x, 1), -jitter);
    }
    EXPECT_GE(low, 284.0);
    EXPECT_LE(high, 316.0);
    EXPECT_LT(low, 285.0) << "the sway reaches its ends";
    EXPECT_GT(high, 315.0);
}

TEST_F(Intro, PagesTurnAfter96SettledStepsThenEvery64)
{
    StartGame();
    Enter(1);
    ASSERT_NE(First(kGuide), nullptr);
    // Steps in which the controller found the camera settled, counted between
    // turns; the camera's gap at the end of a step is what the next step sees.
    std::vector<int> settledBetweenTurns;
    int settled = 0;
    double guide = GuideY(), gap = CameraGap();
    for (int step = 0; step < 600 && settledBetweenTurns.size() < 3; ++step) {
        if (gap < 96) ++settled;
        h.Tick();
        if (GuideY() != guide) {
            EXPECT_EQ(GuideY() - guide, 720.0) << "a view height";
            settledBetweenTurns.push_back(settled);
            settled = 0;
            guide = GuideY();
        }
        gap = CameraGap();
    }
    EXPECT_EQ(settledBetweenTurns, (std::vector<int>{96, 64, 64}));
}

TEST_F(Intro, EnterTurnsTheSettledPageAtOnceAndOnlySnapsAMovingCamera)
{
    StartGame();
    Enter(1);
    h.Tick(5);
    GameCalls::CallSpy sounds({"audio_play_sound"});
    Press(13);
    EXPECT_EQ(GuideY(), 720.0);
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 720.0);
    EXPECT_EQ(Builtin(First(kCamera), GameVar::y), 720.0 * 0.98 + 720 * 0.02) << "snapped, then one glide step";
    EXPECT_EQ(Var(Prompt(), GameVar::introTimer).Real(), 96.0);
    ASSERT_EQ(sounds.Count("audio_play_sound"), 1);
    EXPECT_EQ(sounds.CallsOf("audio_play_sound")[0].Real(0), 29.0);
    EXPECT_EQ(sounds.CallsOf("audio_play_sound")[0].Real(1), 20.0);

    // Moving: the guide goes down by itself after its pause; Enter snaps the
    // camera to it without a sound or a further page.
    h.Tick(100);
    CInstance* guide = First(kGuide);
    SetBuiltin(guide, GameVar::y, 2160);
    h.Tick();
    ASSERT_GE(CameraGap(), 96.0);
    sounds.Clear();
    Press(13);
    EXPECT_EQ(GuideY(), 2160.0);
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 2160.0);
    EXPECT_EQ(Var(Prompt(), GameVar::introTimer).Real(), 96.0);
    EXPECT_EQ(sounds.Count("audio_play_sound"), 0);
}

TEST_F(Intro, EscapeInTheFirstStepLeavesForTheMenuAndSilencesTheIntro)
{
    StartGame();
    Enter(1);
    ASSERT_TRUE(Playing(3));
    GameCalls::CallSpy spy({"audio_stop_all", "room_goto_next"});
    Press(27);
    EXPECT_EQ(Current_Room, 2);
    // The intro's room end stops every sound first; the menu room's start
    // stops them again.
    EXPECT_EQ(spy.Names(), (std::vector<std::string>{"room_goto_next", "audio_stop_all", "audio_stop_all"}));
    EXPECT_EQ(Global(GameVar::roomPrevious).Real(), 1.0);
}

TEST_F(Intro, TheControllerCardTicksFasterWhileInRange)
{
    StartGame();
    Enter(1);
    // The camera on the third page: the card's centre is 300 below the top.
    for (int32_t o : {kGuide, kTarget, kCamera}) SetBuiltin(First(o), GameVar::y, 1500);
    for (int32_t o : {kGuide, kTarget, kCamera}) EXPECT_NE(First(o), nullptr);
    CInstance* card = First(kControllerCard);
    ASSERT_NE(card, nullptr);
    Var(Prompt(), GameVar::introTimer) = 100000;  // no page turns meanwhile
    GameCalls::CallSpy sounds({"audio_play_sound"});
    std::vector<int> ticks;
    for (int step = 1; step <= 60; ++step) {
        h.Tick();
        for (int i = 0; i < Started(sounds, 20); ++i) ticks.push_back(step);
        sounds.Clear();
    }
    // The controller puts the view on the camera before the card looks: in
    // range from the first step.  Ticks after 15 steps, then a pause of the
    // timer's previous length, which shrinks by 1.01 each tick.
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], 15);
    EXPECT_EQ(ticks[1] - ticks[0], 15);
    EXPECT_EQ(ticks[2] - ticks[1], 15) << "14.85 steps: the 15th step ends it";
    EXPECT_NEAR(Var(card, GameVar::sfxTimerMax).Real(), 15 / std::pow(1.01, double(ticks.size())), 1e-9);
}

TEST_F(Intro, WithoutInputThePagesTurnAndTheLastCardFadesToTheMenu)
{
    StartGame();
    Enter(1);
    int steps = 0;
    while (Current_Room == 1 && steps < 2000) {
        h.Tick();
        ++steps;
    }
    EXPECT_EQ(Current_Room, 2) << steps;
    EXPECT_EQ(Global(GameVar::roomPrevious).Real(), 1.0);
}

}  // namespace
