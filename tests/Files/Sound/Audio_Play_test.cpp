// Playing sounds: the three play operations, what they give the source,
// their failures, pausing and resuming, and the queries.

#include <functional>

#include "audio_test_support.h"

using namespace AudioEngineTest;

namespace {

// Four sounds for every test, with ids in the order they are added: 0 is a plain three-second WAV
// at volume 0.5, 1 sits in audio group 1, which is never loaded, 2 is compressed (kind 102) and 3
// is streamed (kind 100) with no file to be found.
class Playing : public EngineTest {
protected:
    void SetUp() override
    {
        gdw::Sound plain;
        plain.name = "snd_hit";
        plain.fileName = "hit.wav";
        plain.volume = 0.5f;
        // 24000 samples at 8000 Hz make the 3 seconds, which leaves room for the 2.5-second start
        // position used below.
        plain.audioIndex = game.AddAudio(0, Wav(24000, 8000));  // 3 seconds
        game.AddSound(plain);                                    // 0
        game.AddAudioGroup("audiogroup_default");
        game.AddAudioGroup("music");
        engine.AddSound(game, "mus_far", Wav(100), 0, 1);       // 1: group 1, not loaded
        engine.AddSound(game, "snd_ogg", Ogg(2000), 102);        // 2: compressed
        gdw::Sound streamed;
        streamed.name = "mus_stream";
        streamed.kind = 100;
        streamed.fileName = "missing.ogg";
        game.AddSound(streamed);  // 3: streamed, no file anywhere
        LoadAndStart();
        // Loading prints to the console, so it is cleared here and each test can compare the
        // console exactly.
        console.Clear();
    }
};

}  // namespace

TEST_F(Playing, PlainSoundsStartOnTheirSource)
{
    Audio_SoundPitch(0, 0.75f);
    // The loop argument works as a flag: 0 plays once and 2 loops just as 1 would. The priority 3
    // reaches the voice as 3.0.
    const int once = Audio_PlaySimpleSound(0, 3, 0);
    const int looped = Audio_PlaySimpleSound(0, 3, 2);
    CAudioVoice* v = Voice(once);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->active);
    EXPECT_FALSE(v->compressed);
    EXPECT_FLOAT_EQ(v->priority, 3.0f);
    EXPECT_EQ(v->listenerMask, 1);
    EXPECT_EQ(SourceInt(v, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(v, AL_BUFFER), Audio_ResolveSound(0)->alBuffer);
    // A plain play is source-relative with a maximum distance of 100000, so it is heard without a
    // position. Its gain is the sound's 0.5 volume and its pitch is the 0.75 set on the sound
    // before the play.
    EXPECT_EQ(SourceInt(v, AL_SOURCE_RELATIVE), 1);
    EXPECT_EQ(SourceInt(v, AL_LOOPING), 0);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), 0.5f);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_PITCH), 0.75f);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_MAX_DISTANCE), 100000.0f);
    EXPECT_EQ(SourceInt(Voice(looped), AL_LOOPING), 1);
    EXPECT_TRUE(Voice(looped)->loop);
    EXPECT_EQ(Console(), "");
}

TEST_F(Playing, NewVoicesStartAtTheSoundsStartPosition)
{
    // Setting the track position on a sound id, not a voice id, sets where later voices start, and
    // reading it back on the sound id returns that value.
    Audio_SetTrackPos(0, 2.5f);
    const int v = Audio_PlaySimpleSound(0, 1, 0);
    EXPECT_NEAR(SourceFloat(Voice(v), AL_SEC_OFFSET), 2.5f, 0.001f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 2.5f) << "a sound id reads the start position";
}

