// Vector sprites: the data block read into the dictionary, the timeline and
// the masks (from a ".qks" file and from an SPRT record), damaged blocks,
// gradient and bitmap textures, and frames drawn on Mesa: solid, gradient
// and bitmap fills, colour transforms, clip layers through the stencil and
// the antialiasing fringe.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"
#include "sprite_test_support.h"
#include "support/ImageFixtures.h"
#include "support/RendererSession.h"
#include "vector_test_support.h"

namespace {

using namespace SpriteTest;
using namespace VectorTest;

// A block of one 10 x 10 pixel red square at (2, 3), placed once, in frames
// of the given count; timeline bounds (1, 21) x (2, 32) pixels.
Block OneSquare(int frames = 1)
{
    // Pixel sizes become units at 20 a pixel in these blocks. The bounds 20, 420, 40, 640 are x
    // 1..21 and y 2..32 in pixels.
    Block b;
    b.items.push_back(SolidRectangle(7, 2, 3, 10, 10, RGBA(255, 0, 0)));
    b.bounds[0] = 20, b.bounds[1] = 420, b.bounds[2] = 40, b.bounds[3] = 640;
    for (int f = 0; f < frames; ++f) {
        VectorTest::Frame fr;
        // Frame f's bounds are x 2..12 and y (3 + f)..13 in pixels. Frame 2 therefore starts at y
        // (60 + 40) / 20 = 5.
        fr.bounds[0] = 40, fr.bounds[1] = 240, fr.bounds[2] = 60 + 20 * f, fr.bounds[3] = 260;
        fr.placements.push_back(Place(0, 1));
        b.frames.push_back(fr);
    }
    return b;
}

const SWF_ShapeItem* Shape(const CSprite& s, int index)
{
    // Returns the dictionary entry as a shape only when the index is below the count and the
    // entry's kind is a shape; otherwise it returns null.
    return index < s.m_dictionaryCount && s.m_ppDictionary[index]->kind == SWF_ITEM_SHAPE
               ? static_cast<const SWF_ShapeItem*>(s.m_ppDictionary[index])
               : nullptr;
}

class VectorSprites : public SpriteTable {};

// Channels within `tolerance` of each other: solid fills multiply the draw
// colour by the fill colour in 8 bits (255 x 255 >> 8 is 254), and blending
// on a cleared target scales by that alpha once more.
testing::AssertionResult Near(uint32_t pixel, uint32_t want, int tolerance = 3)
{
    // Compares the four 8-bit channels of the two pixels one at a time.
    for (int c = 0; c < 4; ++c) {
        const int a = int(pixel >> (8 * c) & 0xFF), b = int(want >> (8 * c) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return testing::AssertionFailure() << std::hex << "0x" << pixel << " is not near 0x" << want;
    }
    return testing::AssertionSuccess();
}

TEST_F(VectorSprites, AFileWithoutMasksIsNotPreciseAndSizedByTheTimelineMaxima)
{
    RunnerTest::TempArea area;
    RunnerTest::GameInArea game(area);
    area.Write("bundle/ship.qks", OneSquare(3).Write());
    const int32_t index = Sprite_Add("ship.qks", 1, true, false, false, false, 4, 5);
    ASSERT_GE(index, 0) << console.Text();
    const CSprite* s = Sprite_Get(index);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_FALSE(s->m_precise);
    // The size is the timeline bounds' maximum, 420 / 20 = 21 and 640 / 20 = 32, not the span 21 -
    // 1.
    EXPECT_EQ(s->m_width, 21) << "max x, not max - min";
    EXPECT_EQ(s->m_height, 32);
    EXPECT_EQ(s->m_numFrames, 3);
    EXPECT_TRUE(s->m_transparent);
    EXPECT_TRUE(s->m_preload);
    EXPECT_EQ(s->m_bboxMode, 0);
    EXPECT_EQ(s->m_bbox.left, 1);
    EXPECT_EQ(s->m_bbox.top, 2);
    EXPECT_EQ(s->m_bbox.right, 21);
    EXPECT_EQ(s->m_bbox.bottom, 32);
    EXPECT_EQ(s->m_xorigin, 4);
    EXPECT_EQ(s->m_yorigin, 5);
    // The farthest corner from (4, 5) is (21, 32): sqrt(17^2 + 27^2) = 31.9.
    EXPECT_EQ(s->m_radius, 31);
    EXPECT_EQ(s->m_masks.count, 0);

    const tagQKRECT f2 = s->GetFrameBounds(2);
    // Frame 2's bounds come from its own record, not from the timeline's.
    EXPECT_EQ(f2.left, 2);
    EXPECT_EQ(f2.right, 12);
    EXPECT_EQ(f2.top, 5);
    EXPECT_EQ(f2.bottom, 13);

    const SWF_ShapeItem* shape = Shape(*s, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->id, 7);
    ASSERT_EQ(shape->groupCount, 1);
    const SWF_Mesh& mesh = shape->groups[0].meshes[0];
    // The square is one quad, so 4 vertices, 2 triangles and 4 edges. The sixth triangle index
    // closes the second triangle back at vertex 0.
    EXPECT_EQ(mesh.vertexCount, 4);
    EXPECT_EQ(mesh.fillTriangleCount, 2);
    EXPECT_EQ(mesh.fillEdgeCount, 4);
    EXPECT_EQ(mesh.fillEdgeVectorCount, 4);
    EXPECT_EQ(mesh.fillTriangles[5], 0);
    // The right edge at x (2 + 10) × 20 = 240 units.
    EXPECT_EQ(mesh.vertices[2], 240.0f);
    const SWF_Placement& p = s->m_pTimeline->frames[0].placements[0];
    // Each placement's matrix is 4 x 4; with no transform its diagonal entries 0, 10 and 15 are 1.
    EXPECT_EQ(p.matrix[0], 1.0f);
    EXPECT_EQ(p.matrix[10], 1.0f);
    EXPECT_EQ(p.matrix[15], 1.0f);
}

TEST_F(VectorSprites, MasksMakeTheSpritePreciseAndExpandTheirRuns)
{
    Block b = OneSquare();
    // A 4 x 2 mask expands to 8 bytes, and runs that go past the last byte are cut.
    b.width = 4, b.height = 2;
    // Runs: 3 solid, 2 empty, then 5 solid of which only 3 fit.
    b.masks.push_back({0x82, 0x01, 0x84});
    b.masks.push_back({});
    const Bytes data = b.Write();
    CSprite s;
    // Any stored mask makes the sprite precise, and the masks are expanded while the data is read.
    ASSERT_TRUE(s.ReadVectorData(data.data(), data.size(), 0, 0));
    EXPECT_TRUE(s.m_precise);
    EXPECT_EQ(s.m_width, 4);
    EXPECT_EQ(s.m_height, 2);
    ASSERT_EQ(s.m_masks.count, 2);
    EXPECT_TRUE(s.m_masksBuilt);
    EXPECT_EQ(std::vector<uint8_t>(s.m_masks.items[0].data, s.m_masks.items[0].data + 8),
              (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 1, 1}));
    // An empty run list expands to a mask with no solid pixel.
    EXPECT_EQ(std::vector<uint8_t>(s.m_masks.items[1].data, s.m_masks.items[1].data + 8), std::vector<uint8_t>(8, 0));
}

TEST_F(VectorSprites, AGameDataRecordKeepsItsBoxUnlessPrecise)
{
    for (bool withMasks : {false, true}) {
        SCOPED_TRACE(withMasks ? "with masks" : "without masks");
        Block b = OneSquare(2);
        if (withMasks) {
            b.width = 2, b.height = 2;
            b.masks.push_back({0x83});
        }
        gdw::Game g;
        g.header.layerMode = 2;
        gdw::Sprite s;
        s.name = "spr_vec";
        s.width = 50, s.height = 60;
        s.xorigin = 9, s.yorigin = 8;
        s.bboxLeft = 3, s.bboxTop = 4, s.bboxRight = 40, s.bboxBottom = 50;
        s.bboxMode = 2;
        s.precise = false;
        s.layout = gdw::Sprite::Layout::Extended;
        s.kind = 1;
        s.frames.clear();
        // The block goes into the record's kind data.
        s.kindData = b.Write();  // after the word the writer puts first
        g.AddSprite(s);
        g_LayerMode = true;
        ASSERT_TRUE(Load(g)) << console.Text();
        const CSprite* sp = Sprite_Get(0);
        EXPECT_EQ(sp->m_kind, SPRITE_KIND_VECTOR);
        EXPECT_EQ(sp->m_numFrames, 2);
        // A game-data sprite keeps its precise flag; not precise, it keeps
        // its box and origin and expands no masks.
        EXPECT_FALSE(sp->m_precise);
        EXPECT_EQ(sp->m_masks.count, 0);
        EXPECT_EQ(sp->m_bboxMode, 2);
        EXPECT_EQ(sp->m_bbox.left, 3);
        EXPECT_EQ(sp->m_bbox.bottom, 50);
        EXPECT_EQ(sp->m_xorigin, 9);
        // With masks the sprite takes their width of 2; without them it takes the timeline's
        // maximum x of 21.
        EXPECT_EQ(sp->m_width, withMasks ? 2 : 21) << "the masks' size, else the timeline's max x";
    }
}

TEST_F(VectorSprites, APreciseRecordTakesTheTimelineBoxAndItsOrigin)
{
    gdw::Game g;
    g.header.layerMode = 2;
    gdw::Sprite s;
    s.name = "spr_vec";
    s.xorigin = 9, s.yorigin = 8;
    s.bboxLeft = 3, s.bboxTop = 4, s.bboxRight = 40, s.bboxBottom = 50;
    s.precise = true;
    s.layout = gdw::Sprite::Layout::Extended;
    s.kind = 1;
    s.frames.clear();
    s.kindData = OneSquare().Write();
    g.AddSprite(s);
    g_LayerMode = true;
    ASSERT_TRUE(Load(g)) << console.Text();
    const CSprite* sp = Sprite_Get(0);
    // A precise record takes the timeline's box, x from 1 and bottom 32, but keeps its own origin
    // of 9.
    EXPECT_EQ(sp->m_bbox.left, 1);
    EXPECT_EQ(sp->m_bbox.bottom, 32);
    EXPECT_EQ(sp->m_xorigin, 9);
}

TEST_F(VectorSprites, DamagedBlocksAreRefusedWhole)
{
    Block b = OneSquare(2);
    // Adds a 1 x 1 raw bitmap and a mask so that the cuts below also end inside those parts of the
    // block.
    b.items.push_back(Item{});
    b.items.back().kind = 2, b.items.back().id = 3, b.items.back().format = 6, b.items.back().width = 1,
    b.items.back().height = 1;
    b.items.back().data1 = {1, 2, 3, 4};
    b.width = 2, b.height = 2;
    b.masks.push_back({0x83});
    const Bytes full = b.Write();
    {
        CSprite s;
        ASSERT_TRUE(s.ReadVectorData(full.data(), full.size(), 0, 0));
    }
    // Every cut of the block ends before what it announces.
    for (size_t n = 0; n < full.size(); n += 3) {
        CSprite s;
        console.Clear();
        EXPECT_FALSE(s.ReadVectorData(full.data(), n, 0, 0)) << n;
        EXPECT_EQ(s.m_ppDictionary, nullptr);
        EXPECT_EQ(s.m_pTimeline, nullptr);
        EXPECT_NE(console.Text().find("The vector sprite data is damaged"), std::string::npos) << n;
    }
    // A triangle naming a vertex the mesh does not have.
    Block bad = OneSquare();
    // The mesh has vertices 0..3, so index 4 is out of range.
    bad.items[0].groups[0].meshes[0].fillTriangles[4] = 4;
    Bytes data = bad.Write();
    CSprite s;
    EXPECT_FALSE(s.ReadVectorData(data.data(), data.size(), 0, 0));
    // Counts far beyond the data.
    bad = OneSquare();
    data = bad.Write();
    // The count is written little-endian as 0x7FFFFFFF.
    data[8] = 0xFF, data[9] = 0xFF, data[10] = 0xFF, data[11] = 0x7F;  // item count
    EXPECT_FALSE(s.ReadVectorData(data.data(), data.size(), 0, 0));
    // Null data of length 0 is refused as well.
    EXPECT_FALSE(s.ReadVectorData(nullptr, 0, 0, 0));
}

TEST_F(VectorSprites, DamagedVectorDataFailsTheGameDataLoad)
{
    gdw::Game g;
    g.header.layerMode = 2;
    gdw::Sprite s;
    s.name = "spr_vec";
    s.layout = gdw::Sprite::Layout::Extended;
    s.kind = 1;
    s.frames.clear();
    // No tables, version 6, more items than the file could hold.
    s.kindData = {0, 0, 0, 0x80, 6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    g.AddSprite(s);
    g_LayerMode = true;
    EXPECT_FALSE(Load(g));
    EXPECT_NE(console.Text().find("The vector sprite data is damaged"), std::string::npos);
}

TEST(VectorGradients, StopsBlendByRatio)
{
    // The second and third stops share ratio 110, so the boundary behaviour can be seen.
    SWF_GradientStop stops[3] = {{10, RGBA(0, 0, 0, 0)}, {110, RGBA(200, 100, 50, 250)}, {110, RGBA(1, 2, 3, 4)}};
    SWF_GradientFill fill{};
    fill.type = SWF_FILL_GRADIENT;
    fill.stops = stops;
    fill.stopCount = 3;
    struct {
        int32_t ratio;
        uint32_t colour;
    } cases[] = {
        {-5, RGBA(0, 0, 0, 0)},          // clamped to 0: below the first stop
        {10, RGBA(0, 0, 0, 0)},          // t = 0 on the first pair
        {60, RGBA(100, 50, 25, 125)},    // half way: t = 128
        {110, RGBA(200, 100, 50, 250)},  // the second stop itself (t = 256)
        {111, RGBA(1, 2, 3, 4)},         // past the last stop's ratio: the last colour
        {300, RGBA(1, 2, 3, 4)},         // clamped to 255: past every stop, the last colour
    };
    // Ratios are clamped to 0..255 before the search, so -5 acts as 0 and 300 as 255.
    for (auto& c : cases) EXPECT_EQ(VectorFill_GradientColour(&fill, c.ratio), c.colour) << c.ratio;
    // Two stops of one ratio: t = 0 gives the earlier colour.
    SWF_GradientStop same[2] = {{50, RGBA(9, 9, 9)}, {50, RGBA(7, 7, 7)}};
    fill.stops = same;
    fill.stopCount = 2;
    EXPECT_EQ(VectorFill_GradientColour(&fill, 50), RGBA(9, 9, 9));
    fill.stopCount = 0;
    // A fill with no stops gives 0.
    EXPECT_EQ(VectorFill_GradientColour(&fill, 50), 0u);
}

TEST(VectorGradients, TexturesOfLinearAndRadialGradients)
{
    SWF_GradientStop stops[2] = {{0, RGBA(255, 0, 0)}, {255, RGBA(0, 0, 255)}};
    SWF_GradientFill fill{};
    fill.type = SWF_FILL_GRADIENT;
    fill.stops = stops;
    fill.stopCount = 2;
    for (int kind : {0, 1}) {
        fill.gradientKind = kind;
        // Linear gradients become a 256 x 1 texture whose texel i is the colour at ratio i, so the
        // ends are the two stops.
        VectorFill_CreateGradientTexture(&fill);
        ASSERT_TRUE(GR_Texture_Exists(fill.textureId)) << kind;
        const GLTexture* t = GR_Texture_GetGLTexture(fill.textureId);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->pixels, nullptr);
        if (kind == 0) {
            EXPECT_EQ(t->Width(), 256);
            EXPECT_EQ(t->Height(), 1);
            EXPECT_EQ(t->pixels[0], RGBA(255, 0, 0));
            EXPECT_EQ(t->pixels[255], RGBA(0, 0, 255));
        } else {
            EXPECT_EQ(t->Width(), 64);
            // A radial texture is 64 wide with ratio 0 near the middle. At the corners the
            // distance maps past 255 and clamps to the last stop.
            EXPECT_EQ(t->pixels[31 * 64 + 31], RGBA(255, 0, 0)) << "ratio 0 at the centre";
            EXPECT_EQ(t->pixels[0], RGBA(0, 0, 255)) << "the corners pass 255";
            EXPECT_EQ(t->pixels[63 * 64 + 63], RGBA(0, 0, 255));
        }
        GR_Texture_Free(fill.textureId);
    }
    fill.textureId = -1;
    // Kind 2 is neither linear nor radial, so no texture is made and the id stays -1.
    fill.gradientKind = 2;
    VectorFill_CreateGradientTexture(&fill);
    EXPECT_EQ(fill.textureId, -1);
}

TEST(VectorBitmaps, EveryFormatDecodesIntoATexture)
{
    const ImageFixtures::Bytes rgba = {10, 20, 30, 255, 40, 50, 60, 128};
    const ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(2, 1, rgba);
    const ImageFixtures::Bytes jpeg = ImageFixtures::MakeJPEG(2, 1, 1, {255, 255});
    ImageFixtures::GIFSpec gifSpec;
    gifSpec.screenWidth = 2, gifSpec.width = 2;
    gifSpec.globalTable = {1, 2, 3, 4, 5, 6};
    gifSpec.indices = {1, 0};
    const ImageFixtures::Bytes gif = ImageFixtures::MakeGIF(gifSpec);
    // An alpha plane of two bytes, deflated.
    ImageFixtures::Bytes alpha(64);
    uLongf alphaLength = alpha.size();
    const uint8_t plane[2] = {0, 255};
    ASSERT_EQ(compress(alpha.data(), &alphaLength, plane, 2), Z_OK);
    alpha.resize(alphaLength);
    // Palette: 2 x 2 indexes, rows padded to 4.
    const ImageFixtures::Bytes indexes = {1, 0, 9, 9, 0, 2, 9, 9};
    const ImageFixtures::Bytes palette = {1, 1, 1, 255, 2, 2, 2, 255};
    const uint32_t words[2] = {RGBA(5, 6, 7, 8), RGBA(9, 10, 11, 12)};
    const ImageFixtures::Bytes raw(reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words) + 8);
    struct {
        uint32_t format;
        int32_t width, height;
        ImageFixtures::Bytes d1, d2, d3;
        int w, h;
        uint32_t first, last;  // pixels 0 and w x h - 1; 0: not checked
    } cases[] = {
        {1, 0, 0, jpeg, {}, {}, 2, 1, RGBA(255, 255, 255), 0},
        {2, 0, 0, jpeg, alpha, {}, 2, 1, RGBA(255, 255, 255, 0), RGBA(255, 255, 255, 255)},
        {3, 0, 0, png, {}, {}, 2, 1, RGBA(10, 20, 30), RGBA(40, 50, 60, 128)},
        {4, 0, 0, gif, {}, {}, 2, 1, RGBA(4, 5, 6), RGBA(1, 2, 3)},
        {5, 2, 2, indexes, {}, palette, 2, 2, RGBA(2, 2, 2), 0},  // index 2 is past the palette
        {8, 2, 2, indexes, {}, palette, 2, 2, RGBA(2, 2, 2), 0},
        {6, 2, 1, raw, {}, {}, 2, 1, words[0], words[1]},
        {9, 2, 1, raw, {}, {}, 2, 1, words[0], words[1]},
    };
    for (auto& c : cases) {
        SWF_BitmapItem item{};
        item.kind = SWF_ITEM_BITMAP;
        item.textureId = -1;
        // Empty parts are passed as null, not as a pointer to nothing.
        auto ptr = [](const ImageFixtures::Bytes& b) { return b.empty() ? nullptr : b.data(); };
        VectorFill_CreateBitmapTexture(&item, c.format, c.width, c.height, int32_t(c.d1.size()),
                                       int32_t(c.d2.size()), int32_t(c.d3.size()), ptr(c.d1), ptr(c.d2), ptr(c.d3),
                                       nullptr, 0);
        ASSERT_TRUE(GR_Texture_Exists(item.textureId)) << c.format;
        EXPECT_EQ(item.width, c.w) << c.format;
        EXPECT_EQ(item.height, c.h) << c.format;
        const GLTexture* t = GR_Texture_GetGLTexture(item.textureId);
        ASSERT_NE(t->pixels, nullptr);
        // Rows are found through the texture's own width, so the last pixel is at (h - 1) × stride
        // + w - 1.
        const int stride = t->Width();
        if (c.first) {
            EXPECT_EQ(t->pixels[0], c.first) << c.format;
        }
        if (c.last) {
            EXPECT_EQ(t->pixels[(c.h - 1) * stride + c.w - 1], c.last) << c.format;
        }
        if (c.format == 5) {
            // In the palette case, index 0 is (1, 1, 1) and index 2 is past the two-entry palette,
            // which leaves that pixel 0.
            EXPECT_EQ(t->pixels[1], RGBA(1, 1, 1)) << "index 0";
            EXPECT_EQ(t->pixels[stride + 1], 0u) << "index past the palette";
        }
        GR_Texture_Free(item.textureId);
    }
    // What does not decode leaves no texture.
    const ImageFixtures::Bytes shortRaw = {1, 2, 3};
    // Three bytes decode in none of these formats, and none of these failures leaves a texture.
    for (uint32_t format : {0u, 1u, 3u, 4u, 6u, 10u}) {
        SWF_BitmapItem item{};
        item.textureId = -1;
        VectorFill_CreateBitmapTexture(&item, format, 2, 1, 3, 0, 0, shortRaw.data(), nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(item.textureId, -1) << format;
    }
}

TEST(VectorBitmaps, SharedTablesJoinTheirImage)
{
    // A JPEG cut after its tables (the quantisation and Huffman tables, up to
    // the frame header) and the rest: format 0 joins them into one stream.
    const ImageFixtures::Bytes jpeg = ImageFixtures::MakeJPEG(4, 2, 3, ImageFixtures::Bytes(24, 0x80));
    // Walks the JPEG's marker segments from after the SOI. Each segment is skipped by 2 plus its
    // big-endian length until the SOF0 marker FF C0 is found.
    size_t sof = 2;
    while (sof + 4 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0))
        sof += 2 + (size_t(jpeg[sof + 2]) << 8 | jpeg[sof + 3]);
    ASSERT_LT(sof + 4, jpeg.size());
    // The tables are everything before SOF0, closed with an EOI. The image is a new SOI followed
    // by everything from SOF0 on.
    ImageFixtures::Bytes tables(jpeg.begin(), jpeg.begin() + long(sof));
    tables.push_back(0xFF), tables.push_back(0xD9);
    ImageFixtures::Bytes image = {0xFF, 0xD8};
    image.insert(image.end(), jpeg.begin() + long(sof), jpeg.end());
    SWF_BitmapItem item{};
    item.textureId = -1;
    // Format 0 joins the shared tables with the image before decoding, and the decoded 4 x 2 size
    // shows the join worked.
    VectorFill_CreateBitmapTexture(&item, 0, 0, 0, int32_t(image.size()), 0, 0, image.data(), nullptr, nullptr,
                                   tables.data(), int32_t(tables.size()));
    ASSERT_TRUE(GR_Texture_Exists(item.textureId));
    EXPECT_EQ(item.width, 4);
    EXPECT_EQ(item.height, 2);
    GR_Texture_Free(item.textureId);
}

