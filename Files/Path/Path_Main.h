#pragma once
// The path table: one slot per path index, holding a path and its name, or
// nothing.  Slots keep their meaning while the table lives: deleting a path
// empties its slot, new paths always take a new slot at the end, and only
// Path_Assign (or reloading) fills an emptied slot again.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Path/Path_Class.h"

class CStream;

// Empty table (core initialisation).
void Path_Init();
// Empties the table, freeing every path and name (start of the chunk walk).
void Path_Clear();
// The same at the end of the run.
void Path_FreeAll();
// Fills the table from the PATH chunk: a slot count, one record offset per
// slot (0: empty), records {name offset, kind, closed, precision, count,
// count x {x, y, speed} floats}.  False, after a console line and with the
// table emptied, for a chunk whose count, offsets, names or points do not
// lie inside the data.
bool Path_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Empties the table, then fills it from the older stream form (version 420,
// or 800 with each slot compressed).  False for another version, a slot that
// cannot be read or a path stream that is not version 530 (the slots read so
// far stay).
bool Path_LoadFromStream(CStream* stream);

int32_t Path_GetCount();
bool Path_Exists(int32_t index);
// The slot's path, or null.
CPath* Path_Get(int32_t index);
// The slot's name ("" for a path that has none), "<undefined>" for an index
// without a path.
const char* Path_GetName(int32_t index);
// The lowest index whose path has exactly that name; -1 when none.
int32_t Path_Find(const char* name);
// A new empty path named "__newpath<index>" in a new slot; its index.
int32_t Path_Add();
// A new copy of the path in a new slot; -1 for an index without a path.
int32_t Path_Duplicate(int32_t index);
// Frees the path and its name, leaving the slot empty; false when there was
// none.
bool Path_Delete(int32_t index);
// Copies the source path into the target slot (making a path there, without
// a name, when the slot is empty).  False for a missing source or a target
// out of range; assigning a path to itself is reported (non-fatal) and false.
bool Path_Assign(int32_t target, int32_t source);
