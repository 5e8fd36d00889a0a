/*
 * Implements Array.prototype methods in two families. The generic ones (toString, toLocaleString,
 * join, pop, push, reverse, shift, slice, splice) work on any this object through property Get,
 * Has, Put and Delete by decimal index name and through its "length" property; because each of
 * these may run script code, they check JS_Unwinding after every such step and return with
 * `result` untouched once an exception is pending. The store methods (sort, unshift, indexOf,
 * lastIndexOf, the iteration family, reduce) require an Array this and work on the element store
 * directly. They re-read its count after each callback, since a callback may shrink it. concat
 * reads the stores of Array items directly and turns every other item into a string.
 */
#include "Files/Javascript/JS_ArrayMethods.h"

#include <cinttypes>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_ObjectMethods.h"
#include "Files/Support/DS_Slots.h"

namespace {

// A prototype chain longer than this is searched no further, so a cyclic chain cannot loop
// forever.
constexpr int kMaxChain = 1024;

// The decimal name of an element index.
struct IndexName {
    // 24 characters hold the 20 digits of the largest 64-bit value plus the terminator.
    char text[24];
    explicit IndexName(uint64_t index) { snprintf(text, sizeof text, "%" PRIu64, index); }
};

// --- The generic property operations -----------------------------------------------------------------

// Get: the property along the chain, accessors resolved (unset: missing).
void Get(QKObjectBase* o, uint64_t index, RValue* out) { JS_GetPropertyValue(o, out, IndexName(index).text); }

bool Has(QKObjectBase* o, uint64_t index) { return JS_HasProperty(o, IndexName(index).text); }

// The accessor property of that name, raw, on the object or the nearest
// prototype that has the name; null when the nearest one holds data.
RValue* FindAccessor(QKObjectBase* o, const char* name)
{
    for (int depth = 0; o && depth < kMaxChain; ++depth, o = JS_PrototypeOf(o)) {
        RValue* raw = JS_StoredOwnValue(o, name);
        // The first object on the chain holding a set value decides the result: an accessor is
        // returned raw, while a data property gives null so that the assignment goes through
        // JS_Put.
        if (raw && !JS_IsUnset(raw)) return JS_IsAccessorDescriptor(raw) ? raw : nullptr;
    }
    return nullptr;
}

// Put (not throwing).  An accessor property is assigned through its setter,
// so that the "length" of an Array object resizes its store.
void Put(QKObjectBase* o, const char* name, const RValue* value)
{
    if (RValue* accessor = FindAccessor(o, name)) {
        RValue pair = *accessor;  // an object value: nothing to hold
        JS_Accessor_CallSetter(o, value, &pair);
        return;
    }
    JS_Put(o, value, name, false);
}

void Put(QKObjectBase* o, uint64_t index, const RValue* value) { Put(o, IndexName(index).text, value); }

void PutLength(QKObjectBase* o, double length)
{
    // For an Array this reaches the "length" accessor and so JS_Array_SetLength; for other objects
    // it is an ordinary non-throwing put.
    RValue n = RValue_MakeReal(length);
    Put(o, JS_LENGTH.text, &n);
}

// Delete with the strict flag set.
void Delete(QKObjectBase* o, uint64_t index)
{
    RValue result = RValue_MakeUndefined();
    // The object's own delete routine is used when it has one (an Array gets JS_Object_Delete at
    // creation); the routine's result is discarded.
    RValue* entry = JS_FindInternal(o, JS_DELETE);
    if (JSDeleteRoutine routine = JS_RoutineOf<JSDeleteRoutine>(entry))
        routine(o, &result, IndexName(index).text, true);
    else
        JS_Object_Delete(o, &result, IndexName(index).text, true);
    RValue_Release(&result);
}

// The end of pop and shift: deletes the last of `length` elements, puts the
// shorter length and gives `taken` (undefined when it was missing) as the
// result, unless an exception stopped it.
void TakeLast(QKObjectBase* o, uint32_t length, RValue* taken, RValue* result)
{
    // For length 3 this deletes "2" and then puts length 2.
    Delete(o, length - 1);
    // The length is written only when the delete raised nothing.
    if (!JS_Unwinding()) PutLength(o, length - 1);
    if (JS_Unwinding()) return;
    if (JS_IsUnset(taken)) *taken = RValue_MakeUndefined();
    RValue_Release(result);
    RValue_Move(result, taken);
}

// The this object's "length" as an unsigned 32-bit number; false when
// reading it raised an exception.
bool Length(QKObjectBase* o, uint32_t* length)
{
    JSScopedValue v;
    JS_GetPropertyValue(o, &v.v, JS_LENGTH.text);
    *length = JS_Unwinding() ? 0 : Argument_GetUint32(&v.v, 0);
    return !JS_Unwinding();
}

// The this object of a generic method; null (nothing done) without one.
QKObjectBase* ThisObject(CInstance* self) { return JS_AsObject(self); }

// A new Array object (length 0) made in `result`; its element store.
QKObjectBase* NewArray(RValue* result) { return JS_Array_Create(result, 0); }

// A relative position (negative counts from the end) clamped to 0..length.
uint64_t Relative(int64_t position, uint32_t length)
{
    // Negative positions count from the end: with length 5, -2 gives 3 and -9 gives 0, while 7 is
    // clamped to 5.
    if (position < 0) return position + int64_t(length) < 0 ? 0 : uint64_t(position + int64_t(length));
    return uint64_t(position) > length ? length : uint64_t(position);
}

// --- The store methods ---------------------------------------------------------------------------------

// The element store of an Array this object; null after a TypeError for any
// other this value.
QKObjectBase* ThisStore(CInstance* self, QKObjectBase** array)
{
    QKObjectBase* o = JS_AsObject(self);
    QKObjectBase* store = o && JS_ClassIs(o, "Array") ? JS_Array_StoreOf(o) : nullptr;
    if (!store) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    *array = o;
    return store;
}

// A store with no slot block counts as empty whatever slot_count says.
uint32_t Count(const QKObjectBase* store) { return store->slots ? uint32_t(store->slot_count) : 0; }

// Argument 0 when it is callable; null after the TypeError naming the method.
QKObjectBase* Callback(int argc, RValue* args, const char* method)
{
    if (argc >= 1 && JS_IsCallable(&args[0])) return JS_ObjectOf(&args[0]);
    // Every callback-taking store method reports a missing or non-callable callback with this
    // message, naming the method.
    std::string message = std::string("Could not call comparison function from Array.prototype.") + method;
    JS_ThrowTypeError(message.c_str());
    return nullptr;
}

// Calls `f` with copies of the arguments; false when it threw.
bool CallWith(QKObjectBase* self, QKObjectBase* f, RValue* result, std::initializer_list<const RValue*> values)
{
    // The fixed array takes at most four arguments; the callers here pass three or four.
    RValue args[4];
    int n = 0;
    for (const RValue* v : values) RValue_Copy(&args[n++], v);
    int code = JS_Call(self, result, f, n, args);
    for (int i = 0; i < n; ++i) RValue_Release(&args[i]);
    return code == JS_CALL_OK;
}

// --- sort ------------------------------------------------------------------------------------------------

struct Sorter {
    QKObjectBase* store;
    QKObjectBase* comparator;  // null: the default comparison
    enum Failure { kNone, kConversion, kThrew, kStoreChanged };
    Failure failure = kNone;

