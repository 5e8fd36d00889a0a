/*
 * Fills the platform globals with defaults, then creates the first platform object whose os_type
 * matches, at the set-up's own position outside the room. It ends by firing user event 0, so the
 * progress load runs only after every default here exists. An os_type with no entry in kPlatforms
 * creates no object and leaves gConsole unwritten.
 */
#include "game/support/Game.h"

// The platform's globals: the buffers and request ids of the console store,
// the console accounts and the per-slot statistics tables, the platform
// object for the operating system and the flags of the two optional
// shaders; then the first progress load (user event 0).

namespace {

// Passed as buffer_create's type argument: each buffer starts at one byte with alignment 1 and
// grows as data is written.
constexpr int kBufferGrow = 1;

// osType is compared with os_type, object is the index handed to instance_create, and console is
// copied into gConsole.
struct Platform {
    int osType;
    int object;
    int console;
};
// Tried in this order: Windows, the console, Linux, macOS.
constexpr Platform kPlatforms[] = {{0, 1, 0}, {15, 2, 1}, {6, 3, 0}, {1, 4, 0}};

}  // namespace

void qvl_Object_obj_x_platform_setup_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    g.Global(GameVar::gSaveLoadLock) = 0;
    g.Global(GameVar::gSaveBuff) = g.Call(GameFn::buffer_create, 1, kBufferGrow, 1);
    g.Global(GameVar::gLoadBuff) = g.Call(GameFn::buffer_create, 1, kBufferGrow, 1);
    g.Global(GameVar::gSaveID) = -1;
    g.Global(GameVar::gLoadID) = -1;

    g.Line(2);
    // Minus the room's width and height puts this instance, and so the platform object created at
    // its position, outside the visible room.
    g.SetBuiltin(GameVar::x, -g.Builtin(GameVar::room_width).Real());
    g.SetBuiltin(GameVar::y, -g.Builtin(GameVar::room_height).Real());

    g.Line(3);
    g.Global(GameVar::gRumbleStrength) = 0.6;
    g.Global(GameVar::gSessionStarted) = 0;
    g.Global(GameVar::gHostAccount) = g.Builtin(GameVar::pointer_null);
    g.Global(GameVar::gHostActualID) = 0;
    g.Global(GameVar::gUseLocalData) = 1;
    g.Global(GameVar::gSteamAPI) = 0;
    // The weekday at start-up stays fixed for the session; the match-end room compares it with the
    // current weekday for the Saturday award.
    g.Global(GameVar::gStartDay) = g.Builtin(GameVar::current_weekday);
    g.Global(GameVar::gAccountLevelPlays) = g.Call(GameFn::ds_map_create);

    g.Line(4);
    const LinkNameRecord* const perWorld[] = {
        &GameVar::a_world_silver_percent, &GameVar::a_world_gold_percent, &GameVar::a_world_rare_silver_percent,
        &GameVar::a_world_rare_gold_percent, &GameVar::a_world_times_played, &GameVar::a_world_kills,
        &GameVar::a_can_unlock};
    // controller_accounts gets all 8 entries; the per-player tables only get slots 0 to 3, because
    // of the continue below.
    for (int i = 7; i >= 0; --i) {
        g.Global(GameVar::controller_accounts).Write(i) = g.Builtin(GameVar::pointer_null);
        if (i >= 4) continue;
        g.Global(GameVar::a_player_accounts).Write(i) = g.Builtin(GameVar::pointer_null);
        g.Global(GameVar::a_player_names).Write(i) = "";
        g.Global(GameVar::a_player_data_loaded).Write(i) = 0;
        for (int j = 9; j >= 0; --j)
            for (const LinkNameRecord* table : perWorld) g.Global(*table).Write(i, j) = 0;
        // Written after the zeroing loop so worlds 0 and 1 start unlockable; placed before it,
        // they would be zeroed again.
        g.Global(GameVar::a_can_unlock).Write(i, 0) = 1;
        g.Global(GameVar::a_can_unlock).Write(i, 1) = 1;
        // Columns 0 to 17 are the ones user event 1 fills from Steam for row 0.
        for (int j = 17; j >= 0; --j) g.Global(GameVar::a_player_stats).Write(i, j) = 0;
    }

    g.Line(5);
    for (int i = 0; i < 10; ++i) g.Global(GameVar::silverAchievementSet).Write(i) = 0;

    g.Line(6);
    const double osType = g.Builtin(GameVar::os_type).Real();
    // The break keeps to the first match, so at most one platform object is created.
    for (const Platform& p : kPlatforms) {
        if (!Game_Equal(osType, p.osType)) continue;
        g.Global(GameVar::gPlatObj) =
            g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), p.object);
        g.Global(GameVar::gConsole) = p.console;
        break;
    }

    g.Line(7);
    g.Global(GameVar::sWave) = 0;
    g.Global(GameVar::sGray) = 0;
    // Both flags were cleared first, so without shader support they stay 0.
    if (g.Call(GameFn::shaders_are_supported).Truth()) {
        // The wave shader is not used on Linux and macOS.
        if (!Game_Equal(osType, 6) && !Game_Equal(osType, 1) &&
            g.Call(GameFn::shader_is_compiled, GameShader::sh_wave_x).Truth())
            g.Global(GameVar::sWave) = 1;
        if (g.Call(GameFn::shader_is_compiled, GameShader::sh_grayscale).Truth()) g.Global(GameVar::sGray) = 1;
    }

    g.Line(8);
    // Other event 10 is user event 0, the progress load.
    g.Call(GameFn::event_perform, 7, 10);
}
