// The arena pieces through a round: border blocks that drop away, the piston
// cycle, overpass runs, nodes under overpasses, squash and spring-back,
// debris, fall nodes, and what the decided round removes.

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include "tests/game/arena/arena_test_support.h"
#include "tests/game/game_calls_support.h"

namespace {

using namespace ArenaTest;

// Object indices of the pieces counted and looked up below, beside those from the support header.
constexpr int kBlockSmall = 15, kBouncer = 16, kOverpassH = 17, kOverpassV = 18, kBouncerSide = 19;
constexpr int kBlockTop = 20, kBlockBot = 21, kSlipNode = 23;
constexpr int kFloorSmall = 39;

class ArenaPieces : public testing::Test {
protected:
    void SetUp() override { a.Start(); }
    // Stage 3 becomes `stage` (and its border `border`).
    void Stage(const char* stage, const char* border = kClosedRing)
    {
        // Overwrites entry 3 of both tables, so Stage must come before Enter for the new layout to
        // be built.
        Global(GameVar::level_list).Write(3) = stage;
        Global(GameVar::level_border).Write(3) = border;
    }
    // Scans the object's instances in order and returns the first whose x and y exactly equal the
    // ones given, or nullptr.
    CInstance* At(int object, double x, double y)
    {
        for (CInstance* i : a.Of(object))
            if (ArenaGame::Builtin(i, GameVar::x) == x && ArenaGame::Builtin(i, GameVar::y) == y) return i;
        return nullptr;
    }
    // How often the sound was played.
    static long Played(const GameCalls::CallSpy& spy, double sound)
    {
        // Counts the audio_play_sound calls whose first argument is `sound`.
        long n = 0;
        for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) n += r.Real(0) == sound ? 1 : 0;
        return n;
    }
    ArenaGame a;
};

TEST_F(ArenaPieces, CellTableBuildsItsPieces)
{
    // Row 0: * . B b = I; row 1: P o + ~ - [; the rest plain floor, slot
    // 2's start cell (o) locked in too but not slot 1's (+).
    Stage("66*.Bb=IPo+~-[************************");
    // Slots 0 and 2 are locked in. Slots 1 and 3 have only joined and get no characters.
    SetTexts(GameVar::a_players, {"LOCKED", "JOIN", "LOCKED", "JOIN"});
    a.Enter();
    struct Row {
        int object;
        size_t count;
    };
    // Nodes: 1 + 3 + 1 + 1 + 1 + 24 = 31. The ring lies one cell outside the 6 by 6 grid, giving
    // 8·4 − 4 = 28 border blocks from 672 to 1344.
    const Row rows[] = {
        {kNode, 1 + 3 + 1 + 1 + 1 + 24 + 0},  // *, b = I, P, o, [, the 24 plain cells
        {kBlock, 1 + 28},                      // B and the ring (b is its own object)
        {kBlockSmall, 1},      {kOverpassH, 1}, {kOverpassV, 1}, {kPiston, 1},  {kFallNode, 2},
        {kSlipNode, 1},        {kBouncer, 1},   {kBouncerSide, 2}, {kChar, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(a.Of(r.object).size(), r.count) << "object " << r.object;
    EXPECT_EQ(At(kBlock, 960, 768) != nullptr, true) << "B at (0, 2)";
    EXPECT_EQ(At(kNode, 960, 768), nullptr) << "no floor node under B";
    EXPECT_EQ(At(kNode, 864, 768), nullptr) << ". is a hole";
    // Slot 0's start cell is o at (1, 1); the + at (1, 2) is slot 1's (not
    // locked in: no character) and the character of slot 2 would need a
    // third start cell.
    CInstance* c0 = a.Character(0);
    ASSERT_NE(c0, nullptr);
    // o is row 1, column 1: x = 768 + 96 = 864, y = 768 + 96 = 864.
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::x), 864);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::y), 864);
    CInstance* bouncer = a.Of(kBouncer)[0];
    EXPECT_EQ(ArenaGame::Builtin(bouncer, GameVar::image_index), 0);
    for (CInstance* side : a.Of(kBouncerSide)) {
        EXPECT_EQ(CValue(Var(side, GameVar::tag)).Text(), std::string("UL"));
        // (1248, 864) is row 1, column 5, the [ cell.
        EXPECT_EQ(Var(side, GameVar::target_x).Real(), 1248) << "attached to the corner's node";
        EXPECT_EQ(Var(side, GameVar::target_y).Real(), 864);
    }
}

