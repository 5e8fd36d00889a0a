// Buffer sounds over binary buffers, play queues with their asynchronous
// event 74, and recording with its event 73, on the null audio platform
// (mono output at 16000 Hz, so that one output sample is one queued sample;
// a 44.1 kHz input).

#include <map>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/IO_Async.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Support/DS_Map.h"
#include "audio_test_support.h"

using namespace AudioEngineTest;

namespace {

// This equals the output rate, so a buffer of N samples plays as exactly N rendered samples and
// render counts can be compared directly with sample counts.
constexpr int kRate = 16000;

// One posted asynchronous result, as the frame step's pump would run it.
struct Posted {
    // The value the result callback returns: 74 for a play-queue report, 73 for a recording.
    int subtype = 0;
    // Holds, as text, only the five keys TakePosted looks for. A key the map lacks is left out, so
    // calling .at() on it fails the test.
    std::map<std::string, std::string> values;
    bool bufferDuringEvent = false;  // the buffer named by "buffer_id" existed while the event ran
    // Checked after the request's cleanup has run, which is where a recording's buffer is freed.
    bool bufferAfterEvent = false;
};

// Uses its own engine rather than EngineTest, with mono 16000 Hz output and a 44100 Hz capture
// rate. Every buffer made through Samples is kept in buffers and deleted after each test.
class BufferSounds : public ::testing::Test {
protected:
    RunnerTest::ConsoleCapture console;
    Engine engine{{.outputChannels = 1, .outputRate = kRate, .inputRate = 44100}};
    gdw::Game game;
    std::vector<int> buffers;

    void SetUp() override
    {
        g_Headless = true;  // errors go to the console, not to a box
        engine.AddSound(game, "snd_wav", Wav(16000, kRate));
        ASSERT_TRUE(engine.Load(game));
        engine.Start();
        console.Clear();
    }
    void TearDown() override
    {
        // Audio state is reset before any buffer is deleted, because buffer sounds read the
        // buffers' bytes in place. Pending requests go next, then the buffers.
        Audio_ResetState();
        AsyncRequest_FreeAll();
        for (int b : buffers) Buffer_Delete(b);
        g_Headless = false;
    }
    const std::string& Console() const { return console.Text(); }
    // A fixed buffer of `samples` 16-bit samples, each `value`.
    int Samples(int samples, int16_t value, int kind = eBuffer_Fixed)
    {
        // Two bytes per 16-bit sample: Samples(1600, 1000) makes 3200 bytes in which every sample
        // is 1000.
        const int b = Buffer_Create(samples * 2, kind, 1);
        int16_t* data = reinterpret_cast<int16_t*>(Buffer_Get(b)->m_pData);
        for (int i = 0; i < samples; ++i) data[i] = value;
        buffers.push_back(b);
        return b;
    }
    IBuffer* Buf(int b) { return Buffer_Get(b); }
    // Every posted result, oldest first, run as the pump runs them.
    std::vector<Posted> TakePosted()
    {
        // Each request is unlinked from the head of AsyncRequestList before its result runs, so
        // the loop ends when the list is empty. The result fills a ds map, the wanted keys are
        // copied, the map is destroyed, and the cleanup runs between the two buffer checks.
        std::vector<Posted> out;
        while (HTTP_REQ_CONTEXT* context = AsyncRequestList) {
            AsyncRequest_Unlink(context);
            Posted p;
            int map = -1;
            // map stays -1 when the result gives no map, and then nothing is destroyed.
            p.subtype = context->m_pResult(context, context->m_pUserData, &map);
            for (const char* key : {"queue_id", "buffer_id", "queue_shutdown", "channel_index", "data_len"})
                if (RunnerTest::MapEntryText(map, key) != "<absent>") p.values[key] = RunnerTest::MapEntryText(map, key);
            // Set to -1 when the event names no buffer.
            const int b = p.values.count("buffer_id") ? std::stoi(p.values["buffer_id"]) : -1;
            p.bufferDuringEvent = Buffer_Get(b) != nullptr;
            if (map >= 0) DsMap_Destroy(map);
            if (context->m_pCleanup) context->m_pCleanup(context);
            p.bufferAfterEvent = Buffer_Get(b) != nullptr;
            delete context;
            out.push_back(p);
        }
        return out;
    }
    bool NoBufferSounds() const
    {
        // An emptied table and a table of null slots both count as having no sounds.
        for (const CAudioSound* s : g_AudioBufferSounds)
            if (s) return false;
        return true;
    }
};

// The samples heard, as 16-bit values.
std::vector<int> Heard(const std::vector<float>& block)
{
    // Scales the float output back to 16-bit values by 32768, truncating. A queued sample of 1000
    // reads back as 1000 and silence reads back as 0.
    std::vector<int> out;
    for (float f : block) out.push_back(int(f * 32768.0f));
    return out;
}

// Expands (value, count) runs: {{1000, 2}, {0, 1}} gives 1000, 1000, 0.
std::vector<int> Repeat(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> out;
    for (auto [value, count] : runs) out.insert(out.end(), size_t(count), value);
    return out;
}

}  // namespace

