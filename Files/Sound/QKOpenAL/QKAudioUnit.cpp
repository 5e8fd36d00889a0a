// The platform audio units: SDL2 for the system's audio, and the null
// platform that tests and benchmarks drive block by block.

#include "Files/Sound/QKOpenAL/QKAudioUnit.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <optional>

#include "Files/Sound/QKOpenAL/ALCdevice.h"

namespace {

// The callbacks a unit calls; set before the unit starts, read on its
// thread.
class CallbackSlots {
public:
    QKAudioStatus SetRender(QKAudioRenderProc proc, void* reference)
    {
        m_reference.store(reference);
        m_render.store(proc);
        return 0;
    }
    QKAudioStatus SetCapture(QKAudioCaptureProc proc, void* reference)
    {
        m_reference.store(reference);
        m_capture.store(proc);
        return 0;
    }
    // False when no render callback is set.
    bool Render(float* frames, int count)
    {
        QKAudioRenderProc proc = m_render.load();
        if (!proc) return false;
        proc(m_reference.load(), frames, count);
        return true;
    }
    bool Capture(const void* samples, int bytes)
    {
        QKAudioCaptureProc proc = m_capture.load();
        if (!proc) return false;
        proc(m_reference.load(), samples, bytes);
        return true;
    }

private:
    std::atomic<QKAudioRenderProc> m_render{nullptr};
    std::atomic<QKAudioCaptureProc> m_capture{nullptr};
    std::atomic<void*> m_reference{nullptr};
};

// ---------------------------------------------------------------------------
// SDL2: the default device of the current audio driver.  The output is 32-bit
// float stereo, the input 16-bit mono; each runs at the rate the driver
// reports for its default device or, where the driver does not say (ALSA,
// dummy, disk), the rate it grants at open.

class SDLAudioUnit : public QKAudioUnit {
public:
    // The kind is fixed at construction: an input unit opens a capture device, and its SDL
    // callback goes to Capture instead of Render.
    explicit SDLAudioUnit(Kind kind) : m_capture(kind == kInput) {}
    ~SDLAudioUnit() override { Close(); }

    bool Find() override
    {
        // The subsystem is initialised at most once per unit, and only until that succeeds, so the
        // single SDL_QuitSubSystem in Close balances it.
        if (!m_subsystem) m_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return m_subsystem;
    }

