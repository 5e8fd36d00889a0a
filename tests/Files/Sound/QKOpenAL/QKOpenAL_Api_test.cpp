// The entry points of the OpenAL layer: devices and contexts, the error
// model, buffers and sources with their parameter tables and queues.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "openal_test_support.h"

namespace {

using OpenALTest::ContextTest;

// Each test runs with a fresh current context on the fake device supplied by ContextTest.
class OpenALApi : public ContextTest {};

TEST_F(OpenALApi, DeviceNamesErrorsAndFirstNames)
{
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "QKOpenAL Device");
    // A null device or an unknown parameter gives a null string rather than a name.
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(device, 0x1234), nullptr);
    EXPECT_EQ(alcGetError(device), ALC_NO_ERROR);

    // An unknown model is refused and recorded, yet alGetError reports
    // nothing and the model stays.
    alDistanceModel(AL_LINEAR_DISTANCE);
    alDistanceModel(5);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(alcGetCurrentContext()->distanceModel, AL_LINEAR_DISTANCE);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_INVALID_VALUE);
    alDistanceModel(AL_NONE);
    EXPECT_EQ(alcGetCurrentContext()->distanceModel, AL_NONE);
    // A valid call records nothing, and taking the earlier error cleared it, so the take gives
    // AL_NO_ERROR.
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_NO_ERROR);

    ALuint source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    // Sources and buffers count names separately, each from 1, and a multi-name call gives
    // consecutive names.
    EXPECT_EQ(source, 1u);
    EXPECT_EQ(buffer, 1u);
    ALuint more[2];
    alGenBuffers(2, more);
    EXPECT_EQ(more[0], 2u);
    EXPECT_EQ(more[1], 3u);
}

TEST_F(OpenALApi, CaptureDeviceListEndsAfterDefault)
{
    // A reader walks names ended by zero bytes until it meets an empty one.
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "default");
    // The list holds "default", its zero byte, then an empty name that ends the list.
    EXPECT_STREQ(list + strlen(list) + 1, "");

    // Unsupported requests print a message to standard output; capturing it lets the test check
    // the exact text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(alcGetString(audio.Device(), ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    ALCint values[1] = {77};
    // 0x1234 is printed as 4660, its decimal value, and the unknown parameter leaves the caller's
    // array untouched.
    alcGetIntegerv(audio.Device(), 0x1234, 1, values);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QKOpenAl alcGetString currently does not support getting the name of a device\n"
              "QKOpenAl alcGetIntegerv currently does not support parameter 4660\n");
    EXPECT_EQ(values[0], 77);
    // The output device has no samples to capture.
    alcGetIntegerv(audio.Device(), ALC_CAPTURE_SAMPLES, 1, values);
    EXPECT_EQ(values[0], 0);
}

TEST_F(OpenALApi, CaptureOpenReturnsTheOneDevice)
{
    // The name, rate, format and buffer size do not matter: both calls give the same device.
    ALCdevice* a = alcCaptureOpenDevice("mic", 44100, AL_FORMAT_MONO16, 1024);
    ALCdevice* b = alcCaptureOpenDevice(nullptr, 8000, AL_FORMAT_STEREO16, 4);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(alcCaptureCloseDevice(a), ALC_TRUE);
    EXPECT_EQ(alcCaptureOpenDevice(nullptr, 0, 0, 0), a) << "the device outlives its close";
    // It is not an output device to close.
    EXPECT_EQ(alcCloseDevice(a), ALC_FALSE);
}

