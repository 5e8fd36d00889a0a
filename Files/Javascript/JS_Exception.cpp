/*
 * Implements script exceptions and the runtime built-ins that compiled code calls by name.
 * "@@try_hook@@" pushes a JSTryRecord with catch and finally targets and a stack offset onto the
 * current run's try list, and "@@try_unhook@@" pops it. JS_Throw stores the value in the shared
 * JS_ExceptionState, and JS_FindExceptionHandler searches from the current run outward, setting
 * the resume fields and the unwinding flag that the VM acts on. "@@finish_catch@@" consumes a
 * pending exception, while "@@finish_finally@@" sends it on to the next handler. Records are
 * recycled through a free list. The file also provides typeof, new, script-function objects,
 * Function.prototype call and apply, and the registration of every built-in name.
 */
#include "Files/Javascript/JS_Exception.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Error.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

// These are the same values JS_ClearPendingThrow restores: real 0, not pending, not unwinding, no
// resume run, and resume target -1.
JSExceptionState JS_ExceptionState = {{{0.0}, 0, VALUE_REAL}, false, false, nullptr, 0, 0, -1, 0};

namespace {

inline const JSName kConstructor{"constructor"};

// An apply call gathers at most this many arguments from its array-like.
constexpr uint32_t kApplyArgumentLimit = 1u << 20;

// Head of the list of recycled try records; records are reused from here and never handed back to
// the memory manager in this file.
JSTryRecord* g_freeRecords = nullptr;

// Only next is reset; a recycled record keeps its old targets and offset, so the caller must set
// every field.
JSTryRecord* NewRecord()
{
    JSTryRecord* r = g_freeRecords;
    if (r)
        g_freeRecords = r->next;
    else
        r = static_cast<JSTryRecord*>(MEM_ALLOC(sizeof(JSTryRecord), true));
    r->next = nullptr;
    return r;
}

// JS_Throw copies the error into the exception state, so both locals are released afterwards.
void ThrowKind(int kind, const char* message)
{
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, message ? message : "");
    RValue error = RValue_MakeUndefined();
    JS_Error_Create(JS_Error_KindName(kind), JS_Error_KindPrototype(kind), &error, 1, &text);
    JS_Throw(&error);
    RValue_Release(&error);
    RValue_Release(&text);
}

// The object a this-argument stands for in call and apply: objects as they
// are, primitives converted, everything else the global object.
QKObjectBase* ThisArgument(int argc, RValue* args)
{
    // For example, the number 5 becomes the object F_JS_ToObject makes from it; undefined, null,
    // unset, or an object value with no object fall back to the global object.
    if (argc > 0) {
        switch (JS_Kind(&args[0])) {
        case VALUE_OBJECT:
            if (QKObjectBase* o = JS_ObjectOf(&args[0])) return o;
            break;
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            RValue converted = RValue_MakeUndefined();
            if (F_JS_ToObject(&converted, &args[0]) == JS_CONVERT_OK && JS_ObjectOf(&converted))
                return JS_ObjectOf(&converted);
            RValue_Release(&converted);
            break;
        }
        default:
            break;
        }
    }
    return JS_AsObject(g_pGlobal);
}

// Only own entries count: an object that inherits a call body is not callable for typeof, call or
// apply.
bool HasOwnCallBody(QKObjectBase* o)
{
    return o && (JS_FindOwnEntry(o, JS_CALL_SCRIPT) || JS_FindOwnEntry(o, JS_CALL_CPP));
}

}  // namespace

// --- Throwing -------------------------------------------------------------------------------------

void JS_TryRecords_Free(JSTryRecord* list)
{
    // Pushes each record of the list onto the free list in turn.
    while (list) {
        JSTryRecord* next = list->next;
        list->next = g_freeRecords;
        g_freeRecords = list;
        list = next;
    }
}

