/*
 * Gives the script engine its callable objects and runs them. A function record stores a script
 * body, a native routine or a built-in variable's routine under a named internal property, and
 * JS_Call and the accessor helpers dispatch on whichever is present. A script body runs in the VM
 * with a fresh locals object linked to the function's scope and a new Arguments object, whose
 * elements live in slot 1. An accessor pair holds its getter in slot 0 and its setter in slot 1.
 * The property iterator walks an object's variable slots, then its element store, then its named
 * map, and for for-in it chains one child iterator per prototype level.
 */
#include "Files/Javascript/JS_Call.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Object_Base.h"
#include "Files/Script/Script_Class.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"
#include "Platform/MemoryManager.h"

namespace {

// Name under which an Arguments object exposes the called function, unless the caller asks for no
// callee.
inline const JSName kCallee{"callee"};

// A routine of a built-in variable receives an instance; any other object
// stands for "no instance" (global variables ignore it, instance variables
// then give no value), so an instance variable's routine never reads a
// plain object as an instance.
CInstance* InstanceOrNone(QKObjectBase* o)
{
    return o && o->object_kind == JS_KIND_INSTANCE ? JS_AsInstance(o) : nullptr;
}

// Runs a script function with a fresh locals object whose outer scope is the
// function's "[[Scope]]" and an Arguments object for the call.
void RunScript(QKObjectBase* self, RValue* result, QKObjectBase* function, CScript* script, int argc, RValue* args)
{
    // With no code or no VM body the call does nothing and leaves `result` as it was.
    CCode* code = script->m_pCode;
    if (!code || !code->m_pVM) return;
    // The locals object gets the larger of the global default slot count and the number of locals
    // this body declares; e.g. a default of 8 and 12 declared locals gives 12.
    int32_t slots = g_VMLocalsSlotCount;
    if (int32_t(code->m_pVM->m_localsCount) > slots) slots = int32_t(code->m_pVM->m_localsCount);
    QKObjectBase* locals = VM_NewLocalsObject(slots);
    // Links the locals to the object held in the function's [[Scope]] through pool_aux; a function
    // without an object there runs with no outer link.
    if (RValue* scope = JS_OwnValue(function, JS_SCOPE))
        if (QKObjectBase* outer = JS_ObjectOf(scope)) locals->pool_aux = reinterpret_cast<uintptr_t>(outer);
    RValue arguments = RValue_MakeUndefined();
    // This Arguments object keeps its callee (noCallee is false) and is handed to the VM as the
    // run's arguments object.
    JS_CreateArgumentsObject(&arguments, function, argc, args, false);
    // Read once, so the end sample is taken only when a begin sample was, even if profiling is
    // switched during the run.
    bool profiling = Profiler_Active;
    if (profiling) Profiler_BeginSample(1, code->m_index);
    // The this object serves as both self and other of the run.
    VM_Execute(code, JS_AsInstance(self), JS_AsInstance(self), result, locals, argc, args, false,
               JS_ObjectOf(&arguments));
    if (profiling) Profiler_EndSample();
}

// The function object of one half of an accessor pair, or null.
QKObjectBase* HalfOf(QKObjectBase* pair, int32_t slot)
{
    // Slot 0 is the getter and slot 1 the setter, as SetAccessorHalf stores them.
    RValue* half = pair->GetVarRefDirect(slot);
    return JS_IsUnset(half) ? nullptr : RValue_GetObject(half);
}

// Runs one half of an accessor: a script function, a native routine or a
// built-in variable's getter or setter.
void RunHalf(QKObjectBase* self, RValue* result, QKObjectBase* function, int argc, RValue* args)
{
    if (!function) return;
    // The dispatch order matches JS_Call: a script body wins over a native routine, and a half is
    // tried as a built-in variable routine only when it has neither.
    RValue* script = JS_OwnValue(function, JS_CALL_SCRIPT);
    if (script && JS_Kind(script) == VALUE_PTR && script->ptr) {
        RunScript(self, result, function, static_cast<CScript*>(script->ptr), argc, args);
        return;
    }
    if (BuiltinRoutine routine = JS_RoutineOf<BuiltinRoutine>(JS_OwnValue(function, JS_CALL_CPP))) {
        routine(result, JS_AsInstance(self), JS_AsInstance(self), argc, args);
        return;
    }
    RValue* builtin = JS_OwnValue(function, JS_CALL_CPP_BUILTIN);
    if (BuiltinVariableGetter routine = JS_RoutineOf<BuiltinVariableGetter>(builtin)) {
        // A zero argc marks a getter call, which fills `result`; otherwise the routine is given
        // the argument array in place of `result`.
        if (argc == 0) {
            // A getter writes its value without releasing what was there.
            RValue_Release(result);
            routine(InstanceOrNone(self), 0, result);
        } else {
            routine(InstanceOrNone(self), 0, args);
        }
    }
}

// Replaces one half of an accessor pair, releasing the old value first; a null function leaves
// that half unset, so HalfOf returns null for it.
void SetAccessorHalf(QKObjectBase* pair, int32_t slot, QKObjectBase* function)
{
    RValue* half = pair->GetVarRefDirect(slot);
    RValue_Release(half);
    if (!function) {
        half->kind = VALUE_UNSET;
        return;
    }
    half->ptr = function;
    half->kind = VALUE_ACCESSOR;
}

// The common part of the function makers: the ordinary record with the
// Function prototype, class "Function", "[[HasInstance]]" and "length".
QKObjectBase* NewFunctionRecord(const JSName& body, void* routine, int length, bool constructible)
{
    QKObjectBase* f = JS_NewObjectRecord();
    JS_SetOwnObject(f, JS_PROTOTYPE, g_JSBuiltins.functionPrototype);
    JS_SetOwnString(f, JS_CLASS, "Function");
    JS_SetOwnReal(f, JS_EXTENSIBLE, 1.0);
    // The `body` name decides how JS_Call and RunHalf dispatch the record: JS_CALL_CPP for native
    // routines, JS_CALL_CPP_BUILTIN for built-in variable routines.
    JS_SetOwnPointer(f, body, routine);
    JS_SetOwnPointer(f, JS_HAS_INSTANCE, JS_RoutinePointer(&JS_Function_HasInstance));
    if (constructible) JS_SetOwnPointer(f, JS_CONSTRUCT, JS_RoutinePointer(&JS_Object_DefaultConstruct));
    JS_SetOwnReal(f, JS_LENGTH, double(length));
    return f;
}

}  // namespace

