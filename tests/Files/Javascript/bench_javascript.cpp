// Property access of the script object model: a read found two prototypes
// up (JS_GetPropertyValue) and the assignment of an own property (JS_Put), on
// ordinary objects of a game with 200 compiled instance-variable names.

#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/JS_Main.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// Number of instance-variable slots in the game; the world registers one name per slot (var_0 to
// var_199), so lookups run against a name table of that size.
constexpr int kInstanceNames = 200;

struct World {
    QKObjectBase* grand;
    QKObjectBase* parent;
    QKObjectBase* child;

    // The order matters: the built-in variables and the instance-name table are set up before
    // JS_InitBuiltinObjects, and the three objects are created only after the built-in objects
    // exist.
    World()
    {
        MemoryManager_CreateMutex();
        g_ObjectMode = true;
        Variable_BuiltIn_Init();
        Code_Variable_Init(0, kInstanceNames);
        for (int i = 0; i < kInstanceNames; ++i)
            Code_Variable_SetName(("var_" + std::to_string(i)).c_str(), -1, i);
        Variable_Global_SetSlotCounts(0, kInstanceNames);
        JS_InitBuiltinObjects();
        grand = JS_NewOrdinaryObject();
        parent = JS_NewOrdinaryObject();
        child = JS_NewOrdinaryObject();
        // grand becomes the prototype of parent, and parent the prototype of child, so a read of
        // "friction" on child is resolved two levels up the chain.
        JS_SetOwnObject(parent, JS_PROTOTYPE, grand);
        JS_SetOwnObject(child, JS_PROTOTYPE, parent);
        // A few properties on every level, as objects have.
        const char* names[] = {"x", "y", "speed", "direction", "name", "health"};
        // parent gets prefixed names (p_x, p_y, and so on), so the middle level holds properties
        // that never match the names the benchmarks read.
        for (const char* n : names) {
            parent->AddReal((std::string("p_") + n).c_str(), 1, 7);
            child->AddReal(n, 2, 7);
        }
        grand->AddReal("friction", 0.5, 7);
    }
};

World& TheWorld()
{
    // Function-local static: the world is built once, on first use, and both benchmarks share it.
    static World world;
    return world;
}

void BM_GetPropertyValueTwoPrototypesUp(benchmark::State& state)
{
    World& w = TheWorld();
    RValue v = RValue_MakeUndefined();
    for (auto _ : state) {
        JS_GetPropertyValue(w.child, &v, "friction");
        benchmark::DoNotOptimize(v);
    }
    // Checked after the loop so the check stays out of the timing; 0.5 is the value stored on
    // grand.
    if (v.val != 0.5) state.SkipWithError("the property was not found");
    RValue_Release(&v);
}
BENCHMARK(BM_GetPropertyValueTwoPrototypesUp);

void BM_PutOwnProperty(benchmark::State& state)
{
    World& w = TheWorld();
    RValue v = RValue_MakeReal(0);
    for (auto _ : state) {
        // The value changes on each iteration, so every Put stores something new.
        v.val += 1;
        JS_Put(w.child, &v, "speed", false);
    }
    RValue check = RValue_MakeUndefined();
    JS_GetPropertyValue(w.child, &check, "speed");
    // After the loop v.val equals the iteration count; reading "speed" back confirms that the last
    // Put landed on child's own property.
    if (check.val != v.val) state.SkipWithError("the assignment was lost");
}
BENCHMARK(BM_PutOwnProperty);

}  // namespace

BENCHMARK_MAIN();
