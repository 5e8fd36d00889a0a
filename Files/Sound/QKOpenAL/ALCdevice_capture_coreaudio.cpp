// The capture device: the platform's default input delivers 16-bit mono
// samples at its own rate to a callback, which keeps them in a ring buffer;
// the audio tick takes them out and reduces them to the requested rate by
// averaging.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Platform/RingBuffer.h"

namespace {

constexpr int kCaptureRate = 16000;
constexpr int kCaptureSamples = 32000;
constexpr int kRingSeconds = 32;

// Reduces `samples` outputs from the input samples at `in` by the running
// average of each span (later samples weigh more); output 0 is the first
// input.  Reads inputs below (samples - 1) x step / 16384.
void Reduce(const int16_t* in, int16_t* out, int samples, int step)
{
    int r = 0;
    for (int i = 0; i < samples; ++i) {
        int end = int((int64_t(i) * step) >> 14);
        if (r == end) {
            out[i] = in[r];
            continue;
        }
        int v = in[r];
        for (int j = r + 1; j < end; ++j) v = (v + in[j]) >> 1;  // halves towards minus infinity
        out[i] = int16_t(v);
        r = end;
    }
}

}  // namespace

ALCdevice_capture_coreaudio::~ALCdevice_capture_coreaudio() { closeRecording(); }

void ALCdevice_capture_coreaudio::openRecording(int requestedRate, int samples)
{
    QKAudioUnit* unit = QKAudioUnit_Create(QKAudioUnit::kInput);
    if (!unit->Find()) {
        gMainConsole->Output("Error : openRecording : FindNextComponent failed\n");
        delete unit;
        return;
    }
    QKAudioStatus status = unit->Open();
    if (status != 0) {
        gMainConsole->Output("Error : openRecording : OpenAComponent failed err=%d\n", status);
        delete unit;
        closeRecording();
        return;
    }
    inputUnit = unit;

    auto fail = [this](const char* message, QKAudioStatus failed) {
        gMainConsole->Output(message, failed);
        closeRecording();
    };
    uint32_t deviceId = 0;
    if ((status = unit->GetDefaultDevice(&deviceId)) != 0)
        return fail("Error : openRecording : AudioObjectGetPropertyData failed err=%d\n", status);
    if (deviceId == 0) {
        gMainConsole->Output("Error : openRecording : unknown audio device id\n");
        closeRecording();
        return;
    }
    if ((status = unit->SetCaptureCallback(ca_capture_callback, this)) != 0)
        return fail("Error : openRecording : AudioUnitSetProperty for kAudioOutputUnitProperty_SetInputCallback, "
                    "kAudioUnitScope_Global failed err=%d\n",
                    status);
    if ((status = unit->Initialize()) != 0)
        return fail("Error : openRecording : AudioUnitInitialize failed err=%d\n", status);

    int hardwareChannels = 0;
    double hardwareRate = 0.0;
    status = unit->GetHardwareFormat(&hardwareChannels, &hardwareRate);
    // A rate below one sample a second gives no buffer to hold a second of
    // input, nor a step to reduce it by.
    if (status == 0 && !(hardwareRate >= 1.0 && hardwareRate <= 1.0e6)) status = kQKAudioNoUnit;
    if (status != 0)
        return fail("Error : openRecording : AudioUnitGetProperty (get the hardware format) failed err=%d\n", status);

    rateRatio = float(hardwareRate / double(requestedRate > 0 ? requestedRate : kCaptureRate));
    frequency = requestedRate;

    if ((status = unit->SetFormat(1)) != 0)
        return fail("Error : openRecording : AudioUnitSetProperty for kAudioUnitProperty_StreamFormat, "
                    "kAudioUnitScope_Output failed err=%d\n",
                    status);
    if ((status = unit->SetMaxFrames(int(float(samples) * rateRatio))) != 0)
        return fail("Error : openRecording : AudioUnitSetProperty for kAudioUnitProperty_MaximumFramesPerSlice, "
                    "kAudioUnitScope_Output failed err=%d\n",
                    status);

    // One second of 16-bit mono at the hardware rate to convert from, and 32
    // seconds of it waiting in the ring.
    convertBytes = int(hardwareRate * 2.0);
    convertBuffer = static_cast<int16_t*>(calloc(size_t(convertBytes) / 2 + 1, sizeof(int16_t)));
    if (!convertBuffer) {
        closeRecording();
        return;
    }
    ring = new RingBuffer(convertBytes * kRingSeconds);
}

void ALCdevice_capture_coreaudio::closeRecording()
{
    if (recording) stopRecording();
    // The unit goes first: once closed, no callback writes into the ring.
    if (inputUnit) {
        inputUnit->Uninitialize();
        inputUnit->Close();
        delete inputUnit;
        inputUnit = nullptr;
    }
    delete ring;
    ring = nullptr;
    free(convertBuffer);
    convertBuffer = nullptr;
    convertBytes = 0;
}

void ALCdevice_capture_coreaudio::startRecording()
{
    closeRecording();
    openRecording(kCaptureRate, kCaptureSamples);
    recording = true;
    QKAudioStatus status = inputUnit ? inputUnit->Start() : kQKAudioNoUnit;
    if (status != 0) gDebugConsole->Output("Error : startRecording : AudioOutputUnitStart failed err=%08x\n", status);
}

void ALCdevice_capture_coreaudio::stopRecording()
{
    recording = false;
    QKAudioStatus status = inputUnit ? inputUnit->Stop() : kQKAudioNoUnit;
    if (status != 0) gDebugConsole->Output("Error : stopRecording : AudioOutputUnitStop failed err=%08x\n", status);
}

int ALCdevice_capture_coreaudio::captureSamples(void* destination, int samples)
{
    int16_t* out = static_cast<int16_t*>(destination);
    if (!ring || !convertBuffer || !out || samples <= 0) return samples;
    const int step = int(rateRatio * 16384.0f);
    // The convert buffer holds one second of input: a longer request is
    // served a second (of the requested rate) at a time, so that no span
    // reaches past the samples read.
    const int piece = frequency > 0 ? frequency : kCaptureRate;
    for (int done = 0; done < samples; done += piece) {
        int count = std::min(piece, samples - done);
        int wanted = int(2.0f * (float(count) * rateRatio)) & ~1;
        wanted = std::min(wanted, convertBytes & ~1);
        int got = ring->Read(convertBuffer, std::min(ring->ReadableBytes(), wanted));
        // What the ring could not give reads as silence, not as the last call's samples.
        memset(reinterpret_cast<uint8_t*>(convertBuffer) + got, 0, size_t(convertBytes - got));
        Reduce(convertBuffer, out + done, count, step);
    }
    return samples;
}

int ALCdevice_capture_coreaudio::availableSamples()
{
    if (!ring) return 0;
    return int(float(ring->ReadableBytes()) / (2.0f * rateRatio));
}

void ca_capture_callback(void* reference, const void* samples, int byteCount)
{
    ALCdevice_capture_coreaudio* device = static_cast<ALCdevice_capture_coreaudio*>(reference);
    if (device->recording && device->ring && samples && byteCount > 0) device->ring->Write(samples, byteCount);
}