// --- Calls ----------------------------------------------------------------------------------------

int JS_Call(QKObjectBase* self, RValue* result, QKObjectBase* function, int argc, RValue* args)
{
    // A throw that found no handler is cleared by the run it stopped; the
    // count tells that one happened.
    uint32_t uncaught = JS_ExceptionState.uncaughtCount;
    // A null function, or one with neither body, returns JS_CALL_OK with `result` untouched,
    // unless an exception is still unwinding afterwards.
    if (function) {
        RValue* script = JS_OwnValue(function, JS_CALL_SCRIPT);
        if (script && JS_Kind(script) == VALUE_PTR && script->ptr) {
            RunScript(self, result, function, static_cast<CScript*>(script->ptr), argc, args);
        } else if (BuiltinRoutine routine = JS_RoutineOf<BuiltinRoutine>(JS_OwnValue(function, JS_CALL_CPP))) {
            routine(result, JS_AsInstance(self), JS_AsInstance(self), argc, args);
        }
    }
    // Either an exception still unwinding or a change in the uncaught count reports JS_CALL_THREW;
    // e.g. a count of 4 before and 5 after means a throw escaped the run and was cleared.
    return JS_Unwinding() || uncaught != JS_ExceptionState.uncaughtCount ? JS_CALL_THREW : JS_CALL_OK;
}

int JS_CallFunctionValue(QKObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args)
{
    QKObjectBase* f = JS_ObjectOf(function);
    if (!f) return JS_CALL_NOT_AN_OBJECT;
    return JS_Call(self, result, f, argc, args);
}

void JS_Accessor_CallGetter(QKObjectBase* self, RValue* result, const RValue* accessor)
{
    QKObjectBase* pair = JS_AccessorPairOf(accessor);
    // A value that is not an accessor pair leaves `result` unchanged.
    if (!pair) return;
    QKObjectBase* getter = HalfOf(pair, 0);
    if (!getter) {
        RValue_SetUndefined(result);
        return;
    }
    RunHalf(self, result, getter, 0, nullptr);
}

