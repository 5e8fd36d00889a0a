#pragma once
// Whole-game tests of the set-up objects: Corvane on its own description,
// rooms entered on request, game variables reached through the game's link
// records, and the files of the save area.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Event.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/DS_Map.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/lobby_seed.h"
#include "tests/game/setup/console_fake.h"

namespace SetupTest {

// A game variable of an instance, or a global (CGameCode's cells).
inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }

inline std::string SaveFile(const char* name)
{
    char path[4096];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with its line ends as plain "\n" (INI documents end lines with "\r\n").
inline std::string WithoutReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

inline void RemoveSaveFile(const char* name)
{
    char path[4096];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    std::remove(path);
}

// The room the frame loop is in.
inline int CurrentRoom()
{
    RValue v = RValue_MakeUndefined();
    Variable_GetValue(nullptr, GameVar::room.id, ARRAY_INDEX_NONE, &v);
    double d = RValue_ToReal(&v);
    RValue_Release(&v);
    return int(d);
}

// Enters a room: the change is requested and one step runs (the room's end
// events, then its successor's start).
inline void GoTo(RunTest::RunHarness& h, int room)
{
    New_Room = room;
    h.Tick();
}

// Takes the match controller out of the arena room and the score display and
// moon out of the victory room: these tests need the match rooms as rooms (their start and end, the pause menu placed there),
// not a round built and run, which would need the lobby's and the match
// set-up's globals.
inline void LeaveOutTheRound(RunTest::RunHarness& h)
{
    constexpr int kArenaRoom = 6, kController = 28;
    auto& placed = h.game.rooms[kArenaRoom]->instances;
    std::erase_if(placed, [](const gdw::RoomInstance& i) { return i.object == kController; });
    // The victory room's score display and moon read the match's results.
    constexpr int kVictoryRoom = 7, kMoon = 146, kScoreDisplay = 161;
    auto& victory = h.game.rooms[kVictoryRoom]->instances;
    std::erase_if(victory, [](const gdw::RoomInstance& i) { return i.object == kMoon || i.object == kScoreDisplay; });
}

// The globals the game's start-up makes (start-up, platform and progress
// set-up) at the values a fresh game has, for the code under test to read.
inline void SeedStartGlobals()
{
    for (const LinkNameRecord* zero :
         {&GameVar::gSessionStarted, &GameVar::gPauseState, &GameVar::gSaveLoadLock, &GameVar::gNetworked,
          &GameVar::gServer, &GameVar::gSteamAPI, &GameVar::gConsole, &GameVar::DEBUG, &GameVar::DEMO,
          &GameVar::levelPointer, &GameVar::gStartDay})
        Global(*zero) = 0;
    Global(GameVar::RELEASE) = 1;
    Global(GameVar::OPTION_SHAKE) = 1;
    Global(GameVar::gHostActualID) = -1;
    Global(GameVar::gSaveID) = -1;
    Global(GameVar::gAccountLevelPlays) = double(DsMap_Create());
    Global(GameVar::LEVEL_STATE) = "MAIN";
    // What the rooms' own code reads of the start-up, for a display of the
    // rooms' view size.
    Global(GameVar::display_width) = 1920;
    Global(GameVar::display_height) = 1080;
    Global(GameVar::display_effective_width) = 1920;
    Global(GameVar::display_effective_height) = 1080;
    Global(GameVar::sWave) = 0;
    Global(GameVar::FX_WAVE) = 1;
    Global(GameVar::PARTICLE_TOGGLE) = 1;
    Global(GameVar::fnt_futura) = 2;
    Global(GameVar::OPTION_AUDIO_MUSIC) = 80;
    // The other options at their defaults.
    for (const LinkNameRecord* on : {&GameVar::FX_BLUR, &GameVar::OPTION_VSYNC, &GameVar::OPTION_FULLSCREEN})
        Global(*on) = 1;
    Global(GameVar::OPTION_RESOLUTION) = -1;
    Global(GameVar::OPTION_SCALING) = 0;
    Global(GameVar::OPTION_AA) = 0;
    Global(GameVar::OPTION_AUDIO_MASTER) = 100;
    Global(GameVar::OPTION_AUDIO_SFX) = 100;
    for (int pad = 0; pad < 8; ++pad) Global(GameVar::OPTION_RUMBLE).Write(pad) = 1;
    Global(GameVar::roomPrevious) = 0;
    for (int c = 0; c < 10; ++c) {
        Global(GameVar::charColourMap).Write(c) = double(0x102030 * (c + 1) & 0xFFFFFF);
        Global(GameVar::charBulletMap).Write(c) = 47 + c;
        Global(GameVar::charTailMap).Write(c) = 57 + c;
    }
    for (int slot = 0; slot < 4; ++slot) {
        Global(GameVar::a_players).Write(slot) = "EMPTY";
        Global(GameVar::a_player_controller_assignment).Write(slot) = slot;
    }
    for (int i = 0; i < 10; ++i) {
        Global(GameVar::gLevelCountArray).Write(i) = 24;
        for (int k = 0; k < 3; ++k) Global(GameVar::LvlDATA).Write(i, k) = 0;
        for (int k = 0; k < 24; ++k) Global(GameVar::LvlCOMP1).Write(i, k) = "0";
        for (int k = 0; k < 4; ++k) Global(GameVar::LvlCOMP2).Write(i, k) = "0";
        Global(GameVar::ChrDATA).Write(i) = "0";
        Global(GameVar::localCanUnlock).Write(i) = "0";
        Global(GameVar::localIsUnlocked).Write(i) = "0";
    }
    for (int pad = 0; pad < 8; ++pad) Global(GameVar::controller_accounts).Write(pad) = ConsoleFake::Account(0);
    for (int s = 0; s < 4; ++s) {
        Global(GameVar::a_player_accounts).Write(s) = ConsoleFake::Account(0);
        Global(GameVar::score_table).Write(s) = 0;
        Global(GameVar::a_player_types).Write(s) = 3;
        Global(GameVar::a_player_character_assignment).Write(s) = s;
        Global(GameVar::a_player_data_loaded).Write(s) = 0;
        for (int c = 0; c < 14; ++c) Global(GameVar::a_player_stats).Write(s, c) = 0;
    }
    LobbySeed::Defaults();
}

// Raises an event on one instance as the runner does (self and other alike).
inline void Raise(CInstance* instance, int type, int subtype) { PerformEventForInstance(instance, instance, type, subtype); }

}  // namespace SetupTest
