// The Ogg voice manager on the null output: what the streaming threads and
// the sync-group threads decode reaches the mixer sample for sample, voices
// and groups follow their requests, and the threads survive storms of
// requests.  The suites carry "Thread" or "Concurrent" in their names, so
// that the ThreadSanitizer run takes them all.
//
// The output is mono at the sounds' rate, so that one output sample is one
// decoded sample / 32768.  Between rendered blocks the tests let every
// thread finish a loop (Settle), as the 16 ms loop does in a running game
// well within the two queued buffers.

#include <algorithm>
#include <random>
#include <thread>

#include "Files/Graphics/GR_Debug.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"
#include "audio_test_support.h"

using namespace AudioEngineTest;

namespace {

constexpr int kRate = 22050;
constexpr int kMonoBufferFrames = OGG_HALF_BYTES / 2;  // frames in one streaming buffer

// The samples DecompressOgg makes of the bytes.
std::vector<int16_t> Decoded(const std::vector<uint8_t>& ogg)
{
    CAudioSound sound;
    sound.compressedData = ogg.data();
    sound.compressedLength = int32_t(ogg.size());
    const ALuint buffer = DecompressOgg(&sound);
    EXPECT_NE(buffer, 0u);
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    const int16_t* samples = static_cast<const int16_t*>(sound.decodedSamples);
    std::vector<int16_t> pcm(samples, samples + size / 2);
    Audio_FreeSoundBuffer(&sound);
    return pcm;
}

// What the mono output hears of samples [from, from + count) of `pcm`
// (repeated when `looped`), then silence up to `total`.
std::vector<float> Heard(const std::vector<int16_t>& pcm, size_t from, size_t count, size_t total, bool looped = false)
{
    std::vector<float> out(total, 0.0f);
    for (size_t i = 0; i < count && i < total; ++i) {
        const size_t at = looped ? (from + i) % pcm.size() : from + i;
        out[i] = at < pcm.size() ? float(pcm[at]) / 32768.0f : 0.0f;
    }
    return out;
}

// "" when the blocks are equal, else where they first differ.
std::string Differs(const std::vector<float>& got, const std::vector<float>& want)
{
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "sample " + std::to_string(i) + ": " + std::to_string(got[i] * 32768.0f) + " instead of " +
                   std::to_string(want[i] * 32768.0f);
    return "";
}

class OggTest : public ::testing::Test {
protected:
    RunnerTest::ConsoleCapture console;
    Engine engine{{.outputChannels = 1, .outputRate = kRate}};
    gdw::Game game;

    void TearDown() override
    {
        g_OggThreadStartFails = false;
        g_OggAudio.ResumeThreads();
        DebugDisplayFlags = 0;
    }
    void LoadAndStart()
    {
        ASSERT_TRUE(engine.Load(game));
        engine.Start();
        console.Clear();
    }
    int AddOgg(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return engine.AddSound(game, name, bytes, 102);
    }
    const std::string& Console() const { return console.Text(); }
    void Settle() { ASSERT_TRUE(g_OggAudio.Settle()) << "a thread did not come round"; }
    // Renders `frames` frames `block` at a time, letting every thread finish
    // a loop after each block.
    std::vector<float> Render(int frames, int block = 2048)
    {
        std::vector<float> out;
        for (int done = 0; done < frames; done += block) {
            std::vector<float> part = engine.audio.Render(std::min(block, frames - done));
            out.insert(out.end(), part.begin(), part.end());
            Settle();
        }
        return out;
    }
    ALint SourceInt(ALuint source, ALenum parameter)
    {
        ALint value = -12345;
        alGetSourcei(source, parameter, &value);
        return value;
    }
    ALint VoiceInt(int voiceId, ALenum parameter)
    {
        CAudioVoice* voice = Audio_FindVoice(voiceId);
        return voice ? SourceInt(Audio_VoiceSource(voice), parameter) : -12345;
    }
};

class OggStreamingThreads : public OggTest {};
class SyncGroupThreads : public OggTest {};
class OggThreadsConcurrent : public OggTest {};

}  // namespace

