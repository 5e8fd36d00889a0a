// The tilemap and tile-data built-ins: tilemap elements (kind 5) made,
// destroyed, moved, their cells read and written by cell or by room
// position, a tilemap or one tile drawn at once, the tile masks, and the
// tile word taken apart and put together.  They follow the shared rules of
// the layer built-ins (Layer_Functions.h).
//
// Tile word: bits 0..18 the tile index in the tile set (0: empty), bit 28
// mirror, bit 29 flip, bit 30 rotate; the other bits are carried unchanged.
// A tile index is valid below the tile set's tile count; only the writers
// that know the tile set (tilemap_set, tilemap_set_at_pixel, draw_tile)
// refuse an invalid one.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Layer_Functions.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

// Script built-ins for tilemap elements and tile words. Each one checks its argument count, finds
// the tilemap through the layer lookup helpers, and then reads or writes that tilemap's cell
// array. The cell array is a row-major run of 32-bit words: cell (cx, cy) is at cy * m_mapWidth +
// cx. Every write goes through WritableCells, so a tilemap whose cells are borrowed gets its own
// copy before the first change. Room positions become cells in TilemapAtPixel, which takes away
// the tilemap position and layer offset and divides by the tile size. The tile-word built-ins only
// do bit arithmetic on their number argument, and InitTilemapFunctions registers every built-in
// under its script name.
#define WRONG_COUNT(NAME) NAME "() - wrong number of arguments"

// 0x7FFFF covers 19 bits. Its complement, ~kTileIndexMask, keeps every other bit of a word, so
// clearing the index keeps the flags: 0x10000005 & ~mask gives 0x10000000.
constexpr uint32_t kTileIndexMask = 0x7FFFF;
// Bit 31 has no name here. The writers return their word cast to int32_t, so a word with bit 31
// set comes back negative, while the readers hand back the unsigned value.
constexpr uint32_t kTileMirror = 1u << 28, kTileFlip = 1u << 29, kTileRotate = 1u << 30;

// The index is valid for the tile set (compared as signed 32-bit numbers).
inline bool IndexFits(const CBackground* tileset, uint32_t word)
{
    // The flags are masked off before the compare, so a mirrored tile 3 is tested as 3. With 16
    // tiles, index 15 passes and 16 fails. With a tile count of 0 or below, even index 0 fails.
    return int32_t(word & kTileIndexMask) < tileset->m_tileCount;
}

// The cells, ready to be written.  A resource room's tilemap read from the
// game data points into the loaded file: its first write gives it cells of
// its own, so the file's bytes are never changed and every later copy of the
// room (also after a game restart) starts from the edited cells.
uint32_t* WritableCells(CLayerTilemapElement* t)
{
    // There is nothing to copy when there are no cells, and there is no need to copy when the
    // array is already owned. So a tilemap is copied at most once, however many writes follow.
    if (!t->m_pTiles || t->m_ownsTiles) return t->m_pTiles;
    // This is the byte count of the whole map: a 10 by 4 map copies 40 words, which is 160 bytes.
    const size_t bytes = size_t(t->m_mapWidth) * size_t(t->m_mapHeight) * sizeof(uint32_t);
    auto* own = static_cast<uint32_t*>(MEM_ALLOC(bytes, false));
    memcpy(own, t->m_pTiles, bytes);
    // The borrowed pointer is replaced without being freed, because its bytes stay with the loaded
    // file.
    t->m_pTiles = own;
    t->m_ownsTiles = true;
    return own;
}

// Every cell read and write is guarded by this check. The index cy * width + cx only lands inside
// the array when the pointer is set and both sizes are positive. A tilemap created with a zero,
// negative or oversized size has a null pointer and fails here.
inline bool HasCells(const CLayerTilemapElement* t)
{
    return t->m_pTiles && t->m_mapWidth > 0 && t->m_mapHeight > 0;
}

