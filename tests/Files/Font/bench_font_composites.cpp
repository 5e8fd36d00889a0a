// font_add of TrueType faces whose composite glyphs nest: trees of
// references (30 wide and 4 or 5 deep, 100 wide and 3 or 4 deep), a chain
// 1,000 deep, loops, the composite unit repeated 1x, 10x and 100x (glyphs of
// 10 references to a square, and trees 30 wide and 5 x units deep), and
// real faces.  CPU time per font_add; "peak_MiB" is the growth of the
// process's peak resident size over the run, which means something when one
// benchmark runs alone (--benchmark_filter).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "Files/Code/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/State/Runner_Globals.h"
#include "support/FontFixture.h"
#include "support/RunnerTestUtil.h"

namespace {

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Adds the font at `path` once per iteration, into an empty font table.
void AddFont(benchmark::State& state, const std::string& path, int size = 16)
{
    g_Headless = true;
    RunnerTest::ConsoleCapture quiet(false);
    const double before = PeakMiB();
    int glyphs = 0;
    for (auto _ : state) {
        Font_Init();
        const CFontMoldra* font = Font_Get(Font_Add(path.c_str(), size, false, false, 32, 127));
        glyphs = font ? font->m_glyphCount : 0;
        benchmark::DoNotOptimize(glyphs);
    }
    Font_Init();
    state.counters["glyphs"] = glyphs;
    state.counters["peak_MiB"] = PeakMiB() - before;
}

void AddFixture(benchmark::State& state, const FontFixture::Face& face)
{
    static RunnerTest::TempArea* area = new RunnerTest::TempArea();
    const std::vector<uint8_t> bytes = FontFixture::Build(face);
    const std::string path = area->Write("bundle/bench.ttf", bytes);
    state.counters["file_bytes"] = double(bytes.size());
    AddFont(state, path);
}

FontFixture::Face Flat(int units)
{
    FontFixture::Face f;
    f.glyphs = 100 * units + 2;
    f.outlines.resize(size_t(f.glyphs));
    for (int i = 1; i <= 100 * units; ++i) f.outlines[size_t(i)] = FontFixture::Refs(uint16_t(100 * units + 1), 10);
    f.outlines[size_t(100 * units + 1)] = FontFixture::Box(0, 0, 300, 300);
    f.groups = {{'A', uint32_t('A' + 100 * units), 1}};
    return f;
}

FontFixture::Face Loops()
{
    using FontFixture::Outline;
    FontFixture::Face f;
    f.glyphs = 6;
    f.outlines.resize(6);
    f.outlines[1] = FontFixture::Refs(2, 30);
    f.outlines[2] = FontFixture::Refs(3, 30);
    f.outlines[3] = FontFixture::Refs(1, 30);  // back to 1
    f.outlines[4] = FontFixture::Refs(4, 30);  // itself
    f.outlines[5] = FontFixture::Box(0, 0, 300, 300);
    f.groups = {{'A', 'E', 1}};
    return f;
}

void BM_Tree30x4(benchmark::State& s) { AddFixture(s, FontFixture::CompositeTree(30, 4)); }
void BM_Tree30x5(benchmark::State& s) { AddFixture(s, FontFixture::CompositeTree(30, 5)); }
void BM_Tree100x3(benchmark::State& s) { AddFixture(s, FontFixture::CompositeTree(100, 3)); }
void BM_Tree100x4(benchmark::State& s) { AddFixture(s, FontFixture::CompositeTree(100, 4)); }
void BM_Chain1000(benchmark::State& s) { AddFixture(s, FontFixture::CompositeTree(1, 1000, true)); }
void BM_Loops(benchmark::State& s) { AddFixture(s, Loops()); }
void BM_FlatUnits(benchmark::State& s) { AddFixture(s, Flat(int(s.range(0)))); }
void BM_TreeUnits(benchmark::State& s) { AddFixture(s, FontFixture::CompositeTree(30, 5 * int(s.range(0)))); }
void BM_RealFace(benchmark::State& s, const char* path) { AddFont(s, path, 22); }

BENCHMARK(BM_Tree30x4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Tree30x5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Tree100x3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Tree100x4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Chain1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Loops)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FlatUnits)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TreeUnits)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RealFace, PTS55F, "/usr/share/fonts/truetype/paratype/PTS55F.ttf")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RealFace, PTN57F, "/usr/share/fonts/truetype/paratype/PTN57F.ttf")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RealFace, DejaVuSans, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RealFace, DroidSansFallbackFull, "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