// --- Voices on the streaming threads ---------------------------------------------------------------

TEST_F(OggStreamingThreads, ACompressedSoundPlaysItsDecodedSamplesAndEnds)
{
    const std::vector<uint8_t> ogg = Ogg(20000, kRate);
    const int sound = AddOgg("snd_ogg", ogg);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(ogg);
    ASSERT_EQ(pcm.size(), 20000u);
    console.Clear();

    const int voice = Audio_PlaySimpleSound(sound, 1, 0);
    Settle();
    CAudioVoice* v = Audio_FindVoice(voice);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->compressed);
    EXPECT_EQ(VoiceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(VoiceInt(voice, AL_BUFFERS_QUEUED), 2) << "two buffers queued ahead";

    EXPECT_EQ(Differs(Render(24000), Heard(pcm, 0, pcm.size(), 24000)), "");
    EXPECT_TRUE(v->active) << "until the tick notices the channel has stopped";
    Audio_Tick();
    EXPECT_FALSE(v->active) << "free on the next tick";
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_EQ(SourceInt(Audio_VoiceSource(v), AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Console(), "");
}

// The rewind happens inside the fill: a loop whose length is a whole number
// of buffers runs on without a sample missing or repeated.
TEST_F(OggStreamingThreads, ALoopOfWholeBuffersHasNoGap)
{
    const std::vector<uint8_t> ogg = Ogg(2 * kMonoBufferFrames, kRate);
    const int sound = AddOgg("snd_loop", ogg);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(ogg);
    ASSERT_EQ(pcm.size(), size_t(2 * kMonoBufferFrames));

    const int voice = Audio_PlaySimpleSound(sound, 1, 1);
    Settle();
    const int frames = 3 * 2 * kMonoBufferFrames + 500;
    EXPECT_EQ(Differs(Render(frames), Heard(pcm, 0, size_t(frames), size_t(frames), true)), "");
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(voice));
}

TEST_F(OggStreamingThreads, ASoundShorterThanABufferPlaysOnceAndEnds)
{
    const std::vector<uint8_t> ogg = Ogg(3000, kRate);
    const int sound = AddOgg("snd_short", ogg);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(ogg);

    const int voice = Audio_PlaySimpleSound(sound, 1, 0);
    Settle();
    EXPECT_EQ(VoiceInt(voice, AL_BUFFERS_QUEUED), 1) << "the one partial buffer";
    EXPECT_EQ(Differs(Render(7000), Heard(pcm, 0, pcm.size(), 7000)), "");
    CAudioVoice* v = Audio_FindVoice(voice);
    Audio_Tick();
    EXPECT_FALSE(v->active);
}

// Requests the thread has not taken yet: a stop cancels the play, and of a
// stop and a new play on the same source only the new play happens.
TEST_F(OggStreamingThreads, RequestsReplaceThoseNotYetTaken)
{
    const std::vector<uint8_t> high = Ogg(9000, kRate, 1, "--tone 880");
    const std::vector<uint8_t> low = Ogg(9000, kRate, 1, "--tone 220");
    const int a = AddOgg("snd_high", high);
    const int b = AddOgg("snd_low", low);
    LoadAndStart();

    g_OggAudio.SuspendThreads();
    const int cancelled = Audio_PlaySimpleSound(a, 1, 0);
    CAudioVoice* v = Audio_FindVoice(cancelled);
    ASSERT_NE(v, nullptr);
    Audio_StopVoice(v, true);
    g_OggAudio.ResumeThreads();
    Settle();
    EXPECT_EQ(SourceInt(Audio_VoiceSource(v), AL_SOURCE_STATE), AL_INITIAL) << "never started";
    EXPECT_EQ(SourceInt(Audio_VoiceSource(v), AL_BUFFERS_QUEUED), 0);
    EXPECT_TRUE(v->active);
    Audio_Tick();
    EXPECT_FALSE(v->active) << "the cancelled play frees its voice";

    const std::vector<int16_t> pcm = Decoded(low);
    g_OggAudio.SuspendThreads();
    Audio_StopVoice(Audio_FindVoice(Audio_PlaySimpleSound(a, 1, 0)), true);
    const int replaced = Audio_PlaySimpleSound(b, 1, 0);
    EXPECT_EQ(Audio_FindVoice(replaced), v) << "the stopping Ogg voice is taken again";
    g_OggAudio.ResumeThreads();
    Settle();
    EXPECT_EQ(Differs(Render(4000), Heard(pcm, 0, 4000, 4000)), "");
    EXPECT_NE(Console().find("Ogg thread 0 suspended\n"), std::string::npos) << Console();

    // A seek asked for after a stop the thread has not taken yet does not
    // turn the stop into a play: the voice still ends.
    g_OggAudio.SuspendThreads();
    Audio_StopVoice(v, true);
    Audio_SetTrackPos(replaced, 0.1f);
    g_OggAudio.ResumeThreads();
    Settle();
    Audio_Tick();
    EXPECT_FALSE(v->active);
    EXPECT_EQ(SourceInt(Audio_VoiceSource(v), AL_SOURCE_STATE), AL_STOPPED);
}