TEST_F(ArenaPieces, ViewAndPlayZoneFollowTheGrid)
{
    struct Row {
        const char* stage;
        double scaling, zoom2, cameraWidth, zone00, zone10, targetX;
    };
    // The three scaling options change only zoomFactor2. The seven-column stage widens the camera
    // to 768, moves the zone to 624..1488 and sets the target x to 96.
    const Row rows[] = {
        {kFourStarts, 0, 0, 672, 672, 1344, 48},
        {kFourStarts, 1, -672, 672, 672, 1344, 48},
        {kFourStarts, -1, -378, 672, 672, 1344, 48},
        {"76*o*****************************************", 0, 0, 768, 624, 1488, 96},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stage);
        Stage(r.stage);
        Global(GameVar::OPTION_SCALING) = r.scaling;
        a.Enter();
        CInstance* ctl = a.Controller();
        EXPECT_EQ(Var(ctl, GameVar::zoomFactor2).Real(), r.zoom2);
        EXPECT_EQ(Var(ctl, GameVar::camera_width).Real(), r.cameraWidth);
        EXPECT_EQ(Var(ctl, GameVar::playZone00).Real(), r.zone00);
        EXPECT_EQ(Var(ctl, GameVar::playZone10).Real(), r.zone10);
        EXPECT_EQ(Var(ctl, GameVar::camera_target_x).Real(), r.targetX);
    }
}

TEST_F(ArenaPieces, BordersOnlyForPacksWithThem)
{
    for (int pack : {0, 1, 5, 6, 8}) {
        Global(GameVar::levelPointer) = pack;
        a.Enter();
        size_t border = 0;
        for (CInstance* b : a.Of(kBlock)) border += Var(b, GameVar::isBorder).Real() == 1 ? 1 : 0;
        // Only packs 0, 6 and 8 build the 28-block ring.
        EXPECT_EQ(border, (pack == 0 || pack == 6 || pack == 8) ? 28u : 0u) << "pack " << pack;
    }
}

TEST_F(ArenaPieces, LaterStageShieldsOnlyPlayersInDanger)
{
    // On a later stage shields go only where inDanger is set. Here that is slot 1, so the single
    // shield's parent is slot 1's character.
    Global(GameVar::freshGame) = 0;
    SetArray(GameVar::inDanger, {0, 1, 0, 0});
    a.Enter();
    ASSERT_EQ(a.Of(kShield).size(), 1u);
    EXPECT_EQ(Var(a.Of(kShield)[0], GameVar::parent).Real(), ArenaGame::Builtin(a.Character(1), GameVar::id));
}

TEST_F(ArenaPieces, CrumblingBorderBlockFallsAndGoes)
{
    // Sixty-four border cells, eight to a row. The leading b is the corner at (672, 672) and is
    // the only block marked to fall.
    Stage(kFourStarts, "bBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB");
    a.Enter();
    CInstance* block = At(kBlock, 672, 672);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Var(block, GameVar::willFall).Real(), 1);
    // Alarm 0 starts between 32 and 48. falling becomes true after exactly that many steps, and
    // the block is gone 89 steps later, counting the alarm's own step.
    const double alarm = ArenaGame::Builtin(block, GameVar::alarm, 0);
    EXPECT_GE(alarm, 32);
    EXPECT_LE(alarm, 48);
    int steps = 0;
    while (!Var(block, GameVar::falling).Truth() && steps < 60) {
        a.h.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, int(alarm));
    // The alarm's step is the first falling step.
    int falling = 1;
    while (At(kBlock, 672, 672) && falling < 100) {
        a.h.Tick();
        ++falling;
    }
    EXPECT_EQ(falling, 89);
    EXPECT_EQ(a.Of(kBlockTop).size(), 1u) << "its halves fly";
    EXPECT_EQ(a.Of(kBlockBot).size(), 1u);
}

