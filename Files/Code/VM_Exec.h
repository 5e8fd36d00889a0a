#pragma once
// The bytecode engine: runs the code entries that have no compiled function
// and the expressions the remote debugger evaluates.
//
// A run (VMExec) owns one value stack: a block that grows toward lower
// addresses, whose top 16 bytes stay free, with the caller's arguments below
// them and the initial call frame record below those.  Items are pushed below
// the current stack pointer (sizes in VM_Buffer.h).  Script calls write a
// frame record below their arguments; the records keep the caller's frame and
// arguments as distances from the top of the block, so the stack may move
// when it grows.
//
// Entry points:
//   VM_Execute(code entry, ...)        what Code_RunEntry calls
//   VM_ExecuteBuffer(buffer, ...)      any code buffer (the debugger, tests)
// Errors of the handlers go through VMError, which ends the program, or while
// g_ErrorSilent is set (a debugger evaluation) stops the run and sets
// g_RunFailed.

#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Code/VM_Buffer.h"

class CCode;
class CInstance;
class CScript;
class QKObjectBase;

struct VMErrorContext {
    bool active;            // a bytecode run is current
    bool hasDebugTable;     // its code has a debug table
    const char* runCodeName;
    const char* debugCodeName;  // code name found from the debug table
    int line;
    const char* lineText;   // text of that source line
};

// Fills the context of the current bytecode run (inactive when none).
void VM_GetErrorContext(VMErrorContext* out);
// Stops a run at once: its program counter goes to the end, call depth to 0
// (the frames it still holds are unwound, and every item left on its stack
// released, when its loop ends).  Null: the current run.
void VM_StopRun(VMExec* run);

// The state of one active run.  Runs nest (a built-in called from bytecode
// may start another); g_pVMCurrentRun names the innermost.
struct VMExec {
    VMExec* pNext;
    VMExec* pPrev;
    uint8_t* pStack;      // the stack block
    int32_t stackSize;    // its length in bytes
    QKObjectBase* pLocals;
    bool localsSupplied;  // the caller gave the locals object (kept) or the engine made it (freed)
    bool stopped;         // VM_StopRun was called
    bool localsFreed;
    CInstance* pSelf;
    CInstance* pOther;
    const uint8_t* pCode;  // the current buffer's code bytes
    VMBuffer* pBuffer;
    int32_t codeSize;      // bytes of whole instructions in the buffer
    VMBuffer* pDebugInfo;
    const char* pText;     // source text of the current code
    const char* pName;     // its code name
    CCode* pCodeEntry;     // the current code entry, or null (a bare buffer)
    uint8_t* pFrame;       // the current call frame record
    uint8_t* pInitialFrame;
    int32_t pc;            // byte offset of the next word
    int32_t curPC;         // offset of the instruction being run
    int32_t nextInstr;     // number of the next instruction
    int32_t callDepth;     // frames above the entry code
    int32_t stoppedDepth;  // call depth when the run was stopped
    int32_t stoppedPC;     // where the run would have gone on when it was stopped
    VMHandler* pHandlers;
    int32_t* pIndexes;
    QKObjectBase* pArgumentsObject;  // of a function-value call, or null
};

extern VMExec* g_pVMCurrentRun;

// Between a frame record and the first item pushed below it lies a guard of
// this many bytes.  No instruction takes more than this from the stack at
// once beyond what it checks itself, so code that pops more than it pushed
// (malformed bytecode) spoils only the guard before the loop stops the run,
// never the frame record.
constexpr int32_t VM_FRAME_GUARD = 64;
// Where the current frame's items begin: they lie between the stack pointer
// and this address.
inline uint8_t* VM_ItemsBase(const VMExec* run) { return run->pFrame - VM_FRAME_GUARD; }

// The arguments of the script being run (16-byte values, argument 0 first) and
// their count; the argument built-in variables read them.  Script calls save,
// replace and restore them.
extern RValue* g_pCurrentArguments;
extern int g_CurrentArgumentCount;

// Slots of the locals object the engine makes for a code entry (the largest
// number of local slots of the game data's variable table).
extern int g_VMLocalsSlotCount;

// The game data's string table (type 6 pushes) and the debugger's temporary
// table (type 7 pushes), as text pointers that stay valid while in use (the
// loader resolves the table's offsets into the loaded data).  A push copies
// the text into a new string; an index outside the table pushes an absent
// string.
void VM_SetStringTable(const char* const* texts, int count);
void VM_SetDebugStringTable(const char* const* texts, int count);
const char* VM_GetString(int index);
const char* VM_GetDebugString(int index);

// --- Running -----------------------------------------------------------------

