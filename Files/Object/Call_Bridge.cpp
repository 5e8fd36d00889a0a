/*
 * Dispatches calls from compiled game code to built-in, extension and script functions, and runs
 * the with-statement over instances. For built-in and extension calls, the argument values are
 * gathered into one contiguous array. That array is on the stack for up to 16 arguments and comes
 * from the memory manager beyond that. An object-index with-target is gathered through a global
 * intrusive list, which WithIteratorBegin fills, copies into the iterator's array and empties in
 * one call. Each WithIteratorBegin must be paired with WithIteratorEnd, which frees an allocated
 * array and restores self and other.
 */
#include "Files/Object/Call_Bridge.h"

#include <initializer_list>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace {
// Up to this many arguments are gathered on the stack; a larger count allocates an array and frees
// it before returning.
constexpr int kInlineArguments = 16;
}

// --- Calls ------------------------------------------------------------------------------

RValue* CallBuiltinFunction(CInstance* self, CInstance* other, RValue* result, int argc, int index, RValue** args)
{
    // A negative count is treated as no arguments, so the copy loop and the allocation below both
    // see zero.
    if (argc < 0) argc = 0;
    // The callee sees the argument values in a contiguous array without
    // owning them: the 16 bytes are copied and no count changes.
    RValue local[kInlineArguments];
    RValue* values = argc <= kInlineArguments
                         ? local
                         : static_cast<RValue*>(MEM_ALLOC(size_t(argc) * sizeof(RValue), false));
    for (int i = 0; i < argc; ++i) values[i] = *args[i];
    RValue_Release(result);
    // An index outside the table, or an entry with no routine, leaves result as it is after the
    // release.
    if (index >= 0 && index < Code_Function_Count()) {
        const BuiltinFunctionEntry& entry = Code_Function_Table()[index];
        if (entry.routine) {
            // The name in place before the call is restored afterwards, so a built-in called from
            // inside another leaves the outer name current once it returns.
            const char* previous = g_CurrentBuiltinName;
            g_CurrentBuiltinName = entry.name;
            entry.routine(result, self, other, argc, values);
            g_CurrentBuiltinName = previous;
        }
    }
    if (values != local) MEM_FREE(values);
    return result;
}

RValue* CallExtensionFunction(CInstance*, CInstance*, RValue* result, int argc, int id, RValue** args)
{
    if (argc < 0) argc = 0;
    RValue local[kInlineArguments];
    RValue* values = argc <= kInlineArguments
                         ? local
                         : static_cast<RValue*>(MEM_ALLOC(size_t(argc) * sizeof(RValue), false));
    // Extensions get counted copies, each released after the call, so the caller's values keep
    // their own references.
    for (int i = 0; i < argc; ++i) RValue_Copy(&values[i], args[i]);
    // The extension's own index is the id less FUNCTION_ID_EXTENSION.
    Extension_Call(id - FUNCTION_ID_EXTENSION, argc, values, result);
    for (int i = 0; i < argc; ++i) RValue_Release(&values[i]);
    if (values != local) MEM_FREE(values);
    return result;
}

RValue* CallScriptFunction(CInstance* self, CInstance* other, RValue* result, int argc, int scriptIndex,
                           RValue** args)
{
    RValue_Release(result);
    result->kind = VALUE_REAL;
    result->val = 0.0;
    // A missing script, or one without a compiled function, leaves result as real 0.
    CScript* script = Script_GetScript(scriptIndex);
    if (CompiledScriptFn fn = script ? script->ScriptFunction() : nullptr) fn(self, other, result, argc, args);
    return result;
}

// --- With-list ------------------------------------------------------------------------------

namespace {

// Sentinel of a circular doubly linked list that is empty when its next points back at itself. The
// nodes live inside the instances (i_with_node), so appending allocates nothing.
InstanceListNode g_withHead = {&g_withHead, &g_withHead, nullptr, nullptr};
int32_t g_withCount = 0;

// Membership is read from the owner pointer, which Unlink clears through Reset.
inline bool OnList(const InstanceListNode& n) { return n.owner == &g_withHead; }

void Unlink(InstanceListNode& n)
{
    n.prev->next = n.next;
    n.next->prev = n.prev;
    n.Reset();
    --g_withCount;
}

}  // namespace

void WithList_Clear()
{
    while (g_withHead.next != &g_withHead) Unlink(*g_withHead.next);
    // Unlink counts down once per node, and this sets the count to zero once the list is empty.
    g_withCount = 0;
}

void WithList_Append(CInstance* instance)
{
    InstanceListNode& n = instance->i_with_node;
    // An instance already on the list is unlinked first, so it appears once, at the end.
    if (OnList(n)) Unlink(n);
    n.instance = instance;
    n.owner = &g_withHead;
    n.next = &g_withHead;
    n.prev = g_withHead.prev;
    g_withHead.prev->next = &n;
    g_withHead.prev = &n;
    ++g_withCount;
}

int32_t WithList_Count() { return g_withCount; }

