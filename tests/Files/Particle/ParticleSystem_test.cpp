// Particle systems and emitters: creation and its random draws, the four
// phases of the update, spawning and its bound, emitters and their regions,
// and the console messages.

#include <cmath>
#include <string>

#include "Files/Code/Colour.h"
#include "Files/Debug/Debug_Profiler.h"
#include "particle_test_support.h"
#include "support/RunnerTestUtil.h"

namespace {

using ParticleSystems = ParticleTest;

// Tests particle systems and emitters on the ParticleTest fixture, whose MakeSystemAndType
// provides a system and a type and whose Particle reads a particle by index. The tests make
// particles directly or through emitters, run ParticleSystem_Update and check positions, ages,
// counts and the order of random draws; ParticleSystem_UpdateAll steps only systems marked
// automatic. Console output is caught with ConsoleCapture and counted by Occurrences, which
// restarts each search one character past the last match, so overlapping matches count too.
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ParticleSystems, SystemsTakeFreeIdsAndStartWithTheDefaults)
{
    // Ids come from the lowest free slot, so destroying 0 lets the next create take 0 again.
    EXPECT_EQ(ParticleSystem_Create(), 0);
    EXPECT_EQ(ParticleSystem_Create(), 1);
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    EXPECT_EQ(ParticleSystem_Create(), 0);
    // Every setting changed here, and the emitter, is undone by ParticleSystem_Clear, while the id
    // survives.
    ParticleSystem_Depth(0, 5);
    ParticleSystem_Position(0, 1, 2);
    ParticleSystem_DrawOrder(0, false);
    ParticleSystem_AutomaticDraw(0, false);
    ParticleSystem_AutomaticUpdate(0, false);
    ParticleEmitter_Create(0);
    ParticleSystem_Clear(0);
    const CParticleSystem* s = ParticleSystem_Get(0);
    EXPECT_TRUE(s->m_drawOldToNew);
    EXPECT_EQ(s->m_depth, 0);
    EXPECT_EQ(s->m_x, 0);
    EXPECT_TRUE(s->m_automaticUpdate);
    EXPECT_TRUE(s->m_automaticDraw);
    EXPECT_EQ(s->m_emitterCount, 0);
    EXPECT_EQ(s->m_layerElement, -1);
    // System 9 does not exist: emitter creation returns -1, the count reads 0 and no emitter is
    // found.
    EXPECT_EQ(ParticleEmitter_Create(9), -1);
    EXPECT_EQ(ParticleSystem_ParticleCount(9), 0);
    EXPECT_FALSE(ParticleEmitter_Exists(9, 0));
}

TEST_F(ParticleSystems, ANewParticleDrawsItsRandomNumbersInOrder)
{
    MakeSystemAndType();
    ParticleType_Speed(type, 1, 2, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Orientation(type, 10, 20, 0, 0, false);
    ParticleType_Life(type, 10, 20);
    ParticleType_ColorMix(type, 0x000000, 0x0000FF);
    ParticleType_Size(type, 1, 3, 0, 0);
    ParticleType_Sprite(type, -1, true, false, true);
    ParticleType_Alpha3(type, 0.7f, 0, 0);
    // Reseeding with 77 replays the generator, so the draws below must follow the order creation
    // uses: speed, direction, angle, life, colour blend, size, image offset, wiggle phase.
    Random_SetSeed(77);
    ParticleSystem_CreateParticles(system, 4, 5, type, 1);
    Random_SetSeed(77);
    const double speed = 1 + Random_Real(1), direction = 360 * Random_Real(1), angle = 10 + 10 * Random_Real(1);
    const int32_t life = int32_t(10 + 10 * Random_Real(1));
    const uint32_t colour = uint32_t(Colour_Merge(0, 0xFF, float(Random_Real(1))));
    const double size = 1 + 2 * Random_Real(1);
    const int32_t image = int32_t(Random_Int(10000)), phase = int32_t(Random_Int(100000));
    const CParticle& p = Particle(0);
    EXPECT_TRUE(p.alive);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
    EXPECT_FLOAT_EQ(p.speed, float(speed));
    EXPECT_FLOAT_EQ(p.direction, float(direction));
    EXPECT_FLOAT_EQ(p.angle, float(angle));
    EXPECT_EQ(p.life, life);
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.colour, colour);
    // Alpha takes the type's start value and uses no draw.
    EXPECT_FLOAT_EQ(p.alpha, 0.7f);
    EXPECT_FLOAT_EQ(p.size, float(size));
    EXPECT_EQ(p.imageOffset, image);
    EXPECT_EQ(p.wigglePhase, phase);
}

