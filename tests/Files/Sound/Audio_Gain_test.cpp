// Gains and fades, pitch, sound length, track position and the audio tick.

#include <cmath>

#include "Files/State/Run_Globals.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Files/Support/Support_Various.h"
#include "audio_test_support.h"

using namespace AudioEngineTest;

namespace {

// Fixture with two sounds: 0 is uncompressed and 1 is Ogg. The fades here count ticks from the
// global frame timer.
class Gains : public EngineTest {
protected:
    void SetUp() override
    {
        engine.AddSound(game, "snd_hum", Wav(22050));         // 0: one second at 22050 Hz
        engine.AddSound(game, "snd_ogg", Ogg(11025), 102);   // 1: half a second, compressed
        LoadAndStart();
    }
    // g_FrameTiming and g_FrameTimer are process-wide, and FramesPerSecond changes them. They are
    // reset here so later tests count fades at the default rate.
    void TearDown() override
    {
        g_FrameTiming = false;
        GameTimer_Init(&g_FrameTimer, 0);
    }
    // The frame rate the fades count with: the frame timer's.
    void FramesPerSecond(double rate)
    {
        g_FrameTiming = true;
        GameTimer_Init(&g_FrameTimer, rate);
    }
};

}  // namespace

TEST_F(Gains, FadesTakeTicksAtTheFrameRate)
{
    FramesPerSecond(60);
    // A fade lasts the duration divided by the frame timer's frame length: 1000 ms gives 62 steps
    // at 60 fps and 30 at 30 fps. A very short fade still takes one step.
    EXPECT_EQ(Audio_FadeSteps(1000), 62);
    EXPECT_EQ(Audio_FadeSteps(5), 1) << "at least one tick";
    FramesPerSecond(30);
    EXPECT_EQ(Audio_FadeSteps(1000), 30);
    g_FrameTiming = false;  // no room: 30 frames per second
    EXPECT_EQ(Audio_FadeSteps(1000), 30);

    FramesPerSecond(60);
    CAudioSound* s = Audio_ResolveSound(0);
    Audio_SoundGain(0, 0.5f, 1000);
    EXPECT_EQ(s->fadeSteps, 62);
    // Each tick adds (target - current) / steps, here (0.5 - 1.0) / 62, about -0.00806.
    EXPECT_FLOAT_EQ(s->fadeDelta, (0.5f - 1.0f) / 62);
    // After 61 of the 62 steps the gain is still above the target. The last step lands on it
    // within 1e-5 and clears fadeSteps.
    for (int i = 0; i < 61; ++i) Audio_Tick();
    EXPECT_GT(s->gain, 0.5f);
    Audio_Tick();
    EXPECT_NEAR(s->gain, 0.5f, 1e-5);
    EXPECT_EQ(s->fadeSteps, 0);
}

TEST_F(Gains, FadesClampWhileImmediateGainsDoNot)
{
    CAudioSound* s = Audio_ResolveSound(0);
    Audio_SoundGain(0, 0.5f, 0);
    Audio_SoundGain(0, 1.5f, 100);
    for (int i = 0; i < 10; ++i) Audio_Tick();
    // Fading from 0.5 toward 1.5 over 100 ms is capped at 1.0. A direct gain stores 1.5 as given,
    // and a negative direct gain becomes 0.
    EXPECT_FLOAT_EQ(s->gain, 1.0f) << "each fade step clamps to 0 .. 1";
    Audio_SoundGain(0, 1.5f, 0);
    EXPECT_FLOAT_EQ(s->gain, 1.5f);
    Audio_SoundGain(0, -3.0f, 0);
    EXPECT_FLOAT_EQ(s->gain, 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(0), 0.0f);
    // This fixture has only sounds 0 and 1, so 7 reads as gain 0.
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(7), 0.0f);
}

