// ds_queue built-ins.
//
// Stand-in until queues land: the built-ins are registered in their places and
// do nothing; no CDS_Queue is ever made, so the pool stays empty.

#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Values.h"

void DsQueue_FreeAll()
{
    // Nothing is ever stored in the pool yet; only its slot array is freed.
    g_DsQueuePool.FreeSlots();
}

#define DS_STAND_IN(name) \
    void name(RValue*, CInstance*, CInstance*, int, RValue*) {}
DS_STAND_IN(F_DsQueueCreate)
DS_STAND_IN(F_DsQueueDestroy)
DS_STAND_IN(F_DsQueueClear)
DS_STAND_IN(F_DsQueueCopy)
DS_STAND_IN(F_DsQueueSize)
DS_STAND_IN(F_DsQueueEmpty)
DS_STAND_IN(F_DsQueueEnqueue)
DS_STAND_IN(F_DsQueueDequeue)
DS_STAND_IN(F_DsQueueHead)
DS_STAND_IN(F_DsQueueTail)
DS_STAND_IN(F_DsQueueWrite)
DS_STAND_IN(F_DsQueueRead)
#undef DS_STAND_IN
