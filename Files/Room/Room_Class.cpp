/*
 * Builds and maintains rooms. A CRoom is filled from a room record in the game data (LoadFromChunk
 * and then ReadLists, with every offset checked against the data before it is read), from an older
 * stream form, or as a copy of another room. It holds the settings, the fixed tables of
 * backgrounds and views, the instance and tile record lists, the run-time tiles, and two doubly
 * linked instance lists: active, kept in depth order, and deactivated. Instances made here enter
 * the active list and the id map together, and most of them also their layer and the R-tree;
 * deletion takes them out of those again. Reset frees everything the room owns and runs first in
 * every load and copy, and file-level counters hand out new instance and tile ids.
 */
#include "Files/Room/Room_Class.h"

#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Code/Code_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

// SetCurrentRoom sets these two together: with a null room the index is -1.
CRoom* Run_Room = nullptr;
int32_t Current_Room = -1;
// DeleteMarkedInstances compares it with the R-tree rebuild threshold and zeroes it on every call.
int32_t g_InstancesDestroyed = 0;

namespace {
// These hold the last ids handed out. Each new id is one more (a pre-increment), so with nothing
// setting the counter the first new instance gets 100001.
int32_t g_lastInstanceId = 100000;
int32_t g_lastTileId = 10000000;

// Run-time tiles grow by this many slots at a time rather than doubling.
constexpr int32_t kTileGrowth = 10;
// The dump prints at most this many instances.
constexpr int32_t kDumpLimit = 1000;
// LoadFromStream accepts only this stream version.
constexpr int32_t kStreamVersion = 541;

// A null text stays null.
char* CopyText(const char* text) { return text ? String_Duplicate(text) : nullptr; }

void FreeText(char*& text)
{
    // The pointer is nulled, so the later frees and copies of Reset and the destructor see no
    // text.
    MEM_FREE(text);
    text = nullptr;
}

template <class T>
CRoomRecordList<T>* NewRecordList(int32_t count)
{
    auto* list = static_cast<CRoomRecordList<T>*>(MEM_ALLOC(sizeof(CRoomRecordList<T>), true));
    list->count = count;
    // A count of 0 gives null items and no allocation.
    list->items = count > 0 ? static_cast<T*>(MEM_ALLOC(size_t(count) * sizeof(T), true)) : nullptr;
    return list;
}

template <class T>
void FreeRecordList(CRoomRecordList<T>*& list)
{
    if (!list) return;
    MEM_FREE(list->items);
    MEM_FREE(list);
    list = nullptr;
}

template <class T>
CRoomRecordList<T>* CopyRecordList(const CRoomRecordList<T>* source)
{
    // A null source gives an empty list, never a null one.
    CRoomRecordList<T>* list = NewRecordList<T>(source ? source->count : 0);
    if (source && source->count > 0) memcpy(list->items, source->items, size_t(source->count) * sizeof(T));
    return list;
}

// Appends one record to a list (made when missing); the new record.
template <class T>
T* GrowRecordList(CRoomRecordList<T>*& list)
{
    if (!list) list = NewRecordList<T>(0);
    // Grows by exactly one record per call, so n additions resize n times. The new record is
    // zeroed here so that no field is left unset.
    MEM_RESIZE(&list->items, size_t(list->count + 1) * sizeof(T));
    T* record = &list->items[list->count++];
    memset(record, 0, sizeof(T));
    return record;
}

// The top byte is the alpha: for example, 0x80FFFFFF gives 128 / 255, about 0.502.
float AlphaOf(uint32_t colour) { return float(colour >> 24) / 255.0f; }

// A list of the room record: its count and the offset of its first record
// offset, with the count bounded by the data.
struct RecordListAt {
    uint32_t count = 0;
    size_t offsets = 0;
};

bool ReadRecordList(GameDataReader& r, uint32_t listOffset, RecordListAt* out)
{
    *out = RecordListAt{};
    if (!r.List(listOffset, &out->count)) return false;
    // The list starts with its 4-byte count, and the record offsets follow it.
    out->offsets = size_t(listOffset) + 4;
    return true;
}

// The offset of record i of a list, checked to hold `bytes` bytes; 0 for a
// list entry of 0 (no record).  Clears r.ok for a record outside the data.
size_t RecordAt(GameDataReader& r, const RecordListAt& list, uint32_t i, size_t bytes)
{
    // Entry i is the 4-byte offset at offsets + 4i. For example, entry 3 of a list at 1000 is read
    // at 1000 + 4 + 12 = 1016.
    uint32_t at = r.U32(list.offsets + 4 * size_t(i));
    if (!r.ok || at == 0) return 0;
    if (!r.Has(at, bytes)) return 0;
    return at;
}

void StretchBackground(CRoomBackground* b, int32_t roomWidth, int32_t roomHeight)
{
    // Scales the background to cover the room. For example, a 256-wide background in a 1024-wide
    // room gets xscale 4. A missing resource or a zero size leaves that scale as it was.
    const CBackground* resource = Background_Get(b->index);
    if (!resource) return;
    if (resource->GetWidth() > 0) b->xscale = float(roomWidth) / float(resource->GetWidth());
    if (resource->GetHeight() > 0) b->yscale = float(roomHeight) / float(resource->GetHeight());
}

}  // namespace

