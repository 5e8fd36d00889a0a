// Texture objects on an offscreen GL context: padded and exact sizes, the
// pixel store and its bounds, uploads from every kind of source, render
// targets across flushes, region updates, read-back and the render-target
// stack.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_TextureSource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "gl_test_support.h"
#include "support/ImageFixtures.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;
using GLTest::RGBA;

// Copies the four bytes of v as they lie in memory, so the layout follows the host's byte order;
// the caller must leave at least four bytes after at.
void Put32(Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// A "RAW " image of w x h pixels of one 32-bit RGBA word (type 0) or one
// 16-bit 4-4-4-4 value (type 1).
Bytes Raw(int w, int h, int type, uint32_t pixel)
{
    const size_t size = type == 1 ? 2 : 4;
    // A 16-byte header (tag, width, height, type, one 32-bit word each) followed by w * h pixels,
    // e.g. Raw(2, 2, 1, ...) is 16 + 4 * 2 = 24 bytes.
    Bytes b(16 + size_t(w) * size_t(h) * size);
    memcpy(b.data(), "RAW ", 4);
    Put32(b, 4, uint32_t(w));
    Put32(b, 8, uint32_t(h));
    Put32(b, 12, uint32_t(type));
    // Copies the first size bytes of pixel's in-memory form, which for type 1 are its low 16 bits
    // on a little-endian host.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) memcpy(b.data() + 16 + i * size, &pixel, size);
    return b;
}

// A PVR file of 8 x 8 at 4 bpp whose four blocks are opaque white.
Bytes WhitePVR()
{
    // A 52-byte header and 32 bytes of data: 8 x 8 at 4 bpp is a 2 x 2 grid of 8-byte blocks.
    Bytes b(52 + 32, 0);
    // The header length also tells where the block data starts; the header-check test raises it to
    // 4000 so it points past the 84 bytes.
    Put32(b, 0, 52);
    Put32(b, 4, 8);
    Put32(b, 8, 8);
    Put32(b, 24, 4);
    memcpy(b.data() + 44, "PVR!", 4);
    // Each block keeps a zero modulation word and gets colour A 0xFFFE (opaque white) with B
    // opaque black; zero modulation weighs B by nothing, so every texel decodes to A, white.
    for (int i = 0; i < 4; ++i) Put32(b, 52 + 8 * size_t(i) + 4, 0xFFFEu | 0x8000u << 16);
    return b;
}

// Every test needs a working 64 x 64 offscreen session; TearDown puts back the globals some tests
// change and shuts textures down so nothing leaks into the next test.
class TextureObjects : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    void TearDown() override
    {
        GR_TextureGlobalScale = 1;
        g_TexturesReleasingAll = false;
        GR_Texture_Shutdown();
    }
    // Captures console output, which lets the junk-file case look for the failure text.
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
};

TEST_F(TextureObjects, PaddedSizesAndExactRenderTargets)
{
    // A plain texture is padded to powers of two, 100 x 60 becoming 128 x 64, with a CPU pixel
    // store and no GL texture yet.
    GLTexture* plain = CreateTextureObject(100, 60, 0, 6);
    EXPECT_EQ(plain->Width(), 128);
    EXPECT_EQ(plain->Height(), 64);
    EXPECT_NE(plain->pixels, nullptr);
    EXPECT_EQ(plain->texture, -1);  // made on the first bind
    // The third argument 2 makes a render target: exact size, GL texture and framebuffer made at
    // once, and no CPU store.
    GLTexture* target = CreateTextureObject(100, 60, 2, 6);
    EXPECT_EQ(target->Width(), 100);
    EXPECT_EQ(target->Height(), 60);
    EXPECT_GT(target->texture, 0);
    EXPECT_GT(target->framebuffer, 0);
    EXPECT_EQ(target->pixels, nullptr);
    // A zero width yields an 8192 x 8192 texture here.
    GLTexture* empty = CreateTextureObject(0, 5, 0, 6);
    EXPECT_EQ(empty->Width(), 8192);
    EXPECT_EQ(empty->Height(), 8192);

    // g_Device is global, so the limit is saved and put back below; EXPECT failures do not return
    // early, so the restore always runs.
    const int max = g_Device.maxTextureSize;
    g_Device.maxTextureSize = 4096;
    // The width is clamped to the 4096 limit while the height 10 is still padded to 16.
    GLTexture* wide = CreateTextureObject(5000, 10, 0, 6);
    EXPECT_EQ(wide->Width(), 4096);
    EXPECT_EQ(wide->Height(), 16);
    // The image itself does not fit: refused, nothing copied.
    std::vector<uint32_t> pixels(5000 * 10, 0xFF0000FFu);
    EXPECT_FALSE(SetTexturePixels(wide, 0, 5000, 10, pixels.data()));
    EXPECT_EQ(CreateTextureFromPixels(pixels.data(), 5000, 10, nullptr), nullptr);
    g_Device.maxTextureSize = max;
    for (GLTexture* t : {plain, target, empty, wide}) FreeTexture(t);
}