void JS_ClearPendingThrow()
{
    RValue_Release(&JS_ExceptionState.value);
    JS_ExceptionState.value = RValue_MakeReal(0.0);
    JS_ExceptionState.pending = false;
    JS_ExceptionState.unwinding = false;
    JS_ExceptionState.resumeRun = nullptr;
    JS_ExceptionState.resumeStackOffset = 0;
    JS_ExceptionState.resumeDepth = 0;
    JS_ExceptionState.resumeTarget = -1;
}

void JS_Throw(const RValue* value)
{
    JSExceptionState& s = JS_ExceptionState;
    // When the value passed in is the stored value itself, it is already in place and no copy is
    // made.
    if (value != &s.value) {
        RValue copy;
        RValue_Copy(&copy, value);
        RValue_Release(&s.value);
        RValue_Move(&s.value, &copy);
    }
    s.pending = true;
    // The handler search runs at once; JS_Throw then returns to its caller, and the VM acts on the
    // unwinding flag.
    JS_FindExceptionHandler();
}

void JS_FindExceptionHandler()
{
    JSExceptionState& s = JS_ExceptionState;
    for (VMExec* run = g_pVMCurrentRun; run; run = run->pPrev) {
        // levels counts outward from the run's current call depth, and the first non-empty list
        // found is the innermost try. For example, with callDepth 3 and a record found at levels
        // 1, resumeDepth becomes 2.
        for (int32_t levels = 0; levels <= run->callDepth; ++levels) {
            JSTryRecord** list = VM_TryListBelow(run, levels);
            if (!list || !*list) continue;
            // The record stays on its list: the compiled code removes it
            // with "@@try_unhook@@".
            JSTryRecord* top = *list;
            s.resumeRun = run;
            s.resumeDepth = run->callDepth - levels;
            // The catch target is preferred; a try with only a finally resumes there with pending
            // still true, so that "@@finish_finally@@" passes the exception on.
            s.resumeTarget = top->catchTarget != -1 ? top->catchTarget : top->finallyTarget;
            s.resumeStackOffset = top->stackOffset;
            s.unwinding = true;
            return;
        }
    }

    // No run has a try record, so the exception is uncaught.
    s.unwinding = false;
    s.resumeRun = nullptr;
    ++s.uncaughtCount;
    RValue text = RValue_MakeUndefined();
    const char* shown = "[[unknown]]";
    // The report shows "[[unknown]]" when the conversion fails or yields no text.
    if (JS_ToString(&text, &s.value) == JS_CONVERT_OK && JS_TextOf(&text)) shown = JS_TextOf(&text);
    ScriptError("Unable to find a handler for exception %s", shown);
    RValue_Release(&text);
    // When the report returns, no script code goes on: every run stops and
    // the outermost one clears the state.
    s.unwinding = true;
    s.resumeRun = nullptr;
}

void JS_ThrowTypeError(const char* message) { ThrowKind(JS_ERROR_TYPE, message); }
void JS_ThrowReferenceError(const char* message) { ThrowKind(JS_ERROR_REFERENCE, message); }
void JS_ThrowSyntaxError(const char* message) { ThrowKind(JS_ERROR_SYNTAX, message); }
void JS_ThrowRangeError(const char* message) { ThrowKind(JS_ERROR_RANGE, message); }

// --- Runtime built-ins ----------------------------------------------------------------------------

void F_JS_Error(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Reports argument 0's text as a script error; with no argument the report is empty.
    const char* text = argc > 0 ? Argument_GetString(args, 0) : nullptr;
    ScriptError("%s", text ? text : "");
}

void F_JS_Typeof(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* type = "undefined";
    if (argc > 0) {
        switch (JS_Kind(&args[0])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            type = "number";
            break;
        case VALUE_STRING:
            type = "string";
            break;
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            type = "undefined";
            break;
        case VALUE_OBJECT:
            // An object is "function" only when it owns a call body; null reports "object".
            type = HasOwnCallBody(JS_ObjectOf(&args[0])) ? "function" : "object";
            break;
        case VALUE_NULL:
            type = "object";
            break;
        case VALUE_BOOL:
            type = "boolean";
            break;
        default:
            // Any other value kind gives "[[unknown]]".
            type = "[[unknown]]";
            break;
        }
    }
    RValue_SetString(result, type);
}

