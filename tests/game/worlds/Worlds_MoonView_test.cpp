// The moon view and the node layout around it, the click that turns the map,
// the view settling, and the falling key, run on the real game.

#include <cmath>

#include "tests/game/worlds/worlds_test_support.h"

namespace {

using namespace WorldsTest;

// Tests that drive the real game through the WorldsGame fixture, using the moon that turns and
// slides the world map, the selector that acts as the cursor, and the nodes placed around the
// moon. Each test starts the map and, where the moon's own stepping matters, calls HoldMoon first.
// It then writes instance, built-in or global variables, advances with h.Tick or fires one event
// directly, and reads the results back. The moon keeps a goal turn (selectAngle) and an eased turn
// (selectAngleActual), plus a vertical goal (yGoal). Nodes are laid out from the moon's position
// and eased turn, and clicks change the goals and the selector's target. The draw test records
// calls through a CallSpy, and each case clears it first.
class MoonView : public WorldsGame {};

TEST_F(MoonView, StartsAboveTheCursorWithTheTutorialUnderIt)
{
    StartMap();
    // The moon starts level with the cursor and 512 pixels above it: y is 2.5*kHeight - 512
    // against the selector's 2.5*kHeight, which is two rings of 256.
    EXPECT_DOUBLE_EQ(Builtin(moon, GameVar::x), kWidth / 2.0);
    EXPECT_NEAR(Builtin(moon, GameVar::y), 2.5 * kHeight - 512, 1e-9);
    EXPECT_EQ(Real(moon, GameVar::selectAngle), 270);
    EXPECT_NEAR(Real(moon, GameVar::selectAngleActual), 270, 1e-9);
    EXPECT_DOUBLE_EQ(Builtin(selector, GameVar::x), kWidth / 2.0);
    EXPECT_DOUBLE_EQ(Builtin(selector, GameVar::y), 2.5 * kHeight);
    HoldMoon();
    // The view on the world map, where the cursor stays in its middle.
    SetBuiltin(moon, GameVar::view_object, -1, 0);
    SetBuiltin(moon, GameVar::view_yview, 2 * kHeight, 0);
    // One step is needed because the tutorial's position is only worked out from the moon during a
    // step.
    h.Tick();
    CInstance* tutorial = First(kTutorial);
    // The tutorial is node 0 on layer 2. At turn 270 it lands 2*256 = 512 straight below the moon,
    // which puts it on the cursor.
    EXPECT_NEAR(Builtin(tutorial, GameVar::x), Builtin(selector, GameVar::x), 1e-3);
    EXPECT_NEAR(Builtin(tutorial, GameVar::y), Builtin(selector, GameVar::y), 1e-3);
}

TEST_F(MoonView, EveryNodeStandsOnItsRingAtItsTurn)
{
    StartMap();
    HoldMoon();
    // Goal and eased turn are set equal, so easing has no gap to close and the turn stays at 250.
    Var(moon, GameVar::selectAngle) = 250;
    Var(moon, GameVar::selectAngleActual) = 250;
    // Sway is 1.5*sin(0.7), about 0.966 degrees, and it is added to every node's angle.
    Var(moon, GameVar::sinThing) = 0.7;
    h.Tick();
    const double mx = Builtin(moon, GameVar::x), my = Builtin(moon, GameVar::y);
    // These are read after the step because the step may have advanced them; the expected
    // positions use the values the layout actually saw.
    const double turn = Real(moon, GameVar::selectAngleActual), sway = 1.5 * std::sin(Real(moon, GameVar::sinThing));
    struct Case {
        int32_t object;
        double nodeNumber, layer;
    };
    // Each nodeNumber is 60 degrees of turn and each layer is one 256-pixel ring. Fractional
    // values such as layer 3.5 or node 2.75 place a pod or pointer between rings or between nodes.
    for (const Case& c : {Case{kTutorial, 0, 2}, Case{kTitan, 1, 2}, Case{kIo, 2, 1}, Case{kColony, 2, 3},
                          Case{kHegemon, 5, 1}, Case{kGiftTurtle, 2, 3.5}, Case{kGiftZeus, 5, 2.5},
                          Case{kAmaltheaPointerL, 2.75, 3}}) {
        SCOPED_TRACE(c.object);
        CInstance* node = First(c.object);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Real(node, GameVar::nodeNumber), c.nodeNumber);
        EXPECT_EQ(Real(node, GameVar::nodeLayer), c.layer);
        // For example, Io (node 2, layer 1) gets d = 120 + 250 + 0.966 = 370.966 degrees, so x is
        // about mx + 251.3 and y is about my - 48.7. The y term is subtracted because room y grows
        // downward.
        const double d = (c.nodeNumber * 60 + turn + sway) * M_PI / 180;
        EXPECT_NEAR(Builtin(node, GameVar::x), mx + c.layer * 256 * std::cos(d), 1e-3);
        EXPECT_NEAR(Builtin(node, GameVar::y), my - c.layer * 256 * std::sin(d), 1e-3);
    }
}