CRoomTile RoomTile_FromRecord(const CRoomTileRecord& t)
{
    CRoomTile tile;
    tile.x = float(t.x);
    tile.y = float(t.y);
    tile.index = t.index;
    tile.xo = t.xo;
    tile.yo = t.yo;
    tile.w = t.w;
    tile.h = t.h;
    tile.depth = float(t.depth);
    tile.id = t.id;
    tile.xscale = t.xscale;
    tile.yscale = t.yscale;
    // The colour's low 24 bits become the blend and its top byte the alpha. Tiles made from
    // records always start visible.
    tile.blend = t.colour & 0xFFFFFFu;
    tile.alpha = AlphaOf(t.colour);
    tile.visible = true;
    return tile;
}

// --- Ids and the current room ---------------------------------------------------------

void SetCurrentRoom(CRoom* room, int32_t index)
{
    Run_Room = room;
    Current_Room = room ? index : -1;
}

void Room_SetLastInstanceId(int32_t id) { g_lastInstanceId = id; }
int32_t Room_GetLastInstanceId() { return g_lastInstanceId; }
void Room_SetLastTileId(int32_t id) { g_lastTileId = id; }
int32_t Room_GetLastTileId() { return g_lastTileId; }

// --- Construction, reset and free ---------------------------------------------------------

CRoom::CRoom()
{
    // The backgrounds and views are heap objects the room owns for its whole life. Reset and the
    // copies only overwrite their contents.
    for (CRoomBackground*& b : m_pBackgrounds) b = new CRoomBackground;
    for (CView*& v : m_pViews) v = new CView;
    m_Layers.m_DeleteMode = LAYER_DELETE_NONE;
    Reset();
}

CRoom::~CRoom()
{
    // The physics world goes first. The instance lists below are only forgotten, not walked.
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = nullptr;
    // Destroying the current room clears the globals, so Run_Room does not point at a freed room.
    if (Run_Room == this) SetCurrentRoom(nullptr, -1);
    // The instances of the lists are not touched: Free deletes them, and at
    // the end of the run InstanceIdMap owns those of the current room (they
    // may be gone already).
    m_Active = RoomInstanceList{};
    m_Deactive = RoomInstanceList{};
    RoomDrawLists_Clear(this);
    Layer_FreeAll(this);
    FreeRecordLists();
    FreeTexts();
    FreeText(m_pName);
    ClearRuntimeTiles();
    ClearOwnIds();
    // Code shared from a copied room (m_ownsCode false) is left to the room that owns it.
    if (m_ownsCode) delete m_pCode;
    m_pCode = nullptr;
    for (CRoomBackground*& b : m_pBackgrounds) {
        delete b;
        b = nullptr;
    }
    for (CView*& v : m_pViews) {
        delete v;
        v = nullptr;
    }
}

void CRoom::FreeTexts()
{
    FreeText(m_pCaption);
    FreeText(m_pCodeText);
}

void CRoom::FreeRecordLists()
{
    FreeRecordList(m_pInstanceList);
    FreeRecordList(m_pTileList);
}

void CRoom::ResetFields()
{
    m_tileCache = -1;
    // The defaults are a 640 by 480 room at speed 30, with views, physics and the record source
    // switched off.
    m_speed = 30;
    m_width = 640;
    m_height = 480;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    m_enableViews = false;
    m_clearDisplayBuffer = false;
    m_clearWindow = false;
    m_physicsWorld = false;
    m_physicsGravityX = 0;
    m_physicsGravityY = 0;
    m_physicsPixToMeters = 0.0f;
    m_pSourceRecord = nullptr;
    m_hasSourceRecord = false;
    m_privateRecord = false;
    m_sourceSpeed = 0;
    for (CRoomBackground* b : m_pBackgrounds) *b = CRoomBackground{};
    for (CView* v : m_pViews) {
        // In layer mode each view's camera is destroyed with the view. The surface id survives the
        // reset, while every other field goes back to CView's defaults.
        if (g_LayerMode && v->cameraId != -1) CameraManager_DestroyCamera(v->cameraId);
        int32_t surface = v->surfaceId;
        *v = CView{};
        v->surfaceId = surface;
    }
}

void CRoom::Reset()
{
    // The world goes first: the instances whose bodies it holds lose them
    // (with their joints' records) before the instances themselves go.
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = nullptr;
    // The instance lists go before Layer_FreeAll because FreeInstances takes each instance out of
    // its layer, so the layers must still exist.
    FreeActiveList();
    FreeDeactivatedList();
    ClearOwnIds();
    ClearRuntimeTiles();
    Layer_FreeAll(this);
    FreeTexts();
    FreeRecordLists();
    if (m_ownsCode) delete m_pCode;
    m_pCode = nullptr;
    m_ownsCode = false;
    // The name and the private-lists flag belong to whoever set them (the
    // room table, the duplicate operation): a reset keeps them.
    ResetFields();
}

void CRoom::Free()
{
    // Beyond Reset, Free also drops the name and the private-lists flag, which Reset keeps.
    Reset();
    FreeText(m_pName);
    m_privateLists = false;
}

void CRoom::ClearOwnIds()
{
    MEM_FREE(m_pOwnIds);
    m_pOwnIds = nullptr;
    m_ownIdCount = 0;
}

// --- Reading -----------------------------------------------------------------------------

