#pragma once
// The table of named constants: the built-in constants of the scripting
// language, the user constants of the game's options and the constants of
// extension packages.  Compiled code has the values built in; the table serves
// name lookups at run time (asset_get_index, key names, extensions).  Lookups
// search from the last entry down, so a later entry hides an earlier one.

#include "Files/Code/RValue.h"

void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
// Registers the built-in constants in their order, then the platform
// constants.  Once, before any game data is read.
void Code_Constant_Init();
// Trims the name of leading and trailing characters up to and including the
// blank, checks it (a letter or '_', then letters, digits or '_') and adds it
// with the value real 0.  An invalid name shows "Constant name %s  is not
// valid." in the error box; false.
bool Code_Constant_Define(const char* name);
// Defines every user constant of the game's options in order; false at the
// first invalid one.
bool Code_Constant_Prepare();
// Case-insensitive, last entry first; null when absent.
RValue* Code_Constant_Find(const char* name);
// The core of asset_get_index: the name as a resource (asset finders below, in
// order), else as a constant (exact case), into `result`; false with real -1
// when neither.
bool Code_Constant_ResolveName(const char* name, RValue* result);
int Code_Constant_Count();
// The name and value of entry `index` in registration order; false outside
// 0 .. count - 1 (the outputs are left unchanged).
bool Code_Constant_GetEntry(int index, const char** name, const RValue** value);
void Code_Constant_Free();

// Resource kinds, in the order asset_get_index tries them.
enum AssetKind {
    ASSET_SPRITE,
    ASSET_SOUND,  // legacy sounds
    ASSET_OBJECT,
    ASSET_AUDIO,
    ASSET_BACKGROUND,
    ASSET_PATH,
    ASSET_FONT,
    ASSET_TIMELINE,
    ASSET_SCRIPT,
    ASSET_ROOM,
    ASSET_SHADER,
    ASSET_KIND_COUNT
};
// A subsystem's find-by-name: the index, or -1.
typedef int (*AssetFinder)(const char* name);
// Each resource subsystem installs its finder when it is built (scripts are
// installed from the start); a kind without a finder is skipped.
void Code_Constant_SetAssetFinder(AssetKind kind, AssetFinder finder);
