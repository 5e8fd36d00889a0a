// The collision stage with many moving instances, in list mode and in R-tree
// mode: one object whose instances (8 x 8 boxes) have a collision event with
// each other, moving at random speeds through a room sized so that the
// density stays the same for every count.  Each iteration is one frame: the
// motion of the step (not timed) and the collision stage (timed), which in
// R-tree mode includes bringing the boxes and the tree up to date.
//
// Left out: the rest of the step and drawing; the collision event itself
// only counts.  The two modes' events per frame differ by design: list mode
// resolves each pair of instances of one object twice per step (once in each
// order), R-tree mode once, so list mode reports about twice the events of
// the same frames.  The world moves on from frame to frame, so events per
// frame depend on how many frames a run takes; runs of the same length give
// the same counts.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Run/Run_Collision.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"
#include "support/SpriteFixtures.h"

namespace {

int64_t g_collisions = 0;

// The runner's console lines go to standard error.
RunnerTest::StderrConsole g_errorConsole;

void OnCollision(CInstance*, CInstance*) { ++g_collisions; }

const CompiledCodeEntry g_table[1] = {COMPILED_EVENT("qvl_bench_collision", OnCollision)};
LinkNameRecord* const g_noNames[] = {nullptr};
StackTraceNode* g_head = nullptr;

void Fill(LinkDescriptor* d)
{
    *d = LinkDescriptor{};
    d->codeCount = 1;
    d->codeTable = g_table;
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->stackTraceHead = &g_head;
}

struct World {
    CRoom room;
    int type = -1;
    float width = 0, height = 0;

    World(int count, bool rtree)
    {
        static bool once = [] {
            gMainConsole = gDebugConsole = &g_errorConsole;
            MemoryManager_CreateMutex();
            Variable_BuiltIn_Init();
            Code_Link_SetProvider(Fill);
            Code_Link_Load();
            return true;
        }();
        (void)once;
        g_RTreeMode = rtree;
        Object_InitTable();
        Variable_Global_SetSlotCounts(0, 0);
        SetCurrentRoom(&room, 0);
        int sprite = SpriteFixtures::AddSolid("spr_mover", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 1, false);
        type = Object_Add();
        CObjectType* t = Object_Get(type);
        t->m_spriteIndex = sprite;
        ObjectEventTable& table = t->m_events[EVENT_COLLISION];
        table.events = static_cast<CEvent**>(MEM_ALLOC(size_t(type + 1) * sizeof(CEvent*), true));
        table.count = type + 1;
        table.events[type] = new CEvent();
        table.events[type]->Init(0);
        Object_CreateEventLists();

        // About 960 square pixels of room per instance.
        width = std::sqrt(float(count) * 960.0f * 4.0f / 3.0f);
        height = width * 0.75f;
        std::mt19937 rng(2101988);
        std::uniform_real_distribution<float> x(0, width), y(0, height), speed(-2, 2);
        for (int i = 0; i < count; ++i) {
            CInstance* inst = room.CreateInstance(x(rng), y(rng), type);
            inst->SetHspeed(speed(rng));
            inst->SetVspeed(speed(rng));
        }
    }

    ~World()
    {
        SetCurrentRoom(nullptr, -1);
        room.FreeActiveList();
        RTree_Free();
        Collision_Free();
        Object_FreeEventLists();
        Object_FreeAll();
        Sprite_Clear();
        PendingObjectChanges.Free();
        PendingDepthChanges.Free();
        PendingActivations.Free();
        g_RTreeMode = false;
    }

    // The motion of one step: previous positions, then speeds, turning back
    // at the room's edges.
    void Move()
    {
        for (CInstance* i = room.m_Active.first; i; i = i->i_active_next) {
            i->i_xprevious = i->i_x;
            i->i_yprevious = i->i_y;
            float nx = i->i_x + i->i_hspeed, ny = i->i_y + i->i_vspeed;
            if (nx < 0 || nx > width) i->SetHspeed(-i->i_hspeed);
            if (ny < 0 || ny > height) i->SetVspeed(-i->i_vspeed);
            i->SetPosition(i->i_x + i->i_hspeed, i->i_y + i->i_vspeed);
        }
    }
};

void BM_CollisionStage(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool rtree = state.range(1) != 0;
    World world(count, rtree);
    world.Move();
    HandleCollision();  // the first stage searches every new instance
    g_collisions = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.Move();
        state.ResumeTiming();
        HandleCollision();
        ++frames;
    }
    state.counters["events/frame"] = frames ? double(g_collisions) / double(frames) : 0.0;
    state.SetLabel(rtree ? "R-tree" : "list");
}
BENCHMARK(BM_CollisionStage)
    ->ArgNames({"instances", "rtree"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
