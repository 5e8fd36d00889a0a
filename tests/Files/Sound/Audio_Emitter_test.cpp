// The listener, emitters, falloff and listener masks.

#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Files/Support/DS_Map.h"
#include "audio_test_support.h"

using namespace AudioEngineTest;

namespace {

// Fixture with one sound, "snd_hum", as sound 0. The engine is started after the sound is added,
// and the console is cleared so each test sees only its own output.
class Emitters : public EngineTest {
protected:
    void SetUp() override
    {
        gdw::Sound s;
        s.name = "snd_hum";
        s.audioIndex = game.AddAudio(0, Wav(22050));
        game.AddSound(s);
        LoadAndStart();
        console.Clear();
    }
};

// Returns the real value stored under key in ds_map map, or -12345.0 when the key is absent, so a
// missing key fails the comparison instead of dereferencing null.
double MapReal(int map, const char* key)
{
    const CDS_MapNode* node = DsMap_Get(map)->FindText(key);
    return node ? node->m_value.val : -12345.0;
}

}  // namespace

TEST_F(Emitters, TheTableGrowsByEightAndFreedEmittersKeepTheirSettings)
{
    // Emitter ids are handed out from 0 upward, and the table starts with eight slots.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Audio_EmitterCreate(), i);
    EXPECT_EQ(g_AudioEmitters.size(), 8u);
    // The ninth create finds no free slot, so the table doubles from 8 to 16 slots and the new
    // emitter takes id 8.
    EXPECT_EQ(Audio_EmitterCreate(), 8) << "the ninth";
    EXPECT_EQ(g_AudioEmitters.size(), 16u);
    EXPECT_EQ(g_AudioEmitters[9], nullptr) << "new slots stay empty until reached";

    Audio_EmitterSetPosition(3, 1, 2, 3);
    Audio_EmitterSetVelocity(3, 4, 5, 6);
    Audio_EmitterSetFalloff(3, 10, 20, 3);
    Audio_EmitterSetGain(3, 0.25);
    Audio_EmitterSetPitch(3, 1.5);
    Audio_EmitterSetListenerMask(3, 5);
    // Emitter 3 is freed with every setting changed, so the next create can show which of those
    // settings survive in the reused slot.
    Audio_EmitterFree(3);
    EXPECT_FALSE(Audio_EmitterExists(3));
    // The default mask is changed between the free and the create. The reused slot keeps its old
    // mask 5, while slot 9, made for the first time, takes 9.
    Audio_SetListenerMask(9);
    EXPECT_EQ(Audio_EmitterCreate(), 3) << "the first free emitter";
    float x, y, z, vx, vy, vz;
    Audio_EmitterGetPosition(3, &x, &y, &z);
    Audio_EmitterGetVelocity(3, &vx, &vy, &vz);
    EXPECT_EQ((std::vector<float>{x, y, z, vx, vy, vz}), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_DOUBLE_EQ(Audio_EmitterGetGain(3), 0.25);
    EXPECT_DOUBLE_EQ(Audio_EmitterGetPitch(3), 1.5);
    EXPECT_EQ(Audio_EmitterGetListenerMask(3), 5);
    EXPECT_FLOAT_EQ(g_AudioEmitters[3]->falloffMax, 20.0f);

    // Slot 9 has never held an emitter, so it gets the defaults: reference distance 100, maximum
    // 100000, factor 1, and the current default listener mask.
    EXPECT_EQ(Audio_EmitterCreate(), 9);
    const CAudioEmitter* fresh = g_AudioEmitters[9];
    EXPECT_EQ(fresh->listenerMask, 9) << "the default mask when it was made";
    EXPECT_FLOAT_EQ(fresh->falloffRef, 100.0f);
    EXPECT_FLOAT_EQ(fresh->falloffMax, 100000.0f);
    EXPECT_FLOAT_EQ(fresh->falloffFactor, 1.0f);

    // Bad ids give the results for none.
    for (int bad : {-1, 10, 99}) {
        // -1 is negative, 10 lies inside the 16-slot table but was never created, and 99 lies past
        // the table. All three read as position 0, gain 0, pitch 1 and mask 1.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Audio_EmitterExists(bad));
        Audio_EmitterGetPosition(bad, &x, &y, &z);
        EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0, 0, 0}));
        EXPECT_DOUBLE_EQ(Audio_EmitterGetGain(bad), 0.0);
        EXPECT_DOUBLE_EQ(Audio_EmitterGetPitch(bad), 1.0);
        EXPECT_EQ(Audio_EmitterGetListenerMask(bad), 1);
    }
}