TEST_F(VectorSprites, BitmapFillsFindTheirBitmapAmongEarlierItems)
{
    Block b;
    Item bitmap;
    bitmap.kind = 2, bitmap.id = 40, bitmap.format = 6, bitmap.width = 1, bitmap.height = 1;
    bitmap.data1 = {1, 2, 3, 4};
    b.items.push_back(bitmap);
    Item shape = SolidRectangle(1, 0, 0, 4, 4, 0);
    Fill fill;
    fill.type = 3;
    fill.bitmapId = 40;
    // fills[0] is the rectangle's own solid fill, so the fills added here become fills 1, 2 and 3.
    shape.groups[0].fills.push_back(fill);
    fill.bitmapId = 41;  // comes later: not found
    shape.groups[0].fills.push_back(fill);
    fill.type = 99;      // an unknown type: a null fill
    shape.groups[0].fills.push_back(fill);
    b.items.push_back(shape);
    b.items.push_back(bitmap);
    b.items.back().id = 41;
    b.items.push_back(Item{});
    b.items.back().kind = 5;
    const Bytes data = b.Write();
    CSprite s;
    ASSERT_TRUE(s.ReadVectorData(data.data(), data.size(), 0, 0));
    ASSERT_EQ(s.m_dictionaryCount, 4);
    const SWF_StyleGroup& g = Shape(s, 1)->groups[0];
    ASSERT_EQ(g.fillCount, 4);
    // Bitmap 40 comes before the shape and resolves to dictionary index 0. Bitmap 41 comes after
    // it and resolves to -1. Type 99 gives a null fill.
    EXPECT_EQ(static_cast<const SWF_BitmapFill*>(g.fills[1])->bitmapItem, 0);
    EXPECT_EQ(static_cast<const SWF_BitmapFill*>(g.fills[2])->bitmapItem, -1);
    EXPECT_EQ(g.fills[3], nullptr);
    // An item of kind 5 is kept in the dictionary with its kind as read.
    EXPECT_EQ(s.m_ppDictionary[3]->kind, 5);
    const auto* item = static_cast<const SWF_BitmapItem*>(s.m_ppDictionary[0]);
    const int texture = item->textureId;
    EXPECT_TRUE(GR_Texture_Exists(texture));
    // FreeVectorData frees the textures of the bitmap items as well.
    s.FreeVectorData();
    EXPECT_FALSE(GR_Texture_Exists(texture)) << "the bitmap's texture goes with the data";
}

