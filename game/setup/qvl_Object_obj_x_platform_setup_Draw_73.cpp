#include <string>

#include "game/support/Game.h"

namespace {
// Past this many in one second the last name is written over.
constexpr int kMaxShotsASecond = 100;
}  // namespace

// Draw end: a screenshot when Steam asks for one, or, without Steam, on F12.
// It is saved as working_directory + "Screenshots\" + the local date and
// time (2017_2_3_9_5_7.png), in the save area's "Screenshots" folder; Steam
// is handed the file with the window's size.  A second screenshot within the
// same second takes the next free number after the time (2017_2_3_9_5_7_2.png,
// then _3 ...) instead of writing over the first.
void qvl_Object_obj_x_platform_setup_Draw_73(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    const bool steam = Game_Equal(g.Global(GameVar::gSteamAPI), 1);
    const bool take = steam ? g.Call(GameFn::steam_is_screenshot_requested).Truth()
                            : Game_Equal(g.Global(GameVar::gSteamAPI), 0) &&
                                  g.Call(GameFn::keyboard_check_pressed, 123).Truth();
    if (!take) return;
    g.Line(2);
    const LinkNameRecord* const parts[] = {&GameVar::current_year, &GameVar::current_month, &GameVar::current_day,
                                           &GameVar::current_hour, &GameVar::current_minute,
                                           &GameVar::current_second};
    std::string stem = std::string(g.Builtin(GameVar::working_directory).Text()) + "Screenshots\\";
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
        if (i) stem += "_";
        stem += g.Call(GameFn::string, g.Builtin(*parts[i])).Text();
    }
    std::string name = stem + ".png";
    for (int n = 2; n <= kMaxShotsASecond && g.Call(GameFn::file_exists, name.c_str()).Truth(); ++n)
        name = stem + "_" + std::to_string(n) + ".png";
    g.Line(3);
    g.Call(GameFn::screen_save, name.c_str());
    if (steam) {
        g.Line(4);
        g.Call(GameFn::steam_send_screenshot, name.c_str(), g.Call(GameFn::window_get_width),
               g.Call(GameFn::window_get_height));
    }
}