bool CRoom::LoadFromChunk(const uint8_t* record, const GameDataSpan& data)
{
    // Reset runs first and fail resets again, so any failure leaves a freshly reset room rather
    // than a half-loaded one.
    Reset();
    // A record outside the data, or data with no base, gives the offset data.size, which the size
    // check below then rejects.
    size_t at = data.base && record >= data.base ? size_t(record - data.base) : data.size;
    auto fail = [this, at](const char* what) {
        gMainConsole->Output("The room record at offset %zu is damaged: %s\n", at, what);
        Reset();
        return false;
    };
    GameDataReader r{data};
    // The fields up to the tile list are in every version.
    if (!r.Has(at, 56)) return fail("it lies outside the file");
    m_pSourceRecord = record;
    m_hasSourceRecord = true;

    bool ok;
    const char* name = GameData_TextAt(data, r.U32(at + 0), &ok);
    if (!ok) return fail("its name lies outside the file");
    const char* caption = GameData_TextAt(data, r.U32(at + 4), &ok);
    if (!ok) return fail("its caption lies outside the file");
    // The old name is freed first because Reset keeps the name.
    FreeText(m_pName);
    m_pName = CopyText(name);
    m_pCaption = CopyText(caption);
    m_width = r.I32(at + 8);
    m_height = r.I32(at + 12);
    m_speed = r.I32(at + 16);
    m_persistent = r.U32(at + 20) != 0;
    m_colour = r.U32(at + 24);
    m_showColour = r.U32(at + 28) != 0;
    // A code index of -1 means the room has no creation code.
    int32_t codeIndex = r.I32(at + 32);
    uint32_t flags = r.U32(at + 36);

    // Room code is attached only when compiled code or bytecode is in use. The code text is then
    // an empty string.
    if (g_CompiledCodeMode || Code_HasBytecode()) {
        m_pCodeText = CopyText("");
        if (codeIndex != -1) {
            m_pCode = new CCode(codeIndex);
            m_ownsCode = true;
        }
    }
    // Bit 0 enables views and bit 1 clears the display buffer. The window is cleared when bit 2 is
    // clear.
    m_enableViews = (flags & 1u) != 0;
    m_clearDisplayBuffer = (flags & 2u) != 0;
    m_clearWindow = (flags & 4u) == 0;

    // From header version 6 on, the record carries a physics block up to offset 88, and the world
    // is made as soon as it is read.
    if (HeaderVersion >= 6) {
        if (!r.Has(at, 88)) return fail("its physics settings lie outside the file");
        m_physicsWorld = r.U32(at + 56) != 0;
        m_physicsGravityX = Real_TruncInt32(r.F32(at + 76));
        m_physicsGravityY = Real_TruncInt32(r.F32(at + 80));
        m_physicsPixToMeters = r.F32(at + 84);
        if (m_physicsWorld) {
            // Stepped at the room speed, or in layer mode at the game's frame
            // rate setting.
            int32_t speed = g_LayerMode ? int32_t(g_GameHeader.gameSpeed) : m_speed;
            m_pPhysicsWorld = new CPhysicsWorld(m_physicsPixToMeters, speed);
            m_pPhysicsWorld->SetGravity(float(m_physicsGravityX), float(m_physicsGravityY));
        }
    }
    // The || sends a ReadLists failure through fail, which logs it and resets the room.
    return ReadLists(record, data, flags) || fail("one of its lists or records lies outside the file");
}

