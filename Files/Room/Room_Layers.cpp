/*
 * Keeps the layers of rooms and the elements on them: it hands out pooled records, issues ids,
 * finds layers and elements, keeps each room's layer list sorted by depth, attaches instances to
 * instance elements, animates layers every step, reads layer records out of the game data and
 * copies one room's layers into another. Every layer and element comes from a pool
 * (Layer_PoolTakeLayer, TakeElement) and goes back through Layer_ReleaseLayer or
 * Layer_ReleaseElement, which reset the record before pushing it. A room holds its layers in a
 * list of ascending depth, with id maps for layers and elements and a one-entry element cache that
 * every removal path must clear. Run-time data of an element (its attached instance, its tile
 * blocks) is built by Layer_InitElement at room start or on add, and torn down by
 * Layer_ResetElementRuntime on free or at room end. Layer_RoomStart and Layer_RoomEnd bracket a
 * room's play, and Layer_Animate runs between them once per step.
 */
#include "Files/Room/Room_Layers.h"

#include <strings.h>

#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Layer_TileBlock.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// One pool per record kind, plus the flag that makes Layer_InitPools build them only once until
// Layer_FreePools clears it.
struct Pools {
    LayerElementPool<CLayer, true> layers;
    LayerElementPool<CLayerBackgroundElement> backgrounds;
    LayerElementPool<CLayerInstanceElement> instances;
    LayerElementPool<CLayerOldTilemapElement> oldTilemaps;
    LayerElementPool<CLayerSpriteElement> sprites;
    LayerElementPool<CLayerTilemapElement> tilemaps;
    LayerElementPool<CLayerParticleElement> particles;
    LayerElementPool<CLayerTileElement> tiles;
    LayerElementPool<CLayerTileBlock> blocks;
    bool made = false;
};
Pools g_pools;

// Element id counter read by Layer_NextElementId; element ids start at 0 and keep rising across
// rooms.
int32_t g_nextElementId = 0;
// Highest layer id met in room data so far; run-time layer ids are issued above it so they never
// clash with a file layer.
int32_t g_maxFileLayerId = 0;
// Last run-time layer id issued; together with g_maxFileLayerId it decides the next one.
int32_t g_lastRuntimeLayerId = 0;

// Makes sure the pools exist, takes a record and stamps its kind, so that Layer_ReleaseElement can
// later route it back to the same pool.
template <class T>
T* TakeElement(LayerElementPool<T>& pool, LayerElementKind kind)
{
    Layer_InitPools();
    T* e = pool.Take();
    e->m_type = kind;
    return e;
}

// Resets the record to a default-constructed one and stamps the kind again, so a record waiting in
// a pool holds nothing of its last use. The cast relies on the caller's switch having matched the
// kind to T.
template <class T>
void GiveBack(LayerElementPool<T>& pool, CLayerElement* element, LayerElementKind kind)
{
    T* e = static_cast<T*>(element);
    *e = T();
    e->m_type = kind;
    pool.Push(e);
}

// Top byte of a packed colour scaled to 0..1 by 1/255: 0xFF gives 1.0, 0x80 gives about 0.502, 0
// gives 0.
float AlphaOf(uint32_t colour) { return float(colour >> 24) * 0.003921569f; }

// Deletes the script instance and clears the pointer, so a second call does nothing and
// Layer_RoomStart knows to make a new one.
void DestroyScriptInstance()
{
    delete g_LayerScriptInstance;
    g_LayerScriptInstance = nullptr;
}

// A layer's animation clock restarts.  It measures wall-clock time, and a
// reset wall-clock timer would first tick the whole time since start-up: the
// clock therefore starts from now, so that the first step after a room start
// (or after the layer is made) advances animations by one step's time, not
// by the time the game has been running.
void RestartLayerClock(CLayer* layer)
{
    GameTimer_Reset(&layer->m_timer);
    layer->m_timer.last = Clock_Now();
}

// Case-insensitive comparison; a null name never matches, so unnamed layers and elements are
// skipped by name searches.
inline bool NameMatches(const char* name, const char* text) { return name && strcasecmp(name, text) == 0; }

// The caller must already have checked that the element is an instance element.
inline CInstance* InstanceOf(const CLayerElement* element)
{
    return static_cast<const CLayerInstanceElement*>(element)->m_pInstance;
}

// The instance an instance element of the current room may attach to: the
// room's instance of that id, unless destroyed.  A deactivated instance
// still belongs on its layer (a persistent room entered again keeps it
// there).
CInstance* AttachableInstance(int32_t id)
{
    if (id < 0) return nullptr;
    CInstance* inst = InstanceIdMap.Find(id);
    return inst && !inst->i_marked ? inst : nullptr;
}

// Only dynamic layers (made by Layer_CreateAtDepth) are dropped once empty; layers read from the
// file or made by Layer_Create stay even with no elements.
void DropLayerIfEmptyAutomatic(CRoom* room, CLayer* layer)
{
    if (layer->m_dynamic && layer->m_elements.m_Count == 0) Layer_Destroy(room, layer->m_id);
}

}  // namespace

// --- Pools ------------------------------------------------------------------------------------

uint32_t g_LayerTileMask = 0x7FFFFFFFu;
bool g_LayerDrawDepthForced = false;
int32_t g_LayerForcedDepth = 0;
// Made by Layer_RoomStart when absent; destroyed by Layer_RoomEnd and whenever the pools are first
// made or freed.
CInstance* g_LayerScriptInstance = nullptr;
// Index of the room layer functions act on; -1 means the running room (see Layer_GetTargetRoom).
int32_t g_LayerTargetRoom = -1;

void Layer_InitPools()
{
    // Only when the pools are first made: the element takers call this on
    // every take, and a tile mask set by the game must survive them.
    if (g_pools.made) return;
    // The tile mask and the script instance are reset along with the pools, so a fresh pool set
    // starts from the same state.
    g_LayerTileMask = 0x7FFFFFFFu;
    DestroyScriptInstance();
    // Each pool is initialised with its own size; instance and tile pools are given the largest.
    g_pools.layers.Init(32);
    g_pools.backgrounds.Init(32);
    g_pools.instances.Init(256);
    g_pools.oldTilemaps.Init(32);
    g_pools.sprites.Init(64);
    g_pools.tilemaps.Init(32);
    g_pools.particles.Init(32);
    g_pools.tiles.Init(1024);
    g_pools.blocks.Init(32);
    g_pools.made = true;
}

// Frees every record of every pool and clears made, so the next take rebuilds the pools and resets
// the tile mask through Layer_InitPools.
void Layer_FreePools()
{
    g_pools.layers.FreeAll();
    g_pools.backgrounds.FreeAll();
    g_pools.instances.FreeAll();
    g_pools.oldTilemaps.FreeAll();
    g_pools.sprites.FreeAll();
    g_pools.tilemaps.FreeAll();
    g_pools.particles.FreeAll();
    g_pools.tiles.FreeAll();
    g_pools.blocks.FreeAll();
    DestroyScriptInstance();
    g_pools.made = false;
}

