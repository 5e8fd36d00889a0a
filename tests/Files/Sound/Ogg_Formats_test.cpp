// Ogg streams of more than two channels, and chained streams (one stream
// after another in one file): what the whole-sound decoding, the streaming
// fill and the stream information make of them.  A stream of three to eight
// channels is heard as stereo mixed by the Vorbis channel order; a chain
// plays its links only while they keep the first link's channel count and
// rate and open by themselves, and at most OGG_MAX_LINKS of them, each cut
// said on the console.

#include <cmath>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Platform/MemoryManager.h"
#include "audio_test_support.h"
#include "support/OggFixture.h"

using namespace AudioEngineTest;

namespace {

ALint BufferInt(ALuint buffer, ALenum parameter)
{
    ALint value = -1;
    alGetBufferi(buffer, parameter, &value);
    return value;
}

// A chain: the streams one after another, each with its own serial number
// (mkogg's --serial), as a chained file is.
std::vector<uint8_t> Chain(const std::vector<std::vector<uint8_t>>& links)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& link : links) out.insert(out.end(), link.begin(), link.end());
    return out;
}

std::vector<uint8_t> Link(long frames, int rate, int channels, int serial, const std::string& extra = "")
{
    return Ogg(frames, rate, channels, "--serial " + std::to_string(serial) + " " + extra);
}

// The stream's own samples, every channel interleaved, as the decoder gives
// them, through a reader of the test's own (nothing of the runner's).
struct Raw {
    int channels = 0;
    long rate = 0;
    std::vector<int16_t> samples;
};

struct RawSource {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

Raw RawDecode(const std::vector<uint8_t>& ogg)
{
    RawSource source{&ogg};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* to, size_t size, size_t count, void* from) -> size_t {
        RawSource* s = static_cast<RawSource*>(from);
        const size_t n = std::min(size * count, s->bytes->size() - s->at);
        memcpy(to, s->bytes->data() + s->at, n);
        s->at += n;
        return n;
    };
    callbacks.seek_func = [](void* from, ogg_int64_t offset, int whence) -> int {
        RawSource* s = static_cast<RawSource*>(from);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->at) : int64_t(s->bytes->size());
        if (base + offset < 0 || base + offset > int64_t(s->bytes->size())) return -1;
        s->at = size_t(base + offset);
        return 0;
    };
    callbacks.tell_func = [](void* from) -> long { return long(static_cast<RawSource*>(from)->at); };
    OggVorbis_File file;
    Raw raw;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return raw;
    raw.channels = ov_info(&file, -1)->channels;
    raw.rate = ov_info(&file, -1)->rate;
    std::vector<char> piece(8192);
    int link = 0;
    for (;;) {
        const long got = ov_read(&file, piece.data(), int(piece.size()), &link);
        if (got <= 0) break;
        const int16_t* s = reinterpret_cast<const int16_t*>(piece.data());
        raw.samples.insert(raw.samples.end(), s, s + got / 2);
    }
    ov_clear(&file);
    return raw;
}

// The stereo a listener expects of the Vorbis channel order: front left and
// right to their sides, the centre to both at -3 dB, side and rear
// channels to their sides at -3 dB, the rear centre to both at -6 dB, no
// low-frequency channel, each side scaled to add up to one.
std::vector<int16_t> ExpectedStereo(const Raw& raw)
{
    enum Place { FL, FR, C, SL, SR, RC, LFE };
    static const std::vector<std::vector<Place>> kOrder = {
        {}, {}, {}, {FL, C, FR}, {FL, FR, SL, SR}, {FL, C, FR, SL, SR}, {FL, C, FR, SL, SR, LFE},
        {FL, C, FR, SL, SR, RC, LFE}, {FL, C, FR, SL, SR, SL, SR, LFE},
    };
    const double h = std::sqrt(0.5);
    auto left = [&](Place p) { return p == FL ? 1.0 : p == C || p == SL ? h : p == RC ? 0.5 : 0.0; };
    auto right = [&](Place p) { return p == FR ? 1.0 : p == C || p == SR ? h : p == RC ? 0.5 : 0.0; };
    const std::vector<Place>& order = kOrder[size_t(raw.channels)];
    double sumLeft = 0, sumRight = 0;
    for (Place p : order) sumLeft += left(p), sumRight += right(p);
    std::vector<int16_t> out;
    for (size_t f = 0; f + size_t(raw.channels) <= raw.samples.size(); f += size_t(raw.channels)) {
        double l = 0, r = 0;
        for (size_t c = 0; c < order.size(); ++c) {
            l += left(order[c]) * raw.samples[f + c];
            r += right(order[c]) * raw.samples[f + c];
        }
        out.push_back(int16_t(std::lround(l / sumLeft)));
        out.push_back(int16_t(std::lround(r / sumRight)));
    }
    return out;
}

