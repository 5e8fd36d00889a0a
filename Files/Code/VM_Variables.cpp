/*
 * Executes the VM's variable pushes, variable stores, the pop-and-swap form, pop-to-local,
 * immediate pushes and duplication on a value stack that grows downward, each handler taking the
 * op word, stack pointer, operand bytes and run and returning the new stack pointer. Variable
 * instructions decode a reference word through PopReference into a VarRef, then dispatch on its
 * target in ReadByTarget, StoreByTarget or DeleteByTarget to instances, globals, locals objects,
 * the scope chain, argument scopes, or object-model property and element targets that also consume
 * their object and key from the stack. Numbers and strings take 8-byte stack slots and full values
 * 16 bytes. Access_ClearFlags resets the shared g_ArrayIndexFlag and g_NoInstanceFlag before an
 * access, and the failure reporters read those flags afterwards to choose their message. Failures
 * either report through VMError and stop the run, or raise a script exception through the JS_Throw
 * calls.
 */
#include "Files/Code/VM_Variables.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Javascript/JS_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Names.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

// Shown in messages in place of an object name when the self or other instance is absent.
const char* const kUnknownObject = "<unknown_object>";

// Stops the run and hands back the stack pointer unchanged, so a handler can stop and return in
// one statement.
inline uint8_t* Stop(VMExec* run, uint8_t* sp)
{
    VM_StopRun(run);
    return sp;
}

// The bytes the current frame has pushed.  Counts read from the bytecode are
// checked against it before items are read or moved.
inline int64_t ItemsBytes(const VMExec* run, const uint8_t* sp) { return VM_ItemsBase(run) - sp; }

// --- Variable references -----------------------------------------------------

struct VarRef {
    // The variable id masked from the reference word, or -1 when the instruction carries no
    // operand.
    int32_t id;
    int32_t index;   // ARRAY_INDEX_NONE: the whole value
    // Where the id is looked up: the op's immediate or a popped item, plus 100000 when the word's
    // instance-id bit is set.
    int32_t target;
    // The raw reference word, kept for its flag bits (no index, immediate target, instance id,
    // clear configurable).
    uint32_t word;
};

// Reads the reference word and pops what it asks for: the array index (top),
// then the target.
inline uint8_t* PopReference(uint32_t op, const uint8_t* operand, uint8_t* sp, VarRef& r)
{
    // With no operand flag, the reference is fixed to variable -1, no index, and the immediate as
    // target.
    if (op & VM_OPERAND_FLAG) {
        memcpy(&r.word, operand, 4);
        r.id = int32_t(r.word & VM_VARREF_ID_MASK);
    } else {
        // Without an operand: variable -1, no index, the immediate's target.
        r.word = VM_VARREF_NO_INDEX | VM_VARREF_IMMEDIATE_TARGET;
        r.id = -1;
    }
    r.index = ARRAY_INDEX_NONE;
    // Each popped item takes a full 8-byte slot, of which only the low 32 bits are read. A word
    // with neither the no-index nor the immediate-target bit pops the index at sp and the target
    // at sp+8, and returns sp+16.
    if (!(r.word & VM_VARREF_NO_INDEX)) {
        r.index = LoadInt32(sp);
        sp += 8;
    }
    if (r.word & VM_VARREF_IMMEDIATE_TARGET) {
        r.target = VM_Immediate(op);
    } else {
        r.target = LoadInt32(sp);
        sp += 8;
    }
    // An instance-id target is moved to 100000 and above, a range that ScopeOf passes through
    // unchanged as the lookup scope.
    if (r.word & VM_VARREF_INSTANCE_ID) r.target += 100000;
    return sp;
}

// Maps a target to the scope used for name lookups in messages and property names. The listed
// special targets get fixed scopes, targets of 100000 and above are their own scope, and every
// other target, plain object indices included, reads as self.
int ScopeOf(int32_t target)
{
    switch (target) {
    case VM_TARGET_GLOBAL:
        return VARIABLE_SCOPE_GLOBAL;
    case VM_TARGET_LOCAL:
    case VM_TARGET_LOCAL_OR_SELF:
        return VARIABLE_SCOPE_LOCAL;
    case VM_TARGET_SCOPE_CHAIN:
        return VARIABLE_SCOPE_LOCAL_2;
    case VM_TARGET_PROPERTY:
        return VARIABLE_SCOPE_INSTANCE_2;
    case VM_TARGET_GLOBAL_SCOPE:
        return VARIABLE_SCOPE_INSTANCE_3;
    default:
        return target >= 100000 ? target : VARIABLE_SCOPE_SELF;
    }
}

inline const char* NameOf(const VMExec* run, int32_t target, int32_t id)
{
    return Code_Variable_GetName(run->pName, ScopeOf(target), id);
}

// Self and other are named by their instance's object index, or by kUnknownObject when the
// instance is null; any other target is named by Variable_GetTargetName.
const char* ObjectNameOf(const VMExec* run, int32_t target)
{
    if (target == VM_TARGET_SELF) return run->pSelf ? Object_GetName(run->pSelf->i_objindex) : kUnknownObject;
    if (target == VM_TARGET_OTHER) return run->pOther ? Object_GetName(run->pOther->i_objindex) : kUnknownObject;
    return Variable_GetTargetName(target);
}

// --- Locals objects ------------------------------------------------------------

