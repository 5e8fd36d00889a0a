#pragma once
// Reading and writing items of the value stack, for the engine's handlers.
// Every item starts on an 8-byte boundary (VM_Buffer.h), so 16-byte values on
// the stack are ordinary, aligned RValues.

#include <cstdint>
#include <cstring>

#include "Files/Code/RValue.h"
#include "Files/Code/VM_Buffer.h"

namespace vmstack {

inline double LoadReal(const uint8_t* p) { return VM_Load<double>(p); }
inline float LoadFloat(const uint8_t* p) { return VM_Load<float>(p); }
inline int32_t LoadInt32(const uint8_t* p) { return VM_Load<int32_t>(p); }
inline int64_t LoadInt64(const uint8_t* p) { return VM_Load<int64_t>(p); }
inline RefString* LoadString(const uint8_t* p) { return VM_Load<RefString*>(p); }
inline void* LoadPointer(const uint8_t* p) { return VM_Load<void*>(p); }

inline void StoreReal(uint8_t* p, double d) { memcpy(p, &d, 8); }
inline void StoreFloat(uint8_t* p, float f)
{
    uint64_t slot = 0;
    memcpy(&slot, &f, 4);
    memcpy(p, &slot, 8);
}
// 4-byte types keep their value in the low half of a zeroed 8-byte slot.
inline void StoreInt32(uint8_t* p, int32_t i)
{
    uint64_t slot = uint32_t(i);
    memcpy(p, &slot, 8);
}
inline void StoreInt64(uint8_t* p, int64_t i) { memcpy(p, &i, 8); }
inline void StoreString(uint8_t* p, RefString* s) { memcpy(p, &s, sizeof s); }
inline void StorePointer(uint8_t* p, const void* v) { memcpy(p, &v, sizeof v); }

inline RValue* Value(uint8_t* p) { return reinterpret_cast<RValue*>(p); }

// Pushes: each moves the stack pointer down by the item's size.
inline uint8_t* PushReal(uint8_t* sp, double d)
{
    sp -= 8;
    StoreReal(sp, d);
    return sp;
}
inline uint8_t* PushInt32(uint8_t* sp, int32_t i)
{
    sp -= 8;
    StoreInt32(sp, i);
    return sp;
}
inline uint8_t* PushInt64(uint8_t* sp, int64_t i)
{
    sp -= 8;
    StoreInt64(sp, i);
    return sp;
}
inline uint8_t* PushString(uint8_t* sp, RefString* s)
{
    sp -= 8;
    StoreString(sp, s);
    return sp;
}
inline uint8_t* PushPointer(uint8_t* sp, const void* v)
{
    sp -= 8;
    StorePointer(sp, v);
    return sp;
}

// A value placed on the stack never stays the owner of an array: the stack
// moves when it grows, so a slot is no stable owner.  An array owned by the
// slot (or, for a value moved there, by the value it came from) becomes
// ownerless; the next value that writes to it adopts it.
inline void DropStackOwnership(RValue* slot, const RValue* from = nullptr)
{
    if ((slot->kind & KIND_MASK) == VALUE_ARRAY && slot->pRefArray &&
        (slot->pRefArray->m_pOwner == slot || (from && slot->pRefArray->m_pOwner == from)))
        slot->pRefArray->m_pOwner = nullptr;
}

// Moves a value onto the stack without touching counts (the value gives its
// references to the stack).
inline uint8_t* PushMovedValue(uint8_t* sp, const RValue* v)
{
    sp -= 16;
    RValue* slot = Value(sp);
    slot->v64 = v->v64;
    slot->flags = v->flags;
    slot->kind = v->kind;
    DropStackOwnership(slot, v);
    return sp;
}
// Pushes a counted copy of a value.
inline uint8_t* PushCopiedValue(uint8_t* sp, const RValue* v)
{
    sp -= 16;
    RValue* slot = Value(sp);
    RValue_Copy(slot, v);
    DropStackOwnership(slot);
    return sp;
}
inline uint8_t* PushRealValue(uint8_t* sp, double d)
{
    sp -= 16;
    RValue* slot = Value(sp);
    slot->val = d;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
    return sp;
}
inline uint8_t* PushUndefinedValue(uint8_t* sp)
{
    sp -= 16;
    *Value(sp) = RValue_MakeUndefined();
    return sp;
}

// The with-block frames (Files/Code/VM_Env.cpp, 8-byte slots, top first):
//   one instance:        [0] [saved other] [saved self]
//   two instances:       [the second] [0] [saved other] [saved self]
//   three or more:       [-1] [cursor] [array] [saved other] [saved self]
// The cursor slot of the array form carries a tag in its high half, so that
// nothing takes a stray word for a frame's array.
constexpr int64_t kWithArrayMarker = -1;
constexpr uint64_t kWithCursorTag = 0x5749544800000000ull;
constexpr uint64_t kWithCursorTagMask = 0xFFFFFFFF00000000ull;

// Gives up the references an item of the type holds.
inline void ReleaseItem(uint32_t type, uint8_t* p)
{
    if (type == VMT_VAR)
        RValue_Release(Value(p));
    else if (type == VMT_STRING)
        RefString_Release(LoadString(p));
}

}  // namespace vmstack
