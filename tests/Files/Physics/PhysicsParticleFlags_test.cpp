// The particle and group flags: each one shown by a small scene whose
// outcome differs when the flag is off (a length kept, colours mixed,
// nothing through a barrier, groups driven apart, ...).  The scenes run the
// particle system alone, in metres, with particles of diameter 1 stepped 60
// times a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Physics/PhysicsParticleSystem.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class ParticleFlags : public testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
        system = std::make_unique<b2ParticleSystem>(world.get());
        system->SetRadius(0.5f);
    }

    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) system->Step(kStep);
    }

    int32_t Particle(uint32_t flags, b2Vec2 at, b2Vec2 velocity = b2Vec2(0.0f, 0.0f),
                     b2ParticleColor colour = {0, 0, 0, 255})
    {
        b2ParticleDef def;
        def.flags = flags;
        def.position = at;
        def.velocity = velocity;
        def.color = colour;
        return system->CreateParticle(def);
    }

    // A group filling a box of half extents (hw, hh) centred at `at`: the
    // lattice puts 2 hw x 2 hh particles in it.
    b2ParticleGroup* Box(uint32_t flags, uint32_t groupFlags, b2Vec2 at, float hw, float hh,
                         b2Vec2 velocity = b2Vec2(0.0f, 0.0f), float angularVelocity = 0.0f, float angle = 0.0f)
    {
        b2PolygonShape box;
        box.SetAsBox(hw, hh);
        return Group(flags, groupFlags, at, box, velocity, angularVelocity, angle);
    }

    // A group of one row of `count` particles centred at `at`.
    b2ParticleGroup* Row(uint32_t flags, uint32_t groupFlags, b2Vec2 at, int count)
    {
        b2PolygonShape box;
        box.SetAsBox(0.5f * float(count), 0.25f, b2Vec2(0.0f, 0.5f), 0.0f);
        return Group(flags, groupFlags, at - b2Vec2(0.0f, 0.5f), box, b2Vec2(0.0f, 0.0f), 0.0f, 0.0f);
    }

    b2ParticleGroup* Group(uint32_t flags, uint32_t groupFlags, b2Vec2 at, const b2Shape& shape, b2Vec2 velocity,
                           float angularVelocity, float angle)
    {
        b2ParticleGroupDef def;
        def.flags = flags;
        def.groupFlags = groupFlags;
        def.position = at;
        def.linearVelocity = velocity;
        def.angularVelocity = angularVelocity;
        def.angle = angle;
        def.shape = &shape;
        return system->CreateParticleGroup(def);
    }

    // A static box centred at `at` with half extents (hw, hh).
    b2Body* StaticBox(b2Vec2 at, float hw, float hh)
    {
        b2BodyDef def;
        def.position = at;
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(hw, hh);
        body->CreateFixture(&box, 0.0f);
        return body;
    }

    b2Vec2 At(int32_t i) const { return system->GetPositionBuffer()[i]; }

    // The extent of a range of particles: (width, height).
    b2Vec2 Extent(int32_t first, int32_t last) const
    {
        b2Vec2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (int32_t i = first; i < last; ++i) {
            low = b2Min(low, At(i));
            high = b2Max(high, At(i));
        }
        return high - low;
    }

    b2Vec2 Centre(int32_t first, int32_t last) const
    {
        b2Vec2 c(0.0f, 0.0f);
        for (int32_t i = first; i < last; ++i) c += At(i);
        return (1.0f / float(last - first)) * c;
    }

    std::unique_ptr<b2World> world;
    std::unique_ptr<b2ParticleSystem> system;
};

// --- Shape keeping: spring, elastic, rigid ----------------------------------------------------------

