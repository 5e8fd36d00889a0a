// The menu camera, its target and the intro's guide, the nebulae, the menu
// room's view and the scheme scenery, run on the real game.

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

class Camera : public MenusGame {
protected:
    // The camera at (0, 0) and its target 100 pixels below; the camera.
    CInstance* CameraAbove()
    {
        CInstance* camera = First(kCamera);
        CInstance* target = First(kTarget);
        EXPECT_NE(camera, nullptr);
        EXPECT_NE(target, nullptr);
        if (!camera || !target) return nullptr;
        SetBuiltin(camera, GameVar::x, 0);
        SetBuiltin(camera, GameVar::y, 0);
        SetBuiltin(target, GameVar::x, 0);
        SetBuiltin(target, GameVar::y, 100);
        // The intro's guide holds the target where it is.
        for (CInstance* guide : Of(kGuide)) SetBuiltin(guide, GameVar::y, 100);
        return camera;
    }
};

TEST_F(Camera, GlidesAFixedShareOfTheWayEachStep)
{
    StartGame();
    struct Case {
        int32_t room;
        double firstMove;  // pixels, from 100 pixels away
    };
    for (const Case& c : {Case{2, 5.0}, Case{1, 2.0}}) {
        SCOPED_TRACE(c.room);
        Enter(c.room);
        CInstance* camera = CameraAbove();
        ASSERT_NE(camera, nullptr);
        h.Tick();
        EXPECT_NEAR(Builtin(camera, GameVar::y), c.firstMove, 1e-4);
        h.Tick();
        EXPECT_NEAR(Builtin(camera, GameVar::y) - c.firstMove, (100 - c.firstMove) * c.firstMove / 100, 1e-4);
    }
}

TEST_F(Camera, ATransitionEndsInTheFirstStepWithinFourPixels)
{
    StartGame();
    Enter(2);
    CInstance* camera = CameraAbove();
    ASSERT_NE(camera, nullptr);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    // The runner measures between bounding boxes on whole pixels, so the end
    // comes a few steps after the camera is first within 4 pixels
    // (100 x 0.95^n < 4 from n = 63 on); never before.
    int steps = 0;
    while (Global(GameVar::LEVEL_TRANSITION_STATE).Real() != 0 && steps < 200) {
        h.Tick();
        ++steps;
        const double gap = 100 - Builtin(camera, GameVar::y);
        if (gap >= 4) {
            EXPECT_NE(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 0.0) << "ended " << gap << " away";
        }
    }
    EXPECT_GE(steps, 63);
    EXPECT_LE(steps, 70);
    EXPECT_LT(100 - Builtin(camera, GameVar::y), 4.0);
}

TEST_F(Camera, ACameraOnItsTargetEndsATransitionAtOnce)
{
    StartGame();
    Enter(2);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    CInstance* camera = First(kCamera);
    CInstance* target = First(kTarget);
    ASSERT_NE(camera, nullptr);
    SetBuiltin(target, GameVar::x, Builtin(camera, GameVar::x));
    SetBuiltin(target, GameVar::y, Builtin(camera, GameVar::y));
    h.Tick();
    EXPECT_EQ(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 0.0);
}

TEST_F(Camera, TheTargetWalksDownToTheGuideAndSnapsUpToIt)
{
    StartGame();
    Enter(1);
    CInstance* target = First(kTarget);
    CInstance* guide = First(kGuide);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(Of(kGuide).size(), 1u) << "the intro's target makes one guide";
    SetBuiltin(target, GameVar::y, 0);
    SetBuiltin(guide, GameVar::y, 50);
    // 20 a step until it has reached or passed the guide, then onto it.
    const double expected[] = {20, 40, 60, 50, 50};
    for (double y : expected) {
        // The intro's controller may turn a page meanwhile; keep the guide.
        SetBuiltin(guide, GameVar::y, 50);
        h.Tick();
        EXPECT_EQ(Builtin(target, GameVar::y), y);
    }
    SetBuiltin(guide, GameVar::y, -300);
    h.Tick();
    EXPECT_EQ(Builtin(target, GameVar::y), -300.0) << "a guide above is joined in one step";
}

TEST_F(Camera, NoGuideOutsideTheIntroAndTheTargetStaysPut)
{
    StartGame();
    Enter(2);
    EXPECT_TRUE(Of(kGuide).empty());
    CInstance* target = First(kTarget);
    ASSERT_NE(target, nullptr);
    SetBuiltin(target, GameVar::y, 1080);
    h.Tick(3);
    EXPECT_EQ(Builtin(target, GameVar::y), 1080.0);
}

