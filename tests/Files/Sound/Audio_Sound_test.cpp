// Sound records from the game data: kinds, preparation, id spaces, name
// lookups and the checks of the AUDO table.

#include <functional>

#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Ogg_Audio.h"
#include "Files/Sound/Ogg_Channel.h"
#include "Platform/MemoryManager.h"
#include "audio_test_support.h"
#include "support/OggFixture.h"

using namespace AudioEngineTest;

namespace {

using SoundLoading = EngineTest;

ALint BufferInt(ALint buffer, ALenum parameter)
{
    // A failed alGetBufferi leaves the value alone, so an invalid buffer reads as -1, which
    // matches none of the sizes or rates expected below.
    ALint value = -1;
    alGetBufferi(ALuint(buffer), parameter, &value);
    return value;
}

}  // namespace

// Row i of the table becomes the sound with id i, so the sounds have to be added in table order
// for the later lookups to meet their own expectations.
TEST_F(SoundLoading, EachKindIsPreparedItsOwnWay)
{
    const std::vector<uint8_t> wav = Wav(2205);
    const std::vector<uint8_t> ogg = Ogg(3000);
    struct Case {
        int kind;
        bool streamed, compressed, decoded;
    };
    // Kinds 50 and 100 are streamed, 102 stays compressed in memory, and 103 is decoded while
    // loading. The other four values, negative and unlisted ones among them, end up as plain wav
    // sounds.
    const Case cases[] = {
        {0, false, false, false},   {-5, false, false, false}, {101, false, false, false},
        {104, false, false, false}, {50, true, true, false},   {100, true, true, false},
        {102, false, true, false},  {103, false, false, true},
    };
    for (const Case& c : cases) {
        // The kinds that are compressed or decoded need an ogg stream as their data; the rest need
        // a wav.
        const bool ogg_ = c.compressed || c.decoded;
        // Adding 10 keeps the sign out of the name: kind -5 gives snd_5 and kind 104 gives
        // snd_114.
        engine.AddSound(game, "snd_" + std::to_string(c.kind + 10), ogg_ ? ogg : wav, c.kind);
    }
    LoadAndStart();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        CAudioSound* s = Audio_ResolveSound(int(i));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->streamed, c.streamed);
        EXPECT_EQ(s->compressed, c.compressed);
        EXPECT_EQ(s->decompressOnLoad, c.decoded);
        EXPECT_EQ(Audio_GetType(int(i)), c.streamed ? 1 : 0);
        ASSERT_NE(s->audioData, nullptr);
        // An audio entry starts with its byte length in four bytes, and the data follows. That is
        // why the compressed pointer is expected at audioData + 4.
        const uint32_t length = GameData_ReadU32(s->audioData);
        // Streamed has to be tested first: the streamed rows have the compressed flag set as well,
        // and would otherwise be held to the in-memory expectations.
        if (c.streamed) {
            // Found in the bundle when it first plays; nothing is decoded.
            EXPECT_EQ(s->alBuffer, 0);
            EXPECT_EQ(s->streamPath, nullptr);
            EXPECT_EQ(s->compressedData, nullptr);
        } else if (c.compressed) {
            EXPECT_EQ(s->alBuffer, 0);
            // The compressed kind plays straight from the loaded file: the pointer goes into the
            // game data and no copy is made.
            EXPECT_EQ(s->compressedData, s->audioData + 4);
            EXPECT_EQ(uint32_t(s->compressedLength), length);
        } else if (c.decoded) {
            ASSERT_GT(s->alBuffer, 0);
            // 3000 frames of 16-bit mono come to 6000 bytes.
            EXPECT_EQ(BufferInt(s->alBuffer, AL_SIZE), 3000 * 2);
            EXPECT_NE(s->decodedSamples, nullptr);
        } else {
            ASSERT_GT(s->alBuffer, 0);
            EXPECT_EQ(BufferInt(s->alBuffer, AL_SIZE), 2205 * 2);
            EXPECT_EQ(BufferInt(s->alBuffer, AL_FREQUENCY), 22050);
        }
    }
    // The id one past the last sound, here 8, has no type.
    EXPECT_EQ(Audio_GetType(int(std::size(cases))), -1);
}

