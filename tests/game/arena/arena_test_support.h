// A round in the arena room on the real game: the game's rooms emptied of
// what other areas place in them (the arena keeps its controller), the
// globals the match set-up and the lobby give seeded for two players on one
// keyboard, a world's tileset, the LAN set-up object, pads of the test's own,
// and the arena entered on stage `level_index`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/characters/game_pads.h"

namespace ArenaTest {

constexpr int kChar = 8, kShield = 9, kBlock = 13, kPiston = 14, kNode = 22, kFallNode = 24;
constexpr int kController = 28, kCountdown = 29, kWinner = 30, kScoreTally = 31, kBullet = 35, kFloor = 38;
constexpr int kNetworkSetup = 5, kServer = 6, kTileset = 106, kArenaRoom = 6, kSeedRoom = 2;
constexpr int kKeyD = 68, kKeyW = 87, kKeyA = 65, kKeyS = 83, kKeyN = 78, kKeyG = 71, kKeyV = 86, kKeyB = 66;
constexpr int kKeyL = 76, kKeyI = 73, kKeyJ = 74, kKeyK = 75;
constexpr int kRight = 39, kUp = 38, kLeft = 37, kDown = 40, kReturn = 13;

// Four start cells on a plain floor: slots 0 to 3 start at (864, 768),
// (1248, 864), (768, 1152) and (1152, 1248).
inline const char* kFourStarts = "66*o*********o************o*********o*";
// A border closing the arena on all four sides.
inline const char* kClosedRing = "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB";

inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }

// A global array from numbers, row 0.
inline void SetArray(const LinkNameRecord& var, const std::vector<double>& values)
{
    CCell cell = Global(var);
    cell = 0;
    for (size_t i = 0; i < values.size(); ++i) cell.Write(int32_t(i)) = values[i];
}
inline void SetTexts(const LinkNameRecord& var, const std::vector<const char*>& values)
{
    CCell cell = Global(var);
    cell = 0;
    for (size_t i = 0; i < values.size(); ++i) cell.Write(int32_t(i)) = values[i];
}

class ArenaGame {
public:
    ArenaGame()
    {
        RunTest::UseLinkedGame(h);
        for (size_t r = 0; r < h.game.rooms.size(); ++r) {
            auto& room = h.game.rooms[r];
            if (!room) continue;
            room->creationCode = -1;
            if (int(r) != kArenaRoom) room->instances.clear();
        }
        // The floor tiles' sprite (a 96-pixel tile), which characters stand on.
        if (h.game.objects[kFloor]->sprite < 0) h.game.objects[kFloor]->sprite = 81;
    }

    // Starts the run in the seed room and seeds the globals and persistent
    // objects; the test may change them before Enter.
    void Start()
    {
        ASSERT_TRUE(h.Start()) << h.Console();
        New_Room = kSeedRoom;
        h.Tick();
        ASSERT_EQ(Current_Room, kSeedRoom);
        Seed();
    }

