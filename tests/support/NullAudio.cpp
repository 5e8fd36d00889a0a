/*
 * Puts the OpenAL layer on the null audio platform for the object's lifetime and, unless the
 * caller keeps its own, swaps the runner clock for a counter that moves only when set or advanced.
 * Open makes a device and a current context on it, Render and Capture then drive the null device
 * directly, and the destructor undoes it all in reverse: context, device, platform, clock.
 */
#include "support/NullAudio.h"

#include "Files/Sound/QKOpenAL/ALCdevice.h"
#include "Files/Support/Support_Various.h"

namespace AudioTest {

namespace {

int64_t g_now = 0;
int64_t TestNow() { return g_now; }
void TestAdvance(int64_t n) { g_now += n; }

}  // namespace

NullAudio::NullAudio(const QKNullAudioSettings& settings, bool ownClock) : m_ownClock(ownClock)
{
    QKAudioPlatform_UseNull(settings);
    // The mixer's clock starts over: no mix has happened yet.
    QKOpenAL_SetLastMixTime(0);
    QKOpenAL_SetTickTime(0);
    if (m_ownClock) {
        // One second in, as microseconds, so the first mix does not start at time zero.
        g_now = 1000000;
        Clock_SetTestSource(TestNow, TestAdvance);
    }
}

NullAudio::~NullAudio()
{
    if (m_context) {
        // A context that is still current is released before it is destroyed.
        if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device) alcCloseDevice(m_device);
    QKAudioPlatform_UseSystem();
    if (m_ownClock) Clock_SetTestSource(nullptr, nullptr);
}

void NullAudio::Open()
{
    m_device = alcOpenDevice(nullptr);
    m_context = alcCreateContext(m_device, nullptr);
    alcMakeContextCurrent(m_context);
}

ALCdevice* NullAudio::Device() const { return m_device ? m_device : alcGetContextsDevice(alcGetCurrentContext()); }

int NullAudio::Channels() const
{
    ALCdevice* device = Device();
    return device ? QKOpenAL_FormatChannels(device->format) : 0;
}

std::vector<float> NullAudio::Render(int frames)
{
    ALCdevice* device = Device();
    int channels = Channels();
    if (!device || channels <= 0 || frames <= 0) return {};
    // Prefilled with -1, so samples the render leaves untouched show as -1 rather than as silence.
    std::vector<float> block(size_t(frames) * size_t(channels), -1.0f);
    if (!QKNullAudio_Render(device, block.data(), frames)) return {};
    return block;
}

bool NullAudio::Capture(const std::vector<int16_t>& samples)
{
    ALCdevice* device = alcCaptureOpenDevice(nullptr, 0, 0, 0);
    return QKNullAudio_Capture(device, samples.data(), int(samples.size()));
}

void NullAudio::SetNow(int64_t microseconds) { g_now = microseconds; }

int64_t NullAudio::Now() const { return g_now; }

}  // namespace AudioTest
