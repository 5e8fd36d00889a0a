// The bytecode engine's dispatch: assembled loops of 10 million iterations,
// reported as instructions per second.
//
//   Locals loop   var i = 0; while (i < 10000000) i = i + 1;
//                 9 instructions per iteration: a local push, an int32
//                 constant, the comparison, the branch, the local push, the
//                 constant, the addition, the local store, the jump back.
//   Stack loop    a countdown kept on the stack, no variables:
//                 7 instructions per iteration.
//   Instance loop the same as the locals loop with an instance variable of
//                 self (a push and a store of a variable of self).
//   Branch chain  the stack loop with 100 branches to the next instruction
//                 in each iteration: a branch has no work of its own (its
//                 target is found when the code is prepared), so the chain
//                 shows what dispatching an instruction costs.  Under
//                 callgrind, the instructions of a run with and without the
//                 chain differ by 100 x 10 million branch dispatches.

#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/VMAssembler.h"

namespace {

constexpr int kIterations = 10000000;

std::unique_ptr<VMProgram> Assemble(const std::string& source)
{
    std::string error;
    auto p = VMAsm_Assemble(source, &error, 4);
    if (!p) {
        fprintf(stderr, "bench_vm: %s\n", error.c_str());
        abort();
    }
    return p;
}

void RunLoop(benchmark::State& state, const VMProgram& program, int instructionsPerIteration, CInstance* self,
             double expect)
{
    for (auto _ : state) {
        RValue result = RValue_MakeUndefined();
        program.Run(&result, self);
        if (result.val != expect) state.SkipWithError("the loop gave a wrong result");
        benchmark::DoNotOptimize(result);
    }
    double instructions = double(instructionsPerIteration) * kIterations;
    state.counters["instructions/s"] =
        benchmark::Counter(instructions, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["iterations/s"] = benchmark::Counter(kIterations, benchmark::Counter::kIsIterationInvariantRate);
}

const std::string kLimit = std::to_string(kIterations);

void BM_LocalsLoop(benchmark::State& state)
{
    auto p = Assemble(VMAsm_CountingLoop(kIterations));
    RunLoop(state, *p, 9, nullptr, kIterations);
}
BENCHMARK(BM_LocalsLoop)->Unit(benchmark::kMillisecond);

// The stack loop with `chain` branches to the next instruction in each
// iteration.
void StackLoop(benchmark::State& state, int chain)
{
    std::string links;
    for (int i = 0; i < chain; ++i) links += "    b l" + std::to_string(i) + "\nl" + std::to_string(i) + ":\n";
    auto p = Assemble(VMAsm_CountdownLoop(kIterations, links));
    RunLoop(state, *p, 7 + chain, nullptr, 0);
}

void BM_StackLoop(benchmark::State& state) { StackLoop(state, 0); }
BENCHMARK(BM_StackLoop)->Unit(benchmark::kMillisecond);

void BM_BranchChain(benchmark::State& state) { StackLoop(state, 100); }
BENCHMARK(BM_BranchChain)->Unit(benchmark::kMillisecond);

void BM_InstanceLoop(benchmark::State& state)
{
    Variable_BuiltIn_Init();
    Object_InitTable();
    Variable_Global_SetSlotCounts(4, 8);
    int type = Object_Add();
    CInstance* self = new CInstance(0, 0, 100001, type, false);
    auto p = Assemble(R"(
            pushi 0
            conv.i.v
            pop.v.v self bench_counter
        top:
            push.v self bench_counter
            push.i )" + kLimit + R"(
            set.v.i lt
            bf done
            push.v self bench_counter
            pushi 1
            add.v.i
            pop.v.v self bench_counter
            b top
        done:
            push.v self bench_counter
    )");
    RunLoop(state, *p, 9, self, kIterations);
    delete self;
}
BENCHMARK(BM_InstanceLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