// The slot of a local variable, or null when the id names none.
inline RValue* LocalSlot(QKObjectBase* locals, int32_t id)
{
    // Ids below VARIABLE_ID_USER have no slot. With a slot array the slot must be below
    // slot_count; without one, the object's GetVarRefDirect resolves the slot.
    int32_t slot = id - VARIABLE_ID_USER;
    if (!locals || slot < 0) return nullptr;
    if (locals->slots) return slot < locals->slot_count ? &locals->slots[slot] : nullptr;
    return locals->GetVarRefDirect(slot);
}

// An object with no slots but a variable list keeps its locals by id in that list, so reads and
// writes go through the list instead of LocalSlot.
inline bool UsesList(const QKObjectBase* o) { return o->slot_count == 0 && o->variables; }

// False with no locals object or no slot for the id; otherwise the result of the indexed read,
// which copies the element or the whole value into out.
bool ReadLocal(QKObjectBase* locals, int32_t id, int32_t index, RValue* out)
{
    if (!locals) return false;
    if (UsesList(locals)) return locals->variables->GetValue(id, index, out);
    RValue* slot = LocalSlot(locals, id);
    if (!slot) return false;
    return RValue_GetWithIndex(out, slot, index);
}

bool WriteLocal(QKObjectBase* locals, int32_t id, int32_t index, const RValue* value)
{
    if (!locals) return true;  // no locals object: nothing is stored
    if (UsesList(locals)) {
        locals->variables->SetValue(id, index, value);
        // Success means the indexed write left the array-index flag clear, so the flag must be
        // reset before the call, as the callers here do with Access_ClearFlags.
        return !g_ArrayIndexFlag;
    }
    RValue* slot = LocalSlot(locals, id);
    if (!slot) return false;
    RValue_SetWithIndex(slot, value, index);
    return !g_ArrayIndexFlag;
}

// The parent scope of a locals object (its pool word, cleared when the object
// is pooled).
inline QKObjectBase* ParentScope(const QKObjectBase* o) { return reinterpret_cast<QKObjectBase*>(o->pool_aux); }

// The value of `id` held by a scope object (slot within its count, else its
// variable list), or null.
RValue* ScopeValue(QKObjectBase* o, int32_t id)
{
    // A slot within slot_count wins. Other ids fall to the variable list, looked up by id. The
    // null result is what lets the scope-chain code move on to the parent scope.
    int32_t slot = id - VARIABLE_ID_USER;
    if (slot >= 0 && slot < o->slot_count) return o->slots ? &o->slots[slot] : o->GetVarRefDirect(slot);
    if (o->variables)
        if (RVariable* r = o->variables->FindById(id)) return &r->m_value;
    return nullptr;
}

// The argument that an argument-scope id names: climb bits 8-15 scopes, take
// the arguments object from slot 0, and its slot 1's object's slot (bits 0-7).
RValue* ArgumentScopeValue(QKObjectBase* locals, int32_t id, int32_t* climbed)
{
    // Example: id 0x0203 climbs two parent scopes, then reads slot 3 of the holder object.
    // *climbed counts the steps actually taken; when the chain ends early the scope is null and so
    // is the result.
    int32_t levels = (id >> 8) & 0xFF;
    QKObjectBase* scope = locals;
    for (*climbed = 0; scope && *climbed < levels; ++*climbed) scope = ParentScope(scope);
    if (!scope || scope->slot_count < 1) return nullptr;
    QKObjectBase* arguments = RValue_GetObject(scope->GetVarRefDirect(0));
    // Both the arguments object (at least two slots) and the holder in its slot 1 must exist, and
    // the final slot must lie within the holder's slot_count.
    if (!arguments || arguments->slot_count < 2) return nullptr;
    QKObjectBase* holder = RValue_GetObject(arguments->GetVarRefDirect(1));
    int32_t slot = id & 0xFF;
    if (!holder || slot >= holder->slot_count) return nullptr;
    return holder->GetVarRefDirect(slot);
}

// The object of an object-model target that lies on the stack as a value.
QKObjectBase* ObjectFrom(RValue* value) { return RValue_GetObject(value); }

// A property read through the object's names, then its slot, then the
// prototype chain; an accessor's getter is called.
void ReadProperty(QKObjectBase* o, const char* name, int32_t id, RValue* out)
{
    // out is released and set unset first, so an old value is not leaked and the loop's unset
    // tests start clean.
    RValue_Release(out);
    out->kind = VALUE_UNSET;
    QKObjectBase* self = o;
    // For each object on the chain, a named entry in its variable list is tried first, then its
    // slot for the id (only within slot_count), then the [[Prototype]] entry. The walk stops after
    // 256 objects or at an object with no prototype, leaving out unset.
    for (int depth = 0; o && depth < 256; ++depth) {
        if (o->variables)
            if (RVariable* r = o->variables->Find(name)) RValue_Copy(out, &r->m_value);
        if ((out->kind & KIND_MASK) == VALUE_UNSET) {
            int32_t slot = id - VARIABLE_ID_USER;
            if (slot >= 0 && slot < o->slot_count)
                if (RValue* v = o->FindVarRef(slot)) {
                    RValue_Release(out);
                    RValue_Copy(out, v);
                }
        }
        if ((out->kind & KIND_MASK) != VALUE_UNSET) break;
        RVariable* proto = o->variables ? o->variables->Find("[[Prototype]]") : nullptr;
        o = proto ? RValue_GetObject(&proto->m_value) : nullptr;
    }
    // An accessor runs its getter with the object read from as this.
    JS_ResolveAccessor(self, out);
}