void WithList_FillForObject(int32_t objectIndex)
{
    WithList_Clear();
    // Family instances of the type come first, then the live queued instances whose object index
    // equals the target. An instance found in both places ends up where its last append put it.
    if (CObjectType* type = Object_Get(objectIndex))
        for (ObjectInstanceNode* n = type->m_familyInstances.head; n; n = n->next)
            if (n->instance->IsLive()) WithList_Append(n->instance);
    for (const InstanceQueue* q : {&PendingObjectChanges, &PendingActivations})
        for (int32_t i = 0; i < q->count; ++i) {
            CInstance* inst = q->items[i];
            if (inst->i_objindex == objectIndex && inst->IsLive()) WithList_Append(inst);
        }
}

int32_t WithList_Drain(CInstance** out, int32_t capacity)
{
    int32_t n = 0;
    while (g_withHead.next != &g_withHead) {
        InstanceListNode* node = g_withHead.next;
        // Entries past capacity are still unlinked, so the list is always empty afterwards. The
        // return is clamped: 5 entries with capacity 3 write 3 pointers and return 3.
        if (n < capacity) out[n] = node->instance;
        ++n;
        Unlink(*node);
    }
    return n < capacity ? n : capacity;
}

bool WithList_Check(int32_t expected)
{
    int32_t counted = 0;
    for (InstanceListNode* n = g_withHead.next; n != &g_withHead; n = n->next) ++counted;
    // Both the walked length and the running count must equal expected.
    bool ok = counted == expected && g_withCount == expected;
    if (ok)
        gMainConsole->Output("CheckInstances %d is okay\n", expected);
    else
        gMainConsole->Output("CheckInstances %d is bad!!\n", expected);
    return ok;
}

// --- With-statement ------------------------------------------------------------------------

namespace {

// An array of n + 1 entries: entry 0 is the end marker.
CInstance** NewArray(WithIterator* it, int32_t n)
{
    // n + 1 entries fit inline up to kInline: n = 7 uses inlineArray, while n = 8 allocates 9
    // pointers.
    CInstance** a = n + 1 <= WithIterator::kInline
                        ? it->inlineArray
                        : static_cast<CInstance**>(MEM_ALLOC(size_t(n + 1) * sizeof(CInstance*), false));
    a[0] = nullptr;
    return a;
}

// Entries 1..n hold the instances in list order; the last is visited first.
int32_t Start(WithIterator* it, CInstance** array, int32_t n, CInstance** self, CInstance** other)
{
    it->array = array;
    // cursor starts at n so each WithIteratorNext steps down once. For n = 3, this visits
    // array[3], then array[2] and array[1]; the fourth call reads the null entry 0 and stops.
    it->cursor = n;
    *self = array[n];
    *other = it->savedSelf;
    return n;
}

}  // namespace

int WithIteratorBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target)
{
    // self and other are saved before any case so that WithIteratorEnd can restore them whatever
    // the target.
    it->savedSelf = *self;
    it->savedOther = *other;
    it->array = nullptr;
    it->cursor = 0;
    switch (target) {
    case -1:
    case -6:
        // The array holds only the end marker, so the body runs once with self unchanged and the
        // first WithIteratorNext returns false.
        it->array = NewArray(it, 0);
        *other = it->savedSelf;
        return 1;
    case -2:
        it->array = NewArray(it, 0);
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    case -3: {
        CRoom* room = Run_Room;
        int32_t n = 0;
        // The active list is walked twice: first to count the live instances for the array size,
        // then to fill entries 1..n. The i < n bound keeps the second walk inside the array.
        if (room)
            for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next)
                if (inst->IsLive()) ++n;
        // No room, or no live instance, gives 0 before any array is made.
        if (n == 0) return 0;
        CInstance** array = NewArray(it, n);
        int32_t i = 0;
        for (CInstance* inst = room->m_Active.first; inst && i < n; inst = inst->i_active_next)
            if (inst->IsLive()) array[++i] = inst;
        return Start(it, array, n, self, other);
    }
    case -4:
    case -5:
    case -7:
        return -1;
    default:
        break;
    }
    // Of the remaining targets, those below -7 give 0, 0 to 99999 is an object index, and anything
    // larger is looked up as an instance id.
    if (target < -7) return 0;
    if (target < 100000) {
        WithList_FillForObject(target);
        int32_t n = WithList_Count();
        if (n == 0) return 0;
        CInstance** array = NewArray(it, n);
        // Drain writes from entry 1, keeping entry 0 as the end marker, and leaves the with-list
        // empty for its next user.
        WithList_Drain(array + 1, n);
        return Start(it, array, n, self, other);
    }
    CInstance* inst = InstanceIdMap.Find(target);
    // An unknown id, or one whose instance is no longer live, gives 0.
    if (!inst || !inst->IsLive()) return 0;
    CInstance** array = NewArray(it, 1);
    array[1] = inst;
    return Start(it, array, 1, self, other);
}

bool WithIteratorNext(WithIterator* it, CInstance** self)
{
    // No array (after a start that returned 0 or -1) or a spent cursor ends the loop.
    if (!it->array || it->cursor <= 0) return false;
    CInstance* next = it->array[--it->cursor];
    if (!next) return false;
    *self = next;
    return true;
}

void WithIteratorEnd(WithIterator* it, CInstance** self, CInstance** other)
{
    // Only an allocated array is freed; the inline one is part of the iterator.
    if (it->array && it->array != it->inlineArray) MEM_FREE(it->array);
    it->array = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
