#include "Files/Sound/Ogg_Channel.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Platform/MemoryManager.h"

bool g_OggMemorySeekable = true;
size_t g_OggDecodeLimit = OGG_MAX_DECODED_BYTES;

namespace {

const char* Name(const char* text) { return text ? text : "(null)"; }

// --- The memory source: the channel is the data source, reading its sound's
// compressed bytes from readPos.

size_t MemoryRead(void* destination, size_t size, size_t count, void* source)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    const CAudioSound* sound = channel->sound.load(std::memory_order_relaxed);
    uint32_t length = sound ? uint32_t(sound->compressedLength) : 0;
    if (!sound || !sound->compressedData || channel->readPos >= length) return 0;
    size_t want = size * count;
    size_t left = length - channel->readPos;
    size_t n = want < left ? want : left;
    memcpy(destination, sound->compressedData + channel->readPos, n);
    channel->readPos += uint32_t(n);
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    if (!g_OggMemorySeekable) return -1;
    const CAudioSound* sound = channel->sound.load(std::memory_order_relaxed);
    int64_t length = sound ? sound->compressedLength : 0;
    int64_t position;
    switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(channel->readPos) + offset; break;
    case SEEK_END: position = length + offset; break;
    default: return -1;
    }
    // Positions are 32-bit and unsigned: one before the start lies beyond
    // the end as well.
    if (position < 0 || position > length) {
        channel->readPos = uint32_t(length);
        return -1;
    }
    channel->readPos = uint32_t(position);
    return 0;
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return long(static_cast<SOggChannel*>(source)->readPos); }

// A block that grows starts at this size (or at the whole length, when
// that is smaller).
constexpr size_t kFirstGrowingBlock = 1 << 20;
// How many bytes of samples a compressed byte may stand for before a
// claimed length stops being believed.  Vorbis silence comes to about 4,000;
// a claim past this ratio is damage, and the stream is decoded as one of
// unknown length.
constexpr int64_t kMostBytesPerCompressedByte = 16384;
// The first block of a believed length holds what a compressed byte
// typically decodes to; a stream that decodes to more grows it.
constexpr size_t kTypicalBytesPerCompressedByte = 64;

}  // namespace

const ov_callbacks g_OggMemoryCallbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

void SOggChannel::Setup(ALuint sourceName)
{
    source = sourceName;
    Audio_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    buffersMade = true;
    block = static_cast<uint8_t*>(malloc(OGG_BLOCK_BYTES));
    halves[0] = block;
    halves[1] = block ? block + OGG_HALF_BYTES : nullptr;
}

void SOggChannel::Teardown()
{
    if (buffersMade) {
        alDeleteBuffers(2, buffers);
        buffersMade = false;
    }
    free(block);
    block = nullptr;
    halves[0] = halves[1] = nullptr;
}

int SOggChannel::Open(CAudioSound* s, bool* fileMissing)
{
    *fileMissing = false;
    sound = s;
    if (s->streamed) {
        FILE* file = s->streamPath ? fopen(s->streamPath, "rb") : nullptr;
        if (!file) {
            *fileMissing = true;
            return OV_EREAD;
        }
        int result = ov_open(file, &decoder, nullptr, 0);
        // After a failed open the file is still the caller's; once open, the
        // decoder owns it and ov_clear closes it.
        if (result != 0) fclose(file);
        return result;
    }
    readPos = 0;
    return ov_open_callbacks(this, &decoder, nullptr, 0, g_OggMemoryCallbacks);
}

bool Ogg_ResolveStreamPath(CAudioSound* sound, char* mapped)
{
    if (!sound->streamed || sound->streamPath) return true;
    char path[1024];
    LoadSave_MapToBundle(path, sizeof path, sound->fileName);
    if (mapped) snprintf(mapped, 1024, "%s", path);
    if (!sound->fileName || !LoadSave_BundleFileExists(sound->fileName)) return false;
    MEM_FREE(sound->streamPath);
    sound->streamPath = String_Duplicate(path);
    return true;
}

void COggAudio::ReadSoundInfo(CAudioSound* sound)
{
    if (!sound) return;
    SOggChannel channel;
    if (sound->streamed && !sound->streamPath) {
        char mapped[1024];
        if (!Ogg_ResolveStreamPath(sound, mapped)) {
            gMainConsole->Output("can't find file for %s at %s\n", Name(sound->fileName), mapped);
            return;
        }
    }
    bool fileMissing = false;
    if (channel.Open(sound, &fileMissing) != 0) return;
    vorbis_info* info = ov_info(&channel.decoder, -1);
    ogg_int64_t total = ov_pcm_total(&channel.decoder, -1);
    if (info) {
        sound->length = total == OV_EINVAL || info->rate <= 0 ? 0.0f : float(total) / float(info->rate);
        sound->sampleRate = int32_t(info->rate);
        sound->channels = info->channels;
        sound->totalSamples = total;
    }
    ov_clear(&channel.decoder);
    channel.Teardown();
}

