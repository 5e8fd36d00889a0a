// A bullet's frame read back: its body at the rounded position over its
// glows and tail, or, with DEBUG, only the debug sprite and the speed lines.

#include <gtest/gtest.h>

#include <cmath>

#include "support/OffscreenGL.h"
#include "tests/game/bullets/bullets_test_support.h"

namespace {

using namespace BulletTest;

constexpr int kWidth = 1280, kHeight = 720;

int Red(uint32_t p) { return int(p & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int((p >> 16) & 0xFF); }

class BulletDraw : public BulletGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        a.h.game.header.windowWidth = kWidth;
        a.h.game.header.windowHeight = kHeight;
        BulletGame::SetUp();
        Global(GameVar::display_width) = kWidth;
        Global(GameVar::display_height) = kHeight;
        a.Enter();
        // Nothing else draws, over a black room; the zoom settles.
        for (CInstance* c : a.Of(kCountdown)) RunTest::RunHarness::Destroy(c);
        CInstance* ctl = a.Controller();
        CGameCode code("test", ctl, ctl);
        code.SetBuiltin(GameVar::background_visible, 0, 0);
        code.SetBuiltin(GameVar::background_colour, 0);
        a.h.Tick(80);
        // (The characters have arrived and shown themselves by now.)
        for (CInstance* i : a.h.Instances()) ArenaGame::SetBuiltin(i, GameVar::visible, 0);
        ASSERT_NEAR(Var(ctl, GameVar::zoomFactor).Real(), 0, 0.01);
        viewX = ArenaGame::Builtin(ctl, GameVar::view_xview, 0);
        viewY = ArenaGame::Builtin(ctl, GameVar::view_yview, 0);
        ASSERT_EQ(ArenaGame::Builtin(ctl, GameVar::view_wview, 0), kWidth) << "one room pixel a window pixel";
        ASSERT_EQ(ArenaGame::Builtin(ctl, GameVar::view_wport, 0), kWidth);
    }
    // The window pixel showing room position (x, y).
    uint32_t At(double x, double y) const { return gl.Pixel(int(x - viewX), int(y - viewY)); }

    GLTest::OffscreenGL gl{kWidth, kHeight};
    double viewX = 0, viewY = 0;
};

int Grey(uint32_t p) { return (Red(p) + Green(p) + Blue(p)) / 3; }

TEST_F(BulletDraw, TheBodyIsDrawnAtTheRoundedPosition)
{
    CInstance* b = Fire(1000.3, 1000.4, 0, 0, 0);
    GameCalls::CallSpy spy({"draw_sprite_ext"});
    a.h.Tick(20);  // the pop-in squash has settled
    spy.Clear();
    a.h.Tick();
    const double x = X(b), y = Y(b);
    const double rx = std::round(x), ry = std::round(y);
    ASSERT_NE(x, rx) << "a position between pixels";
    ASSERT_EQ(spy.Count("draw_sprite_ext"), 4);
    const GameCalls::Record glow = spy.Calls()[0], tail = spy.Calls()[2], body = spy.Calls()[3];
    EXPECT_EQ(glow.Real(0), 78);
    EXPECT_EQ(glow.Real(2), x) << "the glow at the exact position";
    EXPECT_EQ(glow.Real(4), 2);
    EXPECT_EQ(spy.Calls()[1].Real(4), 1);
    EXPECT_EQ(tail.Real(0), kTailSprite);
    EXPECT_EQ(tail.Real(1), std::floor(Real(b, GameVar::tail_anim)));
    EXPECT_EQ(body.Real(0), kBulletSprite);
    EXPECT_EQ(body.Real(1), 1) << "the body is always frame 1";
    for (const GameCalls::Record* r : {&tail, &body}) {
        EXPECT_EQ(r->Real(2), rx);
        EXPECT_EQ(r->Real(3), ry);
        EXPECT_EQ(r->Real(4), 2 * Real(b, GameVar::image_xscale_mock));
        EXPECT_EQ(r->Real(7), 16777215);
        EXPECT_EQ(r->Real(8), 1);
    }
    // Read back: the body, a bright bolt of twice the sprite's size along
    // the flight (direction 0: along x), centred on the rounded position,
    // only the faint glow beyond it.  (The body is the generated art's bolt,
    // a light core 25 pixels long and 16 across at this scale.)
    auto body_colour = [](uint32_t p) { return Grey(p) > 150; };
    for (double d : {-10.0, 10.0}) EXPECT_TRUE(body_colour(At(rx + d, ry))) << d;
    for (double d : {-5.0, 5.0}) EXPECT_TRUE(body_colour(At(rx, ry + d))) << d;
    for (double d : {-22.0, 22.0}) {
        EXPECT_LT(Grey(At(rx + d, ry)), 40) << d;
        EXPECT_LT(Grey(At(rx, ry + d)), 40) << d;
    }
    EXPECT_LT(Grey(At(rx + 150, ry)), 10) << "nothing else drawn";
}

TEST_F(BulletDraw, DebugDrawsOnlyTheDebugSpriteAndTheSpeedLines)
{
    Global(GameVar::DEBUG) = 1;
    CInstance* b = Fire(1000, 1152, 0, 10, 1);
    GameCalls::CallSpy spy({"draw_sprite_ext", "draw_line_width_colour"});
    a.h.Tick();
    const double x = X(b), y = Y(b);
    ASSERT_EQ(spy.Count("draw_sprite_ext"), 1);
    const GameCalls::Record sprite = spy.CallsOf("draw_sprite_ext")[0];
    EXPECT_EQ(sprite.Real(0), 71);
    EXPECT_EQ(sprite.Real(2), x);
    EXPECT_EQ(sprite.Real(7), kColours[1]) << "in the bullet's blend";
    const auto lines = spy.CallsOf("draw_line_width_colour");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Real(2), x + 50);
    EXPECT_EQ(lines[0].Real(3), y);
    EXPECT_EQ(lines[0].Real(5), 255);
    EXPECT_EQ(lines[1].Real(2), x);
    EXPECT_EQ(lines[1].Real(3), y) << "no vertical speed: a zero-length line";
    EXPECT_EQ(lines[1].Real(5), 32768);
    // The red line runs five steps ahead of the bullet, past the sprite.
    const uint32_t line = At(x + 40, y);
    EXPECT_GT(Red(line), 200);
    EXPECT_LT(Green(line), 40);
    EXPECT_LT(Blue(line), 40);
    EXPECT_LT(Grey(At(x + 60, y)), 10) << "and ends there";
    EXPECT_LT(Grey(At(x - 40, y)), 10) << "no glow, tail or body";
}

}  // namespace
