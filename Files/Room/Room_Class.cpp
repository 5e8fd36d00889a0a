#include "Files/Room/Room_Class.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_RTree.h"

// Stand-in until the room record lands: the instance lists of a run-time room
// and the current room, as the instance code uses them.

CRoom* Run_Room = nullptr;
int32_t Current_Room = -1;

namespace {
int32_t g_lastInstanceId = 100000;
}

void SetCurrentRoom(CRoom* room, int32_t index)
{
    Run_Room = room;
    Current_Room = room ? index : -1;
}

void Room_SetLastInstanceId(int32_t id) { g_lastInstanceId = id; }
int32_t Room_GetLastInstanceId() { return g_lastInstanceId; }

CRoom::~CRoom()
{
    if (Run_Room == this) SetCurrentRoom(nullptr, -1);
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    CInstance* inst = new CInstance(x, y, ++g_lastInstanceId, objectIndex, true);
    AddInstance(inst);
    return inst;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex)
{
    CInstance* inst = new CInstance(x, y, ++g_lastInstanceId, objectIndex, true);
    inst->i_depth = depth;
    AddInstance(inst);
    return inst;
}

void CRoom::AddInstance(CInstance* instance)
{
    InsertActiveByDepth(instance);
    InstanceIdMap.Insert(instance->i_id, instance);
    RTree_AddInstance(instance);
}

void CRoom::InsertActiveByDepth(CInstance* instance)
{
    float depth = instance->i_depth;
    CInstance* after = m_Active.last;
    while (after && after->i_depth_key > depth) after = after->i_active_prev;
    instance->i_active_prev = after;
    if (after) {
        instance->i_active_next = after->i_active_next;
        after->i_active_next = instance;
    } else {
        instance->i_active_next = m_Active.first;
        m_Active.first = instance;
    }
    if (instance->i_active_next)
        instance->i_active_next->i_active_prev = instance;
    else
        m_Active.last = instance;
    ++m_Active.count;
    instance->i_depth_key = depth;
    instance->i_room_list = &m_Active;
}

namespace {
bool Unlink(RoomInstanceList& list, CInstance* instance)
{
    if (instance->i_room_list != &list) return false;
    if (instance->i_active_prev)
        instance->i_active_prev->i_active_next = instance->i_active_next;
    else
        list.first = instance->i_active_next;
    if (instance->i_active_next)
        instance->i_active_next->i_active_prev = instance->i_active_prev;
    else
        list.last = instance->i_active_prev;
    instance->i_active_next = instance->i_active_prev = nullptr;
    instance->i_room_list = nullptr;
    --list.count;
    return true;
}
}  // namespace

bool CRoom::UnlinkActive(CInstance* instance) { return Unlink(m_Active, instance); }
bool CRoom::UnlinkDeactive(CInstance* instance) { return Unlink(m_Deactive, instance); }

void CRoom::AppendDeactive(CInstance* instance)
{
    instance->i_active_next = nullptr;
    instance->i_active_prev = m_Deactive.last;
    if (m_Deactive.last)
        m_Deactive.last->i_active_next = instance;
    else
        m_Deactive.first = instance;
    m_Deactive.last = instance;
    ++m_Deactive.count;
    instance->i_room_list = &m_Deactive;
}

void CRoom::UpdateActivation()
{
    for (CInstance* inst = m_Deactive.first; inst;) {
        CInstance* next = inst->i_active_next;
        if (!inst->i_deactivated) {
            UnlinkDeactive(inst);
            InsertActiveByDepth(inst);
            if (inst->i_object) inst->i_object->AddInstance(inst);
        }
        inst = next;
    }
    for (CInstance* inst = m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        if (inst->i_deactivated) {
            UnlinkActive(inst);
            AppendDeactive(inst);
            if (inst->i_listed_object) inst->i_listed_object->RemoveInstance(inst);
        }
        inst = next;
    }
}

void DeleteMarkedInstances(CRoom* room)
{
    if (!room) return;
    for (CInstance* inst = room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        if (inst->i_marked) {
            PendingDepthChanges.Remove(inst);
            InstanceIdMap.Delete(inst->i_id, inst);
            room->UnlinkActive(inst);
            delete inst;
        }
        inst = next;
    }
}
