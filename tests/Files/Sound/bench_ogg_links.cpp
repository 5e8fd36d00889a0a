// A chained Ogg sound decoded whole: chains of 1, 10, 100, 1,000 and 10,000
// links of one 64-frame mono stream (mkogg), each link under a serial
// number of its own (OggFixture::ChainOf).  The cost should grow with the bytes, and what the
// decoder keeps for the links with the links it is shown.  Peak memory is
// best read from outside, one shape per run (--benchmark_filter=.../1000).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "support/NullAudio.h"
#include "support/OggFixture.h"
#include "support/RunnerTestUtil.h"

namespace {

std::vector<uint8_t> Link()
{
    const std::string path = "/tmp/bench_ogg_link_" + std::to_string(::getpid()) + ".ogg";
    const std::string cmd = std::string(MKOGG_PATH) + " " + path + " --rate 22050 --channels 1 --frames 64";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

struct Output {
    AudioTest::NullAudio audio{{.outputChannels = 2, .outputRate = 44100.0}};
    Output() { alutInit(nullptr, nullptr); }
    ~Output() { alutExit(); }
};

void ChainedOggDecodedWhole(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    Output output;
    const std::vector<uint8_t> bytes = OggFixture::ChainOf(Link(), int(state.range(0)));
    int64_t decoded = 0;
    for (auto _ : state) {
        CAudioSound sound;
        sound.compressed = true;
        sound.compressedData = bytes.data();
        sound.compressedLength = int32_t(bytes.size());
        const ALuint buffer = DecompressOgg(&sound);
        ALint size = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        decoded = size;
        sound.alBuffer = ALint(buffer);
        Audio_FreeSoundBuffer(&sound);
    }
    state.counters["bytes_in"] = double(bytes.size());
    state.counters["bytes_out"] = double(decoded);
}
BENCHMARK(ChainedOggDecodedWhole)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
