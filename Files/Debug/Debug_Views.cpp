/*
 * Serialises runtime state into debugger reply packets and applies the debugger's edits to
 * container items. Each writer appends fields in a fixed order that the reader decodes by
 * position, and counted lists reserve a count with Debug_BeginCount that is filled in after the
 * entries. Debug_WriteStatus composes the running code, the instance view, the call stack, globals
 * and the pool and table sections under flag bits, and Debug_WriteGlobalState sends a subset.
 * Container views page through items with ShownCount, and the Set functions use the same item
 * order as the views, so index i names the same item in both.
 */
#include "Files/Debug/Debug_Views.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exception.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Instance.h"

namespace {

// A value counts as set unless its masked kind is VALUE_UNSET; a null pointer counts as unset.
inline bool IsSet(const RValue* v) { return v && (v->kind & KIND_MASK) != VALUE_UNSET; }

// An absent self or other instance goes out as id 0.
inline uint32_t InstanceId(const CInstance* inst) { return inst ? uint32_t(inst->i_id) : 0u; }

// (s32 base + slot, value) for every set slot of an object, in storage
// order (the dense slots, else the slot map).
uint32_t WriteSlots(IBuffer* packet, const QKObjectBase* object, int base, int32_t limit)
{
    uint32_t count = 0;
    if (!object) return 0;
    // Dense slots are indexed by slot number. Map entries carry the slot number as their key, and
    // entries whose hash is 0 are skipped as empty. limit bounds both forms, and every id is
    // shifted by the caller's base.
    if (object->slots) {
        for (int32_t s = 0; s < object->slot_count && s < limit; ++s) {
            if (!IsSet(&object->slots[s])) continue;
            Debug_PutS32(packet, base + s);
            Debug_WriteValue(&object->slots[s], packet);
            ++count;
        }
    } else if (const SlotMap* map = object->slot_map) {
        for (int32_t e = 0; e < map->capacity; ++e) {
            const SlotMapEntry& entry = map->entries[e];
            if (entry.hash == 0 || entry.key >= limit || !IsSet(entry.value)) continue;
            Debug_PutS32(packet, base + entry.key);
            Debug_WriteValue(entry.value, packet);
            ++count;
        }
    }
    return count;
}

// A counted list filled by `body`, which returns the number of entries.
template <class Body>
void CountedList(IBuffer* packet, bool flag, Body&& body)
{
    // The count is reserved before the entries are known and patched by Debug_EndCount; with flag
    // false, body never runs and only what Debug_BeginCount wrote goes out.
    const int32_t at = Debug_BeginCount(packet);
    if (flag) Debug_EndCount(packet, at, body());
}

// A built-in variable's value for the instance view (0 when the getter has
// none).
double Builtin(bool (*getter)(CInstance*, int32_t, RValue*), CInstance* inst)
{
    // The getter fills v, and a getter that reports failure gives 0. v is released after
    // conversion, so any string or array it holds is dropped.
    RValue v = RValue_MakeReal(0.0);
    double d = getter(inst, 0, &v) ? RValue_ToReal(&v) : 0.0;
    RValue_Release(&v);
    return d;
}
inline void PutFloat(IBuffer* p, double d) { Debug_PutF32(p, float(d)); }
// The value is truncated to int32 and sent as its bit pattern, so -1 goes out as 0xFFFFFFFF.
inline void PutWord(IBuffer* p, double d) { Debug_PutU32(p, uint32_t(Real_TruncInt32(d))); }

// The number of items a container view shows, and its first item.
int ShownCount(int size, int* start)
{
    // A negative start asks for the whole container: all items when there are at most
    // DEBUG_VIEW_MAX_ITEMS, otherwise none. start is set to 0 for the caller's loop.
    if (*start < 0) {
        *start = 0;
        return size <= DEBUG_VIEW_MAX_ITEMS ? size : 0;
    }
    // A start at or past the end shows nothing (the count never goes negative).
    int count = size - *start;
    if (count < 0) count = 0;
    // Example: with size 10, start 8 shows 2 items and start 12 shows none; a larger remainder is
    // capped at DEBUG_VIEW_MAX_ITEMS.
    return count < DEBUG_VIEW_MAX_ITEMS ? count : DEBUG_VIEW_MAX_ITEMS;
}

// An all-ones word replaces the size when the id names no container.
inline void Missing(IBuffer* packet) { Debug_PutU32(packet, 0xFFFFFFFFu); }

// Replaces an item with a copy of the value.
inline bool Replace(RValue* item, const RValue* value)
{
    // Always returns true, so each Set function can return this call directly.
    RValue_Assign(item, value);
    return true;
}

// The index-th pair of a map in its bucket order, or null.
CDS_MapNode* MapEntry(CDS_Map* map, int index)
{
    // The walk restarts from the first node on every call, so its cost grows with index.
    if (index < 0 || index >= map->Size()) return nullptr;
    CDS_MapNode* n = map->FirstNode();
    for (int i = 0; n && i < index; ++i) n = map->NextNode(n);
    return n;
}

}  // namespace

