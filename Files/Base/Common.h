#pragma once
// Small services shared by the runtime core and many built-ins: the CRC-32
// that hashes variable names and map keys, the runner's own random number
// generator (WELL512) and integers as text in any base.

#include <cstdint>

// --- CRC-32 (reflected polynomial 0xEDB88320) --------------------------------
// The table is ready before any static initialiser runs; CRC32_InitTable
// rebuilds it (the core initialisation calls it before any name is hashed).
void CRC32_InitTable();
// Start 0xFFFFFFFF, no final xor: the complement of the standard CRC-32.
// Null and the empty text both give 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);
// The same over n bytes; n of 0 or less gives 0xFFFFFFFF.
uint32_t CRC32_Buffer(const void* bytes, int32_t n);
// One entry of the table (0..255).
uint32_t CRC32_TableEntry(int index);

// --- Random numbers (WELL512) -----------------------------------------------
// Seeds the generator; returns the seed.  Seed 0 gives the start-up state.
int32_t Random_SetSeed(int32_t seed);
int32_t Random_GetSeed();
// Selects the mask of the older generator (random_use_old_version).
void Random_SetOldVersion(bool old);
bool Random_GetOldVersion();
// One step of the generator.
uint32_t Random_UInt32();
// One step scaled to [0, x) for positive x.
double Random_Real(double x);
// One step modulo |n| (unsigned remainder); 0 for n = 0.
uint32_t Random_Int(int32_t n);
// The generator state (16 words and the index), for saving and for tests.
struct RandomState {
    uint32_t words[16];
    int32_t index;
};
void Random_GetState(RandomState* out);
void Random_SetState(const RandomState* in);

// --- Text --------------------------------------------------------------------
// Writes `value` in `base` (2 to 36; lower-case letters, a leading "-" for
// negative values) into `buffer`, which holds at least 34 bytes.  Any other
// base writes the empty text.  Returns the buffer.
char* IntToString(int32_t value, char* buffer, int base);

