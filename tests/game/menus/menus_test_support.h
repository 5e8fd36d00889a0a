// The real game for the menus' tests: Corvane's description and code, started
// in an empty room of its own (so that no start-up code runs) with the null
// audio device and its sound groups loaded, and the globals that the game's
// set-up would give seeded for a 1280 x 720 display.  A test then enters the
// room it checks with Enter().
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "support/NullAudio.h"
#include "support/OffscreenGL.h"
#include "tests/game/characters/game_pads.h"
#include "tests/game/game_calls_support.h"
#include "tests/game/lobby_seed.h"
#include "tests/game/option_seed.h"
#include "support/Wait.h"

namespace MenusTest {

constexpr int kWidth = 1280, kHeight = 720;

// Object indices the tests name.
enum : int32_t {
    kWindowControls = 25,
    kBullet = 35,
    kExplosionSmall = 46,
    kFade = 51,
    kBackLabel = 52,
    kPrompt = 53,
    kLogoCard = 54,
    kAuthorCard = 55,
    kControllerCard = 56,
    kMenuControl = 57,
    kMenuBullet = 59,
    kPanelParent = 60,
    kTitleLeft = 61,
    kTitleRight = 62,
    kMainMenu = 63,
    kStartButton = 99,
    kJoinBox = 100,
    kScenery = 104,
    kRing = 153,
    kRocket = 154,
    kCamera = 155,
    kTarget = 156,
    kGuide = 157,
    kNebula = 158,
    kBlockMenu = 165,
    kBackfield = 166,
};

// A game variable of the global object or of an instance.
inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }
inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
// A built-in variable (entry `index` of an array one) read or written on an
// instance, as the game code does.
inline double Builtin(CInstance* instance, const LinkNameRecord& var, int32_t index = ARRAY_INDEX_NONE)
{
    CGameCode g("test", instance, nullptr);
    return g.Builtin(var, index).Real();
}
inline void SetBuiltin(CInstance* instance, const LinkNameRecord& var, double value,
                       int32_t index = ARRAY_INDEX_NONE)
{
    CGameCode g("test", instance, nullptr);
    g.SetBuiltin(var, value, index);
}

// The sounds started (audio_play_sound) while a spy watches: how many of
// `sound`.
inline int Started(const GameCalls::CallSpy& spy, int sound)
{
    int n = 0;
    for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) n += r.Real(0) == sound ? 1 : 0;
    return n;
}


inline bool Playing(int sound) { return Call("audio_is_playing", {sound}).Real() > 0.5; }

class MenusGame : public testing::Test {
protected:
    // `gl`: a window to draw into (the readback tests); otherwise the frames
    // are drawn nowhere.
    // Set before StartGame: the arena room holds no match controller.
    bool withoutRound = false;
    // Set before StartGame: instances placed in rooms that are left out, as
    // (room, object) pairs.
    std::vector<std::pair<int32_t, int32_t>> leftOut;
    // Set before StartGame: rooms of the test's own (layout cases); their
    // indices are in addedRooms once the game has started.
    std::vector<gdw::Room> extraRooms;
    std::vector<int32_t> addedRooms;
    // Set before StartGame: the game's Steam application id (0 none), for a
    // test that gives the runner the Steam stand-in.
    int32_t steamAppId = 0;

    void StartGame(bool gl = false)
    {
        if (gl) {
            m_gl = std::make_unique<GLTest::OffscreenGL>(kWidth, kHeight);
            ASSERT_TRUE(m_gl->Ok()) << m_gl->Error();
        }
        RunTest::UseLinkedGame(h);
        if (withoutRound) {
            // The arena room as a room only: its match controller left out,
            // so no round is built or run there.
            constexpr int kArenaRoom = 6, kController = 28;
            std::erase_if(h.game.rooms[kArenaRoom]->instances,
                          [](const gdw::RoomInstance& i) { return i.object == kController; });
        }
        for (auto [room, object] : leftOut)
            std::erase_if(h.game.rooms[size_t(room)]->instances,
                          [object](const gdw::RoomInstance& i) { return i.object == object; });
        for (gdw::Room& room : extraRooms) {
            // Placed instances without an id get the next free ones.
            for (gdw::RoomInstance& i : room.instances)
                if (i.id == 0) i.id = int32_t(++h.game.header.lastInstanceId);
            addedRooms.push_back(h.AddRoom(room));
        }
        if (steamAppId) h.game.header.steamAppId = steamAppId;
        h.game.header.windowWidth = kWidth;
        h.game.header.windowHeight = kHeight;
        gdw::Room start("rm_menus_test");
        start.width = kWidth;
        start.height = kHeight;
        start.speed = 60;
        start.colour = 0xFFFFFF;
        const int32_t startRoom = h.AddRoom(start);
        std::vector<int32_t> order{startRoom};
        for (int32_t i = 0; i < startRoom; ++i)
            if (i < int32_t(h.game.rooms.size()) && h.game.rooms[size_t(i)].has_value()) order.push_back(i);
        h.game.header.roomOrder = order;
        m_startRoom = startRoom;
        ASSERT_TRUE(h.Start()) << h.Console();
        for (int group : {1, 2}) ASSERT_EQ(Call("audio_group_load", {group}).Real(), 1.0) << group;
        for (int group : {1, 2})
            ASSERT_TRUE(RunnerTest::WaitUntil(
                [&] { return !__atomic_load_n(&AudioGroup_Get(group)->loader->running, __ATOMIC_ACQUIRE); }))
                << "the loader of audio group " << group << " never finished";
        h.Tick();
        SeedGlobals();
    }

