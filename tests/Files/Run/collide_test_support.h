#pragma once
// A world for the tests of the collision pass, the commands and game saves:
// the instance world (object table, globals, a current room) plus a linked
// code table of one compiled event that records every event it runs and
// then calls the test's hook for that event, and helpers to give object
// types handlers and sprites.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Command.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Object/instance_test_support.h"
#include "support/SpriteFixtures.h"

namespace CollideTest {

struct Event {
    CInstance* self;
    CInstance* other;
    int type, number;
};

// What the recording handler saw, and what it should do: hooks keyed by
// (event type, subtype, object index of self), called after the record.
struct Recorder {
    std::vector<Event> events;
    std::map<std::tuple<int, int, int>, std::function<void(CInstance*, CInstance*)>> hooks;

    void Clear()
    {
        events.clear();
        hooks.clear();
    }
    int Count(int type, int number = -1, CInstance* self = nullptr) const
    {
        int n = 0;
        for (const Event& e : events)
            if (e.type == type && (number < 0 || e.number == number) && (!self || e.self == self)) ++n;
        return n;
    }
};
inline Recorder g_recorder;

inline void RecordingHandler(CInstance* self, CInstance* other)
{
    g_recorder.events.push_back({self, other, Current_Event_Type, Current_Event_Number});
    auto it = g_recorder.hooks.find({Current_Event_Type, Current_Event_Number, self ? self->i_objindex : -1});
    if (it != g_recorder.hooks.end()) it->second(self, other);
}

inline const CompiledCodeEntry g_table[1] = {COMPILED_EVENT("qvl_record", RecordingHandler)};
inline LinkNameRecord* const g_noNames[] = {nullptr};
inline StackTraceNode* g_head = nullptr;

inline void Fill(LinkDescriptor* d)
{
    *d = LinkDescriptor{};
    d->codeCount = 1;
    d->codeTable = g_table;
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->stackTraceHead = &g_head;
}

}  // namespace CollideTest

class RunWorld : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        CollideTest::g_recorder.Clear();
        Code_Link_SetProvider(CollideTest::Fill);
        ASSERT_NE(Code_Link_Load(), nullptr);
        g_PassStamp = 1;
    }

    void TearDown() override
    {
        CollideTest::g_recorder.Clear();
        InstanceWorld::TearDown();
        RTree_Free();
        Collision_Free();
        Object_FreeEventLists();
        Code_Main_Free();
        Code_Link_SetProvider(nullptr);
    }

    // A recording handler for (type, subtype) on the object type.
    static void On(int object, int type, int subtype)
    {
        ObjectEventTable& table = Object_Get(object)->m_events[type];
        if (subtype >= table.count) {
            MEM_RESIZE(&table.events, size_t(subtype + 1) * sizeof(CEvent*));
            for (int i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
            table.count = subtype + 1;
        }
        if (!table.events[subtype]) table.events[subtype] = new CEvent();
        table.events[subtype]->Init(0);
    }

    // The hook run after the recording handler of (type, subtype) on
    // instances of `object`.
    static void Hook(int object, int type, int subtype, std::function<void(CInstance*, CInstance*)> f)
    {
        CollideTest::g_recorder.hooks[{type, subtype, object}] = std::move(f);
    }

    // An object type with a square sprite of `size` pixels whose origin is
    // its top-left corner (so an instance at (x, y) covers x .. x + size - 1).
    int BoxType(const char* name, int size = 16, bool solid = false, int frames = 1, bool precise = false)
    {
        int sprite = SpriteFixtures::AddSolid(name, size, size, 0, 0, tagQKRECT{0, 0, size - 1, size - 1}, frames, precise);
        int type = AddType(name);
        Object_Get(type)->m_spriteIndex = sprite;
        if (solid) Object_Get(type)->m_flags |= OBJECT_FLAG_SOLID;
        return type;
    }

    // One step of motion as the frame step makes it: previous positions
    // taken, then every instance moved by its speed.
    void Move()
    {
        for (CInstance* i = room->m_Active.first; i; i = i->i_active_next) {
            i->i_xprevious = i->i_x;
            i->i_yprevious = i->i_y;
            i->i_pathpositionprevious = i->i_pathposition;
        }
        for (CInstance* i = room->m_Active.first; i; i = i->i_active_next)
            i->SetPosition(i->i_x + i->i_hspeed, i->i_y + i->i_vspeed);
    }
};
