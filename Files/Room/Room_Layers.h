#pragma once
// Room layers and their elements: the records, their pools, the room's
// layer and element id maps, and the operations on them: reading the layer
// records of a ROOM record, copying a room's layers, creating, finding,
// reordering and releasing layers and elements, the runtime set-up of
// elements at room start and its undoing at room end, the per-step
// animation, and keeping every instance of a layer-mode room on exactly one
// layer.
//
// Layers exist only in layer mode games; in a legacy game rooms have none and
// Layer_AddInstance does nothing.
//
// Every operation takes its room explicitly and tolerates null arguments
// (finders give null, id results -1, the others do nothing).  The layer
// built-ins (Layer_Functions.h) pass Layer_GetTargetRoom.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Room/Layer_Pool.h"
#include "Files/Support/Support_Various.h"

class CInstance;
class CRoom;
struct CRoomTile;
struct CLayerTileBlock;  // Files/Room/Layer_TileBlock.h

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_UNDEFINED = 0,
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLD_TILEMAP = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
};

// Layer record types of the game data.
enum LayerRecordType : int32_t {
    LAYER_TYPE_BACKGROUND = 1,
    LAYER_TYPE_INSTANCES = 2,
    LAYER_TYPE_ASSETS = 3,
    LAYER_TYPE_TILEMAP = 4,
};

class CLayer;

struct CLayerElement {
    int32_t m_type = LAYER_ELEMENT_UNDEFINED;
    int32_t m_id = -1;
    bool m_bRuntimeDataInitialised = false;
    const char* m_pName = nullptr;  // shared: game data or the layer's name
    CLayer* m_pLayer = nullptr;
    CLayerElement* m_pNext = nullptr;
    CLayerElement* m_pPrev = nullptr;
};

struct CLayerBackgroundData {
    bool visible = false;
    bool foreground = false;
    int32_t spriteIndex = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 0.0f;
    int32_t speedType = 0;  // 0 frames per second, 1 frames per step
};

struct CLayerBackgroundElement : CLayerElement {
    CLayerBackgroundData* m_pBackground = nullptr;  // owned (memory manager)
};

struct CLayerInstanceElement : CLayerElement {
    int32_t m_instanceID = -1;
    CInstance* m_pInstance = nullptr;  // set while attached
};

// A legacy tile container: a tile list in game-data form, owned, and (once
// set up) the tiles as run-time room tiles in blocks of 32, which drawing
// reads.
struct CLayerOldTilemapElement : CLayerElement {
    uint8_t* m_pTiles = nullptr;  // 48-byte records, m_tileCount of them
    int32_t m_tileCount = 0;
    LayerList<CLayerTileBlock> m_blocks;
};

