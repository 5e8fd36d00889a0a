#pragma once
// The save area (per-user, writable) and the bundle (read-only assets).

// Directories with a trailing "/"; set at start-up.
void LoadSave_SetPaths(const char* saveDirectory, const char* bundleDirectory);
const char* GetSaveDirectory();
const char* LoadSave_GetBundleDirectory();
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);

// Stand-in until the save-area file access is built: the whole file in a new
// memory-manager block (at least one byte) and its length, or null when it
// cannot be read.  The save-area form reads the name inside the save area;
// the bundle form reads the name as given when such a file exists, else the
// bundle copy.
void* LoadSave_ReadSaveFile(const char* name, int* length);
void* LoadSave_ReadBundleFile(const char* name, int* length);

// Stand-in until the save-area file access is built: writes exactly `length`
// bytes as the whole file at the name's save-area path, creating the missing
// folders first; true on success.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, int length);