// A shutdown while the threads are held still ends them.
TEST_F(OggStreamingThreads, AShutdownDoesNotWaitForAResume)
{
    const int sound = AddOgg("snd_ogg", Ogg(9000, kRate));
    LoadAndStart();
    const int voice = Audio_PlaySimpleSound(sound, 1, 1);
    Settle();
    g_OggAudio.SuspendThreads();
    Audio_SetChannelCount(8);  // joins the held threads
    EXPECT_FALSE(Audio_IsPlaying(voice));
    g_OggAudio.ResumeThreads();
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySimpleSound(sound, 1, 1)));
}

// A looping stream that decodes to nothing has nothing to loop: the fill
// gives up after one rewind instead of rewinding for ever, and the voice
// ends.
TEST_F(OggStreamingThreads, AnEmptyLoopingStreamEnds)
{
    const int sound = AddOgg("snd_empty", Ogg(0, kRate));
    LoadAndStart();
    const int voice = Audio_PlaySimpleSound(sound, 1, 1);
    Settle();
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_EQ(Console(), "");
}

TEST_F(OggStreamingThreads, ASeekOnAPausedVoiceRefillsAndStaysPaused)
{
    const std::vector<uint8_t> ogg = Ogg(3 * kRate, kRate);
    const int sound = AddOgg("snd_long", ogg);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(ogg);

    const int voice = Audio_PlaySimpleSound(sound, 1, 1);
    Settle();
    Render(1000);
    Audio_PauseSound(voice);
    EXPECT_EQ(VoiceInt(voice, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_TRUE(Audio_IsPaused(voice));
    Audio_SetTrackPos(voice, 1.0f);
    Settle();
    EXPECT_EQ(VoiceInt(voice, AL_SOURCE_STATE), AL_PAUSED) << "refilled and still paused";
    EXPECT_EQ(VoiceInt(voice, AL_BUFFERS_QUEUED), 2);
    EXPECT_NEAR(Audio_GetTrackPos(voice), 1.0f, 1e-4f);
    EXPECT_EQ(Differs(Render(500), std::vector<float>(500, 0.0f)), "") << "nothing heard while paused";

    Audio_ResumeSound(voice);
    EXPECT_EQ(Differs(Render(3000), Heard(pcm, kRate, 3000, 3000)), "") << "on from one second in";
}

// A pause asked for before the thread took the play holds the voice paused
// once it starts.
TEST_F(OggStreamingThreads, APauseBeforeThePlayIsTakenHoldsIt)
{
    const int sound = AddOgg("snd_ogg", Ogg(9000, kRate));
    LoadAndStart();
    g_OggAudio.SuspendThreads();
    const int voice = Audio_PlaySimpleSound(sound, 1, 0);
    Audio_PauseSound(voice);
    g_OggAudio.ResumeThreads();
    Settle();
    EXPECT_EQ(VoiceInt(voice, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_TRUE(Audio_IsPaused(voice));
    Audio_ResumeSound(voice);
    EXPECT_EQ(VoiceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(OggStreamingThreads, ALoopingVoiceReportsItsPlaceInThePass)
{
    const int sound = AddOgg("snd_four", Ogg(4 * kRate, kRate));
    LoadAndStart();
    const int voice = Audio_PlaySimpleSound(sound, 1, 1);
    Settle();
    Render(kRate * 11 / 2, 4096);  // 5.5 seconds: 1.5 into the second pass
    EXPECT_NEAR(Audio_GetTrackPos(voice), 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(sound), 4.0f);
}

// With a source count that is not a multiple of four, the highest sources
// have no channel: an Ogg play there is refused and its voice stays free,
// while a plain sound plays on them as on any other.
TEST_F(OggStreamingThreads, SourcesPastTheChannelTotalGetNoOggVoice)
{
    const int ogg = AddOgg("snd_ogg", Ogg(9000, kRate));
    const int wav = engine.AddSound(game, "snd_wav", Wav(9000, kRate));
    LoadAndStart();
    Audio_SetChannelCount(5);
    ASSERT_EQ(g_AudioSourceCount, 6);
    EXPECT_EQ(g_OggAudio.ChannelTotal(), 4);

    std::vector<int> voices;
    for (int i = 0; i < 5; ++i) voices.push_back(Audio_PlaySimpleSound(ogg, 1, 1));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Audio_IsPlaying(voices[size_t(i)])) << i;
    EXPECT_FALSE(Audio_IsPlaying(voices[4]));
    ASSERT_EQ(g_AudioVoices.size(), 5u);
    EXPECT_FALSE(g_AudioVoices[4]->active);
    EXPECT_EQ(g_OggAudio.FindChannel(4, -1), nullptr);
    EXPECT_EQ(g_OggAudio.FindChannel(5, -1), nullptr);
    Settle();
    EXPECT_EQ(SourceInt(g_AudioSources[4], AL_SOURCE_STATE), AL_INITIAL) << "no thread reached source 4";

    const int plain = Audio_PlaySimpleSound(wav, 1, 0);
    EXPECT_EQ(Audio_FindVoice(plain), g_AudioVoices[4]);
    EXPECT_EQ(VoiceInt(plain, AL_SOURCE_STATE), AL_PLAYING);
}

// A thread the system refuses leaves its play refused (the voice stays free);
// the next request tries to start it again.
TEST_F(OggStreamingThreads, AThreadThatCannotStartRefusesItsPlays)
{
    const int sound = AddOgg("snd_ogg", Ogg(9000, kRate));
    LoadAndStart();
    g_OggThreadStartFails = true;
    const int refused = Audio_PlaySimpleSound(sound, 1, 0);
    EXPECT_EQ(Console(), "Error 11 creating ogg thread\n");
    EXPECT_FALSE(Audio_IsPlaying(refused));
    EXPECT_FALSE(g_OggAudio.StreamingThread(0)->started);

    g_OggThreadStartFails = false;
    const int played = Audio_PlaySimpleSound(sound, 1, 0);
    EXPECT_TRUE(Audio_IsPlaying(played));
    EXPECT_TRUE(g_OggAudio.StreamingThread(0)->started);
    Settle();
    EXPECT_EQ(VoiceInt(played, AL_SOURCE_STATE), AL_PLAYING);
}

// Decoder failures are collected by the thread and printed by the next tick
// after the thread's number; the voice ends.
TEST_F(OggStreamingThreads, ThreadMessagesArePrintedByTheTick)
{
    LoadAndStart();
    RunnerTest::TempArea area;
    RunnerTest::GameInArea inArea(area);
    area.Write("bundle/broken.ogg", std::string("this is not an Ogg stream at all"));
    const int stream = Audio_CreateStream("broken.ogg");
    ASSERT_EQ(stream, 300000);
    const int voice = Audio_PlaySimpleSound(stream, 1, 0);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    Settle();
    console.Clear();
    Audio_Tick();
    EXPECT_EQ(Console(), "(0): ov_open error -132\n");
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

// A chain whose second link is stereo plays its mono first link and ends
// there, and its thread says why on the next tick; the stereo link is
// never played as mono samples.
TEST_F(OggStreamingThreads, AChainPlaysUpToALinkOfAnotherFormat)
{
    const std::vector<uint8_t> first = Ogg(3000, kRate, 1, "--serial 1");
    std::vector<uint8_t> chain = first;
    const std::vector<uint8_t> second = Ogg(6000, kRate, 2, "--serial 2");
    chain.insert(chain.end(), second.begin(), second.end());
    const int sound = AddOgg("snd_chain", chain);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(first);
    console.Clear();

    const int voice = Audio_PlaySimpleSound(sound, 1, 0);
    Settle();
    EXPECT_EQ(Differs(Render(12000), Heard(pcm, 0, pcm.size(), 12000)), "");
    Audio_Tick();
    EXPECT_NE(Console().find("): Ogg sound snd_chain.ogg: link 2 has 2 channels at 22050 Hz, unlike link 1; only the "
                             "links before it are played\n"),
              std::string::npos)
        << Console();
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

// A stream given up while it plays is stopped at once and freed by the tick
// after its channel has let go of it.
TEST_F(OggStreamingThreads, AGivenUpStreamIsFreedOnceItsChannelStops)
{
    LoadAndStart();
    RunnerTest::TempArea area;
    RunnerTest::GameInArea inArea(area);
    const std::vector<uint8_t> saved = Ogg(9000, kRate, 1, "--tone 300");
    area.Write("bundle/music.ogg", Ogg(9000, kRate, 1, "--tone 900"));
    area.Write(area.SavePath("music.ogg").substr(area.root.size() + 1), saved);
    const int stream = Audio_CreateStream("music.ogg");
    const int voice = Audio_PlaySimpleSound(stream, 1, 1);
    Settle();
    EXPECT_EQ(Differs(Render(3000), Heard(Decoded(saved), 0, 3000, 3000)), "") << "the save-area file plays";

    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    ASSERT_EQ(g_AudioStreams.size(), 1u);
    EXPECT_NE(g_AudioStreams[0], nullptr) << "kept while its channel may read it";
    Settle();
    Audio_Tick();
    EXPECT_EQ(g_AudioStreams[0], nullptr);
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

// --- Sync groups ---------------------------------------------------------------------------------------

TEST_F(SyncGroupThreads, AGroupTakesOneSoundPerSlot)
{
    const int sound = AddOgg("snd_ogg", Ogg(3000, kRate));
    LoadAndStart();
    ASSERT_EQ(g_AudioSourceCount, 128);
    const int group = Audio_CreateSyncGroup(false);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(group, sound), i);
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(Audio_PlayInSyncGroup(group, sound), 32);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, sound), 33);
    EXPECT_EQ(Console(), "Too many sounds added to sync group, not adding this one.\n"
                         "Too many sounds added to sync group, not adding this one.\n");

    const int empty = Audio_CreateSyncGroup(true);
    EXPECT_EQ(empty, 1);
    Audio_StartSyncGroup(empty);
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(empty)) << "nothing to start";
    Audio_DestroySyncGroup(empty);
    EXPECT_EQ(Audio_CreateSyncGroup(true), 1) << "the emptied slot is taken again";
}

// Tracks follow the group clock: a track shorter than the clock starts over
// from its beginning at the buffer after it ended (the rest of that buffer
// is silent for it), while the long track goes on; a stop and a new start
// begin every track at frame 0 again.
TEST_F(SyncGroupThreads, TracksPlayOnTheGroupClock)
{
    const std::vector<uint8_t> shortTrack = Ogg(3000, kRate);
    const int quiet = AddOgg("mus_quiet", Ogg(60000, kRate, 1, "--amplitude 0"));
    const int tune = AddOgg("mus_tune", shortTrack);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(shortTrack);
    ASSERT_EQ(pcm.size(), 3000u);

    const int group = Audio_CreateSyncGroup(false);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, quiet), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, tune), 1);
    Audio_StartSyncGroup(group);
    EXPECT_TRUE(Audio_IsSyncGroupPlaying(group));
    Settle();
    const float buffered = 2.0f * kMonoBufferFrames / kRate;
    EXPECT_FLOAT_EQ(Audio_GetSyncGroupTrackPos(group), buffered) << "two buffers queued, none played";

    // The first buffer loops the short track through; each later one starts
    // it where the clock lies within it.
    std::vector<float> want;
    for (int k = 0; k < 4; ++k) {
        const size_t start = size_t(k) * kMonoBufferFrames % pcm.size();
        const std::vector<float> part = k == 0 ? Heard(pcm, 0, kMonoBufferFrames, kMonoBufferFrames, true)
                                               : Heard(pcm, start, pcm.size() - start, kMonoBufferFrames);
        want.insert(want.end(), part.begin(), part.end());
    }
    const std::vector<float> first = Render(1000, 1000);
    EXPECT_NEAR(Audio_GetSyncGroupTrackPos(group), buffered + 1000.0f / kRate, 1e-6f);
    std::vector<float> heard = first;
    const std::vector<float> rest = Render(4 * kMonoBufferFrames - 1000);
    heard.insert(heard.end(), rest.begin(), rest.end());
    EXPECT_EQ(Differs(heard, want), "");

    Audio_StartSyncGroup(group);
    Settle();
    console.Clear();
    Audio_Tick();
    EXPECT_EQ(Console(), "(0): OggSyncThread already playing, ignoring new play request\n");

    Audio_StopSyncGroup(group);
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(group));
    Settle();
    Audio_StartSyncGroup(group);
    Settle();
    EXPECT_EQ(Differs(Render(kMonoBufferFrames), std::vector<float>(want.begin(), want.begin() + kMonoBufferFrames)),
              "")
        << "a new start begins at frame 0";
}

