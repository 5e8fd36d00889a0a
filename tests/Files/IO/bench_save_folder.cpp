// Writing many files into one folder of the save area.
//
// Unzip/N: an archive of N one-byte stored entries, all in one folder,
// extracted (Command_ExtractZip, as zip_unzip does it) into a folder of its
// own each time: the batch's temporaries, the one sync and the renames.
// Its cost should grow with N, not with N squared.
//
// UnzipOneName/N: the same with one name listed N times.  Its cost should
// grow with N, and its files written should not.
//
// Save/N: one save of a small file (LoadSave_WriteFile: a temporary, its
// sync and the rename) into a folder that already holds N files.  Its cost
// should not depend on N.
//
// Both work on the disk the temporary area lies on, so the syncs make them
// depend on what else the machine writes; compare figures of one run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "support/RunnerTestUtil.h"
#include "support/ZipFixtures.h"

namespace {

// The runner's console lines go to standard error.
RunnerTest::StderrConsole g_errorConsole;

// Extracts `list` into a fresh folder of the save area once an iteration,
// the folder removed outside the timing.
void ExtractEachIteration(benchmark::State& state, const std::vector<ZipFixtures::Entry>& list)
{
    RunnerTest::TempArea area;
    RunnerTest::GameInArea game(area);
    const ZipFixtures::Bytes archive = ZipFixtures::Archive(list);
    const std::string path = area.Write("pack.zip", std::vector<uint8_t>(archive.begin(), archive.end()));
    const int32_t entries = int32_t(list.size());
    int round = 0;
    for (auto _ : state) {
        const std::string folder = area.SavePath("out" + std::to_string(++round));
        const int32_t count = Command_ExtractZip(path.c_str(), folder.c_str(), 0, 0, nullptr);
        if (count != entries) state.SkipWithError("the archive did not extract whole");
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

void Unzip(benchmark::State& state)
{
    gMainConsole = &g_errorConsole;
    const int entries = int(state.range(0));
    std::vector<ZipFixtures::Entry> list;
    for (int i = 0; i < entries; ++i) list.push_back(ZipFixtures::Stored(std::to_string(i) + ".txt", "x"));
    ExtractEachIteration(state, list);
}
BENCHMARK(Unzip)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// UnzipOneName/N: an archive that lists one name N times (each a one-byte
// stored entry), extracted as above.
void UnzipOneName(benchmark::State& state)
{
    gMainConsole = &g_errorConsole;
    const int entries = int(state.range(0));
    ExtractEachIteration(state, std::vector<ZipFixtures::Entry>(size_t(entries), ZipFixtures::Stored("same.txt", "x")));
}
BENCHMARK(UnzipOneName)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void Save(benchmark::State& state)
{
    gMainConsole = &g_errorConsole;
    const int files = int(state.range(0));
    RunnerTest::TempArea area;
    RunnerTest::GameInArea game(area);
    for (int i = 0; i < files; ++i) area.Write("save/corvane/many/" + std::to_string(i) + ".txt", std::string("x"));
    const std::string path = area.SavePath("many/settings.ini");
    const std::string text = "[Audio]\r\nMaster Volume=\"0.8\"\r\n";
    for (auto _ : state)
        if (!LoadSave_WriteFile(path.c_str(), text.data(), int(text.size()))) state.SkipWithError("the save failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Save)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