TEST_F(TextureObjects, PixelsGoTopLeftInAZeroFilledStore)
{
    std::vector<uint32_t> image(100 * 60, 0xFF123456u);
    GLTextureInfo info = {};
    GLTexture* t = CreateTextureFromPixels(image.data(), 100, 60, &info);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.width, 128);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(t->pixels[0], 0xFF123456u);
    // Row 59, column 99 is the image's last pixel (59 * 128 + 99); column 100 of that row and row
    // 60 onward are padding and must stay zero.
    EXPECT_EQ(t->pixels[59 * 128 + 99], 0xFF123456u);
    EXPECT_EQ(t->pixels[59 * 128 + 100], 0u);
    EXPECT_EQ(t->pixels[60 * 128], 0u);
    EXPECT_EQ(t->pixels[63 * 128 + 127], 0u);
    std::vector<uint32_t> tall(10 * 65, 1);
    // 65 rows exceed the 64-row store, so the copy is refused and the store is left as it was.
    EXPECT_FALSE(SetTexturePixels(t, 0, 10, 65, tall.data()));
    EXPECT_EQ(t->pixels[0], 0xFF123456u);
    // A zero width copies nothing and still reports success.
    EXPECT_TRUE(SetTexturePixels(t, 0, 0, 5, tall.data()));  // nothing to copy
    FreeTexture(t);
}