// --- Drawing ---------------------------------------------------------------------------------------------

class VectorDrawing : public SpriteTable {
protected:
    void SetUp() override
    {
        SpriteTable::SetUp();
        ASSERT_TRUE(session.Ok()) << session.Error();
        // Each drawing test starts with antialiasing off at level 1, so no fringe is drawn unless
        // a test turns it on.
        g_SWFAntiAlias = false;
        g_SWFAntiAliasLevel = 1.0f;
        // Texels as they are, not blended with their neighbours.
        g_RenderStateManager.SetSamplerState(0, SS_MAGFILTER, 1);
        g_RenderStateManager.SetSamplerState(0, SS_MINFILTER, 1);
    }
    void TearDown() override
    {
        // Resets the antialiasing switch and frees the sprite's vector data before the base
        // fixture's teardown.
        g_SWFAntiAlias = false;
        sprite.FreeVectorData();
        SpriteTable::TearDown();
    }
    bool Read(const Block& b)
    {
        const Bytes data = b.Write();
        return sprite.ReadVectorData(data.data(), data.size(), 0, 0);
    }
    uint32_t Pixel(int x, int y) { return session.Pixel(x, y); }

    // A 32 x 32 window with an 8-bit stencil.
    GLTest::RendererSession session{32, 32, 0, 0, 8};
    CSprite sprite;
};