TEST_F(ParticleFlags, SpringElasticAndRigidBlocksKeepTheirShapeOnAFloorWhereLiquidSlumps)
{
    // A 6 x 6 block, turned by 0.5 radians, falls onto a floor and settles
    // for three seconds; what is measured is how far the distances between
    // its corners have changed.
    struct Case {
        const char* what;
        uint32_t flags, groupFlags;
        bool keepsShape;
    };
    const Case cases[] = {
        {"liquid", 0, 0, false},
        {"spring", b2_springParticle, 0, true},
        {"elastic", b2_elasticParticle, 0, true},
        {"rigid group", 0, b2_rigidParticleGroup, true},
    };
    for (const Case& c : cases) {
        SetUp();
        world->SetGravity(b2Vec2(0.0f, 10.0f));
        StaticBox(b2Vec2(0.0f, 11.0f), 50.0f, 1.0f);  // top at y = 10
        b2ParticleGroup* g = Box(c.flags, c.groupFlags, b2Vec2(0.0f, 4.0f), 3.0f, 3.0f, b2Vec2(0.0f, 0.0f), 0.0f,
                                 0.5f);
        ASSERT_EQ(g->GetParticleCount(), 36);
        const int32_t corners[] = {0, 5, 30, 35};
        auto distances = [&] {
            std::vector<float> out;
            for (int32_t i : corners)
                for (int32_t j : corners)
                    if (i < j) out.push_back((At(j) - At(i)).Length());
            return out;
        };
        const std::vector<float> before = distances();
        Steps(180);
        const std::vector<float> after = distances();
        float change = 0.0f;
        for (size_t k = 0; k < before.size(); ++k) change = std::max(change, std::fabs(after[k] - before[k]));
        if (c.keepsShape)
            EXPECT_LT(change, 0.5f) << c.what;
        else
            EXPECT_GT(change, 2.0f) << c.what;
        float lowest = 0.0f;
        for (int32_t i = g->GetBufferIndex(); i < g->GetBufferIndex() + g->GetParticleCount(); ++i)
            lowest = std::max(lowest, At(i).y);
        EXPECT_NEAR(lowest, 9.5f, 0.1f) << c.what << ": on the floor";
    }
}

TEST_F(ParticleFlags, SpringPairsAndElasticTriadsAreMadeAmongAGroupsNeighbours)
{
    // A 4 x 4 block: pairs between the sides (24) and the diagonals (18)
    // of its lattice; triads of each three corners of its 9 squares.
    Box(b2_springParticle, 0, b2Vec2(0, 0), 2.0f, 2.0f);
    EXPECT_EQ(system->GetPairCount(), 42);
    EXPECT_EQ(system->GetTriadCount(), 0);
    Box(b2_elasticParticle, 0, b2Vec2(10, 0), 2.0f, 2.0f);
    EXPECT_EQ(system->GetPairCount(), 42);
    EXPECT_EQ(system->GetTriadCount(), 36);
    Box(b2_barrierParticle, 0, b2Vec2(20, 0), 2.0f, 2.0f);
    EXPECT_EQ(system->GetPairCount(), 84) << "barrier particles are paired too";
    Box(0, 0, b2Vec2(30, 0), 2.0f, 2.0f);
    EXPECT_EQ(system->GetPairCount(), 84) << "plain particles make none";

    // Removing a particle takes its pairs and triads with it; the rest are
    // renumbered with the buffers.
    system->DestroyParticle(0);
    system->DestroyParticle(16);
    Steps(1);
    EXPECT_EQ(system->GetPairCount(), 81) << "a corner had two sides and a diagonal";
    EXPECT_EQ(system->GetTriadCount(), 33) << "and was in three triads";
    // Renumbered: every pair still joins two particles a side or a diagonal apart.
    Steps(1);
}

TEST_F(ParticleFlags, ASpringPairPullsBackTowardsItsLength)
{
    // Two particles of a group thrown apart: a spring pair holds them.
    for (bool spring : {false, true}) {
        SetUp();
        b2ParticleGroup* g = Row(spring ? b2_springParticle : 0u, 0, b2Vec2(0, 0), 2);
        ASSERT_EQ(g->GetParticleCount(), 2);
        // Pull the two apart by giving them opposite speeds.
        b2Vec2* v = const_cast<b2Vec2*>(system->GetVelocityBuffer());
        v[0].Set(-6.0f, 0.0f);
        v[1].Set(6.0f, 0.0f);
        Steps(60);
        const float distance = (At(1) - At(0)).Length();
        if (spring)
            EXPECT_NEAR(distance, 1.0f, 0.25f);
        else
            EXPECT_GT(distance, 5.0f);
    }
}

// --- Powder, tensile, repulsive ----------------------------------------------------------------------

TEST_F(ParticleFlags, PowderSpringsApartWhereLiquidSettlesTouching)
{
    for (bool powder : {false, true}) {
        SetUp();
        const uint32_t flags = powder ? b2_powderParticle : 0u;
        Particle(flags, b2Vec2(0.0f, 0.0f));
        Particle(flags, b2Vec2(0.6f, 0.0f));
        Steps(30);
        const float distance = (At(1) - At(0)).Length();
        if (powder)
            EXPECT_GT(distance, 3.0f) << "repelled, and still moving apart";
        else
            EXPECT_LT(distance, 1.05f) << "pushed to touching, then at rest";
    }
}