TEST_F(SoundLoading, RecordsNamesAndIdSpaces)
{
    gdw::Sound a;
    a.name = "snd_twin";
    a.fileName = "first.wav";
    a.volume = 0.25f;
    a.audioIndex = game.AddAudio(0, Wav(100));
    game.AddSound(a);
    // The empty slot still uses up id 1, so the next sound gets id 2 and the count is 3.
    game.sounds.emplace_back();  // an empty slot
    // The copy shares the name and the audio entry and differs in its file name alone, so the name
    // lookup must choose between ids 0 and 2.
    gdw::Sound b = a;
    b.fileName = "second.wav";
    game.AddSound(b);
    LoadAndStart();
    EXPECT_NE(Console().find("Audio_Load()\n"), std::string::npos);
    EXPECT_NE(Console().find("Audio_WAVs()\n"), std::string::npos);

    ASSERT_EQ(Audio_GetSoundCount(), 3);
    const CAudioSound* first = Audio_ResolveSound(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->fileName, "first.wav");
    EXPECT_FLOAT_EQ(first->gain, 0.25f);
    EXPECT_FLOAT_EQ(first->pitch, 1.0f);
    EXPECT_FLOAT_EQ(first->length, -1.0f);
    EXPECT_EQ(first->group, 0);

    EXPECT_EQ(Audio_Find("snd_twin"), 2) << "the later of two equal names";
    EXPECT_EQ(Audio_Find("snd_Twin"), -1) << "names compare byte for byte";
    EXPECT_EQ(Audio_Find(nullptr), -1);
    EXPECT_STREQ(Audio_GetSoundName(0), "snd_twin");
    // Null stands both for an empty slot and for an id equal to the count.
    EXPECT_EQ(Audio_GetSoundName(1), nullptr);
    EXPECT_EQ(Audio_GetSoundName(3), nullptr);

    EXPECT_EQ(Audio_ResolveSound(1), nullptr) << "an empty slot";
    EXPECT_FALSE(Audio_Exists(1));
    EXPECT_TRUE(Audio_Exists(2));
    EXPECT_EQ(Audio_ResolveSound(3), nullptr) << "the id equal to the asset count";
    EXPECT_EQ(Audio_ResolveSound(-1), nullptr);

    // Run-time sounds in their own id spaces; a stream given up is none.
    CAudioSound* buffered = new CAudioSound();
    CAudioSound* stream = new CAudioSound();
    // Ids from 100000 index the buffer sounds and ids from 300000 the streams: 100001 is element 1
    // of the first list, 300000 element 0 of the second. 100000 hits the null element and 100002
    // lies past the end.
    g_AudioBufferSounds = {nullptr, buffered};
    g_AudioStreams = {stream};
    EXPECT_EQ(Audio_ResolveSound(100001), buffered);
    EXPECT_EQ(Audio_ResolveSound(100000), nullptr);
    EXPECT_EQ(Audio_ResolveSound(100002), nullptr);
    EXPECT_EQ(Audio_ResolveSound(300000), stream);
    // The flag alone hides the stream: it is still in the list, yet its id no longer resolves.
    stream->destroyed = true;
    EXPECT_EQ(Audio_ResolveSound(300000), nullptr);
    EXPECT_FALSE(Audio_Exists(100001)) << "only assets are reported";

    // Unlike Audio_GetSoundName, this lookup answers with a placeholder text instead of null, and
    // it takes voice ids as well as sound ids.
    EXPECT_STREQ(Audio_GetName(0), "snd_twin");
    EXPECT_STREQ(Audio_GetName(1), "<undefined>");
    EXPECT_STREQ(Audio_GetName(100001), "<undefined>");
    // Playing sound 2 gives the first voice id, 400001, and the voice goes by the name of the
    // sound it plays.
    const int voice = Audio_PlaySimpleSound(2, 1, 1);
    EXPECT_EQ(voice, 400001);
    EXPECT_STREQ(Audio_GetName(voice), "snd_twin");
    Audio_StopSound(voice);
    EXPECT_STREQ(Audio_GetName(voice), "<undefined>") << "a voice being soft-stopped has no name";
    // With the engine option off even a valid asset id has no name. The option is global, so it is
    // switched back on for the tests that follow.
    g_GameOptions.newAudioEngine = false;
    EXPECT_STREQ(Audio_GetName(0), "<undefined>");
    g_GameOptions.newAudioEngine = true;
}

