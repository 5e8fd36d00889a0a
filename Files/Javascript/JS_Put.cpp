// Property assignment and the internal-method dispatch: reads through
// accessors, the own-property lookup, the put permission and the assignment,
// with the two places where Arguments objects differ from ordinary ones.

#include <cstring>

#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Variable/Variable_List.h"

namespace {

inline bool IsAccessorValue(const RValue* v) { return JS_IsAccessorDescriptor(v); }

// Whether the accessor pair's setter half is set.
bool HasSetter(const RValue* accessor)
{
    QKObjectBase* pair = JS_AccessorPairOf(accessor);
    // Slot 1 of the pair holds the setter. A missing pair counts as having no setter.
    return pair && JS_IsSet(pair->GetVarRefDirect(1));
}

// The argument store of an Arguments object (its slot 1), or null.
QKObjectBase* ArgumentStore(QKObjectBase* arguments) { return JS_ObjectOf(arguments->GetVarRefDirect(1)); }

// A copy of `value` carrying `flags`, for the definition routines.
RValue Record(const RValue* value, uint32_t flags)
{
    RValue r;
    RValue_Copy(&r, value);
    // The copy's attributes are replaced by `flags`, whatever `value` carried.
    r.flags = flags;
    return r;
}

}  // namespace

bool JS_IsIndexName(const char* name, int32_t* index)
{
    int64_t n = 0;
    if (!name) return false;
    for (const char* p = name; *p; ++p) {
        // Any non-digit character refuses the name. Leading zeros are accepted, so "007" gives
        // index 7.
        if (*p < '0' || *p > '9') return false;
        // Growth stops once n reaches 2147483647, so long digit strings saturate instead of
        // overflowing. For example, "99999999999" is clamped to 2147483647 below.
        if (n < 2147483647) n = n * 10 + (*p - '0');
    }
    if (index) *index = n > 2147483647 ? 2147483647 : int32_t(n);
    return true;
}

void JS_GetPropertyValue(QKObjectBase* object, RValue* result, const char* name)
{
    JS_GetProperty(object, result, name);
    // The chain lookup may return an accessor entry, which is resolved here against `object`.
    JS_ResolveAccessor(object, result);
}

void JS_LookupProperty(QKObjectBase* object, RValue* result, const char* name)
{
    // The own-property lookup is a routine stored in the object's internal JS_GET_OWN_PROPERTY
    // entry. Without that entry the result is unset.
    RValue* entry = JS_FindInternal(object, JS_GET_OWN_PROPERTY);
    if (!entry) {
        JS_SetUnset(result);
        return;
    }
    if (JSGetOwnPropertyRoutine routine = JS_RoutineOf<JSGetOwnPropertyRoutine>(entry))
        routine(object, result, name);
}

bool JS_CanPut(QKObjectBase* object, const char* name)
{
    if (!object) return false;
    RValue own = JS_MakeUnset();
    JS_LookupProperty(object, &own, name);
    // An own accessor allows a put only when its setter half is set.
    if (IsAccessorValue(&own)) return HasSetter(&own);
    if (JS_IsSet(&own)) {
        bool writable = (own.flags & JS_WRITABLE) != 0;
        RValue_Release(&own);
        return writable;
    }
    RValue_Release(&own);
    // With no prototype, a name the object does not have can be added only while the object is
    // extensible.
    if (!JS_PrototypeOf(object)) return object->IsExtensible();

    RValue inherited = JS_MakeUnset();
    JS_GetProperty(object, &inherited, name);
    bool answer;
    // An inherited data property decides by its writable bit, and an inherited accessor or an
    // absent name falls back to extensibility.
    if (JS_IsSet(&inherited) && !IsAccessorValue(&inherited))
        answer = (inherited.flags & JS_WRITABLE) != 0;
    else
        answer = object->IsExtensible();
    RValue_Release(&inherited);
    return answer;
}