bool CRoom::ReadLists(const uint8_t* record, const GameDataSpan& data, uint32_t flags)
{
    GameDataReader r{data};
    // `at` is not checked here because LoadFromChunk has already checked that the record's first
    // 56 bytes lie in the data.
    size_t at = size_t(record - data.base);
    RecordListAt list;

    // Backgrounds.  Mended: a list of more than eight records was read on
    // past the fixed table of eight; the records after the eighth are
    // ignored (their offsets are still checked).
    if (!ReadRecordList(r, r.U32(at + 40), &list)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
        size_t b = RecordAt(r, list, i, ROOM_BACKGROUND_RECORD_SIZE);
        if (!r.ok) return false;
        // An empty entry, or one past the fixed table, is skipped only after its offset has been
        // checked. A damaged entry anywhere still fails the load.
        if (b == 0 || i >= uint32_t(ROOM_BACKGROUND_COUNT)) continue;
        CRoomBackground* bg = m_pBackgrounds[i];
        bg->visible = r.U32(b + 0) != 0;
        bg->foreground = r.U32(b + 4) != 0;
        bg->index = r.I32(b + 8);
        bg->x = float(r.I32(b + 12));
        bg->y = float(r.I32(b + 16));
        bg->htiled = r.U32(b + 20) != 0;
        bg->vtiled = r.U32(b + 24) != 0;
        bg->hspeed = float(r.I32(b + 28));
        bg->vspeed = float(r.I32(b + 32));
        // Records carry no blend or alpha, so backgrounds get a white blend and full alpha.
        bg->blend = 0xFFFFFF;
        bg->alpha = 1.0f;
        // The stretch flag at +36 uses the room width and height read earlier in LoadFromChunk.
        if (r.U32(b + 36) != 0) StretchBackground(bg, m_width, m_height);
    }

    // Views (the same mend as the backgrounds).
    if (!ReadRecordList(r, r.U32(at + 44), &list)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
        size_t v = RecordAt(r, list, i, ROOM_VIEW_RECORD_SIZE);
        if (!r.ok) return false;
        if (v == 0 || i >= uint32_t(ROOM_VIEW_COUNT)) continue;
        CView* view = m_pViews[i];
        view->visible = r.U32(v + 0) != 0;
        view->xview = float(r.I32(v + 4));
        view->yview = float(r.I32(v + 8));
        view->wview = float(r.I32(v + 12));
        view->hview = float(r.I32(v + 16));
        view->xport = r.I32(v + 20);
        view->yport = r.I32(v + 24);
        view->wport = r.I32(v + 28);
        view->hport = r.I32(v + 32);
        view->angle = 0.0f;
        view->hborder = r.I32(v + 36);
        view->vborder = r.I32(v + 40);
        view->hspeed = r.I32(v + 44);
        view->vspeed = r.I32(v + 48);
        view->index = r.I32(v + 52);
        // In layer mode each loaded view gets its own camera, built from its rectangle.
        // ResetFields destroys that camera again.
        if (g_LayerMode) view->cameraId = CameraManager_CreateCameraFromView(*view);
    }

    // Instance records: every record is checked before the creation code
    // list grows, so a damaged list adds no entries.
    if (!ReadRecordList(r, r.U32(at + 48), &list)) return false;
    // The first pass only validates. The second reads the records, and at that point RecordAt
    // cannot fail any more.
    for (uint32_t i = 0; i < list.count; ++i) {
        RecordAt(r, list, i, ROOM_INSTANCE_RECORD_SIZE);
        if (!r.ok) return false;
    }
    if (list.count > 0) {
        // The items are allocated for the full count, but the count grows only for entries that
        // are not empty, so slots can be left over.
        m_pInstanceList = NewRecordList<CRoomInstanceRecord>(0);
        m_pInstanceList->items =
            static_cast<CRoomInstanceRecord*>(MEM_ALLOC(size_t(list.count) * sizeof(CRoomInstanceRecord), true));
        for (uint32_t i = 0; i < list.count; ++i) {
            size_t p = RecordAt(r, list, i, ROOM_INSTANCE_RECORD_SIZE);
            if (p == 0) continue;  // an empty entry: no record
            CRoomInstanceRecord& rec = m_pInstanceList->items[m_pInstanceList->count++];
            rec.x = r.I32(p + 0);
            rec.y = r.I32(p + 4);
            rec.objectIndex = r.I32(p + 8);
            rec.id = r.I32(p + 12);
            rec.xscale = r.F32(p + 20);
            rec.yscale = r.F32(p + 24);
            rec.colour = r.U32(p + 28);
            rec.angle = r.F32(p + 32);
            // The creation code index is registered through CodeList_Add. The record keeps the
            // list index that CreateRecordInstances turns back into code with CodeList_Get.
            rec.codeListIndex = CodeList_Add(r.I32(p + 16));
        }
    }

    // Tile records.
    if (!ReadRecordList(r, r.U32(at + 52), &list)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
        RecordAt(r, list, i, ROOM_TILE_RECORD_SIZE);
        if (!r.ok) return false;
    }
    // Unlike the instance list, the tile list is always made, even when it is empty.
    m_pTileList = NewRecordList<CRoomTileRecord>(0);
    if (list.count > 0)
        m_pTileList->items =
            static_cast<CRoomTileRecord*>(MEM_ALLOC(size_t(list.count) * sizeof(CRoomTileRecord), true));
    for (uint32_t i = 0; i < list.count; ++i) {
        size_t p = RecordAt(r, list, i, ROOM_TILE_RECORD_SIZE);
        if (p == 0) continue;
        CRoomTileRecord& t = m_pTileList->items[m_pTileList->count++];
        t.x = r.I32(p + 0);
        t.y = r.I32(p + 4);
        t.index = r.I32(p + 8);
        t.xo = r.I32(p + 12);
        t.yo = r.I32(p + 16);
        t.w = r.I32(p + 20);
        t.h = r.I32(p + 24);
        t.depth = r.I32(p + 28);
        t.id = r.I32(p + 32);
        t.xscale = r.F32(p + 36);
        t.yscale = r.F32(p + 40);
        t.colour = r.U32(p + 44);
    }

    // Only when the flags exceed 0x1FFFF is the word at offset 88 read as the layer list. A read
    // past the data clears r.ok and fails the load.
    if (flags > 0x1FFFFu) {
        uint32_t layers = r.U32(at + 88);
        if (!r.ok) return false;
        if (!Room_LoadLayers(this, data, layers)) return false;
    }
    return r.ok;
}

void CRoom::InitAsNew()
{
    // A room made at run time: its record lists are private and empty, it has no source record to
    // read from, and its source speed is 30.
    m_hasSourceRecord = true;
    m_privateRecord = true;
    m_pSourceRecord = nullptr;
    m_sourceSpeed = 30;
    FreeRecordLists();
    m_pInstanceList = NewRecordList<CRoomInstanceRecord>(0);
    m_pTileList = NewRecordList<CRoomTileRecord>(0);
}

// --- Copying -------------------------------------------------------------------------------

