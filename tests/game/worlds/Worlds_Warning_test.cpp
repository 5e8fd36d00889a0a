// The destination warning of room 5: the approach screen that leads into the
// arena by itself, the rare stage's warning that waits for a press, the blink
// and its ring pulses, the music on the way in and out, and the loader read
// back from the screen.

#include <cmath>

#include "tests/game/match_seed.h"
#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

constexpr int32_t kWarningRoom = 5, kArenaRoom = 6;
constexpr int32_t kWarning = 151, kNeptunian = 108;
constexpr int kEnter = 13, kFace1 = 32769;
constexpr double kTitanMusic = 11;

class Warning : public MenusGame {
protected:
    // The game up with what the world map and the level list leave: the
    // chosen world's pack number and tileset (persistent), and whether the
    // next stage is rare.  The arena room holds no round.
    void Prepare(double pack, bool rare, bool gl = false)
    {
        withoutRound = true;
        StartGame(gl);
        if (HasFatalFailure()) return;
        MatchSeed::Globals();
        Global(GameVar::levelPointer) = pack;
        Global(GameVar::isRareLevel) = rare ? 1 : 0;
        const double tileset = Call("instance_create", {0, 0, kNeptunian}).Real();
        Global(GameVar::tileSet) = tileset;
    }

    // Room 5 entered: the warning made, its room not yet stepped (step 0).
    CInstance* EnterWarning()
    {
        Enter(kWarningRoom);
        if (HasFatalFailure()) return nullptr;
        warning = First(kWarning);
        EXPECT_NE(warning, nullptr);
        return warning;
    }

    double Real(const LinkNameRecord& var) const { return Var(warning, var).Real(); }
    double Alarm() const { return Builtin(warning, GameVar::alarm, 0); }

    // The texts drawn while a spy watches draw_text.
    static std::vector<std::string> Texts(const GameCalls::CallSpy& spy)
    {
        std::vector<std::string> out;
        for (const GameCalls::Record& r : spy.CallsOf("draw_text")) out.push_back(r.Text(2));
        return out;
    }

    CInstance* warning = nullptr;
};

TEST_F(Warning, ApproachModeFadesIntoTheArenaByItselfAbout240StepsAfterCreation)
{
    Prepare(4, false);
    ASSERT_FALSE(HasFatalFailure());
    GameCalls::CallSpy spy({"audio_play_sound", "audio_sound_gain", "draw_text", "draw_sprite_ext"});
    ASSERT_NE(EnterWarning(), nullptr);
    h.Tick();  // step 1, the first drawn frame
    EXPECT_EQ(Real(GameVar::messageState), 2);
    EXPECT_EQ(Real(GameVar::drawColour), 16711680);
    // The view at the display's size.
    EXPECT_EQ(Builtin(warning, GameVar::view_wview, 0), kWidth);
    EXPECT_EQ(Builtin(warning, GameVar::view_hport, 0), kHeight);
    // The opening sound, the warning's loop; the level's and the menu's music
    // fade out over two seconds.
    EXPECT_EQ(Started(spy, 52), 1);
    EXPECT_EQ(Started(spy, 47), 0);
    EXPECT_TRUE(Playing(7));
    std::vector<std::vector<double>> gains;
    for (const GameCalls::Record& r : spy.CallsOf("audio_sound_gain")) gains.push_back({r.Real(0), r.Real(1), r.Real(2)});
    EXPECT_EQ(gains, (std::vector<std::vector<double>>{{kTitanMusic, 0, 2000}, {2, 0, 2000}}));
    // The turning ring at the loader's radius and the first pulse.
    const auto rings = Of(kRing);
    ASSERT_EQ(rings.size(), 2u);
    CInstance* turning = nullptr;
    for (CInstance* r : rings)
        if (Var(r, GameVar::r).Real() >= 256) turning = r;
    ASSERT_NE(turning, nullptr);
    EXPECT_EQ(Var(turning, GameVar::width).Real(), 48);
    EXPECT_EQ(Var(turning, GameVar::angInc).Real(), 1);
    EXPECT_EQ(Var(turning, GameVar::colour).Real(), 16711680);
    EXPECT_EQ(Builtin(turning, GameVar::x), kWidth / 2);
    EXPECT_EQ(Builtin(turning, GameVar::y), kHeight / 2);
    // The approach texts in white over the colony's picture.
    EXPECT_EQ(Texts(spy), (std::vector<std::string>{"APPROACHING DESTINATION", "COLONY M76"}));
    bool picture = false;
    for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext"))
        picture |= r.Real(0) == 117 && r.Real(7) == 16711680 && r.Real(8) == 0.25;
    EXPECT_TRUE(picture);

    // Count the steps until the fade appears and the room changes.
    int step = 1, fadeStep = 0, roomStep = 0;
    while (step < 400 && Current_Room == kWarningRoom) {
        const double loaderBefore = Real(GameVar::loaderRing);
        h.Tick();
        ++step;
        if (Current_Room != kWarningRoom) {
            roomStep = step;
            break;
        }
        if (!fadeStep && !Of(kFade).empty()) {
            fadeStep = step;
            EXPECT_LT(loaderBefore, 360);
            EXPECT_GE(Real(GameVar::loaderRing), 360);
            EXPECT_EQ(Var(Of(kFade)[0], GameVar::target).Real(), kArenaRoom);
            EXPECT_EQ(Real(GameVar::ending), 1);
        }
        if (fadeStep) {
            EXPECT_LE(Of(kFade).size(), 1u) << "step " << step;
        }
    }
    // Alarm 0 at step 60 lifts the cover; the loader grows 2 degrees a step
    // from then on and is full at the 180th; the fade's 20th drawn frame, 19
    // steps later, changes the room.
    EXPECT_EQ(fadeStep, 239);
    EXPECT_EQ(roomStep, fadeStep + 19);
    EXPECT_EQ(Current_Room, kArenaRoom);
    EXPECT_EQ(Started(spy, 39), 1);
}

