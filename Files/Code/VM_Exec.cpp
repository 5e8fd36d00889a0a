#include "Files/Code/VM_Exec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Operators.h"
#include "Files/Code/VM_Fast.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VM_Unwind.h"
#include "Files/State/Debug_Hooks.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Javascript/JS_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

RValue* g_pCurrentArguments = nullptr;
int g_CurrentArgumentCount = 0;
VMExec* g_pVMCurrentRun = nullptr;
int g_VMLocalsSlotCount = 0;

uint8_t* const VM_NO_BREAKPOINT = reinterpret_cast<uint8_t*>(intptr_t(-1));
VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
VMStepRequest g_VMStep = {-1, nullptr, 0, 0, false};

namespace {

// The call frame record, written below the arguments of a script call.
struct VMFrame {
    int32_t pc;                // caller's program counter
    int32_t argc;              // caller's current argument count
    int64_t frameOffset;       // caller's frame from the top of the block, -1 for none
    CInstance* self;
    CInstance* other;
    QKObjectBase* argumentsObject;
    VMBuffer* code;            // caller's buffer; null in the initial record
    VMBuffer* debug;
    const char* text;
    const char* name;
    JSTryRecord* tryHandlers;  // the frame's try records (script object model), owned
    QKObjectBase* locals;
    int64_t argsOffset;        // caller's current arguments from the top of the block, -1 for none
    CCode* codeEntry;
    int32_t localsSupplied;
    int32_t calleeArgc;        // the callee's arguments above this record
};
static_assert(sizeof(VMFrame) % 16 == 0, "frame records keep the stack's 16-byte values aligned");

inline VMFrame* FrameAt(uint8_t* p) { return reinterpret_cast<VMFrame*>(p); }
inline uint8_t* StackTop(const VMExec* run) { return run->pStack + run->stackSize; }

const char* const* g_stringTable = nullptr;
int g_stringCount = 0;
const char* const* g_debugStringTable = nullptr;
int g_debugStringCount = 0;

struct BreakpointTableInit {
    BreakpointTableInit() { VM_ClearBreakpoints(); }
} g_breakpointTableInit;

// The file name a "#line" marker gave the last error context.
char* g_errorFileName = nullptr;

void TakeTables(VMExec* run, VMBuffer* buffer)
{
    VM_PrepareBuffer(buffer);
    run->pBuffer = buffer;
    run->pCode = buffer->m_pCode;
    run->codeSize = buffer->m_runSize;
    run->pHandlers = buffer->m_pHandlers;
    run->pIndexes = buffer->m_pIndexes;
}

inline int32_t InstructionAt(const VMExec* run, int32_t pc) { return run->pIndexes[pc / 4]; }

// Releases `count` 16-byte values from `args` (each becomes undefined).
void ReleaseValues(uint8_t* args, int count)
{
    for (int i = 0; i < count; ++i) RValue_Release(Value(args + 16 * size_t(i)));
}

uint8_t* StopWith(VMExec* run, uint8_t* sp)
{
    VM_StopRun(run);
    return sp;
}

// The arguments of a call must lie between the stack pointer and the current
// frame record; a count from the bytecode that claims more stops the run.
bool ArgumentsOnStack(VMExec* run, const uint8_t* sp, int argc)
{
    if (argc >= 0 && int64_t(argc) * 16 <= VM_ItemsBase(run) - sp) return true;
    VMError(run, "DoCall :: Execution Engine - %d arguments are not on the stack", argc);
    VM_StopRun(run);
    return false;
}

void FreeLocals(QKObjectBase* locals);

// The value a returned item of a type other than a variable stands for.
RValue ItemAsValue(uint32_t type, const uint8_t* p)
{
    switch (type) {
    case VMT_REAL:
        return RValue_MakeReal(LoadReal(p));
    case VMT_FLOAT:
        return RValue_MakeReal(LoadFloat(p));
    case VMT_INT32:
        return RValue_MakeInt32(LoadInt32(p));
    case VMT_INT64:
        return RValue_MakeInt64(LoadInt64(p));
    case VMT_BOOL:
        return RValue_MakeBool(LoadInt32(p) != 0);
    case VMT_STRING: {
        RValue v;
        v.pRefString = LoadString(p);  // the stack's reference moves into the value
        v.flags = 0;
        v.kind = VALUE_STRING;
        return v;
    }
    default:
        return RValue_MakeUndefined();
    }
}

// Calls a script's compiled function with the arguments on the stack.
uint8_t* CallCompiledScript(CompiledScriptFn fn, int argc, uint8_t* sp, VMExec* run)
{
    RValue* inlinePointers[16];
    RValue** pointers = inlinePointers;
    if (argc > 16) pointers = static_cast<RValue**>(MEM_ALLOC(sizeof(RValue*) * size_t(argc), false));
    for (int i = 0; i < argc; ++i) pointers[i] = Value(sp + 16 * size_t(i));
    RValue* savedArgs = g_pCurrentArguments;
    int savedCount = g_CurrentArgumentCount;
    g_pCurrentArguments = argc ? Value(sp) : nullptr;
    g_CurrentArgumentCount = argc;
    RValue result = RValue_MakeReal(0);
    fn(run->pSelf, run->pOther, &result, argc, pointers);
    g_pCurrentArguments = savedArgs;
    g_CurrentArgumentCount = savedCount;
    if (pointers != inlinePointers) MEM_FREE(pointers);
    ReleaseValues(sp, argc);
    sp += 16 * size_t(argc);
    return PushMovedValue(sp, &result);
}

}  // namespace

// ---------------------------------------------------------------------------
// String tables

