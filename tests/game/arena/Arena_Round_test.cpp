// A round from the count to the winner: the countdown's counts, sounds and
// name labels, a shot that kills, the winner display after the decided
// round, the characters' fading out, the confirm that hands over to the
// score tally, and a round without survivor.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Files/Function/builtin_test_support.h"
#include "tests/game/arena/arena_test_support.h"
#include "tests/game/game_calls_support.h"

namespace {

using namespace ArenaTest;

std::vector<double> Sounds(const GameCalls::CallSpy& spy)
{
    std::vector<double> out;
    for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) out.push_back(r.Real(0));
    return out;
}

class ArenaRound : public testing::Test {
protected:
    void SetUp() override { a.Start(); }
    ArenaGame a;
};

TEST_F(ArenaRound, CountdownCountsThreeTwoOneThenLetsShoot)
{
    a.Enter();
    GameCalls::CallSpy spy({"audio_play_sound", "draw_text"});
    std::vector<double> shown;          // the count drawn, once per change
    std::vector<int> labelsGoneAt;      // counter values of frames without labels
    EXPECT_EQ(Global(GameVar::gShootingEnabled).Real(), 0);
    // A fire key during the count turns the cannon and fires nothing.
    a.h.KeyDown(kKeyN);
    for (int step = 0; step < 200 && !a.Of(kCountdown).empty(); ++step) {
        spy.Clear();
        CInstance* cd = a.Of(kCountdown)[0];
        a.h.Tick();
        if (a.Of(kCountdown).empty()) break;
        ASSERT_TRUE(a.Of(kBullet).empty()) << "no shot while the count runs";
        const std::vector<GameCalls::Record> texts = spy.CallsOf("draw_text");
        ASSERT_FALSE(texts.empty());
        const double count = texts.back().Real(2);
        if (shown.empty() || shown.back() != count) shown.push_back(count);
        // The count alone, or the count and two outlined names of 9 draws each.
        if (texts.size() == 1) labelsGoneAt.push_back(Var(cd, GameVar::counter).Int());
        else EXPECT_EQ(texts.size(), 19u);
    }
    a.h.KeyUp(kKeyN);
    EXPECT_EQ(shown, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(labelsGoneAt, (std::vector<int>{30, 27, 24, 21, 18, 15, 12, 6, 0}));
    EXPECT_EQ(Global(GameVar::gShootingEnabled).Real(), 1);
    EXPECT_EQ(Var(a.Character(0), GameVar::cannon_direction).Real(), 0) << "the cannon turned";
    EXPECT_EQ(a.Of(kBullet).size(), 1u) << "the held key fires once the count is over";
    EXPECT_EQ(Var(a.Controller(), GameVar::shake_time).Real(), 1) << "the count's end shakes the screen";
}

// The count is the round's headline: drawn in the middle of the view in a
// font whose lines are at least a sixteenth of the view's height (about 45
// pixels of a 720-pixel window: one that reads from across the room, not a
// caption's size).
TEST_F(ArenaRound, TheCountIsLargeInTheMiddleOfTheView)
{
    a.Enter();
    GameCalls::CallSpy spy({"draw_text", "draw_set_font"});
    a.h.Tick();
    ASSERT_FALSE(a.Of(kCountdown).empty());
    const auto texts = spy.CallsOf("draw_text");
    ASSERT_FALSE(texts.empty());
    const auto& count = texts.back();
    CInstance* cd = a.Of(kCountdown)[0];
    const double vx = ArenaGame::Builtin(cd, GameVar::view_xview, 0);
    const double vy = ArenaGame::Builtin(cd, GameVar::view_yview, 0);
    const double vw = ArenaGame::Builtin(cd, GameVar::view_wview, 0);
    const double vh = ArenaGame::Builtin(cd, GameVar::view_hview, 0);
    EXPECT_EQ(count.Real(0), vx + vw / 2);
    EXPECT_EQ(count.Real(1), vy + vh / 2);
    const auto fonts = spy.CallsOf("draw_set_font");
    ASSERT_FALSE(fonts.empty());
    const double font = fonts.back().Real(0);
    Call("draw_set_font", {font});
    const double height = CallReal("string_height", {"3"});
    EXPECT_GE(height, vh / 16) << "font " << font << " in a view " << vh << " high";
    EXPECT_LE(height, vh / 3);
}

TEST_F(ArenaRound, CountdownSoundsOncePerCountAndTwiceAtTheEnd)
{
    a.Enter();
    GameCalls::CallSpy spy({"audio_play_sound"});
    ASSERT_TRUE(a.PastCountdown());
    std::vector<double> sounds = Sounds(spy);
    sounds.erase(std::remove_if(sounds.begin(), sounds.end(), [](double s) { return s != 14 && s != 29 && s != 30 && s != 41; }),
                 sounds.end());
    EXPECT_EQ(sounds, (std::vector<double>{14, 14, 14, 30, 29, 41})) << "41: shields are on the arena";
}

// Slot 1 moves up to slot 0's row and shoots it.
void ShootSlotZero(ArenaGame& a)
{
    ASSERT_TRUE(a.PastCountdown());
    a.Tap(kKeyI);
    a.h.Tick(20);
    ASSERT_EQ(ArenaGame::Builtin(a.Character(1), GameVar::y), 768);
    a.Tap(kLeft);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    for (int i = 0; i < 60 && a.Character(0); ++i) a.h.Tick();
    ASSERT_EQ(a.Character(0), nullptr) << "slot 0 was shot";
}

TEST_F(ArenaRound, AShotDecidesTheRoundAndTheWinnerHandsOver)
{
    Global(GameVar::freshGame) = 0;  // no shields: the shot reaches slot 0
    a.Enter();
    constexpr int kCoin = 47, kDeathChar = 27;
    GameCalls::CallSpy spy({"instance_create"});
    ShootSlotZero(a);
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::score_table).Read(1)), 1);
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::LvlDATA).Read(0, 1)), 1);
    CInstance* killer = a.Character(1);
    ASSERT_NE(killer, nullptr);
    const std::vector<CInstance*> coins = a.Of(kCoin);
    ASSERT_EQ(coins.size(), 11u);
    const double killerId = ArenaGame::Builtin(killer, GameVar::id);
    for (CInstance* coin : coins) EXPECT_EQ(Var(coin, GameVar::target).Real(), killerId);
    EXPECT_EQ(Var(killer, GameVar::image_xscale_mock).Real() > 1, true) << "the killer swells";

    // The round is decided from the next step; the winner display comes in
    // the 32nd.
    int steps = 0;
    while (a.Of(kWinner).empty() && steps < 100) {
        a.h.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 32);
    CInstance* ctl = a.Controller();
    EXPECT_EQ(Var(ctl, GameVar::winner).Real(), 1);
    EXPECT_EQ(Var(ctl, GameVar::did_win).Real(), 1);
    EXPECT_EQ(Global(GameVar::is_over).Real(), 1);
    EXPECT_EQ(CValue(Global(GameVar::LvlCOMP1).Read(0, 3)).Text(), std::string("1")) << "the stage is counted";

    // The survivor fades out together with the display and leaves its death
    // animation.
    int fade = 0;
    while (!a.Of(kChar).empty() && fade < 100) {
        a.h.Tick();
        ++fade;
    }
    EXPECT_EQ(fade, 20);
    EXPECT_EQ(a.Of(kDeathChar).size(), 1u);
    EXPECT_TRUE(a.Of(kScoreTally).empty()) << "no tally before a player confirms";
    a.Tap(kReturn);
    a.h.Tick();
    const std::vector<CInstance*> tally = a.Of(kScoreTally);
    ASSERT_EQ(tally.size(), 1u);
    EXPECT_EQ(ArenaGame::Builtin(tally[0], GameVar::y), 4000);
    CInstance* winner = a.Of(kWinner)[0];
    EXPECT_EQ(Var(winner, GameVar::countdown_number).Real(), 0);
    EXPECT_EQ(Var(winner, GameVar::can_restart).Real(), 0);
}

TEST_F(ArenaRound, NoSurvivorIsATie)
{
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    GameCalls::CallSpy spy({"draw_text"});
    for (CInstance* c : a.Of(kChar)) RunTest::RunHarness::Destroy(c);
    int steps = 0;
    while (a.Of(kWinner).empty() && steps < 100) {
        a.h.Tick();
        ++steps;
    }
    ASSERT_EQ(a.Of(kWinner).size(), 1u);
    EXPECT_EQ(steps, 32);
    CInstance* winner = a.Of(kWinner)[0];
    EXPECT_EQ(Var(winner, GameVar::tie).Real(), 1);
    EXPECT_EQ(Var(a.Controller(), GameVar::winner).Real(), 999);
    spy.Clear();
    a.h.Tick();
    bool tieShown = false;
    for (const GameCalls::Record& r : spy.CallsOf("draw_text")) tieShown = tieShown || r.Text(2) == "TIE ?!";
    EXPECT_TRUE(tieShown);
}

}  // namespace
