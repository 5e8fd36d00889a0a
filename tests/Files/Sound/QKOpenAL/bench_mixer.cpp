// The output callback's work per block: gains, mix and advance of N mono
// 16-bit 44.1 kHz voices into a 48 kHz stereo null output, 512-frame
// blocks.  "x_realtime" is seconds of audio produced per second of CPU: the
// voices fit in real time while it stays above 1.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Platform/MemoryManager.h"
#include "support/NullAudio.h"

namespace {

constexpr int kBlock = 512;
constexpr int kOutputRate = 48000;

void MixVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    AudioTest::NullAudio audio({.outputChannels = 2, .outputRate = double(kOutputRate)});
    audio.Open();

    // One second of noise per voice, looping, spread around the listener at
    // slightly different pitches.
    const size_t n = static_cast<size_t>(voices);
    std::vector<std::vector<int16_t>> samples(n, std::vector<int16_t>(44100));
    uint32_t seed = 12345;
    for (auto& v : samples)
        for (int16_t& s : v) s = int16_t((seed = seed * 1664525u + 1013904223u) >> 16);
    std::vector<ALuint> sources(n), buffers(n);
    alGenSources(voices, sources.data());
    alGenBuffers(voices, buffers.data());
    alDistanceModel(AL_INVERSE_DISTANCE);
    for (size_t i = 0; i < n; ++i) {
        const ALuint s = sources[i];
        const float k = float(i);
        alBufferData(buffers[i], AL_FORMAT_MONO16, samples[i].data(), 44100 * 2, 44100);
        alSourcei(s, AL_BUFFER, ALint(buffers[i]));
        alSourcei(s, AL_LOOPING, 1);
        alSource3f(s, AL_POSITION, std::fmod(k, 9.0f) - 4.0f, 0.0f, std::fmod(k, 5.0f) - 2.5f);
        alSourcef(s, AL_PITCH, 0.9f + 0.01f * std::fmod(k, 20.0f));
        alSourcePlay(s);
    }

    std::vector<float> block(size_t(kBlock) * 2);
    ALCdevice* device = audio.Device();
    for (auto _ : state) {
        QKNullAudio_Render(device, block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * kBlock / kOutputRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * voices);
}

BENCHMARK(MixVoices)->Arg(1)->Arg(32)->Arg(128);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
