/*
 * Reads and writes variables by id. User ids (VARIABLE_ID_USER and above) live either in an
 * object's slot array or, when it has no slots but has a variable list, in that list. Lower ids go
 * through the built-in getter and setter table. A target picks instances: TARGET_ALL walks the
 * room's active list, user-range values are instance ids, and other non-negative values are object
 * indexes walked through the type's family list and the pending queues. The file also keeps the
 * global-variables object with its mark table and its save form, which is parsed whole before
 * anything is committed. Finally, it looks up globals through a scope chain whose properties may
 * be accessors.
 */
#include "Files/Variable/Variable_Access.h"

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"

// Made by Variable_Global_Init and deleted by Variable_Global_Free.
CInstance* g_pGlobal = nullptr;

namespace {

// Given to a global or chain slot when a write creates it. Variable_Scope_Delete tests the flag of
// value 2 in these bits.
constexpr uint32_t kGlobalNewFlags = 7;  // enumerable, configurable, writable
// Size of the mark table made by Variable_Global_ResetSetFlags. Ids whose slot lies beyond the
// current table are neither marked nor markable.
constexpr int32_t kMarkTableLength = 10000;

// One byte per user slot (id - VARIABLE_ID_USER), null until reset. A zero count makes every id
// read as unmarked.
uint8_t* g_marks = nullptr;
int32_t g_markCount = 0;

// The objects searched front to back by the scope functions. Only the pointers are held.
std::vector<QKObjectBase*> g_scopeChain;

// --- Storage of one object's user variable --------------------------------------------

inline bool ReadUser(QKObjectBase* o, int32_t id, int32_t index, RValue* out)
{
    // An object with no slots but a variable list keeps its user variables in that list. Otherwise
    // the slot index is id - VARIABLE_ID_USER.
    if (o->slot_count == 0 && o->variables) return o->variables->GetValue(id, index, out);
    return RValue_GetWithIndex(out, o->GetVarRefDirect(id - VARIABLE_ID_USER), index);
}

inline void WriteUser(QKObjectBase* o, int32_t id, int32_t index, const RValue* value)
{
    if (o->slot_count == 0 && o->variables) {
        o->variables->SetValue(id, index, value);
        return;
    }
    RValue_SetWithIndex(o->GetVarRefDirect(id - VARIABLE_ID_USER), value, index);
}

// --- Instances a target addresses ------------------------------------------------------

// An instance of a pending queue matches an object index when its type, or
// (with `withAncestors`) one of that type's ancestors, has the index.
inline bool QueuedMatches(const CInstance* inst, int32_t target, bool withAncestors)
{
    // Dead instances in a queue never match.
    if (!inst->IsLive()) return false;
    if (inst->i_objindex == target) return true;
    return withAncestors && inst->i_object && inst->i_object->IsDescendantOf(target);
}

// Whether the type's family list already holds the instance (it is listed in
// the type or a descendant), so that a queued instance is not visited twice.
inline bool InFamily(const CInstance* inst, const CObjectType* type)
{
    // The family list of a type holds its own instances and those of descendants. A queued
    // instance listed under either has already been visited.
    const CObjectType* listed = inst->i_listed_object;
    return type && listed && (listed == type || listed->IsDescendantOf(type->m_index));
}

// Calls f(instance) for every instance an object index addresses, in search
// order: the type's family list, then the object-change queue, then (when
// `activations`) the activation queue.  f returns true to stop.  Returns
// whether any instance was visited.
template <class F>
bool ForEachOfObject(int32_t target, bool withAncestors, bool activations, F&& f)
{
    bool any = false;
    CObjectType* type = Object_Get(target);
    if (type) {
        // `next` is taken before f runs, so f may unlink the current node without breaking the
        // walk.
        for (ObjectInstanceNode* n = type->m_familyInstances.head; n;) {
            ObjectInstanceNode* next = n->next;
            CInstance* inst = n->instance;
            if (inst->IsLive()) {
                any = true;
                // `any` is set by each visit, whether or not f stops the walk. withAncestors
                // affects only the queues.
                if (f(inst)) return true;
            }
            n = next;
        }
    }
    for (int32_t i = 0; i < PendingObjectChanges.count; ++i) {
        CInstance* inst = PendingObjectChanges.items[i];
        if (!QueuedMatches(inst, target, withAncestors) || InFamily(inst, type)) continue;
        any = true;
        if (f(inst)) return true;
    }
    if (activations) {
        for (int32_t i = 0; i < PendingActivations.count; ++i) {
            CInstance* inst = PendingActivations.items[i];
            if (!QueuedMatches(inst, target, withAncestors) || InFamily(inst, type)) continue;
            // An instance in both queues is visited only once.
            if (PendingObjectChanges.Contains(inst)) continue;  // considered above
            any = true;
            if (f(inst)) return true;
        }
    }
    return any;
}

template <class F>
bool ForEachOfAll(F&& f)
{
    bool any = false;
    CRoom* room = Run_Room;
    // Without a room nothing is visited and the result is false.
    if (!room) return false;
    for (CInstance* inst = room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        if (inst->IsLive()) {
            any = true;
            if (f(inst)) return true;
        }
        inst = next;
    }
    return any;
}

inline CInstance* FindById(int32_t id)
{
    CInstance* inst = InstanceIdMap.Find(id);
    // A marked instance counts as absent.
    return (inst && !inst->i_marked) ? inst : nullptr;
}

// The first instance a target addresses, or null.
CInstance* FirstOf(int32_t target, bool withAncestors)
{
    CInstance* found = nullptr;
    auto take = [&found](CInstance* inst) {
        found = inst;
        return true;
    };
    // TARGET_ALL is tested before the ranges. A negative target other than TARGET_ALL leaves the
    // result null.
    if (target == TARGET_ALL)
        ForEachOfAll(take);
    else if (target >= VARIABLE_ID_USER)
        found = FindById(target);
    else if (target >= 0)
        ForEachOfObject(target, withAncestors, true, take);
    return found;
}

// A built-in variable write: the setter's result, false when read-only.
inline bool SetBuiltin(const BuiltinVariableEntry* e, CInstance* inst, int32_t index, RValue* value)
{
    // A missing entry, a read-only entry or one without a setter all give false.
    if (!e || !e->settable || !e->setter) return false;
    return e->setter(inst, index, value);
}

QKObjectBase* GlobalObject() { return g_pGlobal; }

}  // namespace

