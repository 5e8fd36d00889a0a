#include "Files/Sound/Ogg_Channel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Platform/MemoryManager.h"

bool g_OggMemorySeekable = true;
size_t g_OggDecodeLimit = OGG_MAX_DECODED_BYTES;

namespace {

// Keeps the console's printf-style output from ever receiving a null %s argument.
const char* Name(const char* text) { return text ? text : "(null)"; }

// --- The memory source: the channel is the data source, reading its sound's
// compressed bytes from readPos.

// The bytes of the sound the decoder is shown: all of them, or those before
// the links it may not play.
int64_t ShownLength(const SOggChannel* channel, const CAudioSound* sound)
{
    int64_t length = sound && sound->compressedLength > 0 ? sound->compressedLength : 0;
    if (channel->links.end >= 0 && channel->links.end < length) length = channel->links.end;
    return length;
}

size_t MemoryRead(void* destination, size_t size, size_t count, void* source)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    const CAudioSound* sound = channel->sound.load(std::memory_order_relaxed);
    uint32_t length = uint32_t(ShownLength(channel, sound));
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
    int64_t length = ShownLength(channel, sound);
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

// Nothing is released here; the bytes stay with the sound and the channel with its caller.
int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return long(static_cast<SOggChannel*>(source)->readPos); }

size_t MemoryReadAt(void* source, int64_t offset, uint8_t* into, size_t bytes)
{
    const CAudioSound* sound = static_cast<const CAudioSound*>(source);
    if (!sound->compressedData || offset < 0 || offset >= sound->compressedLength) return 0;
    const size_t n = std::min(bytes, size_t(sound->compressedLength - offset));
    memcpy(into, sound->compressedData + offset, n);
    return n;
}

// --- The file source of a streamed sound: the channel's file, read no
// further than the links the decoder is shown.

size_t FileRead(void* destination, size_t size, size_t count, void* source)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    if (!channel->file) return 0;
    size_t want = size * count;
    if (channel->links.end >= 0) {
        const off_t at = ftello(channel->file);
        if (at < 0 || at >= channel->links.end) return 0;
        want = std::min(want, size_t(channel->links.end - at));
    }
    return fread(destination, 1, want, channel->file);
}

int FileSeek(void* source, ogg_int64_t offset, int whence)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    if (!channel->file) return -1;
    if (whence == SEEK_END && channel->links.end >= 0) {
        offset += channel->links.end;
        whence = SEEK_SET;
    }
    return fseeko(channel->file, off_t(offset), whence);
}

int FileClose(void* source)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    if (channel->file) fclose(channel->file);
    channel->file = nullptr;
    return 0;
}

long FileTell(void* source)
{
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    return channel->file ? long(ftello(channel->file)) : -1;
}

const ov_callbacks g_OggFileCallbacks = {FileRead, FileSeek, FileClose, FileTell};

size_t FileReadAt(void* source, int64_t offset, uint8_t* into, size_t bytes)
{
    FILE* file = static_cast<FILE*>(source);
    if (fseeko(file, off_t(offset), SEEK_SET) != 0) return 0;
    return fread(into, 1, bytes, file);
}

uint32_t Little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The channel count and rate of a Vorbis identification header that begins
// a page's body; false when the page holds none.
bool VorbisFormat(const uint8_t* page, size_t available, int* channels, int* rate)
{
    const size_t segments = page[26];
    if (segments == 0 || page[27] < 30 || available < 27 + segments + 16) return false;
    const uint8_t* id = page + 27 + segments;
    if (id[0] != 1 || memcmp(id + 1, "vorbis", 6) != 0 || Little32(id + 7) != 0) return false;
    *channels = id[11];
    *rate = int(Little32(id + 12) & 0x7fffffffu);
    return true;
}

// The bytes of a source from `at` up to `end`, as a stream that cannot
// seek: the decoder reads a link's headers from there and no further.
struct LinkSource {
    OggReadAt read;
    void* source;
    int64_t at, end;
};

