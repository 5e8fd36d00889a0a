// The world-map controller: the return to the lobby and the map's backdrop,
// with a read-back of a drawn link, run on the real game.

#include <cmath>
#include <ostream>
#include <string>

#include "tests/game/worlds/worlds_test_support.h"

namespace {

using namespace WorldsTest;

class Controller : public WorldsGame {
protected:
    CInstance* Control() { return First(kSelectControl); }
    void RunStep() { PerformEvent(Control(), Control(), kSelectControl, EVENT_STEP, 0); }
    void RunDraw() { PerformEvent(Control(), Control(), kSelectControl, EVENT_DRAW, 0); }
};

TEST_F(Controller, StandsAtTheTopLeftOfTheWorldMap)
{
    StartMap();
    ASSERT_EQ(Of(kSelectControl).size(), 1u);
    EXPECT_EQ(Builtin(Control(), GameVar::x), 0);
    EXPECT_EQ(Builtin(Control(), GameVar::y), 2 * kHeight);
    EXPECT_EQ(Of(kMoon).size(), 1u);
    EXPECT_EQ(Of(kSelector).size(), 1u);
}

// The game run at a size other than the display's (the display's height is
// read before the window takes the chosen size): the menu screens are one
// view height apart, so the controller and its panel cover the whole third
// screen, where the cursor stands and the camera goes, whatever the display.
struct MapSize {
    double displayWidth, displayHeight, width, height;
};

std::string Name(const MapSize& s)
{
    return std::to_string(int(s.width)) + "x" + std::to_string(int(s.height)) + "On" +
           std::to_string(int(s.displayWidth)) + "x" + std::to_string(int(s.displayHeight));
}
void PrintTo(const MapSize& s, std::ostream* out) { *out << Name(s); }

class ControllerAtASize : public Controller, public testing::WithParamInterface<MapSize> {
protected:
    void BeforeEnter() override
    {
        Global(GameVar::display_width) = GetParam().displayWidth;
        Global(GameVar::display_height) = GetParam().displayHeight;
        Global(GameVar::display_effective_width) = GetParam().width;
        Global(GameVar::display_effective_height) = GetParam().height;
    }
};

TEST_P(ControllerAtASize, ThePanelCoversTheWholeWorldMapScreen)
{
    StartMap();
    const double vw = Builtin(Control(), GameVar::view_wview, 0), vh = Builtin(Control(), GameVar::view_hview, 0);
    ASSERT_EQ(vw, GetParam().width);
    ASSERT_EQ(vh, GetParam().height);
    EXPECT_EQ(Builtin(Control(), GameVar::y), 2 * vh);
    EXPECT_EQ(Builtin(selector, GameVar::y), 2.5 * vh) << "the cursor in the middle of the screen";
    GameCalls::CallSpy spy({"draw_rectangle"}, GameCalls::kRecordOnly);
    RunDraw();
    const auto rects = spy.CallsOf("draw_rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Real(0), 0);
    EXPECT_EQ(rects[0].Real(1), 2 * vh) << "the screen's top";
    EXPECT_EQ(rects[0].Real(2), vw);
    EXPECT_EQ(rects[0].Real(3), 3 * vh) << "the screen's bottom";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ControllerAtASize,
                         testing::Values(MapSize{1280, 720, 1280, 720}, MapSize{1280, 720, 1920, 1080},
                                         MapSize{1920, 1080, 1280, 720}, MapSize{1280, 800, 1920, 1080}),
                         [](const testing::TestParamInfo<MapSize>& info) { return Name(info.param); });

// The whole return, also when asked for from outside while already in the
// lobby: nothing guards it.
TEST_F(Controller, AReturnRequestTakesThePlayersBackToTheLobby)
{
    StartMap();
    GameCalls::CallSpy spy({"audio_play_sound", "audio_sound_gain", "event_user"});
    for (const char* state : {"SELECT", "LOBBY"}) {
        SCOPED_TRACE(state);
        spy.Clear();
        Global(GameVar::LEVEL_STATE) = state;
        Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
        Global(GameVar::gServerRoomChanged) = 0;
        Var(Control(), GameVar::returnToLobby) = 1;
        RunStep();
        EXPECT_EQ(Real(Control(), GameVar::returnToLobby), 0);
        EXPECT_EQ(std::string(Global(GameVar::LEVEL_STATE).Text()), "LOBBY");
        EXPECT_EQ(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 1);
        EXPECT_EQ(Global(GameVar::gServerRoomChanged).Real(), 1);
        EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 1.5 * Builtin(Control(), GameVar::view_hport, 0));
        ASSERT_EQ(spy.Count("event_user"), 1);
        EXPECT_EQ(spy.CallsOf("event_user")[0].Real(0), 0);
        EXPECT_EQ(spy.Names().front(), "event_user") << "the menu controller hears of it first";
        ASSERT_EQ(Started(spy, 40), 1);
        for (const auto& r : spy.CallsOf("audio_play_sound")) {
            if (r.Real(0) == 40) {
                EXPECT_EQ(r.Real(1), 10);
            }
        }
        const auto gains = spy.CallsOf("audio_sound_gain");
        ASSERT_EQ(gains.size(), 2u);
        EXPECT_EQ(gains[0].Real(0), 2);
        EXPECT_DOUBLE_EQ(gains[0].Real(1), 0.8);
        EXPECT_EQ(gains[0].Real(2), 96);
        EXPECT_EQ(gains[1].Real(0), 0);
        EXPECT_EQ(gains[1].Real(1), 0);
        EXPECT_EQ(gains[1].Real(2), 96);
    }
}

// Escape and the second face button in one frame make one return; off the
// world map neither does anything.
TEST_F(Controller, EscapeAndTheGamepadInOneFrameReturnOnce)
{
    StartMap();
    // The lobby's join slots leave the lobby on Escape (with the same sound):
    // they are not under test here.
    for (CInstance* slot : Of(kJoinBox)) RunTest::RunHarness::Destroy(slot);
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    GameCalls::CallSpy spy({"audio_play_sound"});
    struct Case {
        const char* state;
        bool escape, button;
        int returns;
    };
    for (const Case& c : {Case{"MAIN", true, true, 0}, Case{"LOBBY", true, true, 0}, Case{"SELECT", true, false, 1},
                          Case{"SELECT", false, true, 1}, Case{"SELECT", true, true, 1}}) {
        SCOPED_TRACE(std::string(c.state) + (c.escape ? " escape" : "") + (c.button ? " button" : ""));
        spy.Clear();
        Global(GameVar::LEVEL_STATE) = c.state;
        Global(GameVar::gServerRoomChanged) = 0;
        if (c.escape) h.KeyDown(kEscape);
        GamePads::Feed(pad, c.button ? std::vector<int>{kFace2} : std::vector<int>{});
        h.Tick();
        if (c.escape) h.KeyUp(kEscape);
        GamePads::Feed(pad);
        h.Tick();
        EXPECT_EQ(Started(spy, 40), c.returns);
        EXPECT_EQ(Global(GameVar::gServerRoomChanged).Real(), c.returns);
    }
    EXPECT_EQ(std::string(Global(GameVar::LEVEL_STATE).Text()), "LOBBY");
}

TEST_F(Controller, DrawsThePanelTheShadowAndTheLinksOfShownNodes)
{
    StartMap();
    SetFlags(GameVar::localIsUnlocked, "1100000000");
    h.Tick(4);
    ASSERT_EQ(Builtin(First(kEuropa), GameVar::visible), 1);
    ASSERT_EQ(Builtin(First(kIo), GameVar::visible), 0);
    GameCalls::CallSpy spy({"draw_rectangle", "draw_circle_colour", "draw_set_alpha", "draw_set_colour",
                            "draw_line_width", "draw_primitive_begin"},
                           GameCalls::kRecordOnly);
    RunDraw();
    const auto rects = spy.CallsOf("draw_rectangle");
    ASSERT_EQ(rects.size(), 1u);
    const double w = Builtin(Control(), GameVar::view_wview, 0), hv = Builtin(Control(), GameVar::view_hview, 0);
    EXPECT_EQ(rects[0].Real(0), 0);
    EXPECT_EQ(rects[0].Real(1), 2 * kHeight);
    EXPECT_EQ(rects[0].Real(2), w);
    EXPECT_EQ(rects[0].Real(3), 2 * kHeight + hv);
    EXPECT_EQ(rects[0].Real(4), 0);
    const auto circles = spy.CallsOf("draw_circle_colour");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].Real(0), Builtin(selector, GameVar::x));
    EXPECT_EQ(circles[0].Real(1), Builtin(selector, GameVar::y));
    EXPECT_EQ(circles[0].Real(2), 128);
    const auto alphas = spy.CallsOf("draw_set_alpha");
    ASSERT_EQ(alphas.size(), 3u);
    EXPECT_DOUBLE_EQ(alphas[0].Real(0), 0.8);
    EXPECT_DOUBLE_EQ(alphas[1].Real(0), 0.5);
    EXPECT_DOUBLE_EQ(alphas[2].Real(0), 1);
    EXPECT_EQ(spy.CallsOf("draw_set_colour").front().Real(0), 11 + 4 * 256 + 11 * 65536);
    EXPECT_EQ(spy.CallsOf("draw_set_colour").back().Real(0), 8388736);
    // Titan to the tutorial and Europa to Titan; Europa's link up to the
    // hidden Io is not drawn.
    EXPECT_EQ(spy.Count("draw_primitive_begin"), 2);
    EXPECT_EQ(spy.Count("draw_line_width"), 0);
    SetBuiltin(First(kIo), GameVar::visible, 1);
    spy.Clear();
    RunDraw();
    const auto lines = spy.CallsOf("draw_line_width");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Real(0), Builtin(First(kEuropa), GameVar::x));
    EXPECT_EQ(lines[0].Real(2), Builtin(First(kIo), GameVar::x));
    EXPECT_EQ(lines[0].Real(4), 4);
    // On the main screen nothing at all.
    Global(GameVar::LEVEL_STATE) = "MAIN";
    spy.Clear();
    RunDraw();
    EXPECT_TRUE(spy.Calls().empty());
}