TEST_F(VectorDrawing, AOneTriangleSolidBlockDraws)
{
    Block b;
    Item shape = SolidRectangle(1, 0, 0, 0, 0, RGBA(0, 255, 0));
    // Vertices (0, 0), (400, 0) and (0, 400) make a right triangle with 20-pixel legs.
    shape.groups[0].meshes[0].vertices = {0, 0, 400, 0, 0, 400, 0, 0};
    shape.groups[0].meshes[0].fillTriangles = {0, 1, 2};
    b.items.push_back(shape);
    b.frames.push_back(VectorTest::Frame{});
    b.frames[0].placements.push_back(Place(0, 1));
    ASSERT_TRUE(Read(b));
    // Placed at (4, 4), the triangle covers pixels where (x - 4) + (y - 4) < 20. Pixel (6, 6) sums
    // to 4 and is inside; pixel (20, 20) sums to 32 and is outside.
    sprite.DrawVector(0, 0, 0, 4, 4, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Near(Pixel(6, 6), GLTest::RGBA(0, 255, 0)));
    EXPECT_EQ(Pixel(20, 20), GLTest::RGBA(0, 0, 0, 0)) << "below the hypotenuse";
    EXPECT_EQ(Pixel(2, 2), GLTest::RGBA(0, 0, 0, 0)) << "the shape starts at (4, 4)";
}

