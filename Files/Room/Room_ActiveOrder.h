#pragma once
// The order of the current room's active list kept as an array, so that the
// frame's passes over every instance (previous positions and the image
// advance, movement, the sprite draw) fetch each instance's fields several
// instances ahead of its visit.  Following the list's links alone, an
// instance's memory is asked for only once the one before it has arrived,
// and a pass over thousands of instances waits on memory one instance at a
// time.
//
// While the list is as the array has it (g_InstanceOrderVersion has not
// moved since the pass began), the array also gives the pass its next
// instance, so a pass that reads nothing else of an instance's list line
// never loads it.  Once an event changes the list during the pass (makes,
// moves or deletes an instance), the pass follows the list's links from
// there on, and the array costs at most a few useless fetches; a fetch
// never faults, whatever the address.  A pass made while the array is out
// of date records it as it goes, and the array is kept when the list did
// not change during that pass, so a game whose instances change every frame
// pays one store an instance for it, not a pass of its own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Object/Instance_Class.h"

class CRoom;

// Fetches the movement line of an instance's frame fields (positions,
// speeds, path and image), and with `listLine` also the list line (links,
// object, live flags, image drawing); see CInstance's fields.
inline void Instance_PrefetchFrameFields(const CInstance* instance, bool listLine)
{
    __builtin_prefetch(&instance->i_x, 1);
    if (listLine) __builtin_prefetch(&instance->i_active_next, 1);
}

// Where a pass over a room's active list is: Visit is called with each
// instance the pass reaches, in the pass's direction, and gives the instance
// to visit after it, as the instance's link would give it at that moment.
// While the kept order is up to date and the list has not changed since the
// walk began (g_InstanceOrderVersion), that is the kept order's next entry,
// so a pass that reads nothing else of the list line never loads it; from
// the first change on, the links are followed.  A pass keeps its cursor in
// a local variable of its own (ActiveOrderWalk::Cursor), where the compiler
// can hold it in registers across the calls the pass makes.
struct ActiveOrderCursor {
    CInstance* const* items = nullptr;  // the kept order, when it is up to date
    ptrdiff_t at = 0;                   // the entry of the instance being visited
    ptrdiff_t ahead = 0;                // the next entry to fetch
    ptrdiff_t end = 0;                  // one past the last entry
    ptrdiff_t step = 1;
    uint64_t version = 0;
    std::vector<CInstance*>* record = nullptr;  // the order being recorded
    bool forward = true;
    bool listLine = true;
    bool inStep = false;  // the kept order still gives the next instance

    // Call before the pass does anything for the instance (the link is read
    // now, as a pass that reads it first would).
    inline CInstance* Visit(CInstance* instance)
    {
        if (items) {
            if (ahead != end) {
                Instance_PrefetchFrameFields(items[ahead], listLine);
                ahead += step;
            }
            if (inStep) {
                if (g_InstanceOrderVersion == version) {
                    at += step;
                    return at != end ? items[at] : nullptr;
                }
                inStep = false;
            }
        } else if (record) {
            record->push_back(instance);
        }
        return forward ? instance->i_active_next : instance->i_active_prev;
    }

    // Whether the kept order gives the next instance now (VisitInStep may
    // be called).
    inline bool InStep() const { return items && inStep && g_InstanceOrderVersion == version; }

    // Visits the kept order's instances from the one about to be visited
    // on, in the pass's direction, with `visit` (bool(CInstance*)), as long
    // as it answers true; answers the first instance it answered false for
    // (not visited: the pass then visits it as usual, through Visit), or
    // null at the end.  Only while InStep(), and `visit` must not change
    // the list (run no game code): the kept order is then read without a
    // look at the list's version or links, and a whole run of such visits
    // keeps the cursor in registers.
    template <class VisitFn>
    inline CInstance* VisitInStep(VisitFn&& visit)
    {
        CInstance* const* const order = items;
        const ptrdiff_t last = end, by = step;
        const bool fetchList = listLine;
        ptrdiff_t i = at, fetch = ahead;
        for (; i != last; i += by) {
            if (fetch != last) {
                Instance_PrefetchFrameFields(order[fetch], fetchList);
                fetch += by;
            }
            if (!visit(order[i])) break;
        }
        at = i;
        ahead = fetch;
        return i != last ? order[i] : nullptr;
    }
};

// One pass over a room's active list, from its creation to its end; the
// pass visits the instances through the cursor it takes.
class ActiveOrderWalk {
public:
    // How many instances ahead of the visit the fetches run.
    static constexpr ptrdiff_t kAhead = 8;

    // `forward`: from the list's first instance to its last; else from the
    // last to the first.  `listLine`: the pass reads the instances' list line
    // (what the fetches ahead bring in).
    ActiveOrderWalk(const CRoom* room, bool forward, bool listLine);
    ~ActiveOrderWalk();
    ActiveOrderWalk(const ActiveOrderWalk&) = delete;
    ActiveOrderWalk& operator=(const ActiveOrderWalk&) = delete;

    // Taken once, before the first visit.
    ActiveOrderCursor Cursor() const { return m_cursor; }

private:
    ActiveOrderCursor m_cursor;
    const CRoom* m_room = nullptr;
    int32_t m_count = 0;  // the list's count when the walk began
};

// Tests: whether the kept order is up to date for the room (the walks will
// fetch ahead by it), and the order itself, first to last.
bool ActiveOrder_IsKept(const CRoom* room);
const std::vector<CInstance*>& ActiveOrder_Items();
