// With-blocks of the bytecode engine: DoPushEnv makes each instance of the
// target the current self in turn, DoPopEnv moves to the next one or leaves.
//
// The frame a with-block keeps on the value stack (8-byte slots, top first):
//   one instance:        [0] [saved other] [saved self]
//   two instances:       [the second] [0] [saved other] [saved self]
//   three or more:       [-1] [cursor] [array] [saved other] [saved self]
// The array holds a null end marker and then every instance but the last; the
// last is visited first and the cursor walks back to the marker, so three or
// more instances are visited in reverse list order, one or two in list order.

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

inline int64_t ItemsBytes(const VMExec* run, const uint8_t* sp) { return VM_ItemsBase(run) - sp; }

uint8_t* PushFrame(uint8_t* sp, CInstance* savedSelf, CInstance* savedOther)
{
    sp = PushPointer(sp, savedSelf);
    sp = PushPointer(sp, savedOther);
    return PushInt64(sp, 0);
}

uint8_t* Fail(VMExec* run, uint8_t* sp, const char* message)
{
    VMError(run, "%s", message);
    VM_StopRun(run);
    return sp;
}

// The frame for `n` instances (list order in `list`, which an array frame
// takes over); the first visited becomes self and the saved self other.
uint8_t* PushInstances(VMExec* run, uint8_t* sp, CInstance** list, int32_t n, bool owned, CInstance* savedSelf,
                       CInstance* savedOther)
{
    if (n <= 2) {
        sp = PushFrame(sp, savedSelf, savedOther);
        if (n == 2) sp = PushPointer(sp, list[1]);
        run->pSelf = list[0];
        run->pOther = savedSelf;
        if (owned) MEM_FREE(list - 1);
        return sp;
    }
    // `list` points at entry 1 of an owned block whose entry 0 is the marker.
    CInstance** array = list - 1;
    array[0] = nullptr;
    sp = PushPointer(sp, savedSelf);
    sp = PushPointer(sp, savedOther);
    sp = PushPointer(sp, array);
    sp = PushInt64(sp, int64_t(kWithCursorTag | uint64_t(n)));  // entry n is the last, visited now
    sp = PushInt64(sp, kWithArrayMarker);
    run->pSelf = array[n];
    run->pOther = savedSelf;
    return sp;
}

// A block of n + 1 entries; the instances go to entries 1..n.
CInstance** NewList(int32_t n) { return static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*) * (size_t(n) + 1), true)); }

}  // namespace