// A gain that is not a finite number (infinite, not a number, or too large
// for a float) is refused: the master gain, a sound, a voice and an emitter
// keep the gain they had, and so does what OpenAL was given.
TEST_F(Gains, GainsThatAreNotFiniteAreRefused)
{
    const int e = Audio_EmitterCreate();
    const int id = Audio_PlaySound(e, 0, 1, 1);
    CAudioVoice* v = Voice(id);
    ASSERT_NE(v, nullptr);
    Audio_SetMasterGain(0, 0.7);
    Audio_SoundGain(0, 0.5f, 0);
    Audio_SoundGain(id, 0.25f, 0);
    Audio_EmitterSetGain(e, 0.5);
    Audio_Tick();
    const float sourceGain = SourceFloat(v, AL_GAIN);
    // The source gain is sound 0.5 x voice 0.25 x emitter 0.5 = 0.0625. The master gain 0.7 goes
    // to the context's listener gain instead.
    ASSERT_FLOAT_EQ(sourceGain, 0.5f * 0.25f * 0.5f);
    // 1e300 is finite as a double but becomes infinity when cast to float, so it is refused as
    // well.
    for (double bad : {double(INFINITY), -double(INFINITY), double(NAN), 1e300}) {
        SCOPED_TRACE(bad);
        Audio_SetMasterGain(0, bad);
        Audio_SoundGain(0, float(bad), 0);
        Audio_SoundGain(id, float(bad), 0);
        // A fade toward a bad value is refused too, so fadeSteps stays 0.
        Audio_SoundGain(0, float(bad), 500);
        Audio_EmitterSetGain(e, bad);
        Audio_Tick();
        EXPECT_NEAR(Audio_GetMasterGain(0), 0.7, 1e-6);
        EXPECT_NEAR(alcGetCurrentContext()->listenerGain, 0.7f, 1e-6);
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(0), 0.5f);
        EXPECT_EQ(Audio_ResolveSound(0)->fadeSteps, 0) << "no fade towards it either";
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(id), 0.25f);
        EXPECT_DOUBLE_EQ(Audio_EmitterGetGain(e), 0.5);
        EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), sourceGain);
    }
}

TEST_F(Gains, VoiceGainsAndTheProductOpenALGets)
{
    Audio_SoundGain(0, 0.5f, 0);
    const int e = Audio_EmitterCreate();
    Audio_EmitterSetGain(e, 0.5);
    const int id = Audio_PlaySound(e, 0, 1, 1);
    CAudioVoice* v = Voice(id);
    ASSERT_NE(v, nullptr);

    // A voice fade with an emitter of gain 0.5: half the faded gain each tick.
    FramesPerSecond(10);  // 100 ms a tick
    // At 10 fps a tick is 100 ms, so 400 ms makes 4 steps of -0.25. The source gets sound 0.5 x
    // voice x emitter 0.5; after the first tick that is 0.5 x 0.75 x 0.5 = 0.1875.
    Audio_SoundGain(id, 0.0f, 400);
    ASSERT_EQ(v->fadeSteps, 4);
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        Audio_Tick();
        EXPECT_FLOAT_EQ(v->gain, expected);
        EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), 0.5f * expected * 0.5f);
    }
    // For a voice id, the query gives the voice's own factor, not the product sent to OpenAL.
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(id), 0.25f) << "the voice's own factor";

    // An immediate gain stops a running fade.
    Audio_SoundGain(id, 0.0f, 0);
    EXPECT_EQ(v->fadeSteps, 0);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), 0.0f);
    // The same gain again with no fade changes nothing, not even the source.
    alSourcef(Audio_VoiceSource(v), AL_GAIN, 0.3f);
    Audio_SoundGain(id, 0.0f, 0);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), 0.3f);

    // A sound's immediate gain reaches every voice of it.
    Audio_SoundGain(id, 1.0f, 0);
    Audio_SoundGain(0, 0.8f, 0);
    EXPECT_FLOAT_EQ(SourceFloat(v, AL_GAIN), 0.8f * 0.5f);
}

TEST_F(Gains, SoftStopsAreSilentAtOnceAndFreeAfterTheNextTick)
{
    const int id = Audio_PlaySimpleSound(0, 1, 1);
    engine.audio.Render(256);
    ASSERT_GT(Peak(), 0.05f);
    CAudioVoice* v = Voice(id);
    // A soft stop silences the voice at once but leaves it active with softStop set. The next tick
    // deactivates it and clears the flag.
    Audio_StopSound(id);
    EXPECT_FLOAT_EQ(Peak(), 0.0f) << "silent at once";
    EXPECT_TRUE(v->active);
    EXPECT_EQ(v->softStop, 1);
    Audio_Tick();
    EXPECT_FALSE(v->active);
    EXPECT_EQ(v->softStop, 0);
    // The same voice object comes back from the pool, which shows it was released.
    EXPECT_EQ(Audio_TakeVoice(0, 1), v);
}

TEST_F(Gains, Pitch)
{
    struct Case {
        float asked, stored;
    };
    // Pitch is clamped to the range 0.0039 to 256. Zero, negative values and NaN all become the
    // lower bound.
    const Case cases[] = {{0.0f, 0.0039f}, {1000.0f, 256.0f}, {-4.0f, 0.0039f}, {NAN, 0.0039f}, {2.0f, 2.0f}};
    for (const Case& c : cases) {
        Audio_SoundPitch(0, c.asked);
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(0), c.stored) << c.asked;
    }
    Audio_SoundPitch(0, 1.0f);
    const int plain = Audio_PlaySimpleSound(0, 1, 1);
    const int e = Audio_EmitterCreate();
    Audio_EmitterSetPitch(e, 2);
    const int onEmitter = Audio_PlaySound(e, 0, 1, 1);
    // Changing the sound's pitch updates voices already playing: the plain voice gets 0.5, and the
    // voice on the pitch-2 emitter gets 2 x 0.5.
    Audio_SoundPitch(0, 0.5f);
    EXPECT_FLOAT_EQ(SourceFloat(Voice(plain), AL_PITCH), 0.5f);
    EXPECT_FLOAT_EQ(SourceFloat(Voice(onEmitter), AL_PITCH), 1.0f) << "emitter 2 x sound 0.5";
    // A pitch given to a voice id goes to its source unscaled. Querying a voice gives its own
    // factor, so the plain voice still reads 1 while the sound is at 0.5. Unknown voices and
    // sounds read 1.
    Audio_SoundPitch(onEmitter, 3.0f);
    EXPECT_FLOAT_EQ(SourceFloat(Voice(onEmitter), AL_PITCH), 3.0f) << "a voice's pitch is set as given";
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(onEmitter), 3.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(plain), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(400999), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(9), 1.0f);
}

