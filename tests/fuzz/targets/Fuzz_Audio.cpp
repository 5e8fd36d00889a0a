// Sound data: WAV images (alutCreateBufferFromFileImage), Ogg Vorbis
// streams (decoded whole and read for their information), audio-group
// files ("audiogroup1.dat" of a game whose group 1 has sounds of every kind)
// and MP3 music files (played by the platform music player).  The output of
// a sound is the bytes of samples its buffer holds.

#include <cstring>
#include <memory>
#include <thread>

#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/QKOpenAL/QKAlut.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Async.h"
#include "Mac_Runner/Mac_Sound.h"
#include "tests/Files/Sound/audio_engine_harness.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzBudget.h"
#include "tests/fuzz/targets/FuzzSupport.h"

namespace {

// The audio engine on a null output with a game of two groups: group 0
// holds one sound, group 1 four (PCM, PCM kind 101, compressed Ogg,
// streamed Ogg) whose data come from the group file.
AudioEngineTest::Engine& Audio()
{
    static AudioEngineTest::Engine* engine = nullptr;
    static gdw::Game* game = nullptr;
    if (!engine) {
        Fuzz::InitRunner();
        LoadSave_SetPaths(Fuzz::SaveArea().c_str(), Fuzz::BundleArea().c_str());
        engine = new AudioEngineTest::Engine();
        game = new gdw::Game();
        game->AddAudioGroup("audiogroup_default");
        game->AddAudioGroup("music");
        using AudioEngineTest::Wav;
        engine->AddSound(*game, "snd_base", Wav(100));
        engine->AddSound(*game, "mus_a", Wav(100), 0, 1);
        engine->AddSound(*game, "mus_b", Wav(100), 101, 1);
        engine->AddSound(*game, "mus_c", Wav(100), 102, 1);
        engine->AddSound(*game, "mus_d", Wav(100), 103, 1);
        engine->Load(*game);
        engine->Start();
    }
    return *engine;
}

// The bytes of samples an OpenAL buffer holds, counted as output.
void CountSamples(ALuint buffer)
{
    if (!buffer) return;
    ALint bytes = 0;
    alGetBufferi(buffer, AL_SIZE, &bytes);
    if (bytes > 0) Fuzz::Budget_Output(uint64_t(bytes));
}

}  // namespace

int Fuzz_WAV(const uint8_t* data, size_t size)
{
    Audio();
    ALuint buffer = alutCreateBufferFromFileImage(data, ALsizei(size));
    CountSamples(buffer);
    if (buffer) alDeleteBuffers(1, &buffer);
    alutGetError();
    return 0;
}

int Fuzz_Ogg(const uint8_t* data, size_t size)
{
    Audio();
    CAudioSound* sound = new CAudioSound();
    sound->compressed = true;
    sound->fileName = String_Duplicate("fuzz.ogg");
    sound->compressedData = data;
    sound->compressedLength = int32_t(size);
    COggAudio::ReadSoundInfo(sound);
    ALuint buffer = DecompressOgg(sound);
    CountSamples(buffer);
    sound->alBuffer = ALint(buffer);
    Audio_ReleaseSound(sound);
    return 0;
}

int Fuzz_AudioGroup(const uint8_t* data, size_t size)
{
    Audio();
    Fuzz::WriteBundleFile("audiogroup1.dat", data, size);
    if (AudioGroup_LoadGroup(1)) {
        CAudioGroup* group = AudioGroup_Get(1);
        while (group->loader && __atomic_load_n(&group->loader->running, __ATOMIC_ACQUIRE)) {
        }
        Audio_Tick();
        for (int32_t i = 0; i < group->listFill; ++i)
            if (group->sounds[i] && group->sounds[i]->alBuffer > 0) CountSamples(ALuint(group->sounds[i]->alBuffer));
        AudioGroup_GetProgress(1);
        AudioGroup_UnloadGroup(1);
        Audio_Tick();
    }
    AsyncRequest_FreeAll();
    return 0;
}

int Fuzz_MP3(const uint8_t* data, size_t size)
{
    Audio();
    static bool placed = false;
    if (!placed) {
        // The bundle is the application's resources, where music is found.
        const std::string& bundle = Fuzz::BundleArea();
        Mac_SetExecutablePath((bundle.substr(0, bundle.rfind('/')) + "/Corvane").c_str());
        Mac_SoundInit();
        placed = true;
    }
    Fuzz::WriteBundleFile("fuzz.mp3", data, size);
    // Forgets the loaded file, so that the same name is read again.
    Mac_SoundShutdown();
    Mac_PlayMusic("fuzz.mp3", false);
    // The decoding runs on a thread of its own; the frame tick takes it.
    while (Mac_MusicDecoding()) {
        Mac_SoundTick();
        std::this_thread::yield();
    }
    Mac_IsMusicPlaying();
    Mac_StopMusic();
    return 0;
}