// --- Values and variables ----------------------------------------------------------------------

void Debug_WriteValue(const RValue* value, IBuffer* packet)
{
    // The full kind word is sent, but the switch looks only at its low 28 bits; a kind without a
    // case sends the kind word alone.
    Debug_PutU32(packet, value->kind);
    switch (value->kind & 0x0FFFFFFFu) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool goes out as the same double as a real.
        Debug_PutF64(packet, value->val);
        break;
    case VALUE_STRING:
        Debug_PutString(packet, value->pRefString ? value->pRefString->m_pString : nullptr);
        break;
    case VALUE_ARRAY:
        // Arrays, pointers and objects go out as handles tagged by type, not as their contents.
        Debug_PutU64(packet, Debug_Handle(DEBUG_HANDLE_ARRAY, value->pRefArray));
        break;
    case VALUE_PTR:
        Debug_PutU64(packet, Debug_Handle(DEBUG_HANDLE_POINTER, value->ptr));
        break;
    case VALUE_OBJECT:
        Debug_PutU64(packet, Debug_Handle(DEBUG_HANDLE_OBJECT, value->ptr));
        break;
    case VALUE_INT32:
        Debug_PutS32(packet, value->v32);
        break;
    case VALUE_INT64:
        Debug_PutU64(packet, uint64_t(value->v64));
        break;
    default:
        break;
    }
}

void Debug_WriteLocals(IBuffer* packet, bool flag, int base)
{
    CountedList(packet, flag, [&] {
        // With no code running the list is empty.
        const VMExec* run = g_pVMCurrentRun;
        return run ? WriteSlots(packet, run->pLocals, base, INT32_MAX) : 0u;
    });
}

void Debug_WriteInstanceVariables(IBuffer* packet, CInstance* instance, bool flag, int base)
{
    CountedList(packet, flag, [&] { return WriteSlots(packet, instance, base, INT32_MAX); });
}

void Debug_WriteGlobals(IBuffer* packet, bool flag)
{
    // Globals use base 0 and are limited to slot_count, which also bounds keys stored in a slot
    // map.
    CountedList(packet, flag, [&] { return g_pGlobal ? WriteSlots(packet, g_pGlobal, 0, g_pGlobal->slot_count) : 0u; });
}

void Debug_WriteObjectProperties(IBuffer* packet, QKObjectBase* object, bool flag)
{
    CountedList(packet, flag, [&] {
        uint32_t count = 0;
        if (!object) return count;
        JSPropertyIterator it;
        JS_PropertyIterator_Init(&it, object, int32_t(JS_ENUMERABLE));
        RValue name = RValue_MakeUndefined();
        RValue value = RValue_MakeUndefined();
        // Records whether a throw was already unwinding before the loop, so only throws raised by
        // these reads are cleared.
        const bool unwinding = JS_Unwinding();
        while (JS_PropertyIterator_Next(&it, &name)) {
            const char* text = JS_TextOf(&name);
            // A name with no text is looked up as the empty string.
            JS_GetProperty(object, &value, text ? text : "");
            // An accessor that throws while the debugger looks changes
            // nothing in the game: the throw is dropped.
            if (JS_Unwinding() && !unwinding) JS_ClearPendingThrow();
            Debug_PutString(packet, text);
            Debug_WriteValue(&value, packet);
            ++count;
        }
        // The iterator, name and value are released once, after the loop.
        JS_PropertyIterator_Release(&it);
        RValue_Release(&name);
        RValue_Release(&value);
        return count;
    });
}

