// The arena's floor tiles: rising into place, the brightness pulse, the kick
// of a ring, breaking up or falling when their piece goes, the shake of a
// falling node's tile late in a round, and the wave drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Files/Run/Run_Collision.h"
#include "tests/game/effects/effects_test_support.h"

namespace {

using EffectsTest::EffectsGame;
using EffectsTest::Global;
using EffectsTest::Var;

// Object indices passed to EffectsGame::Create; the debris and ring indices are also used to count
// live instances after a tick.
constexpr int32_t kBlock = 13, kCharacter = 8, kWinner = 30, kTile = 38, kDebris = 39, kRing = 42, kRing2 = 43;
constexpr int32_t kSpaceStationTileset = 106;

// The game in the test room with the space-station tileset made in the menu
// room as the level's tileset (floor sprite 81).
class FloorTiles : public testing::Test {
protected:
    // Start runs before the tileset is created, and the tileset's id is stored in the global
    // tileSet before GotoTestRoom, so tiles created later take their floor sprite from it; FX_WAVE
    // is cleared so only the wave test turns the wave drawing on.
    void SetUp() override
    {
        game.Start();
        CInstance* tileset = EffectsGame::Create(kSpaceStationTileset, 0, 0);
        ASSERT_NE(tileset, nullptr);
        Global(GameVar::tileSet) = tileset->i_id;
        Global(GameVar::FX_WAVE) = 0;
        game.GotoTestRoom();
    }

    // An arena block with its sprite (the block's own create event gives it
    // one once the arena is built; until then the test does).
    static CInstance* Block(double x, double y)
    {
        CInstance* b = EffectsGame::Create(kBlock, x, y);
        // The sprite is only set when the create event left none (a negative index), so a sprite
        // the game already gave is kept.
        if (b && b->i_spriteindex < 0) {
            // The block is both self and other of this code context, so SetBuiltin writes the
            // block's own sprite_index.
            CGameCode g("block", b, b);
            g.SetBuiltin(GameVar::sprite_index, 89);
        }
        return b;
    }
    // Reads any instance variable as a real for the comparisons below.
    static double Get(CInstance* i, const LinkNameRecord& var) { return Var(i, var).Real(); }

    EffectsGame game;
};

TEST_F(FloorTiles, ATileRisesFromBelowToItsRestHeightAndBreathes)
{
    ASSERT_NE(Block(480, 384), nullptr);
    CInstance* tile = EffectsGame::Create(kTile, 480, 384);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->i_spriteindex, 81) << "the tileset's floor";
    // The tile is created 96 pixels below the block it sits on: 384 + 96 = 480.
    EXPECT_EQ(Get(tile, GameVar::m_y), 384 + 96);
    // The rest height is a whole number at most 8 pixels below the block's y.
    const double target = Get(tile, GameVar::target_y);
    EXPECT_TRUE(target >= 384 && target <= 392 && target == std::trunc(target)) << target;
    const double speed = Get(tile, GameVar::m_vspeed);
    EXPECT_TRUE(speed >= 2 && speed <= 7 && speed == std::trunc(speed)) << speed;
    // Depth 1080 − y gives 696 here; since smaller depth draws on top in GameMaker, tiles lower on
    // screen cover those above them.
    EXPECT_EQ(tile->i_depth, 1080 - 384);
    EXPECT_EQ(tile->i_imagespeed, 0);
    // wave is a phase in [0, 1); the wave test shows it wraps back to 0 at 1.
    const double wave = Get(tile, GameVar::wave);
    EXPECT_TRUE(wave >= 0 && wave < 1) << wave;

