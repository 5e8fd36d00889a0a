/*
 * Implements the script built-ins that find, create and destroy room layers, move instances and
 * elements between them, and read or set layer properties, and registers them all with the code
 * runtime. Most built-ins follow one path through WithLayer or WithElement: the result gets its
 * initial value, the argument count is checked, the target room is fetched, the layer or element
 * named by args[0] is looked up, and only then does a lambda do the work. Id lists are gathered in
 * the one reused IdList vector and turned by Layer_MakeIdArray into a one-row array of reals. The
 * helpers outside the anonymous namespace are declared in the header for use beyond this file.
 */
#include "Files/Room/Layer_Functions.h"

#include <cstdio>
#include <vector>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

// --- Shared rules ---------------------------------------------------------------------------------

CLayer* LayerArg_GetLayer(CRoom* room, const RValue* args, int index)
{
    // A null room gives null, so callers may pass Layer_GetTargetRoom() straight in without
    // checking it first.
    if (!room) return nullptr;
    // Only the base kind, after KIND_MASK, decides the lookup: a string is looked up by name, and
    // every other kind is read as an int32 layer id.
    if ((args[index].kind & KIND_MASK) == VALUE_STRING) return Layer_FindByName(room, Argument_GetString(args, index));
    return Layer_FindById(room, Argument_GetInt32(args, index));
}

// layerOut is cleared first, so it is null on every failure path, including the one with no room.
CLayerElement* LayerArg_GetElement(CRoom* room, const RValue* args, int index, CLayer** layerOut)
{
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    // The id is searched across the whole room, not within one layer; Layer_FindElementById
    // reports the layer that holds the element through layerOut.
    return Layer_FindElementById(room, Argument_GetInt32(args, index), layerOut);
}

void Layer_ReportWrongCount(const char* name)
{
    // snprintf cuts the text to fit the 160 bytes, so a very long name shortens the message.
    char message[160];
    snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    Error_Show(message, false);
}

// The line is passed as a "%s" argument, so any '%' in it is printed as it stands and is not read
// as a format.
void Layer_Console(const char* line) { gMainConsole->Output("%s", line); }

// An element of another kind is treated exactly like a missing one.
CLayerElement* LayerArg_GetElementOfKind(CRoom* room, const RValue* args, int index, int32_t kind, CLayer** layerOut)
{
    CLayerElement* e = LayerArg_GetElement(room, args, index, layerOut);
    if (e && e->m_type == kind) return e;
    // LayerArg_GetElement may have filled layerOut for an element that turned out to be of the
    // wrong kind, so it is cleared again here.
    if (layerOut) *layerOut = nullptr;
    return nullptr;
}

// The result is set to `initial` before the count check, so every early return leaves that value.
// roomOut stays null on a wrong count.
CLayer* LayerArg_CountAndLayer(RValue* result, int argc, const RValue* args, int count, double initial,
                               const char* wrongText, CRoom** roomOut)
{
    RValue_SetReal(result, initial);
    *roomOut = nullptr;
    if (argc != count) {
        Error_Show(wrongText, false);
        return nullptr;
    }
    *roomOut = Layer_GetTargetRoom();
    // When the room is null this also returns null, so the caller cannot tell a missing room from
    // a missing layer by the return value alone; roomOut tells them apart.
    return LayerArg_GetLayer(*roomOut, args, 0);
}

double Layer_NamedElementId(CLayer* layer, const char* name, int32_t kind)
{
    // A null name returns before any lookup is made.
    if (!name) return -1.0;
    const CLayerElement* e = Layer_FindElementInLayerByName(layer, name);
    // Only the single element returned by the name lookup is checked; if that element is of
    // another kind the result is -1, and no further match is searched for.
    return e && e->m_type == kind ? double(e->m_id) : -1.0;
}

double Layer_ElementOnLayerIs(CLayer* layer, int32_t id, int32_t kind)
{
    // The search covers this layer's elements only, unlike LayerArg_GetElement, which searches the
    // whole room.
    const CLayerElement* e = Layer_FindElementInLayerById(layer, id);
    return e && e->m_type == kind ? 1.0 : 0.0;
}

