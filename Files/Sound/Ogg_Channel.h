#pragma once
// Ogg Vorbis decoding shared by every compressed sound: the decoding channel
// (one decoder, its sample block and two OpenAL buffers), opening a sound's
// stream from its file or from its bytes in memory, reading a sound's stream
// information, and decoding a whole sound into one OpenAL buffer.

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Files/Sound/QKOpenAL/QKOpenAL.h"

struct CAudioSound;

constexpr int OGG_BLOCK_BYTES = 32768;      // a channel's sample block
constexpr int OGG_HALF_BYTES = 16384;       // one of its two halves

// The most links of a chained stream that are played.  The decoder keeps
// every link's set-up while the stream is open and finds the links one by
// one, so a stream is shown to it only up to the start of link 33; the rest
// is not played (with a message naming the sound).
constexpr int OGG_MAX_LINKS = 32;
// The most channels a stream may have: the eight of the Vorbis channel
// orders, mixed down to stereo.  More have no order to mix by and are
// refused.
constexpr int OGG_MAX_CHANNELS = 8;
// What an open returns for a stream of more than OGG_MAX_CHANNELS channels.
constexpr int OGG_ECHANNELS = -1000;

// What the link walk found in a stream's bytes before it was opened.
struct OggLinks {
    int64_t end = -1;      // the bytes the decoder is shown (-1: all of them)
    int32_t links = 0;     // links within them
    // Why the stream was cut short: 0 not, 1 past OGG_MAX_LINKS, 2 a link of
    // another channel count or rate (channels and rate are that link's), 3
    // a link that does not open by itself (or damage past the pages the
    // walk checks).
    int32_t cut = 0;
    int32_t channels = 0;
    int32_t rate = 0;
};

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
    // The open stream's bytes as the decoder sees them, and what the link
    // walk found; a streamed sound's file while it is open.
    OggLinks links{};
    FILE* file = nullptr;
    int32_t streamChannels = 0;   // the stream's own channel count (info holds the same)

    // Makes the two buffers and the sample block for `source`.
    void Setup(ALuint sourceName);
    // Deletes the buffers and frees the block (the decoder is not touched).
    void Teardown();
    // Opens the stream of `sound`: its file for a streamed sound, its bytes
    // through the memory source otherwise, shown to the decoder up to the
    // links it may play (see OggLinks).  The decoder's result (0 opened),
    // or OGG_ECHANNELS with the stream closed; `*fileMissing` is set when a
    // streamed sound's file does not open.
    int Open(CAudioSound* sound, bool* fileMissing);
    // The same on the sound's compressed bytes, whatever kind it is.
    int OpenBytes(CAudioSound* sound);
    // Decodes up to `bytes` bytes of 16-bit samples into `into` as
    // ov_read does, with a stream of more than two channels mixed down to
    // stereo; the bytes made, 0 at the end, or the decoder's error.
    long Read(char* into, int bytes, int* bitstream);
    // The channel count of what Read makes: 1 or 2.
    int OutputChannels() const { return streamChannels == 1 ? 1 : 2; }
};

// Walks the pages of a stream's first `length` bytes (read through `read`,
// which copies the bytes at an offset and returns how many it copied) and
// finds where the links the decoder may be shown end: before link
// OGG_MAX_LINKS + 1, before the first link whose channel count or rate
// differs from the first link's, or before the first link after it that does
// not open by itself or, followed by another link, has no whole page that
// places its audio in time (a granule position other than -1).  Every place
// where a page's serial number changes counts as a link, so the decoder can
// never find more.  A link as the decoder finds one starts at a whole page
// (its checksum holds) of another serial number than the whole page before
// it: each such link after the first is opened alone, from its start to the
// next, as a stream that cannot seek, and its pages after its headers are
// read up to the first that places audio, so that the decoder is never shown
// a link whose headers do not decode or, before the last, a link of headers
// alone (its open of the whole chain fails there, and keeps some of what it
// made for the links before).  At most 4 x OGG_MAX_LINKS page starts of
// another serial are checked for being whole, and as many "OggS" among the
// links' audio pages that start no whole page; a file of more is played up
// to there.
using OggReadAt = size_t (*)(void* source, int64_t offset, uint8_t* into, size_t bytes);
OggLinks Ogg_FindLinks(OggReadAt read, void* source, int64_t length);

// Mixes `frames` frames of `channels` interleaved 16-bit channels (3 to 8,
// in the Vorbis channel order) down to stereo: each front or side channel
// to its side, the centres to both at -3 dB, the low-frequency channel
// left out, each output scaled so that it cannot clip.  `out` may be `in`.
void Ogg_MixToStereo(const int16_t* in, int channels, int frames, int16_t* out);

// What an open (result as SOggChannel::Open gave it) has to say of the
// sound, naming it: a stream of too many channels, or one cut short (see
// OggLinks); "" when there is nothing to say.  At most 255 characters.
void Ogg_DescribeOpen(const SOggChannel& channel, int result, const char* soundName, char* text, size_t size);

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
