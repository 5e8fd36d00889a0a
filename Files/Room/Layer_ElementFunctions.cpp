// The background and sprite element built-ins: finding, creating, destroying,
// changing and reading the background elements (kind 1) and sprite elements
// (kind 4) of the target room's layers.  They follow the shared rules of the
// layer built-ins (Layer_Functions.h); a missing element, or one of another
// kind, is silent: setters change nothing and getters give fixed values.

#include <new>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Room/Layer_Functions.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

// Relies on joining adjacent string literals, so NAME must be a literal. For example,
// WRONG_COUNT("layer_sprite_x") becomes "layer_sprite_x() - wrong number of arguments" at compile
// time.
#define WRONG_COUNT(NAME) NAME "() - wrong number of arguments"

// --- Background elements ----------------------------------------------------------------------------

// The background setters and getters: a kind-1 element with its data.
template <class Apply>
void WithBackground(RValue* result, int argc, const RValue* args, int count, const char* wrongText, double notFound,
                    Apply apply)
{
    // Layer_WithElementOf gets the background kind, the caller's count and wording, -1.0 and
    // notFound. The lambda adapts apply, which works on the data, to the element type
    // Layer_WithElementOf hands over.
    Layer_WithElementOf<CLayerBackgroundElement>(result, argc, args, count, LAYER_ELEMENT_BACKGROUND, wrongText,
                                                 -1.0, notFound, [&](CLayerBackgroundElement* e) {
                                                     // An element whose background data pointer is null
                                                     // is skipped, so apply never sees null, and the
                                                     // result is whatever Layer_WithElementOf left there.
                                                     if (e->m_pBackground) apply(e->m_pBackground);
                                                 });
}

// Each setter takes the element id and a value. READ converts argument 1 to the field's type, for
// example Argument_GetBool for the visible and tiling flags and ReadColour for blend.
#define BACKGROUND_SET(Fn, NAME, FIELD, READ)                                                               \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        WithBackground(result, argc, args, 2, WRONG_COUNT(NAME), -1.0,                                      \
                       [&](CLayerBackgroundData* b) { b->FIELD = READ(args, 1); });                         \
    }
// Each getter takes only the element id. EXPR is evaluated on the data and widened to double, and
// NOT_FOUND is the fixed answer for a missing element.
#define BACKGROUND_GET(Fn, NAME, NOT_FOUND, EXPR)                                                           \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        WithBackground(result, argc, args, 1, WRONG_COUNT(NAME), NOT_FOUND,                                 \
                       [&](CLayerBackgroundData* b) { RValue_SetReal(result, double(EXPR)); });             \
    }

// The colour arrives as a signed int32 and is reinterpreted bit for bit, so an argument of -1 is
// stored as 0xFFFFFFFF.
inline uint32_t ReadColour(const RValue* args, int index) { return uint32_t(Argument_GetInt32(args, index)); }

// Unlike layer_sprite_get_id, this takes no name argument: the layer is the only argument, and the
// name searched for is the layer's own.
void F_LayerBackgroundGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // LayerArg_CountAndLayer fills room as well as returning the layer. When no layer comes back
    // the result stays -1 and nothing else happens.
    CRoom* room = nullptr;
    // A named layer of the game data shares its name with its background.
    if (CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 1, -1.0, WRONG_COUNT("layer_background_get_id"), &room))
        RValue_SetReal(result, Layer_NamedElementId(layer, layer->m_pName, LAYER_ELEMENT_BACKGROUND));
}

void F_LayerBackgroundExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Here a layer that is not found gives 0 instead of -1, so the answer reads as false. When the
    // layer is found, the answer says whether the id is a background element on that layer.
    CRoom* room = nullptr;
    if (CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 2, 0.0, WRONG_COUNT("layer_background_exists"), &room))
        RValue_SetReal(result, Layer_ElementOnLayerIs(layer, Argument_GetInt32(args, 1), LAYER_ELEMENT_BACKGROUND));
}