// This depth is handed to the draw calls, and it is 0 when a built-in runs without a calling
// instance.
float SelfDepth(const CInstance* self) { return self ? self->i_depth : 0.0f; }

// The path of the tilemap built-ins that report a missing tilemap: the
// result becomes -1; the count is checked; the tilemap whose id is args[0]
// (one on a layer when `needLayer`) is found, else `notFound` goes to the
// console (nothing for null, or without any room); then `apply` (room,
// layer, tilemap) runs.
template <class Apply>
void WithTilemap(RValue* result, int argc, const RValue* args, int count, const char* wrongText, const char* notFound,
                 bool needLayer, Apply apply)
{
    // The result is set before anything else, so every early return leaves -1. Getters replace it
    // inside `apply`, and setters leave it at -1 even on success.
    RValue_SetReal(result, -1.0);
    if (argc != count) {
        Error_Show(wrongText, false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = nullptr;
    // `layer` starts as nullptr and stays that way unless the lookup fills it in. That is why
    // `needLayer` can test it afterwards.
    auto* t = static_cast<CLayerTilemapElement*>(LayerArg_GetElementOfKind(room, args, 0, LAYER_ELEMENT_TILEMAP, &layer));
    if (!t || (needLayer && !layer)) {
        // tilemap_clear passes a null `notFound`, so a missing tilemap is silent there.
        if (notFound && room) Layer_Console(notFound);
        return;
    }
    apply(room, layer, t);
}

// A silent tilemap setter or getter.
#define TILEMAP_SET(Fn, NAME, FIELD, READ)                                                                  \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        Layer_WithElementOf<CLayerTilemapElement>(result, argc, args, 2, LAYER_ELEMENT_TILEMAP,             \
                                                  WRONG_COUNT(NAME), -1.0, -1.0,                            \
                                                  [&](CLayerTilemapElement* t) { t->FIELD = READ(args, 1); }); \
    }
// EXPR is evaluated inside the lambda with `t` bound to the found tilemap, so it can name t's
// fields. It is converted to double for the result. In TILEMAP_SET, READ is always applied to
// argument 1.
#define TILEMAP_GET(Fn, NAME, EXPR)                                                                         \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        Layer_WithElementOf<CLayerTilemapElement>(                                                          \
            result, argc, args, 1, LAYER_ELEMENT_TILEMAP, WRONG_COUNT(NAME), -1.0, -1.0,                    \
            [&](CLayerTilemapElement* t) { RValue_SetReal(result, double(EXPR)); });                        \
    }

// --- Tilemap elements ---------------------------------------------------------------------------------

void F_LayerTilemapGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    // Argument 0 names the layer; the room the lookup used comes back through `room`.
    CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 1, -1.0, WRONG_COUNT("layer_tilemap_get_id"), &room);
    // The layer's own name is passed as the element name to look up.
    if (layer)
        RValue_SetReal(result, Layer_NamedElementId(layer, layer->m_pName, LAYER_ELEMENT_TILEMAP));
    else if (room)
        Layer_Console("layer_tilemap_get_id() - specified tilemap not found\n");
}

void F_LayerTilemapExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    // Here 0.0 is passed where the other layer built-ins pass -1.0. Argument 1 is the element id
    // tested against the layer.
    CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 2, 0.0, WRONG_COUNT("layer_tilemap_exists"), &room);
    if (layer)
        RValue_SetReal(result, Layer_ElementOnLayerIs(layer, Argument_GetInt32(args, 1), LAYER_ELEMENT_TILEMAP));
    else if (room)
        Layer_Console("layer_tilemap_exists() - specified tilemap not found\n");
}

