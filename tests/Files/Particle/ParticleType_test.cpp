// Particle types: the type table, the setters, the random ranges and the
// colour and alpha rules over a particle's life.

#include <set>

#include "Files/Code/Colour.h"
#include "particle_test_support.h"

namespace {

using ParticleTypes = ParticleTest;

// Tests particle types: ids come from the lowest free slot, setters on missing ids do nothing, and
// ParticleType_Clear restores the defaults. ParticleType_AlphaAt and ParticleType_ColourAt give
// alpha and colour at an age within a life, blending start, middle and end, and some colour modes
// return the particle's stored colour instead. Particles made on the ParticleTest fixture show how
// random ranges are drawn and how living particles follow, or ignore, later changes to their type.
TEST_F(ParticleTypes, IdsAreReusedAndTheTableGrowsByOne)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    ParticleType_Destroy(0);
    EXPECT_FALSE(ParticleType_Exists(0));
    EXPECT_TRUE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 0);
    // Id 0 was refilled, so the next new id extends the table to 3.
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_TableLength(), 3);
    // -1 and 3 lie outside the table of three; setters and destroy ignore them.
    for (int32_t bad : {-1, 3}) {
        EXPECT_FALSE(ParticleType_Exists(bad));
        ParticleType_Size(bad, 1, 2, 3, 4);  // nothing, no fault
        ParticleType_Destroy(bad);
    }
}

TEST_F(ParticleTypes, NewTypesHoldTheDefaultsAndClearRestoresThem)
{
    int32_t t = ParticleType_Create();
    ParticleType_Color3(t, 1, 2, 3);
    ParticleType_Gravity(t, 5, 90);
    ParticleType_Life(t, 1, 2);
    // Clear undoes the colour, gravity and life settings, returning to the values below.
    ParticleType_Clear(t);
    const CParticleType* p = ParticleType_Get(t);
    EXPECT_EQ(p->m_sprite, -1);
    EXPECT_TRUE(p->m_animate);
    EXPECT_EQ(p->m_lifeMin, 100);
    EXPECT_EQ(p->m_gravityDirection, 270);
    EXPECT_EQ(p->m_gravityAmount, 0);
    EXPECT_EQ(p->m_colourMode, 0);
    EXPECT_EQ(p->m_colour[0], 0xFFFFFFu);
    EXPECT_EQ(p->m_colour[2], 0xFFFFFFu);
    EXPECT_EQ(p->m_colour[3], 0u);
    EXPECT_EQ(p->m_alphaMiddle, 1);
}

TEST_F(ParticleTypes, ShapeClearsTheSpriteAndSpriteKeepsTheShape)
{
    int32_t t = ParticleType_Create();
    ParticleType_Shape(t, 5);
    // Sprite stores its flags without touching the shape.
    ParticleType_Sprite(t, 3, false, true, true);
    const CParticleType* p = ParticleType_Get(t);
    EXPECT_EQ(p->m_sprite, 3);
    EXPECT_EQ(p->m_shape, 5);
    EXPECT_FALSE(p->m_animate);
    EXPECT_TRUE(p->m_stretch);
    // Shape drops the sprite back to -1.
    ParticleType_Shape(t, 7);
    EXPECT_EQ(p->m_sprite, -1);
    ParticleType_Sprite(t, -1, true, false, false);
    EXPECT_EQ(p->m_shape, 7);
}

