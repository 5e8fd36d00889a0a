#pragma once
// The room record (CRoom): size, speed, colours, eight legacy backgrounds and
// eight views, creation code, physics settings, the room's instances in two
// intrusive lists, its legacy tiles, and (layer mode) its layers.
//
// Two uses of one record:
// - A resource room is read once from its ROOM record (LoadFromChunk, also
//   called ReadRecord) and kept in the room table.  It holds the record's
//   instance and tile records (instance list, tile list) but no instances.
// - A run-time room is made by room start: a new CRoom filled from the
//   resource by CopyFrom (also called CreateFromResource) with create
//   instances set, which makes the record's instances (no event runs) and
//   lists their ids in the own-ids array for room start to run their Create
//   events and creation code.
//
// Instance lists: the active list in ascending depth-key order (equal keys:
// later insertions after earlier ones), the deactivated list in order of
// deactivation.  Both link through i_active_next / i_active_prev; an
// instance's i_room_list says which list holds it.  Destroying only marks an
// instance; DeleteMarkedInstances deletes marked instances of the active list.
//
// Instances in the lists are deleted by Reset, Free, FreeActiveList,
// FreeDeactivatedList and DeleteMarkedInstances; the destructor frees the
// room's own records only (InstanceIdMap owns the current room's instances at
// the end of the run).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Room/Room_DrawLists.h"
#include "Files/Room/Room_Layers.h"

class CCode;
class CInstance;
class CPhysicsWorld;
class CStream;
class IBuffer;

// {first, last, count}, linked through i_active_next / i_active_prev.
struct RoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

constexpr int ROOM_BACKGROUND_COUNT = 8;
constexpr int ROOM_VIEW_COUNT = 8;

// Record sizes of the ROOM chunk.
constexpr size_t ROOM_RECORD_SIZE = 92;        // with the layer-list word
constexpr size_t ROOM_BACKGROUND_RECORD_SIZE = 40;
constexpr size_t ROOM_VIEW_RECORD_SIZE = 56;
constexpr size_t ROOM_INSTANCE_RECORD_SIZE = 36;
constexpr size_t ROOM_TILE_RECORD_SIZE = 48;

struct CRoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

struct CView {
    bool visible = false;
    float xview = 0.0f;  // the room area seen
    float yview = 0.0f;
    float wview = 640.0f;
    float hview = 480.0f;
    int32_t xport = 0;  // where it is shown
    int32_t yport = 0;
    int32_t wport = 640;
    int32_t hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t index = -1;      // object followed
    int32_t surfaceId = -1;  // set -1 only when made
    int32_t cameraId = -1;
};

// A run-time legacy tile.
struct CRoomTile {
    float x = 0.0f;
    float y = 0.0f;
    int32_t index = -1;  // background
    int32_t xo = 0;      // source left
    int32_t yo = 0;      // source top
    int32_t w = 0;
    int32_t h = 0;
    float depth = 0.0f;
    int32_t id = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    bool visible = true;
};

// An instance record of a room (36 bytes in the game data).  The creation
// code is an index into the creation-code list (CodeList_Get), not a code
// index.
struct CRoomInstanceRecord {
    int32_t x;
    int32_t y;
    int32_t objectIndex;
    int32_t id;
    int32_t codeListIndex;  // -1: none
    float xscale;
    float yscale;
    uint32_t colour;  // low 24 bits blend, top byte alpha
    float angle;
};

// A tile record of a room (48 bytes in the game data).
struct CRoomTileRecord {
    int32_t x;
    int32_t y;
    int32_t index;
    int32_t xo;
    int32_t yo;
    int32_t w;
    int32_t h;
    int32_t depth;
    int32_t id;
    float xscale;
    float yscale;
    uint32_t colour;
};

// The run-time tile of a tile record: x, y and depth as floats, the colour
// split into blend and alpha, visible.
CRoomTile RoomTile_FromRecord(const CRoomTileRecord& record);