// "" when the samples agree within one step, else where they first differ.
std::string Differs(const int16_t* got, size_t gotCount, const std::vector<int16_t>& want)
{
    if (gotCount != want.size()) return "sizes " + std::to_string(gotCount) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < want.size(); ++i)
        if (std::abs(int(got[i]) - int(want[i])) > 1)
            return "sample " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " +
                   std::to_string(want[i]);
    return "";
}

class OggFormats : public CompressedSoundTest {
protected:
    // A streamed sound reading the bytes from a file of its own.
    CAudioSound* Streamed(const std::vector<uint8_t>& bytes, const char* name)
    {
        const std::string path = area.root + "/" + name;
        area.Write(name, bytes);
        CAudioSound* s = new CAudioSound();
        s->streamed = true;
        s->fileName = String_Duplicate(name);
        s->streamPath = String_Duplicate(path.c_str());
        m_sounds.push_back(s);
        return s;
    }
    struct Decoded {
        ALuint buffer = 0;
        ALint channels = -1, rate = -1, bytes = -1;
        const int16_t* samples = nullptr;
        int64_t peakGrowth = 0;
    };
    // DecompressOgg with a clean console, and the peak of memory it reached.
    Decoded Decode(CAudioSound* s)
    {
        console.Clear();
        MemoryManager::ResetPeak();
        MemoryStats before{};
        MemoryManager::GetStats(before);
        Decoded d;
        d.buffer = DecompressOgg(s);
        MemoryStats after{};
        MemoryManager::GetStats(after);
        d.peakGrowth = after.peakBytes - before.totalBytes;
        if (!d.buffer) return d;
        s->alBuffer = ALint(d.buffer);
        d.channels = BufferInt(d.buffer, AL_CHANNELS);
        d.rate = BufferInt(d.buffer, AL_FREQUENCY);
        d.bytes = BufferInt(d.buffer, AL_SIZE);
        d.samples = static_cast<const int16_t*>(s->decodedSamples);
        return d;
    }
    // What the streaming fill makes of the sound, buffer after buffer until
    // the stream ends: the samples, and each buffer's channels and rate.
    struct Streamed_ {
        std::vector<int16_t> samples;
        std::vector<std::pair<ALint, ALint>> formats;
        std::string messages;
        int opened = 0;
    };
    Streamed_ Stream(CAudioSound* s)
    {
        Streamed_ out;
        ALuint source = 0;
        alGenSources(1, &source);
        SOggChannel channel;
        channel.Setup(source);
        OggThread owner;
        owner.lock = new Mutex("OggMutex");
        bool missing = false;
        out.opened = channel.Open(s, &missing);
        char note[256];
        Ogg_DescribeOpen(channel, out.opened, s->fileName, note, sizeof note);
        out.messages = note;
        if (out.opened == 0) {
            channel.info = ov_info(&channel.decoder, -1);
            channel.state = 1;
            for (int i = 0; i < 10000; ++i) {
                const ALuint buffer = channel.buffers[channel.half];
                const int half = channel.half;
                const int bytes = OggChannel_Fill(&owner, &channel, buffer, false);
                if (bytes <= 0) break;
                out.formats.push_back({BufferInt(buffer, AL_CHANNELS), BufferInt(buffer, AL_FREQUENCY)});
                const int16_t* made = reinterpret_cast<const int16_t*>(channel.halves[half]);
                out.samples.insert(out.samples.end(), made, made + bytes / 2);
            }
            ov_clear(&channel.decoder);
        }
        out.messages += owner.messages;
        channel.Teardown();
        alDeleteSources(1, &source);
        delete owner.lock;
        owner.lock = nullptr;
        return out;
    }
    // The streaming fill of the sound `s` of the bytes `ogg`, compressed in
    // memory and streamed from a file of its own ("chain.ogg"): each opens,
    // says `message` and plays `want`, in buffers of `channels` and `rate`
    // when they are given.
    void ExpectStreamsPlay(CAudioSound* s, const std::vector<uint8_t>& ogg, const std::string& message,
                           const std::vector<int16_t>& want, ALint channels = 0, ALint rate = 0)
    {
        for (CAudioSound* t : {s, Streamed(ogg, "chain.ogg")}) {
            SCOPED_TRACE(t->streamed ? "streamed from its file" : "compressed in memory");
            const Streamed_ streamed = Stream(t);
            ASSERT_EQ(streamed.opened, 0);
            EXPECT_EQ(streamed.messages, message);
            EXPECT_EQ(Differs(streamed.samples.data(), streamed.samples.size(), want), "");
            for (const auto& [made, madeRate] : streamed.formats) {
                if (channels) {
                    EXPECT_EQ(made, channels);
                }
                if (rate) {
                    EXPECT_EQ(madeRate, rate);
                }
            }
        }
    }
    RunnerTest::TempArea area;
};

}  // namespace

