// A game starting a long music track: the frames of a run (the run harness,
// a legacy MP3 sound played by a step event) timed one by one, from the
// frame that asks for the track until the track is heard.  "longest_frame_ms"
// is the slowest of those frames' work (the asking one included; a frame
// has 16.7 ms at the room's speed of 60), "frames" how many ran, one every
// 1/60 s, before the track was ready.  The track is the file named by
// CORVANE_BENCH_MP3 (a 12-minute stereo MP3, for instance) or 12 minutes of
// 48 kHz mono Layer I frames.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_Sound.h"
#include "support/MpegFixture.h"
#include "support/NullAudio.h"
#include "support/RunHarness.h"
#include "support/RunnerTestUtil.h"

namespace {

// sound_play (sound), as a step event calls it.
void SoundPlay(int sound)
{
    int id = -1;
    if (!Code_Function_Find("sound_play", &id)) return;
    RValue arg = RValue_MakeReal(double(sound));
    RValue* args[] = {&arg};
    RValue result = RValue_MakeReal(0);
    CallBuiltinFunction(nullptr, nullptr, &result, 1, id, args);
}

std::vector<uint8_t> Track()
{
    if (const char* path = std::getenv("CORVANE_BENCH_MP3")) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return MpegFixture::LayerOneTone(12 * 60 * 48000 / 384);
}

void ALongTrackStarts(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    const std::vector<uint8_t> mp3 = Track();
    double longest = 0;
    int frames = 0;
    for (auto _ : state) {
        AudioTest::NullAudio audio({}, false);
        RunTest::RunHarness h;
        gdw::Sound s;
        s.name = "mus_long";
        s.kind = 1;
        s.fileName = "long.mp3";
        s.extension = ".mp3";
        s.group = 1;
        const int sound = h.game.AddSound(s);
        int step = 0;
        const int32_t code = h.Code("step", [&](CInstance*, CInstance*) {
            if (++step == 3) SoundPlay(sound);
        });
        gdw::Room room("rm");
        room.speed = 60;
        room.instances.push_back({.x = 0, .y = 0, .object = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, code)),
                                  .id = 100001});
        h.AddRoom(room);
        if (!h.Start()) {
            state.SkipWithError("the game did not start");
            return;
        }
        const std::string dir = h.GamePath().substr(0, h.GamePath().rfind('/'));
        {
            std::ofstream out(dir + "/long.mp3", std::ios::binary);
            out.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
        }
        h.Tick(2);
        longest = 0;
        frames = 0;
        // From the frame that asks for the track until it is heard, one
        // frame every 1/60 s as the room's speed asks.
        const auto frame = std::chrono::microseconds(16667);
        while (Mac_MusicSource() == 0 && frames < 60 * 60) {
            const auto start = std::chrono::steady_clock::now();
            h.Tick();
            const auto end = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(end - start).count();
            if (ms > longest) longest = ms;
            ++frames;
            if (end - start < frame) std::this_thread::sleep_for(frame - (end - start));
        }
        if (Mac_MusicSource() == 0) state.SkipWithError("the track never played");
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = frames;
}
BENCHMARK(ALongTrackStarts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