// A room's records of one kind: an owned array (memory manager).
template <class T>
struct CRoomRecordList {
    int32_t count = 0;
    T* items = nullptr;
};

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // --- Record ------------------------------------------------------------------------
    // Every field to its default; both instance lists freed (instances
    // deleted), the own ids, the run-time tiles and the layers released;
    // in layer mode each view's camera is destroyed.
    void Reset();
    // Reads a ROOM record (at `record`, inside `data`).  False, with a
    // console line, when the record or any of its lists or records does not
    // lie inside the data; the room is then reset.
    bool LoadFromChunk(const uint8_t* record, const GameDataSpan& data);
    bool ReadRecord(const uint8_t* record, const GameDataSpan& data) { return LoadFromChunk(record, data); }
    // A private source record (speed 30) with empty instance and tile lists.
    void InitAsNew();
    // Copies the source (nothing more than a reset for null): see the .cpp.
    // With createInstances the source's instance and tile records become
    // instances and run-time tiles of this room.
    void CopyFrom(const CRoom* source, bool createInstances);
    void CreateFromResource(const CRoom* source, bool createInstances) { CopyFrom(source, createInstances); }
    // Releases everything the room owns (instances included) and leaves it
    // as a freshly made room.
    void Free();
    // Deletes every instance of that list (off its layer, out of
    // InstanceIdMap); the list ends empty.
    void FreeActiveList();
    void FreeDeactivatedList();
    void DestroyActiveInstances() { FreeActiveList(); }
    void DestroyDeactivatedInstances() { FreeDeactivatedList(); }
    // The older stream form of a room; false (the room reset) for a stream
    // that does not start with 541 or does not hold what its counts say.
    bool LoadFromStream(CStream* stream);

    // --- Game save (Room_Save.cpp) --------------------------------------------------------
    // Writes the room's save record: caption, size, speed, persistence,
    // colour, code text, the 8 backgrounds and 8 views, the run-time tiles,
    // then the active and the deactivated instances.  A room with physics
    // reports the fatal error "ERROR: game_save unavailable for rooms using
    // physics" and is written all the same.
    void Serialise(IBuffer* buffer);
    // Reads a save record into a freshly made room: its instances go into the
    // room's lists, and with registerInstances also into InstanceIdMap, onto
    // their layers and (the active ones) into their objects' instance lists.
    // Loading tiles does not use up tile ids.  False for a record that does
    // not read whole (truncated, a count beyond the bytes left, an instance of
    // no existing object): the room then holds what was read before and the
    // caller discards it.
    bool Deserialise(IBuffer* buffer, bool registerInstances);
    // What Deserialise does with registerInstances, for a room read without.
    void RegisterLoadedInstances();

    // --- Record edits (room-instance-add, room-tile-add, clear) --------------------------
    // A new instance record (the next instance id, no creation code, scale 1,
    // colour 0xFFFFFFFF, angle 0); the new id.
    int32_t AddInstanceRecord(float x, float y, int32_t objectIndex);
    // A new tile record with the next tile id; the new id.
    int32_t AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x, float y,
                    float depth, float xscale, float yscale, uint32_t colour);
    // The tile list / instance list becomes empty.
    void ClearTiles();
    void ClearInstances();

    // --- Instances ---------------------------------------------------------------------
    // A new instance with the next instance id: its physics fixture, the
    // active list by depth, InstanceIdMap, its layer, the R-tree.  No event
    // runs.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // Null for a null layer; otherwise at the layer's depth, on that layer.
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
    // Enters an instance made elsewhere like a new one (list, map, layer,
    // R-tree).
    void AddInstance(CInstance* instance);
    // Activation changes: re-activated instances of the deactivated list back
    // into the active list by depth and into their type's lists; deactivated
    // instances of the active list appended to the deactivated list and out
    // of their type's lists.
    void UpdateActivation();
    // "Dump active list" and at most 1000 lines of address, depth and object
    // name on the main console.
    void DumpActiveList();

    // Inserted after the last instance whose depth key is not greater than
    // its depth (walking from the last); i_depth_key becomes i_depth.
    void InsertActiveByDepth(CInstance* instance);
    // False (nothing changed) when the instance is not in that list.
    bool UnlinkActive(CInstance* instance);
    void AppendDeactive(CInstance* instance);
    bool UnlinkDeactive(CInstance* instance);
    // Unlinks the instance from whichever of the two lists holds it.
    bool Unlink(CInstance* instance);

    // --- Legacy tiles --------------------------------------------------------------------
    // Copies the tile to the end (capacity grows by 10) with the next tile
    // id; the new index (also the tile cache).
    int32_t AppendTile(const CRoomTile& tile);
    // Index of the tile with that id (the tile cache first), or -1.
    int32_t FindTile(int32_t id);
    void DeleteTile(int32_t index);
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void DeleteTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    // Among the tiles of that depth whose area holds the point (min edges
    // inside, max edges outside), the one whose centre is nearest (ties: the
    // lower index); -1 for none.
    int32_t FindTileAt(float depth, float x, float y);
    void DeleteTilesAt(float depth, float x, float y);
    void SetTileLayerDepth(float depth, float newDepth);
    // Sorts by descending depth (stable) when the tiles are out of order.
    void SortTiles();
    void ClearRuntimeTiles();
    CRoomTile* GetTile(int32_t index) { return index >= 0 && index < m_tileCount ? &m_pTiles[index] : nullptr; }

    // --- Own ids --------------------------------------------------------------------------
    // Frees the ids of the instances made by the last copy (room start, after
    // their Create events).
    void ClearOwnIds();

    // --- Fields --------------------------------------------------------------------------
    int32_t m_tileCache = -1;
    char* m_pCaption = nullptr;
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    CRoomBackground* m_pBackgrounds[ROOM_BACKGROUND_COUNT] = {};
    bool m_enableViews = false;
    bool m_clearDisplayBuffer = false;  // clear before the views
    bool m_clearWindow = false;         // clear the window around Pre-Draw
    CView* m_pViews[ROOM_VIEW_COUNT] = {};
    char* m_pCodeText = nullptr;
    CCode* m_pCode = nullptr;           // creation code
    bool m_ownsCode = false;            // true in the room that read it
    bool m_physicsWorld = false;
    int32_t m_physicsGravityX = 0;
    int32_t m_physicsGravityY = 0;
    float m_physicsPixToMeters = 0.0f;
    RoomInstanceList m_Active;
    RoomInstanceList m_Deactive;
    // The draw stage's lists of the active list's instances (Room_DrawLists.h).
    RoomDrawLists m_drawLists;
    int32_t* m_pOwnIds = nullptr;       // ids of the instances made by the last copy
    int32_t m_ownIdCount = 0;
    // The room's ROOM record in the game data; null for a private record.
    const uint8_t* m_pSourceRecord = nullptr;
    bool m_hasSourceRecord = false;     // a game-data or private source record
    bool m_privateRecord = false;
    int32_t m_sourceSpeed = 0;          // the speed of a private record
    CPhysicsWorld* m_pPhysicsWorld = nullptr;  // owned; null without physics
    int32_t m_tileCount = 0;
    int32_t m_tileCapacity = 0;
    CRoomTile* m_pTiles = nullptr;
    // The instance and tile records; null when the room has none.
    CRoomRecordList<CRoomTileRecord>* m_pTileList = nullptr;
    CRoomRecordList<CRoomInstanceRecord>* m_pInstanceList = nullptr;
    char* m_pName = nullptr;
    // Set by the room-duplicate operation before it copies: the copy gets
    // private copies of the source's instance and tile lists.
    bool m_privateLists = false;
    LayerList<CLayer> m_Layers;
    LayerIdMap<CLayer> m_LayerLookup;
    LayerIdMap<CLayerElement> m_ElementLookup;
    CLayerElement* m_pElementCache = nullptr;

