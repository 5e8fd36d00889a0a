// Sound start-up, the sound tick and shutdown inside running games: the
// legacy layer's fades count frames of the room speed, music found beside
// the game data, the profiler sample of the sound tick, and a game on the
// system output (SDL's disk driver) whose first step's sound reaches the
// driver's output file.

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "Files/Debug/Debug_Profiler.h"
#include "Files/State/Run_Globals.h"
#include "legacy_test_support.h"
#include "support/MpegFixture.h"
#include "support/RunHarness.h"

using namespace LegacyTest;

namespace {

gdw::Room RoomWith(int32_t object, int32_t speed)
{
    gdw::Room room("rm");
    room.speed = speed;
    room.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001});
    return room;
}

// A legacy sound of the harness's game with its data in the AUDO table.
int AddLegacySound(RunTest::RunHarness& h, const std::string& name, const std::vector<uint8_t>& image, int kind,
                   const std::string& fileName, const std::string& extension)
{
    gdw::Sound s;
    s.name = name;
    s.kind = kind;
    s.fileName = fileName;
    s.extension = extension;
    s.group = 1;  // preload
    if (!image.empty()) s.audioIndex = h.game.AddAudio(0, image);
    return h.game.AddSound(s);
}

HardwareSound* HardwareOf(int sound)
{
    SoundChannel* channel = SoundChannel_Get(Sound_Get(sound)->channel);
    return channel ? channel->sound : nullptr;
}

// sound_fade (s, 0, 1000) fades in 1000 / (1000 / speed) frames: 62 at room
// speed 60, 30 at 30; the sound keeps its stored volume.
TEST(LegacySoundInTheGame, FadesCountFramesOfTheRoomSpeed)
{
    for (const auto& [speed, frames] : {std::pair{60, 62}, std::pair{30, 30}}) {
        SCOPED_TRACE(speed);
        AudioTest::NullAudio audio({}, false);
        RunTest::RunHarness h;
        const int s = AddLegacySound(h, "snd_a", AudioEngineTest::Wav(44100, 22050), 0, "a.wav", ".wav");
        bool started = false;
        const int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
            if (started) return;
            started = true;
            CallBuiltin("sound_loop", {double(s)});
            CallBuiltin("sound_fade", {double(s), 0.0, 1000.0});
        });
        h.AddRoom(RoomWith(h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step)), speed));
        ASSERT_TRUE(h.Start());
        EXPECT_NE(alcGetCurrentContext(), nullptr) << "start-up opened the output";
        h.Tick();
        HardwareSound* hw = HardwareOf(s);
        ASSERT_NE(hw, nullptr);
        EXPECT_EQ(hw->fadeSteps, frames);
        h.Tick(frames - 1);
        EXPECT_EQ(hw->fadeSteps, 1);
        EXPECT_GT(hw->volume, 0.0f);
        h.Tick();
        EXPECT_EQ(hw->fadeSteps, 0);
        EXPECT_NEAR(hw->volume, 0.0f, 1e-5);
        EXPECT_DOUBLE_EQ(Sound_Get(s)->volume, 1.0);
    }
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "shutdown closed the output";
}

// A MIDI sound plays its MP3 twin, found beside the game data file, and the
// output hears it.
TEST(LegacySoundInTheGame, MidiPlaysTheMp3BesideTheGameData)
{
    AudioTest::NullAudio audio({}, false);
    RunTest::RunHarness h;
    const int m = AddLegacySound(h, "mus_theme", {}, 1, "theme.mid", ".mid");
    bool played = false;
    const int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        if (played) return;
        played = true;
        CallBuiltin("sound_loop", {double(m)});
    });
    h.AddRoom(RoomWith(h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step)), 60));
    ASSERT_TRUE(h.Start());
    const std::string dir = h.GamePath().substr(0, h.GamePath().rfind('/'));
    {
        std::ofstream out(dir + "/theme.mp3", std::ios::binary);
        const std::vector<uint8_t> mp3 = MpegFixture::LayerOneTone(40);
        out.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    }
    h.Tick();
    ASSERT_TRUE(played);
    ASSERT_TRUE(MusicReady());
    EXPECT_EQ(std::string(Mac_MusicPath()), dir + "/theme.mp3");
    EXPECT_TRUE(Mac_IsMusicPlaying());
    EXPECT_DOUBLE_EQ(CallBuiltin("sound_isplaying", {double(m)}).val, 1.0);
    float peak = 0.0f;
    for (float v : audio.Render(1024)) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
    CallBuiltin("sound_stop", {double(m)});
    EXPECT_FALSE(Mac_IsMusicPlaying());
}

