// One frame of sound on a null output (48 kHz stereo): the frame loop's
// SoundTick (the legacy fades, then the audio tick) plus the mixing of one
// 60 Hz frame of output (800 sample frames), with 32 and 128 voices of a
// looping sound started through the audio_play_sound built-in.

#include <benchmark/benchmark.h>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"
#include "audio_engine_harness.h"
#include "support/RunnerTestUtil.h"

namespace {

using AudioEngineTest::Engine;
using AudioEngineTest::Wav;

// audio_play_sound (sound 0, priority 1, looping) through the built-in table.
double PlayThroughTheBuiltin()
{
    int id = -1;
    Code_Function_Find("audio_play_sound", &id);
    RValue args[3] = {RValue_MakeReal(0), RValue_MakeReal(1), RValue_MakeReal(1)};
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue result = RValue_MakeUndefined();
    CallBuiltinFunction(nullptr, nullptr, &result, 3, id, pointers);
    return result.val;
}

void SoundTickAndOneFrameOfMixing(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    Engine engine;  // the null output and its context
    gdw::Game game;
    engine.AddSound(game, "snd_loop", Wav(22050, 22050, 2));
    engine.Load(game);
    // Sound start-up as the game's start runs it (the context is open already).
    SoundSystem_Init();
    Audio_PrepareSounds();
    Code_Function_Free();
    InitSoundFunctions();
    const int voices = int(state.range(0));
    for (int i = 0; i < voices; ++i)
        if (PlayThroughTheBuiltin() < 400001) state.SkipWithError("a play failed");
    std::vector<float> block(800 * 2);
    ALCdevice* device = engine.audio.Device();
    for (auto _ : state) {
        SoundTick();
        QKNullAudio_Render(device, block.data(), 800);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["voices"] = double(voices);
    SoundSystem_Quit();
    Code_Function_Free();
}

BENCHMARK(SoundTickAndOneFrameOfMixing)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