    // The sign of comparing slot i (the one being placed) with slot j (the
    // pivot).
    int Compare(uint32_t i, uint32_t j)
    {
        // Copies are taken before the call so that a comparator that changes the store cannot
        // invalidate the values being compared.
        JSScopedValue x, y;
        RValue_Copy(&x.v, &store->slots[i]);
        RValue_Copy(&y.v, &store->slots[j]);
        if (comparator) {
            JSScopedValue r, n;
            RValue args[2];
            RValue_Copy(&args[0], &x.v);
            RValue_Copy(&args[1], &y.v);
            // The comparator is called with no this object and the two elements.
            int code = JS_Call(nullptr, &r.v, comparator, 2, args);
            RValue_Release(&args[0]);
            RValue_Release(&args[1]);
            if (code != JS_CALL_OK) return Fail(kThrew);
            code = JS_ToNumber(&n.v, &r.v);
            if (code != JS_CONVERT_OK) return Fail(code == JS_CONVERT_THREW ? kThrew : kConversion);
            // The number is truncated before its sign is taken, so 0.5 and -0.2 both count as
            // equal.
            double d = std::trunc(n.v.val);
            return d < 0 ? -1 : d > 0 ? 1 : 0;
        }
        // Undefined sorts after every other value; when both are undefined, 1 is returned, so the
        // element stays to the right of the pivot.
        if (JS_Kind(&x.v) == VALUE_UNDEFINED) return 1;
        if (JS_Kind(&y.v) == VALUE_UNDEFINED) return -1;
        JSScopedValue sx, sy;
        int code = JS_ToString(&sx.v, &x.v);
        if (code == JS_CONVERT_OK) code = JS_ToString(&sy.v, &y.v);
        if (code != JS_CONVERT_OK) return Fail(code == JS_CONVERT_THREW ? kThrew : kConversion);
        // Strings are compared byte by byte with strcmp.
        int c = strcmp(JS_TextOf(&sx.v), JS_TextOf(&sy.v));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

    int Fail(Failure why)
    {
        // Returning 0 lets the partition loop go on until it checks `failure` right after the
        // call.
        failure = why;
        return 0;
    }

    void Swap(uint32_t a, uint32_t b) { DsSlots_Swap(&store->slots[a], &store->slots[b]); }

    // Quicksort with the middle slot as pivot, the left side sorted before
    // the right one.  The pending sides are kept on a list rather than the
    // call stack, so that no input (many equal values) can exhaust the
    // stack.  A comparison may run script code that changes the array: when
    // the store no longer holds the range being sorted, the sort ends.
    void Run()
    {
        uint32_t count = Count(store);
        if (count < 2) return;
        std::vector<std::pair<uint32_t, uint32_t>> pending;
        pending.emplace_back(0, count - 1);
        while (!pending.empty() && failure == kNone) {
            auto [lo, hi] = pending.back();
            pending.pop_back();
            if (lo >= hi) continue;
            // The range can leave the store when script code shrank it during an earlier
            // comparison.
            if (hi >= Count(store)) return Stop();
            // The middle element is moved to `lo` and serves as the pivot. For [3,1,2]: the swap
            // gives [1,3,2], and no element is below pivot 1, so it stays at 0. Then [3,2] uses
            // pivot 3, and 2 moves before it, giving [1,2,3].
            Swap(lo, uint32_t((uint64_t(lo) + hi) / 2));
            uint32_t last = lo;
            for (uint32_t i = lo + 1; i <= hi; ++i) {
                int c = Compare(i, lo);
                if (failure != kNone) return;
                // The count is checked again after every comparison, since the comparator may have
                // removed slots.
                if (hi >= Count(store)) return Stop();
                // Elements below the pivot are gathered just after `lo`; `last` ends at the last
                // of them.
                if (c < 0) Swap(++last, i);
            }
            Swap(lo, last);
            // The right side is pushed first so that the left side is popped and sorted first.
            if (last + 1 < hi) pending.emplace_back(last + 1, hi);
            if (last > lo + 1) pending.emplace_back(lo, last - 1);
        }
    }

    void Stop() { failure = kStoreChanged; }
};

// --- indexOf and lastIndexOf -----------------------------------------------------------------------------

// Whether a slot holds the search element by the search's own equality.
bool Matches(const RValue* slot, const RValue* search)
{
    uint32_t k = JS_Kind(search);
    // Values of different kinds never match, so there is no conversion: 1 does not match "1", and
    // a hole matches no defined search value.
    if (JS_Kind(slot) != k) return false;
    switch (k) {
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_REAL:
        return slot->val == search->val;  // never NaN; +0 equals -0
    case VALUE_STRING:
        return strcmp(JS_TextOf(slot), JS_TextOf(search)) == 0;
    case VALUE_OBJECT:
        return slot->ptr == search->ptr;
    case VALUE_BOOL:
        return slot->val == search->val;
    default:
        return false;
    }
}

// --- The iteration family -----------------------------------------------------------------------------------

enum class Iteration { kEvery, kSome, kForEach, kMap, kFilter };

void Iterate(RValue* result, CInstance* self, int argc, RValue* args, Iteration kind, const char* method)
{
    QKObjectBase* array;
    QKObjectBase* store = ThisStore(self, &array);
    if (!store) return;
    QKObjectBase* f = Callback(argc, args, method);
    if (!f) return;
    // A thisArg that is not an object is passed as null.
    QKObjectBase* thisArg = argc >= 2 ? JS_ObjectOf(&args[1]) : nullptr;

    JSScopedValue made;
    QKObjectBase* out = nullptr;
    if (kind == Iteration::kMap || kind == Iteration::kFilter) {
        out = NewArray(&made.v);
        if (!out) return;
    }
    const RValue arrayValue = JS_MakeObjectValue(array);
    // The length is fixed at the start: elements appended by a callback are not visited.
    const uint32_t length = Count(store);
    // every starts true and some starts false; each keeps that answer unless the loop breaks.
    bool answer = kind == Iteration::kEvery;
    for (uint32_t i = 0; i < length; ++i) {
        // When a callback has shrunk the store, positions past the new count are treated as
        // missing.
        const RValue* slot = i < Count(store) ? &store->slots[i] : nullptr;
        if (!slot || JS_IsUnset(slot)) {
            // A hole of the source stays a hole of the map's result.
            if (kind == Iteration::kMap && slot && !JS_Array_WriteElement(out, i, slot)) return;
            continue;
        }
        JSScopedValue r;
        const RValue index = RValue_MakeReal(double(i));
        // The callback receives the element, its index as a number and the array itself.
        if (!CallWith(thisArg, f, &r.v, {slot, &index, &arrayValue})) return;
        if (kind == Iteration::kMap) {
            if (!JS_Array_WriteElement(out, i, &r.v)) return;
            continue;
        }
        if (kind == Iteration::kForEach) continue;
        bool truth = JS_ToBoolean(&r.v);
        if (kind == Iteration::kFilter) {
            if (truth) {
                // The element is read again after the callback, so a value replaced by the
                // callback is what gets kept; if its slot is gone, undefined is kept. Appending at
                // Count(out) keeps the result dense.
                RValue element = i < Count(store) ? store->slots[i] : RValue_MakeUndefined();
                if (!JS_Array_WriteElement(out, Count(out), &element)) return;
            }
            continue;
        }
        // every stops at the first false result and some at the first true one, and that result
        // becomes the answer.
        if (truth != (kind == Iteration::kEvery)) {
            answer = truth;
            break;
        }
    }
    switch (kind) {
    case Iteration::kEvery:
    case Iteration::kSome:
        RValue_SetBool(result, answer);
        break;
    case Iteration::kForEach:
        RValue_SetUndefined(result);
        break;
    default:
        RValue_Release(result);
        // The new array made for map or filter is moved into `result`; after an exception,
        // `result` is left as it was.
        RValue_Move(result, &made.v);
        break;
    }
}

void Reduce(RValue* result, CInstance* self, int argc, RValue* args, bool right)
{
    QKObjectBase* array;
    QKObjectBase* store = ThisStore(self, &array);
    if (!store) return;
    QKObjectBase* f = Callback(argc, args, right ? "reduceRight" : "reduce");
    if (!f) return;
    const uint32_t length = Count(store);
    JSScopedValue accumulator;
    int64_t k;
    if (argc >= 2) {
        RValue_Copy(&accumulator.v, &args[1]);
        // With an initial value, the walk starts at the last element for reduceRight and at
        // element 0 otherwise.
        k = right ? int64_t(length) - 1 : 0;
    } else if (length == 0) {
        RValue_SetUndefined(result);
        return;
    } else {
        int64_t first = right ? int64_t(length) - 1 : 0;
        // A hole in that slot starts the accumulator as undefined: the
        // internal mark of an absent element never reaches script code.
        if (!JS_IsUnset(&store->slots[first])) RValue_Copy(&accumulator.v, &store->slots[first]);
        // The first element serves as the accumulator and is skipped. For [1,2,3] with addition,
        // the accumulator starts at 1, becomes 3 at k=1 and 6 at k=2.
        k = right ? first - 1 : 1;
    }
    const RValue arrayValue = JS_MakeObjectValue(array);
    for (; k >= 0 && k < int64_t(length); k += right ? -1 : 1) {
        // Holes are skipped, and so are positions that a callback removed from the store.
        if (uint64_t(k) >= Count(store) || JS_IsUnset(&store->slots[k])) continue;
        JSScopedValue r;
        const RValue index = RValue_MakeReal(double(k));
        // The callback receives no this object, then the accumulator, the element, its index and
        // the array.
        if (!CallWith(nullptr, f, &r.v, {&accumulator.v, &store->slots[k], &index, &arrayValue})) return;
        RValue_Release(&accumulator.v);
        RValue_Move(&accumulator.v, &r.v);
    }
    RValue_Release(result);
    RValue_Move(result, &accumulator.v);
}

// The text of join and toLocaleString: each element's text from `convert`
// (false: stop, an exception is propagating), separated by `separator`.
// Undefined and null elements add nothing; a missing one adds nothing and
// also drops the separator before the next element.
template <typename Convert>
bool JoinElements(QKObjectBase* o, uint32_t length, const char* separator, std::string* out, Convert convert)
{
    bool dropSeparator = false;
    for (uint32_t k = 0; k < length; ++k) {
        if (k > 0 && !dropSeparator) out->append(separator);
        dropSeparator = false;
        JSScopedValue element;
        // The value starts unset so that a missing property is still unset after Get.
        element.v = JS_MakeUnset();
        Get(o, k, &element.v);
        if (JS_Unwinding()) return false;
        uint32_t kind = JS_Kind(&element.v);
        if (kind == VALUE_UNSET) {
            // For ["a", hole, "b"] joined with ",": the separator is added before the hole, which
            // then suppresses the one before "b", giving "a,b".
            dropSeparator = true;
            continue;
        }
        if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) continue;
        if (!convert(&element.v, out)) return false;
    }
    return true;
}

}  // namespace