void F_LayerTilemapCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 6, -1.0, WRONG_COUNT("layer_tilemap_create"), &room);
    // With no room there is no console line, only the early return.
    if (!layer) {
        if (room) Layer_Console("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // The argument order is layer, x, y, tile set, width, height. The tile set id is stored
    // without checking it. A missing set shows up later as "could not find tileset" in the
    // tile-size and pixel built-ins, and tilemap_set then skips its index check.
    const int32_t tileset = Argument_GetInt32(args, 3);
    const float x = Argument_GetFloat(args, 1), y = Argument_GetFloat(args, 2);
    const int32_t width = Argument_GetInt32(args, 4), height = Argument_GetInt32(args, 5);
    CLayerTilemapElement* t = Layer_NewTilemapElement();
    t->m_backgroundIndex = tileset;
    t->m_x = x;
    t->m_y = y;
    t->m_mapWidth = width;
    t->m_mapHeight = height;
    // Every cell empty.  A size of 0, a negative size or more cells than
    // 32-bit byte counts reach gives no cells: the cell built-ins then report
    // the tilemap corrupted instead of writing outside what was made.
    const int64_t bytes = int64_t(width) * int64_t(height) * int64_t(sizeof(uint32_t));
    // The size is computed in 64 bits, so the product cannot wrap. A 100 by 50 map needs 20000
    // bytes and gets cells. A 30000 by 30000 map needs 3.6e9 bytes, which is above INT32_MAX, so
    // it is left without cells.
    if (width > 0 && height > 0 && bytes <= INT32_MAX) {
        t->m_pTiles = static_cast<uint32_t*>(MEM_ALLOC(size_t(bytes), true));
        t->m_ownsTiles = true;
    }
    // The last argument tells Layer_AddElement whether the target room is the running room. The
    // result is whatever Layer_AddElement returns.
    RValue_SetReal(result, Layer_AddElement(room, layer, t, room == Run_Room));
}

void F_LayerTilemapDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The generic element destroyer is used, so this code does not check that the id belongs to a
    // tilemap.
    Layer_DestroyElementBuiltin(result, argc, args, WRONG_COUNT("layer_tilemap_destroy"));
}

// Changing the tile set keeps the cells as they are. Words written for the old set may index past
// the new set's count, and the readers do not check them.
TILEMAP_SET(F_TilemapTileset, "tilemap_tileset", m_backgroundIndex, Argument_GetInt32)
TILEMAP_SET(F_TilemapX, "tilemap_x", m_x, Argument_GetFloat)
TILEMAP_SET(F_TilemapY, "tilemap_y", m_y, Argument_GetFloat)
TILEMAP_GET(F_TilemapGetTileset, "tilemap_get_tileset", t->m_backgroundIndex)
TILEMAP_GET(F_TilemapGetWidth, "tilemap_get_width", t->m_mapWidth)
TILEMAP_GET(F_TilemapGetHeight, "tilemap_get_height", t->m_mapHeight)
TILEMAP_GET(F_TilemapGetX, "tilemap_get_x", t->m_x)
TILEMAP_GET(F_TilemapGetY, "tilemap_get_y", t->m_y)

// tilemap_get_tile_width / height: a size of the tilemap's tile set.
template <int32_t CBackground::*Size>
void TileSize(RValue* result, int argc, const RValue* args, const char* wrongText, const char* noTileset)
{
    // `Size` is a pointer to a CBackground member, so one body serves both sizes. For example,
    // TileSize<&CBackground::m_tileWidth> reads b->m_tileWidth.
    Layer_WithElementOf<CLayerTilemapElement>(result, argc, args, 1, LAYER_ELEMENT_TILEMAP, wrongText, -1.0, -1.0,
                                              [&](CLayerTilemapElement* t) {
                                                  if (const CBackground* b = Background_Get(t->m_backgroundIndex))
                                                      RValue_SetReal(result, b->*Size);
                                                  else
                                                      Error_Show(noTileset, false);
                                              });
}

void F_TilemapGetTileWidth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TileSize<&CBackground::m_tileWidth>(result, argc, args, WRONG_COUNT("tilemap_get_tile_width"),
                                        "tilemap_get_tile_width() - could not find tileset for this map");
}