// Argument 0 picks the layer and argument 1 the sprite, and the result is the new element's id.
void F_LayerBackgroundCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 2, -1.0, WRONG_COUNT("layer_background_create"), &room);
    if (!layer) {
        // The console is told only when the room was found but the layer was not. With no room at
        // all nothing more is printed here.
        if (room)
            Layer_Console("layer_background_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t sprite = Argument_GetInt32(args, 1);
    CLayerBackgroundElement* e = Layer_NewBackgroundElement();
    // The data is allocated raw through MEM_ALLOC and then constructed in place, so its
    // constructor defaults are in effect before the four fields below are overwritten.
    auto* b = static_cast<CLayerBackgroundData*>(MEM_ALLOC(sizeof(CLayerBackgroundData), true));
    new (b) CLayerBackgroundData();
    // A new background starts visible, drawing the given sprite with an opaque white blend and an
    // image speed of 1. Every other field keeps its constructor value, which may differ from what
    // the getters give for a missing element: get_speed answers 0 when the element is missing.
    b->visible = true;
    b->spriteIndex = sprite;
    b->blend = 0xFFFFFFFFu;
    b->imageSpeed = 1.0f;
    e->m_pBackground = b;
    // The last flag is true only when the target room is the room currently running.
    // Layer_AddElement's return value becomes the result.
    RValue_SetReal(result, Layer_AddElement(room, layer, e, room == Run_Room));
}

void F_LayerBackgroundDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Background and sprite destroy share one routine; only the wording passed to it differs.
    Layer_DestroyElementBuiltin(result, argc, args, WRONG_COUNT("layer_background_destroy"));
}

// For a missing element, get_visible, get_xscale and get_yscale answer 1, get_sprite and get_index
// answer -1, and the rest answer 0. The setters change nothing and leave -1.
BACKGROUND_SET(F_LayerBackgroundVisible, "layer_background_visible", visible, Argument_GetBool)
BACKGROUND_SET(F_LayerBackgroundChange, "layer_background_change", spriteIndex, Argument_GetInt32)
BACKGROUND_SET(F_LayerBackgroundHtiled, "layer_background_htiled", htiled, Argument_GetBool)
BACKGROUND_SET(F_LayerBackgroundVtiled, "layer_background_vtiled", vtiled, Argument_GetBool)
BACKGROUND_SET(F_LayerBackgroundXscale, "layer_background_xscale", xscale, Argument_GetFloat)
BACKGROUND_SET(F_LayerBackgroundYscale, "layer_background_yscale", yscale, Argument_GetFloat)
BACKGROUND_SET(F_LayerBackgroundBlend, "layer_background_blend", blend, ReadColour)
BACKGROUND_SET(F_LayerBackgroundAlpha, "layer_background_alpha", alpha, Argument_GetFloat)
BACKGROUND_SET(F_LayerBackgroundIndex, "layer_background_index", imageIndex, Argument_GetFloat)
BACKGROUND_SET(F_LayerBackgroundSpeed, "layer_background_speed", imageSpeed, Argument_GetFloat)
BACKGROUND_GET(F_LayerBackgroundGetVisible, "layer_background_get_visible", 1.0, b->visible ? 1 : 0)
BACKGROUND_GET(F_LayerBackgroundGetSprite, "layer_background_get_sprite", -1.0, b->spriteIndex)
BACKGROUND_GET(F_LayerBackgroundGetHtiled, "layer_background_get_htiled", 0.0, b->htiled ? 1 : 0)
BACKGROUND_GET(F_LayerBackgroundGetVtiled, "layer_background_get_vtiled", 0.0, b->vtiled ? 1 : 0)
BACKGROUND_GET(F_LayerBackgroundGetXscale, "layer_background_get_xscale", 1.0, b->xscale)
BACKGROUND_GET(F_LayerBackgroundGetYscale, "layer_background_get_yscale", 1.0, b->yscale)
// Signed: white with full alpha (0xFFFFFFFF) reads -1.
BACKGROUND_GET(F_LayerBackgroundGetBlend, "layer_background_get_blend", 0.0, int32_t(b->blend))
BACKGROUND_GET(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", 0.0, b->alpha)
BACKGROUND_GET(F_LayerBackgroundGetIndex, "layer_background_get_index", -1.0, b->imageIndex)
BACKGROUND_GET(F_LayerBackgroundGetSpeed, "layer_background_get_speed", 0.0, b->imageSpeed)

// --- Sprite elements --------------------------------------------------------------------------------

#define SPRITE_SET(Fn, NAME, FIELD, READ)                                                                   \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        Layer_WithElementOf<CLayerSpriteElement>(result, argc, args, 2, LAYER_ELEMENT_SPRITE, WRONG_COUNT(NAME), \
                                                 -1.0, -1.0,                                                \
                                                 [&](CLayerSpriteElement* e) { e->FIELD = READ(args, 1); }); \
    }
