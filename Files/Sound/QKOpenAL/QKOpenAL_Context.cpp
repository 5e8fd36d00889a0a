// Devices, contexts, the capture forwarders, the error model and the global
// state of the OpenAL layer.

#include <atomic>
#include <mutex>

#include "Files/Code/Console.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

namespace {

std::atomic<ALCcontext*> g_current{nullptr};

// The output thread reads the current pointer and locks the context under
// this guard, so a context being destroyed is never locked after it was
// released.
std::mutex g_renderGuard;

ALCdevice_capture_coreaudio* g_captureDevice = nullptr;

}  // namespace

ALCcontext* QKOpenAL_CurrentContext() { return g_current.load(std::memory_order_acquire); }

QKContextLock::QKContextLock() : m_context(QKOpenAL_CurrentContext())
{
    if (m_context) m_context->lock->Lock();
}

QKContextLock::~QKContextLock()
{
    if (m_context) m_context->lock->Unlock();
}

std::mutex& QKOpenAL_RenderGuard() { return g_renderGuard; }

// ---------------------------------------------------------------------------
// Devices and contexts

ALCdevice* alcOpenDevice(const ALCchar* /*deviceName: always the default output*/)
{
    ALCdevice_coreaudio* device = new ALCdevice_coreaudio();
    device->openPlayback("null");
    device->resetPlayback();
    QKOpenAL_InitSpeakerLayout(device);
    device->startPlayback();
    return device;
}

ALCboolean alcCloseDevice(ALCdevice* device)
{
    // The capture device lives as long as the program: closing it through
    // here would leave alcCaptureOpenDevice handing out a released object.
    if (!device || device == g_captureDevice) return ALC_FALSE;
    device->stopPlayback();
    device->closePlayback();
    delete device;
    return ALC_TRUE;
}

ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* /*attributes: ignored*/)
{
    ALCcontext* context = new ALCcontext();
    context->lock = new Mutex("ALC");
    context->device = device;
    return context;
}

ALCboolean alcMakeContextCurrent(ALCcontext* context)
{
    g_current.store(context, std::memory_order_release);
    return ALC_TRUE;
}

void alcDestroyContext(ALCcontext* context)
{
    if (!context) return;
    {
        // Waits for a mix or advance in progress; a destroyed context that is
        // still current would leave every later call on a released record, so
        // it stops being current.
        std::lock_guard<std::mutex> held(g_renderGuard);
        ALCcontext* expected = context;
        g_current.compare_exchange_strong(expected, nullptr);
    }
    // Sources and buffers go with their context, buffers with the samples
    // the layer kept for them.
    for (ALsource* s = context->sourceHead; s;) {
        ALsource* next = s->next;
        delete s;
        s = next;
    }
    for (ALsource* s = context->freeSources; s;) {
        ALsource* next = s->next;
        delete s;
        s = next;
    }
    for (ALbuffer* b = context->bufferHead; b;) {
        ALbuffer* next = b->next;
        QKOpenAL_ReleaseBuffer(b);
        b = next;
    }
    delete context->lock;
    delete context;
}

ALCcontext* alcGetCurrentContext() { return QKOpenAL_CurrentContext(); }

ALCdevice* alcGetContextsDevice(ALCcontext* context) { return context ? context->device : nullptr; }

ALCenum alcGetError(ALCdevice* /*device*/) { return ALC_NO_ERROR; }

const ALCchar* alcGetString(ALCdevice* device, ALCenum parameter)
{
    switch (parameter) {
    case ALC_DEVICE_SPECIFIER:
        return device ? "QKOpenAL Device" : nullptr;
    case ALC_CAPTURE_DEVICE_SPECIFIER:
        if (!device) {
            // A device list: names each ended by a zero byte, the list by an
            // empty name, so a reader that walks it stops after "default".
            static const char kCaptureDevices[] = "default\0";
            return kCaptureDevices;
        }
        gMainConsole->Output("QKOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    default:
        return nullptr;
    }
}

void alcGetIntegerv(ALCdevice* device, ALCenum parameter, ALCsizei size, ALCint* values)
{
    if (parameter != ALC_CAPTURE_SAMPLES) {
        gMainConsole->Output("QKOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
        return;
    }
    if (device && size > 0 && values) values[0] = device->availableSamples();
}

// ---------------------------------------------------------------------------
// Capture forwarders

ALCdevice* alcCaptureOpenDevice(const ALCchar*, ALCuint, ALCenum, ALCsizei)
{
    if (!g_captureDevice) g_captureDevice = new ALCdevice_capture_coreaudio();
    return g_captureDevice;
}

ALCboolean alcCaptureCloseDevice(ALCdevice* device)
{
    if (!device) return ALC_FALSE;
    device->stopRecording();
    device->closeRecording();
    return ALC_TRUE;
}

void alcCaptureStart(ALCdevice* device)
{
    if (device) device->startRecording();
}

void alcCaptureStop(ALCdevice* device)
{
    if (device) device->stopRecording();
}

void alcCaptureSamples(ALCdevice* device, ALCvoid* destination, ALCsizei samples)
{
    if (device && destination && samples > 0) device->captureSamples(destination, samples);
}

// ---------------------------------------------------------------------------
// Errors and global state

ALenum alGetError() { return AL_NO_ERROR; }

ALenum QKOpenAL_TakeRecordedError()
{
    QKContextLock held;
    ALCcontext* context = held.context();
    if (!context) return AL_NO_ERROR;
    ALenum error = context->error;
    context->error = AL_NO_ERROR;
    return error;
}

void alDistanceModel(ALenum model)
{
    QKContextLock held;
    ALCcontext* context = held.context();
    if (!context) return;
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        context->distanceModel = model;
    else
        QKOpenAL_RecordError(context, AL_INVALID_VALUE);
}