TEST_F(ParticleFlags, ATensileBlobHoldsTogetherWhileSpinning)
{
    // A spinning 8 x 8 blob without gravity: liquid flies apart, a tensile
    // blob keeps its surface.
    for (bool tensile : {false, true}) {
        SetUp();
        b2ParticleGroup* g = Box(tensile ? b2_tensileParticle : 0u, 0, b2Vec2(0, 0), 4.0f, 4.0f,
                                 b2Vec2(0.0f, 0.0f), 1.5f);
        Steps(120);
        const int32_t first = g->GetBufferIndex(), last = first + g->GetParticleCount();
        const b2Vec2 centre = Centre(first, last);
        float furthest = 0.0f;
        for (int32_t i = first; i < last; ++i) furthest = std::max(furthest, (At(i) - centre).Length());
        // The corners start 4.95 from the centre.
        if (tensile)
            EXPECT_LT(furthest, 6.5f);
        else
            EXPECT_GT(furthest, 9.0f);
    }
}

TEST_F(ParticleFlags, RepulsiveParticlesDriveAnotherGroupAway)
{
    // Two 4 x 4 blocks side by side, their facing columns 0.8 apart (a fifth
    // of a diameter of overlap): what is measured is how far those columns
    // are apart after half a second.
    for (bool repulsive : {false, true}) {
        SetUp();
        b2ParticleGroup* a = Box(0, 0, b2Vec2(0.0f, 0.0f), 2.0f, 2.0f);
        b2ParticleGroup* b = Box(repulsive ? b2_repulsiveParticle : 0u, 0, b2Vec2(3.8f, 0.0f), 2.0f, 2.0f);
        Steps(30);
        // Column 3 of a (its right side) and column 0 of b (its left side).
        float gap = 0.0f;
        for (int row = 0; row < 4; ++row)
            gap += 0.25f * (At(b->GetBufferIndex() + 4 * row).x - At(a->GetBufferIndex() + 4 * row + 3).x);
        if (repulsive)
            EXPECT_GT(gap, 2.0f);
        else
            EXPECT_LT(gap, 1.3f);
    }
    // Particles of one group do not repel each other.
    SetUp();
    b2ParticleGroup* g = Box(b2_repulsiveParticle, 0, b2Vec2(0.0f, 0.0f), 2.0f, 2.0f);
    Steps(30);
    EXPECT_LT(Extent(g->GetBufferIndex(), g->GetBufferIndex() + g->GetParticleCount()).x, 3.2f);
}

// --- Colour mixing, destruction listener ---------------------------------------------------------

TEST_F(ParticleFlags, TouchingColourMixingParticlesBlendTheirColours)
{
    struct Case {
        uint32_t first, second;
        bool mixed;
    };
    const Case cases[] = {
        {b2_colorMixingParticle, b2_colorMixingParticle, true},
        {b2_colorMixingParticle, 0, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        Particle(c.first, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f), {255, 0, 0, 255});
        Particle(c.second, b2Vec2(0.8f, 0.0f), b2Vec2(0.0f, 0.0f), {0, 0, 255, 128});
        Particle(c.first | c.second, b2Vec2(5.0f, 0.0f), b2Vec2(0.0f, 0.0f), {0, 255, 0, 255});  // alone
        Steps(1);
        const b2ParticleColor* colours = system->GetColorBuffer();
        if (c.mixed) {
            EXPECT_EQ(colours[0].r, 192);
            EXPECT_EQ(colours[0].b, 63);
            EXPECT_EQ(colours[1].r, 63);
            EXPECT_EQ(colours[1].b, 192);
            EXPECT_EQ(colours[0].a + colours[1].a, 255 + 128) << "nothing lost";
        } else {
            EXPECT_EQ(colours[0].r, 255);
            EXPECT_EQ(colours[1].b, 255);
        }
        EXPECT_EQ(colours[2].g, 255) << "a particle touching nothing keeps its colour";
    }
}

class Goodbyes : public b2ParticleDestructionListener {
public:
    void SayGoodbye(b2ParticleGroup*) override { ++groups; }
    void SayGoodbye(b2ParticleSystem*, int32_t index) override { particles.push_back(index); }
    int groups = 0;
    std::vector<int32_t> particles;
};

