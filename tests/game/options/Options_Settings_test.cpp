// The settings rows on the real game: the rows applied once the cursor has
// left them (Resolution, VSync), the precision conversion, the rumble
// entries, the texts the rows and skins show, the slider's knob and track,
// and "settings.ini" written once when the screen is left by any route.

#include "tests/game/options/options_test_support.h"
#include "tests/game/setup/start_test_support.h"

namespace {

using namespace OptionsTest;

// Adds three helpers to OptionsGame for the settings tests: the texts drawn in one frame, a
// membership check over them, and the saved settings file read back as text.
class Settings : public OptionsGame {
protected:
    // The texts drawn in one frame.
    std::vector<std::string> Texts()
    {
        // The spy is made before the single Tick, so it records the draw_text calls of exactly
        // that frame and stops when the helper returns.
        GameCalls::CallSpy spy({"draw_text"});
        h.Tick();
        std::vector<std::string> out;
        // Argument 2 is the drawn value. When it gives no text, it is recorded as its real value
        // cut to an integer, so a drawn real 0 shows up as "0".
        for (const auto& r : spy.CallsOf("draw_text")) out.push_back(r.Text(2).empty() ? std::to_string(int(r.Real(2))) : r.Text(2));
        return out;
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    static std::string SavedSettings() { return SetupTest::WithoutReturns(SetupTest::SaveFile("settings.ini")); }
};

TEST_F(Settings, AResolutionIsAppliedOnceWhenTheCursorLeavesTheRow)
{
    Open();
    // AA 2 and VSync 1 are set only so that display_reset's two arguments can be checked further
    // down.
    Global(GameVar::OPTION_AA) = 2;
    Global(GameVar::OPTION_VSYNC) = 1;
    Put(kResolution);
    GameCalls::CallSpy spy({"window_set_size", "surface_resize", "display_reset"});
    // "Auto" to 2 while the row holds the cursor: the global follows at once,
    // the display does not.
    Key(kRight);
    // Put left the row ready, so each Key acts. Three Rights go from -1 ("Auto") to 0, 1 and 2.
    Key(kRight);
    Key(kRight);
    EXPECT_EQ(Global(GameVar::OPTION_RESOLUTION).Real(), 2.0);
    EXPECT_EQ(spy.Count("display_reset"), 0);
    // Moving the cursor off the row is what applies the resolution; the changes before it only
    // moved the global.
    Key(kDown);
    ASSERT_EQ(spy.Count("window_set_size"), 1);
    // Index 2 of display_supported, as Start seeds it, is {1366, 768}.
    EXPECT_EQ(spy.CallsOf("window_set_size")[0].Real(0), 1366.0);
    EXPECT_EQ(spy.CallsOf("window_set_size")[0].Real(1), 768.0);
    ASSERT_EQ(spy.Count("surface_resize"), 1);
    EXPECT_EQ(spy.CallsOf("surface_resize")[0].Real(1), 1366.0);
    EXPECT_EQ(spy.CallsOf("surface_resize")[0].Real(2), 768.0);
    ASSERT_EQ(spy.Count("display_reset"), 1);
    EXPECT_EQ(spy.CallsOf("display_reset")[0].Real(0), 2.0);
    EXPECT_EQ(spy.CallsOf("display_reset")[0].Real(1), 1.0);
    EXPECT_EQ(Global(GameVar::display_width).Real(), 1366.0);
    EXPECT_EQ(Global(GameVar::display_height).Real(), 768.0);
    // The effective size stays at the window constants, whichever display size was applied.
    EXPECT_EQ(Global(GameVar::display_effective_width).Real(), double(kWidth));
    EXPECT_EQ(Global(GameVar::display_effective_height).Real(), double(kHeight));
    h.Tick(5);
    EXPECT_EQ(spy.Count("display_reset"), 1) << "nothing more in later frames";
    // Changed and changed back before leaving: nothing.
    Key(kUp);
    Key(kRight);
    Key(kLeft);
    Key(kDown);
    EXPECT_EQ(spy.Count("display_reset"), 1);
    // Back to "Auto" and left: the display's own size.
    Key(kUp);
    // Three Lefts go from 2 back down to -1.
    for (int i = 0; i < 3; ++i) Key(kLeft);
    ASSERT_EQ(Global(GameVar::OPTION_RESOLUTION).Real(), -1.0);
    Key(kDown);
    EXPECT_EQ(spy.Count("display_reset"), 2);
    EXPECT_EQ(Global(GameVar::display_width).Real(), Call("display_get_width").Real());
    EXPECT_EQ(Global(GameVar::display_height).Real(), Call("display_get_height").Real());
}

TEST_F(Settings, VSyncIsResetOnlyWhenLeftChanged)
{
    Open();
    Global(GameVar::OPTION_VSYNC) = 1;
    Put(kVSync);
    GameCalls::CallSpy spy({"display_reset"});
    // Two toggles bring VSync back to 1, so leaving the row resets nothing.
    Key(kRight);
    Key(kRight);
    Key(kDown);
    EXPECT_EQ(spy.Count("display_reset"), 0) << "toggled twice";
    Key(kUp);
    // One toggle, 1 to 0. The global changes at once, but the reset waits until Down leaves the
    // row.
    Key(kRight);
    EXPECT_EQ(Global(GameVar::OPTION_VSYNC).Real(), 0.0);
    EXPECT_EQ(spy.Count("display_reset"), 0);
    Key(kDown);
    ASSERT_EQ(spy.Count("display_reset"), 1);
    // The second argument of display_reset carries the new VSync value.
    EXPECT_EQ(spy.CallsOf("display_reset")[0].Real(1), 0.0);
}

TEST_F(Settings, PrecisionRumbleAndTheStartValuesOfTheUnsavedOptions)
{
    Open();
    EXPECT_EQ(Global(GameVar::BACKGROUND_PRECISION).Real(), 1.0);
    EXPECT_EQ(Global(GameVar::OPTION_SUICIDE).Real(), 0.0);
    h.Tick();
    // The row shows a value derived from the cell size; 1.0 shows as 1.
    EXPECT_EQ(Real(Row(kPrecision), GameVar::value), 1.0) << "1.0 shows as 1";
    EXPECT_EQ(Global(GameVar::BACKGROUND_PRECISION).Real(), 1.0);
    Global(GameVar::BACKGROUND_PRECISION) = 0.3;
    h.Tick();
    // A cell size of 0.3 shows as 8, because shown s matches (10 - (s - 1)) / 10.
    EXPECT_DOUBLE_EQ(Real(Row(kPrecision), GameVar::value), 8.0);
    // Every shown value stores a cell size that shows the same value again.
    Put(kPrecision);
    Global(GameVar::BACKGROUND_PRECISION) = 0.1;
    h.Tick();
    EXPECT_DOUBLE_EQ(Real(Row(kPrecision), GameVar::value), 10.0);
    for (int shown = 1; shown <= 10; ++shown) {
        // Starting from 10 (cell 0.1), the first Right wraps to 1 and stores 1.0. Shown 2 then
        // stores 0.9, and so on down to shown 10 storing 0.1.
        Key(kRight);  // 10 wraps to 1
        EXPECT_DOUBLE_EQ(Real(Row(kPrecision), GameVar::value), shown);
        EXPECT_DOUBLE_EQ(Global(GameVar::BACKGROUND_PRECISION).Real(), (10 - (shown - 1)) / 10.0);
    }
    // Controller 3 edits entry 2 of OPTION_RUMBLE and no other.
    Put(kRumble3);
    // Right turns controller 3's rumble from 1 to 0. Controller 3 is zero-based entry 2, and the
    // other seven entries must stay 1.
    Key(kRight);
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ(RValue_ToReal(&Global(GameVar::OPTION_RUMBLE).Read(pad)), pad == 2 ? 0.0 : 1.0) << pad;
}

TEST_F(Settings, TheRowsShowTheirValuesAsTexts)
{
    Open();
    Global(GameVar::OPTION_RESOLUTION) = 3;
    Global(GameVar::OPTION_SCALING) = 1;
    Global(GameVar::FX_WAVE) = 1;
    Global(GameVar::FX_BLUR) = 0;
    auto texts = Texts();
    // Only the second frame's texts are checked.
    texts = Texts();
    // From Start's tables, resolution 3 is 1600 X 900 and scaling 1 is "2x". Wave 1 and blur 0 map
    // through boolMap to ON and OFF.
    for (const char* text : {"Graphics", "Audio", "Gameplay", "Resolution", "1600 X 900", "2x", "ON", "OFF"})
        EXPECT_TRUE(Has(texts, text)) << text;
    // Only the shown tab's rows draw.
    EXPECT_FALSE(Has(texts, "Music Level"));
    EXPECT_FALSE(Has(texts, "Walk off Ledges"));
    Global(GameVar::OPTION_RESOLUTION) = 5;  // only from a stored setting
    Global(GameVar::OPTION_SCALING) = 0;
    h.Tick();
    texts = Texts();
    EXPECT_TRUE(Has(texts, "3840 X 2160"));
    EXPECT_TRUE(Has(texts, "1x"));
    Global(GameVar::OPTION_RESOLUTION) = -1;
    // The lookup for scaling 2 gives a real 0, which Texts records as "0".
    Global(GameVar::OPTION_SCALING) = 2;  // a placeholder entry of the scaling skin
    h.Tick();
    texts = Texts();
    EXPECT_TRUE(Has(texts, "Auto"));
    EXPECT_TRUE(Has(texts, "0"));
}

TEST_F(Settings, TheSliderKnobFollowsTheLevelAndHidesWithItsTab)
{
    Open();
    h.Tick();
    CInstance* music = Row(kMusic);
    // sliderChild holds the slider's instance id, which h.Find turns back into the instance.
    CInstance* slider = h.Find(Var(music, GameVar::sliderChild).Int());
    ASSERT_NE(slider, nullptr);
    // Three sliders, one each for Master, Music and Sfx.
    EXPECT_EQ(Of(kSlider).size(), 3u) << "one slider per level row, made once";
    // The track runs from x 640 to 896, so it is 256 pixels wide.
    EXPECT_EQ(Real(slider, GameVar::xMin), 640.0);
    EXPECT_EQ(Real(slider, GameVar::xMax), 896.0);
    EXPECT_EQ(Real(slider, GameVar::optParent), Id(music));
    EXPECT_EQ(Builtin(slider, GameVar::y), Builtin(music, GameVar::y) + 32);
    struct Case {
        double level, knob;
    };
    // knob = 640 + level / 100 * 256. So 50 gives 768, 105 gives 908.8 (beyond the track, not
    // clamped) and 0 gives 640.
    for (const Case& c : {Case{50, 768}, Case{105, 908.8}, Case{0, 640}}) {
        Global(GameVar::OPTION_AUDIO_MUSIC) = c.level;
        h.Tick();
        EXPECT_NEAR(Builtin(slider, GameVar::x), c.knob, 1e-4) << c.level;  // x is kept in single precision
    }
    // The Audio tab hidden: no track, no knob, no row texts.
    {
        // No Put has been made yet, so the Audio tab is hidden during this frame.
        GameCalls::CallSpy spy({"draw_line_width", "draw_self", "draw_text"});
        h.Tick();
        EXPECT_EQ(spy.Count("draw_self"), 0);
        // The track starts at x 640, so any line drawn from x below 600 is a highlight, not the
        // track.
        for (const auto& r : spy.CallsOf("draw_line_width")) EXPECT_LT(r.Real(0), 600.0) << "only highlights";
        for (const auto& r : spy.CallsOf("draw_text")) EXPECT_NE(r.Text(2), "Music Level");
    }
    // Put shows the Audio tab, so its three knobs draw again.
    Put(kMusic);
    Global(GameVar::OPTION_AUDIO_MUSIC) = 50;
    GameCalls::CallSpy spy({"draw_line_width", "draw_self"});
    h.Tick();
    EXPECT_EQ(spy.Count("draw_self"), 3);
    bool thick = false, thin = false;
    for (const auto& r : spy.CallsOf("draw_line_width")) {
        // Only lines at the slider's y are checked. The arguments are x1, y1, x2, y2 and width:
        // width 3 from 640 to the knob at 768, and width 1 from 768 to 896.
        if (r.Real(1) != Builtin(slider, GameVar::y)) continue;
        thick |= r.Real(0) == 640 && r.Real(2) == 768 && r.Real(4) == 3;
        thin |= r.Real(0) == 768 && r.Real(2) == 896 && r.Real(4) == 1;
    }
    EXPECT_TRUE(thick && thin);
}

TEST_F(Settings, TheTrackReadsBackLitLeftOfTheKnob)
{
    // The second argument starts the game with gl, so m_gl holds real pixels to read.
    Open(kOptionsRoom, true);
    // The view at the window's size from the room's corner, so that room
    // pixels are window pixels.
    CInstance* control = First(kOptionsControl);
    for (auto [var, value] : {std::pair{&GameVar::view_xview, 0}, std::pair{&GameVar::view_yview, 0},
                              std::pair{&GameVar::view_wview, kWidth}, std::pair{&GameVar::view_hview, kHeight},
                              std::pair{&GameVar::view_wport, kWidth}, std::pair{&GameVar::view_hport, kHeight}})
        SetBuiltin(control, *var, value, 0);
    Put(kMusic);
    Global(GameVar::OPTION_AUDIO_MUSIC) = 50;
    // Two frames, so that the knob and the track are drawn at level 50.
    h.Tick(2);
    const int y = int(Builtin(h.Find(Var(Row(kMusic), GameVar::sliderChild).Int()), GameVar::y));
    // x 660 lies left of the knob at 768 and x 880 right of it. y + 1 falls inside the width-3
    // line.
    const uint32_t lit = m_gl->Pixel(660, y + 1), dark = m_gl->Pixel(880, y + 1);
    // Only the lowest byte of each pixel is compared.
    EXPECT_GT(lit & 0xFF, 0x60u) << std::hex << lit;
    EXPECT_LT(dark & 0xFF, 0x20u) << std::hex << dark;
}

TEST_F(Settings, LeavingByAnyRouteWritesTheFileOnceAndBringsTheMusicBack)
{
    struct Route {
        const char* name;
        int how;  // 0 Escape twice, 1 B twice, 2 a room change
    };
    for (const Route& route : {Route{"Escape", 0}, Route{"B", 1}, Route{"room change", 2}}) {
        SCOPED_TRACE(route.name);
        // Only the Escape route restarts through Open. The B and room-change routes keep the
        // running game and only delete the file before entering again.
        if (route.how == 0) {
            Open();
        } else {
            SetupTest::RemoveSaveFile("settings.ini");
            Enter(kOptionsRoom);
        }
        // A file to write over, so that the count is of the one write.
        RValue unused = RValue_MakeReal(0);
        // The save script is called directly on the control instance, before the spy exists, so
        // its ini_open is not counted.
        qvl_Script_scr_saveGame(First(kOptionsControl), nullptr, &unused, 0, nullptr);
        Put(kMusic);
        Global(GameVar::OPTION_AUDIO_MUSIC) = 40;
        // Each step is 10, so 40 becomes 30 and is written as "Music Volume" 30.
        Key(kLeft);
        Put(kRumble3);
        Key(kRight);
        GameCalls::CallSpy spy({"ini_open", "audio_sound_gain"});
        if (route.how == 0) {
            Key(kEscape);
            Key(kEscape);
        } else if (route.how == 1) {
            Button(kFace2);
            h.Tick();
            // The first B goes back to the tab. The Tick makes the tab ready, and the second B
            // leaves.
            Button(kFace2);
        } else {
            Call("room_goto", {kMenuRoom});
        }
        // Up to 40 frames for the fade to reach the menu room.
        for (int step = 0; step < 40 && Current_Room == kOptionsRoom; ++step) h.Tick();
        ASSERT_EQ(Current_Room, kMenuRoom);
        h.Tick();
        int opens = 0;
        // Only opens of settings.ini count; other ini files may be opened on the way.
        for (const auto& r : spy.CallsOf("ini_open")) opens += r.Text(0) == "settings.ini" ? 1 : 0;
        EXPECT_EQ(opens, 1);
        bool music = false;
        for (const auto& r : spy.CallsOf("audio_sound_gain"))
            music |= r.Real(0) == 2 && std::abs(r.Real(1) - 0.3) < 1e-9 && r.Real(2) == 3000;
        EXPECT_TRUE(music);
        const std::string file = SavedSettings();
        EXPECT_NE(file.find("Music Volume=\"30\""), std::string::npos) << file;
        EXPECT_NE(file.find("Controller Rumble 3=\"0\""), std::string::npos) << file;
        EXPECT_NE(file.find("Controller Rumble 2=\"1\""), std::string::npos) << file;
        EXPECT_NE(file.find("Controller Rumble 4=\"1\""), std::string::npos) << file;
        // Precision is one of the options the file does not keep.
        EXPECT_EQ(file.find("Precision"), std::string::npos) << file;
        // Entry 2 is set back to 1, so that the next route, which does not restart, begins with
        // the same rumble values.
        Global(GameVar::OPTION_RUMBLE).Write(2) = 1;
    }
}

TEST_F(Settings, TheSkinsMakeTheirMapsAndFreeThemWithTheRoom)
{
    Open();
    std::vector<double> maps;
    for (int32_t skin : {kSkinResolution, kSkinScaling}) {
        CInstance* s = First(skin);
        ASSERT_NE(s, nullptr);
        // skinList holds the id of the skin's ds_map.
        maps.push_back(Real(s, GameVar::skinList));
    }
    struct Entry {
        size_t map;
        double key;
        const char* text;  // nullptr: the placeholder 0
    };
    // Map 0 is resolution and map 1 is scaling. Keys outside each list (-1, 6, and scaling 2) are
    // expected to read back as a real 0.
    for (const Entry& e : {Entry{0, 0, "1280 X 720"}, Entry{0, 2, "1366 X 768"}, Entry{0, 5, "3840 X 2160"},
                           Entry{0, -1, nullptr}, Entry{0, 6, nullptr}, Entry{1, 0, "1x"}, Entry{1, 1, "2x"},
                           Entry{1, 2, nullptr}, Entry{1, -1, nullptr}}) {
        const auto v = Call("ds_map_find_value", {maps[e.map], e.key});
        if (e.text)
            EXPECT_EQ(v.Text(), e.text) << e.key;
        else
            EXPECT_TRUE(v.Kind() == VALUE_REAL && v.Real() == 0) << e.key;
    }
    Call("room_goto", {kMenuRoom});
    h.Tick();
    // Leaving the room must destroy both maps, so ds_exists with kind 1 returns 0 for each id.
    for (double map : maps) EXPECT_EQ(Call("ds_exists", {map, 1}).Real(), 0.0) << map;
}


// From the main menu, with no "settings.ini" at start, by keys only.
TEST_F(Settings, FromTheMainMenuMusicLoweredTwiceIsSavedOnTheWayBack)
{
    Start();
    // Music starts at 100, so two Lefts should give 80. The other globals are ones the main menu
    // is given before the room is entered.
    Global(GameVar::OPTION_AUDIO_MUSIC) = 100;
    Global(GameVar::LEVEL_STATE) = "MAIN";
    Global(GameVar::SERVER_NAMES) = Call("ds_list_create").Real();
    Global(GameVar::gSaveBuff) = -1;
    Global(GameVar::gLoadBuff) = -1;
    Enter(kMenuRoom);
    // Up to 90 frames until the main menu instance exists.
    for (int step = 0; step < 90 && Of(kMainMenu).empty(); ++step) h.Tick();
    CInstance* menu = First(kMainMenu);
    ASSERT_NE(menu, nullptr) << h.Console();
    h.Tick();
    // OPTIONS is the third entry.
    for (int i = 0; i < 30 && !Game_Equal(Var(menu, GameVar::a_menu).Read(Var(menu, GameVar::menu_select).Int()), "OPTIONS"); ++i)
        Key(kDown);
    // 13 is the Enter key's code.
    Press(13);
    for (int step = 0; step < 60 && Current_Room != kOptionsRoom; ++step) h.Tick();
    ASSERT_EQ(Current_Room, kOptionsRoom);
    h.Tick();
    // To the Audio tab, down to Music Level, lowered twice.
    Key(kUp);
    Key(kRight);
    Key(kDown);
    Key(kDown);
    ASSERT_TRUE(Selected(Row(kMusic)));
    // Two steps of 10 take the level from 100 to 80.
    Key(kLeft);
    Key(kLeft);
    EXPECT_EQ(Global(GameVar::OPTION_AUDIO_MUSIC).Real(), 80.0);
    // The first Escape focuses the tab and the second leaves the screen.
    Key(kEscape);
    Key(kEscape);
    for (int step = 0; step < 60 && Current_Room != kMenuRoom; ++step) h.Tick();
    ASSERT_EQ(Current_Room, kMenuRoom);
    const std::string file = SavedSettings();
    EXPECT_NE(file.find("Music Volume=\"80\""), std::string::npos) << file;
}

// The two options that "settings.ini" does not keep, as the game's start-up
// gives them: whole backdrop quads and no walking off ledges.
TEST(OptionsStart, TheUnsavedOptionsStartInsideTheirRowsRanges)
{
    StartTest::CorvaneStart game(false);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    EXPECT_EQ(Global(GameVar::BACKGROUND_PRECISION).Real(), 1.0);
    EXPECT_EQ(Global(GameVar::OPTION_SUICIDE).Real(), 0.0);
    // The start-up's saved file must not contain a Precision key.
    const std::string file = game.Saved("settings.ini");
    EXPECT_EQ(file.find("Precision"), std::string::npos) << file;
}

}  // namespace