// Pitch and falloff reach a playing voice's source at once, but the emitter gain waits for
// Audio_Tick.
TEST_F(Emitters, GainPitchAndFalloffReachTheirVoices)
{
    const int e = Audio_EmitterCreate();
    Audio_SoundPitch(0, 0.5f);
    const int v = Audio_PlaySound(e, 0, 1, 1);
    CAudioVoice* voice = Voice(v);
    ASSERT_NE(voice, nullptr);

    Audio_EmitterSetPitch(e, 2);
    // The source pitch is the emitter pitch times the sound pitch, 2 x 0.5 = 1.0, and it is
    // written without waiting for a tick.
    EXPECT_FLOAT_EQ(SourceFloat(voice, AL_PITCH), 1.0f) << "emitter 2 x sound 0.5";
    Audio_EmitterSetPitch(e, -1);
    EXPECT_DOUBLE_EQ(Audio_EmitterGetPitch(e), 2.0);

    Audio_EmitterSetGain(e, -1);
    // A negative pitch above and a negative gain here are both dropped, so the emitter keeps its
    // earlier value.
    EXPECT_DOUBLE_EQ(Audio_EmitterGetGain(e), 1.0) << "a negative gain is ignored";
    Audio_EmitterSetGain(e, 0.5);
    EXPECT_FLOAT_EQ(SourceFloat(voice, AL_GAIN), 1.0f) << "the source gets it on the next tick";
    Audio_Tick();
    EXPECT_FLOAT_EQ(SourceFloat(voice, AL_GAIN), 0.5f);

    // Reference distance, maximum distance and rolloff factor are copied to the voice's source
    // straight away.
    Audio_EmitterSetFalloff(e, 5, 50, 4);
    EXPECT_FLOAT_EQ(SourceFloat(voice, AL_REFERENCE_DISTANCE), 5.0f);
    EXPECT_FLOAT_EQ(SourceFloat(voice, AL_MAX_DISTANCE), 50.0f);
    EXPECT_FLOAT_EQ(SourceFloat(voice, AL_ROLLOFF_FACTOR), 4.0f);
}