TEST_F(VectorDrawing, PositionScaleOriginAndColourTransform)
{
    Block b;
    b.items.push_back(SolidRectangle(1, 0, 0, 4, 4, RGBA(200, 100, 40)));
    b.frames.push_back(VectorTest::Frame{});
    Placement p = Place(0, 1);
    p.multiply[0] = 128;  // red halved
    p.add[2] = 100;       // blue raised
    p.add[3] = 1;         // alpha (255 x 255 >> 8) + 1: opaque, so the colour is exact
    b.frames[0].placements.push_back(p);
    ASSERT_TRUE(Read(b));
    // Origin (2, 2), at (16, 16), scaled 2: covers (12, 12) to (20, 20).
    // Draw colour 0x8080FF: red full, green and blue about half.
    sprite.DrawVector(0, 2, 2, 16, 16, 2, 2, 0, 0x8080FF, 1.0f);
    const uint32_t inside = Pixel(13, 19);
    // Red: 200 halved is 100, times 255 >> 8 is 99. Green: 100 × 128 >> 8 = 50. Blue: 40 × 128 >>
    // 8 = 20, plus 100 is 120.
    EXPECT_EQ(inside, GLTest::RGBA(99, 50, 120)) << std::hex << inside;
    // Pixel 11 lies just left of the 12..20 span, and 20 is its first pixel past the end.
    EXPECT_EQ(Pixel(11, 16), GLTest::RGBA(0, 0, 0, 0));
    EXPECT_EQ(Pixel(20, 16), GLTest::RGBA(0, 0, 0, 0));
}