void VM_SetStringTable(const char* const* texts, int count)
{
    g_stringTable = texts;
    g_stringCount = texts ? count : 0;
}
void VM_SetDebugStringTable(const char* const* texts, int count)
{
    g_debugStringTable = texts;
    g_debugStringCount = texts ? count : 0;
}
const char* VM_GetString(int index) { return index >= 0 && index < g_stringCount ? g_stringTable[index] : nullptr; }
const char* const* VM_GetStringTable() { return g_stringTable; }
int VM_GetStringCount() { return g_stringCount; }
const char* VM_GetDebugString(int index)
{
    return index >= 0 && index < g_debugStringCount ? g_debugStringTable[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Call frames

int VM_GetCallerFrames(const VMExec* run, VMCallerFrame* out, int max)
{
    if (!run || !run->pStack) return 0;
    uint8_t* top = StackTop(run);
    int n = 0;
    uint8_t* at = run->pFrame;
    for (int depth = 0; at && depth < run->callDepth && n < max; ++depth) {
        if (at < run->pStack || at + sizeof(VMFrame) > top) break;
        const VMFrame* frame = FrameAt(at);
        if (!frame->code) break;
        VMCallerFrame& f = out[n++];
        f.code = frame->code;
        f.pc = frame->pc;
        f.self = frame->self;
        f.other = frame->other;
        f.argc = frame->argsOffset >= 0 ? frame->argc : 0;
        f.args = frame->argsOffset >= 0 ? reinterpret_cast<const RValue*>(top - frame->argsOffset) : nullptr;
        at = frame->frameOffset >= 0 ? top - frame->frameOffset : nullptr;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Errors

void VM_StopRun(VMExec* run)
{
    if (!run) run = g_pVMCurrentRun;
    if (!run) return;
    if (!run->stopped) {
        run->stopped = true;
        run->stoppedDepth = run->callDepth;
        run->stoppedPC = run->pc;
    }
    run->pc = run->codeSize;
    run->callDepth = 0;
}

void VM_GetErrorContext(VMErrorContext* out)
{
    *out = VMErrorContext{};
    VMExec* run = g_pVMCurrentRun;
    if (!run) return;
    out->active = true;
    out->runCodeName = run->pName ? run->pName : "";
    out->hasDebugTable = run->pDebugInfo != nullptr;
    out->line = -1;
    if (out->hasDebugTable) {
        const VMDebugPair* pair = VM_DebugInfoFind(run->pDebugInfo, run->curPC);
        free(g_errorFileName);
        g_errorFileName = nullptr;
        out->line = VM_LineFromText(pair, run->pText, &g_errorFileName);
        out->debugCodeName = g_errorFileName;
        out->lineText = VM_SourceLineText(pair, run->pText);
    }
}

// ---------------------------------------------------------------------------
// Stack

uint8_t* VM_EnsureStack(VMExec* run, uint8_t* sp, int64_t need)
{
    if (sp - run->pStack >= need) return sp;
    int64_t used = StackTop(run) - sp;
    int64_t size = run->stackSize;
    while (size - used < need) size += VM_STACK_BLOCK;
    // A deep expression or a long argument list must not write below the
    // block: the stack grows, up to a limit past which the run stops.
    if (size > VM_STACK_LIMIT) {
        VMError(run, "Execution Engine - stack overflow (%lld bytes needed)", static_cast<long long>(used + need));
        VM_StopRun(run);
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(size), false));
    // The old contents go to the top end of the new block; positions kept as
    // distances from the top stay valid, pointers move by `delta`.
    uint8_t* oldBlock = run->pStack;
    uint8_t* oldTop = StackTop(run);
    memcpy(block + (size - run->stackSize), oldBlock, size_t(run->stackSize));
    ptrdiff_t delta = (block + size) - oldTop;
    if (reinterpret_cast<uint8_t*>(g_pCurrentArguments) >= oldBlock &&
        reinterpret_cast<uint8_t*>(g_pCurrentArguments) <= oldTop)
        g_pCurrentArguments = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(g_pCurrentArguments) + delta);
    run->pFrame += delta;
    run->pInitialFrame += delta;
    run->pStack = block;
    run->stackSize = int32_t(size);
    MEM_FREE(oldBlock);
    return sp + delta;
}

// ---------------------------------------------------------------------------
// Locals objects

QKObjectBase* VM_NewLocalsObject(int slotCount)
{
    // Unwritten locals read as unset ("not set before reading it").
    QKObjectBase* o = QKObjectBase::Alloc(slotCount, int32_t(VALUE_UNSET), slotCount > 0);
    o->pool_aux = 0;  // the parent-scope link: none
    return o;
}

JSTryRecord** VM_TryList(VMExec* run)
{
    if (!run || !run->pFrame) return nullptr;
    return &FrameAt(run->pFrame)->tryHandlers;
}

JSTryRecord** VM_TryListBelow(VMExec* run, int32_t levels)
{
    if (!run || !run->pFrame || levels < 0 || levels > run->callDepth) return nullptr;
    uint8_t* frame = run->pFrame;
    for (int32_t i = 0; i < levels; ++i) {
        int64_t offset = FrameAt(frame)->frameOffset;
        if (offset < 0) return nullptr;
        frame = StackTop(run) - offset;
    }
    return &FrameAt(frame)->tryHandlers;
}

int64_t VM_StackOffset(const VMExec* run, const void* position)
{
    const uint8_t* p = static_cast<const uint8_t*>(position);
    if (!run || !run->pStack || p < run->pStack || p > StackTop(run)) return -1;
    return StackTop(run) - p;
}

QKObjectBase* VM_CaptureScope(VMExec* run)
{
    if (!run) return nullptr;
    // The frame's locals object outlives the frame: the collector reclaims it.
    run->localsSupplied = true;
    return run->pLocals;
}

namespace {
void FreeLocals(QKObjectBase* locals)
{
    if (locals) QKObjectBase::Free(locals);
}

// In the script object model slot 0 of a locals object holds the arguments
// object of the call.
void GiveArgumentsObject(QKObjectBase* locals, QKObjectBase* argumentsObject)
{
    if (!g_ObjectMode || !locals || locals->slot_count < 1) return;
    RValue* slot = locals->GetVarRefDirect(0);
    RValue_Release(slot);
    slot->ptr = argumentsObject;
    slot->flags = 5;
    slot->kind = VALUE_OBJECT;
}
}  // namespace

// ---------------------------------------------------------------------------
// Calls

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* run, QKObjectBase* locals,
                       QKObjectBase* argumentsObject)
{
    if (!script) {
        VMError(run, "call to non-existent script\n");
        return StopWith(run, sp);
    }
    // In compiled-code mode scripts have compiled functions, not bytecode: a
    // script called from bytecode (a debugger expression) runs its compiled
    // function rather than quietly giving 0.
    if (CompiledScriptFn fn = script->ScriptFunction()) return CallCompiledScript(fn, argc, sp, run);
    CCode* code = script->m_pCode;
    if (!code || !code->m_pVM || code->m_pVM->m_size <= 0) {
        ReleaseValues(sp, argc);
        sp += 16 * size_t(argc);
        return PushRealValue(sp, 0.0);
    }
    if (g_TraceMode) gMainConsole->Output("script call = %s\n", script->m_pName ? script->m_pName : "");

    uint8_t* top = StackTop(run);
    RValue* callerArgs = g_pCurrentArguments;
    int callerArgc = g_CurrentArgumentCount;
    int64_t callerArgsOffset = -1;
    if (reinterpret_cast<uint8_t*>(callerArgs) >= run->pStack && reinterpret_cast<uint8_t*>(callerArgs) <= top)
        callerArgsOffset = top - reinterpret_cast<uint8_t*>(callerArgs);

    const int64_t frameBytes = int64_t(sizeof(VMFrame)) + VM_FRAME_GUARD;
    if (sp - run->pStack < VM_CALL_HEADROOM + frameBytes) {
        uint8_t* grown = VM_EnsureStack(run, sp, VM_CALL_HEADROOM + frameBytes);
        if (!grown) return sp;
        sp = grown;
        top = StackTop(run);
    }
    g_pCurrentArguments = Value(sp);
    g_CurrentArgumentCount = argc;

    VMFrame* frame = FrameAt(sp - sizeof(VMFrame));
    frame->pc = run->pc;
    frame->argc = callerArgc;
    frame->frameOffset = run->pFrame ? top - run->pFrame : -1;
    frame->self = run->pSelf;
    frame->other = run->pOther;
    frame->argumentsObject = run->pArgumentsObject;
    frame->code = run->pBuffer;
    frame->debug = run->pDebugInfo;
    frame->text = run->pText;
    frame->name = run->pName;
    frame->tryHandlers = nullptr;
    frame->locals = run->pLocals;
    frame->argsOffset = callerArgsOffset;
    frame->codeEntry = run->pCodeEntry;
    frame->localsSupplied = run->localsSupplied;
    frame->calleeArgc = argc;
    run->pFrame = reinterpret_cast<uint8_t*>(frame);
    // The guard reads as real zeros: code that pops more than it pushed
    // releases nothing it does not own before the loop stops it.
    memset(VM_ItemsBase(run), 0, VM_FRAME_GUARD);

    run->pCodeEntry = code;
    run->pDebugInfo = code->m_pVMDebugInfo;
    run->pText = code->m_pText;
    run->pName = code->m_pName;
    TakeTables(run, code->m_pVM);
    run->pc = 0;
    run->curPC = 0;
    run->nextInstr = InstructionAt(run, 0);
    run->pArgumentsObject = argumentsObject;

    if (locals) {
        run->pLocals = locals;
        run->localsSupplied = true;
    } else {
        run->pLocals = VM_NewLocalsObject(code->m_localsCount);
        run->localsSupplied = false;
    }
    GiveArgumentsObject(run->pLocals, argumentsObject);
    ++run->callDepth;
    if (Profiler_Active) Profiler_BeginSample(1, code->m_index);
    return VM_ItemsBase(run);
}

uint8_t* VM_PopCallFrame(VMExec* run, uint8_t* sp)
{
    VMFrame* frame = FrameAt(run->pFrame);
    uint8_t* args = run->pFrame + sizeof(VMFrame);
    if (!frame->code) return args;  // the initial record
    // Items the callee left (a return from inside an expression or a loop).
    if (sp < VM_ItemsBase(run)) VM_ReleaseFrameItems(run, sp, run->curPC, run->pc);

    if (Profiler_Active) Profiler_EndSample();
    --run->callDepth;
    uint8_t* top = StackTop(run);
    run->pSelf = frame->self;
    run->pOther = frame->other;
    run->pc = frame->pc;
    run->pDebugInfo = frame->debug;
    run->pText = frame->text;
    run->pName = frame->name;
    run->pCodeEntry = frame->codeEntry;
    run->pArgumentsObject = frame->argumentsObject;
    run->pFrame = frame->frameOffset >= 0 ? top - frame->frameOffset : nullptr;
    if (!run->localsSupplied) FreeLocals(run->pLocals);
    run->pLocals = frame->locals;
    run->localsSupplied = frame->localsSupplied != 0;
    TakeTables(run, frame->code);
    run->curPC = run->pc;
    run->nextInstr = InstructionAt(run, run->pc);
    JS_TryRecords_Free(frame->tryHandlers);
    frame->tryHandlers = nullptr;

    int argc = frame->calleeArgc;
    ReleaseValues(args, argc);
    g_pCurrentArguments = frame->argsOffset >= 0 ? reinterpret_cast<RValue*>(top - frame->argsOffset) : nullptr;
    g_CurrentArgumentCount = frame->argc;
    return args + 16 * size_t(argc);
}

uint8_t* DoCallBuiltin(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    int32_t f;
    memcpy(&f, operand, 4);
    int argc = VM_Immediate(op);
    if (!ArgumentsOnStack(run, sp, argc)) return sp;
    if (f < 0 || f >= Code_Function_Count()) {
        VMError(run, "DoCall :: Execution Engine - unknown built-in function %d", f);
        return StopWith(run, sp);
    }
    const BuiltinFunctionEntry& entry = Code_Function_Table()[f];
    bool profiling = Profiler_Active;
    if (profiling) Profiler_BeginSample(0, f);
    const char* savedName = g_CurrentBuiltinName;
    g_CurrentBuiltinName = entry.name;
    RValue result = RValue_MakeReal(0);
    {
        StackTraceScope node(entry.name, -1);
        if (entry.routine) entry.routine(&result, run->pSelf, run->pOther, argc, Value(sp));
    }
    g_CurrentBuiltinName = savedName;
    if (profiling) Profiler_EndSample();
    if (JS_Unwinding()) {
        // The call is over: its arguments go with it, as after a result.
        RValue_Release(&result);
        ReleaseValues(sp, argc);
        return sp + 16 * size_t(argc);
    }
    ReleaseValues(sp, argc);
    sp += 16 * size_t(argc);
    return PushMovedValue(sp, &result);
}

uint8_t* DoCallScript(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    int32_t f;
    memcpy(&f, operand, 4);
    int argc = VM_Immediate(op);
    if (!ArgumentsOnStack(run, sp, argc)) return sp;
    return VM_CallScript(Script_GetScript(f - FUNCTION_ID_SCRIPT), argc, sp, run, nullptr, nullptr);
}

uint8_t* DoCall(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    uint32_t t1 = VM_T1(op);
    int argc = VM_Immediate(op);
    if (t1 == VMT_INT32 && (op & VM_OPERAND_FLAG)) {
        int32_t f;
        memcpy(&f, operand, 4);
        if (f >= 0 && f < FUNCTION_ID_SCRIPT) return DoCallBuiltin(op, sp, operand, run);
        if (!ArgumentsOnStack(run, sp, argc)) return sp;
        if (f == FUNCTION_ID_SCRIPT_EXECUTE) {
            // script_execute: argument 0 names the script, the rest are its arguments.
            if (argc < 1) return VM_CallScript(nullptr, 0, sp, run, nullptr, nullptr);
            int32_t index = RValue_ToInt32(Value(sp));
            RValue_Release(Value(sp));
            return VM_CallScript(Script_GetScript(index), argc - 1, sp + 16, run, nullptr, nullptr);
        }
        if (f >= FUNCTION_ID_SCRIPT && f < FUNCTION_ID_EXTENSION)
            return VM_CallScript(Script_GetScript(f - FUNCTION_ID_SCRIPT), argc, sp, run, nullptr, nullptr);
        if (f >= FUNCTION_ID_EXTENSION) {
            // 500000 itself is the first extension function, not a script.
            RValue result = RValue_MakeReal(0);
            Extension_Call(f - FUNCTION_ID_EXTENSION, argc, Value(sp), &result);
            ReleaseValues(sp, argc);
            sp += 16 * size_t(argc);
            return PushMovedValue(sp, &result);
        }
    } else if (t1 == VMT_VAR) {
        // A function value: the function object on top, the this-value below
        // it, the arguments below them.
        if (!ArgumentsOnStack(run, sp + 32, argc)) return sp;
        RValue* function = Value(sp);
        uint32_t kind = function->kind & KIND_MASK;
        QKObjectBase* f = kind == VALUE_OBJECT ? static_cast<QKObjectBase*>(function->ptr) : nullptr;
        if (kind == VALUE_UNSET) {
            JS_ThrowReferenceError("Invalid callv target");
            return sp;
        }
        if (kind != VALUE_OBJECT) {
            JS_ThrowTypeError("Invalid callv target #2");
            return sp;
        }
        RValue* scriptEntry = f ? JS_OwnValue(f, JS_CALL_SCRIPT) : nullptr;
        CScript* script = scriptEntry && (scriptEntry->kind & KIND_MASK) == VALUE_PTR
                              ? static_cast<CScript*>(scriptEntry->ptr)
                              : nullptr;
        BuiltinRoutine native = f ? JS_RoutineOf<BuiltinRoutine>(JS_OwnValue(f, JS_CALL_CPP)) : nullptr;
        if (!script && !native) {
            JS_ThrowTypeError("Invalid callv target #1");
            return sp;
        }
        RValue* thisValue = Value(sp + 16);
        RValue thisObject = RValue_MakeUndefined();
        if (F_JS_ToObject(&thisObject, thisValue) != JS_CONVERT_OK || !JS_ObjectOf(&thisObject)) {
            RValue_Release(&thisObject);
            VMError(run, "could not convert rvalue of kind=%d to object", int(thisValue->kind & KIND_MASK));
            return StopWith(run, sp);
        }
        QKObjectBase* self = JS_ObjectOf(&thisObject);
        RValue_Release(thisValue);
        RValue_Release(function);
        uint8_t* args = sp + 32;
        if (script) {
            // A fresh scope whose outer scope is the function's "[[Scope]]",
            // and the call's Arguments object.
            int32_t slots = g_VMLocalsSlotCount;
            if (script->m_pCode && script->m_pCode->m_pVM && int32_t(script->m_pCode->m_pVM->m_localsCount) > slots)
                slots = int32_t(script->m_pCode->m_pVM->m_localsCount);
            QKObjectBase* locals = VM_NewLocalsObject(slots);
            if (RValue* scope = JS_OwnValue(f, JS_SCOPE))
                if (QKObjectBase* outer = JS_ObjectOf(scope)) locals->pool_aux = reinterpret_cast<uintptr_t>(outer);
            RValue arguments = RValue_MakeUndefined();
            JS_CreateArgumentsObject(&arguments, f, argc, Value(args), false);
            int32_t depth = run->callDepth;
            sp = VM_CallScript(script, argc, args, run, locals, JS_ObjectOf(&arguments));
            if (run->callDepth > depth) run->pSelf = JS_AsInstance(self);
            return sp;
        }
        RValue result = RValue_MakeUndefined();
        native(&result, JS_AsInstance(self), run->pOther, argc, Value(args));
        if (JS_Unwinding()) {
            RValue_Release(&result);
            return sp;
        }
        ReleaseValues(args, argc);
        sp = args + 16 * size_t(argc);
        return PushMovedValue(sp, &result);
    }
    VMError(run, "DoCall :: Execution Engine type error");
    return StopWith(run, sp);
}

uint8_t* DoRet(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    if (run->callDepth <= 0) {
        run->pc = run->codeSize;
        return sp;
    }
    uint32_t type = (op >> 16) & 0xFF;
    RValue value;
    if (type == VMT_VAR) {
        value = *Value(sp);
    } else if (type == VMT_INT16) {
        value = RValue_MakeUndefined();
    } else {
        // Another item type: the value it stands for.
        value = ItemAsValue(type, sp);
    }
    sp = VM_PopCallFrame(run, sp + (type <= VMT_STRING ? VM_StackItemSize(int(type)) : 0));
    return PushMovedValue(sp, &value);
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec* run)
{
    if (run->callDepth <= 0) {
        run->pc = run->codeSize;
        return sp;
    }
    sp = VM_PopCallFrame(run, sp);
    return PushRealValue(sp, 0.0);
}

uint8_t* DoPopNull(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run)
{
    if (VM_IsBreakWord(op)) return DoBreak(op, sp, operand, run);
    uint32_t t1 = VM_T1(op);
    switch (t1) {
    case VMT_REAL:
    case VMT_INT64:
    case VMT_FLOAT:
    case VMT_INT32:
    case VMT_BOOL:
        return sp + 8;
    case VMT_STRING:
        RefString_Release(LoadString(sp));
        return sp + 8;
    case VMT_VAR:
        if ((Value(sp)->kind & KIND_MASK) == VALUE_UNSET) JS_ThrowReferenceError("DoPopNull : Could not find variable");
        RValue_Release(Value(sp));
        return sp + 16;
    default:
        return sp;
    }
}

// ---------------------------------------------------------------------------
// Branches

bool VM_JumpTo(VMExec* run, int64_t target, const char* who)
{
    // A jump lands on an instruction start or on the end of the code.
    if (target < 0 || target > run->codeSize || (target > 0 && target < run->codeSize && run->pIndexes[target / 4] == 0)) {
        VMError(run, "%s :: Execution Error - branch to %lld is not an instruction", who, static_cast<long long>(target));
        VM_StopRun(run);
        return false;
    }
    run->pc = int32_t(target);
    run->nextInstr = InstructionAt(run, run->pc);
    return true;
}

namespace {
inline uint8_t* Branch(uint32_t op, uint8_t* sp, VMExec* run)
{
    VM_JumpTo(run, int64_t(run->curPC) + 4 * int64_t(VM_BranchOffset(op)), "DoB");
    return sp;
}
}  // namespace

uint8_t* DoB(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run) { return Branch(op, sp, run); }

uint8_t* DoBT(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    int32_t b = LoadInt32(sp);
    sp += 8;
    return b ? Branch(op, sp, run) : sp;
}

uint8_t* DoBF(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    int32_t b = LoadInt32(sp);
    sp += 8;
    return b ? sp : Branch(op, sp, run);
}

// ---------------------------------------------------------------------------
// Breakpoints

void VM_Init() { VM_ClearBreakpoints(); }

void VM_ClearBreakpoints()
{
    for (VMBreakpoint& b : g_VMBreakpoints) b = {0, VM_NO_BREAKPOINT};
}

void VM_SetBreakpoint(uint8_t* address)
{
    for (int i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i)
        if (g_VMBreakpoints[i].address == address) return;
    for (int i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i) {
        if (g_VMBreakpoints[i].address == VM_NO_BREAKPOINT) {
            g_VMBreakpoints[i].address = address;
            g_VMBreakpoints[i].savedWord = VM_ReadWord(address);
            return;
        }
    }
}

void VM_ClearBreakpoint(uint8_t* address)
{
    for (int i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i) {
        if (g_VMBreakpoints[i].address == address) {
            g_VMBreakpoints[i] = {0, VM_NO_BREAKPOINT};
            return;
        }
    }
}

void VM_RestoreBreakpointWords()
{
    for (VMBreakpoint& b : g_VMBreakpoints)
        if (b.address != VM_NO_BREAKPOINT) memcpy(b.address, &b.savedWord, 4);
}

void VM_ArmBreakpoints()
{
    for (VMBreakpoint& b : g_VMBreakpoints)
        if (b.address != VM_NO_BREAKPOINT) memcpy(b.address, &VM_BREAKPOINT_WORD, 4);
}

uint8_t* DoBreak(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    uint32_t immediate = op & 0xFFFF;
    if (immediate == 0xFFFF) {
        // Array-index check: the index on top stays there.
        int32_t index = LoadInt32(sp);
        if (index < 0) {
            VMError(run, "Array index must be +'ve");
            return StopWith(run, sp);
        }
        if (index >= 32000) {
            VMError(run, "Array index must be < %d", 32000);
            return StopWith(run, sp);
        }
        return sp;
    }
    if (immediate != 0) return sp;

    // A breakpoint: pause, let the debugger look, then run the real word.
    Profiler_SetPaused(true);
    run->pc = run->curPC;
    VM_RestoreBreakpointWords();
    if (Debugger_HasServer()) Debugger_PausedLoop();
    Profiler_SetPaused(false);
    uint32_t word = VM_ReadWord(run->pCode + run->pc);
    if (VM_IsBreakWord(word) && (word & 0xFFFF) == 0) {
        // Not a planted word: a break word of the code itself; step over it.
        run->pc += VM_InstructionSize(word);
    } else {
        const uint8_t* operand = run->pCode + run->pc + 4;
        run->curPC = run->pc;
        run->pc += VM_InstructionSize(word);
        run->nextInstr = InstructionAt(run, run->curPC) + 1;
        sp = g_VMHandlers[VM_Opcode(word)](word, sp, operand, run);
    }
    VM_ArmBreakpoints();
    return sp;
}

// ---------------------------------------------------------------------------
// Running

namespace {

// Ends a run's loop: hands the top value of a finished run to `result`,
// releases every other item still on the stack (a stopped run or an uncaught
// throw leaves items in every frame it was in), frees the stack and the
// locals object.
void FinishRun(VMExec* run, uint8_t* sp, RValue* result, bool freeLocals)
{
    bool abandoned = run->stopped || JS_Unwinding();
    if (abandoned) {
        // The innermost frame holds what the failing instruction found, less
        // what it took, or what the next one would have found; each frame
        // below it is in the middle of its call.
        if (run->stopped) run->callDepth = run->stoppedDepth;
        VM_ReleaseFrameItems(run, sp, run->curPC, run->stopped ? run->stoppedPC : run->pc);
        while (run->callDepth > 0) {
            sp = VM_PopCallFrame(run, VM_ItemsBase(run));
            VM_ReleaseCallerItems(run, sp);
        }
    } else {
        if (result && sp + 16 <= VM_ItemsBase(run)) {
            RValue* top = Value(sp);
            uint32_t kind = top->kind & KIND_MASK;
            if (kind <= VALUE_ITERATOR || kind == VALUE_UNSET) {
                RValue_Release(result);
                result->v64 = top->v64;
                result->flags = top->flags;
                result->kind = top->kind;
                sp += 16;
            }
        }
        VM_ReleaseFrameItems(run, sp, run->curPC, run->pc);
    }
    if (run->pFrame) {
        VMFrame* initial = FrameAt(run->pFrame);
        JS_TryRecords_Free(initial->tryHandlers);
        initial->tryHandlers = nullptr;
    }
    MEM_FREE(run->pStack);
    run->pStack = nullptr;
    if (freeLocals && !run->localsFreed) {
        FreeLocals(run->pLocals);
        run->localsFreed = true;
    }
}

// After an instruction that threw: the run that holds the handler leaves the
// frames above the handler's frame (releasing what they hold), resets its
// stack to the level of the try record, pushes the exception value and goes
// on at the handler (the new stack pointer); any other run stops (null).
uint8_t* HandleThrow(VMExec* run, uint8_t* sp)
{
    JSExceptionState& state = JS_ExceptionState;
    if (state.resumeRun != run) return nullptr;
    if (run->callDepth > state.resumeDepth) {
        VM_ReleaseFrameItems(run, sp, run->curPC, run->pc);
        while (run->callDepth > state.resumeDepth) {
            sp = VM_PopCallFrame(run, VM_ItemsBase(run));
            if (run->callDepth > state.resumeDepth) VM_ReleaseCallerItems(run, sp);
        }
    }
    state.unwinding = false;
    if (state.resumeTarget != -1 && !VM_JumpTo(run, state.resumeTarget, "JS_FindExceptionHandler")) return nullptr;
    sp = StackTop(run) - state.resumeStackOffset;
    if (state.resumeStackOffset < 16 || sp > VM_ItemsBase(run)) sp = VM_ItemsBase(run);
    sp = VM_EnsureStack(run, sp, 16);
    if (!sp) return nullptr;
    sp -= 16;
    RValue_Copy(Value(sp), &state.value);
    run->nextInstr = InstructionAt(run, run->pc);
    return sp;
}

// Code that took more from the stack than it pushed: the run stops before the
// frame record is touched (the guard below it took the damage).
uint8_t* Underflow(VMExec* run)
{
    VMError(run, "Execution Engine - stack underflow at %d", run->curPC);
    VM_StopRun(run);
    return VM_ItemsBase(run);
}

// Whether the debugger's step request stops before the instruction at pc.
bool StepStops(VMExec* run)
{
    if (g_VMStep.stopNow) return true;
    if (g_VMStep.mode < 0 || !Debugger_IsConnected()) return false;
    // Code without source text (watches, bare buffers) never breaks.
    if (!run->pText || !*run->pText) return false;
    const VMDebugPair* pair = VM_DebugInfoFind(run->pDebugInfo, run->pc);
    int line = VM_LineFromText(pair, run->pText, nullptr);
    bool otherCode = run->pText != g_VMStep.text;
    if (!otherCode && line == g_VMStep.line) return false;
    switch (g_VMStep.mode) {
    case 0:
        return true;
    case 1:
        return run->callDepth <= g_VMStep.depth;
    case 2:
        return otherCode && run->callDepth <= g_VMStep.depth;
    default:
        return false;
    }
}

// The debugging loop: checks the debugger's step request before every
// instruction and finds each handler by its opcode.
void DebugRunLoop(VMExec* run, uint8_t* sp, RValue* result, bool freeSuppliedLocals)
{
    for (;;) {
        while (run->pc < run->codeSize) {
            if (sp - run->pStack < VM_LOOP_HEADROOM) {
                // The stack is as the next instruction finds it.
                run->curPC = run->pc;
                uint8_t* grown = VM_EnsureStack(run, sp, VM_LOOP_HEADROOM);
                if (!grown) break;
                sp = grown;
            }
            if (StepStops(run)) {
                g_VMStep.stopNow = false;
                g_VMStep.mode = -1;
                run->curPC = run->pc;
                sp = DoBreak(VM_STEP_BREAK_WORD, sp, nullptr, run);
            } else {
                int32_t pc = run->pc;
                run->curPC = pc;
                const uint8_t* at = run->pCode + pc;
                uint32_t op = VM_ReadWord(at);
                run->pc = pc + VM_InstructionSize(op);
                run->nextInstr = InstructionAt(run, pc) + 1;
                sp = g_VMHandlers[VM_Opcode(op)](op, sp, at + 4, run);
            }
            if (sp > VM_ItemsBase(run)) sp = Underflow(run);
            if (JS_Unwinding()) {
                uint8_t* resumed = HandleThrow(run, sp);
                if (!resumed) goto finished;
                sp = resumed;
            }
        }
        if (run->stopped || run->callDepth <= 0) break;
        // A called script ran off its end: its result is 0.
        sp = VM_PopCallFrame(run, sp);
        sp = PushRealValue(sp, 0.0);
    }
finished:
    FinishRun(run, sp, result, run->localsSupplied ? freeSuppliedLocals : true);
}

// --- The plain loop's own paths (VM_Fast.h) ------------------------------------------

// A value whose 16 bytes are all of it: copying them makes a copy that needs
// no count and no owner (not a string, an array, or the unset marker).
inline bool PlainToPush(uint32_t kind)
{
    if (kind == VALUE_REAL) return true;
    uint32_t k = kind & KIND_MASK;
    return k <= VALUE_ITERATOR && ((0x7FF9u >> k) & 1);
}
// A value that a store takes as its bytes: nothing to count, own or release,
// and set.
inline bool PlainToStore(uint32_t kind)
{
    if (kind == VALUE_REAL) return true;
    uint32_t k = kind & KIND_MASK;
    return k <= VALUE_ITERATOR && ((0x7FE1u >> k) & 1);
}
// A value that can be overwritten without releasing anything.
inline bool Overwritable(const RValue* v) { return v->kind == VALUE_REAL || !RValue_IsReleasable(*v); }

// The value of a user variable's slot where the general access would read or
// write it in place: a slot of the dense array within its count, or an
// existing record of the slot map.  Null for an object that keeps a variable
// list, and for a slot the general access would have to make.
inline RValue* ExistingSlot(QKObjectBase* o, int32_t slot)
{
    if (!o || (o->slot_count == 0 && o->variables)) return nullptr;
    if (o->slots) return uint32_t(slot) < uint32_t(o->slot_count) ? &o->slots[slot] : nullptr;
    return o->slot_map ? SlotMap_Find(o->slot_map, slot) : nullptr;
}

// A real value written as one 16-byte store, and whole values moved as one
// 16-byte load and store: the next instruction reads the value back at once,
// and a load that spans two smaller stores waits for them to reach the cache.
inline void PutRealValue(uint8_t* at, double d)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_castpd_si128(_mm_set_sd(d)));
#else
    RValue* v = Value(at);
    v->val = d;
    v->flags = 0;
    v->kind = VALUE_REAL;
#endif
}
inline void StoreValue(void* to, uint64_t payload, uint32_t flags, uint32_t kind)
{
#if defined(__SSE2__)
    _mm_storeu_si128(static_cast<__m128i*>(to),
                     _mm_set_epi64x(int64_t(uint64_t(kind) << 32 | flags), int64_t(payload)));
#else
    RValue* v = static_cast<RValue*>(to);
    v->v64 = int64_t(payload);
    v->flags = flags;
    v->kind = kind;
#endif
}
inline uint64_t Bits(double d)
{
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}
// A global keeps the flags of its slot; a new one (unset) gets 7.
inline uint32_t GlobalFlags(const RValue* slot) { return (slot->kind & KIND_MASK) == VALUE_UNSET ? 7u : slot->flags; }
inline void MoveValueBytes(void* to, const void* from)
{
#if defined(__SSE2__)
    _mm_storeu_si128(static_cast<__m128i*>(to), _mm_loadu_si128(static_cast<const __m128i*>(from)));
#else
    memcpy(to, from, 16);
#endif
}