struct CLayerSpriteElement : CLayerElement {
    int32_t m_spriteIndex = -1;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    int32_t m_speedType = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_angle = 0.0f;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

struct CLayerTilemapElement : CLayerElement {
    int32_t m_backgroundIndex = -1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_mapWidth = 0;
    int32_t m_mapHeight = 0;
    int32_t m_animationFrame = 0;
    uint32_t* m_pTiles = nullptr;  // width x height cells, row by row
    bool m_ownsTiles = false;      // false: the cells lie in the game data
    uint32_t m_mask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElement {
    int32_t m_systemID = -1;
};

struct CLayerTileElement : CLayerElement {
    bool m_visible = true;
    int32_t m_index = -1;  // sprite of the tile set
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_w = 0;
    int32_t m_h = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    int32_t m_xo = 0;  // source left
    int32_t m_yo = 0;  // source top
};

class CLayer {
public:
    // A wall-clock timer (rate 0): the whole timer is set, since a released
    // layer is reset from a fresh record and must not pick up a stray rate.
    CLayer() { GameTimer_Init(&m_timer, 0.0); }

    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_xoffset = 0.0f;
    float m_yoffset = 0.0f;
    float m_hspeed = 0.0f;
    float m_vspeed = 0.0f;
    bool m_visible = true;
    bool m_dynamic = false;        // made for an instance or element that had no layer at its depth
    const char* m_pName = nullptr;
    bool m_ownsName = false;       // false: null or inside the game data
    int32_t m_beginScript = -1;
    int32_t m_endScript = -1;
    int32_t m_shaderID = -1;
    GameTimer m_timer;
    LayerList<CLayerElement> m_elements;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrev = nullptr;
};

// --- Drawing state of the layers ---------------------------------------------------------------
// ANDed into every tile word that is drawn (0x7FFFFFFF when the pools are
// made).
extern uint32_t g_LayerTileMask;
// layer_force_draw_depth: every layer draws at the forced depth.
extern bool g_LayerDrawDepthForced;
extern int32_t g_LayerForcedDepth;
// Self and other of a layer's begin and end scripts outside the script
// object model; made at layer room start, destroyed at room end, null
// meanwhile.
extern CInstance* g_LayerScriptInstance;
// layer_set_target_room: the room index the layer built-ins work on, -1 for
// the current room.
extern int32_t g_LayerTargetRoom;

// --- Pools ---------------------------------------------------------------------------------

// Makes every pool once (their first batch sizes), with the tile mask reset
// and no layer script instance; later calls do nothing.
void Layer_InitPools();
// Frees every free record of every pool and the layer script instance, and
// marks the pools unmade.
void Layer_FreePools();
CLayer* Layer_PoolTakeLayer();
CLayerBackgroundElement* Layer_NewBackgroundElement();
CLayerInstanceElement* Layer_NewInstanceElement();
CLayerOldTilemapElement* Layer_NewOldTilemapElement();
CLayerSpriteElement* Layer_NewSpriteElement();
CLayerTilemapElement* Layer_NewTilemapElement();
CLayerParticleElement* Layer_NewParticleSystemElement();
CLayerTileElement* Layer_NewTileElement();
// Frees what the element owns, resets it to its pooled values and gives it
// back to its pool (it must be out of every list and map).
void Layer_ReleaseElement(CLayerElement* element);
// The same for a layer: its elements, its owned name, then the layer.
void Layer_ReleaseLayer(CLayer* layer);
// A block list of (count + 31) / 32 empty tile blocks from the block pool
// (given to the element), and their return.
void Layer_AllocTileBlocks(CLayerOldTilemapElement* element, int32_t tileCount);
void Layer_FreeTileBlocks(CLayerOldTilemapElement* element);
// Records made by a pool so far (tests).
int32_t Layer_PoolMadeCount(LayerElementKind kind);
int32_t Layer_PoolLayersMade();
int32_t Layer_PoolTileBlocksMade();

// --- Ids -------------------------------------------------------------------------------------

// The next element id (one counter for every room, never reset).
int32_t Layer_NextElementId();
void Layer_SetMaxFileLayerId(int32_t id);
int32_t Layer_GetMaxFileLayerId();
// max(last run-time layer id, highest game-data layer id) + 1.
int32_t Layer_NextRuntimeLayerId();

// --- Reading and copying ------------------------------------------------------------------------

// Reads the layer list at `listOffset` of the game data into the room's
// layers (the room's width and height are already set).  False, with a
// console line naming the fault, for a list or record that does not lie
// inside the data; the layers read so far stay with the room.
bool Room_LoadLayers(CRoom* room, const GameDataSpan& data, uint32_t listOffset);
// Releases the destination's layers, then copies the source's layers and
// elements (same ids, nothing set up but copied tile blocks, instance
// pointers null).
void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source);
// Releases every layer and element of the room and empties both id maps and
// the element cache.  Instances are not touched: the callers (room reset,
// free and destruction, the copy into a fresh room) have deleted the room's
// instances already or the room has none.
void Layer_FreeAll(CRoom* room);

// --- Layers of a room ---------------------------------------------------------------------------

// The room the layer built-ins work on: the resource room of the target room
// index when one is set and exists, else the current room (null before the
// first room).
CRoom* Layer_GetTargetRoom();

CLayer* Layer_FindById(CRoom* room, int32_t id);
// The first layer of that depth (only automatic ones when asked), or null.
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool automaticOnly);
// The first layer, in depth order, whose name equals the text ignoring ASCII
// case; unnamed layers never match.
CLayer* Layer_FindByName(CRoom* room, const char* name);
int32_t Layer_Count(CRoom* room);
// The n-th layer from 0 in depth order, or null (n negative or too large).
CLayer* Layer_GetNth(CRoom* room, int32_t n);
// The depth of the layer of that id, or -1.
int32_t Layer_GetDepthById(CRoom* room, int32_t id);
// True with the last depth when the layers are in ascending depth order,
// else false with the first depth found below its predecessor's.
bool Layer_CheckOrder(CRoom* room, int32_t* depth);

