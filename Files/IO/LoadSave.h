#pragma once
// The save area (per-user, writable) and the bundle (read-only assets).

// Directories with a trailing "/"; set at start-up.
void LoadSave_SetPaths(const char* saveDirectory, const char* bundleDirectory);
const char* GetSaveDirectory();
const char* LoadSave_GetBundleDirectory();
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
