// The capture device on a fake input: opening at the input's rate, the ring
// buffer, the conversion to 16000 Hz and the device's messages.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "Platform/RingBuffer.h"
#include "openal_test_support.h"

namespace {

// The capture open ignores its arguments and gives the one capture device, so each call here
// reaches the same device.
ALCdevice_capture_coreaudio* Capture() { return static_cast<ALCdevice_capture_coreaudio*>(alcCaptureOpenDevice(nullptr, 0, 0, 0)); }

// A started capture device on a fake input of the given rate.
class CaptureTest : public ::testing::Test {
protected:
    // The fake input must exist before the start, since the start reads the input's rate.
    void Start(double inputRate)
    {
        m_audio.emplace(QKNullAudioSettings{.inputRate = inputRate});
        alcCaptureStart(Capture());
    }
    // Closes the device before dropping the fake input it was opened on.
    void TearDown() override
    {
        alcCaptureCloseDevice(Capture());
        m_audio.reset();
    }
    // Returns false when the fake input is not delivering, as after a stop or a failed start.
    bool Deliver(const std::vector<int16_t>& samples) { return m_audio->Capture(samples); }
    int Available()
    {
        // -1 shows whether the query wrote anything.
        ALCint n = -1;
        alcGetIntegerv(Capture(), ALC_CAPTURE_SAMPLES, 1, &n);
        return n;
    }

    // Optional, so each test picks its input rate in Start.
    std::optional<AudioTest::NullAudio> m_audio;
};

TEST_F(CaptureTest, OpensAtTheInputRateFor16000Hz)
{
    Start(44100.0);
    ALCdevice_capture_coreaudio* d = Capture();
    EXPECT_TRUE(d->recording);
    // 44100 / 16000 = 2.75625 input samples per output sample.
    EXPECT_FLOAT_EQ(d->rateRatio, 2.75625f);
    // As a fixed-point value in 1/16384 units, 2.75625 * 16384 = 45158.4, cut to 45158.
    EXPECT_EQ(int(d->rateRatio * 16384.0f), 45158);
    // One second of 16-bit input: 44100 samples * 2 bytes.
    EXPECT_EQ(d->convertBytes, 88200);
    ASSERT_NE(d->ring, nullptr);
    // The ring holds 32 such seconds: 88200 * 32 = 2822400 bytes.
    EXPECT_EQ(d->ring->capacity, 2822400);
    EXPECT_EQ(d->frequency, 16000);

    EXPECT_TRUE(Deliver(std::vector<int16_t>(22050, 5)));  // 44100 bytes
    // 22050 input samples / 2.75625 = 8000 output samples.
    EXPECT_EQ(Available(), 8000);
}

TEST_F(CaptureTest, SamplesAreAveragedDownToTheRequestedRate)
{
    // Each output after the first averages one pair of inputs, so output k (k of 1 or more) is the
    // mean of inputs 2k-2 and 2k-1.
    Start(32000.0);  // ratio 2.0
    const std::vector<int16_t> in = {100, 300, -7, -8, 20000, 20000, 32767, 32767, 1, 1};
    ASSERT_TRUE(Deliver(in));
    int16_t out[4] = {};
    alcCaptureSamples(Capture(), out, 4);
    EXPECT_EQ(out[0], 100) << "the first output is the first input";
    EXPECT_EQ(out[1], 200);    // (100 + 300) / 2
    EXPECT_EQ(out[2], -8);     // (-7 + -8) / 2, towards minus infinity
    EXPECT_EQ(out[3], 20000);  // two loud samples do not overflow
    // Four outputs use eight input samples, 16 bytes, and the last two samples stay in the ring.
    EXPECT_EQ(Capture()->ring->ReadableBytes(), 20 - 16) << "16 bytes were read";
}

TEST_F(CaptureTest, MoreThanASecondIsConvertedASecondAtATime)
{
    Start(32000.0);
    // 80000 samples at 32000 Hz are two whole pieces of 32000 samples and a last piece of 16000.
    std::vector<int16_t> in(80000);
    for (size_t k = 0; k < in.size(); ++k) in[k] = int16_t(int(k % 20000) - 10000);
    ASSERT_TRUE(Deliver(in));
    std::vector<int16_t> out(40000, 12345);
    alcCaptureSamples(Capture(), out.data(), 40000);
    // The shift floors, matching the rounding towards minus infinity of the converter.
    auto avg = [&](size_t a) { return int16_t((in[a] + in[a + 1]) >> 1); };
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], avg(0));
    // Output 15999 is the mean of inputs 2 * 15999 - 2 = 31996 and 31997, the last pair of the
    // first piece.
    EXPECT_EQ(out[15999], avg(31996));
    EXPECT_EQ(out[16000], in[32000]) << "the second piece starts afresh";
    EXPECT_EQ(out[16001], avg(32000));
    EXPECT_EQ(out[32000], in[64000]);
    // The last piece gives 8000 outputs, so its last output averages inputs 64000 + 2 * 7999 - 2 =
    // 79996 and 79997.
    EXPECT_EQ(out[39999], avg(64000 + 2 * 7999 - 2));
    EXPECT_EQ(Capture()->ring->ReadableBytes(), 0);
}