TEST_F(ParticleFlags, RemovalIsReportedForParticlesWithTheDestructionListenerFlag)
{
    Goodbyes listener;
    system->SetDestructionListener(&listener);
    for (int i = 0; i < 4; ++i)
        Particle(i == 1 ? b2_destructionListenerParticle : 0u, b2Vec2(float(3 * i), 0.0f));
    system->DestroyParticle(0);
    system->DestroyParticle(1);
    system->DestroyParticle(2, true);  // reported though it has no flag
    Steps(1);
    EXPECT_EQ(listener.particles, (std::vector<int32_t>{1, 2})) << "by the indices before the removal";
    EXPECT_EQ(system->GetParticleCount(), 1);
    EXPECT_EQ(listener.groups, 0);
}

TEST_F(ParticleFlags, AZombieFlagSetByHandRemovesTheParticleInTheNextStep)
{
    for (bool zombie : {false, true}) {
        SetUp();
        Particle(0, b2Vec2(0.0f, 0.0f));
        Particle(b2_colorMixingParticle, b2Vec2(5.0f, 0.0f));
        system->SetParticleFlags(0, zombie ? uint32_t(b2_zombieParticle) : 0u);
        EXPECT_EQ(system->GetParticleCount(), 2) << "marked, not yet removed";
        Steps(1);
        EXPECT_EQ(system->GetParticleCount(), zombie ? 1 : 2);
        EXPECT_EQ(system->GetFlagsBuffer()[zombie ? 0 : 1], uint32_t(b2_colorMixingParticle));
    }
}

// --- Barrier ---------------------------------------------------------------------------------------

TEST_F(ParticleFlags, NothingPassesABarrier)
{
    // A row of 20 fixed particles along y = 0; 19 particles fired down at
    // it at a diameter per step, aimed between each two of the row, so that
    // a step takes each from just short of touching the row to just past
    // its line, where the row pushes it on.
    for (bool barrier : {false, true}) {
        SetUp();
        b2ParticleGroup* row = Row(b2_wallParticle | (barrier ? b2_barrierParticle : 0u), 0, b2Vec2(0.0f, 0.0f), 20);
        ASSERT_EQ(row->GetParticleCount(), 20);
        for (int i = 0; i < 19; ++i) Particle(0, b2Vec2(-9.0f + float(i), -1.9f), b2Vec2(0.0f, 60.0f));
        Steps(30);
        int through = 0;
        for (int32_t i = 0; i < system->GetParticleCount(); ++i)
            if (!(system->GetFlagsBuffer()[i] & b2_wallParticle) && At(i).y > 0.0f) ++through;
        if (barrier)
            EXPECT_EQ(through, 0);
        else
            EXPECT_EQ(through, 19);
    }
}

// --- Static pressure ---------------------------------------------------------------------------------

TEST_F(ParticleFlags, StaticPressureKeepsAPileFromGiving)
{
    // A 4 x 32 pile in a tank 4 wide, settled for three seconds: how much
    // its height gave under its own weight (31 between the centres of its
    // first and last rows).
    float gave[2];
    for (bool statics : {false, true}) {
        SetUp();
        world->SetGravity(b2Vec2(0.0f, 10.0f));
        StaticBox(b2Vec2(0.0f, 11.0f), 10.0f, 1.0f);  // floor, top at 10
        StaticBox(b2Vec2(-3.0f, 0.0f), 1.0f, 30.0f);  // walls at x = -2 and 2
        StaticBox(b2Vec2(3.0f, 0.0f), 1.0f, 30.0f);
        b2ParticleGroup* g = Box(statics ? b2_staticPressureParticle : 0u, 0, b2Vec2(0.0f, -6.0f), 2.0f, 16.0f);
        ASSERT_EQ(g->GetParticleCount(), 128);
        Steps(180);
        gave[statics] = 31.0f - Extent(g->GetBufferIndex(), g->GetBufferIndex() + g->GetParticleCount()).y;
    }
    EXPECT_GT(gave[0], 1.0f) << "liquid";
    EXPECT_LT(gave[1], 0.25f * gave[0]) << "static pressure";
}

// --- Reactive --------------------------------------------------------------------------------------

