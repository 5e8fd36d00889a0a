#include <string>

#include "game/setup/Setup_Settings.h"

// Game start: the game-wide globals, the options from "settings.ini" (a file
// of defaults first when there is none), the window and application surface
// size, the audio groups and interface fonts (the room is left once they are
// ready, see Other_72), the character roster, the player slots and the
// keyboard layouts.

namespace {

struct Size {
    int width, height;
};
// The selectable window sizes, by "Resolution" index.
constexpr Size kResolutions[] = {{1280, 720}, {1280, 800}, {1366, 768}, {1600, 900}, {1920, 1080}, {3840, 2160}};
constexpr int kResolutionCount = int(sizeof kResolutions / sizeof kResolutions[0]);
static_assert(kResolutionCount == kSetupResolutionRows, "the settings reader keeps Resolution within the table");
// The game area every room's view is laid out for.
constexpr int kGameAreaWidth = 1920, kGameAreaHeight = 1080;

struct Rgb {
    int red, green, blue;
};
constexpr Rgb kSlotColours[] = {{66, 230, 242}, {241, 64, 255}, {26, 243, 1}, {251, 137, 68}};

struct Character {
    const char* name;
    int sprite, bullet, tail, overwrite;
    Rgb colour;
};
constexpr Character kRoster[] = {
    {"A Alligator", 37, 57, 58, 1, {0, 255, 255}},   {"The Squidge", 38, 59, 60, 1, {50, 133, 182}},
    {"KamAI", 35, 61, 62, 1, {250, 140, 13}},        {"Parker, Esq.", 36, 63, 64, 1, {102, 40, 226}},
    {"SASSCII", 33, 65, 66, 0, {0, 255, 0}},         {"Lost Gary", 40, 69, 70, 1, {179, 116, 203}},
    {"Top Turtle", 41, 55, 56, 1, {220, 19, 19}},    {"Strangeman?", 39, 67, 68, 1, {254, 248, 14}},
    {"RHEA", 42, 53, 54, 1, {255, 255, 255}},        {"Flamingler", 34, 51, 52, 1, {255, 0, 255}},
};
constexpr int kGaryNumber = 5;

// Keyboard layouts: right, up, left, down per key set.
constexpr int kLayout0[] = {68, 87, 65, 83, 39, 38, 37, 40, 78, 71, 86, 66};
constexpr int kLayout1[] = {76, 73, 74, 75, 39, 38, 37, 40};

constexpr int kGamepads = 8;
constexpr double kDeadZone = 0.25;

CValue Colour(const CGameCode& g, const Rgb& c) { return g.Call(GameFn::make_colour_rgb, c.red, c.green, c.blue); }

}  // namespace

