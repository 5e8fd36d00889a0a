// Voices: the source pool, taking voices (reuse, new, steal by priority),
// hard and soft stops, the source count and shutdown.

#include "Files/Sound/Ogg_Audio.h"
#include "audio_test_support.h"

using namespace AudioEngineTest;

namespace {

class Voices : public EngineTest {
protected:
    // A looping 1-second sound (asset 0) and a short one-shot (asset 1).
    void SetUp() override
    {
        engine.AddSound(game, "snd_loop", Wav(22050));
        engine.AddSound(game, "snd_blip", Wav(64));
        LoadAndStart();
    }
    int Loop(double priority) { return Audio_PlaySimpleSound(0, priority, 1); }
    int SourceIndexOf(int voiceId)
    {
        CAudioVoice* v = Voice(voiceId);
        return v ? v->sourceIndex : -1;
    }
};

}  // namespace

TEST_F(Voices, StartUpMakesThePool)
{
    EXPECT_EQ(g_AudioSourceCount, 128);
    EXPECT_EQ(g_AudioVoiceLimit, 128);
    ASSERT_EQ(g_AudioSources.size(), 128u);
    for (ALuint s : g_AudioSources) EXPECT_NE(s, 0u);
    EXPECT_EQ(g_OggAudio.ChannelTotal(), 128);
    EXPECT_TRUE(g_AudioVoices.empty()) << "voices are made as plays need them";
    ASSERT_NE(g_AudioListener, nullptr);
}

TEST_F(Voices, AFullPoolIsStolenFromByHigherPriorityOnly)
{
    std::vector<int> ids;
    for (int i = 0; i < 128; ++i) ids.push_back(Loop(5));
    ASSERT_EQ(g_AudioVoices.size(), 128u);
    EXPECT_EQ(ids.front(), 400001);
    EXPECT_EQ(ids.back(), 400128);
    for (int id : ids) ASSERT_TRUE(Audio_IsPlaying(id));

    EXPECT_EQ(Loop(5), -1) << "equal priority steals nothing";
    EXPECT_EQ(g_AudioVoices.size(), 128u);
    const int stolen = Loop(6);
    EXPECT_EQ(stolen, 400129);
    EXPECT_EQ(SourceIndexOf(stolen), 0) << "the first voice of the lowest priority";
    EXPECT_FALSE(Audio_IsPlaying(ids[0]));
    EXPECT_TRUE(Audio_IsPlaying(ids[1]));
}

TEST_F(Voices, TheLowestPriorityBelowTheRequestIsStolenFirst)
{
    Audio_SetChannelCount(4);
    const int a = Loop(3), b = Loop(1), c = Loop(1), d = Loop(4);
    ASSERT_EQ(g_AudioVoices.size(), 4u);
    const int two = Loop(2);
    EXPECT_EQ(SourceIndexOf(two), 1) << "the earlier of the two at 1";
    EXPECT_FALSE(Audio_IsPlaying(b));
    EXPECT_EQ(Loop(1), -1) << "nothing lies below 1 now";

    // A soft-stopped voice goes before any other.
    Audio_StopSound(d);
    const int next = Loop(-5);
    EXPECT_EQ(SourceIndexOf(next), 3);
    EXPECT_TRUE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(c));
}

TEST_F(Voices, FinishedAndFreeVoicesAreReusedBeforeNewOnes)
{
    const int blip = Audio_PlaySimpleSound(1, 1, 0);
    ASSERT_TRUE(Audio_IsPlaying(blip));
    engine.audio.Render(4096);  // the 64-frame sound ends
    EXPECT_FALSE(Audio_IsPlaying(blip));
    const int again = Audio_PlaySimpleSound(1, 1, 0);
    EXPECT_EQ(SourceIndexOf(again), 0);
    EXPECT_EQ(g_AudioVoices.size(), 1u);

    Audio_StopAll(true);
    EXPECT_FALSE(g_AudioVoices[0]->active) << "a hard stop frees at once";
    const int third = Loop(1);
    EXPECT_EQ(SourceIndexOf(third), 0);
    EXPECT_EQ(g_AudioVoices.size(), 1u);
}

TEST_F(Voices, TwoPlaysAreTwoVoices)
{
    const int first = Loop(1), second = Loop(1);
    EXPECT_EQ(first, 400001);
    EXPECT_EQ(second, 400002);
    Audio_StopSound(first);
    EXPECT_FALSE(Audio_IsPlaying(first)) << "a soft-stopping voice is no longer found by id";
    EXPECT_TRUE(Audio_IsPlaying(second));
    EXPECT_TRUE(Audio_IsPlaying(0));

    // Stopping the sound again changes nothing for the voice already
    // soft-stopping; it soft-stops the other.
    CAudioVoice* soft = g_AudioVoices[0];
    ASSERT_EQ(soft->softStop, 1);
    Audio_StopSound(0);
    EXPECT_EQ(soft->softStop, 1);
    EXPECT_EQ(g_AudioVoices[1]->softStop, 1);
    EXPECT_FLOAT_EQ(g_AudioVoices[1]->priority, -1000000000.0f);
}

