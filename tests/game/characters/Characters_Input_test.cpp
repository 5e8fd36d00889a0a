// The shared input scripts on the real game: directions and buttons from the
// keyboard, the sticks and the pad buttons of every pad, the scans' counter
// left in the caller, and the small mouse, box and flag tests.

#include <gtest/gtest.h>

#include <string>

#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/characters/game_pads.h"
#include "tests/game/start_up_room_support.h"

namespace {

// Windows virtual-key codes for the arrow keys and gamepad constants for buttons and the left
// stick axes.
constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;
constexpr int kGpFace1 = 32769, kGpFace2 = 32770, kGpShoulderL = 32773, kGpShoulderR = 32774;
constexpr int kGpPadU = 32781, kGpPadD = 32782, kGpPadL = 32783, kGpPadR = 32784;
constexpr int kGpAxisLH = 32785, kGpAxisLV = 32786;

// The scripts run on the linked game with one instance of object 10 as both self and other, so any
// variable a script sets, such as i, lands on that caller.
class InputScripts : public testing::Test {
protected:
    void SetUp() override
    {
        RunTest::UseLinkedGame(h);
        RunTest::StayInStartUpRoom(h);  // the caller lives there
        ASSERT_TRUE(h.Start());
        caller = RunTest::RunHarness::Create(10, 0, 0);
        ASSERT_NE(caller, nullptr);
    }

    template <class... A>
    CValue Run(CompiledScriptFn script, const A&... args)
    {
        CGameCode code("test", caller, caller);
        return code.Script(script, args...);
    }
    // The caller's i, where the pad scans leave their counter.
    CCell I() { return CGameCode::Slot(caller, GameVar::i); }
    // One step with the key going down (it is released again afterwards,
    // taking effect in the next step).
    void Press(int key)
    {
        h.KeyDown(key);
        h.Tick();
        // The key is released after the step, so it counts as down in that one step.
        h.KeyUp(key);
    }

    GamePads::Scope pads;
    RunTest::RunHarness h;
    CInstance* caller = nullptr;
};

TEST_F(InputScripts, DirectionsComeFromKeysOnceAndFromHeldSticksEveryStep)
{
    GamepadDevice* pad = GamePads::Add();
    struct Row {
        const char* name;
        int key;                   // 0: none
        int button;                // d-pad or face button
        int axis;                  // 0: none
        float deflection;          // towards the direction
    };
    const Row rows[] = {
        {"RIGHT", kVkRight, kGpPadR, kGpAxisLH, 0.6f}, {"LEFT", kVkLeft, kGpPadL, kGpAxisLH, -0.6f},
        {"UP", kVkUp, kGpPadU, kGpAxisLV, -0.6f},      {"DOWN", kVkDown, kGpPadD, kGpAxisLV, 0.6f},
        {"A", 0, kGpFace1, 0, 0},                      {"B", 0, kGpFace2, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Two empty feeds and a step clear whatever an earlier row left pressed, so each name
        // starts at 0.
        GamePads::Feed(pad);
        GamePads::Feed(pad);
        h.Tick();
        EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 0);
        if (r.key) {
            h.KeyDown(r.key);
            h.Tick();
            EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 1) << "the step the key goes down";
            h.Tick();
            EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 0) << "a held key counts once";
            h.KeyUp(r.key);
            h.Tick();
        } else {
            // A, B and the other buttons have no key, so pressing right must not make them read 1.
            Press(kVkRight);
            EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 0) << "no keyboard source";
        }
        GamePads::Feed(pad, {r.button});
        EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 1) << "the pad button going down";
        GamePads::Feed(pad, {r.button});
        EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 0) << "a held button counts once";
        if (r.axis) {
            // A stick reads 1 on every step it is held, unlike keys and buttons, which read 1 only
            // on the step they go down.
            for (int step = 0; step < 3; ++step) {
                GamePads::Feed(pad, {}, {{r.axis, r.deflection}});
                EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 1) << "a held stick, step " << step;
            }
            GamePads::Feed(pad, {}, {{r.axis, -r.deflection}});
            EXPECT_EQ(Run(qvl_Script_scr_inputs, r.name).Real(), 0) << "the stick the other way";
        }
    }
}

TEST_F(InputScripts, StickCountsOnlyPastTheDeadZoneOfPadZero)
{
    GamepadDevice* pad0 = GamePads::Add();
    GamepadDevice* pad1 = GamePads::Add();
    GamePads::Feed(pad0);
    struct Row {
        float value;
        double expected;
    };
    // Dead zone 0: a deflection within the epsilon is no deflection.
    for (const Row& r : {Row{0.0f, 0}, Row{5e-11f, 0}, Row{1e-9f, 1}, Row{0.5f, 1}}) {
        GamePads::Feed(pad1, {}, {{kGpAxisLH, r.value}});
        EXPECT_EQ(Run(qvl_Script_scr_inputs, "RIGHT").Real(), r.expected) << r.value;
    }
    // Pad 0's dead zone is the one every pad is held against.
    pad0->axisDeadZone = 0.5f;
    pad1->axisDeadZone = 0.0f;
    GamePads::Feed(pad1, {}, {{kGpAxisLH, 0.4f}});
    EXPECT_EQ(Run(qvl_Script_scr_inputs, "RIGHT").Real(), 0);
    GamePads::Feed(pad1, {}, {{kGpAxisLH, 0.6f}});
    EXPECT_EQ(Run(qvl_Script_scr_inputs, "RIGHT").Real(), 1);
}