// Three to eight channels: every frame of the stream, mixed to stereo by
// its channel order, in the whole sound's buffer, in every streamed buffer
// (labelled stereo at the stream's rate) and in the stream information.
TEST_F(OggFormats, ManyChannelsAreMixedDownToStereo)
{
    constexpr long kFrames = 7000;
    for (int channels = 3; channels <= OGG_MAX_CHANNELS; ++channels) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const std::vector<uint8_t> ogg = Ogg(kFrames, 48000, channels, "--tone 200");
        const Raw raw = RawDecode(ogg);
        ASSERT_EQ(raw.channels, channels);
        ASSERT_EQ(raw.samples.size(), size_t(kFrames * channels));
        const std::vector<int16_t> want = ExpectedStereo(raw);

        CAudioSound* s = Compressed(ogg, "surround.ogg");
        const Decoded d = Decode(s);
        ASSERT_NE(d.buffer, 0u) << Console();
        EXPECT_EQ(Console(), "Decoding ogg surround.ogg ...\n");
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.rate, 48000);
        EXPECT_EQ(d.bytes, kFrames * 4) << "every frame, not the first part of the interleaved samples";
        EXPECT_EQ(Differs(d.samples, size_t(d.bytes / 2), want), "");

        const Streamed_ streamed = Stream(s);
        ASSERT_EQ(streamed.opened, 0);
        EXPECT_EQ(Differs(streamed.samples.data(), streamed.samples.size(), want), "");
        for (const auto& [c, rate] : streamed.formats) {
            EXPECT_EQ(c, 2);
            EXPECT_EQ(rate, 48000);
        }
        EXPECT_EQ(streamed.messages, "");

        COggAudio::ReadSoundInfo(s);
        EXPECT_EQ(s->channels, 2) << "the channels its buffers hold";
        EXPECT_EQ(s->sampleRate, 48000);
        EXPECT_EQ(s->totalSamples, kFrames);
    }
}