    QKAudioStatus Open() override
    {
        // Calling Open before a successful Find fails with kQKAudioNoUnit.
        if (!m_subsystem) return kQKAudioNoUnit;
        SDL_AudioSpec want{};
        // The requested rate is the driver's default-device rate, or 48000. Only a frequency
        // change is allowed, so the granted channels and sample format are the requested ones
        // (stereo float out, mono 16-bit in). The rate SDL grants lands in m_have.
        want.freq = DefaultRate();
        want.format = m_capture ? AUDIO_S16SYS : AUDIO_F32SYS;
        want.channels = m_capture ? 1 : 2;
        want.samples = 512;
        want.callback = &SDLAudioUnit::Callback;
        want.userdata = this;
        // A null name opens the default device, and the second argument selects capture. SDL
        // returns 0 on failure, which leaves the unit unopened.
        m_device = SDL_OpenAudioDevice(nullptr, m_capture ? 1 : 0, &want, &m_have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        return m_device != 0 ? 0 : kQKAudioNoUnit;
    }

    // On SDL these steps do nothing beyond reporting whether a device is open.
    QKAudioStatus Initialize() override { return m_device ? 0 : kQKAudioNoUnit; }
    QKAudioStatus Uninitialize() override { return m_device ? 0 : kQKAudioNoUnit; }

    // The id is SDL's device id. *id is written even when closed, with 0.
    QKAudioStatus GetDefaultDevice(uint32_t* id) override
    {
        *id = m_device;
        return m_device ? 0 : kQKAudioNoUnit;
    }

    QKAudioStatus GetHardwareFormat(int* channels, double* rate) override
    {
        if (!m_device) return kQKAudioNoUnit;
        *channels = m_have.channels;
        *rate = m_have.freq;
        return 0;
    }

    // The device was opened in its one format; another cannot be had.
    QKAudioStatus SetFormat(int channels) override
    {
        if (!m_device) return kQKAudioNoUnit;
        // Because only the frequency may change at open, m_have.channels is 2 for an output and 1
        // for an input. Any other count fails.
        return channels == m_have.channels ? 0 : kQKAudioNoUnit;
    }

    // The block size is fixed at open (512 samples requested), so the requested maximum is
    // ignored.
    QKAudioStatus SetMaxFrames(int) override { return m_device ? 0 : kQKAudioNoUnit; }
    QKAudioStatus SetRenderCallback(QKAudioRenderProc proc, void* reference) override
    {
        return m_callbacks.SetRender(proc, reference);
    }
    QKAudioStatus SetCaptureCallback(QKAudioCaptureProc proc, void* reference) override
    {
        return m_callbacks.SetCapture(proc, reference);
    }

    QKAudioStatus Start() override
    {
        if (!m_device) return kQKAudioNoUnit;
        // SDL opens devices paused; unpausing is what lets the callback start running.
        SDL_PauseAudioDevice(m_device, 0);
        return 0;
    }

    // Pausing waits for a callback in progress to end.
    QKAudioStatus Stop() override
    {
        if (!m_device) return kQKAudioNoUnit;
        SDL_PauseAudioDevice(m_device, 1);
        return 0;
    }

    void Close() override
    {
        // Both fields are reset, so the destructor's call after an explicit Close does nothing
        // more.
        if (m_device) SDL_CloseAudioDevice(m_device);
        m_device = 0;
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }

private:
    // The rate falls back to 48000 when SDL cannot report the default device or reports a rate of
    // 0.
    int DefaultRate() const
    {
        char* name = nullptr;
        SDL_AudioSpec spec{};
        int rate = 48000;
        if (SDL_GetDefaultAudioInfo(&name, &spec, m_capture ? 1 : 0) == 0 && spec.freq > 0) rate = spec.freq;
        SDL_free(name);
        return rate;
    }

    // Runs on SDL's audio thread with `length` in bytes. For an output, frameBytes is 4 ×
    // channels, so a 4096-byte stereo block is 512 frames. Without a render callback the block is
    // zeroed, so silence is played rather than whatever the stream held.
    static void Callback(void* userdata, Uint8* stream, int length)
    {
        SDLAudioUnit* self = static_cast<SDLAudioUnit*>(userdata);
        if (self->m_capture) {
            self->m_callbacks.Capture(stream, length);
            return;
        }
        int frameBytes = int(sizeof(float)) * self->m_have.channels;
        if (!self->m_callbacks.Render(reinterpret_cast<float*>(stream), length / frameBytes))
            SDL_memset(stream, 0, size_t(length));
    }

    const bool m_capture;
    bool m_subsystem = false;
    SDL_AudioDeviceID m_device = 0;
    // The spec SDL granted; it is meaningful only while m_device is non-zero.
    SDL_AudioSpec m_have{};
    CallbackSlots m_callbacks;
};

// ---------------------------------------------------------------------------
// Null: a device that reports what the settings say and whose callback runs
// only when a test asks for a block.

std::optional<QKNullAudioSettings> g_null;

// Copies the settings at creation, so a later QKAudioPlatform_UseNull changes only units created
// afterwards.
class NullAudioUnit : public QKAudioUnit {
public:
    NullAudioUnit(Kind kind, const QKNullAudioSettings& settings) : m_kind(kind), m_settings(settings) {}

