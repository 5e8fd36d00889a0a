#include "Files/Run/Run_Room.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/State/Debug_Hooks.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace {

// The carry list: copies of the persistent instances of the room left last.
CInstance** g_carry = nullptr;
int32_t g_carryCount = 0;
int32_t g_carryCapacity = 0;

constexpr int32_t kCarryInitial = 10;
constexpr int32_t kCarryGrowth = 6;

void CarryAppend(CInstance* copy)
{
    if (g_carryCount >= g_carryCapacity) {
        int32_t capacity = g_carryCount + kCarryGrowth;
        MEM_RESIZE(&g_carry, size_t(capacity) * sizeof(CInstance*));
        g_carryCapacity = capacity;
    }
    g_carry[g_carryCount++] = copy;
}

void RunCode(CInstance* self, CCode* code)
{
    RValue result = RValue_MakeUndefined();
    Code_Run(self, self, code, &result, 1);
    RValue_Release(&result);
}

}  // namespace

// --- The carry list --------------------------------------------------------------------------

void PersistentCarry_Free()
{
    for (int32_t i = 0; i < g_carryCount; ++i) delete g_carry[i];
    MEM_FREE(g_carry);
    g_carry = nullptr;
    g_carryCount = 0;
    g_carryCapacity = 0;
}

int32_t PersistentCarry_Count() { return g_carryCount; }

// --- Rooms ------------------------------------------------------------------------------------

void StartRoom(int32_t n, bool startingGame)
{
    New_Room = ROOM_CHANGE_NONE;
    if (startingGame) IO_Clear();
    Effect_Clear();
    if (n < 0) return;  // callers check the index; nothing to enter

    if (n >= RoomArray_GetLength()) RoomArray_SetLength(n + 1);
    CRoom* room = RoomArray_Get(n);
    const bool fresh = room == nullptr;
    if (fresh) {
        room = new CRoom();
        RoomArray_Set(n, room);
        SetCurrentRoom(room, n);
        // The placed instances are made here (active list, id map, layers,
        // R-tree); no event runs yet.
        room->CreateFromResource(Room_Get(n), true);
    } else {
        // A persistent room kept from an earlier visit: its instances go back
        // into their object lists and the id map.
        SetCurrentRoom(room, n);
        for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next) {
            if (inst->i_object) inst->i_object->AddInstance(inst);
            InstanceIdMap.Insert(inst->i_id, inst);
        }
    }

    if (g_LayerMode) CameraManager_CreateHeldObject();
    Layer_RoomStart(room);
    ParticleSystem_RoomStart();
    Room_ApplyDisplaySize();

    // Carried persistent instances, in carry order.  An instance of the room
    // with the same id (a persistent instance coming back to the room that
    // placed it) takes the carried state; otherwise a new instance is made.
    // `carried` plays the part of the instances' carried flag: the placed
    // instances in it get no Create event and no creation code below.
    std::vector<CInstance*> carried;
    for (int32_t i = 0; i < g_carryCount; ++i) {
        CInstance* copy = g_carry[i];
        g_carry[i] = nullptr;
        if (!copy) continue;
        CInstance* inst = InstanceIdMap.Find(copy->i_id);
        if (inst && inst->i_room_list == &room->m_Active) {
            inst->Assign(copy, true);
            inst->RebuildPhysicsBody(room);
            // The copy may bring another depth: the instance is sorted again
            // at the next list update, like any copied instance.
            PendingDepthChanges.Add(inst);
        } else {
            inst = new CInstance(copy->i_x, copy->i_y, copy->i_id, copy->i_objindex, false);
            inst->Assign(copy, true);
            inst->RebuildPhysicsBody(room);
            room->AddInstance(inst);
        }
        carried.push_back(inst);
        delete copy;
    }
    MEM_FREE(g_carry);
    g_carry = nullptr;
    g_carryCount = 0;
    g_carryCapacity = 0;

    if (fresh) {
        // Create events and creation code of the placed instances, in record
        // order.  An earlier Create event may have destroyed a later one.
        for (int32_t i = 0; i < room->m_ownIdCount; ++i) {
            CInstance* inst = InstanceIdMap.Find(room->m_pOwnIds[i]);
            if (!inst) continue;
            auto took = std::find(carried.begin(), carried.end(), inst);
            if (took != carried.end()) {
                carried.erase(took);
                continue;
            }
            if (inst->i_marked) continue;
            PerformEvent(inst, inst, inst->i_objindex, EVENT_CREATE, 0);
            if (inst->i_creation_code) RunCode(inst, inst->i_creation_code);
            inst->i_created = true;
        }
        room->ClearOwnIds();
    }

    DeleteMarkedInstances(room);
    if (startingGame) {
        PerformEventForAll(EVENT_OTHER, 2);  // Game Start
        DeleteMarkedInstances(room);
    }

    if (fresh && room->m_pCode) {
        // The room's creation code runs with the global script object as
        // self and other when the script object model is on, otherwise with
        // a temporary instance (0, 0, id 0, object 0) made for it alone.
        if (g_ObjectMode) {
            RunCode(g_pGlobal, room->m_pCode);
        } else {
            CInstance* temporary = new CInstance(0.0f, 0.0f, 0, 0, false);
            RunCode(temporary, room->m_pCode);
            delete temporary;
        }
        if (g_HeadlessExitAfterCreation) {
            fflush(stdout);
            fflush(stderr);
            _exit(0);
        }
    }

    PerformEventForAll(EVENT_OTHER, 4);  // Room Start
    DeleteMarkedInstances(room);
}

