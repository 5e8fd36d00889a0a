// The flung characters and the winner's announcement in room 7, made as the
// moon makes them: the burst at 256 pixels from the view's centre, once, and
// the confirm press that fades back to the menu room.

#include "tests/game/victory/victory_test_support.h"

namespace {

using namespace VictoryTest;

// Figures adds one helper to VictoryGame: before each tick it works out whether the flung
// character's step will see itself beyond the burst distance, so the burst can be checked on its
// exact step.
class Figures : public VictoryGame {
protected:
    // The distance the character's step measures this step: its box after the
    // step's turn and shrink, from the centre of the view, at its place
    // before the step's motion.
    double DistanceSeenByStep(CInstance* c)
    {
        // It saves the angle and x scale, applies the step's turn (+5 degrees) and shrink
        // (−0.001), measures, then restores them; without the restore the next tick would turn and
        // shrink the character a second time.
        const double angle = Builtin(c, GameVar::image_angle), sx = Builtin(c, GameVar::image_xscale);
        SetBuiltin(c, GameVar::image_angle, angle + 5);
        SetBuiltin(c, GameVar::image_xscale, sx - 0.001);
        SetBuiltin(c, GameVar::image_yscale, sx - 0.001);
        // The centre of view 0 is its corner plus half its size; a view at (0, 0) of 1920 by 1080
        // would give (960, 540), where the first case starts.
        const double cx = Builtin(c, GameVar::view_xview, 0) + Builtin(c, GameVar::view_wview, 0) / 2;
        const double cy = Builtin(c, GameVar::view_yview, 0) + Builtin(c, GameVar::view_hview, 0) / 2;
        // Running the call with the character as self makes distance_to_point measure from its own
        // box, which depends on the angle and scales set just above.
        CGameCode g("test", c, nullptr);
        const double d = g.Call(GameFn::distance_to_point, cx, cy).Real();
        SetBuiltin(c, GameVar::image_angle, angle);
        SetBuiltin(c, GameVar::image_xscale, sx);
        SetBuiltin(c, GameVar::image_yscale, sx);
        return d;
    }
};

TEST_F(Figures, AFlungCharacterBurstsOnceWhenItFirstLiesBeyond256FromTheViewCentre)
{
    Outcome o;
    o.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    o.scores = {16, 3, 9, 0};
    EnterWith(o);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        int slot;
        double x, y, direction;  // as the moon places and aims it
    };
    // One case starts at the centre and is aimed straight up; the other two start 48 pixels off
    // the centre on each axis, aimed at 30 and 150 degrees.
    for (const Case& c : {Case{1, 960, 540, 90}, Case{2, 912, 588, 30}, Case{1, 1008, 492, 150}}) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " direction " << c.direction);
        // Removing the last case's character leaves exactly one flung character, which the size
        // check after the loop needs.
        for (CInstance* old : Of(kWinChar)) RunTest::RunHarness::Destroy(old);
        CInstance* flung = Fling(c.slot, c.x, c.y, c.direction);
        ASSERT_NE(flung, nullptr);
        EXPECT_EQ(Var(flung, GameVar::emerged).Real(), 0);
        EXPECT_EQ(Builtin(flung, GameVar::image_xscale), 0.5);
        // Zeroing the shake first means the 1 and 8 read after the burst can only come from the
        // burst.
        Var(First(kWindowControls), GameVar::shake_time) = 0;
        Var(First(kWindowControls), GameVar::shake_count) = 0;
        GameCalls::CallSpy spy({"instance_create"});
        int burstStep = 0;
        for (int step = 1; step <= 400; ++step) {
            // The distance is taken before the tick, because the step measures the place it holds
            // before its motion.
            const bool beyond = DistanceSeenByStep(flung) > 256;
            const size_t before = spy.Calls().size();
            h.Tick();
            int novas = 0;
            // Argument 2 of each instance_create recorded during this tick is the object made;
            // each call whose object is kNova counts as one burst.
            for (size_t k = before; k < spy.Calls().size(); ++k) novas += spy.Calls()[k].Real(2) == kNova;
            // Only the first step that sees the character beyond 256 may make a nova, and exactly
            // one; any nova on another step is either too early or a second burst.
            if (!burstStep && beyond) {
                ASSERT_EQ(novas, 1) << "step " << step;
                burstStep = step;
                EXPECT_EQ(Var(flung, GameVar::emerged).Real(), 1);
                EXPECT_EQ(Var(First(kWindowControls), GameVar::shake_time).Real(), 1);
                EXPECT_EQ(Var(First(kWindowControls), GameVar::shake_count).Real(), 8);
                CInstance* nova = Of(kNova).back();
                EXPECT_EQ(Var(nova, GameVar::actual_id).Real(), c.slot);
                // The nova takes the slot's row of a_player_colours, with columns 0, 1 and 2 as
                // red, green and blue.
                EXPECT_EQ(Var(nova, GameVar::r).Real(), RValue_ToReal(&Global(GameVar::a_player_colours).Read(c.slot, 0)));
                EXPECT_EQ(Var(nova, GameVar::g).Real(), RValue_ToReal(&Global(GameVar::a_player_colours).Read(c.slot, 1)));
                EXPECT_EQ(Var(nova, GameVar::b).Real(), RValue_ToReal(&Global(GameVar::a_player_colours).Read(c.slot, 2)));
            } else {
                ASSERT_EQ(novas, 0) << "step " << step << (burstStep ? ": a second burst" : ": a burst too early");
            }
        }
        EXPECT_GT(burstStep, 1) << "it never burst";
        // Each step it turned 5 degrees, shrank by 0.001 and fell faster by 0.05,
        // leaving a particle: it still exists, its own code never ends it.
        ASSERT_EQ(Of(kWinChar).size(), 1u);
        // After 400 steps the scale is 0.5 − 0.4 = 0.1. Speed 5 at 90 degrees starts vspeed at −5,
        // and 400 × 0.05 adds 20, giving 15.
        EXPECT_NEAR(Builtin(flung, GameVar::image_xscale), 0.5 - 400 * 0.001, 1e-4);
        EXPECT_NEAR(Builtin(flung, GameVar::vspeed), -5 * std::sin(c.direction * M_PI / 180) + 400 * 0.05, 1e-3);
    }
}