#define SPRITE_GET(Fn, NAME, NOT_FOUND, EXPR)                                                               \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                                 \
    {                                                                                                       \
        Layer_WithElementOf<CLayerSpriteElement>(                                                           \
            result, argc, args, 1, LAYER_ELEMENT_SPRITE, WRONG_COUNT(NAME), -1.0, NOT_FOUND,                \
            [&](CLayerSpriteElement* e) { RValue_SetReal(result, double(EXPR)); });                         \
    }

void F_LayerSpriteGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Argument 1 is a name string, and the sprite element with that name on the layer gives the
    // id. The background version instead uses the layer's name.
    CRoom* room = nullptr;
    if (CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 2, -1.0, WRONG_COUNT("layer_sprite_get_id"), &room))
        RValue_SetReal(result, Layer_NamedElementId(layer, Argument_GetString(args, 1), LAYER_ELEMENT_SPRITE));
}

void F_LayerSpriteExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    // Like layer_background_exists, a missing layer answers 0. Otherwise the answer says whether
    // argument 1 is a sprite element on that layer.
    if (CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 2, 0.0, WRONG_COUNT("layer_sprite_exists"), &room))
        RValue_SetReal(result, Layer_ElementOnLayerIs(layer, Argument_GetInt32(args, 1), LAYER_ELEMENT_SPRITE));
}

void F_LayerSpriteCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room = nullptr;
    // Takes four arguments: the layer, then x, then y, then the sprite index.
    CLayer* layer = LayerArg_CountAndLayer(result, argc, args, 4, -1.0, WRONG_COUNT("layer_sprite_create"), &room);
    if (!layer) {
        if (room) Layer_Console("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // All three values are read before the element is made. Fields other than sprite, x and y keep
    // whatever Layer_NewSpriteElement gives them.
    const int32_t sprite = Argument_GetInt32(args, 3);
    const float x = Argument_GetFloat(args, 1), y = Argument_GetFloat(args, 2);
    CLayerSpriteElement* e = Layer_NewSpriteElement();
    e->m_spriteIndex = sprite;
    e->m_x = x;
    e->m_y = y;
    // The room flag and the returned id work as for layer_background_create.
    RValue_SetReal(result, Layer_AddElement(room, layer, e, room == Run_Room));
}

void F_LayerSpriteDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Same shared destroy routine as backgrounds, with the sprite wording.
    Layer_DestroyElementBuiltin(result, argc, args, WRONG_COUNT("layer_sprite_destroy"));
}