    // What the game's set-up gives the code these tests run.
    void SeedGlobals()
    {
        OptionSeed::Defaults();
        Global(GameVar::display_width) = kWidth;
        Global(GameVar::display_height) = kHeight;
        Global(GameVar::display_effective_width) = kWidth;
        Global(GameVar::display_effective_height) = kHeight;
        Global(GameVar::gConsole) = 0;
        // No LAN session (the network set-up's start values).
        Global(GameVar::gNetworked) = 0;
        Global(GameVar::gServer) = 0;
        Global(GameVar::gServerStateChanged) = 0;
        Global(GameVar::RELEASE) = 1;
        Global(GameVar::DEMO) = 0;
        Global(GameVar::DEBUG) = 0;
        Global(GameVar::fnt_futura) = 2;
        Global(GameVar::OPTION_AUDIO_MUSIC) = 80;
        Global(GameVar::OPTION_SCORE) = 16;  // the winning score the match start copies
        Global(GameVar::roomPrevious) = 0;
        Global(GameVar::sWave) = 0;
        Global(GameVar::FX_WAVE) = 1;
        Global(GameVar::PARTICLE_TOGGLE) = 1;
        for (int c = 0; c < 10; ++c) {
            Global(GameVar::charColourMap).Write(c) = double(0x102030 * (c + 1) & 0xFFFFFF);
            Global(GameVar::charSpriteMap).Write(c) = 33 + c;
            Global(GameVar::charBulletMap).Write(c) = 47 + c;
            Global(GameVar::charTailMap).Write(c) = 57 + c;
        }
        for (int slot = 0; slot < 4; ++slot) {
            Global(GameVar::a_players).Write(slot) = "EMPTY";
            Global(GameVar::a_player_controller_assignment).Write(slot) = slot;
        }
        Global(GameVar::gAccountLevelPlays) = Call("ds_map_create").Real();
        // The notice font and the progress buffers the start-up makes.
        Global(GameVar::fnt_notice) = 2;
        Global(GameVar::gSaveBuff) = Call("buffer_create", {1024, 1, 1}).Real();
        Global(GameVar::gLoadBuff) = Call("buffer_create", {1024, 1, 1}).Real();
        SeedProgress();
        LobbySeed::Defaults();
    }

    // The local progress the set-up loads, as on a first start: nothing
    // completed, worlds 0 and 1 may be unlocked and none is, characters 0
    // to 5; no account data.  The world map's nodes read it.
    void SeedProgress()
    {
        for (int p = 0; p < 10; ++p) {
            for (int l = 0; l < 24; ++l) Global(GameVar::LvlCOMP1).Write(p, l) = "0";
            for (int r = 0; r < 4; ++r) Global(GameVar::LvlCOMP2).Write(p, r) = "0";
            for (int c = 0; c < 3; ++c) Global(GameVar::LvlDATA).Write(p, c) = 0;
            Global(GameVar::silverAchievementSet).Write(p) = 0;
            Global(GameVar::hostUnlocked).Write(p) = 0;
            Global(GameVar::localCanUnlock).Write(p) = p < 2 ? "1" : "0";
            Global(GameVar::localIsUnlocked).Write(p) = "0";
            Global(GameVar::ChrDATA).Write(p) = p < 6 ? "1" : "0";
            for (int slot = 0; slot < 4; ++slot) {
                Global(GameVar::a_can_unlock).Write(slot, p) = 0;
                Global(GameVar::a_world_silver_percent).Write(slot, p) = 0;
                Global(GameVar::a_world_gold_percent).Write(slot, p) = 0;
                Global(GameVar::a_world_rare_silver_percent).Write(slot, p) = 0;
                Global(GameVar::a_world_rare_gold_percent).Write(slot, p) = 0;
            }
        }
        Global(GameVar::gUseLocalData) = 1;
        Global(GameVar::gSteamAPI) = 0;
        Global(GameVar::gHostActualID) = 0;
        Global(GameVar::gServerRoomChanged) = 0;
        Global(GameVar::gSessionGUID) = "";
    }

    // Goes to `room` (its start runs in the next tick) and runs that tick.
    void Enter(int32_t room)
    {
        Call("room_goto", {room});
        h.Tick();
        ASSERT_EQ(Current_Room, room) << h.Console();
    }

    std::vector<CInstance*> Of(int32_t object) const { return h.InstancesOf(object); }
    CInstance* First(int32_t object) const
    {
        auto all = h.InstancesOf(object);
        return all.empty() ? nullptr : all.front();
    }

    // Pressing a pad's buttons in one tick and releasing them after.
    void PadPress(GamepadDevice* pad, std::vector<int> buttons)
    {
        GamePads::Feed(pad, buttons);
        h.Tick();
        GamePads::Feed(pad);
    }

    // Pressing a key in one tick and releasing it after.
    void Press(int key)
    {
        h.KeyDown(key);
        h.Tick();
        h.KeyUp(key);
    }

    AudioTest::NullAudio audio{{.outputChannels = 2, .outputRate = 48000}, false};
    GamePads::Scope pads;
    std::unique_ptr<GLTest::OffscreenGL> m_gl;
    RunTest::RunHarness h;
    int32_t m_startRoom = -1;
};

}  // namespace MenusTest