// A track's gain change is spread over the next buffer mixed, so that it
// does not click; the buffer after it has the new gain throughout.
TEST_F(SyncGroupThreads, GainChangesRampOverABuffer)
{
    const std::vector<uint8_t> ogg = Ogg(10 * kMonoBufferFrames, kRate);
    const int tune = AddOgg("mus_tune", ogg);
    LoadAndStart();
    const std::vector<int16_t> pcm = Decoded(ogg);
    const int group = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(group, tune);
    Audio_StartSyncGroup(group);
    Settle();
    Audio_SoundGain(tune, 0.5f, 0);
    Audio_Tick();  // hands the new gain to the group
    Settle();
    const std::vector<float> heard = Render(4 * kMonoBufferFrames);
    // Buffers 0 and 1 were mixed before the change; buffer 2 ramps from 1 to
    // 0.5; buffer 3 is at 0.5.
    for (int i = 0; i < kMonoBufferFrames; i += 97) {
        const float ramped = float(pcm[size_t(2 * kMonoBufferFrames + i)]) *
                             (1.0f - 0.5f * float(i) / float(kMonoBufferFrames));
        EXPECT_NEAR(heard[size_t(2 * kMonoBufferFrames + i)] * 32768.0f, ramped, 1.0f) << i;
        EXPECT_NEAR(heard[size_t(3 * kMonoBufferFrames + i)] * 32768.0f,
                    float(pcm[size_t(3 * kMonoBufferFrames + i)]) * 0.5f, 1.0f)
            << i;
        EXPECT_EQ(heard[size_t(i)] * 32768.0f, float(pcm[size_t(i)])) << i;
    }
}