// A layer from the pool starts with its animation clock restarted, so a new layer's first step
// does not jump ahead.
CLayer* Layer_PoolTakeLayer()
{
    Layer_InitPools();
    CLayer* layer = g_pools.layers.Take();
    RestartLayerClock(layer);
    return layer;
}

// Each of these takers returns a pooled record stamped with its kind; its id, layer and list links
// are set later by Layer_AddElement or Layer_AppendElement.
CLayerBackgroundElement* Layer_NewBackgroundElement()
{
    return TakeElement(g_pools.backgrounds, LAYER_ELEMENT_BACKGROUND);
}
CLayerInstanceElement* Layer_NewInstanceElement() { return TakeElement(g_pools.instances, LAYER_ELEMENT_INSTANCE); }
CLayerOldTilemapElement* Layer_NewOldTilemapElement()
{
    return TakeElement(g_pools.oldTilemaps, LAYER_ELEMENT_OLD_TILEMAP);
}
CLayerSpriteElement* Layer_NewSpriteElement() { return TakeElement(g_pools.sprites, LAYER_ELEMENT_SPRITE); }
CLayerTilemapElement* Layer_NewTilemapElement() { return TakeElement(g_pools.tilemaps, LAYER_ELEMENT_TILEMAP); }
CLayerParticleElement* Layer_NewParticleSystemElement()
{
    return TakeElement(g_pools.particles, LAYER_ELEMENT_PARTICLE);
}
CLayerTileElement* Layer_NewTileElement() { return TakeElement(g_pools.tiles, LAYER_ELEMENT_TILE); }

// Appends enough blocks for tileCount tiles to whatever blocks the element already has; callers
// that rebuild free the old ones first.
void Layer_AllocTileBlocks(CLayerOldTilemapElement* element, int32_t tileCount)
{
    if (!element || tileCount <= 0) return;
    Layer_InitPools();
    // Rounded up: with block size B, 1 to B tiles take one block and B+1 take two. The sum is done
    // in 64 bits so a count near INT32_MAX cannot overflow.
    const int32_t blocks = int32_t((int64_t(tileCount) + LAYER_TILE_BLOCK_SIZE - 1) / LAYER_TILE_BLOCK_SIZE);
    for (int32_t i = 0; i < blocks; ++i) {
        CLayerTileBlock* block = g_pools.blocks.Take();
        element->m_blocks.Append(block);
    }
}

// Empties the element's block list, resetting each block before it returns to the pool; the tile
// records in m_pTiles are left alone, so the blocks can be rebuilt from them.
void Layer_FreeTileBlocks(CLayerOldTilemapElement* element)
{
    if (!element) return;
    while (CLayerTileBlock* block = element->m_blocks.TakeFirst()) {
        *block = CLayerTileBlock();
        g_pools.blocks.Push(block);
    }
}

// Frees what the element owns for its kind and returns it to its pool. It does not unlink the
// element or remove it from the room's maps; callers do that first.
void Layer_ReleaseElement(CLayerElement* element)
{
    if (!element) return;
    switch (element->m_type) {
    case LAYER_ELEMENT_BACKGROUND:
        MEM_FREE(static_cast<CLayerBackgroundElement*>(element)->m_pBackground);
        GiveBack(g_pools.backgrounds, element, LAYER_ELEMENT_BACKGROUND);
        break;
    case LAYER_ELEMENT_INSTANCE:
        GiveBack(g_pools.instances, element, LAYER_ELEMENT_INSTANCE);
        break;
    case LAYER_ELEMENT_OLD_TILEMAP: {
        auto* t = static_cast<CLayerOldTilemapElement*>(element);
        Layer_FreeTileBlocks(t);
        MEM_FREE(t->m_pTiles);
        GiveBack(g_pools.oldTilemaps, element, LAYER_ELEMENT_OLD_TILEMAP);
        break;
    }
    case LAYER_ELEMENT_SPRITE:
        GiveBack(g_pools.sprites, element, LAYER_ELEMENT_SPRITE);
        break;
    case LAYER_ELEMENT_TILEMAP: {
        auto* t = static_cast<CLayerTilemapElement*>(element);
        // Tilemaps read from the file point into the game data and do not own their cells; only
        // copied cells are freed.
        if (t->m_ownsTiles) MEM_FREE(t->m_pTiles);
        GiveBack(g_pools.tilemaps, element, LAYER_ELEMENT_TILEMAP);
        break;
    }
    case LAYER_ELEMENT_PARTICLE:
        GiveBack(g_pools.particles, element, LAYER_ELEMENT_PARTICLE);
        break;
    case LAYER_ELEMENT_TILE:
        GiveBack(g_pools.tiles, element, LAYER_ELEMENT_TILE);
        break;
    default:
        break;  // not a pooled record
    }
}

// Releases every element and then the layer itself, without unlinking the layer from its room or
// running Destroy events; callers unlink first or, as Layer_FreeAll does, reset the room's list
// afterwards.
void Layer_ReleaseLayer(CLayer* layer)
{
    if (!layer) return;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e;) {
        // The next link is read before the release, because releasing resets the record and clears
        // its links.
        CLayerElement* next = e->m_pNext;
        Layer_ReleaseElement(e);
        e = next;
    }
    // Names read from the file point into the game data and are never freed here.
    if (layer->m_ownsName) MEM_FREE(const_cast<char*>(layer->m_pName));
    *layer = CLayer();
    g_pools.layers.Push(layer);
}

// How many records each element pool has made, by kind; layers and tile blocks have their own
// counters below, and any other kind gives 0.
int32_t Layer_PoolMadeCount(LayerElementKind kind)
{
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return g_pools.backgrounds.m_Made;
    case LAYER_ELEMENT_INSTANCE: return g_pools.instances.m_Made;
    case LAYER_ELEMENT_OLD_TILEMAP: return g_pools.oldTilemaps.m_Made;
    case LAYER_ELEMENT_SPRITE: return g_pools.sprites.m_Made;
    case LAYER_ELEMENT_TILEMAP: return g_pools.tilemaps.m_Made;
    case LAYER_ELEMENT_PARTICLE: return g_pools.particles.m_Made;
    case LAYER_ELEMENT_TILE: return g_pools.tiles.m_Made;
    default: return 0;
    }
}

int32_t Layer_PoolLayersMade() { return g_pools.layers.m_Made; }
int32_t Layer_PoolTileBlocksMade() { return g_pools.blocks.m_Made; }

// --- Ids -------------------------------------------------------------------------------------

int32_t Layer_NextElementId() { return g_nextElementId++; }

// Lets the loader set the file id floor directly; Room_LoadLayers also raises it as it reads.
void Layer_SetMaxFileLayerId(int32_t id) { g_maxFileLayerId = id; }
int32_t Layer_GetMaxFileLayerId() { return g_maxFileLayerId; }