void Layer_DestroyElementBuiltin(RValue* result, int argc, const RValue* args, const char* wrongText)
{
    // The result stays -1 whether or not an element was removed.
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Show(wrongText, false);
        return;
    }
    // With no room nothing happens; an id that matches no element is passed on to
    // Layer_RemoveElement as it is.
    if (CRoom* room = Layer_GetTargetRoom()) Layer_RemoveElement(room, Argument_GetInt32(args, 0), true, false);
}

void Layer_MakeIdArray(RValue* result, const int32_t* ids, int32_t count)
{
    // The static buffer is reused between calls, so its memory stays allocated; the array is built
    // from it right away.
    static std::vector<double> values;
    // A negative count is clamped to 0, so a count of -3 gives an empty list rather than an
    // invalid range.
    values.assign(ids, ids + (count > 0 ? count : 0));
    // The ids are converted to doubles by the assign above, because the array is built from reals.
    make_real_array_result(result, int(values.size()), values.data());
    // No ids is still one row, of length 0.
    if (values.empty() && result->pRefArray) RefArray_EnsureRows(result->pRefArray, 1);
}

namespace {

// The id lists the array results are built from (reused between calls).
std::vector<int32_t>& IdList()
{
    // One vector is shared by every built-in that returns an id list, and it is cleared on each
    // call; a caller must finish with the list before anything else calls IdList.
    static std::vector<int32_t> ids;
    ids.clear();
    return ids;
}

void MakeArray(RValue* result, const std::vector<int32_t>& ids)
{
    // The size is narrowed to int32_t to match Layer_MakeIdArray's count parameter.
    Layer_MakeIdArray(result, ids.data(), int32_t(ids.size()));
}

void Console(const char* line) { Layer_Console(line); }

// The live instance of that id in the current room, or null.
CInstance* LiveInstance(int32_t id)
{
    // Negative ids are rejected before the map is searched.
    if (id < 0) return nullptr;
    CInstance* inst = InstanceIdMap.Find(id);
    // An id that is still in the map but whose instance is not live counts as missing.
    return inst && inst->IsLive() ? inst : nullptr;
}

inline bool IsInstanceElement(const CLayerElement* e, const CInstance* instance)
{
    // The kind is checked before the cast. The match is by pointer, so an element that holds only
    // an m_instanceID and no matching m_pInstance never matches.
    return e->m_type == LAYER_ELEMENT_INSTANCE && static_cast<const CLayerInstanceElement*>(e)->m_pInstance == instance;
}

// How a built-in reports a layer it does not find.
enum class Missing { Console, Error };

// The common path of the built-ins that take a layer first: the result is set
// to `initial`, the count checked (`wrongCount` is the error text, null for
// the usual one), the room and the layer found (`notFound` is the console
// line, or with Missing::Error the error text, when it is missing; null for
// none); then `apply` runs.
template <class Apply>
void WithLayer(RValue* result, int argc, const RValue* args, int count, double initial, const char* name,
               const char* wrongCount, const char* notFound, Apply apply, Missing missing = Missing::Console)
{
    // The initial result is set first, so every early return below leaves it.
    RValue_SetReal(result, initial);
    // When wrongCount is null, the generic "<name>() - wrong number of arguments" text is used
    // instead.
    if (argc != count) {
        if (wrongCount)
            Error_Show(wrongCount, false);
        else
            Layer_ReportWrongCount(name);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    // A missing room is silent and leaves the initial result.
    if (!room) return;
    CLayer* layer = LayerArg_GetLayer(room, args, 0);
    if (!layer) {
        // A null notFound makes a missing layer silent; otherwise Missing::Error sends the text to
        // the error report and Missing::Console sends it to the console.
        if (notFound && missing == Missing::Error)
            Error_Show(notFound, false);
        else if (notFound)
            Console(notFound);
        return;
    }
    // apply gets the room as well, so it can look layers up again or change the room.
    apply(room, layer);
}

// The same for a silent layer property: a getter (count 1) or a setter
// (count 2) of one field.
#define LAYER_GETTER(Fn, NAME, INITIAL, EXPR)                                                        \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                          \
    {                                                                                                \
        WithLayer(result, argc, args, 1, INITIAL, NAME, nullptr, nullptr,                            \
                  [&](CRoom*, CLayer* layer) { RValue_SetReal(result, double(EXPR)); });             \
    }
// The setter form takes exactly 2 arguments, leaves the result at -1 even on success, and stores
// READ(args, 1) directly in the field with no range check. The getter form above takes 1 argument
// and turns its expression into a real.
#define LAYER_SETTER(Fn, NAME, FIELD, READ)                                                          \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                          \
    {                                                                                                \
        WithLayer(result, argc, args, 2, -1.0, NAME, nullptr, nullptr,                               \
                  [&](CRoom*, CLayer* layer) { layer->FIELD = READ(args, 1); });                     \
    }

// --- Finding, creating and destroying layers -------------------------------------------------------

void F_LayerGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // layer_get_id uses the generic wrong-count text.
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Layer_ReportWrongCount("layer_get_id");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    // Without a room the result stays -1, the same as for a name that is not found.
    if (!room) return;
    // A name only: another kind is reported by the reader and finds nothing.
    if (CLayer* layer = Layer_FindByName(room, Argument_GetString(args, 0))) RValue_SetReal(result, layer->m_id);
}

void F_LayerGetIdAtDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // kNone is static so that its address can serve as a one-element id list.
    static const int32_t kNone = -1;
    RValue_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Show("layer_get_id_at_depth() - takes a single argument", false);
        // Even on a wrong count the result becomes the array [-1], replacing the real -1 set just
        // above.
        Layer_MakeIdArray(result, &kNone, 1);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    // IdList comes back cleared, so ids left from an earlier call never leak into this result.
    std::vector<int32_t>& ids = IdList();
    if (room) {
        const int32_t depth = Argument_GetInt32(args, 0);
        // Layers are visited in the room's list order, and every layer at exactly this depth is
        // taken, dynamic layers included: two layers at depth 100 give [idA, idB].
        for (const CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
            if (l->m_depth == depth) ids.push_back(l->m_id);
    }
    // When there is no room or no layer matches, the result is [-1], never an empty array.
    if (ids.empty()) ids.push_back(kNone);
    MakeArray(result, ids);
}

void F_LayerGetDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A missing layer prints the console line and leaves -1.
    WithLayer(result, argc, args, 1, -1.0, "layer_get_depth", nullptr,
              "layer_get_depth() - layer not found in current room\n",
              [&](CRoom*, CLayer* layer) { RValue_SetReal(result, layer->m_depth); });
}

