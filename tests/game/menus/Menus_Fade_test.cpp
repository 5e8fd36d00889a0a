// The fade to black and the "< BACK" label, run on the real game: the frame
// on which the room changes, the fade's sound, the label's keys and flight,
// and what a half-done fade looks like on screen.

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

class Fade : public MenusGame {
protected:
    // The fades lead into room 4, kept empty: its match start would move on
    // to the destination warning.
    Fade() { leftOut.push_back({4, kLevelList}); }

    static constexpr int32_t kLevelList = 26;

    // A fade made as the game's code makes one: its target and increment.
    CInstance* MakeFade(int32_t target, double increment = 0)
    {
        const double id = Call("instance_create", {0, 0, kFade}).Real();
        CInstance* fade = h.Find(int32_t(id));
        EXPECT_NE(fade, nullptr);
        if (!fade) return nullptr;
        Var(fade, GameVar::target) = target;
        if (increment > 0) Var(fade, GameVar::increment) = increment;
        return fade;
    }

    // Ticks until the room changes (at most `limit` frames): the frames
    // drawn, and the frame after which sound 38 was started (0: never).
    struct Run {
        int frames = 0;
        int soundAfter = 0;
    };
    Run RunFade(int limit, const GameCalls::CallSpy& sounds)
    {
        Run run;
        const int32_t room = Current_Room;
        while (Current_Room == room && run.frames < limit) {
            h.Tick();
            ++run.frames;
            if (!run.soundAfter && Started(sounds, 38)) run.soundAfter = run.frames;
        }
        return run;
    }
};

TEST_F(Fade, ChangesRoomOnceOpaqueAndSoundsAtFourFifths)
{
    struct Case {
        double increment;  // 0: the default
        int frames;        // the room changes after this many drawn frames
        int soundAfter;
    };
    // 0.03 steps past 1 without meeting it (0.99, then 1.02): the fade ends
    // on the frame that passes 1 instead of staying black for good; it never
    // meets four-fifths exactly.
    const Case cases[] = {{0, 20, 16}, {0.05, 20, 16}, {0.025, 40, 32}, {0.03, 34, 0}};
    StartGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment);
        Enter(3);
        Call("audio_stop_all");
        GameCalls::CallSpy sounds({"audio_play_sound"});
        MakeFade(4, c.increment);
        const Run run = RunFade(60, sounds);
        EXPECT_EQ(Current_Room, 4);
        EXPECT_EQ(run.frames, c.frames);
        EXPECT_EQ(run.soundAfter, c.soundAfter);
        ASSERT_LE(Started(sounds, 38), 1);
        if (c.soundAfter) {
            const GameCalls::Record first = sounds.CallsOf("audio_play_sound").front();
            EXPECT_EQ(first.Real(1), 10.0);
            EXPECT_EQ(first.Real(2), 0.0);
        }
        EXPECT_EQ(Global(GameVar::roomPrevious).Real(), 3.0) << "the room the fade was drawn in";
    }
}

TEST_F(Fade, ASecondFadeDoesNotRestartTheSound)
{
    StartGame();
    Enter(3);
    GameCalls::CallSpy sounds({"audio_play_sound"});
    MakeFade(4);
    h.Tick(4);
    MakeFade(4);
    // The first fade reaches four-fifths after 16 frames, the second four
    // frames later, while the sound still plays; the first then completes.
    h.Tick(16);
    ASSERT_TRUE(Playing(38));
    EXPECT_EQ(Started(sounds, 38), 1);
    EXPECT_EQ(Current_Room, 4);
}

class BackLabel : public MenusGame {
protected:
    // Room 3 holds a label; its x after each of `steps` ticks.
    CInstance* Label() { return First(kBackLabel); }
};

