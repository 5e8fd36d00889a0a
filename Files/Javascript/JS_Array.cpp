/*
 * Implements Array objects whose elements live in a separate element store, a bare object held in
 * variable slot 1, while slot 0 holds a fresh prototype object whose "constructor" points back at
 * the array. JS_Array_Create builds the object and installs internal routines so that index names
 * read and write the store, and any other name falls through to the ordinary object routines.
 * Writes go through JS_Array_WriteElement, which grows the store with Reserve. The native "length"
 * accessor reads and resizes slot_count. The two runtime built-ins build either an Array object or
 * a runtime array value from the call's arguments.
 */
#include "Files/Javascript/JS_Array.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Platform/MemoryManager.h"

namespace {

inline const JSName kConstructor{"constructor"};

// Every element written through JS_Array_WriteElement gets these flags; F_JS_NewArray uses
// JS_ALL_ATTRIBUTES instead.
constexpr uint32_t kElementAttributes = JS_CONFIGURABLE | JS_WRITABLE;

// Gives the store room for `capacity` slots (new ones are holes); false,
// with the store unchanged, when that many cannot be had.
bool Reserve(QKObjectBase* store, uint32_t capacity)
{
    // A store that reports capacity but has no slot block still allocates, and a capacity of 0
    // allocates one slot, so a successful call always leaves a non-null block.
    if (capacity <= store->slot_capacity && store->slots) return true;
    if (capacity > JS_ARRAY_MAX_ELEMENTS) return false;
    RValue* slots = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * (capacity ? capacity : 1), false));
    if (!slots) return false;
    // Only the first slot_count slots are live and copied; every slot above them becomes a hole.
    uint32_t keep = store->slots ? uint32_t(store->slot_count) : 0;
    // The values are moved bitwise with no reference changes, so the old block is freed below
    // without releasing what it held: ownership passes to the new block.
    if (keep) memcpy(static_cast<void*>(slots), store->slots, sizeof(RValue) * keep);
    for (uint32_t i = keep; i < capacity; ++i) slots[i] = JS_MakeUnset();
    // Runtime arrays held by elements know their holder: they move along.
    for (uint32_t i = 0; i < keep; ++i)
        if (JS_Kind(&slots[i]) == VALUE_ARRAY && slots[i].pRefArray && slots[i].pRefArray->m_pOwner == &store->slots[i])
            slots[i].pRefArray->m_pOwner = &slots[i];
    MEM_FREE(store->slots);
    store->slots = slots;
    store->slot_capacity = capacity;
    return true;
}

QKObjectBase* NewStore(uint32_t length)
{
    if (length > JS_ARRAY_MAX_ELEMENTS) return nullptr;
    QKObjectBase* store = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    if (!Reserve(store, length)) {
        QKObjectBase::Free(store);
        return nullptr;
    }
    // A pooled record may bring slots of an earlier life: all become holes.
    for (uint32_t i = 0; i < store->slot_capacity; ++i) store->slots[i] = JS_MakeUnset();
    // The count is the requested length, so a new array of length n starts as n holes.
    store->slot_count = int32_t(length);
    return store;
}

// The index a key value addresses, as an unsigned number (negative and
// unreachable keys give values no store reaches).
uint32_t KeyIndex(const RValue* key)
{
    // Real keys are truncated toward zero: 2.7 reads index 2, while -1.5 becomes -1 and wraps to
    // 0xFFFFFFFF. NaN and keys outside -2^31..2^32-1 also give 0xFFFFFFFF, which lies beyond
    // JS_ARRAY_MAX_ELEMENTS.
    if (JS_Kind(key) == VALUE_REAL) {
        double d = std::trunc(key->val);
        if (std::isnan(d) || d < -2147483648.0 || d > 4294967295.0) return 0xFFFFFFFFu;
        return uint32_t(int64_t(d));
    }
    // Other kinds convert as a signed 32-bit integer, so a negative value wraps to a large index
    // in the same way.
    return uint32_t(Argument_GetInt32(key, 0));
}

}  // namespace

bool JS_Array_Reserve(QKObjectBase* store, uint32_t capacity) { return Reserve(store, capacity); }

// The class is not checked here: callers that need an Array, such as the length accessor, test
// JS_ClassIs first.
QKObjectBase* JS_Array_StoreOf(QKObjectBase* array)
{
    if (!array) return nullptr;
    RValue* slot = array->FindVarRef(1);
    return slot ? JS_ObjectOf(slot) : nullptr;
}

