#pragma once
// The save area (per-user, writable) and the bundle (read-only assets).

#include <cstddef>
#include <cstdint>

// Directories with a trailing "/"; set at start-up.
void LoadSave_SetPaths(const char* saveDirectory, const char* bundleDirectory);
const char* GetSaveDirectory();
const char* LoadSave_GetBundleDirectory();
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);

// The whole file `name` of the save area as a new memory-manager block (the
// caller frees it) and its length in bytes, or null when it cannot be read.
// One zero byte follows the data (not counted in the length).
uint8_t* LoadSave_ReadSaveFile(const char* name, size_t* length);
// The same for the file as named when it exists, else its bundle copy.
uint8_t* LoadSave_ReadBundleFile(const char* name, size_t* length);