size_t LinkRead(void* destination, size_t size, size_t count, void* from)
{
    LinkSource* link = static_cast<LinkSource*>(from);
    const size_t want = size_t(std::min<int64_t>(int64_t(size * count), link->end - link->at));
    if (want == 0) return 0;
    const size_t got = link->read(link->source, link->at, static_cast<uint8_t*>(destination), want);
    link->at += int64_t(got);
    return got;
}

int LinkSeek(void*, ogg_int64_t, int) { return -1; }
int LinkClose(void*) { return 0; }
long LinkTell(void* from) { return long(static_cast<LinkSource*>(from)->at); }

// Whether the bytes from `offset` to `end` open as a stream of their own
// (its identification, comment and set-up headers decode): where its audio
// pages start (the end of its header pages), or -1.
int64_t LinkAudioStart(OggReadAt read, void* source, int64_t offset, int64_t end)
{
    LinkSource link{read, source, offset, end};
    const ov_callbacks callbacks = {LinkRead, LinkSeek, LinkClose, LinkTell};
    OggVorbis_File decoder;
    if (ov_open_callbacks(&link, &decoder, nullptr, 0, callbacks) != 0) return -1;
    const int64_t audio = offset + int64_t(ov_raw_tell(&decoder));
    ov_clear(&decoder);
    return audio;
}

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

// The functions are given in the field order of ov_callbacks: read, seek, close, tell.
const ov_callbacks g_OggMemoryCallbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

void SOggChannel::Setup(ALuint sourceName)
{
    source = sourceName;
    Audio_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    buffersMade = true;
    // halves[1] starts 16384 bytes into the 32768-byte block; both halves stay null if malloc
    // fails.
    block = static_cast<uint8_t*>(malloc(OGG_BLOCK_BYTES));
    halves[0] = block;
    halves[1] = block ? block + OGG_HALF_BYTES : nullptr;
}

void SOggChannel::Teardown()
{
    // The flag lets Teardown run on a channel that was never Setup, such as the locals in
    // ReadSoundInfo and DecompressOgg; free(nullptr) does nothing.
    if (buffersMade) {
        alDeleteBuffers(2, buffers);
        buffersMade = false;
    }
    free(block);
    block = nullptr;
    halves[0] = halves[1] = nullptr;
}

// --- Links and channels --------------------------------------------------------------------------

namespace {

// The page checksum of the Ogg container (CRC-32, polynomial 0x04C11DB7,
// not reflected), a byte at a time from a table.
struct PageCRC {
    uint32_t table[256];
    constexpr PageCRC() : table()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t crc = i << 24;
            for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            table[i] = crc;
        }
    }
};
constexpr PageCRC kPageCRC;

// Whether a whole page starts at `offset`: it ends within the first
// `length` bytes and its checksum holds, as the decoder takes a page.
bool WholePage(OggReadAt read, void* source, int64_t offset, int64_t length, std::vector<uint8_t>& page)
{
    uint8_t head[27 + 255];
    if (length - offset < 27 || read(source, offset, head, 27) != 27) return false;
    const size_t segments = head[26];
    if (read(source, offset + 27, head + 27, segments) != segments) return false;
    size_t size = 27 + segments;
    for (size_t s = 0; s < segments; ++s) size += head[27 + s];
    if (int64_t(size) > length - offset) return false;
    page.resize(size);
    if (read(source, offset, page.data(), size) != size) return false;
    const uint32_t stored = Little32(&page[22]);
    memset(&page[22], 0, 4);
    uint32_t crc = 0;
    for (uint8_t byte : page) crc = (crc << 8) ^ kPageCRC.table[(crc >> 24) ^ byte];
    return crc == stored;
}

// Where the decoder may find a link: a whole page whose serial number is
// not that of the whole page before it, and how many links the walk had
// counted before it.
struct LinkStart {
    int64_t offset;
    int32_t linksBefore;
};

