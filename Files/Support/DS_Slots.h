#pragma once
// What the slot-array containers (lists, stacks, queues, priority queues and
// grids) share: blocks of value slots that grow, shift and swap without
// losing track of the arrays their slots own, and the reading of their text
// forms with every count checked against the bytes the text really holds.
//
// A slot block comes from the memory manager.  Slots beyond what a container
// uses hold nothing that needs releasing (real 0 or undefined); a slot that
// owns an array (RefArray::m_pOwner) is moved with RValue_Move or fixed up
// after the block moved, never copied as 16 bytes.

#include <cstdint>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/RValue.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

class CStream;

// --- Slot blocks ----------------------------------------------------------------------

// Grows (or logically shrinks) a block of `oldCount` slots to `newCount`
// slots and gives the block to use from now on.  The first min(old, new)
// slots keep their values (arrays they own follow them when the block
// moves); slots from oldCount on are real 0.  Slots from newCount on must
// already have been released.  newCount 0 frees the block and gives null.
RValue* DsSlots_Resize(RValue* slots, int32_t oldCount, int32_t newCount);

// A new block of `count` real 0 slots (null for 0 or less).
RValue* DsSlots_New(int32_t count);

// Releases slots [from, to) and leaves them undefined.
void DsSlots_Release(RValue* slots, int32_t from, int32_t to);

// Releases every slot of the block and frees it.
void DsSlots_Free(RValue* slots, int32_t count);

// Exchanges two values without touching reference counts.
inline void DsSlots_Swap(RValue* a, RValue* b)
{
    if (a == b) return;
    RValue t;
    RValue_Move(&t, a);
    RValue_Move(a, b);
    RValue_Move(b, &t);
}

// Moves `n` values from src to dest (the ranges may overlap), value by value
// in the direction that never overwrites a value not yet moved.  The
// destination slots outside the source range must hold nothing releasable;
// the source slots outside the destination range end undefined.
void DsSlots_Move(RValue* dest, RValue* src, int32_t n);

// --- Text forms -------------------------------------------------------------------------

// The reader of a container text: the bytes that the hex text decodes to,
// read with every fixed-width field and count checked against what is left.
class DsTextReader {
public:
    explicit DsTextReader(const char* text);
    ~DsTextReader();
    DsTextReader(const DsTextReader&) = delete;
    DsTextReader& operator=(const DsTextReader&) = delete;

    // The next int32; false (nothing read) when fewer than 4 bytes are left.
    bool Int(int32_t* out);
    // A count of items that each take at least `unit` bytes: false when it is
    // negative or more than the bytes left could hold.
    bool Count(int32_t* out, int64_t unit);
    int64_t Left() const;
    // Reads `count` values into a new block (null for 0) in the reader mode;
    // false, with nothing kept, when a value is malformed.
    bool Values(int32_t count, int mode, RValue** out);
    // Reads `count` values into the given slots (which hold nothing).
    bool ValuesInto(RValue* slots, int32_t count, int mode);

    CStream* Stream() { return m_stream; }

private:
    CStream* m_stream;
};

// The reader mode of a container text: the oldest form when the legacy flag
// is set, the older typed form for the older version, else the current form.
int DsText_Mode(int32_t version, int32_t olderVersion, bool legacy);

// The hex text of the bytes written to the stream, as a string result.
void DsText_SetResult(RValue* result, CStream* stream);

// The legacy flag of a read built-in: a third argument whose int32 is above 0.
bool DsText_LegacyFlag(int argc, RValue* args);

// The text argument of a read built-in, or null when it is not a string
// (such a text reads nothing).
const char* DsText_Argument(RValue* args, int index);

// --- Built-in helpers -------------------------------------------------------------------

// The call bridge does not check argument counts: a routine called with fewer
// arguments than it reads reports "<name>() - wrong number of arguments" (not
// fatal) instead of reading past them.
bool Ds_HasArgs(int argc, int needed, const char* name);

// The container whose id is argument 0 of the built-in `name`, which reads
// `needed` arguments; null after the report of too few arguments or of a bad
// id.
template <class T>
T* Ds_Argument(const DsPool<T>& pool, int argc, int needed, RValue* args, const char* name)
{
    if (!Ds_HasArgs(argc, needed, name)) return nullptr;
    return Ds_Checked(pool, Argument_GetInt32(args, 0));
}

// xxx_destroy: the container of argument 0 leaves the pool and is deleted; an
// id whose container was already destroyed is reported as well.
template <class T>
void Ds_DestroyArgument(DsPool<T>& pool, int argc, RValue* args, const char* name)
{
    if (!Ds_HasArgs(argc, 1, name)) return;
    T* c = pool.Take(Argument_GetInt32(args, 0));
    if (!c) {
        Ds_ReportBadIndex();
        return;
    }
    delete c;
}

// xxx_copy: the container of argument 0 becomes a copy of that of argument 1.
template <class T>
void Ds_CopyArgument(const DsPool<T>& pool, int argc, RValue* args, const char* name)
{
    T* target = Ds_Argument(pool, argc, 2, args, name);
    if (!target) return;
    T* source = Ds_Checked(pool, Argument_GetInt32(args, 1));
    if (!source) return;
    target->Copy(source);
}

// xxx_write: the container's text form as the string result.
template <class T>
void Ds_WriteResult(const T* c, RValue* result)
{
    char* text = nullptr;
    c->WriteToString(&text);
    RValue_SetString(result, text);
    MEM_FREE(text);
}

// xxx_read: the text of argument 1 read into the container, with the legacy
// flag of argument 2; a text that is not a string reads nothing.
template <class T>
void Ds_ReadArgument(T* c, int argc, RValue* args)
{
    const char* text = DsText_Argument(args, 1);
    if (!text) return;
    c->ReadFromString(text, DsText_LegacyFlag(argc, args));
}
