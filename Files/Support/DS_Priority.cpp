// ds_priority built-ins.
//
// Stand-in until priority queues land: the built-ins are registered in their places and
// do nothing; no CDS_Priority is ever made, so the pool stays empty.

#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Values.h"

void DsPriority_FreeAll()
{
    // Nothing is ever stored in the pool yet; only its slot array is freed.
    g_DsPriorityPool.FreeSlots();
}

#define DS_STAND_IN(name) \
    void name(RValue*, CInstance*, CInstance*, int, RValue*) {}
DS_STAND_IN(F_DsPriorityCreate)
DS_STAND_IN(F_DsPriorityDestroy)
DS_STAND_IN(F_DsPriorityClear)
DS_STAND_IN(F_DsPriorityCopy)
DS_STAND_IN(F_DsPrioritySize)
DS_STAND_IN(F_DsPriorityEmpty)
DS_STAND_IN(F_DsPriorityAdd)
DS_STAND_IN(F_DsPriorityChangePriority)
DS_STAND_IN(F_DsPriorityFindPriority)
DS_STAND_IN(F_DsPriorityDeleteValue)
DS_STAND_IN(F_DsPriorityDeleteMin)
DS_STAND_IN(F_DsPriorityFindMin)
DS_STAND_IN(F_DsPriorityDeleteMax)
DS_STAND_IN(F_DsPriorityFindMax)
DS_STAND_IN(F_DsPriorityWrite)
DS_STAND_IN(F_DsPriorityRead)
#undef DS_STAND_IN