// The next id is one above the larger of the last run-time id and the file floor. Example: file
// maximum 12 and nothing issued gives 13, then 14; if a later room raises the floor to 20, the
// next is 21.
int32_t Layer_NextRuntimeLayerId()
{
    int32_t base = g_lastRuntimeLayerId > g_maxFileLayerId ? g_lastRuntimeLayerId : g_maxFileLayerId;
    g_lastRuntimeLayerId = base + 1;
    return g_lastRuntimeLayerId;
}

// --- Layers of a room ---------------------------------------------------------------------------

CRoom* Layer_GetTargetRoom()
{
    // A target room index is honoured only while it names an existing room; otherwise the running
    // room is used.
    if (g_LayerTargetRoom != -1) {
        if (CRoom* room = Room_Get(g_LayerTargetRoom)) return room;
    }
    return Run_Room;
}

// Looked up through the room's id map, not by walking the list.
CLayer* Layer_FindById(CRoom* room, int32_t id) { return room ? room->m_LayerLookup.Find(id) : nullptr; }

// Returns the first layer in list order at that depth; with automaticOnly, layers that are not
// dynamic are skipped even at the right depth.
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool automaticOnly)
{
    if (!room) return nullptr;
    for (CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
        if (l->m_depth == depth && (!automaticOnly || l->m_dynamic)) return l;
    return nullptr;
}

// First layer in depth order whose name matches, ignoring case.
CLayer* Layer_FindByName(CRoom* room, const char* name)
{
    if (!room || !name) return nullptr;
    for (CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
        if (NameMatches(l->m_pName, name)) return l;
    return nullptr;
}

int32_t Layer_Count(CRoom* room) { return room ? room->m_Layers.m_Count : 0; }

// Zero-based position in depth order; an index past the end gives null.
CLayer* Layer_GetNth(CRoom* room, int32_t n)
{
    if (!room || n < 0) return nullptr;
    CLayer* l = room->m_Layers.m_pFirst;
    while (l && n-- > 0) l = l->m_pNext;
    return l;
}

// Returns -1 when no layer has the id.
int32_t Layer_GetDepthById(CRoom* room, int32_t id)
{
    CLayer* layer = Layer_FindById(room, id);
    return layer ? layer->m_depth : -1;
}

// Checks that depths never fall along the list. On failure *depth gets the first out-of-order
// depth (depths 10, 20, 15 give false and 15); on success it gets the last depth, or 0 for a room
// without layers.
bool Layer_CheckOrder(CRoom* room, int32_t* depth)
{
    int32_t last = 0;
    const CLayer* previous = nullptr;
    for (const CLayer* l = room ? room->m_Layers.m_pFirst : nullptr; l; previous = l, l = l->m_pNext) {
        if (previous && l->m_depth < previous->m_depth) {
            if (depth) *depth = l->m_depth;
            return false;
        }
        last = l->m_depth;
    }
    if (depth) *depth = last;
    return true;
}

// The new layer goes after every layer of equal or smaller depth, so it ends last among equals:
// inserting depth 20 into 10, 20, 20, 30 puts it just before 30. With no larger depth,
// InsertBefore gets null.
void Layer_InsertByDepth(CRoom* room, CLayer* layer)
{
    if (!room || !layer) return;
    CLayer* before = room->m_Layers.m_pFirst;
    while (before && before->m_depth <= layer->m_depth) before = before->m_pNext;
    room->m_Layers.InsertBefore(layer, before);
    room->m_LayerLookup.Insert(layer->m_id, layer);
}

// The layer gets a fresh run-time id and an owned copy of the name; it is not dynamic, so emptying
// it never drops it.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    if (!room) return nullptr;
    CLayer* layer = Layer_PoolTakeLayer();
    layer->m_id = Layer_NextRuntimeLayerId();
    layer->m_depth = depth;
    if (name) {
        layer->m_pName = String_Duplicate(name);
        layer->m_ownsName = true;
    }
    Layer_InsertByDepth(room, layer);
    return layer;
}

// Unnamed and dynamic: such layers are the ones Layer_AddInstance reuses by depth, Layer_SetDepth
// may merge, and removals drop once empty.
CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth)
{
    CLayer* layer = Layer_Create(room, depth, nullptr);
    if (layer) layer->m_dynamic = true;
    return layer;
}

void Layer_Destroy(CRoom* room, int32_t layerId)
{
    CLayer* layer = Layer_FindById(room, layerId);
    if (!layer) return;
    // Out of the room first: the Destroy events of the instances released
    // below run game code, which must not find the layer half released.
    room->m_LayerLookup.Remove(layer->m_id);
    room->m_Layers.Unlink(layer);
    while (CLayerElement* e = layer->m_elements.m_pFirst) Layer_FreeElement(room, layer, e, true);
    Layer_ReleaseLayer(layer);
}

// Releases every layer and element record and resets the room's list, maps and cache wholesale; no
// element is freed through Layer_FreeElement, so no Destroy event runs.
void Layer_FreeAll(CRoom* room)
{
    if (!room) return;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer;) {
        CLayer* next = layer->m_pNext;
        Layer_ReleaseLayer(layer);
        layer = next;
    }
    room->m_Layers.m_pFirst = room->m_Layers.m_pLast = nullptr;
    room->m_Layers.m_Count = 0;
    room->m_LayerLookup.Clear();
    room->m_ElementLookup.Clear();
    // The cache would otherwise point at a record now back in its pool.
    room->m_pElementCache = nullptr;
}

namespace {

// Appends the layer's elements, in order, to `into` and releases the layer,
// which is already out of the room's list.
void MergeInto(CRoom* room, CLayer* layer, CLayer* into)
{
    while (CLayerElement* e = layer->m_elements.TakeFirst()) {
        e->m_pLayer = into;
        if (e->m_type == LAYER_ELEMENT_INSTANCE) {
            // The instance's layer id follows the element, so lookups through i_layer find the
            // layer it now sits on; element ids and the element map stay valid because elements
            // move rather than being released.
            if (CInstance* inst = InstanceOf(e)) inst->i_layer = into->m_id;
        }
        into->m_elements.Append(e);
    }
    // The merged layer's id is dropped from the map before its record goes back to the pool.
    room->m_LayerLookup.Remove(layer->m_id);
    Layer_ReleaseLayer(layer);
}

}  // namespace

// Moves the layer within the room's list so depths stay ascending. Moving to a smaller depth puts
// it first among equals; moving to a larger one puts it last among equals, or, with merge set and
// both layers dynamic, pours its elements into the first equal-depth layer and releases it, so the
// caller's pointer must not be used afterwards. Example: A 10, B 20, C 30, B set to 30 with both
// dynamic and merge: C gets B's elements.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (!room || !layer || layer->m_depth == depth) return;
    const int32_t old = layer->m_depth;
    layer->m_depth = depth;
    LayerList<CLayer>& list = room->m_Layers;
    if (depth < old) {
        // Before the layers of equal depth: right after the last one of
        // smaller depth.
        CLayer* after = layer->m_pPrev;
        while (after && after->m_depth >= depth) after = after->m_pPrev;
        // Already right after the last smaller layer: nothing to move.
        if (after && after->m_pNext == layer) return;
        list.Unlink(layer);
        list.InsertBefore(layer, after ? after->m_pNext : list.m_pFirst);
        return;
    }
    // Walks forward to the first layer of greater depth; merging is only tried here, on layers the
    // moved one passes while its depth grows.
    for (CLayer* at = layer->m_pNext; at; at = at->m_pNext) {
        if (depth < at->m_depth) {
            if (layer->m_pNext != at) {
                list.Unlink(layer);
                list.InsertBefore(layer, at);
            }
            return;
        }
        if (merge && depth == at->m_depth && at->m_dynamic && layer->m_dynamic) {
            list.Unlink(layer);
            MergeInto(room, layer, at);
            return;
        }
    }
    // No larger depth follows, so the layer belongs at the end.
    if (list.m_pLast != layer) {
        list.Unlink(layer);
        list.Append(layer);
    }
}