// --- Buffer sounds -----------------------------------------------------------------------------------

TEST_F(BufferSounds, LengthRateAndRangeOfTheSound)
{
    const int b = Samples(16000, 100);  // 32000 bytes
    // Type 4 is s16 and type 1 is u8; channels 0, 1 and 2 are mono, stereo and 3D. Seconds are
    // bytes / bytes per frame / rate. For example, 32000 s16 mono bytes at 16000 Hz are 1 s;
    // stereo's 4-byte frames halve that and u8 doubles it. A rate of 96000 is lowered to 48000
    // (1/3 s) and 500 is raised to 1000 (16 s). Offset 16000 with length 0 leaves 16000 bytes, or
    // 0.5 s, and length 3200 is 1600 samples, or 0.1 s.
    struct Case {
        int type, rate, offset, length, channels;
        float seconds;
        int frequency;
    } cases[] = {
        {4, 16000, 0, 0, 0, 1.0f, 16000},       // s16 mono
        {4, 16000, 0, 0, 1, 0.5f, 16000},       // s16 stereo
        {4, 16000, 0, 0, 2, 1.0f, 16000},       // 3D is mono
        {1, 16000, 0, 0, 0, 2.0f, 16000},       // u8 mono
        {4, 96000, 0, 0, 0, 1.0f / 3, 48000},   // above the range
        {4, 500, 0, 0, 0, 16.0f, 1000},         // below it
        {4, 16000, -10, 0, 0, 1.0f, 16000},     // a negative offset is 0
        {4, 16000, 16000, 0, 0, 0.5f, 16000},   // length 0: the rest from the offset
        {4, 16000, 100, 3200, 0, 0.1f, 16000},  // a range
    };
    for (const Case& c : cases) {
        // Buffer sound ids start at 100000, and each case takes the next one.
        const int id = Audio_CreateBufferSound(b, c.type, c.rate, c.offset, c.length, c.channels);
        ASSERT_GE(id, 100000) << c.rate << " " << c.offset;
        EXPECT_NEAR(Audio_GetSoundLength(id), c.seconds, 1e-5f) << c.rate << " " << c.offset;
        ALint frequency = 0;
        alGetBufferi(ALuint(Audio_ResolveSound(id)->alBuffer), AL_FREQUENCY, &frequency);
        EXPECT_EQ(frequency, c.frequency);
        EXPECT_EQ(Audio_ResolveSound(id)->sourceBuffer, b);
        EXPECT_EQ(Audio_ResolveSound(id)->group, 0);
    }
    // Each buffer sound holds one use of its buffer, nine in all.
    EXPECT_EQ(Buf(b)->m_InUseCount, int(std::size(cases)));
    // 100003 is the fourth case's sound. Freeing it a second time fails, and the next creation
    // fills its emptied slot rather than appending a new one.
    EXPECT_TRUE(Audio_FreeBufferSound(100003));
    EXPECT_FALSE(Audio_FreeBufferSound(100003));
    EXPECT_EQ(Audio_CreateBufferSound(b, 4, 16000, 0, 0, 0), 100003) << "the freed slot is taken again";
    // This frees the recreated 100003 along with the rest, which brings the in-use count back to
    // 0.
    for (int id = 100000; id < 100000 + int(std::size(cases)); ++id) EXPECT_TRUE(Audio_FreeBufferSound(id));
    EXPECT_EQ(Buf(b)->m_InUseCount, 0);
    EXPECT_EQ(Console(), "");
}

