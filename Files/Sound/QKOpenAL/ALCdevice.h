#pragma once
// The OpenAL layer's devices.  ALCdevice_struct is the base of both: its
// virtual operations cover playback and recording, each kind implementing its
// half.  The output device (ALCdevice_coreaudio) drives the platform's
// default output, whose render callback mixes the current context; the
// capture device (ALCdevice_capture_coreaudio) reads the default input into a
// ring buffer and converts it to the requested rate.

#include <atomic>
#include <cstdint>

#include "Files/Sound/QKOpenAL/QKAudioUnit.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"

struct RingBuffer;

// Speaker and channel limits of the panning table.
constexpr int kQKMaxChannels = 9;
constexpr int kQKPanningRows = 512;

struct ALCdevice_struct {
    ALCdevice_struct();
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // Playback (the output device).
    virtual void openPlayback(const char* name);
    virtual void closePlayback();
    virtual void resetPlayback();
    virtual void startPlayback();
    virtual void stopPlayback();
    // Recording (the capture device).
    virtual void openRecording(int frequency, int samples);
    virtual void closeRecording();
    virtual void startRecording();
    virtual void stopRecording();
    // Writes `samples` 16-bit samples at the requested rate; returns samples.
    virtual int captureSamples(void* destination, int samples);
    virtual int availableSamples();

    int32_t error = 0;                     // never changed (alcGetError)
    int32_t format = AL_FORMAT_STEREO16;   // set by resetPlayback
    int32_t frequency = 48000;             // output rate, or the capture rate
    uint32_t listenerMask = 1;             // sources sharing a bit are mixed in
    int32_t speakerCount = 2;
    int32_t speakerToChannel[kQKMaxChannels] = {};
    float panningTable[kQKPanningRows][kQKMaxChannels] = {};
};

class ALCdevice_coreaudio : public ALCdevice_struct {
public:
    ~ALCdevice_coreaudio() override;

    void openPlayback(const char* name) override;
    void closePlayback() override;
    void resetPlayback() override;
    void startPlayback() override;
    void stopPlayback() override;

    // The platform output; null until openPlayback succeeds and after
    // closePlayback.
    QKAudioUnit* outputUnit = nullptr;
};

// The output unit's render callback: zeroes the block, mixes the current
// context into it and advances the playing sources by the block.
void ca_render_callback(void* reference, float* frames, int frameCount);

class ALCdevice_capture_coreaudio : public ALCdevice_struct {
public:
    ~ALCdevice_capture_coreaudio() override;

    void openRecording(int frequency, int samples) override;
    void closeRecording() override;
    void startRecording() override;
    void stopRecording() override;
    int captureSamples(void* destination, int samples) override;
    int availableSamples() override;

    QKAudioUnit* inputUnit = nullptr;
    std::atomic<bool> recording{false};  // the callback keeps data only while set
    RingBuffer* ring = nullptr;          // captured bytes waiting to be read
    float rateRatio = 1.0f;              // hardware input rate / requested rate
    int16_t* convertBuffer = nullptr;    // one second of input samples
    int convertBytes = 0;
};

// The input unit's callback: keeps the delivered bytes in the ring while
// recording.
void ca_capture_callback(void* reference, const void* samples, int byteCount);

// Builds speakerCount, speakerToChannel and the panning table of the device
// for its format.
void QKOpenAL_InitSpeakerLayout(ALCdevice_struct* device);
