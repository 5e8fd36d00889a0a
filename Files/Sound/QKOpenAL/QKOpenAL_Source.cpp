// Sources: properties, playback states and buffer queues.

#include <cfloat>
#include <cmath>

#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

namespace {

// Each ternary picks either the neighbour's link or the list's head or tail, so removing the first
// or last source updates the ends.
void Unlink(ALCcontext* context, ALsource* s)
{
    (s->prev ? s->prev->next : context->sourceHead) = s->next;
    (s->next ? s->next->prev : context->sourceTail) = s->prev;
    s->next = s->prev = nullptr;
}

void Append(ALCcontext* context, ALsource* s)
{
    // Sources are added at the tail, so the list keeps the order of generation.
    s->next = nullptr;
    s->prev = context->sourceTail;
    (context->sourceTail ? context->sourceTail->next : context->sourceHead) = s;
    context->sourceTail = s;
}

bool Named(ALuint name, ALsizei n, const ALuint* names)
{
    // Linear search; a name listed twice matches the same way as once.
    for (ALsizei i = 0; i < n; ++i)
        if (names[i] == name) return true;
    return false;
}

// Takes a buffer off its source's queue, clearing its queue links.
void Dequeue(ALsource* s, ALbuffer* b)
{
    (b->queuePrev ? b->queuePrev->queueNext : s->queueHead) = b->queueNext;
    (b->queueNext ? b->queueNext->queuePrev : s->queueTail) = b->queuePrev;
    // Only the queue links and the queued count change here; callers adjust currentBuffer and
    // buffersProcessed themselves.
    b->queueNext = b->queuePrev = nullptr;
    b->queueOwner = nullptr;
    --s->buffersQueued;
}

// Runs `body` with the current context locked and the named source found;
// does nothing when there is no context or no such source.
template <class Body>
void WithSource(ALuint name, Body body)
{
    QKOpenAL_WithContext([&](ALCcontext* context) {
        if (ALsource* s = QKOpenAL_FindSource(context, name)) body(context, s);
    });
}

// The same for the getters, which record AL_INVALID_VALUE for a null result
// and AL_INVALID_NAME for a name that is no source.
template <class T, class Body>
void WithSourceResult(ALuint name, T* result, Body body)
{
    // Order of checks: without a context nothing is recorded; a null result is reported before an
    // unknown name.
    QKContextLock held;
    ALCcontext* context = held.context();
    if (!context) return;
    if (!result) {
        QKOpenAL_RecordError(context, AL_INVALID_VALUE);
        return;
    }
    ALsource* s = QKOpenAL_FindSource(context, name);
    if (!s) {
        QKOpenAL_RecordError(context, AL_INVALID_NAME);
        return;
    }
    body(context, s);
}

bool PlayingOrPaused(const ALsource* s) { return s->state == AL_PLAYING || s->state == AL_PAUSED; }

// Seconds into the current buffer; 0 without one (or without a rate).
float SecondsOffset(const ALsource* s)
{
    if (!PlayingOrPaused(s) || !s->currentBuffer || s->currentBuffer->frequency <= 0) return 0.0f;
    return float(s->offset) / float(s->currentBuffer->frequency);
}

// A float value as an offset in frames: truncated, and within uint32.
uint32_t FramesFrom(double value)
{
    // NaN and negative values give 0, and values of 2^32 - 1 or more saturate.
    if (!(value >= 0.0)) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(value);
}

// The integer getters truncate stored floats (the largest float, the
// default maximum distance, gives INT32_MAX).
ALint Truncated(float value) { return QKOpenAL_Truncate(value); }

void SetFloat(ALCcontext* context, ALsource* s, ALenum parameter, float value)
{
    struct Range {
        float low, high;
    };
    // A value out of range records AL_INVALID_VALUE and is not stored. NaN fails both comparisons,
    // so it is refused too.
    auto in = [&](Range r) {
        if (value >= r.low && value <= r.high) return true;
        QKOpenAL_RecordError(context, AL_INVALID_VALUE);
        return false;
    };
    // A gain is finite: an infinite one would carry the mix beyond any
    // bound.
    constexpr Range kAngle{0.0f, 360.0f}, kUnit{0.0f, 1.0f}, kPositive{0.0f, INFINITY}, kGain{0.0f, FLT_MAX};
    switch (parameter) {
    case AL_CONE_INNER_ANGLE: if (in(kAngle)) s->coneInnerAngle = value; break;
    case AL_CONE_OUTER_ANGLE: if (in(kAngle)) s->coneOuterAngle = value; break;
    // Pitch 0 passes the range check but is stored as 0.001.
    case AL_PITCH: if (in(kPositive)) s->pitch = value > 0.001f ? value : 0.001f; break;
    case AL_GAIN: if (in(kGain)) s->gain = value; break;
    case AL_MIN_GAIN: if (in(kUnit)) s->minGain = value; break;
    case AL_MAX_GAIN: if (in(kUnit)) s->maxGain = value; break;
    case AL_REFERENCE_DISTANCE: if (in(kPositive)) s->referenceDistance = value; break;
    case AL_ROLLOFF_FACTOR: if (in(kPositive)) s->rolloffFactor = value; break;
    case AL_CONE_OUTER_GAIN: if (in(kUnit)) s->coneOuterGain = value; break;
    case AL_MAX_DISTANCE: if (in(kPositive)) s->maxDistance = value; break;
    case AL_SEC_OFFSET:
        // Seconds need the current buffer's rate: without a buffer there is
        // nothing to seek in, and the offset stays.
        if (in(kPositive) && s->currentBuffer)
            s->offset = FramesFrom(double(s->currentBuffer->frequency) * double(value));
        break;
    case AL_SAMPLE_OFFSET: if (in(kPositive)) s->offset = FramesFrom(value); break;
    // Byte offsets are only range-checked; nothing is stored for them.
    case AL_BYTE_OFFSET: in(kPositive); break;
    case AL_DOPPLER_FACTOR: if (in(kUnit)) s->dopplerFactor = value; break;
    default: QKOpenAL_RecordError(context, AL_INVALID_ENUM); break;
    }
}

// The float properties that alGetSourcef reports as stored; null for others.
const float* StoredFloat(const ALsource* s, ALenum parameter)
{
    // Lets alGetSourcef return the stored properties from one table; offsets are computed
    // separately by the caller.
    switch (parameter) {
    case AL_PITCH: return &s->pitch;
    case AL_GAIN: return &s->gain;
    case AL_MIN_GAIN: return &s->minGain;
    case AL_MAX_GAIN: return &s->maxGain;
    case AL_CONE_INNER_ANGLE: return &s->coneInnerAngle;
    case AL_CONE_OUTER_ANGLE: return &s->coneOuterAngle;
    case AL_CONE_OUTER_GAIN: return &s->coneOuterGain;
    case AL_REFERENCE_DISTANCE: return &s->referenceDistance;
    case AL_ROLLOFF_FACTOR: return &s->rolloffFactor;
    case AL_MAX_DISTANCE: return &s->maxDistance;
    case AL_DOPPLER_FACTOR: return &s->dopplerFactor;
    default: return nullptr;
    }
}

}  // namespace