// Every refusal gives -1 with its message and leaves no sound behind; a
// range is summed in 64 bits, so offsets and lengths near the int32 limit
// cannot wrap into a valid range.
TEST_F(BufferSounds, RefusedRanges)
{
    const int b = Samples(2000, 100);  // 4000 bytes
    // A buffer with no bytes, added directly and recorded so that it is deleted with the others.
    const int empty = Buffer_Add(new Buffer_Standard());
    buffers.push_back(empty);
    const std::string notEnough = "audio_create_buffer_sound: not enough data in buffer to create sound with offset ";
    // Against 4000 bytes: 3000 + 2000 is 5000, which is past the end; an offset of 4000 leaves 0
    // bytes; 3 bytes is half an s16 frame; 6 bytes is one and a half stereo frames; and the last
    // two sums pass 2147483647.
    struct Case {
        int buffer, type, offset, length, channels;
        std::string message;
    } cases[] = {
        {b, 2, 0, 0, 0, "ERROR!!! :: audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)\n"},
        {99, 4, 0, 0, 0, "audio_create_buffer_sound: Invalid buffer id: 99\n"},
        {empty, 4, 0, 0, 0, "audio_create_buffer_sound: not queueing data, buffer " + std::to_string(empty) +
                                " is empty\n"},
        {b, 4, 0, 0, 3,
         "ERROR!!! :: audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {b, 4, 3000, 2000, 0, notEnough + "3000 length 2000"},
        {b, 4, 0, -2, 0, notEnough + "0 length -2"},
        {b, 4, 4000, 0, 0, notEnough + "4000 length 0"},           // leaves nothing
        {b, 4, 0, 3, 0, notEnough + "0 length 3"},                 // half a frame
        {b, 4, 0, 6, 1, notEnough + "0 length 6"},                 // stereo frames are 4 bytes
        {b, 4, 2000000000, 2000000000, 0, notEnough + "2000000000 length 2000000000"},
        {b, 4, 2147483647, 1, 0, notEnough + "2147483647 length 1"},
    };
    for (const Case& c : cases) {
        console.Clear();
        // Every refusal gives -1 whatever the cause, so the console text is what tells the cases
        // apart.
        EXPECT_EQ(Audio_CreateBufferSound(c.buffer, c.type, 16000, c.offset, c.length, c.channels), -1) << c.message;
        EXPECT_EQ(Console(), c.message);
    }
    EXPECT_TRUE(NoBufferSounds());
    EXPECT_EQ(Buf(b)->m_InUseCount, 0);
}

// The sound plays the buffer's bytes in place: a resize while it plays (as
// buffer_resize or a growing write does) gives the buffer its new block and
// keeps the old one for the sound until the sound is freed.
TEST_F(BufferSounds, AResizeKeepsTheBytesASoundPlays)
{
    // A growable buffer, so a write past its end enlarges it.
    const int b = Samples(4000, 1000, eBuffer_Grow);
    const int sound = Audio_CreateBufferSound(b, 4, kRate, 0, 0, 0);
    // The voice loops, so the 5000 samples rendered below run past the sound's 4000 and wrap back
    // onto the same bytes.
    const int voice = Audio_PlaySimpleSound(sound, 1, 1);
    EXPECT_EQ(Heard(engine.audio.Render(100)), Repeat({{1000, 100}}));

    IBuffer* buffer = Buf(b);
    const uint8_t* old = buffer->m_pData;
    // The resize moves the buffer to a new block and copies the old bytes over, while the old
    // block is kept for the playing sound.
    ASSERT_EQ(buffer->Resize(64000), 64000);
    EXPECT_NE(buffer->m_pData, old);
    EXPECT_EQ(reinterpret_cast<int16_t*>(buffer->m_pData)[0], 1000) << "the buffer keeps its bytes";
    // Zeroing the new block shows that the sound does not read it, because the rendered samples
    // stay 1000.
    memset(buffer->m_pData, 0, 64000);
    RValue value = RValue_MakeReal(7.0);
    // A 16-bit write at the 64000-byte end grows the buffer again, and the 64000-byte block is
    // kept as well, which makes two kept blocks.
    buffer->Seek(0, 63999);
    buffer->Write(eBuffer_U16, &value);  // grows it again
    EXPECT_GT(buffer->m_Size, 64000);
    EXPECT_EQ(buffer->m_RetiredCount, 2);
    EXPECT_EQ(Heard(engine.audio.Render(5000)), Repeat({{1000, 5000}})) << "the sound still plays the old bytes";

    // The voice is stopped before the sound is freed. Only then does the use count reach 0 and the
    // two kept blocks go.
    EXPECT_EQ(buffer->m_InUseCount, 1);
    Audio_StopSound(voice);
    EXPECT_TRUE(Audio_FreeBufferSound(sound));
    EXPECT_EQ(buffer->m_InUseCount, 0);
    EXPECT_EQ(buffer->m_RetiredCount, 0) << "the kept blocks go with the last sound";
    ASSERT_EQ(buffer->Resize(100), 100);
    EXPECT_EQ(buffer->m_RetiredCount, 0) << "a buffer no sound uses frees its old block at once";
}

// --- Play queues ---------------------------------------------------------------------------------------

TEST_F(BufferSounds, AQueueReportsEachBufferAsItIsPlayed)
{
    // Buffers of 1600, 1600 and 800 samples. The first play queue gets id 200000.
    const int b1 = Samples(1600, 1000), b2 = Samples(1600, 2000), b3 = Samples(800, 3000);
    EXPECT_EQ(Audio_CreatePlayQueue(4, kRate, 0), 200000);
    EXPECT_EQ(Console(), "create queue 200000\n");
    // Queueing returns the queue's one voice, and each later buffer goes onto that same voice.
    const int voice = Audio_QueueSound(200000, b1, 0, 0);
    EXPECT_GE(voice, 400001);
    EXPECT_EQ(Audio_QueueSound(200000, b2, 0, 0), voice);
    EXPECT_EQ(Audio_QueueSound(200000, b3, 0, 0), voice);
    EXPECT_FALSE(Audio_IsPlaying(voice)) << "queueing does not start the queue";

    // A play queue is started by playing its id as if it were a sound.
    const int played = Audio_PlaySimpleSound(200000, 1, 0);
    EXPECT_GE(played, 400001);
    EXPECT_EQ(Audio_PlaySimpleSound(200000, 1, 0), -1) << "a queue that plays is not restarted";
    // 1600 + 1600 + 800 = 4000 queued samples, followed by 100 samples of silence once the queue
    // has run dry.
    EXPECT_EQ(Heard(engine.audio.Render(4100)), Repeat({{1000, 1600}, {2000, 1600}, {3000, 800}, {0, 100}}));
    // The tick posts one event 74 for each finished buffer, in play order, with queue_shutdown 0.
    Audio_Tick();
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 3u);
    const int order[] = {b1, b2, b3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(posted[i].subtype, 74);
        EXPECT_EQ(posted[i].values.at("queue_id"), "200000");
        EXPECT_EQ(posted[i].values.at("buffer_id"), std::to_string(order[i]));
        EXPECT_EQ(posted[i].values.at("queue_shutdown"), "0");
        EXPECT_TRUE(posted[i].bufferAfterEvent) << "the game's buffer stays";
        // The buffer sound made for each queued buffer is freed once it has played, which gives
        // the game's buffer its use back.
        EXPECT_EQ(Buf(order[i])->m_InUseCount, 0);
    }
    EXPECT_TRUE(NoBufferSounds()) << "played buffer sounds are freed";

    // Run dry, the queue is started again the same way.
    const int b4 = Samples(400, 4000);
    // One more buffer is added to the dry queue and a play starts it again: 400 samples, then
    // silence.
    Audio_QueueSound(200000, b4, 0, 0);
    EXPECT_GE(Audio_PlaySimpleSound(200000, 1, 0), 400001);
    EXPECT_EQ(Heard(engine.audio.Render(500)), Repeat({{4000, 400}, {0, 100}}));
}