void JS_ResolveAccessor(QKObjectBase* self, RValue* value)
{
    if (!JS_AccessorPairOf(value)) return;
    RValue accessor = *value;  // an object value: nothing to release
    *value = RValue_MakeUndefined();
    JS_Accessor_CallGetter(self, value, &accessor);
}

void JS_Accessor_CallSetter(QKObjectBase* self, const RValue* value, const RValue* accessor)
{
    QKObjectBase* pair = JS_AccessorPairOf(accessor);
    if (!pair) return;
    QKObjectBase* setter = HalfOf(pair, 1);
    if (!setter) return;
    // The setter gets its own copy of `value`, released after the call.
    RValue argument;
    RValue_Copy(&argument, value);
    // The setter's return value is collected and then dropped.
    RValue scratch = RValue_MakeUndefined();
    RunHalf(self, &scratch, setter, 1, &argument);
    RValue_Release(&scratch);
    RValue_Release(&argument);
}

// --- Arguments objects and instanceof ------------------------------------------------------------

void JS_CreateArgumentsObject(RValue* out, QKObjectBase* function, int argc, const RValue* args, bool noCallee)
{
    // A negative count is treated as zero arguments.
    if (argc < 0) argc = 0;
    QKObjectBase* a = JS_MakeOrdinaryObject(out);
    JS_SetOwnReal(a, JS_EXTENSIBLE, 1.0);
    JS_SetOwnPointer(a, JS_GET_OWN_PROPERTY, JS_RoutinePointer(&JS_Arguments_GetOwnProperty));
    JS_SetOwnString(a, JS_CLASS, "Arguments");
    JS_SetOwnReal(a, JS_LENGTH, double(argc), JS_CONFIGURABLE | JS_WRITABLE);

    // The element store is sized to the larger of the argument count and the function's declared
    // length; e.g. two arguments to a function of length 4 give four slots, the last two
    // undefined.
    int32_t count = argc;
    if (function) {
        RValue length = JS_MakeUnset();
        JS_GetProperty(function, &length, JS_LENGTH.text);
        // Declared lengths are small; a length past any real parameter list
        // gives no extra slots.
        if (JS_Kind(&length) == VALUE_REAL && length.val > double(argc) && length.val < 65536.0)
            count = int32_t(length.val);
        RValue_Release(&length);
    }
    QKObjectBase* store = QKObjectBase::Alloc(count, int32_t(VALUE_UNDEFINED), count > 0);
    for (int32_t i = 0; i < count; ++i) *store->GetVarRefDirect(i) = RValue_MakeUndefined();
    // Slot 1 of the Arguments object holds its element store; the property iterator's element
    // phase reads the same slot.
    RValue* slot = a->GetVarRefDirect(1);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(store);
    // Each passed argument is copied into its slot with every attribute set; slots past argc stay
    // undefined.
    for (int32_t i = argc - 1; i >= 0; --i) {
        RValue* element = store->GetVarRefDirect(i);
        RValue_Copy(element, &args[i]);
        element->flags = JS_ALL_ATTRIBUTES;
    }
    // callee is configurable and writable, and is not given the enumerable flag here.
    if (!noCallee && function) {
        RValue callee = JS_MakeObjectValue(function, JS_CONFIGURABLE | JS_WRITABLE);
        JS_DefineOwnProperty(a, kCallee.text, &callee, false);
    }
}

int32_t JS_Function_HasInstance(QKObjectBase* function, RValue* value)
{
    // A non-object value is never an instance.
    QKObjectBase* v = JS_ObjectOf(value);
    if (!v) return 0;
    // Slot 0 of the function holds its prototype; a null function or a non-object prototype gives
    // 2, which F_JS_InstanceOf turns into a TypeError.
    QKObjectBase* prototype = function ? JS_ObjectOf(function->GetVarRefDirect(0)) : nullptr;
    if (!prototype) return 2;
    int depth = 0;
    // The walk starts at the value's own prototype, so an object is not an instance of a function
    // whose prototype it is itself. It stops after 1024 levels and answers false for longer or
    // cyclic chains.
    for (QKObjectBase* o = JS_PrototypeOf(v); o && depth < 1024; o = JS_PrototypeOf(o), ++depth)
        if (o == prototype) return 1;
    return 0;
}

// --- Function objects --------------------------------------------------------------------------------

