#include "Files/Particle/Particle_Main.h"

// Stand-in until particles exist: nothing to make or free.
void Particle_FreeTypes() {}
void Particle_CreateTextures() {}
void Particle_FreeAll() {}
void ParticleSystem_UpdateAll() {}
void ParticleSystem_RoomStart() {}
void ParticleSystem_RoomEnd() {}
void Effect_Clear() {}

// Stand-in until particles exist (see the header).
float ParticleSystem_HighestDepth() { return -1e9f; }
float ParticleSystem_NextDepth(float) { return -1e9f; }
void ParticleSystem_DrawAtDepth(float) {}
void ParticleSystem_DrawAutomatic(int32_t) {}