    // Each tick the tile's blend must be a grey: the packed colour has red in the low byte, green
    // in the next and blue in the third, and all three must match.
    std::set<uint32_t> greys;
    double previous = Get(tile, GameVar::m_y);
    bool rose = false;
    for (int step = 1; step <= 400; ++step) {
        game.h.Tick();
        const uint32_t blend = tile->i_imageblend;
        const uint32_t r = blend & 0xFF, g = (blend >> 8) & 0xFF, b = (blend >> 16) & 0xFF;
        ASSERT_TRUE(r == g && g == b) << std::hex << blend;
        // The grey stays within 96 ± 8, the range of the pulse.
        ASSERT_TRUE(r >= 88 && r <= 104) << r << " in step " << step;
        greys.insert(r);
        const double my = Get(tile, GameVar::m_y);
        // Any step that lowers m_y counts as rising, since screen y grows downwards.
        rose |= my < previous;
        previous = my;
    }
    EXPECT_TRUE(rose);
    EXPECT_NEAR(Get(tile, GameVar::m_y), target, 0.01) << "at rest at its target";
    EXPECT_EQ(Get(tile, GameVar::m_vspeed), 0);
    // 96 + 8 sin t cut towards zero: 88 near the trough, 103 near the crest.
    EXPECT_TRUE(greys.count(88) && greys.count(103)) << "a full pulse swings eight levels each way";
}

TEST_F(FloorTiles, EachRingThatMeetsATileKicksItDown)
{
    ASSERT_NE(Block(480, 384), nullptr);
    CInstance* near = EffectsGame::Create(kTile, 480, 384);
    CInstance* far = EffectsGame::Create(kTile, 1440, 864);
    ASSERT_TRUE(near && far);
    game.h.Tick(300);  // both at rest (the far one has no piece: it breaks up)
    // Checking that the tile is at rest first makes the 9 below come only from the rings.
    const double before = Get(near, GameVar::m_vspeed);
    ASSERT_EQ(before, 0);
    // Two rings where a character died next to the tile, and one of each
    // kind: every one that overlaps the tile counts.
    ASSERT_NE(EffectsGame::Create(kRing, 500, 400), nullptr);
    ASSERT_NE(EffectsGame::Create(kRing, 460, 380), nullptr);
    ASSERT_NE(EffectsGame::Create(kRing2, 480, 384), nullptr);
    // This ring is far from the tile, so it must add nothing to the kick.
    ASSERT_NE(EffectsGame::Create(kRing, 960, 200), nullptr);  // far from the tile
    // The collision handling runs on its own, without a full tick, so the kick can be read before
    // any step eases it.
    HandleCollision();
    // The three overlapping rings take the tile from 0 to 9.
    EXPECT_EQ(Get(near, GameVar::m_vspeed), 9);
    // One more tick removes every ring and starts easing the speed back down.
    game.h.Tick();
    EXPECT_TRUE(game.h.InstancesOf(kRing).empty() && game.h.InstancesOf(kRing2).empty())
        << "a ring lasts one step";
    EXPECT_LT(Get(near, GameVar::m_vspeed), 9) << "the tile eases back";
}

