// The sound-file helper calls: opening and closing through the layer, WAV
// images into buffers, and the per-thread error state.

#include "Files/Sound/QKOpenAL/QKAlut.h"

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "openal_test_support.h"

namespace {

// Appends the value low byte first, the little-endian order of RIFF fields, so 0x1234 gives 0x34
// then 0x12.
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// Writes the low half and then the high half, each little-endian, so 22050 (0x5622) gives 0x22,
// 0x56, 0x00, 0x00.
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, uint16_t(x));
    Put16(v, uint16_t(x >> 16));
}

// Copies exactly four characters with no terminator, so each tag passed must be at least four
// characters long.
void PutTag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

// A WAV image: "fmt " then "data" (with its size as given, which may claim
// more than follows), optionally with a chunk before them.
struct Wav {
    // The WAV format code written into "fmt ", or into the sub-format when extensible is set; 1 is
    // PCM and the other tests set 2 to get a refused format.
    uint16_t code = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // Two little-endian 16-bit samples, 16 and -16, so the default image is 2 mono frames or 1
    // stereo frame.
    std::vector<uint8_t> data = {0x10, 0x00, 0xF0, 0xFF};
    // Negative means the data chunk states its real size; any value from zero up is written as the
    // size instead.
    int64_t claimedDataSize = -1;
    bool extraChunk = false;
    bool extensible = false;

    // Builds the image in file order: the RIFF header, the optional LIST chunk, "fmt ", then
    // "data" with its bytes appended.
    std::vector<uint8_t> Image() const
    {
        std::vector<uint8_t> v;
        PutTag(v, "RIFF");
        Put32(v, 0);  // the whole size; readers do not rely on it
        PutTag(v, "WAVE");
        if (extraChunk) {
            PutTag(v, "LIST");
            // The chunk states 3 bytes but 4 follow, because a chunk of odd size carries one pad
            // byte to keep the next chunk on an even offset.
            Put32(v, 3);
            v.insert(v.end(), {'a', 'b', 'c', 0});  // odd size, padded
        }
        PutTag(v, "fmt ");
        // 16 is the plain PCM format block; 40 adds the 2-byte extension size and the 22 extension
        // bytes written below.
        Put32(v, extensible ? 40 : 16);
        Put16(v, extensible ? 0xFFFE : code);
        Put16(v, channels);
        Put32(v, rate);
        // The byte rate and block align follow from the other fields: for the default, 22050 * 1 *
        // 16 / 8 = 44100 bytes per second and 2 bytes per frame.
        Put32(v, rate * channels * bits / 8);
        Put16(v, uint16_t(channels * bits / 8));
        Put16(v, bits);
        if (extensible) {
            // The extension is 22 bytes: valid bits (2), channel mask (4, here zero) and a 16-byte
            // sub-format made of the code plus 14 zero bytes.
            Put16(v, 22);
            Put16(v, bits);
            Put32(v, 0);
            Put16(v, code);  // the sub-format's first word
            v.insert(v.end(), 14, 0);
        }
        PutTag(v, "data");
        Put32(v, claimedDataSize >= 0 ? uint32_t(claimedDataSize) : uint32_t(data.size()));
        v.insert(v.end(), data.begin(), data.end());
        return v;
    }
};

// Each test starts between alutInit and alutExit; the NullAudio member is built with the fixture,
// before SetUp runs, so the fake output exists when alutInit opens it.
class Alut : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(alutInit(nullptr, nullptr)); }
    void TearDown() override
    {
        EXPECT_TRUE(alutExit());
        // Reads the error so that a failure left by one test cannot show up in the next test's
        // first alutGetError.
        alutGetError();
    }
    ALuint Load(const std::vector<uint8_t>& image)
    {
        return alutCreateBufferFromFileImage(image.data(), ALsizei(image.size()));
    }
    // Looks the name up in the current context's buffer list, so it needs a current context and
    // gives the layer's own record.
    ALbuffer* Record(ALuint name) { return QKOpenAL_FindBuffer(alcGetCurrentContext(), name); }

    AudioTest::NullAudio audio;
};