void F_LayerCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1.0);
    // Only too few arguments is an error; any arguments after the second are ignored.
    if (argc < 1) {
        Error_Show("layer_create() - must have at least 1 argument", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const int32_t depth = Argument_GetInt32(args, 0);
    // With a single argument the name passed on is null.
    const char* name = argc >= 2 ? Argument_GetString(args, 1) : nullptr;
    CLayer* layer = Layer_Create(room, depth, name);
    // Layer_Create returning null is reported and leaves -1.
    if (!layer) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    // On success the result is the new layer's id.
    RValue_SetReal(result, layer->m_id);
}

void F_LayerDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The layer is destroyed by its id; the result stays -1 either way.
    WithLayer(result, argc, args, 1, -1.0, "layer_destroy", nullptr,
              "layer_destroy() - layer not found in current room\n",
              [&](CRoom* room, CLayer* layer) { Layer_Destroy(room, layer->m_id); });
}

void F_LayerDestroyInstances(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithLayer(result, argc, args, 1, -1.0, "layer_destroy_instances",
              "layer_destroy_instances() - takes one argument",
              "layer_destroy_instances() - can't find specified layer\n", [&](CRoom* room, CLayer* layer) {
                  // The element ids first: each Destroy event runs game code,
                  // which may move or release elements of this layer, or the
                  // layer itself; every element is therefore found again by
                  // its id before it is released.
                  std::vector<int32_t> ids;
                  // Only instance elements are gathered; elements of every other kind stay on the
                  // layer.
                  for (const CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
                      if (e->m_type == LAYER_ELEMENT_INSTANCE) ids.push_back(e->m_id);
                  // The id is copied here because the `layer` pointer may no longer be valid once
                  // Destroy events have run.
                  const int32_t layerId = layer->m_id;
                  for (int32_t id : ids) {
                      CLayer* still = Layer_FindById(room, layerId);
                      // If the layer itself is gone, the remaining ids are abandoned.
                      if (!still) break;
                      CLayer* on = nullptr;
                      CLayerElement* e = Layer_FindElementById(room, id, &on);
                      // An element that has been released, moved to another layer or changed kind
                      // since the ids were gathered is skipped.
                      if (e && on == still && e->m_type == LAYER_ELEMENT_INSTANCE)
                          Layer_FreeElement(room, still, e, true);
                  }
              });
}

// --- Instances on layers --------------------------------------------------------------------------

// layer_add_instance on a layer that is found.
void AddInstanceToLayer(CRoom* room, CLayer* layer, int32_t id)
{
    // Only the room being played has live instances to work with; any other room only stores
    // instance ids in its elements.
    if (room == Run_Room) {
        CInstance* inst = LiveInstance(id);
        if (!inst) {
            // A dead or unknown id is an error and changes no layer.
            Error_Show("layer_add_instance() - could not find specified instance", false);
            return;
        }
        // i_onlayer and i_layer describe which layer the instance is currently on, and they are
        // kept in step with its element.
        if (inst->i_onlayer) {
            if (inst->i_layer == layer->m_id) {
                // Already on this layer: its element goes without the layer
                // going too, even an automatic layer it was alone on, since
                // the instance is about to be put back on it.
                for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
                    if (IsInstanceElement(e, inst)) {
                        Layer_FreeElement(room, layer, e, false);
                        // Only the first matching element is freed.
                        break;
                    }
                }
            } else if (CLayer* old = Layer_FindById(room, inst->i_layer)) {
                Layer_RemoveInstanceElement(room, old, inst);
            }
            // The flags are cleared so that the instance counts as on no layer when
            // Layer_AddInstanceElement runs.
            inst->i_onlayer = false;
            inst->i_layer = -1;
        }
        Layer_AddInstanceElement(room, layer, inst);
        return;
    }
    // Another room: only the ids in its elements change.  The first element
    // holding the id goes (the layer it leaves is kept when it is this one).
    CLayer* holder = nullptr;
    CLayerElement* held = nullptr;
    // The inner break leaves only the element loop; the `!held` test then stops the layer loop as
    // well.
    for (CLayer* l = room->m_Layers.m_pFirst; l && !held; l = l->m_pNext) {
        for (CLayerElement* e = l->m_elements.m_pFirst; e; e = e->m_pNext) {
            // In a room that is not being played, the stored m_instanceID is compared, not an
            // instance pointer.
            if (e->m_type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->m_instanceID == id) {
                holder = l;
                held = e;
                break;
            }
        }
    }
    if (held && holder == layer)
        Layer_FreeElement(room, layer, held, false);
    else if (held && Layer_FindById(room, holder->m_id) == holder)
        Layer_RemoveInstanceElementById(room, holder, id);
    // The new element stores the id as given; the id is not checked against any instance.
    CLayerInstanceElement* e = Layer_NewInstanceElement();
    e->m_instanceID = id;
    Layer_AddElement(room, layer, e);
}

