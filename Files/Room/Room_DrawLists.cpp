#include "Files/Room/Room_DrawLists.h"

#include <algorithm>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

namespace {

// Object changes of instances outside the current room's active list: every
// room's lists are made again when next used.
uint64_t g_strayVersion = 1;
int64_t g_relabels = 0;

// The gap a label leaves after the last instance or before the first one.
constexpr uint64_t kEndGap = uint64_t(1) << 32;

bool Fresh(const RoomDrawLists& d) { return d.handlersVersion == g_HandlersVersion && d.strayVersion == g_strayVersion; }

bool ByLabel(const RoomDrawEntry& e, uint64_t label) { return e.label < label; }

// Drops the null entries of a list and takes the instances' labels again.
void Compact(RoomDrawLists& d, int slot)
{
    std::vector<RoomDrawEntry>& list = d.listed[slot];
    size_t kept = 0;
    for (const RoomDrawEntry& e : list)
        if (e.instance) list[kept++] = RoomDrawEntry{e.instance->i_order_label, e.instance};
    list.resize(kept);
    d.dropped[slot] = 0;
}

// Labels spread evenly over the whole range, in list order.  The lists keep
// their order (the labels keep theirs); their entries take the new labels.
void Relabel(CRoom* room)
{
    ++g_relabels;
    const uint64_t spacing = UINT64_MAX / (uint64_t(room->m_Active.count > 0 ? room->m_Active.count : 0) + 2);
    uint64_t label = spacing;
    for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next, label += spacing)
        inst->i_order_label = label;
    for (int s = 0; s < DRAW_EVENT_SLOTS; ++s) Compact(room->m_drawLists, s);
}

// A label between the instance's neighbours in the active list.
void TakeLabel(CRoom* room, CInstance* inst)
{
    const CInstance* prev = inst->i_active_prev;
    const CInstance* next = inst->i_active_next;
    const uint64_t lo = prev ? prev->i_order_label : 0;
    const uint64_t hi = next ? next->i_order_label : UINT64_MAX;
    if (!prev && !next) {
        inst->i_order_label = uint64_t(1) << 63;
        return;
    }
    if (!next && UINT64_MAX - lo > kEndGap) {
        inst->i_order_label = lo + kEndGap;
        return;
    }
    if (!prev && hi > kEndGap) {
        inst->i_order_label = hi - kEndGap;
        return;
    }
    if (hi > lo && hi - lo >= 2) {
        inst->i_order_label = lo + (hi - lo) / 2;
        return;
    }
    Relabel(room);
}

void Insert(RoomDrawLists& d, int slot, CInstance* inst)
{
    std::vector<RoomDrawEntry>& list = d.listed[slot];
    auto at = std::lower_bound(list.begin(), list.end(), inst->i_order_label, ByLabel);
    list.insert(at, RoomDrawEntry{inst->i_order_label, inst});
}

// Marks the instance's entry of a list null; false when it is not there.
bool Drop(RoomDrawLists& d, int slot, const CInstance* inst)
{
    std::vector<RoomDrawEntry>& list = d.listed[slot];
    for (auto at = std::lower_bound(list.begin(), list.end(), inst->i_order_label, ByLabel);
         at != list.end() && at->label == inst->i_order_label; ++at) {
        if (at->instance != inst) continue;
        at->instance = nullptr;
        ++d.dropped[slot];
        return true;
    }
    return false;
}

void Join(RoomDrawLists& d, CInstance* inst)
{
    const uint32_t bits = Object_DrawHandlers(inst->i_object);
    for (uint32_t b = bits; b; b &= b - 1) Insert(d, __builtin_ctz(b), inst);
    inst->i_draw_listed = bits;
}

void Leave(RoomDrawLists& d, CInstance* inst)
{
    for (uint32_t b = inst->i_draw_listed; b; b &= b - 1) {
        // An entry that is missing means the lists went wrong somewhere:
        // they are made again rather than trusted.
        if (!Drop(d, __builtin_ctz(b), inst)) d.handlersVersion = 0;
    }
    inst->i_draw_listed = 0;
}

void Make(CRoom* room)
{
    RoomDrawLists& d = room->m_drawLists;
    for (int s = 0; s < DRAW_EVENT_SLOTS; ++s) {
        d.listed[s].clear();
        d.dropped[s] = 0;
    }
    for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next) {
        const uint32_t bits = Object_DrawHandlers(inst->i_object);
        for (uint32_t b = bits; b; b &= b - 1) d.listed[__builtin_ctz(b)].push_back(RoomDrawEntry{inst->i_order_label, inst});
        inst->i_draw_listed = bits;
    }
    d.handlersVersion = g_HandlersVersion;
    d.strayVersion = g_strayVersion;
}

}  // namespace

void RoomDrawLists_Entered(CRoom* room, CInstance* inst)
{
    ++g_InstanceOrderVersion;
    TakeLabel(room, inst);
    inst->i_draw_listed = 0;
    RoomDrawLists& d = room->m_drawLists;
    if (Fresh(d)) Join(d, inst);
}

void RoomDrawLists_Left(CRoom* room, CInstance* inst)
{
    ++g_InstanceOrderVersion;
    RoomDrawLists& d = room->m_drawLists;
    if (Fresh(d))
        Leave(d, inst);
    else
        inst->i_draw_listed = 0;
}

void RoomDrawLists_Clear(CRoom* room)
{
    ++g_InstanceOrderVersion;
    RoomDrawLists& d = room->m_drawLists;
    for (int s = 0; s < DRAW_EVENT_SLOTS; ++s) {
        d.listed[s].clear();
        d.dropped[s] = 0;
    }
    d.handlersVersion = 0;
}

void RoomDrawLists_Relist(CInstance* inst)
{
    if (!inst->i_room_list) return;
    CRoom* room = Run_Room;
    if (room && inst->i_room_list == &room->m_Active) {
        RoomDrawLists& d = room->m_drawLists;
        if (!Fresh(d)) return;
        if (Object_DrawHandlers(inst->i_object) == inst->i_draw_listed) return;
        Leave(d, inst);
        if (d.handlersVersion != 0) Join(d, inst);
        return;
    }
    // A deactivated instance is in no draw list; an instance of another
    // room's active list (which code cannot reach) has no room to name here.
    if (room && inst->i_room_list == &room->m_Deactive) return;
    ++g_strayVersion;
}

const std::vector<RoomDrawEntry>& RoomDrawLists_Get(CRoom* room, int slot)
{
    RoomDrawLists& d = room->m_drawLists;
    if (!Fresh(d)) Make(room);
    if (d.dropped[slot] > 0) Compact(d, slot);
    return d.listed[slot];
}

bool RoomDrawLists_Check(CRoom* room)
{
    const CInstance* previous = nullptr;
    for (const CInstance* inst = room->m_Active.first; inst; previous = inst, inst = inst->i_active_next)
        if (previous && previous->i_order_label >= inst->i_order_label) return false;
    for (int s = 0; s < DRAW_EVENT_SLOTS; ++s) {
        const std::vector<RoomDrawEntry>& list = RoomDrawLists_Get(room, s);
        size_t at = 0;
        for (CInstance* inst = room->m_Active.first; inst; inst = inst->i_active_next) {
            if (!(Object_DrawHandlers(inst->i_object) & (1u << s))) continue;
            if (at >= list.size() || list[at].instance != inst || list[at].label != inst->i_order_label) return false;
            ++at;
        }
        if (at != list.size()) return false;
    }
    return true;
}

int64_t RoomDrawLists_Relabels() { return g_relabels; }
