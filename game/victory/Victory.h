#pragma once
// What the victory room's objects share: the object indices they address one
// another by, the fixed places of the score display and the colours.

namespace Victory {

constexpr int kWindowControls = 25;
constexpr int kFadeBlack = 51;
constexpr int kGems = 148;
constexpr int kWinControl = 161;
constexpr int kMenuPlayer = 167;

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
constexpr int kMenuRoom = 2;
constexpr int kVictoryRoom = 7;

}  // namespace Victory