// The most page starts of another serial number than the stream's that
// the walk checks for being whole: a chain of the most links needs one a
// link (and a file may hold a few "OggS" that start no page); a file of
// more is damaged past there, and is played up to there.
constexpr int kMostPageChecks = 4 * OGG_MAX_LINKS;

// Whether a whole page between `from` and `to` places audio in time (its
// granule position is not -1): the decoder's open of a chain finds where
// each link's audio starts and ends from such pages, and fails at a link
// before the last that has none (its headers alone, or audio pages that
// each end no packet), keeping what it made for the links before.  The
// pages are taken one after another as the decoder takes them; each "OggS"
// that starts no whole page costs one of `checksLeft`, and past them the
// answer is no.
bool PlacesAudio(OggReadAt read, void* source, int64_t from, int64_t to, int* checksLeft)
{
    constexpr size_t kWindow = 16384;
    uint8_t buffer[kWindow];
    std::vector<uint8_t> page;
    for (int64_t at = from; to - at >= 27;) {
        const size_t got = read(source, at, buffer, size_t(std::min<int64_t>(int64_t(kWindow), to - at)));
        if (got < 4) return false;
        const void* hit = memmem(buffer, got, "OggS", 4);
        if (!hit) {
            at += int64_t(got) - 3;
            continue;
        }
        const int64_t offset = at + (static_cast<const uint8_t*>(hit) - buffer);
        if (WholePage(read, source, offset, to, page)) {
            const bool unplaced = Little32(&page[6]) == 0xFFFFFFFFu && Little32(&page[10]) == 0xFFFFFFFFu;
            if (!unplaced) return true;
            at = offset + int64_t(page.size());
        } else {
            if (--*checksLeft < 0) return false;
            at = offset + 1;
        }
    }
    return false;
}

// The serial numbers of one link, as the decoder takes a link: those of the
// stream start pages it begins with (a file may carry a stream beside its
// sound, each stream starting on a page of its own before any stream's
// data); a page of another serial begins the next link.
struct LinkSerials {
    // A link of more streams than this is taken as links of their own.
    static constexpr size_t kMostStreams = 16;
    std::vector<uint32_t> serials;
    bool inStarts = false;  // no page but stream starts seen in the link yet

    bool Knows(uint32_t serial) const { return std::find(serials.begin(), serials.end(), serial) != serials.end(); }
    // Whether a page of the serial (`start`: a stream's first page) would
    // begin a link.
    bool WouldBegin(uint32_t serial, bool start) const
    {
        return !Knows(serial) && !(inStarts && start && serials.size() < kMostStreams);
    }
    // Takes the page; true when it begins a link.
    bool Begins(uint32_t serial, bool start)
    {
        if (!WouldBegin(serial, start)) {
            if (!Knows(serial)) serials.push_back(serial);
            else if (!start) inStarts = false;
            return false;
        }
        serials.assign(1, serial);
        inStarts = start;
        return true;
    }
};

