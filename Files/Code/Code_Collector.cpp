/*
 * Runs a mark-and-sweep pass over the object table. MarkRoots sets one byte per table index for
 * each object reached from the roots. VM_GarbageCollect then either frees each unmarked pooled
 * object or only reports on a single object. The marks array lives for one call, and s_MarkEpoch
 * is bumped before any Mark call.
 */
#include "Files/Code/Code_Collector.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_RoomArray.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/DS_Values.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace {

template <class T>
void MarkPool(const DsPool<T>& pool, uint8_t* marks, int32_t length)
{
    // Every slot below pool.count is visited and null slots are skipped; each structure marks the
    // values it holds.
    for (int32_t id = 0; id < pool.count; ++id)
        if (T* c = pool.slots[id]) c->Mark(marks, length);
}

void MarkList(const RoomInstanceList& list, uint8_t* marks, int32_t length)
{
    for (CInstance* inst = list.first; inst; inst = inst->i_active_next) QKObjectBase::Mark(inst, marks, length);
}

void MarkRoots(uint8_t* marks, int32_t length)
{
    QKObjectBase::Mark(g_pGlobal, marks, length);
    CRoom* room = Run_Room;
    // Without a current room this return skips everything below, including persistent rooms, the
    // layer and camera instances and all ds pools, so only the global object is marked.
    if (!room) return;
    MarkList(room->m_Active, marks, length);
    MarkList(room->m_Deactive, marks, length);
    // The instances that persistent rooms keep for their next visit still
    // hold what they hold.
    for (int32_t r = 0; r < RoomArray_GetLength(); ++r) {
        CRoom* kept = RoomArray_Get(r);
        // The current room is skipped because its two lists were already marked above.
        if (!kept || kept == room) continue;
        MarkList(kept->m_Active, marks, length);
        MarkList(kept->m_Deactive, marks, length);
    }
    QKObjectBase::Mark(Layer_GetScriptInstance(), marks, length);
    QKObjectBase::Mark(CameraManager_GetScriptInstance(), marks, length);
    MarkPool(g_DsMapPool, marks, length);
    MarkPool(g_DsListPool, marks, length);
    MarkPool(g_DsStackPool, marks, length);
    MarkPool(g_DsQueuePool, marks, length);
    MarkPool(g_DsGridPool, marks, length);
    MarkPool(g_DsPriorityPool, marks, length);
}

}  // namespace

bool VM_GarbageCollect(QKObjectBase* object)
{
    if (!g_ObjectMode) return false;
    ++QKObjectBase::s_MarkEpoch;
    // One mark byte per table index, for this collection only.
    const int32_t length = ObjectTable_Capacity();
    // At least one byte, so a table with zero capacity still gets an array; every entry must start
    // at 0 for the unmarked tests below to hold.
    uint8_t* marks = static_cast<uint8_t*>(MEM_ALLOC(size_t(length > 0 ? length : 1), true));
    MarkRoots(marks, length);
    bool unmarked = false;
    if (object) {
        const int32_t index = object->table_index;
        // A negative or out-of-range index counts as unmarked; nothing is freed in this mode.
        unmarked = index < 0 || index >= length || marks[index] == 0;
    } else {
        // Instances belong to their rooms: the collector frees script
        // objects only.
        for (int32_t i = 0; i < length; ++i) {
            if (marks[i]) continue;
            QKObjectBase* o = ObjectTable_Get(i);
            // Null table slots and unpooled objects are left alone.
            if (o && !o->unpooled) QKObjectBase::Free(o);
        }
    }
    MEM_FREE(marks);
    return object ? unmarked : false;
}
