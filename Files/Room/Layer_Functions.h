#pragma once
// The layer built-ins: their registrar and the rules every one of them
// shares.
//
// Room: each works on Layer_GetTargetRoom() -- the resource room named by
// layer_set_target_room when it exists, else the current room -- and returns
// its initial result when there is no room at all.  Changes to a resource room
// show when a run-time room is next made from it; elements added to a room
// that is not being played are not set up.
//
// Layer argument: a string is a layer name (the first layer in depth order
// whose name equals it ignoring case); anything else is read as an int32 layer
// id.  Element argument: an int32 element id, found through the room's
// one-entry element cache, else its element-id map.
//
// Failures: wrong argument counts and the failures marked as errors go
// through the non-fatal error report; missing layers, elements and instances
// are single console lines or silent, and never stop the game.

#include <cstdint>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"

class CLayer;
class CRoom;
struct CLayerElement;

CRoom* Layer_GetTargetRoom();  // Room_Layers.h

// Registers the layer built-ins in their fixed order.  The last group of the
// start-up registration.
void InitLayerFunctions();
// The element tables that follow the layer table, in this order: background
// and sprite elements, tilemaps and tile data, tile elements.
void InitLayerElementFunctions();
void InitTilemapFunctions();
void InitLayerTileFunctions();

// --- Shared by the layer, element, tilemap and tile built-ins ---------------------------------------

// The layer that args[index] names in the room, or null.
CLayer* LayerArg_GetLayer(CRoom* room, const RValue* args, int index);
// The element whose id args[index] holds (the element's layer to layerOut),
// or null.
CLayerElement* LayerArg_GetElement(CRoom* room, const RValue* args, int index, CLayer** layerOut);
// "<name>() - wrong number of arguments" through the error report.
void Layer_ReportWrongCount(const char* name);
// The result becomes a new one-row array of the ids as reals (a row of length
// 0 for none).
void Layer_MakeIdArray(RValue* result, const int32_t* ids, int32_t count);
// A console line of a layer built-in (the text ends in "\n").
void Layer_Console(const char* line);
// The element whose id args[index] holds when it is of that kind (its layer
// to layerOut), else null.
CLayerElement* LayerArg_GetElementOfKind(CRoom* room, const RValue* args, int index, int32_t kind,
                                         CLayer** layerOut = nullptr);

// The layer named by args[0] after the count check (result `initial`); null
// on a wrong count (reported with `wrongText`), with no room or no such layer.
// The room goes to roomOut.
CLayer* LayerArg_CountAndLayer(RValue* result, int argc, const RValue* args, int count, double initial,
                               const char* wrongText, CRoom** roomOut);
// The id of the layer's first element named `name` (ignoring case) when that
// element is of the kind; -1 otherwise (later elements of that name do not
// count; a null name finds nothing).
double Layer_NamedElementId(CLayer* layer, const char* name, int32_t kind);
// 1 when the layer's first element with that id is of the kind, else 0; the
// room's element cache is neither used nor moved.
double Layer_ElementOnLayerIs(CLayer* layer, int32_t id, int32_t kind);
// The element destroyers: result -1; the element with the id of args[0] goes
// whatever its kind (its instance, if any, stays), and an automatic layer
// left empty goes with it.
void Layer_DestroyElementBuiltin(RValue* result, int argc, const RValue* args, const char* wrongText);

// The shape of the element setters and getters: the result becomes
// `wrongCount`; a count other than `count` is reported with `wrongText`;
// otherwise the result becomes `notFound` and, when the target room holds an
// element of that kind with the id of args[0], `apply` runs on it (as T*).
// A missing element is silent.
template <class T, class Apply>
void Layer_WithElementOf(RValue* result, int argc, const RValue* args, int count, int32_t kind,
                         const char* wrongText, double wrongCount, double notFound, Apply apply)
{
    RValue_SetReal(result, wrongCount);
    if (argc != count) {
        Error_Show(wrongText, false);
        return;
    }
    RValue_SetReal(result, notFound);
    if (CLayerElement* e = LayerArg_GetElementOfKind(Layer_GetTargetRoom(), args, 0, kind))
        apply(static_cast<T*>(e));
}