// The walk over the page starts (see Ogg_FindLinks), listing the link
// starts the decoder may find before the end it gives.
OggLinks WalkLinks(OggReadAt read, void* source, int64_t length, std::vector<LinkStart>& linkStarts)
{
    // Windows overlap by what one page start needs: its header, its lacing
    // and a Vorbis identification header.
    constexpr size_t kWindow = 16384;
    constexpr size_t kLook = 27 + 255 + 16;
    uint8_t buffer[kWindow + kLook];
    OggLinks found;
    // The links by every page start, and by whole pages alone.
    LinkSerials counted, whole;
    int firstChannels = 0, firstRate = 0, checks = 0;
    std::vector<uint8_t> page;
    for (int64_t at = 0; at < length; at += int64_t(kWindow)) {
        const size_t want = size_t(std::min<int64_t>(int64_t(kWindow + kLook), length - at));
        const size_t got = read(source, at, buffer, want);
        const size_t starts = std::min(got, kWindow);
        for (size_t i = 0; i < starts;) {
            const void* hit = memmem(buffer + i, got - i, "OggS", 4);
            if (!hit) break;
            i = size_t(static_cast<const uint8_t*>(hit) - buffer);
            if (i >= starts) break;
            const uint8_t* head = buffer + i;
            const size_t available = got - i;
            const int64_t offset = at + int64_t(i);
            ++i;
            if (available < 27) continue;  // no page: it would end past the bytes
            int channels = 0, rate = 0;
            if ((head[5] & 2) && VorbisFormat(head, available, &channels, &rate)) {
                if (firstChannels == 0) {
                    firstChannels = channels;
                    firstRate = rate;
                } else if (channels != firstChannels || rate != firstRate) {
                    found.end = offset;
                    found.cut = 2;
                    found.channels = channels;
                    found.rate = rate;
                    return found;
                }
            }
            const uint32_t pageSerial = Little32(head + 14);
            const bool start = (head[5] & 2) != 0;
            if (whole.Knows(pageSerial)) {
                whole.Begins(pageSerial, start);
            } else {
                if (checks == kMostPageChecks) {
                    found.end = offset;
                    found.cut = 3;
                    return found;
                }
                ++checks;
                if (WholePage(read, source, offset, length, page)) {
                    const bool first = whole.serials.empty();
                    if (whole.Begins(pageSerial, start) && !first)
                        linkStarts.push_back(LinkStart{offset, found.links});
                }
            }
            if (found.links == OGG_MAX_LINKS && counted.WouldBegin(pageSerial, start)) {
                found.end = offset;
                found.cut = 1;
                return found;
            }
            if (counted.Begins(pageSerial, start)) ++found.links;
        }
        if (got < want) break;
    }
    return found;
}

}  // namespace

OggLinks Ogg_FindLinks(OggReadAt read, void* source, int64_t length)
{
    std::vector<LinkStart> starts;
    OggLinks found = WalkLinks(read, source, length, starts);
    // Each link after the first is opened by itself, from its start to the
    // next: the decoder's open of the whole chain fails at a link whose
    // headers do not decode, or at one before the last whose pages place no
    // audio in time (and keeps some of what it made for the links before
    // it), so the chain ends before such a link.
    const int64_t shown = found.end >= 0 ? found.end : length;
    int checksLeft = kMostPageChecks;
    for (size_t k = 0; k < starts.size() && starts[k].offset < shown; ++k) {
        const bool followed = k + 1 < starts.size() && starts[k + 1].offset < shown;
        const int64_t to = followed ? starts[k + 1].offset : shown;
        const int64_t audio = LinkAudioStart(read, source, starts[k].offset, to);
        if (audio >= 0 && (!followed || PlacesAudio(read, source, audio, to, &checksLeft))) continue;
        found.end = starts[k].offset;
        found.links = starts[k].linksBefore;
        found.cut = 3;
        found.channels = found.rate = 0;
        break;
    }
    return found;
}

