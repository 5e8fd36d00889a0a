/*
 * Implements the Object constructor, the functions on it and the Object.prototype methods over the
 * engine's objects and their flags words. Most entry points start with ObjectArgument; when it
 * gives null a TypeError is already pending, so they return with the result left untouched. The
 * listing functions collect own names through OwnNames into a vector of owned values, which must
 * then go through ReleaseAll or NamesArray. OwnValue returns one property's value with its
 * attributes in the flags word, and the sealing, freezing and testing code reads and clears those
 * bits. Seal, freeze and preventExtensions finish by writing 0.0 into the object's JS_EXTENSIBLE
 * entry, which ReadExtensible later reads as not extensible.
 */
#include "Files/Javascript/JS_ObjectMethods.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_String.h"

namespace {

// Prototype chains are short; a longer walk means a cycle.
constexpr int kMaxChain = 1024;

// Argument 0 as an object; null after the TypeError when it is missing or
// not an object.
QKObjectBase* ObjectArgument(int argc, RValue* args)
{
    // A missing argument and any non-object kind both give null here. The TypeError is raised
    // before returning, so a caller must stop at once on null.
    QKObjectBase* o = JS_ObjectOf(JS_ArgumentAt(argc, args, 0));
    if (!o) JS_ThrowTypeError("NoMessage");
    return o;
}

// The string conversion of a property name into `text`; false when it threw
// or failed (after the TypeError carrying `message`).
bool PropertyName(const RValue* value, RValue* text, const char* message)
{
    int code = JS_ToString(text, value);
    if (code == JS_CONVERT_OK) return true;
    // Only the FAILED code throws here. Any other non-OK code returns false without raising a
    // second exception, leaving the conversion's own exception to propagate.
    if (code == JS_CONVERT_FAILED) JS_ThrowTypeError(message);
    return false;
}

// The names of the object's own properties, every one or the enumerable
// ones, internal names left out, in the iterator's order.  The caller
// releases the names.
std::vector<RValue> OwnNames(QKObjectBase* o, bool enumerableOnly)
{
    std::vector<RValue> names;
    JSPropertyIterator it;
    // A mask of 0 lists every own name, while JS_ENUMERABLE limits the walk to the enumerable
    // ones.
    JS_PropertyIterator_Init(&it, o, enumerableOnly ? int32_t(JS_ENUMERABLE) : 0);
    RValue name = RValue_MakeUndefined();
    while (JS_PropertyIterator_Next(&it, &name)) {
        names.push_back(name);
        // The vector now owns the pushed name, so `name` is reset before the next call. The final
        // release then frees only what the last, failed Next left in it.
        name = RValue_MakeUndefined();
    }
    RValue_Release(&name);
    JS_PropertyIterator_Release(&it);
    return names;
}

void ReleaseAll(std::vector<RValue>* values)
{
    // Clearing afterwards means the vector never holds values that were already released.
    for (RValue& v : *values) RValue_Release(&v);
    values->clear();
}

// The own value of a name (its attributes in the flags word), unset when
// there is none.  The caller releases it.
RValue OwnValue(QKObjectBase* o, const char* name)
{
    // Starting unset means that an object without a lookup routine, or a name it does not have,
    // both come back unset for JS_IsUnset to test.
    RValue v = JS_MakeUnset();
    JS_LookupProperty(o, &v, name);
    return v;
}

// `result` becomes an Array of the names, each with attributes 7.
void NamesArray(RValue* result, std::vector<RValue>* names)
{
    // The array is created with one slot per name. When no store is returned, the names are still
    // released below.
    QKObjectBase* store = JS_Array_Create(result, uint32_t(names->size()));
    if (store) {
        for (size_t i = 0; i < names->size(); ++i) {
            RValue* slot = &store->slots[i];
            // Each slot is released before the copy and then given the full attribute set, so the
            // flags come from here and not from the name's own flags word.
            RValue_Release(slot);
            RValue_Copy(slot, &(*names)[i]);
            slot->flags = JS_ALL_ATTRIBUTES;
        }
    }
    ReleaseAll(names);
}

// The object's "[[Extensible]]" read along its chain as the property
// definitions read it: absent, 0 or NaN mean not extensible.
bool ReadExtensible(QKObjectBase* o, bool* present)
{
    RValue v = JS_MakeUnset();
    // The lookup walks the chain, so `present` is true when any object on the chain has the entry.
    JS_GetProperty(o, &v, JS_EXTENSIBLE.text);
    *present = !JS_IsUnset(&v);
    bool extensible = false;
    // Only real and bool kinds can read as extensible, and an int kind or a string reads as false.
    // For example, 1.0 gives true, while 0.0 and NaN give false.
    if (JS_Kind(&v) == VALUE_REAL || JS_Kind(&v) == VALUE_BOOL) extensible = v.val != 0.0 && !std::isnan(v.val);
    RValue_Release(&v);
    return extensible;
}

// Clears the attribute bits `cleared` of one own property (seal and
// freeze).  Data properties are defined again through the ordinary routine;
// an accessor property and an array element have their attributes changed
// where they are kept, so that locking keeps the getter, the setter and the
// element (a redefinition would replace them with a value).  False after the
// TypeError of a refused definition.
bool LockProperty(QKObjectBase* o, const char* name, uint32_t cleared)
{
    int32_t index;
    // Array elements are kept in the store's slots rather than as named properties, so their flags
    // are cleared there. An index at or past slot_count is skipped and still reported as success.
    if (JS_ClassIs(o, "Array") && JS_IsIndexName(name, &index)) {
        QKObjectBase* store = JS_Array_StoreOf(o);
        if (store && store->slots && index < store->slot_count) store->slots[index].flags &= ~cleared;
        return true;
    }
    RValue* raw = JS_StoredOwnValue(o, name);
    if (raw && JS_IsAccessorDescriptor(raw)) {
        // JS_StoredOwnValue points into the object's own storage, so this mask changes the
        // property itself without a definition call.
        raw->flags &= ~cleared;
        return true;
    }
    RValue own = OwnValue(o, name);
    // A listed name that the lookup no longer finds is skipped without error.
    if (JS_IsUnset(&own)) return true;
    // With freeze, `cleared` is configurable|writable, so a property flagged writable and
    // configurable ends up with neither bit set.
    own.flags &= ~cleared;
    int32_t answer = JS_Object_DefineOwnProperty(o, name, &own, true);
    RValue_Release(&own);
    if (answer == JS_DEFINE_REJECTED_THROW) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    return true;
}

void Lock(RValue* result, int argc, RValue* args, uint32_t cleared)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    std::vector<RValue> names = OwnNames(o, false);
    bool done = true;
    for (const RValue& name : names)
        if (!(done = LockProperty(o, JS_TextOf(&name), cleared))) break;
    ReleaseAll(&names);
    if (!done) return;
    // The object is marked not extensible only after every property has been locked.
    JS_SetOwnReal(o, JS_EXTENSIBLE, 0.0);
    RValue_Release(result);
    *result = JS_MakeObjectValue(o);
}