TEST_F(ParticleSystems, ParticlesDieInTheUpdateTheirAgeReachesTheirLife)
{
    MakeSystemAndType();
    // Each case pairs a life with the last update the particle survives: life 10 lives through 9
    // updates and dies in the 10th, while lives of 1, 0 or -5 all die in the first.
    const struct {
        int32_t life, lastAliveUpdate;
    } cases[] = {{10, 9}, {1, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        ParticleSystem_ClearParticles(system);
        ParticleType_Life(type, c.life, c.life);
        ParticleSystem_CreateParticles(system, 0, 0, type, 1);
        for (int32_t u = 1; u <= c.lastAliveUpdate; ++u) {
            ParticleSystem_Update(system);
            EXPECT_EQ(ParticleSystem_ParticleCount(system), 1) << c.life << " after update " << u;
        }
        ParticleSystem_Update(system);
        EXPECT_EQ(ParticleSystem_ParticleCount(system), 0) << c.life;
    }
}

TEST_F(ParticleSystems, DeathSpawnsAreAgedAndMovedInTheSameUpdate)
{
    MakeSystemAndType();
    int32_t b = ParticleType_Create();
    ParticleType_Life(type, 1, 1);
    ParticleType_Speed(type, 5, 5, 0, 0);
    // On death this type spawns 3 of type b.
    ParticleType_Death(type, 3, b);
    ParticleType_Speed(b, 2, 2, 0, 0);
    ParticleSystem_CreateParticles(system, 10, 20, type, 1);
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Particle(i).type, b);
        // Spawned and aged in the same update, so x is 10 + 2 = 12; the parent's speed 5 never
        // moved the spawn point.
        EXPECT_EQ(Particle(i).age, 1);
        EXPECT_FLOAT_EQ(Particle(i).x, 12) << "born where the first died, then moved";
        EXPECT_FLOAT_EQ(Particle(i).y, 20);
    }
}

TEST_F(ParticleSystems, AStepSpawnOfItsOwnTypeIsRefusedPerParticle)
{
    MakeSystemAndType();
    // The type step-spawns 2 of itself, which the update refuses.
    ParticleType_Step(type, 2, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 3);
    RunnerTest::ConsoleCapture console;
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 3);
    // One error per particle, three here, and no particle is added.
    EXPECT_EQ(Occurrences(console.Text(), "Error: a particle cannot spawn another of the same type"), 3u)
        << console.Text();
}

