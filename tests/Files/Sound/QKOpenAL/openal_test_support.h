// Shared set-up of the OpenAL layer's tests: a null output (48 kHz stereo
// unless a test picks otherwise) with a current context, and small makers of
// sources and buffers.  Context is the same set-up outside a test fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "support/NullAudio.h"

namespace OpenALTest {

class ContextTest : public ::testing::Test {
public:
    explicit ContextTest(const QKNullAudioSettings& settings = {}) : audio(settings) { audio.Open(); }

    ALuint NewSource()
    {
        ALuint name = 0;
        alGenSources(1, &name);
        return name;
    }

    // A buffer pointing at the samples (kept alive by the caller).
    template <class T>
    ALuint NewBuffer(ALenum format, const std::vector<T>& samples, int frequency)
    {
        ALuint name = 0;
        alGenBuffers(1, &name);
        alBufferData(name, format, samples.data(), ALsizei(samples.size() * sizeof(T)), frequency);
        return name;
    }

    ALint SourceInt(ALuint source, ALenum parameter)
    {
        ALint value = -12345;
        alGetSourcei(source, parameter, &value);
        return value;
    }

    ALfloat SourceFloat(ALuint source, ALenum parameter)
    {
        ALfloat value = -12345.0f;
        alGetSourcef(source, parameter, &value);
        return value;
    }

    ALsource* Record(ALuint source) { return QKOpenAL_FindSource(alcGetCurrentContext(), source); }

    AudioTest::NullAudio audio;
};

struct Context : ContextTest {
    explicit Context(const QKNullAudioSettings& settings = {}) : ContextTest(settings) {}
    void TestBody() override {}
};

}  // namespace OpenALTest
