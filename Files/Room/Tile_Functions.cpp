// The tile element built-ins: tile elements (kind 7, one rectangle cut from
// a tile set's image and placed on a layer) tested for, made, destroyed,
// changed and read.  They follow the shared rules of the layer built-ins
// (Layer_Functions.h); a missing element, or one of another kind, is silent.

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Room/Layer_Functions.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

namespace {

// Most of these name themselves in double quotes when the count is wrong.
#define WRONG_COUNT(NAME) NAME "() - wrong number of arguments"
// The quoted form puts the built-in's name in double quotes; the TILE_SET and TILE_GET built-ins
// use it, while create, destroy, region and get_region name themselves bare through WRONG_COUNT.
#define WRONG_COUNT_QUOTED(NAME) "\"" NAME "\"() - wrong number of arguments"

// The colour read in single precision, truncated toward zero to 64 bits, low
// 32 bits kept: 255.7 is 255, -1 is 0xFFFFFFFF.
uint32_t ReadTileColour(const RValue* args, int index)
{
    // Single precision holds every integer up to 16777216 exactly, so an RGB colour such as
    // 0xFFFFFF survives intact; larger values round to the nearest float before truncation.
    return uint32_t(uint64_t(Real_TruncInt64(double(Argument_GetFloat(args, index)))));
}

// Any nonzero value counts as true, including negatives and fractions such as 0.5 or -1.
bool ReadNonZero(const RValue* args, int index) { return Argument_GetFloat(args, index) != 0.0f; }

// Each setter takes exactly two arguments: the element in argument 0, and the new value in
// argument 1, read with READ and stored in FIELD only when the element is a tile element.
#define TILE_SET(Fn, NAME, FIELD, READ)                                                                     \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        Layer_WithElementOf<CLayerTileElement>(result, argc, args, 2, LAYER_ELEMENT_TILE,                   \
                                               WRONG_COUNT_QUOTED(NAME), -1.0, -1.0,                        \
                                               [&](CLayerTileElement* e) { e->FIELD = READ(args, 1); });    \
    }
// Each getter takes the element alone and writes EXPR as a real. NOT_FOUND is that getter's own
// answer where setters pass -1.0: layer_tile_get_xscale gives 1.0, while layer_tile_get_sprite
// gives -1.0.
#define TILE_GET(Fn, NAME, NOT_FOUND, EXPR)                                                                 \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        Layer_WithElementOf<CLayerTileElement>(result, argc, args, 1, LAYER_ELEMENT_TILE,                   \
                                               WRONG_COUNT_QUOTED(NAME), -1.0, NOT_FOUND,                   \
                                               [&](CLayerTileElement* e) { RValue_SetReal(result, double(EXPR)); }); \
    }

void F_LayerTileExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result starts at 0, so the count error and the missing-room return both answer false.
    RValue_SetReal(result, 0.0);
    if (argc != 1 && argc != 2) {
        // The count error passes false to Error_Show, and the built-in then returns at once.
        Error_Show("layer_tile_exists() - takes one or two parameters", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // With one argument only the element id is looked up, so layer_tile_exists(id) answers 1 for a
    // sprite or any other element kind with that id.
    if (argc == 1) {
        // Any element of that id, whatever its kind.
        if (LayerArg_GetElement(room, args, 0, nullptr)) RValue_SetReal(result, 1.0);
        return;
    }
    // With two arguments, argument 0 names the layer and argument 1 the element id. The answer is
    // whatever Layer_ElementOnLayerIs returns for the tile kind; a layer that is not found leaves
    // 0.
    if (CLayer* layer = LayerArg_GetLayer(room, args, 0))
        RValue_SetReal(result, Layer_ElementOnLayerIs(layer, Argument_GetInt32(args, 1), LAYER_ELEMENT_TILE));
}

// The arguments are layer, x, y, tile set index, then the region's xo, yo, w and h, eight in all.
void F_LayerTileCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 8, -1.0, WRONG_COUNT("layer_tile_create"), &room);
    if (!layer) {
        // The console line appears only when a room was found but the layer was not; a wrong count
        // or a missing room returns without it.
        if (room) Layer_Console("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTileElement* e = Layer_NewTileElement();
    e->m_index = Argument_GetInt32(args, 3);
    e->m_x = Argument_GetFloat(args, 1);
    e->m_y = Argument_GetFloat(args, 2);
    e->m_xo = Argument_GetInt32(args, 4);
    e->m_yo = Argument_GetInt32(args, 5);
    e->m_w = Argument_GetInt32(args, 6);
    e->m_h = Argument_GetInt32(args, 7);
    // A new tile element starts visible; its scales, blend and alpha keep whatever
    // Layer_NewTileElement gives them.
    e->m_visible = true;
    // The result is Layer_AddElement's return value. The last argument is true only when the
    // target room is the running room.
    RValue_SetReal(result, Layer_AddElement(room, layer, e, room == Run_Room));
}

void F_LayerTileDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Layer_DestroyElementBuiltin(result, argc, args, WRONG_COUNT("layer_tile_destroy"));
}