void EndRoom(bool endingGame)
{
    CRoom* room = Run_Room;
    Layer_RoomEnd(room);
    if (g_LayerMode) {
        CameraManager_ReleaseHeldObject();
        CameraManager_ReleaseHeldObject();
    }
    if (!room) return;

    DeleteMarkedInstances(room);
    // The end events run whatever room change is pending.
    int savedRoom = New_Room;
    New_Room = ROOM_CHANGE_NONE;
    PerformEventForAll(EVENT_OTHER, 5);  // Room End
    DeleteMarkedInstances(room);
    if (endingGame) {
        PerformEventForAll(EVENT_OTHER, 3);  // Game End
        DeleteMarkedInstances(room);
    }
    New_Room = savedRoom;

    ParticleSystem_RoomEnd();
    IO_ClearVirtualKeys();

    // Persistent instances leave as copies; the room's own go with the
    // marked ones.  Copies no room took are destroyed rather than forgotten.
    PersistentCarry_Free();
    g_carry = static_cast<CInstance**>(MEM_ALLOC(kCarryInitial * sizeof(CInstance*), true));
    g_carryCapacity = kCarryInitial;
    for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next) {
        if (inst->i_marked || inst->i_deactivated || !inst->i_persistent) continue;
        CInstance* copy = new CInstance(inst->i_x, inst->i_y, inst->i_id, inst->i_objindex, false);
        copy->Assign(inst, false);
        CarryAppend(copy);
        inst->i_marked = true;
        ++g_InstancesDestroyed;
    }
    DeleteMarkedInstances(room);

    if (!room->m_persistent) {
        if (RoomArray_Get(Current_Room) == room) RoomArray_Set(Current_Room, nullptr);
        SetCurrentRoom(nullptr, -1);
        room->Free();
        delete room;
    } else {
        // The room stays for the next visit with its other instances, which
        // leave their object lists, their layers and the id map meanwhile.
        for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next) {
            if (inst->i_marked || inst->i_deactivated || inst->i_persistent) continue;
            if (inst->i_listed_object) inst->i_listed_object->RemoveInstance(inst);
            Layer_RemoveInstance(room, inst);
            InstanceIdMap.Delete(inst->i_id, inst);
        }
    }
    PendingActivations.count = 0;
}

// --- Game ---------------------------------------------------------------------------------------

namespace {
// One room change: Room End here, the new room's start there.
void SwitchRoom(int32_t room)
{
    MemoryManager::LogEvent("SwitchRoom to %s", Room_GetName(room));
    ++g_RoomChanges;
    EndRoom(false);
    StartRoom(room, false);
}
}  // namespace

bool Run_SwitchRoom(int32_t room)
{
    // Mended: a request for a room that does not exist (the room commands
    // refuse these, so only a damaged state gets here) stops the run instead
    // of entering an empty room.
    if (!Room_Exists(room)) {
        gMainConsole->Output("Unexisting room number: %d\n", room);
        New_Room = ROOM_CHANGE_STOP_RUN;
        return false;
    }
    SwitchRoom(room);
    return true;
}

void StartGame()
{
    Object_CreateEventLists();
    g_Score = 0;
    g_Lives = -1;
    g_CursorSprite = -1;
    g_StepCounter = 0;
    g_TransitionKind = 0;
    if (!Extension_Initialize()) return;

    GR_Window_SetCursor(g_GameOptions.showCursor ? 0 : -1);
    GR_Texture_SetInterpolation((OptionFlags & 8) != 0);
    RoomArray_SetLength(0);
    RoomArray_SetLength(Room_Count());
    // Mended: copies carried out of the previous game (its last room's
    // persistent instances) are destroyed, not just forgotten.
    PersistentCarry_Free();

    if (!Debugger_GameHeld()) Run_EnterFirstRoom();
    MemoryManager::DumpMemory();
}

void Run_EnterFirstRoom()
{
    int32_t first = Room_First();
    if (!Room_Exists(first)) {
        gMainConsole->Output("The game has no room to start in\n");
        return;
    }
    New_Room = first;
    StartRoom(first, true);
    if (New_Room >= 0) Run_SwitchRoom(New_Room);
}

void EndGame()
{
    EndRoom(true);
    RoomArray_SetLength(0);
    SetCurrentRoom(nullptr, -1);
    if (!Extension_Finalize()) return;
    GR_Window_SetCursor(0);
    Audio_StopAll(true);
    GR_Text_Reset();
    GR_RenderStates_Reset();
    VM_GarbageCollect();
}