// The record asks for group 3, but the game data defines no groups. The sound must then land in
// group 0 and be prepared with it, or it would wait for a group that is never loaded.
TEST_F(SoundLoading, WithoutGroupsEverySoundIsInGroupZero)
{
    gdw::Sound s;
    s.name = "snd_far";
    s.group = 3;
    s.audioIndex = game.AddAudio(0, Wav(100));
    game.AddSound(s);
    LoadAndStart();
    const CAudioSound* sound = Audio_ResolveSound(0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->group, 0);
    EXPECT_NE(sound->audioData, nullptr);
    EXPECT_GT(sound->alBuffer, 0) << "prepared at start-up";
    EXPECT_GT(Audio_PlaySimpleSound(0, 1, 0), 400000);
}

TEST_F(SoundLoading, AnUnreadableWavLeavesTheSoundWithoutABuffer)
{
    // The header opens as RIFF but names JUNK where a wav has WAVE, so the load goes through and
    // just this sound is left with buffer 0.
    engine.AddSound(game, "snd_bad", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K'});
    LoadAndStart();
    EXPECT_EQ(Audio_ResolveSound(0)->alBuffer, 0);
    const int voice = Audio_PlaySimpleSound(0, 1, 0);
    EXPECT_GT(voice, 400000) << "the play still gives a voice id";
    // Neither the voice id nor the sound id counts as playing, although the play call handed out
    // an id.
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_FALSE(Audio_IsPlaying(0));
}

// A bad index, offset or entry length fails the load and binds nothing.
TEST_F(SoundLoading, DamagedAudioTablesFailTheLoad)
{
    // A row damages the game in one of two ways: model changes the description before it is
    // written, damage overwrites bytes of the finished file. The one not used is null and skipped.
    // The message may be just the start of a line where the offset in it depends on the file's
    // size.
    struct Case {
        const char* what;
        std::function<void(gdw::Game&)> model;
        std::function<void(gdw::Bytes&, const gdw::Layout&)> damage;
        const char* message;
    };
    // Overwrites four bytes at a file offset. The audio chunk's payload starts with its entry
    // count, followed by one file offset per entry, so payload + 8 is the offset of entry 1. In
    // the sound chunk payload + 4 is likewise the offset of record 0.
    auto word = [](gdw::Bytes& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); };
    const Case cases[] = {
        {"index past the table", [](gdw::Game& g) { g.sounds[1]->audioIndex = 7; }, nullptr,
         "Audio_WAVs: sound 1 names audio entry 7 of 2\n"},
        {"entry offset outside the chunk", nullptr,
         [&](gdw::Bytes& f, const gdw::Layout& l) { word(f, l.Find("AUDO")->payload + 8, uint32_t(f.size() + 16)); },
         "Audio_WAVs: audio entry 1 (offset"},
        {"entry offset before the chunk", nullptr,
         [&](gdw::Bytes& f, const gdw::Layout& l) { word(f, l.Find("AUDO")->payload + 8, 8); },
         "Audio_WAVs: audio entry 1 (offset 8) does not lie inside its chunk\n"},
        {"entry length past the chunk", nullptr,
         [&](gdw::Bytes& f, const gdw::Layout& l) { word(f, l.Symbol("AUDO[1]"), 0x7FFFFFF0); },
         "Audio_WAVs: audio entry 1 (offset"},
        {"count larger than the chunk", nullptr,
         [&](gdw::Bytes& f, const gdw::Layout& l) { word(f, l.Find("AUDO")->payload, 1000); },
         "Audio_WAVs: the audio chunk lists 1000 entries"},
        {"sound record outside the file", nullptr,
         [&](gdw::Bytes& f, const gdw::Layout& l) { word(f, l.Find("SOND")->payload + 4, uint32_t(f.size() - 8)); },
         "Audio_Load: sound record 0 (offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each row, as model changes it. Its two sounds and two audio entries give
        // the numbers in the messages, such as entry 7 of 2.
        gdw::Game g;
        engine.AddSound(g, "snd_a", Wav(10));
        engine.AddSound(g, "snd_b", Wav(20));
        if (c.model) c.model(g);
        gdw::WriteOptions options;
        if (c.damage) options.postProcess = c.damage;
        const gdw::Bytes bytes = gdw::Write(g, options).bytes;
        // Load the damaged bytes the way the harness loads a model.
        engine.file = bytes;
        const GameDataSpan span{engine.file.data(), engine.file.size()};
        bool ok = true;
        // Chunks start after the 8-byte outer header, and each has a 4-byte tag, a 4-byte size and
        // its payload. The loop condition guarantees that the chunk header fits, so the
        // subtraction in the size check can't wrap below zero.
        for (size_t at = 8; at + 8 <= engine.file.size();) {
            uint32_t size = GameData_ReadU32(engine.file.data() + at + 4);
            if (size > engine.file.size() - at - 8) break;
            const uint8_t* payload = engine.file.data() + at + 8;
            // The sound chunk is read whatever came before, while the audio chunk is read only if
            // all went well so far. A damaged sound record therefore ends with the message of
            // Audio_Load and never reaches Audio_WAVs.
            if (memcmp(engine.file.data() + at, "SOND", 4) == 0) ok = Audio_Load(payload, size, span) && ok;
            if (memcmp(engine.file.data() + at, "AUDO", 4) == 0 && ok) ok = Audio_WAVs(payload, size, span) && ok;
            at += 8 + size;
        }
        EXPECT_FALSE(ok);
        for (int i = 0; i < Audio_GetSoundCount(); ++i) {
            const CAudioSound* s = Audio_ResolveSound(i);
            // Holds for the undamaged sound too: one bad entry must leave both sounds without
            // data, not just its own.
            EXPECT_TRUE(!s || !s->audioData) << "sound " << i;
        }
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
        // Without this a message from one row could satisfy the search in the next.
        console.Clear();
    }
}

// --- Ogg Vorbis: stream information and whole-file decoding --------------------------------------

namespace {

class OggDecoding : public CompressedSoundTest {
protected:
    // Decodes with a clean console, measuring from the live bytes before:
    // the peak reached while decoding and what stays allocated after.
    struct Decoding {
        ALuint buffer;
        int64_t peakGrowth;
        int64_t keptGrowth;
    };
    Decoding Decode(CAudioSound* s)
    {
        console.Clear();
        // The peak is reset before the first reading, so that growth is measured from the bytes
        // live at this moment and not from an earlier high mark.
        MemoryManager::ResetPeak();
        MemoryStats before{};
        MemoryManager::GetStats(before);
        const ALuint buffer = DecompressOgg(s);
        MemoryStats after{};
        MemoryManager::GetStats(after);
        return {buffer, after.peakBytes - before.totalBytes, after.totalBytes - before.totalBytes};
    }
    void TearDown() override
    {
        CompressedSoundTest::TearDown();
        // A failed ASSERT leaves a test body at once, so the global is put back here, where it
        // runs in either case.
        g_OggMemorySeekable = true;
    }
};

}  // namespace

TEST_F(OggDecoding, WholeSoundsBecomeOneBuffer)
{
    struct Case {
        int channels;
        ALint bytesPerFrame;
    };
    // Samples are 16 bits, so a frame takes 2 bytes in mono and 4 in stereo: 7000 frames give
    // 14,000 and 28,000 bytes.
    for (const Case c : {Case{1, 2}, Case{2, 4}}) {
        SCOPED_TRACE(c.channels);
        CAudioSound* s = Compressed(Ogg(7000, 22050, c.channels));
        console.Clear();
        const ALuint buffer = DecompressOgg(s);
        EXPECT_EQ(Console(), "Decoding ogg theme.ogg ...\n");
        ASSERT_NE(buffer, 0u);
        EXPECT_EQ(BufferInt(ALint(buffer), AL_CHANNELS), c.channels);
        EXPECT_EQ(BufferInt(ALint(buffer), AL_BITS), 16);
        EXPECT_EQ(BufferInt(ALint(buffer), AL_FREQUENCY), 22050);
        EXPECT_EQ(BufferInt(ALint(buffer), AL_SIZE), 7000 * c.bytesPerFrame);
        EXPECT_NE(s->decodedSamples, nullptr);
        // DecompressOgg returns the buffer, and the test stores it in the sound:
        // Audio_FreeSoundBuffer is handed just the sound and works from this field.
        s->alBuffer = ALint(buffer);
    }
}

TEST_F(OggDecoding, EmptyAndCorruptStreamsGiveNoBuffer)
{
    CAudioSound* empty = Compressed({});
    empty->compressedData = nullptr;
    console.Clear();
    EXPECT_EQ(DecompressOgg(empty), 0u);
    EXPECT_EQ(Console(), "") << "a sound of length 0 is silent";

    CAudioSound* junk = Compressed(std::vector<uint8_t>(500, 0x55), "junk.ogg");
    EXPECT_EQ(DecompressOgg(junk), 0u);
    // -132 is OV_ENOTVORBIS, vorbisfile's answer to bytes that aren't a Vorbis stream.
    EXPECT_NE(Console().find("Error -132 opening ogg stream for junk.ogg\n"), std::string::npos) << Console();
    EXPECT_EQ(junk->decodedSamples, nullptr);

    COggAudio::ReadSoundInfo(junk);
    EXPECT_EQ(junk->sampleRate, 0) << "no information: a later request tries again";
}

TEST_F(OggDecoding, StreamInformation)
{
    CAudioSound* s = Compressed(Ogg(11025, 22050, 2));
    COggAudio::ReadSoundInfo(s);
    // 11025 frames at 22050 a second last 0.5 s. The total counts frames, so two channels don't
    // double it.
    EXPECT_FLOAT_EQ(s->length, 0.5f);
    EXPECT_EQ(s->sampleRate, 22050);
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->totalSamples, 11025);
}