TEST_F(VectorDrawing, FramesWrapBothWays)
{
    Block b;
    b.items.push_back(SolidRectangle(1, 0, 0, 8, 8, RGBA(255, 0, 0)));
    b.items.push_back(SolidRectangle(2, 0, 0, 8, 8, RGBA(0, 0, 255)));
    for (int f = 0; f < 2; ++f) {
        b.frames.push_back(VectorTest::Frame{});
        // Frame f places dictionary item f at depth 1: red in frame 0 and blue in frame 1.
        b.frames[size_t(f)].placements.push_back(Place(f, 1));
    }
    ASSERT_TRUE(Read(b));
    sprite.DrawVector(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Near(Pixel(4, 4), GLTest::RGBA(0, 0, 255))) << "-1 is the last frame";
    // Frame 2 of 2 wraps to frame 0.
    sprite.DrawVector(2, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Near(Pixel(4, 4), GLTest::RGBA(255, 0, 0))) << "the count is the first frame";
}

TEST_F(VectorDrawing, AClipLayerMasksThePlacementsUpToItsDepth)
{
    Block b;
    b.items.push_back(SolidRectangle(1, 0, 0, 16, 32, RGBA(0, 0, 0)));    // the mask: left half
    b.items.push_back(SolidRectangle(2, 0, 0, 32, 32, RGBA(255, 0, 0)));  // red everywhere
    b.items.push_back(SolidRectangle(3, 24, 24, 8, 8, RGBA(0, 255, 0)));  // green corner
    b.frames.push_back(VectorTest::Frame{});
    auto& placements = b.frames[0].placements;
    placements.push_back(Place(0, 1, 5));  // clips depths 2 to 5
    placements.push_back(Place(1, 2));
    placements.push_back(Place(2, 9));     // after the layer ended: not clipped
    ASSERT_TRUE(Read(b));
    // The colour-write state is saved before the draw so it can be compared afterwards.
    const uint32_t colourWrite = g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE);
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Near(Pixel(4, 4), GLTest::RGBA(255, 0, 0))) << "inside the mask";
    EXPECT_EQ(Pixel(20, 4), GLTest::RGBA(0, 0, 0, 0)) << "outside the mask";
    EXPECT_TRUE(Near(Pixel(28, 28), GLTest::RGBA(0, 255, 0))) << "a later depth is drawn whole";
    // Pixel (8, 28) lies inside the mask, so it shows red. The black mask shape is only written to
    // the stencil.
    EXPECT_TRUE(Near(Pixel(8, 28), GLTest::RGBA(255, 0, 0))) << "the mask shape itself is not drawn";
    // The states come back and the stencil is level again.
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILENABLE), 0u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE), colourWrite);
    GLint stencil = -1;
    // The batch is flushed so that the stencil read sees every draw.
    GR_Batch_Flush();
    glReadPixels(4, 28, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(stencil, 0);
}

