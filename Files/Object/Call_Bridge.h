#pragma once
// What compiled game code calls besides variable access: built-in, extension
// and script functions by index, and the with-statement.
//
// A with-statement in compiled code:
//
//     WithIterator it;
//     if (WithIteratorBegin(&it, &self, &other, target) > 0) {
//         do {
//             ... body, with self the instance visited ...
//         } while (WithIteratorNext(&it, &self));
//     }
//     WithIteratorEnd(&it, &self, &other);
//
// Targets: -1 self (and -6), -2 other (self and other swap), -3 all (the live
// instances of the current room's active list), an object index (the live
// instances of the type and its descendants, then those whose change to that
// object or re-activation is queued), an instance id.  Noone (-4), global
// (-5) and local (-7) give -1 and run nothing; a target with no instance gives
// 0.  Compiled code visits the instances in reverse list order (the last
// first); other becomes the self of the statement.

#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// --- Calls ---------------------------------------------------------------------------

// Calls built-in `index` with `argc` arguments (handed over as they are: no
// references are taken); `result` is released and made undefined first, and
// the built-in's name is current during the call.  Returns `result`.
RValue* CallBuiltinFunction(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args);
// Calls extension function `id` (500000 + its index) with counted copies of
// the arguments.  Returns `result`.
RValue* CallExtensionFunction(CInstance* self, CInstance* other, RValue* result, int argc, int id, RValue** args);
// Calls the compiled function of script `scriptIndex` after making `result`
// real 0.  Returns `result`.
RValue* CallScriptFunction(CInstance* self, CInstance* other, RValue* result, int argc, int scriptIndex,
                           RValue** args);

// --- With-statement ------------------------------------------------------------------

struct WithIterator {
    static constexpr int kInline = 8;

    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** array;   // instances still to visit after the first; entry 0 is null
    int32_t cursor;      // moves from the end toward entry 0
    CInstance* inlineArray[kInline];
};

int WithIteratorBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
bool WithIteratorNext(WithIterator* it, CInstance** self);
void WithIteratorEnd(WithIterator* it, CInstance** self, CInstance** other);

// --- With-list -------------------------------------------------------------------------
// The temporary list of instances that an object-index target fills and drains
// at once (shared with the bytecode engine's with-blocks).

void WithList_Clear();
// Appends the instance; one already on the list moves to the end.
void WithList_Append(CInstance* instance);
int32_t WithList_Count();
// Fills the list with the live instances an object index addresses.
void WithList_FillForObject(int32_t objectIndex);
// Writes the entries into out[0 .. count-1] in list order and empties the
// list; returns the count.
int32_t WithList_Drain(CInstance** out, int32_t capacity);
// Prints "CheckInstances %d is okay\n" or "CheckInstances %d is bad!!\n".
bool WithList_Check(int32_t expected);