TEST_F(Playing, PositionedAndEmitterPlays)
{
    // Position 10, 20, 30 is followed by reference distance 50, maximum distance 500 and rolloff
    // 2, which go straight onto a world-space (non-relative) source that has no emitter.
    const int at = Audio_PlaySoundAt(0, 10, 20, 30, 50, 500, 2, 0, 1);
    CAudioVoice* v = Voice(at);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(SourceInt(v, AL_SOURCE_RELATIVE), 0);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_REFERENCE_DISTANCE), 50.0f);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_MAX_DISTANCE), 500.0f);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_ROLLOFF_FACTOR), 2.0f);
    EXPECT_EQ(v->emitter, nullptr);

    const int e = Audio_EmitterCreate();
    Audio_EmitterSetPosition(e, 1, 2, 3);
    Audio_EmitterSetGain(e, 0.5);
    Audio_EmitterSetPitch(e, 2);
    Audio_EmitterSetFalloff(e, 7, 70, 0.5);
    Audio_EmitterSetListenerMask(e, 6);
    // The emitter's falloff 7, 70, 0.5 becomes the source's reference distance, maximum distance
    // and rolloff. Its mask 6 replaces the default 1, and its gain multiplies the sound's.
    const int on = Audio_PlaySound(e, 0, 0, 1);
    CAudioVoice* w = Voice(on);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->emitter, g_AudioEmitters[size_t(e)]);
    EXPECT_EQ(w->listenerMask, 6);
    EXPECT_EQ(SourceInt(w, AL_SOURCE_RELATIVE), 0);
    EXPECT_FLOAT_EQ(SourceFloat(w, AL_GAIN), 0.25f) << "sound 0.5 x emitter 0.5";
    EXPECT_FLOAT_EQ(SourceFloat(w, AL_PITCH), 2.0f);
    EXPECT_FLOAT_EQ(SourceFloat(w, AL_REFERENCE_DISTANCE), 7.0f);
    EXPECT_FLOAT_EQ(SourceFloat(w, AL_MAX_DISTANCE), 70.0f);
    EXPECT_FLOAT_EQ(SourceFloat(w, AL_ROLLOFF_FACTOR), 0.5f);
}

