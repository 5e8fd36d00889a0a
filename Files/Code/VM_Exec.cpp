#include "Files/Code/VM_Exec.h"

// Stand-in until the bytecode engine lands: no run is ever current.
void VM_GetErrorContext(VMErrorContext* out) { *out = VMErrorContext{}; }
void VM_StopRun(VMExec*) {}