// Steps: reset; the settings, backgrounds and views (cameras cloned in layer
// mode); the source record (private copies of its lists when the private
// lists flag is set, else shared); with createInstances, the source's
// instance records become instances (no event runs; their ids go to the
// own-ids array) and its tile records run-time tiles; the source's own
// instances are copied; then its layers.
void CRoom::CopyFrom(const CRoom* source, bool createInstances)
{
    Reset();
    // Reset comes before this check, so a null or self source leaves this room reset.
    if (!source || source == this) return;

    m_pCaption = CopyText(source->m_pCaption);
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_colour = source->m_colour;
    m_showColour = source->m_showColour;
    m_pCodeText = CopyText(source->m_pCodeText);
    // The code is shared, not owned, so this room's Reset and destructor leave it alone.
    m_pCode = source->m_pCode;
    m_ownsCode = false;
    m_physicsWorld = source->m_physicsWorld;
    m_physicsGravityX = source->m_physicsGravityX;
    m_physicsGravityY = source->m_physicsGravityY;
    m_physicsPixToMeters = source->m_physicsPixToMeters;

    for (int i = 0; i < ROOM_BACKGROUND_COUNT; ++i) *m_pBackgrounds[i] = *source->m_pBackgrounds[i];
    m_enableViews = source->m_enableViews;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    m_clearWindow = source->m_clearWindow;
    for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
        CView* view = m_pViews[i];
        // The surface id stays with this room's view. The camera is a clone, or -1, so two rooms
        // never share one camera id.
        int32_t surface = view->surfaceId;
        *view = *source->m_pViews[i];
        view->surfaceId = surface;
        view->cameraId = -1;
        if (g_LayerMode && source->m_pViews[i]->cameraId != -1)
            view->cameraId = CameraManager_CloneCamera(source->m_pViews[i]->cameraId);
    }
    // The copy's own world, before any instance needs it for its body.
    if (source->m_pPhysicsWorld) m_pPhysicsWorld = CPhysicsWorld::CopyConstruct(source->m_pPhysicsWorld);

    if (m_privateLists) {
        m_hasSourceRecord = true;
        m_privateRecord = true;
        m_pSourceRecord = nullptr;
        m_sourceSpeed = source->m_speed;
        m_pInstanceList = CopyRecordList(source->m_pInstanceList);
        m_pTileList = CopyRecordList(source->m_pTileList);
    } else {
        m_hasSourceRecord = source->m_hasSourceRecord;
        m_privateRecord = source->m_privateRecord;
        m_pSourceRecord = source->m_pSourceRecord;
        m_sourceSpeed = source->m_sourceSpeed;
    }

    // Placing instances needs a source record. Tiles then come from the source's tile records, not
    // from its run-time tiles.
    if (createInstances && source->m_hasSourceRecord) {
        CreateRecordInstances(source);
        if (const CRoomRecordList<CRoomTileRecord>* tiles = source->m_pTileList; tiles && tiles->count > 0) {
            m_pTiles = static_cast<CRoomTile*>(MEM_ALLOC(size_t(tiles->count) * sizeof(CRoomTile), true));
            m_tileCapacity = tiles->count;
            for (int32_t i = 0; i < tiles->count; ++i) {
                m_pTiles[m_tileCount++] = RoomTile_FromRecord(tiles->items[i]);
            }
        }
    } else if (!m_privateLists && source->m_tileCount > 0) {
        // No clearing is needed because the memcpy writes every slot.
        m_pTiles = static_cast<CRoomTile*>(MEM_ALLOC(size_t(source->m_tileCount) * sizeof(CRoomTile), false));
        memcpy(m_pTiles, source->m_pTiles, size_t(source->m_tileCount) * sizeof(CRoomTile));
        m_tileCount = m_tileCapacity = source->m_tileCount;
    }

    // Copies of the source's instances keep their ids. The active ones are placed by depth, and
    // the deactivated ones are appended in the source's order.
    for (CInstance* s = source->m_Active.first; s; s = s->i_active_next) {
        CInstance* inst = new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false);
        inst->Assign(s, true);
        InsertActiveByDepth(inst);
        InstanceIdMap.Insert(inst->i_id, inst);
    }
    for (CInstance* s = source->m_Deactive.first; s; s = s->i_active_next) {
        CInstance* inst = new CInstance(s->i_x, s->i_y, s->i_id, s->i_objindex, false);
        inst->Assign(s, false);
        AppendDeactive(inst);
        InstanceIdMap.Insert(inst->i_id, inst);
    }

    Layer_CopyRoomLayers(this, source);
}

void CRoom::CreateRecordInstances(const CRoom* source)
{
    const CRoomRecordList<CRoomInstanceRecord>* list = source->m_pInstanceList;
    if (!list) return;
    // Sized by the record count, with at least one slot. Only records with an object fill it, so
    // m_ownIdCount can end up lower.
    m_pOwnIds = static_cast<int32_t*>(MEM_ALLOC(size_t(list->count > 0 ? list->count : 1) * sizeof(int32_t), true));
    m_ownIdCount = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const CRoomInstanceRecord& rec = list->items[i];
        // A record with a negative object index makes no instance.
        if (rec.objectIndex < 0) continue;
        CInstance* inst = new CInstance(float(rec.x), float(rec.y), rec.id, rec.objectIndex, true);
        inst->i_creation_code = CodeList_Get(rec.codeListIndex);
        inst->SetImageScaleX(rec.xscale);
        inst->SetImageScaleY(rec.yscale);
        inst->i_imageblend = rec.colour & 0xFFFFFFu;
        inst->i_imagealpha = AlphaOf(rec.colour);
        inst->SetImageAngle(rec.angle);
        // Left set after the copy, as the creation of placed instances
        // always has.
        Current_Event_Object = rec.objectIndex;
        // The body needs the world that CopyFrom copied earlier; without one, no body is made.
        if (inst->i_object && inst->i_object->m_usesPhysics && m_pPhysicsWorld) inst->CreatePhysicsFixture(this);
        // Room start puts the instance on its stored layer.
        inst->i_layer = -1;
        InsertActiveByDepth(inst);
        InstanceIdMap.Insert(inst->i_id, inst);
        RTree_AddInstance(inst);
        m_pOwnIds[m_ownIdCount++] = inst->i_id;
    }
}

// --- Record edits --------------------------------------------------------------------------

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t objectIndex)
{
    CRoomInstanceRecord* rec = GrowRecordList(m_pInstanceList);
    // The position is truncated. The defaults are scale 1, a colour with every bit set, and no
    // creation code. The id comes from the instance counter that CreateInstance also uses.
    rec->x = Real_TruncInt32(x);
    rec->y = Real_TruncInt32(y);
    rec->objectIndex = objectIndex;
    rec->id = ++g_lastInstanceId;
    rec->codeListIndex = -1;
    rec->xscale = 1.0f;
    rec->yscale = 1.0f;
    rec->colour = 0xFFFFFFFFu;
    rec->angle = 0.0f;
    return rec->id;
}