void F_LayerAddInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Missing::Error sends a missing layer to the error report rather than to the console.
    WithLayer(
        result, argc, args, 2, -1.0, "layer_add_instance", nullptr,
        "layer_add_instance() - could not find specified layer in current room",
        [&](CRoom* room, CLayer* layer) { AddInstanceToLayer(room, layer, Argument_GetInt32(args, 1)); },
        Missing::Error);
}

void F_LayerRemoveInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithLayer(
        result, argc, args, 2, -1.0, "layer_remove_instance", nullptr,
        "layer_remove_instance() - could not find specified layer in current room",
        [&](CRoom* room, CLayer* layer) {
            // The checks run in order: a missing instance is an error, not being on any layer or
            // being on a different layer is a console line, and the result stays -1 in every case.
            CInstance* inst = LiveInstance(Argument_GetInt32(args, 1));
            if (!inst)
                Error_Show("layer_remove_instance() - could not find specified instance", false);
            else if (!inst->i_onlayer)
                Console("layer_remove_instance() - instance not on any layer\n");
            else if (inst->i_layer != layer->m_id)
                Console("layer_remove_instance() - instance not on specified layer\n");
            else
                Layer_RemoveInstanceElement(room, layer, inst);
        },
        Missing::Error);
}

void F_LayerHasInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // An instance that is on another layer or on none leaves -1, not 0; only a match sets 1.
    WithLayer(result, argc, args, 2, -1.0, "layer_has_instance", nullptr,
              "layer_has_instance() - could not find specified layer in current room\n",
              [&](CRoom*, CLayer* layer) {
                  CInstance* inst = LiveInstance(Argument_GetInt32(args, 1));
                  if (!inst)
                      Console("layer_has_instance() - could not find specified instance\n");
                  else if (inst->i_onlayer && inst->i_layer == layer->m_id)
                      RValue_SetReal(result, 1.0);
              });
}