// The object value of a -9 or -10 target: converted when it is not an
// object; false (after the exception) when it cannot be.
bool ObjectOperand(VMExec* run, RValue* value, const VarRef& r, QKObjectBase** out)
{
    // Undefined throws a TypeError and unset a ReferenceError, both with the same message naming
    // the variable and its id and index.
    uint32_t k = value->kind & KIND_MASK;
    if (k == VALUE_UNDEFINED || k == VALUE_UNSET) {
        char message[512];
        snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", ObjectNameOf(run, r.target),
                 NameOf(run, r.target, r.id), r.id, r.index);
        if (k == VALUE_UNDEFINED)
            JS_ThrowTypeError(message);
        else
            JS_ThrowReferenceError(message);
        return false;
    }
    if (k != VALUE_OBJECT) {
        RValue converted = RValue_MakeUndefined();
        // The converted object replaces the stack value, so the caller's later release of that
        // stack slot frees the converted value instead of the original.
        if (F_JS_ToObject(&converted, value) != JS_CONVERT_OK) {
            JS_ThrowTypeError("unable to convert to object");
            return false;
        }
        RValue_Release(value);
        *value = converted;
    }
    *out = ObjectFrom(value);
    return true;
}

// The text of an element key (-10 targets).
bool KeyText(RValue* key, RValue* text)
{
    // A string key is copied as it is; any other kind goes through JS_ToString, and a failed
    // conversion gives false.
    if ((key->kind & KIND_MASK) == VALUE_STRING) {
        RValue_Copy(text, key);
        return true;
    }
    return JS_ToString(text, key) == JS_CONVERT_OK;
}

// --- Failures -----------------------------------------------------------------------

void ReadFailed(VMExec* run, const VarRef& r)
{
    // The message follows the flags in this order: an array index out of range first, then a
    // missing instance, then a generic get failure, where a self target is shown by its object
    // index. The run always stops.
    const char* name = NameOf(run, r.target, r.id);
    if (g_ArrayIndexFlag) {
        const ArrayIndexDetails& d = g_ArrayIndexDetails;
        VMError(run, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", d.row,
                d.column, d.rowCount, d.rowLength, r.target, name, r.id, r.index);
    } else if (g_NoInstanceFlag) {
        VMError(run, "Unable to find any instance for object index '%d' name '%s'", r.target,
                ObjectNameOf(run, r.target));
    } else {
        int32_t shown = r.target == VM_TARGET_SELF && run->pSelf ? run->pSelf->i_objindex : r.target;
        VMError(run, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, name, r.id, r.index);
    }
    VM_StopRun(run);
}

void StoreFailed(VMExec* run, const VarRef& r)
{
    // The out-of-range index message comes first; any other failed store is reported as a possibly
    // read-only variable, and the run stops.
    const char* name = NameOf(run, r.target, r.id);
    if (g_ArrayIndexFlag) {
        const ArrayIndexDetails& d = g_ArrayIndexDetails;
        VMError(run, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", d.row,
                d.column, d.rowCount, d.rowLength, r.target, name, r.id, r.index);
    } else {
        VMError(run, "Pop :: Execution Error - Variable set failed %s - read only variable?", name);
    }
    VM_StopRun(run);
}

// --- Reads by target ---------------------------------------------------------------------