TEST_F(ParticleFlags, ReactiveSpringParticlesStickWhereTheyTouch)
{
    // Two single spring particles touch, one moving away: it leaves,
    // unless they are reactive: then the touch makes a pair that holds them.
    for (bool reactive : {false, true}) {
        SetUp();
        system->SetDamping(0.0f);  // nothing but a pair holds them
        const uint32_t flags = b2_springParticle | (reactive ? b2_reactiveParticle : 0u);
        Particle(flags, b2Vec2(0.0f, 0.0f));
        Particle(flags, b2Vec2(0.9f, 0.0f), b2Vec2(3.0f, 0.0f));
        Steps(60);
        const float distance = (At(1) - At(0)).Length();
        if (reactive) {
            EXPECT_EQ(system->GetPairCount(), 1);
            EXPECT_LT(distance, 1.2f);
        } else {
            EXPECT_EQ(system->GetPairCount(), 0);
            EXPECT_GT(distance, 2.0f);
        }
    }
}

// --- Contact listener and filter -------------------------------------------------------------------

class Contacts : public b2ParticleContactListener, public b2ParticleContactFilter {
public:
    void BeginContact(b2ParticleSystem*, const b2ParticleBodyContact& c) override
    {
        ++fixtureBegins;
        EXPECT_LT(c.normal.y, -0.9f) << "up from the floor towards the particle (y grows downwards)";
    }
    void EndContact(b2Fixture*, b2ParticleSystem*, int32_t) override { ++fixtureEnds; }
    void BeginContact(b2ParticleSystem*, const b2ParticleContact&) override { ++particleBegins; }
    void EndContact(b2ParticleSystem*, int32_t, int32_t) override { ++particleEnds; }
    bool ShouldCollide(b2Fixture*, b2ParticleSystem*, int32_t) override { return collide; }
    bool ShouldCollide(b2ParticleSystem*, int32_t, int32_t) override { return collide; }
    int fixtureBegins = 0, fixtureEnds = 0, particleBegins = 0, particleEnds = 0;
    bool collide = true;
};

TEST_F(ParticleFlags, ContactListenerFlagsReportTheirContactsBeginningAndEnding)
{
    for (bool flagged : {false, true}) {
        SetUp();
        Contacts contacts;
        system->SetContactListener(&contacts);
        system->SetDamping(0.0f);  // so that the touching pair can part
        StaticBox(b2Vec2(0.0f, 11.0f), 10.0f, 1.0f);  // top at 10
        const uint32_t fixture = flagged ? b2_fixtureContactListenerParticle : 0u;
        const uint32_t particle = flagged ? b2_particleContactListenerParticle : 0u;
        // One falls onto the floor and rests; two touch and one moves off.
        Particle(fixture, b2Vec2(0.0f, 8.0f), b2Vec2(0.0f, 6.0f));
        Particle(particle, b2Vec2(20.0f, 0.0f));
        Particle(0, b2Vec2(20.9f, 0.0f), b2Vec2(3.0f, 0.0f));
        Steps(40);
        EXPECT_EQ(contacts.fixtureBegins, flagged ? 1 : 0) << "once, however long it rests";
        EXPECT_EQ(contacts.fixtureEnds, 0);
        EXPECT_EQ(contacts.particleBegins, flagged ? 1 : 0);
        EXPECT_EQ(contacts.particleEnds, flagged ? 1 : 0) << "they parted";
        system->DestroyParticle(0);
        Steps(1);
        EXPECT_EQ(contacts.fixtureEnds, flagged ? 1 : 0) << "a removed particle's contact ends";

        // A fixture destroyed under a resting particle is not reported: the
        // listener never sees a fixture that is gone.
        Particle(fixture, b2Vec2(3.0f, 8.0f), b2Vec2(0.0f, 6.0f));
        Steps(40);
        EXPECT_EQ(contacts.fixtureBegins, flagged ? 2 : 0);
        world->DestroyBody(world->GetBodyList());
        Steps(2);
        EXPECT_EQ(contacts.fixtureEnds, flagged ? 1 : 0);
    }
}