TEST_F(CaptureTest, WhatTheRingCannotGiveIsSilence)
{
    Start(32000.0);
    // Only two input samples: the first output is 500, the second their mean 600.
    ASSERT_TRUE(Deliver({500, 700}));
    int16_t out[3] = {1, 1, 1};
    alcCaptureSamples(Capture(), out, 3);
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[1], 600);
    // The ring is empty by then, so the third output is written as zero, not left as 1.
    EXPECT_EQ(out[2], 0);
}

TEST_F(CaptureTest, StoppedInputKeepsNothing)
{
    Start(32000.0);
    alcCaptureStop(Capture());
    EXPECT_FALSE(Capture()->recording);
    EXPECT_FALSE(Deliver({1, 2, 3})) << "a stopped input delivers nothing";
    // A callback that comes anyway is dropped while not recording.
    const int16_t late[2] = {4, 5};
    // A late 4-byte callback while not recording must not reach the ring.
    ca_capture_callback(Capture(), late, 4);
    EXPECT_EQ(Available(), 0);
    EXPECT_NE(Capture()->ring, nullptr) << "stopping keeps the ring and the unit open";
    alcCaptureCloseDevice(Capture());
    // Closing frees the ring, and the sample count is still a safe query afterwards, giving 0.
    EXPECT_EQ(Capture()->ring, nullptr);
    EXPECT_EQ(Available(), 0);
}

TEST(CaptureDevice, FailuresAreLoggedAndLeaveItClosed)
{
    // Each failed open is followed by a failed start, which prints its code in hex.
    const std::string noStart = "Error : startRecording : AudioOutputUnitStart failed err=ffffffff\n";
    struct Case {
        const char* what;
        QKNullAudioSettings settings;
        std::string log;
    };
    const Case cases[] = {
        {"no input", {.inputPresent = false}, "Error : openRecording : FindNextComponent failed\n" + noStart},
        {"open", {.failInputStep = kQKAudioStepOpen}, "Error : openRecording : OpenAComponent failed err=42\n" + noStart},
        {"device id", {.inputDeviceId = 0}, "Error : openRecording : unknown audio device id\n" + noStart},
        {"device query", {.failInputStep = kQKAudioStepDefaultDevice},
         "Error : openRecording : AudioObjectGetPropertyData failed err=42\n" + noStart},
        {"callback", {.failInputStep = kQKAudioStepCallback},
         "Error : openRecording : AudioUnitSetProperty for kAudioOutputUnitProperty_SetInputCallback, "
         "kAudioUnitScope_Global failed err=42\n" + noStart},
        {"initialize", {.failInputStep = kQKAudioStepInitialize},
         "Error : openRecording : AudioUnitInitialize failed err=42\n" + noStart},
        {"hardware format", {.failInputStep = kQKAudioStepHardwareFormat},
         "Error : openRecording : AudioUnitGetProperty (get the hardware format) failed err=42\n" + noStart},
        {"no rate", {.inputRate = 0.0},
         "Error : openRecording : AudioUnitGetProperty (get the hardware format) failed err=-1\n" + noStart},
        {"format", {.failInputStep = kQKAudioStepSetFormat},
         "Error : openRecording : AudioUnitSetProperty for kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output "
         "failed err=42\n" + noStart},
        {"slice", {.failInputStep = kQKAudioStepMaxFrames},
         "Error : openRecording : AudioUnitSetProperty for kAudioUnitProperty_MaximumFramesPerSlice, "
         "kAudioUnitScope_Output failed err=42\n" + noStart},
        {"start", {.failInputStep = kQKAudioStepStart},
         "Error : startRecording : AudioOutputUnitStart failed err=0000002a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioTest::NullAudio audio(c.settings);
        testing::internal::CaptureStdout();
        alcCaptureStart(Capture());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        // After any failure, nothing is delivered, zero samples are available, and reading samples
        // still returns.
        EXPECT_FALSE(audio.Capture({1, 2, 3, 4}));
        ALCint n = -1;
        alcGetIntegerv(Capture(), ALC_CAPTURE_SAMPLES, 1, &n);
        EXPECT_EQ(n, 0);
        int16_t out[4] = {9, 9, 9, 9};
        alcCaptureSamples(Capture(), out, 4);
        // The close's own messages are captured and dropped so they do not mix with the next
        // case's log.
        testing::internal::CaptureStdout();
        alcCaptureCloseDevice(Capture());
        testing::internal::GetCapturedStdout();
    }
}

TEST(CaptureDevice, SDLDummyInputDeliversSamples)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Uses the real platform on SDL's dummy driver instead of the fake input.
    QKAudioPlatform_UseSystem();
    testing::internal::CaptureStdout();
    alcCaptureStart(Capture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(Capture()->inputUnit, nullptr);
    EXPECT_GT(Capture()->rateRatio, 0.0f);
    int available = 0;
    // Polls every 10 ms up to 500 times, five seconds in all, until some input has arrived.
    for (int i = 0; i < 500 && available == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alcGetIntegerv(Capture(), ALC_CAPTURE_SAMPLES, 1, &available);
    }
    EXPECT_GT(available, 0) << "no input within five seconds";
    testing::internal::CaptureStdout();
    alcCaptureCloseDevice(Capture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Clears the variable so later tests do not inherit the dummy driver.
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