// Reads the variable into `out` (which starts unset); the object-model
// targets take their object (and key) off the stack at *sp.  False for a
// failed read; *threw when an exception ended it.
bool ReadByTarget(VMExec* run, const VarRef& r, RValue* out, uint8_t** sp, bool* threw)
{
    *threw = false;
    CInstance* self = run->pSelf;
    // The property and element cases pop their 16 or 32 bytes and release those values on every
    // path, including the throwing ones, so the stack is the same size whether or not the read
    // succeeds.
    switch (r.target) {
    case VM_TARGET_SELF:
        return Variable_GetValue(self, r.id, r.index, out);
    case VM_TARGET_OTHER:
        return Variable_GetValue(run->pOther, r.id, r.index, out);
    case VM_TARGET_NOONE:
        // No instance can be read; the flag makes ReadFailed report the missing instance instead
        // of a generic failure.
        g_NoInstanceFlag = true;
        return false;
    case VM_TARGET_GLOBAL:
        return Variable_Global_GetValue(r.id, r.index, out);
    case VM_TARGET_SELF_OR_GLOBAL:
        // A global marked for this id takes precedence over self's variable with the same id.
        if (Variable_Global_IsMarked(r.id)) return Variable_Global_GetValue(r.id, r.index, out);
        return Variable_GetValue(self, r.id, r.index, out);
    case VM_TARGET_LOCAL:
        return ReadLocal(run->pLocals, r.id, r.index, out);
    case VM_TARGET_LOCAL_OR_SELF:
        // The local when the locals object holds a value for it, else self's.
        if (r.id >= VARIABLE_ID_USER && run->pLocals && ReadLocal(run->pLocals, r.id, r.index, out) &&
            (out->kind & KIND_MASK) != VALUE_UNSET)
            return true;
        return Variable_GetValue(self, r.id, r.index, out);
    case VM_TARGET_PROPERTY: {
        RValue* value = Value(*sp);
        QKObjectBase* o = nullptr;
        bool ok = ObjectOperand(run, value, r, &o);
        if (ok) ReadProperty(o, NameOf(run, r.target, r.id), r.id, out);
        RValue_Release(value);
        *sp += 16;
        // threw makes DoPush return at once, with the exception pending and nothing pushed for the
        // read.
        if (!ok) {
            *threw = true;
            return false;
        }
        // A property found nowhere reads as undefined rather than unset, so a property read never
        // hands back unset.
        if ((out->kind & KIND_MASK) == VALUE_UNSET) *out = RValue_MakeUndefined();
        return true;
    }
    case VM_TARGET_ELEMENT: {
        RValue* value = Value(*sp);
        RValue* key = Value(*sp + 16);
        QKObjectBase* o = nullptr;
        bool ok = ObjectOperand(run, value, r, &o);
        if (ok) {
            RValue cls = RValue_MakeUndefined();
            JS_GetProperty(o, &cls, "[[Class]]");
            // An object counts as an array only when its [[Class]] is exactly the string "Array".
            // Arrays are indexed with the raw key; other objects are looked up by the key's text.
            bool isArray = (cls.kind & KIND_MASK) == VALUE_STRING && cls.pRefString && cls.pRefString->m_pString &&
                           strcmp(cls.pRefString->m_pString, "Array") == 0;
            RValue_Release(&cls);
            if (isArray) {
                RValue_Release(out);
                if (!JS_Array_GetElement(value, key, out)) *out = RValue_MakeUndefined();
            } else {
                RValue text = RValue_MakeUndefined();
                if (KeyText(key, &text)) {
                    // A text without a string record looks up the empty name.
                    JS_GetPropertyValue(o, out, text.pRefString ? text.pRefString->m_pString : "");
                    if ((out->kind & KIND_MASK) == VALUE_UNSET) *out = RValue_MakeUndefined();
                } else {
                    JS_ThrowTypeError("could not convert array-style access key to a string");
                    ok = false;
                }
                RValue_Release(&text);
            }
        }
        RValue_Release(value);
        RValue_Release(key);
        *sp += 32;
        *threw = !ok;
        return ok;
    }
    case VM_TARGET_GLOBAL_SCOPE:
        return Variable_Scope_GetValue(r.id, r.index, out);
    case VM_TARGET_SCOPE_CHAIN:
        // The first scope whose value for the id is set supplies the read. When none does, the
        // read still succeeds and out stays unset.
        for (QKObjectBase* o = run->pLocals; o; o = ParentScope(o)) {
            RValue* v = ScopeValue(o, r.id);
            if (v && (v->kind & KIND_MASK) != VALUE_UNSET) return RValue_GetWithIndex(out, v, r.index);
        }
        return true;  // nothing holds it: the value stays unset
    case VM_TARGET_ARGUMENT_SCOPE: {
        int32_t climbed;
        RValue* v = ArgumentScopeValue(run->pLocals, r.id, &climbed);
        // False when any step of the climb and slot path finds nothing.
        if (!v) return false;
        return RValue_GetWithIndex(out, v, r.index);
    }
    case VM_TARGET_NOTHING:
        return true;
    default:
        // Non-negative targets and VM_TARGET_ALL go to the lookup by object or instance id; any
        // other negative target fails.
        if (r.target >= 0 || r.target == VM_TARGET_ALL) return Variable_GetValueById(r.target, r.id, r.index, out);
        return false;
    }
}

// --- Stores by target ------------------------------------------------------------------

