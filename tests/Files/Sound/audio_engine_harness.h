// The audio engine on a null output, for tests and benchmarks (no GoogleTest
// here): a game's sound chunks written with the game data writer and read by
// the engine's loaders in file order, then Audio_Init and the preparation of
// group 0, as start-up does them.
//
//     AudioEngineTest::Engine engine;
//     gdw::Game game;
//     engine.AddSound(game, "snd_hit", AudioEngineTest::Wav(4410));
//     ASSERT_TRUE(engine.Load(game));
//     engine.Start();
//     int voice = Audio_PlaySimpleSound(0, 1, 0);
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/IO_Async.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "support/NullAudio.h"
#include "tools/gamedata/Writer.h"

namespace AudioEngineTest {

inline void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

inline void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, uint16_t(x));
    Put16(v, uint16_t(x >> 16));
}

// A 16-bit PCM WAV image of `frames` frames, every sample `value`.
inline std::vector<uint8_t> Wav(int frames, int rate = 22050, int channels = 1, int16_t value = 8000)
{
    std::vector<uint8_t> v;
    const uint32_t bytes = uint32_t(frames) * uint32_t(channels) * 2u;
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + bytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, uint16_t(channels));
    Put32(v, uint32_t(rate));
    Put32(v, uint32_t(rate * channels * 2));
    Put16(v, uint16_t(channels * 2));
    Put16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, bytes);
    for (uint32_t i = 0; i < bytes / 2; ++i) Put16(v, uint16_t(value));
    return v;
}

// Calls read(tag, payload, size, whole file) for every chunk of a FORM file
// in file order; false when a call gives false or a chunk overruns the file.
template <class Reader>
bool WalkChunks(const std::vector<uint8_t>& file, Reader read)
{
    const GameDataSpan span{file.data(), file.size()};
    bool ok = true;
    for (size_t at = 8; at + 8 <= file.size();) {
        const std::string tag(file.begin() + long(at), file.begin() + long(at) + 4);
        uint32_t size;
        memcpy(&size, file.data() + at + 4, 4);
        if (size > file.size() - at - 8) return false;
        ok = read(tag, file.data() + at + 8, size_t(size), span) && ok;
        at += 8 + size;
    }
    return ok;
}

class Engine {
public:
    explicit Engine(const QKNullAudioSettings& settings = {.outputChannels = 2, .outputRate = 48000},
                    bool ownClock = true)
        : audio(settings, ownClock)
    {
        g_NoAudio = false;
        g_GameOptions.newAudioEngine = true;
        // The device and context as sound start-up opens them.
        alutInit(nullptr, nullptr);
    }
    ~Engine()
    {
        Audio_ResetState();
        alutExit();
        AsyncRequest_FreeAll();
        g_GameOptions.newAudioEngine = false;
        g_NoAudio = false;
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A sound of `game` whose data is `image` in group `group`'s table; its
    // asset index.
    int AddSound(gdw::Game& game, const std::string& name, std::vector<uint8_t> image, int kind = 0, int group = 0)
    {
        gdw::Sound s;
        s.name = name;
        s.kind = kind;
        s.fileName = name + (kind >= 100 && kind != 101 ? ".ogg" : ".wav");
        s.group = group;
        s.audioIndex = game.AddAudio(group, std::move(image));
        return game.AddSound(s);
    }

    // Writes the game and runs the sound chunks' loaders over it in file
    // order, as the chunk walk does; false when one of them fails.
    bool Load(const gdw::Game& game)
    {
        file = gdw::WriteBytes(game);
        return WalkChunks(file, [](const std::string& tag, const uint8_t* payload, size_t size,
                                   const GameDataSpan& span) {
            if (size == 0) return true;
            if (tag == "SOND") return Audio_Load(payload, size, span);
            if (tag == "AGRP") return AudioGroup_Load(payload, size, span);
            if (tag == "AUDO") return Audio_WAVs(payload, size, span);
            return true;
        });
    }

    // Audio_Init and the preparation of group 0, as the game's start does.
    void Start()
    {
        Audio_Init(nullptr);
        Audio_PrepareSounds();
    }

    AudioTest::NullAudio audio;
    std::vector<uint8_t> file;
};

}  // namespace AudioEngineTest
