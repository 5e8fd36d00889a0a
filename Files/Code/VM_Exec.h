#pragma once
// The bytecode engine as the error reporter sees it.

struct VMExec;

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