// A buffer-backed sound never takes a voice from an Ogg sound; an Ogg sound
// may take any voice.
TEST_F(Voices, OggVoicesAreStolenOnlyByOggSounds)
{
    Audio_SetChannelCount(4);
    for (int i = 0; i < 4; ++i) Loop(5);
    // Voice 2 plays an Ogg sound at the lowest priority.
    CAudioVoice* ogg = g_AudioVoices[2];
    ogg->compressed = true;
    ogg->priority = 0;

    CAudioSound* sound = Audio_ResolveSound(0);
    sound->compressed = true;  // an Ogg request
    EXPECT_EQ(Audio_TakeVoice(0, 10), ogg);
    EXPECT_TRUE(ogg->stopping) << "its hard stop is the Ogg manager's to finish";
    sound->compressed = false;  // a buffer-backed request
    CAudioVoice* taken = Audio_TakeVoice(0, 10);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->sourceIndex, 0) << "the Ogg voice at priority 0 is passed over";
    ogg->compressed = false;
}

TEST_F(Voices, ChannelCountsAreRoundedAndRebuildThePool)
{
    struct Case {
        int asked, made;
        bool message;
    };
    const Case cases[] = {{1, 4, true}, {3, 6, true}, {5, 6, false}, {7, 10, true}, {8, 8, true}, {8, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Loop(1);
        console.Clear();
        Audio_SetChannelCount(c.asked);
        EXPECT_EQ(g_AudioSourceCount, c.made);
        EXPECT_EQ(g_AudioSources.size(), size_t(c.made));
        EXPECT_EQ(g_AudioVoiceLimit, c.made);
        EXPECT_EQ(Console(), c.message ? "Audio setting channel count to " + std::to_string(c.made) + "\n" : "");
        if (c.message) {
            EXPECT_TRUE(g_AudioVoices.empty());
            EXPECT_EQ(g_OggAudio.ChannelTotal(), c.made - c.made % 4);
        }
    }
}

// Every voice leaves its emitter before the voices are deleted, so the
// emitter pass of the next tick finds no dangling voice.
TEST_F(Voices, ChangingTheCountTakesVoicesOffTheirEmitters)
{
    const int e = Audio_EmitterCreate();
    ASSERT_GT(Audio_PlaySound(e, 0, 1, 1), 400000);
    ASSERT_EQ(g_AudioEmitters[size_t(e)]->voices.size(), 1u);
    Audio_SetChannelCount(12);
    for (CAudioVoice* v : g_AudioEmitters[size_t(e)]->voices) EXPECT_EQ(v, nullptr);
    Audio_Tick();
    EXPECT_GT(Audio_PlaySound(e, 0, 1, 1), 400000);
}

TEST_F(Voices, QuitReleasesEverything)
{
    const int e = Audio_EmitterCreate();
    Audio_PlaySound(e, 0, 1, 1);
    const ALuint source = g_AudioSources[0];
    Audio_Quit();
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    EXPECT_EQ(Audio_ResolveSound(0), nullptr);
    EXPECT_TRUE(g_AudioVoices.empty());
    EXPECT_TRUE(g_AudioSources.empty());
    EXPECT_EQ(g_AudioEmitters[size_t(e)]->voices[0], nullptr) << "emitters stay, their voices go";
    ALint state = -1;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, -1) << "the sources are deleted";
}

// Under "-noaudio" the engine switches itself off at start-up; the records
// the chunk walk made are still freed at the end.
TEST(VoicesWithoutAudio, NoAudioSwitchesTheEngineOffAndStillFrees)
{
    RunnerTest::ConsoleCapture console;
    Engine engine;
    gdw::Game game;
    engine.AddSound(game, "snd", Wav(100));
    ASSERT_TRUE(engine.Load(game));
    g_NoAudio = true;
    engine.Start();
    EXPECT_FALSE(g_GameOptions.newAudioEngine);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    EXPECT_EQ(Audio_TakeVoice(0, 1), nullptr);
    EXPECT_FALSE(Audio_Exists(0));
    EXPECT_EQ(Audio_GetType(0), -1);
    EXPECT_EQ(Audio_ResolveSound(0)->alBuffer, 0) << "nothing prepared";
    Audio_Quit();
    EXPECT_EQ(Audio_GetSoundCount(), 0);
}