TEST_F(InputScripts, ScansLeaveTheirCounterInTheCaller)
{
    GamepadDevice* pads[3] = {GamePads::Add(), GamePads::Add(), GamePads::Add()};
    for (GamepadDevice* p : pads) GamePads::Feed(p);
    GamePads::Feed(pads[2], {kGpFace1});
    EXPECT_EQ(Run(qvl_Script_scr_inputs, "A").Real(), 1);
    // The scan stops at slot 2, where the button was found, and leaves i there.
    EXPECT_EQ(I().Real(), 2) << "stopped at the pad that pressed";

    EXPECT_EQ(Run(qvl_Script_scr_inputs, "B").Real(), 0);
    // A scan that finds nothing runs over all 8 slots and leaves i at 8.
    EXPECT_EQ(I().Real(), 8) << "a failed scan runs to the end";

    // A disconnected pad is skipped even though its button reads pressed.
    GamePads::Feed(pads[0]);
    GamePads::Feed(pads[0], {kGpFace2});
    pads[0]->connected = false;
    EXPECT_EQ(Run(qvl_Script_scr_checkAllControllers, kGpFace2).Real(), 0);

    // A key found first: no scan runs, the counter stays as it was.
    I() = 5;
    Press(kVkRight);
    EXPECT_EQ(Run(qvl_Script_scr_inputs, "RIGHT").Real(), 1);
    EXPECT_EQ(I().Real(), 5);

    // The axis scan always runs to the end, so i ends at 8.
    Run(qvl_Script_scr_checkAllControllerAxes, kGpAxisLH, 1);
    EXPECT_EQ(I().Real(), 8);
}

TEST_F(InputScripts, AxisScanGivesTheExtremeTheModeAsksFor)
{
    GamepadDevice* a = GamePads::Add();
    GamepadDevice* b = GamePads::Add();
    GamepadDevice* c = GamePads::Add();
    struct Row {
        float a, b, c;
        double mode, expected;
    };
    // The result starts at 0 and changes only for a value further out on the side the mode asks
    // for, so with no pad on that side it stays 0.
    const Row rows[] = {
        {0.3f, 0.8f, 0.0f, 1, 0.8},     // the largest to the right
        {0.3f, 0.8f, -0.9f, 1, 0.8},    // a pad to the left does not lower it
        {-0.3f, -0.2f, 0.0f, 1, 0.0},   // only left: nothing to the right
        {0.3f, -0.5f, -0.7f, 0, -0.7},  // the most negative
        {0.3f, 0.5f, 0.0f, 0, 0.0},
        {0.3f, -0.5f, 0.9f, 0.7, 0.0},  // a mode between 0.5 and 1 asks for neither
        {0.3f, -0.5f, 0.9f, 1.7, 0.9},  // the integer part counts
    };
    for (const Row& r : rows) {
        GamePads::Feed(a, {}, {{kGpAxisLH, r.a}});
        GamePads::Feed(b, {}, {{kGpAxisLH, r.b}});
        GamePads::Feed(c, {}, {{kGpAxisLH, r.c}});
        EXPECT_NEAR(Run(qvl_Script_scr_checkAllControllerAxes, kGpAxisLH, r.mode).Real(), r.expected, 1e-6)
            << r.a << " " << r.b << " " << r.c << " mode " << r.mode;
    }
    GamePads::Feed(a, {}, {{kGpAxisLH, 0.3f}});
    GamePads::Feed(b, {}, {{kGpAxisLH, 0.8f}});
    GamePads::Feed(c, {}, {{kGpAxisLH, 1.0f}});
    // A disconnected pad's 1.0 is skipped, which leaves 0.8.
    c->connected = false;
    EXPECT_NEAR(Run(qvl_Script_scr_checkAllControllerAxes, kGpAxisLH, 1).Real(), 0.8, 1e-6) << "c is gone";
    Gamepad_DestroyAll();
    EXPECT_EQ(Run(qvl_Script_scr_checkAllControllerAxes, kGpAxisLH, 0).Real(), 0) << "no pads";
}

TEST_F(InputScripts, UnknownNamesGiveUndefined)
{
    // The names are matched exactly, so other spellings, an empty string and a number all give
    // undefined.
    for (const CValue& name : {CValue("up"), CValue("Right"), CValue(""), CValue("START"), CValue(1.0)}) {
        const CValue r = Run(qvl_Script_scr_inputs, name);
        EXPECT_TRUE(r.IsUndefined()) << (name.IsString() ? name.Text() : "a number");
    }
    EXPECT_EQ(Run(qvl_Script_scr_inputs, "UP").Real(), 0);
}

