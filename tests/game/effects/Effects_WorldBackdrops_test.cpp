// The colony, Amalthea, Ganymede and hegemon backdrops on the real game: their
// step events, the calls their draw events make in the test room (view 0 at
// (0, 0), 1920 x 1080), the rings of the hegemon backdrop and the picture a
// backdrop leaves on a rare level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Object/Object_Event.h"
#include "tests/game/effects/effects_test_support.h"
#include "tests/game/game_calls_support.h"

namespace {

using EffectsTest::EffectsGame;
using EffectsTest::Global;
using EffectsTest::Var;
using GameCalls::CallSpy;
using GameCalls::kRecordOnly;
using GameCalls::Record;

// Object indices of the four backdrops and of the ring objects that the hegemon backdrop creates.
constexpr int32_t kColony = 115, kAmalthea = 117, kGanymede = 119, kHegemon = 121, kRing = 153;
// Tolerance for the 360-degree wrap checks, because rotate builds up from 0.1 steps and gathers
// rounding error.
constexpr double kEpsilon = 1e-10;

// Built-ins spied on in the draw tests; the extended blend mode is among them so that its absence
// on a plain level can be checked.
const std::initializer_list<const char*> kFrameCalls = {
    "draw_set_alpha_test",          "draw_set_alpha_test_ref_value", "d3d_start",
    "d3d_set_projection_perspective", "d3d_set_fog",                 "d3d_transform_set_identity",
    "d3d_transform_set_rotation_x", "d3d_transform_add_rotation_y",  "d3d_transform_add_translation",
    "d3d_draw_cylinder",            "d3d_draw_floor",                "d3d_end",
    "d3d_set_projection_ortho",     "draw_set_blend_mode",           "draw_set_blend_mode_ext"};

class WorldBackdrops : public testing::Test {
protected:
    void SetUp() override
    {
        game.Start();
        game.GotoTestRoom();
        // screenConst 1.2 gives the fog distances the draw tests expect, and isRareLevel 0 keeps
        // the parent's rare-level blend off unless a test sets it.
        Global(GameVar::screenConst) = 1.2;
        Global(GameVar::isRareLevel) = 0;
    }
    // Runs one event on one instance, which is both self and other, without a full tick.
    static void Event(CInstance* i, int type, int subtype = 0) { PerformEventForInstance(i, i, type, subtype); }
    // The texture value of a background, as the recorded calls keep it.
    static double Texture(int background)
    {
        CGameCode g("test", nullptr, nullptr);
        const CValue t = g.Call(GameFn::background_get_texture, background);
        // The texture is a pointer, turned into its address as a real in the same way recorded
        // arguments keep it, so the expected and recorded textures compare equal.
        return double(reinterpret_cast<intptr_t>(t.Get()->ptr));
    }
    // The argument count must match exactly, and each argument must agree to within 1e-9.
    static void ExpectArgs(const Record& call, const std::vector<double>& want)
    {
        SCOPED_TRACE(call.name);
        ASSERT_EQ(call.args.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(call.Real(i), want[i], 1e-9) << "argument " << i;
    }

    EffectsGame game;
};

// --- Step events -------------------------------------------------------------------------------

TEST_F(WorldBackdrops, DrumsTurnBackToATenthInTheStepTheyReachAFullTurn)
{
    for (int32_t object : {kColony, kAmalthea}) {
        SCOPED_TRACE(object);
        CInstance* b = EffectsGame::Create(object, 0, 0);
        double before = Var(b, GameVar::rotate).Real();
        int wrapped = 0;
        // The loop stops at the first step whose rotate is lower than the step before; 4000 leaves
        // room above the expected 3600.
        for (int step = 1; step <= 4000 && !wrapped; ++step) {
            Event(b, EVENT_STEP);
            const double now = Var(b, GameVar::rotate).Real();
            // Step 1 is skipped because before still holds the value set at creation, not a
            // stepped value.
            if (step > 1 && now < before) {
                wrapped = step;
                EXPECT_EQ(now, 0.1) << "exactly a tenth";
                // Together with the next check, this places the wrap on the one step where rotate
                // plus 0.1 first reaches 360 within epsilon.
                EXPECT_LT(before - 360, -kEpsilon) << "it had not wrapped a step earlier";
                EXPECT_GE(before + 0.1 - 360, -kEpsilon) << "it wraps once within epsilon of 360";
            }
            before = now;
        }
        // 360 / 0.1 = 3600 steps to a full turn, with one step of slack either way for the
        // accumulated rounding.
        EXPECT_GE(wrapped, 3599);
        EXPECT_LE(wrapped, 3601);
    }
}

TEST_F(WorldBackdrops, ScrollRepeatsEvery799StepsAndNeverDrawsItsEnds)
{
    for (int32_t object : {kColony, kAmalthea, kGanymede}) {
        SCOPED_TRACE(object);
        CInstance* b = EffectsGame::Create(object, 0, 0);
        std::vector<double> seen;
        // 1700 steps cover two full 799-step periods, enough to compare each value with the one a
        // period later.
        for (int step = 0; step < 1700; ++step) {
            Event(b, EVENT_STEP);
            seen.push_back(Var(b, GameVar::scroll).Real());
        }
        // scroll climbs by 2 a step: 2 after step 1, 2 + 2 × 798 = 1598 after step 799, and step
        // 800 would reach 1600 but shows 2 again.
        EXPECT_EQ(seen[0], 2);
        EXPECT_EQ(seen[798], 1598);
        EXPECT_EQ(seen[799], 2) << "put back in the step it reaches 1600";
        for (size_t k = 0; k < seen.size(); ++k) {
            // Neither end of the range, 0 or 1600, is ever seen after a step.
            EXPECT_TRUE(seen[k] >= 2 && seen[k] <= 1598) << "step " << k + 1 << ": " << seen[k];
            if (k + 799 < seen.size()) {
                EXPECT_EQ(seen[k + 799], seen[k]) << "step " << k + 1;
            }
        }
    }
}

TEST_F(WorldBackdrops, AmaltheaDrumsJumpBackAQuarterTurnWhenRotateWraps)
{
    CInstance* b = EffectsGame::Create(kAmalthea, 0, 0);
    // Up to the step before the wrap.
    for (;;) {
        const double now = Var(b, GameVar::rotate).Real();
        if (now + 0.1 - 360 >= -kEpsilon) break;
        Event(b, EVENT_STEP);
    }
    // turns[0] holds the drum turns drawn before the wrap and turns[1] those drawn after it.
    std::vector<double> turns[2];
    for (std::vector<double>& turn : turns) {
        CallSpy spy(kFrameCalls, kRecordOnly);
        Event(b, EVENT_DRAW);
        for (const Record& r : spy.CallsOf("d3d_transform_add_rotation_y")) turn.push_back(r.Real(0));
        Event(b, EVENT_STEP);
    }
    ASSERT_EQ(turns[0].size(), 2u);
    ASSERT_EQ(turns[1].size(), 2u);
    // The drums turn by a quarter of rotate, in opposite directions: near 360 that is about
    // ±89.975, within 0.03 of ±90, and at 0.1 it is ±0.025.
    EXPECT_NEAR(turns[0][0], 90, 0.03);
    EXPECT_NEAR(turns[0][1], -90, 0.03);
    EXPECT_DOUBLE_EQ(turns[1][0], 0.025);
    EXPECT_DOUBLE_EQ(turns[1][1], -0.025);
}

// --- Draw events ---------------------------------------------------------------------------------

TEST_F(WorldBackdrops, DrumsAndTunnelDrawInTheShiftedUnturnedFrame)
{
    // Colony switches fog off between the drum and the sleeve, while Amalthea switches it off only
    // after its second drum; the lists differ only there.
    const std::vector<std::string> colony = {
        "draw_set_alpha_test", "draw_set_alpha_test_ref_value", "d3d_start", "d3d_set_projection_perspective",
        "d3d_set_fog", "d3d_transform_set_identity", "d3d_transform_set_rotation_x", "d3d_transform_add_rotation_y",
        "d3d_transform_add_translation", "d3d_draw_cylinder", "d3d_transform_set_identity",
        "d3d_set_fog",  // off before the sleeve
        "d3d_transform_set_identity", "d3d_transform_set_rotation_x", "d3d_transform_add_rotation_y",
        "d3d_transform_add_translation", "d3d_draw_cylinder", "d3d_transform_set_identity", "d3d_end",
        "d3d_set_projection_ortho", "draw_set_alpha_test", "draw_set_alpha_test_ref_value", "draw_set_blend_mode"};
    const std::vector<std::string> amalthea = {
        "draw_set_alpha_test", "draw_set_alpha_test_ref_value", "d3d_start", "d3d_set_projection_perspective",
        "d3d_set_fog", "d3d_transform_set_identity", "d3d_transform_set_rotation_x", "d3d_transform_add_rotation_y",
        "d3d_transform_add_translation", "d3d_draw_cylinder", "d3d_transform_set_identity",
        "d3d_transform_set_identity", "d3d_transform_set_rotation_x", "d3d_transform_add_rotation_y",
        "d3d_transform_add_translation", "d3d_draw_cylinder", "d3d_transform_set_identity",
        "d3d_set_fog",  // off after the second drum
        "d3d_end", "d3d_set_projection_ortho", "draw_set_alpha_test", "draw_set_alpha_test_ref_value",
        "draw_set_blend_mode"};
    const std::vector<std::string> ganymede = {
        "draw_set_alpha_test", "draw_set_alpha_test_ref_value", "d3d_start", "d3d_set_projection_perspective",
        "d3d_set_fog", "d3d_transform_set_identity", "d3d_transform_add_translation", "d3d_draw_cylinder",
        "d3d_draw_cylinder", "d3d_draw_cylinder", "d3d_transform_set_identity", "d3d_draw_floor", "d3d_set_fog",
        "d3d_end", "d3d_set_projection_ortho", "draw_set_alpha_test", "draw_set_alpha_test_ref_value",
        "draw_set_blend_mode"};
    struct World {
        int32_t object;
        const std::vector<std::string>& calls;
        // Fog is expected on with these three values: colour, start and end.
        std::vector<double> fog;  // fog on: colour, start, end
    };
    // A colour packed with the first component in the low byte and each later one 256 times
    // higher.
    const double teal = 14 + 49 * 256 + 61 * 65536;
    for (const World& w : {World{kColony, colony, {0, 1200, 2040}}, World{kAmalthea, amalthea, {0, 1200, 2040}},
                           World{kGanymede, ganymede, {teal, 0, 2160}}}) {
        SCOPED_TRACE(w.object);
        CInstance* b = EffectsGame::Create(w.object, 0, 0);
        // The _o offset of 420 lifts the camera: with view 0 at (0, 0), y is 0 + 1080 + 420 = 1500
        // and x is 0 + 1920.
        EXPECT_EQ(Var(b, GameVar::_o).Real(), 420);
        CallSpy spy(kFrameCalls, kRecordOnly);
        Event(b, EVENT_DRAW);
        EXPECT_EQ(spy.Names(), w.calls);
        ExpectArgs(spy.CallsOf("draw_set_alpha_test_ref_value").at(0), {40});
        ExpectArgs(spy.CallsOf("d3d_set_projection_perspective").at(0), {1920, 1500, -1920, -1080, 0});
        const std::vector<Record> fog = spy.CallsOf("d3d_set_fog");
        ExpectArgs(fog.at(0), {1, w.fog[0], w.fog[1], w.fog[2]});
        EXPECT_EQ(fog.at(1).Real(0), 0);
        ExpectArgs(spy.CallsOf("d3d_set_projection_ortho").at(0), {0, 0, 1920, 1080, 0});
        ExpectArgs(spy.CallsOf("draw_set_alpha_test_ref_value").at(1), {0});
        // Whatever the scene, the draw event ends with alpha testing back at reference 0 and blend
        // mode 0.
        ExpectArgs(spy.CallsOf("draw_set_blend_mode").at(0), {0});
        EXPECT_TRUE(spy.CallsOf("draw_set_blend_mode_ext").empty()) << "no rare-level blend on a plain level";
        // Removes this backdrop before the next world's backdrop is created.
        RunTest::RunHarness::Destroy(b);
    }
}

TEST_F(WorldBackdrops, DrumsLieAcrossThePictureAndTurnWithRotate)
{
    struct Drums {
        int32_t object;
        // Each row holds the eleven arguments of d3d_draw_cylinder: two corners, texture,
        // horizontal and vertical repeat, closed flag and step count.
        std::vector<std::vector<double>> cylinders;
        std::vector<double> turns;  // at rotate 40
        double y;                   // of the drums' axis
    };
    // The Colony sleeve reaches 1460 against the drum's 960, 500 further out; the second Amalthea
    // drum reaches 860, 100 inside 960.
    const std::vector<Drums> worlds = {
        // Colony: a closed drum of 8 sides, then a sleeve larger by `padding`.
        {kColony,
         {{-960, -960, -800, 960, 960, 96, Texture(31), 1, 1, 1, 8},
          {-1460, -1460, -800, 1460, 1460, 96, Texture(32), 32, 32, 0, 16}},
         {40, 10},
         1750},
        // Amalthea: two open drums, the second 100 inside the first, turning against each other.
        {kAmalthea,
         {{-960, -960, -1600, 960, 960, 96, Texture(32), 32, 32, 0, 16},
          {-860, -860, -1600, 860, 860, 96, Texture(33), 32, 32, 0, 16}},
         {10, -10},
         2250},
    };
    for (const Drums& d : worlds) {
        SCOPED_TRACE(d.object);
        CInstance* b = EffectsGame::Create(d.object, 0, 0);
        // Setting rotate to 40 gives known turns: 40 and its quarter, 10, for Colony, and +10 and
        // −10 for Amalthea.
        Var(b, GameVar::rotate) = 40;
        CallSpy spy(kFrameCalls, kRecordOnly);
        Event(b, EVENT_DRAW);
        const std::vector<Record> drums = spy.CallsOf("d3d_draw_cylinder");
        ASSERT_EQ(drums.size(), 2u);
        const std::vector<Record> turns = spy.CallsOf("d3d_transform_add_rotation_y");
        ASSERT_EQ(turns.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            ExpectArgs(drums[i], d.cylinders[i]);
            ExpectArgs(turns[i], {d.turns[i]});
        }
        for (const Record& r : spy.CallsOf("d3d_transform_set_rotation_x")) ExpectArgs(r, {90});
        // Every drum is moved to the same point, x 1000 and z 1200, at the height that world
        // places its drums' axis.
        for (const Record& r : spy.CallsOf("d3d_transform_add_translation")) ExpectArgs(r, {1000, d.y, 1200});
        RunTest::RunHarness::Destroy(b);
    }
}

TEST_F(WorldBackdrops, GanymedeTunnelSlidesItsOuterTubeWithScroll)
{
    CInstance* b = EffectsGame::Create(kGanymede, 0, 0);
    // Ganymede starts with _y at −420.
    EXPECT_EQ(Var(b, GameVar::_y).Real(), -420);
    // With scroll at 100 both outer tubes shift down by 100: −1600 − 100 = −1700 to 96 − 100 = −4,
    // and the copy 1600 further on runs from −100 to 1596.
    Var(b, GameVar::scroll) = 100;
    CallSpy spy(kFrameCalls, kRecordOnly);
    Event(b, EVENT_DRAW);
    ExpectArgs(spy.CallsOf("d3d_transform_add_translation").at(0), {1000, 1400, 1000});
    const std::vector<Record> tubes = spy.CallsOf("d3d_draw_cylinder");
    ASSERT_EQ(tubes.size(), 3u);
    // The inner tube stays between −1600 and 96 whatever scroll is.
    ExpectArgs(tubes[0], {-500, -500, -1600, 500, 500, 96, Texture(21), 1, 1, 0, 16});
    ExpectArgs(tubes[1], {-508, -508, -1700, 508, 508, -4, Texture(18), 1, 1, 0, 16});
    ExpectArgs(tubes[2], {-508, -508, -100, 508, 508, 1596, Texture(18), 1, 1, 0, 16});
    ExpectArgs(spy.CallsOf("d3d_draw_floor").at(0), {-1000, -1920, -1900, 2000, 2500, -1900, -1, 1, 1});
}

// --- Hegemon -------------------------------------------------------------------------------------

TEST_F(WorldBackdrops, HegemonLaysOutOctagonsAndATunnelOfBands)
{
    // Code with no instance of its own, used only to read other instances' builtins through
    // BuiltinOf.
    CGameCode g("test", nullptr, nullptr);
    // Player colour slots become 100, 200, 300 and 400, so a ring colour shows which slot it took:
    // 300 is slot 2 and 400 is slot 3.
    for (int slot = 0; slot < 4; ++slot) Global(GameVar::a_c_player).Write(slot) = 100.0 * (slot + 1);
    for (double rare : {0.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << "rare " << rare);
        // Rings left from the previous pass are destroyed, so the live rings counted next come
        // from this creation only.
        for (CInstance* r : game.h.InstancesOf(kRing)) RunTest::RunHarness::Destroy(r);
        Global(GameVar::isRareLevel) = rare;
        CInstance* b = EffectsGame::Create(kHegemon, 0, 0);
        std::vector<CInstance*> rings;
        for (CInstance* r : game.h.InstancesOf(kRing))
            if (r->IsLive()) rings.push_back(r);
        // 82 rings: the two octagons plus 80 bands.
        ASSERT_EQ(rings.size(), 82u);

        struct Octagon {
            const LinkNameRecord& id;
            double r, turn;
        };
        // The two octagons differ only in radius (256 against 192) and in turning direction.
        for (const Octagon& o : {Octagon{GameVar::centerCW, 256, -4}, Octagon{GameVar::centerCCW, 192, 4}}) {
            CInstance* ring = game.h.Find(Var(b, o.id).Int());
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(Var(ring, GameVar::r).Real(), o.r);
            EXPECT_EQ(Var(ring, GameVar::rInc).Real(), 0);
            EXPECT_EQ(Var(ring, GameVar::bones).Real(), 8);
            EXPECT_EQ(Var(ring, GameVar::angInc).Real(), o.turn);
            EXPECT_EQ(Var(ring, GameVar::angAdd).Real(), 360);
            EXPECT_EQ(Var(ring, GameVar::width).Real(), 0);
            EXPECT_EQ(Var(ring, GameVar::outline).Real(), 0);
            EXPECT_EQ(Var(ring, GameVar::colour).Real(), 300) << "slot 2 whatever the level";
            EXPECT_EQ(g.BuiltinOf(ring->i_id, GameVar::depth).Real(), 9999);
            EXPECT_NEAR(g.BuiltinOf(ring->i_id, GameVar::x).Real(), 310, 1e-3);
            EXPECT_NEAR(g.BuiltinOf(ring->i_id, GameVar::y).Real(), 350, 1e-3);
            // Removing the octagons leaves only the 80 bands in the list.
            rings.erase(std::find(rings.begin(), rings.end(), ring));
        }
        // Bands are told apart by radius, since band i is expected at r = 4 + 24i: 4, 28, 52 and
        // so on.
        std::sort(rings.begin(), rings.end(),
                  [](CInstance* a, CInstance* c) { return Var(a, GameVar::r).Real() < Var(c, GameVar::r).Real(); });
        // 16 degrees in radians, the angle between neighbouring bands around the fixed point.
        const double inc = 16 * M_PI / 180;
        for (size_t i = 0; i < rings.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "band " << i);
            CInstance* ring = rings[i];
            // Even bands turn at −4 and odd bands at +4, and each starts at i times its own turn:
            // band 3 starts at 12.
            const double turn = i % 2 ? 4 : -4;
            EXPECT_EQ(Var(ring, GameVar::r).Real(), 4 + 24.0 * double(i));
            EXPECT_EQ(Var(ring, GameVar::rInc).Real(), 4);
            EXPECT_EQ(Var(ring, GameVar::width).Real(), 108 + 2.0 * double(i));
            EXPECT_EQ(Var(ring, GameVar::widthInc).Real(), 1);
            EXPECT_EQ(Var(ring, GameVar::angInc).Real(), turn);
            EXPECT_EQ(Var(ring, GameVar::ang).Real(), double(i) * turn);
            EXPECT_EQ(Var(ring, GameVar::outline).Real(), 1);
            EXPECT_EQ(Var(ring, GameVar::colour).Real(), rare > 0.5 ? 400 : 300);
            EXPECT_EQ(g.BuiltinOf(ring->i_id, GameVar::depth).Real(), 9999);
            EXPECT_EQ(g.BuiltinOf(ring->i_id, GameVar::image_alpha).Real(), 0);
            // Band 0 on the fixed point, the others round it, 16 degrees further for each band.
            const double reach = i ? 96 : 0;
            EXPECT_NEAR(g.BuiltinOf(ring->i_id, GameVar::x).Real(), 310 + reach * std::cos(double(i) * inc), 1e-3);
            EXPECT_NEAR(g.BuiltinOf(ring->i_id, GameVar::y).Real(), 350 + reach * std::sin(double(i) * inc), 1e-3);
        }

        // Alarm 0 first one step later, then every 15 steps; its bands go on alternating.
        EXPECT_EQ(g.BuiltinOf(b->i_id, GameVar::alarm, 0).Real(), 1);
        // Each alarm-0 firing adds one band of radius 48 and width 96, turning −2 the first time
        // and +2 the second.
        for (double turn : {-2.0, 2.0}) {
            Event(b, EVENT_ALARM, 0);
            EXPECT_EQ(g.BuiltinOf(b->i_id, GameVar::alarm, 0).Real(), 15);
            CInstance* newest = nullptr;
            // The newest ring is taken to be the live ring with the highest instance id.
            for (CInstance* r : game.h.InstancesOf(kRing))
                if (r->IsLive() && (!newest || r->i_id > newest->i_id)) newest = r;
            ASSERT_NE(newest, nullptr);
            EXPECT_EQ(Var(newest, GameVar::r).Real(), 48);
            EXPECT_EQ(Var(newest, GameVar::angInc).Real(), turn);
            EXPECT_EQ(Var(newest, GameVar::width).Real(), 96);
            EXPECT_EQ(Var(newest, GameVar::colour).Real(), rare > 0.5 ? 400 : 300);
        }
        // 82 from creation plus the 2 from the alarms.
        EXPECT_EQ(game.h.InstancesOf(kRing).size(), 84u);
        RunTest::RunHarness::Destroy(b);
    }
}

TEST_F(WorldBackdrops, HegemonDrawsNothingItselfAndLeavesThePlainState)
{
    // Colour slots are filled before creation, as in the layout test.
    for (int slot = 0; slot < 4; ++slot) Global(GameVar::a_c_player).Write(slot) = 100.0 * (slot + 1);
    CInstance* b = EffectsGame::Create(kHegemon, 0, 0);
    for (double rare : {0.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << "rare " << rare);
        Global(GameVar::isRareLevel) = rare;
        CallSpy spy(kFrameCalls, kRecordOnly);
        Event(b, EVENT_DRAW);
        std::vector<std::string> want = {"draw_set_alpha_test", "draw_set_alpha_test_ref_value", "draw_set_blend_mode"};
        // On a rare level the parent's extended blend comes first, before anything else is drawn.
        if (rare > 0.5) want.insert(want.begin(), "draw_set_blend_mode_ext");  // the parent's rare-level blend
        EXPECT_EQ(spy.Names(), want);
        ExpectArgs(spy.CallsOf("draw_set_alpha_test_ref_value").at(0), {0});
        ExpectArgs(spy.CallsOf("draw_set_blend_mode").at(0), {0});
    }
}

TEST_F(WorldBackdrops, HegemonFlickerTimerAlternatesShortAndLongWaits)
{
    for (int slot = 0; slot < 4; ++slot) Global(GameVar::a_c_player).Write(slot) = 100.0 * (slot + 1);
    CInstance* b = EffectsGame::Create(kHegemon, 0, 0);
    CGameCode g("test", b, b);
    // The flicker alarm first fires 32 steps after creation, with lightning off.
    EXPECT_EQ(g.Builtin(GameVar::alarm, 1).Real(), 32);
    EXPECT_EQ(Var(b, GameVar::lightning).Real(), 0);
    for (int k = 0; k < 20; ++k) {
        const bool on = Var(b, GameVar::lightning).Real() > 0.5;
        Event(b, EVENT_ALARM, 1);
        const double wait = g.Builtin(GameVar::alarm, 1).Real();
        // A firing that turns lightning off sets a whole-number wait from 30 to 90; one that turns
        // it on sets exactly 5 steps.
        if (on) {
            EXPECT_TRUE(wait >= 30 && wait <= 90 && wait == std::floor(wait)) << wait;
        } else {
            EXPECT_EQ(wait, 5);
        }
        EXPECT_EQ(Var(b, GameVar::lightning).Real(), on ? 0 : 1);
    }
}

// --- What a rare level shows -----------------------------------------------------------------------

TEST(WorldBackdropPicture, GanymedeFloorOnARareLevelMultipliesThePictureByItself)
{
    // Opening the game at room size gives a real drawing surface, so pixels can be read back after
    // a tick.
    EffectsGame game(EffectsGame::kRoomWidth, EffectsGame::kRoomHeight);
    ASSERT_TRUE(game.gl.Ok()) << game.gl.Error();
    // A mid-grey room colour, 128 in each channel, with the room's rooms-table entry changed
    // before Start.
    game.h.game.rooms[size_t(game.testRoom)]->colour = 0x808080;
    game.Start();
    game.GotoTestRoom();
    Global(GameVar::screenConst) = 1.2;
    Global(GameVar::isRareLevel) = 1;
    EffectsGame::Create(kGanymede, 0, 0);
    game.h.Tick();
    const uint32_t centre = game.gl.Pixel(960, 540);
    // Multiplied by itself, each channel becomes 128 × 128 / 255 ≈ 64, and one unit of rounding is
    // allowed.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(centre >> (8 * channel) & 255), 64, 1) << "channel " << channel << " of " << std::hex << centre;
}

}  // namespace