TEST_F(Alut, InitOpensTheOutputWithACurrentContext)
{
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_NE(dynamic_cast<ALCdevice_coreaudio*>(alcGetContextsDevice(context))->outputUnit, nullptr);
    // 16 frames render to 32 values, two per frame.
    EXPECT_EQ(audio.Render(16).size(), 32u) << "the device runs";
    // A second init while one is open is refused and must leave the first context current.
    EXPECT_FALSE(alutInit(nullptr, nullptr));
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_OPERATION);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_NO_ERROR) << "reading the error clears it";
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST(AlutState, ArgumentsAndCallsOutsideInitAndExit)
{
    AudioTest::NullAudio audio;
    char name[] = "corvane";
    char* argv[] = {name, nullptr};
    // A non-null argv with a null argc is an invalid value and opens no context.
    EXPECT_FALSE(alutInit(nullptr, argv));
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_VALUE);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    const std::vector<uint8_t> image = Wav().Image();
    // Before init, both loading and exiting are invalid operations.
    EXPECT_EQ(alutCreateBufferFromFileImage(image.data(), ALsizei(image.size())), 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_OPERATION);
    EXPECT_FALSE(alutExit());
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_OPERATION);

    int argc = 1;
    ASSERT_TRUE(alutInit(&argc, argv));
    // With the context ALUT opened no longer current, loading reports that no context is current,
    // yet alutExit can still close that context.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(alutCreateBufferFromFileImage(image.data(), ALsizei(image.size())), 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_NO_CURRENT_CONTEXT);
    EXPECT_TRUE(alutExit()) << "closes the context it opened";
}