// The decoder cannot tell the length of a stream that cannot seek: the
// information says so (length 0, total -131), and decoding runs to the end
// of the stream in a block that grows, instead of sizing one from -131.
TEST_F(OggDecoding, StreamsOfUnknownLengthDecodeToTheirEnd)
{
    CAudioSound* s = Compressed(Ogg(30000, 22050, 1));
    // The flag is global and read when a stream is opened, so it has to be cleared before both the
    // information and the decoding.
    g_OggMemorySeekable = false;
    COggAudio::ReadSoundInfo(s);
    EXPECT_FLOAT_EQ(s->length, 0.0f);
    EXPECT_EQ(s->totalSamples, -131);
    EXPECT_EQ(s->sampleRate, 22050);

    console.Clear();
    const ALuint buffer = DecompressOgg(s);
    ASSERT_NE(buffer, 0u);
    s->alBuffer = ALint(buffer);
    EXPECT_EQ(BufferInt(ALint(buffer), AL_SIZE), 30000 * 2);
    // The complaint about an unexpected size must stay away, since a stream of unknown length
    // gives no size to compare with.
    EXPECT_EQ(Console().find("unexpected"), std::string::npos) << Console();
}

// A stream's last page says how long it is, and a damaged or hostile one
// says anything: 400 frames in 2.8 KB (two audio pages) that claim a billion
// frames (2 GiB of samples) or 2^62 (past any byte count).  The block follows what the
// stream decodes to; a claim is believed only while the compressed bytes
// could hold it, and a believed claim still ends the decoding.
TEST_F(OggDecoding, AClaimedLengthIsBelievedOnlyWhereTheBytesCouldHoldIt)
{
    const std::vector<uint8_t> ogg = OggFixture::SplitLastPage(Ogg(400, 8000, 1));
    ASSERT_FALSE(ogg.empty());
    struct Case {
        const char* what;
        int64_t claim;    // frames the last page claims
        ALint bytes;      // what the buffer holds
        const char* note; // the console after "Decoding ogg ..."
    };
    // Sizes are frames times 2 bytes. Kept padding makes (400 + 112) * 2 = 1024, and a claim of
    // 100 cuts the result to 200. The expected size in the note is the claim doubled, 1073741823 *
    // 2 = 2147483646, but 2^62 doubled would overflow 64 signed bits and is held at their maximum.
    const Case cases[] = {
        // Past the true end nothing is trimmed: the last packet's 112 frames
        // of padding are kept.
        {"a billion frames", 1073741823, 1024, "Ogg unexpected decompressed size: 1024 (expected: 2147483646)\n"},
        {"2^62 frames", int64_t(1) << 62, 1024,
         "Ogg unexpected decompressed size: 1024 (expected: 9223372036854775807)\n"},
        {"fewer frames than there are", 100, 200, ""},
        {"the frames there are", 400, 800, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAudioSound* s = Compressed(OggFixture::ClaimingFrames(ogg, c.claim), "claims.ogg");
        // An empty stream would give no buffer and no message, so it is ruled out before decoding.
        ASSERT_NE(s->compressedLength, 0);
        const Decoding d = Decode(s);
        ASSERT_NE(d.buffer, 0u);
        s->alBuffer = ALint(d.buffer);
        EXPECT_EQ(BufferInt(ALint(d.buffer), AL_SIZE), c.bytes);
        // The whole console is compared, so an empty note also proves that no complaint was
        // printed.
        EXPECT_EQ(Console(), std::string("Decoding ogg claims.ogg ...\n") + c.note);
        // A block sized from the billion frames would need about 2 GiB, far above the 2 MiB
        // allowed here.
        EXPECT_LE(d.peakGrowth, int64_t(2) << 20) << "no block sized from the claim";
    }
}

// A sound longer than the limit gets no buffer and a message naming it:
// one whose believable claim says so is refused before it is decoded, one
// of unknown length once it has decoded one byte past the limit.
TEST_F(OggDecoding, SoundsLongerThanTheLimitAreRefused)
{
    EXPECT_EQ(OGG_MAX_DECODED_BYTES, size_t(256) << 20);
    // The working limit is a variable that this test lowers; it must start out equal to the
    // constant.
    ASSERT_EQ(g_OggDecodeLimit, OGG_MAX_DECODED_BYTES);
    const std::vector<uint8_t> ogg = Ogg(20000, 8000, 1);  // 40,000 bytes of samples
    struct Case {
        const char* what;
        bool seekable;
        size_t limit;
        bool refused;
    };
    // The limit itself is still allowed: 40,000 bytes pass at a limit of 40000 and are refused at
    // 39999, whether or not the length is known beforehand.
    const Case cases[] = {
        {"a told length past the limit", true, 39999, true},
        {"an unknown length past the limit", false, 39999, true},
        {"a told length at the limit", true, 40000, false},
        {"an unknown length at the limit", false, 40000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAudioSound* s = Compressed(ogg, "long.ogg");
        g_OggMemorySeekable = c.seekable;
        g_OggDecodeLimit = c.limit;
        const Decoding d = Decode(s);
        const ALuint buffer = d.buffer;
        // Both globals are restored before the first check, because a failed ASSERT would leave
        // the loop with the lowered limit in place.
        g_OggDecodeLimit = OGG_MAX_DECODED_BYTES;
        g_OggMemorySeekable = true;
        if (!c.refused) {
            ASSERT_NE(buffer, 0u);
            s->alBuffer = ALint(buffer);
            EXPECT_EQ(BufferInt(ALint(buffer), AL_SIZE), 40000);
            EXPECT_EQ(Console(), "Decoding ogg long.ogg ...\n");
            continue;
        }
        EXPECT_EQ(buffer, 0u);
        EXPECT_EQ(s->decodedSamples, nullptr);
        EXPECT_EQ(Console(), "Decoding ogg long.ogg ...\nERROR: sound long.ogg decodes to more than 39999 bytes; it is "
                             "not decoded\n");
        EXPECT_EQ(d.keptGrowth, 0) << "nothing is kept";
        // Checked for told lengths alone: a stream of unknown length has to be decoded up to the
        // limit before it can be refused, so its memory does grow.
        if (c.seekable) {
            EXPECT_LT(d.peakGrowth, 40000) << "refused before decoding";
        }
    }
}

// The decoded block lives exactly as long as its buffer.
TEST_F(OggDecoding, DecodedSamplesAreFreedWithTheirBuffer)
{
    MemoryStats before{};
    MemoryManager::GetStats(before);
    CAudioSound* s = Compressed(Ogg(20000));
    // Repeating the round on one sound shows that it can be decoded again after its buffer was
    // freed.
    for (int round = 0; round < 3; ++round) {
        s->alBuffer = ALint(DecompressOgg(s));
        ASSERT_GT(s->alBuffer, 0);
        // The name is saved first, since freeing sets alBuffer to -1 and alIsBuffer needs the old
        // one.
        const ALuint name = ALuint(s->alBuffer);
        Audio_FreeSoundBuffer(s);
        EXPECT_EQ(s->alBuffer, -1);
        EXPECT_EQ(s->decodedSamples, nullptr);
        EXPECT_FALSE(alIsBuffer(name));
    }
    MemoryStats after{};
    MemoryManager::GetStats(after);
    EXPECT_EQ(after.largeBlocks, before.largeBlocks);
}

TEST_F(OggDecoding, TheMemorySourceStaysInsideTheBytes)
{
    CAudioSound* s = Compressed(std::vector<uint8_t>(100, 7));
    SOggChannel channel;
    channel.sound = s;
    void* source = &channel;
    const ov_callbacks& m = g_OggMemoryCallbacks;

    uint8_t out[64];
    channel.readPos = 90;
    // The callback reads like fread: with items of size 1 the result is a byte count. From
    // position 90 of 100 a request for 64 bytes gets the last 10, and the next one gets 0, the end
    // of the stream.
    EXPECT_EQ(m.read_func(out, 1, 64, source), 10u);
    EXPECT_EQ(channel.readPos, 100u);
    EXPECT_EQ(m.read_func(out, 1, 64, source), 0u);

    struct Case {
        ogg_int64_t offset;
        int whence;
        int result;
        uint32_t pos;
    };
    // The rows run in order on one channel, each starting where the last one stopped. From 95 a
    // step of 5 would reach 100, but a step of 6 fails and leaves the position at the end, 100,
    // not at 95. An unknown whence, as in the last row, fails without moving from 40.
    const Case cases[] = {
        {0, SEEK_END, 0, 100},  {-10, SEEK_END, 0, 90}, {5, SEEK_CUR, 0, 95},   {6, SEEK_CUR, -1, 100},
        {100, SEEK_SET, 0, 100}, {101, SEEK_SET, -1, 100}, {-1, SEEK_SET, -1, 100}, {1, SEEK_END, -1, 100},
        {40, SEEK_SET, 0, 40},  {0, 3, -1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " whence " << c.whence);
        EXPECT_EQ(m.seek_func(source, c.offset, c.whence), c.result);
        EXPECT_EQ(channel.readPos, c.pos);
        EXPECT_EQ(m.tell_func(source), long(c.pos));
    }
    EXPECT_EQ(m.close_func(source), 0);
}

TEST_F(OggDecoding, StreamedSoundsAreFoundInTheBundle)
{
    RunnerTest::TempArea area;
    LoadSave_SetPaths(area.save.c_str(), area.bundle.c_str());
    area.Write("bundle/music.ogg", Ogg(4410, 44100));
    // The sound is called Music.ogg and the file music.ogg: the lookup has to find it by the
    // lower-case name.
    CAudioSound* found = Compressed({}, "Music.ogg");
    found->streamed = true;
    COggAudio::ReadSoundInfo(found);
    ASSERT_NE(found->streamPath, nullptr);
    EXPECT_NE(std::string(found->streamPath).find("music.ogg"), std::string::npos);
    // 4410 frames at 44100 a second are 0.1 s.
    EXPECT_FLOAT_EQ(found->length, 0.1f);
    EXPECT_EQ(found->sampleRate, 44100);

    CAudioSound* missing = Compressed({}, "gone.ogg");
    missing->streamed = true;
    // Asking twice must search twice: the failure isn't remembered, so the same line is printed
    // again and the sample rate stays 0.
    for (int i = 0; i < 2; ++i) COggAudio::ReadSoundInfo(missing);
    const std::string line = "can't find file for gone.ogg at " + area.bundle + "/gone.ogg\n";
    EXPECT_EQ(Console(), line + line);
    EXPECT_EQ(missing->sampleRate, 0);
    // The paths outlast the test, so they are cleared to keep later tests from looking in this
    // temporary folder.
    LoadSave_SetPaths(nullptr, nullptr);
}