TEST_F(FloorTiles, ATileWithoutItsPieceBreaksUpDuringPlayAndFallsOnceThereIsAWinner)
{
    struct Case {
        bool winner;
        float vspeed;
        bool breaks;
    };
    // The three cases show a tile breaks only when it is at rest with no winner: a winner present,
    // or a tile still moving at 1.5, makes it fall instead.
    for (const Case& c : {Case{false, 0, true}, Case{true, 0, false}, Case{false, 1.5f, false}}) {
        SCOPED_TRACE(testing::Message() << "winner " << c.winner << ", vspeed " << c.vspeed);
        // Every instance but the tileset is destroyed so no block lies under the tile and no
        // winner, tile or debris from the last case carries over; one tick passes before the case
        // builds its instances.
        for (CInstance* i : game.h.Instances())
            if (i->i_objindex != kSpaceStationTileset) RunTest::RunHarness::Destroy(i);
        game.h.Tick();
        CInstance* winner = c.winner ? EffectsGame::Create(kWinner, 0, 0) : nullptr;
        CInstance* tile = EffectsGame::Create(kTile, 480, 384);
        ASSERT_NE(tile, nullptr);
        // Overwrites the rising speed the create event gave, so the case decides whether the tile
        // is moving.
        tile->i_vspeed = c.vspeed;
        const int32_t id = tile->i_id;
        // The case's speed, read back through the game variable, is the base the fall is measured
        // from.
        const double speed = Get(tile, GameVar::m_vspeed);
        game.h.Tick();
        std::vector<CInstance*> debris = game.h.InstancesOf(kDebris);
        if (c.breaks) {
            EXPECT_EQ(game.h.Find(id), nullptr) << "the tile goes";
            // A breaking tile becomes four debris pieces, one per quarter: 12 pixels either side
            // of 480 and 384 gives x 468 or 492 and y 372 or 396.
            ASSERT_EQ(debris.size(), 4u);
            std::vector<std::pair<float, float>> starts;
            for (CInstance* d : debris) starts.emplace_back(d->i_xstart, d->i_ystart);
            std::sort(starts.begin(), starts.end());
            // Sorting the start points makes the check independent of creation order.
            EXPECT_EQ(starts, (std::vector<std::pair<float, float>>{{468, 372}, {468, 396}, {492, 372}, {492, 396}}));
            continue;
        }
        EXPECT_TRUE(debris.empty());
        ASSERT_EQ(game.h.Find(id), tile);
        // One falling step adds 0.5 to the speed and takes 0.01 off alpha and both scales.
        EXPECT_NEAR(Get(tile, GameVar::m_vspeed), speed + 0.5, 1e-9);
        EXPECT_NEAR(tile->i_imagealpha, 0.99, 1e-6);
        EXPECT_NEAR(tile->i_imagescalex, 0.99, 1e-6);
        EXPECT_NEAR(tile->i_imagescaley, 0.99, 1e-6);
        game.h.Tick(150);
        ASSERT_EQ(game.h.Find(id), tile) << "falling and fading never ends the tile";
        // After 151 falling steps the speed has gained 0.5 × 151 = 75.5 and alpha, losing 0.01 a
        // step, is below 0, yet the tile is still there.
        EXPECT_NEAR(Get(tile, GameVar::m_vspeed), speed + 0.5 * 151, 1e-6);
        EXPECT_LT(tile->i_imagealpha, 0);
        if (winner) RunTest::RunHarness::Destroy(winner);
    }
}

TEST_F(FloorTiles, DebrisFliesApartAndFadesOutInAHundredSteps)
{
    CInstance* piece = EffectsGame::Create(kDebris, 480, 384);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->i_spriteindex, 81) << "a tile of its own";
    // The launch is random but whole: hspeed from −6 to 6 and vspeed from −4 to −1, so every piece
    // starts upwards.
    EXPECT_TRUE(piece->i_hspeed >= -6 && piece->i_hspeed <= 6 && piece->i_hspeed == std::trunc(piece->i_hspeed));
    EXPECT_TRUE(piece->i_vspeed >= -4 && piece->i_vspeed <= -1 && piece->i_vspeed == std::trunc(piece->i_vspeed));
    const float vspeed = piece->i_vspeed;
    const int32_t id = piece->i_id;
    game.h.Tick();
    // A single step adds 24 to vspeed and takes 0.01 off alpha.
    EXPECT_FLOAT_EQ(piece->i_vspeed, vspeed + 24);
    EXPECT_NEAR(piece->i_imagealpha, 0.99, 1e-6);
    game.h.Tick(97);
    // After 98 steps alpha is about 0.02; three more steps take it past the hundredth, where 1 −
    // 100 × 0.01 reaches 0, and by then the piece is gone.
    ASSERT_EQ(game.h.Find(id), piece) << "still fading after 98 steps";
    game.h.Tick(3);
    EXPECT_EQ(game.h.Find(id), nullptr) << "gone once its alpha reached 0";
}