// --- Generic methods ---------------------------------------------------------------------------------

void JS_Array_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    QKObjectBase* o = ThisObject(self);
    JSScopedValue join;
    join.v = JS_MakeUnset();
    // Without a this object, `join` stays unset and the object fallback below produces the text.
    if (o) JS_GetPropertyValue(o, &join.v, "join");
    if (JS_Unwinding()) return;
    if (JS_Kind(&join.v) == VALUE_OBJECT && JS_Object_IsCallable(JS_ObjectOf(&join.v))) {
        // The callable join runs on the this object with no arguments, and whatever it leaves in
        // `result` is the answer.
        JS_Call(o, result, JS_ObjectOf(&join.v), 0, nullptr);
        return;
    }
    JS_Object_Prototype_ToString(result, self, other, argc, args);
}

void JS_Array_Prototype_ToLocaleString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    std::string text;
    bool done = JoinElements(o, length, ",", &text, [](const RValue* element, std::string* out) {
        JSScopedValue wrapped;
        // Each element is wrapped as an object before its toLocaleString is looked up; a failed
        // wrap raises the TypeError.
        if (F_JS_ToObject(&wrapped.v, element) != JS_CONVERT_OK) {
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            return false;
        }
        QKObjectBase* e = JS_ObjectOf(&wrapped.v);
        JSScopedValue method;
        method.v = JS_MakeUnset();
        JS_GetPropertyValue(e, &method.v, "toLocaleString");
        if (JS_Unwinding()) return false;
        // An element without a callable toLocaleString adds no text but does not stop the join.
        if (JS_Kind(&method.v) != VALUE_OBJECT || !JS_Object_IsCallable(JS_ObjectOf(&method.v))) return true;
        JSScopedValue r;
        if (JS_Call(e, &r.v, JS_ObjectOf(&method.v), 0, nullptr) != JS_CALL_OK) return false;
        if (JS_Kind(&r.v) == VALUE_STRING) {
            out->append(JS_TextOf(&r.v));
        } else if (JS_Kind(&r.v) != VALUE_OBJECT) {
            Argument_GetString(&r.v, 0);  // reports the kind that has no text
        }
        return true;
    });
    if (done) RValue_SetStringLength(result, text.data(), text.size());
}