// The link from the tutorial to Titan on screen: purple, at 512 pixels from
// the moon, 300 degrees round.
TEST_F(Controller, TheLinkBetweenTheTutorialAndTitanReadsPurple)
{
    StartMap(true);
    SetFlags(GameVar::localIsUnlocked, "1100000000");
    HoldMoon();
    // The view on the world map, held there.
    SetBuiltin(moon, GameVar::view_object, -1, 0);
    SetBuiltin(moon, GameVar::view_xview, 0, 0);
    SetBuiltin(moon, GameVar::view_yview, 2 * kHeight, 0);
    h.Tick(4);
    ASSERT_EQ(Builtin(First(kTitan), GameVar::visible), 1);
    const double mx = Builtin(moon, GameVar::x), my = Builtin(moon, GameVar::y);
    const double a = 300 * M_PI / 180;
    const int px = int(std::lround(mx + 512 * std::cos(a)));
    const int py = int(std::lround(my - 512 * std::sin(a) - 2 * kHeight));
    const uint32_t p = m_gl->Pixel(px, py);
    EXPECT_EQ(p & 0xFF, 128u) << std::hex << p;
    EXPECT_EQ((p >> 8) & 0xFF, 0u) << std::hex << p;
    EXPECT_EQ((p >> 16) & 0xFF, 128u) << std::hex << p;
}

}  // namespace