void Ogg_MixToStereo(const int16_t* in, int channels, int frames, int16_t* out)
{
    // Each input channel's share of left and right in the Vorbis orders:
    // 3 L C R; 4 FL FR RL RR; 5 FL C FR RL RR; 6 as 5 and LFE; 7 FL C FR SL
    // SR RC LFE; 8 FL C FR SL SR RL RR LFE.  1 is full, 0.7071 a centre's
    // share (-3 dB), 0.5 the rear centre's.
    struct Share {
        float left, right;
    };
    constexpr Share F_L{1, 0}, F_R{0, 1}, C{0.70710678f, 0.70710678f}, S_L{0.70710678f, 0}, S_R{0, 0.70710678f},
        R_C{0.5f, 0.5f}, LFE{0, 0};
    static const Share kOrders[6][8] = {
        {F_L, C, F_R},
        {F_L, F_R, S_L, S_R},
        {F_L, C, F_R, S_L, S_R},
        {F_L, C, F_R, S_L, S_R, LFE},
        {F_L, C, F_R, S_L, S_R, R_C, LFE},
        {F_L, C, F_R, S_L, S_R, S_L, S_R, LFE},
    };
    if (channels < 3 || channels > OGG_MAX_CHANNELS) return;
    const Share* shares = kOrders[channels - 3];
    float sumLeft = 0, sumRight = 0;
    for (int c = 0; c < channels; ++c) {
        sumLeft += shares[c].left;
        sumRight += shares[c].right;
    }
    // 16.16 weights, each side's adding up to at most 1.
    int32_t left[OGG_MAX_CHANNELS], right[OGG_MAX_CHANNELS];
    for (int c = 0; c < channels; ++c) {
        left[c] = int32_t(std::lround(shares[c].left / sumLeft * 65536.0f));
        right[c] = int32_t(std::lround(shares[c].right / sumRight * 65536.0f));
    }
    for (int f = 0; f < frames; ++f) {
        const int16_t* frame = in + size_t(f) * size_t(channels);
        int64_t l = 0, r = 0;
        for (int c = 0; c < channels; ++c) {
            l += int64_t(left[c]) * frame[c];
            r += int64_t(right[c]) * frame[c];
        }
        // Written after the frame is read: `out` may be `in`.
        out[2 * f] = int16_t(std::clamp<int64_t>((l + 32768) >> 16, -32768, 32767));
        out[2 * f + 1] = int16_t(std::clamp<int64_t>((r + 32768) >> 16, -32768, 32767));
    }
}

void Ogg_DescribeOpen(const SOggChannel& channel, int result, const char* soundName, char* text, size_t size)
{
    if (size == 0) return;
    text[0] = 0;
    const char* name = Name(soundName);
    if (result == OGG_ECHANNELS) {
        snprintf(text, std::min<size_t>(size, 256), "Ogg sound %s has %d channels; at most %d can be played\n", name,
                 int(channel.streamChannels), OGG_MAX_CHANNELS);
    } else if (result == 0 && channel.links.cut == 1) {
        snprintf(text, std::min<size_t>(size, 256), "Ogg sound %s has more than %d links; only the first %d are played\n",
                 name, OGG_MAX_LINKS, OGG_MAX_LINKS);
    } else if (result == 0 && channel.links.cut == 2) {
        snprintf(text, std::min<size_t>(size, 256),
                 "Ogg sound %s: link %d has %d channels at %d Hz, unlike link 1; only the links before it are "
                 "played\n",
                 name, int(channel.links.links) + 1, int(channel.links.channels), int(channel.links.rate));
    } else if (result == 0 && channel.links.cut == 3) {
        snprintf(text, std::min<size_t>(size, 256),
                 "Ogg sound %s: link %d cannot be decoded; only the links before it are played\n",
                 name, int(channel.links.links) + 1);
    }
}

// --- Opening and reading -----------------------------------------------------------------------------

namespace {

// After a stream opened: one of more channels than can be played is closed
// again.  The decoder's open of a chain that can seek leaves it at the end
// of the first link (it has been to every link for its set-up): it goes
// back to the start, so that the first link is heard too.
int Opened(SOggChannel* channel)
{
    const vorbis_info* info = ov_info(&channel->decoder, -1);
    channel->streamChannels = info ? info->channels : 0;
    if (channel->streamChannels < 1 || channel->streamChannels > OGG_MAX_CHANNELS) {
        ov_clear(&channel->decoder);
        return OGG_ECHANNELS;
    }
    if (ov_seekable(&channel->decoder) && ov_streams(&channel->decoder) > 1) ov_raw_seek(&channel->decoder, 0);
    return 0;
}

}  // namespace