TEST_F(Alut, PcmImagesBecomeBuffersOfTheirFormat)
{
    struct Case {
        const char* what;
        Wav wav;
        ALenum format;
        uint32_t frames;
    };
    // Frames are data bytes divided by bytes per frame: 4 bytes give 2 mono16 frames, 1 stereo16
    // frame, 4 mono8 frames or 2 stereo8 frames; 5 bytes of mono16 give 2.
    const Case cases[] = {
        {"mono 16", Wav{}, AL_FORMAT_MONO16, 2},
        {"stereo 16", Wav{.channels = 2}, AL_FORMAT_STEREO16, 1},
        {"mono 8", Wav{.bits = 8}, AL_FORMAT_MONO8, 4},
        {"stereo 8", Wav{.channels = 2, .bits = 8}, AL_FORMAT_STEREO8, 2},
        {"a chunk before the format", Wav{.extraChunk = true}, AL_FORMAT_MONO16, 2},
        {"extensible PCM", Wav{.extensible = true}, AL_FORMAT_MONO16, 2},
        {"a partial last frame is dropped", Wav{.data = {1, 0, 2, 0, 3}}, AL_FORMAT_MONO16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = c.wav.Image();
        ALuint buffer = Load(image);
        ASSERT_NE(buffer, 0u) << alutGetErrorString(alutGetError());
        EXPECT_EQ(alutGetError(), ALUT_ERROR_NO_ERROR);
        ALbuffer* b = Record(buffer);
        EXPECT_EQ(b->format, c.format);
        EXPECT_EQ(b->frames, c.frames);
        EXPECT_EQ(b->frequency, 22050);
        // The samples are the layer's own copy: the image may go.
        EXPECT_EQ(memcmp(b->data, c.wav.data.data(), b->frames * (c.wav.bits / 8) * c.wav.channels), 0);
        EXPECT_NE(static_cast<const void*>(b->data), static_cast<const void*>(image.data()));
        // Overwriting the image after the load shows the buffer does not point into it.
        std::fill(image.begin(), image.end(), 0xAA);
        EXPECT_EQ(memcmp(b->data, c.wav.data.data(), b->frames * (c.wav.bits / 8) * c.wav.channels), 0);
        alDeleteBuffers(1, &buffer);  // frees the copy (the leak checker sees it otherwise)
    }
}

TEST_F(Alut, BadImagesGiveTheirErrorAndNoBuffer)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        ALenum error;
    };
    // A data chunk that claims 4000 bytes while only the default 4 follow.
    Wav truncated;
    truncated.claimedDataSize = 4000;
    std::vector<uint8_t> noData = Wav().Image();
    // The data chunk is its 8-byte header plus 4 sample bytes, so cutting 12 bytes leaves only
    // RIFF, WAVE and "fmt ".
    noData.resize(noData.size() - 12);  // the data chunk gone
    const Case cases[] = {
        {"not RIFF", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0}, ALUT_ERROR_UNSUPPORTED_FILE_TYPE},
        {"RIFF of another kind", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, ALUT_ERROR_UNSUPPORTED_FILE_TYPE},
        {"cut inside the header", {'R', 'I', 'F', 'F', 0, 0}, ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
        {"compressed", Wav{.code = 2}.Image(), ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
        {"24-bit", Wav{.bits = 24, .data = {1, 2, 3}}.Image(), ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
        {"three channels", Wav{.channels = 3, .data = {1, 2, 3, 4, 5, 6}}.Image(), ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
        {"rate 0", Wav{.rate = 0}.Image(), ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
        {"data claims more than follows", truncated.Image(), ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
        {"no data chunk", noData, ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
        {"less than one frame", Wav{.data = {7}}.Image(), ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.image), 0u);
        ALenum error = alutGetError();
        EXPECT_EQ(error, c.error) << alutGetErrorString(error);
    }
    // Every refused load must free what it started, so the context's buffer list stays empty.
    EXPECT_EQ(alcGetCurrentContext()->bufferHead, nullptr) << "no buffer is left behind";
    const uint8_t byte = 'R';
    // A length of zero gives an unsupported file type, while a null image with a length is an
    // invalid value.
    EXPECT_EQ(alutCreateBufferFromFileImage(&byte, 0), 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_UNSUPPORTED_FILE_TYPE);
    EXPECT_EQ(alutCreateBufferFromFileImage(nullptr, 10), 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_INVALID_VALUE);
}

TEST_F(Alut, LoadedSamplesPlay)
{
    Wav wav;
    wav.rate = 48000;
    // 16384 is half of the 16-bit full scale 32768, so the samples are 0.5 and -0.5 before the
    // output's scaling.
    wav.data = {0x00, 0x40, 0x00, 0xC0};  // 16384, -16384
    std::vector<uint8_t> image = wav.Image();
    ALuint buffer = Load(image);
    // Clearing the image before playing checks that the buffer keeps its own samples.
    image.clear();
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    std::vector<float> out = audio.Render(2);
    // out[0] and out[2] are the first value of frames 0 and 1, since the output interleaves two
    // values per frame.
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.70710677f);
    EXPECT_FLOAT_EQ(out[2], -0.5f * 0.70710677f);
}

TEST_F(Alut, ErrorsOfALoaderThreadStayOnThatThread)
{
    std::vector<uint8_t> bad = Wav{.code = 2}.Image();
    std::vector<uint8_t> good = Wav().Image();
    ALenum loaderError = -1;
    ALuint loaderBuffer = 0;
    // The loader thread makes an error and then a successful load; the error must still be there
    // afterwards, so a success does not clear it.
    std::thread loader([&] {
        EXPECT_EQ(Load(bad), 0u);
        loaderBuffer = Load(good);
        loaderError = alutGetError();
    });
    // The main thread loads at the same time and must see none of the loader's error.
    EXPECT_NE(Load(good), 0u);
    loader.join();
    EXPECT_EQ(loaderError, ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE);
    EXPECT_NE(loaderBuffer, 0u);
    EXPECT_EQ(alutGetError(), ALUT_ERROR_NO_ERROR) << "the main thread made no error";
}

TEST(AlutErrorStrings, OneTextPerCode)
{
    EXPECT_STREQ(alutGetErrorString(ALUT_ERROR_NO_ERROR), "No ALUT error found");
    EXPECT_STREQ(alutGetErrorString(ALUT_ERROR_UNSUPPORTED_FILE_TYPE), "Unsupported file type");
    EXPECT_STREQ(alutGetErrorString(ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA), "The sound data was corrupt or truncated");
    EXPECT_STREQ(alutGetErrorString(0x999), "An impossible ALUT error condition was reported?");
    std::set<std::string> texts;
    // Walks every code from ALUT_ERROR_OUT_OF_MEMORY to ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA; the
    // count below holds only if those codes are contiguous and each text differs.
    for (ALenum e = ALUT_ERROR_OUT_OF_MEMORY; e <= ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA; ++e)
        texts.insert(alutGetErrorString(e));
    EXPECT_EQ(texts.size(), size_t(ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA - ALUT_ERROR_OUT_OF_MEMORY + 1));
}

}  // namespace