// While the profiler is on, the sound tick is one sample of kind 6, zone 17.
TEST_F(LegacySound, TheSoundTickIsOneProfilerSample)
{
    const int s = AddSound("snd_a", Wav(100));
    LoadAndPrepare();
    g_SoundHardware->SetVolume(Hardware(s), 0.5f, 0);
    // The sound tick reaches the profiler through the hooks that the
    // runner's start-up installs.
    Profiler_InstallHooks();
    g_pProfiler->Init(nullptr, 0);
    g_pProfiler->SetEnabled(true);
    g_pProfiler->FrameStart();
    const int ticks = SoundTick_Count();
    SoundTick();
    g_pProfiler->FrameEnd();
    EXPECT_EQ(SoundTick_Count(), ticks + 1);
    EXPECT_FLOAT_EQ(Hardware(s)->volume, 0.5f) << "the legacy fades stepped";
    const uint32_t key = uint32_t(PROFILE_KIND_ENGINE) << 28 | PROFILE_ZONE_SOUND_TICK;
    int found = 0;
    for (const CProfileNode& node : g_pProfiler->Nodes())
        if (node.key == key) found += int(node.calls);
    EXPECT_EQ(found, 1);
    g_pProfiler->Free();
    Profiler_Active = false;
}

// A new-audio game on the system output: start-up prints its line, opens the
// device through the helper library's start-up and makes the engine's 128
// sources; each frame's sound tick runs the legacy fades and the engine's
// tick; a sound played in the first step reaches the disk driver's file;
// shutdown closes the device.
TEST(SoundStartUp, AGameOnTheDiskDriverWritesItsSound)
{
    char pattern[] = "/tmp/sound_disk_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string output = std::string(pattern) + "/out.raw";
    const char* oldDriver = getenv("SDL_AUDIODRIVER");
    const std::string keep = oldDriver ? oldDriver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        RunTest::RunHarness h;
        h.game.options.newAudioEngine = true;
        gdw::Sound hit;
        hit.name = "snd_hit";
        hit.audioIndex = h.game.AddAudio(0, AudioEngineTest::Wav(22050, 22050, 1, 12000));
        h.game.AddSound(hit);
        double voice = 0;
        const int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
            if (voice == 0) voice = CallBuiltin("audio_play_sound", {0.0, 1.0, 1.0}).val;
        });
        h.AddRoom(RoomWith(h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step)), 60));
        ASSERT_TRUE(h.Start());
        EXPECT_NE(h.Console().find("Sound_Prepare() \n"), std::string::npos);
        EXPECT_EQ(h.Console().find("ALUT Error"), std::string::npos) << h.Console();
        EXPECT_NE(alcGetCurrentContext(), nullptr);
        EXPECT_EQ(g_AudioSources.size(), 128u);
        h.Tick();
        ASSERT_GE(voice, 400001.0);
        EXPECT_TRUE(Audio_IsPlaying(int(voice)));

        // One tick steps both layers: the legacy music fade and the engine's
        // gain fade of the voice.
        g_SoundHardware->SetMusicVolume(0.25f, 0);
        Audio_SoundGain(int(voice), 0.5f, 0);
        h.Tick();
        EXPECT_FLOAT_EQ(g_SoundHardware->MusicFadeVolume(), 0.25f);
        EXPECT_FLOAT_EQ(Audio_FindVoice(int(voice))->gain, 0.5f);

        // The driver writes 32-bit float frames as the output thread mixes
        // them; wait (at most half a minute) for the sound to arrive.
        float peak = 0.0f;
        for (int i = 0; i < 3000 && peak < 0.05f; ++i) {
            std::ifstream in(output, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
                float v;
                memcpy(&v, bytes.data() + at, 4);
                if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
            }
            if (peak < 0.05f) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(peak, 0.05f) << "the sound is in " << output;
    }
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "shutdown closed the device";
    EXPECT_EQ(g_SoundHardware, nullptr);
    if (oldDriver)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(output.c_str());
    rmdir(pattern);
}

// The runner runs one game after another in one process (a relaunch ends
// the first and starts the next): every new-audio game starts with the 128
// sources of a fresh program, whatever the one before it had.
TEST(SoundStartUp, EveryGameOfTheProcessMakesTheSameSources)
{
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("game " + std::to_string(run + 1));
        RunTest::RunHarness h;
        h.game.options.newAudioEngine = true;
        h.AddRoom(RoomWith(h.AddObject(gdw::Object("obj")), 60));
        ASSERT_TRUE(h.Start()) << h.Console();
        EXPECT_EQ(g_AudioSources.size(), 128u);
        if (run == 1) {
            // A game that changes its channel count does not pass it on.
            Audio_SetChannelCount(8);
            EXPECT_EQ(g_AudioSources.size(), 8u);
        }
    }
}

}  // namespace
