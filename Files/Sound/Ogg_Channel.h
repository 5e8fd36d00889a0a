#pragma once
// Ogg Vorbis decoding shared by every compressed sound: the decoding channel
// (one decoder, its sample block and two OpenAL buffers), opening a sound's
// stream from its file or from its bytes in memory, reading a sound's stream
// information, and decoding a whole sound into one OpenAL buffer.

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Files/Sound/QKOpenAL/QKOpenAL.h"

struct CAudioSound;

constexpr int OGG_BLOCK_BYTES = 32768;      // a channel's sample block
constexpr int OGG_HALF_BYTES = 16384;       // one of its two halves

// Request bits of a channel's command byte.
constexpr uint8_t OGG_CMD_PLAY = 1;
constexpr uint8_t OGG_CMD_LOOP = 2;
constexpr uint8_t OGG_CMD_PAUSE = 4;
constexpr uint8_t OGG_CMD_STOP = 8;
constexpr uint8_t OGG_CMD_SEEK = 16;

struct SOggChannel {
    OggVorbis_File decoder{};     // the open stream (state 0: none)
    vorbis_info* info = nullptr;  // from ov_info(-1)
    uint8_t* block = nullptr;     // OGG_BLOCK_BYTES from the system allocator
    uint8_t* halves[2] = {nullptr, nullptr};
    int32_t half = 0;             // the half the next fill writes
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    int32_t sourceIndex = -1;
    // Read by the main thread while a streaming thread changes it.
    std::atomic<CAudioSound*> sound{nullptr};
    uint32_t readPos = 0;         // memory source position in the compressed bytes
    int32_t state = 0;            // 0 idle, 1 playing once, 2 looping, 3 at the end
    bool buffersMade = false;
    bool active = false;
    uint8_t command = 0;
    CAudioSound* pendingSound = nullptr;
    int32_t listenerMask = 1;
    std::atomic<int32_t> buffersPlayed{0};  // read by the main thread (track position)
    int32_t seekMs = 0;
    float startPos = 0.0f;
    float gain = 1.0f;
    int64_t totalSamples = INT64_MAX;

    // Makes the two buffers and the sample block for `source`.
    void Setup(ALuint sourceName);
    // Deletes the buffers and frees the block (the decoder is not touched).
    void Teardown();
    // Opens the stream of `sound`: its file for a streamed sound, its bytes
    // through the memory source otherwise.  The decoder's result (0 opened);
    // `*fileMissing` is set when a streamed sound's file does not open.
    int Open(CAudioSound* sound, bool* fileMissing);
};

// The memory source's callbacks (the channel is the data source).
extern const ov_callbacks g_OggMemoryCallbacks;
// Tests: while clear, the memory source refuses to seek, so that a stream's
// total length is unknown to the decoder (as for a stream that cannot seek).
extern bool g_OggMemorySeekable;

// A streamed sound without a stream path takes it from its file name mapped
// into the bundle, when that file exists; false when it does not.  The
// mapped path is written to `mapped` when given (at least 1024 bytes).
bool Ogg_ResolveStreamPath(CAudioSound* sound, char* mapped = nullptr);

// The most bytes of samples one sound may decode to: 256 MiB, about 25
// minutes of 44.1 kHz stereo.  DecompressOgg refuses a longer sound.
constexpr size_t OGG_MAX_DECODED_BYTES = size_t(256) << 20;
// Tests: the limit DecompressOgg applies (OGG_MAX_DECODED_BYTES unless a
// test lowers it).
extern size_t g_OggDecodeLimit;

// Decodes the sound's compressed bytes into one new OpenAL buffer; its name,
// 0 on failure.  The decoded samples are kept in sound->decodedSamples.  The
// block is sized from what the stream decodes to: its claimed length is
// believed only while the compressed bytes could hold it, and a sound that
// decodes to more than the limit gets no buffer and a message naming it.
ALuint DecompressOgg(CAudioSound* sound);
