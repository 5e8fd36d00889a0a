// Loading a 50 MB game data file (read, both chunk walks, the reference
// chains of every variable and function, the texture table) against a plain
// read of the same file into the same kind of memory.
//
// What each measures, per iteration:
//   BM_PlainRead  open the file, take a block of the file's size from the
//                 memory manager's huge-page mapping (MEM_ALLOC_MAPPED, as
//                 the loader's read takes it), read the whole file into it
//                 through stdio with the loader's 32 KB buffer, close.  The
//                 block is freed with the timing paused.
//   BM_LoadGame   the core start-up, then the loader: the same open, block
//                 and read (LoadSave_ReadFile), the header and both chunk
//                 walks with the reference chains and the texture table.
//                 The teardown, which frees the block, runs with the timing
//                 paused.
// Both take the block and fault in its pages inside the timing and free it
// outside, so the difference between them is the loader's own work.
//
// The file is generated once into a temporary folder: 20000 code entries of
// 1 KB bytecode (old layout, so every instruction is renumbered), 2000
// variables and 200 functions whose chains cover every operand, 100000
// strings, and one 27 MB texture.  A compiled game of 20000 entries is linked
// so that the code table check passes.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Console.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Platform/MemoryManager.h"
#include "tools/gamedata/Writer.h"

namespace {

constexpr int kEntries = 20000;
constexpr int kInstructions = 128;  // 8 bytes each: 1 KB of bytecode per entry
constexpr int kVariables = 2000;
constexpr int kFunctions = 200;

std::vector<std::string> g_names;
std::vector<CompiledCodeEntry> g_table;
LinkNameRecord* const g_noNames[] = {nullptr};
StackTraceNode* g_head = nullptr;

void Nothing(CInstance*, CInstance*) {}
void Ignore(RValue*, CInstance*, CInstance*, int, RValue*) {}

void Fill(LinkDescriptor* d)
{
    d->gameData = nullptr;
    d->gameDataSize = 0;
    d->globalSlotCount = 16;
    d->instanceSlotCount = 16;
    d->codeCount = intptr_t(g_table.size());
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->codeTable = g_table.data();
    d->stackTraceHead = &g_head;
}

class QuietConsole : public tagIConsole {
public:
    bool Init() override { return true; }
    int Output(const char*, ...) override { return 0; }
};

struct BigFile {
    std::string dir, path;
    size_t size = 0;
    BigFile()
    {
        char pattern[] = "/tmp/bench_loader_XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/game.ios";
        setenv("XDG_DATA_HOME", (dir + "/save").c_str(), 1);

        gdw::Game game;
        for (int i = 0; i < kEntries; ++i) {
            g_names.push_back("qvl_bench_" + std::to_string(i));
            game.AddCode(g_names.back());
        }
        for (const std::string& n : g_names) g_table.push_back(COMPILED_EVENT(n.c_str(), Nothing));
        gdw::Bytes code(kInstructions * 8);
        for (int k = 0; k < kInstructions; ++k) {
            uint32_t word = 0x40050000u | uint32_t(k % 16) << 24;
            memcpy(code.data() + 8 * k, &word, 4);
        }
        for (gdw::CodeEntry& e : game.code) e.bytecode = code;
        // Every operand is a reference: variables take the even instructions,
        // functions the odd ones.
        game.variables.resize(kVariables);
        for (int v = 0; v < kVariables; ++v) game.variables[size_t(v)].name = "var_" + std::to_string(v);
        game.functions.resize(kFunctions);
        for (int f = 0; f < kFunctions; ++f) game.functions[size_t(f)].name = "bench_fn_" + std::to_string(f);
        size_t ref = 0;
        for (int e = 0; e < kEntries; ++e)
            for (int k = 0; k < kInstructions; ++k, ++ref) {
                gdw::CodeRef r{e, uint32_t(8 * k)};
                if (k % 2 == 0)
                    game.variables[ref % kVariables].refs.push_back(r);
                else
                    game.functions[ref % kFunctions].refs.push_back(r);
            }
        for (int s = 0; s < 100000; ++s) game.strings.push_back("string number " + std::to_string(s));
        game.textures.push_back({0, gdw::Bytes(27u << 20, 0x5A)});
        gdw::Bytes bytes = gdw::WriteBytes(game);
        size = bytes.size();
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    ~BigFile()
    {
        nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
};

BigFile& File()
{
    static BigFile file;
    return file;
}

void BM_PlainRead(benchmark::State& state)
{
    BigFile& file = File();
    static char ioBuffer[32768];
    for (auto _ : state) {
        FILE* f = fopen(file.path.c_str(), "rb");
        setvbuf(f, ioBuffer, _IOFBF, sizeof ioBuffer);
        uint8_t* data = static_cast<uint8_t*>(MEM_ALLOC_MAPPED(file.size));
        size_t got = 0;
        while (got < file.size) {
            size_t n = fread(data + got, 1, file.size - got, f);
            if (n == 0) break;
            got += n;
        }
        fclose(f);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(data);
        state.PauseTiming();
        MEM_FREE(data);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    state.counters["MB"] = double(file.size) / (1 << 20);
}

void BM_LoadGame(benchmark::State& state)
{
    BigFile& file = File();
    QuietConsole quiet;
    tagIConsole* main = gMainConsole;
    tagIConsole* debug = gDebugConsole;
    gMainConsole = gDebugConsole = &quiet;
    g_Headless = true;
    Code_Link_SetProvider(Fill);
    bool ok = true;
    for (auto _ : state) {
        // What phase 1 and the chunk walk of phase 2 do.
        Runner_InitCore();
        for (int f = 0; f < kFunctions; ++f) Code_Function_Add(("bench_fn_" + std::to_string(f)).c_str(), Ignore, -1);
        Runner_SetText(&GamePath, file.path.c_str());
        ok = RunnerLoadGame() && Code_Load(g_pGameData, g_GameDataSize) && LoadGameData() && ok;
        state.PauseTiming();
        Runner_End();
        state.ResumeTiming();
    }
    gMainConsole = main;
    gDebugConsole = debug;
    if (!ok) state.SkipWithError("the generated file did not load");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
    state.counters["MB"] = double(file.size) / (1 << 20);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Runner_FreeProcess();
    return 0;
}
