/*
 * Implements the tile_* script built-ins over the tile array of the running room. A built-in first
 * checks its argument count through HasArgs. It then finds a tile by id via Run_Room's FindTile
 * and GetTile, and reads or writes fields through small lambdas handed to the Get, SetField,
 * IdsResult or Layer helpers. Storage, deletion and depth-layer work stay inside the room's own
 * methods. Run_Room is the one shared state: when it is null, no tile is read, added or changed.
 */
#include "Files/Function/Function_Tile.h"

#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/DS_Slots.h"

namespace {

// Unlike the texture built-ins, argc is named here because every routine that reads arguments
// checks the count first.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

// A routine never reads arguments that were not passed.
bool HasArgs(int argc, int need) { return Ds_HasArgs(argc, need, g_CurrentBuiltinName); }

// The tile of the id in argument 0, or null after "Tile does not exist.".
CRoomTile* TileArg(RValue* args)
{
    const int32_t id = Argument_GetInt32(args, 0);
    // The id is mapped to an array index first, and GetTile then turns that index into the tile.
    CRoomTile* tile = Run_Room ? Run_Room->GetTile(Run_Room->FindTile(id)) : nullptr;
    if (!tile) Error_Report("Tile does not exist.", false);
    return tile;
}

// tile_get_*: the field's value, 0 for an id that names no tile.
template <class Field>
void Get(RValue* result, int argc, RValue* args, Field field)
{
    // The result is set to 0 before any check, so a short argument list or a missing tile both
    // answer 0.
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 1)) return;
    // Each lambda converts its field to a double. The visible flag becomes 1 or 0.
    if (const CRoomTile* tile = TileArg(args)) RValue_SetReal(result, field(*tile));
}

// tile_set_*: reads its values after the tile was found.
template <class Set>
void SetField(int argc, RValue* args, int need, Set set)
{
    if (!HasArgs(argc, need)) return;
    // The new values are read inside the lambda, after the tile is found. On a missing tile, none
    // of the later arguments are read.
    if (CRoomTile* tile = TileArg(args)) set(*tile);
}

BUILTIN(F_TileGetX) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.x); }); }
BUILTIN(F_TileGetY) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.y); }); }
// Left and top read xo and yo, the same fields tile_set_region fills from its arguments 1 and 2.
BUILTIN(F_TileGetLeft) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.xo); }); }
BUILTIN(F_TileGetTop) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.yo); }); }
BUILTIN(F_TileGetWidth) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.w); }); }
BUILTIN(F_TileGetHeight) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.h); }); }
BUILTIN(F_TileGetDepth) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.depth); }); }
BUILTIN(F_TileGetVisible) { Get(result, argc, args, [](const CRoomTile& t) { return t.visible ? 1.0 : 0.0; }); }
BUILTIN(F_TileGetXScale) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.xscale); }); }
BUILTIN(F_TileGetYScale) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.yscale); }); }
BUILTIN(F_TileGetBlend) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.blend); }); }
BUILTIN(F_TileGetAlpha) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.alpha); }); }
// The background is the index field, which tile_add fills and tile_set_background overwrites.
BUILTIN(F_TileGetBackground) { Get(result, argc, args, [](const CRoomTile& t) { return double(t.index); }); }

BUILTIN(F_TileSetPosition)
{
    (void)result;
    SetField(argc, args, 3, [&](CRoomTile& t) {
        t.x = Argument_GetFloat(args, 1);
        t.y = Argument_GetFloat(args, 2);
    });
}

BUILTIN(F_TileSetVisible)
{
    (void)result;
    SetField(argc, args, 2, [&](CRoomTile& t) { t.visible = Argument_GetBool(args, 1); });
}

// Any index is stored: the background need not exist.
BUILTIN(F_TileSetBackground)
{
    (void)result;
    SetField(argc, args, 2, [&](CRoomTile& t) { t.index = Argument_GetInt32(args, 1); });
}

BUILTIN(F_TileSetRegion)
{
    (void)result;
    SetField(argc, args, 5, [&](CRoomTile& t) {
        // The region is stored as whole numbers, while position, depth, scale and alpha are read
        // as floats.
        t.xo = Argument_GetInt32(args, 1);
        t.yo = Argument_GetInt32(args, 2);
        t.w = Argument_GetInt32(args, 3);
        t.h = Argument_GetInt32(args, 4);
    });
}

BUILTIN(F_TileSetDepth)
{
    (void)result;
    SetField(argc, args, 2, [&](CRoomTile& t) { t.depth = Argument_GetFloat(args, 1); });
}

BUILTIN(F_TileSetScale)
{
    (void)result;
    SetField(argc, args, 3, [&](CRoomTile& t) {
        t.xscale = Argument_GetFloat(args, 1);
        t.yscale = Argument_GetFloat(args, 2);
    });
}