void JS_Array_Prototype_Join(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    JSScopedValue separator;
    if (argc < 1) {
        // Without an argument the separator is a comma.
        RValue_SetString(&separator.v, ",");
    } else {
        int code = JS_ToString(&separator.v, &args[0]);
        if (code != JS_CONVERT_OK) {
            // Only a conversion that failed without throwing gets this TypeError; JS_CONVERT_THREW
            // already has an exception pending.
            if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("Array.join : toString on seperator caused exception");
            return;
        }
    }
    std::string text;
    bool done = JoinElements(o, length, JS_TextOf(&separator.v), &text, [](const RValue* element, std::string* out) {
        JSScopedValue s;
        int code = JS_ToString(&s.v, element);
        if (code != JS_CONVERT_OK) {
            if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("Array.join : toString on element caused exception");
            return false;
        }
        out->append(JS_TextOf(&s.v));
        return true;
    });
    if (done) RValue_SetStringLength(result, text.data(), text.size());
}

void JS_Array_Prototype_Concat(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSScopedValue made;
    QKObjectBase* out = NewArray(&made.v);
    if (!out) return;
    uint32_t n = 0;
    QKObjectBase* o = JS_AsObject(self);
    const RValue thisValue = o ? JS_MakeObjectValue(o) : RValue_MakeUndefined();
    // The position -1 stands for the this value, so it is handled before the arguments.
    for (int i = -1; i < argc; ++i) {
        const RValue* item = i < 0 ? &thisValue : &args[i];
        QKObjectBase* itemObject = JS_ObjectOf(item);
        if (itemObject && JS_ClassIs(itemObject, "Array")) {
            // Present elements in order; holes are closed up.
            QKObjectBase* store = JS_Array_StoreOf(itemObject);
            for (uint32_t k = 0; store && k < Count(store); ++k)
                if (!JS_IsUnset(&store->slots[k]) && !JS_Array_WriteElement(out, n++, &store->slots[k])) return;
            continue;
        }
        JSScopedValue text;
        // Every item that is not an Array, including a missing this value, is converted to text
        // and appended as a string: concat of [1] with 2 gives [1, "2"].
        int code = JS_ToString(&text.v, item);
        if (code != JS_CONVERT_OK) {
            if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("Array.concat : toString on element caused exception");
            return;
        }
        if (!JS_Array_WriteElement(out, n++, &text.v)) return;
    }
    RValue_Release(result);
    RValue_Move(result, &made.v);
}