int32_t CRoom::AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, float x,
                       float y, float depth, float xscale, float yscale, uint32_t colour)
{
    // The id comes from the tile counter that AppendTile also uses. The depth is truncated like
    // the position.
    CRoomTileRecord* t = GrowRecordList(m_pTileList);
    t->x = Real_TruncInt32(x);
    t->y = Real_TruncInt32(y);
    t->index = background;
    t->xo = left;
    t->yo = top;
    t->w = width;
    t->h = height;
    t->depth = Real_TruncInt32(depth);
    t->id = ++g_lastTileId;
    t->xscale = xscale;
    t->yscale = yscale;
    t->colour = colour;
    return t->id;
}

void CRoom::ClearTiles()
{
    // Only the record list is emptied. The run-time tiles already in the room stay.
    FreeRecordList(m_pTileList);
    m_pTileList = NewRecordList<CRoomTileRecord>(0);
}

// Empties the instance records too (room-instance-clear), like ClearTiles:
// the room's next copy then places no instances.
void CRoom::ClearInstances()
{
    FreeRecordList(m_pInstanceList);
    m_pInstanceList = NewRecordList<CRoomInstanceRecord>(0);
}

// --- The older stream form ----------------------------------------------------------------------

bool CRoom::LoadFromStream(CStream* stream)
{
    Reset();
    if (!stream) return false;
    auto left = [stream]() -> int64_t {
        // Clamped at 0, so a position past the end counts as nothing left.
        int64_t n = int64_t(stream->GetSize()) - stream->GetPosition();
        return n > 0 ? n : 0;
    };
    // A count read from the stream must be covered by the bytes left, at
    // `bytes` for each item.
    auto count = [&](int64_t bytes, int32_t* out) {
        int32_t n = stream->ReadInteger();
        // For example, 400 bytes left allow at most 10 backgrounds at 40 bytes each. A negative
        // count fails too.
        if (n < 0 || n > left() / bytes) return false;
        *out = n;
        return true;
    };
    auto fail = [this](const char* what) {
        gMainConsole->Output("The room stream is damaged: %s\n", what);
        Reset();
        return false;
    };
    // A stream that is too short or has another version fails without a console message.
    if (left() < 4 || stream->ReadInteger() != kStreamVersion) {
        Reset();
        return false;
    }
    m_pCaption = stream->ReadStringAlloc();
    m_width = stream->ReadInteger();
    m_height = stream->ReadInteger();
    m_speed = stream->ReadInteger();
    m_persistent = stream->ReadBoolean();
    m_colour = uint32_t(stream->ReadInteger());
    m_showColour = stream->ReadBoolean();
    m_pCodeText = stream->ReadStringAlloc();

    int32_t n = 0;
    if (!count(40, &n)) return fail("bad background count");
    for (int32_t i = 0; i < n; ++i) {
        // Every background is read in full, even past the fixed table, so the stream stays in
        // step.
        CRoomBackground b;
        b.visible = stream->ReadBoolean();
        b.foreground = stream->ReadBoolean();
        b.index = stream->ReadInteger();
        b.x = float(stream->ReadInteger());
        b.y = float(stream->ReadInteger());
        b.htiled = stream->ReadBoolean();
        b.vtiled = stream->ReadBoolean();
        b.hspeed = float(stream->ReadInteger());
        b.vspeed = float(stream->ReadInteger());
        bool stretch = stream->ReadBoolean();
        if (stretch) StretchBackground(&b, m_width, m_height);
        // Only eight backgrounds are kept; later ones are read past.
        if (i < ROOM_BACKGROUND_COUNT) *m_pBackgrounds[i] = b;
    }
    m_enableViews = stream->ReadBoolean();
    if (!count(56, &n)) return fail("bad view count");
    for (int32_t i = 0; i < n; ++i) {
        CView v;
        v.visible = stream->ReadBoolean();
        v.xview = float(stream->ReadInteger());
        v.yview = float(stream->ReadInteger());
        v.wview = float(stream->ReadInteger());
        v.hview = float(stream->ReadInteger());
        v.xport = stream->ReadInteger();
        v.yport = stream->ReadInteger();
        v.wport = stream->ReadInteger();
        v.hport = stream->ReadInteger();
        v.hborder = stream->ReadInteger();
        v.vborder = stream->ReadInteger();
        v.hspeed = stream->ReadInteger();
        v.vspeed = stream->ReadInteger();
        v.index = stream->ReadInteger();
        if (i < ROOM_VIEW_COUNT) {
            v.surfaceId = m_pViews[i]->surfaceId;
            *m_pViews[i] = v;
        }
    }
    if (!count(20, &n)) return fail("bad instance count");
    for (int32_t i = 0; i < n; ++i) {
        int32_t x = stream->ReadInteger();
        int32_t y = stream->ReadInteger();
        int32_t object = stream->ReadInteger();
        int32_t id = stream->ReadInteger();
        // The creation code string is read and dropped. The instance enters only the active list:
        // not the id map, a layer or the R-tree.
        char* code = stream->ReadStringAlloc();
        MEM_FREE(code);
        InsertActiveByDepth(new CInstance(float(x), float(y), id, object, true));
    }
    if (!count(40, &n)) return fail("bad tile count");
    for (int32_t i = 0; i < n; ++i) {
        CRoomTile t;
        t.x = float(stream->ReadInteger());
        t.y = float(stream->ReadInteger());
        t.index = stream->ReadInteger();
        t.xo = stream->ReadInteger();
        t.yo = stream->ReadInteger();
        t.w = stream->ReadInteger();
        t.h = stream->ReadInteger();
        t.depth = float(stream->ReadInteger());
        t.id = stream->ReadInteger();
        // PutTile keeps the id stored in the stream, unlike AppendTile.
        PutTile(t);
    }
    return true;
}

