// The option rows on the real game: hold-to-repeat on a held stick, the value
// change of each type, A on the tab, the mouse buttons, Escape and B back to
// the tab and out of the screen, and the settings reached in the frame of
// the change.

#include "Files/Graphics/GR_Device.h"
#include "tests/game/options/options_test_support.h"

namespace {

using namespace OptionsTest;

using Rows = OptionsGame;

TEST_F(Rows, AHeldStickRepeatsFasterAndStopsAtTheTop)
{
    Open();
    Global(GameVar::OPTION_AUDIO_MUSIC) = 50;
    Put(kMusic);
    std::vector<int> changes;
    double last = 50;
    for (int step = 1; step <= 24; ++step) {
        GamePads::Feed(Pad(), {}, {{kAxisLH, 1.0f}});
        h.Tick();
        const double now = Global(GameVar::OPTION_AUDIO_MUSIC).Real();
        if (now != last) changes.push_back(step);
        last = now;
    }
    EXPECT_EQ(changes, (std::vector<int>{1, 7, 11, 14, 17}));
    EXPECT_EQ(last, 100.0);
    EXPECT_EQ(Real(Row(kMusic), GameVar::rightHold), 15.0);
    // Let go: the hold count starts again.
    GamePads::Feed(Pad());
    h.Tick();
    EXPECT_EQ(Real(Row(kMusic), GameVar::rightHold), 0.0);
}

TEST_F(Rows, EachTypeChangesByItsRule)
{
    Open();
    struct Case {
        int32_t row;
        const LinkNameRecord* global;
        double from;
        int key;
        double to;
    };
    const Case cases[] = {
        {kMusic, &GameVar::OPTION_AUDIO_MUSIC, 95, kRight, 100},  // a level stops at its bounds
        {kMusic, &GameVar::OPTION_AUDIO_MUSIC, 5, kLeft, 0},
        {kMusic, &GameVar::OPTION_AUDIO_MUSIC, 100, kRight, 100},
        {kMusic, &GameVar::OPTION_AUDIO_MUSIC, 0, kLeft, 0},
        {kMaster, &GameVar::OPTION_AUDIO_MASTER, 45, kRight, 55},
        {kSfx, &GameVar::OPTION_AUDIO_SFX, 91, kRight, 100},
        {kSfx, &GameVar::OPTION_AUDIO_SFX, 105, kRight, 100},  // past a bound: back to it
        {kSfx, &GameVar::OPTION_AUDIO_SFX, 105, kLeft, 95},
        {kMaster, &GameVar::OPTION_AUDIO_MASTER, -3, kLeft, 0},
        {kScaling, &GameVar::OPTION_SCALING, 1, kRight, -1},  // a list wraps both ways
        {kScaling, &GameVar::OPTION_SCALING, -1, kLeft, 1},   // "Auto" down to listMax
        {kResolution, &GameVar::OPTION_RESOLUTION, -1, kLeft, 4},
        {kResolution, &GameVar::OPTION_RESOLUTION, 5, kRight, -1},  // a stored 5 is past listMax
        {kWave, &GameVar::FX_WAVE, 0.7, kRight, 0},                 // 0.7 counts as on
        {kWave, &GameVar::FX_WAVE, 0, kLeft, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SCOPED_TRACE(c.from);
        Put(c.row);
        Global(*c.global) = c.from;
        Key(c.key);
        EXPECT_DOUBLE_EQ(Global(*c.global).Real(), c.to);
    }
}

TEST_F(Rows, AOnTheFocusedTabSelectsTheFirstRowAndChangesItAtOnce)
{
    Open();
    Key(kUp);
    ASSERT_TRUE(Active(First(kGraphics)));
    Global(GameVar::OPTION_FULLSCREEN) = 1;
    Button(kFace1);
    EXPECT_TRUE(Selected(Row(kFullScreen)));
    EXPECT_FALSE(Active(First(kGraphics)));
    EXPECT_EQ(Global(GameVar::OPTION_FULLSCREEN).Real(), 0.0);
    // A on a row needs no ready step: a second A at once toggles again.
    Button(kFace1);
    EXPECT_EQ(Global(GameVar::OPTION_FULLSCREEN).Real(), 1.0);
}

TEST_F(Rows, TheMouseSelectsARowAndItsButtonsChangeIt)
{
    Open();
    h.Tick();  // a frame drawn through the room's view, which the pointer is read through
    // The VSync row at (0, y): the left button's area is x 256 to 600, y + 28
    // to y + 64; the right button's only y + 28 to y + 44.
    const double vsync = Builtin(Row(kVSync), GameVar::y);
    Global(GameVar::OPTION_VSYNC) = 1;
    Point(402, vsync + 56);
    h.Tick();
    EXPECT_TRUE(Selected(Row(kVSync)));
    EXPECT_FALSE(Selected(Row(kFullScreen)));
    Click(2);  // lower part: selects only
    EXPECT_EQ(Global(GameVar::OPTION_VSYNC).Real(), 1.0);
    Click(1);
    EXPECT_EQ(Global(GameVar::OPTION_VSYNC).Real(), 0.0);
    Point(402, vsync + 35);
    h.Tick();
    Click(2);
    EXPECT_EQ(Global(GameVar::OPTION_VSYNC).Real(), 1.0);
    EXPECT_EQ(Global(GameVar::mouse_x_previous).Real(), Builtin(Row(kVSync), GameVar::mouse_x));
    EXPECT_EQ(Global(GameVar::mouse_y_previous).Real(), Builtin(Row(kVSync), GameVar::mouse_y));
    // A left click on another row selects it and changes it in that step.
    Global(GameVar::FX_BLUR) = 1;
    Point(402, Builtin(Row(kBlur), GameVar::y) + 36);
    Click(1);
    EXPECT_TRUE(Selected(Row(kBlur)));
    EXPECT_FALSE(Selected(Row(kVSync)));
    EXPECT_EQ(Global(GameVar::FX_BLUR).Real(), 0.0);
    // A hidden tab's rows do not take the pointer: where the Audio column's
    // second row (at x 32) would be hovered.
    Point(450, Builtin(Row(kMusic), GameVar::y) + 36);
    h.Tick();
    EXPECT_FALSE(Selected(Row(kMusic)));
}

TEST_F(Rows, EscapeFocusesTheTabAndASecondEscapeLeavesOnce)
{
    Open();
    Press(kEscape);
    EXPECT_TRUE(Active(First(kGraphics)));
    EXPECT_FALSE(Selected(Row(kFullScreen)));
    EXPECT_TRUE(Of(kFade).empty());
    h.Tick();
    EXPECT_TRUE(Of(kFade).empty()) << "the Escape that focused the tab does not leave";
    Press(kEscape);
    ASSERT_EQ(Of(kFade).size(), 1u);
    EXPECT_EQ(Real(First(kFade), GameVar::target), double(kMenuRoom));
    for (int step = 0; step < 40 && Current_Room == kOptionsRoom; ++step) h.Tick();
    EXPECT_EQ(Current_Room, kMenuRoom);
}

TEST_F(Rows, BOnTheTabLeavesAtOnceAndEveryBAddsAFade)
{
    Open();
    Button(kFace2);  // a row: back to the tab
    EXPECT_TRUE(Active(First(kGraphics)));
    EXPECT_TRUE(Of(kFade).empty());
    h.Tick();
    Button(kFace2);
    EXPECT_EQ(Of(kFade).size(), 1u);
    Button(kFace2);
    EXPECT_EQ(Of(kFade).size(), 2u);
}

TEST_F(Rows, AudioGainsAndFullScreenAreAppliedEveryFrame)
{
    Open();
    Put(kMusic);
    Global(GameVar::OPTION_AUDIO_MUSIC) = 40;
    {
        GameCalls::CallSpy spy({"audio_group_set_gain", "audio_master_gain", "window_set_fullscreen"});
        Press(kLeft);
        std::vector<double> music;
        for (const auto& r : spy.CallsOf("audio_group_set_gain"))
            if (r.Real(0) == 1) music.push_back(r.Real(1));
        EXPECT_EQ(music, (std::vector<double>{0.3})) << "group 1 at 0.3 in the frame of the change";
        EXPECT_EQ(Global(GameVar::OPTION_AUDIO_MUSIC).Real(), 30.0);
        // With nothing pressed, every frame: the two gains, the master gain
        // and full screen twice.
        spy.Clear();
        h.Tick(3);
        EXPECT_EQ(spy.Count("audio_group_set_gain"), 6);
        EXPECT_EQ(spy.Count("audio_master_gain"), 3);
        EXPECT_EQ(spy.Count("window_set_fullscreen"), 6);
    }
    // The wish stated every frame is the one held: the display is not reset
    // for it (a second of frames, full screen on and off).
    for (double on : {1.0, 0.0}) {
        Global(GameVar::OPTION_FULLSCREEN) = on;
        h.Tick(2);  // a changed wish resets the display at the next frame tick
        const int resets = GR_Frame_Calls().resets;
        h.Tick(60);
        EXPECT_EQ(GR_Frame_Calls().resets, resets) << "full screen " << on;
    }
    Global(GameVar::OPTION_AUDIO_MASTER) = 0;
    GameCalls::CallSpy spy({"audio_master_gain"});
    h.Tick();
    ASSERT_EQ(spy.Count("audio_master_gain"), 1);
    EXPECT_EQ(spy.CallsOf("audio_master_gain")[0].Real(0), 0.0);
}

}  // namespace
