// ds_stack built-ins.
//
// Stand-in until stacks land: the built-ins are registered in their places and
// do nothing; no CDS_Stack is ever made, so the pool stays empty.

#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Values.h"

void DsStack_FreeAll()
{
    // Nothing is ever stored in the pool yet; only its slot array is freed.
    g_DsStackPool.FreeSlots();
}

#define DS_STAND_IN(name) \
    void name(RValue*, CInstance*, CInstance*, int, RValue*) {}
DS_STAND_IN(F_DsStackCreate)
DS_STAND_IN(F_DsStackDestroy)
DS_STAND_IN(F_DsStackClear)
DS_STAND_IN(F_DsStackCopy)
DS_STAND_IN(F_DsStackSize)
DS_STAND_IN(F_DsStackEmpty)
DS_STAND_IN(F_DsStackPush)
DS_STAND_IN(F_DsStackPop)
DS_STAND_IN(F_DsStackTop)
DS_STAND_IN(F_DsStackWrite)
DS_STAND_IN(F_DsStackRead)
#undef DS_STAND_IN
