/*
 * Stores script-object properties and carries out the ordinary internal methods over QKObjectBase.
 * A property is a named entry in the object's lazily created CVariableList, or the variable slot
 * of a compiled instance-variable name. The prototype link, the class, the extensible flag and the
 * internal-method routine pointers are themselves named entries. Lookups walk the "[[Prototype]]"
 * chain, capped at 1024 steps. JS_GetProperty and JS_DefineOwnProperty call the routine found
 * along that chain, and definition falls back to the ordinary one. Objects are built by
 * JS_NewObjectRecord followed by JS_GiveOrdinaryProperties, which reads g_JSBuiltins.
 */
#include "Files/Javascript/JS_Object.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_List.h"

JSBuiltinObjects g_JSBuiltins = {};

namespace {

// Prototype chains are short; a longer walk means a cycle.
constexpr int kMaxChain = 1024;

// Creates the map on first use. Read-only lookups such as JS_FindOwnEntry test `variables` for
// null instead, so a lookup never allocates.
inline CVariableList* ListOf(QKObjectBase* o)
{
    if (!o->variables) o->variables = new CVariableList();
    return o->variables;
}

// The key value of an internal name, shared by every entry of that name.
const RValue* SharedKey(const JSName& name)
{
    // Cache of key values matched by the address of the name text, not its contents. The inline
    // constexpr JSName constants give one address per name.
    struct Key {
        const char* text;
        RValue value;
    };
    static Key keys[24];
    static int count = 0;
    for (int i = 0; i < count; ++i)
        if (keys[i].text == name.text) return &keys[i].value;
    // Once all 24 cache places are taken, the result is null and NewEntry falls back to
    // Variable_NewByName.
    if (count == int(sizeof keys / sizeof keys[0])) return nullptr;
    Key& k = keys[count++];
    k.text = name.text;
    k.value = RValue_MakeUndefined();
    RValue_InitString(&k.value, name.text);
    return &k.value;
}

RVariable* NewEntry(const JSName& name)
{
    RVariable* r;
    if (const RValue* key = SharedKey(name)) {
        r = Variable_NewByKey(key);
        // The entry takes the JSName's precomputed hash, so FindHashed with that same hash finds
        // it again.
        r->m_hash = name.hash;
    } else {
        r = Variable_NewByName(name.text);
    }
    // The value starts undefined; JS_SetOwn then assigns over it through OwnSlot.
    r->m_value = RValue_MakeUndefined();
    return r;
}

// The own entry's value slot for `name`, made (undefined) when absent.
RValue* OwnSlot(QKObjectBase* o, const JSName& name)
{
    CVariableList* list = ListOf(o);
    RVariable* r = list->FindHashed(name.text, name.hash);
    if (!r) {
        r = NewEntry(name);
        list->Add(r);
    }
    return &r->m_value;
}

// Equal values as the definition steps compare them: JS_SameValue, and bools
// by value.
bool SameValueOf(const RValue* a, const RValue* b)
{
    // Bools are compared here because JS_SameValue's switch has no bool case: two true values
    // would otherwise be unequal.
    if (JS_Kind(a) == VALUE_BOOL && JS_Kind(b) == VALUE_BOOL) return a->val == b->val;
    return JS_SameValue(a, b);
}

// The "[[GetOwnProperty]]" routine that applies to `o`: the first entry of
// that name on `o` or up its chain.  *found tells whether an entry exists.
JSGetOwnPropertyRoutine OwnPropertyRoutine(const QKObjectBase* o, bool* found)
{
    // The routine entry is searched up the chain, so an object without its own routine uses its
    // prototype's. An entry that is not a pointer value sets *found but yields a null routine.
    RValue* entry = JS_FindInternal(o, JS_GET_OWN_PROPERTY);
    *found = entry != nullptr;
    return entry ? JS_RoutineOf<JSGetOwnPropertyRoutine>(entry) : nullptr;
}

}  // namespace

// --- Values and records ---------------------------------------------------------------------

const char* JS_TextOf(const RValue* v)
{
    if (JS_Kind(v) != VALUE_STRING) return nullptr;
    // A string value with no reference or no text reads as "".
    return v->pRefString && v->pRefString->m_pString ? v->pRefString->m_pString : "";
}