QKObjectBase* JS_NewNativeFunction(BuiltinRoutine routine, int length, bool constructible)
{
    return NewFunctionRecord(JS_CALL_CPP, JS_RoutinePointer(routine), length, constructible);
}

QKObjectBase* JS_NewBuiltinVariableFunction(BuiltinVariableGetter routine, int length)
{
    // Built-in variable functions are always constructible.
    return NewFunctionRecord(JS_CALL_CPP_BUILTIN, JS_RoutinePointer(routine), length, true);
}

QKObjectBase* JS_CreateAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    QKObjectBase* pair = JS_NewAccessorPair();
    // A null getter or setter leaves that half as JS_NewAccessorPair made it.
    if (getter) SetAccessorHalf(pair, 0, JS_NewBuiltinVariableFunction(getter, 0));
    // A setter has the getter's signature; it is held the same way.
    if (setter) SetAccessorHalf(pair, 1, JS_NewBuiltinVariableFunction(setter, 1));
    return pair;
}

QKObjectBase* JS_CreateNativeAccessor(BuiltinRoutine getter, BuiltinRoutine setter)
{
    QKObjectBase* pair = JS_NewAccessorPair();
    // Both halves are always filled, even for a null routine, so HalfOf never reports a missing
    // half for these pairs.
    SetAccessorHalf(pair, 0, JS_NewNativeFunction(getter, 0, false));
    SetAccessorHalf(pair, 1, JS_NewNativeFunction(setter, 0, false));
    return pair;
}

// --- Runtime built-ins ----------------------------------------------------------------------------------

void F_JS_This(RValue* result, CInstance* self, CInstance*, int, RValue*) { JS_SetObject(result, JS_AsObject(self)); }

void F_JS_Other(RValue* result, CInstance*, CInstance* other, int, RValue*)
{
    JS_SetObject(result, JS_AsObject(other));
}

void F_JS_Null(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The old contents are released before the kind is overwritten.
    RValue_Release(result);
    result->kind = VALUE_NULL;
}

void F_JS_GlobalScope(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    JS_SetObject(result, JS_AsObject(g_pGlobal));
}

void F_JS_InstanceOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue unset = JS_MakeUnset();
    // args[0] is the right-hand function and args[1] the left-hand value; a missing argument
    // counts as unset.
    RValue* f = argc > 0 ? &args[0] : &unset;
    RValue* v = argc > 1 ? &args[1] : &unset;
    // The left side is checked first, so when both are missing the lhs error is the one thrown.
    if (JS_IsUnset(v)) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (JS_IsUnset(f)) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // Setting false first leaves false in `result` after each TypeError below.
    RValue_SetBool(result, false);
    QKObjectBase* function = JS_ObjectOf(f);
    if (!function) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    RValue h = JS_MakeUnset();
    JS_GetProperty(function, &h, JS_HAS_INSTANCE.text);
    // [[HasInstance]] must be a pointer value, or the (2) error is thrown; a pointer that yields
    // no routine gives the (1) error.
    if (JS_Kind(&h) != VALUE_PTR) {
        RValue_Release(&h);
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    JSHasInstanceRoutine routine = JS_RoutineOf<JSHasInstanceRoutine>(&h);
    if (!routine) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    int32_t r = routine(function, v);
    if (r == 2) {
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
        return;
    }
    RValue_SetBool(result, r == 1);
}

void F_JS_NewProperty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QKObjectBase* pair = JS_NewAccessorPair();
    // args[0] is the setter and args[1] the getter, the reverse of their slot order; a non-object
    // argument leaves that half unset.
    QKObjectBase* setter = argc > 0 ? JS_ObjectOf(&args[0]) : nullptr;
    QKObjectBase* getter = argc > 1 ? JS_ObjectOf(&args[1]) : nullptr;
    SetAccessorHalf(pair, 0, getter);
    SetAccessorHalf(pair, 1, setter);
    JS_SetObject(result, pair);
}

// --- Property iteration --------------------------------------------------------------------------------

