#pragma once
// The victory room's moon scene: the objects it makes and the colours it
// draws in.

#include "game/support/Game.h"

#include "game/worlds/Worlds_Arrival.h"

namespace MenuMoon {

constexpr int32_t kWindowControls = GameObj::WINDOW_CONTROLS;
constexpr int32_t kScenery = GameObj::obj_menu_scenery;           // removed at room start
constexpr int32_t kWinChar = GameObj::obj_win_char;               // obj_win_char
constexpr int32_t kWinAnnounce = GameObj::obj_win_announce_char;  // obj_win_announce_char
constexpr int32_t kNebula = GameObj::obj_nebula_small;            // the intro's scenery, shadowed

constexpr double kWhite = 16777215;
constexpr double kDarkGrey = 4210752;    // red, green and blue 64

// The reveal's stages: the winner's halo swells behind the big moon; the
// announcement and the small moon's halo; the impact and the beam.
constexpr double kHalo = 1, kAnnounce = 2, kImpact = 3;

}  // namespace MenuMoon