// An unknown id finds no layer, and Layer_SetDepth then does nothing.
void Layer_SetDepthById(CRoom* room, int32_t layerId, int32_t depth, bool merge)
{
    Layer_SetDepth(room, Layer_FindById(room, layerId), depth, merge);
}

// --- Elements ----------------------------------------------------------------------------------------

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool setUpNow)
{
    // A fresh element id is issued on every add, so the element gets a new id even if it had one;
    // -1 reports a null argument.
    if (!room || !layer || !element) return -1;
    element->m_id = Layer_NextElementId();
    Layer_AppendElement(room, layer, element);
    if (setUpNow) Layer_InitElement(room, layer, element);
    return element->m_id;
}

// Links the element into the layer and the room's element map under the id it already has;
// Layer_CopyRoomLayers uses this to keep source ids.
void Layer_AppendElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!room || !layer || !element) return;
    element->m_pLayer = layer;
    layer->m_elements.Append(element);
    room->m_ElementLookup.Insert(element->m_id, element);
}

// With automaticOnly a dynamic layer at that depth is reused or made; otherwise an existing layer
// of any kind at that depth is required. On -1 the element was not added and stays the caller's to
// release.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool setUpNow,
                                bool automaticOnly)
{
    if (!room || !element) return -1;
    CLayer* layer = Layer_FindByDepth(room, depth, automaticOnly);
    if (!layer && automaticOnly) layer = Layer_CreateAtDepth(room, depth);
    if (!layer) return -1;
    return Layer_AddElement(room, layer, element, setUpNow);
}

// The cached element is checked before the map, and every hit becomes the new cache entry;
// layerOut is cleared first so a miss leaves it null.
CLayerElement* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut)
{
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    CLayerElement* e = room->m_pElementCache && room->m_pElementCache->m_id == id ? room->m_pElementCache
                                                                                  : room->m_ElementLookup.Find(id);
    if (!e) return nullptr;
    room->m_pElementCache = e;
    if (layerOut) *layerOut = e->m_pLayer;
    return e;
}

// Searches layers in depth order and returns the first element whose name matches in the first
// layer that has one.
CLayerElement* Layer_FindElementByName(CRoom* room, const char* name, CLayer** layerOut)
{
    if (layerOut) *layerOut = nullptr;
    if (!room || !name) return nullptr;
    for (CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext) {
        if (CLayerElement* e = Layer_FindElementInLayerByName(l, name)) {
            if (layerOut) *layerOut = l;
            return e;
        }
    }
    return nullptr;
}

CLayerElement* Layer_FindElementInLayerByName(CLayer* layer, const char* name)
{
    if (!layer || !name) return nullptr;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
        if (NameMatches(e->m_pName, name)) return e;
    return nullptr;
}

// A linear scan of one layer, independent of the room's map and cache.
CLayerElement* Layer_FindElementInLayerById(CLayer* layer, int32_t id)
{
    if (!layer) return nullptr;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
        if (e->m_id == id) return e;
    return nullptr;
}

// Moves an element between layers without touching the element map, since its id does not change.
// An instance element's instance is marked as on the new layer; the old layer is not dropped even
// if left empty.
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* layer)
{
    if (!room || !element || !layer || element->m_pLayer == layer) return;
    if (element->m_pLayer) element->m_pLayer->m_elements.Unlink(element);
    if (element->m_type == LAYER_ELEMENT_INSTANCE) {
        if (CInstance* inst = InstanceOf(element)) {
            inst->i_layer = layer->m_id;
            inst->i_onlayer = true;
        }
    }
    element->m_pLayer = layer;
    layer->m_elements.Append(element);
}

void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance)
{
    if (!room || !layer || !element) return;
    room->m_ElementLookup.Remove(element->m_id);
    if (room->m_pElementCache == element) room->m_pElementCache = nullptr;
    // Run-time data goes first: an instance element's instance is marked as off any layer and an
    // old tilemap's blocks are freed before the record is released.
    Layer_ResetElementRuntime(element);
    // Only an instance id names something to destroy, and only in the room
    // being played: an element holds the id of one instance, so self, other,
    // all or an object index destroy nothing, and releasing a layer of a
    // room's resource leaves the instances of the running room alone.
    CInstance* doomed = nullptr;
    if (destroyInstance && element->m_type == LAYER_ELEMENT_INSTANCE && room == Run_Room) {
        const int32_t id = static_cast<CLayerInstanceElement*>(element)->m_instanceID;
        if (id > 99999) {
            CInstance* inst = InstanceIdMap.Find(id);
            // Only a live instance found under the id is destroyed.
            if (inst && inst->IsLive()) doomed = inst;
        }
    }
    layer->m_elements.Unlink(element);
    Layer_ReleaseElement(element);
    // The Destroy event runs once the element is gone, so that game code in
    // it sees the layer without it.
    if (doomed) Command_DestroyInstance(doomed);
}

void Layer_RemoveElement(CRoom* room, int32_t id, bool dropEmptyAutomaticLayer, bool destroyInstance)
{
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_FindElementById(room, id, &layer);
    if (!element || !layer) return;
    const int32_t layerId = layer->m_id;
    Layer_FreeElement(room, layer, element, destroyInstance);
    if (!dropEmptyAutomaticLayer) return;
    // Looked up again: a Destroy event run by the release may have destroyed
    // the layer meanwhile.
    if (CLayer* still = Layer_FindById(room, layerId)) DropLayerIfEmptyAutomatic(room, still);
}

namespace {

void InitInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    CInstance* inst = AttachableInstance(element->m_instanceID);
    if (!inst) return;
    // An instance already on a layer is taken off the element holding it, so one instance is never
    // held by two elements.
    if (inst->i_onlayer && inst->i_layer != -1) {
        // The instance leaves the element that holds it now.
        for (CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext) {
            if (l->m_id != inst->i_layer) continue;
            for (CLayerElement* e = l->m_elements.m_pFirst; e; e = e->m_pNext) {
                // The element being set up and elements holding other instances are passed over.
                if (e == element || e->m_type != LAYER_ELEMENT_INSTANCE || InstanceOf(e) != inst) continue;
                room->m_ElementLookup.Remove(e->m_id);
                if (room->m_pElementCache == e) room->m_pElementCache = nullptr;
                l->m_elements.Unlink(e);
                Layer_ReleaseElement(e);
                break;
            }
            // Only the layer whose id the instance records is searched, and at most one element is
            // removed from it.
            break;
        }
    }
    // The instance now records this layer and the element counts as set up, so a later
    // Layer_InitElement skips it.
    element->m_pInstance = inst;
    inst->i_layer = layer->m_id;
    inst->i_onlayer = true;
    element->m_bRuntimeDataInitialised = true;
}

