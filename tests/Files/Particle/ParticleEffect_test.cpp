// The preset effects: their two systems and 35 types, the speed factor of
// the room speed and the measured rate, and a few presets in detail.

#include <cmath>
#include <set>

#include "Files/Room/Room_Layers.h"
#include "particle_test_support.h"

namespace {

// Checks the preset effects through a fixture that makes a 200 by 100 room the current room before
// each test and unsets it before the base teardown. The first Effect_Create call builds a below
// system, an above system and 35 particle types, later calls reuse them, and after
// Particle_FreeTypes the next call builds them again. Speeds sets the room speed and the measured
// rate g_Fps, which together scale the preset speeds and size increments; the tests read the
// scaled values back through the type of the newest particles.
class ParticleEffects : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        room.m_width = 200;
        room.m_height = 100;
        // The room size matters to rain and snow: rain x stays under 200 x 1.2 and rain life is
        // 100 x 0.2 = 20.
        SetCurrentRoom(&room, 0);
    }
    void TearDown() override
    {
        // Unset while the member room is still alive, so the current room never points at a
        // destroyed object.
        SetCurrentRoom(nullptr, -1);
        ParticleTest::TearDown();
    }
    void Speeds(int32_t roomSpeed, int32_t rate)
    {
        room.m_speed = roomSpeed;
        g_Fps = rate;
    }
    const CParticleSystem* Above() { return ParticleSystem_Get(Effect_AboveSystem()); }
    const CParticleSystem* Below() { return ParticleSystem_Get(Effect_BelowSystem()); }
    CRoom room;
};

TEST_F(ParticleEffects, TheFirstEffectMakesTwoSystemsAndThirtyFiveTypes)
{
    Effect_Create(true, 12, 0, 0, 1, 0);  // no such kind: only the set-up
    ASSERT_NE(Below(), nullptr);
    ASSERT_NE(Above(), nullptr);
    EXPECT_EQ(Below()->m_depth, 100000);
    EXPECT_EQ(Above()->m_depth, -100000);
    EXPECT_EQ(ParticleType_TableLength(), 35);
    // Kind 12 makes no particles, so both systems stay empty.
    EXPECT_EQ(Below()->m_count + Above()->m_count, 0);
    // Kind -1 is unknown too; the table stays at 35, so the types are built only when missing.
    Effect_Create(false, -1, 0, 0, 1, 0);
    EXPECT_EQ(ParticleType_TableLength(), 35) << "made once";

    // After every type and system went, the next effect makes them again.
    Particle_FreeTypes();
    // Kind 1 above at size 1 adds a single particle, and the rebuilt above system gets its depth
    // again.
    Effect_Create(false, 1, 0, 0, 1, 0);
    EXPECT_EQ(ParticleType_TableLength(), 35);
    ASSERT_NE(Above(), nullptr);
    EXPECT_EQ(Above()->m_count, 1);
    EXPECT_EQ(Above()->m_depth, -100000);
}

TEST_F(ParticleEffects, InLayerModeTheSystemsTakeLayerDepths)
{
    // The layer pools are set up before the systems take layer depths; cleanup frees the types,
    // then the room's layers, then the pools.
    g_LayerMode = true;
    Layer_InitPools();
    Effect_EnsureSystems();
    EXPECT_EQ(Below()->m_depth, 50);
    EXPECT_EQ(Above()->m_depth, -15000);
    Particle_FreeTypes();
    Layer_FreeAll(&room);
    Layer_FreePools();
}

