// The device base and the output device: opening the platform's default
// output, negotiating the output format, installing the render callback,
// starting and stopping.  Every failure is logged and the device object
// survives; without an output unit or callback it is silent while the OpenAL
// calls keep working on their records.

#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

// ---------------------------------------------------------------------------
// Base: every operation does nothing.

ALCdevice_struct::ALCdevice_struct() = default;
ALCdevice_struct::~ALCdevice_struct() = default;
void ALCdevice_struct::openPlayback(const char*) {}
void ALCdevice_struct::closePlayback() {}
void ALCdevice_struct::resetPlayback() {}
void ALCdevice_struct::startPlayback() {}
void ALCdevice_struct::stopPlayback() {}
void ALCdevice_struct::openRecording(int, int) {}
void ALCdevice_struct::closeRecording() {}
void ALCdevice_struct::startRecording() {}
void ALCdevice_struct::stopRecording() {}
int ALCdevice_struct::captureSamples(void*, int) { return 0; }
int ALCdevice_struct::availableSamples() { return 0; }

// ---------------------------------------------------------------------------
// Output device

namespace {

struct OutputFormat {
    int channels;
    ALenum format;
};

// The device format for the output's channel count; 0 channels when the
// count has no format of its own.
OutputFormat FormatForChannels(int channels)
{
    switch (channels) {
    case 1: return {1, AL_FORMAT_MONO_FLOAT32};
    case 2: return {2, AL_FORMAT_STEREO_FLOAT32};
    case 4: return {4, AL_FORMAT_QUAD32};
    case 6: return {6, AL_FORMAT_51CHN32};
    case 7: return {7, AL_FORMAT_61CHN32};
    case 8: return {8, AL_FORMAT_71CHN32};
    default: return {0, 0};
    }
}

}  // namespace

ALCdevice_coreaudio::~ALCdevice_coreaudio()
{
    // alcCloseDevice stops and closes the unit first; a device deleted
    // without it still must not leave the callback running on it.
    if (outputUnit) {
        outputUnit->Close();
        delete outputUnit;
    }
}

void ALCdevice_coreaudio::openPlayback(const char* /*name: always the default output*/)
{
    QKAudioUnit* unit = QKAudioUnit_Create(QKAudioUnit::kOutput);
    if (!unit->Find())
        gMainConsole->Output("Error: FindNextComponent unable to find a default audio output device\n");
    QKAudioStatus status = unit->Open();
    if (status != 0) {
        gMainConsole->Output("Error: OpenAComponent failed with error=%08x\n", status);
        delete unit;
        return;
    }
    status = unit->Initialize();
    if (status != 0) {
        gMainConsole->Output("Error: AudioUnitInitialize failed with error=%08x\n", status);
        unit->Close();
        delete unit;
        return;
    }
    outputUnit = unit;
}

void ALCdevice_coreaudio::closePlayback()
{
    if (!outputUnit) return;
    outputUnit->Uninitialize();
    outputUnit->Close();
    delete outputUnit;
    outputUnit = nullptr;
}

void ALCdevice_coreaudio::resetPlayback()
{
    QKAudioUnit* unit = outputUnit;
    QKAudioStatus status = unit ? unit->Uninitialize() : kQKAudioNoUnit;
    if (status != 0) {
        gMainConsole->Output("Error: resetPlayback : AudioUnitUnititialize failed - %08x", status);
        return;
    }

    int hardwareChannels = 0;
    double rate = 0.0;
    status = unit->GetHardwareFormat(&hardwareChannels, &rate);
    if (status != 0) {
        gMainConsole->Output("Error: resetPlayback : AudioUnitGetProperty failed err=%08x, size=%d\n", status, 40);
        return;
    }
    frequency = rate >= 1.0 && rate < 2147483647.0 ? int32_t(rate) : 0;

    OutputFormat chosen = FormatForChannels(hardwareChannels);
    if (chosen.channels == 0) {
        gMainConsole->Output("Warning: unhandled channel count %d, using Stereo\n", hardwareChannels);
        chosen = FormatForChannels(2);
    }
    format = chosen.format;

    // Interleaved 32-bit float frames of the chosen channels at the
    // hardware's rate.
    status = unit->SetFormat(chosen.channels);
    if (status != 0) {
        gMainConsole->Output("Error: resetPlayback : AudioUnitSetProperty (set input format) failed err=%08x\n", status);
        return;
    }
    status = unit->SetRenderCallback(ca_render_callback, this);
    if (status != 0) {
        gMainConsole->Output("Error: resetPlayback : AudioUnitSetProperty (set callback) failed err=%08x\n", status);
        return;
    }
    status = unit->Initialize();
    if (status != 0)
        gMainConsole->Output("Error: resetPlayback : AudioUnitInitialize (set callback) failed err=%08x\n", status);
}

void ALCdevice_coreaudio::startPlayback()
{
    QKAudioStatus status = outputUnit ? outputUnit->Start() : kQKAudioNoUnit;
    if (status != 0) gMainConsole->Output("Error: startPlayback : AudioOutputUnitStart failed err=%08x\n", status);
}

void ALCdevice_coreaudio::stopPlayback()
{
    QKAudioStatus status = outputUnit ? outputUnit->Stop() : kQKAudioNoUnit;
    if (status != 0) gMainConsole->Output("Error: stopPlayback : AudioOutputUnitStop failed err=%08x\n", status);
}

void ca_render_callback(void* reference, float* frames, int frameCount)
{
    ALCdevice_struct* device = static_cast<ALCdevice_struct*>(reference);
    if (frameCount <= 0) return;
    // The platform hands over its block as it was: silence unless mixed.
    memset(frames, 0, size_t(frameCount) * size_t(QKOpenAL_FormatChannels(device->format)) * sizeof(float));
    QKOpenAL_Mix(device, frames, frameCount);
    QKOpenAL_Advance(device, frameCount);
}
