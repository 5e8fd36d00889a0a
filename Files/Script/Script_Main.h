#pragma once
// The script table: filled from the game data's SCPT chunk, bound to the
// compiled functions by Script_Prepare, looked up by index or name and run
// through Script_Execute.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Code/RValue.h"

class CInstance;
class CScript;
class CStream;

// Frees every script and both arrays (start of the chunk walk).
void Script_Clear();
// Script_Clear plus the extra entries and the global initialisation list
// (runner teardown).
void Script_FreeAll();

// Reads the SCPT chunk: u32 n, then n u32 offsets (from the start of the game
// data) of script records {u32 name offset, u32 code index (or text offset)},
// 0 for an empty slot; then the extra entries go to slots n and on.  Every
// count and offset is checked against the chunk and the data; a bad record
// gives a console message, an empty table and false.
bool Script_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);

// The legacy stream form: u32 version (800 or 400), u32 slot count, then per
// slot (each inside a compressed block of its own in version 800) a presence
// flag and, when present, the name, an entry version, and the text (entry
// version 400: a compressed block kept as the scrambled text stream; 800: a
// plain string).  Any other version, or data that ends early, fails with an
// empty table.  Nothing in the runner reads this form.
bool Script_LoadStream(CStream* stream);

// Extra script entries that the code loader records before the chunk walk;
// Script_Load appends them after the chunk's slots.  The name is copied.
void Script_AddExtraEntry(const char* name, int32_t codeIndex, intptr_t word);
void Script_ClearExtraEntries();

// The GLOB chunk: u32 count, then count u32 code indexes of the global
// initialisation code, which Script_Prepare runs.  False (and an empty list)
// when the count does not fit the chunk.
bool Script_LoadGlobalInit(const uint8_t* payload, size_t size);
int Script_GetGlobalInitCount();

// Binds every script to its code (compiled: entry `code index` of the compiled
// code table), runs the global initialisation code with the global object as
// self and other, and, in object mode, the scripts' own top-level code.  A
// script that cannot be bound shows "COMPILATION ERROR in Script: %s\n%s"
// (non-fatal) and gives false at once.
bool Script_Prepare();

int Script_GetCount();
CScript* Script_GetScript(int index);
bool Script_Exists(int index);
// The name, or "<undefined>".
const char* Script_GetName(int index);
// The highest index with exactly that name, or -1.
int Script_Find(const char* name);

// Runs script `index` with `argc` contiguous argument values (null: none),
// which it consumes: each is left undefined.  The current arguments are saved
// and restored around the call.  False for an index without a script (or a
// script without code to call); true otherwise.
bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