const RValue* JS_ArgumentAt(int argc, const RValue* args, int index)
{
    static const RValue undefined = RValue_MakeUndefined();
    // Indexes outside 0..argc-1, or a null `args`, give the shared undefined value.
    return index >= 0 && index < argc && args ? &args[index] : &undefined;
}

RVariable* JS_FindOwnEntry(const QKObjectBase* object, const JSName& name)
{
    if (!object || !object->variables) return nullptr;
    return object->variables->FindHashed(name.text, name.hash);
}

RVariable* JS_FindOwnEntry(const QKObjectBase* object, const char* name)
{
    if (!object || !object->variables || !name) return nullptr;
    return object->variables->Find(name);
}

RValue* JS_OwnValue(const QKObjectBase* object, const JSName& name)
{
    RVariable* r = JS_FindOwnEntry(object, name);
    return r ? &r->m_value : nullptr;
}

RValue* JS_StoredOwnValue(QKObjectBase* object, const char* name)
{
    if (RVariable* r = JS_FindOwnEntry(object, name)) return &r->m_value;
    int32_t slot = object && name ? JS_SlotIndexOf(object, name) : -1;
    // A named entry takes precedence over a slot of the same compiled name.
    return slot >= 0 ? object->FindVarRef(slot) : nullptr;
}

QKObjectBase* JS_PrototypeOf(const QKObjectBase* object)
{
    RValue* v = JS_OwnValue(object, JS_PROTOTYPE);
    // A prototype entry that is not an object value, for example null, ends the chain.
    return v ? JS_ObjectOf(v) : nullptr;
}

bool JS_ClassIs(const QKObjectBase* object, const char* name)
{
    RValue* v = JS_OwnValue(object, JS_CLASS);
    const char* text = v ? JS_TextOf(v) : nullptr;
    // A missing "[[Class]]" entry, or one that is not a string, never matches.
    return text && strcmp(text, name) == 0;
}

RValue* JS_FindInternal(const QKObjectBase* object, const JSName& name)
{
    // The 1024-step cap ends the walk on a prototype cycle, which then gives null.
    for (int depth = 0; object && depth < kMaxChain; ++depth) {
        if (RValue* v = JS_OwnValue(object, name)) return v;
        object = JS_PrototypeOf(object);
    }
    return nullptr;
}

void JS_SetOwn(QKObjectBase* object, const JSName& name, const RValue* value, uint32_t flags)
{
    RValue* slot = OwnSlot(object, name);
    RValue_Assign(slot, value);
    // The stored attributes are always `flags`, whatever attributes `value` carried.
    slot->flags = flags;
}

void JS_SetOwnObject(QKObjectBase* object, const JSName& name, QKObjectBase* value, uint32_t flags)
{
    RValue v = JS_MakeObjectValue(value);
    JS_SetOwn(object, name, &v, flags);
}

void JS_SetOwnReal(QKObjectBase* object, const JSName& name, double value, uint32_t flags)
{
    RValue v = RValue_MakeReal(value);
    JS_SetOwn(object, name, &v, flags);
}

void JS_SetOwnString(QKObjectBase* object, const JSName& name, const char* text, uint32_t flags)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    JS_SetOwn(object, name, &v, flags);
    // The temporary string value is released once JS_SetOwn has stored it.
    RValue_Release(&v);
}

void JS_SetOwnPointer(QKObjectBase* object, const JSName& name, void* pointer, uint32_t flags)
{
    RValue v = RValue_MakePtr(pointer);
    JS_SetOwn(object, name, &v, flags);
}

RValue* JS_AddEntry(QKObjectBase* object, const char* name)
{
    // There is no duplicate check, so a name added twice has two entries; F_JS_NewObject relies on
    // this for repeated literal names.
    RVariable* r = Variable_NewByName(name);
    r->m_value = RValue_MakeUndefined();
    ListOf(object)->Add(r);
    return &r->m_value;
}

// --- Objects ---------------------------------------------------------------------------------

QKObjectBase* JS_NewObjectRecord()
{
    // With an instance-variable count of 0 or 1 the record still gets 2 slots; JS_Object_Delete
    // reads slot 1 as the element store of arrays.
    int32_t slots = g_InstanceSlotCount > 2 ? g_InstanceSlotCount : 2;
    QKObjectBase* o = QKObjectBase::Alloc(slots, int32_t(VALUE_UNSET), false);
    ListOf(o);
    o->object_kind = JS_KIND_ORDINARY;
    return o;
}