TEST_F(ParticleSystems, TypesThatSpawnEachOtherCannotMakeAnUpdateEndless)
{
    MakeSystemAndType();
    int32_t b = ParticleType_Create();
    // Each of the two types makes one of the other every step.
    ParticleType_Step(type, 1, b);
    ParticleType_Step(b, 1, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    const int32_t after = ParticleSystem_ParticleCount(system);
    EXPECT_EQ(after, 17) << "the chain runs on in its update for sixteen generations";
    // Generations alternate types, so neighbours always differ.
    for (int32_t i = 1; i < after; ++i) EXPECT_NE(Particle(i).type, Particle(i - 1).type);
    ParticleSystem_Update(system);
    // The generation limit holds per update only; the next update spawns again.
    EXPECT_GT(ParticleSystem_ParticleCount(system), after);

    // Branching spawns stop at the sixteenth generation, or at a million
    // spawns in one update, whichever comes first.
    ParticleSystem_ClearParticles(system);
    ParticleType_Step(type, 2, b);
    ParticleType_Step(b, 2, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    // Two per particle over sixteen generations: 1 + 2 + ... + 2^16 = 2^17 - 1 = 131071.
    EXPECT_EQ(ParticleSystem_ParticleCount(system), (1 << 17) - 1);
    ParticleSystem_ClearParticles(system);
    ParticleType_Step(type, 4, b);
    ParticleType_Step(b, 4, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    // Four per particle would pass a million long before sixteen generations, so the spawn cap
    // stops it; the last spawning particle may add up to 4 more.
    EXPECT_GE(ParticleSystem_ParticleCount(system), 1 + 1000000);
    EXPECT_LE(ParticleSystem_ParticleCount(system), 1 + 1000000 + 4);
    ParticleSystem_ClearParticles(system);
    ParticleType_Step(type, 0, 0);
    ParticleType_Step(b, 0, 0);
    ParticleType_Life(type, 1, 1);
    ParticleType_Life(b, 1, 1);
    // Death spawns with life 1 chain the same way, and the update ends with nothing alive.
    ParticleType_Death(type, 1, b);
    ParticleType_Death(b, 1, type);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(ParticleSystems, NegativeSpawnNumbersAreChances)
{
    MakeSystemAndType();
    int32_t b = ParticleType_Create();
    ParticleType_Life(b, 1000, 1000);
    ParticleType_Life(type, 1000, 1000);
    // Step -4 is a chance, not a count: from 4000 parents about 1000 spawn, roughly one in four,
    // and the bounds allow for random spread.
    ParticleType_Step(type, -4, b);
    ParticleSystem_CreateParticles(system, 0, 0, type, 4000);
    ParticleSystem_Update(system);
    const int32_t stepped = ParticleSystem_ParticleCount(system) - 4000;
    EXPECT_GT(stepped, 850);
    EXPECT_LT(stepped, 1150);

    ParticleSystem_ClearParticles(system);
    ParticleType_Step(type, 0, 0);
    ParticleType_Life(type, 1, 1);
    // Death -4 works the same way; the parents die at life 1, so only the spawns remain.
    ParticleType_Death(type, -4, b);
    ParticleSystem_CreateParticles(system, 0, 0, type, 4000);
    ParticleSystem_Update(system);
    const int32_t died = ParticleSystem_ParticleCount(system);
    EXPECT_GT(died, 850);
    EXPECT_LT(died, 1150);
}

TEST_F(ParticleSystems, GravityTurnsAndSpeedsAParticle)
{
    MakeSystemAndType();
    // From rest, gravity 0.5 at 270 sets direction 270 and speed 0.5 and moves y to 100.5, so 270
    // points to larger y.
    ParticleType_Gravity(type, 0.5f, 270);
    ParticleSystem_CreateParticles(system, 100, 100, type, 1);
    ParticleSystem_Update(system);
    EXPECT_NEAR(Particle(0).direction, 270, 1e-4);
    EXPECT_FLOAT_EQ(Particle(0).speed, 0.5f);
    EXPECT_NEAR(Particle(0).x, 100, 1e-5);
    EXPECT_FLOAT_EQ(Particle(0).y, 100.5f);

    // A speed that runs down stops and stays at 0.
    int32_t slowing = ParticleType_Create();
    ParticleType_Speed(slowing, 2.5f, 2.5f, -1, 0);
    ParticleSystem_CreateParticles(system, 0, 0, slowing, 1);
    // Increment -1 from 2.5 gives 1.5, then 0.5, then holds at 0 instead of going negative.
    const float speeds[] = {1.5f, 0.5f, 0, 0};
    for (float s : speeds) {
        ParticleSystem_Update(system);
        EXPECT_EQ(Particle(1).speed, s);
    }
    // x is 1.5 + 0.5 = 2, the speeds after each increment.
    EXPECT_FLOAT_EQ(Particle(1).x, 2);
}

TEST_F(ParticleSystems, WigglesChangeTheMotionButNotTheStoredValues)
{
    MakeSystemAndType();
    // Speed wiggle 1 and direction wiggle 30; size and orientation get plain increments for
    // comparison.
    ParticleType_Speed(type, 2, 2, 0, 1);
    ParticleType_Direction(type, 0, 0, 0, 30);
    ParticleType_Size(type, 1, 1, 0.5f, 0);
    ParticleType_Orientation(type, 10, 10, 5, 0, false);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    CParticle& p = Particle(0);
    p.wigglePhase = 1;  // age 1: p = ((1 + 3) mod 24) / 6, q = ((1 + 4) mod 20) x 0.2
    ParticleSystem_Update(system);
    EXPECT_EQ(p.speed, 2);
    EXPECT_EQ(p.direction, 0);
    // From the phases in the comment above, the direction offset is (4/6 - 1) x 30 degrees in
    // radians and the speed offset is 0; y is negated since positive directions point up the
    // screen.
    const float s = 2 + 0.0f * 1, d = (4.0f / 6 - 1) * 30 * 0.017453292f;
    EXPECT_NEAR(p.x, s * std::cos(d), 1e-5);
    EXPECT_NEAR(p.y, -s * std::sin(d), 1e-5);
    // Size 1 + 0.5 and angle 10 + 5: increments change the stored values, wiggles do not.
    EXPECT_FLOAT_EQ(p.size, 1.5f);
    EXPECT_FLOAT_EQ(p.angle, 15);
}

TEST_F(ParticleSystems, EmittersBurstInsideTheirRegions)
{
    MakeSystemAndType();
    int32_t e = ParticleEmitter_Create(system);
    EXPECT_EQ(e, 0);
    // Shape and distribution pairs over a 100 by 50 region; each point is scaled to a unit box:
    // shape 1 stays in the inscribed ellipse, 2 in the diamond, 3 on the diagonal, the rest just
    // in the box.
    const struct {
        int32_t shape, distribution;
    } cases[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {3, 0}, {3, 2}, {0, 1}};
    for (const auto& c : cases) {
        ParticleSystem_ClearParticles(system);
        ParticleEmitter_Region(system, e, 0, 100, 0, 50, c.shape, c.distribution);
        ParticleEmitter_Burst(system, e, type, 300);
        ASSERT_EQ(ParticleSystem_ParticleCount(system), 300);
        for (int32_t i = 0; i < 300; ++i) {
            const float fx = Particle(i).x / 100, fy = Particle(i).y / 50;
            EXPECT_TRUE(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1);
            if (c.shape == 1) {
                EXPECT_LE((fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f), 0.25f + 1e-6f);
            } else if (c.shape == 2) {
                EXPECT_LE(std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f), 0.5f + 1e-6f);
            } else if (c.shape == 3) {
                EXPECT_FLOAT_EQ(fx, fy) << "on the diagonal";
            }
        }
    }
    // Inverse gaussian on a rectangle: one coordinate crowds to the edges.
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_Region(system, e, 0, 100, 0, 100, 0, 2);
    ParticleEmitter_Burst(system, e, type, 2000);
    int nearEdge = 0;
    for (int32_t i = 0; i < 2000; ++i) {
        const float x = Particle(i).x, y = Particle(i).y;
        // Within 5 of any side: a uniform spread lands in that band 1 - 0.9^2 = 19 percent of the
        // time.
        if (std::fmin(std::fmin(x, 100 - x), std::fmin(y, 100 - y)) < 5) ++nearEdge;
    }
    EXPECT_GT(nearEdge, 500) << "a uniform spread puts 19 percent there, this one about 31";

    // A burst of -1 always makes one.
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_Burst(system, e, type, -1);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 1);
}

TEST_F(ParticleSystems, StreamsAddTheirParticlesAfterTheMotion)
{
    MakeSystemAndType();
    ParticleType_Speed(type, 1, 1, 0, 0);
    int32_t e = ParticleEmitter_Create(system);
    // A one-point region, so every particle starts at 5, 5.
    ParticleEmitter_Region(system, e, 5, 5, 5, 5, 0, 0);
    ParticleEmitter_Stream(system, e, type, 2);
    // The stream adds 2 after the motion step, so the new particles are unmoved and at age 0.
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 2);
    EXPECT_EQ(Particle(0).age, 0);
    EXPECT_EQ(Particle(0).x, 5);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 4);
    // The first two moved by 1 and two more were added.
    EXPECT_EQ(Particle(0).x, 6);

    // A destroyed index keeps taking stream settings but streams nothing;
    // a new emitter there starts from zero.
    ParticleEmitter_Destroy(system, e);
    EXPECT_FALSE(ParticleEmitter_Exists(system, e));
    // The settings are stored even on the destroyed slot.
    ParticleEmitter_Stream(system, e, type, 5);
    EXPECT_EQ(ParticleSystem_Get(system)->m_pEmitters[e].streamNumber, 5);
    ParticleSystem_Update(system);
    // Still 4: a destroyed emitter streams nothing.
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 4);
    // Create reuses the destroyed index and zeroes its fields.
    EXPECT_EQ(ParticleEmitter_Create(system), e);
    EXPECT_EQ(ParticleSystem_Get(system)->m_pEmitters[e].streamNumber, 0);
    EXPECT_EQ(ParticleSystem_Get(system)->m_pEmitters[e].xmax, 0);

    ParticleEmitter_Region(system, e, 1, 2, 3, 4, 1, 2);
    ParticleEmitter_Stream(system, e, type, 1);
    // Clear resets region and stream but leaves the emitter in use.
    ParticleEmitter_Clear(system, e);
    const CParticleEmitter& cleared = ParticleSystem_Get(system)->m_pEmitters[e];
    EXPECT_EQ(cleared.shape, 0);
    EXPECT_EQ(cleared.streamNumber, 0);
    EXPECT_TRUE(cleared.inUse);
    ParticleEmitter_DestroyAll(system);
    EXPECT_EQ(ParticleSystem_Get(system)->m_emitterCount, 0);
}