// More channels than any channel order names: refused, saying so with the
// sound's name, in both paths; the information is left unread.
TEST_F(OggFormats, StreamsOfMoreThanEightChannelsAreRefused)
{
    CAudioSound* s = Compressed(Ogg(3000, 48000, 9), "nine.ogg");
    const Decoded d = Decode(s);
    EXPECT_EQ(d.buffer, 0u);
    EXPECT_EQ(s->decodedSamples, nullptr);
    EXPECT_EQ(Console(), "Decoding ogg nine.ogg ...\nOgg sound nine.ogg has 9 channels; at most 8 can be played\n");
    const Streamed_ streamed = Stream(s);
    EXPECT_EQ(streamed.opened, OGG_ECHANNELS);
    EXPECT_EQ(streamed.messages, "Ogg sound nine.ogg has 9 channels; at most 8 can be played\n");
    COggAudio::ReadSoundInfo(s);
    EXPECT_EQ(s->sampleRate, 0);
}

// A chain plays on through links of the first link's format and stops
// before the first link of another: never samples labelled as something
// they are not, nor an empty buffer.  Whole sounds and streams (from memory
// and from a file) agree.
TEST_F(OggFormats, AChainStopsBeforeALinkOfAnotherFormat)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> links;
        size_t kept;          // links played
        ALint channels, rate;
        const char* message;  // after the name, "" for none
    };
    const Case cases[] = {
        {"stereo then mono", {Link(3000, 44100, 2, 1), Link(2000, 44100, 1, 2)}, 1, 2, 44100,
         ": link 2 has 1 channels at 44100 Hz, unlike link 1; only the links before it are played\n"},
        {"mono 8 kHz then stereo 44.1 kHz", {Link(3000, 8000, 1, 1), Link(9000, 44100, 2, 2)}, 1, 1, 8000,
         ": link 2 has 2 channels at 44100 Hz, unlike link 1; only the links before it are played\n"},
        {"two alike, then another rate", {Link(3000, 22050, 1, 1), Link(2000, 22050, 1, 2), Link(1000, 11025, 1, 3)},
         2, 1, 22050, ": link 3 has 1 channels at 11025 Hz, unlike link 1; only the links before it are played\n"},
        {"six channels then stereo", {Link(3000, 48000, 6, 1), Link(3000, 48000, 2, 2)}, 1, 2, 48000,
         ": link 2 has 2 channels at 48000 Hz, unlike link 1; only the links before it are played\n"},
        {"three alike", {Link(3000, 44100, 2, 1), Link(2000, 44100, 2, 2), Link(1000, 44100, 2, 3)}, 3, 2, 44100,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = c.message[0] ? std::string("Ogg sound chain.ogg") + c.message : "";
        // What the links played hold, each decoded by itself, in stereo
        // when it has more channels.
        std::vector<int16_t> want;
        for (size_t k = 0; k < c.kept; ++k) {
            const Raw raw = RawDecode(c.links[k]);
            const std::vector<int16_t> samples = raw.channels > 2 ? ExpectedStereo(raw) : raw.samples;
            want.insert(want.end(), samples.begin(), samples.end());
        }
        const std::vector<uint8_t> ogg = Chain(c.links);
        CAudioSound* s = Compressed(ogg, "chain.ogg");
        const Decoded d = Decode(s);
        ASSERT_NE(d.buffer, 0u) << Console();
        EXPECT_EQ(Console(), "Decoding ogg chain.ogg ...\n" + message);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(Differs(d.samples, size_t(d.bytes / 2), want), "") << "the first link is heard too";
        COggAudio::ReadSoundInfo(s);
        EXPECT_EQ(s->totalSamples, int64_t(want.size()) / c.channels);
        EXPECT_EQ(s->channels, c.channels);
        EXPECT_EQ(s->sampleRate, c.rate);

        ExpectStreamsPlay(s, ogg, message, want, c.channels, c.rate);
    }
}

