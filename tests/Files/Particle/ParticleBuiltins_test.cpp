// The part_* and effect_* built-ins: the 61 names with their argument
// counts, the aliases, and how arguments are read.

#include <string>

#include "Files/Code/Code_Function.h"
#include "particle_test_support.h"
#include "tests/Files/Function/game_test_support.h"

namespace {

// Empties the function table and registers only the particle functions, so Code_Function_Count
// counts exactly these. Teardown empties the table again.
class ParticleBuiltins : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        Code_Function_Free();
        InitParticleFunctions();
    }
    void TearDown() override
    {
        Code_Function_Free();
        ParticleTest::TearDown();
    }
    // Calls the named built-in with no self or other instance and returns its result as a real.
    // Setters are called the same way and their result is ignored.
    static double Ask(const char* name, std::initializer_list<GameTest::GArg> args = {})
    {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, name, args);
        return r.Real();
    }
};

TEST_F(ParticleBuiltins, SixtyOneNamesWithTheirArgumentCounts)
{
    const struct {
        const char* name;
        int argc;
    } names[] = {
        {"part_type_create", 0}, {"part_type_destroy", 1}, {"part_type_exists", 1}, {"part_type_clear", 1},
        {"part_type_shape", 2}, {"part_type_sprite", 5}, {"part_type_size", 5}, {"part_type_scale", 3},
        {"part_type_life", 3}, {"part_type_step", 3}, {"part_type_death", 3}, {"part_type_speed", 5},
        {"part_type_direction", 5}, {"part_type_orientation", 6}, {"part_type_gravity", 3},
        {"part_type_color1", 2}, {"part_type_colour1", 2}, {"part_type_color2", 3}, {"part_type_colour2", 3},
        {"part_type_color3", 4}, {"part_type_color", 4}, {"part_type_colour3", 4}, {"part_type_colour", 4},
        {"part_type_color_rgb", 7}, {"part_type_colour_rgb", 7}, {"part_type_color_hsv", 7},
        {"part_type_colour_hsv", 7}, {"part_type_color_mix", 3}, {"part_type_colour_mix", 3},
        {"part_type_alpha1", 2}, {"part_type_alpha2", 3}, {"part_type_alpha3", 4}, {"part_type_alpha", 4},
        {"part_type_blend", 2}, {"part_system_create", 0}, {"part_system_destroy", 1},
        {"part_system_exists", 1}, {"part_system_clear", 1}, {"part_system_draw_order", 2},
        {"part_system_depth", 2}, {"part_system_position", 3}, {"part_system_automatic_update", 2},
        {"part_system_automatic_draw", 2}, {"part_system_update", 1}, {"part_system_drawit", 1},
        {"part_particles_create", 5}, {"part_particles_create_color", 6}, {"part_particles_create_colour", 6},
        {"part_particles_clear", 1}, {"part_particles_count", 1}, {"part_emitter_create", 1},
        {"part_emitter_destroy", 2}, {"part_emitter_destroy_all", 1}, {"part_emitter_exists", 2},
        {"part_emitter_clear", 2}, {"part_emitter_region", 8}, {"part_emitter_burst", 4},
        {"part_emitter_stream", 4}, {"effect_create_below", 5}, {"effect_create_above", 5}, {"effect_clear", 0},
    };
    // The table must hold 61 entries and the registry must have exactly 61 routines. Aliases
    // therefore count as separate names.
    EXPECT_EQ(std::size(names), 61u);
    EXPECT_EQ(Code_Function_Count(), 61);
    for (const auto& n : names) {
        // -2 is no valid count, so a Routine call that fails to write argc cannot pass by
        // accident.
        int argc = -2;
        EXPECT_NE(GameTest::Routine(n.name, &argc), nullptr) << n.name;
        EXPECT_EQ(argc, n.argc) << n.name;
    }
    // Aliases share one routine; part_type_color is the three-colour setter, not the one-colour
    // one.
    EXPECT_EQ(GameTest::Routine("part_type_color"), GameTest::Routine("part_type_colour3"));
    EXPECT_EQ(GameTest::Routine("part_type_alpha"), GameTest::Routine("part_type_alpha3"));
    EXPECT_NE(GameTest::Routine("part_type_color"), GameTest::Routine("part_type_color1"));
}