void F_JS_New(RValue* result, CInstance*, CInstance* other, int argc, RValue* args)
{
    // Mended: without arguments the constructor reads as undefined.
    RValue undefined = RValue_MakeUndefined();
    RValue* constructor = argc > 0 ? &args[0] : &undefined;
    // An object without a JS_CONSTRUCT routine throws a TypeError, an unset value (a name that
    // resolved to nothing) throws a ReferenceError, and anything else throws a TypeError.
    uint32_t kind = JS_Kind(constructor);
    if (kind == VALUE_OBJECT && JS_ObjectOf(constructor)) {
        QKObjectBase* c = JS_ObjectOf(constructor);
        if (BuiltinRoutine routine = JS_RoutineOf<BuiltinRoutine>(JS_OwnValue(c, JS_CONSTRUCT))) {
            // The constructor itself is passed as self, and the remaining arguments are shifted
            // down by one.
            routine(result, JS_AsInstance(c), other, argc - 1, args + 1);
            return;
        }
        JS_ThrowTypeError("Trying to construct something that isn't a function");
    } else if (kind == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    } else {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
    }
}

void F_JS_Delete(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) RValue_Release(&args[0]);
    RValue_SetUndefined(result);
}

void F_JS_TryHook(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    VMExec* run = g_pVMCurrentRun;
    JSTryRecord** list = run ? VM_TryList(run) : nullptr;
    if (!list) return;
    // The level to resume at: the stack as it is once the hook's arguments
    // are gone.  A hook not called from this run's code has none.
    int64_t offset = VM_StackOffset(run, args + (argc > 0 ? argc : 0));
    // A negative offset means the arguments are not on this run's stack, so no record is pushed.
    if (offset < 0) return;
    JSTryRecord* r = NewRecord();
    // A missing target is -1, meaning none.
    r->catchTarget = argc > 0 ? Argument_GetInt32(args, 0) : -1;
    r->finallyTarget = argc > 1 ? Argument_GetInt32(args, 1) : -1;
    r->stackOffset = offset;
    r->next = *list;
    *list = r;
}

void F_JS_TryUnhook(RValue*, CInstance*, CInstance*, int, RValue*)
{
    JSTryRecord** list = g_pVMCurrentRun ? VM_TryList(g_pVMCurrentRun) : nullptr;
    // With an empty list, unhooking does nothing.
    if (!list || !*list) return;
    JSTryRecord* top = *list;
    *list = top->next;
    // The record is detached first so that JS_TryRecords_Free recycles only it and not the rest of
    // the list.
    top->next = nullptr;
    JS_TryRecords_Free(top);
}