// Rebuilds the run-time tile blocks from the element's tile records: old blocks are freed, enough
// blocks are taken, and record i lands in slot i % B of the current block, moving to the next
// block when one fills. Example: B+1 records fill the first block and put one tile in the second.
void InitOldTilemapElement(CLayerOldTilemapElement* element)
{
    Layer_FreeTileBlocks(element);
    // Without tile records the count is 0, whatever m_tileCount says, and no blocks are taken.
    const int32_t count = element->m_pTiles ? element->m_tileCount : 0;
    Layer_AllocTileBlocks(element, count);
    CLayerTileBlock* block = element->m_blocks.m_pFirst;
    for (int32_t i = 0; i < count && block; ++i) {
        CRoomTileRecord r;
        // The record is copied out of the byte buffer rather than read through a cast, since the
        // buffer gives no alignment for the struct.
        memcpy(&r, element->m_pTiles + size_t(i) * ROOM_TILE_RECORD_SIZE, sizeof r);
        block->m_tiles[i % LAYER_TILE_BLOCK_SIZE] = RoomTile_FromRecord(r);
        ++block->m_used;
        if (block->m_used == LAYER_TILE_BLOCK_SIZE) block = block->m_pNext;
    }
    element->m_bRuntimeDataInitialised = true;
}

}  // namespace

// Elements already set up are left alone; kinds with no run-time data are simply marked as set up.
void Layer_InitElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!room || !layer || !element || element->m_bRuntimeDataInitialised) return;
    switch (element->m_type) {
    case LAYER_ELEMENT_INSTANCE:
        InitInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
        break;
    case LAYER_ELEMENT_OLD_TILEMAP:
        InitOldTilemapElement(static_cast<CLayerOldTilemapElement*>(element));
        break;
    default:
        element->m_bRuntimeDataInitialised = true;
        break;
    }
}

void Layer_ResetInstanceElement(CLayerInstanceElement* element)
{
    if (!element) return;
    // The instance the element holds, not whatever instance has its id now:
    // an element that never attached (or of another room) must not pull a
    // live instance off the layer it is on.
    if (CInstance* inst = element->m_pInstance) {
        inst->i_onlayer = false;
        inst->i_layer = -1;
    }
    element->m_pInstance = nullptr;
}

// Undoes Layer_InitElement: tile blocks are freed while the tile records stay, and an instance
// element lets go of its instance; clearing the flag lets the next Layer_InitElement build them
// again.
void Layer_ResetElementRuntime(CLayerElement* element)
{
    if (!element) return;
    if (element->m_type == LAYER_ELEMENT_OLD_TILEMAP)
        Layer_FreeTileBlocks(static_cast<CLayerOldTilemapElement*>(element));
    else if (element->m_type == LAYER_ELEMENT_INSTANCE)
        Layer_ResetInstanceElement(static_cast<CLayerInstanceElement*>(element));
    element->m_bRuntimeDataInitialised = false;
}

// --- Instances on layers -------------------------------------------------------------------------

void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance)
{
    // An instance already on a layer is left where it is. The element is marked as set up because
    // it holds the instance directly, so no search for a previous holder is needed.
    if (!room || !layer || !instance || instance->i_onlayer) return;
    CLayerInstanceElement* e = Layer_NewInstanceElement();
    e->m_instanceID = instance->i_id;
    e->m_pInstance = instance;
    e->m_bRuntimeDataInitialised = true;
    instance->i_layer = layer->m_id;
    instance->i_onlayer = true;
    Layer_AddElement(room, layer, e);
}

void Layer_AddInstance(CRoom* room, CInstance* instance)
{
    // Nothing is done outside layer mode. An instance without a layer goes onto a dynamic layer at
    // its depth truncated toward zero (depth 100.7 gives 100), made if none exists; an instance
    // naming a layer id needs that layer to exist, or it stays off every layer.
    if (!g_LayerMode || !room || !instance || instance->i_onlayer) return;
    CLayer* layer;
    if (instance->i_layer == -1) {
        int32_t depth = Real_TruncInt32(double(instance->i_depth));  // no undefined cast for huge depths
        layer = Layer_FindByDepth(room, depth, true);
        if (!layer) layer = Layer_CreateAtDepth(room, depth);
    } else {
        layer = Layer_FindById(room, instance->i_layer);
        if (!layer) return;
    }
    Layer_AddInstanceElement(room, layer, instance);
}

namespace {

// Takes one instance element out of its layer and the room's map, and
// releases it.
void DropInstanceElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    room->m_ElementLookup.Remove(element->m_id);
    if (room->m_pElementCache == element) room->m_pElementCache = nullptr;
    layer->m_elements.Unlink(element);
    Layer_ReleaseElement(element);
}

}  // namespace

// Finds the element by the instance pointer it holds. The loop returns right after the drop, since
// the released element's links and possibly the layer itself are gone.
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !instance->i_onlayer) return;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE || InstanceOf(e) != instance) continue;
        DropInstanceElement(room, layer, e);
        // The instance's own fields are cleared here; Layer_RemoveInstanceElementById leaves them
        // unchanged.
        instance->i_onlayer = false;
        instance->i_layer = -1;
        DropLayerIfEmptyAutomatic(room, layer);
        return;
    }
}

void Layer_RemoveInstanceElementById(CRoom* room, CLayer* layer, int32_t instanceId)
{
    // Matches on the stored id, so it also removes an element that never attached to its instance.
    if (!room || !layer || instanceId == -1) return;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE || static_cast<CLayerInstanceElement*>(e)->m_instanceID != instanceId)
            continue;
        DropInstanceElement(room, layer, e);
        DropLayerIfEmptyAutomatic(room, layer);
        return;
    }
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !instance->i_onlayer) return;
    // When the recorded layer no longer exists, the instance is still marked as off any layer, so
    // it does not keep claiming one.
    if (CLayer* layer = Layer_FindById(room, instance->i_layer)) {
        Layer_RemoveInstanceElement(room, layer, instance);
    } else {
        instance->i_onlayer = false;
        instance->i_layer = -1;
    }
}