TEST_F(ParticleEffects, TheSpeedFactorFollowsTheRoomSpeedAndTheMeasuredRate)
{
    // Each case is room speed, measured rate and expected factor: 60 at 60 halves the values, 60
    // at 45 gives 30/45, 36 at 31 gives 30/36, while a room speed of 20 or 30, a rate of 30 or a
    // rate of 0 leaves the factor at 1.
    const struct {
        int32_t speed, rate;
        float f;
    } cases[] = {{30, 30, 1}, {20, 60, 1}, {60, 60, 0.5f}, {60, 45, 30.0f / 45}, {60, 30, 1}, {60, 0, 1},
                 {36, 31, 30.0f / 36}};
    for (const auto& c : cases) {
        Speeds(c.speed, c.rate);
        Effect_Create(true, 0, 0, 0, 0, 0);
        // Nothing is cleared between cases, so each explosion appends 21 particles and count - 21
        // is the first of this one; its type was rewritten by this call.
        const int32_t first = Below()->m_pParticles[Below()->m_count - 21].type;
        // At factor 0.5 the start speed 2 becomes 1 and the increment -0.1 becomes -0.05.
        EXPECT_FLOAT_EQ(ParticleType_Get(first)->m_speedMin, 2 * c.f) << c.speed << " / " << c.rate;
        EXPECT_FLOAT_EQ(ParticleType_Get(first)->m_speedIncrement, -0.1f * c.f) << c.speed << " / " << c.rate;
    }
    // Without a room: speed 0, so the factor is 1.
    SetCurrentRoom(nullptr, -1);
    g_Fps = 60;
    Effect_Create(true, 1, 0, 0, 0, 0);
    // The ring's size increment is 0.15 at factor 1, against 0.075 at 60 steps a second in the
    // ring test.
    const int32_t ring = Below()->m_pParticles[Below()->m_count - 1].type;
    EXPECT_FLOAT_EQ(ParticleType_Get(ring)->m_sizeIncrement, 0.15f);
}

TEST_F(ParticleEffects, ASmallExplosionAtThirtyStepsASecond)
{
    Speeds(30, 30);
    // A small explosion of kind 0 at size 0: twenty particles in the given colour, then one black
    // smoke particle, all in the above system.
    Effect_Create(false, 0, 50, 60, 0, 0x00FFFF);
    const CParticleSystem* s = Above();
    ASSERT_EQ(s->m_count, 21);
    std::set<int32_t> lives;
    for (int32_t i = 0; i < 20; ++i) {
        const CParticle& p = s->m_pParticles[i];
        EXPECT_EQ(p.colour, 0x00FFFFu);
        EXPECT_EQ(p.speed, 2);
        EXPECT_FLOAT_EQ(p.alpha, 0.6f);
        EXPECT_FLOAT_EQ(p.size, 0.1f);
        lives.insert(p.life);
    }
    // The twenty lives all fall in 10 to 14.
    EXPECT_GE(*lives.begin(), 10);
    EXPECT_LE(*lives.rbegin(), 14);
    const CParticle& smoke = s->m_pParticles[20];
    EXPECT_EQ(smoke.colour, 0u) << "one black particle after the twenty";
    EXPECT_EQ(smoke.life, 15);
    EXPECT_FLOAT_EQ(ParticleType_Get(smoke.type)->m_sizeIncrement, 0.1f);
    EXPECT_FLOAT_EQ(smoke.alpha, 0.8f);
    // The given colour stays through the updates (colour mode 0).
    ParticleSystem_Update(Effect_AboveSystem());
    EXPECT_EQ(s->m_pParticles[0].colour, 0x00FFFFu);
    // The first step covers 2 - 0.1 = 1.9, so the speed increment is applied before the particle
    // moves.
    EXPECT_NEAR(std::hypot(s->m_pParticles[0].x - 50, s->m_pParticles[0].y - 60), 1.9, 1e-4);
}

TEST_F(ParticleEffects, ASmallRingAtSixtyStepsASecond)
{
    Speeds(60, 60);
    std::set<int32_t> lives;
    // Two hundred rings make it near certain that every life from 20 to 23 appears; the set must
    // hold exactly these four.
    for (int i = 0; i < 200; ++i) {
        Effect_Create(true, 1, 0, 0, 0, 0);
        lives.insert(Below()->m_pParticles[Below()->m_count - 1].life);
    }
    EXPECT_EQ(lives, (std::set<int32_t>{20, 21, 22, 23}));
    const CParticle& p = Below()->m_pParticles[0];
    EXPECT_FLOAT_EQ(ParticleType_Get(p.type)->m_sizeIncrement, 0.075f);
    EXPECT_EQ(ParticleType_Get(p.type)->m_shape, 6);
}

