// What the menu scenery, the intro and the menu bullets hand to the drawing
// built-ins (the wave effect off, so the wave script draws plainly).

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

// Fixture for reading what one draw event hands to the drawing built-ins, with a helper that
// places a fresh instance by object index.
class Drawing : public MenusGame {
protected:
    // The draw_sprite_ext calls of one frame drawn of `instance` alone, each
    // as sprite, frame, x, y, xscale, yscale, angle, colour, alpha.
    std::vector<std::vector<double>> SpritesOf(CInstance* instance)
    {
        // The three drawing built-ins go into one spy, so lines and plain sprites keep their place
        // in call order among the draw_sprite_ext rows.
        GameCalls::CallSpy spy({"draw_sprite_ext", "draw_line_width", "draw_sprite"}, GameCalls::kRecordOnly);
        CGameCode g("test", instance, nullptr);
        // Event 8, subtype 0 is the draw event performed once on the instance alone, which is what
        // the helper's comment calls one frame.
        g.Call(GameFn::event_perform, 8, 0);
        std::vector<std::vector<double>> out;
        for (const GameCalls::Record& r : spy.Calls()) {
            std::vector<double> args;
            for (size_t i = 0; i < r.args.size(); ++i) args.push_back(r.Real(i));
            // A marker in front keeps the kinds apart in one list; a line (x1, y1, x2, y2, width)
            // becomes {-1, x1, y1, x2, y2, width}, the shape the bullet test reads.
            if (r.name == "draw_line_width") args.insert(args.begin(), -1);  // lines marked -1
            if (r.name == "draw_sprite") args.insert(args.begin(), -2);      // plain sprites -2
            out.push_back(args);
        }
        return out;
    }
    CInstance* Make(int32_t object, double x, double y)
    {
        // instance_create returns the new id as a real; Find turns it back into the instance and
        // may give null, which each caller asserts against.
        return h.Find(int32_t(Call("instance_create", {x, y, object}).Real()));
    }
};

TEST_F(Drawing, TheRocketIsABlackSilhouetteOnWholePixels)
{
    StartGame();
    Enter(2);
    CInstance* rocket = Make(kRocket, 10.7, 20.2);
    ASSERT_NE(rocket, nullptr);
    // Placed at (10.7, 20.2) but drawn at (10, 20): both coordinates are cut down to whole pixels,
    // scale 3, angle 90 and colour 0 (black).
    EXPECT_EQ(SpritesOf(rocket), (std::vector<std::vector<double>>{{75, 1, 10, 20, 3, 3, 90, 0, 1}}));
}

TEST_F(Drawing, NebulaeAndTheIntroSilhouettesWaveInDarkGrey)
{
    StartGame();
    Enter(1);
    CInstance* nebula = First(kNebula);
    ASSERT_NE(nebula, nullptr);
    // Frame and facing are read back before drawing, so the expected row holds whatever the nebula
    // was given at set-up.
    const double frame = Var(nebula, GameVar::img_index).Real(), facing = Builtin(nebula, GameVar::image_xscale);
    const double phase = Var(nebula, GameVar::thing).Real();
    // 4210752 is 64 in each of red, green and blue.
    EXPECT_EQ(SpritesOf(nebula), (std::vector<std::vector<double>>{
                                     {197, frame, Builtin(nebula, GameVar::x), Builtin(nebula, GameVar::y), facing, 1,
                                      0, 4210752, 1}}));
    // Each draw moves the wave phase on by 0.01.
    EXPECT_NEAR(Var(nebula, GameVar::thing).Real(), phase + 0.01, 1e-12);

    CInstance* prompt = First(kPrompt);
    const double left = Builtin(prompt, GameVar::view_xview, 0);
    // The silhouettes sit 8 pixels under the view's lower edge (its top plus the 720 view height),
    // the second one view width (1280) to the right.
    const double bottom = Builtin(prompt, GameVar::view_yview, 0) + 720 + 8;
    EXPECT_EQ(SpritesOf(prompt), (std::vector<std::vector<double>>{{194, 0, left, bottom, 1, 1, 0, 4210752, 1},
                                                                   {196, 0, left + 1280, bottom, 1, 1, 0, 4210752, 1}}));
}

