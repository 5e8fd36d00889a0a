// The controller's frame read back from a drawn frame: the view outside the
// play zone is darkened, the zone's outline is lighter, the zone itself is
// left as it is.

#include <gtest/gtest.h>

#include "support/OffscreenGL.h"
#include "tests/game/arena/arena_test_support.h"

namespace {

using namespace ArenaTest;

constexpr int kWidth = 1280, kHeight = 720;

int Grey(uint32_t pixel) { return int(pixel & 0xFF); }

TEST(ArenaFrame, OutsideThePlayZoneIsDarkenedAndItsEdgeLighter)
{
    GLTest::OffscreenGL gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    ArenaGame a;
    a.h.game.header.windowWidth = kWidth;
    a.h.game.header.windowHeight = kHeight;
    a.Start();
    Global(GameVar::display_width) = kWidth;
    Global(GameVar::display_height) = kHeight;
    a.Enter();
    // Only the controller draws, over a white room; the zoom settles.
    for (CInstance* c : a.Of(kCountdown)) RunTest::RunHarness::Destroy(c);
    CInstance* ctl = a.Controller();
    for (CInstance* i : a.h.Instances())
        if (i != ctl) ArenaGame::SetBuiltin(i, GameVar::visible, 0);
    CGameCode code("test", ctl, ctl);
    code.SetBuiltin(GameVar::background_visible, 0, 0);
    code.SetBuiltin(GameVar::background_colour, 16777215);
    a.h.Tick(80);
    ASSERT_NEAR(Var(ctl, GameVar::zoomFactor).Real(), 0, 0.01);
    // The view's left and top edges are (368, 648): the play zone
    // (672..1344) is the window's x 304..976 and y 24..696.
    EXPECT_EQ(ArenaGame::Builtin(ctl, GameVar::view_xview, 0), 368);
    EXPECT_EQ(ArenaGame::Builtin(ctl, GameVar::view_yview, 0), 648);
    const int outside = Grey(gl.Pixel(100, 360));
    const int inside = Grey(gl.Pixel(640, 360));
    const int edge = Grey(gl.Pixel(304, 360));
    EXPECT_EQ(inside, 255);
    EXPECT_NEAR(outside, 128, 2) << "black at half alpha over white";
    EXPECT_GT(edge, outside + 40) << "the zone's outline";
    EXPECT_NEAR(Grey(gl.Pixel(1200, 700)), 128, 2);
}

}  // namespace