TEST_F(VectorDrawing, ClipLayersWorkOnSurfacesToo)
{
    Block b;
    b.items.push_back(SolidRectangle(1, 0, 0, 8, 16, RGBA(0, 0, 0)));    // the mask: left half
    b.items.push_back(SolidRectangle(2, 0, 0, 16, 16, RGBA(255, 0, 0)));
    b.frames.push_back(VectorTest::Frame{});
    b.frames[0].placements.push_back(Place(0, 1, 5));
    b.frames[0].placements.push_back(Place(1, 2));
    ASSERT_TRUE(Read(b));
    const int surface = GR_Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    // The surface is cleared before drawing, so pixels outside the mask read as zero.
    GR_D3D_Clear(0, 1.0f, 0, 3);
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    GR_Batch_Flush();
    ASSERT_TRUE(GR_Surface_ResetTarget());
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetGLTexture(GR_Surface_GetTexture(surface)), 0, 0, 16, 16);
    ASSERT_NE(pixels, nullptr);
    // Reads a pixel from the 16 x 16 RGBA copy at byte 4 × (y × 16 + x).
    auto at = [&](int x, int y) {
        uint32_t v;
        memcpy(&v, pixels + 4 * (y * 16 + x), 4);
        return v;
    };
    EXPECT_TRUE(Near(at(3, 3), GLTest::RGBA(255, 0, 0)));
    EXPECT_TRUE(Near(at(3, 12), GLTest::RGBA(255, 0, 0)));
    EXPECT_EQ(at(12, 3), GLTest::RGBA(0, 0, 0, 0)) << "masked out on the surface as on the window";
    EXPECT_EQ(at(12, 12), GLTest::RGBA(0, 0, 0, 0));
    // The pixel copy is freed with MEM_FREE, and the surface is freed with it.
    MEM_FREE(pixels);
    GR_Surface_Free(surface, true);
}

TEST_F(VectorDrawing, ALayerStillOpenAtTheEndIsClosedAndAnAbsentOneStillClips)
{
    Block b;
    b.items.push_back(SolidRectangle(1, 0, 0, 16, 32, RGBA(0, 0, 0)));
    b.items.push_back(SolidRectangle(2, 0, 0, 32, 32, RGBA(0, 0, 255)));
    b.frames.push_back(VectorTest::Frame{});
    Placement mask = Place(0, 1, 50);
    // Clip depth 50 covers the blue rectangle at depth 2. The layer opens even though the shape is
    // not drawn.
    mask.present = 0;  // not drawn, but its layer opens
    b.frames[0].placements.push_back(mask);
    b.frames[0].placements.push_back(Place(1, 2));
    ASSERT_TRUE(Read(b));
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    // The absent shape puts nothing in the stencil: nothing passes.
    EXPECT_EQ(Pixel(4, 4), GLTest::RGBA(0, 0, 0, 0));
    // Makes the mask present in the same block and reads it again. The layer is still open when
    // the frame ends, and the stencil check below shows it was closed.
    b.frames[0].placements[0].present = 1;
    sprite.FreeVectorData();
    ASSERT_TRUE(Read(b));
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Near(Pixel(4, 4), GLTest::RGBA(0, 0, 255)));
    EXPECT_EQ(Pixel(20, 4), GLTest::RGBA(0, 0, 0, 0));
    GLint stencil = -1;
    glReadPixels(4, 28, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(stencil, 0) << "the open layer was taken out again";
}