// Walks only the live list, so a deleted source sitting in the free pool is not found.
ALsource* QKOpenAL_FindSource(ALCcontext* context, ALuint name)
{
    if (name == 0) return nullptr;
    for (ALsource* s = context->sourceHead; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

void QKOpenAL_DetachBuffer(ALCcontext* context, ALbuffer* buffer)
{
    if (ALsource* owner = buffer->queueOwner) {
        // A buffer before the current one in the queue has been counted as
        // processed; the counts keep matching the queue that remains.
        bool processed = false;
        // Buffers before the current one in the queue count as processed.
        for (ALbuffer* q = owner->queueHead; q && q != owner->currentBuffer; q = q->queueNext)
            if (q == buffer) processed = true;
        if (owner->currentBuffer == buffer) {
            // If the detached buffer was playing, the source moves to the next queued buffer and
            // starts it from frame 0.
            owner->currentBuffer = buffer->queueNext;
            owner->offset = 0;
            owner->fraction = 0;
        }
        Dequeue(owner, buffer);
        if (processed && owner->buffersProcessed > 0) --owner->buffersProcessed;
        if (owner->buffersProcessed > owner->buffersQueued) owner->buffersProcessed = owner->buffersQueued;
    }
    // This also clears sources that hold the buffer without queueing it, such as one set through
    // AL_BUFFER, including those in the free pool.
    auto clear = [buffer](ALsource* s) {
        if (s->currentBuffer == buffer) {
            s->currentBuffer = nullptr;
            s->offset = 0;
            s->fraction = 0;
        }
    };
    for (ALsource* s = context->sourceHead; s; s = s->next) clear(s);
    for (ALsource* s = context->freeSources; s; s = s->next) clear(s);
}

void alGenSources(ALsizei n, ALuint* names)
{
    QKContextLock held;
    ALCcontext* context = held.context();
    if (!context || !names) return;
    // Sources come from the free pool first, most recently deleted first. New ones get rising
    // names from 1, so name 0 is never issued and a deleted name can be issued again.
    for (ALsizei i = 0; i < n; ++i) {
        ALsource* s = context->freeSources;
        if (s) {
            // A released source comes back as it was: name, properties, state
            // and buffers.
            context->freeSources = s->next;
        } else {
            s = new ALsource();
            s->name = context->nextSourceName++;
        }
        Append(context, s);
        names[i] = s->name;
    }
}

void alDeleteSources(ALsizei n, const ALuint* names)
{
    QKContextLock held;
    ALCcontext* context = held.context();
    if (!context || !names || n <= 0) return;
    // After a match the walk restarts at the head, because the moved source's next now points into
    // the free pool.
    for (ALsource* s = context->sourceHead; s;) {
        if (!Named(s->name, n, names)) {
            s = s->next;
            continue;
        }
        Unlink(context, s);
        s->next = context->freeSources;
        context->freeSources = s;
        s = context->sourceHead;
    }
}

void alSourcef(ALuint source, ALenum parameter, ALfloat value)
{
    WithSource(source, [&](ALCcontext* context, ALsource* s) { SetFloat(context, s, parameter, value); });
}

void alSource3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z)
{
    WithSource(source, [&](ALCcontext* context, ALsource* s) {
        // Any other parameter gives a null target, which records AL_INVALID_ENUM.
        float* target = parameter == AL_POSITION    ? s->position
                        : parameter == AL_DIRECTION ? s->direction
                        : parameter == AL_VELOCITY  ? s->velocity
                                                    : nullptr;
        QKOpenAL_StoreVector(context, target, x, y, z);
    });
}

void alSourcei(ALuint source, ALenum parameter, ALint value)
{
    WithSource(source, [&](ALCcontext* context, ALsource* s) {
        switch (parameter) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // Both flags accept only 0 or 1.
            if (value != 0 && value != 1) {
                QKOpenAL_RecordError(context, AL_INVALID_VALUE);
                break;
            }
            (parameter == AL_LOOPING ? s->looping : s->sourceRelative) = uint8_t(value);
            break;
        case AL_BUFFER:
            // A buffer can be attached only to a stopped or initial source. Name 0 or an unknown
            // name detaches the current buffer and zeroes the processed count. The offset is reset
            // either way, and the queue is left as it is.
            if (s->state != AL_STOPPED && s->state != AL_INITIAL) {
                QKOpenAL_RecordError(context, AL_INVALID_VALUE);
                break;
            }
            if (ALbuffer* b = value != 0 ? QKOpenAL_FindBuffer(context, ALuint(value)) : nullptr) {
                s->currentBuffer = b;
            } else {
                s->currentBuffer = nullptr;
                s->buffersProcessed = 0;
            }
            s->offset = 0;
            break;
        default:
            QKOpenAL_RecordError(context, AL_INVALID_ENUM);
            break;
        }
    });
}