// Stores `value` by the target; the object-model targets take their object
// (and key) off the stack at *sp first.  False for a failed store.
bool StoreByTarget(VMExec* run, const VarRef& r, RValue* value, uint8_t** sp)
{
    CInstance* self = run->pSelf;
    switch (r.target) {
    case VM_TARGET_SELF:
        return Variable_SetValue(self, r.id, r.index, value);
    case VM_TARGET_OTHER:
        return Variable_SetValue(run->pOther, r.id, r.index, value);
    case VM_TARGET_GLOBAL:
        return Variable_Global_SetValue(r.id, r.index, value);
    case VM_TARGET_SELF_OR_GLOBAL:
        if (Variable_Global_IsMarked(r.id)) return Variable_Global_SetValue(r.id, r.index, value);
        return Variable_SetValue(self, r.id, r.index, value);
    case VM_TARGET_LOCAL:
        return WriteLocal(run->pLocals, r.id, r.index, value);
    case VM_TARGET_LOCAL_OR_SELF:
        if (run->pLocals) return WriteLocal(run->pLocals, r.id, r.index, value);
        return Variable_SetValue(self, r.id, r.index, value);
    case VM_TARGET_PROPERTY: {
        RValue* holder = Value(*sp);
        QKObjectBase* o = ObjectFrom(holder);
        if (o) {
            const char* name = NameOf(run, r.target, r.id);
            int32_t slot = r.id - VARIABLE_ID_USER;
            RValue* target = nullptr;
            // The slot for the id is used only when it already holds a set value. Otherwise the
            // named entry in the variable list is found or created unset, and an entry that is
            // still unset counts as fresh.
            if (slot >= 0 && slot < o->slot_count) {
                RValue* v = o->FindVarRef(slot);
                if (v && (v->kind & KIND_MASK) != VALUE_UNSET) target = v;
            }
            bool fresh = false;
            if (!target) {
                if (!o->variables) o->variables = new CVariableList();
                RVariable* rec = o->variables->Find(name);
                if (!rec) {
                    rec = Variable_NewByName(name);
                    rec->m_value.kind = VALUE_UNSET;
                    o->variables->Add(rec);
                }
                target = &rec->m_value;
                fresh = (target->kind & KIND_MASK) == VALUE_UNSET;
            }
            // An accessor entry runs its setter on the object. Any other entry is written only
            // when JS_CanPut allows the name and the entry is fresh or has flag value 4; a fresh
            // entry on a non-extensible object becomes undefined instead. A fresh write gets flags
            // 7, and an existing entry keeps its flags.
            if (JS_IsAccessorDescriptor(target)) {
                JS_Accessor_CallSetter(o, value, target);
            } else if (JS_CanPut(o, name) && (fresh || (target->flags & 4))) {
                if (fresh && !o->IsExtensible()) {
                    RValue_SetUndefined(target);
                } else {
                    uint32_t flags = fresh ? 7 : target->flags;
                    RValue_Release(target);
                    RValue_Copy(target, value);
                    target->flags = flags;
                }
            }
        }
        // The holder is released and popped in every case, and the result is true even when no
        // object was found or nothing was written.
        RValue_Release(holder);
        *sp += 16;
        return true;
    }
    case VM_TARGET_ELEMENT: {
        RValue* holder = Value(*sp);
        RValue* key = Value(*sp + 16);
        QKObjectBase* o = ObjectFrom(holder);
        if (o) {
            RValue text = RValue_MakeUndefined();
            // Unlike the element read, arrays get no separate path here: every object is written
            // through JS_Put with the key's text.
            if (KeyText(key, &text))
                JS_Put(o, value, text.pRefString ? text.pRefString->m_pString : "", true);
            else
                JS_ThrowTypeError("could not convert array-style access key to a string");
            RValue_Release(&text);
        }
        RValue_Release(holder);
        RValue_Release(key);
        *sp += 32;
        return true;
    }
    case VM_TARGET_GLOBAL_SCOPE:
        return Variable_Scope_SetValue(r.id, r.index, value);
    case VM_TARGET_SCOPE_CHAIN: {
        QKObjectBase* holder = nullptr;
        // The first scope holding any entry for the id, set or unset, takes the write. When none
        // does, the innermost locals object gets it in its variable list, created on demand. With
        // no locals object nothing is stored, and the result is still true.
        for (QKObjectBase* o = run->pLocals; o && !holder; o = ParentScope(o))
            if (ScopeValue(o, r.id)) holder = o;
        if (!holder) holder = run->pLocals;
        if (!holder) return true;
        if (RValue* v = ScopeValue(holder, r.id)) {
            RValue_SetWithIndex(v, value, r.index);
            return !g_ArrayIndexFlag;
        }
        if (!holder->variables) holder->variables = new CVariableList();
        holder->variables->SetValue(r.id, r.index, value);
        return !g_ArrayIndexFlag;
    }
    case VM_TARGET_ARGUMENT_SCOPE: {
        int32_t climbed;
        RValue* v = ArgumentScopeValue(run->pLocals, r.id, &climbed);
        if (!v) {
            VMError(run, "Unable to find any instance for argument scope '%d / %d'", r.id & 0xFF, (r.id >> 8) & 0xFF);
            // After the error and stop, the result is true so that DoPop adds no second failure
            // message.
            VM_StopRun(run);
            return true;
        }
        RValue_SetWithIndex(v, value, r.index);
        return !g_ArrayIndexFlag;
    }
    default:
        // Non-negative targets and VM_TARGET_ALL store by id; any other target reports an invalid
        // object and stops, then returns true for the same reason as the argument-scope case.
        if (r.target >= 0 || r.target == VM_TARGET_ALL) return Variable_SetValueById(r.target, r.id, r.index, value);
        VMError(run, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.target,
                NameOf(run, r.target, r.id));
        VM_StopRun(run);
        return true;
    }
}