// --- Layer properties -----------------------------------------------------------------------------

void F_LayerSetVisible(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result stays -1 after the flag is set.
    WithLayer(result, argc, args, 2, -1.0, "layer_set_visible", nullptr,
              "layer_set_visible() - could not find specified layer in current room\n",
              [&](CRoom*, CLayer* layer) { layer->m_visible = Argument_GetBool(args, 1); });
}

void F_LayerGetVisible(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A missing layer leaves 0, the same as a layer that is not visible.
    WithLayer(result, argc, args, 1, 0.0, "layer_get_visible", nullptr,
              "layer_get_visible() - could not find specified layer in current room\n",
              [&](CRoom*, CLayer* layer) { RValue_SetReal(result, layer->m_visible ? 1.0 : 0.0); });
}

// WithLayer calls apply only with a layer it found, so inside apply the result is always 1; a
// missing layer silently leaves the initial 0.
LAYER_GETTER(F_LayerExists, "layer_exists", 0.0, layer ? 1.0 : 0.0)
LAYER_SETTER(F_LayerX, "layer_x", m_xoffset, Argument_GetFloat)
LAYER_SETTER(F_LayerY, "layer_y", m_yoffset, Argument_GetFloat)
LAYER_GETTER(F_LayerGetX, "layer_get_x", 0.0, layer->m_xoffset)
LAYER_GETTER(F_LayerGetY, "layer_get_y", 0.0, layer->m_yoffset)
LAYER_SETTER(F_LayerHspeed, "layer_hspeed", m_hspeed, Argument_GetFloat)
LAYER_SETTER(F_LayerVspeed, "layer_vspeed", m_vspeed, Argument_GetFloat)
LAYER_GETTER(F_LayerGetHspeed, "layer_get_hspeed", 0.0, layer->m_hspeed)
LAYER_GETTER(F_LayerGetVspeed, "layer_get_vspeed", 0.0, layer->m_vspeed)
LAYER_SETTER(F_LayerScriptBegin, "layer_script_begin", m_beginScript, Argument_GetInt32)
LAYER_SETTER(F_LayerScriptEnd, "layer_script_end", m_endScript, Argument_GetInt32)
LAYER_SETTER(F_LayerShader, "layer_shader", m_shaderID, Argument_GetInt32)
LAYER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", -1.0, layer->m_beginScript)
LAYER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", -1.0, layer->m_endScript)
LAYER_GETTER(F_LayerGetShader, "layer_get_shader", -1.0, layer->m_shaderID)

// --- Target room and forced depth -----------------------------------------------------------------

void F_LayerSetTargetRoom(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no argument the setting is left unchanged. Any int32 is stored as it is and is only
    // resolved when Layer_GetTargetRoom is next called.
    if (argc >= 1) g_LayerTargetRoom = Argument_GetInt32(args, 0);
}

void F_LayerGetTargetRoom(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The stored value is returned even when no such room exists.
    RValue_SetReal(result, g_LayerTargetRoom);
}

// -1 is the stored value for "no target room set".
void F_LayerResetTargetRoom(RValue*, CInstance*, CInstance*, int, RValue*) { g_LayerTargetRoom = -1; }

void F_LayerForceDrawDepth(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Both values are required, so the flag and the depth are always set together.
    if (argc != 2) {
        Error_Show("layer_force_draw_depth() - takes two parameters", false);
        return;
    }
    g_LayerDrawDepthForced = Argument_GetBool(args, 0);
    g_LayerForcedDepth = Argument_GetInt32(args, 1);
}