BUILTIN(F_TileSetBlend)
{
    (void)result;
    // The int32 argument is reinterpreted as unsigned. Example: -1 becomes 0xFFFFFFFF.
    SetField(argc, args, 2, [&](CRoomTile& t) { t.blend = uint32_t(Argument_GetInt32(args, 1)); });
}

BUILTIN(F_TileSetAlpha)
{
    (void)result;
    SetField(argc, args, 2, [&](CRoomTile& t) { t.alpha = Argument_GetFloat(args, 1); });
}

BUILTIN(F_TileAdd)
{
    // -1 stays the answer when arguments are missing, the background does not exist or no room is
    // running.
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 8)) return;
    const int32_t background = Argument_GetInt32(args, 0);
    // Unlike tile_set_background, tile_add accepts only an existing background.
    if (!Background_Exists(background)) {
        Error_Report("Background does not exist.", false);
        return;
    }
    CRoomTile tile;
    tile.index = background;
    tile.xo = Argument_GetInt32(args, 1);
    tile.yo = Argument_GetInt32(args, 2);
    tile.w = Argument_GetInt32(args, 3);
    tile.h = Argument_GetInt32(args, 4);
    tile.x = Argument_GetFloat(args, 5);
    tile.y = Argument_GetFloat(args, 6);
    tile.depth = Argument_GetFloat(args, 7);
    // A new tile gets scale and alpha 1, blend 0xFFFFFF and visible set.
    tile.xscale = tile.yscale = tile.alpha = 1.0f;
    tile.blend = 0xFFFFFF;
    tile.visible = true;
    // The room is checked only after every argument is read. With no room nothing is added and the
    // answer stays -1.
    if (!Run_Room) return;
    // tile.id is never set here, so the id is read back from the room's stored copy at the array
    // index AppendTile returns.
    const int32_t index = Run_Room->AppendTile(tile);
    RValue_SetReal(result, Run_Room->m_pTiles[index].id);
}

BUILTIN(F_TileDelete)
{
    (void)result;
    if (!HasArgs(argc, 1)) return;
    // With no room the index is -1, so a missing room takes the same report path as a missing
    // tile.
    const int32_t index = Run_Room ? Run_Room->FindTile(Argument_GetInt32(args, 0)) : -1;
    if (index < 0) {
        Error_Report("Tile does not exist.", false);
        return;
    }
    // DeleteTile takes the array index found above, not the script's id.
    Run_Room->DeleteTile(index);
}

BUILTIN(F_TileExists)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 1)) return;
    // No report is made here: an unknown id or a missing room simply answers 0.
    RValue_SetReal(result, Run_Room && Run_Room->FindTile(Argument_GetInt32(args, 0)) >= 0 ? 1.0 : 0.0);
}

BUILTIN(F_TileGetCount)
{
    (void)argc, (void)args;
    RValue_SetReal(result, Run_Room ? Run_Room->m_tileCount : 0);
}

BUILTIN(F_TileGetId)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 1)) return;
    // The argument is an array index, not an id. Example: tile_get_id(0) answers the id of the
    // first stored tile, and an index with no tile answers -1.
    const CRoomTile* tile = Run_Room ? Run_Room->GetTile(Argument_GetInt32(args, 0)) : nullptr;
    if (tile) RValue_SetReal(result, tile->id);
}

// The ids of the tiles that pass `keep`, in array order, as a one-row array
// (holding one 0 when none passes).
template <class Keep>
void IdsResult(RValue* result, Keep keep)
{
    // The loop reads Run_Room without checking it, so callers must first make sure a room with at
    // least one tile exists.
    std::vector<double> ids;
    for (int32_t i = 0; i < Run_Room->m_tileCount; ++i)
        if (keep(Run_Room->m_pTiles[i])) ids.push_back(Run_Room->m_pTiles[i].id);
    // When nothing passes, the script still gets a one-element array, holding 0.
    if (ids.empty()) ids.push_back(0.0);
    make_real_array_result(result, int(ids.size()), ids.data());
}

BUILTIN(F_TileGetIds)
{
    (void)args;
    // With no room or no tiles, the routine returns before the count check and leaves the result
    // as it was.
    if (!Run_Room || Run_Room->m_tileCount <= 0) return;
    // Exactly zero arguments are required here, not a minimum.
    if (argc != 0) {
        Error_Report("Incorrect argument count", false);
        return;
    }
    IdsResult(result, [](const CRoomTile&) { return true; });
}

BUILTIN(F_TileGetIdsAtDepth)
{
    if (!Run_Room || Run_Room->m_tileCount <= 0) return;
    if (!HasArgs(argc, 1)) return;
    const float depth = Argument_GetFloat(args, 0);
    // Depths are compared for exact float equality. Example: 100 matches a tile at depth 100.0 but
    // not one at 100.5.
    IdsResult(result, [depth](const CRoomTile& t) { return t.depth == depth; });
}