// A delete (value type 8): the answer for the target.
bool DeleteByTarget(VMExec* run, const VarRef& r, uint8_t** sp)
{
    // DoPop pushes this answer as 1 or 0. For a local nothing is removed: the answer is true only
    // when the slot already holds undefined.
    switch (r.target) {
    case VM_TARGET_LOCAL: {
        RValue* v = LocalSlot(run->pLocals, r.id);
        return v && (v->kind & KIND_MASK) == VALUE_UNDEFINED;
    }
    case VM_TARGET_PROPERTY:
    case VM_TARGET_ELEMENT: {
        int bytes = r.target == VM_TARGET_PROPERTY ? 16 : 32;
        RValue* holder = Value(*sp);
        bool result = false;
        // An unset holder throws a ReferenceError and answers false. A holder that is not an
        // object answers false silently. In every branch the holder, and for elements the key, is
        // released and popped.
        if ((holder->kind & KIND_MASK) == VALUE_UNSET) {
            JS_ThrowReferenceError("Cannot find variable to delete");
        } else if (QKObjectBase* o = ObjectFrom(holder)) {
            if (r.target == VM_TARGET_PROPERTY) {
                result = JS_DeleteProperty(o, NameOf(run, r.target, r.id));
            } else {
                RValue text = RValue_MakeUndefined();
                if (KeyText(Value(*sp + 16), &text))
                    result = JS_DeleteProperty(o, text.pRefString ? text.pRefString->m_pString : "");
                RValue_Release(&text);
            }
        }
        RValue_Release(holder);
        if (bytes == 32) RValue_Release(Value(*sp + 16));
        *sp += bytes;
        return result;
    }
    case VM_TARGET_GLOBAL_SCOPE:
        return Variable_Scope_Delete(r.id, r.index);
    case VM_TARGET_SCOPE_CHAIN:
        for (QKObjectBase* o = run->pLocals; o; o = ParentScope(o)) {
            int32_t slot = r.id - VARIABLE_ID_USER;
            // The first scope whose slot range covers the id decides. A slot without flag value 2
            // answers false; otherwise the slot is set to undefined and the answer is true. An id
            // found instead in a variable list is not removed, and the answer is whether its entry
            // already holds undefined.
            if (slot >= 0 && slot < o->slot_count) {
                RValue* v = o->slots ? &o->slots[slot] : o->GetVarRefDirect(slot);
                if (!(v->flags & 2)) return false;
                RValue_SetUndefined(v);
                return true;
            }
            if (o->variables)
                if (RVariable* rec = o->variables->FindById(r.id))
                    return (rec->m_value.kind & KIND_MASK) == VALUE_UNDEFINED;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Pushes

uint8_t* DoPush(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t t1 = VM_T1(op);
    // Every constant type up to VMT_DEBUGSTRING except VMT_VAR reads its value from the operand,
    // so an op without one stops the run before the operand is read.
    if (t1 <= VMT_DEBUGSTRING && t1 != VMT_VAR && !(op & VM_OPERAND_FLAG)) {
        VMError(run, "Push :: Execution Error - constant of type %u without its operand", t1);
        return Stop(run, sp);
    }
    switch (t1) {
    case VMT_REAL:
    case VMT_INT64:
        // A push subtracts the item's size from sp. Reals and int64 values are copied as their raw
        // 8 bytes.
        sp -= 8;
        memcpy(sp, operand, 8);
        return sp;
    case VMT_FLOAT:
    case VMT_INT32:
    case VMT_BOOL: {
        // A 4-byte constant is placed in a zeroed 8-byte slot, so the upper half of the slot is
        // always 0.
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
        // The table text is copied into a new string record; a missing entry pushes a null string
        // item.
        return PushString(sp, text ? RefString_Copy(text) : nullptr);
    }
    case VMT_VAR: {
        VarRef r;
        sp = PopReference(op, operand, sp, r);
        // item starts unset with a zero payload, so a read that stores nothing is recognised as
        // unset, and the push later moves a well-formed value.
        RValue item;
        item.v64 = 0;
        item.flags = 0;
        item.kind = VALUE_UNSET;
        // The shared flags are reset so that ReadFailed sees only what this read raised.
        Access_ClearFlags();
        bool threw;
        bool ok = ReadByTarget(run, r, &item, &sp, &threw);
        if (threw) return sp;
        // Outside object mode an unset result is an error even when the read reported success;
        // other failed reads go to ReadFailed. In both cases the item is still pushed, so the
        // stack holds the same items either way.
        if (!g_ObjectMode && (item.kind & KIND_MASK) == VALUE_UNSET) {
            VMError(run, "Variable %s.%s(%d, %d) not set before reading it.", ObjectNameOf(run, r.target),
                    NameOf(run, r.target, r.id), r.id, r.index);
            VM_StopRun(run);
        } else if (!ok) {
            ReadFailed(run, r);
        }
        return PushMovedValue(sp, &item);
    }
    default:
        return sp;
    }
}

uint8_t* DoPushLoc(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t ref = 0;
    if (op & VM_OPERAND_FLAG) memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VM_VARREF_ID_MASK);
    QKObjectBase* locals = run->pLocals;
    // For a list-backed locals object the value is read straight into a new 16-byte stack slot,
    // which then drops ownership like the other pushed copies. This path does not check for unset.
    if (locals && UsesList(locals)) {
        sp -= 16;
        *Value(sp) = RValue_MakeUndefined();
        locals->variables->GetValue(id, ARRAY_INDEX_NONE, Value(sp));
        DropStackOwnership(Value(sp));
        return sp;
    }
    RValue* slot = LocalSlot(locals, id);
    // A missing or unset slot stops the run but still pushes undefined, keeping the item count the
    // instruction promises.
    if (!slot || (slot->kind & KIND_MASK) == VALUE_UNSET) {
        VMError(run, "local variable %s(%d, %d) not set before reading it.",
                Code_Variable_GetName(run->pName, VARIABLE_SCOPE_LOCAL, id), id, ARRAY_INDEX_NONE);
        VM_StopRun(run);
        return PushUndefinedValue(sp);
    }
    return PushCopiedValue(sp, slot);
}

uint8_t* DoPushGlb(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t ref = 0;
    if (op & VM_OPERAND_FLAG) memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VM_VARREF_ID_MASK);
    RValue item = RValue_MakeUndefined();
    item.kind = VALUE_UNSET;
    Variable_Global_GetValue(id, ARRAY_INDEX_NONE, &item);
    // An unset global stops the run, but the unset item is still pushed.
    if ((item.kind & KIND_MASK) == VALUE_UNSET) {
        VMError(run, "global variable %s(%d, %d) not set before reading it.",
                Code_Variable_GetName(run->pName, VARIABLE_SCOPE_GLOBAL, id), id, ARRAY_INDEX_NONE);
        VM_StopRun(run);
    }
    return PushMovedValue(sp, &item);
}

uint8_t* DoPushBuiltin(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t ref = 0;
    if (op & VM_OPERAND_FLAG) memcpy(&ref, operand, 4);
    int32_t id = int32_t(ref & VM_VARREF_ID_MASK);
    int32_t count = Variable_BuiltIn_Count();
    const BuiltinVariableEntry* entry = id < count ? Variable_BuiltIn_Get(id) : nullptr;
    // An id at or beyond the builtin count, or an entry without a getter, stops the run with
    // nothing pushed.
    if (!entry || !entry->getter) {
        VMError(run, "DoPushBuiltin :: variable index is out of range %d max is %d", id, count);
        return Stop(run, sp);
    }
    // A real 0.0 is pushed as a placeholder, which the getter then overwrites in place, called
    // with no instance and no index.
    sp = PushRealValue(sp, 0.0);
    entry->getter(nullptr, ARRAY_INDEX_NONE, Value(sp));
    DropStackOwnership(Value(sp));
    return sp;
}

// The immediate from the op word is pushed as an int32 in an 8-byte slot.
uint8_t* DoPushI(uint32_t op, uint8_t* sp, const uint8_t*, VMExec*) { return PushInt32(sp, VM_Immediate(op)); }

// ---------------------------------------------------------------------------
// Stores

uint8_t* DoPop(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t t1 = VM_T1(op), t2 = VM_T2(op);
    if (t1 == VMT_INT16) {
        // Swap: the top item moves n bytes deeper, the n bytes above it come up.
        int size = VM_StackItemSize(int(t2));
        // Low byte times 4 is the depth n, and high byte times 4 is added to sp at the end.
        // Example: a 16-byte value with low byte 2 (n = 8) turns [value][8 bytes] into [8
        // bytes][value], and high byte 0 leaves sp unchanged. n must not be negative, and the
        // moved bytes must lie within the frame.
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
    // Apart from the swap, t1 must be VMT_INT32 (value on top) or VMT_VAR (value under the
    // reference and any object and key).
    if (t1 != VMT_INT32 && t1 != VMT_VAR) {
        VMError(run, "Pop :: Execution Error - Instruction malformed");
        return Stop(run, sp);
    }

    // The value to store: on top for t1 = 2, below the reference for t1 = 5.
    RValue value = RValue_MakeUndefined();
    // takeValue converts the item at `at` by t2 into value and returns the address past it, or
    // null for a type it does not handle. Int32 items always become reals, and int64 becomes a
    // real for t1 VMT_INT32 but stays int64 for VMT_VAR.
    auto takeValue = [&](uint8_t* at) -> uint8_t* {
        switch (t2) {
        case VMT_REAL:
            value = RValue_MakeReal(LoadReal(at));
            return at + 8;
        case VMT_INT32:
            value = RValue_MakeReal(LoadInt32(at));
            return at + 8;
        case VMT_INT64:
            value = t1 == VMT_INT32 ? RValue_MakeReal(double(LoadInt64(at))) : RValue_MakeInt64(LoadInt64(at));
            return at + 8;
        case VMT_BOOL:
            value = RValue_MakeBool(LoadInt32(at) != 0);
            return at + 8;
        case VMT_VAR:
            RValue_Move(&value, Value(at));
            return at + 16;
        case VMT_STRING:
            value.pRefString = LoadString(at);  // the stack's reference moves into the value
            value.flags = 0;
            value.kind = VALUE_STRING;
            return at + 8;
        default:
            return nullptr;
        }
    };
    // A delete or an undefined reset carries no value, only the reference.
    bool special = t1 == VMT_VAR && (t2 == VMT_DELETE || t2 == VMT_UNDEFINED);
    // For t1 VMT_INT32 the value is popped before the reference. For VMT_VAR the type is only
    // checked here, and the value is read after the reference, since it lies deeper.
    if (t1 == VMT_INT32 && !special) {
        sp = takeValue(sp);
        if (!sp) {
            VMError(run, "Pop :: Execution Engine");
            return Stop(run, sp);
        }
    } else if (!special && t2 != VMT_REAL && t2 != VMT_INT32 && t2 != VMT_INT64 && t2 != VMT_BOOL &&
               t2 != VMT_VAR && t2 != VMT_STRING) {
        VMError(run, "Pop :: Execution Engine");
        return Stop(run, sp);
    }
    VarRef r;
    sp = PopReference(op, operand, sp, r);

    if (special) {
        if (t2 == VMT_DELETE) {
            bool deleted = DeleteByTarget(run, r, &sp);
            return PushInt32(sp, deleted ? 1 : 0);
        }
        // Reset a variable of the scope chain to undefined.
        if (r.target == VM_TARGET_SCOPE_CHAIN && run->pLocals)
            if (RValue* v = ScopeValue(run->pLocals, r.id)) RValue_SetUndefined(v);
        return sp;
    }

    // For t1 = 5 the object (and key) of -9 and -10 lie between the
    // reference and the value; the store consumes them, the value goes too.
    uint8_t* end = nullptr;
    // Example for a property target: [holder 16][value] remains after the reference, so the value
    // is read at sp+16 and end points past it. StoreByTarget later pops the holder from sp, and
    // the handler returns end, which drops everything at once.
    if (t1 == VMT_VAR) {
        uint8_t* valueAt = sp;
        if (r.target == VM_TARGET_PROPERTY)
            valueAt += 16;
        else if (r.target == VM_TARGET_ELEMENT)
            valueAt += 32;
        end = takeValue(valueAt);
        if (!end) {
            VMError(run, "Pop :: Execution Engine");
            return Stop(run, sp);
        }
    }
    // The reference's clear-configurable bit clears flag value 2 on the value before it is stored.
    if (r.word & VM_VARREF_CLEAR_CONFIGURABLE) value.flags &= ~2u;

    // In object mode an unset value throws a ReferenceError instead of storing. The object, key
    // and value are still released, and the same bytes are popped as after a store.
    if (g_ObjectMode && (value.kind & KIND_MASK) == VALUE_UNSET) {
        char message[512];
        snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                 NameOf(run, r.target, r.id));
        JS_ThrowReferenceError(message);
        if (r.target == VM_TARGET_PROPERTY) {
            RValue_Release(Value(sp));
            sp += 16;
        } else if (r.target == VM_TARGET_ELEMENT) {
            RValue_Release(Value(sp));
            RValue_Release(Value(sp + 16));
            sp += 32;
        }
        RValue_Release(&value);
        return end ? end : sp;
    }

    Access_ClearFlags();
    // StoreFailed is skipped when the store itself stopped the run, so only one message is
    // reported.
    if (!StoreByTarget(run, r, &value, &sp) && !run->stopped) StoreFailed(run, r);
    RValue_Release(&value);
    return end ? end : sp;
}

// The operand is read without checking the operand flag. The index is popped, a target item is
// popped unread, and the store always goes to the locals.
uint8_t* DoPopLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t ref;
    memcpy(&ref, operand, 4);
    int32_t index = ARRAY_INDEX_NONE;
    if (!(ref & VM_VARREF_NO_INDEX)) {
        index = LoadInt32(sp);
        sp += 8;
    }
    if (!(ref & VM_VARREF_IMMEDIATE_TARGET)) sp += 8;
    RValue* value = Value(sp);
    int32_t id = int32_t(ref & VM_VARREF_ID_MASK);
    QKObjectBase* locals = run->pLocals;
    if (locals) {
        RValue* slot = UsesList(locals) ? nullptr : LocalSlot(locals, id);
        // A whole-slot store moves the stack value in without a copy, so its references transfer
        // and no release follows. An array without an owner takes this slot as its owner.
        if (slot && index == ARRAY_INDEX_NONE) {
            // The whole slot: the value moves in (its references with it).
            RValue_Release(slot);
            *slot = *value;
            if ((slot->kind & KIND_MASK) == VALUE_ARRAY && slot->pRefArray && !slot->pRefArray->m_pOwner)
                slot->pRefArray->m_pOwner = slot;
            return sp + 16;
        }
        // List-backed locals and indexed stores go through WriteLocal, and the stack value is
        // released after the write either way.
        Access_ClearFlags();
        bool ok = WriteLocal(locals, id, index, value);
        if (!ok) {
            VarRef r{id, index, VM_TARGET_LOCAL, ref};
            StoreFailed(run, r);
        }
    }
    // With no locals object the value is dropped and nothing is stored.
    RValue_Release(value);
    return sp + 16;
}