TEST_F(TextureObjects, EverySourceUploadsOnFirstBind)
{
    // Four pixels of bytes 0, 0, 255, 255, which read as RGBA are opaque blue.
    const Bytes png = ImageFixtures::MakeRGBAPNG(2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});
    const Bytes raw = Raw(2, 2, 0, RGBA(255, 0, 0));
    const Bytes raw16 = Raw(2, 2, 1, 0x0F0F);  // R 0, G 15, B 0, A 15
    const Bytes pvr = WhitePVR();
    struct Case {
        const char* what;
        const Bytes& bytes;
        int format, width;
        uint32_t colour;
    } cases[] = {
        {"PNG", png, 6, 2, RGBA(0, 0, 255)},
        {"RAW", raw, 6, 2, RGBA(255, 0, 0)},
        {"RAW 4-4-4-4", raw16, 11, 2, RGBA(0, 255, 0)},
        {"PVR", pvr, 6, 8, RGBA(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLTextureInfo info = {};
        // Loading only records the source: the GL texture stays -1 until the quad's bind uploads
        // it, after which the centre pixel (8, 8) of the 16 x 16 quad shows the decoded colour.
        GLTexture* t = CreateTextureFromFileData(c.bytes.data(), int(c.bytes.size()), &info, 6, false);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(t->texture, -1);
        ASSERT_TRUE(GLTest::Quad(t, 0, 0, 16, 16, 0xFFFFFFFF));
        EXPECT_EQ(session.Pixel(8, 8), c.colour);
        EXPECT_GT(t->texture, 0);
        FreeTexture(t);
    }
    // Not an image: no GL texture, and each bind tries again.
    const Bytes junk(64, 7);
    // Cleared so the search for the failure text only sees output from this load.
    quiet.Clear();
    GLTexture* t = CreateTextureFromFileData(junk.data(), int(junk.size()), nullptr, 6, false);
    ASSERT_TRUE(GLTest::Quad(t, 0, 0, 16, 16, 0xFFFFFFFF));
    // Flushing runs the queued draw, so the upload attempt has happened before the texture id is
    // checked.
    GR_Batch_Flush();
    EXPECT_EQ(t->texture, -1);
    EXPECT_NE(quiet.Text().find("FAILED\n"), std::string::npos);
    FreeTexture(t);
}

TEST_F(TextureObjects, SourceHeadersAreCheckedAgainstTheirBytes)
{
    // 16 header bytes plus 4 * 4 * 4 pixel bytes, 80 in all.
    const Bytes raw = Raw(4, 4, 0, 1);
    const Bytes pvr = WhitePVR();
    Bytes bigRaw = raw;
    // A width of 9000 claims far more pixel bytes than the 80 present, so the parse must refuse
    // it.
    Put32(bigRaw, 4, 9000);
    Bytes farHeader = pvr;
    Put32(farHeader, 0, 4000);
    struct Case {
        const char* what;
        Bytes bytes;
        TextureSource::Kind kind;
    } cases[] = {
        {"RAW", raw, TextureSource::kRaw},
        {"RAW one byte short", Bytes(raw.begin(), raw.end() - 1), TextureSource::kUnknown},
        {"RAW header only", Bytes(raw.begin(), raw.begin() + 12), TextureSource::kUnknown},
        {"RAW too wide", bigRaw, TextureSource::kUnknown},
        {"PVR", pvr, TextureSource::kPVR},
        {"PVR data short", Bytes(pvr.begin(), pvr.end() - 8), TextureSource::kUnknown},
        {"PVR header past the data", farHeader, TextureSource::kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextureSource_Parse(c.bytes.data(), c.bytes.size()).kind, c.kind);
    }
    // The parsed pixels point into the caller's buffer just past the 16-byte header rather than
    // into a copy.
    EXPECT_EQ(TextureSource_Parse(raw.data(), raw.size()).pixels, raw.data() + 16);
}

TEST_F(TextureObjects, RenderTargetsSurviveFlushesUntilEverythingIsReleased)
{
    GLTexture* target = CreateTextureObject(8, 8, 2, 6);
    ASSERT_GT(target->framebuffer, 0);
    // Fill the target with red through its own framebuffer; the scissor box covers all 8 x 8 so
    // the clear reaches every texel even if scissoring is on.
    BindFramebufferTraced(target->framebuffer);
    glClearColor(1, 0, 0, 1);
    glScissor(0, 0, 8, 8);
    glClear(GL_COLOR_BUFFER_BIT);
    BindFramebufferTraced(0);

    // An ordinary flush keeps a render target's framebuffer and its contents, which the red
    // read-back confirms.
    FlushTexture(target);
    EXPECT_GT(target->framebuffer, 0);
    uint8_t* pixel = GR_Surface_ReadPixels(target, 0, 0, 1, 1);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(Bytes(pixel, pixel + 4), Bytes({255, 0, 0, 255}));
    // The read-back buffer belongs to the caller and is freed with the matching allocator.
    MEM_FREE(pixel);

    // Only with the releasing-all flag does a flush drop the target's texture and framebuffer; the
    // flag is cleared at once so later calls behave normally.
    g_TexturesReleasingAll = true;
    FlushTexture(target);
    g_TexturesReleasingAll = false;
    EXPECT_EQ(target->texture, -1);
    EXPECT_EQ(target->framebuffer, -1);
    pixel = GR_Surface_ReadPixels(target, 0, 0, 1, 1);  // rebuilt, cleared
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(Bytes(pixel, pixel + 4), Bytes({0, 0, 0, 0}));
    MEM_FREE(pixel);
    FreeTexture(target);
}

TEST_F(TextureObjects, RegionUpdatesAndReadBack)
{
    std::vector<uint32_t> image(4 * 4, RGBA(0, 0, 255));
    GLTexture* t = CreateTextureFromPixels(image.data(), 4, 4, nullptr);
    EXPECT_TRUE(UpdateTextureRegion(t, 0, 0, 1, 1));  // no GL texture yet: nothing to do
    // Binding on stage 0 creates the GL texture from the store.
    SetTexture(0, t);
    ASSERT_GT(t->texture, 0);
    // Only the CPU copy changes; the GPU keeps blue until a region covering x = 1 is uploaded.
    t->pixels[1] = RGBA(0, 255, 0);
    EXPECT_TRUE(UpdateTextureRegion(t, -5, 0, 3, 1));  // wholly left of x = 0
    uint8_t* before = GR_Texture_ReadPixels(t, 1, 0, 1, 1);
    ASSERT_NE(before, nullptr);
    // Byte 2 of an RGBA read-back is blue.
    EXPECT_EQ(before[2], 255);  // still blue on the GPU
    MEM_FREE(before);
    EXPECT_TRUE(UpdateTextureRegion(t, 1, 0, 1, 1));
    uint8_t* after = GR_Texture_ReadPixels(t, 1, 0, 1, 1);
    ASSERT_NE(after, nullptr);
    // Byte 1 is green, so the region upload reached the GPU.
    EXPECT_EQ(after[1], 255);
    MEM_FREE(after);
    EXPECT_FALSE(UpdateTextureRegion(nullptr, 0, 0, 1, 1));
    FreeTexture(t);

    // With a global scale the read decodes the full-size source instead.
    Bytes rgba;
    // The red channel of pixel i is i, so pixel (3, 3) of the 4 x 4 image has red 3 * 4 + 3 = 15.
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {uint8_t(i), 0, 0, 255});
    const Bytes png = ImageFixtures::MakeRGBAPNG(4, 4, rgba);
    GLTexture* page = CreateTextureFromFileData(png.data(), int(png.size()), nullptr, 6, true);
    GR_TextureGlobalScale = 2;
    SetTexture(0, page);
    // At scale 2 the read is answered from the 4 x 4 source: (3, 3) gives red 15, and (4, 3) lies
    // outside the source and comes back zero, alpha 0 included.
    uint8_t* read = GR_Texture_ReadPixels(page, 3, 3, 2, 1);  // one pixel inside, one outside
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read[0], 15);
    EXPECT_EQ(read[4 + 3], 0);
    MEM_FREE(read);
    FreeTexture(page);
}