namespace {

// The pages of a stream: where each starts and its size.
std::vector<std::pair<size_t, size_t>> PagesOf(const std::vector<uint8_t>& ogg)
{
    std::vector<std::pair<size_t, size_t>> pages;
    for (size_t at = 0; at + 27 <= ogg.size() && memcmp(&ogg[at], "OggS", 4) == 0;) {
        size_t size = 27 + size_t(ogg[at + 26]);
        if (at + size > ogg.size()) break;
        for (int s = 0; s < ogg[at + 26]; ++s) size += ogg[at + 27 + size_t(s)];
        if (at + size > ogg.size()) break;
        pages.push_back({at, size});
        at += size;
    }
    return pages;
}

}  // namespace

// A chain whose later link's headers do not decode (its set-up header gone,
// made another packet, or on a page whose checksum fails; no headers at
// all), or whose link before the last has no page that places its audio in
// time, plays the links before it, saying so, in whole sounds and streams
// alike; the decoder is never shown that link (its open of the whole chain
// would fail, keeping some of what it made for the links before).
TEST_F(OggFormats, AChainStopsBeforeALinkWhoseHeadersDoNotDecode)
{
    // Links of 2,000 frames; their second page holds the comment and set-up
    // headers.
    auto link = [](int serial) { return Link(2000, 22050, 1, serial); };
    auto withoutSetUpPage = [](std::vector<uint8_t> ogg) {
        const auto pages = PagesOf(ogg);
        ogg.erase(ogg.begin() + long(pages.at(1).first), ogg.begin() + long(pages.at(1).first + pages.at(1).second));
        return ogg;
    };
    // The set-up header's packet type (5) changed to 4; with `checked`, the
    // page's checksum is made anew.
    auto withSetUpTypeChanged = [](std::vector<uint8_t> ogg, bool checked) {
        const auto pages = PagesOf(ogg);
        const auto page = ogg.begin() + long(pages.at(1).first);
        const char header[] = "\x05vorbis";
        const auto at = std::search(page, page + long(pages.at(1).second), header, header + 7);
        EXPECT_NE(at, page + long(pages.at(1).second)) << "no set-up header on the second page";
        *at = 4;
        if (checked) OggFixture::Detail::PutChecksum(&*page, pages.at(1).second);
        return ogg;
    };
    auto firstPageOnly = [](std::vector<uint8_t> ogg) {
        ogg.resize(PagesOf(ogg).at(0).second);
        return ogg;
    };
    auto lastPageOnly = [](std::vector<uint8_t> ogg) {
        ogg.erase(ogg.begin(), ogg.begin() + long(PagesOf(ogg).back().first));
        return ogg;
    };
    auto headersOnly = [](std::vector<uint8_t> ogg) {
        ogg.resize(PagesOf(ogg).at(1).first + PagesOf(ogg).at(1).second);
        return ogg;
    };
    // Every audio page's granule position made -1 (the page ends no
    // packet), its checksum made anew: no page places the audio in time.
    auto audioUnplaced = [](std::vector<uint8_t> ogg) {
        const auto pages = PagesOf(ogg);
        EXPECT_GT(pages.size(), 2u);
        for (size_t p = 2; p < pages.size(); ++p) {
            memset(&ogg[pages[p].first + 6], 0xFF, 8);
            OggFixture::Detail::PutChecksum(&ogg[pages[p].first], pages[p].second);
        }
        return ogg;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> links;
        size_t kept;  // links played
        int bad;      // the link named (0: none, the chain plays whole)
    };
    const Case cases[] = {
        {"link 2 without its set-up page", {link(1), withoutSetUpPage(link(2))}, 1, 2},
        {"link 2 of 3 with another packet for its set-up header", {link(1), withSetUpTypeChanged(link(2), true), link(3)},
         1, 2},
        {"link 2 of 3 on a page whose checksum fails", {link(1), withSetUpTypeChanged(link(2), false), link(3)}, 1, 2},
        {"link 3 cut after its first page", {link(1), link(2), firstPageOnly(link(3))}, 2, 3},
        {"link 2 of 3 only its last page", {link(1), lastPageOnly(link(2)), link(3)}, 1, 2},
        {"link 3 of 4 only its last page", {link(1), link(2), lastPageOnly(link(3)), link(4)}, 2, 3},
        // Headers that decode, but no page after them that places audio in
        // time, in a link before the last.
        {"link 2 of 3 its headers alone", {link(1), headersOnly(link(2)), link(3)}, 1, 2},
        {"link 3 of 4 whose audio pages place none of it", {link(1), link(2), audioUnplaced(link(3)), link(4)}, 2, 3},
        // As the last link, the same ends the chain: it is shown, and nothing
        // is said.
        {"link 3 of 3 its headers alone", {link(1), link(2), headersOnly(link(3))}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = c.bad ? "Ogg sound chain.ogg: link " + std::to_string(c.bad) +
                                                " cannot be decoded; only the links before it are played\n"
                                          : "";
        std::vector<int16_t> want;
        for (size_t k = 0; k < c.kept; ++k) {
            const Raw raw = RawDecode(c.links[k]);
            want.insert(want.end(), raw.samples.begin(), raw.samples.end());
        }
        ASSERT_EQ(want.size(), 2000 * c.kept);
        const std::vector<uint8_t> ogg = Chain(c.links);
        CAudioSound* s = Compressed(ogg, "chain.ogg");
        const Decoded d = Decode(s);
        ASSERT_NE(d.buffer, 0u) << Console();
        EXPECT_EQ(Console(), "Decoding ogg chain.ogg ...\n" + message);
        EXPECT_EQ(Differs(d.samples, size_t(d.bytes / 2), want), "");
        COggAudio::ReadSoundInfo(s);
        EXPECT_EQ(s->totalSamples, int64_t(want.size()));

        ExpectStreamsPlay(s, ogg, message, want);
    }
}

// A stream beside the sound (a file's index stream, say: its start page
// before the sound's, its end page among the sound's pages) belongs to the
// link it starts in, as the decoder takes it: the sound plays whole, in
// whole sounds and streams alike, and nothing is said, also as the second
// link of a chain.
TEST_F(OggFormats, AStreamBesideTheSoundIsPartOfItsLink)
{
    // A page of its own of one packet for the stream of `serial`.
    auto page = [](uint32_t serial, uint8_t flags, uint32_t sequence, std::vector<uint8_t> packet) {
        std::vector<uint8_t> p(27, 0);
        memcpy(p.data(), "OggS", 4);
        p[5] = flags;
        for (int i = 0; i < 4; ++i) {
            p[14 + size_t(i)] = uint8_t(serial >> (8 * i));
            p[18 + size_t(i)] = uint8_t(sequence >> (8 * i));
        }
        p[26] = 1;
        p.push_back(uint8_t(packet.size()));
        p.insert(p.end(), packet.begin(), packet.end());
        OggFixture::Detail::PutChecksum(p.data(), p.size());
        return p;
    };
    // The sound's link with a stream of `serial` beside it: its start page
    // first, its end page after the sound's first page (`endLast`: after
    // the sound's last page).
    auto beside = [&](std::vector<uint8_t> sound, uint32_t serial, bool endLast) {
        std::vector<uint8_t> head(64, 0);
        memcpy(head.data(), "index", 5);
        std::vector<uint8_t> out = page(serial, 2, 0, head);
        const std::vector<uint8_t> end = page(serial, 4, 1, {});
        const size_t first = PagesOf(sound).at(0).second;
        out.insert(out.end(), sound.begin(), sound.begin() + long(first));
        if (!endLast) out.insert(out.end(), end.begin(), end.end());
        out.insert(out.end(), sound.begin() + long(first), sound.end());
        if (endLast) out.insert(out.end(), end.begin(), end.end());
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> links;
        std::vector<std::vector<uint8_t>> sounds;  // what each link plays
    };
    const std::vector<uint8_t> one = Link(2000, 22050, 1, 1), two = Link(2000, 22050, 1, 2);
    const Case cases[] = {
        {"its end among the sound's pages", {beside(one, 99, false)}, {one}},
        {"its end after the sound", {beside(one, 99, true)}, {one}},
        {"beside the second link of a chain", {one, beside(two, 99, false)}, {one, two}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> want;
        for (const auto& sound : c.sounds) {
            const Raw raw = RawDecode(sound);
            want.insert(want.end(), raw.samples.begin(), raw.samples.end());
        }
        const std::vector<uint8_t> ogg = Chain(c.links);
        CAudioSound* s = Compressed(ogg, "beside.ogg");
        const Decoded d = Decode(s);
        ASSERT_NE(d.buffer, 0u) << Console();
        EXPECT_EQ(Console(), "Decoding ogg beside.ogg ...\n");
        EXPECT_EQ(Differs(d.samples, size_t(d.bytes / 2), want), "");
        ExpectStreamsPlay(s, ogg, "", want);
    }
}

// A chain of many links is played up to OGG_MAX_LINKS of them, saying so;
// the decoder is never shown the rest, so the memory it takes does not grow
// with them (the walk that finds the links reads the bytes once).  The
// links repeated 1x, 10x and 100x past the cap cost the same.
TEST_F(OggFormats, AChainPlaysAtMostItsFirstLinks)
{
    EXPECT_EQ(OGG_MAX_LINKS, 32);
    // Links of 64 frames under serial numbers 1, 2, ...
    const std::vector<uint8_t> link = Ogg(64, 22050, 1);
    auto chainOf = [&](int links) { return OggFixture::ChainOf(link, links); };
    struct Case {
        int links;
        long frames;
        bool cut;
    };
    const Case cases[] = {{1, 64, false}, {OGG_MAX_LINKS, 64 * OGG_MAX_LINKS, false},
                          {OGG_MAX_LINKS + 1, 64 * OGG_MAX_LINKS, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.links << " links");
        CAudioSound* s = Compressed(chainOf(c.links), "links.ogg");
        const Decoded d = Decode(s);
        ASSERT_NE(d.buffer, 0u) << Console();
        EXPECT_EQ(d.bytes, c.frames * 2);
        EXPECT_EQ(Console(), std::string("Decoding ogg links.ogg ...\n") +
                                 (c.cut ? "Ogg sound links.ogg has more than 32 links; only the first 32 are played\n"
                                        : ""));
        COggAudio::ReadSoundInfo(s);
        EXPECT_EQ(s->totalSamples, c.frames);
    }

    // The scale: 40, 400 and 4,000 links (the cap's links and 1x, 10x and
    // 100x as many past it).  What the open stream keeps (the decoder's own
    // allocations, counted by the C library) stays that of the cap's links.
    int64_t kept[3] = {};
    for (int i = 0, copies = 1; i < 3; ++i, copies *= 10) {
        const std::vector<uint8_t> ogg = chainOf(40 * copies);
        SCOPED_TRACE(testing::Message() << 40 * copies << " links, " << ogg.size() << " bytes");
        CAudioSound* s = Compressed(ogg, "links.ogg");
        const Decoded d = Decode(s);
        ASSERT_NE(d.buffer, 0u) << Console();
        EXPECT_EQ(d.bytes, 64 * OGG_MAX_LINKS * 2);
        Audio_FreeSoundBuffer(s);

        SOggChannel channel;
        const struct mallinfo2 before = mallinfo2();
        ASSERT_EQ(channel.OpenBytes(s), 0);
        const struct mallinfo2 open = mallinfo2();
        kept[i] = int64_t(open.uordblks + open.hblkhd) - int64_t(before.uordblks + before.hblkhd);
        EXPECT_EQ(ov_streams(&channel.decoder), OGG_MAX_LINKS);
        ov_clear(&channel.decoder);
    }
    RecordProperty("kept_40_400_4000", std::to_string(kept[0]) + " " + std::to_string(kept[1]) + " " +
                                           std::to_string(kept[2]));
    EXPECT_LT(kept[1], 2 * kept[0] + 65536) << "10x the links: " << kept[1] << " bytes against " << kept[0];
    EXPECT_LT(kept[2], 2 * kept[0] + 65536) << "100x the links: " << kept[2] << " bytes against " << kept[0];
}

// The walk that finds the links counts every change of serial number from
// one page start to the next, wherever "OggS" stands, so no arrangement of
// pages shows the decoder more links than the cap; and it reads a file in
// windows, so a page start across two windows is found.  It checks at most
// 4 x OGG_MAX_LINKS page starts of another serial than the last whole
// page's for being whole, and ends the stream past them.  Stream start pages
// that come together begin one link of at most 16 streams.
TEST_F(OggFormats, TheLinkWalkCountsEveryChangeOfSerial)
{
    OggReadAt read = [](void* source, int64_t offset, uint8_t* into, size_t n) -> size_t {
        const std::vector<uint8_t>& b = *static_cast<const std::vector<uint8_t>*>(source);
        if (offset >= int64_t(b.size())) return 0;
        n = std::min(n, b.size() - size_t(offset));
        memcpy(into, b.data() + offset, n);
        return n;
    };
    // Page headers alone, of serials in turn, at any distance apart.
    auto pages = [](const std::vector<uint32_t>& serials, size_t gap) {
        std::vector<uint8_t> out;
        for (uint32_t serial : serials) {
            const size_t at = out.size();
            out.resize(at + 27 + gap, 0);
            memcpy(&out[at], "OggS", 4);
            for (int i = 0; i < 4; ++i) out[at + 14 + size_t(i)] = uint8_t(serial >> (8 * i));
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> serials;
        size_t gap;
        int links;
        int cut;
        size_t cutAt;  // the page start where it is cut
    };
    std::vector<uint32_t> alternating, thirtyThree;
    for (int i = 0; i < 40; ++i) alternating.push_back(uint32_t(i % 2));
    for (int i = 0; i < 33; ++i) thirtyThree.push_back(uint32_t(i));
    const size_t checked = 4 * OGG_MAX_LINKS;
    const Case cases[] = {
        {"one serial", {7, 7, 7, 7}, 100, 1, 0, 0},
        {"serials that come back", alternating, 100, OGG_MAX_LINKS, 1, OGG_MAX_LINKS},
        {"33 serials across window edges", thirtyThree, 16384 - 13, OGG_MAX_LINKS, 1, OGG_MAX_LINKS},
        {"32 serials across window edges", std::vector<uint32_t>(thirtyThree.begin(), thirtyThree.end() - 1),
         16384 - 13, OGG_MAX_LINKS, 0, 0},
        // No page is whole, so each is checked: past the checks the walk
        // ends, whatever the serials.
        {"page starts of one serial, none whole", std::vector<uint32_t>(checked + 10, 7), 100, 1, 3, checked},
        {"exactly as many page starts, none whole", std::vector<uint32_t>(checked, 7), 100, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = pages(c.serials, c.gap);
        const OggLinks found = Ogg_FindLinks(read, &bytes, int64_t(bytes.size()));
        EXPECT_EQ(found.links, c.links);
        EXPECT_EQ(found.cut, c.cut);
        if (c.cut) {
            EXPECT_EQ(found.end, int64_t(c.cutAt * (27 + c.gap))) << "cut where page " << c.cutAt + 1 << " starts";
        } else {
            EXPECT_EQ(found.end, -1);
        }
    }

    std::vector<uint32_t> twenty(thirtyThree.begin(), thirtyThree.begin() + 20);
    std::vector<uint8_t> starts = pages(twenty, 100);
    for (size_t p = 0; p < twenty.size(); ++p) starts[p * 127 + 5] = 2;
    const OggLinks together = Ogg_FindLinks(read, &starts, int64_t(starts.size()));
    EXPECT_EQ(together.links, 2) << "20 stream starts together: 16 in the first link, 4 in the next";
    EXPECT_EQ(together.cut, 0);
}
