#include "Files/Room/Room_Layers.h"

#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

struct Pools {
    LayerElementPool<CLayer, true> layers;
    LayerElementPool<CLayerBackgroundElement> backgrounds;
    LayerElementPool<CLayerInstanceElement> instances;
    LayerElementPool<CLayerOldTilemapElement> oldTilemaps;
    LayerElementPool<CLayerSpriteElement> sprites;
    LayerElementPool<CLayerTilemapElement> tilemaps;
    LayerElementPool<CLayerParticleElement> particles;
    LayerElementPool<CLayerTileElement> tiles;
    bool made = false;
};
Pools g_pools;

int32_t g_nextElementId = 0;
int32_t g_maxFileLayerId = 0;
int32_t g_lastRuntimeLayerId = 0;

template <class T>
T* TakeElement(LayerElementPool<T>& pool, LayerElementKind kind)
{
    Layer_InitPools();
    T* e = pool.Take();
    e->m_type = kind;
    return e;
}

template <class T>
void GiveBack(LayerElementPool<T>& pool, CLayerElement* element, LayerElementKind kind)
{
    T* e = static_cast<T*>(element);
    *e = T();
    e->m_type = kind;
    pool.Push(e);
}

float AlphaOf(uint32_t colour) { return float(colour >> 24) * 0.003921569f; }

}  // namespace

// --- Pools ------------------------------------------------------------------------------------

uint32_t g_LayerTileMask = 0x7FFFFFFFu;
bool g_LayerDrawDepthForced = false;
int32_t g_LayerForcedDepth = 0;
CInstance* g_LayerScriptInstance = nullptr;

void Layer_InitPools()
{
    g_LayerTileMask = 0x7FFFFFFFu;
    if (g_pools.made) return;
    g_pools.layers.Init(32);
    g_pools.backgrounds.Init(32);
    g_pools.instances.Init(256);
    g_pools.oldTilemaps.Init(32);
    g_pools.sprites.Init(64);
    g_pools.tilemaps.Init(32);
    g_pools.particles.Init(32);
    g_pools.tiles.Init(1024);
    g_pools.made = true;
}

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
    g_pools.made = false;
}

CLayer* Layer_PoolTakeLayer()
{
    Layer_InitPools();
    CLayer* layer = g_pools.layers.Take();
    GameTimer_Reset(&layer->m_timer);
    return layer;
}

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
    case LAYER_ELEMENT_OLD_TILEMAP:
        MEM_FREE(static_cast<CLayerOldTilemapElement*>(element)->m_pTiles);
        GiveBack(g_pools.oldTilemaps, element, LAYER_ELEMENT_OLD_TILEMAP);
        break;
    case LAYER_ELEMENT_SPRITE:
        GiveBack(g_pools.sprites, element, LAYER_ELEMENT_SPRITE);
        break;
    case LAYER_ELEMENT_TILEMAP: {
        auto* t = static_cast<CLayerTilemapElement*>(element);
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

void Layer_ReleaseLayer(CLayer* layer)
{
    if (!layer) return;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e;) {
        CLayerElement* next = e->m_pNext;
        Layer_ReleaseElement(e);
        e = next;
    }
    if (layer->m_ownsName) MEM_FREE(const_cast<char*>(layer->m_pName));
    *layer = CLayer();
    g_pools.layers.Push(layer);
}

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

// --- Ids -------------------------------------------------------------------------------------

int32_t Layer_NextElementId() { return g_nextElementId++; }

void Layer_SetMaxFileLayerId(int32_t id) { g_maxFileLayerId = id; }
int32_t Layer_GetMaxFileLayerId() { return g_maxFileLayerId; }

int32_t Layer_NextRuntimeLayerId()
{
    int32_t base = g_lastRuntimeLayerId > g_maxFileLayerId ? g_lastRuntimeLayerId : g_maxFileLayerId;
    g_lastRuntimeLayerId = base + 1;
    return g_lastRuntimeLayerId;
}

// --- Layers of a room ---------------------------------------------------------------------------

CLayer* Layer_FindById(CRoom* room, int32_t id) { return room ? room->m_LayerLookup.Find(id) : nullptr; }

CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool automaticOnly)
{
    if (!room) return nullptr;
    for (CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
        if (l->m_depth == depth && (!automaticOnly || l->m_dynamic)) return l;
    return nullptr;
}

void Layer_InsertByDepth(CRoom* room, CLayer* layer)
{
    if (!room || !layer) return;
    CLayer* before = room->m_Layers.m_pFirst;
    while (before && before->m_depth <= layer->m_depth) before = before->m_pNext;
    room->m_Layers.InsertBefore(layer, before);
    room->m_LayerLookup.Insert(layer->m_id, layer);
}

CLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth)
{
    if (!room) return nullptr;
    CLayer* layer = Layer_PoolTakeLayer();
    layer->m_id = Layer_NextRuntimeLayerId();
    layer->m_depth = depth;
    layer->m_dynamic = true;
    Layer_InsertByDepth(room, layer);
    return layer;
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!room || !layer || !element) return -1;
    element->m_id = Layer_NextElementId();
    Layer_AppendElement(room, layer, element);
    return element->m_id;
}

