// The real game for the lobby's tests: the menus' harness (Corvane on its
// description, the null audio device, pads of the test's own), with the
// globals the start-up and the platform set-up give the lobby seeded as a
// fresh game has them: two keyboard layouts (D W A S, L I J K), every player
// slot "DISCONNECTED" and left open, no accounts, characters 0 to 5 unlocked.
#pragma once

#include <string>
#include <vector>

#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Map.h"
#include "tests/game/menus/menus_test_support.h"
#include "tests/game/setup/console_fake.h"

namespace LobbyTest {

using namespace MenusTest;

constexpr int kKeyD = 68, kKeyW = 87, kKeyA = 65, kKeyS = 83, kKeyL = 76, kKeyI = 73, kKeyJ = 74, kKeyK = 75;
constexpr int kEnter = 13, kEscape = 27;
constexpr int kFace1 = 32769, kFace2 = 32770, kStart = 32778, kPadLeft = 32783, kPadRight = 32784;
constexpr int kAxisLH = 32785;
constexpr int32_t kSelectBg = 101, kLockGem = 102, kPanel = 162, kPanelLeft = 163, kAccountWarning = 66;

inline double Real(const RValue& v) { return RValue_ToReal(&v); }
inline std::string Text(const RValue& v)
{
    return (v.kind & KIND_MASK) == VALUE_STRING && v.pRefString && v.pRefString->m_pString
               ? v.pRefString->m_pString
               : "<not a text>";
}
// Entry `slot` of a global array.
inline double At(const LinkNameRecord& var, int32_t slot) { return Real(Global(var).Read(slot)); }
inline std::string TextAt(const LinkNameRecord& var, int32_t slot) { return Text(Global(var).Read(slot)); }

inline void SeedLobby()
{
    CCell controls = Global(GameVar::a_player_controls);
    controls = 0;
    const int keys0[4] = {kKeyD, kKeyW, kKeyA, kKeyS}, keys1[4] = {kKeyL, kKeyI, kKeyJ, kKeyK};
    for (int c = 0; c < 4; ++c) {
        controls.Write(0, c) = keys0[c];
        controls.Write(1, c) = keys1[c];
    }
    const double rgb[4][3] = {{255, 64, 64}, {64, 128, 255}, {64, 255, 64}, {255, 255, 64}};
    for (int32_t s = 0; s < 4; ++s) {
        Global(GameVar::a_players).Write(s) = "DISCONNECTED";
        Global(GameVar::a_player_types).Write(s) = 3;
        Global(GameVar::a_player_character_assignment).Write(s) = s;
        Global(GameVar::a_player_controller_assignment).Write(s) = -9;
        Global(GameVar::a_player_names).Write(s) = "";
        Global(GameVar::a_player_accounts).Write(s) = ConsoleFake::Account(0);
        Global(GameVar::a_player_data_loaded).Write(s) = 0;
        for (int c = 0; c < 3; ++c) Global(GameVar::a_player_colours).Write(s, c) = rgb[s][c];
        for (int c = 0; c < 14; ++c) Global(GameVar::a_player_stats).Write(s, c) = 0;
        for (int w = 0; w < 10; ++w) {
            Global(GameVar::a_world_times_played).Write(s, w) = 0;
            Global(GameVar::a_world_kills).Write(s, w) = 0;
        }
    }
    for (int pad = 0; pad < 8; ++pad) Global(GameVar::controller_accounts).Write(pad) = ConsoleFake::Account(0);
    const char* names[10] = {"A Alligator", "The Squidge", "KamAI", "Parker, Esq.", "SASSCII",
                             "Lost Gary", "Top Turtle", "Strangeman?", "RHEA", "Flamingler"};
    for (int c = 0; c < 10; ++c) {
        Global(GameVar::charSpriteMap).Write(c) = 33 + c;
        Global(GameVar::charNameMap).Write(c) = names[c];
        Global(GameVar::gLevelCountArray).Write(c) = 24;
    }
    Global(GameVar::charSpriteMapMax) = 9;
    Global(GameVar::gGaryNumber) = 5;
    Global(GameVar::gHostAccount) = ConsoleFake::Account(0);
    Global(GameVar::gHostActualID) = -1;
    Global(GameVar::LEVEL_STATE) = "MAIN";
    Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    for (const LinkNameRecord* zero : {&GameVar::gNetworked, &GameVar::gServer, &GameVar::gServerStateChanged,
                                       &GameVar::gServerRoomChanged, &GameVar::gPlayerCount, &GameVar::sGray,
                                       &GameVar::gSteamAPI, &GameVar::gConsole, &GameVar::gSessionStarted,
                                       &GameVar::gGameplayMode, &GameVar::gDifficulty})
        Global(*zero) = 0;
}

class LobbyGame : public MenusGame {
protected:
    // The game started and seeded; the menu room entered on its main screen.
    void StartLobby(bool gl = false)
    {
        StartGame(gl);
        SeedLobby();
        Enter(2);
    }
    // The lobby's screen, shown with no transition running, as the menus
    // leave it; every slot shows Gary unless told otherwise.
    void OpenLobby()
    {
        Global(GameVar::LEVEL_STATE) = "LOBBY";
        Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
        for (CInstance* s : Of(kJoinBox)) Var(s, GameVar::showGary) = 1;
    }
    CInstance* Slot(int32_t slot)
    {
        for (CInstance* s : Of(kJoinBox))
            if (Var(s, GameVar::actual_id).Real() == slot) return s;
        return nullptr;
    }
    double State(int32_t slot) { return Var(Slot(slot), GameVar::select_state).Real(); }
    // The sound effects started in the spy's calls (the menus' music, sounds
    // 0 to 12, left out).
    static std::vector<double> Sounds(const GameCalls::CallSpy& spy)
    {
        std::vector<double> out;
        for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound"))
            if (r.Real(0) >= 13) out.push_back(r.Real(0));
        return out;
    }
    // A menu transition into the lobby ends: the menu controller's `insta`
    // runs (the 1.25 s of the insta_gator award).  The controller, or null
    // when `insta` did not start.
    CInstance* EndEntryTransition()
    {
        CInstance* control = First(kMenuControl);
        Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
        h.Tick();
        Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
        h.Tick();
        return Var(control, GameVar::insta).Real() == 1 ? control : nullptr;
    }
    // View 0's height and width in the menu room (the display's size).
    double ViewHeight() { return Builtin(First(kMenuControl), GameVar::view_hview, 0); }
    double ViewWidth() { return Builtin(First(kMenuControl), GameVar::view_wview, 0); }
};

}  // namespace LobbyTest
