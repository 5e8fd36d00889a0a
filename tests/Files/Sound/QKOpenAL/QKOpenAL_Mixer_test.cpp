// The mixer and the playback advance, driven block by block on the null
// output.  A mono source at the listener's position is heard at 0.70710677
// on both sides of a stereo output, so a 16-bit sample v appears as
// v / 32768 x 0.70710677.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "openal_test_support.h"

namespace {

using OpenALTest::ContextTest;

constexpr float kSide = 0.70710677f;

// 16-bit samples 1000, 2000, ... (frame i holds 1000 x (i + 1), wrapping
// below 32768), so that each output frame shows which source frame it took.
std::vector<int16_t> Ramp(int frames, int channels = 1)
{
    std::vector<int16_t> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[size_t(i) * channels + c] = int16_t((1000 * (i + 1)) % 32000);
    return s;
}

float Heard(int16_t sample) { return float(sample) / 32768.0f * kSide; }

class Mixer : public ContextTest {
public:
    explicit Mixer(const QKNullAudioSettings& settings = {}) : ContextTest(settings) {}

    // A playing mono 16-bit source of the samples.
    ALuint Play(const std::vector<int16_t>& samples, int rate, bool looping = false)
    {
        ALuint s = NewSource();
        alSourcei(s, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_MONO16, samples, rate)));
        alSourcei(s, AL_LOOPING, looping ? 1 : 0);
        alSourcePlay(s);
        return s;
    }
};

class Mixer44k : public Mixer {
public:
    Mixer44k() : Mixer({.outputRate = 44100}) {}
};

TEST_F(Mixer, HalfRateBufferUsesEachFrameTwice)
{
    std::vector<int16_t> samples = Ramp(600);
    ALuint s = Play(samples, 24000);
    EXPECT_EQ(QKOpenAL_Step(24000, 1.0f, 48000), 8192u);
    std::vector<float> out = audio.Render(512);
    ASSERT_EQ(out.size(), 1024u);
    for (int f = 0; f < 512; ++f) {
        ASSERT_FLOAT_EQ(out[2 * f], Heard(samples[f / 2])) << f;
        ASSERT_FLOAT_EQ(out[2 * f + 1], Heard(samples[f / 2])) << f;
    }
    EXPECT_EQ(Record(s)->offset, 256u);
    EXPECT_EQ(Record(s)->fraction, 0u);
}

TEST_F(Mixer, ShortBufferFillsItsFramesThenStops)
{
    std::vector<int16_t> samples = Ramp(100);
    ALuint s = Play(samples, 48000);
    std::vector<float> out = audio.Render(512);
    for (int f = 0; f < 100; ++f) ASSERT_FLOAT_EQ(out[2 * f], Heard(samples[f])) << f;
    for (int f = 100; f < 512; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Record(s)->offset, 0u);
    EXPECT_EQ(SourceInt(s, AL_BUFFER), 1) << "a stopped source keeps its buffer";
    // Stopped: the next block is silent.
    out = audio.Render(512);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(Mixer, LoopingBufferFillsTheBlockAndWraps)
{
    std::vector<int16_t> samples = Ramp(100);
    ALuint s = Play(samples, 48000, true);
    std::vector<float> out = audio.Render(512);
    for (int f = 0; f < 512; ++f) ASSERT_FLOAT_EQ(out[2 * f], Heard(samples[f % 100])) << f;
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Record(s)->offset, 12u);
    out = audio.Render(512);
    EXPECT_FLOAT_EQ(out[0], Heard(samples[12])) << "the next block goes on where the advance left it";
}

TEST_F(Mixer, QueueContinuesIntoTheNextBuffer)
{
    std::vector<int16_t> first = Ramp(300), second = Ramp(300);
    for (int16_t& v : second) v = int16_t(-v);
    ALuint s = NewSource();
    ALuint b[2] = {NewBuffer(AL_FORMAT_MONO16, first, 48000), NewBuffer(AL_FORMAT_MONO16, second, 48000)};
    alSourceQueueBuffers(s, 2, b);
    alSourcePlay(s);
    std::vector<float> out = audio.Render(512);
    for (int f = 0; f < 300; ++f) ASSERT_FLOAT_EQ(out[2 * f], Heard(first[f])) << f;
    for (int f = 300; f < 512; ++f) ASSERT_FLOAT_EQ(out[2 * f], Heard(second[f - 300])) << f;
    EXPECT_EQ(Record(s)->currentBuffer->name, b[1]);
    EXPECT_EQ(Record(s)->offset, 212u);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 1);
    // The rest of the second buffer, then the queue runs out.
    audio.Render(512);
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 2);
    EXPECT_EQ(SourceInt(s, AL_BUFFER), 0);
    EXPECT_EQ(Record(s)->offset, 0u);
}