// isSealed and isFrozen: the enumerable own properties are tested; then the
// answer is whether the object is not extensible.
void LockTest(RValue* result, int argc, RValue* args, bool frozen)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    // Only enumerable names are listed, so a configurable non-enumerable property does not stop
    // the object from counting as sealed or frozen.
    std::vector<RValue> names = OwnNames(o, true);
    bool locked = true;
    for (const RValue& name : names) {
        RValue own = OwnValue(o, JS_TextOf(&name));
        if (own.flags & JS_CONFIGURABLE) locked = false;
        // Accessors are exempt from the writable test. For frozen, only a set data property with
        // the writable bit fails.
        if (frozen && JS_IsSet(&own) && !JS_IsAccessorDescriptor(&own) && (own.flags & JS_WRITABLE)) locked = false;
        RValue_Release(&own);
        if (!locked) break;
    }
    ReleaseAll(&names);
    // An object with no enumerable own properties is answered by its extensibility alone, so an
    // extensible object always gives false.
    RValue_SetBool(result, locked && !o->IsExtensible());
}

// One (name, descriptor) pair of defineProperties.
struct Definition {
    // Both fields are owned by the entry and are released in the defining loop of
    // DefineProperties.
    RValue name;
    RValue descriptor;
};

// Defines every enumerable own property of `properties` on `o` (the body of
// defineProperties and create's second step); false when an exception is
// propagating.  The descriptors are all read before anything is defined.
bool DefineProperties(QKObjectBase* o, const RValue* properties)
{
    // Only an object is accepted. Numbers, strings, undefined, null and unset throw a TypeError,
    // and every other kind, including bool, also logs a script error first.
    switch (JS_Kind(properties)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        ConsoleOutput("should be converting this to a Boolean or Number but they don't exist yet\n");
        JS_ThrowTypeError("NoMessage");
        return false;
    case VALUE_STRING:
        ConsoleOutput("should be converting this to a String but they don't exist yet\n");
        JS_ThrowTypeError("NoMessage");
        return false;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET:
        JS_ThrowTypeError("NoMessage");
        return false;
    case VALUE_OBJECT:
        break;
    default:
        ScriptError("unhandled type for F_JS_ToObject");
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    QKObjectBase* source = JS_ObjectOf(properties);
    std::vector<RValue> names = OwnNames(source, true);
    std::vector<Definition> list;
    bool ok = true;
    for (RValue& name : names) {
        RValue value = JS_MakeUnset();
        // Reading the value can run a getter. If that getter throws, JS_Unwinding reports it and
        // collection stops without a second throw.
        JS_GetPropertyValue(source, &value, JS_TextOf(&name));
        if (JS_Unwinding()) ok = false;
        // A name whose value reads back unset is skipped instead of being defined.
        if (ok && !JS_IsUnset(&value)) {
            RValue descriptor = RValue_MakeUndefined();
            if (JS_ToPropertyDescriptor(&descriptor, &value) != JS_CONVERT_OK) {
                RValue_Release(&descriptor);
                JS_ThrowTypeError("NoMessage");
                ok = false;
            } else {
                list.push_back({name, descriptor});
                // The name moves into the list, so ReleaseAll below must not free the list's copy.
                name = RValue_MakeUndefined();
            }
        }
        RValue_Release(&value);
        if (!ok) break;
    }
    ReleaseAll(&names);
    for (Definition& d : list) {
        // After the first refused definition, the remaining entries are released without being
        // defined, and earlier ones stay in place. A bad descriptor found during collection leaves
        // `ok` false, so nothing is defined at all.
        if (ok && JS_DefineOwnProperty(o, JS_TextOf(&d.name), &d.descriptor, true) == JS_DEFINE_REJECTED_THROW) {
            JS_ThrowTypeError("NoMessage");
            ok = false;
        }
        RValue_Release(&d.name);
        RValue_Release(&d.descriptor);
    }
    return ok;
}

}  // namespace