void qvl_Object_INITIALIZE_Other_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    g.Global(GameVar::RELEASE) = 1;
    g.Global(GameVar::boolMap) = g.Call(GameFn::ds_map_create);
    g.Call(GameFn::ds_map_set, g.Global(GameVar::boolMap), 1, "ON");
    g.Call(GameFn::ds_map_set, g.Global(GameVar::boolMap), 0, "OFF");
    g.Global(GameVar::NUM_PLAYERS) = 4;

    g.Line(2);
    if (!g.Call(GameFn::file_exists, "settings.ini").Truth()) Setup_Settings_WriteDefaults(g, true);
    g.Line(3);
    Setup_Settings_ReadAtStart(g);

    g.Line(4);
    g.Call(GameFn::window_set_fullscreen, g.Global(GameVar::OPTION_FULLSCREEN));
    g.Call(GameFn::audio_group_load, 1);
    g.Call(GameFn::audio_group_load, 2);

    g.Line(5);
    g.Global(GameVar::OPTION_SCORE) = 16;
    // The two options that "settings.ini" does not keep start whole quads and
    // no walking off ledges in every run.
    g.Global(GameVar::BACKGROUND_PRECISION) = 1.0;
    g.Global(GameVar::OPTION_SUICIDE) = 0;
    g.Global(GameVar::DEBUG) = 0;
    g.Global(GameVar::DEMO) = 0;
    g.Global(GameVar::tileSet) = -4;
    g.Global(GameVar::roomPrevious) = -4;
    g.Global(GameVar::mouse_x_previous) = g.Builtin(GameVar::mouse_x);
    g.Global(GameVar::mouse_y_previous) = g.Builtin(GameVar::mouse_y);
    for (int i = 3; i >= 0; --i) {
        g.Global(GameVar::a_player_character_assignment).Write(i) = i;
        g.Global(GameVar::a_players).Write(i) = "DISCONNECTED";
        g.Global(GameVar::a_player_types).Write(i) = 0;
    }
    for (int i = 0; i < 4; ++i) {
        g.Global(GameVar::a_player_colours).Write(i, 0) = kSlotColours[i].red;
        g.Global(GameVar::a_player_colours).Write(i, 1) = kSlotColours[i].green;
        g.Global(GameVar::a_player_colours).Write(i, 2) = kSlotColours[i].blue;
    }
    for (int i = 0; i < 4; ++i) {
        const CCell colours = g.Global(GameVar::a_player_colours);
        g.Global(GameVar::a_c_player).Write(i) =
            g.Call(GameFn::make_colour_rgb, colours.Read(i, 0), colours.Read(i, 1), colours.Read(i, 2));
    }
    for (int i = 0; i < kGamepads; ++i)
        for (int k = 0; k < 3; ++k) g.Global(GameVar::a_rumble).Write(i, k) = 0;
    for (int i = 0; i < kGamepads; ++i) g.Call(GameFn::gamepad_set_axis_deadzone, i, kDeadZone);

    g.Line(6);
    g.Global(GameVar::display_height) = g.Call(GameFn::display_get_height);
    g.Global(GameVar::display_width) = g.Call(GameFn::display_get_width);
    for (int r = 0; r < kResolutionCount; ++r) {
        g.Global(GameVar::display_supported).Write(r, 0) = kResolutions[r].width;
        g.Global(GameVar::display_supported).Write(r, 1) = kResolutions[r].height;
    }
    // A "Resolution" beyond the table (a hand-edited file) counts as the
    // display's own size, as -1 does, rather than naming a row that is not
    // there.
    const double resolution = g.Global(GameVar::OPTION_RESOLUTION).Real();
    if (Game_GreaterEqual(resolution, 0) && Game_Less(resolution, kResolutionCount)) {
        const int row = g.Global(GameVar::OPTION_RESOLUTION).Int();
        g.Global(GameVar::display_effective_width) = g.Global(GameVar::display_supported).Read(row, 0);
        g.Global(GameVar::display_effective_height) = g.Global(GameVar::display_supported).Read(row, 1);
    } else {
        g.Global(GameVar::display_effective_width) = g.Global(GameVar::display_width);
        g.Global(GameVar::display_effective_height) = g.Global(GameVar::display_height);
    }
    g.Call(GameFn::window_set_size, g.Global(GameVar::display_effective_width),
           g.Global(GameVar::display_effective_height));
    g.Call(GameFn::surface_resize, g.Builtin(GameVar::application_surface),
           g.Global(GameVar::display_effective_width), g.Global(GameVar::display_effective_height));
    g.Call(GameFn::display_reset, g.Global(GameVar::OPTION_AA), g.Global(GameVar::OPTION_VSYNC));
    g.Global(GameVar::display_ratio) =
        g.Global(GameVar::display_effective_height).Real() / g.Global(GameVar::display_effective_width).Real();
    // The screens that draw on the GUI layer (the score tally's panels, the
    // warnings) lay it out as the rooms' views are laid out, for a 1920 x 1080
    // game area: the GUI layer is that area, scaled onto the game's place in
    // the window whatever the window's size.
    g.Call(GameFn::display_set_gui_size, kGameAreaWidth, kGameAreaHeight);

    g.Line(7);
    const std::string dir = g.Builtin(GameVar::working_directory).Text();
    g.Global(GameVar::fnt_notice) =
        g.Call(GameFn::font_add, (dir + "PT_Sans-Web-Regular.ttf").c_str(), 18, 0, 0, 32, 255);
    g.Global(GameVar::fnt_futura) = g.Call(GameFn::font_add, (dir + "Oswald-Regular.ttf").c_str(), 22, 0, 0, 32, 255);

    g.Line(8);
    for (int i = 0; i < int(sizeof kRoster / sizeof kRoster[0]); ++i) {
        const Character& c = kRoster[i];
        g.Global(GameVar::charSpriteMap).Write(i) = c.sprite;
        g.Global(GameVar::charOverwriteMap).Write(i) = c.overwrite;
        g.Global(GameVar::charNameMap).Write(i) = c.name;
        g.Global(GameVar::charBulletMap).Write(i) = c.bullet;
        g.Global(GameVar::charTailMap).Write(i) = c.tail;
        g.Global(GameVar::charColourMap).Write(i) = Colour(g, c.colour);
    }
    g.Global(GameVar::gGaryNumber) = kGaryNumber;
    g.Global(GameVar::charSpriteMapMax) =
        g.Call(GameFn::array_length_1d, g.Global(GameVar::charSpriteMap)).Real() - 1;

    g.Line(9);
    for (int c = 0; c < int(sizeof kLayout0 / sizeof kLayout0[0]); ++c)
        g.Global(GameVar::a_player_controls).Write(0, c) = kLayout0[c];
    for (int c = 0; c < int(sizeof kLayout1 / sizeof kLayout1[0]); ++c)
        g.Global(GameVar::a_player_controls).Write(1, c) = kLayout1[c];
    for (int row = 2; row <= 3; ++row)
        for (int c = 0; c < 8; ++c) g.Global(GameVar::a_player_controls).Write(row, c) = "NULL";
}