// A track keeps decoding from its sound until its group is destroyed: a
// stream given up meanwhile is freed only after that.
TEST_F(SyncGroupThreads, AGroupKeepsItsStreamsUntilItIsDestroyed)
{
    LoadAndStart();
    RunnerTest::TempArea area;
    RunnerTest::GameInArea inArea(area);
    area.Write("bundle/layer.ogg", Ogg(30000, kRate));
    const int stream = Audio_CreateStream("layer.ogg");
    const int group = Audio_CreateSyncGroup(true);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, stream), 0);
    Audio_StartSyncGroup(group);
    Settle();
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    Render(3 * kMonoBufferFrames);
    Audio_Tick();
    ASSERT_EQ(g_AudioStreams.size(), 1u);
    EXPECT_NE(g_AudioStreams[0], nullptr) << "the group still plays it";
    Audio_DestroySyncGroup(group);
    Audio_Tick();
    EXPECT_EQ(g_AudioStreams[0], nullptr);
}

// The requests and queries of a group whose thread could not start, and of
// ids that name no group, touch nothing.
TEST_F(SyncGroupThreads, AGroupWithoutItsThreadAndIdsOfNoGroup)
{
    const int sound = AddOgg("snd_ogg", Ogg(3000, kRate));
    LoadAndStart();
    g_OggThreadStartFails = true;
    const int group = Audio_CreateSyncGroup(false);
    EXPECT_EQ(group, 0) << "the record keeps its slot";
    EXPECT_EQ(Console(), "Error 11 creating ogg thread\n");
    g_OggThreadStartFails = false;
    EXPECT_EQ(Audio_PlayInSyncGroup(group, sound), 0);
    EXPECT_EQ(g_OggAudio.SyncGroup(group)->soundCount, 0) << "nothing added";
    Audio_StartSyncGroup(group);
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(group));
    EXPECT_FLOAT_EQ(Audio_GetSyncGroupTrackPos(group), -1.0f);
    Audio_PauseSyncGroup(group);
    Audio_ResumeSyncGroup(group);
    Audio_StopSyncGroup(group);

    std::vector<GRDebugCall> drawn;
    GR_Debug_SetCallLog(&drawn);
    Audio_SetSyncGroupDebug(group);
    Audio_DrawSyncDebug();
    GR_Debug_SetCallLog(nullptr);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Audio Sync Count 1");

    for (int bad : {-1, -7, 1, 250}) {
        EXPECT_EQ(Audio_PlayInSyncGroup(bad, sound), 0) << bad;
        Audio_StartSyncGroup(bad);
        Audio_StopSyncGroup(bad);
        Audio_DestroySyncGroup(bad);
        EXPECT_FLOAT_EQ(Audio_GetSyncGroupTrackPos(bad), -1.0f) << bad;
        EXPECT_FALSE(Audio_IsSyncGroupPlaying(bad));
    }
    EXPECT_TRUE(g_AudioVoices.empty()) << "no voice request on any source";
    for (int t = 0; t < 4; ++t) EXPECT_FALSE(g_OggAudio.StreamingThread(t)->started) << t;
    Audio_DestroySyncGroup(group);
    EXPECT_EQ(g_OggAudio.SyncGroup(group), nullptr);
}