void alGetSourcef(ALuint source, ALenum parameter, ALfloat* result)
{
    WithSourceResult(source, result, [&](ALCcontext* context, ALsource* s) {
        if (const float* stored = StoredFloat(s, parameter)) {
            *result = *stored;
            return;
        }
        switch (parameter) {
        case AL_SEC_OFFSET: *result = SecondsOffset(s); break;
        case AL_SAMPLE_OFFSET: *result = PlayingOrPaused(s) ? float(s->offset) : 0.0f; break;
        case AL_BYTE_OFFSET: *result = 0.0f; break;
        default: QKOpenAL_RecordError(context, AL_INVALID_ENUM); break;
        }
    });
}

void alGetSourcei(ALuint source, ALenum parameter, ALint* result)
{
    WithSourceResult(source, result, [&](ALCcontext* context, ALsource* s) {
        switch (parameter) {
        case AL_SOURCE_RELATIVE: *result = s->sourceRelative; break;
        case AL_CONE_INNER_ANGLE: *result = Truncated(s->coneInnerAngle); break;
        case AL_CONE_OUTER_ANGLE: *result = Truncated(s->coneOuterAngle); break;
        case AL_LOOPING: *result = s->looping; break;
        // Reports whether a buffer is attached (1 or 0), not the buffer's name.
        case AL_BUFFER: *result = s->currentBuffer ? 1 : 0; break;
        case AL_SOURCE_STATE: *result = s->state; break;
        case AL_BUFFERS_QUEUED: *result = s->buffersQueued; break;
        case AL_BUFFERS_PROCESSED: *result = s->buffersProcessed; break;
        case AL_REFERENCE_DISTANCE: *result = Truncated(s->referenceDistance); break;
        case AL_ROLLOFF_FACTOR: *result = Truncated(s->rolloffFactor); break;
        case AL_MAX_DISTANCE: *result = Truncated(s->maxDistance); break;
        // Seconds are truncated here: 1.9 seconds reads as 1.
        case AL_SEC_OFFSET: *result = Truncated(SecondsOffset(s)); break;
        case AL_SAMPLE_OFFSET: *result = PlayingOrPaused(s) ? ALint(s->offset) : 0; break;
        case AL_BYTE_OFFSET: *result = 0; break;
        case AL_SOURCE_TYPE: *result = s->sourceType; break;
        case AL_DOPPLER_FACTOR: *result = Truncated(s->dopplerFactor); break;
        case AL_DISTANCE_MODEL: *result = s->distanceModel; break;
        default: QKOpenAL_RecordError(context, AL_INVALID_ENUM); break;
        }
    });
}