TEST_F(FloorTiles, AFallingNodesTileShakesOnceTwoCharactersAreLeft)
{
    ASSERT_NE(Block(480, 384), nullptr);
    CInstance* tile = EffectsGame::Create(kTile, 480, 384);
    ASSERT_NE(tile, nullptr);
    // doesFall marks this tile for the shake; with three characters it stays still and its offset
    // stays 2.
    Var(tile, GameVar::doesFall) = 1;
    std::vector<CInstance*> characters;
    for (int i = 0; i < 3; ++i) characters.push_back(EffectsGame::Create(kCharacter, 96.0 + 96 * i, 96));
    game.h.Tick(20);
    EXPECT_EQ(Get(tile, GameVar::o_y2), 0) << "three characters: no shake";
    EXPECT_EQ(Get(tile, GameVar::offset), 2);

    // Removing one character leaves two, which starts the shake on the next tick.
    RunTest::RunHarness::Destroy(characters.back());
    double previousX = 0, previousY = 0;
    bool moved = false;
    for (int step = 1; step <= 40; ++step) {
        game.h.Tick();
        const double ox = Get(tile, GameVar::o_x), oy = Get(tile, GameVar::o_y);
        // The jolt on each axis stays within half of offset, which itself grows each step.
        const double range = Get(tile, GameVar::offset) / 2;
        EXPECT_LE(std::fabs(ox), range);
        EXPECT_LE(std::fabs(oy), range);
        // A jolt of a whole pixel or more is followed by rest; a smaller one
        // counts as rest and is replaced by a new jolt.
        if (std::trunc(previousX) != 0) {
            EXPECT_EQ(ox, 0) << "back to rest after a jolt, step " << step;
        }
        if (std::trunc(previousY) != 0) {
            EXPECT_EQ(oy, 0) << "back to rest after a jolt, step " << step;
        }
        moved |= ox != 0 || oy != 0;
        previousX = ox;
        previousY = oy;
        // Once shaking, o_y2 grows 0.25 and offset 0.025 a step: after 40 steps o_y2 is 10 and
        // offset 3.
        EXPECT_NEAR(Get(tile, GameVar::o_y2), 0.25 * step, 1e-9);
        EXPECT_NEAR(Get(tile, GameVar::offset), 2 + 0.025 * step, 1e-9);
    }
    EXPECT_TRUE(moved);
    // A plain tile never shakes.
    CInstance* plain = EffectsGame::Create(kTile, 480, 384);
    game.h.Tick(5);
    EXPECT_EQ(Get(plain, GameVar::o_y2), 0);
}

TEST_F(FloorTiles, WithTheWaveEffectOnlyTheSlipNodeTilesOfSevenWorldsStayStill)
{
    Global(GameVar::FX_WAVE) = 1;
    Global(GameVar::sWave) = 0;  // the script's plain drawing: it shows as scale 1
    std::vector<std::pair<int, CInstance*>> tiles;
    // Only sprites 127 and 81 wave in this test; the other three keep their own 0.5 x scale when
    // drawn.
    for (int sprite : {127, 126, 128, 129, 81}) {
        // Each tile sits on its own block, 96 pixels apart starting at x 96.
        ASSERT_NE(Block(96.0 * tiles.size() + 96, 480), nullptr);
        CInstance* t = EffectsGame::Create(kTile, 96.0 * tiles.size() + 96, 480);
        ASSERT_NE(t, nullptr);
        t->i_spriteindex = sprite;
        // The 0.5 x scale tells the waving tiles, drawn at scale 1, apart from the still ones.
        t->i_imagescalex = 0.5f;
        tiles.emplace_back(sprite, t);
    }
    // A phase just under 1 crosses 1 in the next tick, which the last check uses to see it wrap.
    Var(tiles[0].second, GameVar::wave) = 0.9995;
    // Records the draw_sprite_ext calls made during the next tick.
    GameCalls::CallSpy spy({"draw_sprite_ext"});
    game.h.Tick();
    for (auto [sprite, tile] : tiles) {
        SCOPED_TRACE(sprite);
        const double x = tile->i_x, y = Get(tile, GameVar::m_y);
        const bool waves = sprite == 127 || sprite == 81;
        int drawn = 0;
        for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext"))
            if (r.Real(0) == sprite && r.Real(2) == x) {
                ++drawn;
                EXPECT_NEAR(r.Real(3), y, 1e-6);
                EXPECT_EQ(r.Real(4), waves ? 1 : 0.5) << "waving tiles are drawn at scale 1";
            }
        // Each tile is drawn exactly once, waving or not.
        EXPECT_EQ(drawn, 1);
    }
    EXPECT_EQ(Get(tiles[0].second, GameVar::wave), 0) << "the wave phase wraps at 1";
}

}  // namespace