    bool Find() override
    {
        m_found = m_kind == kOutput ? m_settings.outputPresent : m_settings.inputPresent;
        return m_found;
    }
    QKAudioStatus Open() override
    {
        if (!m_found) return kQKAudioNoUnit;
        // Open itself can be made to fail through the settings. m_open is set only when it returns
        // 0, and the other steps depend on it.
        QKAudioStatus status = Step(kQKAudioStepOpen);
        m_open = status == 0;
        return status;
    }
    QKAudioStatus Initialize() override { return Step(kQKAudioStepInitialize); }
    QKAudioStatus Uninitialize() override { return Step(kQKAudioStepUninitialize); }
    QKAudioStatus GetDefaultDevice(uint32_t* id) override
    {
        *id = m_settings.inputDeviceId;
        return Step(kQKAudioStepDefaultDevice);
    }
    QKAudioStatus GetHardwareFormat(int* channels, double* rate) override
    {
        *channels = m_kind == kOutput ? m_settings.outputChannels : 1;
        *rate = m_kind == kOutput ? m_settings.outputRate : m_settings.inputRate;
        return Step(kQKAudioStepHardwareFormat);
    }
    QKAudioStatus SetFormat(int channels) override
    {
        // Any channel count is taken: the test picked what the output reports.
        (void)channels;
        return Step(kQKAudioStepSetFormat);
    }
    QKAudioStatus SetMaxFrames(int) override { return Step(kQKAudioStepMaxFrames); }
    QKAudioStatus SetRenderCallback(QKAudioRenderProc proc, void* reference) override
    {
        QKAudioStatus status = Step(kQKAudioStepCallback);
        // The callback is stored only when the step succeeds; a failed step leaves the previous
        // one in place.
        return status != 0 ? status : m_callbacks.SetRender(proc, reference);
    }
    QKAudioStatus SetCaptureCallback(QKAudioCaptureProc proc, void* reference) override
    {
        QKAudioStatus status = Step(kQKAudioStepCallback);
        return status != 0 ? status : m_callbacks.SetCapture(proc, reference);
    }
    QKAudioStatus Start() override
    {
        QKAudioStatus status = Step(kQKAudioStepStart);
        if (status == 0) m_started = true;
        return status;
    }
    QKAudioStatus Stop() override
    {
        QKAudioStatus status = Step(kQKAudioStepStop);
        // Stop clears m_started even when its step is made to fail, so no further blocks are
        // delivered.
        m_started = false;
        return status;
    }
    void Close() override
    {
        m_started = false;
        // Callbacks and m_found survive Close, so a later Open can succeed without another Find.
        m_open = false;
    }

    // Called from the test's thread rather than an audio thread. It returns false when the unit is
    // not started, is of the wrong kind, or has no callback.
    bool Render(float* out, int frames) { return m_started && m_kind == kOutput && m_callbacks.Render(out, frames); }
    bool Capture(const int16_t* samples, int count)
    {
        // `count` is in samples and is converted to bytes for the callback: 160 samples become 320
        // bytes.
        return m_started && m_kind == kInput && m_callbacks.Capture(samples, count * int(sizeof(int16_t)));
    }

private:
    // A step on a closed unit fails as on a missing device; the step the
    // settings name fails with their status.
    QKAudioStatus Step(QKAudioStep step) const
    {
        // The configured failing step is checked first, so it fails even on a closed unit or at
        // Open. Example: failInputStep = kQKAudioStepStart makes only the input's Start return
        // failStatus (0x2A by default). kQKAudioStepNone never matches, because no method passes
        // it.
        QKAudioStep failing = m_kind == kOutput ? m_settings.failOutputStep : m_settings.failInputStep;
        if (step == failing) return m_settings.failStatus;
        return m_open || step == kQKAudioStepOpen ? 0 : kQKAudioNoUnit;
    }

    const Kind m_kind;
    const QKNullAudioSettings m_settings;
    bool m_found = false;
    bool m_open = false;
    std::atomic<bool> m_started{false};
    CallbackSlots m_callbacks;
};

}  // namespace

// The platform is chosen when the unit is created, and the caller owns the returned unit.
QKAudioUnit* QKAudioUnit_Create(QKAudioUnit::Kind kind)
{
    if (g_null) return new NullAudioUnit(kind, *g_null);
    return new SDLAudioUnit(kind);
}

void QKAudioPlatform_UseNull(const QKNullAudioSettings& settings) { g_null = settings; }

void QKAudioPlatform_UseSystem() { g_null.reset(); }

bool QKNullAudio_Render(ALCdevice_struct* device, float* out, int frames)
{
    // A device of another type, or one whose unit is an SDL unit, yields null here, and the call
    // returns false.
    ALCdevice_coreaudio* output = dynamic_cast<ALCdevice_coreaudio*>(device);
    NullAudioUnit* unit = output ? dynamic_cast<NullAudioUnit*>(output->outputUnit) : nullptr;
    // A null `out` or a non-positive frame count is rejected before the unit is touched.
    return unit && out && frames > 0 && unit->Render(out, frames);
}

bool QKNullAudio_Capture(ALCdevice_struct* device, const int16_t* samples, int count)
{
    ALCdevice_capture_coreaudio* input = dynamic_cast<ALCdevice_capture_coreaudio*>(device);
    NullAudioUnit* unit = input ? dynamic_cast<NullAudioUnit*>(input->inputUnit) : nullptr;
    // A null sample pointer or a non-positive count returns false without reaching the unit.
    return unit && samples && count > 0 && unit->Capture(samples, count);
}
