#pragma once
// The five sound-file helper calls, written over this OpenAL layer: opening
// and closing the output device with its one context, and turning an
// in-memory WAV image (PCM, 8 or 16 bits, mono or stereo) into a buffer.
// The decoded samples belong to the layer and live until their buffer is
// deleted (alBufferData does not copy).  The error state is per thread, so a
// loader thread reads its own errors.

#include "Files/Sound/QKOpenAL/QKOpenAL.h"

constexpr ALenum ALUT_ERROR_NO_ERROR = 0;
constexpr ALenum ALUT_ERROR_OUT_OF_MEMORY = 0x200;
constexpr ALenum ALUT_ERROR_INVALID_ENUM = 0x201;
constexpr ALenum ALUT_ERROR_INVALID_VALUE = 0x202;
constexpr ALenum ALUT_ERROR_INVALID_OPERATION = 0x203;
constexpr ALenum ALUT_ERROR_NO_CURRENT_CONTEXT = 0x204;
constexpr ALenum ALUT_ERROR_AL_ERROR_ON_ENTRY = 0x205;
constexpr ALenum ALUT_ERROR_ALC_ERROR_ON_ENTRY = 0x206;
constexpr ALenum ALUT_ERROR_OPEN_DEVICE = 0x207;
constexpr ALenum ALUT_ERROR_CLOSE_DEVICE = 0x208;
constexpr ALenum ALUT_ERROR_CREATE_CONTEXT = 0x209;
constexpr ALenum ALUT_ERROR_MAKE_CONTEXT_CURRENT = 0x20A;
constexpr ALenum ALUT_ERROR_DESTROY_CONTEXT = 0x20B;
constexpr ALenum ALUT_ERROR_GEN_BUFFERS = 0x20C;
constexpr ALenum ALUT_ERROR_BUFFER_DATA = 0x20D;
constexpr ALenum ALUT_ERROR_IO_ERROR = 0x20E;
constexpr ALenum ALUT_ERROR_UNSUPPORTED_FILE_TYPE = 0x20F;
constexpr ALenum ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE = 0x210;
constexpr ALenum ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA = 0x211;

// Opens the default output, creates a context on it and makes it current.
// argcp may be null only together with argv.
ALboolean alutInit(int* argcp, char** argv);
// Makes no context current, destroys the context and closes its device.
ALboolean alutExit();
// A new buffer holding the samples of a WAV image of `length` bytes (copied);
// AL_NONE on failure, with the reason in alutGetError.
ALuint alutCreateBufferFromFileImage(const ALvoid* data, ALsizei length);
// The calling thread's last error, which is cleared.
ALenum alutGetError();
const char* alutGetErrorString(ALenum error);