// Results differ by path: a missing sound gives 0 from all three calls, an unloaded group gives -1
// from the simple play but 0 from the other two, and a bad emitter gives -1, silently when its
// index lies outside the table.
TEST_F(Playing, FailuresGiveTheirResults)
{
    struct Case {
        const char* what;
        std::function<int()> play;
        int result;
        const char* message;
    };
    const int e = Audio_EmitterCreate();
    const int freed = Audio_EmitterCreate();
    Audio_EmitterFree(freed);
    // freed was the second emitter created, so its message names index 1.
    const Case cases[] = {
        {"no sound", [] { return Audio_PlaySimpleSound(9, 1, 0); }, 0, "Error: no sound exists for soundid 9\n"},
        {"no sound on an emitter", [&] { return Audio_PlaySound(e, 9, 0, 1); }, 0,
         "Error: no sound exists for soundid 9\n"},
        {"no sound at a place", [] { return Audio_PlaySoundAt(-3, 0, 0, 0, 1, 1, 1, 0, 1); }, 0,
         "Error: no sound exists for soundid -3\n"},
        {"group not loaded", [] { return Audio_PlaySimpleSound(1, 1, 0); }, -1,
         "mus_far: Audio Group 1 is not loaded\n"},
        {"group not loaded on an emitter", [&] { return Audio_PlaySound(e, 1, 0, 1); }, 0,
         "mus_far: Audio Group 1 is not loaded\n"},
        {"group not loaded at a place", [] { return Audio_PlaySoundAt(1, 0, 0, 0, 1, 1, 1, 0, 1); }, 0,
         "mus_far: Audio Group 1 is not loaded\n"},
        {"emitter outside the table", [] { return Audio_PlaySound(99, 0, 0, 1); }, -1, ""},
        {"freed emitter", [&] { return Audio_PlaySound(freed, 0, 0, 1); }, -1,
         "Audio_PlaySound Attempting to play sound on inactive emitter 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The console is cleared for each case so that each message is compared on its own.
        console.Clear();
        EXPECT_EQ(c.play(), c.result);
        EXPECT_EQ(Console(), c.message);
    }

    // With the new engine switched off, or with g_NoAudio set, each play gives -1. Both flags are
    // put back before the test ends.
    g_GameOptions.newAudioEngine = false;
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    EXPECT_EQ(Audio_PlaySound(e, 0, 0, 1), -1);
    EXPECT_EQ(Audio_PlaySoundAt(0, 0, 0, 0, 1, 1, 1, 0, 1), -1);
    g_GameOptions.newAudioEngine = true;
    g_NoAudio = true;
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    g_NoAudio = false;
}

// A compressed voice is handed to its streaming thread and counts as playing
// at once; a streamed sound whose file is missing is refused and its voice
// stays free.  (The streaming itself: Ogg_Streaming_test.cpp.)
TEST_F(Playing, OggVoicesGoToTheStreamingThreads)
{
    const int compressed = Audio_PlaySimpleSound(2, 1, 0);
    // Voice ids lie above 400000, apart from the sound ids.
    EXPECT_GT(compressed, 400000);
    ASSERT_NE(Voice(compressed), nullptr);
    EXPECT_TRUE(Voice(compressed)->compressed);
    EXPECT_TRUE(Audio_IsPlaying(compressed));
    EXPECT_TRUE(Audio_Exists(compressed));
    const int streamed = Audio_PlaySimpleSound(3, 1, 0);
    EXPECT_NE(Console().find("COggAudio::PlaySound- could not find audio file for sound missing.ogg\n"),
              std::string::npos)
        << Console();
    EXPECT_NE(streamed, compressed);
    EXPECT_FALSE(Audio_IsPlaying(streamed));
    // The streamed play took a second voice record before it was refused. The record stays and
    // only its active flag shows the refusal.
    ASSERT_EQ(g_AudioVoices.size(), 2u);
    EXPECT_FALSE(g_AudioVoices[1]->active) << "the refused voice is free for the next play";
}

TEST_F(Playing, PauseResumeAndQueries)
{
    const int a = Audio_PlaySimpleSound(0, 1, 1);
    const int b = Audio_PlaySimpleSound(0, 1, 1);
    EXPECT_TRUE(Audio_Exists(a));
    // Audio_IsPlaying and Audio_IsPaused also accept a sound id and look at that sound's voices.
    // Both voices loop, so they are still playing here.
    EXPECT_TRUE(Audio_IsPlaying(0));
    EXPECT_FALSE(Audio_IsPaused(0));

    Audio_PauseSound(a);
    EXPECT_TRUE(Audio_IsPaused(a));
    EXPECT_TRUE(Audio_IsPlaying(a)) << "a paused voice still counts as playing";
    EXPECT_FALSE(Audio_IsPaused(b));
    EXPECT_TRUE(Audio_IsPaused(0)) << "any voice of the sound";
    Audio_ResumeSound(a);
    EXPECT_FALSE(Audio_IsPaused(a));
    EXPECT_EQ(SourceInt(Voice(a), AL_SOURCE_STATE), AL_PLAYING);

    // Pausing by sound id pauses each of its voices. Audio_ResumeAll and Audio_ResumeSound on the
    // sound each undo a pause, however it was made.
    Audio_PauseSound(0);
    EXPECT_TRUE(Audio_IsPaused(a));
    EXPECT_TRUE(Audio_IsPaused(b));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(0));
    Audio_PauseAll();
    EXPECT_TRUE(Audio_IsPaused(b));
    Audio_ResumeSound(0);
    EXPECT_FALSE(Audio_IsPaused(0));

    // Stopping one voice removes only that voice. 400999 was never handed out, so it does not
    // exist.
    Audio_StopSound(a);
    EXPECT_FALSE(Audio_Exists(a));
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_Exists(b));
    Audio_StopAll(false);
    EXPECT_FALSE(Audio_IsPlaying(b));
    EXPECT_FALSE(Audio_Exists(400999));
}