template <int OP>
inline double Arith(double l, double r)
{
    return OP == 0 ? l + r : OP == 1 ? l - r : l * r;
}
template <int OP>
inline int32_t Arith32(int32_t l, int32_t r)
{
    return OP == 0 ? AddWrap32(l, r) : OP == 1 ? SubWrap32(l, r) : MulWrap32(l, r);
}

// Operand pairs (left, right) of VMF_*_VV ... VMF_*_II: the bytes both take.
constexpr int kPairBytes[5] = {32, 24, 24, 16, 16};
enum : int { PAIR_VV, PAIR_VI, PAIR_VD, PAIR_DD, PAIR_II };

// Addition, subtraction or multiplication of the pair when both are reals
// (items, or values of kind real) or both int32 items, as the operator's
// general path computes it; null when the general path must run (another
// kind, or operands that are not all on the stack).
template <int OP, int PAIR>
inline uint8_t* FastArith(uint8_t* sp, const uint8_t* itemsBase)
{
    uint8_t* base = sp + kPairBytes[PAIR];
    if (PAIR == PAIR_VV) {
        const RValue* l = Value(sp + 16);
        const RValue* r = Value(sp);
        if (base - 16 > itemsBase || l->kind != VALUE_REAL || r->kind != VALUE_REAL) return nullptr;
        PutRealValue(base - 16, Arith<OP>(l->val, r->val));
        return base - 16;
    }
    if (PAIR == PAIR_VI || PAIR == PAIR_VD) {
        const RValue* l = Value(sp + 8);
        if (base - 16 > itemsBase || l->kind != VALUE_REAL) return nullptr;
        double r = PAIR == PAIR_VI ? double(LoadInt32(sp)) : LoadReal(sp);
        PutRealValue(base - 16, Arith<OP>(l->val, r));
        return base - 16;
    }
    if (base - 8 > itemsBase) return nullptr;
    if (PAIR == PAIR_DD)
        StoreReal(base - 8, Arith<OP>(LoadReal(sp + 8), LoadReal(sp)));
    else
        StoreInt32(base - 8, Arith32<OP>(LoadInt32(sp + 8), LoadInt32(sp)));
    return base - 8;
}