QKObjectBase* JS_Array_Create(RValue* result, uint32_t length)
{
    // The store is made first, so a length that is too large throws before `result` is touched.
    QKObjectBase* store = NewStore(length);
    if (!store) {
        JS_ThrowRangeError("NoMessage");
        return nullptr;
    }
    QKObjectBase* a = JS_MakeOrdinaryObject(result);
    JS_SetOwnObject(a, JS_PROTOTYPE, g_JSBuiltins.arrayPrototype);
    JS_SetOwnString(a, JS_CLASS, "Array");
    JS_SetOwnReal(a, JS_EXTENSIBLE, 1.0);
    // These routine slots send index names to the store and every other name to the ordinary
    // object code.
    JS_SetOwnPointer(a, JS_GET_OWN_PROPERTY, JS_RoutinePointer(&JS_Array_GetOwnProperty));
    JS_SetOwnPointer(a, JS_DEFINE_OWN_PROPERTY, JS_RoutinePointer(&JS_Array_DefineOwnProperty));
    JS_SetOwnPointer(a, JS_DELETE, JS_RoutinePointer(&JS_Object_Delete));
    QKObjectBase* length_ = JS_CreateNativeAccessor(&JS_Array_GetLength, &JS_Array_SetLength);
    // "length" is an accessor pair, so assigning it resizes the store through JS_Array_SetLength.
    JS_SetOwnObject(a, JS_LENGTH, length_, JS_CONFIGURABLE | JS_WRITABLE);

    QKObjectBase* prototype = JS_NewOrdinaryObject();
    JS_SetOwnObject(prototype, kConstructor, a, JS_CONFIGURABLE | JS_WRITABLE);
    RValue* slot0 = a->GetVarRefDirect(0);
    // Each variable slot is released before it is overwritten, so the value it held loses its
    // reference.
    RValue_Release(slot0);
    *slot0 = JS_MakeObjectValue(prototype, JS_CONFIGURABLE | JS_WRITABLE);
    RValue* slot1 = a->GetVarRefDirect(1);
    RValue_Release(slot1);
    *slot1 = JS_MakeObjectValue(store);
    // The array object itself is left in `result`; callers get the store to fill.
    return store;
}

bool JS_Array_WriteElement(QKObjectBase* store, uint32_t index, const RValue* value)
{
    uint32_t count = uint32_t(store->slot_count);
    if (index >= store->slot_capacity || !store->slots) {
        // The store grows by half its capacity or up to the index, whichever is larger. Capacity 8
        // with index 8 grows to 12; capacity 8 with index 100 grows to 101.
        uint32_t grown = uint32_t(uint64_t(store->slot_capacity) * 3 / 2);
        uint32_t capacity = grown > index ? grown : index + 1;
        // Near the limit, only index + 1 is asked for: capacity 50M with index 50M would grow to
        // 75M, above 2^26, so it asks for 50M + 1.
        if (capacity > JS_ARRAY_MAX_ELEMENTS && index < JS_ARRAY_MAX_ELEMENTS) capacity = index + 1;
        // Mended: a store too large to allocate is refused with a RangeError
        // and the array is left as it was.
        if (index == 0xFFFFFFFFu || !Reserve(store, capacity)) {
            JS_ThrowRangeError("NoMessage");
            return false;
        }
    }
    // Writing past the end turns every hole between the old count and the index into undefined, so
    // a gap made this way reads as present.
    if (index >= count) {
        for (uint32_t i = count; i < index; ++i)
            if (JS_IsUnset(&store->slots[i])) store->slots[i] = RValue_MakeUndefined();
        store->slot_count = int32_t(index + 1);
    }
    RValue* slot = &store->slots[index];
    RValue_Assign(slot, value);
    // The flags are set after the assign so that the copied value's own flags never survive.
    slot->flags = kElementAttributes;
    return true;
}

int JS_Array_GetElement(const RValue* array, const RValue* key, RValue* out)
{
    QKObjectBase* a = JS_ObjectOf(array);
    if (!a) return 0;
    uint32_t index = KeyIndex(key);
    RValue_Release(out);
    QKObjectBase* store = JS_Array_StoreOf(a);
    // Beyond the count, or with no store, the result is undefined; a hole inside the count is
    // copied out as the unset value itself.
    if (!store || !store->slots || index >= uint32_t(store->slot_count)) {
        *out = RValue_MakeUndefined();
        return 1;
    }
    RValue_Copy(out, &store->slots[index]);
    return 1;
}

int JS_Array_PutElement(QKObjectBase* array, double key, const RValue* value)
{
    QKObjectBase* store = JS_Array_StoreOf(array);
    // Negative keys and NaN fail `key >= 0` and are ignored while still reporting 1.
    if (!store || !(key >= 0)) return 1;
    // Keys of 2^32-1 or more map to 0xFFFFFFFF, which WriteElement refuses with a RangeError; that
    // failure is not reflected in the return value.
    JS_Array_WriteElement(store, key >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(key), value);
    return 1;
}

void JS_Array_GetOwnProperty(QKObjectBase* array, RValue* result, const char* name)
{
    int32_t index;
    // An index name always reads from the store: a name past the end gives undefined and never
    // reaches the ordinary lookup.
    if (JS_IsIndexName(name, &index)) {
        RValue self = JS_MakeObjectValue(array);
        RValue key = RValue_MakeReal(double(index));
        JS_Array_GetElement(&self, &key, result);
        return;
    }
    JS_Object_GetOwnProperty(array, result, name);
}

