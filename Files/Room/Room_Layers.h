#pragma once
// Room layers and their elements: the records, their pools, the room's
// layer and element id maps, and the operations the room code needs: reading
// the layer records of a ROOM record, copying a room's layers, releasing
// them, and keeping an instance on a layer.
//
// Layers exist only in layer mode games; in a legacy game rooms have none and
// Layer_AddInstance does nothing.
//
// Stand-in until the layer task: the runtime set-up of elements
// (Layer_InitElement), room start and end of layers, layer animation, depth
// changes of layers and instances, name lookups and the layer built-ins are
// not built here.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Room/Layer_Pool.h"
#include "Files/Support/Support_Various.h"

class CInstance;
class CRoom;
struct CRoomTile;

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

// A legacy tile container: a tile list in game-data form, owned.
struct CLayerOldTilemapElement : CLayerElement {
    uint8_t* m_pTiles = nullptr;  // 48-byte records, m_tileCount of them
    int32_t m_tileCount = 0;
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
    CLayer() { GameTimer_Reset(&m_timer); }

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
// ANDed into every tile word that is drawn (0x7FFFFFFF after Layer_InitPools).
extern uint32_t g_LayerTileMask;
// layer_force_draw_depth: every layer draws at the forced depth.
extern bool g_LayerDrawDepthForced;
extern int32_t g_LayerForcedDepth;
// Self and other of a layer's begin and end scripts outside the script
// object model; made at layer room start, null without one.
extern CInstance* g_LayerScriptInstance;

// --- Pools ---------------------------------------------------------------------------------

// Makes every pool once (their first batch sizes); later calls do nothing.
void Layer_InitPools();
// Frees every free record of every pool and marks the pools unmade.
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
// back to its pool.
void Layer_ReleaseElement(CLayerElement* element);
// The same for a layer: its elements, its owned name, then the layer.
void Layer_ReleaseLayer(CLayer* layer);
// Records made by a pool so far (tests).
int32_t Layer_PoolMadeCount(LayerElementKind kind);
int32_t Layer_PoolLayersMade();

// --- Ids -------------------------------------------------------------------------------------

// The next element id (one counter for every room, never reset).
int32_t Layer_NextElementId();
void Layer_SetMaxFileLayerId(int32_t id);
int32_t Layer_GetMaxFileLayerId();
// max(last run-time layer id, highest game-data layer id) + 1.
int32_t Layer_NextRuntimeLayerId();

// --- Room operations ----------------------------------------------------------------------------

// Reads the layer list at `listOffset` of the game data into the room's
// layers (the room's width and height are already set).  False, with a
// console line naming the fault, for a list or record that does not lie
// inside the data; the layers read so far stay with the room.
bool Room_LoadLayers(CRoom* room, const GameDataSpan& data, uint32_t listOffset);
// Releases the destination's layers, then copies the source's layers and
// elements (same ids, nothing set up, instance pointers null).
void Layer_CopyRoomLayers(CRoom* destination, const CRoom* source);
// Releases every layer and element of the room (instances are not
// destroyed) and empties both id maps and the element cache.
void Layer_FreeAll(CRoom* room);

CLayer* Layer_FindById(CRoom* room, int32_t id);
// The first layer of that depth (only automatic ones when asked), or null.
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool automaticOnly);
// Inserts before the first layer of greater depth (after layers of equal
// depth) and enters the layer in the layer-id map.
void Layer_InsertByDepth(CRoom* room, CLayer* layer);
// A new automatic unnamed layer with the next run-time id, inserted by depth.
CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth);
// Releases the layer with that id, its elements and the instances of its
// instance elements' (those taken off the layer, not destroyed).
void Layer_Destroy(CRoom* room, int32_t layerId);
// Gives the element the next element id, appends it and enters it in the
// element-id map; the id, or -1 for a missing argument.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element);
// Appends an element that already has its id and enters it in the map.
void Layer_AppendElement(CRoom* room, CLayer* layer, CLayerElement* element);
CLayerElement* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut);

// Puts the instance on its layer (i_layer), or on the automatic layer of its
// truncated depth (made when missing).  Layer mode only; nothing when the
// instance is already on a layer.
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
// Takes the instance off its layer; an automatic layer left empty goes.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);

// Stand-in until the layer task: the two depth changes the instance depth
// setter needs.  Layer_SetDepth moves the layer in the room's list to its new
// depth (a smaller depth lands before layers of equal depth, a greater one
// after them); with merge, moving onto an automatic layer of equal depth
// from an automatic layer folds this layer's elements into that one and
// releases this layer.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// After a change of i_depth: an instance sharing its layer moves to the
// automatic layer of its new (truncated) depth; an instance alone on its
// layer takes the whole layer along (with merge).
void Layer_MoveInstanceToDepth(CRoom* room, CInstance* instance);

// --- Room start, room end and animation of layers ---------------------------------------------
// Stand-in until the layer task: layers have no start or end processing yet
// and do not animate (a null room is allowed).
void Layer_RoomStart(CRoom* room);
void Layer_RoomEnd(CRoom* room);
// Layer mode: advances every layer's frame timer, moves each layer by its
// speeds and advances its sprite and background elements' image indexes.
void Room_AnimateLayers(CRoom* room);
