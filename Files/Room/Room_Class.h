#pragma once
// The run-time room as the instance code sees it: its active and deactivated
// instance lists and the current room.
//
// Stand-in until the room record lands: only the instance lists, the
// persistent flag and a physics-world pointer (always null), with the list
// operations that instances, variable access and event dispatch use.  The
// room task replaces this file with the whole record (views, backgrounds,
// tiles, layers) and keeps these names.

#include <cstdint>

class CInstance;

// {first, last, count}, linked through i_active_next / i_active_prev.
struct RoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

class CRoom {
public:
    CRoom() = default;
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // A new instance with the next instance id, entered in the active list by
    // depth and in InstanceIdMap.  No event runs.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // Enters an instance made elsewhere, like a new one.
    void AddInstance(CInstance* instance);
    // Activation changes: re-activated instances back into the active list
    // and their type's lists; deactivated ones out to the deactivated list.
    void UpdateActivation();

    // Inserted after the last instance whose depth key is not greater than
    // its depth (walking from the last); i_depth_key becomes i_depth.
    void InsertActiveByDepth(CInstance* instance);
    // False (nothing changed) when the instance is not in the list.
    bool UnlinkActive(CInstance* instance);
    void AppendDeactive(CInstance* instance);
    bool UnlinkDeactive(CInstance* instance);

    RoomInstanceList m_Active;
    RoomInstanceList m_Deactive;
    bool m_persistent = false;
    void* m_pPhysicsWorld = nullptr;
};

// The room being played, and its index; null and -1 when none.
extern CRoom* Run_Room;
extern int32_t Current_Room;
void SetCurrentRoom(CRoom* room, int32_t index);

// The last instance id handed out (set from the game data header).
void Room_SetLastInstanceId(int32_t id);
int32_t Room_GetLastInstanceId();

// Removes every marked instance of the active list from the room and
// InstanceIdMap and deletes it.
void DeleteMarkedInstances(CRoom* room);
