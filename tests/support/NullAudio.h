// Drives the OpenAL layer without sound hardware, for tests and benchmarks.
//
// While a NullAudio exists, every output and capture device opens on the
// null audio platform with the settings given (channels, rates, a device that
// is missing or a step that fails), and the runner clock is a test clock that
// moves only when the test sets it.  Blocks are mixed only when the test asks:
//
//     AudioTest::NullAudio audio({.outputChannels = 2, .outputRate = 44100});
//     ASSERT_TRUE(alutInit(nullptr, nullptr));   // or audio.Open()
//     ... alGenSources, alBufferData, alSourcePlay ...
//     std::vector<float> block = audio.Render(512); // zero, mix, advance
//     alutExit();
//
// Only one may exist at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Sound/QKOpenAL/QKAudioUnit.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"

namespace AudioTest {

class NullAudio {
public:
    // ownClock false leaves the clock to the caller (the run harness keeps
    // its own).
    explicit NullAudio(const QKNullAudioSettings& settings = {}, bool ownClock = true);
    ~NullAudio();
    NullAudio(const NullAudio&) = delete;
    NullAudio& operator=(const NullAudio&) = delete;

    // Opens the output device and makes a new context on it current, as the
    // helper library's start-up does; the destructor closes both.
    void Open();

    // The device Open made, else the current context's device (null without
    // one), and its negotiated channel count.
    ALCdevice* Device() const;
    int Channels() const;

    // Runs one output block through the device's render callback (zero, mix,
    // advance): frames x Channels() floats.  Empty when the device has no
    // running null output.
    std::vector<float> Render(int frames);

    // Delivers input samples to the capture device as its input thread
    // would; false when it is not open on a started null input.
    bool Capture(const std::vector<int16_t>& samples);

    // The test clock (microseconds of Clock_Now).
    void SetNow(int64_t microseconds);
    int64_t Now() const;

private:
    bool m_ownClock;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

}  // namespace AudioTest