TEST_F(OpenALApi, DestroyingTheCurrentContextLeavesNoneCurrent)
{
    // Creating a context does not change which one is current, so the first stays current until
    // made otherwise.
    ALCcontext* second = alcCreateContext(audio.Device(), nullptr);
    EXPECT_NE(second, alcGetCurrentContext()) << "a new context is not made current";
    ALCcontext* first = alcGetCurrentContext();
    alcMakeContextCurrent(second);
    ALuint source = NewSource();
    std::vector<int16_t> samples(64);
    NewBuffer(AL_FORMAT_MONO16, samples, 22050);
    alSourcePlay(source);
    // Destroying the current context clears the current one, so the source it played is gone with
    // it.
    alcDestroyContext(second);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Calls without a context do nothing, and the device renders silence.
    alSourcePlay(source);
    alGenSources(1, &source);
    std::vector<float> block = audio.Render(64);
    // 64 frames are 128 values, two per frame, and each must be silence.
    ASSERT_EQ(block.size(), 128u);
    for (float v : block) ASSERT_EQ(v, 0.0f);
    alcMakeContextCurrent(first);
    // A null context is ignored and leaves the current one as it was.
    alcDestroyContext(nullptr);
    EXPECT_EQ(alcGetCurrentContext(), first);
}

// One call and what it must leave: the error it records (AL_NO_ERROR for
// none) and a check of the state after it.
struct CallCase {
    // Text for SCOPED_TRACE, so a failing case names itself.
    const char* what;
    // Runs the call on a fresh context, where the first source and the first buffer are both name
    // 1.
    std::function<void(ContextTest&)> call;
    ALenum error;
    // May be null when only the recorded error matters.
    std::function<void(ContextTest&)> check;
};

// Samples kept alive for the buffers of the table.
std::vector<int16_t> g_samples(64, 0);

ALint BufferInt(ALuint buffer, ALenum parameter)
{
    // Starts at -1 so a query that writes nothing is seen as -1.
    ALint v = -1;
    alGetBufferi(buffer, parameter, &v);
    return v;
}