ALuint DecompressOgg(CAudioSound* sound)
{
    if (!sound || !sound->compressedData || sound->compressedLength == 0) return 0;
    gMainConsole->Output("Decoding ogg %s ...\n", Name(sound->fileName));

    SOggChannel channel;
    channel.sound = sound;
    channel.readPos = 0;
    int opened = ov_open_callbacks(&channel, &channel.decoder, nullptr, 0, g_OggMemoryCallbacks);
    if (opened != 0) {
        gMainConsole->Output("Error %d opening ogg stream for %s\n", opened, Name(sound->fileName));
        return 0;
    }
    vorbis_info* info = ov_info(&channel.decoder, -1);
    int channels = info ? info->channels : 1;
    long rate = info ? info->rate : 0;
    const int64_t bytesPerFrame = channels == 1 ? 2 : 4;
    const size_t limit = g_OggDecodeLimit;
    auto tooLong = [&] {
        gMainConsole->Output("ERROR: sound %s decodes to more than %lld bytes; it is not decoded\n",
                             Name(sound->fileName), static_cast<long long>(limit));
        ov_clear(&channel.decoder);
    };

    // The last page's claim of the length is only a number: it is believed
    // while the compressed bytes could hold that many samples, and decoding
    // stops there.  A claim that cannot be told (OV_EINVAL), or that is past
    // belief, leaves the length unknown: the stream is decoded to its end,
    // one byte past the limit at most.
    const ogg_int64_t total = ov_pcm_total(&channel.decoder, -1);
    const int64_t claimed = total < 0 ? -1 : total > INT64_MAX / bytesPerFrame ? INT64_MAX : total * bytesPerFrame;
    const int64_t compressed = sound->compressedLength;
    const bool known = claimed >= 0 && claimed / kMostBytesPerCompressedByte <= compressed;
    if (known && uint64_t(claimed) > limit) {
        tooLong();
        return 0;
    }
    const size_t end = known ? size_t(claimed) : limit + 1;
    const size_t typical = std::max(kFirstGrowingBlock, size_t(compressed) * kTypicalBytesPerCompressedByte);
    size_t capacity = std::min(end, typical);
    uint8_t* block = capacity ? static_cast<uint8_t*>(MEM_ALLOC(capacity, false)) : nullptr;
    if (capacity && !block) {
        gMainConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(capacity),
                             Name(sound->fileName));
        ov_clear(&channel.decoder);
        return 0;
    }

    size_t read = 0;
    int bitstream = 0;
    while (read < end) {
        if (read == capacity) {
            const size_t grown = capacity > end / 2 ? end : capacity * 2;
            uint8_t* bigger = static_cast<uint8_t*>(MEM_ALLOC(grown, false));
            if (!bigger) {
                gMainConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n",
                                     int(std::min(grown, size_t(INT_MAX))), Name(sound->fileName));
                break;
            }
            memcpy(bigger, block, read);
            MEM_FREE(block);
            block = bigger;
            capacity = grown;
        }
        const size_t room = capacity - read;
        long got = ov_read(&channel.decoder, reinterpret_cast<char*>(block) + read,
                           int(room > size_t(INT_MAX) ? size_t(INT_MAX) : room), &bitstream);
        if (got < 0) {
            gMainConsole->Output("ov_read error: %d\n", int(got));
            break;
        }
        if (got == 0) break;
        read += size_t(got);
    }
    if (read > limit) {
        MEM_FREE(block);
        tooLong();
        return 0;
    }
    // The claim that was not believed is reported as well: it was wrong.
    if (claimed >= 0 && read != uint64_t(claimed))
        gMainConsole->Output("Ogg unexpected decompressed size: %lld (expected: %lld)\n",
                             static_cast<long long>(read), static_cast<long long>(claimed));

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (buffer != 0) {
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, ALsizei(read),
                     ALsizei(rate));
        Audio_CheckError("DecompressOgg: alBufferData");
    }
    ov_clear(&channel.decoder);
    channel.Teardown();
    if (buffer == 0) {
        MEM_FREE(block);
        return 0;
    }
    // The buffer plays these samples in place: they live until the buffer is
    // deleted (Audio_FreeSoundBuffer, Audio_ReleaseSound).
    sound->decodedSamples = block;
    return buffer;
}
