#include "Files/Code/VM_Variables.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

RefString* NewStringFrom(const char* text)
{
    if (!text) return nullptr;
    size_t len = strlen(text);
    RefString* s = static_cast<RefString*>(MEM_ALLOC(sizeof(RefString), false));
    s->m_pString = static_cast<char*>(Memory_Alloc(len + 1));
    memcpy(s->m_pString, text, len + 1);
    s->m_refCount = 1;
    s->m_size = int32_t(len);
    return s;
}

inline uint8_t* Stop(VMExec* run, uint8_t* sp) 
{
    VM_StopRun(run);
    return sp;
}

// The bytes between the stack pointer and the current frame record: what the
// current code has pushed.  Counts read from the bytecode are checked against
// it before items are read or moved.
inline int64_t ItemsBytes(const VMExec* run, const uint8_t* sp) { return VM_ItemsBase(run) - sp; }

}  // namespace

uint8_t* DoPush(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t t1 = VM_T1(op);
    if (t1 <= VMT_DEBUGSTRING && t1 != VMT_VAR && !(op & VM_OPERAND_FLAG)) {
        VMError(run, "Push :: Execution Error - constant of type %u without its operand", t1);
        return Stop(run, sp);
    }
    switch (t1) {
    case VMT_REAL:
    case VMT_INT64:
        sp -= 8;
        memcpy(sp, operand, 8);
        return sp;
    case VMT_FLOAT:
    case VMT_INT32:
    case VMT_BOOL: {
        uint64_t slot = 0;
        memcpy(&slot, operand, 4);
        sp -= 8;
        memcpy(sp, &slot, 8);
        return sp;
    }
    case VMT_INT16:
        return PushInt32(sp, VM_Immediate(op));
    case VMT_STRING:
    case VMT_DEBUGSTRING: {
        int32_t index;
        memcpy(&index, operand, 4);
        const char* text = t1 == VMT_STRING ? VM_GetString(index) : VM_GetDebugString(index);
        return PushString(sp, NewStringFrom(text));
    }
    case VMT_VAR:
        VMError(run, "Push :: Execution Error - variables are not available");
        return Stop(run, sp);
    default:
        return sp;
    }
}

uint8_t* DoPushLoc(uint32_t, uint8_t* sp, const uint8_t*, VMExec* run)
{
    VMError(run, "Push :: Execution Error - variables are not available");
    return Stop(run, sp);
}

uint8_t* DoPushGlb(uint32_t, uint8_t* sp, const uint8_t*, VMExec* run)
{
    VMError(run, "Push :: Execution Error - variables are not available");
    return Stop(run, sp);
}

uint8_t* DoPushBuiltin(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t ref = 0;
    if (op & VM_OPERAND_FLAG) memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VM_VARREF_ID_MASK);
    int32_t count = Variable_BuiltIn_Count();
    const BuiltinVariableEntry* entry = id < count ? Variable_BuiltIn_Get(id) : nullptr;
    if (!entry || !entry->getter) {
        VMError(run, "DoPushBuiltin :: variable index is out of range %d max is %d", id, count);
        return Stop(run, sp);
    }
    sp = PushRealValue(sp, 0.0);
    entry->getter(nullptr, ARRAY_INDEX_NONE, Value(sp));
    DropStackOwnership(Value(sp));
    return sp;
}

uint8_t* DoPushI(uint32_t op, uint8_t* sp, const uint8_t*, VMExec*) { return PushInt32(sp, VM_Immediate(op)); }

uint8_t* DoPop(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    uint32_t t1 = VM_T1(op);
    if (t1 == VMT_INT16) {
        // Swap: the top item moves n bytes deeper, the n bytes above it come up.
        int size = VM_StackItemSize(int(VM_T2(op)));
        int n = 4 * int(int8_t(op & 0xFF));
        int adjust = 4 * int(int8_t((op >> 8) & 0xFF));
        if (n < 0 || size + n > ItemsBytes(run, sp)) {
            VMError(run, "Pop :: Execution Error - Instruction malformed");
            return Stop(run, sp);
        }
        if (size > 0 && n > 0) {
            uint8_t item[16];
            memcpy(item, sp, size_t(size));
            memmove(sp, sp + size, size_t(n));
            memcpy(sp + n, item, size_t(size));
        }
        return sp + adjust;
    }
    if (t1 == VMT_INT32 || t1 == VMT_VAR) {
        VMError(run, "Pop :: Execution Error - variables are not available");
        return Stop(run, sp);
    }
    VMError(run, "Pop :: Execution Error - Instruction malformed");
    return Stop(run, sp);
}

uint8_t* DoPopLocal(uint32_t, uint8_t* sp, const uint8_t*, VMExec* run)
{
    VMError(run, "Pop :: Execution Error - variables are not available");
    return Stop(run, sp);
}

uint8_t* DoDup(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    uint32_t type = (op >> 16) & 0xFF;
    // Bit 15 set: one item from a depth (bits 0-14); clear: the top bits
    // 0-14 + 1 items, unless bits 8-14 select the swap form.
    bool swap = !(op & 0x8000u) && (op & 0x7F00u);
    if (!swap) {
        int size = type <= VMT_STRING ? VM_StackItemSize(int(type)) : 0;
        if (size == 0) return sp;
        int64_t count = (op & 0x8000u) ? 1 : int64_t(op & 0x7FFF) + 1;
        int64_t depth = (op & 0x8000u) ? int64_t(op & 0x7FFF) : 0;
        if ((depth + count) * size > ItemsBytes(run, sp)) {
            VMError(run, "DoDup :: Execution Error - %lld items are not on the stack",
                    static_cast<long long>(depth + count));
            return Stop(run, sp);
        }
        int64_t bytes = count * size;
        uint8_t* grown = VM_EnsureStack(run, sp, bytes);
        if (!grown) return sp;
        sp = grown;
        uint8_t* from = sp + depth * size;
        uint8_t* to = sp - bytes;
        if (type == VMT_VAR) {
            for (int64_t k = 0; k < count; ++k) {
                RValue* slot = Value(to + 16 * k);
                RValue_Copy(slot, Value(from + 16 * k));
                DropStackOwnership(slot);
            }
        } else {
            memcpy(to, from, size_t(bytes));
            // A string item shares its record: one more reference per copy.
            if (type == VMT_STRING)
                for (int64_t k = 0; k < count; ++k)
                    if (RefString* s = LoadString(to + 8 * k)) s->m_refCount++;
        }
        return to;
    }
    // Swap mode.
    if (type == VMT_VAR) {
        int top = int((op >> 4) & 0xF), next = int(op & 0xF);
        int64_t bytes = 16 * int64_t(top + next);
        if (bytes > ItemsBytes(run, sp)) {
            VMError(run, "DoDup :: Execution Error - %d items are not on the stack", top + next);
            return Stop(run, sp);
        }
        if (top > 0 && next > 0) {
            // [top group][next group] -> [next group][top group]
            RValue saved[15];
            memcpy(saved, sp, 16 * size_t(top));
            memmove(sp, sp + 16 * top, 16 * size_t(next));
            memcpy(sp + 16 * next, saved, 16 * size_t(top));
        }
        return sp;
    }
    if (type <= VMT_STRING) ScriptError("Argument type %d currently unhandled by DoDup swap mode", int(type));
    return sp;
}
