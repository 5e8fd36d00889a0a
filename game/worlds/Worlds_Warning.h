#pragma once
// The destination warning of room 5: its two modes, colours and the rooms it
// leads to.

#include "game/support/Game.h"

#include "game/worlds/Worlds_Arrival.h"

namespace Warning {

constexpr int32_t kFade = GameObj::obj_fade_black;  // obj_fade_black
constexpr int32_t kArenaRoom = GameRoom::GAME;

// messageState: the next stage is rare (waits for a press) or ordinary
// (goes on by itself once the loader is full).
constexpr double kWarningMode = 0;
constexpr double kApproachMode = 2;

constexpr double kBlue = 16711680;
constexpr double kRed = 255;
constexpr double kWhite = 16777215;

}  // namespace Warning
