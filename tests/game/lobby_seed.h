// The globals the game's start-up and platform set-up give the lobby's join
// slots (keyboard layouts, the roster's sprites and names, the player
// slots' colours, characters and accounts, a fresh game's flags), seeded
// only where the test has not set them already: a test that enters the menu
// room gets join slots that run without reading unset variables.
#pragma once

#include "game/support/Game.h"

namespace LobbySeed {

inline void Defaults()
{
    auto unset = [](const LinkNameRecord& var) { return !CGameCode::Global(var).IsSet(); };
    auto cell = [](const LinkNameRecord& var) { return CGameCode::Global(var); };
    if (unset(GameVar::a_player_controls)) {
        const int keys[2][4] = {{68, 87, 65, 83}, {76, 73, 74, 75}};  // D W A S, L I J K: right, up, left, down
        for (int row = 0; row < 2; ++row)
            for (int c = 0; c < 4; ++c) cell(GameVar::a_player_controls).Write(row, c) = keys[row][c];
    }
    if (unset(GameVar::charSpriteMap))
        for (int c = 0; c < 10; ++c) cell(GameVar::charSpriteMap).Write(c) = 33 + c;
    if (unset(GameVar::charNameMap))
        for (int c = 0; c < 10; ++c) cell(GameVar::charNameMap).Write(c) = "NAME";
    if (unset(GameVar::charColourMap))
        for (int c = 0; c < 10; ++c) cell(GameVar::charColourMap).Write(c) = 16777215;
    if (unset(GameVar::charSpriteMapMax)) cell(GameVar::charSpriteMapMax) = 9;
    if (unset(GameVar::gGaryNumber)) cell(GameVar::gGaryNumber) = 5;
    if (unset(GameVar::a_player_colours))
        for (int s = 0; s < 4; ++s)
            for (int c = 0; c < 3; ++c) cell(GameVar::a_player_colours).Write(s, c) = 255;
    if (unset(GameVar::a_player_character_assignment))
        for (int s = 0; s < 4; ++s) cell(GameVar::a_player_character_assignment).Write(s) = s;
    if (unset(GameVar::a_player_types))
        for (int s = 0; s < 4; ++s) cell(GameVar::a_player_types).Write(s) = 3;
    if (unset(GameVar::a_player_names))
        for (int s = 0; s < 4; ++s) cell(GameVar::a_player_names).Write(s) = "";
    // No console accounts: the null pointer in every entry.
    RValue none = RValue_MakeUndefined();
    none.kind = VALUE_PTR;
    none.flags = 0;
    none.ptr = nullptr;
    if (unset(GameVar::a_player_accounts))
        for (int s = 0; s < 4; ++s) cell(GameVar::a_player_accounts).Write(s) = none;
    if (unset(GameVar::controller_accounts))
        for (int pad = 0; pad < 8; ++pad) cell(GameVar::controller_accounts).Write(pad) = none;
    for (const LinkNameRecord* flag : {&GameVar::sGray, &GameVar::gServerStateChanged, &GameVar::gNetworked,
                                       &GameVar::gServer, &GameVar::gConsole, &GameVar::gSteamAPI})
        if (unset(*flag)) cell(*flag) = 0;
}

}  // namespace LobbySeed