uint8_t* DoPushEnv(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    int64_t popEnv = int64_t(run->curPC) + 4 * int64_t(VM_BranchOffset(op));
    CInstance* savedSelf = run->pSelf;
    CInstance* savedOther = run->pOther;

    if (VM_T2(op) >= 8) {
        // A with over a script object: the object value becomes the frame.
        RValue* v = Value(sp);
        QKObjectBase* o = RValue_GetObject(v);
        if (!o || (v->kind & KIND_MASK) != VALUE_OBJECT) {
            RValue_Release(v);
            return Fail(run, sp + 16, "FOo");
        }
        RValue_Release(v);
        sp = PushFrame(sp + 16, savedSelf, savedOther);
        run->pOther = savedSelf;
        // The script object model runs a with over an object with the object
        // as self, whatever its record.
        run->pSelf = reinterpret_cast<CInstance*>(o);
        return sp;
    }

    int32_t target = LoadInt32(sp);
    sp += 8;
    switch (target) {
    case VM_TARGET_LOCAL:
        return Fail(run, sp, "Cannot use local in with statement");
    case VM_TARGET_GLOBAL:
        return Fail(run, sp, "Cannot use global in with statement");
    case VM_TARGET_NOONE:
        sp = PushFrame(sp, savedSelf, savedOther);
        VM_JumpTo(run, popEnv, "DoPushEnv");
        return sp;
    case VM_TARGET_OTHER:
        sp = PushFrame(sp, savedSelf, savedOther);
        run->pSelf = savedOther;
        run->pOther = savedSelf;
        return sp;
    case VM_TARGET_SELF:
    case VM_TARGET_SELF_OR_GLOBAL:
        sp = PushFrame(sp, savedSelf, savedOther);
        run->pOther = savedSelf;
        return sp;
    default:
        break;
    }
    if (target <= -8) {
        sp = PushFrame(sp, savedSelf, savedOther);
        VM_JumpTo(run, popEnv, "DoPushEnv");
        return sp;
    }
    if (target >= 100000) {
        sp = PushFrame(sp, savedSelf, savedOther);
        CInstance* inst = InstanceIdMap.Find(target);
        if (inst && inst->IsLive()) {
            run->pSelf = inst;
            run->pOther = savedSelf;
        } else {
            VM_JumpTo(run, popEnv, "DoPushEnv");
        }
        return sp;
    }

    CInstance** list = nullptr;
    int32_t n = 0;
    if (target == VM_TARGET_ALL) {
        CRoom* room = Run_Room;
        if (room)
            for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next)
                if (inst->IsLive()) ++n;
        if (n > 0) {
            list = NewList(n);
            int32_t i = 0;
            for (CInstance* inst = room->m_Active.first; inst && i < n; inst = inst->i_active_next)
                if (inst->IsLive()) list[++i] = inst;
        }
    } else {
        WithList_FillForObject(target);
        n = WithList_Count();
        if (n > 0) {
            list = NewList(n);
            WithList_Drain(list + 1, n);
        }
    }
    if (n == 0) {
        sp = PushFrame(sp, savedSelf, savedOther);
        VM_JumpTo(run, popEnv, "DoPushEnv");
        return sp;
    }
    return PushInstances(run, sp, list + 1, n, true, savedSelf, savedOther);
}

uint8_t* DoPopEnv(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    int64_t bodyStart = int64_t(run->curPC) + 4 * int64_t(VM_BranchOffset(op));
    bool leave = ((op >> 16) & 0xFF) == 0xF0;
    if (ItemsBytes(run, sp) < 24) return Fail(run, sp, "DoPopEnv :: Execution Error - no with-block frame");
    int64_t top = LoadInt64(sp);

    if (top == kWithArrayMarker) {
        uint64_t cursorWord = uint64_t(LoadInt64(sp + 8));
        if (ItemsBytes(run, sp) < 40 || (cursorWord & kWithCursorTagMask) != kWithCursorTag)
            return Fail(run, sp, "DoPopEnv :: Execution Error - no with-block frame");
        CInstance** array = static_cast<CInstance**>(LoadPointer(sp + 16));
        int64_t cursor = int64_t(cursorWord & 0xFFFFFFFFu);
        if (!leave && cursor > 0) {
            CInstance* next = array[--cursor];
            if (next) {
                run->pSelf = next;
                StoreInt64(sp + 8, int64_t(kWithCursorTag | uint64_t(cursor)));
                VM_JumpTo(run, bodyStart, "DoPopEnv");
                return sp;
            }
        }
        MEM_FREE(array);
        run->pOther = static_cast<CInstance*>(LoadPointer(sp + 24));
        run->pSelf = static_cast<CInstance*>(LoadPointer(sp + 32));
        return sp + 40;
    }
    if (top == 0) {
        run->pOther = static_cast<CInstance*>(LoadPointer(sp + 8));
        run->pSelf = static_cast<CInstance*>(LoadPointer(sp + 16));
        return sp + 24;
    }
    // The second of two instances.
    if (ItemsBytes(run, sp) < 32) return Fail(run, sp, "DoPopEnv :: Execution Error - no with-block frame");
    if (leave) {
        run->pOther = static_cast<CInstance*>(LoadPointer(sp + 16));
        run->pSelf = static_cast<CInstance*>(LoadPointer(sp + 24));
        return sp + 32;
    }
    run->pSelf = static_cast<CInstance*>(LoadPointer(sp));
    VM_JumpTo(run, bodyStart, "DoPopEnv");
    return sp + 8;
}
