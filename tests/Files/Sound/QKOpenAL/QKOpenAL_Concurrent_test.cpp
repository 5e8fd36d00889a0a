// The layer under threads: a render thread mixing block after block while
// two API threads change sources, buffers, queues and the listener, and a
// context destroyed while the render thread runs.  Run under the thread
// sanitizer (make test-tsan) as well as the address sanitizer.

#include <atomic>
#include <thread>

#include "openal_test_support.h"

namespace {

// Mixes blocks on the device until told to stop; counts them.
class RenderThread {
public:
    explicit RenderThread(ALCdevice* device)
        : m_thread([this, device] {
              std::vector<float> block(256 * 2);
              while (!m_stop) {
                  QKNullAudio_Render(device, block.data(), 256);
                  ++m_blocks;
              }
          })
    {
    }
    ~RenderThread() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    int Blocks() const { return m_blocks; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_blocks{0};
    std::thread m_thread;
};

const std::vector<int16_t> kSamples(300, 1200);

// Plays, changes and deletes sources of its own.
void SourceChurn(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        ALuint s = 0, b = 0;
        alGenSources(1, &s);
        alGenBuffers(1, &b);
        alBufferData(b, AL_FORMAT_MONO16, kSamples.data(), ALsizei(kSamples.size() * 2), 22050 + i);
        alSourcei(s, AL_BUFFER, ALint(b));
        alSourcei(s, AL_LOOPING, i % 2);
        alSource3f(s, AL_POSITION, float(i % 7), 0, -1);
        alSourcef(s, AL_PITCH, 0.5f + float(i % 4));
        alSourcePlay(s);
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(1, &s);
        alDeleteBuffers(1, &b);
    }
}

// Streams through a queue of two buffers as a streaming thread would, and
// moves the listener.
void QueueChurn(int rounds)
{
    ALuint s = 0, b[2] = {};
    alGenSources(1, &s);
    alGenBuffers(2, b);
    for (ALuint name : b) alBufferData(name, AL_FORMAT_MONO16, kSamples.data(), ALsizei(kSamples.size() * 2), 48000);
    alSourceQueueBuffers(s, 2, b);
    QKOpenAL_SetPlayMask(1);
    alSourcePlay(s);
    for (int i = 0; i < rounds; ++i) {
        ALint processed = 0;
        alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
        for (ALint k = 0; k < processed; ++k) {
            ALuint done = 0;
            alSourceUnqueueBuffers(s, 1, &done);
            alSourceQueueBuffers(s, 1, &done);
        }
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(s);
        alListener3f(AL_POSITION, float(i % 5), 0, 0);
        QKOpenAL_SetTickTime(i);
    }
    alSourceStop(s);
}

TEST(QKOpenALConcurrent, RenderThreadAndTwoApiThreads)
{
    OpenALTest::Context c;
    {
        RenderThread render(c.audio.Device());
        std::thread a([] { SourceChurn(400); });
        std::thread b([] { QueueChurn(2000); });
        a.join();
        b.join();
        // The API threads may finish before the render thread has mixed its
        // first block; the check is that mixing went on beside them, so let
        // it mix at least once before stopping it.
        while (render.Blocks() == 0) std::this_thread::yield();
        render.Stop();
        EXPECT_GT(render.Blocks(), 0);
    }
    // Every churned source came back to the free pool; the queue is intact.
    ALCcontext* context = alcGetCurrentContext();
    int listed = 0;
    for (ALsource* s = context->sourceHead; s; s = s->next) ++listed;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(context->sourceHead->buffersQueued, 2);
}

TEST(QKOpenALConcurrent, ContextDestroyedWhileTheRenderThreadRuns)
{
    OpenALTest::Context c;
    ALCdevice* device = c.audio.Device();
    ALCcontext* original = alcGetCurrentContext();
    for (int round = 0; round < 50; ++round) {
        ALCcontext* context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        ALuint s = c.NewSource();
        alSourcei(s, AL_BUFFER, ALint(c.NewBuffer(AL_FORMAT_MONO16, kSamples, 48000)));
        alSourcei(s, AL_LOOPING, 1);
        alSourcePlay(s);
        RenderThread render(device);
        std::this_thread::yield();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    alcMakeContextCurrent(original);
}

}  // namespace