void F_TilemapGetTileHeight(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TileSize<&CBackground::m_tileHeight>(result, argc, args, WRONG_COUNT("tilemap_get_tile_height"),
                                         "tilemap_get_tile_height() - could not find tileset for this map");
}

// --- Cells --------------------------------------------------------------------------------------------

// The four coordinate checks of tilemap_set and tilemap_get, x before y;
// the first failure goes to the console.
bool CellInside(const char* name, const CLayerTilemapElement* t, int32_t cx, int32_t cy)
{
    // Only the first failing test is named. With cx = -1 and cy = 99 the message is "x coordinate
    // smaller than 0". On a map 10 wide, cx = 10 already counts as larger than the width.
    const char* what = cx < 0                  ? "x coordinate smaller than 0"
                       : cx >= t->m_mapWidth   ? "x coordinate larger than tilemap width"
                       : cy < 0                ? "y coordinate smaller than 0"
                       : cy >= t->m_mapHeight  ? "y coordinate larger than tilemap height"
                                               : nullptr;
    if (what) gMainConsole->Output("%s() - %s\n", name, what);
    return !what;
}

void F_TilemapSet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The arguments are tilemap, word, cell x, cell y. This wrong-count text ends in a line break,
    // unlike the WRONG_COUNT texts.
    WithTilemap(result, argc, args, 4, "tilemap_set() - wrong number of arguments\n",
                "tilemap_set() - couldn't find specified tilemap\n", false,
                [&](CRoom*, CLayer*, CLayerTilemapElement* t) {
                    if (!HasCells(t)) {
                        Error_Show("tilemap_set() - tilemap element corrupted\n", false);
                        return;
                    }
                    const int32_t cx = Argument_GetInt32(args, 2), cy = Argument_GetInt32(args, 3);
                    if (!CellInside("tilemap_set", t, cx, cy)) return;
                    // When the tile set cannot be found, the word is written without any index
                    // check.
                    const CBackground* tileset = Background_Get(t->m_backgroundIndex);
                    const uint32_t word = uint32_t(Argument_GetInt32(args, 1));
                    if (tileset && !IndexFits(tileset, word)) {
                        Layer_Console("tilemap_set() - tile index outside tile set count\n");
                        return;
                    }
                    // The index is computed in 64 bits: cx = 3, cy = 2 on a 10-wide map gives cell
                    // 23. A file-backed map is copied by WritableCells before this write.
                    WritableCells(t)[int64_t(cy) * t->m_mapWidth + cx] = word;
                });
}

void F_TilemapGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithTilemap(result, argc, args, 3, WRONG_COUNT("tilemap_get"), "tilemap_get() - couldn't find specified tilemap\n",
                false, [&](CRoom*, CLayer*, CLayerTilemapElement* t) {
                    if (!HasCells(t)) {
                        Error_Show("tilemap_get() - tilemap element corrupted", false);
                        return;
                    }
                    const int32_t cx = Argument_GetInt32(args, 1), cy = Argument_GetInt32(args, 2);
                    if (!CellInside("tilemap_get", t, cx, cy)) return;
                    // The read goes straight to m_pTiles with no copy. The whole word comes back
                    // unsigned, flags included, so mirrored tile 5 (0x10000005) reads as
                    // 268435461.
                    RValue_SetReal(result, t->m_pTiles[int64_t(cy) * t->m_mapWidth + cx]);
                });
}

// The four built-ins that take a room position.
enum class AtPixel { Set, Get, CellX, CellY };