TEST_F(VectorDrawing, GradientAndBitmapFillsDrawTheirTextures)
{
    Block b;
    Item bitmap;
    bitmap.kind = 2, bitmap.id = 70, bitmap.format = 6, bitmap.width = 2, bitmap.height = 1;
    const uint32_t texels[2] = {RGBA(255, 0, 0), RGBA(0, 255, 0)};
    // The 2 x 1 raw texture is red then green.
    bitmap.data1.assign(reinterpret_cast<const uint8_t*>(texels), reinterpret_cast<const uint8_t*>(texels) + 8);
    b.items.push_back(bitmap);
    // Two bitmap shapes 16 x 8 (320 x 160 units) whose fill maps one texel
    // to 4 pixels (80 units): repeated, and clamped.
    for (int mode : {0, 1}) {
        // Mode 0 is drawn at y 0 and mode 1 at y 8, both 16 x 8 pixels.
        Item shape = SolidRectangle(mode + 1, 0, float(8 * mode), 16, 8, 0);
        Fill f;
        f.type = 3;
        f.mode = mode;
        f.bitmapId = 70;
        // u = x / 80 / 2: one texel (half the texture) every 80 units.
        f.matrix.a = 1.0f / 80, f.matrix.d = 1.0f / 80;
        shape.groups[0].fills[0] = f;
        b.items.push_back(shape);
    }
    // A linear gradient, red to blue, across a 32-pixel shape.
    Item shape = SolidRectangle(9, 0, 16, 32, 8, 0);
    Fill g;
    g.type = 2;
    g.stops = {{0, RGBA(255, 0, 0)}, {255, RGBA(0, 0, 255)}};
    // Units 0..640 across to gradient space -16384..16384.
    g.matrix.a = 32768.0f / 640, g.matrix.tx = -16384, g.matrix.d = 1;
    shape.groups[0].fills[0] = g;
    b.items.push_back(shape);
    b.frames.push_back(VectorTest::Frame{});
    // Dictionary items 1..3 are the two bitmap shapes and the gradient, placed at depths 1..3.
    for (int i = 1; i <= 3; ++i) b.frames[0].placements.push_back(Place(i, i));
    ASSERT_TRUE(Read(b));
    const uint32_t addressU = g_RenderStateManager.GetSamplerState(0, SS_ADDRESSU);
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    // Four texels' width across 16 pixels: repeated, then clamped.
    const uint32_t r = GLTest::RGBA(255, 0, 0), gr = GLTest::RGBA(0, 255, 0);
    std::vector<uint32_t> repeat, clamp;
    // Samples x = 1, 5, 9 and 13, one per 4-pixel texel. Repeat gives texels 0, 1, 0, 1; clamp
    // holds texel 1 past the texture's width.
    for (int x = 1; x < 16; x += 4) repeat.push_back(Pixel(x, 2)), clamp.push_back(Pixel(x, 10));
    EXPECT_EQ(repeat, (std::vector<uint32_t>{r, gr, r, gr}));
    EXPECT_EQ(clamp, (std::vector<uint32_t>{r, gr, gr, gr}));
    // The gradient runs from red at the left to blue at the right.
    const uint32_t left = Pixel(1, 20), right = Pixel(30, 20);
    // Red is the low byte and blue the third byte, so the left edge is mostly red and the right
    // edge mostly blue.
    EXPECT_GT(left & 0xFF, 200u) << std::hex << left;
    EXPECT_LT(left >> 16 & 0xFF, 40u) << std::hex << left;
    EXPECT_GT(right >> 16 & 0xFF, 200u) << std::hex << right;
    EXPECT_LT(right & 0xFF, 40u) << std::hex << right;
    // The sampler's addressing comes back as it was.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, SS_ADDRESSU), addressU);
}

TEST_F(VectorDrawing, TheFringeAddsTwoTrianglesPerEdge)
{
    Block b;
    b.items.push_back(SolidRectangle(1, 8, 8, 16, 16, RGBA(255, 255, 255)));
    b.frames.push_back(VectorTest::Frame{});
    b.frames[0].placements.push_back(Place(0, 1));
    ASSERT_TRUE(Read(b));
    float m[16] = {}, gm[16] = {};
    // A scale of 0.05 turns 20 units into one pixel.
    m[0] = m[5] = 0.05f;
    m[10] = m[15] = 1.0f;
    gm[10] = gm[15] = 1.0f;
    const uint8_t draw[4] = {255, 255, 255, 255}, edge[4] = {255, 255, 255, 0};
    const SWF_Placement* p = &sprite.m_pTimeline->frames[0].placements[0];
    // Without the fringe the square sends its 2 triangles. With it, each of the 4 edges adds 2
    // triangles, 2 + 8 in all.
    EXPECT_EQ(sprite.DrawVectorShape(p, m, gm, draw, edge, false), 2);
    g_SWFAntiAliasLevel = 0.0f;
    EXPECT_EQ(sprite.DrawVectorShape(p, m, gm, draw, edge, true), 2 + 8) << "level 0 still sends the fringe";
    // The batch is reset after the direct calls, before the screen is cleared and drawn again.
    GR_Batch_Reset();

    // With the switch on, the fringe fades out beyond the edge.
    GR_D3D_Clear(0, 1.0f, 0, 1);
    g_SWFAntiAlias = true;
    g_SWFAntiAliasLevel = 1.0f;
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_TRUE(Near(Pixel(16, 16), GLTest::RGBA(255, 255, 255)));
    // The square's left edge is at x 8, so pixel 7 is covered only by the fringe, and pixel 3 lies
    // beyond it.
    const uint32_t fringe = Pixel(7, 16);
    EXPECT_NE(fringe, GLTest::RGBA(0, 0, 0, 0)) << "the fringe covers the pixel before the edge";
    EXPECT_EQ(Pixel(3, 16), GLTest::RGBA(0, 0, 0, 0));

    // A placement whose entry is not a shape draws nothing.
    Placement q = Place(5, 1);
    SWF_Placement none{};
    none.present = 1;
    // The dictionary holds one item, so index 5 is no shape, and DrawVectorShape sends 0
    // triangles.
    none.dictionaryIndex = 5;
    EXPECT_EQ(sprite.DrawVectorShape(&none, m, gm, draw, edge, true), 0);
    (void)q;
}

}  // namespace