void Layer_AppendElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!room || !layer || !element) return;
    element->m_pLayer = layer;
    layer->m_elements.Append(element);
    room->m_ElementLookup.Insert(element->m_id, element);
}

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

namespace {
// Takes an element out of its layer and the room's map, and releases it.
void DropElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    room->m_ElementLookup.Remove(element->m_id);
    if (room->m_pElementCache == element) room->m_pElementCache = nullptr;
    layer->m_elements.Unlink(element);
    Layer_ReleaseElement(element);
}
}  // namespace

void Layer_Destroy(CRoom* room, int32_t layerId)
{
    CLayer* layer = Layer_FindById(room, layerId);
    if (!layer) return;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e;) {
        CLayerElement* next = e->m_pNext;
        if (e->m_type == LAYER_ELEMENT_INSTANCE) {
            if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance) {
                inst->i_onlayer = false;
                inst->i_layer = -1;
            }
        }
        DropElement(room, layer, e);
        e = next;
    }
    room->m_LayerLookup.Remove(layer->m_id);
    room->m_Layers.Unlink(layer);
    Layer_ReleaseLayer(layer);
}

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
    room->m_pElementCache = nullptr;
}

// --- Instances on layers -------------------------------------------------------------------------

void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance)
{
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

void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !instance->i_onlayer) return;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
        if (e->m_type != LAYER_ELEMENT_INSTANCE || static_cast<CLayerInstanceElement*>(e)->m_pInstance != instance)
            continue;
        DropElement(room, layer, e);
        instance->i_onlayer = false;
        instance->i_layer = -1;
        if (layer->m_dynamic && layer->m_elements.m_Count == 0) Layer_Destroy(room, layer->m_id);
        return;
    }
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !instance->i_onlayer) return;
    if (CLayer* layer = Layer_FindById(room, instance->i_layer)) {
        Layer_RemoveInstanceElement(room, layer, instance);
    } else {
        instance->i_onlayer = false;
        instance->i_layer = -1;
    }
}

// Stand-in until the layer task (see the header).
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (!room || !layer || layer->m_depth == depth) return;
    int32_t old = layer->m_depth;
    layer->m_depth = depth;
    LayerList<CLayer>& list = room->m_Layers;
    if (depth < old) {
        CLayer* after = layer->m_pPrev;
        while (after && after->m_depth >= depth) after = after->m_pPrev;
        if (after && after->m_pNext == layer) return;
        list.Unlink(layer);
        list.InsertBefore(layer, after ? after->m_pNext : list.m_pFirst);
        return;
    }
    for (CLayer* at = layer->m_pNext; at; at = at->m_pNext) {
        if (depth < at->m_depth) {
            if (layer->m_pNext != at) {
                list.Unlink(layer);
                list.InsertBefore(layer, at);
            }
            return;
        }
        if (merge && depth == at->m_depth && at->m_dynamic && layer->m_dynamic) {
            while (CLayerElement* e = layer->m_elements.TakeFirst()) {
                e->m_pLayer = at;
                if (e->m_type == LAYER_ELEMENT_INSTANCE) {
                    if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance) inst->i_layer = at->m_id;
                }
                at->m_elements.Append(e);
            }
            room->m_LayerLookup.Remove(layer->m_id);
            list.Unlink(layer);
            Layer_ReleaseLayer(layer);
            return;
        }
    }
    if (list.m_pLast != layer) {
        list.Unlink(layer);
        list.Append(layer);
    }
}

void Layer_MoveInstanceToDepth(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !instance->i_onlayer) return;
    CLayer* layer = Layer_FindById(room, instance->i_layer);
    if (!layer) return;
    int32_t depth = Real_TruncInt32(double(instance->i_depth));
    if (depth == layer->m_depth) return;
    if (layer->m_elements.m_Count > 1) {
        Layer_RemoveInstanceElement(room, layer, instance);
        instance->i_layer = -1;
        Layer_AddInstance(room, instance);
        return;
    }
    CLayerElement* only = layer->m_elements.m_pFirst;
    if (only && only->m_type == LAYER_ELEMENT_INSTANCE &&
        static_cast<CLayerInstanceElement*>(only)->m_pInstance == instance)
        Layer_SetDepth(room, layer, depth, true);
}

// --- Reading -----------------------------------------------------------------------------------