TEST_F(Figures, AFlungCharacterTrailsParticlesInItsSlotsColourAndDrawsItsCharacterOnTop)
{
    Outcome o;
    o.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    EnterWith(o);
    ASSERT_FALSE(HasFatalFailure());
    CInstance* flung = Fling(2, 960, 540, 90);
    ASSERT_NE(flung, nullptr);
    GameCalls::CallSpy spy({"instance_create", "draw_sprite_ext"});
    h.Tick();
    // Object 36 is the particle; after a single tick exactly one has been left.
    const auto particles = h.InstancesOf(36);
    ASSERT_EQ(particles.size(), 1u);
    CInstance* p = particles[0];
    EXPECT_EQ(Var(p, GameVar::r).Real(), 64);
    EXPECT_EQ(Var(p, GameVar::g).Real(), 255);
    EXPECT_EQ(Var(p, GameVar::b).Real(), 64);
    EXPECT_EQ(Builtin(p, GameVar::image_alpha), 0.5);
    EXPECT_EQ(Builtin(p, GameVar::image_index), 1);
    // The character of slot 2 (character 2: sprite 35) upright at a quarter
    // size, five times the shape's alpha.
    bool drawn = false;
    // In draw_sprite_ext, argument 0 is the sprite, 4 and 5 the scales, 6 the rotation, 7 the
    // colour (16777215 is white) and 8 the alpha.
    for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext"))
        if (r.Real(0) == 35) {
            drawn = true;
            EXPECT_EQ(r.Real(4), 0.25);
            EXPECT_EQ(r.Real(5), 0.25);
            EXPECT_EQ(r.Real(6), 0);
            EXPECT_EQ(r.Real(7), 16777215);
            EXPECT_NEAR(r.Real(8), 5, 1e-6);
        }
    EXPECT_TRUE(drawn);
}