void F_LayerIsDrawDepthForced(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, g_LayerDrawDepthForced ? 1.0 : 0.0);
}

void F_LayerGetForcedDepth(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The stored depth is returned even when forcing is off.
    RValue_SetReal(result, g_LayerForcedDepth);
}

// --- Lists, names and depth -----------------------------------------------------------------------

void F_LayerGetAll(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    // With no room the result stays a real -1 rather than becoming an array.
    RValue_SetReal(result, -1.0);
    if (argc != 0) {
        Error_Show("layer_get_all() - doesn't take any arguments", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    std::vector<int32_t>& ids = IdList();
    for (const CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
        if (!l->m_dynamic) ids.push_back(l->m_id);
    MakeArray(result, ids);
}

void F_LayerGetAllElements(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithLayer(result, argc, args, 1, -1.0, "layer_get_all_elements", "layer_get_all_elements() - takes one argument",
              "layer_get_all_elements() - can't find specified layer\n", [&](CRoom*, CLayer* layer) {
                  std::vector<int32_t>& ids = IdList();
                  const CLayerElement* e = layer->m_elements.m_pFirst;
                  // Both m_Count and the end of the chain bound the walk, so it stops at whichever
                  // comes first. Elements of every kind are listed.
                  for (int32_t i = 0; i < layer->m_elements.m_Count && e; ++i, e = e->m_pNext) ids.push_back(e->m_id);
                  MakeArray(result, ids);
              });
}

void F_LayerGetName(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithLayer(result, argc, args, 1, -1.0, "layer_get_name", "layer_get_name() - takes a layer name or ID",
              "layer_get_name() - can't find specified layer\n",
              [&](CRoom*, CLayer* layer) { RValue_SetString(result, layer->m_pName ? layer->m_pName : ""); });
}

void F_LayerDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithLayer(result, argc, args, 2, -1.0, "layer_depth", "layer_depth() - wrong number of parameters",
              "layer_depth() - can't find specified layer\n", [&](CRoom* room, CLayer* layer) {
                  const int32_t depth = Argument_GetInt32(args, 1);
                  // When the depth is unchanged it returns early, so nothing is queued.
                  if (depth == layer->m_depth) return;
                  Layer_SetDepth(room, layer, depth, false);
                  // The instances on it take the depth; the active list
                  // follows when the queue is applied (each once).
                  for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
                      if (e->m_type != LAYER_ELEMENT_INSTANCE) continue;
                      // Instance elements with a null m_pInstance are skipped.
                      if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance) {
                          inst->i_depth = float(depth);
                          // Only i_depth changes here; the change is queued with
                          // PendingDepthChanges.
                          PendingDepthChanges.Add(inst);
                      }
                  }
              });
}

// --- Elements -------------------------------------------------------------------------------------

// The path of the element queries: count, room ("room is invalid" when
// there is none), element.
template <class Apply>
void WithElement(RValue* result, int argc, const RValue* args, int count, const char* wrongCount,
                 const char* noRoom, const char* notFound, Apply apply)
{
    // Unlike WithLayer, this reports a missing room on the console and does not ask for the
    // element's layer.
    RValue_SetReal(result, -1.0);
    if (argc != count) {
        Error_Show(wrongCount, false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        Console(noRoom);
        return;
    }
    CLayerElement* element = LayerArg_GetElement(room, args, 0, nullptr);
    if (!element) {
        Console(notFound);
        return;
    }
    apply(room, element);
}

void F_LayerGetElementLayer(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithElement(result, argc, args, 1, "layer_get_element_layer() - takes a single parameter",
                "layer_get_element_layer() - room is invalid\n",
                "layer_get_element_layer() - can't find specified element\n", [&](CRoom*, CLayerElement* e) {
                    // An element with no layer prints a console line and leaves -1.
                    if (!e->m_pLayer)
                        Console("layer_get_element_layer() - element is not on a valid layer\n");
                    else
                        RValue_SetReal(result, e->m_pLayer->m_id);
                });
}

void F_LayerGetElementType(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithElement(result, argc, args, 1, "layer_get_element_type() - takes a single parameter",
                "layer_get_element_type() - room is invalid\n",
                "layer_get_element_type() - can't find specified element\n",
                [&](CRoom*, CLayerElement* e) { RValue_SetReal(result, e->m_type); });
}

void F_LayerElementMove(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    WithElement(result, argc, args, 2, "layer_element_move() - takes two parameters",
                "layer_element_move() - room is invalid\n", "layer_element_move() - can't find specified element\n",
                [&](CRoom* room, CLayerElement* e) {
                    // The target layer is looked up by id only; a name string passed here is not
                    // used as a name, unlike args[0] in the layer built-ins.
                    CLayer* target = Layer_FindById(room, Argument_GetInt32(args, 1));
                    if (!target) {
                        Console("layer_element_move() - can't find target layer\n");
                        return;
                    }
                    // Moving the element between layers is left entirely to Layer_MoveElement.
                    Layer_MoveElement(room, e, target);
                });
}

#undef LAYER_GETTER
#undef LAYER_SETTER

}  // namespace