private:
    void ResetFields();
    void FreeRecordLists();
    void FreeTexts();
    bool ReadLists(const uint8_t* record, const GameDataSpan& data, uint32_t flags);
    void CreateRecordInstances(const CRoom* source);
    void PutTile(const CRoomTile& tile);
};

// The room being played and its index; null and -1 when none.
extern CRoom* Run_Room;
extern int32_t Current_Room;
void SetCurrentRoom(CRoom* room, int32_t index);

// The last instance id and the last tile id handed out (set from the game
// data header); new instances and tiles take the following ids.
void Room_SetLastInstanceId(int32_t id);
int32_t Room_GetLastInstanceId();
void Room_SetLastTileId(int32_t id);
int32_t Room_GetLastTileId();

// The count of instances destroyed since the last deletion pass (raised by
// the instance-destroy command).
extern int32_t g_InstancesDestroyed;
// Above this many destroyed instances (R-tree mode), the deletion pass drops
// the instance R-tree and rebuilds it once instead of removing each entry.
constexpr int32_t ROOM_RTREE_REBUILD_THRESHOLD = 250;

// Deletes every marked instance of the room's active list: out of the
// depth-change queue, off its layer, out of InstanceIdMap, unlinked and
// deleted.  Marked instances of the deactivated list stay until they are
// activated again or the room is reset or freed.
void DeleteMarkedInstances(CRoom* room);