// A native comparison of the pair by its record's mask (VM_Fast.h): the
// mask's bit for the two tests "left >= right" and "left > right" (for
// reals: the difference against the tolerance), or -1 when the general path
// must run (a value that is not a real).
template <int PAIR>
inline int FastCompare(uint8_t* sp, unsigned mask, double eps, double negEps)
{
    unsigned ge, gt;
    if (PAIR == PAIR_II) {
        int32_t l = LoadInt32(sp + 8), r = LoadInt32(sp);
        ge = l >= r;
        gt = l > r;
    } else {
        double l, r;
        if (PAIR == PAIR_VV) {
            const RValue* lv = Value(sp + 16);
            const RValue* rv = Value(sp);
            if (lv->kind != VALUE_REAL || rv->kind != VALUE_REAL) return -1;
            l = lv->val;
            r = rv->val;
        } else if (PAIR == PAIR_DD) {
            l = LoadReal(sp + 8);
            r = LoadReal(sp);
        } else {
            const RValue* lv = Value(sp + 8);
            if (lv->kind != VALUE_REAL) return -1;
            l = lv->val;
            r = PAIR == PAIR_VI ? double(LoadInt32(sp)) : LoadReal(sp);
        }
        // Equal within the tolerance; a NaN difference fails both tests.
        double d = l - r;
        ge = d >= negEps;
        gt = d > eps;
    }
    return int((mask >> (ge * 2 + gt)) & 1);
}