void TilemapAtPixel(AtPixel op, RValue* result, int argc, const RValue* args)
{
    // These names are indexed by int(op), so their order has to match the AtPixel enumerators.
    static const char* const names[] = {"tilemap_set_at_pixel", "tilemap_get_at_pixel",
                                        "tilemap_get_cell_x_at_pixel", "tilemap_get_cell_y_at_pixel"};
    const char* name = names[int(op)];
    // Only the writer's error texts end in a line break.
    const char* end = op == AtPixel::Set ? "\n" : "";
    // The setter takes tilemap, word, x, y; the other three take tilemap, x, y. `at` is the index
    // of the room x argument: 2 for the setter and 1 otherwise.
    const int count = op == AtPixel::Set ? 4 : 3, at = count - 2;
    // snprintf cuts anything past 128 bytes. The longest name plus the longest text fits well
    // inside that.
    char text[128];
    RValue_SetReal(result, -1.0);
    if (argc != count) {
        snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
        Error_Show(text, false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = nullptr;
    auto* t = static_cast<CLayerTilemapElement*>(LayerArg_GetElementOfKind(room, args, 0, LAYER_ELEMENT_TILEMAP, &layer));
    if (!t || !layer) {
        // tilemap_get_at_pixel reports a missing tilemap even when there is no room. The other
        // three report it only when there is one.
        if (room || op == AtPixel::Get) gMainConsole->Output("%s() - couldn't find specified tilemap\n", name);
        return;
    }
    if (!HasCells(t)) {
        snprintf(text, sizeof text, "%s() - tilemap element corrupted%s", name, end);
        Error_Show(text, false);
        return;
    }
    const CBackground* tileset = Background_Get(t->m_backgroundIndex);
    if (!tileset) {
        snprintf(text, sizeof text, "%s() - could not find tileset for this map%s", name, end);
        Error_Show(text, false);
        return;
    }
    // This gives the position relative to the map's top-left corner in the room. With x = 100, m_x
    // = 32 and a layer x offset of 4, px is 64.
    const float px = Argument_GetFloat(args, at) - t->m_x - layer->m_xoffset;
    // The test is written negated so that NaN fails as well. A point left of the map returns -1
    // before y is even read.
    if (!(px >= 0.0f)) return;
    const float py = Argument_GetFloat(args, at + 1) - t->m_y - layer->m_yoffset;
    const int32_t tw = tileset->m_tileWidth, th = tileset->m_tileHeight;
    // A tile set with tiles of no size has no position inside it.
    if (tw <= 0 || th <= 0) return;
    // The map's size in room units is computed in 64 bits. With 16-pixel tiles on a 10-wide map,
    // px must stay below 160. A point on or past the right or bottom edge returns -1.
    if (double(py) >= double(int64_t(th) * t->m_mapHeight) || double(px) >= double(int64_t(tw) * t->m_mapWidth) ||
        !(py >= 0.0f))
        return;
    // Each axis is multiplied by the reciprocal of the tile size and floored: px = 64 with
    // 16-pixel tiles gives cell 4, and py = 47.9 gives cell 2.
    int32_t cx = int32_t(std::floor(px * (1.0f / float(tw))));
    int32_t cy = int32_t(std::floor(py * (1.0f / float(th))));
    // The cell-coordinate built-ins return before the clamp, so they give the floored value
    // exactly as computed.
    if (op == AtPixel::CellX || op == AtPixel::CellY) {
        RValue_SetReal(result, op == AtPixel::CellX ? cx : cy);
        return;
    }
    // The clamp holds the cell index inside the array whatever the float product gives at the
    // edges.
    cx = cx < 0 ? 0 : cx >= t->m_mapWidth ? t->m_mapWidth - 1 : cx;
    cy = cy < 0 ? 0 : cy >= t->m_mapHeight ? t->m_mapHeight - 1 : cy;
    const int64_t cell = int64_t(cy) * t->m_mapWidth + cx;
    if (op == AtPixel::Get) {
        RValue_SetReal(result, t->m_pTiles[cell]);
        return;
    }
    // The word is read only after the position checks. The index check always runs here, because a
    // missing tile set has already returned.
    const uint32_t word = uint32_t(Argument_GetInt32(args, 1));
    if (!IndexFits(tileset, word)) {
        Layer_Console("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    WritableCells(t)[cell] = word;
}

void F_TilemapSetAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TilemapAtPixel(AtPixel::Set, result, argc, args);
}
void F_TilemapGetAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TilemapAtPixel(AtPixel::Get, result, argc, args);
}
void F_TilemapGetCellXAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TilemapAtPixel(AtPixel::CellX, result, argc, args);
}
void F_TilemapGetCellYAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TilemapAtPixel(AtPixel::CellY, result, argc, args);
}