TEST_F(BackLabel, EscapeEnterFace2AndStartLeaveForTheMenuFace1DoesNot)
{
    struct Case {
        const char* what;
        int key;     // a key pressed, or 0
        int button;  // a pad button pressed, or 0
        bool leaves;
    };
    const Case cases[] = {
        {"Escape", 27, 0, true},         {"Enter", 13, 0, true},          {"a letter", 'A', 0, false},
        {"face 2", 0, 32770, true},      {"Start", 0, 32778, true},       {"face 1", 0, 32769, false},
    };
    StartGame();
    GamepadDevice* pad = GamePads::Add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(3);
        CInstance* label = Label();
        ASSERT_NE(label, nullptr);
        const double x0 = Builtin(label, GameVar::x);
        if (c.key) {
            Press(c.key);
        } else {
            GamePads::Feed(pad, {c.button});
            h.Tick();
            GamePads::Feed(pad);
        }
        // The press frame counts as the fade's first.
        h.Tick(18);
        EXPECT_EQ(Current_Room, 3);
        h.Tick();
        EXPECT_EQ(Current_Room, c.leaves ? 2 : 3);
        if (c.leaves) continue;
        EXPECT_EQ(Builtin(label, GameVar::x), x0);
        EXPECT_TRUE(Of(kFade).empty());
    }
}

TEST_F(BackLabel, HoldingTheKeyMakesOneFadeAndAnotherPressAnother)
{
    StartGame();
    Enter(3);
    h.KeyDown(27);
    h.Tick(5);
    EXPECT_EQ(Of(kFade).size(), 1u);
    h.KeyUp(27);
    h.Tick();
    Press(27);
    EXPECT_EQ(Of(kFade).size(), 2u);
}

TEST_F(BackLabel, DrawsWhiteOutlinedBackAtTwiceItsPlacedHeightPlusTheBob)
{
    StartGame();
    Enter(3);
    CInstance* label = Label();
    ASSERT_NE(label, nullptr);
    // Only the label draws (the controls card draws its own texts).
    for (CInstance* i : h.Instances()) i->i_visible = i == label;
    GameCalls::CallSpy spy({"draw_text", "draw_set_font", "draw_set_halign", "draw_set_valign"});
    h.Tick();
    const std::vector<GameCalls::Record> texts = spy.CallsOf("draw_text");
    ASSERT_EQ(texts.size(), 9u) << "eight outline copies and the text";
    const double x = Builtin(label, GameVar::x), y = Builtin(label, GameVar::y) + Var(label, GameVar::yyy).Real();
    EXPECT_EQ(texts.back().Text(2), "< BACK");
    EXPECT_NEAR(texts.back().Real(0), x, 1e-4);
    EXPECT_NEAR(texts.back().Real(1), y, 1e-4);
    EXPECT_EQ(spy.CallsOf("draw_set_font").front().Real(0), 2.0) << "the interface font";
    EXPECT_EQ(spy.CallsOf("draw_set_halign").back().Real(0), 1.0);
    EXPECT_EQ(spy.CallsOf("draw_set_valign").back().Real(0), 1.0);
}

TEST_F(BackLabel, FliesOffFasterEveryStepAndBobs)
{
    StartGame();
    Enter(3);
    CInstance* label = Label();
    ASSERT_NE(label, nullptr);
    const double placedY = Builtin(label, GameVar::y);
    // Bobbing: yyy stays within the amplitude of the placed height.
    for (int i = 0; i < 10; ++i) {
        h.Tick();
        EXPECT_NEAR(Var(label, GameVar::yyy).Real(), placedY, 8.0 + 1e-9);
    }
    std::vector<double> xs{Builtin(label, GameVar::x)};
    Press(27);
    xs.push_back(Builtin(label, GameVar::x));
    for (int i = 0; i < 2; ++i) {
        h.Tick();
        xs.push_back(Builtin(label, GameVar::x));
    }
    const double moves[] = {-1, -1.2, -1.44};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xs[size_t(i) + 1] - xs[size_t(i)], moves[i], 1e-4) << i;
}

// A fade over a white room: the 11th frame is drawn at opacity 0.5.
TEST_F(Fade, HalfwayOverWhiteReadsHalfGrey)
{
    StartGame(true);
    MakeFade(4);
    h.Tick(11);
    ASSERT_EQ(Current_Room, m_startRoom);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{640, 360}, std::pair{1270, 710}}) {
        const uint32_t p = m_gl->Pixel(x, y);
        for (int channel = 0; channel < 3; ++channel) {
            const uint32_t v = (p >> (8 * channel)) & 0xFF;
            EXPECT_TRUE(v == 127 || v == 128) << x << "," << y << " channel " << channel << " reads " << v;
        }
    }
}

}  // namespace