// --- Self and other ------------------------------------------------------------------------

bool Variable_GetValue(CInstance* instance, int32_t id, int32_t index, RValue* out)
{
    if (id >= VARIABLE_ID_USER) {
        // A user variable needs an instance. A built-in getter gets whatever instance was passed,
        // null included.
        if (!instance) return false;
        return ReadUser(instance, id, index, out);
    }
    const BuiltinVariableEntry* e = Variable_BuiltIn_Get(id);
    if (!e || !e->getter) return false;
    // The getters overwrite without releasing; what the caller held goes first.
    RValue_Release(out);
    return e->getter(instance, index, out);
}

bool Variable_SetValue(CInstance* instance, int32_t id, int32_t index, RValue* value)
{
    if (id >= VARIABLE_ID_USER) {
        if (!instance) return false;
        WriteUser(instance, id, index, value);
        return true;
    }
    return SetBuiltin(Variable_BuiltIn_Get(id), instance, index, value);
}

// --- By target -------------------------------------------------------------------------------

bool Variable_GetValueById(int32_t target, int32_t id, int32_t index, RValue* out)
{
    // The flag is cleared on each call and set only when no instance was found, not when the read
    // itself fails.
    g_NoInstanceFlag = false;
    CInstance* inst = FirstOf(target, true);
    if (!inst) {
        g_NoInstanceFlag = true;
        return false;
    }
    return Variable_GetValue(inst, id, index, out);
}