void Debug_WriteDsCounts(IBuffer* packet)
{
    // Six pool counts in a fixed order: list, stack, map, queue, priority, grid.
    Debug_PutU32(packet, uint32_t(g_DsListPool.count));
    Debug_PutU32(packet, uint32_t(g_DsStackPool.count));
    Debug_PutU32(packet, uint32_t(g_DsMapPool.count));
    Debug_PutU32(packet, uint32_t(g_DsQueuePool.count));
    Debug_PutU32(packet, uint32_t(g_DsPriorityPool.count));
    Debug_PutU32(packet, uint32_t(g_DsGridPool.count));
}

void Debug_WriteInstanceList(IBuffer* packet, bool flag)
{
    CountedList(packet, flag, [&] {
        uint32_t count = 0;
        if (!Run_Room) return count;
        // Only the active instances of the current room, in active-list order; with no room the
        // list is empty.
        for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next) {
            Debug_PutU32(packet, uint32_t(inst->i_id));
            Debug_PutU32(packet, uint32_t(inst->i_objindex));
            ++count;
        }
        return count;
    });
}

void Debug_WriteRenderState(IBuffer* packet, bool flag)
{
    // When the flag is off, a single zero word stands for the whole block.
    if (!flag) {
        Debug_PutU32(packet, 0);
        return;
    }
    Debug_PutU32(packet, 38);
    // The render states come first, then the colour, the alpha and the 3D flag.
    g_RenderStateManager.Serialise(packet);
    // The colour without its alpha byte: the alpha follows on its own.
    Debug_PutU32(packet, GR_Draw_GetColour() & 0xFFFFFFu);
    Debug_PutU32(packet, uint32_t(GR_Draw_GetAlphaByte()));
    Debug_PutU32(packet, GR_3D_IsEnabled() ? 1 : 0);
}

// --- The instance view ---------------------------------------------------------------------------