// --- The constructor --------------------------------------------------------------------------------------

void JS_Object_Construct(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Number, string and bool values are wrapped through F_JS_ToObject, and an object is returned
    // as the same object. Undefined, null, a missing argument and every other kind produce a fresh
    // ordinary object.
    const RValue* value = JS_ArgumentAt(argc, args, 0);
    switch (JS_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        RValue made = RValue_MakeUndefined();
        if (F_JS_ToObject(&made, value) != JS_CONVERT_OK) {
            RValue_Release(&made);
            JS_ThrowTypeError("Could not convert argument to new Object");
            return;
        }
        RValue_Release(result);
        RValue_Move(result, &made);
        return;
    }
    case VALUE_OBJECT:
        RValue_Release(result);
        RValue_Copy(result, value);
        return;
    default:
        JS_MakeOrdinaryObject(result);
        return;
    }
}

void JS_Object_Call(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* value = JS_ArgumentAt(argc, args, 0);
    uint32_t k = JS_Kind(value);
    if (k == VALUE_UNDEFINED || k == VALUE_NULL) {
        JS_MakeOrdinaryObject(result);
        return;
    }
    RValue argument;
    // The argument is copied into a local, writable RValue that is passed as a one-element
    // argument array to the wrapper constructors.
    RValue_Copy(&argument, value);
    RValue made = RValue_MakeUndefined();
    switch (k) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:  // a 64-bit integer is a number like the others
        JS_NewNumberObject(&made, nullptr, nullptr, 1, &argument);
        break;
    case VALUE_STRING:
        JS_String_Construct(&made, nullptr, nullptr, 1, &argument);
        break;
    case VALUE_OBJECT:
        RValue_Copy(&made, &argument);
        break;
    case VALUE_BOOL:
        JS_NewBooleanObject(&made, nullptr, nullptr, 1, &argument);
        break;
    default:
        // Other kinds log a script error and leave `made` undefined, and that undefined value
        // becomes the result.
        ScriptError("Calling ToObject on an unhandled type %d", int(k));
        break;
    }
    RValue_Release(&argument);
    RValue_Release(result);
    RValue_Move(result, &made);
}

// --- Functions on the constructor ----------------------------------------------------------------------

