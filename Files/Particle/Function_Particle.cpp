// The part_* and effect_* built-ins: each reads its arguments and forwards to
// the particle engine, which handles ids that do not exist.  Ids, kinds,
// counts, shapes, lives, colours and distributions are int32; positions,
// ranges, depths, increments, wiggles and alphas float32; flags bool.

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Particle/Particle_Main.h"

namespace {

using Args = const RValue*;

// Reads argument i as an int32. Ids, kinds, counts, shapes, lives and colours all come through
// here, so a script colour such as 0x00BBGGRR arrives as a plain integer.
inline int32_t I(Args a, int i) { return Argument_GetInt32(a, i); }
// Reads argument i as a float32. Positions, depths, ranges, increments, wiggles and alphas are
// held at single precision from this point on.
inline float F(Args a, int i) { return Argument_GetFloat(a, i); }
// Reads argument i as a bool, for flags such as animate, stretch, additive or the draw order.
inline bool B(Args a, int i) { return Argument_GetBool(a, i); }
// Every value a built-in returns is stored through RValue_SetReal as a double. The int32 ids that
// the create built-ins return widen to it exactly.
inline void Real(RValue* result, double v) { RValue_SetReal(result, v); }

// A built-in that reads N arguments (missing ones read as 0).
#define PARTICLE_BUILTIN(NAME, N, BODY)                                                     \
    void NAME(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)               \
    {                                                                                       \
        GameArgs<((N) > 0 ? (N) : 1)> args(argc, argv);                                     \
        const RValue* a = args;                                                             \
        (void)a;                                                                            \
        (void)result;                                                                       \
        BODY;                                                                               \
    }

// Each line below defines one built-in that reads N arguments and calls one engine function. The
// template size is (N > 0 ? N : 1), so the N = 0 built-ins F_TypeCreate, F_SystemCreate and
// F_EffectClear still get an argument buffer of size 1. The (void) casts keep bodies that use
// neither a nor result from raising warnings. The exists built-ins return 1.0 or 0.0. Built-ins
// with no Real call never write result.
PARTICLE_BUILTIN(F_TypeCreate, 0, Real(result, ParticleType_Create()))
PARTICLE_BUILTIN(F_TypeDestroy, 1, ParticleType_Destroy(I(a, 0)))
PARTICLE_BUILTIN(F_TypeExists, 1, Real(result, ParticleType_Exists(I(a, 0)) ? 1.0 : 0.0))
PARTICLE_BUILTIN(F_TypeClear, 1, ParticleType_Clear(I(a, 0)))
PARTICLE_BUILTIN(F_TypeShape, 2, ParticleType_Shape(I(a, 0), I(a, 1)))
PARTICLE_BUILTIN(F_TypeSprite, 5, ParticleType_Sprite(I(a, 0), I(a, 1), B(a, 2), B(a, 3), B(a, 4)))
PARTICLE_BUILTIN(F_TypeSize, 5, ParticleType_Size(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PARTICLE_BUILTIN(F_TypeScale, 3, ParticleType_Scale(I(a, 0), F(a, 1), F(a, 2)))
PARTICLE_BUILTIN(F_TypeLife, 3, ParticleType_Life(I(a, 0), I(a, 1), I(a, 2)))
PARTICLE_BUILTIN(F_TypeStep, 3, ParticleType_Step(I(a, 0), I(a, 1), I(a, 2)))
PARTICLE_BUILTIN(F_TypeDeath, 3, ParticleType_Death(I(a, 0), I(a, 1), I(a, 2)))
PARTICLE_BUILTIN(F_TypeSpeed, 5, ParticleType_Speed(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PARTICLE_BUILTIN(F_TypeDirection, 5, ParticleType_Direction(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PARTICLE_BUILTIN(F_TypeOrientation, 6,
                 ParticleType_Orientation(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), B(a, 5)))
PARTICLE_BUILTIN(F_TypeGravity, 3, ParticleType_Gravity(I(a, 0), F(a, 1), F(a, 2)))
PARTICLE_BUILTIN(F_TypeColor1, 2, ParticleType_Color1(I(a, 0), I(a, 1)))
PARTICLE_BUILTIN(F_TypeColor2, 3, ParticleType_Color2(I(a, 0), I(a, 1), I(a, 2)))
PARTICLE_BUILTIN(F_TypeColor3, 4, ParticleType_Color3(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))
PARTICLE_BUILTIN(F_TypeColorRGB, 7,
                 ParticleType_ColorRGB(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6)))
PARTICLE_BUILTIN(F_TypeColorHSV, 7,
                 ParticleType_ColorHSV(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6)))
PARTICLE_BUILTIN(F_TypeColorMix, 3, ParticleType_ColorMix(I(a, 0), I(a, 1), I(a, 2)))
PARTICLE_BUILTIN(F_TypeAlpha1, 2, ParticleType_Alpha1(I(a, 0), F(a, 1)))
PARTICLE_BUILTIN(F_TypeAlpha2, 3, ParticleType_Alpha2(I(a, 0), F(a, 1), F(a, 2)))
PARTICLE_BUILTIN(F_TypeAlpha3, 4, ParticleType_Alpha3(I(a, 0), F(a, 1), F(a, 2), F(a, 3)))
PARTICLE_BUILTIN(F_TypeBlend, 2, ParticleType_Blend(I(a, 0), B(a, 1)))

PARTICLE_BUILTIN(F_SystemCreate, 0, Real(result, ParticleSystem_Create()))
PARTICLE_BUILTIN(F_SystemDestroy, 1, ParticleSystem_Destroy(I(a, 0)))
PARTICLE_BUILTIN(F_SystemExists, 1, Real(result, ParticleSystem_Exists(I(a, 0)) ? 1.0 : 0.0))
PARTICLE_BUILTIN(F_SystemClear, 1, ParticleSystem_Clear(I(a, 0)))
PARTICLE_BUILTIN(F_SystemDrawOrder, 2, ParticleSystem_DrawOrder(I(a, 0), B(a, 1)))
PARTICLE_BUILTIN(F_SystemDepth, 2, ParticleSystem_Depth(I(a, 0), F(a, 1)))
PARTICLE_BUILTIN(F_SystemPosition, 3, ParticleSystem_Position(I(a, 0), F(a, 1), F(a, 2)))
PARTICLE_BUILTIN(F_SystemAutomaticUpdate, 2, ParticleSystem_AutomaticUpdate(I(a, 0), B(a, 1)))
PARTICLE_BUILTIN(F_SystemAutomaticDraw, 2, ParticleSystem_AutomaticDraw(I(a, 0), B(a, 1)))
PARTICLE_BUILTIN(F_SystemUpdate, 1, ParticleSystem_Update(I(a, 0)))
PARTICLE_BUILTIN(F_SystemDrawit, 1, ParticleSystem_Draw(I(a, 0)))

PARTICLE_BUILTIN(F_ParticlesCreate, 5, ParticleSystem_CreateParticles(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)))
PARTICLE_BUILTIN(F_ParticlesCreateColor, 6,
                 ParticleSystem_CreateParticlesColor(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4), I(a, 5)))
PARTICLE_BUILTIN(F_ParticlesClear, 1, ParticleSystem_ClearParticles(I(a, 0)))
PARTICLE_BUILTIN(F_ParticlesCount, 1, Real(result, ParticleSystem_ParticleCount(I(a, 0))))

PARTICLE_BUILTIN(F_EmitterCreate, 1, Real(result, ParticleEmitter_Create(I(a, 0))))
PARTICLE_BUILTIN(F_EmitterDestroy, 2, ParticleEmitter_Destroy(I(a, 0), I(a, 1)))
PARTICLE_BUILTIN(F_EmitterDestroyAll, 1, ParticleEmitter_DestroyAll(I(a, 0)))
PARTICLE_BUILTIN(F_EmitterExists, 2, Real(result, ParticleEmitter_Exists(I(a, 0), I(a, 1)) ? 1.0 : 0.0))
PARTICLE_BUILTIN(F_EmitterClear, 2, ParticleEmitter_Clear(I(a, 0), I(a, 1)))
PARTICLE_BUILTIN(F_EmitterRegion, 8,
                 ParticleEmitter_Region(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), I(a, 7)))
PARTICLE_BUILTIN(F_EmitterBurst, 4, ParticleEmitter_Burst(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))
PARTICLE_BUILTIN(F_EmitterStream, 4, ParticleEmitter_Stream(I(a, 0), I(a, 1), I(a, 2), I(a, 3)))

PARTICLE_BUILTIN(F_EffectCreateBelow, 5, Effect_Create(true, I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)))
PARTICLE_BUILTIN(F_EffectCreateAbove, 5, Effect_Create(false, I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4)))
PARTICLE_BUILTIN(F_EffectClear, 0, Effect_Clear())

