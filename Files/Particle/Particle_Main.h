#pragma once
// The particle engine: particle types, particle systems with their emitters,
// the per-step update, drawing and depth ordering, the preset effects and
// the part_* and effect_* built-ins.  Types and systems are global to the
// runner: they belong to no room and survive room changes and restarts.
// Everything runs on the main thread.

#include <cstdint>

#include "Files/Particle/Particle_Class.h"

// --- Start-up and teardown ----------------------------------------------------------------------

// Frees every type and the type table, clears the mark that the effect types
// exist, then destroys every system (core initialisation).
void Particle_FreeTypes();
// Makes the fourteen shape textures (start-up phase 2).
void Particle_CreateTextures();
// Frees every system, every type and the shape textures (end of run).
void Particle_FreeAll();
// Frees the shape textures (the last step of Particle_FreeAll).
void Particle_FreeShapeTextures();
// Registers the 61 particle built-ins.
void InitParticleFunctions();

// --- Types --------------------------------------------------------------------------------------
// Every setter does nothing for an id that is not a live type and stores its
// values unchecked.

// The first free id (or one more entry) with a new type of the defaults.
int32_t ParticleType_Create();
bool ParticleType_Exists(int32_t id);
void ParticleType_Clear(int32_t id);
// Frees the type; its particles stay, ageing, until a new type takes the id.
void ParticleType_Destroy(int32_t id);
// Shape and sprite -1.
void ParticleType_Shape(int32_t id, int32_t shape);
// The shape stays.
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t id, float xscale, float yscale);
void ParticleType_Life(int32_t id, int32_t min, int32_t max);
void ParticleType_Step(int32_t id, int32_t number, int32_t type);
void ParticleType_Death(int32_t id, int32_t number, int32_t type);
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t id, float amount, float direction);
void ParticleType_Color1(int32_t id, int32_t colour);
void ParticleType_Color2(int32_t id, int32_t start, int32_t end);
void ParticleType_Color3(int32_t id, int32_t start, int32_t middle, int32_t end);
void ParticleType_ColorRGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                           int32_t bmax);
void ParticleType_ColorHSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                           int32_t vmax);
void ParticleType_ColorMix(int32_t id, int32_t colour1, int32_t colour2);
void ParticleType_Alpha1(int32_t id, float alpha);
// Middle = (start + end) x 0.5.
void ParticleType_Alpha2(int32_t id, float start, float end);
void ParticleType_Alpha3(int32_t id, float start, float middle, float end);
void ParticleType_Blend(int32_t id, bool additive);

// The colour of a particle of the type at age `age` of life `life`: at birth
// (age or life 0 or less) by the birth rule of its mode (drawing random
// numbers for modes 3 to 5), later by the life rule (modes 1 and 2; the
// others keep `current`).
uint32_t ParticleType_ColourAt(const CParticleType* type, int32_t age, int32_t life, uint32_t current);
// The alpha at age `age` of life `life` (start, middle, end; not clamped).
float ParticleType_AlphaAt(const CParticleType* type, int32_t age, int32_t life);
// A value in [min, max) drawn with Random_Real (min when max - min <= 0).
float Particle_RandomRange(float min, float max);
// The texture of a shape 0..13 (null before Particle_CreateTextures or
// outside the range).
struct GLTexture;
GLTexture* Particle_ShapeTexture(int32_t shape);

// --- Systems and emitters -----------------------------------------------------------------------

int32_t ParticleSystem_Create();
bool ParticleSystem_Exists(int32_t id);
// Frees the particles and emitters and sets the defaults (draw old to new,
// depth 0, position 0, automatic update and draw on); in layer mode the
// system leaves the room's layers.
void ParticleSystem_Clear(int32_t id);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();
void ParticleSystem_DrawOrder(int32_t id, bool oldToNew);
// In layer mode the system moves to a layer of the new depth (truncated).
void ParticleSystem_Depth(int32_t id, float depth);
void ParticleSystem_Position(int32_t id, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t id, bool on);
void ParticleSystem_AutomaticDraw(int32_t id, bool on);
// n particles of the type at (x, y); console messages for a missing system
// or type.
void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n);
// The same, each new particle then taking the colour.
void ParticleSystem_CreateParticlesColor(int32_t id, float x, float y, int32_t type, int32_t colour, int32_t n);
void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_ParticleCount(int32_t id);
// One update: age, spawn and remove; move; grow and colour; streams.
void ParticleSystem_Update(int32_t id);
// Every live system whose automatic update is on (the frame step).
void ParticleSystem_UpdateAll();

// The first emitter index not in use (or a new one); -1 for a missing system.
int32_t ParticleEmitter_Create(int32_t id);
bool ParticleEmitter_Exists(int32_t id, int32_t emitter);
void ParticleEmitter_Clear(int32_t id, int32_t emitter);
void ParticleEmitter_Destroy(int32_t id, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t id);
void ParticleEmitter_Region(int32_t id, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution);
// n particles (negative: one with a chance of one in -n) inside the region.
void ParticleEmitter_Burst(int32_t id, int32_t emitter, int32_t type, int32_t n);
void ParticleEmitter_Stream(int32_t id, int32_t emitter, int32_t type, int32_t n);
// A fraction of [min, max] by distribution (0 linear, 1 gaussian, 2 inverse
// gaussian).
float Particle_DistributedRandom(float min, float max, int32_t distribution);

// --- Drawing and depth order ----------------------------------------------------------------------

// Draws particles from index `from` towards `to` (exclusive) by `step`.
void ParticleSystem_DrawParticles(CParticleSystem* system, int32_t from, int32_t to, int32_t step);
// Draws a live system in its draw order.
void ParticleSystem_Draw(int32_t id);
// The same when its automatic draw is on (the layer drawing's callback).
void ParticleSystem_DrawAutomatic(int32_t id);
// The greatest depth of the automatically drawn systems (-1e9: none); the
// greatest one strictly below `depth`.
float ParticleSystem_HighestDepth();
float ParticleSystem_NextDepth(float depth);
// Draws the automatically drawn systems within 0.01 of the depth, in id order.
void ParticleSystem_DrawAtDepth(float depth);
// Layer mode upkeep: the system gets an element in a run-time layer of its
// (truncated) depth in the current room; the system's element goes.
void ParticleSystem_AddToLayers(int32_t id);
void ParticleSystem_RemoveFromLayers(int32_t id);
// Layer mode: every system without a layer element gets one (room start);
// every element goes (room end).
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();

// --- Effects --------------------------------------------------------------------------------------

// Kinds 0..11 (explosion, ring, ellipse, firework, smoke, rising smoke, star,
// spark, flare, cloud, rain, snow) in sizes 0 small, 2 large, else medium,
// tinted with the colour, in the system below (or above) everything.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Makes the two effect systems and the 35 effect types when missing.
void Effect_EnsureSystems();
// Removes the effect particles (room start, effect_clear).
void Effect_Clear();
// The ids of the effect systems (-1 before the first effect).
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// Called when every system goes: the effect systems are made again on use.
void Effect_ForgetSystems();
// Called when every type goes: the effect types are made again on use.
void Effect_ForgetTypes();