void JS_GiveOrdinaryProperties(QKObjectBase* o)
{
    // The prototype is taken from g_JSBuiltins, so an object made before the built-ins exist has a
    // prototype entry that holds no object. "[[Extensible]]" is the real 1.0, which passes the >
    // 0.5 test in JS_Object_DefineOwnProperty.
    JS_SetOwnObject(o, JS_PROTOTYPE, g_JSBuiltins.objectPrototype);
    JS_SetOwnString(o, JS_CLASS, "Object");
    JS_SetOwnReal(o, JS_EXTENSIBLE, 1.0);
    JS_SetOwnPointer(o, JS_GET_OWN_PROPERTY, JS_RoutinePointer(&JS_Object_GetOwnProperty));
    JS_SetOwnPointer(o, JS_DELETE, JS_RoutinePointer(&JS_Object_Delete));
    JS_SetOwnPointer(o, JS_DEFINE_OWN_PROPERTY, JS_RoutinePointer(&JS_Object_DefineOwnProperty));
}

QKObjectBase* JS_NewOrdinaryObject()
{
    QKObjectBase* o = JS_NewObjectRecord();
    JS_GiveOrdinaryProperties(o);
    return o;
}

QKObjectBase* JS_MakeOrdinaryObject(RValue* result)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    JS_SetObject(result, o);
    return o;
}

QKObjectBase* JS_NewAccessorPair()
{
    QKObjectBase* pair = QKObjectBase::Alloc(2, int32_t(VALUE_UNSET), true);
    pair->object_kind = JS_KIND_ACCESSOR;
    return pair;
}

int32_t JS_SlotIndexOf(const QKObjectBase* object, const char* name)
{
    // Code_Variable_FindName takes a non-const instance, hence the const_cast.
    int32_t index = Code_Variable_FindName(JS_AsInstance(const_cast<QKObjectBase*>(object)), name);
    if (index < 0) return -1;
    // A dense slot array has no room past its slot count.
    if (object->slots && index >= object->slot_count) return -1;
    return index;
}

// --- Ordinary internal methods ------------------------------------------------------------------

void JS_Object_GetOwnProperty(QKObjectBase* object, RValue* result, const char* name)
{
    // The result is made unset first, so "not found" comes back as unset; that is the signal
    // JS_GetProperty uses to move on to the prototype.
    JS_SetUnset(result);
    if (!object || !name) return;
    if (RVariable* r = JS_FindOwnEntry(object, name)) {
        RValue_Copy(result, &r->m_value);
    } else {
        int32_t index = JS_SlotIndexOf(object, name);
        // A compiled name's slot is read only when no named entry exists.
        if (index >= 0) RValue_Copy(result, object->GetVarRefDirect(index));
    }
    JS_ResolveAccessor(object, result);
}

