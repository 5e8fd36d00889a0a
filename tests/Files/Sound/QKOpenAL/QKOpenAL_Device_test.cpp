// The output device: format negotiation on what the output reports, the
// device's messages when a step fails, and the SDL2 output under the dummy
// driver and with no driver at all.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "openal_test_support.h"

namespace {

// Opens and closes a device on the null output, returning what it logged
// while opening; the negotiated format and rate are reported through the
// out-parameters.
std::string OpenLog(const QKNullAudioSettings& settings, ALenum* format = nullptr, int* frequency = nullptr,
                    int* speakers = nullptr, std::string* closeLog = nullptr)
{
    // The null output's settings hold only while audio is alive, so the device is opened and
    // closed inside its lifetime.
    AudioTest::NullAudio audio(settings);
    // Standard output is captured separately around opening and closing, so the two logs don't run
    // together.
    testing::internal::CaptureStdout();
    ALCdevice* device = alcOpenDevice(nullptr);
    std::string log = testing::internal::GetCapturedStdout();
    // These values are read before alcCloseDevice, while the device is still open.
    if (format) *format = device->format;
    if (frequency) *frequency = device->frequency;
    if (speakers) *speakers = device->speakerCount;
    testing::internal::CaptureStdout();
    EXPECT_EQ(alcCloseDevice(device), ALC_TRUE);
    std::string closing = testing::internal::GetCapturedStdout();
    if (closeLog) *closeLog = closing;
    return log;
}

TEST(OutputDevice, FormatFollowsTheOutputsChannelCount)
{
    struct Case {
        int channels;
        ALenum format;
        int speakers;
        const char* log;
    };
    // Channel counts of 3 and 5 fall back to stereo with a warning. Six channels give the 5.1
    // format with 5 speakers, and seven give 6 speakers.
    const Case cases[] = {
        {1, AL_FORMAT_MONO_FLOAT32, 1, ""},
        {2, AL_FORMAT_STEREO_FLOAT32, 2, ""},
        {3, AL_FORMAT_STEREO_FLOAT32, 2, "Warning: unhandled channel count 3, using Stereo\n"},
        {4, AL_FORMAT_QUAD32, 4, ""},
        {5, AL_FORMAT_STEREO_FLOAT32, 2, "Warning: unhandled channel count 5, using Stereo\n"},
        {6, AL_FORMAT_51CHN32, 5, ""},
        {7, AL_FORMAT_61CHN32, 6, ""},
        {8, AL_FORMAT_71CHN32, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        ALenum format = 0;
        int frequency = 0, speakers = 0;
        // The output's rate of 44100.0 is reported as the integer frequency 44100.
        EXPECT_EQ(OpenLog({.outputChannels = c.channels, .outputRate = 44100.0}, &format, &frequency, &speakers), c.log);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(frequency, 44100);
        EXPECT_EQ(speakers, c.speakers);
    }
}

TEST(OutputDevice, ThreeChannelOutputRendersStereoFrames)
{
    AudioTest::NullAudio audio({.outputChannels = 3});
    testing::internal::CaptureStdout();
    audio.Open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: unhandled channel count 3, using Stereo\n");
    // This raw value is the stereo float format that the table above expects for three channels.
    // Rendering 10 frames returns 20 floats, two channels per frame rather than three.
    EXPECT_EQ(audio.Device()->format, 0x10011);
    EXPECT_EQ(audio.Render(10).size(), 20u);
}

TEST(OutputDevice, EveryFailingStepIsLoggedAndTheDeviceSurvives)
{
    // The reset message has no trailing newline, so in the expected logs it runs straight into the
    // next message. ffffffff marks a missing output, and 0000002a marks an injected step failure.
    const std::string findFail = "Error: FindNextComponent unable to find a default audio output device\n";
    const std::string noUnitReset = "Error: resetPlayback : AudioUnitUnititialize failed - ffffffff";
    const std::string noUnitStart = "Error: startPlayback : AudioOutputUnitStart failed err=ffffffff\n";
    const std::string noUnitStop = "Error: stopPlayback : AudioOutputUnitStop failed err=ffffffff\n";
    struct Case {
        const char* what;
        QKNullAudioSettings settings;
        std::string open;
        std::string close;
        bool renders;
    };
    // When the output unit never gets set up (no output, open, initialize), opening also logs the
    // failed reset and start, and closing logs the failed stop. Later steps log only their own
    // message. Only a failing stop still renders.
    const Case cases[] = {
        {"no output", {.outputPresent = false},
         findFail + "Error: OpenAComponent failed with error=ffffffff\n" + noUnitReset + noUnitStart, noUnitStop,
         false},
        {"open", {.failOutputStep = kQKAudioStepOpen}, "Error: OpenAComponent failed with error=0000002a\n" + noUnitReset + noUnitStart,
         noUnitStop, false},
        {"initialize", {.failOutputStep = kQKAudioStepInitialize},
         "Error: AudioUnitInitialize failed with error=0000002a\n" + noUnitReset + noUnitStart, noUnitStop, false},
        {"uninitialize", {.failOutputStep = kQKAudioStepUninitialize},
         "Error: resetPlayback : AudioUnitUnititialize failed - 0000002a", "", false},
        {"format query", {.failOutputStep = kQKAudioStepHardwareFormat},
         "Error: resetPlayback : AudioUnitGetProperty failed err=0000002a, size=40\n", "", false},
        {"format", {.failOutputStep = kQKAudioStepSetFormat},
         "Error: resetPlayback : AudioUnitSetProperty (set input format) failed err=0000002a\n", "", false},
        {"callback", {.failOutputStep = kQKAudioStepCallback},
         "Error: resetPlayback : AudioUnitSetProperty (set callback) failed err=0000002a\n", "", false},
        {"start", {.failOutputStep = kQKAudioStepStart},
         "Error: startPlayback : AudioOutputUnitStart failed err=0000002a\n", "", false},
        {"stop", {.failOutputStep = kQKAudioStepStop}, "",
         "Error: stopPlayback : AudioOutputUnitStop failed err=0000002a\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioTest::NullAudio audio(c.settings);
        testing::internal::CaptureStdout();
        ALCdevice* device = alcOpenDevice(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.open);
        // A context is made even on a failed device, to show the API keeps working on its records.
        ALCcontext* context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        // The OpenAL calls work on their records whatever the device's state.
        ALuint source = 0;
        alGenSources(1, &source);
        // Every case uses a fresh context, so the first generated source is always named 1.
        EXPECT_EQ(source, 1u);
        EXPECT_EQ(!audio.Render(8).empty(), c.renders);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        testing::internal::CaptureStdout();
        alcCloseDevice(device);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.close);
    }
}

// The system output through SDL2, with the driver named by the test.
class SDLOutput : public ::testing::Test {
protected:
    // Saves the previous SDL_AUDIODRIVER, keeping an unset variable apart from an empty one, then
    // switches to the system output. TearDown puts the variable back as it was.
    void Use(const char* driver)
    {
        const char* old = getenv("SDL_AUDIODRIVER");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        setenv("SDL_AUDIODRIVER", driver, 1);
        QKAudioPlatform_UseSystem();
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("SDL_AUDIODRIVER", m_old.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(SDLOutput, DummyDriverOpensRendersAndCloses)
{
    Use("dummy");
    // The mix time is reset to 0 so that any nonzero value later proves a block was mixed during
    // this test.
    QKOpenAL_SetLastMixTime(0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    // The cast fails, leaving null, unless the device is the kind that has an output unit.
    auto* device = dynamic_cast<ALCdevice_coreaudio*>(alcGetContextsDevice(context));
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->outputUnit, nullptr);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    EXPECT_GT(device->frequency, 0) << "the rate granted at open";

    // The driver's thread runs the render callback: a looping source moves.
    std::vector<int16_t> samples(4410, 1000);
    ALuint source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 44100);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    bool moved = false;
    // The loop polls 500 times at 10 ms each, which is the five-second limit in the message below.
    for (int i = 0; i < 500 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        moved = QKOpenAL_GetLastMixTime() != 0;
    }
    EXPECT_TRUE(moved) << "no block was mixed within five seconds";

    // After a successful exit no context is current, so a second alutExit has nothing to close. It
    // fails and sets ALUT_ERROR_INVALID_OPERATION.
    EXPECT_TRUE(alutExit());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(alutExit()) << "nothing left to close";
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_OPERATION);
}

TEST_F(SDLOutput, NoOutputDeviceIsLoggedAndTheRunGoesOn)
{
    Use("no-such-driver");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(alutInit(nullptr, nullptr));
    // An unknown driver gives the same cascade as the "no output" case in the table, but alutInit
    // still succeeds.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: FindNextComponent unable to find a default audio output device\n"
              "Error: OpenAComponent failed with error=ffffffff\n"
              "Error: resetPlayback : AudioUnitUnititialize failed - ffffffff"
              "Error: startPlayback : AudioOutputUnitStart failed err=ffffffff\n");
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcePlay(source);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Playback state is kept on the source record, so a source reports playing even with no
    // working output.
    EXPECT_EQ(state, AL_PLAYING);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(alutExit());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: stopPlayback : AudioOutputUnitStop failed err=ffffffff\n");
}

}  // namespace
