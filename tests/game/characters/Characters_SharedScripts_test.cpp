// The small scripts that characters, effects and menus share: stepping a
// value towards a goal, clamping, a sound at a random pitch and the gamepad
// rumble, run on the real game.

#include <gtest/gtest.h>

#include <string>

#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/game_calls_support.h"
#include "tests/game/start_up_room_support.h"

using RunTest::RunHarness;

namespace {

// Starts the linked real game, held in its start-up room, and makes one instance that every script
// call runs under, so instance variables a script writes, such as rumble_timer, land on that
// instance.
class SharedScripts : public testing::Test {
protected:
    void SetUp() override
    {
        RunTest::UseLinkedGame(h);
        RunTest::StayInStartUpRoom(h);  // the caller lives there
        ASSERT_TRUE(h.Start()) << h.Console();
        caller = RunHarness::Create(153, 0, 0);  // any instance will do as the caller
        ASSERT_NE(caller, nullptr);
    }
    // Each call builds a fresh CGameCode named "test" with the caller instance in both instance
    // positions, passes the arguments on and returns the script's value.
    template <class... A>
    CValue Run(CompiledScriptFn script, const A&... args)
    {
        CGameCode g("test", caller, caller);
        return g.Script(script, args...);
    }
    // OPTION_RUMBLE with eight slots, each allowed or not.
    static void AllowRumble(std::initializer_list<double> slots)
    {
        // Writes the values into OPTION_RUMBLE from index 0 onwards, so the list's order is the
        // slot order; a shorter list would leave the later slots as they were.
        CCell option = CGameCode::Global(GameVar::OPTION_RUMBLE);
        int i = 0;
        for (double allowed : slots) option.Write(i++) = allowed;
    }

    RunHarness h;
    CInstance* caller = nullptr;
};

TEST_F(SharedScripts, StepTowardsPassesTheGoalAndClampTestsTheMaximumFirst)
{
    struct Case {
        double value, goal, step, want;
    };
    // A step of 1 from 0.5 towards 0 gives -0.5, so the step is taken whole even when it passes
    // the goal; only a value within the epsilon of the goal, such as 1e-11, lands on the goal
    // itself.
    const Case steps[] = {{5, 0, 1, 4}, {0, 0, 1, 0}, {-3, 0, 1, -2}, {0.5, 0, 1, -0.5}, {0.05, 0, 0.1, -0.05},
                          {1e-11, 0, 1, 0} /* within the epsilon: the goal itself */};
    for (const Case& c : steps) {
        SCOPED_TRACE(std::to_string(c.value) + " towards " + std::to_string(c.goal));
        EXPECT_DOUBLE_EQ(Run(qvl_Script_scr_steptowards, c.value, c.goal, c.step).Real(), c.want);
    }

    struct Clamp {
        double value, low, high, want;
    };
    // With the bounds swapped (low 10, high 0), the maximum is tested first: 5 is above 0 and
    // gives 0, while -5 is not above 0 but is below 10 and gives 10; a value 1e-11 past the
    // maximum comes back unchanged.
    const Clamp clamps[] = {{5, 10, 0, 0}, {-5, 10, 0, 10}, {15, 0, 10, 10}, {-1, 0, 10, 0}, {4, 0, 10, 4},
                            {10 + 1e-11, 0, 10, 10 + 1e-11}};
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.low) + ".." + std::to_string(c.high));
        EXPECT_DOUBLE_EQ(Run(qvl_Script_scr_clamp, c.value, c.low, c.high).Real(), c.want);
    }
}

TEST_F(SharedScripts, AudioPitchPlaysTheSoundAtAPitchWithinTheSpread)
{
    GameCalls::CallSpy spy({"audio_play_sound", "audio_sound_pitch"}, GameCalls::kRecordOnly);
    // The faked handle 42 from the play call lets the test check that the pitch call targets the
    // sound just started.
    spy.Returns("audio_play_sound", 42);
    Run(qvl_Script_scr_audio_pitch, 33, 5, 0, 0);
    ASSERT_EQ(spy.Names(), (std::vector<std::string>{"audio_play_sound", "audio_sound_pitch"}));
    const GameCalls::Record play = spy.Calls()[0], pitch = spy.Calls()[1];
    EXPECT_EQ(play.Real(0), 33);
    EXPECT_EQ(play.Real(1), 5);
    EXPECT_EQ(play.Real(2), 0);
    EXPECT_EQ(pitch.Real(0), 42) << "the pitch goes to the sound just started";
    EXPECT_EQ(pitch.Real(1), 1.0) << "spread 0 plays at pitch 1";

    spy.Clear();
    double low = 2, high = 0;
    // Spread 0.5 must keep every pitch in [0.75, 1.25), which is 1 plus or minus a quarter; the
    // two checks that low ends below 0.85 and high above 1.15 rely on 200 random runs reaching
    // near both ends.
    for (int k = 0; k < 200; ++k) Run(qvl_Script_scr_audio_pitch, 33, 5, 0, 0.5);
    for (const GameCalls::Record& r : spy.CallsOf("audio_sound_pitch")) {
        low = std::min(low, r.Real(1));
        high = std::max(high, r.Real(1));
    }
    EXPECT_GE(low, 0.75);
    EXPECT_LT(high, 1.25);
    EXPECT_LT(low, 0.85) << "the pitches spread down";
    EXPECT_GT(high, 1.15) << "and up";
}

TEST_F(SharedScripts, RumbleOnlyForAllowedPads)
{
    AllowRumble({1, 0, 1, 1, 1, 1, 1, 1});
    GameCalls::CallSpy spy({"gamepad_set_vibration"}, GameCalls::kRecordOnly);
    CCell timer = CGameCode::Slot(caller, GameVar::rumble_timer);
    struct Case {
        double slot;
        bool vibrates;
    };
    // The option forbids slot 1, and -1 and 9 fall outside its eight slots; 0.7 is let through and
    // reaches the vibration call as 0.7.
    const Case cases[] = {{-1, false}, {1, false}, {9, false}, {0, true}, {5, true}, {0.7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        spy.Clear();
        // The timer is reset for each case, so a refused slot can be seen leaving it at 0 and an
        // allowed one setting it to the fourth argument, 10.
        timer = 0;
        Run(qvl_Script_scr_rumble, c.slot, 0.3, 0.4, 10);
        if (!c.vibrates) {
            EXPECT_EQ(spy.Count("gamepad_set_vibration"), 0);
            EXPECT_EQ(timer.Real(), 0.0) << "the caller's timer stays";
            continue;
        }
        ASSERT_EQ(spy.Count("gamepad_set_vibration"), 1);
        const GameCalls::Record r = spy.Calls()[0];
        EXPECT_EQ(r.Real(0), c.slot);
        EXPECT_DOUBLE_EQ(r.Real(1), 0.3);
        EXPECT_DOUBLE_EQ(r.Real(2), 0.4);
        EXPECT_EQ(timer.Real(), 10.0);
    }
    EXPECT_EQ(h.Console().find("ERROR"), std::string::npos) << "a slot past the option reads nothing: " << h.Console();
}

}  // namespace