TILE_SET(F_LayerTileChange, "layer_tile_change", m_index, Argument_GetInt32)
TILE_SET(F_LayerTileXscale, "layer_tile_xscale", m_xscale, Argument_GetFloat)
TILE_SET(F_LayerTileYscale, "layer_tile_yscale", m_yscale, Argument_GetFloat)
TILE_SET(F_LayerTileBlend, "layer_tile_blend", m_blend, ReadTileColour)
TILE_SET(F_LayerTileAlpha, "layer_tile_alpha", m_alpha, Argument_GetFloat)
TILE_SET(F_LayerTileX, "layer_tile_x", m_x, Argument_GetFloat)
TILE_SET(F_LayerTileY, "layer_tile_y", m_y, Argument_GetFloat)

void F_LayerTileRegion(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The region setter takes five arguments: the element, then xo, yo, w and h, each truncated to
    // int32.
    Layer_WithElementOf<CLayerTileElement>(result, argc, args, 5, LAYER_ELEMENT_TILE, WRONG_COUNT("layer_tile_region"),
                                           -1.0, -1.0, [&](CLayerTileElement* e) {
                                               e->m_xo = Argument_GetInt32(args, 1);
                                               e->m_yo = Argument_GetInt32(args, 2);
                                               e->m_w = Argument_GetInt32(args, 3);
                                               e->m_h = Argument_GetInt32(args, 4);
                                           });
}

TILE_SET(F_LayerTileVisible, "layer_tile_visible", m_visible, ReadNonZero)
TILE_GET(F_LayerTileGetSprite, "layer_tile_get_sprite", -1.0, e->m_index)
TILE_GET(F_LayerTileGetXscale, "layer_tile_get_xscale", 1.0, e->m_xscale)
TILE_GET(F_LayerTileGetYscale, "layer_tile_get_yscale", 1.0, e->m_yscale)
TILE_GET(F_LayerTileGetBlend, "layer_tile_get_blend", 0.0, e->m_blend)  // unsigned
TILE_GET(F_LayerTileGetAlpha, "layer_tile_get_alpha", 0.0, e->m_alpha)
TILE_GET(F_LayerTileGetX, "layer_tile_get_x", 0.0, e->m_x)
TILE_GET(F_LayerTileGetY, "layer_tile_get_y", 0.0, e->m_y)

void F_LayerTileGetRegion(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Layer_WithElementOf<CLayerTileElement>(result, argc, args, 1, LAYER_ELEMENT_TILE,
                                           WRONG_COUNT("layer_tile_get_region"), -1.0, -1.0,
                                           [&](CLayerTileElement* e) {
                                               // The array holds four reals in the order xo, yo, w,
                                               // h, the same order layer_tile_region takes its
                                               // arguments.
                                               const double region[4] = {double(e->m_xo), double(e->m_yo),
                                                                         double(e->m_w), double(e->m_h)};
                                               make_real_array_result(result, 4, region);
                                           });
}

// The getter answers 1 or 0 rather than the raw stored value.
TILE_GET(F_LayerTileGetVisible, "layer_tile_get_visible", 0.0, e->m_visible ? 1 : 0)

#undef TILE_SET
#undef TILE_GET
#undef WRONG_COUNT
#undef WRONG_COUNT_QUOTED

}  // namespace

// Each registration's third number matches the argument count its built-in checks for. For
// layer_tile_exists it is 2, the larger of the one or two arguments it accepts.
void InitLayerTileFunctions()
{
    Code_Function_Add("layer_tile_exists", F_LayerTileExists, 2);
    Code_Function_Add("layer_tile_create", F_LayerTileCreate, 8);
    Code_Function_Add("layer_tile_destroy", F_LayerTileDestroy, 1);
    Code_Function_Add("layer_tile_change", F_LayerTileChange, 2);
    Code_Function_Add("layer_tile_xscale", F_LayerTileXscale, 2);
    Code_Function_Add("layer_tile_yscale", F_LayerTileYscale, 2);
    Code_Function_Add("layer_tile_blend", F_LayerTileBlend, 2);
    Code_Function_Add("layer_tile_alpha", F_LayerTileAlpha, 2);
    Code_Function_Add("layer_tile_x", F_LayerTileX, 2);
    Code_Function_Add("layer_tile_y", F_LayerTileY, 2);
    Code_Function_Add("layer_tile_region", F_LayerTileRegion, 5);
    Code_Function_Add("layer_tile_visible", F_LayerTileVisible, 2);
    Code_Function_Add("layer_tile_get_sprite", F_LayerTileGetSprite, 1);
    Code_Function_Add("layer_tile_get_xscale", F_LayerTileGetXscale, 1);
    Code_Function_Add("layer_tile_get_yscale", F_LayerTileGetYscale, 1);
    Code_Function_Add("layer_tile_get_blend", F_LayerTileGetBlend, 1);
    Code_Function_Add("layer_tile_get_alpha", F_LayerTileGetAlpha, 1);
    Code_Function_Add("layer_tile_get_x", F_LayerTileGetX, 1);
    Code_Function_Add("layer_tile_get_y", F_LayerTileGetY, 1);
    Code_Function_Add("layer_tile_get_region", F_LayerTileGetRegion, 1);
    Code_Function_Add("layer_tile_get_visible", F_LayerTileGetVisible, 1);
}
