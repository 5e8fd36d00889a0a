#include "Files/Support/DS_Slots.h"

#include <cstdio>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

// --- Slot blocks ----------------------------------------------------------------------

RValue* DsSlots_Resize(RValue* slots, int32_t oldCount, int32_t newCount)
{
    if (newCount <= 0) {
        MEM_FREE(slots);
        return nullptr;
    }
    if (oldCount < 0) oldCount = 0;
    uintptr_t old = reinterpret_cast<uintptr_t>(slots);
    RValue* fresh = static_cast<RValue*>(MEM_REALLOC(slots, size_t(newCount) * sizeof(RValue)));
    int32_t kept = oldCount < newCount ? oldCount : newCount;
    // An array owned by a slot points at the slot: when the block moved, the
    // owner is the same slot in the new block.  Only owners inside the old
    // block are touched, and the new block never overlaps it.
    if (old && old != reinterpret_cast<uintptr_t>(fresh)) {
        for (int32_t i = 0; i < kept; ++i) {
            RValue& v = fresh[i];
            if ((v.kind & KIND_MASK) == VALUE_ARRAY && v.pRefArray &&
                reinterpret_cast<uintptr_t>(v.pRefArray->m_pOwner) == old + uintptr_t(i) * sizeof(RValue))
                v.pRefArray->m_pOwner = &v;
        }
    }
    // The memory manager zeroes only what lies beyond the block it had; a
    // reused block may hold older (unreleasable) values there.
    for (int32_t i = kept; i < newCount; ++i) fresh[i] = RValue_MakeReal(0.0);
    return fresh;
}

RValue* DsSlots_New(int32_t count)
{
    if (count <= 0) return nullptr;
    // Zeroed storage is real 0 in every slot (kind 0, flags 0, payload 0).
    return static_cast<RValue*>(MEM_ALLOC(size_t(count) * sizeof(RValue), true));
}

void DsSlots_Release(RValue* slots, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i) RValue_Release(&slots[i]);
}

void DsSlots_Free(RValue* slots, int32_t count)
{
    if (!slots) return;
    DsSlots_Release(slots, 0, count);
    MEM_FREE(slots);
}

void DsSlots_Move(RValue* dest, RValue* src, int32_t n)
{
    if (dest == src || n <= 0) return;
    if (dest < src) {
        for (int32_t i = 0; i < n; ++i) RValue_Move(&dest[i], &src[i]);
    } else {
        for (int32_t i = n - 1; i >= 0; --i) RValue_Move(&dest[i], &src[i]);
    }
}

// --- Text forms -------------------------------------------------------------------------

DsTextReader::DsTextReader(const char* text) : m_stream(new CStream(0))
{
    if (text) Stream_FromHex(m_stream, text);
}

DsTextReader::~DsTextReader() { delete m_stream; }

int64_t DsTextReader::Left() const
{
    int64_t size = m_stream->GetSize(), pos = m_stream->GetPosition();
    return (pos >= 0 && pos < size) ? size - pos : 0;
}

bool DsTextReader::Int(int32_t* out)
{
    if (Left() < 4) return false;
    *out = m_stream->ReadInteger();
    return true;
}

bool DsTextReader::Count(int32_t* out, int64_t unit)
{
    if (!Int(out)) return false;
    return *out >= 0 && int64_t(*out) * unit <= Left();
}

bool DsTextReader::ValuesInto(RValue* slots, int32_t count, int mode)
{
    for (int32_t i = 0; i < count; ++i)
        if (!ReadValue(&slots[i], m_stream, mode)) return false;
    return true;
}

bool DsTextReader::Values(int32_t count, int mode, RValue** out)
{
    *out = nullptr;
    // Every value takes at least its kind word: a count the data cannot hold
    // is refused before anything is allocated for it.
    if (count < 0 || int64_t(count) * 4 > Left()) return false;
    RValue* block = DsSlots_New(count);
    if (!ValuesInto(block, count, mode)) {
        DsSlots_Free(block, count);
        return false;
    }
    *out = block;
    return true;
}

int DsText_Mode(int32_t version, int32_t olderVersion, bool legacy)
{
    if (legacy) return DS_READ_OLDEST;
    return version == olderVersion ? DS_READ_TYPED : DS_READ_CURRENT;
}

void DsText_SetResult(RValue* result, CStream* stream)
{
    char* text = nullptr;
    Stream_ToHex(stream, &text);
    RValue_SetString(result, text);
    MEM_FREE(text);
}

bool DsText_LegacyFlag(int argc, RValue* args) { return argc > 2 && Argument_GetInt32(args, 2) > 0; }

const char* DsText_Argument(RValue* args, int index)
{
    if ((args[index].kind & KIND_MASK) != VALUE_STRING) return nullptr;
    return Argument_GetString(args, index);
}

// --- Built-in helpers -------------------------------------------------------------------

bool Ds_HasArgs(int argc, int needed, const char* name)
{
    if (argc >= needed) return true;
    char message[128];
    snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    Error_Report(message, false);
    return false;
}