TEST_F(Drawing, TheLogoCardFadesInWhileItsSecondPartTurns)
{
    StartGame();
    Enter(1);
    CInstance* logo = First(kLogoCard);
    ASSERT_NE(logo, nullptr);
    // Phase and alpha start from zero so the first draw's values can be worked out.
    Var(logo, GameVar::thing) = 0;
    SetBuiltin(logo, GameVar::image_alpha, 0);
    const double x = Builtin(logo, GameVar::x), y = Builtin(logo, GameVar::y);
    const std::vector<std::vector<double>> drawn = SpritesOf(logo);
    ASSERT_EQ(drawn.size(), 3u);
    const double a = drawn[0][8];
    // One draw raises alpha by 0.005, which is what every part is drawn with.
    EXPECT_NEAR(a, 0.005, 1e-6);
    EXPECT_EQ(drawn[0], (std::vector<double>{201, 1, x, y - 96, 1, 1, 0, 16777215, a}));
    // The second part turns: its angle is 0.01 after one draw from phase 0.
    EXPECT_EQ(drawn[1], (std::vector<double>{201, 2, x + 32, y - 112, 2, 2, 0.01, 16777215, a}));
    EXPECT_EQ(drawn[2], (std::vector<double>{203, 0, x, y + 32, 1, 1, 0, 16777215, a}));
    // 199 more draws plus the first make 200, and 200 × 0.005 = 1.
    for (int i = 0; i < 199; ++i) SpritesOf(logo);
    EXPECT_NEAR(Builtin(logo, GameVar::image_alpha), 1.0, 1e-4) << "opaque after 200 draws";
}

TEST_F(Drawing, MenuBulletsShowTheirCharacterOrInDebugTheirHeading)
{
    StartGame();
    Enter(2);
    CInstance* b = Make(kMenuBullet, 100, 200);
    ASSERT_NE(b, nullptr);
    Var(b, GameVar::myId) = 3;
    Var(b, GameVar::tail_anim) = 2.4;
    SetBuiltin(b, GameVar::direction, 180);
    SetBuiltin(b, GameVar::speed, 10);
    // Two faint copies of sprite 78 (alpha 0.15, scales 2 and 1), then sprite 50, then sprite 60
    // at frame tail_anim 2.4; the angle follows the direction of 180.
    EXPECT_EQ(SpritesOf(b), (std::vector<std::vector<double>>{{78, 0, 100, 200, 2, 2, 180, 16777215, 0.15},
                                                              {78, 0, 100, 200, 1, 1, 180, 16777215, 0.15},
                                                              {50, 0, 100, 200, 2, 2, 180, 16777215, 1},
                                                              {60, 2.4, 100, 200, 2, 2, 180, 16777215, 1}}));
    // With DEBUG on, the bullet's blend of 255 shows up as the colour of the debug sprite.
    Global(GameVar::DEBUG) = 1;
    SetBuiltin(b, GameVar::image_blend, 255);
    const std::vector<std::vector<double>> debug = SpritesOf(b);
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[0], (std::vector<double>{71, 0, 100, 200, 1, 1, 180, 255, 1}));
    // The heading line runs from the bullet 50 pixels along direction 180, so its end is at x - 50
    // on the same y, with width 3.
    EXPECT_EQ(debug[1], (std::vector<double>{-1, 100, 200, 100 - 50, 200, 3}));
    EXPECT_NEAR(debug[2][4], 200, 1e-9);
    EXPECT_EQ(debug[2][1], 100.0);
}

TEST_F(Drawing, TheControllerCardRecommendsAController)
{
    StartGame();
    Enter(1);
    CInstance* card = First(kControllerCard);
    ASSERT_NE(card, nullptr);
    const double x = Builtin(card, GameVar::x), y = Builtin(card, GameVar::y);
    // Font and colour are spied too, to check the settings the text is drawn with.
    GameCalls::CallSpy spy({"draw_sprite", "draw_text", "draw_set_font", "draw_set_colour"}, GameCalls::kRecordOnly);
    CGameCode g("test", card, nullptr);
    g.Call(GameFn::event_perform, 8, 0);
    ASSERT_EQ(spy.Count("draw_sprite"), 1);
    const GameCalls::Record picture = spy.CallsOf("draw_sprite")[0];
    EXPECT_EQ(picture.Real(0), 200.0);
    EXPECT_EQ(picture.Real(2), x);
    EXPECT_EQ(picture.Real(3), y - 128);
    ASSERT_EQ(spy.Count("draw_text"), 1);
    const GameCalls::Record text = spy.CallsOf("draw_text")[0];
    EXPECT_EQ(text.Text(2), "Controller Highly Recommended");
    EXPECT_EQ(text.Real(0), x);
    EXPECT_EQ(text.Real(1), y + 112);
    EXPECT_EQ(spy.CallsOf("draw_set_font")[0].Real(0), 2.0) << "the interface font";
    // 16777215 sets all three channels to 255, that is white.
    EXPECT_EQ(spy.CallsOf("draw_set_colour")[0].Real(0), 16777215.0);
}

}  // namespace