// Each entry runs in its own context, so the checks can name source 1 and buffer 1; refused
// setters must leave the default value, such as pitch 1 or gain 1.
const CallCase kCalls[] = {
    {"stereo16 of 10 bytes is no whole number of frames",
     [](ContextTest&) {
         ALuint b = 0;
         alGenBuffers(1, &b);
         // Stereo16 frames are 4 bytes, and 10 is not a multiple of 4, so the data is refused and
         // the buffer stays empty.
         alBufferData(b, AL_FORMAT_STEREO16, g_samples.data(), 10, 22050);
     },
     AL_INVALID_VALUE, [](ContextTest&) { EXPECT_EQ(BufferInt(1, AL_SIZE), 0); }},
    {"stereo16 of 12 bytes is 3 frames",
     [](ContextTest&) {
         ALuint b = 0;
         alGenBuffers(1, &b);
         // 12 bytes / 4 bytes per frame = 3 frames.
         alBufferData(b, AL_FORMAT_STEREO16, g_samples.data(), 12, 22050);
     },
     AL_NO_ERROR,
     [](ContextTest&) {
         EXPECT_EQ(QKOpenAL_FindBuffer(alcGetCurrentContext(), 1)->frames, 3u);
         EXPECT_EQ(BufferInt(1, AL_SIZE), 12);
         EXPECT_EQ(BufferInt(1, AL_FREQUENCY), 22050);
         EXPECT_EQ(BufferInt(1, AL_CHANNELS), 2);
         EXPECT_EQ(BufferInt(1, AL_BITS), 16);
     }},
    {"quad16 is known but not taken",
     [](ContextTest&) {
         ALuint b = 0;
         alGenBuffers(1, &b);
         alBufferData(b, AL_FORMAT_QUAD16, g_samples.data(), 16, 22050);
     },
     AL_INVALID_ENUM,
     [](ContextTest&) {
         // The channel count of quad16 is known (4), yet alBufferData refuses the format with
         // AL_INVALID_ENUM.
         EXPECT_EQ(QKOpenAL_FormatChannels(AL_FORMAT_QUAD16), 4);
         // A refused alBufferData leaves a buffer with no channels, size or bits, as the cases on
         // either side check.
         EXPECT_EQ(BufferInt(1, AL_CHANNELS), 0) << "a buffer without data has no channels";
     }},
    {"size 0", [](ContextTest& t) { t.NewBuffer(AL_FORMAT_MONO16, std::vector<int16_t>{}, 100); }, AL_INVALID_VALUE,
     [](ContextTest&) { EXPECT_EQ(BufferInt(1, AL_BITS), 0); }},
    {"frames without data",
     [](ContextTest&) {
         ALuint b = 0;
         alGenBuffers(1, &b);
         // A size with no data pointer is refused.
         alBufferData(b, AL_FORMAT_MONO16, nullptr, 8, 100);
     },
     AL_INVALID_VALUE, [](ContextTest&) { EXPECT_EQ(BufferInt(1, AL_SIZE), 0); }},
    {"bits of mono float32",
     [](ContextTest&) {
         ALuint b = 0;
         alGenBuffers(1, &b);
         // 16 bytes of 4-byte float samples make 4 frames.
         alBufferData(b, AL_FORMAT_MONO_FLOAT32, g_samples.data(), 16, 44100);
     },
     AL_NO_ERROR,
     [](ContextTest&) {
         EXPECT_EQ(BufferInt(1, AL_BITS), 32);
         EXPECT_EQ(QKOpenAL_FindBuffer(alcGetCurrentContext(), 1)->frames, 4u);
     }},
    {"buffer query of an unknown parameter",
     [](ContextTest& t) { BufferInt(t.NewBuffer(AL_FORMAT_MONO16, g_samples, 8000), 0x1234); }, AL_INVALID_ENUM,
     nullptr},
    {"buffer query of an unknown name", [](ContextTest&) { BufferInt(99, AL_SIZE); }, AL_INVALID_NAME, nullptr},
    {"pitch 0 becomes 0.001", [](ContextTest& t) { alSourcef(t.NewSource(), AL_PITCH, 0.0f); }, AL_NO_ERROR,
     [](ContextTest& t) { EXPECT_FLOAT_EQ(t.SourceFloat(1, AL_PITCH), 0.001f); }},
    {"pitch -1 is refused", [](ContextTest& t) { alSourcef(t.NewSource(), AL_PITCH, -1.0f); }, AL_INVALID_VALUE,
     [](ContextTest& t) { EXPECT_FLOAT_EQ(t.SourceFloat(1, AL_PITCH), 1.0f); }},
    {"gain not a number is refused", [](ContextTest& t) { alSourcef(t.NewSource(), AL_GAIN, NAN); },
     AL_INVALID_VALUE, [](ContextTest& t) { EXPECT_FLOAT_EQ(t.SourceFloat(1, AL_GAIN), 1.0f); }},
    {"gain infinite is refused", [](ContextTest& t) { alSourcef(t.NewSource(), AL_GAIN, INFINITY); },
     AL_INVALID_VALUE, [](ContextTest& t) { EXPECT_FLOAT_EQ(t.SourceFloat(1, AL_GAIN), 1.0f); }},
    {"the largest finite gain is taken", [](ContextTest& t) { alSourcef(t.NewSource(), AL_GAIN, FLT_MAX); },
     AL_NO_ERROR, [](ContextTest& t) { EXPECT_EQ(t.SourceFloat(1, AL_GAIN), FLT_MAX); }},
    {"listener gain infinite is refused", [](ContextTest&) { alListenerf(AL_GAIN, INFINITY); }, AL_INVALID_VALUE,
     [](ContextTest&) { EXPECT_FLOAT_EQ(alcGetCurrentContext()->listenerGain, 1.0f); }},
    {"listener gain infinite through the vector call is refused",
     [](ContextTest&) {
         // Only the first value is the gain; the vector call must refuse infinity just as
         // alListenerf does.
         const ALfloat values[6] = {INFINITY, 0, 0, 0, 0, 0};
         alListenerfv(AL_GAIN, values);
     },
     AL_INVALID_VALUE, [](ContextTest&) { EXPECT_FLOAT_EQ(alcGetCurrentContext()->listenerGain, 1.0f); }},
    {"listener gain not a number is refused", [](ContextTest&) { alListenerf(AL_GAIN, NAN); }, AL_INVALID_VALUE,
     [](ContextTest&) { EXPECT_FLOAT_EQ(alcGetCurrentContext()->listenerGain, 1.0f); }},
    {"cone angle above 360", [](ContextTest& t) { alSourcef(t.NewSource(), AL_CONE_OUTER_ANGLE, 361.0f); },
     AL_INVALID_VALUE, [](ContextTest& t) { EXPECT_EQ(t.SourceInt(1, AL_CONE_OUTER_ANGLE), 360); }},
    {"max gain above 1", [](ContextTest& t) { alSourcef(t.NewSource(), AL_MAX_GAIN, 1.5f); }, AL_INVALID_VALUE,
     nullptr},
    {"unknown float parameter", [](ContextTest& t) { alSourcef(t.NewSource(), AL_LOOPING, 1.0f); },
     AL_INVALID_ENUM, nullptr},
    {"looping 2 is refused", [](ContextTest& t) { alSourcei(t.NewSource(), AL_LOOPING, 2); }, AL_INVALID_VALUE,
     [](ContextTest& t) { EXPECT_EQ(t.SourceInt(1, AL_LOOPING), 0); }},
    {"unknown vector parameter", [](ContextTest& t) { alSource3f(t.NewSource(), AL_GAIN, 1, 2, 3); },
     AL_INVALID_ENUM, nullptr},
    {"source query with no result", [](ContextTest& t) { alGetSourcei(t.NewSource(), AL_GAIN, nullptr); },
     AL_INVALID_VALUE, nullptr},
    {"source query of an unknown name", [](ContextTest& t) { t.SourceInt(42, AL_SOURCE_STATE); },
     AL_INVALID_NAME, nullptr},
    {"unknown integer query", [](ContextTest& t) { t.SourceInt(t.NewSource(), AL_GAIN); }, AL_INVALID_ENUM,
     nullptr},
    {"a source's defaults",
     [](ContextTest& t) { t.NewSource(); },
     AL_NO_ERROR,
     [](ContextTest& t) {
         EXPECT_EQ(t.SourceInt(1, AL_SOURCE_STATE), AL_INITIAL);
         EXPECT_EQ(t.SourceInt(1, AL_SOURCE_TYPE), AL_UNDETERMINED);
         EXPECT_EQ(t.SourceInt(1, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
         // The integer query of the maximum distance gives 2147483647, the largest ALint.
         EXPECT_EQ(t.SourceInt(1, AL_MAX_DISTANCE), 2147483647);
         EXPECT_EQ(t.SourceInt(1, AL_CONE_INNER_ANGLE), 360);
         EXPECT_FLOAT_EQ(t.SourceFloat(1, AL_MAX_GAIN), 1.0f);
         // No buffer is attached, so AL_BUFFER reads 0.
         EXPECT_EQ(t.SourceInt(1, AL_BUFFER), 0);
     }},
    {"attaching a buffer to a playing source is refused",
     [](ContextTest& t) {
         ALuint s = t.NewSource();
         t.NewBuffer(AL_FORMAT_MONO16, g_samples, 22050);
         // Buffer 1 is the only buffer in this fresh context.
         alSourcei(s, AL_BUFFER, 1);
         alSourcePlay(s);
         // Changing the buffer while the source plays is refused, and buffer 1 stays attached.
         alSourcei(s, AL_BUFFER, 0);
     },
     AL_INVALID_VALUE, [](ContextTest& t) { EXPECT_EQ(t.SourceInt(1, AL_BUFFER), 1); }},
    {"seconds offset without a buffer does nothing",
     [](ContextTest& t) {
         ALuint s = t.NewSource();
         // The sample offset is kept even with no buffer, since the check finds 7 in the record.
         alSourcef(s, AL_SAMPLE_OFFSET, 7.0f);
         alSourcePlay(s);
         // Without a buffer there is no rate to turn seconds into samples, so this call changes
         // nothing and records no error.
         alSourcef(s, AL_SEC_OFFSET, 2.0f);
     },
     AL_NO_ERROR,
     [](ContextTest& t) {
         EXPECT_EQ(t.Record(1)->offset, 7u);
         EXPECT_EQ(t.SourceFloat(1, AL_SEC_OFFSET), 0.0f);
         // Queries in seconds give 0 when there is no buffer.
         EXPECT_EQ(t.SourceInt(1, AL_SEC_OFFSET), 0);
     }},
    {"unqueueing more than have finished",
     [](ContextTest& t) {
         ALuint s = t.NewSource();
         ALuint b[3] = {t.NewBuffer(AL_FORMAT_MONO16, g_samples, 8000), t.NewBuffer(AL_FORMAT_MONO16, g_samples, 8000),
                        t.NewBuffer(AL_FORMAT_MONO16, g_samples, 8000)};
         // Queueing alone makes the first buffer current but processes none, as the source was
         // never played.
         alSourceQueueBuffers(s, 3, b);
         ALuint out[1];
         // No buffer is processed yet, so unqueueing even one is refused and the queue keeps all
         // three.
         alSourceUnqueueBuffers(s, 1, out);
     },
     AL_INVALID_VALUE,
     [](ContextTest& t) {
         EXPECT_EQ(t.SourceInt(1, AL_BUFFERS_QUEUED), 3);
         EXPECT_EQ(t.Record(1)->currentBuffer->name, 1u) << "the first queued buffer became current";
     }},
    {"a buffer already in a queue is not queued again",
     [](ContextTest& t) {
         ALuint a = t.NewSource(), c = t.NewSource();
         ALuint b = t.NewBuffer(AL_FORMAT_MONO16, g_samples, 8000);
         alSourceQueueBuffers(a, 1, &b);
         // Buffer b is already queued on source 1, so queueing it on source 2 is refused.
         alSourceQueueBuffers(c, 1, &b);
         // Queueing it again on the same source is also refused, so the queue keeps one entry.
         alSourceQueueBuffers(a, 1, &b);
     },
     AL_INVALID_VALUE,
     [](ContextTest& t) {
         EXPECT_EQ(t.SourceInt(1, AL_BUFFERS_QUEUED), 1);
         EXPECT_EQ(t.SourceInt(2, AL_BUFFERS_QUEUED), 0);
         EXPECT_EQ(t.Record(1)->queueHead->queueNext, nullptr);
     }},
};

TEST(OpenALCallTable, EachCallRecordsItsErrorAndLeavesItsState)
{
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.what);
        OpenALTest::Context t;
        // Takes any error left from before so that only the case's own call is measured.
        QKOpenAL_TakeRecordedError();
        c.call(t);
        // The layer records errors where only QKOpenAL_TakeRecordedError sees them, so alGetError
        // must stay at AL_NO_ERROR.
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << "alGetError never reports";
        EXPECT_EQ(QKOpenAL_TakeRecordedError(), c.error);
        if (c.check) c.check(t);
    }
}