void alSourcePlay(ALuint source)
{
    WithSource(source, [](ALCcontext* context, ALsource* s) {
        // The offset is not reset, so a paused source resumes where it was. The play mask in
        // effect now becomes the source's listener mask.
        s->state = AL_PLAYING;
        s->listenerMask = context->playMask;
        s->startTime = QKOpenAL_GetTickTime();
    });
}

void alSourcePlayv(ALsizei n, const ALuint* names)
{
    // A null list is ignored without recording an error.
    if (!names) return;
    QKContextLock held;  // one atomic step for the whole list
    for (ALsizei i = 0; i < n; ++i) alSourcePlay(names[i]);
}

void alSourcePause(ALuint source)
{
    WithSource(source, [](ALCcontext*, ALsource* s) { s->state = AL_PAUSED; });
}

void alSourceStop(ALuint source)
{
    WithSource(source, [](ALCcontext*, ALsource* s) {
        s->state = AL_STOPPED;
        // Stopping marks every queued buffer as processed, so all of them can then be unqueued.
        s->buffersProcessed = s->buffersQueued;
    });
}

void alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint* buffers)
{
    if (!buffers) return;
    WithSource(source, [&](ALCcontext* context, ALsource* s) {
        for (ALsizei i = 0; i < n; ++i) {
            // Names that are not buffers are skipped without an error.
            ALbuffer* b = QKOpenAL_FindBuffer(context, buffers[i]);
            if (!b) continue;
            // The queue links live in the buffer: queueing a buffer that is
            // already in a queue would tie the queues into a loop that the
            // mixer would walk for ever.
            if (b->queueOwner) {
                QKOpenAL_RecordError(context, AL_INVALID_VALUE);
                continue;
            }
            b->queuePrev = s->queueTail;
            b->queueNext = nullptr;
            (s->queueTail ? s->queueTail->queueNext : s->queueHead) = b;
            s->queueTail = b;
            b->queueOwner = s;
            ++s->buffersQueued;
        }
        // A source with no current buffer starts at the head of its queue.
        if (!s->currentBuffer) s->currentBuffer = s->queueHead;
    });
}

void alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint* names)
{
    WithSource(source, [&](ALCcontext* context, ALsource* s) {
        // Only processed buffers can be taken off. With 3 queued and 2 processed, n=2 removes the
        // first two and writes their names to names[0] and names[1]; n=3 is refused. A negative n
        // removes nothing.
        if (n > s->buffersProcessed || (n > 0 && !names)) {
            QKOpenAL_RecordError(context, AL_INVALID_VALUE);
            return;
        }
        for (ALsizei i = 0; i < n && s->queueHead; ++i) {
            ALbuffer* b = s->queueHead;
            names[i] = b->name;
            // Removing the current buffer leaves the source with none; the next queued buffer is
            // not made current.
            if (s->currentBuffer == b) s->currentBuffer = nullptr;
            Dequeue(s, b);
            --s->buffersProcessed;
        }
    });
}

void QKOpenAL_SetPlayMask(uint32_t mask)
{
    // Under the lock, like every other write the output thread may read.
    QKContextLock held;
    // The mask is copied into a source's listenerMask only when that source is played, so sources
    // already playing keep theirs.
    if (ALCcontext* context = held.context()) context->playMask = mask;
}

void QKOpenAL_SetSourceMask(ALuint source, uint32_t mask)
{
    // Overrides the source's listener mask until the next alSourcePlay sets it from the play mask
    // again.
    WithSource(source, [mask](ALCcontext*, ALsource* s) { s->listenerMask = mask; });
}
