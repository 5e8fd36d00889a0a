#pragma once
// Script objects and their properties (the script object model, on when the
// game data's header sets object mode).
//
// Every QKObjectBase carries a named property map (its CVariableList); a name
// that is also a compiled instance-variable name lives in the object's
// variable slot of that index instead.  A property's value is an RValue whose
// flags word holds its attributes (1 enumerable, 2 configurable, 4 writable);
// a value of kind unset means "absent".  An accessor property is an object
// value whose object is an accessor pair (object kind 2: slot 0 the getter,
// slot 1 the setter, each an accessor-kind value holding a function object).
//
// The prototype link, the class name, the extensible flag and the routines of
// the internal methods are themselves named entries ("[[Prototype]]",
// "[[Class]]", ...).  Internal methods are found like properties, along the
// prototype chain, and are always applied to the object the operation started
// on.  Main thread only.

#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Object/Object_Base.h"

class CInstance;
struct RVariable;

// Property attributes (the flags word of a property value).
constexpr uint32_t JS_ENUMERABLE = 1;
constexpr uint32_t JS_CONFIGURABLE = 2;
constexpr uint32_t JS_WRITABLE = 4;
constexpr uint32_t JS_ALL_ATTRIBUTES = 7;

// Object kinds (QKObjectBase::object_kind).
constexpr int32_t JS_KIND_ORDINARY = 0;
constexpr int32_t JS_KIND_INSTANCE = 1;
constexpr int32_t JS_KIND_ACCESSOR = 2;

// Routines held by internal properties (as pointer values).
typedef void (*JSGetOwnPropertyRoutine)(QKObjectBase* object, RValue* result, const char* name);
// 1 accepted; otherwise rejected: 0, or 2 when `throwFlag` was set.
typedef int32_t (*JSDefineOwnPropertyRoutine)(QKObjectBase* object, const char* name, RValue* descriptor,
                                             bool throwFlag);
// `result` becomes a bool.
typedef void (*JSDeleteRoutine)(QKObjectBase* object, RValue* result, const char* name, bool strict);
// 0 false, 1 true, 2 the function's "prototype" is not an object.
typedef int32_t (*JSHasInstanceRoutine)(QKObjectBase* function, RValue* value);

// Results of the definition routines.
constexpr int32_t JS_DEFINE_REJECTED = 0;
constexpr int32_t JS_DEFINE_ACCEPTED = 1;
constexpr int32_t JS_DEFINE_REJECTED_THROW = 2;

// --- Internal names ---------------------------------------------------------------