// Inserts before the first layer of greater depth (after layers of equal
// depth) and enters the layer in the layer-id map.
void Layer_InsertByDepth(CRoom* room, CLayer* layer);
// A new layer with the next run-time id, visible, not automatic, the name
// copied (null: unnamed), inserted by depth.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
// A new automatic unnamed layer with the next run-time id, inserted by depth.
CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth);
// Releases the layer with that id and its elements; the instances of its
// instance elements are destroyed (Layer_FreeElement).
void Layer_Destroy(CRoom* room, int32_t layerId);
// Moves the layer in the room's list to its new depth: a smaller depth lands
// before layers of equal depth, a greater one after them.  With merge,
// moving an automatic layer to a greater depth onto an automatic layer of
// that depth folds its elements into that one and releases it.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
void Layer_SetDepthById(CRoom* room, int32_t layerId, int32_t depth, bool merge);

// --- Elements ----------------------------------------------------------------------------------------

// Gives the element the next element id, appends it and enters it in the
// element-id map; with setUpNow, runs its runtime set-up.  The id, or -1 for
// a missing argument.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool setUpNow = false);
// Appends an element that already has its id and enters it in the map.
void Layer_AppendElement(CRoom* room, CLayer* layer, CLayerElement* element);
// Adds to the first layer of that depth (automatic ones only when asked; then
// one is made when missing); -1 when there is no layer for it.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool setUpNow,
                                bool automaticOnly);
// By id through the one-entry element cache, else the element-id map (whose
// hit then fills the cache); the element's layer goes to layerOut.
CLayerElement* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut);
// The first element, in layer order then element order, whose name equals
// the text ignoring ASCII case.
CLayerElement* Layer_FindElementByName(CRoom* room, const char* name, CLayer** layerOut);
CLayerElement* Layer_FindElementInLayerByName(CLayer* layer, const char* name);
CLayerElement* Layer_FindElementInLayerById(CLayer* layer, int32_t id);
// Moves the element to the end of another layer (an instance element takes
// its instance along); nothing when it is on that layer already.
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* layer);
// Releases one element: out of the element-id map and the cache, set-up
// undone, unlinked and given back to its pool.  With destroyInstance, an
// instance element of the current room destroys the live instance of the id
// it holds (its Destroy event runs).
void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
// The same for the element of that id; an automatic layer left empty is
// destroyed when asked.
void Layer_RemoveElement(CRoom* room, int32_t id, bool dropEmptyAutomaticLayer, bool destroyInstance);
// Runs the element's runtime set-up unless done: an instance element attaches
// the instance of its id, a legacy tile container fills its tile blocks, the
// other kinds only note it.
void Layer_InitElement(CRoom* room, CLayer* layer, CLayerElement* element);
// Undoes the runtime set-up: the tile blocks go back, an instance element
// lets its instance go (off any layer).
void Layer_ResetElementRuntime(CLayerElement* element);
// An instance element lets its instance go: the instance is on no layer and
// the element points at none.
void Layer_ResetInstanceElement(CLayerInstanceElement* element);

// --- Instances on layers -------------------------------------------------------------------------

// Puts the instance on its layer (i_layer), or on the automatic layer of its
// truncated depth (made when missing).  Layer mode only; nothing when the
// instance is already on a layer.
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
// Takes the instance off its layer; an automatic layer left empty goes.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
// The same for the first instance element holding that id; the instance's
// fields are left alone.
void Layer_RemoveInstanceElementById(CRoom* room, CLayer* layer, int32_t instanceId);
// After a change of i_depth: an instance sharing its layer moves to the
// automatic layer of its new (truncated) depth; an instance alone on its
// layer takes the whole layer along (with merge).
void Layer_MoveInstanceToDepth(CRoom* room, CInstance* instance);
// The id of the layer of the first instance element holding that instance
// id, or -1.
int32_t Layer_FindInstanceLayerId(CRoom* room, int32_t instanceId);

// The instance that runs layer begin and end scripts, or null.
CInstance* Layer_GetScriptInstance();

// --- Room start, room end and animation of layers ---------------------------------------------

// Layer mode: every layer's clock restarts and its elements are set up; every
// instance of the room goes on a layer (its stored one, else the automatic
// layer of its depth); the layer script instance is made.
void Layer_RoomStart(CRoom* room);
// Every element's set-up undone; the layer script instance destroyed.
void Layer_RoomEnd(CRoom* room);
// Layer mode, once per step: every layer's clock ticks, the layer moves by
// its speeds, background and sprite elements advance their image index, and
// tilemaps take their animation frame from the clock.
void Layer_Animate(CRoom* room);
// The step's name for Layer_Animate.
inline void Room_AnimateLayers(CRoom* room) { Layer_Animate(room); }