#undef PARTICLE_BUILTIN

}  // namespace

// Registers each built-in under its script name. The count passed always equals the N that its
// PARTICLE_BUILTIN reads, so keep the two in step when an argument list changes. Several names
// share one function: each "colour" spelling has a "color" twin.
void InitParticleFunctions()
{
    Code_Function_Add("part_type_create", F_TypeCreate, 0);
    Code_Function_Add("part_type_destroy", F_TypeDestroy, 1);
    Code_Function_Add("part_type_exists", F_TypeExists, 1);
    Code_Function_Add("part_type_clear", F_TypeClear, 1);
    Code_Function_Add("part_type_shape", F_TypeShape, 2);
    Code_Function_Add("part_type_sprite", F_TypeSprite, 5);
    Code_Function_Add("part_type_size", F_TypeSize, 5);
    Code_Function_Add("part_type_scale", F_TypeScale, 3);
    Code_Function_Add("part_type_life", F_TypeLife, 3);
    Code_Function_Add("part_type_step", F_TypeStep, 3);
    Code_Function_Add("part_type_death", F_TypeDeath, 3);
    Code_Function_Add("part_type_speed", F_TypeSpeed, 5);
    Code_Function_Add("part_type_direction", F_TypeDirection, 5);
    Code_Function_Add("part_type_orientation", F_TypeOrientation, 6);
    Code_Function_Add("part_type_gravity", F_TypeGravity, 3);
    Code_Function_Add("part_type_color1", F_TypeColor1, 2);
    // The British spelling is bound to the same function, so the two names behave identically.
    Code_Function_Add("part_type_colour1", F_TypeColor1, 2);
    Code_Function_Add("part_type_color2", F_TypeColor2, 3);
    Code_Function_Add("part_type_colour2", F_TypeColor2, 3);
    Code_Function_Add("part_type_color3", F_TypeColor3, 4);
    // Both names without a number ("part_type_color" and "part_type_colour") are the three-colour
    // form and take 4 arguments: the type and three colours.
    Code_Function_Add("part_type_color", F_TypeColor3, 4);
    Code_Function_Add("part_type_colour3", F_TypeColor3, 4);
    Code_Function_Add("part_type_colour", F_TypeColor3, 4);
    Code_Function_Add("part_type_color_rgb", F_TypeColorRGB, 7);
    Code_Function_Add("part_type_colour_rgb", F_TypeColorRGB, 7);
    Code_Function_Add("part_type_color_hsv", F_TypeColorHSV, 7);
    Code_Function_Add("part_type_colour_hsv", F_TypeColorHSV, 7);
    Code_Function_Add("part_type_color_mix", F_TypeColorMix, 3);
    Code_Function_Add("part_type_colour_mix", F_TypeColorMix, 3);
    Code_Function_Add("part_type_alpha1", F_TypeAlpha1, 2);
    Code_Function_Add("part_type_alpha2", F_TypeAlpha2, 3);
    Code_Function_Add("part_type_alpha3", F_TypeAlpha3, 4);
    // "part_type_alpha" is the three-alpha form, taking the type plus start, middle and end alpha.
    Code_Function_Add("part_type_alpha", F_TypeAlpha3, 4);
    Code_Function_Add("part_type_blend", F_TypeBlend, 2);

    // Takes no arguments and returns the new system's id as a real.
    Code_Function_Add("part_system_create", F_SystemCreate, 0);
    Code_Function_Add("part_system_destroy", F_SystemDestroy, 1);
    Code_Function_Add("part_system_exists", F_SystemExists, 1);
    Code_Function_Add("part_system_clear", F_SystemClear, 1);
    Code_Function_Add("part_system_draw_order", F_SystemDrawOrder, 2);
    Code_Function_Add("part_system_depth", F_SystemDepth, 2);
    Code_Function_Add("part_system_position", F_SystemPosition, 3);
    Code_Function_Add("part_system_automatic_update", F_SystemAutomaticUpdate, 2);
    Code_Function_Add("part_system_automatic_draw", F_SystemAutomaticDraw, 2);
    Code_Function_Add("part_system_update", F_SystemUpdate, 1);
    // "part_system_drawit" calls ParticleSystem_Draw, which does not check m_automaticDraw. It
    // therefore draws at once, even for a system whose automatic drawing is off.
    Code_Function_Add("part_system_drawit", F_SystemDrawit, 1);

    // The arguments are system, x, y, type and number, in the same order that Particle_Effect.cpp
    // uses with the colour variant.
    Code_Function_Add("part_particles_create", F_ParticlesCreate, 5);
    // The colour variant adds a colour before the number. For example, (system, 10, 20, type, 255,
    // 5) makes 5 particles of colour 255 at (10, 20).
    Code_Function_Add("part_particles_create_color", F_ParticlesCreateColor, 6);
    Code_Function_Add("part_particles_create_colour", F_ParticlesCreateColor, 6);
    Code_Function_Add("part_particles_clear", F_ParticlesClear, 1);
    Code_Function_Add("part_particles_count", F_ParticlesCount, 1);

    // An emitter is made inside a system, so destroy, exists and clear below take the pair
    // (system, emitter).
    Code_Function_Add("part_emitter_create", F_EmitterCreate, 1);
    Code_Function_Add("part_emitter_destroy", F_EmitterDestroy, 2);
    Code_Function_Add("part_emitter_destroy_all", F_EmitterDestroyAll, 1);
    Code_Function_Add("part_emitter_exists", F_EmitterExists, 2);
    Code_Function_Add("part_emitter_clear", F_EmitterClear, 2);
    // Eight arguments: system and emitter as ints, four float bounds, then two ints.
    // CParticleEmitter holds xmin, xmax, ymin, ymax, a distribution and a shape.
    Code_Function_Add("part_emitter_region", F_EmitterRegion, 8);
    Code_Function_Add("part_emitter_burst", F_EmitterBurst, 4);
    Code_Function_Add("part_emitter_stream", F_EmitterStream, 4);

    // Passes true, so the effect goes into the below system. The arguments are kind, x, y, size
    // and colour, and their order matches Effect_Create after the flag.
    Code_Function_Add("effect_create_below", F_EffectCreateBelow, 5);
    Code_Function_Add("effect_create_above", F_EffectCreateAbove, 5);
    // Takes no arguments. It clears the particles of both effect systems but keeps the systems and
    // their types.
    Code_Function_Add("effect_clear", F_EffectClear, 0);
}