namespace {

// Moves the named-map cursor to the first entry at or after bucket `from`.
void SeekBucket(JSPropertyIterator* it, int32_t from)
{
    // When no bucket from `from` on has an entry, entry stays null and bucket becomes
    // kBucketCount, which ends phase 2.
    it->entry = nullptr;
    CVariableList* list = it->object ? it->object->variables : nullptr;
    for (int32_t b = from; list && b < CVariableList::kBucketCount; ++b) {
        if (list->m_buckets[b]) {
            it->entry = list->m_buckets[b];
            it->bucket = b;
            return;
        }
    }
    it->bucket = CVariableList::kBucketCount;
}

bool IsInternalName(const RValue* name)
{
    // Names that begin with two opening brackets and have at least three characters are internal
    // properties, like [[Call_Cpp]], and are hidden unless includeInternal is set.
    const char* t = JS_TextOf(name);
    return t && strlen(t) >= 3 && t[0] == '[' && t[1] == '[';
}

}  // namespace

void JS_PropertyIterator_Init(JSPropertyIterator* it, QKObjectBase* object, int32_t mask)
{
    it->object = object;
    // Slots 0 and 1 are not listed: HasInstance reads slot 0 as a function's prototype, and slot 1
    // holds the element store that phase 1 lists.
    it->index = 2;
    it->mask = mask;
    it->walkPrototypes = false;
    it->includeInternal = false;
    it->shadow = nullptr;
    it->child = nullptr;
    SeekBucket(it, 0);
    // An object without variable slots starts at the named map; phase 1 is skipped too, since the
    // element store lives in a slot.
    bool slots = object && object->slot_count > 0 && (object->slots || object->slot_map);
    it->phase = slots ? 0 : 2;
}

void JS_PropertyIterator_Step(JSPropertyIterator* it, RValue* name, RValue* value)
{
    QKObjectBase* o = it->object;
    // A null object ends the iteration at once.
    if (!o) {
        it->phase = 3;
        return;
    }
    if (it->phase == 0) {
        if (it->index < o->slot_count) {
            int32_t i = it->index++;
            // The name comes from the runtime's variable name table, indexed by slot number above
            // VARIABLE_ID_USER.
            RValue_SetString(name, Code_Variable_GetName(nullptr, VARIABLE_SCOPE_INSTANCE_2, VARIABLE_ID_USER + i));
            // An unused slot leaves `value` unset, so Next skips that step.
            if (RValue* v = o->FindVarRef(i)) {
                RValue_Release(value);
                RValue_Copy(value, v);
            }
        }
        // Once past the slots, an object that has slot 1 goes to the element phase; e.g. with
        // slot_count 2 and index starting at 2, this step yields nothing and moves straight to
        // phase 1.
        if (it->index >= o->slot_count) {
            it->phase = o->slot_count < 2 ? 2 : 1;
            it->index = 0;
        }
        return;
    }
    if (it->phase == 1) {
        QKObjectBase* store = o->slot_count >= 2 ? JS_ObjectOf(o->GetVarRefDirect(1)) : nullptr;
        if (store && it->index < store->slot_count) {
            char text[16];
            // Element names are decimal indexes; element 3 is named "3".
            snprintf(text, sizeof text, "%d", it->index);
            RValue_SetString(name, text);
            RValue_Release(value);
            RValue_Copy(value, store->GetVarRefDirect(it->index));
            if (++it->index >= store->slot_count) it->phase = 2;
        } else {
            // No store, or an empty one, gives an empty name with `value` left unset, which Next
            // discards.
            RValue_SetString(name, "");
            it->phase = 2;
        }
        return;
    }
    if (it->phase == 2) {
        RVariable* r = it->entry;
        if (!r) {
            it->phase = 3;
            return;
        }
        RValue_Release(name);
        RValue_Copy(name, &r->m_key);
        RValue_Release(value);
        RValue_Copy(value, &r->m_value);
        // The chain in a bucket is followed before moving to the next non-empty bucket; running
        // out of buckets ends the iteration.
        if (r->m_pNext) {
            it->entry = r->m_pNext;
        } else {
            SeekBucket(it, it->bucket + 1);
            if (!it->entry) it->phase = 3;
        }
    }
}