// The CRC-32 of a text as the variable lists hash names (CRC32_String).
constexpr int32_t JS_NameHash(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (; *text; ++text) {
        crc ^= uint8_t(*text);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return int32_t(crc);
}

// A name with its hash computed once.
struct JSName {
    const char* text;
    int32_t hash;
    constexpr JSName(const char* t) : text(t), hash(JS_NameHash(t)) {}
};

inline constexpr JSName JS_PROTOTYPE{"[[Prototype]]"};
inline constexpr JSName JS_CLASS{"[[Class]]"};
inline constexpr JSName JS_EXTENSIBLE{"[[Extensible]]"};
inline constexpr JSName JS_GET_OWN_PROPERTY{"[[GetOwnProperty]]"};
inline constexpr JSName JS_DEFINE_OWN_PROPERTY{"[[DefineOwnProperty]]"};
inline constexpr JSName JS_DELETE{"[[Delete]]"};
inline constexpr JSName JS_CALL_SCRIPT{"[[Call_Script]]"};
inline constexpr JSName JS_CODE{"[[Code]]"};
inline constexpr JSName JS_FORMAL_PARAMETERS{"[[FormalParameters]]"};
inline constexpr JSName JS_SCOPE{"[[Scope]]"};
inline constexpr JSName JS_CALL_CPP{"[[Call_Cpp]]"};
inline constexpr JSName JS_CALL_CPP_BUILTIN{"[[Call_Cpp_Builtin]]"};
inline constexpr JSName JS_HAS_INSTANCE{"[[HasInstance]]"};
inline constexpr JSName JS_CONSTRUCT{"[[Construct]]"};
inline constexpr JSName JS_PRIMITIVE_VALUE{"[[PrimitiveValue]]"};
inline constexpr JSName JS_PRIMITIVE_VALUE_UTF16{"[[PrimitiveValue_UTF16]]"};
inline constexpr JSName JS_LENGTH{"length"};

// --- Objects kept by the built-in graph ---------------------------------------------

struct JSBuiltinObjects {
    QKObjectBase* objectPrototype;
    QKObjectBase* functionPrototype;
    QKObjectBase* arrayPrototype;
    QKObjectBase* stringPrototype;
    QKObjectBase* booleanPrototype;
    QKObjectBase* numberPrototype;
    QKObjectBase* datePrototype;
    QKObjectBase* regExpPrototype;
    QKObjectBase* errorPrototype;
    QKObjectBase* evalErrorPrototype;
    QKObjectBase* rangeErrorPrototype;
    QKObjectBase* referenceErrorPrototype;
    QKObjectBase* syntaxErrorPrototype;
    QKObjectBase* typeErrorPrototype;
    QKObjectBase* uriErrorPrototype;
    QKObjectBase* objectConstructor;
    QKObjectBase* engine;
};
// All null until JS_InitBuiltinObjects builds the graph.
extern JSBuiltinObjects g_JSBuiltins;

// --- Values and records ---------------------------------------------------------------

inline uint32_t JS_Kind(const RValue* v) { return v->kind & KIND_MASK; }
inline bool JS_IsUnset(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_UNSET; }
// Neither unset nor undefined.
inline bool JS_IsSet(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    return k != VALUE_UNSET && k != VALUE_UNDEFINED;
}
inline RValue JS_MakeUnset()
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}
// Releases the value and makes it unset.
inline void JS_SetUnset(RValue* v)
{
    RValue_Release(v);
    v->kind = VALUE_UNSET;
}
inline RValue JS_MakeObjectValue(QKObjectBase* o, uint32_t flags = 0)
{
    RValue v;
    v.ptr = o;
    v.flags = flags;
    v.kind = VALUE_OBJECT;
    return v;
}
// Releases `v`, then makes it an object value.
inline void JS_SetObject(RValue* v, QKObjectBase* o)
{
    RValue_Release(v);
    v->ptr = o;
    v->kind = VALUE_OBJECT;
}
// The object of an object value (kind 6), else null.
inline QKObjectBase* JS_ObjectOf(const RValue* v)
{
    return (v->kind & KIND_MASK) == VALUE_OBJECT ? static_cast<QKObjectBase*>(v->ptr) : nullptr;
}
// The text of a string value ("" when it has none), else null.
const char* JS_TextOf(const RValue* v);
// A value released when it goes out of scope (undefined to start with).
struct JSScopedValue {
    RValue v = RValue_MakeUndefined();
    JSScopedValue() = default;
    ~JSScopedValue() { RValue_Release(&v); }
    JSScopedValue(const JSScopedValue&) = delete;
    JSScopedValue& operator=(const JSScopedValue&) = delete;
};
// Argument `index` of a call given `argc` arguments; undefined (a shared
// value never written) for a position the call did not give.
const RValue* JS_ArgumentAt(int argc, const RValue* args, int index);