void F_TilemapClear(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // This path needs the tilemap to be on a layer, and a missing tilemap prints nothing.
    WithTilemap(result, argc, args, 2, WRONG_COUNT("tilemap_clear"), nullptr, true,
                [&](CRoom*, CLayer*, CLayerTilemapElement* t) {
                    // The word is not compared with the tile set's count. A tilemap without cells
                    // is left alone, with no error.
                    const uint32_t word = uint32_t(Argument_GetInt32(args, 1));
                    if (!HasCells(t)) return;
                    uint32_t* cells = WritableCells(t);
                    // The cell count is computed in 64 bits: a 20 by 15 map gets all 300 cells set
                    // to the same word.
                    const int64_t n = int64_t(t->m_mapWidth) * t->m_mapHeight;
                    for (int64_t i = 0; i < n; ++i) cells[i] = word;
                });
}

// --- Drawing at once ------------------------------------------------------------------------------------

void F_TilemapDraw(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    WithTilemap(result, argc, args, 3, WRONG_COUNT("tilemap_draw"), "tilemap_draw() - couldn't find specified tilemap\n",
                false, [&](CRoom*, CLayer*, CLayerTilemapElement* t) {
                    if (!HasCells(t)) {
                        Error_Show("tilemap_draw() - tilemap element corrupted", false);
                        return;
                    }
                    // At (x, y) exactly: neither the tilemap's position nor a
                    // layer's offset is added.
                    const float x = Argument_GetFloat(args, 1), y = Argument_GetFloat(args, 2);
                    // The depth comes from the calling instance, and is 0 without one.
                    Tilemap_Draw(g_CurrentViewRect, nullptr, t, x, y, SelfDepth(self));
                });
}

void F_DrawTile(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 5) {
        Error_Show(WRONG_COUNT("draw_tile"), false);
        return;
    }
    // The arguments are tile set, word, frame, x, y.
    CBackground* tileset = Background_Get(Argument_GetInt32(args, 0));
    if (!tileset) {
        Layer_Console("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = uint32_t(Argument_GetInt32(args, 1));
    // Only the index bits are checked. The flags travel with the word to Tile_Draw.
    if (!IndexFits(tileset, word)) {
        Layer_Console("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = Argument_GetInt32(args, 2);
    const float x = Argument_GetFloat(args, 3), y = Argument_GetFloat(args, 4);
    Tile_Draw(g_CurrentViewRect, tileset, word, frame, x, y, SelfDepth(self));
}

// --- Masks ----------------------------------------------------------------------------------------------

void F_TilemapSetGlobalMask(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Show(WRONG_COUNT("tilemap_set_global_mask"), false);
        return;
    }
    // The mask goes into the shared g_LayerTileMask, which the getter reads back. No tilemap is
    // touched here.
    g_LayerTileMask = Argument_GetUint32(args, 0);
}

// There is no count check: any number of arguments returns the stored mask.
void F_TilemapGetGlobalMask(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, g_LayerTileMask);
}

void F_TilemapSetMask(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithTilemap(result, argc, args, 2, WRONG_COUNT("tilemap_set_mask"),
                "tilemap_set_mask() - couldn't find specified tilemap\n", false,
                [&](CRoom*, CLayer*, CLayerTilemapElement* t) { t->m_mask = Argument_GetUint32(args, 1); });
}

void F_TilemapGetMask(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithTilemap(result, argc, args, 1, WRONG_COUNT("tilemap_get_mask"),
                "tilemap_get_mask() - couldn't find specified tilemap\n", false,
                [&](CRoom*, CLayer*, CLayerTilemapElement* t) { RValue_SetReal(result, t->m_mask); });
}

void F_TilemapGetFrame(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The frame is read as stored; nothing in these built-ins sets it.
    WithTilemap(result, argc, args, 1, WRONG_COUNT("tilemap_get_frame"),
                "tilemap_get_frame() - couldn't find specified tilemap\n", false,
                [&](CRoom*, CLayer*, CLayerTilemapElement* t) { RValue_SetReal(result, t->m_animationFrame); });
}

// --- Tile words -----------------------------------------------------------------------------------------

// The writers give the new word as a signed int32.
void F_TileSetEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Show(WRONG_COUNT("tile_set_empty"), false);
        return;
    }
    // Only the index is cleared and every flag is kept: 0x10000005 gives 0x10000000, which is
    // 268435456.
    RValue_SetReal(result, int32_t(uint32_t(Argument_GetInt32(args, 0)) & ~kTileIndexMask));
}