TEST_F(Warning, WarningModeIgnoresPressesWhileCoveredAndEndsOnTheFirstPressAfter)
{
    struct Case {
        const char* name;
        bool pad;
    };
    Prepare(1, true);
    ASSERT_FALSE(HasFatalFailure());
    GamepadDevice* pad = GamePads::Add();
    for (const Case& c : {Case{"Enter", false}, Case{"gp_face1", true}}) {
        SCOPED_TRACE(c.name);
        GameCalls::CallSpy spy({"audio_play_sound", "draw_text", "draw_sprite_ext"});
        ASSERT_NE(EnterWarning(), nullptr);
        h.Tick();
        EXPECT_EQ(Real(GameVar::messageState), 0);
        EXPECT_EQ(Real(GameVar::drawColour), 255);
        EXPECT_EQ(Started(spy, 47), 1);
        EXPECT_EQ(Started(spy, 27), 1);
        EXPECT_EQ(Started(spy, 52), 0);
        EXPECT_EQ(Of(kRing).size(), 1u) << "the first pulse only";
        // The red texts and the prompt; no world name, no picture.
        EXPECT_EQ(Texts(spy), (std::vector<std::string>{"WARNING", "ANOMALOUS DESTINATION DETECTED",
                                                        "< Awaiting Input >"}));
        EXPECT_EQ(spy.Count("draw_sprite_ext"), 0);
        auto press = [&] {
            if (c.pad) {
                PadPress(pad, {kFace1});
            } else {
                Press(kEnter);
            }
        };
        // Steps 2 to 149: presses at a few of them do nothing.
        int step = 1;
        for (int at : {2, 60, 148, 149}) {
            h.Tick(at - step - 1);
            press();
            step = at;
            ASSERT_TRUE(Of(kFade).empty()) << "a press at step " << at;
            EXPECT_EQ(Real(GameVar::fadeInAlpha), 1);
        }
        // Step 150: the alarm lifts the cover and the press counts at once.
        EXPECT_EQ(Alarm(), 1);
        spy.Clear();
        press();
        EXPECT_EQ(Real(GameVar::fadeInIsStarted), 1);
        EXPECT_NEAR(Real(GameVar::fadeInAlpha), 0.975, 1e-9);
        ASSERT_EQ(Of(kFade).size(), 1u);
        EXPECT_EQ(Var(Of(kFade)[0], GameVar::target).Real(), kArenaRoom);
        EXPECT_EQ(Started(spy, 39), 1);
        // Further presses while the fade runs make no second fade.
        press();
        press();
        EXPECT_EQ(Of(kFade).size(), 1u);
        EXPECT_EQ(Started(spy, 39), 1);
        h.Tick(20);
        EXPECT_EQ(Current_Room, kArenaRoom);
    }
}

