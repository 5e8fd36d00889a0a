// The audio engine inside a running game: the chunk walk hands it the sound
// chunks, start-up prepares group 0, the frame loop's sound tick finishes a
// group load and the game gets event 72 with async_load.

#include <thread>

#include "Files/State/Run_Globals.h"
#include "Files/Support/DS_Map.h"
#include "audio_engine_harness.h"
#include "audio_test_support.h"
#include "support/RunHarness.h"
#include "support/Wait.h"

using namespace AudioEngineTest;

namespace {
// Declared ahead so the test reads first. The NullAudio output is owned by the test and rendered
// from inside RunGame.
void RunGame(AudioTest::NullAudio& audio);
}  // namespace

TEST(AudioInTheGame, SoundsPlayAndGroupsLoadThroughTheFrameLoop)
{
    // Sound start-up opens the output on the null platform (the harness
    // keeps the clock).
    AudioTest::NullAudio audio({.outputChannels = 2, .outputRate = 48000}, false);
    RunGame(audio);
}

namespace {

// Builds a game with groups 0 and 1, puts "snd_hit" in group 0 and "mus_theme" in group 1, and
// runs it. The first step event plays sound 0 and starts loading group 1. The event 72 handler
// records async_load's type and group_id.
void RunGame(AudioTest::NullAudio& audio)
{
    RunTest::RunHarness h;

    h.game.options.newAudioEngine = true;
    h.game.AddAudioGroup("audiogroup_default");
    h.game.AddAudioGroup("music");
    gdw::Sound hit;
    hit.name = "snd_hit";
    hit.audioIndex = h.game.AddAudio(0, Wav(22050));
    h.game.AddSound(hit);
    gdw::Sound theme;
    theme.name = "mus_theme";
    theme.group = 1;
    theme.audioIndex = h.game.AddAudio(1, Wav(4410));
    h.game.AddSound(theme);

    int voice = -1;
    bool asked = false;
    std::string type;
    double groupId = -1;
    // The asked flag limits the play and the load request to the first step event.
    const int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        if (asked) return;
        asked = true;
        voice = Audio_PlaySimpleSound(0, 1, 1);
        EXPECT_TRUE(AudioGroup_LoadGroup(1));
    });
    const int32_t loaded = h.Code("loaded", [&](CInstance*, CInstance*) {
        CDS_Map* map = DsMap_Get(g_AsyncLoad);
        ASSERT_NE(map, nullptr);
        type = map->FindText("type")->m_value.pRefString->m_pString;
        groupId = map->FindText("group_id")->m_value.val;
    });
    const int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvOther, 72, loaded));
    gdw::Room room("rm");
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    // audiogroup1.dat is written into the game's directory after Start but before the first tick,
    // because that tick's step event starts the loader that reads it.
    const std::string dir = h.GamePath().substr(0, h.GamePath().rfind('/'));
    const std::vector<uint8_t> group = gdw::WriteAudioGroupFile(h.game.audioGroups[1]->entries);
    FILE* f = fopen((dir + "/audiogroup1.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(group.data(), 1, group.size(), f);
    fclose(f);

    // Only group 0 is prepared at start-up; sound 1 in group 1 has no buffer yet.
    EXPECT_GT(Audio_ResolveSound(0)->alBuffer, 0) << "group 0 prepared at start-up";
    EXPECT_EQ(Audio_ResolveSound(1)->alBuffer, 0);
    h.Tick();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    float peak = 0;
    for (float s : audio.Render(512)) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "the game's sound reaches the output";

    // Waits for the loader thread to clear its running flag. The two ticks that follow let the
    // frame loop's sound tick finish the load and let the event 72 handler run.
    ASSERT_TRUE(RunnerTest::WaitUntil([] { return !__atomic_load_n(&AudioGroup_Get(1)->loader->running, __ATOMIC_ACQUIRE); }))
        << "the loader of audio group 1 never finished";
    h.Tick(2);
    EXPECT_EQ(type, "audiogroup_load");
    EXPECT_DOUBLE_EQ(groupId, 1.0);
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    EXPECT_GT(Audio_ResolveSound(1)->alBuffer, 0);
    const std::string console = h.Console();
    EXPECT_NE(console.find("Audio group 1 -> Loading...\n"), std::string::npos);
    EXPECT_NE(console.find("Audio group 1 -> Loaded\n"), std::string::npos);
}

}  // namespace
