#pragma once
// The platform audio units under the OpenAL devices: the default output,
// which asks for blocks of interleaved 32-bit float frames through a render
// callback, and the default input, which hands 16-bit mono samples at its own
// rate to a capture callback.  Two implementations exist: SDL2 (the system's
// audio) and a null platform that tests and benchmarks drive by hand.
//
// Each step returns a status: 0 for success, anything else is what the
// device's error messages print.

#include <cstdint>

struct ALCdevice_struct;

typedef int32_t QKAudioStatus;

// A step on a unit that is not open (no device was found or opened).
constexpr QKAudioStatus kQKAudioNoUnit = -1;

// Fills `frameCount` frames of interleaved floats (the negotiated channel
// count) at `frames`.
typedef void (*QKAudioRenderProc)(void* reference, float* frames, int frameCount);
// Receives `byteCount` bytes of 16-bit mono samples.
typedef void (*QKAudioCaptureProc)(void* reference, const void* samples, int byteCount);

class QKAudioUnit {
public:
    enum Kind { kOutput, kInput };

    virtual ~QKAudioUnit() = default;

    // Whether the platform has a default device of this kind to open.
    virtual bool Find() = 0;
    virtual QKAudioStatus Open() = 0;
    virtual QKAudioStatus Initialize() = 0;
    virtual QKAudioStatus Uninitialize() = 0;
    // The platform's id of the default device (non-zero) once open.
    virtual QKAudioStatus GetDefaultDevice(uint32_t* id) = 0;
    // Channel count and sample rate of the opened device.
    virtual QKAudioStatus GetHardwareFormat(int* channels, double* rate) = 0;
    // Asks for `channels` channels at the device rate: 32-bit float for an
    // output, 16-bit signed for an input.
    virtual QKAudioStatus SetFormat(int channels) = 0;
    // The largest block the input callback may deliver, in frames.
    virtual QKAudioStatus SetMaxFrames(int frames) = 0;
    virtual QKAudioStatus SetRenderCallback(QKAudioRenderProc proc, void* reference) = 0;
    virtual QKAudioStatus SetCaptureCallback(QKAudioCaptureProc proc, void* reference) = 0;
    virtual QKAudioStatus Start() = 0;
    virtual QKAudioStatus Stop() = 0;
    // Closes the device; no callback runs after it returns.
    virtual void Close() = 0;
};

// A unit of the selected platform (SDL2 unless the null platform is set).
QKAudioUnit* QKAudioUnit_Create(QKAudioUnit::Kind kind);

// ---------------------------------------------------------------------------
// The null platform

// Steps that a null unit can be told to fail (with failStatus).
enum QKAudioStep {
    kQKAudioStepNone = 0,
    kQKAudioStepOpen,
    kQKAudioStepInitialize,
    kQKAudioStepUninitialize,
    kQKAudioStepDefaultDevice,
    kQKAudioStepHardwareFormat,
    kQKAudioStepSetFormat,
    kQKAudioStepMaxFrames,
    kQKAudioStepCallback,
    kQKAudioStepStart,
    kQKAudioStepStop,
};

struct QKNullAudioSettings {
    bool outputPresent = true;   // a default output exists
    int outputChannels = 2;      // what the output reports
    double outputRate = 48000.0;
    bool inputPresent = true;    // a default input exists
    double inputRate = 48000.0;
    uint32_t inputDeviceId = 1;  // 0: the input reports no device
    QKAudioStep failOutputStep = kQKAudioStepNone;
    QKAudioStep failInputStep = kQKAudioStepNone;
    QKAudioStatus failStatus = 0x2A;
};

// From now on new units are null units with these settings (copied).
void QKAudioPlatform_UseNull(const QKNullAudioSettings& settings);
// From now on new units are SDL2 units.
void QKAudioPlatform_UseSystem();

// Runs the render callback of a device on a started null output once, as
// the output thread would: `frames` frames of the negotiated channel count
// are written at `out`.  False (and nothing written) when the device has no
// started null output with a callback.
bool QKNullAudio_Render(ALCdevice_struct* device, float* out, int frames);
// Delivers samples to a capture device on a started null input, as the input
// thread would.  False when the device has no started null input.
bool QKNullAudio_Capture(ALCdevice_struct* device, const int16_t* samples, int count);