int32_t JS_Array_DefineOwnProperty(QKObjectBase* array, const char* name, RValue* descriptor, bool throwFlag)
{
    int32_t index;
    if (JS_IsIndexName(name, &index)) {
        // The descriptor value itself is stored as the element, and the definition is accepted
        // whatever throwFlag says.
        JS_Array_PutElement(array, double(index), descriptor);
        return JS_DEFINE_ACCEPTED;
    }
    return JS_Object_DefineOwnProperty(array, name, descriptor, throwFlag);
}

void JS_Array_PutByName(QKObjectBase* array, RValue* value, const char* name)
{
    int32_t index;
    if (JS_IsIndexName(name, &index)) {
        JS_Array_PutElement(array, double(index), value);
        return;
    }
    JS_DefineOwnProperty(array, name, value, false);
}

void JS_Array_GetLength(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* a = JS_AsObject(self);
    QKObjectBase* store = a && JS_ClassIs(a, "Array") ? JS_Array_StoreOf(a) : nullptr;
    // A this value that is not an Array reads a length of 0.
    RValue_SetReal(result, store ? double(store->slot_count) : 0.0);
}

void JS_Array_SetLength(RValue*, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue undefined = RValue_MakeUndefined();
    // A missing argument converts undefined instead.
    uint32_t n = Argument_GetUint32(argc > 0 ? args : &undefined, 0);
    QKObjectBase* a = JS_AsObject(self);
    if (!a || !JS_ClassIs(a, "Array")) return;
    QKObjectBase* store = JS_Array_StoreOf(a);
    if (!store) return;
    uint32_t count = uint32_t(store->slot_count);
    if (n == count) return;
    if (n > count) {
        if (!Reserve(store, n)) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        // Growing fills the new slots with undefined, which is present, unlike the holes a new
        // store starts with.
        for (uint32_t i = count; i < n; ++i) store->slots[i] = RValue_MakeUndefined();
    } else {
        // Shrinking turns the cut-off slots into holes and keeps the capacity.
        for (uint32_t i = n; i < count; ++i) JS_SetUnset(&store->slots[i]);
    }
    store->slot_count = int32_t(n);
}

void JS_Array_Construct(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A single argument is a length when it is numeric; any other single value becomes the only
    // element.
    if (argc == 1) {
        uint32_t k = JS_Kind(&args[0]);
        double length = -1;
        if (k == VALUE_REAL) {
            double d = args[0].val;
            RValue u = RValue_MakeReal(0);
            JS_ToUint32(&u, &args[0]);
            // A real is a length only when ToUint32 gives it back unchanged: 3 passes, while 3.5
            // (converts to 3) and -1 (converts to 4294967295) raise a RangeError.
            if (u.val == d) length = d;
        } else if (k == VALUE_INT32 || k == VALUE_INT64) {
            int64_t i = Argument_GetInt64(args, 0);
            // Integer kinds are accepted in 0..2^32-1; lengths above JS_ARRAY_MAX_ELEMENTS are
            // then refused by JS_Array_Create.
            if (i >= 0 && i <= 4294967295ll) length = double(i);
        } else {
            QKObjectBase* store = JS_Array_Create(result, 1);
            if (store) JS_Array_WriteElement(store, 0, &args[0]);
            return;
        }
        if (length < 0) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        JS_Array_Create(result, uint32_t(length));
        return;
    }
    QKObjectBase* store = JS_Array_Create(result, 0);
    // With zero arguments or two or more, the arguments become the elements in order; nothing is
    // written if creation failed.
    for (int i = 0; store && i < argc; ++i) JS_Array_WriteElement(store, uint32_t(i), &args[i]);
}

void JS_Array_IsArray(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = argc > 0 ? JS_ObjectOf(&args[0]) : nullptr;
    RValue_SetBool(result, o && JS_ClassIs(o, "Array"));
}

void F_JS_NewArray(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The store starts as argc holes, and each hole is released and replaced by a copy of its
    // argument.
    QKObjectBase* store = JS_Array_Create(result, uint32_t(argc > 0 ? argc : 0));
    if (!store) return;
    for (int i = 0; i < argc; ++i) {
        RValue* slot = &store->slots[i];
        RValue_Release(slot);
        RValue_Copy(slot, &args[i]);
        slot->flags = JS_ALL_ATTRIBUTES;
    }
}

void F_JS_NewQVLArray(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Release(result);
    // The result becomes a runtime array value rather than an Array object, its RefArray made with
    // `result` as its holder, and each argument is set at its own position.
    result->kind = VALUE_ARRAY;
    result->flags = 0;
    result->pRefArray = RefArray_Create(result);
    for (int i = 0; i < argc; ++i) RValue_ArraySetValue(result, &args[i], i);
}