TEST_F(Warning, WarningModeWaitsForInputForeverAndBlinksEvery50Steps)
{
    Prepare(1, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(EnterWarning(), nullptr);
    h.Tick(149);  // step 149: still covered, nothing blinks
    EXPECT_EQ(Real(GameVar::blinkTicker), 50);
    EXPECT_EQ(Real(GameVar::bannerAlpha), 1.5);
    GameCalls::CallSpy spy({"audio_play_sound", "draw_text", "instance_create"});
    // Step 150 uncovers; 50 steps later the texts dim and the prompt shows its
    // wide form; 50 more and they come back with sound 28 and a pulse.
    h.Tick(50);
    EXPECT_EQ(Real(GameVar::textAlpha), 0.35);
    EXPECT_EQ(Real(GameVar::blinkState), 0);
    EXPECT_EQ(Texts(spy).back(), "<  Awaiting Input  >");
    EXPECT_EQ(Started(spy, 28), 0);
    EXPECT_EQ(spy.Count("instance_create"), 0);
    h.Tick(49);
    EXPECT_EQ(Started(spy, 28), 0);
    h.Tick();
    EXPECT_EQ(Real(GameVar::textAlpha), 1);
    EXPECT_EQ(Real(GameVar::blinkState), 1);
    EXPECT_EQ(Texts(spy).back(), "< Awaiting Input >");
    EXPECT_EQ(Started(spy, 28), 1);
    const auto made = spy.CallsOf("instance_create");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].Real(0), kWidth / 2);
    EXPECT_EQ(made[0].Real(1), kHeight / 2);
    CInstance* pulse = Of(kRing).back();
    EXPECT_EQ(Var(pulse, GameVar::colour).Real(), 255);
    EXPECT_EQ(Var(pulse, GameVar::rInc).Real(), 10);
    EXPECT_EQ(Var(pulse, GameVar::widthInc).Real(), 1);
    // The banner flashed to 0.5 and fades again by 6 percent a step.
    EXPECT_EQ(Real(GameVar::bannerAlpha), 0.5);
    h.Tick();
    EXPECT_NEAR(Real(GameVar::bannerAlpha), 0.47, 1e-9);
    // No input: no fade however long it waits.
    h.Tick(600);
    EXPECT_TRUE(Of(kFade).empty());
    EXPECT_EQ(Current_Room, kWarningRoom);
}

TEST_F(Warning, LeavingTheRoomRestartsTheLevelMusicLoopingAndStopsTheWarningLoop)
{
    Prepare(1, true);
    ASSERT_FALSE(HasFatalFailure());
    Global(GameVar::OPTION_AUDIO_MUSIC) = 60;
    ASSERT_NE(EnterWarning(), nullptr);
    h.Tick(5);
    ASSERT_TRUE(Playing(7));
    GameCalls::CallSpy spy({"audio_play_sound", "audio_stop_sound", "audio_sound_gain"});
    Call("room_goto", {kArenaRoom});
    h.Tick();
    ASSERT_EQ(Current_Room, kArenaRoom);
    std::vector<std::string> order;
    for (const GameCalls::Record& r : spy.Calls())
        order.push_back(r.name + " " + std::to_string(int(r.Real(0))));
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + std::min<size_t>(order.size(), 5)),
              (std::vector<std::string>{"audio_stop_sound 11", "audio_play_sound 11", "audio_sound_gain 11",
                                        "audio_play_sound 29", "audio_stop_sound 7"}));
    const auto plays = spy.CallsOf("audio_play_sound");
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays[0].Real(2), 1) << "looping";
    EXPECT_EQ(spy.CallsOf("audio_sound_gain")[0].Real(1), 0.6);
    EXPECT_EQ(spy.CallsOf("audio_sound_gain")[0].Real(2), 0);
    EXPECT_TRUE(Playing(11));
}

TEST_F(Warning, WithoutALiveTilesetTheLevelMusicIsLeftAlone)
{
    Prepare(1, false);
    ASSERT_FALSE(HasFatalFailure());
    Global(GameVar::tileSet) = -4;  // noone
    GameCalls::CallSpy spy({"audio_play_sound", "audio_stop_sound", "audio_sound_gain"});
    ASSERT_NE(EnterWarning(), nullptr);
    const auto gains = spy.CallsOf("audio_sound_gain");
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(gains[0].Real(0), 2) << "the menu music only";
    spy.Clear();
    Call("room_goto", {kArenaRoom});
    h.Tick();
    for (const GameCalls::Record& r : spy.Calls()) EXPECT_NE(r.Real(0), 0) << r.name << " on sound 0";
    EXPECT_EQ(spy.Count("audio_stop_sound"), 1) << "the warning's loop only";
    EXPECT_EQ(h.Console().find("Unable to find"), std::string::npos) << h.Console();
}