// --- Instances -------------------------------------------------------------------------------

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    // Takes a new id from the counter. The physics body is made before AddInstance puts the
    // instance into the lists.
    CInstance* inst = new CInstance(x, y, ++g_lastInstanceId, objectIndex, true);
    if (inst->i_object && inst->i_object->m_usesPhysics && m_pPhysicsWorld) inst->CreatePhysicsFixture(this);
    AddInstance(inst);
    return inst;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex)
{
    CInstance* inst = new CInstance(x, y, ++g_lastInstanceId, objectIndex, true);
    inst->i_depth = depth;
    if (inst->i_object && inst->i_object->m_usesPhysics && m_pPhysicsWorld) inst->CreatePhysicsFixture(this);
    AddInstance(inst);
    return inst;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex)
{
    // A null layer gives null before any id is used.
    if (!layer) return nullptr;
    CInstance* inst = new CInstance(x, y, ++g_lastInstanceId, objectIndex, true);
    // The layer's depth decides where the instance sits in the active list.
    inst->i_depth = float(layer->m_depth);
    if (inst->i_object && inst->i_object->m_usesPhysics && m_pPhysicsWorld) inst->CreatePhysicsFixture(this);
    InsertActiveByDepth(inst);
    InstanceIdMap.Insert(inst->i_id, inst);
    Layer_AddInstanceElement(this, layer, inst);
    RTree_AddInstance(inst);
    return inst;
}

void CRoom::AddInstance(CInstance* instance)
{
    // The active list, then the id map, the layer chosen from the instance, and the R-tree.
    InsertActiveByDepth(instance);
    InstanceIdMap.Insert(instance->i_id, instance);
    Layer_AddInstance(this, instance);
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
    // The key records the depth the instance was placed by, so a later change of i_depth does not
    // break this walk's ordering.
    instance->i_depth_key = depth;
    instance->i_room_list = &m_Active;
    RoomDrawLists_Entered(this, instance);
}

namespace {
bool UnlinkFrom(CRoom* room, RoomInstanceList& list, CInstance* instance)
{
    // The instance is taken out only when its i_room_list names this list. A wrong list or an
    // unlinked instance answers false and changes nothing.
    if (instance->i_room_list != &list) return false;
    if (&list == &room->m_Active) RoomDrawLists_Left(room, instance);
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

// Deletes every instance of one of the room's lists, each taken out of its
// layer, the id map and the list first.
void FreeInstances(CRoom* room, RoomInstanceList& list)
{
    // The draw lists go at once rather than an entry at a time.
    if (&list == &room->m_Active) RoomDrawLists_Clear(room);
    for (CInstance* inst = list.first; inst;) {
        // `next` is read before the instance is unlinked and deleted.
        CInstance* next = inst->i_active_next;
        Layer_RemoveInstance(room, inst);
        InstanceIdMap.Delete(inst->i_id, inst);
        UnlinkFrom(room, list, inst);
        delete inst;
        inst = next;
    }
    list = RoomInstanceList{};
}
}  // namespace

void CRoom::FreeActiveList() { FreeInstances(this, m_Active); }
void CRoom::FreeDeactivatedList() { FreeInstances(this, m_Deactive); }

bool CRoom::UnlinkActive(CInstance* instance) { return UnlinkFrom(this, m_Active, instance); }
bool CRoom::UnlinkDeactive(CInstance* instance) { return UnlinkFrom(this, m_Deactive, instance); }
// Tries the active list first, then the deactivated one. Only the list the instance is on can
// succeed.
bool CRoom::Unlink(CInstance* instance) { return UnlinkActive(instance) || UnlinkDeactive(instance); }

void CRoom::AppendDeactive(CInstance* instance)
{
    // The deactivated list keeps no depth order; instances go on its tail.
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
    // Reactivated instances go back by depth and rejoin their object's list. The following pass
    // then sees them but skips them, because their flag is clear.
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
        // `next` is read before the move because the move rewrites this instance's links.
        CInstance* next = inst->i_active_next;
        if (inst->i_deactivated) {
            UnlinkActive(inst);
            AppendDeactive(inst);
            if (inst->i_listed_object) inst->i_listed_object->RemoveInstance(inst);
        }
        inst = next;
    }
}

void CRoom::DumpActiveList()
{
    gMainConsole->Output("Dump active list\n");
    int32_t n = 0;
    for (CInstance* inst = m_Active.first; inst && n < kDumpLimit; inst = inst->i_active_next, ++n) {
        const char* name = inst->i_object && inst->i_object->m_pName ? inst->i_object->m_pName : "<undefined>";
        gMainConsole->Output("0x%p\t%f\t%s\n", static_cast<void*>(inst), double(inst->i_depth), name);
    }
}

void DeleteMarkedInstances(CRoom* room)
{
    if (!room) return;
    // When more instances than the threshold were destroyed and R-tree mode is on, the tree is
    // dropped and rebuilt once from the instances that remain.
    bool rebuild = g_InstancesDestroyed > ROOM_RTREE_REBUILD_THRESHOLD && g_RTreeMode;
    if (rebuild) RTree_Free();
    for (CInstance* inst = room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        if (inst->i_marked) {
            // The instance leaves the pending depth changes before it is deleted, so nothing there
            // refers to freed memory.
            PendingDepthChanges.Remove(inst);
            Layer_RemoveInstance(room, inst);
            InstanceIdMap.Delete(inst->i_id, inst);
            room->UnlinkActive(inst);
            delete inst;
        }
        inst = next;
    }
    if (rebuild) RTree_Rebuild();
    g_InstancesDestroyed = 0;
}