// The plain loop.  The run's hot state (the instruction being run, the stack
// pointer, the current code's records, the stack's limits, the locals' slots)
// lives in locals; it is written back to the run only where a handler or an
// error reads it, and read again after every handler, which may call,
// return, jump, grow the stack or stop the run.  A record's path of its own
// (VM_Fast.h) first checks what the engine checks before every instruction
// (the stack's headroom) and what the handler would find wrong (operands that
// are not on the stack, kinds it does not take as they are); in any such
// case it has changed nothing and the instruction goes the general way,
// through the prepared handler.
void PlainRunLoop(VMExec* run, uint8_t* sp, RValue* result)
{
    static const void* const kPaths[VMF_COUNT] = {
        &&general,      &&end_record,  &&push_const,  &&push_loc,     &&push_glb,    &&push_local,
        &&push_self,    &&push_global, &&pop_loc,     &&pop_local,    &&pop_self,    &&pop_global,
        &&popz,         &&popz_var,    &&dup,         &&conv_i_v,     &&branch,      &&branch_true,
        &&branch_false, &&add_vv,      &&add_vi,      &&add_vd,       &&add_dd,      &&add_ii,
        &&sub_vv,       &&sub_vi,      &&sub_vd,      &&sub_dd,       &&sub_ii,      &&mul_vv,
        &&mul_vi,       &&mul_vd,      &&mul_dd,      &&mul_ii,       &&set_vv,      &&set_vi,
        &&set_vd,       &&set_dd,      &&set_ii,      &&setb_vv,      &&setb_vi,     &&setb_vd,
        &&setb_dd,      &&setb_ii,
    };

    const VMFastInstr* first;  // the current code's records
    const VMFastInstr* ip;     // the instruction being run
    uint8_t* stackLow;         // below this the engine grows the stack before an instruction
    uint8_t* itemsBase;        // the current frame's items lie between sp and here
    RValue* localSlots;        // the locals' dense slots, when they have them
    uint32_t localCount;       // and their number (0 without)
    double eps, negEps;        // the tolerance of real comparisons

#define VM_RELOAD()                                                                         \
    do {                                                                                    \
        first = run->pBuffer->m_pFast;                                                      \
        stackLow = run->pStack + VM_LOOP_HEADROOM;                                          \
        itemsBase = VM_ItemsBase(run);                                                      \
        QKObjectBase* l = run->pLocals;                                                     \
        bool dense = l && l->slots && !(l->slot_count == 0 && l->variables);                \
        localSlots = dense ? l->slots : nullptr;                                            \
        localCount = dense ? uint32_t(l->slot_count) : 0;                                   \
        eps = g_MathEpsilon;                                                                \
        negEps = -eps;                                                                      \
    } while (0)
#define VM_DISPATCH() goto* kPaths[ip->op]
#define VM_NEXT()      \
    do {               \
        ++ip;          \
        VM_DISPATCH(); \
    } while (0)
// After anything that may have lowered the stack pointer: the stack's
// headroom holds at the start of every path of the loop's own.
#define VM_CHECKED_DISPATCH()         \
    do {                              \
        if (sp < stackLow) goto grow; \
        VM_DISPATCH();                \
    } while (0)
#define VM_PUSHED_NEXT()        \
    do {                        \
        ++ip;                   \
        VM_CHECKED_DISPATCH();  \
    } while (0)

    run->nextInstr = InstructionAt(run, run->pc);
    VM_RELOAD();
    if (run->pc >= run->codeSize) goto at_end;
    ip = first + run->nextInstr;
    VM_CHECKED_DISPATCH();

grow:
    // Before the instruction at ip the stack has less headroom than an
    // instruction may push: it grows, as the engine grows it before every
    // instruction (the end of the code is no instruction).
    if (ip->op == VMF_END) VM_DISPATCH();
    run->curPC = ip->pc;
    run->pc = ip->pc;
    run->nextInstr = int32_t(ip - first);
    {
        uint8_t* grown = VM_EnsureStack(run, sp, VM_LOOP_HEADROOM);
        if (!grown) goto finished;
        sp = grown;
    }
    VM_RELOAD();
    VM_DISPATCH();

general: {
    // The instruction's prepared handler, as the engine always ran it.
    const int32_t i = int32_t(ip - first);
    run->curPC = ip->pc;
    if (sp < stackLow) {
        // The stack is as the instruction finds it.
        run->pc = ip->pc;
        run->nextInstr = i;
        uint8_t* grown = VM_EnsureStack(run, sp, VM_LOOP_HEADROOM);
        if (!grown) goto finished;
        sp = grown;
    }
    run->pc = ip[1].pc;
    run->nextInstr = i + 1;
    const uint8_t* at = run->pCode + ip->pc;
    sp = run->pHandlers[i](VM_ReadWord(at), sp, at + 4, run);
    if (sp > VM_ItemsBase(run)) sp = Underflow(run);
    if (JS_Unwinding()) {
        uint8_t* resumed = HandleThrow(run, sp);
        if (!resumed) goto finished;
        sp = resumed;
    }
    VM_RELOAD();
    if (run->pc >= run->codeSize) goto at_end;
    ip = first + run->nextInstr;
    VM_CHECKED_DISPATCH();
}

end_record:
    // Past the last instruction, which took a path of its own.
    run->curPC = ip[-1].pc;
    run->pc = ip->pc;
    run->nextInstr = int32_t(ip - first);
at_end:
    if (run->stopped || run->callDepth <= 0) goto finished;
    // A called script ran off its end: its result is 0.
    sp = VM_PopCallFrame(run, sp);
    sp = PushRealValue(sp, 0.0);
    VM_RELOAD();
    if (run->pc >= run->codeSize) goto at_end;
    ip = first + run->nextInstr;
    VM_CHECKED_DISPATCH();

    // --- Pushes --------------------------------------------------------------
push_const:
    sp -= 8;
    memcpy(sp, &ip->k, 8);
    VM_PUSHED_NEXT();

#define VM_PUSH(slot, clearFlags)                            \
    do {                                                     \
        const RValue* v = (slot);                            \
        if (!v || !PlainToPush(v->kind)) goto general;       \
        if (clearFlags) Access_ClearFlags();                 \
        sp -= 16;                                            \
        MoveValueBytes(sp, v);                               \
        VM_PUSHED_NEXT();                                    \
    } while (0)
push_loc:
    if (uint32_t(ip->a) >= localCount) goto general;
    VM_PUSH(localSlots + ip->a, false);
push_local:
    if (uint32_t(ip->a) >= localCount) goto general;
    VM_PUSH(localSlots + ip->a, true);
push_glb:
    VM_PUSH(ExistingSlot(g_pGlobal, ip->a), false);
push_self:
    VM_PUSH(ExistingSlot(run->pSelf, ip->a), true);
push_global:
    VM_PUSH(ExistingSlot(g_pGlobal, ip->a), true);
#undef VM_PUSH

conv_i_v:
    PutRealValue(sp - 8, double(LoadInt32(sp)));
    sp -= 8;
    VM_PUSHED_NEXT();

dup:
    // The duplication grows the stack itself when its item and the
    // headroom do not fit.
    if (itemsBase - sp < 8 || sp - 8 < stackLow) goto general;
    memcpy(sp - 8, sp, 8);
    sp -= 8;
    VM_NEXT();

    // --- Stores and discards ---------------------------------------------------------
pop_loc: {
    // A whole value into a local slot.
    if (sp + 16 > itemsBase || uint32_t(ip->a) >= localCount) goto general;
    RValue* slot = localSlots + ip->a;
    const RValue* v = Value(sp);
    if (!Overwritable(slot) || !PlainToStore(v->kind)) goto general;
    MoveValueBytes(slot, v);
    sp += 16;
    VM_NEXT();
}

    // A value of type t (a real, an int32 made a real, or a value) into a
    // slot; the global object keeps a slot's own flags (7 for a new one).
#define VM_STORE(slotExpr, isGlobal)                                                       \
    do {                                                                                   \
        const bool var = ip->t == VMT_VAR;                                                 \
        uint8_t* after = sp + (var ? 16 : 8);                                              \
        if (after > itemsBase) goto general;                                               \
        RValue* slot = (slotExpr);                                                         \
        if (!slot || !Overwritable(slot)) goto general;                                    \
        const RValue* v = Value(sp);                                                       \
        if (var && !PlainToStore(v->kind)) goto general;                                   \
        Access_ClearFlags();                                                               \
        if (!var) {                                                                        \
            double d = ip->t == VMT_REAL ? LoadReal(sp) : double(LoadInt32(sp));           \
            if (isGlobal)                                                                  \
                StoreValue(slot, Bits(d), GlobalFlags(slot), VALUE_REAL);                  \
            else                                                                           \
                PutRealValue(reinterpret_cast<uint8_t*>(slot), d);                         \
        } else if (isGlobal) {                                                             \
            StoreValue(slot, uint64_t(v->v64), GlobalFlags(slot), v->kind);                \
        } else {                                                                           \
            MoveValueBytes(slot, v);                                                       \
        }                                                                                  \
        sp = after;                                                                        \
        VM_NEXT();                                                                         \
    } while (0)
pop_local:
    VM_STORE(uint32_t(ip->a) < localCount ? localSlots + ip->a : nullptr, false);
pop_self:
    VM_STORE(ExistingSlot(run->pSelf, ip->a), false);
pop_global:
    VM_STORE(ExistingSlot(g_pGlobal, ip->a), true);
#undef VM_STORE

popz:
    if (sp + 8 > itemsBase) goto general;
    sp += 8;
    VM_NEXT();

popz_var:
    if (sp + 16 > itemsBase || !PlainToStore(Value(sp)->kind)) goto general;
    sp += 16;
    VM_NEXT();

    // --- Branches -------------------------------------------------------------------
branch:
    ip = ip->target;
    VM_DISPATCH();

branch_true:
    if (sp + 8 > itemsBase) goto general;
    sp += 8;
    ip = LoadInt32(sp - 8) ? ip->target : ip + 1;
    VM_DISPATCH();

branch_false:
    if (sp + 8 > itemsBase) goto general;
    sp += 8;
    ip = LoadInt32(sp - 8) ? ip + 1 : ip->target;
    VM_DISPATCH();

    // --- Arithmetic ------------------------------------------------------------------
#define VM_ARITH(label, OP, PAIR)                          \
    label : {                                              \
        uint8_t* out = FastArith<OP, PAIR>(sp, itemsBase); \
        if (!out) goto general;                            \
        sp = out;                                          \
        VM_NEXT();                                         \
    }
    VM_ARITH(add_vv, 0, PAIR_VV)
    VM_ARITH(add_vi, 0, PAIR_VI)
    VM_ARITH(add_vd, 0, PAIR_VD)
    VM_ARITH(add_dd, 0, PAIR_DD)
    VM_ARITH(add_ii, 0, PAIR_II)
    VM_ARITH(sub_vv, 1, PAIR_VV)
    VM_ARITH(sub_vi, 1, PAIR_VI)
    VM_ARITH(sub_vd, 1, PAIR_VD)
    VM_ARITH(sub_dd, 1, PAIR_DD)
    VM_ARITH(sub_ii, 1, PAIR_II)
    VM_ARITH(mul_vv, 2, PAIR_VV)
    VM_ARITH(mul_vi, 2, PAIR_VI)
    VM_ARITH(mul_vd, 2, PAIR_VD)
    VM_ARITH(mul_dd, 2, PAIR_DD)
    VM_ARITH(mul_ii, 2, PAIR_II)
#undef VM_ARITH

    // --- Comparisons ----------------------------------------------------------------
    // The bool goes where the operands were.
#define VM_SET(label, PAIR)                                           \
    label : {                                                         \
        uint8_t* out = sp + kPairBytes[PAIR] - 8;                     \
        if (out > itemsBase) goto general;                            \
        int b = FastCompare<PAIR>(sp, ip->mask, eps, negEps);         \
        if (b < 0) goto general;                                      \
        StoreInt32(out, b);                                           \
        sp = out;                                                     \
        VM_NEXT();                                                    \
    }
    VM_SET(set_vv, PAIR_VV)
    VM_SET(set_vi, PAIR_VI)
    VM_SET(set_vd, PAIR_VD)
    VM_SET(set_dd, PAIR_DD)
    VM_SET(set_ii, PAIR_II)
#undef VM_SET

    // With the branch that follows: the mask gives "branch" directly and
    // nothing is pushed.  Operands not all on the stack leave the two
    // instructions to their own paths.
#define VM_SETB(label, PAIR)                                          \
    label : {                                                         \
        uint8_t* out = sp + kPairBytes[PAIR];                         \
        if (out > itemsBase) goto general;                            \
        int b = FastCompare<PAIR>(sp, ip->mask, eps, negEps);         \
        if (b < 0) goto general;                                      \
        sp = out;                                                     \
        ip = b ? ip->target : ip + 2;                                 \
        VM_DISPATCH();                                                \
    }
    VM_SETB(setb_vv, PAIR_VV)
    VM_SETB(setb_vi, PAIR_VI)
    VM_SETB(setb_vd, PAIR_VD)
    VM_SETB(setb_dd, PAIR_DD)
    VM_SETB(setb_ii, PAIR_II)
#undef VM_SETB
#undef VM_PUSHED_NEXT
#undef VM_CHECKED_DISPATCH
#undef VM_NEXT
#undef VM_DISPATCH
#undef VM_RELOAD

finished:
    FinishRun(run, sp, result, !run->localsSupplied);
}

}  // namespace

