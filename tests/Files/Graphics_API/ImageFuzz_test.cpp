// Damaged images never crash a reader: mutated copies of small valid files
// (PNG, JPEG, GIF, BMP, PVRTC data and the 32-bit bitmap stream forms) go
// through every decoder.  Run under AddressSanitizer (make test-asan) to
// catch every stray read or write.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_PVRTC.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_TextureSource.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"

using namespace ImageFixtures;

namespace {

// A copy of the bytes with a few of them changed, some cut away or some
// inserted.
Bytes Mutate(const Bytes& base, std::mt19937& random)
{
    // The edit kind is drawn once per call, so every edit in one copy is of the same kind:
    // overwrite a byte with a random value, flip one of its bits, insert a random byte before it,
    // or cut the copy off at that position.
    Bytes b = base;
    const int kind = int(random() % 4);
    // Between one and six edits; a cut at position 0 empties the copy and ends the loop early.
    const int count = 1 + int(random() % 6);
    // The emptiness check must come first, because `random() % b.size()` would divide by zero once
    // a cut has emptied the copy.
    for (int i = 0; i < count && !b.empty(); ++i) {
        const size_t at = random() % b.size();
        switch (kind) {
        case 0: b[at] = uint8_t(random()); break;
        case 1: b[at] ^= uint8_t(1u << (random() % 8)); break;
        case 2: b.insert(b.begin() + long(at), uint8_t(random())); break;
        // Each later cut lands below the current size, so a run of cuts keeps shortening the copy;
        // with at = 10 on a 40-byte file, 10 bytes are left.
        default: b.resize(at); break;
        }
    }
    return b;
}

// Each round mutates the next base in turn and hands the copy to `read`; the test passes when
// every call returns, and AddressSanitizer reports any stray access. `bases` must not be empty, or
// the modulo divides by zero.
void Fuzz(const char* what, const std::vector<Bytes>& bases, int rounds, const std::function<void(const Bytes&)>& read)
{
    // A fixed seed gives the same mutations in every run, so a crash found once can be replayed.
    std::mt19937 random(20240611);
    for (int round = 0; round < rounds; ++round) {
        // The bases are used in turn: with three bases, round 4 mutates base 1.
        const Bytes& base = bases[size_t(round) % bases.size()];
        Bytes bytes = Mutate(base, random);
        read(bytes);
    }
    // Reaching this point is the whole check; `what` only names the format in the output.
    SUCCEED() << what;
}

// Fills width x height x channels bytes with `i * 7` cut to 8 bits, giving varied rather than
// constant data; for example, byte 37 is 259, which wraps to 3.
Bytes Ramp(int width, int height, int channels)
{
    Bytes b;
    for (int i = 0; i < width * height * channels; ++i) b.push_back(uint8_t(i * 7));
    return b;
}

class ImageFuzz : public ::testing::Test {
protected:
    // The PNG decoder's output is released through DecodePNG_Free, so it is called both before and
    // after each test, keeping one test's result from reaching the next.
    void SetUp() override { DecodePNG_Free(); }
    void TearDown() override { DecodePNG_Free(); }
    RunnerTest::ConsoleCapture quiet{false};
};

TEST_F(ImageFuzz, PNGNeverCrashes)
{
    // PNG colour type 3 is indexed colour: 4-bit indices into a 16-entry palette of 3-byte colours
    // (48 bytes), with a transparency table for the first three entries.
    PNGSpec palette;
    palette.width = 5, palette.height = 3, palette.colourType = 3, palette.bitDepth = 4;
    palette.palette = Ramp(16, 1, 3);
    palette.alphas = {0, 128, 255};
    palette.samples = Ramp(3, 3, 1);
    PNGSpec interlaced;
    // A 9 x 7 interlaced image has odd sizes, so the interlace passes cover unequal numbers of
    // pixels.
    interlaced.width = 9, interlaced.height = 7, interlaced.interlaced = true, interlaced.samples = Ramp(9, 7, 4);
    PNGSpec wide;
    // Colour type 2 at 16 bits is truecolour with two bytes per channel: 3 x 2 pixels of 6 bytes
    // each.
    wide.width = 3, wide.height = 2, wide.colourType = 2, wide.bitDepth = 16, wide.samples = Ramp(3, 2, 6);
    const std::vector<Bytes> bases = {MakePNG(palette), MakePNG(interlaced), MakePNG(wide)};
    int decoded = 0;
    Fuzz("PNG", bases, 1500, [&](const Bytes& bytes) {
        int w = 0, h = 0;
        // DecodePNG returns 4-byte pixels. Because the result is released with DecodePNG_Free and
        // not MEM_FREE, it is never freed by the caller.
        uint8_t* pixels = DecodePNG(bytes.data(), bytes.size(), &w, &h, true);
        if (pixels) {
            ++decoded;
            // Reading the last byte of a w x h x 4 buffer through `volatile` keeps the read from
            // being dropped, so a buffer shorter than the size it reports shows up under
            // AddressSanitizer.
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        DecodePNG_Free();
        // The size reader gets the same damaged bytes as the full decoder.
        PNG_ReadSize(bytes.data(), bytes.size(), &w, &h, "getTextureInfo");
    });
    // This makes sure the decode path past the header checks is reached, and that not every
    // mutation is turned away early.
    EXPECT_GT(decoded, 0);  // some mutations leave a readable image
}

TEST_F(ImageFuzz, JPEGAndGIFNeverCrash)
{
    // Both a colour and a one-component JPEG are used; the 9 x 5 one does not fill whole 8 x 8
    // blocks.
    const std::vector<Bytes> jpegs = {MakeJPEG(16, 16, 3, Ramp(16, 16, 3)), MakeJPEG(9, 5, 1, Ramp(9, 5, 1))};
    Fuzz("JPEG", jpegs, 1500, [](const Bytes& bytes) {
        int w = 0, h = 0;
        uint8_t* pixels = DecodeJPEG(bytes.data(), bytes.size(), &w, &h);
        if (pixels) {
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        MEM_FREE(pixels);
    });

    GIFSpec plain;
    // The frame covers the whole 6 x 5 screen; it uses a 4-colour global table, every index is 2,
    // and index 1 is transparent.
    plain.screenWidth = plain.width = 6, plain.screenHeight = plain.height = 5;
    plain.globalTable = Ramp(4, 1, 3), plain.indices = Bytes(30, 2), plain.transparent = 1;
    GIFSpec framed;
    // A 4 x 4 interlaced frame at (2, 3) on an 8 x 8 screen with only a local table; it reaches
    // column 5 and row 6, so it stays inside the screen.
    framed.screenWidth = framed.screenHeight = 8, framed.left = 2, framed.top = 3, framed.width = 4, framed.height = 4;
    framed.localTable = Ramp(8, 1, 3), framed.indices = Ramp(4, 4, 1), framed.interlaced = true;
    // Keeps every index inside the 8-entry local table: Ramp gives 0, 7, 14, 21, which become 0,
    // 7, 6, 5.
    for (uint8_t& i : framed.indices) i %= 8;
    const std::vector<Bytes> gifs = {MakeGIF(plain), MakeGIF(framed)};
    Fuzz("GIF", gifs, 1500, [](const Bytes& bytes) {
        int w = 0, h = 0;
        uint8_t* pixels = DecodeGIF(bytes.data(), bytes.size(), &w, &h);
        if (pixels) {
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        MEM_FREE(pixels);
    });
}

TEST_F(ImageFuzz, BMPAndBitmapStreamsNeverCrash)
{
    // A 3 x 2 8-bit BMP with a 4-entry palette and a 2 x 2 24-bit one.
    auto bmp = [](int width, int height, int bits, const Bytes& palette, const Bytes& rows) {
        // A 14-byte file header plus a 40-byte info header, set up field by field: the pixel-data
        // offset at 10, the info size at 14, width at 18, height at 22, planes at 26 and bits per
        // pixel at 28.
        Bytes b(54, 0);
        b[0] = 'B', b[1] = 'M';
        // The pixel data follows the palette: a 4-entry palette of 4 bytes gives 54 + 16 = 70.
        uint32_t offset = uint32_t(54 + palette.size());
        memcpy(&b[10], &offset, 4);
        uint32_t info = 40;
        memcpy(&b[14], &info, 4);
        memcpy(&b[18], &width, 4);
        memcpy(&b[22], &height, 4);
        b[26] = 1;
        b[28] = uint8_t(bits);
        b.insert(b.end(), palette.begin(), palette.end());
        b.insert(b.end(), rows.begin(), rows.end());
        return b;
    };
    // BMP rows are padded to 4 bytes. Three 8-bit pixels fill 4 bytes per row, and two 24-bit
    // pixels (6 bytes) fill 8, which is why Ramp(4, 2, 1) and Ramp(8, 2, 1) are used.
    const std::vector<Bytes> bmps = {bmp(3, 2, 8, Ramp(4, 1, 4), Ramp(4, 2, 1)), bmp(2, 2, 24, {}, Ramp(8, 2, 1))};
    Fuzz("BMP", bmps, 2000, [](const Bytes& bytes) {
        CStream stream(int32_t(bytes.size()));
        stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
        // The stream is rewound after writing, so the loader reads from the first byte.
        stream.SetPosition(0);
        TBitmap bitmap;
        bitmap.LoadFromStream(&stream);
        // What was read must hold up to the 32-bit conversion.
        CBitmap32 converted(&bitmap, true, true);
        (void)converted;
    });

    // Both stream forms, each followed by another value.
    std::vector<Bytes> streams;
    {
        // The first base is written by hand: four integers, 24 pixel bytes, then a trailing 5.
        CStream s(0);
        s.WriteInteger(800), s.WriteInteger(3), s.WriteInteger(2), s.WriteInteger(24);
        Bytes px = Ramp(6, 1, 4);
        s.WriteBuffer(px.data(), int32_t(px.size()));
        s.WriteInteger(5);
        // Copies only the bytes written, up to the current position.
        streams.emplace_back(s.GetMemory(), s.GetMemory() + s.GetPosition());
    }
    {
        // The second base comes from CBitmap32's own writer, followed by the same trailing
        // integer.
        CBitmap32 b(4, 3, 0x00FF00, 0xFF0000, 2);
        CStream s(0);
        b.WriteToStream(&s);
        s.WriteInteger(5);
        streams.emplace_back(s.GetMemory(), s.GetMemory() + s.GetPosition());
    }
    Fuzz("bitmap streams", streams, 2000, [](const Bytes& bytes) {
        CStream stream(int32_t(bytes.size()));
        stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
        stream.SetPosition(0);
        // Only a bitmap that reports itself valid and has pixels is stretched and has its
        // background removed, so the sizes that were read get used; the width + 1 makes the
        // stretch resample.
        CBitmap32 b(&stream);
        if (b.IsValid() && b.GetPixels()) {
            b.Stretch(b.GetWidth() + 1, 2);
            b.RemoveBackground();
        }
        // Reading the trailing integer after a damaged bitmap checks that the stream can still be
        // read wherever the bitmap left it.
        stream.ReadInteger();
    });
}

TEST_F(ImageFuzz, PVRTCNeverReadsPastItsData)
{
    // These bases are plain ramp data and not files; the width, height and bit mode are drawn
    // separately for each round.
    const std::vector<Bytes> bases = {Ramp(32, 1, 1), Ramp(64, 1, 1)};
    // A second generator with its own seed, so the size choices can be reproduced and do not
    // change the mutation sequence.
    std::mt19937 sizes(7);
    Fuzz("PVRTC", bases, 600, [&](const Bytes& bytes) {
        const bool twoBpp = sizes() % 2;
        // Width and height are each a power of two from 1 to 32, so the data passed in is often
        // shorter than those sizes need, and the decompressor has to keep to `bytes.size()`.
        const int width = 1 << (sizes() % 6), height = 1 << (sizes() % 6);
        Bytes out(size_t(width) * size_t(height) * 4);
        DecompressPVRTC(bytes.data(), bytes.size(), twoBpp, width, height, out.data());
    });
}

TEST_F(ImageFuzz, RawAndPVRSourcesNeverCrash)
{
    // Builds a 4-byte magic followed by 32-bit words at offsets 4, 8, 12 and so on (`(at += 4) -
    // 4` writes at the old offset and moves on); the rest is filled with 0x5A.
    auto header = [](const char* magic, std::initializer_list<uint32_t> words, size_t size) {
        Bytes b(size, 0x5A);
        memcpy(b.data(), magic, 4);
        size_t at = 4;
        for (uint32_t w : words) memcpy(b.data() + (at += 4) - 4, &w, 4);
        return b;
    };
    // A 16-byte header plus 4 x 3 pixels of 4 bytes; the 16-bit base below has 5 x 2 pixels of 2
    // bytes.
    Bytes raw32 = header("RAW ", {4, 3, 0}, 16 + 4 * 3 * 4);
    Bytes raw16 = header("RAW ", {5, 2, 1}, 16 + 5 * 2 * 2);
    // A 52-byte header followed by 64 bytes of 0x33, with words at offsets 0, 4, 8 and 24 and the
    // tag at 44.
    Bytes pvr(52 + 64, 0x33);
    const uint32_t pvrWords[] = {52, 8, 16};
    memcpy(pvr.data(), pvrWords, sizeof pvrWords);
    const uint32_t bits = 4;
    memcpy(pvr.data() + 24, &bits, 4);
    memcpy(pvr.data() + 44, "PVR!", 4);
    // The PNG base reaches the PNG path of texture creation.
    const std::vector<Bytes> bases = {raw32, raw16, pvr, MakeRGBAPNG(3, 2, Ramp(3, 2, 4))};
    Fuzz("texture sources", bases, 2000, [](const Bytes& bytes) {
        TextureSource s = TextureSource_Parse(bytes.data(), bytes.size());
        // When the parser calls a source PVR, its pixel slice must be enough for the decompressor:
        // a false result here fails the test.
        if (s.kind == TextureSource::kPVR) {
            Bytes out(size_t(s.width) * size_t(s.height) * 4);
            EXPECT_TRUE(DecompressPVRTC(s.pixels, s.pixelBytes, s.twoBpp, s.width, s.height, out.data()));
        }
        GLTextureInfo info = {};
        GLTexture* t = CreateTextureFromFileData(bytes.data(), int(bytes.size()), &info, 6, true);
        bool mustFree = false;
        int w = 0, h = 0;
        // When `mustFree` is set, the decoded pixels belong to the PNG decoder and are released
        // through DecodePNG_Free.
        const uint8_t* pixels = DecodeTextureSource(t, &mustFree, &w, &h);
        // The size check comes first, because with w or h at 0, `w * h * 4 - 1` wraps around to
        // the largest size_t.
        if (pixels && w > 0 && h > 0) {
            volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
            (void)last;
        }
        if (mustFree) DecodePNG_Free();
        FreeTexture(t);
    });
}

}  // namespace
