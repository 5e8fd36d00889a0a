// The bytecode engine against Lua 5.4 on the same counting loop, in one
// process.  Lua is Debian's static liblua5.4.a, the build the `lua5.4`
// interpreter runs (see tests.cmake: the shared library is slower):
//
//   engine   var i = 0; while (i < 10000000) i = i + 1;   (assembled bytecode,
//            the locals loop of bench_vm: i is a local holding a real)
//   Lua      local i = 0 while i < 10000000 do i = i + 1 end
//            (compiled once; Lua counts in integers, its fastest form)
//   Lua real the same with i = 0.0, a float counter like the engine's
//
// BM_EngineAgainstLua runs the three one after the other in every iteration
// and measures each by the thread's CPU time, so that both engines see the
// same load on a shared machine; its counters are the CPU milliseconds per
// loop and the ratios engine / Lua.  The single benchmarks time each loop on
// its own.

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"
#include "support/VMAssembler.h"

namespace {

constexpr int kIterations = 10000000;
const std::string kLimit = std::to_string(kIterations);

const VMProgram& EngineLoop()
{
    static std::unique_ptr<VMProgram> program = [] {
        std::string error;
        auto p = VMAsm_Assemble(VMAsm_CountingLoop(kIterations), &error, 4);
        if (!p) {
            fprintf(stderr, "bench_vm_lua: %s\n", error.c_str());
            abort();
        }
        return p;
    }();
    return *program;
}

double RunEngine()
{
    RValue result = RValue_MakeUndefined();
    EngineLoop().Run(&result);
    return result.val;
}

// A Lua state holding the loop as a compiled chunk in the registry.
struct LuaLoop {
    lua_State* L = luaL_newstate();
    int chunk = LUA_NOREF;
    explicit LuaLoop(const std::string& start)
    {
        luaL_openlibs(L);
        std::string source = "local i = " + start + " while i < " + kLimit + " do i = i + 1 end return i";
        if (luaL_loadstring(L, source.c_str()) != LUA_OK) {
            fprintf(stderr, "bench_vm_lua: %s\n", lua_tostring(L, -1));
            abort();
        }
        chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~LuaLoop() { lua_close(L); }
    double Run()
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }
};

double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs f and adds its thread CPU time to *seconds; false when the loop
// counted wrong.
template <class F>
bool Timed(F&& f, double* seconds)
{
    double start = ThreadCpuSeconds();
    double n = f();
    *seconds += ThreadCpuSeconds() - start;
    return n == double(kIterations);
}

void BM_EngineAgainstLua(benchmark::State& state)
{
    LuaLoop lua("0"), luaReal("0.0");
    double engine = 0, integer = 0, real = 0;
    bool ok = true;
    for (auto _ : state) {
        ok = Timed(RunEngine, &engine) && ok;
        ok = Timed([&] { return lua.Run(); }, &integer) && ok;
        ok = Timed([&] { return luaReal.Run(); }, &real) && ok;
    }
    if (!ok) state.SkipWithError("a loop counted wrong");
    double n = double(state.iterations());
    state.counters["engine_ms"] = 1e3 * engine / n;
    state.counters["lua_ms"] = 1e3 * integer / n;
    state.counters["lua_real_ms"] = 1e3 * real / n;
    state.counters["engine/lua"] = integer > 0 ? engine / integer : 0;
    state.counters["engine/lua_real"] = real > 0 ? engine / real : 0;
}
BENCHMARK(BM_EngineAgainstLua)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_EngineLoop(benchmark::State& state)
{
    for (auto _ : state)
        if (RunEngine() != double(kIterations)) state.SkipWithError("the loop counted wrong");
}
BENCHMARK(BM_EngineLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLoop(benchmark::State& state)
{
    LuaLoop lua(state.range(0) ? "0.0" : "0");
    for (auto _ : state)
        if (lua.Run() != double(kIterations)) state.SkipWithError("the loop counted wrong");
    state.SetLabel(state.range(0) ? "real counter" : "integer counter");
}
BENCHMARK(BM_LuaLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
