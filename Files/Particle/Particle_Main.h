#pragma once

#include <cstdint>
// Particle systems as start-up and teardown see them.

// Frees the particle types (core initialisation).
void Particle_FreeTypes();
// Makes the particle shape textures (start-up phase 2).
void Particle_CreateTextures();
// Frees every particle system and type (end of run).
void Particle_FreeAll();

// Stand-in until particles exist: there are no particle systems to advance,
// attach to layers, detach or empty.
void ParticleSystem_UpdateAll();
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();
void Effect_Clear();

// Particle systems as room drawing sees them.
// Stand-in until particles exist: no system draws automatically, so the
// highest depth and every next depth are -1e9 and nothing is drawn.
// The greatest depth of the automatically drawn systems (-1e9: none); the
// greatest one strictly below `depth`.
float ParticleSystem_HighestDepth();
float ParticleSystem_NextDepth(float depth);
// Draws the systems within 0.01 of the depth.
void ParticleSystem_DrawAtDepth(float depth);
// Draws one system when it draws automatically.
void ParticleSystem_DrawAutomatic(int32_t system);