void Layer_MoveInstanceToDepth(CRoom* room, CInstance* instance)
{
    // Only instances already on a layer move; their depth is truncated as in Layer_AddInstance.
    if (!room || !instance || !instance->i_onlayer) return;
    CLayer* layer = Layer_FindById(room, instance->i_layer);
    if (!layer) return;
    int32_t depth = Real_TruncInt32(double(instance->i_depth));
    if (depth == layer->m_depth) return;
    // A shared layer stays put: the instance leaves it and is added again on a dynamic layer at
    // the new depth.
    if (layer->m_elements.m_Count > 1) {
        Layer_RemoveInstanceElement(room, layer, instance);
        instance->i_layer = -1;
        Layer_AddInstance(room, instance);
        return;
    }
    // The instance alone on its layer moves the whole layer instead, merging it into an
    // equal-depth layer when both are dynamic.
    CLayerElement* only = layer->m_elements.m_pFirst;
    if (only && only->m_type == LAYER_ELEMENT_INSTANCE && InstanceOf(only) == instance)
        Layer_SetDepth(room, layer, depth, true);
}

// Searches by stored instance id in depth order, so it also finds elements that have not attached
// yet; -1 when none holds the id.
int32_t Layer_FindInstanceLayerId(CRoom* room, int32_t instanceId)
{
    if (!room) return -1;
    for (CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
        for (CLayerElement* e = l->m_elements.m_pFirst; e; e = e->m_pNext)
            if (e->m_type == LAYER_ELEMENT_INSTANCE &&
                static_cast<CLayerInstanceElement*>(e)->m_instanceID == instanceId)
                return l->m_id;
    return -1;
}

CInstance* Layer_GetScriptInstance() { return g_LayerScriptInstance; }

// --- Room start, room end and animation ------------------------------------------------------------

void Layer_RoomStart(CRoom* room)
{
    // In order: clocks restart, every element is set up (instance elements read from the room
    // attach to their instances here), then every instance of the room still off a layer is placed
    // by Layer_AddInstance, and last the script instance is made if absent.
    if (!g_LayerMode || !room) return;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext) {
        RestartLayerClock(layer);
        for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
            // The next element is read after the set-up: attaching an
            // instance releases the element that held it before, which may
            // be the next one.
            Layer_InitElement(room, layer, e);
        }
    }
    // Every instance of the room, active or deactivated, in the id map's
    // order; instances of other rooms that the map may still hold are not
    // put on this room's layers.
    for (InstanceIdNode* bucket : InstanceIdMap.m_buckets) {
        for (InstanceIdNode* n = bucket; n; n = n->next) {
            CInstance* inst = n->instance;
            // Instances already placed by their file elements have i_onlayer set, so
            // Layer_AddInstance skips them.
            if (inst && (inst->i_room_list == &room->m_Active || inst->i_room_list == &room->m_Deactive))
                Layer_AddInstance(room, inst);
        }
    }
    // Made once and kept across steps until Layer_RoomEnd or a pool reset destroys it.
    if (!g_LayerScriptInstance) g_LayerScriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void Layer_RoomEnd(CRoom* room)
{
    // Every element's run-time data is torn down while the layers and elements themselves stay in
    // the room; the script instance is destroyed even when no room is given.
    if (room) {
        for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
            for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) Layer_ResetElementRuntime(e);
    }
    DestroyScriptInstance();
}

// Once per step each layer ticks its clock, scrolls by its speeds and advances the frames of its
// backgrounds, sprites and tilemaps.
void Layer_Animate(CRoom* room)
{
    if (!g_LayerMode || !room) return;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext) {
        GameTimer_Tick(&layer->m_timer);
        const double fps = GameTimer_GetFPS(&layer->m_timer);
        layer->m_xoffset += layer->m_hspeed;
        layer->m_yoffset += layer->m_vspeed;
        // Speed type 1 counts frames per step: speed 0.5 adds 0.5 each step. Any other type counts
        // frames per second of the layer's clock: speed 10 at 60 fps adds about 0.1667. At 0 fps
        // the time-based index stays.
        auto advance = [fps](float& index, float speed, int32_t speedType) {
            if (speedType == 1)
                index += speed;
            else if (fps != 0.0)
                index = float(double(index) + double(speed) / fps);
        };
        for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
            switch (e->m_type) {
            case LAYER_ELEMENT_BACKGROUND:
                if (CLayerBackgroundData* b = static_cast<CLayerBackgroundElement*>(e)->m_pBackground)
                    advance(b->imageIndex, b->imageSpeed, b->speedType);
                break;
            case LAYER_ELEMENT_SPRITE: {
                auto* s = static_cast<CLayerSpriteElement*>(e);
                advance(s->m_imageIndex, s->m_imageSpeed, s->m_speedType);
                break;
            }
            case LAYER_ELEMENT_TILEMAP: {
                auto* map = static_cast<CLayerTilemapElement*>(e);
                const CBackground* tileset = Background_Get(map->m_backgroundIndex);
                // A tile set without frames or frame length has no animation
                // (and nothing to divide by): the frame stays.
                if (!tileset || tileset->m_framesPerTile <= 0 || tileset->m_frameLength <= 0) break;
                // The frame comes from the layer clock's total time: total 250000 with frame
                // length 100000 and 4 frames gives 2 % 4 = 2.
                map->m_animationFrame =
                    int32_t((layer->m_timer.total / tileset->m_frameLength) % int64_t(tileset->m_framesPerTile));
                break;
            }
            default:
                break;
            }
        }
    }
}

// --- Reading -----------------------------------------------------------------------------------

