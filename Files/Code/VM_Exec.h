#pragma once
// The bytecode engine as the rest of the runner sees it.

#include <cstdint>

#include "Files/Code/RValue.h"

struct VMExec;
class CCode;
class CInstance;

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
// Stops a run at once: its program counter goes to the end, call depth to 0.
void VM_StopRun(VMExec* run);

// A code buffer over bytecode (or over an entry's debug table).  A buffer made
// for a code entry points into the loaded game data and does not own its code.
// Stand-in until the bytecode format lands: the fields the code entries fill.
class VMBuffer {
public:
    VMBuffer(const uint8_t* code, int32_t size, uint32_t localsCount, uint32_t argsCount)
        : m_size(size), m_localsCount(localsCount), m_argsCount(argsCount),
          m_pCode(const_cast<uint8_t*>(code))
    {
    }
    virtual ~VMBuffer() = default;

    int32_t m_size;
    uint32_t m_localsCount;
    uint32_t m_argsCount;
    uint8_t* m_pCode;
    void** m_pHandlers = nullptr;
    int32_t* m_pIndexes = nullptr;
};

// The arguments of the script being run (16-byte values, argument 0 first) and
// their count; the argument built-in variables read them.  Script calls save,
// replace and restore them.
extern RValue* g_pCurrentArguments;
extern int g_CurrentArgumentCount;

// Runs a code entry's bytecode to its end; `result` (may be null) receives the
// value left on the stack.  `flag` is the caller's run flag (events pass 1).
bool VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, struct YYObjectBase* locals,
                int argc, RValue* args, bool flag, RValue* argumentsObject);