// ---------------------------------------------------------------------------
// Duplication

uint8_t* DoDup(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // The item type is in bits 16-23. Example: bit 15 clear, bits 8-14 zero, low bits 1, type
    // VMT_VAR: two values (32 bytes) are copied above the top. Bit 15 set with low bits 3 copies
    // the single item that lies three items deep.
    uint32_t type = (op >> 16) & 0xFF;
    // Bit 15 set: one item from a depth (bits 0-14); clear: the top bits
    // 0-14 + 1 items, unless bits 8-14 select the swap form.
    bool swap = !(op & 0x8000u) && (op & 0x7F00u);
    if (!swap) {
        int size = type <= VMT_STRING ? VM_StackItemSize(int(type)) : 0;
        // A type above VMT_STRING, or one of size 0, leaves the stack unchanged.
        if (size == 0) return sp;
        int64_t count = (op & 0x8000u) ? 1 : int64_t(op & 0x7FFF) + 1;
        int64_t depth = (op & 0x8000u) ? int64_t(op & 0x7FFF) : 0;
        if ((depth + count) * size > ItemsBytes(run, sp)) {
            VMError(run, "DoDup :: Execution Error - %lld items are not on the stack",
                    static_cast<long long>(depth + count));
            return Stop(run, sp);
        }
        int64_t bytes = count * size;
        // The space for the copies plus VM_LOOP_HEADROOM is ensured first, and from and to are
        // computed from the pointer it returns. A null result leaves the stack as it was, with no
        // message from this handler.
        uint8_t* grown = VM_EnsureStack(run, sp, bytes + VM_LOOP_HEADROOM);
        if (!grown) return sp;
        sp = grown;
        uint8_t* from = sp + depth * size;
        uint8_t* to = sp - bytes;
        if (type == VMT_VAR) {
            for (int64_t k = 0; k < count; ++k) {
                RValue* slot = Value(to + 16 * k);
                RValue_Copy(slot, Value(from + 16 * k));
                // A value is copied like the other pushed copies: the copy takes its own
                // references, then drops stack ownership.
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
        // The swap form handles only values: bits 4-7 give the top group and bits 0-3 the group
        // below it, each up to 15. Example: low byte 0x21 turns [a b][c] into [c][a b]. The bytes
        // are moved as they are, with no reference counts changed, since each value is still on
        // the stack exactly once.
        int top = int((op >> 4) & 0xF), next = int(op & 0xF);
        int64_t bytes = 16 * int64_t(top + next);
        if (bytes > ItemsBytes(run, sp)) {
            VMError(run, "DoDup :: Execution Error - %d items are not on the stack", top + next);
            return Stop(run, sp);
        }
        if (top > 0 && next > 0) {
            // [top group][next group] -> [next group][top group]
            RValue saved[15];
            memcpy(static_cast<void*>(saved), sp, 16 * size_t(top));
            memmove(sp, sp + 16 * top, 16 * size_t(next));
            memcpy(sp + 16 * next, static_cast<const void*>(saved), 16 * size_t(top));
        }
        return sp;
    }
    // Any other type up to VMT_STRING raises a script error, and the stack is left unchanged.
    if (type <= VMT_STRING) ScriptError("Argument type %d currently unhandled by DoDup swap mode", int(type));
    return sp;
}
