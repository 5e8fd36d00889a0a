// The world map for the level cursor's tests: the view held on the map, the
// moon still, worlds 0 and 1 unlocked, and the cursor resting on the
// tutorial.  Helpers to settle the moon after a move, to press keys in one
// step and to run the cursor's own events.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/worlds/worlds_test_support.h"

namespace CursorTest {

using namespace WorldsTest;

constexpr int kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int kF1 = 112, kF12 = 123;
constexpr int kPadRight = 32784, kAxisH = 32785;
constexpr int kLevelListRoom = 4;
constexpr int32_t kTilesetNeptunian = 108, kTilesetMagmatic = 112;

class CursorGame : public WorldsGame {
protected:
    // The map shown at the cursor's rest on the tutorial.
    void OnMap(bool gl = false)
    {
        StartMap(gl);
        if (HasFatalFailure()) return;
        SetFlags(GameVar::localIsUnlocked, "1100000000");
        Role(false, false);
        HoldMoon();
        HoldView();
        h.Tick(4);
        ASSERT_EQ(Target(), Id(First(kTutorial))) << "the cursor rests on the tutorial";
    }

    // View 0 on the world map (which begins two view heights down the
    // room), no longer following the menu camera.
    void HoldView(double height = kHeight)
    {
        SetBuiltin(moon, GameVar::view_object, -1, 0);
        SetBuiltin(moon, GameVar::view_xview, 0, 0);
        SetBuiltin(moon, GameVar::view_hview, height, 0);
        SetBuiltin(moon, GameVar::view_yview, 2 * height, 0);
    }

    double Target() { return Real(selector, GameVar::target); }

    // Keys held down together for one step, then released.
    void PressTogether(std::vector<int> keys)
    {
        for (int k : keys) h.KeyDown(k);
        h.Tick();
        for (int k : keys) h.KeyUp(k);
    }

    // Steps until the moon view has come to rest on its goals (it counts as
    // settled, and takes input, somewhat before).
    void Settle()
    {
        auto resting = [&] {
            return std::fabs(Real(moon, GameVar::selectAngleActual) - Real(moon, GameVar::selectAngle)) < 0.05 &&
                   std::fabs(Builtin(moon, GameVar::y) - Real(moon, GameVar::yGoal)) < 0.2;
        };
        for (int i = 0; i < 400 && !resting(); ++i) h.Tick();
        ASSERT_TRUE(resting());
        h.Tick(2);
        ASSERT_EQ(Real(moon, GameVar::isMoving), 0);
    }

    // From the tutorial to Titan, settled.
    void ToTitan()
    {
        PressTogether({kRight});
        Settle();
        ASSERT_EQ(Target(), Id(First(kTitan)));
    }

    void RunDraw() { PerformEvent(selector, selector, kSelector, EVENT_DRAW, 0); }

    // The mouse over the confirm button (window pixels: the view shows the
    // map from its top).
    void MouseOnConfirm()
    {
        const double tx = 48 + kWidth / 6.0, ty = 450;
        h.MouseMove(int32_t(tx), int32_t(ty));
    }
    void Click()
    {
        h.MouseButton(1, true);
        h.Tick();
        h.MouseButton(1, false);
    }

    // The LAN role of this game.
    void Role(bool networked, bool server)
    {
        Global(GameVar::gNetworked) = networked ? 1 : 0;
        Global(GameVar::gServer) = server ? 1 : 0;
        Global(GameVar::gServerStateChanged) = 0;
    }

    double Angle() { return Real(moon, GameVar::selectAngle); }
    double YGoal() { return Real(moon, GameVar::yGoal); }
};

}  // namespace CursorTest