namespace {

// Reports the damaged record's offset and returns false, so callers can return its result
// directly.
bool LayerFail(const char* what, size_t at)
{
    gMainConsole->Output("The layer record at offset %zu is damaged: %s\n", at, what);
    return false;
}

// Reads the elements of one layer record at `at` into the layer.
bool ReadLayerElements(CRoom* room, CLayer* layer, GameDataReader& r, size_t at, int32_t type)
{
    // A background layer yields one element, an instances layer one element per id, an assets
    // layer its tiles then its sprites, a tilemap layer one element; any other type yields none.
    switch (type) {
    case LAYER_TYPE_BACKGROUND: {
        // The background fields reach up to offset 72, so 76 bytes from the record start must be
        // in the file.
        if (!r.Has(at, 76)) return LayerFail("its background lies outside the file", at);
        CLayerBackgroundElement* e = Layer_NewBackgroundElement();
        auto* b = static_cast<CLayerBackgroundData*>(MEM_ALLOC(sizeof(CLayerBackgroundData), true));
        *b = CLayerBackgroundData{};
        b->visible = r.U32(at + 36) != 0;
        b->foreground = r.U32(at + 40) != 0;
        b->spriteIndex = r.I32(at + 44);
        b->htiled = r.U32(at + 48) != 0;
        b->vtiled = r.U32(at + 52) != 0;
        // A stretched background is scaled to fill the room: a 1024-wide room and a 256-wide
        // sprite give xscale 4. Zero sprite sizes leave the scale alone rather than divide by
        // zero.
        bool stretch = r.U32(at + 56) != 0;
        uint32_t colour = r.U32(at + 60);
        b->blend = colour & 0xFFFFFFu;
        b->alpha = AlphaOf(colour);
        b->imageIndex = r.F32(at + 64);
        b->imageSpeed = r.F32(at + 68);
        b->speedType = r.I32(at + 72);
        if (stretch) {
            if (const CSprite* s = Sprite_Get(b->spriteIndex)) {
                if (s->m_width > 0) b->xscale = float(room->m_width) / float(s->m_width);
                if (s->m_height > 0) b->yscale = float(room->m_height) / float(s->m_height);
            }
        }
        e->m_pBackground = b;
        // The element shares the layer's name pointer and does not own it.
        e->m_pName = layer->m_pName;
        Layer_AddElement(room, layer, e);
        return true;
    }
    case LAYER_TYPE_INSTANCES: {
        uint32_t n = r.U32(at + 36);
        // The ids follow at offset 40, four bytes each; comparing n with the remaining bytes
        // divided by 4 avoids overflowing n * 4. r.ok catches a failed read of the count.
        if (!r.ok || n > (r.data.size - at - 40) / 4) return LayerFail("its instance ids lie outside the file", at);
        for (uint32_t i = 0; i < n; ++i) {
            CLayerInstanceElement* e = Layer_NewInstanceElement();
            // Only the id is recorded; attaching to the instance waits for Layer_InitElement.
            e->m_instanceID = r.I32(at + 40 + 4 * size_t(i));
            Layer_AddElement(room, layer, e);
        }
        return true;
    }
    case LAYER_TYPE_ASSETS: {
        // Each asset list holds a count followed by one record offset per entry, read through
        // r.List.
        uint32_t tilesAt = r.U32(at + 36), spritesAt = r.U32(at + 40);
        uint32_t tiles = 0, sprites = 0;
        if (!r.ok || !r.List(tilesAt, &tiles) || !r.List(spritesAt, &sprites))
            return LayerFail("its asset lists lie outside the file", at);
        // Every record is checked before any element is made.
        for (uint32_t i = 0; i < tiles; ++i)
            if (!r.Has(r.U32(tilesAt + 4 + 4 * size_t(i)), ROOM_TILE_RECORD_SIZE))
                return LayerFail("a tile record lies outside the file", at);
        for (uint32_t i = 0; i < sprites; ++i) {
            uint32_t s = r.U32(spritesAt + 4 + 4 * size_t(i));
            // A sprite record needs 44 readable bytes, and its name text must lie in the file as
            // well.
            bool textOk = r.Has(s, 44);
            if (textOk) GameData_TextAt(r.data, r.U32(s), &textOk);
            if (!textOk) return LayerFail("a sprite record lies outside the file", at);
        }
        for (uint32_t i = 0; i < tiles; ++i) {
            size_t t = r.U32(tilesAt + 4 + 4 * size_t(i));
            CLayerTileElement* e = Layer_NewTileElement();
            e->m_visible = true;
            e->m_index = r.I32(t + 8);
            e->m_x = float(r.I32(t + 0));
            e->m_y = float(r.I32(t + 4));
            e->m_xo = r.I32(t + 12);
            e->m_yo = r.I32(t + 16);
            e->m_w = r.I32(t + 20);
            e->m_h = r.I32(t + 24);
            e->m_xscale = r.F32(t + 36);
            e->m_yscale = r.F32(t + 40);
            uint32_t colour = r.U32(t + 44);
            e->m_blend = colour & 0xFFFFFFu;
            e->m_alpha = AlphaOf(colour);
            Layer_AddElement(room, layer, e);
        }
        for (uint32_t i = 0; i < sprites; ++i) {
            size_t s = r.U32(spritesAt + 4 + 4 * size_t(i));
            // The name was checked in the pass above, so the flag is not looked at here.
            bool textOk;
            CLayerSpriteElement* e = Layer_NewSpriteElement();
            e->m_pName = GameData_TextAt(r.data, r.U32(s), &textOk);
            e->m_spriteIndex = r.I32(s + 4);
            e->m_x = float(r.I32(s + 8));
            e->m_y = float(r.I32(s + 12));
            e->m_xscale = r.F32(s + 16);
            e->m_yscale = r.F32(s + 20);
            uint32_t colour = r.U32(s + 24);
            e->m_blend = colour & 0xFFFFFFu;
            e->m_alpha = AlphaOf(colour);
            e->m_imageSpeed = r.F32(s + 28);
            e->m_speedType = r.I32(s + 32);
            e->m_imageIndex = r.F32(s + 36);
            e->m_angle = r.F32(s + 40);
            Layer_AddElement(room, layer, e);
        }
        // A read that fails while the elements are filled turns r.ok false, which is returned
        // without a message.
        return r.ok;
    }
    case LAYER_TYPE_TILEMAP: {
        // The tilemap header is 48 bytes; the cells follow it, four bytes each.
        if (!r.Has(at, 48)) return LayerFail("its tilemap lies outside the file", at);
        int32_t w = r.I32(at + 40), h = r.I32(at + 44);
        // Zero or negative sizes give zero cells, and negative ones are rejected below. The
        // division in the check avoids overflow: 10 by 5 cells need 200 bytes after the header.
        uint64_t cells = w > 0 && h > 0 ? uint64_t(w) * uint64_t(h) : 0;
        if (w < 0 || h < 0 || cells > (r.data.size - at - 48) / 4)
            return LayerFail("its cells lie outside the file", at);
        CLayerTilemapElement* e = Layer_NewTilemapElement();
        e->m_backgroundIndex = r.I32(at + 36);
        e->m_mapWidth = w;
        e->m_mapHeight = h;
        // The cells stay in the game data (never written through here).
        e->m_pTiles = cells > 0 ? reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(r.data.base) + at + 48) : nullptr;
        // The cells belong to the game data, so Layer_ReleaseElement must not free them.
        e->m_ownsTiles = false;
        e->m_pName = layer->m_pName;
        Layer_AddElement(room, layer, e);
        return true;
    }
    default:
        return true;  // a layer with no elements
    }
}

}  // namespace

bool Room_LoadLayers(CRoom* room, const GameDataSpan& data, uint32_t listOffset)
{
    // A zero list offset means a room without layers, which counts as success.
    if (!room || listOffset == 0) return true;
    Layer_InitPools();
    GameDataReader r{data};
    uint32_t count = 0;
    if (!r.List(listOffset, &count)) return LayerFail("the layer list lies outside the file", listOffset);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = r.U32(listOffset + 4 + 4 * size_t(i));
        // Every layer header field up to offset 32 must lie within 36 bytes of the record start.
        if (!r.Has(at, 36)) return LayerFail("it lies outside the file", at);
        bool textOk;
        const char* name = GameData_TextAt(data, r.U32(at), &textOk);
        if (!textOk) return LayerFail("its name lies outside the file", at);
        CLayer* layer = Layer_PoolTakeLayer();
        // The name points into the game data and is not owned.
        layer->m_pName = name;
        layer->m_ownsName = false;
        layer->m_id = r.I32(at + 4);
        int32_t type = r.I32(at + 8);
        layer->m_depth = r.I32(at + 12);
        layer->m_xoffset = r.F32(at + 16);
        layer->m_yoffset = r.F32(at + 20);
        layer->m_hspeed = r.F32(at + 24);
        layer->m_vspeed = r.F32(at + 28);
        layer->m_visible = r.U32(at + 32) != 0;
        // The layer joins the room first, so that a damaged element part
        // leaves nothing behind that the room does not release.
        Layer_InsertByDepth(room, layer);
        // The floor only rises, so across every room read it holds the largest file layer id, and
        // run-time ids stay above it.
        if (layer->m_id > g_maxFileLayerId) g_maxFileLayerId = layer->m_id;
        if (!ReadLayerElements(room, layer, r, at, type)) return false;
    }
    return true;
}

