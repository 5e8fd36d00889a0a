// Buffers and the sample-format tables.

#include <cstring>

#include "Files/Code/RValue.h"
#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Platform/MemoryManager.h"

namespace {

struct FormatInfo {
    ALenum format;
    int channels;
    int bytes;
    bool accepted;  // alBufferData takes it
};

// The multi-channel rows let FormatChannels and FormatBytes size those formats, but alBufferData
// rejects them with AL_INVALID_ENUM.
constexpr FormatInfo kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1, true},
    {AL_FORMAT_MONO16, 1, 2, true},
    {AL_FORMAT_STEREO8, 2, 1, true},
    {AL_FORMAT_STEREO16, 2, 2, true},
    {AL_FORMAT_MONO_FLOAT32, 1, 4, true},
    {AL_FORMAT_STEREO_FLOAT32, 2, 4, true},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8, true},
    {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
    {AL_FORMAT_QUAD8_LOKI, 4, 1, false},
    {AL_FORMAT_QUAD16_LOKI, 4, 2, false},
    {AL_FORMAT_QUAD8, 4, 1, false},
    {AL_FORMAT_QUAD16, 4, 2, false},
    {AL_FORMAT_QUAD32, 4, 4, false},
    {AL_FORMAT_51CHN8, 6, 1, false},
    {AL_FORMAT_51CHN16, 6, 2, false},
    {AL_FORMAT_51CHN32, 6, 4, false},
    {AL_FORMAT_61CHN8, 7, 1, false},
    {AL_FORMAT_61CHN16, 7, 2, false},
    {AL_FORMAT_61CHN32, 7, 4, false},
    {AL_FORMAT_71CHN8, 8, 1, false},
    {AL_FORMAT_71CHN16, 8, 2, false},
    {AL_FORMAT_71CHN32, 8, 4, false},
};

// Linear search that returns the first matching row, or null for a format not in the table.
const FormatInfo* FindFormat(ALenum format)
{
    for (const FormatInfo& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

// The list is doubly linked, with its ends in the context. Each side patches either its neighbour
// or the head or tail; removing the only buffer leaves both head and tail null.
void Unlink(ALCcontext* context, ALbuffer* b)
{
    (b->prev ? b->prev->next : context->bufferHead) = b->next;
    (b->next ? b->next->prev : context->bufferTail) = b->prev;
    b->next = b->prev = nullptr;
}

// Only blocks handed over through QKOpenAL_BufferDataOwned are freed here; caller-kept data is
// never touched.
void FreeOwned(ALbuffer* b)
{
    MEM_FREE(b->ownedData);
    b->ownedData = nullptr;
}

// The checks of alBufferData; AL_NO_ERROR when the data is taken.
ALenum CheckData(ALenum format, const ALvoid* data, ALsizei size)
{
    // The order decides which error is reported: size, then format, then frame alignment, then
    // data. For STEREO16 a frame is 4 bytes, so a size of 10 gives AL_INVALID_VALUE and 12 is
    // taken as 3 frames.
    if (size <= 0) return AL_INVALID_VALUE;
    const FormatInfo* f = FindFormat(format);
    if (!f || !f->accepted) return AL_INVALID_ENUM;
    if (size % (f->channels * f->bytes) != 0) return AL_INVALID_VALUE;
    // The mixer reads the samples: a buffer of frames without data would be
    // read through a null pointer.
    if (!data) return AL_INVALID_VALUE;
    return AL_NO_ERROR;
}

// Points the named buffer at the data after alBufferData's checks (`owned`
// is the block the buffer is to free, if any); the error recorded, or
// AL_NO_ERROR.  Sources playing the buffer see the new data at their next
// mix.
ALenum SetData(ALCcontext* context, ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
               ALsizei frequency, void* owned)
{
    ALenum error = CheckData(format, data, size);
    // The name is looked up only after the data checks, so a bad format on an unknown name reports
    // AL_INVALID_ENUM.
    ALbuffer* b = error == AL_NO_ERROR ? QKOpenAL_FindBuffer(context, buffer) : nullptr;
    if (error == AL_NO_ERROR && !b) error = AL_INVALID_NAME;
    if (error != AL_NO_ERROR) {
        // On failure the buffer keeps its old data and owned block; the error is only recorded.
        QKOpenAL_RecordError(context, error);
        return error;
    }
    FreeOwned(b);
    b->data = data;
    b->size = size;
    b->format = format;
    b->frequency = frequency;
    // The division is exact because CheckData required it: 4410 bytes of MONO16 give 2205 frames.
    b->frames = uint32_t(size / (QKOpenAL_FormatChannels(format) * QKOpenAL_FormatBytes(format)));
    b->ownedData = owned;
    return AL_NO_ERROR;
}

}  // namespace

int QKOpenAL_FormatChannels(ALenum format)
{
    const FormatInfo* f = FindFormat(format);
    return f ? f->channels : 0;
}

int QKOpenAL_FormatBytes(ALenum format)
{
    const FormatInfo* f = FindFormat(format);
    return f ? f->bytes : 0;
}

ALbuffer* QKOpenAL_FindBuffer(ALCcontext* context, ALuint name)
{
    // Name 0 never matches a buffer, so alIsBuffer(0) is false.
    if (name == 0) return nullptr;
    for (ALbuffer* b = context->bufferHead; b; b = b->next)
        if (b->name == name) return b;
    return nullptr;
}

const char* QKOpenAL_BufferDisplayName(const ALbuffer* buffer)
{
    return buffer->displayName ? buffer->displayName : "test";
}

// The caller must already have unlinked the buffer; this frees its owned samples, its label and
// the node itself.
void QKOpenAL_ReleaseBuffer(ALbuffer* buffer)
{
    FreeOwned(buffer);
    Memory_Free(buffer->displayName);
    delete buffer;
}

// Each new buffer takes the context's next name and is appended at the tail. A non-positive n
// creates nothing.
void alGenBuffers(ALsizei n, ALuint* names)
{
    if (!names) return;
    QKOpenAL_WithContext([&](ALCcontext* context) {
        for (ALsizei i = 0; i < n; ++i) {
            ALbuffer* b = new ALbuffer();
            b->name = context->nextBufferName++;
            b->prev = context->bufferTail;
            (context->bufferTail ? context->bufferTail->next : context->bufferHead) = b;
            context->bufferTail = b;
            names[i] = b->name;
        }
    });
}

void alDeleteBuffers(ALsizei n, const ALuint* names)
{
    if (!names || n <= 0) return;
    QKOpenAL_WithContext([&](ALCcontext* context) {
        // The scan restarts from the head after each deletion because b has been freed. Names that
        // match no buffer are ignored without an error.
        for (ALbuffer* b = context->bufferHead; b;) {
            bool named = false;
            for (ALsizei i = 0; i < n && !named; ++i) named = names[i] == b->name;
            if (!named) {
                b = b->next;
                continue;
            }
            // Sources are detached while the buffer is still alive and linked, before it is
            // unlinked and freed.
            QKOpenAL_DetachBuffer(context, b);
            Unlink(context, b);
            QKOpenAL_ReleaseBuffer(b);
            b = context->bufferHead;
        }
    });
}

ALboolean alIsBuffer(ALuint name)
{
    ALboolean found = AL_FALSE;
    QKOpenAL_WithContext([&](ALCcontext* context) { found = QKOpenAL_FindBuffer(context, name) ? AL_TRUE : AL_FALSE; });
    return found;
}

void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency)
{
    // No owned block is passed, so the buffer never frees the caller's samples, and errors are
    // only recorded.
    QKOpenAL_WithContext([&](ALCcontext* context) { SetData(context, buffer, format, data, size, frequency, nullptr); });
}

