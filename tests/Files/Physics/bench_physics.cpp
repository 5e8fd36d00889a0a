// One frame of a room's physics world: 500 dynamic boxes (50 stacks of 10)
// settled on a static floor, every box with a collision event with the
// floor and with other boxes, so that the frame includes the library step,
// the copy back to the instances, the contact records and their dispatch.
// The boxes are kept awake (the heaviest case: every contact solved and
// recorded every frame); a second run lets them sleep as games do.
//
// One frame of a world with 10,000 liquid particles: a pool of 200 x 50
// particles (radius 0.5 m) settled in a static container of three boxes,
// one library step per frame.

#include <benchmark/benchmark.h>

#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

int64_t g_events = 0;

void OnCollision(CInstance*, CInstance*) { ++g_events; }

const CompiledCodeEntry g_table[1] = {COMPILED_EVENT("qvl_bench_physics", OnCollision)};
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

void Handler(CObjectType* t, int subtype)
{
    ObjectEventTable& table = t->m_events[EVENT_COLLISION];
    if (subtype >= table.count) {
        MEM_RESIZE(&table.events, size_t(subtype + 1) * sizeof(CEvent*));
        for (int i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
        table.count = subtype + 1;
    }
    table.events[subtype] = new CEvent();
    table.events[subtype]->Init(0);
}

void InitOnce()
{
    static bool once = [] {
        MemoryManager_CreateMutex();
        Variable_BuiltIn_Init();
        Code_Link_SetProvider(Fill);
        Code_Link_Load();
        return true;
    }();
    (void)once;
}

struct Scene {
    CRoom room;
    CPhysicsWorld* world = nullptr;

    explicit Scene(bool sleep)
    {
        InitOnce();
        Object_InitTable();
        Variable_Global_SetSlotCounts(0, 0);
        SetCurrentRoom(&room, 0);
        int box = Object_Add(), floor = Object_Add();
        Handler(Object_Get(box), box);
        Handler(Object_Get(box), floor);
        Handler(Object_Get(floor), box);
        Object_CreateEventLists();

        room.m_speed = 60;
        world = new CPhysicsWorld(0.1f, 60);
        room.m_pPhysicsWorld = world;
        CPhysicsFixture* floorShape = PhysicsFixture_Create();
        floorShape->SetBoxShape(60, 1);
        world->BindFixture(floorShape, room.CreateInstance(500, 410, floor), 0, 0);
        CPhysicsFixture* boxShape = PhysicsFixture_Create();
        boxShape->SetBoxShape(0.8f, 0.8f);
        boxShape->m_def.density = 1;
        for (int column = 0; column < 50; ++column) {
            for (int row = 0; row < 10; ++row) {
                CInstance* inst = room.CreateInstance(20.0f * float(column) + 10, 390.0f - 17.0f * float(row), box);
                world->BindFixture(boxShape, inst, 0, 0);
                inst->i_physics->m_pBody->SetSleepingAllowed(sleep);
            }
        }
        PhysicsFixture_Delete(floorShape->m_id);
        PhysicsFixture_Delete(boxShape->m_id);
        for (int frame = 0; frame < 300; ++frame) PhysicsWorldUpdate(world, 60, false);
    }
    ~Scene()
    {
        SetCurrentRoom(nullptr, -1);
        room.Free();
        Object_FreeEventLists();
        Object_FreeAll();
    }
};

void Frame(benchmark::State& state, bool sleep)
{
    Scene scene(sleep);
    g_events = 0;
    for (auto _ : state) PhysicsWorldUpdate(scene.world, 60, false);
    state.counters["events_per_frame"] = benchmark::Counter(double(g_events) / double(state.iterations()));
}

void BM_PhysicsWorldUpdate_500BoxesAwake(benchmark::State& state) { Frame(state, false); }
void BM_PhysicsWorldUpdate_500BoxesSleeping(benchmark::State& state) { Frame(state, true); }

struct Pool {
    CPhysicsWorld* world;

    Pool()
    {
        InitOnce();
        world = new CPhysicsWorld(0.1f, 60);
        b2BodyDef def;
        b2Body* container = world->m_pWorld->CreateBody(&def);
        b2PolygonShape side;
        side.SetAsBox(110.0f, 1.0f, b2Vec2(100.0f, 60.0f), 0.0f);  // floor, top at 59
        container->CreateFixture(&side, 0.0f);
        side.SetAsBox(1.0f, 40.0f, b2Vec2(-1.0f, 30.0f), 0.0f);
        container->CreateFixture(&side, 0.0f);
        side.SetAsBox(1.0f, 40.0f, b2Vec2(201.0f, 30.0f), 0.0f);
        container->CreateFixture(&side, 0.0f);

        b2ParticleSystem* particles = world->m_pParticleSystem;
        particles->SetRadius(0.5f);
        b2PolygonShape pool;
        pool.SetAsBox(100.0f, 25.0f);
        b2ParticleGroupDef group;
        group.shape = &pool;
        group.position.Set(100.0f, 34.0f);
        particles->CreateParticleGroup(group);
        for (int frame = 0; frame < 300; ++frame) PhysicsWorldUpdate(world, 60, false);
    }
    ~Pool() { delete world; }
};

void BM_PhysicsWorldUpdate_10000LiquidParticles(benchmark::State& state)
{
    Pool pool;
    for (auto _ : state) PhysicsWorldUpdate(pool.world, 60, false);
    state.counters["particles"] = double(pool.world->m_pParticleSystem->GetParticleCount());
}

BENCHMARK(BM_PhysicsWorldUpdate_500BoxesAwake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsWorldUpdate_500BoxesSleeping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsWorldUpdate_10000LiquidParticles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