    void Seed()
    {
        SetTexts(GameVar::a_players, {"LOCKED", "LOCKED", "JOIN", "JOIN"});
        CCell colours = Global(GameVar::a_player_colours);
        colours = 0;
        const double rgb[4][3] = {{255, 64, 64}, {64, 128, 255}, {64, 255, 64}, {255, 255, 64}};
        for (int s = 0; s < 4; ++s)
            for (int c = 0; c < 3; ++c) colours.Write(s, c) = rgb[s][c];
        SetArray(GameVar::a_player_character_assignment, {0, 1, 2, 3});
        SetArray(GameVar::a_player_controller_assignment, {-2, -1, 0, 1});
        SetArray(GameVar::a_player_types, {0, 0, 0, 0});
        CCell controls = Global(GameVar::a_player_controls);
        controls = 0;
        const int keys0[12] = {kKeyD, kKeyW, kKeyA, kKeyS, kRight, kUp, kLeft, kDown, kKeyN, kKeyG, kKeyV, kKeyB};
        const int keys1[8] = {kKeyL, kKeyI, kKeyJ, kKeyK, kRight, kUp, kLeft, kDown};
        for (int c = 0; c < 12; ++c) controls.Write(0, c) = keys0[c];
        for (int c = 0; c < 8; ++c) controls.Write(1, c) = keys1[c];
        for (int row = 2; row < 4; ++row)
            for (int c = 0; c < 12; ++c) controls.Write(row, c) = "NULL";
        SetArray(GameVar::charSpriteMap, {33, 34, 35, 36, 37, 38, 39, 40, 41, 42});
        SetArray(GameVar::charColourMap, {255, 65280, 16711680, 65535, 16776960, 16711935, 8421504, 4210752, 255, 65280});
        SetTexts(GameVar::charNameMap, {"ada", "bo", "cy", "dee", "eve", "fay", "gus", "hal", "ivy", "jo"});
        Global(GameVar::display_width) = 1920;
        Global(GameVar::display_height) = 1080;
        Global(GameVar::display_ratio) = 0.5625;
        Global(GameVar::OPTION_SCALING) = 0;
        Global(GameVar::OPTION_SHAKE) = 1;
        SetArray(GameVar::OPTION_RUMBLE, {1, 1, 1, 1, 1, 1, 1, 1});
        Global(GameVar::gRumbleStrength) = 0.6;
        SetTexts(GameVar::level_list, {kFourStarts, kFourStarts, kFourStarts, kFourStarts, kFourStarts, kFourStarts,
                                       kFourStarts, kFourStarts, kFourStarts, kFourStarts, kFourStarts});
        SetTexts(GameVar::level_border, {kClosedRing, kClosedRing, kClosedRing, kClosedRing, kClosedRing, kClosedRing,
                                         kClosedRing, kClosedRing, kClosedRing, kClosedRing, kClosedRing});
        Global(GameVar::level_max) = 10;
        Global(GameVar::level_index) = 3;
        Global(GameVar::levelPointer) = 0;
        Global(GameVar::freshGame) = 1;
        Global(GameVar::isRareLevel) = 0;
        SetArray(GameVar::inDanger, {0, 0, 0, 0});
        SetArray(GameVar::isLast, {0, 0, 0, 0});
        SetArray(GameVar::a_winners, {0, 0, 0, 0});
        SetArray(GameVar::score_table, {0, 0, 0, 0});
        SetArray(GameVar::score_table_hold, {0, 0, 0, 0});
        Global(GameVar::win_score) = 16;
        CCell lvl = Global(GameVar::LvlDATA), comp1 = Global(GameVar::LvlCOMP1), comp2 = Global(GameVar::LvlCOMP2);
        lvl = 0;
        comp1 = 0;
        comp2 = 0;
        for (int pack = 0; pack < 10; ++pack) {
            for (int c = 0; c < 3; ++c) lvl.Write(pack, c) = 0;
            for (int s = 0; s < 24; ++s) comp1.Write(pack, s) = "0";
            for (int s = 0; s < 4; ++s) comp2.Write(pack, s) = "0";
        }
        CCell silver = Global(GameVar::a_world_silver_percent);
        silver = 0;
        for (int s = 0; s < 4; ++s)
            for (int pack = 0; pack < 10; ++pack) silver.Write(s, pack) = 0;
        SetArray(GameVar::a_player_stats, std::vector<double>(20, 0));
        SetArray(GameVar::a_player_accounts, {0, 0, 0, 0});
        for (const LinkNameRecord* flag :
             {&GameVar::DEMO, &GameVar::gPauseState, &GameVar::gNetworked, &GameVar::gServer, &GameVar::FX_BLUR,
              &GameVar::FX_WAVE, &GameVar::DEBUG, &GameVar::gSteamAPI, &GameVar::gConsole, &GameVar::PARTICLE_TOGGLE,
              &GameVar::mUDPSocket, &GameVar::fnt_futura, &GameVar::sWave})
            Global(*flag) = 0;
        Global(GameVar::RELEASE) = 1;
        Global(GameVar::gPlayerCount) = 2;
        Global(GameVar::gUseLocalData) = 1;
        Global(GameVar::gHostActualID) = -1;
        Global(GameVar::gSessionGUID) = "";
        Global(GameVar::mouse_x_previous) = 0;
        CInstance* tileset = RunTest::RunHarness::Create(kTileset, 0, 0);
        ASSERT_NE(tileset, nullptr);
        Global(GameVar::tileSet) = CValue(CGameCode("test", tileset, tileset).Builtin(GameVar::id));
        RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
    }

    // Goes to the arena (one tick: the room starts, built; its first step
    // comes with the next tick).
    void Enter()
    {
        New_Room = kArenaRoom;
        h.Tick();
        ASSERT_EQ(Current_Room, kArenaRoom) << h.Console();
    }

    std::vector<CInstance*> Of(int object) const { return h.InstancesOf(object); }
    CInstance* Character(int slot) const
    {
        for (CInstance* c : h.InstancesOf(kChar))
            if (CGameCode::Slot(c, GameVar::actual_id).Int() == slot) return c;
        return nullptr;
    }
    CInstance* Controller() const
    {
        auto all = h.InstancesOf(kController);
        return all.empty() ? nullptr : all[0];
    }
    // A built-in variable of an instance.
    static double Builtin(CInstance* instance, const LinkNameRecord& var, int32_t index = ARRAY_INDEX_NONE)
    {
        return CGameCode("test", instance, instance).Builtin(var, index).Real();
    }
    static void SetBuiltin(CInstance* instance, const LinkNameRecord& var, double value)
    {
        CGameCode("test", instance, instance).SetBuiltin(var, value);
    }
    // Runs steps until the countdown has gone (shooting enabled); false
    // when it does not within `limit` steps.
    bool PastCountdown(int limit = 200)
    {
        for (int i = 0; i < limit && !h.InstancesOf(kCountdown).empty(); ++i) h.Tick();
        return h.InstancesOf(kCountdown).empty();
    }
    // One step with the key held down, then released (the release takes
    // effect in the next step).
    void Tap(int key)
    {
        h.KeyDown(key);
        h.Tick();
        h.KeyUp(key);
    }

    GamePads::Scope pads;
    RunTest::RunHarness h;
};

}  // namespace ArenaTest
