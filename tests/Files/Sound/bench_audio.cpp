// The audio engine's per-call costs on a null output (48 kHz stereo):
// - a play that must steal, with all 128 voices busy on looping sounds;
// - the audio tick with 128 active voices, 16 of them on emitters, while
//   another thread mixes output blocks as the audio output would.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Platform/MemoryManager.h"
#include "audio_engine_harness.h"
#include "support/RunnerTestUtil.h"

namespace {

using AudioEngineTest::Engine;
using AudioEngineTest::Wav;

// One looping second of sound, played on all 128 voices.
void StartFullPool(Engine& engine, int onEmitters)
{
    gdw::Game game;
    engine.AddSound(game, "snd_loop", Wav(22050));
    engine.Load(game);
    engine.Start();
    const int emitter = Audio_EmitterCreate();
    for (int i = 0; i < 128; ++i) {
        if (i < onEmitters)
            Audio_PlaySound(emitter, 0, 1, 1);
        else
            Audio_PlaySimpleSound(0, 1, 1);
    }
}

void PlayStealingFromAFullPool(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    Engine engine;
    StartFullPool(engine, 0);
    // Every request outranks every voice, so each one steals (the oldest).
    double priority = 2;
    for (auto _ : state) {
        int voice = Audio_PlaySimpleSound(0, priority, 1);
        benchmark::DoNotOptimize(voice);
        priority += 1;
    }
    state.counters["voices"] = double(g_AudioVoices.size());
}

void TickWhileMixing(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    Engine engine;
    StartFullPool(engine, 16);
    ALCdevice* device = engine.audio.Device();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::thread mixer([&] {
        std::vector<float> block(512 * 2);
        while (!stop.load(std::memory_order_relaxed)) {
            QKNullAudio_Render(device, block.data(), 512);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (auto _ : state) Audio_Tick();
    stop = true;
    mixer.join();
    state.counters["mixed_blocks"] = double(blocks.load());
}

BENCHMARK(PlayStealingFromAFullPool);
BENCHMARK(TickWhileMixing)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