// tile_layer_*: the room's operation on the tiles of a depth.
template <class Op>
void Layer(int argc, RValue* args, int need, Op op)
{
    // The depth is always argument 0, read as a float. `need` counts every argument the operation
    // reads.
    if (!HasArgs(argc, need) || !Run_Room) return;
    op(*Run_Room, Argument_GetFloat(args, 0));
}

BUILTIN(F_TileLayerHide)
{
    (void)result;
    Layer(argc, args, 1, [](CRoom& r, float depth) { r.HideTileLayer(depth); });
}

BUILTIN(F_TileLayerShow)
{
    (void)result;
    Layer(argc, args, 1, [](CRoom& r, float depth) { r.ShowTileLayer(depth); });
}

BUILTIN(F_TileLayerDelete)
{
    (void)result;
    Layer(argc, args, 1, [](CRoom& r, float depth) { r.DeleteTileLayer(depth); });
}

BUILTIN(F_TileLayerShift)
{
    (void)result;
    Layer(argc, args, 3, [&](CRoom& r, float depth) {
        // Arguments 1 and 2 are the x and y amounts passed to ShiftTileLayer.
        r.ShiftTileLayer(depth, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2));
    });
}

BUILTIN(F_TileLayerFind)
{
    // -1 stays the answer with missing arguments, no room, or no tile at the point.
    RValue_SetReal(result, -1.0);
    Layer(argc, args, 3, [&](CRoom& r, float depth) {
        // FindTileAt yields an array index, which GetTile turns into the tile whose id is
        // returned.
        const CRoomTile* tile = r.GetTile(r.FindTileAt(depth, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2)));
        if (tile) RValue_SetReal(result, tile->id);
    });
}

BUILTIN(F_TileLayerDeleteAt)
{
    (void)result;
    Layer(argc, args, 3, [&](CRoom& r, float depth) {
        r.DeleteTilesAt(depth, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2));
    });
}

BUILTIN(F_TileLayerDepth)
{
    (void)result;
    // Argument 1 is the new depth given to every tile of the layer at argument 0's depth.
    Layer(argc, args, 2, [&](CRoom& r, float depth) { r.SetTileLayerDepth(depth, Argument_GetFloat(args, 1)); });
}

}  // namespace

// Registers each tile built-in under its script name with the argument count that its HasArgs
// check expects.
void InitTileFunctions()
{
    Code_Function_Add("tile_get_x", F_TileGetX, 1);
    Code_Function_Add("tile_get_y", F_TileGetY, 1);
    Code_Function_Add("tile_get_left", F_TileGetLeft, 1);
    Code_Function_Add("tile_get_top", F_TileGetTop, 1);
    Code_Function_Add("tile_get_width", F_TileGetWidth, 1);
    Code_Function_Add("tile_get_height", F_TileGetHeight, 1);
    Code_Function_Add("tile_get_depth", F_TileGetDepth, 1);
    Code_Function_Add("tile_get_visible", F_TileGetVisible, 1);
    Code_Function_Add("tile_get_xscale", F_TileGetXScale, 1);
    Code_Function_Add("tile_get_yscale", F_TileGetYScale, 1);
    Code_Function_Add("tile_get_blend", F_TileGetBlend, 1);
    Code_Function_Add("tile_get_alpha", F_TileGetAlpha, 1);
    Code_Function_Add("tile_get_background", F_TileGetBackground, 1);
    Code_Function_Add("tile_set_position", F_TileSetPosition, 3);
    Code_Function_Add("tile_set_visible", F_TileSetVisible, 2);
    Code_Function_Add("tile_set_background", F_TileSetBackground, 2);
    Code_Function_Add("tile_set_region", F_TileSetRegion, 5);
    Code_Function_Add("tile_set_depth", F_TileSetDepth, 2);
    Code_Function_Add("tile_set_scale", F_TileSetScale, 3);
    Code_Function_Add("tile_set_blend", F_TileSetBlend, 2);
    Code_Function_Add("tile_set_alpha", F_TileSetAlpha, 2);
    Code_Function_Add("tile_add", F_TileAdd, 8);
    Code_Function_Add("tile_delete", F_TileDelete, 1);
    Code_Function_Add("tile_exists", F_TileExists, 1);
    Code_Function_Add("tile_get_count", F_TileGetCount, 0);
    Code_Function_Add("tile_get_id", F_TileGetId, 1);
    Code_Function_Add("tile_get_ids", F_TileGetIds, 0);
    Code_Function_Add("tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1);
    Code_Function_Add("tile_layer_hide", F_TileLayerHide, 1);
    Code_Function_Add("tile_layer_show", F_TileLayerShow, 1);
    Code_Function_Add("tile_layer_delete", F_TileLayerDelete, 1);
    Code_Function_Add("tile_layer_shift", F_TileLayerShift, 3);
    Code_Function_Add("tile_layer_find", F_TileLayerFind, 3);
    Code_Function_Add("tile_layer_delete_at", F_TileLayerDeleteAt, 3);
    Code_Function_Add("tile_layer_depth", F_TileLayerDepth, 2);
}