TEST_F(TextureObjects, RenderTargetStackHoldsNinetyNinePushes)
{
    ASSERT_EQ(GR_RenderTarget_Depth(), 0);
    // The stack takes 99 pushes; the 100th and a frame push on the full stack are refused.
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(PushRenderTarget()) << i;
    EXPECT_FALSE(PushRenderTarget());
    EXPECT_FALSE(PushRenderTargetFrame());
    EXPECT_EQ(GR_RenderTarget_Depth(), 99);
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(PopRenderTarget()) << i;
    EXPECT_FALSE(PopRenderTarget());
    PopRenderTargetFrame();  // never below the bottom
    EXPECT_EQ(GR_RenderTarget_Depth(), 0);

    GLTexture* target = CreateTextureObject(8, 8, 2, 6);
    // Attachment index 4 and -1 are refused, as is a null texture.
    EXPECT_FALSE(SetRenderTargetTexture(4, target));
    EXPECT_FALSE(SetRenderTargetTexture(-1, target));
    EXPECT_FALSE(SetRenderTargetTexture(0, nullptr));
    GLint attachments = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // A driver with fewer than four colour attachments also refuses every index from its count up.
    if (attachments < 4) {
        EXPECT_FALSE(SetRenderTargetTexture(int(attachments), target));
    }
    ASSERT_TRUE(PushRenderTarget());
    ASSERT_TRUE(SetRenderTargetTexture(0, target));
    // Rendering into a texture sets the sign to -1 and binds the target's framebuffer; popping the
    // level brings back sign 1 and framebuffer 0.
    EXPECT_EQ(g_RenderTargetSign, -1);
    EXPECT_EQ(g_CurrentFramebuffer, target->framebuffer);
    ASSERT_TRUE(PopRenderTarget());
    EXPECT_EQ(g_RenderTargetSign, 1);
    EXPECT_EQ(g_CurrentFramebuffer, 0);
    FreeTexture(target);
}

}  // namespace