TEST_F(ParticleBuiltins, TypesThroughTheirSetters)
{
    const double t = Ask("part_type_create");
    EXPECT_EQ(Ask("part_type_exists", {t}), 1);
    // Four arguments set three colours, giving colour mode 2 with the last colour, 3, in
    // m_colour[2].
    Ask("part_type_color", {t, 1, 2, 3});
    const CParticleType* p = ParticleType_Get(int32_t(t));
    EXPECT_EQ(p->m_colourMode, 2) << "the three-colour setter";
    EXPECT_EQ(p->m_colour[2], 3u);
    Ask("part_type_alpha", {t, 1, 0.5, 0});
    EXPECT_FLOAT_EQ(p->m_alphaMiddle, 0.5f);
    // The last argument, 0.6, counts as true. The draw-order check below shows that 0.5 does not.
    Ask("part_type_orientation", {t, 1, 2, 3, 4, 0.6});
    EXPECT_TRUE(p->m_angleRelative);
    EXPECT_EQ(p->m_angleWiggle, 4);
    // Arguments are sprite 3, then animate 0.4 (read as false), stretch 0.6 (read as true), then
    // 1.
    Ask("part_type_sprite", {t, 3, 0.4, 0.6, 1});
    EXPECT_FALSE(p->m_animate);
    EXPECT_TRUE(p->m_stretch);
    // Life bounds are truncated, not rounded: 7.9 gives 7 and 9.2 gives 9.
    Ask("part_type_life", {t, 7.9, 9.2});
    EXPECT_EQ(p->m_lifeMin, 7);
    EXPECT_EQ(p->m_lifeMax, 9);
    // After destroy, the same index no longer exists.
    Ask("part_type_destroy", {t});
    EXPECT_EQ(Ask("part_type_exists", {t}), 0);
}

TEST_F(ParticleBuiltins, SystemsEmittersAndParticles)
{
    const double s = Ask("part_system_create");
    const double t = Ask("part_type_create");
    Ask("part_system_automatic_update", {s, 0});
    // Three particles at (1, 2) are created with automatic update switched off.
    Ask("part_particles_create", {s, 1, 2, t, 3});
    EXPECT_EQ(Ask("part_particles_count", {s}), 3);
    // An explicit update still ages the first particle from 0 to 1.
    Ask("part_system_update", {s});
    EXPECT_EQ(ParticleSystem_Get(int32_t(s))->m_pParticles[0].age, 1) << "updated although not automatic";
    Ask("part_system_draw_order", {s, 0.5});
    EXPECT_FALSE(ParticleSystem_Get(int32_t(s))->m_drawOldToNew) << "0.5 is not above 0.5";
    const double e = Ask("part_emitter_create", {s});
    EXPECT_EQ(Ask("part_emitter_exists", {s, e}), 1);
    // Sets the emitter's region to x 0 to 10 and y 0 to 10.
    Ask("part_emitter_region", {s, e, 0, 10, 0, 10, 1, 0});
    // A burst of 4 brings the count from 3 to 7.
    Ask("part_emitter_burst", {s, e, t, 4});
    EXPECT_EQ(Ask("part_particles_count", {s}), 7);
    // The coloured particle takes the next free slot, index 7, and carries colour 0xFF.
    Ask("part_particles_create_colour", {s, 0, 0, t, 0xFF, 1});
    EXPECT_EQ(ParticleSystem_Get(int32_t(s))->m_pParticles[7].colour, 0xFFu);
    // Once the system is destroyed, its emitters are gone as well. Creating an emitter gives -1
    // and the count reads 0.
    Ask("part_system_destroy", {s});
    EXPECT_EQ(Ask("part_emitter_create", {s}), -1);
    EXPECT_EQ(Ask("part_particles_count", {s}), 0);
    EXPECT_EQ(Ask("part_emitter_exists", {s, e}), 0);
    EXPECT_EQ(Ask("part_system_exists", {s}), 0);
}

TEST_F(ParticleBuiltins, EffectsAndTheirClear)
{
    // Effect 0 above gives 21 particles in the above system. Effect 1 below gives 1 in the below
    // system.
    Ask("effect_create_above", {0, 10, 10, 1, 0xFF});
    Ask("effect_create_below", {1, 10, 10, 1, 0xFF});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 21);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 1);
    // One call empties both effect systems.
    Ask("effect_clear");
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
}

}  // namespace