TEST_F(Camera, TheMenuRoomIsSeenAtTheEffectiveDisplaySize)
{
    StartGame();
    Enter(2);
    CInstance* any = First(kMenuControl);
    ASSERT_NE(any, nullptr);
    const CRoom* room = Run_Room;
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(Builtin(any, GameVar::view_enabled), 1.0);
    EXPECT_EQ(Builtin(any, GameVar::view_visible, 0), 1.0);
    EXPECT_EQ(Builtin(any, GameVar::view_object, 0), double(kCamera));
    EXPECT_EQ(Builtin(any, GameVar::view_wview, 0), 1280.0);
    EXPECT_EQ(Builtin(any, GameVar::view_hview, 0), 720.0);
    EXPECT_EQ(Builtin(any, GameVar::view_xport, 0), 0.0);
    EXPECT_EQ(Builtin(any, GameVar::view_yport, 0), 0.0);
    EXPECT_EQ(Builtin(any, GameVar::view_wport, 0), 1280.0);
    EXPECT_EQ(Builtin(any, GameVar::view_hport, 0), 720.0);
}

class Scenery : public MenusGame {};

TEST_F(Scenery, NebulaeKeepTheirPlaceOnTheScreen)
{
    StartGame();
    Enter(2);
    // Outside the intro a nebula's place is where it was made.
    CInstance* nebula = h.Find(int32_t(Call("instance_create", {40, 60, kNebula}).Real()));
    ASSERT_NE(nebula, nullptr);
    EXPECT_EQ(Var(nebula, GameVar::originalX).Real(), 40.0);
    EXPECT_EQ(Var(nebula, GameVar::originalY).Real(), 60.0);
    const double frame = Var(nebula, GameVar::img_index).Real();
    EXPECT_TRUE(frame >= 0 && frame <= 5 && frame == std::floor(frame));
    const double facing = Builtin(nebula, GameVar::image_xscale);
    EXPECT_TRUE(facing == 1 || facing == -1);
    // The camera moves the view; the nebula follows it.
    CInstance* target = First(kTarget);
    SetBuiltin(target, GameVar::y, 720 * 1.5);
    h.Tick(30);
    // The nebula places itself in the step, by the view the last frame drew.
    const double top = Builtin(nebula, GameVar::view_yview, 0);
    h.Tick();
    EXPECT_GT(top, 0.0);
    EXPECT_NEAR(Builtin(nebula, GameVar::y), 60 + top, 1e-3);
    EXPECT_EQ(Builtin(nebula, GameVar::x), 40 + Builtin(nebula, GameVar::view_xview, 0));
}

TEST_F(Scenery, IntroNebulaeHangBesideTheTowerOnTheFirstPage)
{
    StartGame();
    Enter(1);
    const std::vector<CInstance*> nebulae = Of(kNebula);
    ASSERT_EQ(nebulae.size(), 10u);
    for (CInstance* n : nebulae) {
        const double x = Var(n, GameVar::originalX).Real(), y = Var(n, GameVar::originalY).Real();
        const bool left = x >= 640 - 96 - 12 && x <= 640 - 96 + 12;
        const bool right = x >= 640 + 96 - 12 && x <= 640 + 96 + 12;
        EXPECT_TRUE(left || right) << x;
        EXPECT_TRUE(y >= 0 && y <= 720 && y == std::floor(y)) << y;
    }
}

TEST_F(Scenery, SchemeScenerySitsStillOnTheSchemeFrame)
{
    StartGame();
    Enter(2);
    CInstance* block = h.Find(int32_t(Call("instance_create", {0, 0, kBlockMenu}).Real()));
    CInstance* field = h.Find(int32_t(Call("instance_create", {0, 0, kBackfield}).Real()));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(field, nullptr);
    const double blockFrame = Builtin(block, GameVar::image_index);
    EXPECT_TRUE(blockFrame >= 0 && blockFrame <= 3 && blockFrame == std::floor(blockFrame));
    EXPECT_EQ(Builtin(block, GameVar::image_speed), 0.0);
    EXPECT_EQ(Builtin(field, GameVar::image_speed), 0.0);
    h.Tick(3);
    EXPECT_EQ(Builtin(block, GameVar::image_index), blockFrame);
    EXPECT_EQ(Builtin(field, GameVar::image_index), 0.0) << "an unchosen scheme shows frame 0";
    Global(GameVar::sprite_scheme) = 2;
    h.Tick();
    EXPECT_EQ(Builtin(field, GameVar::image_index), 2.0);
    h.Tick(3);
    EXPECT_EQ(Builtin(field, GameVar::image_index), 2.0);
}

}  // namespace