TEST_F(Figures, TheAnnouncementGrowsFadesInAndShowsTheWinnersCharacter)
{
    Outcome o;
    o.winners = {0, 1, 0, 0};
    o.scores = {4, 16, 0, 0};
    EnterWith(o);
    ASSERT_FALSE(HasFatalFailure());
    CInstance* a = Announce(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Builtin(a, GameVar::image_alpha), 0);
    EXPECT_EQ(Builtin(a, GameVar::image_xscale), 0.75);
    const double angle = Builtin(a, GameVar::image_angle);
    GameCalls::CallSpy spy({"draw_sprite_ext", "draw_set_halign"});
    h.Tick();
    // From 0.75 to 0.875 is half the gap to 1; the check after 20 more steps expects the scale
    // within 1e-5 of 1.
    EXPECT_NEAR(Builtin(a, GameVar::image_xscale), 0.875, 1e-6);
    EXPECT_NEAR(Builtin(a, GameVar::image_yscale), 0.875, 1e-6);
    EXPECT_NEAR(Builtin(a, GameVar::image_alpha), 0.001, 1e-6);
    EXPECT_NEAR(Builtin(a, GameVar::image_angle), angle - 1, 1e-4);
    bool drawn = false;
    for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext"))
        if (r.Real(0) == 34) {  // slot 1's character 1
            drawn = true;
            EXPECT_EQ(r.Real(4), 4);
            EXPECT_EQ(r.Real(5), 4);
            // 0.005 is five times the announcement's alpha of 0.001 after its first step.
            EXPECT_NEAR(r.Real(8), 0.005, 1e-6);
        }
    EXPECT_TRUE(drawn);
    h.Tick(20);
    EXPECT_NEAR(Builtin(a, GameVar::image_xscale), 1, 1e-5);
    EXPECT_GT(Builtin(a, GameVar::image_alpha), 0.01);
    EXPECT_LT(Builtin(a, GameVar::image_alpha), 0.2);
}

TEST_F(Figures, AConfirmPressFadesBackToTheMenuRoomAfter40Frames)
{
    struct Case {
        const char* name;
        bool pad;
    };
    // The game is prepared once, and each case enters room 7 again, so the keyboard press and the
    // pad press each get a fresh room.
    Prepare(Outcome{});
    ASSERT_FALSE(HasFatalFailure());
    GamepadDevice* pad = GamePads::Add();
    for (const Case& c : {Case{"Return", false}, Case{"gp_face1", true}}) {
        SCOPED_TRACE(c.name);
        Enter(kVictoryRoom);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(Announce(0), nullptr);
        h.Tick(3);
        EXPECT_TRUE(Of(kFade).empty()) << "no press, no fade";
        auto press = [&] {
            if (c.pad) {
                PadPress(pad, {kFace1});
            } else {
                Press(kReturn);
            }
        };
        // roomPrevious is set to 6 before the press, so reading 7 afterwards shows that the press
        // itself set it.
        Global(GameVar::roomPrevious) = 6;
        press();
        ASSERT_EQ(Of(kFade).size(), 1u);
        CInstance* fade = Of(kFade)[0];
        EXPECT_EQ(Var(fade, GameVar::target).Real(), 2);
        // An increment of 0.025 takes 40 frames to reach 1, and only then does the room change.
        EXPECT_EQ(Var(fade, GameVar::increment).Real(), 0.025);
        EXPECT_EQ(Global(GameVar::roomPrevious).Real(), 7);
        h.Tick();
        // The second fade does not delay the change: the room still turns at the 40th frame
        // counted from the first press.
        press();  // a second press while the fade runs makes a second fade
        EXPECT_EQ(Of(kFade).size(), 2u);
        h.Tick(36);
        EXPECT_EQ(Current_Room, kVictoryRoom) << "39 frames drawn";
        h.Tick();
        EXPECT_EQ(Current_Room, kMenuRoom) << "40 frames drawn";
        EXPECT_EQ(Global(GameVar::roomPrevious).Real(), 7);
    }
}

}  // namespace
