// The legacy sound layer on a null output, for tests: sound start-up as the
// game's start runs it (the output device and context opened through the
// helper library, the channel table emptied), a game's SOND and AUDO chunks
// read by the legacy loaders, a temporary bundle with the game data file in
// it, and an application folder whose assets/ is the bundle's resources.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Call_Bridge.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_Sound.h"
#include "audio_engine_harness.h"
#include "support/RunnerTestUtil.h"
#include "support/Wait.h"

namespace LegacyTest {

using AudioEngineTest::Wav;

// The music player decodes on a thread of its own: lets the decoding finish
// and the frame tick take its track.
inline bool MusicReady()
{
    return RunnerTest::WaitUntil([] {
        Mac_SoundTick();
        return !Mac_MusicDecoding();
    });
}

// Calls a registered built-in by name with real (or string) arguments.
struct Arg {
    Arg(double d) : value(RValue_MakeReal(d)) {}
    Arg(const char* text) { RValue_InitString(&value, text); }
    RValue value;
};

inline RValue CallBuiltin(const char* name, std::vector<Arg> args = {})
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (Arg& a : args) pointers.push_back(&a.value);
    RValue result = RValue_MakeReal(12345);
    CallBuiltinFunction(nullptr, nullptr, &result, int(pointers.size()), id, pointers.data());
    for (Arg& a : args) RValue_Release(&a.value);
    return result;
}

class LegacySound : public ::testing::Test {
protected:
    RunnerTest::ConsoleCapture console;
    AudioTest::NullAudio audio{{.outputChannels = 2, .outputRate = 48000}};
    RunnerTest::TempArea area;
    RunnerTest::GameInArea gameInArea{area};
    gdw::Game game;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        g_NoAudio = false;
        g_GameOptions.newAudioEngine = false;
        Mac_SetExecutablePath((area.root + "/Corvane").c_str());
        Mac_SetMusicVolume(1.0f);
        SoundSystem_Init();
        if (!Code_Function_Find("sound_play", &m_id)) {
            InitSoundFunctions();
            m_registered = true;
        }
    }
    void TearDown() override
    {
        Sound_FreeAll();
        SoundSystem_Quit();
        Mac_SetExecutablePath(nullptr);
        if (m_registered) Code_Function_Free();
        g_NoAudio = false;
    }

    // A legacy sound record; its data is `image` appended to the AUDO table
    // (none when empty).  Its index.
    int AddSound(const std::string& name, const std::vector<uint8_t>& image, int kind = 0,
                 const std::string& fileName = "", const std::string& extension = ".wav", bool preload = true)
    {
        gdw::Sound s;
        s.name = name;
        s.kind = kind;
        s.fileName = fileName.empty() ? name + extension : fileName;
        s.extension = extension;
        s.group = preload ? 1 : 0;  // the legacy layer reads this word as the preload flag
        if (!image.empty()) s.audioIndex = game.AddAudio(0, image);
        return game.AddSound(s);
    }

    // Writes the game and runs the legacy loaders over its SOND and AUDO
    // chunks in file order, as the chunk walk does; false when one fails.
    bool Load()
    {
        file = gdw::WriteBytes(game);
        return Walk(file);
    }
    static bool Walk(const std::vector<uint8_t>& bytes)
    {
        return AudioEngineTest::WalkChunks(
            bytes, [](const std::string& tag, const uint8_t* payload, size_t size, const GameDataSpan& span) {
                if (tag == "SOND") return Sound_Init(payload, size, span);
                if (tag == "AUDO") return Wave_Init(payload, size, span);
                return true;
            });
    }
    // Loads and prepares, as start-up does.
    void LoadAndPrepare()
    {
        ASSERT_TRUE(Load());
        ASSERT_TRUE(Sound_Prepare());
    }

    // The channel entry and the loaded sound of a legacy sound.
    SoundChannel* Channel(int index) { return SoundChannel_Get(Sound_Get(index)->channel); }
    HardwareSound* Hardware(int index)
    {
        SoundChannel* c = Channel(index);
        return c ? c->sound : nullptr;
    }
    static ALint SourceInt(ALuint source, ALenum parameter)
    {
        ALint value = -12345;
        alGetSourcei(source, parameter, &value);
        return value;
    }
    static ALfloat SourceFloat(ALuint source, ALenum parameter)
    {
        ALfloat value = -12345.0f;
        alGetSourcef(source, parameter, &value);
        return value;
    }
    // Mixes and advances one block of the output.
    void Mix(int frames = 480) { audio.Render(frames); }
    const std::string& Console() const { return console.Text(); }

private:
    int m_id = -1;
    bool m_registered = false;
};

}  // namespace LegacyTest