// Sprite setters write straight into the element, since it holds its own fields instead of
// separate data, so there is no null-data check as for backgrounds. Both results passed to
// Layer_WithElementOf are -1.0.
SPRITE_SET(F_LayerSpriteChange, "layer_sprite_change", m_spriteIndex, Argument_GetInt32)
SPRITE_SET(F_LayerSpriteIndex, "layer_sprite_index", m_imageIndex, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteSpeed, "layer_sprite_speed", m_imageSpeed, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteXscale, "layer_sprite_xscale", m_xscale, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteYscale, "layer_sprite_yscale", m_yscale, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteAngle, "layer_sprite_angle", m_angle, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteBlend, "layer_sprite_blend", m_blend, ReadColour)
SPRITE_SET(F_LayerSpriteAlpha, "layer_sprite_alpha", m_alpha, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteX, "layer_sprite_x", m_x, Argument_GetFloat)
SPRITE_SET(F_LayerSpriteY, "layer_sprite_y", m_y, Argument_GetFloat)
SPRITE_GET(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", -1.0, e->m_spriteIndex)
SPRITE_GET(F_LayerSpriteGetIndex, "layer_sprite_get_index", -1.0, e->m_imageIndex)
SPRITE_GET(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", 0.0, e->m_imageSpeed)
SPRITE_GET(F_LayerSpriteGetXscale, "layer_sprite_get_xscale", 1.0, e->m_xscale)
SPRITE_GET(F_LayerSpriteGetYscale, "layer_sprite_get_yscale", 1.0, e->m_yscale)
SPRITE_GET(F_LayerSpriteGetAngle, "layer_sprite_get_angle", 0.0, e->m_angle)
// Unsigned: 0xFFFFFFFF reads 4294967295.
SPRITE_GET(F_LayerSpriteGetBlend, "layer_sprite_get_blend", 0.0, e->m_blend)
SPRITE_GET(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", 0.0, e->m_alpha)
SPRITE_GET(F_LayerSpriteGetX, "layer_sprite_get_x", 0.0, e->m_x)
SPRITE_GET(F_LayerSpriteGetY, "layer_sprite_get_y", 0.0, e->m_y)

#undef BACKGROUND_SET
#undef BACKGROUND_GET
#undef SPRITE_SET
#undef SPRITE_GET
#undef WRONG_COUNT

}  // namespace

// The registered counts match those passed to the argument checks. For example,
// layer_sprite_create registers 4, the count LayerArg_CountAndLayer receives, and
// layer_sprite_get_id registers 2 for the layer and the name.
void InitLayerElementFunctions()
{
    Code_Function_Add("layer_background_get_id", F_LayerBackgroundGetId, 1);
    Code_Function_Add("layer_background_exists", F_LayerBackgroundExists, 2);
    Code_Function_Add("layer_background_create", F_LayerBackgroundCreate, 2);
    Code_Function_Add("layer_background_destroy", F_LayerBackgroundDestroy, 1);
    Code_Function_Add("layer_background_visible", F_LayerBackgroundVisible, 2);
    Code_Function_Add("layer_background_change", F_LayerBackgroundChange, 2);
    Code_Function_Add("layer_background_htiled", F_LayerBackgroundHtiled, 2);
    Code_Function_Add("layer_background_vtiled", F_LayerBackgroundVtiled, 2);
    Code_Function_Add("layer_background_xscale", F_LayerBackgroundXscale, 2);
    Code_Function_Add("layer_background_yscale", F_LayerBackgroundYscale, 2);
    Code_Function_Add("layer_background_blend", F_LayerBackgroundBlend, 2);
    Code_Function_Add("layer_background_alpha", F_LayerBackgroundAlpha, 2);
    Code_Function_Add("layer_background_index", F_LayerBackgroundIndex, 2);
    Code_Function_Add("layer_background_speed", F_LayerBackgroundSpeed, 2);
    Code_Function_Add("layer_background_get_visible", F_LayerBackgroundGetVisible, 1);
    Code_Function_Add("layer_background_get_sprite", F_LayerBackgroundGetSprite, 1);
    Code_Function_Add("layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1);
    Code_Function_Add("layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1);
    Code_Function_Add("layer_background_get_xscale", F_LayerBackgroundGetXscale, 1);
    Code_Function_Add("layer_background_get_yscale", F_LayerBackgroundGetYscale, 1);
    Code_Function_Add("layer_background_get_blend", F_LayerBackgroundGetBlend, 1);
    Code_Function_Add("layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1);
    Code_Function_Add("layer_background_get_index", F_LayerBackgroundGetIndex, 1);
    Code_Function_Add("layer_background_get_speed", F_LayerBackgroundGetSpeed, 1);
    Code_Function_Add("layer_sprite_get_id", F_LayerSpriteGetId, 2);
    Code_Function_Add("layer_sprite_exists", F_LayerSpriteExists, 2);
    Code_Function_Add("layer_sprite_create", F_LayerSpriteCreate, 4);
    Code_Function_Add("layer_sprite_destroy", F_LayerSpriteDestroy, 1);
    Code_Function_Add("layer_sprite_change", F_LayerSpriteChange, 2);
    Code_Function_Add("layer_sprite_index", F_LayerSpriteIndex, 2);
    Code_Function_Add("layer_sprite_speed", F_LayerSpriteSpeed, 2);
    Code_Function_Add("layer_sprite_xscale", F_LayerSpriteXscale, 2);
    Code_Function_Add("layer_sprite_yscale", F_LayerSpriteYscale, 2);
    Code_Function_Add("layer_sprite_angle", F_LayerSpriteAngle, 2);
    Code_Function_Add("layer_sprite_blend", F_LayerSpriteBlend, 2);
    Code_Function_Add("layer_sprite_alpha", F_LayerSpriteAlpha, 2);
    Code_Function_Add("layer_sprite_x", F_LayerSpriteX, 2);
    Code_Function_Add("layer_sprite_y", F_LayerSpriteY, 2);
    Code_Function_Add("layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1);
    Code_Function_Add("layer_sprite_get_index", F_LayerSpriteGetIndex, 1);
    Code_Function_Add("layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1);
    Code_Function_Add("layer_sprite_get_xscale", F_LayerSpriteGetXscale, 1);
    Code_Function_Add("layer_sprite_get_yscale", F_LayerSpriteGetYscale, 1);
    Code_Function_Add("layer_sprite_get_angle", F_LayerSpriteGetAngle, 1);
    Code_Function_Add("layer_sprite_get_blend", F_LayerSpriteGetBlend, 1);
    Code_Function_Add("layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1);
    Code_Function_Add("layer_sprite_get_x", F_LayerSpriteGetX, 1);
    Code_Function_Add("layer_sprite_get_y", F_LayerSpriteGetY, 1);
}