TEST_F(ParticleSystems, MissingSystemsTypesAndEmittersAreReported)
{
    MakeSystemAndType();
    RunnerTest::ConsoleCapture console;
    // Missing system 7, missing type 7, a missing system for the coloured variant, then a missing
    // system and a missing emitter for the stream: each reports once, in this order.
    ParticleSystem_CreateParticles(7, 0, 0, type, 1);
    ParticleSystem_CreateParticles(system, 0, 0, 7, 1);
    ParticleSystem_CreateParticlesColor(7, 0, 0, type, 0, 1);
    ParticleEmitter_Stream(7, 0, type, 1);
    ParticleEmitter_Stream(system, 0, type, 1);
    EXPECT_EQ(console.Text(),
              "part_particles_create :: particle system does not exist!"
              "part_particles_create :: particle type does not exist!"
              "part_particles_create :: particle system does not exist!"
              "part_emitter_stream :: particle system does not exist!"
              "part_emitter_stream :: specified emitter does not exist");
    // A burst of a missing type says so once per particle.
    console.Clear();
    int32_t e = ParticleEmitter_Create(system);
    // The type is checked per particle, so 3 particles give 3 messages and none is made.
    ParticleEmitter_Burst(system, e, 7, 3);
    EXPECT_EQ(Occurrences(console.Text(), "particle type does not exist!"), 3u);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(ParticleSystems, ColouredParticlesKeepTheirColourUnlessTheModeBlends)
{
    MakeSystemAndType();
    int32_t blended = ParticleType_Create();
    ParticleType_Color2(blended, 0x0000FF, 0x0000FF);
    // Both types get the given green at creation.
    ParticleSystem_CreateParticlesColor(system, 0, 0, type, 0x00FF00, 2);
    ParticleSystem_CreateParticlesColor(system, 0, 0, blended, 0x00FF00, 1);
    EXPECT_EQ(Particle(2).colour, 0x00FF00u);
    // The plain type keeps mode 0, so its colour stays; the blended one has mode 1 and takes its
    // life colour, blue at both ends.
    ParticleSystem_Update(system);
    EXPECT_EQ(Particle(0).colour, 0x00FF00u);
    EXPECT_EQ(Particle(1).colour, 0x00FF00u);
    EXPECT_EQ(Particle(2).colour, 0x0000FFu);
}

TEST_F(ParticleSystems, OnlyAutomaticSystemsUpdateEachStep)
{
    MakeSystemAndType();
    int32_t manual = ParticleSystem_Create();
    // Switched off, this system is skipped by ParticleSystem_UpdateAll but still steps when
    // updated by hand.
    ParticleSystem_AutomaticUpdate(manual, false);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_CreateParticles(manual, 0, 0, type, 1);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(Particle(0, system).age, 1);
    EXPECT_EQ(Particle(0, manual).age, 0);
    ParticleSystem_Update(manual);
    EXPECT_EQ(Particle(0, manual).age, 1);
}

TEST_F(ParticleSystems, ClearingAndFreeingReleaseEverything)
{
    MakeSystemAndType();
    ParticleSystem_CreateParticles(system, 0, 0, type, 250);
    // The array grows to hold all 250; clearing the particles frees it, leaving capacity 0.
    EXPECT_GE(ParticleSystem_Get(system)->m_capacity, 250);
    ParticleSystem_ClearParticles(system);
    EXPECT_EQ(ParticleSystem_Get(system)->m_capacity, 0);
    ParticleSystem_CreateParticles(system, 0, 0, type, 5);
    // Freeing the types also removes every system and empties both tables.
    Particle_FreeTypes();
    EXPECT_FALSE(ParticleType_Exists(type));
    EXPECT_FALSE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_TableLength(), 0);
    EXPECT_EQ(ParticleType_TableLength(), 0);
}

}  // namespace
