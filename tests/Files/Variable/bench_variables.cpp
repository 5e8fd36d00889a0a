// Instance variable reads and writes as compiled game code makes them: its own
// variables by slot (QKObjectBase::GetVarRef), self and other through the
// by-instance entry points, and other instances by id and by object index.

#include <benchmark/benchmark.h>

#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace {

// The slot loops wrap with & (kSlots - 1), which only works because 32 is a power of two; for
// example, slot 31 becomes 32 & 31 = 0. The same count is also passed to
// Variable_Global_SetSlotCounts.
constexpr int kSlots = 32;

// A single instance of this world is shared by every benchmark. It holds the room, the instance
// that all the by-instance benchmarks touch, and that instance's object index.
struct World {
    CRoom room;
    CInstance* target = nullptr;
    int objectIndex = -1;

    World()
    {
        // The built-in table, the object table and the slot counts are all set up before the room
        // becomes current and before any object or instance is created.
        MemoryManager_CreateMutex();
        Variable_BuiltIn_Init();
        Object_InitTable();
        Variable_Global_SetSlotCounts(kSlots, kSlots);
        Variable_Global_ResetSetFlags();
        SetCurrentRoom(&room, 0);
        objectIndex = Object_Add();
        int other = Object_Add();
        // A few instances of another type before the target, as in a room.
        for (int i = 0; i < 20; ++i) room.CreateInstance(float(i), 0, other);
        // The target is created last, at (5, 5), as the only instance of objectIndex; the 20
        // earlier instances all belong to the other object.
        target = room.CreateInstance(5, 5, objectIndex);
        // Before any benchmark runs, slot s holds the real s. Reads therefore copy real values
        // rather than undefined ones.
        for (int s = 0; s < kSlots; ++s) RValue_SetReal(target->GetVarRef(s), s);
    }
};

// The function-local static builds the world on the first call, so whichever benchmark runs first
// pays for the setup. Every later call returns that same world.
World& TheWorld()
{
    static World world;
    return world;
}

void BM_SlotRead(benchmark::State& state)
{
    CInstance* inst = TheWorld().target;
    // out lives across iterations, and each RValue_Assign overwrites the value left by the
    // previous iteration.
    RValue out = RValue_MakeUndefined();
    int slot = 0;
    for (auto _ : state) {
        RValue_Assign(&out, inst->GetVarRef(slot));
        benchmark::DoNotOptimize(out);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_SlotRead);

void BM_SlotWrite(benchmark::State& state)
{
    CInstance* inst = TheWorld().target;
    RValue v = RValue_MakeReal(1.5);
    int slot = 0;
    for (auto _ : state) {
        RValue_Assign(inst->GetVarRef(slot), &v);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_SlotWrite);

void BM_GetValueSelf(benchmark::State& state)
{
    CInstance* inst = TheWorld().target;
    RValue out = RValue_MakeUndefined();
    int slot = 0;
    for (auto _ : state) {
        // The id passed is 100000 plus the cycled slot, so the ids run 100000 to 100031 and then
        // start again.
        Variable_GetValue(inst, 100000 + slot, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_GetValueSelf);

void BM_SetValueSelf(benchmark::State& state)
{
    CInstance* inst = TheWorld().target;
    RValue v = RValue_MakeReal(2.5);
    int slot = 0;
    for (auto _ : state) {
        Variable_SetValue(inst, 100000 + slot, ARRAY_INDEX_NONE, &v);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_SetValueSelf);

void BM_GetValueByInstanceId(benchmark::State& state)
{
    // The id is read once; each call then has to find the instance from the id.
    int id = TheWorld().target->i_id;
    RValue out = RValue_MakeUndefined();
    int slot = 0;
    for (auto _ : state) {
        Variable_GetValueById(id, 100000 + slot, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_GetValueByInstanceId);

void BM_SetValueByInstanceId(benchmark::State& state)
{
    int id = TheWorld().target->i_id;
    RValue v = RValue_MakeReal(3.5);
    int slot = 0;
    for (auto _ : state) {
        Variable_SetValueById(id, 100000 + slot, ARRAY_INDEX_NONE, &v);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_SetValueByInstanceId);

void BM_GetValueByObjectIndex(benchmark::State& state)
{
    int object = TheWorld().objectIndex;
    RValue out = RValue_MakeUndefined();
    int slot = 0;
    for (auto _ : state) {
        // The same by-id entry point is given the object index instead of an instance id.
        Variable_GetValueById(object, 100000 + slot, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_GetValueByObjectIndex);

void BM_GetSlotByInstanceId(benchmark::State& state)
{
    int id = TheWorld().target->i_id;
    RValue out = RValue_MakeUndefined();
    int slot = 0;
    for (auto _ : state) {
        // Unlike the 100000-based ids above, the slot entry points take the raw slot, 0 to 31.
        Variable_GetSlotById(id, slot, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_GetSlotByInstanceId);

void BM_SetSlotByInstanceId(benchmark::State& state)
{
    int id = TheWorld().target->i_id;
    RValue v = RValue_MakeReal(4.5);
    int slot = 0;
    for (auto _ : state) {
        Variable_SetSlotById(id, slot, ARRAY_INDEX_NONE, &v);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_SetSlotByInstanceId);

void BM_SetSlotByObjectIndex(benchmark::State& state)
{
    int object = TheWorld().objectIndex;
    RValue v = RValue_MakeReal(5.5);
    int slot = 0;
    for (auto _ : state) {
        Variable_SetSlotById(object, slot, ARRAY_INDEX_NONE, &v);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_SetSlotByObjectIndex);

void BM_GlobalGetSet(benchmark::State& state)
{
    // This call is made only so that the world's setup (tables, slot counts, current room) has
    // run; no instance is used here.
    TheWorld();
    RValue v = RValue_MakeReal(6.5), out = RValue_MakeUndefined();
    int slot = 0;
    for (auto _ : state) {
        // Each iteration writes and then reads the same id, so the timing covers the pair.
        Variable_Global_SetValue(100000 + slot, ARRAY_INDEX_NONE, &v);
        Variable_Global_GetValue(100000 + slot, ARRAY_INDEX_NONE, &out);
        benchmark::DoNotOptimize(out);
        slot = (slot + 1) & (kSlots - 1);
    }
}
BENCHMARK(BM_GlobalGetSet);

// A string write releases the old string and counts the new one.
void BM_SlotWriteString(benchmark::State& state)
{
    CInstance* inst = TheWorld().target;
    // Both values start undefined, so RValue_SetString has a defined value to replace.
    RValue a = RValue_MakeUndefined(), b = RValue_MakeUndefined();
    RValue_SetString(&a, "first");
    RValue_SetString(&b, "second");
    bool flip = false;
    for (auto _ : state) {
        // Slot 7 takes a and b in turn, so no write ever assigns the string the slot already
        // holds.
        RValue_Assign(inst->GetVarRef(7), flip ? &a : &b);
        flip = !flip;
    }
    // The locals are released only after the timed loop has ended.
    RValue_Release(&a);
    RValue_Release(&b);
}
BENCHMARK(BM_SlotWriteString);

}  // namespace

// Provides main, which runs every benchmark registered above.
BENCHMARK_MAIN();