void Debug_WriteInstanceBuiltins(IBuffer* p, CInstance* inst)
{
    // The field order here is the wire format: moving or dropping a field shifts everything after
    // it.
    Debug_PutU32(p, uint32_t(inst->i_id));
    Debug_PutU32(p, uint32_t(inst->i_objindex));
    // Eleven floats, from position through the previous position.
    for (float f : {inst->i_x, inst->i_y, inst->i_direction, inst->i_friction, inst->i_gravity, inst->i_gravitydir,
                    inst->i_hspeed, inst->i_vspeed, inst->i_speed, inst->i_xprevious, inst->i_yprevious})
        Debug_PutF32(p, f);
    Debug_PutU32(p, uint32_t(inst->i_spriteindex));
    Debug_PutF32(p, inst->i_imagealpha);
    Debug_PutF32(p, inst->i_imageangle);
    Debug_PutU32(p, inst->i_imageblend);
    Debug_PutF32(p, inst->i_imageindex);
    PutWord(p, Builtin(GV_ImageNumber, inst));
    Debug_PutF32(p, inst->i_imagespeed);
    Debug_PutF32(p, inst->i_imagescalex);
    Debug_PutF32(p, inst->i_imagescaley);
    // One word per alarm, INSTANCE_ALARM_COUNT words in all.
    for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a) Debug_PutU32(p, uint32_t(inst->GetAlarm(a)));
    Debug_PutU32(p, uint32_t(inst->i_pathindex));
    Debug_PutF32(p, inst->i_pathposition);
    Debug_PutF32(p, inst->i_pathpositionprevious);
    Debug_PutU32(p, uint32_t(inst->i_pathend));
    Debug_PutF32(p, inst->i_pathscale);
    Debug_PutF32(p, inst->i_pathspeed);
    Debug_PutF32(p, inst->i_pathorientation);
    Debug_PutF32(p, inst->i_xstart);
    Debug_PutF32(p, inst->i_ystart);
    Debug_PutU32(p, inst->i_persistent ? 1 : 0);
    Debug_PutF32(p, inst->i_depth);
    Debug_PutU32(p, inst->i_visible ? 1 : 0);
    Debug_PutS32(p, inst->i_maskindex);
    Debug_PutU32(p, inst->i_solid ? 1 : 0);
    // The box is brought up to date by the getters when it is dirty.
    for (auto getter : {GV_BBoxTop, GV_BBoxBottom, GV_BBoxLeft, GV_BBoxRight})
        Debug_PutS32(p, Real_TruncInt32(Builtin(getter, inst)));
    for (auto getter : {GV_SpriteWidth, GV_SpriteHeight, GV_SpriteXOffset, GV_SpriteYOffset})
        PutFloat(p, Builtin(getter, inst));

    // The physics fields read what the variables of the same names read; an
    // instance without a body writes all eighteen as zero bits.
    const bool body = inst->i_physics != nullptr;
    auto phy = [&](bool (*getter)(CInstance*, int32_t, RValue*)) { return body ? Builtin(getter, inst) : 0.0; };
    PutWord(p, phy(GV_PhyActive));
    PutWord(p, phy(GV_PhyFixedRotation));
    PutFloat(p, phy(GV_PhyAngularVelocity));
    for (auto getter : {GV_PhyLinearVelocityX, GV_PhyLinearVelocityY, GV_PhySpeedX, GV_PhySpeedY, GV_PhyPositionX,
                        GV_PhyPositionY, GV_PhyRotation})
        PutFloat(p, phy(getter));
    PutWord(p, phy(GV_PhyBullet));
    PutFloat(p, phy(GV_PhyComX));
    PutFloat(p, phy(GV_PhyComY));
    PutWord(p, phy(GV_PhyDynamic));
    PutWord(p, phy(GV_PhyKinematic));
    PutFloat(p, phy(GV_PhyInertia));
    PutFloat(p, phy(GV_PhyMass));
    PutWord(p, phy(GV_PhySleeping));

    Debug_PutU32(p, uint32_t(inst->i_timelineindex));
    Debug_PutU32(p, inst->i_timelinerunning ? 1 : 0);
    Debug_PutF32(p, inst->i_timelinespeed);
    Debug_PutF32(p, inst->i_timelineposition);
    Debug_PutU32(p, inst->i_timelineloop ? 1 : 0);
    // The instance's own variables close the view, with ids offset by DEBUG_INSTANCE_ID_BASE.
    Debug_WriteInstanceVariables(p, inst, true, DEBUG_INSTANCE_ID_BASE);
}

// --- Running code -----------------------------------------------------------------------------------

void Debug_WriteCallStack(IBuffer* packet, VMExec* run, bool flag)
{
    // When the flag is off, an all-ones word takes the place of the argument count.
    if (!flag) {
        Missing(packet);
        return;
    }
    // These are the arguments of the current call; there are none when no argument array is set.
    const int argc = g_pCurrentArguments ? g_CurrentArgumentCount : 0;
    Debug_PutU32(packet, uint32_t(argc));
    for (int i = 0; i < argc; ++i) Debug_WriteValue(&g_pCurrentArguments[i], packet);
    CountedList(packet, true, [&] {
        uint32_t count = 0;
        // At most 64 caller frames are reported; any deeper frames are left out.
        VMCallerFrame frames[64];
        const int n = VM_GetCallerFrames(run, frames, 64);
        for (int f = 0; f < n; ++f) {
            const VMCallerFrame& c = frames[f];
            // Each frame sends the code buffer handle, pc, self and other ids, its arguments and
            // then a locals list.
            Debug_PutU64(packet, Debug_BufferHandle(c.code));
            Debug_PutU32(packet, uint32_t(c.pc));
            Debug_PutU32(packet, InstanceId(c.self));
            Debug_PutU32(packet, InstanceId(c.other));
            Debug_PutU32(packet, uint32_t(c.argc));
            for (int i = 0; c.args && i < c.argc; ++i) Debug_WriteValue(&c.args[i], packet);
            Debug_WriteLocals(packet, true, DEBUG_LOCAL_ID_BASE);
            ++count;
        }
        return count;
    });
}