TEST_F(OpenALApi, DeletedSourceComesBackWithItsNameAndProperties)
{
    ALuint names[3];
    alGenSources(3, names);
    alSourcef(2, AL_GAIN, 0.25f);
    alSource3f(2, AL_POSITION, 1, 2, 3);
    alSourcePlay(2);
    ALuint two = 2;
    // Deleting a playing source removes its name, yet the properties come back below.
    alDeleteSources(1, &two);
    EXPECT_EQ(SourceInt(2, AL_SOURCE_STATE), -12345) << "a deleted name is no source";
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_INVALID_NAME);

    ALuint again = 0;
    // The next generated source reuses the deleted name 2 and comes back with its gain, position
    // and playing state.
    alGenSources(1, &again);
    EXPECT_EQ(again, 2u);
    EXPECT_FLOAT_EQ(SourceFloat(2, AL_GAIN), 0.25f);
    EXPECT_EQ(Record(2)->position[2], 3.0f);
    EXPECT_EQ(SourceInt(2, AL_SOURCE_STATE), AL_PLAYING);
    // It joined the list at the tail; the next new one gets a new name.
    EXPECT_EQ(alcGetCurrentContext()->sourceTail->name, 2u);
    // The reused name did not lower the counter: the next new name is 4, after 1, 2 and 3.
    alGenSources(1, &again);
    EXPECT_EQ(again, 4u);
}

