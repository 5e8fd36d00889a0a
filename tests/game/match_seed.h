// The globals the game's start-up, the lobby and the match set-up give a
// round, seeded for two players on one keyboard (slots 0 and 1 "LOCKED",
// keys D W A S / L I J K), a 1920 x 1080 display and stage `level_index` 3
// of a plain catalogue: what a test needs before it enters the arena room or
// places a match controller by hand.
#pragma once

#include <vector>

#include "game/support/Game.h"

namespace MatchSeed {

constexpr int kKeyD = 68, kKeyW = 87, kKeyA = 65, kKeyS = 83, kKeyN = 78, kKeyG = 71, kKeyV = 86, kKeyB = 66;
constexpr int kKeyL = 76, kKeyI = 73, kKeyJ = 74, kKeyK = 75;
constexpr int kRight = 39, kUp = 38, kLeft = 37, kDown = 40;

// Four start cells on a plain floor: slots 0 to 3 start at (864, 768),
// (1248, 864), (768, 1152) and (1152, 1248).
inline const char* kFourStarts = "66*o*********o************o*********o*";
// A border closing the arena on all four sides.
inline const char* kClosedRing = "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB";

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

inline void Globals()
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
    SetTexts(GameVar::a_player_names, {"", "", "", ""});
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
    // What the start-up gives the score tally, and the round-win marks a
    // match start clears up to the winning score.
    Global(GameVar::NUM_PLAYERS) = 4;
    Global(GameVar::OPTION_SCORE) = 16;
    if (!Global(GameVar::OPTION_AUDIO_MUSIC).IsSet()) Global(GameVar::OPTION_AUDIO_MUSIC) = 80;
    CCell gemTypes = Global(GameVar::gemTypeArray);
    gemTypes = 0;
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 16; ++k) gemTypes.Write(s, k) = 0;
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
}

}  // namespace MatchSeed
