#include "Files/Code/VM_Exec.h"

RValue* g_pCurrentArguments = nullptr;
int g_CurrentArgumentCount = 0;

// Stand-in until the bytecode engine lands: no run is ever current.
void VM_GetErrorContext(VMErrorContext* out) { *out = VMErrorContext{}; }
void VM_StopRun(VMExec*) {}

// Stand-in until the bytecode engine lands: this runner runs compiled code, so
// nothing reaches here but an entry that has bytecode only; it runs nothing.
bool VM_Execute(CCode*, CInstance*, CInstance*, RValue*, YYObjectBase*, int, RValue*, bool, RValue*)
{
    return true;
}