void F_JS_Throw(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue undefined = RValue_MakeUndefined();
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

void F_JS_FinishCatch(RValue*, CInstance*, CInstance*, int, RValue*)
{
    // The exception is consumed once its catch ends; the value stays stored until the next throw
    // or clear.
    JS_ExceptionState.pending = false;
    JS_ExceptionState.resumeRun = nullptr;
}

void F_JS_FinishFinally(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // After a finally that was entered normally, nothing happens; otherwise the search for a
    // handler goes on outward, and the value is returned as the result.
    if (!JS_ExceptionState.pending) return;
    JS_FindExceptionHandler();
    RValue_Assign(result, &JS_ExceptionState.value);
}

void F_JS_ScriptRef(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    // The argument is a function id, and the script index is that id minus FUNCTION_ID_SCRIPT; an
    // unknown script leaves the result untouched.
    CScript* script = Script_GetScript(RValue_ToInt32(&args[0]) - FUNCTION_ID_SCRIPT);
    if (!script) return;

    QKObjectBase* f = JS_MakeOrdinaryObject(result);
    JS_SetOwnObject(f, JS_PROTOTYPE, g_JSBuiltins.functionPrototype);
    JS_SetOwnString(f, JS_CLASS, "Function");
    JS_SetOwnReal(f, JS_EXTENSIBLE, 1.0);
    // Even a null JS_CALL_CPP entry is an own entry, so HasOwnCallBody sees this object as
    // callable.
    JS_SetOwnPointer(f, JS_CALL_CPP, nullptr);
    JS_SetOwnPointer(f, JS_HAS_INSTANCE, JS_RoutinePointer(&JS_Function_HasInstance));
    // A scope is captured only when a run is active.
    if (QKObjectBase* scope = g_pVMCurrentRun ? VM_CaptureScope(g_pVMCurrentRun) : nullptr)
        JS_SetOwnObject(f, JS_SCOPE, scope);
    JS_SetOwnPointer(f, JS_FORMAL_PARAMETERS, nullptr);
    JS_SetOwnPointer(f, JS_CODE, script->m_pCode);
    JS_SetOwnPointer(f, JS_CALL_SCRIPT, script);
    // length is the code's argument count, or 0 when the script has no code.
    JS_SetOwnReal(f, JS_LENGTH, script->m_pCode ? double(script->m_pCode->m_argsCount) : 0.0);
    JS_SetOwnPointer(f, JS_CONSTRUCT, JS_RoutinePointer(&JS_ScriptFunction_Construct));

    // The function's prototype object points back at the function through "constructor" and is
    // kept in the function's slot 0.
    QKObjectBase* prototype = JS_NewOrdinaryObject();
    JS_SetOwnObject(prototype, kConstructor, f, JS_CONFIGURABLE | JS_WRITABLE);
    RValue* slot = f->GetVarRefDirect(0);
    RValue_Release(slot);
    *slot = JS_MakeObjectValue(prototype, JS_CONFIGURABLE | JS_WRITABLE);
}

void JS_ScriptFunction_Construct(RValue* result, CInstance* function, CInstance*, int argc, RValue* args)
{
    QKObjectBase* f = JS_AsObject(function);
    QKObjectBase* o = JS_MakeOrdinaryObject(result);
    // The new object's prototype is the object in f's slot 0; it is null when f is missing or the
    // slot holds no object.
    QKObjectBase* prototype = f ? JS_ObjectOf(f->GetVarRefDirect(0)) : nullptr;
    if (prototype) {
        JS_SetOwnObject(o, JS_PROTOTYPE, prototype);
    } else {
        RValue null = RValue_MakeUndefined();
        null.kind = VALUE_NULL;
        JS_SetOwn(o, JS_PROTOTYPE, &null);
    }
    // The body runs with the new object as this, and its return value is discarded, so the result
    // is always the new object.
    if (f && JS_FindOwnEntry(f, JS_CALL_SCRIPT)) {
        RValue scratch = RValue_MakeUndefined();
        JS_Call(o, &scratch, f, argc, args);
        RValue_Release(&scratch);
    }
}

// --- Function.prototype --------------------------------------------------------------------------------

void JS_Function_Prototype_ToString(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    if (!JS_ClassIs(JS_AsObject(self), "Function")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Every function gives the same fixed text.
    RValue_SetString(result, "function () {}");
}

namespace {
// The function of call and apply (after the TypeError when it has no body).
QKObjectBase* CallableThis(CInstance* self, const char* message)
{
    QKObjectBase* f = JS_AsObject(self);
    if (HasOwnCallBody(f)) return f;
    JS_ThrowTypeError(message);
    return nullptr;
}
}  // namespace

void JS_Function_Prototype_Call(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* f = CallableThis(self, "Using Function.prototype.call on a non-callable object");
    if (!f) return;
    QKObjectBase* thisObject = ThisArgument(argc, args);
    // The arguments after the first are forwarded; for example, call(o, 1, 2) calls f with 1 and 2
    // and o as this.
    JS_Call(thisObject, result, f, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

void JS_Function_Prototype_Apply(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QKObjectBase* f = CallableThis(self, "Using Function.prototype.apply on a non-callable object");
    if (!f) return;
    QKObjectBase* thisObject = ThisArgument(argc, args);
    uint32_t kind = argc > 1 ? JS_Kind(&args[1]) : VALUE_UNDEFINED;
    // A missing, undefined or null argument list means the call gets no arguments.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        JS_Call(thisObject, result, f, 0, nullptr);
        return;
    }
    QKObjectBase* list = JS_ObjectOf(&args[1]);
    if (!list) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    RValue length = RValue_MakeUndefined();
    JS_GetPropertyValue(list, &length, JS_LENGTH.text);
    uint32_t count = 0;
    // length counts only when it is a real above 0, and it is truncated, so 2.7 gives 2 arguments;
    // any other length gives none.
    if (JS_Kind(&length) == VALUE_REAL && length.val > 0) {
        // Mended: an array-like claiming more arguments than a call can pass
        // is refused instead of exhausting memory.
        if (length.val > double(kApplyArgumentLimit)) {
            RValue_Release(&length);
            JS_ThrowRangeError("NoMessage");
            return;
        }
        count = uint32_t(length.val);
    }
    RValue_Release(&length);
    RValue* vector = nullptr;
    if (count > 0) {
        vector = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * count, true));
        char name[16];
        // Elements are read under the decimal names "0", "1", and so on, and a missing element
        // becomes undefined.
        for (uint32_t i = 0; i < count; ++i) {
            vector[i] = RValue_MakeUndefined();
            snprintf(name, sizeof name, "%d", int32_t(i));
            JS_GetPropertyValue(list, &vector[i], name);
            if (JS_IsUnset(&vector[i])) vector[i] = RValue_MakeUndefined();
        }
    }
    JS_Call(thisObject, result, f, int(count), vector);
    // Each gathered value is released after the call, and then the vector, which is null when
    // count is 0, is freed.
    for (uint32_t i = 0; i < count; ++i) RValue_Release(&vector[i]);
    MEM_FREE(vector);
}

void JS_Function_Prototype_Bind(RValue*, CInstance*, CInstance*, int, RValue*) {}

void JS_Function_Prototype(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetUndefined(result); }

void JS_Function_Constructor(RValue*, CInstance*, CInstance*, int, RValue*) {}

// --- Registration ------------------------------------------------------------------------------------

void JS_RegisterRuntimeFunctions()
{
    // Registers each built-in under the name compiled code calls; the three names here share
    // F_JS_Error, and the "@@...@@" names carry the try, throw and object protocol above.
    Code_Function_Add("$ERROR", F_JS_Error, 1);
    Code_Function_Add("ERROR", F_JS_Error, 1);
    Code_Function_Add("testFailed", F_JS_Error, 1);
    Code_Function_Add("@@typeof@@", F_JS_Typeof, 1);
    Code_Function_Add("@@new@@", F_JS_New, 1);
    Code_Function_Add("@@delete@@", F_JS_Delete, 1);
    Code_Function_Add("@@try_hook@@", F_JS_TryHook, 2);
    Code_Function_Add("@@try_unhook@@", F_JS_TryUnhook, 0);
    Code_Function_Add("@@throw@@", F_JS_Throw, 1);
    Code_Function_Add("@@finish_catch@@", F_JS_FinishCatch, 0);
    Code_Function_Add("@@finish_finally@@", F_JS_FinishFinally, 0);
    Code_Function_Add("@@script_ref@@", F_JS_ScriptRef, 0);
    Code_Function_Add("@@instanceof@@", F_JS_InstanceOf, 2);
    Code_Function_Add("@@This@@", F_JS_This, 0);
    Code_Function_Add("@@Null@@", F_JS_Null, 0);
    Code_Function_Add("@@Other@@", F_JS_Other, 0);
    Code_Function_Add("@@GlobalScope@@", F_JS_GlobalScope, 0);
    Code_Function_Add("@@NewQVLArray@@", F_JS_NewQVLArray, 0);
    Code_Function_Add("@@NewArray@@", F_JS_NewArray, 0);
    Code_Function_Add("@@NewObject@@", F_JS_NewObject, 0);
    Code_Function_Add("@@NewProperty@@", F_JS_NewProperty, 0);
    Code_Function_Add("@@ForInIterator@@", F_JS_ForInIterator, 0);
    Code_Function_Add("@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0);
    Code_Function_Add("@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0);
}