TEST_F(ArenaPieces, PistonArmsRisesHoldsAndSinks)
{
    // P is at (960, 768), right of slot 0's start, so one tap of D walks the character onto it.
    Stage("66*oP*********o************o*********o*");
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    CInstance* piston = At(kPiston, 960, 768);
    ASSERT_NE(piston, nullptr);
    // The spy is created after the countdown, so only piston sounds are counted: 36 when armed, 35
    // when the block rises, 37 when it sinks.
    GameCalls::CallSpy spy({"audio_play_sound"});
    a.Tap(kKeyD);
    for (int i = 0; i < 20 && Var(piston, GameVar::toggle).Real() == 0; ++i) a.h.Tick();
    EXPECT_EQ(Var(piston, GameVar::toggle).Real(), 1);
    EXPECT_EQ(Played(spy, 36), 1);
    a.h.Tick(10);
    EXPECT_EQ(ArenaGame::Builtin(piston, GameVar::image_speed), 0) << "waits while the character is on it";
    // Stepping off with A lets the piston run. Its raised block holds for 60 steps, and then
    // image_speed −1 plays the animation back to frame 0.
    a.Tap(kKeyA);
    int rise = 0;
    while (!At(kBlock, 960, 768) && rise < 40) {
        a.h.Tick();
        ++rise;
    }
    ASSERT_NE(At(kBlock, 960, 768), nullptr) << "the raised block";
    EXPECT_EQ(ArenaGame::Builtin(piston, GameVar::depth), -12);
    EXPECT_EQ(Played(spy, 35), 1);
    // The step that raises the block is the first of its 60.
    int hold = 1;
    while (At(kBlock, 960, 768) && hold < 100) {
        a.h.Tick();
        ++hold;
    }
    EXPECT_EQ(hold, 60);
    EXPECT_EQ(Played(spy, 37), 1);
    EXPECT_EQ(ArenaGame::Builtin(piston, GameVar::image_speed), -1);
    EXPECT_EQ(ArenaGame::Builtin(piston, GameVar::depth), 0);
    a.h.Tick(10);
    EXPECT_EQ(ArenaGame::Builtin(piston, GameVar::image_speed), 0) << "lowered again";
    EXPECT_EQ(ArenaGame::Builtin(piston, GameVar::image_index), 0);
}

TEST_F(ArenaPieces, OverpassRunsJoinAndNodesUnderThemComeForward)
{
    // A horizontal run of three on row 2, a vertical run of two in column 0.
    Stage("66*o*********o*===**I*o***I*********o*");
    a.Enter();
    // Frames and depths are checked after one step.
    a.h.Tick();
    struct Row {
        int object;
        double x, y, frame;
    };
    const Row rows[] = {
        {kOverpassH, 864, 960, 1}, {kOverpassH, 960, 960, 3}, {kOverpassH, 1056, 960, 2},
        {kOverpassV, 768, 1056, 1}, {kOverpassV, 768, 1152, 2},
    };
    for (const Row& r : rows) {
        CInstance* o = At(r.object, r.x, r.y);
        ASSERT_NE(o, nullptr) << r.x << "," << r.y;
        EXPECT_EQ(ArenaGame::Builtin(o, GameVar::image_index), r.frame) << r.x << "," << r.y;
    }
    // The node under the middle overpass moves to depth −11. The node at column 4, which has no
    // overpass, keeps depth 0.
    EXPECT_EQ(ArenaGame::Builtin(At(kNode, 960, 960), GameVar::depth), -11);
    EXPECT_EQ(ArenaGame::Builtin(At(kNode, 1152, 960), GameVar::depth), 0);
}

TEST_F(ArenaPieces, BlocksSpringBackAndDebrisGoesInTwentySteps)
{
    Stage("66*oB*********o************o*********o*");
    a.Enter();
    CInstance* block = At(kBlock, 960, 768);
    ASSERT_NE(block, nullptr);
    // The squash eases back by 0.05 a step: 1.25 reaches 1 in 5 steps and 0.7 reaches 1 in 6.
    EXPECT_EQ(Var(block, GameVar::image_xscale_mock).Real(), 1.25);
    a.h.Tick(5);
    EXPECT_NEAR(Var(block, GameVar::image_xscale_mock).Real(), 1, 1e-9);
    Var(block, GameVar::image_yscale_mock) = 0.7;
    a.h.Tick(6);
    EXPECT_NEAR(Var(block, GameVar::image_yscale_mock).Real(), 1, 1e-9);
    RunTest::RunHarness::Destroy(block);
    ASSERT_EQ(a.Of(kBlockTop).size(), 1u);
    CInstance* top = a.Of(kBlockTop)[0];
    // The destroyed block leaves a top half thrown upward at a speed between −7 and −5, and it
    // lasts 20 steps.
    const double vspeed = ArenaGame::Builtin(top, GameVar::vspeed);
    EXPECT_TRUE(vspeed >= -7 && vspeed <= -5) << vspeed;
    int life = 0;
    while (!a.Of(kBlockTop).empty() && life < 40) {
        a.h.Tick();
        ++life;
    }
    EXPECT_EQ(life, 20);
    // The floor tile under the block keeps still while the debris is over it,
    // then breaks up (no round decided yet): four small pieces around the cell.
    int extra = 0;
    while (At(kFloor, 960, 768) && extra < 10) {
        a.h.Tick();
        ++extra;
    }
    EXPECT_EQ(At(kFloor, 960, 768), nullptr);
    int pieces = 0;
    for (CInstance* small : a.Of(kFloorSmall))
        if (std::abs(ArenaGame::Builtin(small, GameVar::x) - 960) <= 24 &&
            std::abs(ArenaGame::Builtin(small, GameVar::y) - 768) <= 24)
            ++pieces;
    // Four small floor pieces within 24 pixels of the cell are the broken tile.
    EXPECT_EQ(pieces, 4);
}