TEST_F(ParticleEffects, SizesAndKinds)
{
    Speeds(30, 30);
    // Sizes 1, 3 and -1 are medium: 150 fireworks, all of one type.
    for (int32_t size : {1, 3, -1}) {
        Effect_Clear();
        Effect_Create(false, 3, 0, 0, size, 0);
        EXPECT_EQ(Above()->m_count, 150) << size;
    }
    const int32_t firework = Above()->m_pParticles[0].type;
    Effect_Clear();
    Effect_Create(false, 3, 0, 0, 0, 0);
    // Size 0 gives half the medium count, 75, with the same firework type.
    EXPECT_EQ(Above()->m_count, 75);
    EXPECT_EQ(Above()->m_pParticles[0].type, firework);
    Effect_Create(false, 3, 0, 0, 2, 0);
    // No clear here, so the 250 of size 2 join the 75 already present.
    EXPECT_EQ(Above()->m_count, 75 + 250);

    // Smoke: sixteen particles within 30 of the position, drawn one by one.
    Effect_Clear();
    Effect_Create(false, 4, 100, 100, 2, 0);
    ASSERT_EQ(Above()->m_count, 16);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_GE(Above()->m_pParticles[i].x, 70);
        EXPECT_LT(Above()->m_pParticles[i].x, 130);
        EXPECT_EQ(Above()->m_pParticles[i].life, 50);
    }
    // The small star's size is 0.4 every time; the large cloud's 8.
    Effect_Clear();
    Effect_Create(false, 6, 0, 0, 0, 0);
    Effect_Create(false, 9, 0, 0, 2, 0);
    // The star is made first, so index 0 is the star and index 1 the cloud.
    EXPECT_FLOAT_EQ(Above()->m_pParticles[0].size, 0.4f);
    EXPECT_FLOAT_EQ(Above()->m_pParticles[1].size, 8);
    EXPECT_EQ(Above()->m_pParticles[1].life, 100);
}

TEST_F(ParticleEffects, RainAndSnowFallFromAboveTheRoomWhereverTheyAreAsked)
{
    Speeds(30, 30);
    // Asked for at 5000, 5000, the rain still starts inside the room's widened width and 10 to 30
    // pixels above its top.
    Effect_Create(true, 10, 5000, 5000, 2, 0xFF0000);
    ASSERT_EQ(Below()->m_count, 9);
    for (int32_t i = 0; i < 9; ++i) {
        const CParticle& p = Below()->m_pParticles[i];
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 200 * 1.2f);
        EXPECT_GE(p.y, -30);
        EXPECT_LT(p.y, -10);
        EXPECT_EQ(p.life, 20) << "room height 100 x 0.2";
        EXPECT_EQ(p.direction, 260);
    }
    Effect_Clear();
    Effect_Create(true, 11, 0, 0, 0, 0);
    // Small snow makes one flake, starting no further left than -60, with life 50.
    ASSERT_EQ(Below()->m_count, 1);
    EXPECT_GE(Below()->m_pParticles[0].x, -60);
    EXPECT_EQ(Below()->m_pParticles[0].life, 50);
}

TEST_F(ParticleEffects, ClearingRemovesOnlyEffectParticles)
{
    // A user system and type show that clearing spares particles outside the two effect systems.
    int32_t mine = ParticleSystem_Create();
    int32_t type = ParticleType_Create();
    ParticleSystem_CreateParticles(mine, 0, 0, type, 3);
    Effect_Create(true, 0, 0, 0, 1, 0);
    Effect_Create(false, 1, 0, 0, 1, 0);
    Effect_Clear();
    EXPECT_EQ(Below()->m_count, 0);
    EXPECT_EQ(Above()->m_count, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(mine), 3);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    // 35 effect types plus the user type: clearing destroys neither types nor systems.
    EXPECT_EQ(ParticleType_TableLength(), 36);
}

}  // namespace
