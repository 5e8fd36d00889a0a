#pragma once
// The order of the current room's active list kept as an array, so that the
// frame's passes over every instance (previous positions and the image
// advance, movement, the sprite draw) fetch each instance's fields several
// instances ahead of its visit.  Following the list's links alone, an
// instance's memory is asked for only once the one before it has arrived,
// and a pass over thousands of instances waits on memory one instance at a
// time.
//
// The passes still follow the list's links: the array only says what to
// fetch.  An array that no longer matches the list (an event made, moved or
// deleted an instance during the pass) costs a few useless fetches and
// changes nothing else; a fetch never faults, whatever the address.  A pass
// made while the array is out of date records it as it goes, and the array
// is kept when the list did not change during that pass
// (g_InstanceOrderVersion), so a game whose instances change every frame
// pays one store an instance for it, not a pass of its own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Object/Instance_Class.h"

class CRoom;

// Fetches the fields of an instance that the frame's passes over every
// instance read and write (the front block of CInstance's fields).
inline void Instance_PrefetchFrameFields(const CInstance* instance)
{
    const char* first = reinterpret_cast<const char*>(&instance->i_active_next);
    const char* last = reinterpret_cast<const char*>(&instance->i_timelinerunning);
    __builtin_prefetch(first, 1);
    __builtin_prefetch(first + 64, 1);
    __builtin_prefetch(last, 1);
}

// One pass over a room's active list: Visit is called with each instance the
// pass reaches, in the pass's direction.
class ActiveOrderWalk {
public:
    // How many instances ahead of the visit the fetches run.
    static constexpr ptrdiff_t kAhead = 8;

    // `forward`: from the list's first instance to its last; else from the
    // last to the first.
    ActiveOrderWalk(const CRoom* room, bool forward);
    ~ActiveOrderWalk();
    ActiveOrderWalk(const ActiveOrderWalk&) = delete;
    ActiveOrderWalk& operator=(const ActiveOrderWalk&) = delete;

    inline void Visit(CInstance* instance)
    {
        if (m_items) {
            if (m_ahead != m_end) {
                Instance_PrefetchFrameFields(m_items[m_ahead]);
                m_ahead += m_step;
            }
        } else if (m_record) {
            m_record->push_back(instance);
        }
    }

private:
    CInstance* const* m_items = nullptr;  // the kept order, when it is up to date
    ptrdiff_t m_ahead = 0;                // the next entry to fetch
    ptrdiff_t m_end = 0;                  // one past the last entry to fetch
    ptrdiff_t m_step = 1;
    std::vector<CInstance*>* m_record = nullptr;  // the order being recorded
    const CRoom* m_room = nullptr;
    uint64_t m_version = 0;
    int32_t m_count = 0;  // the list's count when the walk began
    bool m_forward = true;
};

// Tests: whether the kept order is up to date for the room (the walks will
// fetch ahead by it), and the order itself, first to last.
bool ActiveOrder_IsKept(const CRoom* room);
const std::vector<CInstance*>& ActiveOrder_Items();