void JS_Array_Prototype_Pop(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    if (length == 0) {
        RValue_SetUndefined(result);
        return;
    }
    JSScopedValue element;
    element.v = JS_MakeUnset();
    // The last element is read by name, so a missing one may be found on the prototype chain.
    Get(o, length - 1, &element.v);
    if (JS_Unwinding()) return;
    TakeLast(o, length, &element.v, result);
}

void JS_Array_Prototype_Push(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    // The count is 64 bits wide so that pushing past 2^32-1 cannot wrap before the length is
    // written.
    uint64_t n = length;
    for (int i = 0; i < argc; ++i, ++n) {
        Put(o, n, &args[i]);
        if (JS_Unwinding()) return;
    }
    // The length is written once, after all elements; push returns the new length.
    PutLength(o, double(n));
    if (!JS_Unwinding()) RValue_SetReal(result, double(n));
}

void JS_Array_Prototype_Reverse(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    // Pairs are swapped from both ends toward the middle; with an odd length, the middle element
    // stays put.
    const uint32_t middle = length / 2;
    for (uint32_t lower = 0; lower != middle; ++lower) {
        const uint32_t upper = length - lower - 1;
        JSScopedValue lowerValue, upperValue;
        lowerValue.v = JS_MakeUnset();
        upperValue.v = JS_MakeUnset();
        Get(o, lower, &lowerValue.v);
        if (JS_Unwinding()) return;
        Get(o, upper, &upperValue.v);
        if (JS_Unwinding()) return;
        // Existence is tested separately from the values, so a hole moves too: when only the upper
        // element exists, its value goes down and the upper position is deleted.
        bool lowerExists = Has(o, lower), upperExists = Has(o, upper);
        if (lowerExists && upperExists) {
            Put(o, lower, &upperValue.v);
            if (!JS_Unwinding()) Put(o, upper, &lowerValue.v);
        } else if (upperExists) {
            Put(o, lower, &upperValue.v);
            if (!JS_Unwinding()) Delete(o, upper);
        } else if (lowerExists) {
            Put(o, upper, &lowerValue.v);
            if (!JS_Unwinding()) Delete(o, lower);
        }
        if (JS_Unwinding()) return;
    }
    JS_SetObject(result, o);
}