TEST_F(BufferSounds, FreeingAQueueReportsWhatWasLeft)
{
    const int b1 = Samples(1600, 1000), b2 = Samples(1600, 2000), b3 = Samples(1600, 3000);
    const int queue = Audio_CreatePlayQueue(4, kRate, 0);
    for (int b : {b1, b2, b3}) Audio_QueueSound(queue, b, 0, 0);
    Audio_PlaySimpleSound(queue, 1, 0);
    // 1700 samples finish b1 and play 100 samples of b2, so the tick reports only b1.
    engine.audio.Render(1700);
    Audio_Tick();
    ASSERT_EQ(TakePosted().size(), 1u);

    // Freeing the queue reports every buffer still on it, b2 although it was partly played and b3,
    // with queue_shutdown 1.
    EXPECT_TRUE(Audio_FreePlayQueue(queue));
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    const int order[] = {b2, b3};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(posted[i].values.at("queue_id"), std::to_string(queue));
        EXPECT_EQ(posted[i].values.at("buffer_id"), std::to_string(order[i]));
        EXPECT_EQ(posted[i].values.at("queue_shutdown"), "1");
    }
    EXPECT_TRUE(NoBufferSounds());
    // A freed queue id is gone: freeing it again fails, queueing onto it gives -1 and nothing is
    // heard.
    EXPECT_FALSE(Audio_FreePlayQueue(queue));
    EXPECT_EQ(Audio_QueueSound(queue, b1, 0, 0), -1);
    EXPECT_EQ(Heard(engine.audio.Render(100)), Repeat({{0, 100}}));
}