void JS_Object_GetPrototypeOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue_Release(result);
    // The prototype comes from the object's own JS_PROTOTYPE entry, the same entry that create
    // writes. Its flags are cleared so the result carries no attributes, and an object kind with
    // no object behind it is reported as null.
    if (RValue* p = JS_OwnValue(o, JS_PROTOTYPE)) {
        RValue_Copy(result, p);
        result->flags = 0;
        if (JS_Kind(result) == VALUE_OBJECT && !JS_ObjectOf(result)) result->kind = VALUE_NULL;
    } else {
        result->kind = VALUE_NULL;
    }
}

void JS_Object_GetOwnPropertyDescriptor(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue name = RValue_MakeUndefined();
    if (PropertyName(JS_ArgumentAt(argc, args, 1), &name, "Could not convert property name to a string")) {
        RValue own = OwnValue(o, JS_TextOf(&name));
        // An absent name passes an unset value to JS_FromPropertyDescriptor, which builds the
        // result from that value and its flags.
        JS_FromPropertyDescriptor(result, &own);
        RValue_Release(&own);
    }
    RValue_Release(&name);
}

void JS_Object_GetOwnPropertyNames(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    std::vector<RValue> names = OwnNames(o, false);
    NamesArray(result, &names);
}

void JS_Object_Keys(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    std::vector<RValue> names = OwnNames(o, true);
    NamesArray(result, &names);
}

void JS_Object_Create(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* prototype = JS_ArgumentAt(argc, args, 0);
    uint32_t k = JS_Kind(prototype);
    // A call with no arguments throws before the kind test. The prototype must be an actual object
    // or null, so an object kind with nothing behind it is refused.
    if (argc < 1 || (k != VALUE_OBJECT && k != VALUE_NULL) || (k == VALUE_OBJECT && !JS_ObjectOf(prototype))) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue made = RValue_MakeUndefined();
    QKObjectBase* o = JS_MakeOrdinaryObject(&made);
    RValue link = RValue_MakeUndefined();
    if (k == VALUE_OBJECT)
        link = JS_MakeObjectValue(JS_ObjectOf(prototype));
    else
        link.kind = VALUE_NULL;
    // The link is stored as the own JS_PROTOTYPE entry, which is the entry that getPrototypeOf
    // reads.
    JS_SetOwn(o, JS_PROTOTYPE, &link);
    // The second argument is read only when it was passed, so an explicit undefined reaches
    // DefineProperties and throws there.
    if (argc >= 2 && !DefineProperties(o, &args[1])) return;
    RValue_Release(result);
    RValue_Move(result, &made);
}

void JS_Object_DefineProperty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    RValue name = RValue_MakeUndefined();
    if (!PropertyName(JS_ArgumentAt(argc, args, 1), &name, "NoMessage")) {
        RValue_Release(&name);
        return;
    }
    RValue descriptor = RValue_MakeUndefined();
    // A descriptor that fails conversion throws before anything is defined.
    bool ok = JS_ToPropertyDescriptor(&descriptor, JS_ArgumentAt(argc, args, 2)) == JS_CONVERT_OK;
    // The object is returned only when the definition was not refused and no exception is
    // unwinding, which also covers a throw from inside the definition.
    if (!ok)
        JS_ThrowTypeError("NoMessage");
    else if (JS_DefineOwnProperty(o, JS_TextOf(&name), &descriptor, true) == JS_DEFINE_REJECTED_THROW)
        JS_ThrowTypeError("NoMessage");
    else if (!JS_Unwinding())
        JS_SetObject(result, o);
    RValue_Release(&descriptor);
    RValue_Release(&name);
}

void JS_Object_DefineProperties(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    // The result is set only when every definition succeeded.
    if (DefineProperties(o, JS_ArgumentAt(argc, args, 1))) JS_SetObject(result, o);
}

void JS_Object_Seal(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Sealing clears only the configurable bit, so data properties keep their writable bit.
    Lock(result, argc, args, JS_CONFIGURABLE);
}

void JS_Object_Freeze(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Lock(result, argc, args, JS_CONFIGURABLE | JS_WRITABLE);
}

void JS_Object_PreventExtensions(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    // Only the extensible entry is written, and the object's properties and their attributes are
    // left as they are.
    JS_SetOwnReal(o, JS_EXTENSIBLE, 0.0);
    JS_SetObject(result, o);
}