void JS_Array_Prototype_Shift(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    if (length == 0) {
        // An empty this still has its length written as 0.
        PutLength(o, 0);
        RValue_SetUndefined(result);
        return;
    }
    JSScopedValue first;
    first.v = JS_MakeUnset();
    Get(o, 0, &first.v);
    // Each element moves down one place, and a missing source deletes its target. For [a,b,c] this
    // gives [b,c,c]; TakeLast then deletes "2", sets length 2 and returns a.
    for (uint32_t k = 1; k < length && !JS_Unwinding(); ++k) {
        if (Has(o, k)) {
            JSScopedValue value;
            value.v = JS_MakeUnset();
            Get(o, k, &value.v);
            if (!JS_Unwinding()) Put(o, k - 1, &value.v);
        } else {
            Delete(o, k - 1);
        }
    }
    if (!JS_Unwinding()) TakeLast(o, length, &first.v, result);
}

void JS_Array_Prototype_Slice(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    JSScopedValue made;
    QKObjectBase* out = NewArray(&made.v);
    if (!out) return;
    QKObjectBase* a = JS_ObjectOf(&made.v);
    // A start that was not given counts as 0.
    uint64_t k = Relative(argc >= 1 ? Argument_GetInt32(args, 0) : 0, length);
    uint64_t end = argc >= 2 ? Relative(Argument_GetInt32(args, 1), length) : length;
    // `n` advances for every position, so an element keeps its offset from `start`. A skipped hole
    // reads as undefined if a later element is written, because WriteElement fills the gaps below.
    for (uint64_t n = 0; k < end; ++k, ++n) {
        if (!Has(o, k)) continue;
        JSScopedValue value;
        value.v = JS_MakeUnset();
        Get(o, k, &value.v);
        if (JS_Unwinding()) return;
        JS_DefineOwnProperty(a, IndexName(n).text, &value.v, false);
        if (JS_Unwinding()) return;
    }
    RValue_Release(result);
    RValue_Move(result, &made.v);
}

