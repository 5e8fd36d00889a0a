// With-blocks of the bytecode engine.

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"

uint8_t* DoPushEnv(uint32_t, uint8_t* sp, const uint8_t*, VMExec* run)
{
    VMError(run, "DoPushEnv :: with-blocks are not available");
    VM_StopRun(run);
    return sp;
}

uint8_t* DoPopEnv(uint32_t, uint8_t* sp, const uint8_t*, VMExec* run)
{
    VMError(run, "DoPopEnv :: with-blocks are not available");
    VM_StopRun(run);
    return sp;
}