TEST_F(ParticleTypes, ColourSettersWriteOnlyTheirParameters)
{
    int32_t t = ParticleType_Create();
    const CParticleType* p = ParticleType_Get(t);
    ParticleType_ColorRGB(t, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(p->m_colourMode, 3);
    // Color2 writes only the first two slots; slots 2 to 5 keep the RGB values.
    ParticleType_Color2(t, 10, 20);
    EXPECT_EQ(p->m_colourMode, 1);
    const uint32_t expected[6] = {10, 20, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->m_colour[i], expected[i]) << i;
    ParticleType_ColorHSV(t, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(p->m_colourMode, 4);
    // Mix writes two slots, so slot 2 keeps 9 from the HSV call.
    ParticleType_ColorMix(t, 1, 2);
    EXPECT_EQ(p->m_colourMode, 5);
    EXPECT_EQ(p->m_colour[2], 9u);
    ParticleType_Alpha2(t, 1, 0);
    // Alpha2 puts the middle halfway: (1 + 0) / 2.
    EXPECT_FLOAT_EQ(p->m_alphaMiddle, 0.5f);
    ParticleType_Alpha1(t, 0.3f);
    // Alpha1 sets the end value as well.
    EXPECT_FLOAT_EQ(p->m_alphaEnd, 0.3f);
}

TEST_F(ParticleTypes, RangesGiveTheirMinimumWhenEmptyOrReversed)
{
    MakeSystemAndType();
    // The reversed size range 0.4 to 0.3 gives 0.4 every time; life 10 to 15 yields 10 to 14, the
    // upper bound excluded.
    ParticleType_Size(type, 0.4f, 0.3f, 0, 0);
    ParticleType_Life(type, 10, 15);
    ParticleSystem_CreateParticles(system, 0, 0, type, 500);
    std::set<int32_t> lives;
    for (int32_t i = 0; i < 500; ++i) {
        EXPECT_FLOAT_EQ(Particle(i).size, 0.4f);
        lives.insert(Particle(i).life);
    }
    EXPECT_EQ(lives, (std::set<int32_t>{10, 11, 12, 13, 14}));
    ParticleType_Life(type, 20, 20);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(Particle(500).life, 20);
}

TEST_F(ParticleTypes, AlphaRunsThroughStartMiddleAndEnd)
{
    int32_t t = ParticleType_Create();
    ParticleType_Alpha2(t, 1, 0);
    const CParticleType* p = ParticleType_Get(t);
    // Linear from start to middle at half life, then to end: age 25 of 100 is halfway from 1 to
    // 0.5, giving 0.75. A life of 0 returns 0.5, the middle value here.
    const struct {
        int32_t age, life;
        float alpha;
    } cases[] = {{0, 100, 1}, {25, 100, 0.75f}, {50, 100, 0.5f}, {75, 100, 0.25f}, {100, 100, 0}, {5, 0, 0.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ParticleType_AlphaAt(p, c.age, c.life), c.alpha) << c.age;
    // Not clamped.
    ParticleType_Alpha3(t, 2, 2, 2);
    // Alpha 2 throughout returns 2; values above 1 pass through.
    EXPECT_FLOAT_EQ(ParticleType_AlphaAt(p, 10, 100), 2);
}

TEST_F(ParticleTypes, ColoursOverLifeBlendByMode)
{
    int32_t t = ParticleType_Create();
    const CParticleType* p = ParticleType_Get(t);
    // Blue 0xC8 is 200, and age 25 of 100 is half of the first half, giving 100 or 0x64.
    ParticleType_Color3(t, 0x000000, 0x0000C8, 0x00C8C8);
    EXPECT_EQ(ParticleType_ColourAt(p, 0, 100, 0), 0u);
    EXPECT_EQ(ParticleType_ColourAt(p, 25, 100, 0), 0x000064u) << "halfway from start to middle";
    EXPECT_EQ(ParticleType_ColourAt(p, 75, 100, 0), 0x0064C8u) << "halfway from middle to end";
    // Ages past the life stay at the end colour.
    EXPECT_EQ(ParticleType_ColourAt(p, 300, 100, 0), 0x00C8C8u);
    ParticleType_Color2(t, 0x000000, 0x0000C8);
    EXPECT_EQ(ParticleType_ColourAt(p, 50, 100, 0), 0x000064u);
    EXPECT_EQ(ParticleType_ColourAt(p, 200, 100, 0), 0x0000C8u);
    // Modes 0 and 3 to 5 keep the colour after birth.
    ParticleType_Color1(t, 0x123456);
    // After age 0 these modes return the colour passed in, here 42; at age 0 they return the
    // type's own colour.
    EXPECT_EQ(ParticleType_ColourAt(p, 5, 100, 42), 42u);
    EXPECT_EQ(ParticleType_ColourAt(p, 0, 100, 42), 0x123456u);
    ParticleType_ColorRGB(t, 299, 300, 7, 7, 0, 0);
    EXPECT_EQ(ParticleType_ColourAt(p, 0, 100, 0), 0x00072Bu) << "red 299 keeps its low byte, 43";
    EXPECT_EQ(ParticleType_ColourAt(p, 9, 100, 77), 77u);
    ParticleType_ColorHSV(t, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(ParticleType_ColourAt(p, 0, 100, 0), uint32_t(HSV_ToColour(HSV_Make(0, 255, 255))));
    ParticleType_ColorMix(t, 0x000000, 0x0000FF);
    uint32_t mixed = ParticleType_ColourAt(p, 0, 100, 0);
    // Mixing black and blue can only set the blue byte.
    EXPECT_EQ(mixed & 0xFFFF00u, 0u);
}

TEST_F(ParticleTypes, LivingParticlesFollowTheirTypesLifeColoursButKeepTheirBirthColours)
{
    MakeSystemAndType();
    ParticleType_Color2(type, 0x000000, 0x0000C8);
    ParticleType_Life(type, 10, 10);
    int32_t fixed = ParticleType_Create();
    ParticleType_ColorRGB(fixed, 10, 10, 20, 20, 30, 30);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleSystem_CreateParticles(system, 0, 0, fixed, 1);
    ParticleSystem_Update(system);
    // After one update of a life of 10, the colour is 1/10 of the way from black to 0xC8.
    EXPECT_EQ(Particle(0).colour, uint32_t(Colour_Merge(0, 0xC8, 0.1f)));
    ParticleType_Color2(type, 0x000000, 0x00C800);  // a new end colour: at once
    ParticleType_ColorRGB(fixed, 0, 0, 0, 0, 0, 0);  // new ranges: not for the living
    ParticleSystem_Update(system);
    // The changed end colour applies at the next update, now 2/10 of the way.
    EXPECT_EQ(Particle(0).colour, uint32_t(Colour_Merge(0, 0xC800, 0.2f)));
    // The birth colour from the RGB ranges 10, 20, 30 packs as 0x1E140A, red in the low byte, and
    // stays after the ranges change.
    EXPECT_EQ(Particle(1).colour, 0x1E140Au);
}

TEST_F(ParticleTypes, ParticlesOfADestroyedTypeAgeInPlaceUntilTheIdIsReused)
{
    MakeSystemAndType();
    ParticleType_Speed(type, 3, 3, 0, 0);
    ParticleType_Life(type, 5, 5);
    ParticleType_Step(type, 1, ParticleType_Create());
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleType_Destroy(type);
    // With its type gone the particle only ages: no motion and no step spawn.
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 1) << "nothing spawned";
    EXPECT_EQ(Particle(0).x, 0) << "not moved";
    EXPECT_EQ(Particle(0).age, 1);
    // A new type on the id takes the particle over.
    EXPECT_EQ(ParticleType_Create(), type);
    ParticleType_Speed(type, 0, 0, 0, 0);
    // The new type's zero speed does not reach the living particle, which keeps its own speed.
    ParticleType_Gravity(type, 2, 0);
    ParticleSystem_Update(system);
    EXPECT_FLOAT_EQ(Particle(0).x, 5) << "speed 3 kept, then gravity 2 to the right";
    ParticleType_Destroy(type);
    // Ages reach 3, 4 and 5; at life 5 the particle is removed even without a type.
    for (int i = 0; i < 3; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

}  // namespace