void JS_Array_Prototype_Splice(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* o = ThisObject(self);
    uint32_t length;
    if (!o || !Length(o, &length)) return;
    JSScopedValue made;
    if (!NewArray(&made.v)) return;
    QKObjectBase* a = JS_ObjectOf(&made.v);
    // A missing start counts as 0; start is relative to the end when negative.
    const uint64_t start = Relative(argc >= 1 ? Argument_GetInt32(args, 0) : 0, length);
    int64_t requested = argc >= 2 ? Argument_GetInt32(args, 1) : 0;
    // The count is clamped to 0..length-start: with length 5, splice(1, 10) deletes 4 elements.
    const uint64_t deleteCount =
        requested < 0 ? 0 : uint64_t(requested) > length - start ? length - start : uint64_t(requested);
    const uint64_t itemCount = argc > 2 ? uint64_t(argc - 2) : 0;

    // The removed elements are copied into the new array at their offsets from start, with holes
    // skipped.
    for (uint64_t k = 0; k < deleteCount; ++k) {
        if (!Has(o, start + k)) continue;
        JSScopedValue value;
        value.v = JS_MakeUnset();
        Get(o, start + k, &value.v);
        if (JS_Unwinding()) return;
        JS_DefineOwnProperty(a, IndexName(k).text, &value.v, false);
        if (JS_Unwinding()) return;
    }
    // Moves the element at `from` to `to` (or deletes `to` when there is none).
    auto move = [o](uint64_t from, uint64_t to) {
        if (Has(o, from)) {
            JSScopedValue value;
            value.v = JS_MakeUnset();
            Get(o, from, &value.v);
            if (!JS_Unwinding()) Put(o, to, &value.v);
        } else {
            Delete(o, to);
        }
        return !JS_Unwinding();
    };
    // With fewer items, the tail shifts left and the vacated top is deleted. With length 5, start
    // 1, delete count 3 and one item, index 4 moves to 2, then indices 4 and 3 are deleted.
    if (itemCount < deleteCount) {
        for (uint64_t k = start; k < length - deleteCount; ++k)
            if (!move(k + deleteCount, k + itemCount)) return;
        for (uint64_t k = length; k > length - deleteCount + itemCount; --k) {
            Delete(o, k - 1);
            if (JS_Unwinding()) return;
        }
    } else if (itemCount > deleteCount) {
        // With more items, the tail shifts right starting from its last element, so no source is
        // overwritten before it is read.
        for (uint64_t k = length - deleteCount; k > start; --k)
            if (!move(k + deleteCount - 1, k + itemCount - 1)) return;
    }
    for (uint64_t i = 0; i < itemCount; ++i) {
        Put(o, start + i, &args[2 + i]);
        if (JS_Unwinding()) return;
    }
    PutLength(o, double(length - deleteCount + itemCount));
    if (JS_Unwinding()) return;
    RValue_Release(result);
    RValue_Move(result, &made.v);
}

