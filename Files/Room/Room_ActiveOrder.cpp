#include "Files/Room/Room_ActiveOrder.h"

#include <algorithm>

#include "Files/Room/Room_Class.h"

namespace {

// The kept order: the active list of `room` as it was at `version`, first
// to last.  Only the current room's is kept: the frame's passes walk no
// other.
struct KeptOrder {
    const CRoom* room = nullptr;
    uint64_t version = 0;
    bool valid = false;
    std::vector<CInstance*> items;
    // Walks under way: one started inside another (from an event) neither
    // fetches nor records, so the array never changes under a walk that
    // reads it.
    int walks = 0;
};

KeptOrder& Kept()
{
    static KeptOrder kept;
    return kept;
}

}  // namespace

ActiveOrderWalk::ActiveOrderWalk(const CRoom* room, bool forward, bool listLine) : m_room(room)
{
    ActiveOrderCursor& c = m_cursor;
    c.version = g_InstanceOrderVersion;
    c.forward = forward;
    c.listLine = listLine;
    KeptOrder& kept = Kept();
    ++kept.walks;
    if (!room || kept.walks > 1) return;
    m_count = room->m_Active.count;
    const RoomInstanceList& list = room->m_Active;
    const ptrdiff_t n = ptrdiff_t(kept.items.size());
    // The ends and the count are compared too: the kept order then gives
    // the walk's instances only while it starts from the list's own ends.
    if (kept.valid && kept.room == room && kept.version == c.version && n == m_count && n > 0 &&
        kept.items.front() == list.first && kept.items.back() == list.last) {
        c.items = kept.items.data();
        c.step = forward ? 1 : -1;
        c.at = forward ? 0 : n - 1;
        c.ahead = c.at;
        c.end = forward ? n : -1;
        c.inStep = true;
        // The first instances are fetched now; each visit then fetches the
        // one kAhead further on.
        for (ptrdiff_t i = 0; i < kAhead && c.ahead != c.end; ++i, c.ahead += c.step)
            Instance_PrefetchFrameFields(c.items[c.ahead], listLine);
        return;
    }
    kept.valid = false;
    kept.items.clear();
    kept.items.reserve(size_t(m_count));
    c.record = &kept.items;
}

ActiveOrderWalk::~ActiveOrderWalk()
{
    KeptOrder& kept = Kept();
    --kept.walks;
    std::vector<CInstance*>* record = m_cursor.record;
    if (!record) return;
    // Kept only when the pass saw the whole list and nothing changed it
    // meanwhile (so the count it started with is still the list's);
    // otherwise the next pass records it again.
    if (g_InstanceOrderVersion != m_cursor.version || record->size() != size_t(m_count)) {
        record->clear();
        return;
    }
    if (!m_cursor.forward) std::reverse(record->begin(), record->end());
    kept.room = m_room;
    kept.version = m_cursor.version;
    kept.valid = true;
}

bool ActiveOrder_IsKept(const CRoom* room)
{
    const KeptOrder& kept = Kept();
    return kept.valid && kept.room == room && kept.version == g_InstanceOrderVersion;
}

const std::vector<CInstance*>& ActiveOrder_Items() { return Kept().items; }