// Self and other of a built-in routine are objects in the object model; an
// instance is an object too.
inline QKObjectBase* JS_AsObject(CInstance* instance) { return reinterpret_cast<QKObjectBase*>(instance); }
inline CInstance* JS_AsInstance(QKObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// Routine pointers held by pointer values.
template <typename F>
inline void* JS_RoutinePointer(F routine)
{
    return reinterpret_cast<void*>(routine);
}
template <typename F>
inline F JS_RoutineOf(const RValue* v)
{
    return (v && (v->kind & KIND_MASK) == VALUE_PTR) ? reinterpret_cast<F>(v->ptr) : nullptr;
}

// The own named entry of that name, or null.
RVariable* JS_FindOwnEntry(const QKObjectBase* object, const JSName& name);
RVariable* JS_FindOwnEntry(const QKObjectBase* object, const char* name);
// The value of the own named entry, or null.
RValue* JS_OwnValue(const QKObjectBase* object, const JSName& name);
// An own property as it is stored (an accessor not resolved): the named
// entry, else the variable slot of a compiled instance-variable name; null
// when neither exists.
RValue* JS_StoredOwnValue(QKObjectBase* object, const char* name);
// The object held by the own "[[Prototype]]" entry, or null.
QKObjectBase* JS_PrototypeOf(const QKObjectBase* object);
// Whether the own "[[Class]]" entry is a string equal to `name`.
bool JS_ClassIs(const QKObjectBase* object, const char* name);
// The first entry of that internal name on the object or up its prototype
// chain; null when none has one.
RValue* JS_FindInternal(const QKObjectBase* object, const JSName& name);

// Stores a copy of `value` with `flags` in the named map under `name`
// (replacing an existing entry), without the extensibility test: used while
// building objects.
void JS_SetOwn(QKObjectBase* object, const JSName& name, const RValue* value, uint32_t flags = 0);
void JS_SetOwnObject(QKObjectBase* object, const JSName& name, QKObjectBase* value, uint32_t flags = 0);
void JS_SetOwnReal(QKObjectBase* object, const JSName& name, double value, uint32_t flags = 0);
void JS_SetOwnString(QKObjectBase* object, const JSName& name, const char* text, uint32_t flags = 0);
void JS_SetOwnPointer(QKObjectBase* object, const JSName& name, void* pointer, uint32_t flags = 0);
// Adds an entry without looking for an existing one of that name.
RValue* JS_AddEntry(QKObjectBase* object, const char* name);

// --- Objects ---------------------------------------------------------------------------

// A bare object record (what RValue_CreateObject makes): the program's
// instance-variable count as slot count (at least 2, the slots of
// "prototype" and of an element store), unset new slots, no dense array, an
// empty named map, no properties.
QKObjectBase* JS_NewObjectRecord();
// A new ordinary object: "[[Prototype]]" the Object prototype, "[[Class]]"
// "Object", "[[Extensible]]" 1 and the three ordinary routines.
QKObjectBase* JS_NewOrdinaryObject();
// Gives an object those ordinary properties.
void JS_GiveOrdinaryProperties(QKObjectBase* object);
// `result` becomes an object value of a new ordinary object; the object.
QKObjectBase* JS_MakeOrdinaryObject(RValue* result);
// A new accessor pair with both halves unset.
QKObjectBase* JS_NewAccessorPair();
// The index of a compiled instance-variable name usable as a slot of the
// object, or -1.
int32_t JS_SlotIndexOf(const QKObjectBase* object, const char* name);

// --- Ordinary internal methods -----------------------------------------------------------

void JS_Object_GetOwnProperty(QKObjectBase* object, RValue* result, const char* name);
int32_t JS_Object_DefineOwnProperty(QKObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);
void JS_Object_Delete(QKObjectBase* object, RValue* result, const char* name, bool strict);
// The default [[Construct]]: `result` becomes a new ordinary object.
void JS_Object_DefaultConstruct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The "[[DefineOwnProperty]]" dispatch (the routine found on the object or up
// its chain, applied to the object; JS_Object_DefineOwnProperty when none).
int32_t JS_DefineOwnProperty(QKObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);
// The property along the prototype chain (accessors resolved by the own-
// property routines); `result` is unset when no object has it.  The result
// holds its own references: release it.
void JS_GetProperty(QKObjectBase* object, RValue* result, const char* name);
bool JS_HasProperty(QKObjectBase* object, const char* name);

// Descriptor tests on single-value descriptors.
bool JS_IsDataDescriptor(const RValue* value);
bool JS_IsAccessorDescriptor(const RValue* value);
bool JS_IsGenericDescriptor(const RValue* value);
// The accessor pair of an accessor property value, else null.
QKObjectBase* JS_AccessorPairOf(const RValue* value);
bool JS_SameValue(const RValue* x, const RValue* y);

// "@@NewObject@@": a new ordinary object from (name, value) argument pairs.
void F_JS_NewObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- Assignment and dispatch ----------------------------------------------------------------

// A name of ASCII digits only (the empty name included); *index its decimal
// value, saturated at 2147483647.
bool JS_IsIndexName(const char* name, int32_t* index);

// The property along the chain with an accessor found there resolved.
void JS_GetPropertyValue(QKObjectBase* object, RValue* result, const char* name);
// The "[[GetOwnProperty]]" dispatch: unset when no object of the chain has the
// routine, unchanged when the routine found is null.
void JS_LookupProperty(QKObjectBase* object, RValue* result, const char* name);
bool JS_CanPut(QKObjectBase* object, const char* name);
void JS_Put(QKObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// The Arguments object's "[[GetOwnProperty]]" and its branch of JS_Put.
void JS_Arguments_GetOwnProperty(QKObjectBase* object, RValue* result, const char* name);
void JS_Arguments_Put(QKObjectBase* object, RValue* record, const char* name);
int32_t JS_DefineOwnPropertyByValue(QKObjectBase* object, const RValue* name, RValue* descriptor, bool throwFlag);
bool JS_CanDeleteProperty(QKObjectBase* object, const char* name, bool throwFlag);
// The "[[Delete]]" dispatch as the interpreter's delete uses it (not strict):
// true when the property is gone.
bool JS_DeleteProperty(QKObjectBase* object, const char* name);
