#pragma once
// Script exceptions of the object model: the process-wide exception state,
// throwing, the try records of the engine's call frames, the search for a
// handler and the error throwers used throughout the model.
//
// A throw records the value and searches the engine's runs from the current
// one outwards, and in each run its call frames from the current one down,
// for a frame that holds a try record; its catch target (else its finally
// target) is where the run resumes.  After every instruction the engine looks
// at `unwinding`: the resume run leaves the frames above the handler's
// (VM_PopCallFrame, releasing what they hold), resets its stack to the level
// of the try record, pushes the exception value and continues at the
// handler; every other run stops, releasing its frames.
// `pending` stays set until a catch block completes ("@@finish_catch@@"), so
// that a finally block ("@@finish_finally@@") can throw the value again.
//
// A value that nothing catches is reported as the fatal script error "Unable
// to find a handler for exception %s"; when the report returns (a game
// launched by another, or errors being suppressed), every run stops and the
// outermost one clears the state.

#include <cstdint>

#include "Files/Code/RValue.h"

struct VMExec;
class CInstance;

struct JSExceptionState {
    RValue value;      // the value last thrown (starts as the real 0)
    bool pending;      // thrown, and no catch block has completed yet
    bool unwinding;    // the engine must resume at the handler (or stop)
    VMExec* resumeRun;           // the run holding the handler; null: none
    int64_t resumeStackOffset;   // its stack level, as a distance from the top of its block
    int32_t resumeDepth;         // the call depth of the frame holding the handler
    int32_t resumeTarget;        // the handler's code offset in that frame, -1 none
    uint32_t uncaughtCount;      // throws that found no handler (what JS_Call compares)
};
extern JSExceptionState JS_ExceptionState;

// A try record of a call frame (a last-in first-out list per frame).
struct JSTryRecord {
    JSTryRecord* next;
    int32_t catchTarget;    // code offset, -1 none
    int32_t finallyTarget;  // code offset, -1 none
    int64_t stackOffset;    // stack level at the try, as a distance from the top of the block
};
// Frees a whole list (a frame being left or a run ending).
void JS_TryRecords_Free(JSTryRecord* list);

// Makes a copy of the value the current exception and searches for a handler.
void JS_Throw(const RValue* value);
void JS_FindExceptionHandler();
// Build an error object of the kind carrying the message and throw it.  The
// caller returns at once, without setting a further result.
void JS_ThrowTypeError(const char* message);
void JS_ThrowReferenceError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);

// Whether a throw is making the engine unwind (what routines test after a call
// or a conversion to know that an exception is propagating).
inline bool JS_Unwinding() { return JS_ExceptionState.unwinding; }
// Releases the exception value (it becomes the real 0) and clears the state.
void JS_ClearPendingThrow();

// Registers the object model's runtime built-ins ("$ERROR" ... "@@ForInIteratorDelete@@").
void JS_RegisterRuntimeFunctions();

// The runtime built-ins of this file.
void F_JS_Error(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Typeof(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_New(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Delete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TryHook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TryUnhook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Throw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishCatch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishFinally(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ScriptRef(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The "[[Construct]]" routine of script function objects.
void JS_ScriptFunction_Construct(RValue* result, CInstance* function, CInstance* other, int argc, RValue* args);
// Function.prototype's methods, the routine of Function.prototype itself and
// that of the Function constructor.
void JS_Function_Prototype_ToString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Prototype_Apply(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Prototype_Call(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Prototype_Bind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Prototype(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_Constructor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