TEST_F(ArenaPieces, DecidedRoundRemovesPistonsAndBouncers)
{
    // P in column 2 and [ in column 3 of row 0. Destroying slot 0 decides the round.
    Stage("66*oP[********o************o*********o*");
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    RunTest::RunHarness::Destroy(a.Character(0));
    for (int i = 0; i < 40 && a.Of(kWinner).empty(); ++i) a.h.Tick();
    ASSERT_EQ(a.Of(kWinner).size(), 1u);
    EXPECT_EQ(a.Of(kPiston).size(), 1u) << "still there in the step the display came";
    a.h.Tick();
    EXPECT_TRUE(a.Of(kPiston).empty());
    EXPECT_TRUE(a.Of(kBouncer).empty());
    // Only the piston leaves a flying half. The bouncer's two side markers are not removed.
    EXPECT_EQ(a.Of(kBlockTop).size(), 1u) << "the piston's debris; the bouncer leaves none";
    EXPECT_EQ(a.Of(kBouncerSide).size(), 2u) << "side markers stay";
}

TEST_F(ArenaPieces, FallNodesCrumbleWithTwoCharactersLeft)
{
    Stage("66*o-********o************o*********o*");
    // Three slots are locked in, and the added pad gives slot 2 the input it needs.
    SetTexts(GameVar::a_players, {"LOCKED", "LOCKED", "LOCKED", "JOIN"});
    GamePads::Add();  // slot 2's pad: a missing one would pause the match
    a.Enter();
    CInstance* node = At(kFallNode, 960, 768);
    ASSERT_NE(node, nullptr);
    a.h.Tick(3);
    // The fall node stays still while three characters live. It starts crumbling at 0.25 frames a
    // step once only two are left, and it is gone within 30 steps.
    EXPECT_EQ(ArenaGame::Builtin(node, GameVar::image_speed), 0) << "three characters";
    RunTest::RunHarness::Destroy(a.Character(2));
    a.h.Tick();
    EXPECT_EQ(ArenaGame::Builtin(node, GameVar::image_speed), 0.25);
    a.h.Tick(30);
    EXPECT_EQ(At(kFallNode, 960, 768), nullptr) << "gone after its crumble";
}

TEST_F(ArenaPieces, NodesDriftAndCycleTheirPaleColours)
{
    Stage("66*o~********o************o*********o*");
    a.Enter();
    a.h.Tick(40);
    const std::vector<CInstance*> nodes = a.Of(kNode);
    ASSERT_GE(nodes.size(), 2u);
    bool differ = false;
    for (CInstance* n : nodes) {
        const double colour = Var(n, GameVar::temp_colour).Real();
        for (int shift : {0, 8, 16}) {
            // Each of the three packed bytes of the colour must stay in the pale range 126 to 254.
            const int channel = (int(colour) >> shift) & 0xFF;
            EXPECT_TRUE(channel >= 126 && channel <= 254) << channel;
        }
        const double dx = Var(n, GameVar::xxx).Real() - ArenaGame::Builtin(n, GameVar::x);
        const double dy = Var(n, GameVar::yyy).Real() - ArenaGame::Builtin(n, GameVar::y);
        // xxx and yyy lie 2 away from x and y, on the circle dx² + dy² = 4.
        EXPECT_NEAR(dx * dx + dy * dy, 4, 1e-9) << "on a circle of radius 2";
        differ = differ || Var(n, GameVar::temp_colour).Real() != Var(nodes[0], GameVar::temp_colour).Real();
    }
    EXPECT_TRUE(differ) << "nodes cycle out of step";
    CInstance* slip = At(kSlipNode, 960, 768);
    ASSERT_NE(slip, nullptr);
    EXPECT_EQ(ArenaGame::Builtin(slip, GameVar::image_speed), 0);
}

}  // namespace