void VM_Loop(VMExec* run, uint8_t* sp, RValue* result) { PlainRunLoop(run, sp, result); }

void VM_DebugLoop(VMExec* run, uint8_t* sp, RValue* result, bool freeSuppliedLocals)
{
    DebugRunLoop(run, sp, result, freeSuppliedLocals);
}

namespace {
bool ExecuteRun(VMBuffer* buffer, CCode* entry, VMBuffer* debug, const char* text, const char* name, CInstance* self,
                CInstance* other, RValue* result, QKObjectBase* locals, int argc, RValue* args, bool debugLoop,
                QKObjectBase* argumentsObject)
{
    if (!buffer) return false;
    if (argc < 0 || !args) argc = 0;
    if (g_TraceMode) gMainConsole->Output("script = %s\n", name ? name : "");

    // The block is sized to hold the arguments with room to spare, however
    // long the list.
    int64_t needed = 16 + 16 * int64_t(argc) + int64_t(sizeof(VMFrame)) + VM_FRAME_GUARD + VM_CALL_HEADROOM;
    int64_t size = VM_STACK_BLOCK;
    while (size < needed) size += VM_STACK_BLOCK;
    if (size > VM_STACK_LIMIT) {
        VMError(nullptr, "Execution Engine - %d arguments do not fit the stack", argc);
        return false;
    }

    VMExec run{};
    run.pStack = static_cast<uint8_t*>(MEM_ALLOC(size_t(size), false));
    run.stackSize = int32_t(size);
    uint8_t* top = run.pStack + size;
    uint8_t* argsAt = top - 16 - 16 * size_t(argc);
    if (argc) memcpy(argsAt, args, 16 * size_t(argc));
    memset(top - 16, 0, 16);

    RValue* savedArgs = g_pCurrentArguments;
    int savedCount = g_CurrentArgumentCount;
    g_pCurrentArguments = Value(argsAt);
    g_CurrentArgumentCount = argc;

    VMFrame* frame = FrameAt(argsAt - sizeof(VMFrame));
    memset(frame, 0, sizeof(VMFrame));
    frame->frameOffset = -1;
    run.pFrame = reinterpret_cast<uint8_t*>(frame);
    run.pInitialFrame = run.pFrame;
    uint8_t* sp = VM_ItemsBase(&run);
    memset(sp, 0, VM_FRAME_GUARD);

    run.pSelf = self;
    run.pOther = other;
    run.pDebugInfo = debug;
    run.pText = text;
    run.pName = name;
    run.pCodeEntry = entry;
    run.pArgumentsObject = argumentsObject;
    run.pc = 0;
    run.callDepth = 0;
    TakeTables(&run, buffer);

    // A new outermost run starts clean of a throw that stopped the last one.
    if (!g_pVMCurrentRun && JS_Unwinding()) JS_ClearPendingThrow();
    run.pPrev = g_pVMCurrentRun;
    if (g_pVMCurrentRun) g_pVMCurrentRun->pNext = &run;
    g_pVMCurrentRun = &run;

    if (locals) {
        run.pLocals = locals;
        run.localsSupplied = true;
    } else {
        int32_t slots = g_VMLocalsSlotCount;
        if (int32_t(buffer->m_localsCount) > slots) slots = int32_t(buffer->m_localsCount);
        run.pLocals = VM_NewLocalsObject(slots);
        run.localsSupplied = false;
    }
    GiveArgumentsObject(run.pLocals, argumentsObject);

    if (debugLoop || Debugger_HasServer())
        VM_DebugLoop(&run, sp, result, false);
    else
        VM_Loop(&run, sp, result);

    g_pVMCurrentRun = run.pPrev;
    if (g_pVMCurrentRun) g_pVMCurrentRun->pNext = nullptr;
    g_pCurrentArguments = savedArgs;
    g_CurrentArgumentCount = savedCount;
    if (!run.localsSupplied && !run.localsFreed) FreeLocals(run.pLocals);
    // A throw that nothing caught has stopped every run; the outermost clears it.
    if (!g_pVMCurrentRun && JS_Unwinding() && !JS_ExceptionState.resumeRun) JS_ClearPendingThrow();
    return true;
}

}  // namespace

bool VM_ExecuteBuffer(VMBuffer* buffer, VMBuffer* debug, const char* text, const char* name, CInstance* self,
                      CInstance* other, RValue* result, QKObjectBase* locals, int argc, RValue* args, bool debugLoop,
                      QKObjectBase* argumentsObject)
{
    return ExecuteRun(buffer, nullptr, debug, text, name, self, other, result, locals, argc, args, debugLoop,
                      argumentsObject);
}

bool VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, QKObjectBase* locals, int argc,
                RValue* args, bool, QKObjectBase* argumentsObject)
{
    if (!code || !code->m_pVM) return false;
    return ExecuteRun(code->m_pVM, code, code->m_pVMDebugInfo, code->m_pText, code->m_pName, self, other, result,
                      locals, argc, args, false, argumentsObject);
}