void F_TileSetIndex(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Show(WRONG_COUNT("tile_set_index"), false);
        return;
    }
    const uint32_t word = uint32_t(Argument_GetInt32(args, 0));
    // The index is not masked: its bits above 18 land in the word too.
    const uint32_t index = uint32_t(Argument_GetInt32(args, 1));
    // If the index argument carries high bits, they end up in the word. On word 0, an index of
    // 268435461 (0x10000005) gives a mirrored tile 5.
    RValue_SetReal(result, int32_t((word & ~kTileIndexMask) | index));
}

// tile_set_flip, tile_set_mirror, tile_set_rotate: the flag (read first)
// sets the bit above 0.5 and clears it otherwise.
void SetTileBit(RValue* result, int argc, const RValue* args, const char* wrongText, uint32_t bit)
{
    RValue_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Show(wrongText, false);
        return;
    }
    // The flag has to be strictly above 0.5: 1 sets the bit, while 0.5 and 0 clear it.
    const bool on = Argument_GetFloat(args, 1) > 0.5f;
    const uint32_t word = uint32_t(Argument_GetInt32(args, 0));
    // Setting the rotate bit on word 5 gives 1073741829. Only `bit` changes; every other bit
    // passes through.
    RValue_SetReal(result, int32_t(on ? word | bit : word & ~bit));
}

void F_TileSetFlip(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetTileBit(result, argc, args, WRONG_COUNT("tile_set_flip"), kTileFlip);
}
void F_TileSetMirror(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetTileBit(result, argc, args, WRONG_COUNT("tile_set_mirror"), kTileMirror);
}
void F_TileSetRotate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetTileBit(result, argc, args, WRONG_COUNT("tile_set_rotate"), kTileRotate);
}

// The readers: -1 only after a wrong count, reported under their older
// names; otherwise 0 unless the word says more.
void ReadTile(RValue* result, int argc, const RValue* args, const char* wrongText, uint32_t (*part)(uint32_t))
{
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Show(wrongText, false);
        return;
    }
    // Each `part` returns 0 or 1 for the flag tests and the bare index for the index reader, so
    // the results are never negative.
    RValue_SetReal(result, part(uint32_t(Argument_GetInt32(args, 0))));
}

void F_TileGetEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReadTile(result, argc, args, WRONG_COUNT("tilemap_tile_get_empty"),
             [](uint32_t w) -> uint32_t { return (w & kTileIndexMask) == 0; });
}
void F_TileGetIndex(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReadTile(result, argc, args, WRONG_COUNT("tilemap_tile_get_index"),
             [](uint32_t w) -> uint32_t { return w & kTileIndexMask; });
}
void F_TileGetFlip(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReadTile(result, argc, args, WRONG_COUNT("tilemap_tile_get_flip"),
             [](uint32_t w) -> uint32_t { return (w & kTileFlip) != 0; });
}
void F_TileGetMirror(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReadTile(result, argc, args, WRONG_COUNT("tilemap_tile_get_mirror"),
             [](uint32_t w) -> uint32_t { return (w & kTileMirror) != 0; });
}
void F_TileGetRotate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ReadTile(result, argc, args, WRONG_COUNT("tilemap_tile_get_rotate"),
             [](uint32_t w) -> uint32_t { return (w & kTileRotate) != 0; });
}