// The block always changes hands: the buffer keeps it and frees it later, or it is freed here on
// failure. The caller must not free it either way.
bool QKOpenAL_BufferDataOwned(ALuint buffer, ALenum format, void* block, ALsizei size, ALsizei frequency)
{
    bool taken = false;
    QKOpenAL_WithContext([&](ALCcontext* context) {
        taken = SetData(context, buffer, format, block, size, frequency, block) == AL_NO_ERROR;
    });
    if (!taken) MEM_FREE(block);
    return taken;
}

void alGetBufferi(ALuint buffer, ALenum parameter, ALint* value)
{
    QKOpenAL_WithContext([&](ALCcontext* context) {
        // A null `value` records AL_INVALID_VALUE, and an unknown name records AL_INVALID_NAME.
        ALbuffer* b = value ? QKOpenAL_FindBuffer(context, buffer) : nullptr;
        if (!b) {
            QKOpenAL_RecordError(context, value ? AL_INVALID_NAME : AL_INVALID_VALUE);
            return;
        }
        switch (parameter) {
        case AL_FREQUENCY: *value = b->frequency; break;
        // Bits come from bytes per sample, so MONO16 gives 16. An unknown parameter leaves *value
        // unchanged.
        case AL_BITS: *value = QKOpenAL_FormatBytes(b->format) * 8; break;
        case AL_CHANNELS: *value = QKOpenAL_FormatChannels(b->format); break;
        case AL_SIZE: *value = b->size; break;
        default: QKOpenAL_RecordError(context, AL_INVALID_ENUM); break;
        }
    });
}

void QKOpenAL_SetBufferName(ALuint buffer, const char* text)
{
    QKOpenAL_WithContext([&](ALCcontext* context) {
        if (ALbuffer* b = QKOpenAL_FindBuffer(context, buffer)) {
            // The copy is made before the old label is freed, so passing the buffer's current
            // label is handled. An unknown name does nothing and records no error.
            char* copy = String_Duplicate(text);
            Memory_Free(b->displayName);
            b->displayName = copy;
        }
    });
}