TEST_F(Gains, LengthsAreReadOnceAndKept)
{
    // The first query works out the length and caches it in the sound's length field. The Ogg
    // sound's sample rate, 22050, comes from its stream.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 1.0f);
    EXPECT_FLOAT_EQ(Audio_ResolveSound(0)->length, 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), 0.5f) << "an Ogg sound reads its stream";
    EXPECT_EQ(Audio_ResolveSound(1)->sampleRate, 22050);
    const int id = Audio_PlaySimpleSound(0, 1, 0);
    // A voice id gives its sound's length. Unknown sound and voice ids give -1.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(id), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(9), -1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(400999), -1.0f);
}

TEST_F(Gains, TrackPositions)
{
    // A sound id sets where new voices start, only inside the sound.
    Audio_SetTrackPos(0, 0.25f);
    // The start position must lie inside the sound. 1.5 is beyond the one-second length and is
    // ignored, and a negative value becomes 0.
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.25f);
    Audio_SetTrackPos(0, 1.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.25f);
    Audio_SetTrackPos(0, -1.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.0f);

    // A sound whose length cannot be read keeps its start.
    CAudioSound* s = Audio_ResolveSound(0);
    const int32_t buffer = s->alBuffer;
    // Clearing the buffer and marking the length unknown makes the length unreadable. The real
    // buffer is put back afterwards so the engine still owns it.
    s->alBuffer = 0;
    s->length = -1;
    Audio_SetTrackPos(0, 0.5f);
    EXPECT_FLOAT_EQ(s->startPosition, 0.0f);
    s->alBuffer = buffer;

    const int id = Audio_PlaySimpleSound(0, 1, 1);
    // A voice id seeks the playing voice itself; the 1 ms tolerance allows for read-back rounding.
    Audio_SetTrackPos(id, 0.5f);
    EXPECT_NEAR(Audio_GetTrackPos(id), 0.5f, 0.001f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(0), 0.0f) << "the sound's start, not the voice's place";

    console.Clear();
    // Id 200000 is treated as a sound queue: setting prints the error, and reading gives 0, as it
    // does for the unknown voice 400999.
    Audio_SetTrackPos(200000, 1.0f);
    EXPECT_EQ(Console(), "Error: audio_sound_set_track_position not supported on sound queues.\n");
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(200000), 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(400999), 0.0f);
}

TEST_F(Gains, TheTickStampsTheMixerClock)
{
    // The first tick seeds the mixer's last-mix time once. Every later tick only moves the tick
    // time.
    QKOpenAL_SetLastMixTime(0);
    engine.audio.SetNow(5000000);
    Audio_Tick();
    EXPECT_EQ(QKOpenAL_GetLastMixTime(), 5000000);
    EXPECT_EQ(QKOpenAL_GetTickTime(), 5000000);
    engine.audio.SetNow(5016000);
    Audio_Tick();
    EXPECT_EQ(QKOpenAL_GetLastMixTime(), 5000000) << "seeded once";
    EXPECT_EQ(QKOpenAL_GetTickTime(), 5016000);

    // The listener reaches OpenAL on the tick.
    Audio_ListenerSetPosition(0, 3, 4, 5);
    const ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_FLOAT_EQ(context->listenerPosition[0], 0.0f);
    Audio_Tick();
    EXPECT_EQ((std::vector<float>(context->listenerPosition, context->listenerPosition + 3)),
              (std::vector<float>{3, 4, 5}));
    EXPECT_EQ((std::vector<float>(context->listenerAt, context->listenerAt + 3)), (std::vector<float>{0, 0, 1}))
        << "the engine looks along +z";
    // newAudioEngine is global. It is turned off to show the tick does nothing, then turned back
    // on for later tests.
    g_GameOptions.newAudioEngine = false;
    engine.audio.SetNow(6000000);
    Audio_Tick();
    EXPECT_EQ(QKOpenAL_GetTickTime(), 5016000) << "the old audio system has no engine tick";
    g_GameOptions.newAudioEngine = true;
}
