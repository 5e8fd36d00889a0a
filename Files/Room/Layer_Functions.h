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

#include "Files/Code/RValue.h"

class CLayer;
class CRoom;
struct CLayerElement;

// Registers the layer built-ins in their fixed order.  The last group of the
// start-up registration.
void InitLayerFunctions();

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