int SOggChannel::OpenBytes(CAudioSound* s)
{
    sound = s;
    links = OggLinks{};
    streamChannels = 0;
    readPos = 0;
    links = Ogg_FindLinks(MemoryReadAt, s, s->compressedData ? int64_t(std::max(s->compressedLength, 0)) : 0);
    const int result = ov_open_callbacks(this, &decoder, nullptr, 0, g_OggMemoryCallbacks);
    return result != 0 ? result : Opened(this);
}

int SOggChannel::Open(CAudioSound* s, bool* fileMissing)
{
    *fileMissing = false;
    if (!s->streamed) return OpenBytes(s);
    sound = s;
    links = OggLinks{};
    streamChannels = 0;
    FILE* opened = s->streamPath ? fopen(s->streamPath, "rb") : nullptr;
    if (!opened) {
        *fileMissing = true;
        return OV_EREAD;
    }
    int64_t size = -1;
    if (fseeko(opened, 0, SEEK_END) == 0) size = int64_t(ftello(opened));
    if (size > 0) links = Ogg_FindLinks(FileReadAt, opened, size);
    fseeko(opened, 0, SEEK_SET);
    file = opened;
    const int result = ov_open_callbacks(this, &decoder, nullptr, 0, g_OggFileCallbacks);
    // After a failed open the file is still the caller's; once open, the
    // decoder owns it and ov_clear closes it.
    if (result != 0) {
        fclose(opened);
        file = nullptr;
        return result;
    }
    return Opened(this);
}

long SOggChannel::Read(char* into, int bytes, int* bitstream)
{
    long got;
    if (streamChannels <= 2) {
        got = ov_read(&decoder, into, bytes, bitstream);
    } else {
        // A block at a time through the stack: the stream's frames, then
        // the same frames in stereo.
        constexpr int kSamples = 4096;
        int16_t block[kSamples];
        const int frames = std::min(bytes / 4, kSamples / streamChannels);
        if (frames <= 0) return 0;
        got = ov_read(&decoder, reinterpret_cast<char*>(block), frames * streamChannels * 2, bitstream);
        if (got > 0) {
            const int made = int(got) / (2 * streamChannels);
            Ogg_MixToStereo(block, streamChannels, made, block);
            got = long(made) * 4;
            memcpy(into, block, size_t(got));
        }
    }
    // Every link shown has the first one's format; should one still differ,
    // its samples would be played as something else: the stream ends there.
    const vorbis_info* info = got > 0 ? ov_info(&decoder, -1) : nullptr;
    if (got > 0 && (!info || info->channels != streamChannels)) return 0;
    return got;
}

bool Ogg_ResolveStreamPath(CAudioSound* sound, char* mapped)
{
    // Already-resolved and non-streamed sounds need nothing and count as success.
    if (!sound->streamed || sound->streamPath) return true;
    char path[1024];
    LoadSave_MapToBundle(path, sizeof path, sound->fileName);
    // The mapped path is written even when the file then proves missing, so the caller can report
    // where it looked.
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
        // The channels the buffers hold: a stream of more is mixed to stereo.
        sound->channels = channel.OutputChannels();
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
    const int opened = channel.OpenBytes(sound);
    char note[256];
    Ogg_DescribeOpen(channel, opened, sound->fileName, note, sizeof note);
    if (opened == OGG_ECHANNELS) {
        gMainConsole->Output("%s", note);
        return 0;
    }
    if (opened != 0) {
        gMainConsole->Output("Error %d opening ogg stream for %s\n", opened, Name(sound->fileName));
        return 0;
    }
    if (note[0]) gMainConsole->Output("%s", note);
    vorbis_info* info = ov_info(&channel.decoder, -1);
    const int channels = channel.OutputChannels();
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
    const int64_t compressed = ShownLength(&channel, sound);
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
        long got = channel.Read(reinterpret_cast<char*>(block) + read,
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