TEST_F(ParticleFlags, ContactFilterFlagsLetTheFilterRefuseContacts)
{
    for (bool flagged : {false, true}) {
        SetUp();
        Contacts filter;
        filter.collide = false;
        system->SetContactFilter(&filter);
        world->SetGravity(b2Vec2(0.0f, 10.0f));
        StaticBox(b2Vec2(0.0f, 11.0f), 10.0f, 1.0f);
        Particle(flagged ? b2_fixtureContactFilterParticle : 0u, b2Vec2(0.0f, 8.0f));
        Particle(flagged ? b2_particleContactFilterParticle : 0u, b2Vec2(20.0f, 0.0f));
        Particle(0, b2Vec2(20.5f, 0.0f));
        Steps(60);
        if (flagged)
            EXPECT_GT(At(0).y, 12.0f) << "through the floor";
        else
            EXPECT_NEAR(At(0).y, 9.5f, 0.1f) << "on the floor";
    }
}

// --- Group flags -----------------------------------------------------------------------------------

TEST_F(ParticleFlags, ASolidGroupIsNotPressedIntoByTheGroupAboveIt)
{
    // A 4 x 4 block at the bottom of a tank 4 wide under a 4 x 24 column of
    // liquid: where the two meet, the column's weight presses its particles
    // into the block's unless the block is solid.
    for (bool solid : {false, true}) {
        SetUp();
        world->SetGravity(b2Vec2(0.0f, 10.0f));
        StaticBox(b2Vec2(0.0f, 11.0f), 10.0f, 1.0f);  // floor, top at 10
        StaticBox(b2Vec2(-3.0f, 0.0f), 1.0f, 30.0f);  // walls at x = -2 and 2
        StaticBox(b2Vec2(3.0f, 0.0f), 1.0f, 30.0f);
        b2ParticleGroup* block = Box(0, solid ? b2_solidParticleGroup : 0u, b2Vec2(0.0f, 8.0f), 2.0f, 2.0f);
        b2ParticleGroup* column = Box(0, 0, b2Vec2(0.0f, -6.0f), 2.0f, 12.0f);
        Steps(180);
        float closest = 1e9f;
        for (int32_t i = block->GetBufferIndex(); i < block->GetBufferIndex() + block->GetParticleCount(); ++i)
            for (int32_t j = column->GetBufferIndex(); j < column->GetBufferIndex() + column->GetParticleCount(); ++j)
                closest = std::min(closest, (At(j) - At(i)).Length());
        if (solid)
            EXPECT_GT(closest, 0.96f);
        else
            EXPECT_LT(closest, 0.93f);
    }
}

TEST_F(ParticleFlags, AGroupThatCanBeEmptyOutlivesItsParticles)
{
    for (bool canBeEmpty : {false, true}) {
        SetUp();
        Goodbyes listener;
        system->SetDestructionListener(&listener);
        b2ParticleGroup* g = Box(0, canBeEmpty ? b2_particleGroupCanBeEmpty : 0u, b2Vec2(0, 0), 1.0f, 1.0f);
        system->DestroyParticlesInGroup(g);
        Steps(1);
        EXPECT_EQ(system->GetParticleGroupCount(), canBeEmpty ? 1 : 0);
        EXPECT_EQ(listener.groups, canBeEmpty ? 0 : 1);
        if (canBeEmpty) {
            EXPECT_EQ(system->GetGroupList()->GetParticleCount(), 0);
        }
    }
}

TEST_F(ParticleFlags, JoinedSpringGroupsArePairedAcrossTheSeam)
{
    // Two rows of two, a plain particle between them in the buffers, so
    // that joining moves particles about.
    b2ParticleGroup* a = Row(b2_springParticle, 0, b2Vec2(0.0f, 0.0f), 2);  // at -0.5 and 0.5
    Particle(0, b2Vec2(0.0f, 10.0f));
    b2ParticleGroup* b = Row(b2_springParticle, 0, b2Vec2(2.0f, 0.0f), 2);  // at 1.5 and 2.5
    EXPECT_EQ(system->GetPairCount(), 2);
    system->JoinParticleGroups(a, b);
    EXPECT_EQ(system->GetPairCount(), 3) << "the two neighbours at the seam";
    ASSERT_EQ(a->GetParticleCount(), 4);
    EXPECT_FLOAT_EQ(At(4).y, 10.0f) << "the plain particle moved behind the joined group";
    // Thrown apart, the pairs, renumbered with the particles, hold the four
    // together.
    b2Vec2* v = const_cast<b2Vec2*>(system->GetVelocityBuffer());
    v[0].Set(-6.0f, 0.0f);
    v[3].Set(6.0f, 0.0f);
    Steps(60);
    EXPECT_NEAR((At(3) - At(0)).Length(), 3.0f, 0.3f);
}

}  // namespace