int32_t JS_Object_DefineOwnProperty(QKObjectBase* object, const char* name, RValue* descriptor, bool throwFlag)
{
    // Every rejection returns 2 when throwFlag is set, else 0.
    const int32_t reject = throwFlag ? JS_DEFINE_REJECTED_THROW : JS_DEFINE_REJECTED;
    if (!object || !name) return reject;

    RValue current = JS_MakeUnset();
    bool found;
    // `current` is filled by the routine found along the chain; it stays unset when no object has
    // one.
    if (JSGetOwnPropertyRoutine routine = OwnPropertyRoutine(object, &found)) routine(object, &current, name);

    RValue ext = JS_MakeUnset();
    JS_GetProperty(object, &ext, JS_EXTENSIBLE.text);
    // The extensible flag is read through the chain. Only a real or a bool value counts; anything
    // else reads as 0, that is, not extensible.
    double extensible = JS_Kind(&ext) == VALUE_REAL || JS_Kind(&ext) == VALUE_BOOL ? ext.val : 0.0;
    RValue_Release(&ext);

    int32_t answer = JS_DEFINE_ACCEPTED;
    bool store = true;
    const uint32_t dFlags = descriptor->flags;
    // An existing property whose value is undefined is treated as absent too, so it goes through
    // the extensibility test like a new one.
    if (!JS_IsSet(&current)) {
        if (!(extensible > 0.5)) {
            answer = reject;
            store = false;
        }
    } else if (JS_IsUnset(descriptor)) {
        // An unset descriptor carries no value: the call is accepted and nothing is stored.
        store = false;  // no value given
    } else if (SameValueOf(descriptor, &current) && dFlags == current.flags) {
        store = false;
    } else if (!(current.flags & JS_CONFIGURABLE) &&
               ((dFlags & JS_CONFIGURABLE) || ((dFlags & JS_ENUMERABLE) && !(current.flags & JS_ENUMERABLE)))) {
        answer = reject;
        store = false;
    } else {
        // `current` is known to be set here, so it is a data property unless its value is an
        // accessor pair.
        const bool currentData = JS_IsDataDescriptor(&current);
        const bool descriptorAccessorLike = !JS_IsDataDescriptor(descriptor);
        if (descriptorAccessorLike != !currentData) {
            // A change between data and accessor (undefined counts as an
            // accessor, as `o.x = undefined` gives).  Mended: this is an
            // ordinary redefinition, not a script error; it is refused only
            // when the property is not configurable.
            if (!(current.flags & JS_CONFIGURABLE)) {
                answer = reject;
                store = false;
            }
        } else if (currentData && !(current.flags & (JS_WRITABLE | JS_CONFIGURABLE))) {
            if ((dFlags & JS_WRITABLE) || !SameValueOf(descriptor, &current)) {
                answer = reject;
                store = false;
            }
        }
    }
    // `current` is released on every path before the early return.
    RValue_Release(&current);
    if (!store) return answer;

    int32_t index = JS_SlotIndexOf(object, name);
    // A compiled name's slot takes precedence over the named map and receives the descriptor's
    // value and flags.
    if (index >= 0) {
        RValue* slot = object->GetVarRefDirect(index);
        RValue_Assign(slot, descriptor);
        slot->flags = dFlags;
        return JS_DEFINE_ACCEPTED;
    }
    // Mended: an existing property of a non-extensible object is changed
    // too (only new properties are refused, which the extensibility test
    // above has done), so that the result 1 is true.
    if (RVariable* r = JS_FindOwnEntry(object, name)) {
        RValue_Assign(&r->m_value, descriptor);
        r->m_value.flags = dFlags;
    } else {
        object->AddValue(name, descriptor, int32_t(dFlags));
    }
    return JS_DEFINE_ACCEPTED;
}

void JS_Object_Delete(QKObjectBase* object, RValue* result, const char* name, bool strict)
{
    // The result starts true, so a null object or name, and an absent property, report true.
    RValue_SetBool(result, true);
    if (!object || !name) return;

    // Only non-empty all-digit names count as indexes: "12" does, "" and "1a" do not.
    bool index = *name != '\0';
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9') index = false;
    if (index && (JS_ClassIs(object, "Array") || JS_ClassIs(object, "Arguments"))) {
        int32_t n;
        JS_IsIndexName(name, &n);
        // Elements of Array and Arguments objects live in the store object held in slot 1.
        QKObjectBase* store = JS_ObjectOf(object->GetVarRefDirect(1));
        // JS_IsIndexName saturates huge indexes at 2147483647, so they fail this bound and the
        // delete reports false.
        if (store && n < store->slot_count) {
            RValue* element = store->GetVarRefDirect(n);
            // The element is released in place; the store's slot_count stays the same.
            RValue_Release(element);
            RValue_SetBool(result, true);
        } else {
            RValue_SetBool(result, false);
        }
        return;
    }

    RVariable* entry = JS_FindOwnEntry(object, name);
    RValue* value = nullptr;
    if (entry) {
        value = &entry->m_value;
    } else {
        int32_t slot = JS_SlotIndexOf(object, name);
        if (slot >= 0) value = object->FindVarRef(slot);
    }
    // A missing entry, a missing slot or an unset value counts as already deleted (true).
    if (!value || JS_IsUnset(value)) return;
    if (value->flags & JS_CONFIGURABLE) {
        if (entry) {
            object->variables->Remove(entry);
        } else {
            // Slots cannot be removed, so the slot is released and marked unset, which reads as
            // absent.
            RValue_Release(value);
            value->kind = VALUE_UNSET;
        }
        return;
    }
    // When deletion is refused, strict code throws a TypeError; otherwise the result becomes
    // false.
    if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
    RValue_SetBool(result, false);
}

void JS_Object_DefaultConstruct(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    JS_MakeOrdinaryObject(result);
}