TEST_F(MoonView, AClickTurnsTheMapToBringTheNodeUnderTheCursor)
{
    StartMap();
    struct Case {
        const char* name;
        int32_t clicked;
        int32_t from;  // the cursor's target (-4 none)
        double turn, slide;
    };
    // The first three cases fit turn = -60 * (clicked node - cursor's node) and slide = 256 *
    // (cursor's layer - clicked layer), with no node counted as node 0 on layer 0. For example, Io
    // from the tutorial gives -60*2 = -120 and 256*(2-1) = 256.
    for (const Case& c : {
             Case{"titan from the tutorial", kTitan, kTutorial, -60, 0},
             Case{"io from the tutorial", kIo, kTutorial, -120, 256},
             Case{"titan from no node", kTitan, -4, -60, -512},
             // A pointer turns the map by the node it leads to (Colony).
             Case{"pointer from amalthea", kAmaltheaPointerL, kAmalthea, 60, 0},
         }) {
        SCOPED_TRACE(c.name);
        CInstance* clicked = First(c.clicked);
        // A hidden node ignores clicks (see the next test), so the clicked node is made visible
        // first.
        SetBuiltin(clicked, GameVar::visible, 1);
        // The goals are reset in every case because the previous case's click moved them.
        Var(moon, GameVar::selectAngle) = 270;
        Var(moon, GameVar::yGoal) = 1000;
        Var(selector, GameVar::target) = c.from < 0 ? -4.0 : Id(First(c.from));
        Click(clicked);
        EXPECT_NEAR(Real(moon, GameVar::selectAngle), 270 + c.turn, 1e-9);
        EXPECT_NEAR(Real(moon, GameVar::yGoal), 1000 + c.slide, 1e-9);
        // The cursor takes the clicked instance itself, even when that instance is a pointer.
        EXPECT_EQ(Real(selector, GameVar::target), Id(clicked));
    }
}

TEST_F(MoonView, AClickDoesNothingOffTheMapOrWhenClicksAreBarred)
{
    StartMap();
    CInstance* titan = First(kTitan);
    const double tutorial = Id(First(kTutorial));
    struct Case {
        const char* name;
        const char* state;
        double canClick;
        bool visible;
    };
    // canClick 0.99 is just under 1 and still counts as barred. The lobby state and a hidden node
    // are the other ways a click is refused.
    for (const Case& c : {Case{"lobby", "LOBBY", 1, true}, Case{"clicks barred", "SELECT", 0.99, true},
                          Case{"hidden node", "SELECT", 1, false}}) {
        SCOPED_TRACE(c.name);
        Global(GameVar::LEVEL_STATE) = c.state;
        Var(selector, GameVar::canClick) = c.canClick;
        SetBuiltin(titan, GameVar::visible, c.visible ? 1 : 0);
        Var(selector, GameVar::target) = tutorial;
        Var(moon, GameVar::selectAngle) = 270;
        Click(titan);
        // The goal turn and the cursor's target are both left exactly as they were set.
        EXPECT_EQ(Real(moon, GameVar::selectAngle), 270);
        EXPECT_EQ(Real(selector, GameVar::target), tutorial);
    }
}