TEST_F(BufferSounds, QueueArgumentsAndFailures)
{
    const int b = Samples(1600, 1000);
    console.Clear();
    // Channel value 3 and format 2 are each refused with -1 and their own message, in call order.
    EXPECT_EQ(Audio_CreatePlayQueue(4, kRate, 3), -1);
    EXPECT_EQ(Audio_CreatePlayQueue(2, kRate, 0), -1);
    EXPECT_EQ(Console(),
              "ERROR!!! :: audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n"
              "ERROR!!! :: audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)\n");
    // Queue rates are limited the same way as buffer-sound rates: 96000 becomes 48000 and 10
    // becomes 1000.
    const int fast = Audio_CreatePlayQueue(4, 96000, 1);
    EXPECT_EQ(Audio_ResolveSound(fast)->sampleRate, 48000);
    EXPECT_TRUE(Audio_ResolveSound(fast)->isPlayQueue);
    EXPECT_EQ(Audio_ResolveSound(Audio_CreatePlayQueue(1, 10, 0))->sampleRate, 1000);

    console.Clear();
    // 100000 lies in the buffer-sound id space, not the queue one.
    EXPECT_EQ(Audio_QueueSound(100000, b, 0, 0), -1);
    // Queueing first makes a buffer sound over the range. Six bytes are not whole frames on this
    // stereo queue, so the creation message appears, and then the queue reports the -1 it got as
    // its buffer sound id. The range message carries no newline of its own.
    EXPECT_EQ(Audio_QueueSound(fast, b, 0, 6), -1) << "stereo frames are 4 bytes";
    EXPECT_EQ(Console(),
              "audio_queue_buffer_sound : Invalid queue id: 100000\n"
              "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length 6"
              "audio_queue_buffer_sound : Invalid buffer sound id: -1\n");
    EXPECT_TRUE(NoBufferSounds());
}

