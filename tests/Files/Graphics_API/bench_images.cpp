// What the image decoders cost on files that hold more than their image
// shows (a GIF frame far larger than its screen or beside it, compressed
// data past a PNG's image) and on their units repeated 1, 10 and 100 times:
// rows below a GIF's screen and data past a PNG's image should cost
// nothing that grows with them, rows that are shown their count.

#include <benchmark/benchmark.h>

#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"

using namespace ImageFixtures;

namespace {

Bytes Ramp(int width, int height, int channels)
{
    Bytes b(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + i / 97);
    return b;
}

void RunGIF(benchmark::State& state, const Bytes& file)
{
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* pixels = DecodeGIF(file.data(), file.size(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        MEM_FREE(pixels);
    }
    state.counters["file_bytes"] = double(file.size());
}

void RunPNG(benchmark::State& state, const Bytes& file)
{
    for (auto _ : state) {
        int w = 0, h = 0;
        benchmark::DoNotOptimize(DecodePNG(file.data(), file.size(), &w, &h, false));
        DecodePNG_Free();
    }
    state.counters["file_bytes"] = double(file.size());
}

// A first frame of 65,535 x 16,384 on a screen of 1,024 x 1,024.
void BM_GIF_FrameFarLargerThanItsScreen(benchmark::State& state)
{
    FlatGIFSpec s;
    s.screenWidth = s.screenHeight = 1024;
    s.width = 65535, s.height = 16384;
    RunGIF(state, MakeFlatGIF(s));
}
BENCHMARK(BM_GIF_FrameFarLargerThanItsScreen)->Unit(benchmark::kMillisecond);

// A first frame of 65,535 x 5,500 just below a screen of 1,024 x 1,024.
void BM_GIF_FrameBelowItsScreen(benchmark::State& state)
{
    FlatGIFSpec s;
    s.screenWidth = s.screenHeight = 1024;
    s.top = 1024, s.width = 65535, s.height = 5500;
    RunGIF(state, MakeFlatGIF(s));
}
BENCHMARK(BM_GIF_FrameBelowItsScreen)->Unit(benchmark::kMillisecond);

// 128 rows of 512 below a screen of 512 x 64, times the argument.
void BM_GIF_RowsBelowTheScreen(benchmark::State& state)
{
    FlatGIFSpec s;
    s.screenWidth = s.width = 512, s.screenHeight = 64, s.height = 64 + 128 * int(state.range(0));
    RunGIF(state, MakeFlatGIF(s));
}
BENCHMARK(BM_GIF_RowsBelowTheScreen)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 64 rows of 512 on the screen, times the argument.
void BM_GIF_RowsOnTheScreen(benchmark::State& state)
{
    FlatGIFSpec s;
    s.screenWidth = s.width = 512, s.screenHeight = s.height = 64 * int(state.range(0));
    RunGIF(state, MakeFlatGIF(s));
}
BENCHMARK(BM_GIF_RowsOnTheScreen)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A 16 x 16 image whose compressed data goes on to 1 GiB of zeros.
void BM_PNG_GibibytePastA16x16Image(benchmark::State& state)
{
    RunPNG(state, WithTrailingData(MakeRGBAPNG(16, 16, Ramp(16, 16, 4)), 1024, 8192));
}
BENCHMARK(BM_PNG_GibibytePastA16x16Image)->Unit(benchmark::kMillisecond);

// 16 MiB of compressed zeros past a 16 x 16 image, times the argument.
void BM_PNG_DataPastTheImage(benchmark::State& state)
{
    RunPNG(state, WithTrailingData(MakeRGBAPNG(16, 16, Ramp(16, 16, 4)), uint32_t(16 * state.range(0)), 8192));
}
BENCHMARK(BM_PNG_DataPastTheImage)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 64 rows of 64 RGBA pixels, times the argument.
void BM_PNG_Rows(benchmark::State& state)
{
    const int height = 64 * int(state.range(0));
    RunPNG(state, MakeRGBAPNG(64, height, Ramp(64, height, 4)));
}
BENCHMARK(BM_PNG_Rows)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 64 rows of 64 CMYK pixels (Adobe-inverted), times the argument.
void BM_JPEG_CMYKRows(benchmark::State& state)
{
    const int height = 64 * int(state.range(0));
    const Bytes file = MakeCMYKJPEG(64, height, Ramp(64, height, 4), false);
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* pixels = DecodeJPEG(file.data(), file.size(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        MEM_FREE(pixels);
    }
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_JPEG_CMYKRows)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    // The refusals' console lines go nowhere: standard output holds the
    // report alone.
    RunnerTest::ConsoleCapture quiet(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
