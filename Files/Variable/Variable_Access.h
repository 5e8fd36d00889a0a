#pragma once
// Variable access for compiled game code and the bytecode engine.
//
// Ids: 0..9999 a built-in variable (its index in the built-in table);
// 100000 + n the user variable in slot n (instance and global variables
// number their slots separately).  Every operation takes the packed array
// index of Files/Code/RValue_Array.h (ARRAY_INDEX_NONE for the whole value).
//
// Targets of the by-id operations: -3 all (the live instances of the current
// room's active list), 0..99999 an object index (the instances of that type
// and its descendants, then those whose object change or activation change is
// queued), 100000 and up an instance id (not marked; a deactivated one is
// accepted).  Self (-1), other (-2) and global (-5) are resolved by the caller
// before it calls: self and other through Variable_GetValue/SetValue (or
// QKObjectBase::GetVarRef for the instance's own variables), global through
// Variable_Global_GetValue/SetValue.  Other negative targets address nothing.
//
// Reads that find no instance set g_NoInstanceFlag (Files/Code/RValue_Array.h)
// and give false; the caller words the error.  Main thread only.

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;
class IBuffer;
class QKObjectBase;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;

// Built-in id: the getter's result (`out` released first).  User id: the
// instance's storage (a slot never written reads as the unset value).
bool Variable_GetValue(CInstance* instance, int32_t id, int32_t index, RValue* out);
// Built-in id: the setter's result, false without effect for a read-only
// variable.  User id: stored, true.
bool Variable_SetValue(CInstance* instance, int32_t id, int32_t index, RValue* value);

// From the first instance the target addresses; false with g_NoInstanceFlag
// set (and `out` untouched) when there is none.
bool Variable_GetValueById(int32_t target, int32_t id, int32_t index, RValue* out);
// Into every instance the target addresses.  No instance at all raises
// "Unable to find any instance for object index '%d'" (with " name '%s'" for
// an object index) through ScriptError.  User id: true when one was written;
// built-in id: the last setter's result.
bool Variable_SetValueById(int32_t target, int32_t id, int32_t index, RValue* value);
// User slot `slot` (not an id) of the first addressed instance; false, with
// nothing reported and `out` untouched, when there is none.
bool Variable_GetSlotById(int32_t target, int32_t slot, int32_t index, RValue* out);
// User slot `slot` of every addressed instance (the type's instances and the
// queued object changes only).  False only for a negative target other than
// -3; true even when no instance matched.
bool Variable_SetSlotById(int32_t target, int32_t slot, int32_t index, RValue* value);

// The object name for messages: "<unknown_object>" when the target names none.
const char* Variable_GetTargetName(int32_t target);

// --- The global-variables object --------------------------------------------------

// Makes the global-variables object (g_pGlobal, Files/Variable/Variable_Global.h)
// when there is none.  Once at runner start-up, before the game data is read.
void Variable_Global_Init();
// The slot counts the compiled game uses (link words 2 and 3): the global
// object's slot count and the slot count of every instance made from now on.
void Variable_Global_SetSlotCounts(int32_t globalSlots, int32_t instanceSlots);
// Deletes the global-variables object.
void Variable_Global_Free();

bool Variable_Global_GetValue(int32_t id, int32_t index, RValue* out);
// A slot stored for the first time gets the flags word 7 (enumerable,
// configurable, writable); a later store keeps the flags it had.
bool Variable_Global_SetValue(int32_t id, int32_t index, RValue* value);

// The global marks: ids that instance-scope access of the bytecode engine
// sends to the global-variables object.
void Variable_Global_ResetSetFlags();
bool Variable_Global_IsMarked(int32_t id);
void Variable_Global_SetMark(int32_t id, bool marked);
int32_t Variable_Global_MarkCount();

// Save form: s32 slot count, each slot's value (stream form), s32 mark count,
// the marks as s32 1 or 0.
bool Variable_Global_Save(IBuffer* buffer);
// Reads the whole block into scratch values first and changes nothing unless
// all of it is valid.  A slot count other than the game's raises "Save game
// format has changed" and fails.
bool Variable_Global_Load(IBuffer* buffer);
// The same in two steps, for a caller that must check more of the buffer
// before it changes anything (the game load): the parse reads the block into
// a staged copy and changes nothing; *format is false when the slot count
// did not match (reported as above), true otherwise.  Null for a block that
// does not read.  The commit replaces the globals with the staged values and
// frees the copy; the discard only frees it.
struct GlobalSaveBlock;
GlobalSaveBlock* Variable_Global_ParseSave(IBuffer* buffer, bool* formatMatches);
void Variable_Global_CommitSave(GlobalSaveBlock* block);
void Variable_Global_DiscardSave(GlobalSaveBlock* block);

// --- The global scope chain of the script object model ------------------------------

// The chain (the global scope object, then its parents in turn), which the
// script object model sets up at start-up.  Empty when the model is off.
void Variable_Scope_SetChain(QKObjectBase* const* objects, int32_t count);
bool Variable_Scope_GetValue(int32_t id, int32_t index, RValue* out);
bool Variable_Scope_SetValue(int32_t id, int32_t index, RValue* value);
bool Variable_Scope_Delete(int32_t id, int32_t index);
