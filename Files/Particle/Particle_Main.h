#pragma once
// Particle systems as start-up and teardown see them.

// Frees the particle types (core initialisation).
void Particle_FreeTypes();
// Makes the particle shape textures (start-up phase 2).
void Particle_CreateTextures();
// Frees every particle system and type (end of run).
void Particle_FreeAll();