// A queue that finds no voice (all busy at priority 10 or more) frees the
// buffer sound it made; a change of the source count leaves every queue
// without a voice (its buffers reported), and the next queueing takes a new
// one.
TEST_F(BufferSounds, QueuesWithoutAVoice)
{
    const int b = Samples(1600, 1000);
    // Two channels give four sources, as asserted, and four looping voices at priority 10 then
    // hold all of them.
    Audio_SetChannelCount(2);
    ASSERT_EQ(g_AudioSourceCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_GE(Audio_PlaySimpleSound(0, 10, 1), 400001);
    const int queue = Audio_CreatePlayQueue(4, kRate, 0);
    // With no voice free, the queueing fails with -1 and the buffer sound it made is freed, so the
    // buffer has no user left.
    EXPECT_EQ(Audio_QueueSound(queue, b, 0, 0), -1);
    EXPECT_TRUE(NoBufferSounds());
    EXPECT_EQ(Buf(b)->m_InUseCount, 0);

    // Stopping everything frees the sources, so the same queueing now finds a voice and keeps it
    // as the queue's voice.
    Audio_StopAll(true);
    const int voice = Audio_QueueSound(queue, b, 0, 0);
    EXPECT_GE(voice, 400001);
    EXPECT_NE(Audio_ResolveSound(queue)->queueVoice, nullptr);
    // Changing the source count drops the queue's voice and posts a shutdown report for the buffer
    // that voice held.
    Audio_SetChannelCount(8);
    EXPECT_EQ(Audio_ResolveSound(queue)->queueVoice, nullptr);
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].values.at("queue_shutdown"), "1");
    EXPECT_TRUE(NoBufferSounds());
    // The next queueing takes a fresh voice, and the queue plays 1600 samples, then silence.
    EXPECT_GE(Audio_QueueSound(queue, b, 0, 0), 400001);
    Audio_PlaySimpleSound(queue, 1, 0);
    EXPECT_EQ(Heard(engine.audio.Render(1700)), Repeat({{1000, 1600}, {0, 100}}));
}

// A buffer sound freed while still queued leaves the queue first: the queue
// plays on with the others and never reads it.
TEST_F(BufferSounds, AFreedBufferSoundLeavesItsQueue)
{
    const int b1 = Samples(1600, 1000), b2 = Samples(1600, 2000);
    const int queue = Audio_CreatePlayQueue(4, kRate, 0);
    Audio_QueueSound(queue, b1, 0, 0);
    Audio_QueueSound(queue, b2, 0, 0);
    // 100000 is the buffer sound that the first queueing made for b1.
    ASSERT_NE(Audio_ResolveSound(100000), nullptr);
    // Freeing it takes it off the queue's source and gives b1 its use back, which leaves only b2
    // queued.
    EXPECT_TRUE(Audio_FreeBufferSound(100000));
    EXPECT_EQ(Buf(b1)->m_InUseCount, 0);
    ALint queued = 0;
    alGetSourcei(Audio_VoiceSource(Audio_ResolveSound(queue)->queueVoice), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 1);
    Audio_PlaySimpleSound(queue, 1, 0);
    // Only b2's 1600 samples play and only b2 is reported, because the freed sound posts no event.
    EXPECT_EQ(Heard(engine.audio.Render(1700)), Repeat({{2000, 1600}, {0, 100}}));
    Audio_Tick();
    const std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].values.at("buffer_id"), std::to_string(b2));
}

// Once a queue has run dry, another sound may take its voice; the queue's
// next buffer then goes to a voice of its own, not onto the other sound's
// source.
TEST_F(BufferSounds, AQueueWhoseVoiceWasTakenGetsANewOne)
{
    const int b = Samples(1600, 1000);
    // Two channels keep the pool small, so the dry queue's voice is the one that gets reclaimed.
    Audio_SetChannelCount(2);
    const int queue = Audio_CreatePlayQueue(4, kRate, 0);
    Audio_QueueSound(queue, b, 0, 0);
    Audio_PlaySimpleSound(queue, 1, 0);
    engine.audio.Render(1700);
    Audio_Tick();
    // The event for the played buffer is taken, which leaves the queue dry but still holding its
    // old voice.
    TakePosted();
    CAudioVoice* old = Audio_ResolveSound(queue)->queueVoice;
    ASSERT_NE(old, nullptr);
    // The dry queue's voice is the first reclaimable one.
    const int other = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_EQ(Audio_FindVoice(other), old);
    const int second = Audio_QueueSound(queue, b, 0, 0);
    EXPECT_NE(Audio_FindVoice(second), old);
    ALint queued = -1;
    alGetSourcei(Audio_VoiceSource(old), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0) << "nothing queued on the other sound's source";
}

// --- Recording ---------------------------------------------------------------------------------------