void JS_Object_IsSealed(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    LockTest(result, argc, args, false);
}

void JS_Object_IsFrozen(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    LockTest(result, argc, args, true);
}

void JS_Object_IsExtensible(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    bool present;
    bool extensible = ReadExtensible(o, &present);
    // A missing entry still answers false, after a script error is logged.
    if (!present) ScriptError("Object is missing [[Extensible]] this should not happen");
    RValue_SetBool(result, extensible);
}

// --- Object.prototype -----------------------------------------------------------------------------------

void JS_Object_Prototype_ToString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = JS_AsObject(self);
    const char* className = "Undefined";
    if (o) {
        RValue* c = JS_FindInternal(o, JS_CLASS);
        // Without an object the class name is "Undefined", and an object with no class text is
        // reported as "Object". For example, class Array gives "[object Array]".
        className = c && JS_TextOf(c) ? JS_TextOf(c) : "Object";
    }
    std::string text = std::string("[object ") + className + "]";
    RValue_SetString(result, text.c_str());
}

void JS_Object_Prototype_ToLocaleString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = JS_AsObject(self);
    RValue method = JS_MakeUnset();
    // toString is looked up along the chain, and a callable one is called with `o` as this and no
    // arguments.
    if (o) JS_GetProperty(o, &method, "toString");
    uint32_t k = JS_Kind(&method);
    if (k == VALUE_OBJECT) {
        QKObjectBase* f = JS_ObjectOf(&method);
        if (JS_Object_IsCallable(f)) {
            RValue r = RValue_MakeUndefined();
            // When the call does not return OK, the result is left untouched.
            if (JS_Call(o, &r, f, 0, nullptr) == JS_CALL_OK) {
                RValue_Release(result);
                RValue_Move(result, &r);
            }
            RValue_Release(&r);
            RValue_Release(&method);
            return;
        }
    } else if (k != VALUE_UNSET && k != VALUE_REAL && k != VALUE_STRING && k != VALUE_UNDEFINED && k != VALUE_INT32 &&
               k != VALUE_INT64 && k != VALUE_NULL && k != VALUE_BOOL) {
        // Primitive kinds and a missing toString fall through to the TypeError without logging,
        // while any other kind is logged first.
        ScriptError("unhandled type for JS_IsCallable");
    }
    RValue_Release(&method);
    JS_ThrowTypeError("NoMessage");
}

void JS_Object_Prototype_ValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    // When `self` is not an object, the result is left untouched.
    if (QKObjectBase* o = JS_AsObject(self)) JS_SetObject(result, o);
}

void JS_Object_Prototype_HasOwnProperty(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue name = RValue_MakeUndefined();
    if (PropertyName(JS_ArgumentAt(argc, args, 0), &name, "Could not convert property name to a string")) {
        RValue own = JS_MakeUnset();
        // Without an object `self`, the answer is false. Only own properties count, never
        // inherited ones.
        if (QKObjectBase* o = JS_AsObject(self)) own = OwnValue(o, JS_TextOf(&name));
        RValue_SetBool(result, !JS_IsUnset(&own));
        RValue_Release(&own);
    }
    RValue_Release(&name);
}

void JS_Object_Prototype_IsPrototypeOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = JS_AsObject(self);
    QKObjectBase* v = JS_ObjectOf(JS_ArgumentAt(argc, args, 0));
    bool found = false;
    if (v) {
        QKObjectBase* p = JS_PrototypeOf(v);
        // The walk starts at v's prototype, so an object is never its own prototype. It ends at a
        // null link, at a match, or after kMaxChain steps, and a cyclic chain is answered false.
        for (int depth = 0; p && !found && depth < kMaxChain; ++depth, p = JS_PrototypeOf(p)) found = p == o;
    }
    RValue_SetBool(result, found);
}

void JS_Object_Prototype_PropertyIsEnumerable(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue name = RValue_MakeUndefined();
    if (PropertyName(JS_ArgumentAt(argc, args, 0), &name, "Could not convert property name to a string")) {
        RValue own = JS_MakeUnset();
        if (QKObjectBase* o = JS_AsObject(self)) own = OwnValue(o, JS_TextOf(&name));
        // An inherited property, or a missing object `self`, gives 0.0.
        RValue_SetReal(result, JS_IsSet(&own) && (own.flags & JS_ENUMERABLE) ? 1.0 : 0.0);
        RValue_Release(&own);
    }
    RValue_Release(&name);
}