// --- Legacy tiles -----------------------------------------------------------------------------

void CRoom::PutTile(const CRoomTile& tile)
{
    if (m_tileCount >= m_tileCapacity) {
        // Capacity goes 0, 10, 20 and so on. The tile keeps the id it was given.
        m_tileCapacity += kTileGrowth;
        MEM_RESIZE(&m_pTiles, size_t(m_tileCapacity) * sizeof(CRoomTile));
    }
    m_pTiles[m_tileCount++] = tile;
}

int32_t CRoom::AppendTile(const CRoomTile& tile)
{
    PutTile(tile);
    int32_t index = m_tileCount - 1;
    // The tile gets a new id, and the cache points at it so that the next FindTile for it hits at
    // once.
    m_pTiles[index].id = ++g_lastTileId;
    m_tileCache = index;
    return index;
}

int32_t CRoom::FindTile(int32_t id)
{
    // Tries the cached index, bounds-checked and compared by id, before a linear scan.
    if (m_tileCache >= 0 && m_tileCache < m_tileCount && m_pTiles[m_tileCache].id == id) return m_tileCache;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_pTiles[i].id == id) {
            m_tileCache = i;
            return i;
        }
    }
    return -1;
}

void CRoom::ClearRuntimeTiles()
{
    MEM_FREE(m_pTiles);
    m_pTiles = nullptr;
    m_tileCount = 0;
    m_tileCapacity = 0;
    m_tileCache = -1;
}

void CRoom::DeleteTile(int32_t index)
{
    if (index < 0 || index >= m_tileCount) return;
    // Shifts the later tiles down to keep their order. A stale cache is caught by FindTile's id
    // check. The last tile's deletion frees the array.
    memmove(&m_pTiles[index], &m_pTiles[index + 1], size_t(m_tileCount - index - 1) * sizeof(CRoomTile));
    if (--m_tileCount == 0) ClearRuntimeTiles();
}

void CRoom::HideTileLayer(float depth)
{
    // Depths are compared exactly as floats, so 2.0 and 2.0001 count as different layers.
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == depth) m_pTiles[i].visible = false;
}

void CRoom::ShowTileLayer(float depth)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == depth) m_pTiles[i].visible = true;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy)
{
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_pTiles[i].depth != depth) continue;
        m_pTiles[i].x += dx;
        m_pTiles[i].y += dy;
    }
}

void CRoom::SetTileLayerDepth(float depth, float newDepth)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == depth) m_pTiles[i].depth = newDepth;
}

namespace {
// The tile's area with its corners ordered.
struct TileArea {
    float left, top, right, bottom;
};
TileArea AreaOf(const CRoomTile& t)
{
    // A negative scale puts the far corner before the origin. For example, x 100, w 32 and xscale
    // -1 give left 68 and right 100.
    float x2 = t.x + float(t.w) * t.xscale;
    float y2 = t.y + float(t.h) * t.yscale;
    TileArea a;
    a.left = t.x < x2 ? t.x : x2;
    a.right = t.x < x2 ? x2 : t.x;
    a.top = t.y < y2 ? t.y : y2;
    a.bottom = t.y < y2 ? y2 : t.y;
    return a;
}
// Half-open: the left and top edges are inside, the right and bottom edges are not.
bool Holds(const TileArea& a, float x, float y) { return x >= a.left && x < a.right && y >= a.top && y < a.bottom; }
}  // namespace

int32_t CRoom::FindTileAt(float depth, float x, float y)
{
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const CRoomTile& t = m_pTiles[i];
        if (t.depth != depth) continue;
        TileArea a = AreaOf(t);
        if (!Holds(a, x, y)) continue;
        float dx = (a.left + a.right) * 0.5f - x;
        float dy = (a.top + a.bottom) * 0.5f - y;
        float d = dx * dx + dy * dy;
        // Picks the tile whose centre is nearest the point. On a tie the earlier tile is kept,
        // because the test is strict.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void CRoom::DeleteTilesAt(float depth, float x, float y)
{
    int32_t kept = 0;
    // Compacts in place and keeps the order of the surviving tiles. When none survive, the array
    // is freed.
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const CRoomTile& t = m_pTiles[i];
        if (t.depth == depth && Holds(AreaOf(t), x, y)) continue;
        m_pTiles[kept++] = t;
    }
    m_tileCount = kept;
    if (m_tileCount == 0) ClearRuntimeTiles();
}

void CRoom::DeleteTileLayer(float depth)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth != depth) m_pTiles[kept++] = m_pTiles[i];
    m_tileCount = kept;
    if (m_tileCount == 0) ClearRuntimeTiles();
}

void CRoom::SortTiles()
{
    // A quick scan returns early when no tile is deeper than the one before it. The sort then
    // orders tiles by descending depth, deepest first, and stays stable, because the shift uses a
    // strict <.
    bool ordered = true;
    for (int32_t i = 1; i < m_tileCount && ordered; ++i)
        if (m_pTiles[i].depth > m_pTiles[i - 1].depth) ordered = false;
    if (ordered) return;
    for (int32_t i = 1; i < m_tileCount; ++i) {
        CRoomTile t = m_pTiles[i];
        int32_t j = i - 1;
        while (j >= 0 && m_pTiles[j].depth < t.depth) {
            m_pTiles[j + 1] = m_pTiles[j];
            --j;
        }
        m_pTiles[j + 1] = t;
    }
}