TEST_F(SyncGroupThreads, TheDebugOverlayShowsTheGroup)
{
    const int tune = AddOgg("mus_tune", Ogg(30000, kRate));
    LoadAndStart();
    const int group = Audio_CreateSyncGroup(true);
    Audio_PlayInSyncGroup(group, tune);
    Audio_StartSyncGroup(group);
    Settle();
    Audio_SetDebug(true);
    Audio_SetSyncGroupDebug(group);
    EXPECT_EQ(DebugDisplayFlags, 32);

    std::vector<GRDebugCall> drawn;
    GR_Debug_SetCallLog(&drawn);
    Audio_DrawSyncDebug();
    GR_Debug_SetCallLog(nullptr);
    const float L = GR_Debug_LineHeight();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0].text, "Audio Sync Count 1 Debug 0, 1 channels, 0 fails");
    EXPECT_EQ(drawn[0].outlineColour, 0xff000000u);
    EXPECT_EQ(drawn[1].kind, GRDebugCall::kRect);
    EXPECT_EQ(drawn[1].x, 10.0f);
    EXPECT_EQ(drawn[1].y, 100 + 2 * L);
    EXPECT_EQ(drawn[2].kind, GRDebugCall::kRect) << "the play mark at the source's offset 0";
    EXPECT_EQ(drawn[2].x, 10.0f);
    EXPECT_EQ(drawn[2].width, 1.0f);
    EXPECT_EQ(drawn[3].x, 115.0f) << "the second queued buffer";
    EXPECT_EQ(drawn[4].text, "2 buffers queued");
    EXPECT_EQ(drawn[5].text, "Channel 0 : mus_tune.ogg : 30000 bytes 1 channels 22050 hz synclen 30000 (16384)");
    EXPECT_EQ(drawn[5].y, 100 + 4 * L);
    EXPECT_EQ(drawn[5].colour, 0xff00ff00u) << "playing and audible";

    drawn.clear();
    Audio_SetSyncGroupDebug(-1);
    EXPECT_EQ(DebugDisplayFlags, 0);
    GR_Debug_SetCallLog(&drawn);
    Audio_DrawSyncDebug();
    GR_Debug_SetCallLog(nullptr);
    EXPECT_TRUE(drawn.empty());
}

