/*
 * Provides the ALUT layer over this OpenAL: alutInit opens the default device, creates a context
 * and makes it current, and alutExit undoes those steps in reverse. alutCreateBufferFromFileImage
 * parses a RIFF WAVE image held in memory, copies its samples into a new allocation and gives that
 * to a fresh buffer. Each call that fails records its error for the calling thread only, and
 * alutGetError reads and clears it. Buffer creation requires alutInit to have succeeded and a
 * context to be current.
 */
#include "Files/Sound/QKOpenAL/QKAlut.h"

#include <atomic>
#include <cstring>

#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"
#include "Platform/MemoryManager.h"

namespace {

// Each thread reads the error of its own calls: the audio-group loader makes
// buffers while the main thread may be making others.
thread_local ALenum t_error = ALUT_ERROR_NO_ERROR;

// Set only by a complete alutInit and cleared by alutExit, so init and exit must alternate.
std::atomic<bool> g_initialised{false};
ALCcontext* g_context = nullptr;  // the context alutInit made (main thread)

// Records the error for this thread and returns AL_FALSE, which is 0; a function returning a
// buffer name therefore fails with buffer 0.
ALboolean Fail(ALenum error)
{
    t_error = error;
    return AL_FALSE;
}

// Assembles little-endian values byte by byte, so the image needs no alignment and the host byte
// order does not matter; bytes 0x34 0x12 give 0x1234.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Filled by ReadFormat (format, rate) and ParseWav (data, size); data points into the caller's
// image.
struct WavSamples {
    ALenum format = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;  // whole frames only
};

constexpr uint16_t kWavePCM = 1;
constexpr uint16_t kWaveExtensible = 0xFFFE;

// Reads the "fmt " chunk body; the error, or ALUT_ERROR_NO_ERROR.
ALenum ReadFormat(const uint8_t* body, uint32_t size, WavSamples* out, int* frameBytes)
{
    // The basic PCM body is 16 bytes: coding at 0, channels at 2, rate at 4, bits at 14. The
    // extensible sub-format at 24 is read only when the body reaches 40 bytes; a shorter
    // extensible header keeps its 0xFFFE coding and is rejected as unsupported.
    if (size < 16) return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    uint16_t code = Le16(body);
    // An extensible header names its real coding in its sub-format.
    if (code == kWaveExtensible && size >= 40) code = Le16(body + 24);
    uint16_t channels = Le16(body + 2);
    uint32_t rate = Le32(body + 4);
    uint16_t bits = Le16(body + 14);
    if (code != kWavePCM || (bits != 8 && bits != 16) || (channels != 1 && channels != 2))
        return ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
    // A rate of 0 (or one beyond a signed rate) would leave a source that
    // never moves.
    if (rate == 0 || rate > 0x7FFFFFFFu) return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    out->format = bits == 8 ? (channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8)
                            : (channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    out->rate = rate;
    *frameBytes = channels * bits / 8;
    return ALUT_ERROR_NO_ERROR;
}

// Finds the format and the samples of a RIFF WAVE image; every chunk is
// bounded by the image.
ALenum ParseWav(const uint8_t* image, size_t length, WavSamples* out)
{
    // A "RIFF" image shorter than 12 bytes counts as truncated; anything else without RIFF and
    // WAVE, including an image under 4 bytes, is an unsupported type.
    if (length < 12 || memcmp(image, "RIFF", 4) != 0 || memcmp(image + 8, "WAVE", 4) != 0)
        return length >= 4 && memcmp(image, "RIFF", 4) == 0 && length < 12 ? ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA
                                                                            : ALUT_ERROR_UNSUPPORTED_FILE_TYPE;
    int frameBytes = 0;
    bool haveFormat = false, haveData = false;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t pos = 12;
    // Stops once both chunks are found or when no full 8-byte chunk header is left; a second "fmt
    // " or "data" chunk is skipped.
    while (pos + 8 <= length && !(haveFormat && haveData)) {
        const uint8_t* id = image + pos;
        uint32_t size = Le32(image + pos + 4);
        size_t body = pos + 8;
        // Comparing against the bytes remaining, rather than adding size to body, cannot overflow
        // for a huge size field.
        if (size > length - body) return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        if (memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            ALenum error = ReadFormat(image + body, size, out, &frameBytes);
            if (error != ALUT_ERROR_NO_ERROR) return error;
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0 && !haveData) {
            data = image + body;
            dataSize = size;
            haveData = true;
        }
        // An odd size of 3 puts the next chunk at body + 4; a pad past the end simply ends the
        // loop.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat || !haveData) return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    // A partial last frame is dropped; a buffer holds whole frames.
    out->data = data;
    // With 10 data bytes and 4-byte frames, 8 bytes are kept.
    out->size = dataSize - dataSize % uint32_t(frameBytes);
    if (out->size == 0) return ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    return ALUT_ERROR_NO_ERROR;
}

}  // namespace

ALboolean alutInit(int* argcp, char** argv)
{
    if (g_initialised) return Fail(ALUT_ERROR_INVALID_OPERATION);
    if (!argcp && argv) return Fail(ALUT_ERROR_INVALID_VALUE);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return Fail(ALUT_ERROR_OPEN_DEVICE);
    ALCcontext* context = alcCreateContext(device, nullptr);
    // Each failure releases what was already made, in reverse order, so a failed init leaves
    // nothing open.
    if (!context) {
        alcCloseDevice(device);
        return Fail(ALUT_ERROR_CREATE_CONTEXT);
    }
    if (!alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return Fail(ALUT_ERROR_MAKE_CONTEXT_CURRENT);
    }
    g_context = context;
    g_initialised = true;
    return AL_TRUE;
}

ALboolean alutExit()
{
    if (!g_initialised) return Fail(ALUT_ERROR_INVALID_OPERATION);
    // The flag is cleared before the device checks, so even an exit that reports an error allows
    // alutInit to run again.
    if (!alcMakeContextCurrent(nullptr)) return Fail(ALUT_ERROR_MAKE_CONTEXT_CURRENT);
    ALCcontext* context = g_context;
    ALCdevice* device = alcGetContextsDevice(context);
    alcDestroyContext(context);
    g_context = nullptr;
    g_initialised = false;
    if (alcGetError(device) != ALC_NO_ERROR) return Fail(ALUT_ERROR_DESTROY_CONTEXT);
    if (!alcCloseDevice(device)) return Fail(ALUT_ERROR_CLOSE_DEVICE);
    return AL_TRUE;
}

ALuint alutCreateBufferFromFileImage(const ALvoid* data, ALsizei length)
{
    if (!g_initialised) return Fail(ALUT_ERROR_INVALID_OPERATION);
    if (!alcGetCurrentContext()) return Fail(ALUT_ERROR_NO_CURRENT_CONTEXT);
    // A length of 0 passes here but ParseWav rejects anything under 12 bytes.
    if (!data || length < 0) return Fail(ALUT_ERROR_INVALID_VALUE);

    WavSamples wav;
    ALenum error = ParseWav(static_cast<const uint8_t*>(data), size_t(length), &wav);
    if (error != ALUT_ERROR_NO_ERROR) return Fail(error);

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (buffer == 0) return Fail(ALUT_ERROR_GEN_BUFFERS);
    // The buffer gets its own copy of the samples, not a pointer into the caller's image.
    void* samples = MEM_ALLOC(wav.size, false);
    if (!samples) {
        alDeleteBuffers(1, &buffer);
        return Fail(ALUT_ERROR_OUT_OF_MEMORY);
    }
    memcpy(samples, wav.data, wav.size);
    if (!QKOpenAL_BufferDataOwned(buffer, wav.format, samples, ALsizei(wav.size), ALsizei(wav.rate))) {
        alDeleteBuffers(1, &buffer);
        return Fail(ALUT_ERROR_BUFFER_DATA);
    }
    return buffer;
}

ALenum alutGetError()
{
    // Returns the last error of this thread and resets it, so a second call returns
    // ALUT_ERROR_NO_ERROR.
    ALenum error = t_error;
    t_error = ALUT_ERROR_NO_ERROR;
    return error;
}

// Returns static strings; any value not listed gets the default text.
const char* alutGetErrorString(ALenum error)
{
    switch (error) {
    case ALUT_ERROR_NO_ERROR: return "No ALUT error found";
    case ALUT_ERROR_OUT_OF_MEMORY: return "ALUT ran out of memory";
    case ALUT_ERROR_INVALID_ENUM: return "ALUT was given an invalid enumeration token";
    case ALUT_ERROR_INVALID_VALUE: return "ALUT was given an invalid value";
    case ALUT_ERROR_INVALID_OPERATION: return "The operation was invalid in the current ALUT state";
    case ALUT_ERROR_NO_CURRENT_CONTEXT: return "There is no current AL context";
    case ALUT_ERROR_AL_ERROR_ON_ENTRY: return "There was already an AL error on entry to an ALUT function";
    case ALUT_ERROR_ALC_ERROR_ON_ENTRY: return "There was already an ALC error on entry to an ALUT function";
    case ALUT_ERROR_OPEN_DEVICE: return "There was an error opening the ALC device";
    case ALUT_ERROR_CLOSE_DEVICE: return "There was an error closing the ALC device";
    case ALUT_ERROR_CREATE_CONTEXT: return "There was an error creating an ALC context";
    case ALUT_ERROR_MAKE_CONTEXT_CURRENT: return "Could not change the current ALC context";
    case ALUT_ERROR_DESTROY_CONTEXT: return "There was an error destroying the ALC context";
    case ALUT_ERROR_GEN_BUFFERS: return "There was an error generating an AL buffer";
    case ALUT_ERROR_BUFFER_DATA: return "There was an error passing data to an AL buffer";
    case ALUT_ERROR_IO_ERROR: return "I/O error";
    case ALUT_ERROR_UNSUPPORTED_FILE_TYPE: return "Unsupported file type";
    case ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE: return "Unsupported mode within an otherwise usable file type";
    case ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA: return "The sound data was corrupt or truncated";
    default: return "An impossible ALUT error condition was reported?";
    }
}
