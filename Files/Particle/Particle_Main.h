#pragma once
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
