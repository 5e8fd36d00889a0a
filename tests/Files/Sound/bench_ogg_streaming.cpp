// Ogg streaming throughput on a null output, without the threads' 16 ms
// pacing: one streaming channel's fill (the next 16384 bytes of a looping
// stereo 44.1 kHz stream into an OpenAL buffer), and one buffer of a sync
// group of 8 stereo 44.1 kHz tracks (each positioned on the group clock,
// decoded, gain-ramped and added).  "x_realtime" is seconds of audio made
// per second of CPU time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "support/NullAudio.h"
#include "support/RunnerTestUtil.h"

namespace {

// Both benchmarks get their streams by running mkogg, hold the compressed bytes in memory and wrap
// them in sound records that only point at those bytes. Everything is opened before the timed
// loop, so the loop costs decoding and buffer work alone. The channel benchmark drives the fill
// directly with a lock owner it builds itself; the group benchmark steps the group's clock and
// buffer index by hand.
constexpr int kRate = 44100;
// A stereo frame of 16-bit samples takes 4 bytes, so 16384 bytes are 4096 frames, about 93 ms at
// 44.1 kHz.
constexpr int kStereoBufferFrames = OGG_HALF_BYTES / 4;

// A stereo sine-tone Ogg file made by mkogg.
std::vector<uint8_t> StereoOgg(double seconds, int tone)
{
    // The process id and tone keep concurrent runs and the group's tracks from sharing a file. The
    // tone is also the stream's serial number, so callers wanting distinct streams must pass
    // distinct tones.
    const std::string path = "/tmp/bench_ogg_" + std::to_string(::getpid()) + "_" + std::to_string(tone) + ".ogg";
    const std::string cmd = "'" + std::string(MKOGG_PATH) + "' '" + path + "' --rate " + std::to_string(kRate) +
                            " --channels 2 --seconds " + std::to_string(seconds) + " --tone " + std::to_string(tone) +
                            " --serial " + std::to_string(tone);
    // A failed mkogg yields an empty vector, which both callers test before opening anything.
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The record borrows the vector's storage, so the bytes must outlive it and must not be resized
// meanwhile.
CAudioSound Compressed(const std::vector<uint8_t>& bytes)
{
    CAudioSound sound;
    sound.compressed = true;
    sound.compressedData = bytes.data();
    sound.compressedLength = int32_t(bytes.size());
    return sound;
}

// The null output and its context, as sound start-up opens them.
struct Output {
    AudioTest::NullAudio audio{{.outputChannels = 2, .outputRate = double(kRate)}};
    Output() { alutInit(nullptr, nullptr); }
    // Runs before the audio member is destroyed, so the context closes while the null output still
    // exists.
    ~Output() { alutExit(); }
};

void OneChannelFill(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    Output output;
    const std::vector<uint8_t> bytes = StereoOgg(5.0, 440);
    CAudioSound sound = Compressed(bytes);
    ALuint source = 0;
    alGenSources(1, &source);
    SOggChannel channel;
    channel.Setup(source);
    bool missing = false;
    if (bytes.empty() || channel.Open(&sound, &missing) != 0) {
        state.SkipWithError("no stream");
        return;
    }
    channel.info = ov_info(&channel.decoder, -1);
    channel.state = 2;
    OggThread owner;
    owner.lock = new Mutex("OggMutex");
    int bytesMade = 0;
    for (auto _ : state) {
        // Looping matters here: 5 s is 220500 frames, so the 54th fill runs past the end and must
        // carry on from the start to come back full.
        bytesMade = OggChannel_Fill(&owner, &channel, channel.buffers[channel.half], true);
        benchmark::DoNotOptimize(bytesMade);
    }
    // Checks the last fill only.
    if (bytesMade != OGG_HALF_BYTES) state.SkipWithError("a fill came up short");
    state.SetBytesProcessed(int64_t(state.iterations()) * OGG_HALF_BYTES);
    // The library multiplies this by the iterations and divides by CPU time: 0.093 s of audio per
    // 0.1 ms fill would read about 929.
    state.counters["x_realtime"] =
        benchmark::Counter(double(kStereoBufferFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    ov_clear(&channel.decoder);
    channel.Teardown();
    alDeleteSources(1, &source);
    delete owner.lock;
    owner.lock = nullptr;
}
BENCHMARK(OneChannelFill)->Unit(benchmark::kMicrosecond);

void SyncGroupOfEightStereoTracks(benchmark::State& state)
{
    RunnerTest::ConsoleCapture quiet(false);
    Output output;
    constexpr int kTracks = 8;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<CAudioSound> sounds;
    for (int k = 0; k < kTracks; ++k) bytes.push_back(StereoOgg(10.0, 220 + 55 * k));
    for (const std::vector<uint8_t>& b : bytes) {
        if (b.empty()) {
            state.SkipWithError("no stream");
            return;
        }
        sounds.push_back(Compressed(b));
    }
    OggSyncThread* group = OggSync_MakeDetached(32, true);
    for (int k = 0; k < kTracks; ++k) {
        // Pointers into the vector are taken only now that it has stopped growing, as a later
        // push_back could move the records.
        group->channels[k].sound = &sounds[size_t(k)];
        group->channels[k].active = true;
        group->snapshot[k].gain = 0.8f;
    }
    if (!OggSync_OpenTracks(group)) {
        state.SkipWithError("the tracks did not open");
        OggSync_FreeDetached(group);
        return;
    }
    group->framesDecoded += group->framesPerBuffer;
    for (auto _ : state) {
        int16_t* mix = group->mix[group->mixIndex];
        // Tracks are added into the mix, so what this buffer held two passes ago must be cleared
        // first.
        memset(mix, 0, OGG_HALF_BYTES);
        OggSync_MixAll(group, mix);
        alBufferData(group->buffers[group->mixIndex], group->format, mix, OGG_HALF_BYTES, group->rate);
        group->framesDecoded += group->framesPerBuffer;
        // Flips between 0 and 1, switching the mix memory and its OpenAL buffer together.
        group->mixIndex ^= 1;
        benchmark::ClobberMemory();
    }
    // Reads the group's own size and rate, so it has to come before the group is freed.
    state.counters["x_realtime"] = benchmark::Counter(double(group->framesPerBuffer) / group->rate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
    OggSync_FreeDetached(group);
}
BENCHMARK(SyncGroupOfEightStereoTracks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