// Flag bits: 1 instance list, 2 render state, 4 table ids, 8 globals, 16 locals, 32 self instance
// view, 64 call stack.
void Debug_WriteStatus(IBuffer* packet, int flags)
{
    if (VMExec* run = g_pVMCurrentRun) {
        Debug_PutU64(packet, Debug_BufferHandle(run->pBuffer));
        Debug_PutU32(packet, uint32_t(run->pc));
        Debug_PutU32(packet, InstanceId(run->pSelf));
        Debug_PutU32(packet, InstanceId(run->pOther));
        Debug_WriteLocals(packet, (flags & 16) != 0, DEBUG_LOCAL_ID_BASE);
        // A 0 or 1 word says whether the instance view follows, so the view is skipped when there
        // is no self or bit 32 is clear.
        if ((flags & 32) && run->pSelf) {
            Debug_PutU32(packet, 1);
            Debug_WriteInstanceBuiltins(packet, run->pSelf);
        } else {
            Debug_PutU32(packet, 0);
        }
        Debug_WriteCallStack(packet, run, (flags & 64) != 0);
    } else {
        // With no code running, an all-ones handle replaces the buffer handle and the run-specific
        // sections are left out entirely.
        Debug_PutU64(packet, ~uint64_t(0));
    }
    // The remaining sections go out in every status reply, whether or not code is running.
    Debug_WriteGlobals(packet, (flags & 8) != 0);
    Debug_WriteCapturedOutput(packet);
    Debug_WriteDsCounts(packet);
    Debug_WriteInstanceList(packet, (flags & 1) != 0);
    Debug_WriteRenderState(packet, (flags & 2) != 0);
    Debug_WriteTableIds(packet, (flags & 4) != 0);
    Debug_WritePendingText(packet);
}

void Debug_WriteGlobalState(IBuffer* packet, int flags)
{
    // The same sections in the same order as in the status reply, with only the instance-list and
    // globals bits used.
    Debug_WriteGlobals(packet, (flags & 8) != 0);
    Debug_WriteDsCounts(packet);
    Debug_WriteInstanceList(packet, (flags & 1) != 0);
}

// --- Containers ------------------------------------------------------------------------------------

int Debug_WriteSizeAndCount(IBuffer* packet, int size, int* start)
{
    // The full size is sent before the shown count, so the debugger learns the size even when
    // nothing is shown.
    const int count = ShownCount(size, start);
    Debug_PutU32(packet, uint32_t(size));
    Debug_PutU32(packet, uint32_t(count));
    return count;
}

void Debug_WriteDsList(IBuffer* packet, int id, int start)
{
    CDS_List* list = DsList_Get(id);
    if (!list) return Missing(packet);
    const int count = Debug_WriteSizeAndCount(packet, list->Size(), &start);
    // Items start through start + count - 1 stay in bounds because ShownCount caps count at size -
    // start.
    for (int i = 0; i < count; ++i) Debug_WriteValue(&list->m_pSlots[start + i], packet);
}

void Debug_WriteDsStack(IBuffer* packet, int id, int start)
{
    CDS_Stack* stack = DsStack_Get(id);
    if (!stack) return Missing(packet);
    // Example: with m_count 5, item 0 reads slot 4 and item 4 reads slot 0.
    const int count = Debug_WriteSizeAndCount(packet, stack->Size(), &start);
    // Item 0 is the top.
    for (int i = 0; i < count; ++i) Debug_WriteValue(&stack->m_pSlots[stack->m_count - 1 - (start + i)], packet);
}

void Debug_WriteDsQueue(IBuffer* packet, int id, int start)
{
    CDS_Queue* queue = DsQueue_Get(id);
    if (!queue) return Missing(packet);
    const int count = Debug_WriteSizeAndCount(packet, queue->Size(), &start);
    // Items are counted from m_head, the front of the queue, so item i is slot m_head + i.
    for (int i = 0; i < count; ++i) Debug_WriteValue(&queue->m_pSlots[queue->m_head + start + i], packet);
}

void Debug_WriteDsPriority(IBuffer* packet, int id, int start)
{
    CDS_Priority* queue = g_DsPriorityPool.Get(id);
    if (!queue) return Missing(packet);
    const int count = Debug_WriteSizeAndCount(packet, queue->Size(), &start);
    // Each item sends its value and then its priority as a double, in storage order.
    for (int i = 0; i < count; ++i) {
        Debug_WriteValue(&queue->m_pValues[start + i], packet);
        Debug_PutF64(packet, RValue_ToReal(&queue->m_pPriorities[start + i]));
    }
}