void InitLayerFunctions()
{
    // Each script name is bound to its handler above, in this fixed order.
    Code_Function_Add("layer_get_id", F_LayerGetId, 1);
    Code_Function_Add("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1);
    Code_Function_Add("layer_get_depth", F_LayerGetDepth, 1);
    Code_Function_Add("layer_create", F_LayerCreate, 2);
    Code_Function_Add("layer_destroy", F_LayerDestroy, 1);
    Code_Function_Add("layer_destroy_instances", F_LayerDestroyInstances, 1);
    Code_Function_Add("layer_add_instance", F_LayerAddInstance, 2);
    Code_Function_Add("layer_remove_instance", F_LayerRemoveInstance, 2);
    Code_Function_Add("layer_has_instance", F_LayerHasInstance, 2);
    Code_Function_Add("layer_set_visible", F_LayerSetVisible, 2);
    Code_Function_Add("layer_get_visible", F_LayerGetVisible, 1);
    Code_Function_Add("layer_exists", F_LayerExists, 1);
    Code_Function_Add("layer_x", F_LayerX, 2);
    Code_Function_Add("layer_y", F_LayerY, 2);
    Code_Function_Add("layer_get_x", F_LayerGetX, 1);
    Code_Function_Add("layer_get_y", F_LayerGetY, 1);
    Code_Function_Add("layer_hspeed", F_LayerHspeed, 2);
    Code_Function_Add("layer_vspeed", F_LayerVspeed, 2);
    Code_Function_Add("layer_get_hspeed", F_LayerGetHspeed, 1);
    Code_Function_Add("layer_get_vspeed", F_LayerGetVspeed, 1);
    Code_Function_Add("layer_script_begin", F_LayerScriptBegin, 2);
    Code_Function_Add("layer_script_end", F_LayerScriptEnd, 2);
    Code_Function_Add("layer_shader", F_LayerShader, 2);
    Code_Function_Add("layer_get_script_begin", F_LayerGetScriptBegin, 1);
    Code_Function_Add("layer_get_script_end", F_LayerGetScriptEnd, 1);
    Code_Function_Add("layer_get_shader", F_LayerGetShader, 1);
    Code_Function_Add("layer_set_target_room", F_LayerSetTargetRoom, 1);
    Code_Function_Add("layer_get_target_room", F_LayerGetTargetRoom, 0);
    Code_Function_Add("layer_reset_target_room", F_LayerResetTargetRoom, 0);
    Code_Function_Add("layer_get_all", F_LayerGetAll, 0);
    Code_Function_Add("layer_get_all_elements", F_LayerGetAllElements, 1);
    Code_Function_Add("layer_get_name", F_LayerGetName, 1);
    Code_Function_Add("layer_depth", F_LayerDepth, 2);
    Code_Function_Add("layer_get_element_layer", F_LayerGetElementLayer, 1);
    Code_Function_Add("layer_get_element_type", F_LayerGetElementType, 1);
    Code_Function_Add("layer_element_move", F_LayerElementMove, 2);
    Code_Function_Add("layer_force_draw_depth", F_LayerForceDrawDepth, 2);
    Code_Function_Add("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0);
    Code_Function_Add("layer_get_forced_depth", F_LayerGetForcedDepth, 0);
    // The element, tilemap and tile groups are registered after the layer table, in this order.
    InitLayerElementFunctions();
    InitTilemapFunctions();
    InitLayerTileFunctions();
}
