#pragma once
// Records of the OpenAL layer (context, sources, buffers) and the helpers the
// entry points, the gain computation, the mixer and the overlay share.

#include <cstdint>
#include <mutex>

#include "Files/Sound/QKOpenAL/ALCdevice.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Platform/Mutex.h"

struct ALbuffer {
    ALbuffer* next = nullptr;        // the context's buffer list, in creation order
    ALbuffer* prev = nullptr;
    ALbuffer* queueNext = nullptr;   // the queue of the one source that holds it
    ALbuffer* queuePrev = nullptr;
    const void* data = nullptr;      // the caller's samples (not copied)
    int32_t size = 0;                // bytes
    int32_t format = 0;
    int32_t frequency = 0;
    uint32_t frames = 0;
    uint32_t name = 0;
    char* displayName = nullptr;     // overlay label; null shows "test"
    ALsource* queueOwner = nullptr;  // the source whose queue holds it, if any
    void* ownedData = nullptr;       // samples the layer itself keeps for this buffer
};

struct ALsource {
    ALsource* next = nullptr;        // the context's source list (next also links the free pool)
    ALsource* prev = nullptr;
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    uint32_t name = 0;
    int32_t state = AL_INITIAL;
    float speakerGains[kQKMaxChannels] = {};
    float effectivePitch = 1.0f;
    int64_t startTime = 0;           // tick time of the last alSourcePlay, microseconds
    // Frames the mix gave the source in the current block when it started
    // part-way into it; 0 means the whole block; kNotStartedThisBlock means
    // its start lies beyond the block, so the advance leaves it where it is.
    int32_t framesThisBlock = 0;
    float pitch = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    uint8_t sourceRelative = 0;
    uint8_t looping = 0;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t offset = 0;             // frames into the current buffer
    uint32_t fraction = 0;           // 1/16384 of a frame
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;

    static constexpr int32_t kNotStartedThisBlock = -1;
};

struct ALCcontext {
    int32_t error = AL_NO_ERROR;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t playMask = 1;
    Mutex* lock = nullptr;           // "ALC"
    ALsource* sourceHead = nullptr;
    ALsource* sourceTail = nullptr;
    uint32_t nextSourceName = 1;
    ALsource* freeSources = nullptr;
    ALbuffer* bufferHead = nullptr;
    ALbuffer* bufferTail = nullptr;
    uint32_t nextBufferName = 1;
    ALCdevice_struct* device = nullptr;
};

// The current context (null when none); read without locking.
ALCcontext* QKOpenAL_CurrentContext();

// Holds the current context's lock for a scope; context() is null (and
// nothing is locked) when there is no current context.
class QKContextLock {
public:
    QKContextLock();
    ~QKContextLock();
    QKContextLock(const QKContextLock&) = delete;
    QKContextLock& operator=(const QKContextLock&) = delete;
    ALCcontext* context() const { return m_context; }

private:
    ALCcontext* m_context;
};

// Serialises the mixer's use of the current context with the destruction of
// a context (taken before any context lock).
std::mutex& QKOpenAL_RenderGuard();

// Holds the current context for the mixer's passes on the output thread: the
// context cannot be destroyed while it is held, and its lock is held too.
// context() is null when there is none.
class QKRenderUse {
public:
    QKRenderUse() : m_guard(QKOpenAL_RenderGuard()) {}
    ALCcontext* context() const { return m_lock.context(); }

private:
    std::lock_guard<std::mutex> m_guard;  // first: the context is read under it
    QKContextLock m_lock;
};

// Runs body(context) with the current context locked; nothing without one.
template <class Body>
void QKOpenAL_WithContext(Body body)
{
    QKContextLock held;
    if (ALCcontext* context = held.context()) body(context);
}

// Stores a vector parameter, or records AL_INVALID_ENUM when the parameter
// named no vector (target null).
inline void QKOpenAL_StoreVector(ALCcontext* context, float* target, float x, float y, float z)
{
    if (!target) {
        context->error = AL_INVALID_ENUM;
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

inline int32_t QKOpenAL_Truncate(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return int32_t(value);
}

inline void QKOpenAL_RecordError(ALCcontext* context, ALenum error) { context->error = error; }

// Lookups by name in the context's lists (name 0 never matches).
ALsource* QKOpenAL_FindSource(ALCcontext* context, ALuint name);
ALbuffer* QKOpenAL_FindBuffer(ALCcontext* context, ALuint name);

// The label the overlay shows for a buffer.
const char* QKOpenAL_BufferDisplayName(const ALbuffer* buffer);

// Points a buffer at a block of samples that the layer keeps and frees (with
// MEM_FREE) when the buffer is deleted or given other data.  Takes the block
// in every case: when the data is refused (the checks of alBufferData) the
// block is freed at once and false is returned.
bool QKOpenAL_BufferDataOwned(ALuint buffer, ALenum format, void* block, ALsizei size, ALsizei frequency);

// Takes a buffer out of every source that refers to it (as current buffer or
// in its queue) before the buffer goes away, so that no source keeps a
// pointer to a released record.  Under the context's lock.
void QKOpenAL_DetachBuffer(ALCcontext* context, ALbuffer* buffer);

// Releases a buffer record and the samples it owns.
void QKOpenAL_ReleaseBuffer(ALbuffer* buffer);

// Gain computation before each mix (speakerGains and effectivePitch).
void QKOpenAL_ComputePositionalGains(ALsource* source, ALCcontext* context, ALCdevice_struct* device);
void QKOpenAL_ComputeFlatGains(ALsource* source, ALCcontext* context, ALCdevice_struct* device);

// The mixer: fills `frames` interleaved float frames of the device's channel
// count, then moves the playing sources on by the block.
void QKOpenAL_Mix(ALCdevice_struct* device, float* output, int frames);
void QKOpenAL_Advance(ALCdevice_struct* device, int frames);

// The fixed-point step (1/16384 frame units) of a buffer played at `pitch`
// into an output of `outputRate`; 0 for rates or pitches that give no
// finite positive step.
uint32_t QKOpenAL_Step(int32_t bufferRate, float pitch, int32_t outputRate);