void JS_Put(QKObjectBase* object, const RValue* value, const char* name, bool throwFlag)
{
    // A null object or name is ignored without throwing.
    if (!object || !name) return;
    if (!JS_CanPut(object, name)) {
        if (throwFlag) JS_ThrowTypeError("NoMessage");
        return;
    }

    RValue own = JS_MakeUnset();
    JS_LookupProperty(object, &own, name);
    if (JS_IsSet(&own) && !IsAccessorValue(&own)) {
        // An own data property: the new value keeps its attributes.
        RValue record = Record(value, own.flags);
        RValue_Release(&own);
        // Arrays and Arguments objects write through their own storage, so elements and argument
        // slots are updated in place.
        if (JS_ClassIs(object, "Array"))
            JS_Array_PutByName(object, &record, name);
        else if (JS_ClassIs(object, "Arguments"))
            JS_Arguments_Put(object, &record, name);
        else
            JS_DefineOwnProperty(object, name, &record, throwFlag);
        RValue_Release(&record);
        return;
    }
    RValue_Release(&own);

    RValue inherited = JS_MakeUnset();
    JS_GetProperty(object, &inherited, name);
    if (IsAccessorValue(&inherited)) {
        // An accessor found anywhere on the chain has its setter called with `object` as this.
        JS_Accessor_CallSetter(object, value, &inherited);
        return;
    }
    RValue_Release(&inherited);

    // Otherwise a new own property is created with the full attribute set.
    RValue record = Record(value, JS_ALL_ATTRIBUTES);
    JS_DefineOwnProperty(object, name, &record, throwFlag);
    RValue_Release(&record);
}

void JS_Arguments_GetOwnProperty(QKObjectBase* object, RValue* result, const char* name)
{
    JS_SetUnset(result);
    if (!object || !name) return;
    int32_t index;
    QKObjectBase* store = ArgumentStore(object);
    // An index within the store reads the argument slot. Other names are looked up among the named
    // entries and then the fixed slots.
    if (store && JS_IsIndexName(name, &index) && index < store->slot_count) {
        RValue_Copy(result, store->GetVarRefDirect(index));
    } else if (RVariable* r = JS_FindOwnEntry(object, name)) {
        RValue_Copy(result, &r->m_value);
    } else {
        int32_t slot = JS_SlotIndexOf(object, name);
        if (slot >= 0) RValue_Copy(result, object->GetVarRefDirect(slot));
    }
    JS_ResolveAccessor(object, result);
}

void JS_Arguments_Put(QKObjectBase* object, RValue* record, const char* name)
{
    int32_t index;
    QKObjectBase* store = ArgumentStore(object);
    // Mended: an index past the store is not written outside it; it becomes
    // an ordinary property like any other name.
    if (store && JS_IsIndexName(name, &index) && index < store->slot_count) {
        RValue* slot = store->GetVarRefDirect(index);
        RValue_Assign(slot, record);
        slot->flags = record->flags;
        return;
    }
    // Names outside the store are defined as ordinary properties without throwing.
    JS_DefineOwnProperty(object, name, record, false);
}

int32_t JS_DefineOwnPropertyByValue(QKObjectBase* object, const RValue* name, RValue* descriptor, bool throwFlag)
{
    const char* text = JS_TextOf(name);
    // A name with no text is defined under the empty name.
    return JS_DefineOwnProperty(object, text ? text : "", descriptor, throwFlag);
}

bool JS_CanDeleteProperty(QKObjectBase* object, const char* name, bool throwFlag)
{
    RValue own = JS_MakeUnset();
    JS_LookupProperty(object, &own, name);
    // An absent property can be deleted, and a present one only when it is configurable.
    bool can = !JS_IsSet(&own) || (own.flags & JS_CONFIGURABLE) != 0;
    RValue_Release(&own);
    if (!can && throwFlag) JS_ThrowTypeError("NoMessage");
    return can;
}

bool JS_DeleteProperty(QKObjectBase* object, const char* name)
{
    if (!object || !name) return true;
    RValue result = RValue_MakeUndefined();
    RValue* entry = JS_FindInternal(object, JS_DELETE);
    // A class's own delete routine takes precedence over JS_Object_Delete.
    if (JSDeleteRoutine routine = JS_RoutineOf<JSDeleteRoutine>(entry))
        routine(object, &result, name, false);
    else
        JS_Object_Delete(object, &result, name, false);
    // A result that is not a bool counts as deleted.
    bool gone = JS_Kind(&result) == VALUE_BOOL ? result.val != 0.0 : true;
    RValue_Release(&result);
    return gone;
}