bool Variable_SetValueById(int32_t target, int32_t id, int32_t index, RValue* value)
{
    const bool user = id >= VARIABLE_ID_USER;
    const BuiltinVariableEntry* entry = user ? nullptr : Variable_BuiltIn_Get(id);
    bool result = false;
    // The lambda returns false so that every addressed instance is written. The result is the last
    // write's.
    auto write = [&](CInstance* inst) {
        if (user) {
            WriteUser(inst, id, index, value);
            result = true;
        } else {
            result = SetBuiltin(entry, inst, index, value);
        }
        return false;
    };

    if (target == TARGET_ALL) {
        // An empty room is a script error. The error gives the target's value as the object index.
        if (!ForEachOfAll(write)) ScriptError("Unable to find any instance for object index '%d'", target);
        return result;
    }
    // Negative targets other than TARGET_ALL fail without an error.
    if (target < 0) return false;
    if (target >= VARIABLE_ID_USER) {
        CInstance* inst = FindById(target);
        if (!inst) {
            ScriptError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        write(inst);
        return result;
    }
    // The walk includes ancestors and the activation queue. The error names the object type, or
    // "(null)" when it has no name.
    if (!ForEachOfObject(target, true, true, write)) {
        CObjectType* type = Object_Get(target);
        const char* name = type && type->m_pName ? type->m_pName : "(null)";
        ScriptError("Unable to find any instance for object index '%d' name '%s'", target, name);
    }
    return result;
}

bool Variable_GetSlotById(int32_t target, int32_t slot, int32_t index, RValue* out)
{
    CInstance* inst = FirstOf(target, false);
    if (!inst) return false;
    // `slot` is used directly as the slot index, without subtracting VARIABLE_ID_USER. Ancestors
    // are not searched.
    return RValue_GetWithIndex(out, inst->GetVarRefDirect(slot), index);
}

bool Variable_SetSlotById(int32_t target, int32_t slot, int32_t index, RValue* value)
{
    auto write = [&](CInstance* inst) {
        RValue_SetWithIndex(inst->GetVarRefDirect(slot), value, index);
        return false;
    };
    // Returns true even when no instance was written. The object walk here skips ancestors and the
    // activation queue.
    if (target == TARGET_ALL) {
        ForEachOfAll(write);
        return true;
    }
    if (target < 0) return false;
    if (target >= VARIABLE_ID_USER) {
        if (CInstance* inst = FindById(target)) write(inst);
        return true;
    }
    ForEachOfObject(target, false, false, write);
    return true;
}

const char* Variable_GetTargetName(int32_t target)
{
    static const char* const kUnknown = "<unknown_object>";
    // For TARGET_ALL the first active instance's object names it. An empty room sets
    // g_NoInstanceFlag.
    if (target == TARGET_ALL) {
        CInstance* first = FirstOf(TARGET_ALL, true);
        if (!first) {
            g_NoInstanceFlag = true;
            return kUnknown;
        }
        return Object_GetName(first->i_objindex);
    }
    if (target < 0) return kUnknown;
    if (target >= VARIABLE_ID_USER) {
        CInstance* inst = FindById(target);
        return inst ? Object_GetName(inst->i_objindex) : kUnknown;
    }
    return Object_GetName(target);
}

// --- The global-variables object ---------------------------------------------------------------

void Variable_Global_Init()
{
    // A second call does nothing, so Variable_Global_SetSlotCounts may call it again.
    if (g_pGlobal) return;
    // The global-variables object is a full instance record (with no object
    // type, in no room and not in InstanceIdMap): compiled code and the
    // built-ins receive it as self and other, and read instance fields of
    // whatever self they are given.
    int32_t saved = g_InstanceSlotCount;
    // The instance slot count is 0 only while the global object is built, and ordinary instances
    // get the saved count back afterwards.
    g_InstanceSlotCount = 0;
    g_pGlobal = new CInstance(0.0f, 0.0f, 0, -1, false);
    g_InstanceSlotCount = saved;
}

void Variable_Global_SetSlotCounts(int32_t globalSlots, int32_t instanceSlots)
{
    Variable_Global_Init();
    // A negative count leaves that count as it was. The global object's capacity is set to its
    // slot count.
    if (globalSlots >= 0) {
        g_pGlobal->slot_count = globalSlots;
        g_pGlobal->slot_capacity = uint32_t(globalSlots);
    }
    if (instanceSlots >= 0) g_InstanceSlotCount = instanceSlots;
}

void Variable_Global_Free()
{
    delete g_pGlobal;
    g_pGlobal = nullptr;
}

bool Variable_Global_SetValue(int32_t id, int32_t index, RValue* value)
{
    QKObjectBase* g = GlobalObject();
    // Built-in ids are never global variables.
    if (!g || id < VARIABLE_ID_USER) return false;
    if (g->slot_count == 0 && g->variables) {
        g->variables->SetValue(id, index, value);
        return true;
    }
    RValue* slot = g->GetVarRefDirect(id - VARIABLE_ID_USER);
    // A slot that was set keeps its flags after the write. A slot that was unset gets
    // kGlobalNewFlags.
    uint32_t flags = slot->flags;
    bool wasUnset = (slot->kind & KIND_MASK) == VALUE_UNSET;
    RValue_SetWithIndex(slot, value, index);
    slot->flags = wasUnset ? kGlobalNewFlags : flags;
    return true;
}

bool Variable_Global_GetValue(int32_t id, int32_t index, RValue* out)
{
    QKObjectBase* g = GlobalObject();
    if (!g || id < VARIABLE_ID_USER) return false;
    if (g->slot_count == 0 && g->variables) return g->variables->GetValue(id, index, out);
    bool result = RValue_GetWithIndex(out, g->GetVarRefDirect(id - VARIABLE_ID_USER), index);
    // The fallback runs only when the global object has a variable list and the slot read as
    // unset.
    if (!g->variables || (out->kind & KIND_MASK) != VALUE_UNSET) return result;
    // The script object model: an unset slot is looked up by its name among
    // the object's named properties, then among the functions.
    const char* name = Code_Variable_GetName(nullptr, VARIABLE_SCOPE_GLOBAL, id);
    if (RVariable* r = g->variables->Find(name)) {
        RValue_Release(out);
        RValue_Copy(out, &r->m_value);
        return true;
    }
    int32_t function = -1;
    // Only built-in routines (ids below FUNCTION_ID_SCRIPT) are wrapped. The result is a new
    // object holding the routine under "[[Call_Cpp]]", returned as an object value.
    if (Code_Function_Find(name, &function) && function >= 0 && function < FUNCTION_ID_SCRIPT) {
        const char* fname = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0;
        Code_Function_GetEntry(function, &fname, &routine, &argc);
        QKObjectBase* o = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
        o->AddPointer("[[Call_Cpp]]", reinterpret_cast<void*>(routine), 0);
        RValue_Release(out);
        out->ptr = o;
        out->kind = VALUE_OBJECT;
        return true;
    }
    return result;
}

// --- Global marks -----------------------------------------------------------------------------

void Variable_Global_ResetSetFlags()
{
    MEM_FREE(g_marks);
    // Replaces any earlier table with a fresh one of kMarkTableLength bytes.
    g_marks = static_cast<uint8_t*>(MEM_ALLOC(kMarkTableLength, true));
    g_markCount = kMarkTableLength;
}

void Variable_Global_FreeMarks()
{
    MEM_FREE(g_marks);
    g_marks = nullptr;
    g_markCount = 0;
}

bool Variable_Global_IsMarked(int32_t id)
{
    if (id < VARIABLE_ID_USER) return false;
    int32_t slot = id - VARIABLE_ID_USER;
    // `slot` cannot be negative, since ids below VARIABLE_ID_USER returned above.
    return slot < g_markCount && g_marks[slot] != 0;
}

void Variable_Global_SetMark(int32_t id, bool marked)
{
    if (id < VARIABLE_ID_USER) return;
    int32_t slot = id - VARIABLE_ID_USER;
    if (slot < g_markCount) g_marks[slot] = marked ? 1 : 0;
}

int32_t Variable_Global_MarkCount() { return g_markCount; }

// --- Save form of the globals --------------------------------------------------------------------

namespace {
int64_t BytesLeft(const IBuffer* b) { return int64_t(b->m_Size) - b->m_Position; }

bool KnownKind(uint32_t kind) { return kind <= VALUE_ITERATOR || kind == VALUE_UNSET; }
}  // namespace

bool Variable_Global_Save(IBuffer* buffer)
{
    QKObjectBase* g = GlobalObject();
    // Without a global object the block holds a zero slot count and no values.
    int32_t count = g ? g->slot_count : 0;
    BufferRecord_WriteS32(buffer, count);
    for (int32_t i = 0; i < count; ++i) RValue_Serialise(g->GetVarRefDirect(i), buffer);
    BufferRecord_WriteS32(buffer, g_markCount);
    // Each mark is written as a 4-byte 0 or 1 after the mark count.
    for (int32_t i = 0; i < g_markCount; ++i) BufferRecord_WriteS32(buffer, g_marks[i] ? 1 : 0);
    return true;
}

struct GlobalSaveBlock {
    std::vector<RValue> values;
    std::vector<uint8_t> marks;
};

GlobalSaveBlock* Variable_Global_ParseSave(IBuffer* buffer, bool* formatMatches)
{
    // The whole block is parsed into scratch values first and committed only
    // when all of it is valid (its slot count included), so that a bad block
    // never leaves the globals half overwritten.
    if (formatMatches) *formatMatches = true;
    QKObjectBase* g = GlobalObject();
    int32_t current = g ? g->slot_count : 0;
    int32_t count;
    if (!BufferRecord_ReadS32(buffer, &count)) return nullptr;
    // The slot count must equal the running game's. This is the only case that clears
    // *formatMatches.
    if (count != current) {
        if (formatMatches) *formatMatches = false;
        // A save of another version of the game is bad input, not a fault of
        // the running game: it is reported and refused, and the game goes on
        // as it was (a fatal script error would end it).
        Error_Report("Save game format has changed", false);
        return nullptr;
    }
    // Each slot needs at least 4 bytes, so a count larger than a quarter of the bytes left is
    // refused before any allocation. The product is taken in 64 bits to avoid overflow.
    if (int64_t(count) * 4 > BytesLeft(buffer)) return nullptr;

    GlobalSaveBlock* block = new GlobalSaveBlock;
    block->values.assign(size_t(count), RValue_MakeUndefined());
    auto discard = [block]() -> GlobalSaveBlock* {
        Variable_Global_DiscardSave(block);
        return nullptr;
    };
    for (int32_t i = 0; i < count; ++i) {
        if (!RValue_Deserialise(&block->values[size_t(i)], buffer)) return discard();
        // A value of a kind this runner does not know discards the whole block.
        if (!KnownKind(block->values[size_t(i)].kind)) return discard();
    }
    int32_t marks;
    if (!BufferRecord_ReadS32(buffer, &marks)) return discard();
    // The same bound as for the slots: a negative count, or one needing more than the bytes left
    // at 4 bytes a mark, is refused.
    if (marks < 0 || int64_t(marks) * 4 > BytesLeft(buffer)) return discard();
    block->marks.resize(static_cast<size_t>(marks));
    for (int32_t i = 0; i < marks; ++i) {
        int32_t m;
        if (!BufferRecord_ReadS32(buffer, &m)) return discard();
        block->marks[size_t(i)] = m != 0 ? 1 : 0;
    }
    return block;
}

void Variable_Global_CommitSave(GlobalSaveBlock* block)
{
    if (!block) return;
    // Every slot's old value is released before it is replaced.
    QKObjectBase* g = GlobalObject();
    int32_t count = int32_t(block->values.size());
    // Both the slot values and the mark table are replaced. The mark table takes the saved length,
    // which can differ from kMarkTableLength.
    for (int32_t i = 0; i < count && g; ++i) {
        RValue* slot = g->GetVarRefDirect(i);
        RValue_Release(slot);
        RValue_Move(slot, &block->values[size_t(i)]);
    }
    MEM_FREE(g_marks);
    g_marks = nullptr;
    g_markCount = 0;
    int32_t marks = int32_t(block->marks.size());
    if (marks > 0) {
        g_marks = static_cast<uint8_t*>(MEM_ALLOC(size_t(marks), false));
        memcpy(g_marks, block->marks.data(), size_t(marks));
        g_markCount = marks;
    }
    Variable_Global_DiscardSave(block);
}

void Variable_Global_DiscardSave(GlobalSaveBlock* block)
{
    if (!block) return;
    for (RValue& v : block->values) RValue_Release(&v);
    delete block;
}

bool Variable_Global_Load(IBuffer* buffer)
{
    // The format-mismatch flag is not needed here; any failure gives false with the globals
    // unchanged.
    GlobalSaveBlock* block = Variable_Global_ParseSave(buffer, nullptr);
    if (!block) return false;
    Variable_Global_CommitSave(block);
    return true;
}

// --- Global scope chain ----------------------------------------------------------------------------

namespace {
const char* ScopeName(int32_t id) { return Code_Variable_GetName(nullptr, VARIABLE_SCOPE_INSTANCE_3, id); }

// The value an object of the chain holds for the id: its slot when it has
// slots and the slot is set, else its named record; null when neither.
RValue* ScopeFind(QKObjectBase* o, int32_t id, const char** name, RVariable** record)
{
    *record = nullptr;
    // A set slot wins over a named record of the same id.
    if (o->slot_count != 0) {
        RValue* v = o->FindVarRef(id - VARIABLE_ID_USER);
        if (v && (v->kind & KIND_MASK) != VALUE_UNSET) return v;
    }
    if (o->variables) {
        // The name is looked up at most once per walk and shared through `name` across the chain's
        // objects.
        if (!*name) *name = ScopeName(id);
        if (RVariable* r = o->variables->Find(*name)) {
            if ((r->m_value.kind & KIND_MASK) != VALUE_UNSET) {
                *record = r;
                return &r->m_value;
            }
        }
    }
    return nullptr;
}
}  // namespace

void Variable_Scope_SetChain(QKObjectBase* const* objects, int32_t count)
{
    // A zero or negative count empties the chain.
    g_scopeChain.assign(objects, objects + (count > 0 ? count : 0));
}

bool Variable_Scope_GetValue(int32_t id, int32_t index, RValue* out)
{
    // `out` starts unset, so a walk that finds nothing hands an unset value to the global lookup.
    RValue_Release(out);
    out->kind = VALUE_UNSET;
    const char* name = nullptr;
    for (QKObjectBase* o : g_scopeChain) {
        RVariable* record;
        RValue* v = ScopeFind(o, id, &name, &record);
        if (!v) continue;
        if (!JS_IsAccessorDescriptor(v)) return RValue_GetWithIndex(out, v, index);
        // An accessor runs its getter with the chain object as this; a
        // getter that gives nothing ends the walk.
        RValue accessor = *v;
        RValue_Release(out);
        JS_Accessor_CallGetter(o, out, &accessor);
        if ((out->kind & KIND_MASK) != VALUE_UNSET) return true;
        break;
    }
    // Reached when no chain object holds the id, or when an accessor's getter gave an unset value.
    return Variable_Global_GetValue(id, index, out);
}

bool Variable_Scope_SetValue(int32_t id, int32_t index, RValue* value)
{
    const char* name = nullptr;
    for (QKObjectBase* o : g_scopeChain) {
        RVariable* record;
        if (RValue* v = ScopeFind(o, id, &name, &record)) {
            if (JS_IsAccessorDescriptor(v)) {
                RValue accessor = *v;
                // A setter receives the whole value, and `index` is not used.
                JS_Accessor_CallSetter(o, value, &accessor);
                return true;
            }
            uint32_t flags = v->flags;
            RValue_SetWithIndex(v, value, index);
            // A write through the chain keeps the existing flags.
            v->flags = flags;
            return true;
        }
    }
    // With no chain, the write goes to the global object. Otherwise, an id found nowhere is
    // created on the first chain object.
    if (g_scopeChain.empty()) return Variable_Global_SetValue(id, index, value);
    QKObjectBase* first = g_scopeChain.front();
    if (first->slot_count != 0) {
        RValue* v = first->GetVarRefDirect(id - VARIABLE_ID_USER);
        RValue_SetWithIndex(v, value, index);
        // A new slot gets kGlobalNewFlags. An object without slots gets a variable list on its
        // first such write.
        v->flags = kGlobalNewFlags;
    } else {
        if (!first->variables) first->variables = new CVariableList();
        first->variables->SetValue(id, index, value);
    }
    return true;
}

bool Variable_Scope_Delete(int32_t id, int32_t index)
{
    const char* name = nullptr;
    for (QKObjectBase* o : g_scopeChain) {
        RVariable* record;
        RValue* v = ScopeFind(o, id, &name, &record);
        if (!v) continue;
        // A value without the flag of value 2 cannot be deleted, and the result is false.
        if ((v->flags & 2) == 0) return false;
        if (record) {
            o->variables->Remove(record);
        } else {
            RValue unset = RValue_MakeUndefined();
            unset.kind = VALUE_UNSET;
            // A slot is not removed but set to unset, so later lookups pass over it.
            RValue_SetWithIndex(v, &unset, index);
        }
        return true;
    }
    // An id found nowhere counts as deleted.
    return true;
}