int JS_PropertyIterator_Next(JSPropertyIterator* it, RValue* name)
{
    while (it->phase != 3) {
        RValue value = JS_MakeUnset();
        JS_PropertyIterator_Step(it, name, &value);
        // A step counts when it found a value, its name is not internal (or internal names are
        // wanted), and its attributes meet the mask; a mask without the enumerable bit accepts any
        // attributes.
        bool produce = !JS_IsUnset(&value) && (it->includeInternal || !IsInternalName(name)) &&
                       ((value.flags & uint32_t(it->mask)) != 0 || (it->mask & int32_t(JS_ENUMERABLE)) == 0);
        RValue_Release(&value);
        if (produce && it->shadow) {
            // Mended: at a prototype level the name is listed only when no
            // nearer object has it, whatever the values are.
            const char* text = JS_TextOf(name);
            RValue nearer = JS_MakeUnset();
            // Walks from the starting object down the chain until this level's object, looking up
            // the name on each nearer object.
            QKObjectBase* o = it->shadow;
            for (int depth = 0; o && o != it->object && depth < 1024; o = JS_PrototypeOf(o), ++depth) {
                JS_LookupProperty(o, &nearer, text ? text : "");
                if (!JS_IsUnset(&nearer)) break;
            }
            produce = JS_IsUnset(&nearer);
            RValue_Release(&nearer);
        }
        if (produce) return 1;
        // A skipped step's name is reset, so a finished iteration leaves `name` undefined.
        RValue_SetUndefined(name);
    }
    if (!it->walkPrototypes) return 0;
    // The child for the next prototype level is made only once this level is exhausted, and its
    // shadow is the starting object, so names already seen nearer are filtered out.
    if (!it->child) {
        QKObjectBase* prototype = JS_PrototypeOf(it->object);
        if (!prototype) return 0;
        it->child = new JSPropertyIterator;
        JS_PropertyIterator_Init(it->child, prototype, it->mask);
        it->child->walkPrototypes = true;
        it->child->shadow = it->shadow ? it->shadow : it->object;
    }
    // Each level recurses into its own child, so the whole chain is followed; when it is
    // exhausted, every level is freed and 0 is returned.
    if (JS_PropertyIterator_Next(it->child, name)) return 1;
    JS_PropertyIterator_Release(it);
    return 0;
}

void JS_PropertyIterator_Release(JSPropertyIterator* it)
{
    // Frees the chain depth first; the caller still owns the top record.
    if (!it->child) return;
    JS_PropertyIterator_Release(it->child);
    delete it->child;
    it->child = nullptr;
}

void F_JS_ForInIterator(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetUndefined(result);
    // undefined and null give an undefined result instead of an iterator, which
    // F_JS_ForInIteratorDelete accepts.
    if (argc < 1) return;
    uint32_t k = JS_Kind(&args[0]);
    if (k == VALUE_UNDEFINED || k == VALUE_NULL) return;
    RValue object = RValue_MakeUndefined();
    if (F_JS_ToObject(&object, &args[0]) != JS_CONVERT_OK || !JS_ObjectOf(&object)) {
        RValue_Release(&object);
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    // The iterator lives on the heap and is carried in the result as a VALUE_ITERATOR until
    // F_JS_ForInIteratorDelete frees it.
    JSPropertyIterator* it = new JSPropertyIterator;
    // Only enumerable properties are listed, inherited ones included.
    JS_PropertyIterator_Init(it, JS_ObjectOf(&object), int32_t(JS_ENUMERABLE));
    it->walkPrototypes = true;
    RValue_Release(result);
    result->ptr = it;
    result->kind = VALUE_ITERATOR;
}

void F_JS_ForInIteratorGetNext(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetUndefined(result);
    // A missing or already deleted iterator is a script error.
    if (argc < 1 || JS_Kind(&args[0]) != VALUE_ITERATOR || !args[0].ptr) {
        ScriptError("For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return;
    }
    RValue name = RValue_MakeUndefined();
    // A listed name is moved into `result`; after the last one, `result` stays undefined.
    if (JS_PropertyIterator_Next(static_cast<JSPropertyIterator*>(args[0].ptr), &name)) {
        RValue_Move(result, &name);
        return;
    }
    RValue_Release(&name);
}

void F_JS_ForInIteratorDelete(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetUndefined(result);
    // An undefined argument is the for-in over undefined or null, which never made an iterator.
    if (argc < 1 || JS_Kind(&args[0]) == VALUE_UNDEFINED) return;
    if (JS_Kind(&args[0]) != VALUE_ITERATOR) {
        ScriptError("For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return;
    }
    if (JSPropertyIterator* it = static_cast<JSPropertyIterator*>(args[0].ptr)) {
        JS_PropertyIterator_Release(it);
        delete it;
        // Clearing the pointer makes a second delete do nothing.
        args[0].ptr = nullptr;
    }
}