// On the screen at the display's size: 45 steps after alarm 0 the loader has
// swept 90 of its degrees from the top, so the screen at 135 degrees is blue,
// at 45 degrees (not yet swept) it is not, beyond the track.
TEST_F(Warning, TheLoaderReadsBackBlueWhereItHasSwept)
{
    Prepare(1, false, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(EnterWarning(), nullptr);
    for (CInstance* i : h.Instances()) i->i_visible = i == warning;
    h.Tick(60);  // step 60: alarm 0
    ASSERT_EQ(Real(GameVar::fadeInIsStarted), 1);
    h.Tick(44);
    for (CInstance* i : h.Instances()) i->i_visible = i == warning;
    h.Tick();  // step 105: this frame is read
    ASSERT_EQ(Current_Room, kWarningRoom);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    auto at = [&](double radius, double degrees) {
        const double a = degrees * M_PI / 180;
        return m_gl->Pixel(int(std::lround(cx + radius * std::cos(a))), int(std::lround(cy - radius * std::sin(a))));
    };
    EXPECT_EQ(at(256, 135), GLTest::RGBA(0, 0, 255));
    EXPECT_EQ(at(264, 135), GLTest::RGBA(0, 0, 255)) << "the loader's band";
    EXPECT_EQ(at(264, 100), GLTest::RGBA(0, 0, 255));
    EXPECT_NE(at(264, 45), GLTest::RGBA(0, 0, 255)) << "not swept yet";
    EXPECT_NE(at(264, 200), GLTest::RGBA(0, 0, 255)) << "not swept yet";
    EXPECT_EQ(at(256, 45), GLTest::RGBA(0, 0, 255)) << "the track all round";
}

// On the game area the set-up lays the GUI layer out for (1920 x 1080) in a
// 1280 x 720 window: the warning is laid out for that layer, not for the
// display, so the banner runs from the window's left edge to its right edge
// through the window's middle, and the loader turns round the window's centre
// at two thirds of its 256 pixels.
TEST_F(Warning, OnTheGameAreaTheWarningFillsTheWindowAroundItsCentre)
{
    Prepare(1, false, true);
    ASSERT_FALSE(HasFatalFailure());
    Call("display_set_gui_size", {1920, 1080});
    ASSERT_NE(EnterWarning(), nullptr);
    EXPECT_EQ(Builtin(warning, GameVar::view_wview, 0), 1920);
    EXPECT_EQ(Builtin(warning, GameVar::view_hport, 0), 1080);
    CInstance* turning = nullptr;
    for (CInstance* r : Of(kRing))
        if (Var(r, GameVar::r).Real() >= 256) turning = r;
    ASSERT_NE(turning, nullptr);
    EXPECT_EQ(Builtin(turning, GameVar::x), 960) << "the ring in the room at the layer's centre";
    EXPECT_EQ(Builtin(turning, GameVar::y), 540);
    for (CInstance* i : h.Instances()) i->i_visible = i == warning;
    h.Tick(104);  // step 105: uncovered, the loader at 90 degrees
    ASSERT_EQ(Current_Room, kWarningRoom);
    ASSERT_NEAR(Real(GameVar::fadeInAlpha), 0, 1e-9) << "uncovered";
    auto blue = [](uint32_t p) {
        const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        return b > 32 && r < 16 && g < 16;
    };
    // The banner: 64 above the middle to 88 below it, the window's width.
    const double scale = kHeight / 1080.0;
    const int above = int(std::lround((540 - 64) * scale)), below = int(std::lround((540 + 88) * scale));
    for (int x : {2, kWidth / 4, kWidth - 3}) {
        EXPECT_TRUE(blue(m_gl->Pixel(x, above + 3))) << "banner's top at x " << x;
        EXPECT_TRUE(blue(m_gl->Pixel(x, below - 3))) << "banner's bottom at x " << x;
        EXPECT_EQ(m_gl->Pixel(x, above - 3) & 0xFFFFFF, 0u) << "above the banner at x " << x;
        EXPECT_EQ(m_gl->Pixel(x, below + 3) & 0xFFFFFF, 0u) << "below the banner at x " << x;
    }
    // The loader's track all round the window's centre, its sweep from the
    // top anticlockwise.
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    auto at = [&](double radius, double degrees) {
        const double a = degrees * M_PI / 180, rr = radius * scale;
        return m_gl->Pixel(int(std::lround(cx + rr * std::cos(a))), int(std::lround(cy - rr * std::sin(a))));
    };
    for (double degrees : {45.0, 135.0, 225.0, 315.0})
        EXPECT_EQ(at(256, degrees), GLTest::RGBA(0, 0, 255)) << "the track at " << degrees;
    EXPECT_EQ(at(264, 135), GLTest::RGBA(0, 0, 255)) << "the loader's band";
    EXPECT_NE(at(264, 45), GLTest::RGBA(0, 0, 255)) << "not swept yet";
}


}  // namespace