// --- Store methods -----------------------------------------------------------------------------------------

void JS_Array_Prototype_Sort(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* array;
    QKObjectBase* store = ThisStore(self, &array);
    if (!store) return;
    QKObjectBase* comparator = nullptr;
    if (argc >= 1) {
        // A comparator that is given but not callable throws; without one, elements are compared
        // as strings.
        if (!JS_IsCallable(&args[0])) {
            JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
            return;
        }
        comparator = JS_ObjectOf(&args[0]);
    }
    Sorter sorter{store, comparator};
    sorter.Run();
    // A comparator or conversion that threw already has an exception pending. When the store
    // changed during sorting, the array is returned as it stands.
    if (sorter.failure == Sorter::kThrew) return;
    if (sorter.failure == Sorter::kConversion) {
        JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    JS_SetObject(result, array);
}

void JS_Array_Prototype_Unshift(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* array;
    QKObjectBase* store = ThisStore(self, &array);
    if (!store) return;
    const uint32_t count = Count(store);
    if (argc > 0) {
        // The total is added in 64 bits and checked against the limit before anything moves.
        uint64_t total = uint64_t(count) + uint64_t(argc);
        if (total > JS_ARRAY_MAX_ELEMENTS || !JS_Array_Reserve(store, uint32_t(total))) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        // The existing elements are shifted up by argc slots to make room at the front.
        DsSlots_Move(&store->slots[argc], &store->slots[0], int32_t(count));
        for (int i = 0; i < argc; ++i) {
            RValue* slot = &store->slots[i];
            RValue_Assign(slot, &args[i]);
            // New elements get the same flags that JS_Array_WriteElement gives.
            slot->flags = JS_CONFIGURABLE | JS_WRITABLE;
        }
        store->slot_count = int32_t(total);
    }
    // unshift returns the new count; with no arguments, it returns the unchanged count.
    RValue_SetReal(result, double(Count(store)));
}

void JS_Array_Prototype_IndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* array;
    QKObjectBase* store = ThisStore(self, &array);
    if (!store) return;
    const RValue* search = JS_ArgumentAt(argc, args, 0);
    // The start is read first: converting it may run script code that
    // changes the array.
    int64_t start = argc >= 2 ? Argument_GetInt32(args, 1) : 0;
    if (JS_Unwinding()) return;
    const int64_t count = Count(store);
    double found = -1;
    // A negative start begins the loop at count, and a start past the end also runs no iterations:
    // both give -1.
    for (int64_t i = start < 0 ? count : start; i < count; ++i) {
        if (Matches(&store->slots[i], search)) {
            found = double(i);
            break;
        }
    }
    RValue_SetReal(result, found);
}

void JS_Array_Prototype_LastIndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* array;
    QKObjectBase* store = ThisStore(self, &array);
    if (!store) return;
    const RValue* search = JS_ArgumentAt(argc, args, 0);
    // Without a start the search begins at the last element; with an empty store, start becomes -1
    // and nothing is searched.
    int64_t start = argc >= 2 ? Argument_GetInt32(args, 1) : INT64_MAX;
    if (JS_Unwinding()) return;
    const int64_t count = Count(store);
    if (start > count - 1) start = count - 1;
    double found = -1;
    for (int64_t i = start; i >= 0; --i) {
        if (Matches(&store->slots[i], search)) {
            found = double(i);
            break;
        }
    }
    RValue_SetReal(result, found);
}

void JS_Array_Prototype_Every(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    // Each wrapper passes its method name, which appears in the TypeError for a bad callback.
    Iterate(result, self, argc, args, Iteration::kEvery, "every");
}

void JS_Array_Prototype_Some(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate(result, self, argc, args, Iteration::kSome, "some");
}

void JS_Array_Prototype_ForEach(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate(result, self, argc, args, Iteration::kForEach, "forEach");
}

void JS_Array_Prototype_Map(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate(result, self, argc, args, Iteration::kMap, "map");
}

void JS_Array_Prototype_Filter(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Iterate(result, self, argc, args, Iteration::kFilter, "filter");
}

void JS_Array_Prototype_Reduce(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Reduce(result, self, argc, args, false);
}

void JS_Array_Prototype_ReduceRight(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Reduce(result, self, argc, args, true);
}