#undef TILEMAP_SET
#undef TILEMAP_GET
#undef WRONG_COUNT

}  // namespace

// This is the only function outside the anonymous namespace, so it is how the rest of the program
// reaches the 38 built-ins. For each built-in that checks its own count, the number given here is
// the same one it checks.
void InitTilemapFunctions()
{
    Code_Function_Add("layer_tilemap_get_id", F_LayerTilemapGetId, 1);
    Code_Function_Add("layer_tilemap_exists", F_LayerTilemapExists, 2);
    Code_Function_Add("layer_tilemap_create", F_LayerTilemapCreate, 6);
    Code_Function_Add("layer_tilemap_destroy", F_LayerTilemapDestroy, 1);
    Code_Function_Add("tilemap_tileset", F_TilemapTileset, 2);
    Code_Function_Add("tilemap_x", F_TilemapX, 2);
    Code_Function_Add("tilemap_y", F_TilemapY, 2);
    Code_Function_Add("tilemap_set", F_TilemapSet, 4);
    Code_Function_Add("tilemap_set_at_pixel", F_TilemapSetAtPixel, 4);
    Code_Function_Add("tilemap_get_tileset", F_TilemapGetTileset, 1);
    Code_Function_Add("tilemap_get_tile_width", F_TilemapGetTileWidth, 1);
    Code_Function_Add("tilemap_get_tile_height", F_TilemapGetTileHeight, 1);
    Code_Function_Add("tilemap_get_width", F_TilemapGetWidth, 1);
    Code_Function_Add("tilemap_get_height", F_TilemapGetHeight, 1);
    Code_Function_Add("tilemap_get_x", F_TilemapGetX, 1);
    Code_Function_Add("tilemap_get_y", F_TilemapGetY, 1);
    Code_Function_Add("tilemap_get", F_TilemapGet, 3);
    Code_Function_Add("tilemap_get_at_pixel", F_TilemapGetAtPixel, 3);
    Code_Function_Add("tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3);
    Code_Function_Add("tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3);
    Code_Function_Add("tilemap_clear", F_TilemapClear, 2);
    Code_Function_Add("tilemap_draw", F_TilemapDraw, 3);
    Code_Function_Add("draw_tile", F_DrawTile, 5);
    Code_Function_Add("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1);
    Code_Function_Add("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0);
    Code_Function_Add("tilemap_set_mask", F_TilemapSetMask, 2);
    Code_Function_Add("tilemap_get_mask", F_TilemapGetMask, 1);
    Code_Function_Add("tilemap_get_frame", F_TilemapGetFrame, 1);
    Code_Function_Add("tile_set_empty", F_TileSetEmpty, 1);
    Code_Function_Add("tile_set_index", F_TileSetIndex, 2);
    Code_Function_Add("tile_set_flip", F_TileSetFlip, 2);
    Code_Function_Add("tile_set_mirror", F_TileSetMirror, 2);
    Code_Function_Add("tile_set_rotate", F_TileSetRotate, 2);
    Code_Function_Add("tile_get_empty", F_TileGetEmpty, 1);
    Code_Function_Add("tile_get_index", F_TileGetIndex, 1);
    Code_Function_Add("tile_get_flip", F_TileGetFlip, 1);
    Code_Function_Add("tile_get_mirror", F_TileGetMirror, 1);
    Code_Function_Add("tile_get_rotate", F_TileGetRotate, 1);
}