TEST_F(BufferSounds, RecordingDeliversTenthsOfASecond)
{
    // Before Audio_EnumerateRecorders no device is known: device 0 is not available and device 1
    // is out of range. After enumeration there is one device.
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(Audio_StartRecording(1), -1);
    EXPECT_EQ(Console(),
              "audio_start_recording: device 0 not available\n"
              "audio_start_recording: device 1 out of range\n");
    ASSERT_EQ(Audio_EnumerateRecorders(), 1);
    console.Clear();
    // Starting returns 0 on success, and a device that is already recording is refused with -1.
    EXPECT_EQ(Audio_StartRecording(0), 0);
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(Console(), "audio_start_recording: device 0 already recording\n");

    // 4000 samples at 44.1 kHz are 1451 at 16 kHz: not yet a tenth.
    ASSERT_TRUE(engine.audio.Capture(std::vector<int16_t>(4000, 1234)));
    Audio_Tick();
    EXPECT_TRUE(TakePosted().empty());
    // Together the 5000 input samples make about 1814 at 16 kHz, which is past a tenth of a second
    // (1600 samples), so one event 73 is posted.
    ASSERT_TRUE(engine.audio.Capture(std::vector<int16_t>(1000, 1234)));
    Audio_Tick();
    std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].subtype, 73);
    EXPECT_EQ(posted[0].values.at("channel_index"), "0");
    const int bytes = std::stoi(posted[0].values.at("data_len"));
    EXPECT_GE(bytes, 3202) << "at least 1601 samples";
    // The recorded buffer exists while the event runs and is freed by the request's cleanup.
    EXPECT_TRUE(posted[0].bufferDuringEvent);
    EXPECT_FALSE(posted[0].bufferAfterEvent) << "the buffer goes after the event";

    console.Clear();
    // Stopping a recorder that is idle, or one with a negative index, gives -1 and a message.
    EXPECT_EQ(Audio_StopRecording(0), 0);
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(Audio_StopRecording(-3), -1);
    EXPECT_EQ(Console(),
              "audio_stop_recording : recorder 0 is not currently recording\n"
              "audio_stop_recording : recorder -3 is not currently recording\n");
    EXPECT_EQ(Audio_StartRecording(0), 0) << "the emptied slot is taken again";
}

TEST_F(BufferSounds, RecordedSamplesReachTheBuffer)
{
    ASSERT_EQ(Audio_EnumerateRecorders(), 1);
    // The info map reports format 4 and channels 0, the same codes that mean s16 and mono for
    // buffer sounds.
    const int info = Audio_GetRecorderInfo(0);
    EXPECT_EQ(RunnerTest::MapEntryText(info, "name"), "default");
    EXPECT_EQ(RunnerTest::MapEntryText(info, "index"), "0");
    EXPECT_EQ(RunnerTest::MapEntryText(info, "data_format"), "4");
    EXPECT_EQ(RunnerTest::MapEntryText(info, "channels"), "0");
    DsMap_Destroy(info);
    // Index 1 and index -1 both give -1, each with a different message.
    EXPECT_EQ(Audio_GetRecorderInfo(1), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
    EXPECT_EQ(Console(),
              "audio_get_recorder_info: device 1 no longer attached\n"
              "audio_get_recorder_info: device -1 not available\n");

    ASSERT_EQ(Audio_StartRecording(0), 0);
    // 8820 samples at 44.1 kHz are 0.2 s, which is about 3200 samples at 16 kHz and enough for an
    // event.
    ASSERT_TRUE(engine.audio.Capture(std::vector<int16_t>(8820, -321)));
    Audio_Tick();
    ASSERT_NE(AsyncRequestList, nullptr);
    // The first request is run in place, without being unlinked and without its cleanup, so its
    // buffer is still there to inspect. TearDown frees the request.
    HTTP_REQ_CONTEXT* context = AsyncRequestList;
    int map = -1;
    context->m_pResult(context, context->m_pUserData, &map);
    IBuffer* buffer = Buffer_Get(std::stoi(RunnerTest::MapEntryText(map, "buffer_id")));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->m_Kind, eBuffer_Fast);
    // The buffer's used size equals the reported data_len, and every 101st sample is the captured
    // -321.
    EXPECT_EQ(buffer->m_UsedSize, std::stoi(RunnerTest::MapEntryText(map, "data_len")));
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer->m_pData);
    for (int i = 0; i < buffer->m_UsedSize / 2; i += 101) EXPECT_EQ(samples[i], -321) << i;
    DsMap_Destroy(map);
}