// Moving from the tutorial to Titan: moving from the click's step on, settled
// in the 20th (60 x 0.9^20 < 8); the cursor is told frame 0, then 18.
TEST_F(MoonView, SettlesInItsTwentiethStepAfterOneNodeOrOneRing)
{
    StartMap();
    HoldMoon();
    // After a step with nothing to move, the moon reports still and the cursor is told frame 18.
    h.Tick();
    ASSERT_EQ(Real(moon, GameVar::isMoving), 0);
    EXPECT_EQ(Real(selector, GameVar::image_index_goal), 18);
    struct Case {
        const char* name;
        double turn, slide;
    };
    for (const Case& c : {Case{"click on titan", 0, 0}, Case{"one ring down", 0, 256}}) {
        SCOPED_TRACE(c.name);
        HoldMoon();
        // yGoal is set to the current y, so no slide is pending except the one a case adds.
        Var(moon, GameVar::yGoal) = Builtin(moon, GameVar::y);
        if (c.slide == 0) {
            Var(selector, GameVar::target) = Id(First(kTutorial));
            SetBuiltin(First(kTitan), GameVar::visible, 1);
            Click(First(kTitan));
            // The click opens a gap of -60 degrees between the goal turn and the eased turn.
            ASSERT_NEAR(Real(moon, GameVar::selectAngle) - Real(moon, GameVar::selectAngleActual), -60, 1e-9);
        } else {
            // One ring is 256 pixels, so this case slides the moon up by one ring and does not
            // turn it.
            Var(moon, GameVar::yGoal) = Builtin(moon, GameVar::y) - c.slide;
        }
        // On steps 1 to 19 the moon is moving and the cursor's frame goal is 0; both flip on step
        // 20 and nowhere before.
        for (int step = 1; step <= 20; ++step) {
            h.Tick();
            const bool last = step == 20;
            EXPECT_EQ(Real(moon, GameVar::isMoving), last ? 0 : 1) << "step " << step;
            EXPECT_EQ(Real(selector, GameVar::image_index_goal), last ? 18 : 0) << "step " << step;
        }
    }
}

// A full turn is eased over the whole 360 degrees.
TEST_F(MoonView, AFullTurnIsNotCutShort)
{
    StartMap();
    HoldMoon();
    // 630 is 270 plus a full 360, so the goal is one whole turn ahead of the eased value.
    Var(moon, GameVar::selectAngle) = 630;
    h.Tick();
    // The first step closes a tenth of the whole 360-degree gap (36 degrees), giving 306. A gap
    // reduced to a multiple of 360 would have left the turn at 270.
    EXPECT_NEAR(Real(moon, GameVar::selectAngleActual), 270 + 36, 1e-9);
    EXPECT_EQ(Real(moon, GameVar::isMoving), 1);
}

