#pragma once
// What the victory room's objects share: the object indices they address one
// another by, the fixed places of the score display and the colours.

#include "game/support/Game.h"

namespace Victory {

constexpr int kWindowControls = GameObj::WINDOW_CONTROLS;
constexpr int kFadeBlack = GameObj::obj_fade_black;
constexpr int kGems = GameObj::obj_gems;
constexpr int kWinControl = GameObj::WINCONTROL;
constexpr int kMenuPlayer = GameObj::obj_menu_player;

// The score display: a gem starts at y 608, its marker at 630; every point
// lifts the gem 16 pixels, and the winning line lies 4 pixels below where a
// gem of exactly the winning score stops.
constexpr double kGemStartY = 608;
constexpr double kMarkerStartY = 630;
constexpr double kPixelsPerPoint = 16;
constexpr double kLineBase = 612;

constexpr double kWhite = 16777215;
constexpr double kRed = 255;

// The room the victory room leads back to, and the victory room itself.
constexpr int kMenuRoom = GameRoom::MENU;
constexpr int kVictoryRoom = GameRoom::WIN;

}  // namespace Victory
