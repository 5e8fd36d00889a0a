// Shared set-up of the audio engine's tests: the engine harness as a
// fixture, console capture, and Ogg Vorbis fixtures made by the mkogg
// generator (a program of its own: the encoder never enters a test binary).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files/Code/RValue.h"
#include "audio_engine_harness.h"
#include "support/RunnerTestUtil.h"

namespace AudioEngineTest {

// An Ogg Vorbis file of a sine tone: `frames` frames at `rate` Hz (`extra`:
// more mkogg options, such as "--amplitude 0" or "--tone 300").
inline std::vector<uint8_t> Ogg(long frames, int rate = 22050, int channels = 1, const std::string& extra = "")
{
    static int counter = 0;
    const std::string path = testing::TempDir() + "fixture_" + std::to_string(::getpid()) + "_" +
                             std::to_string(counter++) + ".ogg";
    const std::string cmd = "'" + std::string(MKOGG_PATH) + "' '" + path + "' --frames " + std::to_string(frames) +
                            " --rate " + std::to_string(rate) + " --channels " + std::to_string(channels) + " " + extra;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    EXPECT_FALSE(bytes.empty()) << "no Ogg fixture from " << cmd;
    return bytes;
}

class EngineTest : public ::testing::Test {
protected:
    RunnerTest::ConsoleCapture console;
    Engine engine;
    gdw::Game game;

    // Loads the game's sounds and starts the engine.
    void LoadAndStart()
    {
        ASSERT_TRUE(engine.Load(game));
        engine.Start();
    }
    const std::string& Console() const { return console.Text(); }
    CAudioVoice* Voice(int voiceId) { return Audio_FindVoice(voiceId); }
    ALint SourceInt(CAudioVoice* voice, ALenum parameter)
    {
        ALint value = -12345;
        alGetSourcei(Audio_VoiceSource(voice), parameter, &value);
        return value;
    }
    ALfloat SourceFloat(CAudioVoice* voice, ALenum parameter)
    {
        ALfloat value = -12345.0f;
        alGetSourcef(Audio_VoiceSource(voice), parameter, &value);
        return value;
    }
    // The loudest sample of one rendered block.
    float Peak(int frames = 256)
    {
        float peak = 0.0f;
        for (float s : engine.audio.Render(frames)) peak = std::max(peak, std::abs(s));
        return peak;
    }
};

// The engine fixture with compressed sounds over bytes the test keeps (not
// through the game data), released after each test.
class CompressedSoundTest : public EngineTest {
protected:
    CAudioSound* Compressed(const std::vector<uint8_t>& bytes, const char* name = "theme.ogg")
    {
        m_bytes.push_back(bytes);
        CAudioSound* s = new CAudioSound();
        s->compressed = true;
        s->fileName = String_Duplicate(name);
        s->compressedData = m_bytes.back().data();
        s->compressedLength = int32_t(m_bytes.back().size());
        m_sounds.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (CAudioSound* s : m_sounds) Audio_ReleaseSound(s);
    }
    std::vector<std::vector<uint8_t>> m_bytes;
    std::vector<CAudioSound*> m_sounds;
};

}  // namespace AudioEngineTest