namespace {

bool LayerFail(const char* what, size_t at)
{
    gMainConsole->Output("The layer record at offset %zu is damaged: %s\n", at, what);
    return false;
}

// Reads the elements of one layer record at `at` into the layer.
bool ReadLayerElements(CRoom* room, CLayer* layer, GameDataReader& r, size_t at, int32_t type)
{
    switch (type) {
    case LAYER_TYPE_BACKGROUND: {
        if (!r.Has(at, 76)) return LayerFail("its background lies outside the file", at);
        CLayerBackgroundElement* e = Layer_NewBackgroundElement();
        auto* b = static_cast<CLayerBackgroundData*>(MEM_ALLOC(sizeof(CLayerBackgroundData), true));
        *b = CLayerBackgroundData{};
        b->visible = r.U32(at + 36) != 0;
        b->foreground = r.U32(at + 40) != 0;
        b->spriteIndex = r.I32(at + 44);
        b->htiled = r.U32(at + 48) != 0;
        b->vtiled = r.U32(at + 52) != 0;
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
        e->m_pName = layer->m_pName;
        Layer_AddElement(room, layer, e);
        return true;
    }
    case LAYER_TYPE_INSTANCES: {
        uint32_t n = r.U32(at + 36);
        if (!r.ok || n > (r.data.size - at - 40) / 4) return LayerFail("its instance ids lie outside the file", at);
        for (uint32_t i = 0; i < n; ++i) {
            CLayerInstanceElement* e = Layer_NewInstanceElement();
            e->m_instanceID = r.I32(at + 40 + 4 * size_t(i));
            Layer_AddElement(room, layer, e);
        }
        return true;
    }
    case LAYER_TYPE_ASSETS: {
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
        return r.ok;
    }
    case LAYER_TYPE_TILEMAP: {
        if (!r.Has(at, 48)) return LayerFail("its tilemap lies outside the file", at);
        int32_t w = r.I32(at + 40), h = r.I32(at + 44);
        uint64_t cells = w > 0 && h > 0 ? uint64_t(w) * uint64_t(h) : 0;
        if (w < 0 || h < 0 || cells > (r.data.size - at - 48) / 4)
            return LayerFail("its cells lie outside the file", at);
        CLayerTilemapElement* e = Layer_NewTilemapElement();
        e->m_backgroundIndex = r.I32(at + 36);
        e->m_mapWidth = w;
        e->m_mapHeight = h;
        // The cells stay in the game data (never written through here).
        e->m_pTiles = cells > 0 ? reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(r.data.base) + at + 48) : nullptr;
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
    if (!room || listOffset == 0) return true;
    Layer_InitPools();
    GameDataReader r{data};
    uint32_t count = 0;
    if (!r.List(listOffset, &count)) return LayerFail("the layer list lies outside the file", listOffset);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = r.U32(listOffset + 4 + 4 * size_t(i));
        if (!r.Has(at, 36)) return LayerFail("it lies outside the file", at);
        bool textOk;
        const char* name = GameData_TextAt(data, r.U32(at), &textOk);
        if (!textOk) return LayerFail("its name lies outside the file", at);
        CLayer* layer = Layer_PoolTakeLayer();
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
        if (layer->m_id > g_maxFileLayerId) g_maxFileLayerId = layer->m_id;
        if (!ReadLayerElements(room, layer, r, at, type)) return false;
    }
    return true;
}

// --- Copying -----------------------------------------------------------------------------------

namespace {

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
        if (!s->m_pTiles) return nullptr;
        CLayerOldTilemapElement* e = Layer_NewOldTilemapElement();
        size_t bytes = size_t(s->m_tileCount) * ROOM_TILE_RECORD_SIZE;
        e->m_pTiles = static_cast<uint8_t*>(MEM_ALLOC(bytes > 0 ? bytes : 1, false));
        if (bytes > 0) memcpy(e->m_pTiles, s->m_pTiles, bytes);
        e->m_tileCount = s->m_tileCount;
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
    copy->m_id = source->m_id;
    copy->m_pName = source->m_pName;
    copy->m_bRuntimeDataInitialised = false;
    copy->m_pLayer = nullptr;
    copy->m_pNext = copy->m_pPrev = nullptr;
    return copy;
}

}  // namespace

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
        if (s->m_ownsName && s->m_pName) {
            layer->m_pName = String_Duplicate(s->m_pName);
            layer->m_ownsName = true;
        } else {
            layer->m_pName = s->m_pName;
        }
        for (const CLayerElement* e = s->m_elements.m_pFirst; e; e = e->m_pNext)
            if (CLayerElement* copy = CopyElement(e)) Layer_AppendElement(destination, layer, copy);
        destination->m_Layers.Append(layer);
        destination->m_LayerLookup.Insert(layer->m_id, layer);
    }
}

// Stand-in until the layer task (see the header).
void Layer_RoomStart(CRoom*) {}
void Layer_RoomEnd(CRoom*) {}
void Room_AnimateLayers(CRoom*) {}