// The moon: a white disc, the shaded moon, two rings; then the horizon strip
// copied across the view's width (one copy at least) and its two ends, drawn
// upside down about two view heights down the room.
TEST_F(MoonView, DrawsTheMoonAndAHorizonAcrossTheView)
{
    StartMap();
    GameCalls::CallSpy spy({"draw_circle_colour", "draw_sprite_ext", "draw_primitive_begin"}, GameCalls::kRecordOnly);
    const double hview = Builtin(moon, GameVar::view_hview, 0);
    // This alpha is read back later as the right end's alpha argument, which is argument 8 of
    // draw_sprite_ext.
    SetBuiltin(moon, GameVar::background_alpha, 0.25, 0);
    struct Case {
        double wview;
        int copies;
    };
    // The copy count is wview/256 rounded up, never below one: 1280 gives 5, 1281 gives 6, and 100
    // gives 1.
    for (const Case& c : {Case{1280, 5}, Case{1281, 6}, Case{100, 1}}) {
        SCOPED_TRACE(c.wview);
        spy.Clear();
        SetBuiltin(moon, GameVar::view_wview, c.wview, 0);
        // These are read before the event because each draw advances them.
        const double sway = Real(moon, GameVar::sinThing), thing = Real(moon, GameVar::thing);
        PerformEvent(moon, moon, kMoon, EVENT_DRAW, 0);
        EXPECT_NEAR(Real(moon, GameVar::sinThing), sway + 0.01, 1e-12);
        EXPECT_NEAR(Real(moon, GameVar::thing), thing + 0.0101, 1e-12);
        const auto circles = spy.CallsOf("draw_circle_colour");
        ASSERT_EQ(circles.size(), 2u);
        // Argument 2 of draw_circle_colour is the radius. The backing disc (136) is drawn before
        // the moon (128), and the moon's two colours are packed as r + g*256 + b*65536.
        EXPECT_EQ(circles[0].Real(2), 136);
        EXPECT_EQ(circles[0].Real(3), 16777215);
        EXPECT_EQ(circles[1].Real(2), 128);
        EXPECT_EQ(circles[1].Real(3), 7 + 5 * 256 + 7 * 65536);
        EXPECT_EQ(circles[1].Real(4), 11 + 4 * 256 + 11 * 65536);
        EXPECT_EQ(spy.Count("draw_primitive_begin"), 2) << "the two rings";
        const auto sprites = spy.CallsOf("draw_sprite_ext");
        // The strip copies come first, followed by the left end and then the right end, so the
        // ends are the last two calls.
        ASSERT_EQ(sprites.size(), size_t(c.copies + 2));
        for (int k = 0; k < c.copies; ++k) {
            EXPECT_EQ(sprites[size_t(k)].Real(0), 195);
            EXPECT_EQ(sprites[size_t(k)].Real(2), 256.0 * k);
            EXPECT_EQ(sprites[size_t(k)].Real(3), 2 * hview + 8);
            // A y scale of -1 draws each copy upside down. The copies sit 256 apart from x 0, at y
            // 2*hview + 8.
            EXPECT_EQ(sprites[size_t(k)].Real(5), -1);
        }
        const auto& left = sprites[size_t(c.copies)];
        const auto& right = sprites[size_t(c.copies) + 1];
        EXPECT_EQ(left.Real(0), 194);
        EXPECT_EQ(left.Real(2), 0);
        EXPECT_EQ(right.Real(0), 196);
        // The left end is drawn at x 0 and the right end at the view's full width, 16 pixels
        // higher than the copies' y.
        EXPECT_EQ(right.Real(2), c.wview);
        EXPECT_EQ(right.Real(3), 2 * hview - 8);
        EXPECT_EQ(right.Real(8), 0.25);
    }
}

// The key rises for nine steps (4.5 down to 0.5 pixels), stands for one,
// then falls, and goes in the first step that finds it below the view.
TEST_F(MoonView, AFallingKeyRisesThenFallsOutOfTheView)
{
    StartMap();
    // The view's bottom edge as the key's next step sees it (the menu camera
    // may move the view between steps).
    auto bottom = [&] { return Builtin(moon, GameVar::view_yview, 0) + Builtin(moon, GameVar::view_hview, 0); };
    // The key is created one pixel above the view's bottom edge, so it starts on screen.
    Call("instance_create", {100, bottom() - 1, kKey});
    CInstance* key = First(kKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Builtin(key, GameVar::image_index), 1);
    std::vector<double> ys{Builtin(key, GameVar::y)};
    for (int step = 0; step < 300; ++step) {
        const double edge = bottom(), before = ys.back();
        h.Tick();
        const bool gone = Of(kKey).empty();
        // A key is removed exactly in the step that begins with it below the edge, and in no
        // earlier step.
        EXPECT_EQ(gone, before > edge) << "step " << step << " at " << before << ", edge " << edge;
        if (gone) break;
        ys.push_back(Builtin(key, GameVar::y));
    }
    ASSERT_TRUE(Of(kKey).empty());
    ASSERT_GE(ys.size(), 11u);
    // Step i moves the key by -5 + 0.5*i pixels: 4.5 up on step 1, shrinking to 0.5 up on step 9.
    for (int i = 1; i <= 9; ++i) EXPECT_NEAR(ys[size_t(i)] - ys[size_t(i) - 1], -5 + 0.5 * i, 1e-9) << i;
    EXPECT_NEAR(ys[10], ys[9], 1e-9);
    EXPECT_GT(ys[11], ys[10]);
}

}  // namespace