TEST_F(Mixer44k, SourceStartedAfterTheLastMixBeginsPartWayIn)
{
    std::vector<int16_t> samples = Ramp(2000);
    audio.SetNow(2000000);
    audio.Render(512);  // the last mix ends at 2,000,000 us
    EXPECT_EQ(QKOpenAL_GetLastMixTime(), 2000000);
    QKOpenAL_SetTickTime(2005000);
    ALuint s = Play(samples, 44100);
    std::vector<float> out = audio.Render(512);
    // 5,000 us at 44,100 Hz is 220.5 frames: the source begins at frame 220.
    for (int f = 0; f < 220; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    for (int f = 220; f < 512; ++f) ASSERT_FLOAT_EQ(out[2 * f], Heard(samples[f - 220])) << f;
    EXPECT_EQ(Record(s)->offset, 512u - 220u) << "advanced by the frames it played";
    // From offset 292 on it plays from the block's start.
    out = audio.Render(512);
    EXPECT_FLOAT_EQ(out[0], Heard(samples[292]));
    EXPECT_EQ(Record(s)->offset, 292u + 512u);
}

TEST_F(Mixer44k, SourceStartingBeyondTheBlockIsNotAdvancedUnheard)
{
    std::vector<int16_t> samples = Ramp(2000);
    audio.SetNow(2000000);
    audio.Render(512);
    QKOpenAL_SetTickTime(2020000);  // 882 frames after the last mix
    ALuint s = Play(samples, 44100);
    audio.SetNow(2025000);
    std::vector<float> out = audio.Render(512);
    for (int f = 0; f < 512; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    EXPECT_EQ(Record(s)->offset, 0u) << "its first frames are still to be heard";
    out = audio.Render(512);  // the last mix now ended after its start
    EXPECT_FLOAT_EQ(out[0], Heard(samples[0]));
    EXPECT_EQ(Record(s)->offset, 512u);
}

TEST_F(Mixer, QuietAndMaskedSources)
{
    std::vector<int16_t> samples = Ramp(2000);
    ALuint quiet = Play(samples, 48000);
    alSourcef(quiet, AL_GAIN, 0.005f);
    QKOpenAL_SetPlayMask(2);  // shares no bit with the device's mask 1
    ALuint masked = Play(samples, 48000);
    std::vector<float> out = audio.Render(512);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(Record(quiet)->offset, 0u) << "a source at gain 0.01 or less neither mixes nor advances";
    EXPECT_EQ(SourceInt(quiet, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Record(masked)->offset, 512u) << "a source the device does not hear still advances";
    QKOpenAL_SetSourceMask(masked, 3);
    out = audio.Render(512);
    EXPECT_FLOAT_EQ(out[0], Heard(samples[512]));
}

TEST_F(Mixer, ZeroFrameBuffersAreNotMixed)
{
    // A queued source passes over a buffer that never received data; one
    // with no buffer left stops.  Neither reads anything.
    std::vector<int16_t> samples = Ramp(100);
    ALuint queued = NewSource();
    ALuint empty = 0;
    alGenBuffers(1, &empty);
    ALuint full = NewBuffer(AL_FORMAT_MONO16, samples, 48000);
    ALuint q[2] = {empty, full};
    alSourceQueueBuffers(queued, 2, q);
    alSourcePlay(queued);
    audio.Render(64);
    EXPECT_EQ(Record(queued)->currentBuffer->name, full);
    EXPECT_EQ(SourceInt(queued, AL_BUFFERS_PROCESSED), 1);
    std::vector<float> out = audio.Render(64);
    EXPECT_FLOAT_EQ(out[0], Heard(samples[0]));

    ALuint alone = NewSource();
    ALuint other = 0;
    alGenBuffers(1, &other);
    alSourcei(alone, AL_BUFFER, ALint(other));
    alSourcei(alone, AL_LOOPING, 1);
    alSourcePlay(alone);
    audio.Render(64);
    EXPECT_EQ(SourceInt(alone, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(Mixer, OffsetsPastTheEndAndLongStepsStayInsideTheBuffer)
{
    std::vector<int16_t> samples = Ramp(10);
    // Looping with an offset past the end: wraps before reading.
    ALuint looping = Play(samples, 48000, true);
    alSourcef(looping, AL_SAMPLE_OFFSET, 25.0f);
    std::vector<float> out = audio.Render(4);
    EXPECT_FLOAT_EQ(out[0], Heard(samples[5]));
    alSourceStop(looping);

    // A step of 7.5 buffers per frame (pitch 75): each frame wraps.
    ALuint fast = Play(samples, 48000, true);
    alSourcef(fast, AL_PITCH, 75.0f);
    alSourcef(fast, AL_DOPPLER_FACTOR, 0.0f);  // the pitch exactly
    alSourcef(fast, AL_SAMPLE_OFFSET, 0.0f);
    out = audio.Render(3);
    EXPECT_FLOAT_EQ(out[0], Heard(samples[0]));
    EXPECT_FLOAT_EQ(out[2], Heard(samples[5]));  // 75 % 10
    EXPECT_FLOAT_EQ(out[4], Heard(samples[0]));  // 150 % 10
    EXPECT_LT(Record(fast)->offset, 10u);
    alSourceStop(fast);

    // Not looping, not queued, offset past the end: nothing is read and
    // the advance stops it.
    ALuint past = Play(samples, 48000);
    alSourcef(past, AL_SAMPLE_OFFSET, 50.0f);
    out = audio.Render(4);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(SourceInt(past, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(Mixer44k, FramesThisBlockIsResetForSourcesTheMixSkipped)
{
    std::vector<int16_t> samples = Ramp(4000);
    audio.SetNow(2000000);
    audio.Render(512);
    QKOpenAL_SetTickTime(2005000);
    ALuint s = Play(samples, 44100);
    EXPECT_EQ(Record(s)->framesThisBlock, 0) << "a new source counts the whole block";
    audio.Render(512);
    EXPECT_EQ(Record(s)->offset, 292u);
    // Not heard in the next block: it must advance by the whole block, not
    // by the part it played in the last one.
    QKOpenAL_SetSourceMask(s, 2);
    audio.Render(512);
    EXPECT_EQ(Record(s)->offset, 292u + 512u);
}

TEST(MixerLayouts, StereoFloatFramesOnEveryOutputLayout)
{
    for (int channels : {1, 2, 8}) {
        SCOPED_TRACE(channels);
        OpenALTest::Context c({.outputChannels = channels});
        std::vector<float> frames;
        for (int i = 0; i < 64; ++i) {
            frames.push_back(0.01f * float(i));   // left
            frames.push_back(-0.02f * float(i));  // right
        }
        ALuint s = c.NewSource();
        alSourcei(s, AL_BUFFER, ALint(c.NewBuffer(AL_FORMAT_STEREO_FLOAT32, frames, 48000)));
        alSourcePlay(s);
        std::vector<float> out = c.audio.Render(16);
        ASSERT_EQ(out.size(), size_t(16 * channels));
        const float* g = c.Record(s)->speakerGains;
        for (int f = 0; f < 16; ++f) {
            float l = frames[2 * f], r = frames[2 * f + 1], mid = (l + r) / 2;
            const float* o = &out[size_t(f) * channels];
            if (channels == 1) {
                ASSERT_FLOAT_EQ(o[0], l * g[0] + r * g[0]);
            } else if (channels == 2) {
                ASSERT_FLOAT_EQ(o[0], l * g[0]);
                ASSERT_FLOAT_EQ(o[1], r * g[1]);
            } else {
                const float want[8] = {l * g[0], r * g[1], mid * g[2], mid * g[3], l * g[4], r * g[5], l * g[6], r * g[7]};
                for (int j = 0; j < 8; ++j) ASSERT_FLOAT_EQ(o[j], want[j]) << "channel " << j;
            }
        }
        EXPECT_EQ(c.Record(s)->offset, 16u);
    }
}

// What reaches the device stays within full scale on every layout, however
// many loud sources add up, whatever the gains, and whatever a float buffer
// holds (a sample that is not a number is silence).
TEST(MixerLayouts, NoOutputSampleLeavesFullScale)
{
    struct Case {
        const char* what;
        int sources;
        float listenerGain, sourceGain;
        bool floats;  // the sources play the float buffer instead of the 16-bit one
    };
    const Case cases[] = {
        {"one source at full scale", 1, 1.0f, 1.0f, false},
        {"eight sources at full scale, every volume at its highest", 8, 1.0f, 1.0f, false},
        {"a sound's own gain above 1", 3, 1.0f, 4.0f, false},
        {"the largest listener gain", 2, FLT_MAX, 1.0f, false},
        {"float samples beyond full scale and not numbers", 2, 1.0f, 1.0f, true},
    };
    // Full-scale 16-bit samples of both signs, and float samples beyond.
    std::vector<int16_t> loud(256);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 ? int16_t(-32768) : int16_t(32767);
    std::vector<float> wild;
    for (int i = 0; i < 64; ++i)
        for (float v : {4.0f, -4.0f, NAN, INFINITY, -INFINITY, 1.5f, -0.5f, 0.25f}) wild.push_back(v);
    for (int channels : {1, 2, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            OpenALTest::Context t({.outputChannels = channels});
            alListenerf(AL_GAIN, c.listenerGain);
            for (int k = 0; k < c.sources; ++k) {
                ALuint s = t.NewSource();
                alSourcei(s, AL_BUFFER,
                          ALint(c.floats ? t.NewBuffer(AL_FORMAT_STEREO_FLOAT32, wild, 48000)
                                         : t.NewBuffer(AL_FORMAT_MONO16, loud, 48000)));
                alSourcef(s, AL_GAIN, c.sourceGain);
                alSourcePlay(s);
            }
            const std::vector<float> out = t.audio.Render(128);
            ASSERT_EQ(out.size(), size_t(128 * channels));
            float peak = 0.0f;
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
                ASSERT_LE(std::fabs(out[i]), 1.0f) << "sample " << i;
                peak = std::max(peak, std::fabs(out[i]));
            }
            EXPECT_GT(peak, 0.25f) << "the sources are heard";
        }
    }
}

TEST_F(Mixer, EightBitMonoAndMixingOfTwoSources)
{
    std::vector<uint8_t> bytes = {128, 192, 64, 255};
    std::vector<int16_t> samples = Ramp(4);
    ALuint a = NewSource();
    alSourcei(a, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_MONO8, bytes, 48000)));
    alSourcePlay(a);
    Play(samples, 48000);
    std::vector<float> out = audio.Render(4);
    for (int f = 0; f < 4; ++f)
        EXPECT_FLOAT_EQ(out[2 * f], (float(bytes[f]) - 128.0f) / 128.0f * kSide + Heard(samples[f])) << f;
}

TEST_F(Mixer, BuffersAndOutputsWithoutMixFunctions)
{
    std::vector<double> doubles(100, 0.5);
    ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, doubles, 48000)));
    alSourcePlay(s);
    testing::internal::CaptureStdout();
    std::vector<float> out = audio.Render(64);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no mixing function for 8 source bytes\n");
    for (float v : out) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(Record(s)->offset, 64u) << "skipped by the mix, moved by the advance";
    audio.Render(64);
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_STOPPED) << "and it ends on schedule";
}

TEST(MixerLayouts, OutputWithoutMixFunctionsIsLeftSilent)
{
    OpenALTest::Context quad({.outputChannels = 4});
    std::vector<int16_t> samples = Ramp(100);
    ALuint q = quad.NewSource();
    alSourcei(q, AL_BUFFER, ALint(quad.NewBuffer(AL_FORMAT_MONO16, samples, 48000)));
    alSourcePlay(q);
    QKOpenAL_SetLastMixTime(0);
    testing::internal::CaptureStdout();
    std::vector<float> out = quad.audio.Render(32);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No mixing functions for 4 destination channels\n");
    ASSERT_EQ(out.size(), 128u);
    for (float v : out) EXPECT_EQ(v, 0.0f) << "the callback zeroed the block";
    EXPECT_EQ(QKOpenAL_GetLastMixTime(), 0) << "no mix took place";
    EXPECT_EQ(quad.Record(q)->offset, 32u);
}

}  // namespace