TEST_F(OpenALApi, DeletingBuffersByNameKeepsTheOthers)
{
    ALuint names[3];
    alGenBuffers(3, names);
    // Deletes in any order, and the unknown name 99 records no error; only buffer 3 is left as
    // both head and tail.
    ALuint gone[3] = {2, 1, 99};
    alDeleteBuffers(3, gone);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_NO_ERROR);
    ALCcontext* c = alcGetCurrentContext();
    ASSERT_NE(c->bufferHead, nullptr);
    EXPECT_EQ(c->bufferHead->name, 3u);
    EXPECT_EQ(c->bufferHead, c->bufferTail);
    EXPECT_EQ(alIsBuffer(3), AL_TRUE);
    EXPECT_EQ(alIsBuffer(1), AL_FALSE);
    // Name 0 is never a buffer.
    EXPECT_EQ(alIsBuffer(0), AL_FALSE);
}

TEST_F(OpenALApi, StopMarksTheQueueProcessedForUnqueueing)
{
    ALuint s = NewSource();
    std::vector<int16_t> samples(32);
    ALuint b[3] = {NewBuffer(AL_FORMAT_MONO16, samples, 8000), NewBuffer(AL_FORMAT_MONO16, samples, 8000),
                   NewBuffer(AL_FORMAT_MONO16, samples, 8000)};
    alSourceQueueBuffers(s, 3, b);
    alSourcePlay(s);
    // Stopping marks every queued buffer processed, even though nothing was rendered.
    alSourceStop(s);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 3);
    ALuint out[3] = {};
    // Unqueued names come out in queue order, and the source is left with no buffer and no queue.
    alSourceUnqueueBuffers(s, 3, out);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(out[2], b[2]);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(SourceInt(s, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(SourceInt(s, AL_BUFFER), 0);
    // Unqueued buffers can go on another queue.
    ALuint other = NewSource();
    alSourceQueueBuffers(other, 3, b);
    EXPECT_EQ(SourceInt(other, AL_BUFFERS_QUEUED), 3);
}

TEST_F(OpenALApi, PlayStampsMaskAndTickTimeAndOffsetsSurviveStop)
{
    std::vector<int16_t> samples(1000);
    ALuint s = NewSource();
    ALuint b = NewBuffer(AL_FORMAT_MONO16, samples, 1000);
    alSourcei(s, AL_BUFFER, ALint(b));
    EXPECT_EQ(SourceInt(s, AL_BUFFER), 1) << "whether there is a buffer, not its name";
    QKOpenAL_SetTickTime(777);
    QKOpenAL_SetPlayMask(6);
    // 0.5 s at this buffer's 1000 Hz is sample 500.
    alSourcef(s, AL_SEC_OFFSET, 0.5f);
    // Play stamps the source with the mask and tick time set just before it.
    alSourcePlay(s);
    EXPECT_EQ(Record(s)->listenerMask, 6u);
    EXPECT_EQ(Record(s)->startTime, 777);
    EXPECT_EQ(SourceInt(s, AL_SAMPLE_OFFSET), 500);
    EXPECT_FLOAT_EQ(SourceFloat(s, AL_SEC_OFFSET), 0.5f);
    // Pausing keeps the offset as it was.
    alSourcePause(s);
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(SourceInt(s, AL_SAMPLE_OFFSET), 500);
    alSourceStop(s);
    EXPECT_EQ(SourceInt(s, AL_SAMPLE_OFFSET), 0) << "a stopped source reports no offset";
    EXPECT_EQ(Record(s)->offset, 500u) << "but keeps it: there is no rewind";
    // Setting the mask for one source changes it at once; playing again through alSourcePlayv
    // stamps the play mask 6 over it.
    QKOpenAL_SetSourceMask(s, 8);
    EXPECT_EQ(Record(s)->listenerMask, 8u);
    ALuint both[1] = {s};
    alSourcePlayv(1, both);
    EXPECT_EQ(Record(s)->listenerMask, 6u);
}

TEST_F(OpenALApi, DeletingABufferInUseTakesItOutOfItsSources)
{
    std::vector<int16_t> samples(100);
    ALuint attached = NewSource(), queued = NewSource();
    ALuint b1 = NewBuffer(AL_FORMAT_MONO16, samples, 8000), b2 = NewBuffer(AL_FORMAT_MONO16, samples, 8000);
    ALuint b3 = NewBuffer(AL_FORMAT_MONO16, samples, 8000);
    alSourcei(attached, AL_BUFFER, ALint(b1));
    ALuint q[2] = {b2, b3};
    alSourceQueueBuffers(queued, 2, q);
    // Deleting an attached buffer detaches it; deleting a queued one drops it from the queue, and
    // the next entry becomes head and current.
    alDeleteBuffers(1, &b1);
    alDeleteBuffers(1, &b2);
    EXPECT_EQ(Record(attached)->currentBuffer, nullptr);
    EXPECT_EQ(SourceInt(queued, AL_BUFFERS_QUEUED), 1);
    ASSERT_NE(Record(queued)->currentBuffer, nullptr);
    EXPECT_EQ(Record(queued)->currentBuffer->name, b3);
    EXPECT_EQ(Record(queued)->queueHead->name, b3);
}

TEST_F(OpenALApi, ListenerCalls)
{
    ALCcontext* c = alcGetCurrentContext();
    alListenerf(AL_GAIN, 0.5f);
    // A negative gain is refused and the earlier 0.5 stays.
    alListenerf(AL_GAIN, -1.0f);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_INVALID_VALUE);
    EXPECT_FLOAT_EQ(c->listenerGain, 0.5f);
    // Position is not a single float, so alListenerf refuses it.
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_INVALID_ENUM);
    alListener3f(AL_POSITION, 1, 2, 3);
    // AL_DIRECTION is not a listener parameter; the position set on the line before stays.
    alListener3f(AL_DIRECTION, 1, 2, 3);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_INVALID_ENUM);
    EXPECT_EQ(c->listenerPosition[1], 2.0f);
    const float orientation[6] = {0, 0, 1, 0, -1, 0};
    // Orientation is six floats: the "at" vector, then the "up" vector.
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(c->listenerAt[2], 1.0f);
    EXPECT_EQ(c->listenerUp[1], -1.0f);
    const float velocity[3] = {4, 5, 6};
    alListenerfv(AL_VELOCITY, velocity);
    EXPECT_EQ(c->listenerVelocity[2], 6.0f);
    const float gain[1] = {2.0f};
    // The vector call also takes a single gain from its first element, and 2 is accepted for the
    // listener.
    alListenerfv(AL_GAIN, gain);
    EXPECT_FLOAT_EQ(c->listenerGain, 2.0f);
    EXPECT_EQ(QKOpenAL_TakeRecordedError(), AL_NO_ERROR);
}

}  // namespace
