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

ActiveOrderWalk::ActiveOrderWalk(const CRoom* room, bool forward)
    : m_room(room), m_version(g_InstanceOrderVersion), m_forward(forward)
{
    KeptOrder& kept = Kept();
    ++kept.walks;
    if (!room || kept.walks > 1) return;
    m_count = room->m_Active.count;
    if (kept.valid && kept.room == room && kept.version == m_version) {
        const ptrdiff_t n = ptrdiff_t(kept.items.size());
        m_items = kept.items.data();
        m_step = forward ? 1 : -1;
        m_ahead = forward ? 0 : n - 1;
        m_end = forward ? n : -1;
        // The first instances are fetched now; each visit then fetches the
        // one kAhead further on.
        for (ptrdiff_t i = 0; i < kAhead && m_ahead != m_end; ++i, m_ahead += m_step)
            Instance_PrefetchFrameFields(m_items[m_ahead]);
        return;
    }
    kept.valid = false;
    kept.items.clear();
    kept.items.reserve(size_t(room->m_Active.count));
    m_record = &kept.items;
}

ActiveOrderWalk::~ActiveOrderWalk()
{
    KeptOrder& kept = Kept();
    --kept.walks;
    if (!m_record) return;
    // Kept only when the pass saw the whole list and nothing changed it
    // meanwhile (so the count it started with is still the list's);
    // otherwise the next pass records it again.
    if (g_InstanceOrderVersion != m_version || m_record->size() != size_t(m_count)) {
        m_record->clear();
        return;
    }
    if (!m_forward) std::reverse(m_record->begin(), m_record->end());
    kept.room = m_room;
    kept.version = m_version;
    kept.valid = true;
}

bool ActiveOrder_IsKept(const CRoom* room)
{
    const KeptOrder& kept = Kept();
    return kept.valid && kept.room == room && kept.version == g_InstanceOrderVersion;
}

const std::vector<CInstance*>& ActiveOrder_Items() { return Kept().items; }