void Debug_WriteDsMap(IBuffer* packet, int id, int start)
{
    CDS_Map* map = DsMap_Get(id);
    if (!map) return Missing(packet);
    const int count = Debug_WriteSizeAndCount(packet, map->Size(), &start);
    // The start pair is found once and the loop then steps with NextNode, so a page costs about
    // start + count steps.
    CDS_MapNode* n = count > 0 ? MapEntry(map, start) : nullptr;
    for (int i = 0; i < count; ++i) {
        if (!n) {
            gMainConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, count);
            continue;
        }
        Debug_WriteValue(&n->m_key, packet);
        Debug_WriteValue(&n->m_value, packet);
        n = map->NextNode(n);
    }
}

void Debug_WriteDsGrid(IBuffer* packet, int id, int startColumn)
{
    CDS_Grid* grid = DsGrid_Get(id);
    if (!grid) return Missing(packet);
    // Width and height always go out, followed by the number of columns sent.
    const int width = grid->m_Width, height = grid->m_Height;
    Debug_PutU32(packet, uint32_t(width));
    Debug_PutU32(packet, uint32_t(height));
    int first = 0, columns = 0;
    // A negative start asks for the whole grid when width times height, computed in 64 bits, is at
    // most DEBUG_GRID_MAX_CELLS. A column inside the grid is sent alone, and a column past the end
    // sends 0 columns.
    if (startColumn < 0) {
        columns = int64_t(width) * height <= DEBUG_GRID_MAX_CELLS ? width : 0;
    } else if (startColumn < width) {
        first = startColumn;
        columns = 1;
    }
    Debug_PutU32(packet, uint32_t(columns));
    // Cells go out column by column, each column from y 0 down.
    for (int x = first; x < first + columns; ++x)
        for (int y = 0; y < height; ++y) Debug_WriteValue(grid->Cell(x, y), packet);
}

// --- Edits ----------------------------------------------------------------------------------------------

bool Debug_SetDsListValue(int id, int index, const RValue* value)
{
    CDS_List* list = DsList_Get(id);
    // An unknown id or an index outside the current size returns false and changes nothing.
    if (!list || index < 0 || index >= list->Size()) return false;
    return Replace(&list->m_pSlots[index], value);
}

bool Debug_SetDsStackValue(int id, int index, const RValue* value)
{
    CDS_Stack* stack = DsStack_Get(id);
    if (!stack || index < 0 || index >= stack->Size()) return false;
    // Counted from the top, the same way as the stack view.
    return Replace(&stack->m_pSlots[stack->m_count - 1 - index], value);
}

bool Debug_SetDsQueueValue(int id, int index, const RValue* value)
{
    CDS_Queue* queue = DsQueue_Get(id);
    if (!queue || index < 0 || index >= queue->Size()) return false;
    // Counted from the front, the same way as the queue view.
    return Replace(&queue->m_pSlots[queue->m_head + index], value);
}

bool Debug_SetDsPriorityValue(int id, int index, const RValue* value)
{
    CDS_Priority* queue = g_DsPriorityPool.Get(id);
    if (!queue || index < 0 || index >= queue->Size()) return false;
    // Only the value is replaced; its priority is unchanged.
    return Replace(&queue->m_pValues[index], value);
}

bool Debug_SetDsMapValue(int id, int index, const RValue* value)
{
    CDS_Map* map = DsMap_Get(id);
    // Uses the same bucket order as the map view; only the value is replaced and the key stays.
    CDS_MapNode* n = map ? MapEntry(map, index) : nullptr;
    if (!n) return false;
    return Replace(&n->m_value, value);
}

bool Debug_SetDsGridValue(int id, int x, int y, const RValue* value)
{
    CDS_Grid* grid = DsGrid_Get(id);
    // Coordinates outside the grid return false; DsGrid_SetCell performs the store.
    if (!grid || !grid->Contains(x, y)) return false;
    DsGrid_SetCell(grid, x, y, value);
    return true;
}