// --- Copying -----------------------------------------------------------------------------------

namespace {

// Makes a detached copy of one element. Background data, old tile records and blocks, and tilemap
// cells are duplicated; instance and particle elements copy only their ids; sprites and tiles copy
// the whole record. Returns null for a background without data, an old tilemap with neither
// records nor blocks, and unknown kinds, and the caller skips those.
CLayerElement* CopyElement(const CLayerElement* source)
{
    CLayerElement* copy = nullptr;
    switch (source->m_type) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* s = static_cast<const CLayerBackgroundElement*>(source);
        if (!s->m_pBackground) return nullptr;
        CLayerBackgroundElement* e = Layer_NewBackgroundElement();
        e->m_pBackground = static_cast<CLayerBackgroundData*>(MEM_ALLOC(sizeof(CLayerBackgroundData), false));
        *e->m_pBackground = *s->m_pBackground;
        copy = e;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        CLayerInstanceElement* e = Layer_NewInstanceElement();
        e->m_instanceID = static_cast<const CLayerInstanceElement*>(source)->m_instanceID;
        copy = e;
        break;
    }
    case LAYER_ELEMENT_OLD_TILEMAP: {
        auto* s = static_cast<const CLayerOldTilemapElement*>(source);
        if (!s->m_pTiles && s->m_blocks.m_Count == 0) return nullptr;
        CLayerOldTilemapElement* e = Layer_NewOldTilemapElement();
        if (s->m_pTiles) {
            size_t bytes = size_t(s->m_tileCount) * ROOM_TILE_RECORD_SIZE;
            // At least one byte is asked for, so a zero tile count still gives a non-null buffer.
            e->m_pTiles = static_cast<uint8_t*>(MEM_ALLOC(bytes > 0 ? bytes : 1, false));
            if (bytes > 0) memcpy(e->m_pTiles, s->m_pTiles, bytes);
            e->m_tileCount = s->m_tileCount;
        }
        // The run-time tiles come along as they are (changed tiles stay
        // changed); such a copy counts as set up.
        Layer_AllocTileBlocks(e, s->m_blocks.m_Count * LAYER_TILE_BLOCK_SIZE);
        CLayerTileBlock* to = e->m_blocks.m_pFirst;
        for (const CLayerTileBlock* from = s->m_blocks.m_pFirst; from && to; from = from->m_pNext, to = to->m_pNext) {
            memcpy(to->m_tiles, from->m_tiles, sizeof to->m_tiles);
            to->m_used = from->m_used;
        }
        copy = e;
        break;
    }
    case LAYER_ELEMENT_SPRITE: {
        CLayerSpriteElement* e = Layer_NewSpriteElement();
        *e = *static_cast<const CLayerSpriteElement*>(source);
        copy = e;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* s = static_cast<const CLayerTilemapElement*>(source);
        CLayerTilemapElement* e = Layer_NewTilemapElement();
        e->m_backgroundIndex = s->m_backgroundIndex;
        e->m_x = s->m_x;
        e->m_y = s->m_y;
        e->m_mapWidth = s->m_mapWidth;
        e->m_mapHeight = s->m_mapHeight;
        size_t cells = s->m_mapWidth > 0 && s->m_mapHeight > 0 ? size_t(s->m_mapWidth) * size_t(s->m_mapHeight) : 0;
        if (cells > 0 && s->m_pTiles) {
            e->m_pTiles = static_cast<uint32_t*>(MEM_ALLOC(cells * 4, false));
            memcpy(e->m_pTiles, s->m_pTiles, cells * 4);
            // Copied cells are owned even when the source's cells lie in the game data.
            e->m_ownsTiles = true;
        }
        copy = e;
        break;
    }
    case LAYER_ELEMENT_PARTICLE: {
        CLayerParticleElement* e = Layer_NewParticleSystemElement();
        e->m_systemID = static_cast<const CLayerParticleElement*>(source)->m_systemID;
        copy = e;
        break;
    }
    case LAYER_ELEMENT_TILE: {
        CLayerTileElement* e = Layer_NewTileElement();
        *e = *static_cast<const CLayerTileElement*>(source);
        copy = e;
        break;
    }
    default:
        return nullptr;
    }
    copy->m_type = source->m_type;
    // The copy keeps the source's id, so the destination room finds it under the same id.
    copy->m_id = source->m_id;
    copy->m_pName = source->m_pName;
    // Only an old tilemap that brought its blocks counts as set up; every other copy, instance
    // elements included, is set up again by Layer_InitElement.
    copy->m_bRuntimeDataInitialised =
        copy->m_type == LAYER_ELEMENT_OLD_TILEMAP && static_cast<CLayerOldTilemapElement*>(copy)->m_blocks.m_Count > 0;
    copy->m_pLayer = nullptr;
    copy->m_pNext = copy->m_pPrev = nullptr;
    return copy;
}

}  // namespace

// Replaces the destination's layers with copies of the source's. The destination's old layers are
// released without Destroy events, copied layers keep their ids and are appended in the source's
// order, and m_dynamic is not copied, so the copies count as not dynamic. Each copy's clock
// restarts as it comes from the pool.
void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source)
{
    if (!destination || !source) return;
    Layer_FreeAll(destination);
    for (const CLayer* s = source->m_Layers.m_pFirst; s; s = s->m_pNext) {
        CLayer* layer = Layer_PoolTakeLayer();
        layer->m_id = s->m_id;
        layer->m_depth = s->m_depth;
        layer->m_xoffset = s->m_xoffset;
        layer->m_yoffset = s->m_yoffset;
        layer->m_hspeed = s->m_hspeed;
        layer->m_vspeed = s->m_vspeed;
        layer->m_visible = s->m_visible;
        layer->m_beginScript = s->m_beginScript;
        layer->m_endScript = s->m_endScript;
        layer->m_shaderID = s->m_shaderID;
        // Only an owned name is duplicated; a name pointing into the game data is shared.
        if (s->m_ownsName && s->m_pName) {
            layer->m_pName = String_Duplicate(s->m_pName);
            layer->m_ownsName = true;
        } else {
            layer->m_pName = s->m_pName;
        }
        for (const CLayerElement* e = s->m_elements.m_pFirst; e; e = e->m_pNext)
            if (CLayerElement* copy = CopyElement(e)) Layer_AppendElement(destination, layer, copy);
        // Appended rather than inserted by depth, since the source list is already in depth order.
        destination->m_Layers.Append(layer);
        destination->m_LayerLookup.Insert(layer->m_id, layer);
    }
}