// The tick moves every voice of an emitter with it and drops finished ones.
TEST_F(Emitters, TheTickMovesVoicesAndDropsFinishedOnes)
{
    const int e = Audio_EmitterCreate();
    const int looped = Audio_PlaySound(e, 0, 1, 1);
    const int once = Audio_PlaySound(e, 0, 0, 1);
    Audio_EmitterSetPosition(e, 7, 8, 9);
    Audio_EmitterSetVelocity(e, 1, 0, 0);
    Audio_Tick();
    CAudioVoice* voice = Voice(looped);
    // Looks up the voice's source in the current QKOpenAL context to read back the position and
    // velocity that the tick wrote.
    const ALsource* source = QKOpenAL_FindSource(alcGetCurrentContext(), Audio_VoiceSource(voice));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ((std::vector<float>(source->position, source->position + 3)), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ((std::vector<float>(source->velocity, source->velocity + 3)), (std::vector<float>{1, 0, 0}));
    CAudioEmitter* emitter = g_AudioEmitters[size_t(e)];
    // The emitter lists its voices in play order: the looped one first, the one-shot second.
    ASSERT_EQ(emitter->voices.size(), 2u);

    Audio_StopVoice(Voice(once), true);  // finished: its source stopped
    // The tick sees the stopped source and empties that voice's slot. The other voice stays at
    // index 0, so entries do not shift.
    Audio_Tick();
    EXPECT_EQ(emitter->voices[0], voice);
    EXPECT_EQ(emitter->voices[1], nullptr);
    const int replay = Audio_PlaySound(e, 0, 0, 1);
    EXPECT_EQ(emitter->voices[1], Voice(replay)) << "the emptied slot is reused";

    // Freeing the emitter soft-stops its voices; they keep it until they end.
    Audio_EmitterFree(e);
    EXPECT_EQ(voice->softStop, 1);
    EXPECT_EQ(voice->emitter, emitter);
    // The freed id no longer plays anything and gives -1.
    EXPECT_EQ(Audio_PlaySound(e, 0, 0, 1), -1);
}

// The mix peak is measured before and after a gain change. Halving the emitter gain halves the
// peak to within 1%, but only after the following tick.
TEST_F(Emitters, EmitterGainHalvesTheMixFromTheNextTick)
{
    const int e = Audio_EmitterCreate();
    Audio_EmitterSetPosition(e, 0, 0, 0);
    Audio_PlaySound(e, 0, 1, 1);
    engine.audio.Render(256);  // the voice starts
    Audio_Tick();
    const float full = Peak();
    ASSERT_GT(full, 0.05f);
    Audio_EmitterSetGain(e, 0.5);
    EXPECT_FLOAT_EQ(Peak(), full) << "not before the tick";
    Audio_Tick();
    EXPECT_NEAR(Peak(), full / 2, full * 0.01f);
}

// Only listener 0 exists. Writes to listener 1 are ignored, and its queries give -1 or a gain of
// 0.
TEST_F(Emitters, TheListener)
{
    Audio_ListenerSetPosition(0, 1, 2, 3);
    Audio_ListenerSetVelocity(0, 4, 5, 6);
    Audio_ListenerSetOrientation(0, 0, 0, -1, 0, -1, 0);
    // This write to listener 1 leaves listener 0 unchanged; the twelve values below are all
    // listener 0's.
    Audio_ListenerSetPosition(1, 9, 9, 9);
    const int data = Audio_ListenerGetData(0);
    ASSERT_GE(data, 0);
    const char* keys[] = {"x", "y", "z", "vx", "vy", "vz", "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    const double expected[] = {1, 2, 3, 4, 5, 6, 0, 0, -1, 0, -1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(MapReal(data, keys[i]), expected[i]) << keys[i];
    // The caller owns the returned map and must destroy it.
    DsMap_Destroy(data);
    EXPECT_EQ(Audio_ListenerGetData(1), -1);
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    const int info = Audio_GetListenerInfo(0);
    EXPECT_DOUBLE_EQ(MapReal(info, "mask"), 1);
    EXPECT_DOUBLE_EQ(MapReal(info, "index"), 0);
    EXPECT_STREQ(DsMap_Get(info)->FindText("name")->m_value.pRefString->m_pString, "default");
    DsMap_Destroy(info);
    EXPECT_EQ(Audio_GetListenerCount(), 1);

    // A negative master gain is clamped to 0 rather than refused.
    Audio_SetMasterGain(0, -2);
    EXPECT_DOUBLE_EQ(Audio_GetMasterGain(0), 0.0);
    Audio_SetMasterGain(0, 0.7);
    EXPECT_NEAR(Audio_GetMasterGain(0), 0.7, 1e-6);
    // Setting a missing listener leaves listener 0's 0.7 untouched, and reading it back gives 0.
    Audio_SetMasterGain(1, 0.1);
    EXPECT_NEAR(Audio_GetMasterGain(0), 0.7, 1e-6);
    EXPECT_DOUBLE_EQ(Audio_GetMasterGain(1), 0.0);

    Audio_SetFalloffModel(7);
    EXPECT_EQ(Console(), "Attempting to set audio falloff to unknown model\n");
    console.Clear();
    // Models 0 through 6 are accepted without a console message; 7 is the first value rejected.
    for (int model = 0; model <= 6; ++model) Audio_SetFalloffModel(model);
    EXPECT_EQ(Console(), "");
}

// A voice takes the default listener mask that is current when it starts. Changing the default
// later leaves existing voices as they are, but a voice's own mask can still be set.
TEST_F(Emitters, ListenerMasks)
{
    EXPECT_EQ(Audio_GetListenerMask(), 1);
    const int before = Audio_PlaySimpleSound(0, 1, 1);
    Audio_SetListenerMask(4);
    const int after = Audio_PlaySimpleSound(0, 1, 1);
    EXPECT_EQ(Audio_GetVoiceListenerMask(before), 1);
    EXPECT_EQ(Audio_GetVoiceListenerMask(after), 4);
    Audio_SetVoiceListenerMask(before, 2);
    EXPECT_EQ(Audio_GetVoiceListenerMask(before), 2);
    // Id 0 names a sound, not a voice, so the default mask 1 comes back. An unknown voice id gives
    // 1 as well.
    EXPECT_EQ(Audio_GetVoiceListenerMask(0), 1) << "a sound id";
    EXPECT_EQ(Audio_GetVoiceListenerMask(400999), 1) << "no such voice";
}