// --- Storms ------------------------------------------------------------------------------------------

// Plays, stops, seeks, pauses and group requests in random order while a
// second thread mixes as the output device's thread does, with a change of
// the source count half-way (which joins the threads under way).  Every
// voice must end and nothing may be reported.
TEST_F(OggThreadsConcurrent, PlayStopAndSeekStorms)
{
    const int sounds[] = {AddOgg("snd_short", Ogg(3000, kRate)), AddOgg("snd_mid", Ogg(20000, kRate)),
                          AddOgg("snd_long", Ogg(40000, kRate, 2))};
    LoadAndStart();
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        while (!done.load()) {
            engine.audio.Render(256);
            std::this_thread::yield();
        }
    });

    std::mt19937 random(39);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<int> voices;
    int group = Audio_CreateSyncGroup(true);
    for (int sound : sounds) Audio_PlayInSyncGroup(group, sound);
    for (int step = 0; step < 800; ++step) {
        const int voice = voices.empty() ? -1 : voices[size_t(pick(int(voices.size())))];
        switch (pick(10)) {
        case 0:
        case 1: voices.push_back(Audio_PlaySimpleSound(sounds[pick(3)], 1, pick(2))); break;
        case 2: Audio_StopSound(voice); break;
        case 3: Audio_StopVoice(Audio_FindVoice(voice), true); break;
        case 4: Audio_SetTrackPos(voice, float(pick(2000)) / 1000.0f); break;
        case 5: Audio_PauseSound(voice); break;
        case 6: Audio_ResumeSound(voice); break;
        case 7: Audio_SoundGain(sounds[pick(3)], float(pick(3)) / 2.0f, 0); break;
        case 8: {
            void (*ops[])(int) = {Audio_StartSyncGroup, Audio_StopSyncGroup, Audio_PauseSyncGroup,
                                  Audio_ResumeSyncGroup};
            ops[pick(4)](group);
            break;
        }
        default:
            if (pick(8) == 0) {
                Audio_DestroySyncGroup(group);
                group = Audio_CreateSyncGroup(pick(2) == 1);
                for (int sound : sounds) Audio_PlayInSyncGroup(group, sound);
                Audio_StartSyncGroup(group);
            }
            break;
        }
        if (step % 4 == 0) Audio_Tick();
        if (step % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (step == 400) Audio_SetChannelCount(10);
    }
    done = true;
    mixer.join();

    Audio_StopAll(true);
    Audio_StopSyncGroup(group);
    for (int i = 0; i < 3; ++i) {
        Settle();
        Audio_Tick();
    }
    for (const CAudioVoice* v : g_AudioVoices) EXPECT_FALSE(v->active) << v->sourceIndex;
    EXPECT_EQ(Console().find("error"), std::string::npos) << Console();
    EXPECT_EQ(Console().find("Error"), std::string::npos) << Console();
}