// Runs a code entry's bytecode to its end; `result` (may be null) receives the
// value left on the stack.  `argc` values of `args` are copied onto the stack
// as they are (the caller keeps them).  `flag` is the caller's run flag
// (events pass 1).  False when the entry has no bytecode.
bool VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, QKObjectBase* locals, int argc,
                RValue* args, bool flag, QKObjectBase* argumentsObject);
// The same over any buffer; `debugLoop` runs it through VM_DebugLoop (the
// debugger's evaluations).  `debug`, `text` and `name` may be null.
bool VM_ExecuteBuffer(VMBuffer* buffer, VMBuffer* debug, const char* text, const char* name, CInstance* self,
                      CInstance* other, RValue* result, QKObjectBase* locals, int argc, RValue* args,
                      bool debugLoop = false, QKObjectBase* argumentsObject = nullptr);

// The dispatch loops (the run is set up by VM_ExecuteBuffer).
void VM_Loop(VMExec* run, uint8_t* sp, RValue* result);
void VM_DebugLoop(VMExec* run, uint8_t* sp, RValue* result, bool freeSuppliedLocals);

// Pushes a call frame and switches the run to the script's code; the
// arguments lie at `sp` (argument 0 on top).  Returns the new stack pointer.
uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* run, QKObjectBase* locals,
                       QKObjectBase* argumentsObject);
// Pops the current call frame: releases the items the callee left between
// `sp` and its frame (VM_Unwind.h) and its arguments; returns the stack
// pointer just above them.
uint8_t* VM_PopCallFrame(VMExec* run, uint8_t* sp);

// A new locals object with that many slots and no parent scope.
QKObjectBase* VM_NewLocalsObject(int slotCount);

// --- Script object model ------------------------------------------------------

struct JSTryRecord;
// The try-record list of the run's current call frame (the initial frame
// record at call depth 0), and that of the frame `levels` calls below it
// (null past the initial record).
JSTryRecord** VM_TryList(VMExec* run);
JSTryRecord** VM_TryListBelow(VMExec* run, int32_t levels);
// The distance of a stack position from the top of the run's stack block, or
// -1 when it lies outside the block.
int64_t VM_StackOffset(const VMExec* run, const void* position);
// The scope object of the run's current frame (its locals object); a
// function object captures it, so it is kept when the frame ends.
QKObjectBase* VM_CaptureScope(VMExec* run);

// Moves the program counter to a byte offset of the current code (an
// instruction start or the end), with the next instruction's number; any
// other offset stops the run with an error naming `who`.  False then.
bool VM_JumpTo(VMExec* run, int64_t target, const char* who);

// --- Stack growth ------------------------------------------------------------

constexpr int32_t VM_STACK_BLOCK = 16384;
// A script call that finds less than this free grows the stack.
constexpr int32_t VM_CALL_HEADROOM = 1024;
// The loop grows the stack between instructions when less than this is free;
// no single instruction pushes more, except a duplication, which checks for
// itself.
constexpr int32_t VM_LOOP_HEADROOM = 256;
// A stack that would grow beyond this stops the run ("stack overflow").
constexpr int32_t VM_STACK_LIMIT = 4 * 1024 * 1024;

// Makes sure at least `need` bytes are free below `sp`, growing the stack by
// whole blocks; returns the (possibly moved) stack pointer, or null after
// reporting an overflow (the run is stopped).
uint8_t* VM_EnsureStack(VMExec* run, uint8_t* sp, int64_t need);

// --- Breakpoints and stepping --------------------------------------------------

void VM_Init();
void VM_ClearBreakpoints();
void VM_SetBreakpoint(uint8_t* address);
void VM_ClearBreakpoint(uint8_t* address);
void VM_RestoreBreakpointWords();
void VM_ArmBreakpoints();

struct VMBreakpoint {
    uint32_t savedWord;
    uint8_t* address;  // VM_NO_BREAKPOINT when free
};
constexpr int VM_BREAKPOINT_COUNT = 256;
extern uint8_t* const VM_NO_BREAKPOINT;
extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];

// The debugger's step request.
struct VMStepRequest {
    int mode;  // -1 none, 0 step into, 1 step over, 2 step out
    const char* text;
    int line;
    int depth;
    bool stopNow;
};
extern VMStepRequest g_VMStep;

// --- Handlers of the engine ----------------------------------------------------

uint8_t* DoB(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoBT(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoBF(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoCall(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoCallBuiltin(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoCallScript(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoRet(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoExit(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPopNull(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoBreak(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
// With-blocks.
uint8_t* DoPushEnv(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPopEnv(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