int32_t JS_DefineOwnProperty(QKObjectBase* object, const char* name, RValue* descriptor, bool throwFlag)
{
    RValue* entry = JS_FindInternal(object, JS_DEFINE_OWN_PROPERTY);
    // A missing or non-pointer routine entry gives a null routine, and the ordinary definition
    // runs instead.
    if (JSDefineOwnPropertyRoutine routine = JS_RoutineOf<JSDefineOwnPropertyRoutine>(entry))
        return routine(object, name, descriptor, throwFlag);
    return JS_Object_DefineOwnProperty(object, name, descriptor, throwFlag);
}

void JS_GetProperty(QKObjectBase* object, RValue* result, const char* name)
{
    JS_SetUnset(result);
    QKObjectBase* x = object;
    for (int depth = 0; x && depth < kMaxChain; ++depth) {
        bool found;
        JSGetOwnPropertyRoutine routine = OwnPropertyRoutine(x, &found);
        // An object of the chain without a routine leaves the result unset, so the walk moves on
        // to its prototype.
        if (routine) routine(x, result, name);
        if (!JS_IsUnset(result)) return;
        x = JS_PrototypeOf(x);
    }
    // The result is made unset again when the chain ends or the cap is reached without a hit.
    JS_SetUnset(result);
}

bool JS_HasProperty(QKObjectBase* object, const char* name)
{
    RValue v = JS_MakeUnset();
    JS_GetProperty(object, &v, name);
    // A property whose value is undefined still counts as present; only unset means absent.
    bool has = !JS_IsUnset(&v);
    RValue_Release(&v);
    return has;
}

// --- Descriptors ----------------------------------------------------------------------------------

QKObjectBase* JS_AccessorPairOf(const RValue* value)
{
    QKObjectBase* o = JS_ObjectOf(value);
    // Accessor pairs are recognised by object_kind 2 alone.
    return o && o->object_kind == JS_KIND_ACCESSOR ? o : nullptr;
}

bool JS_IsDataDescriptor(const RValue* value)
{
    uint32_t k = JS_Kind(value);
    // Unset and undefined are not data descriptors; JS_Object_DefineOwnProperty therefore treats
    // undefined as accessor-like.
    if (k == VALUE_UNSET || k == VALUE_UNDEFINED) return false;
    return !JS_AccessorPairOf(value);
}

bool JS_IsAccessorDescriptor(const RValue* value) { return JS_AccessorPairOf(value) != nullptr; }

bool JS_IsGenericDescriptor(const RValue* value) { return JS_IsUnset(value); }

bool JS_SameValue(const RValue* x, const RValue* y)
{
    uint32_t k = JS_Kind(x);
    // Values of different kinds are never equal: an int32 1 against a real 1.0 gives false.
    if (k != JS_Kind(y)) return false;
    switch (k) {
    case VALUE_REAL:
        // Reals are compared with ==, so a NaN never equals itself and 0 equals -0.
        return x->val == y->val;
    case VALUE_INT32:
        return x->v32 == y->v32;
    case VALUE_INT64:
        return x->v64 == y->v64;
    case VALUE_STRING:
        return strcmp(JS_TextOf(x), JS_TextOf(y)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return x->ptr == y->ptr;
    default:
        // Bools and any other kind fall through to false; SameValueOf handles bools.
        return false;
    }
}

// --- Object literal -----------------------------------------------------------------------------------

void F_JS_NewObject(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = JS_MakeOrdinaryObject(result);
    // Arguments are read as (name, value) pairs; with 5 arguments the fifth is ignored.
    for (int k = 0; k + 1 < argc; k += 2) {
        const char* name = JS_TextOf(&args[k]);
        // Pairs whose name is not a string are skipped.
        if (!name) continue;
        RValue* target;
        int32_t slot = JS_SlotIndexOf(o, name);
        if (slot >= 0) {
            target = o->GetVarRefDirect(slot);
            // The slot's previous value is released before the new value is copied in.
            RValue_Release(target);
        } else {
            // A repeated name adds a second entry; lookups see the later one.
            target = JS_AddEntry(o, name);
        }
        RValue_Copy(target, &args[k + 1]);
        // Literal properties get all three attributes (7): enumerable, configurable and writable.
        target->flags = JS_ALL_ATTRIBUTES;
    }
}