TEST_F(InputScripts, NoInputSeesEveryDirectionButtonAndShoulder)
{
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    EXPECT_EQ(Run(qvl_Script_scr_noInput).Real(), 1);
    // A button breaks the stillness only on the step it goes down. Held, it reads as no input
    // again.
    for (int button : {kGpShoulderL, kGpShoulderR, kGpFace1, kGpFace2, kGpPadU, kGpPadD, kGpPadL, kGpPadR}) {
        GamePads::Feed(pad);
        GamePads::Feed(pad, {button});
        EXPECT_EQ(Run(qvl_Script_scr_noInput).Real(), 0) << button;
        GamePads::Feed(pad, {button});
        EXPECT_EQ(Run(qvl_Script_scr_noInput).Real(), 1) << button << " held";
    }
    // A held stick counts as input on every step.
    GamePads::Feed(pad, {}, {{kGpAxisLV, 0.9f}});
    EXPECT_EQ(Run(qvl_Script_scr_noInput).Real(), 0) << "a held stick";
    GamePads::Feed(pad);
    for (int key : {kVkLeft, kVkUp, kVkRight, kVkDown}) {
        Press(key);
        EXPECT_EQ(Run(qvl_Script_scr_noInput).Real(), 0) << key;
        h.Tick();
        EXPECT_EQ(Run(qvl_Script_scr_noInput).Real(), 1) << key << " released";
    }
}

TEST_F(InputScripts, AnalogueReleaseAsksOneSlot)
{
    GamepadDevice* pad = GamePads::Add();
    pad->axisDeadZone = 0.25f;
    struct Row {
        int slot;
        float value;
        double expected;
    };
    // Axis values beyond the dead zone are rescaled by the pad layer: 0.75
    // reads as 2/3, 0.3 as 1/15.
    const Row rows[] = {{0, 0.0f, 1}, {0, 0.3f, 1}, {0, -0.3f, 1}, {0, 0.75f, 0}, {0, -0.75f, 0}, {3, 0.75f, 1}};
    for (const Row& r : rows) {
        GamePads::Feed(pad, {}, {{kGpAxisLV, r.value}});
        EXPECT_EQ(Run(qvl_Script_scr_analogueRelease, r.slot, kGpAxisLV).Real(), r.expected)
            << "slot " << r.slot << " value " << r.value;
    }
}

TEST_F(InputScripts, MouseMovedComparesBothCoordinatesWithTheStoredX)
{
    struct Row {
        int mx, my;
        double previousX, previousY, expected;
    };
    // The script answers 1 only when mouse_x and mouse_y both differ from mouse_x_previous.
    // mouse_y_previous is never read.
    const Row rows[] = {
        {100, 200, 50, 60, 1},
        {100, 200, 100, 60, 0},  // x unchanged
        {100, 200, 200, 60, 0},  // y equals the stored x
        {100, 200, 50, 200, 1},  // the stored y is not read
    };
    for (const Row& r : rows) {
        h.MouseMove(r.mx, r.my);
        h.Tick();
        CGameCode::Global(GameVar::mouse_x_previous) = r.previousX;
        CGameCode::Global(GameVar::mouse_y_previous) = r.previousY;
        CGameCode code("test", caller, caller);
        ASSERT_EQ(code.Builtin(GameVar::mouse_x).Real(), r.mx);
        ASSERT_EQ(code.Builtin(GameVar::mouse_y).Real(), r.my);
        EXPECT_EQ(Run(qvl_Script_scr_mouseHasMoved).Real(), r.expected) << r.previousX << " " << r.previousY;
    }
}

TEST_F(InputScripts, ToggleAndBoxTestAtTheirEdges)
{
    struct Flip {
        double value, expected;
    };
    // Values up to 0.5, including one within the epsilon above it, give 1. Above 0.5, the result
    // is 0.
    for (const Flip& f : {Flip{0, 1}, Flip{0.5, 1}, Flip{0.5 + 5e-11, 1}, Flip{0.6, 0}, Flip{1, 0}, Flip{-3, 1}})
        EXPECT_EQ(Run(qvl_Script_scr_toggle, f.value).Real(), f.expected) << f.value;

    struct Point {
        double x, y, expected;
    };
    // The box 10..20 by 20..30 is open: points on an edge, or within the epsilon of one, are
    // outside.
    const Point points[] = {
        {15, 25, 1}, {10, 25, 0}, {20, 25, 0}, {15, 20, 0}, {15, 30, 0},  // on each edge: outside
        {10 + 5e-11, 25, 0},                                                // within the epsilon of an edge
        {9, 25, 0},  {15, 31, 0}, {19.9, 20.1, 1},
    };
    for (const Point& p : points)
        EXPECT_EQ(Run(qvl_Script_scr_coords_in_box, p.x, p.y, 10, 20, 20, 30).Real(), p.expected) << p.x << "," << p.y;
}

}  // namespace
