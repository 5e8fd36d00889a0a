// Vertex formats built through the vertex_format_* built-ins (layouts, ids
// and their reuse, the misuse messages), and the GPU copy of vertex data
// drawn through GR_DrawVertexBuffer on Mesa.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBuffer.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"
#include "gl_builtin_test_support.h"
#include "support/RendererSession.h"

namespace {

class VertexFormats : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        InitVertexFormatFunctions();
    }
    void TearDown() override
    {
        GR_VertexFormat_FreeAll();
        BuiltinTest::TearDown();
    }
    // The report since the last check (empty when there was none).
    std::string TakeError() { return TakeReportedError(); }
    // begin, the named adds, end; the id.
    int32_t Make(const std::vector<const char*>& adds)
    {
        Call("vertex_format_begin");
        for (const char* add : adds) Call(add);
        return int32_t(CallReal("vertex_format_end"));
    }
};

// The id comes back as 0x1000000 because the fixture's TearDown emptied the table, so each test's
// first format takes slot 0.
TEST_F(VertexFormats, ElementsLineUpAndGetTheirGLDescriptions)
{
    int32_t id = Make({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    EXPECT_EQ(id, 0x1000000);
    const VertexFormat* f = GR_VertexFormat_Get(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, id);
    // The stride is the sum of the element sizes: 12 for the float3 position, 4 for the packed
    // colour and 8 for the float2 texture coordinate, giving 24; each offset is the running total
    // before that element.
    EXPECT_EQ(f->stride, 24);
    ASSERT_EQ(f->elementCount, 3);
    // Each element sets the bit for its position in the format (1, 2, 4), so three elements give
    // 7; the 32-element test below relies on this to expect all bits set.
    EXPECT_EQ(f->elementBits, 7u);
    const struct {
        int32_t offset, type, usage, bit, glType, components;
        bool normalise;
    } want[] = {
        {0, VFT_FLOAT3, VFU_POSITION, 1, GL_FLOAT, 3, false},
        {12, VFT_COLOUR, VFU_COLOUR, 2, GL_UNSIGNED_BYTE, 4, true},
        {16, VFT_FLOAT2, VFU_TEXCOORD, 4, GL_FLOAT, 2, false},
    };
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(f->elements[e].offset, want[e].offset) << e;
        EXPECT_EQ(f->elements[e].type, want[e].type) << e;
        EXPECT_EQ(f->elements[e].usage, want[e].usage) << e;
        EXPECT_EQ(f->elements[e].bit, want[e].bit) << e;
        EXPECT_EQ(f->attributes[e].glType, want[e].glType) << e;
        EXPECT_EQ(f->attributes[e].components, want[e].components) << e;
        EXPECT_EQ(f->attributes[e].normalise, want[e].normalise) << e;
        // Every usage appears once here, so each usage index stays 0.
        EXPECT_EQ(f->attributes[e].usageIndex, 0) << e;
    }
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexFormats, CustomTypesAndRepeatedUsagesCountTheirIndexes)
{
    Call("vertex_format_begin");
    Call("vertex_format_add_position");            // float2
    Call("vertex_format_add_colour");              // colour 0
    Call("vertex_format_add_custom", {6, 2});      // four bytes, colour 1
    Call("vertex_format_add_custom", {1, 9});      // one float, custom usage
    Call("vertex_format_add_custom", {4, 4});      // float4 texture coordinate
    Call("vertex_format_add_textcoord");           // texture coordinate 1
    Call("vertex_format_add_normal");
    const VertexFormat* f = GR_VertexFormat_Get(int32_t(CallReal("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elementCount, 7);
    // The offsets run 8 bytes for the float2 position, 4 for colour, 4 for the four-byte custom
    // type 6, 4 for one float, 16 for the float4, 8 for the texture coordinate and 12 for the
    // normal, so the normal ends at 44 + 12 = 56.
    const int32_t offsets[7] = {0, 8, 12, 16, 20, 36, 44};
    // A usage index counts earlier elements of the same usage: the custom colour is the second
    // colour (1), and the add_textcoord element follows the custom texture coordinate (1); custom
    // usage 9 is the first of its kind (0).
    const int32_t usageIndexes[7] = {0, 0, 1, 0, 0, 1, 0};
    for (int e = 0; e < 7; ++e) {
        EXPECT_EQ(f->elements[e].offset, offsets[e]) << e;
        EXPECT_EQ(f->attributes[e].usageIndex, usageIndexes[e]) << e;
    }
    EXPECT_EQ(f->stride, 56);
    // Type 6 shares the colour's GL type and size but, unlike VFT_COLOUR, is passed to OpenGL
    // unnormalised.
    EXPECT_FALSE(f->attributes[2].normalise);  // type 6 is not normalised
    EXPECT_EQ(f->attributes[2].glType, GL_UNSIGNED_BYTE);
    EXPECT_EQ(f->attributes[4].components, 4);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexFormats, DeletedSlotsAreReusedByTheNextFormat)
{
    int32_t a = Make({"vertex_format_add_position"});
    int32_t b = Make({"vertex_format_add_colour"});
    EXPECT_EQ(a, 0x1000000);
    EXPECT_EQ(b, 0x1000001);
    // An id is 0x1000000 plus its slot; deleting a leaves slot 0 free while b keeps slot 1.
    Call("vertex_format_delete", {a});
    EXPECT_EQ(GR_VertexFormat_Get(a), nullptr);
    EXPECT_NE(GR_VertexFormat_Get(b), nullptr);
    // The lowest free slot is reused, so c gets slot 0 again; the next format skips the occupied
    // slot 1 and takes slot 2.
    int32_t c = Make({"vertex_format_add_normal"});
    EXPECT_EQ(c, 0x1000000);
    EXPECT_EQ(GR_VertexFormat_Get(c)->stride, 12);
    EXPECT_EQ(Make({"vertex_format_add_position"}), 0x1000002);
    // Unknown ids are ignored; the stride of a fixed layout is no format id.
    Call("vertex_format_delete", {0x1000007});
    Call("vertex_format_delete", {24});
    EXPECT_EQ(TakeError(), "");
    EXPECT_NE(GR_VertexFormat_Get(b), nullptr);
    // Get answers null for an empty slot (0x1000003), for values without the 0x1000000 tag (0, 24,
    // -1), and for ids whose high bits differ (0x3000000, 0x81000000).
    for (int32_t bad : {0, 24, -1, 0x1000003, 0x3000000, int32_t(0x81000000)})
        EXPECT_EQ(GR_VertexFormat_Get(bad), nullptr) << std::hex << bad;
}

TEST_F(VertexFormats, MisuseIsReportedAndChangesNothing)
{
    // end without begin: reported, the result left as it was.
    Result r;
    r.v = RValue_MakeReal(77);
    RValue noArgs[1];
    // The built-in is called directly rather than through CallReal so the result can be preset to
    // 77 and shown to survive the failed end.
    FindBuiltin("vertex_format_end")(&r.v, nullptr, nullptr, 0, noArgs);
    EXPECT_EQ(r.Real(), 77.0);
    EXPECT_EQ(TakeError(), "vertex_format_end(): Can't end format, you haven't started one yet.");

    // Each pair holds the built-in to call and the name its message carries; add_texcoord reports
    // itself as add_textcoord.
    const char* adds[][2] = {
        {"vertex_format_add_position", "vertex_format_add_position"},
        {"vertex_format_add_position_3d", "vertex_format_add_position_3d"},
        {"vertex_format_add_normal", "vertex_format_add_normal"},
        {"vertex_format_add_colour", "vertex_format_add_colour"},
        {"vertex_format_add_textcoord", "vertex_format_add_textcoord"},
        {"vertex_format_add_texcoord", "vertex_format_add_textcoord"},
    };
    for (const auto& a : adds) {
        Call(a[0]);
        EXPECT_EQ(TakeError(), std::string(a[1]) + "(): haven't started a new format.");
    }
    // The custom add checks its type and usage first, then acts like its
    // siblings.
    Call("vertex_format_add_custom", {7, 1});
    EXPECT_EQ(TakeError(), "vertex_format_add_custom(): illegal types");
    Call("vertex_format_add_custom", {0, 1});
    EXPECT_EQ(TakeError(), "vertex_format_add_custom(): illegal types");
    Call("vertex_format_add_custom", {1, 15});
    EXPECT_EQ(TakeError(), "vertex_format_add_custom(): illegal usage");
    Call("vertex_format_add_custom", {1, 0});
    EXPECT_EQ(TakeError(), "vertex_format_add_custom(): illegal usage");
    Call("vertex_format_add_custom", {1, 14});
    EXPECT_EQ(TakeError(), "vertex_format_add_custom(): haven't started a new format.");

    // Begin returns -1 whether or not it succeeds, so only the reported error tells a bad argument
    // count apart from a started format.
    EXPECT_EQ(CallReal("vertex_format_begin", {1}), -1.0);
    EXPECT_EQ(TakeError(), "vertex_format_begin(): Illegal argument count");
    EXPECT_EQ(CallReal("vertex_format_begin"), -1.0);
    EXPECT_EQ(TakeError(), "");
    Call("vertex_format_add_position");
    Call("vertex_format_begin");
    // The second begin is refused without discarding the format in progress, so the end below
    // still finds its one position element.
    EXPECT_EQ(TakeError(), "vertex_format_begin(): Can't start a new format, still creating another one.");
    // The format being built kept its element.
    const VertexFormat* f = GR_VertexFormat_Get(int32_t(CallReal("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 1);
}

TEST_F(VertexFormats, AFormatHoldsAtMost32Elements)
{
    for (const char* last : {"vertex_format_add_colour", "vertex_format_add_custom"}) {
        Call("vertex_format_begin");
        // Sixteen normals (12 bytes each) and sixteen positions (8 bytes each) fill all 32 slots,
        // which is where the stride of 16 * 20 = 320 comes from.
        for (int i = 0; i < 32; ++i) Call(i % 2 ? "vertex_format_add_position" : "vertex_format_add_normal");
        EXPECT_EQ(TakeError(), "");
        if (std::string(last) == "vertex_format_add_custom")
            Call(last, {5, 2});
        else
            Call(last);
        EXPECT_EQ(TakeError(), std::string(last) + "(): Too many elements");
        const VertexFormat* f = GR_VertexFormat_Get(int32_t(CallReal("vertex_format_end")));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->elementCount, 32);
        EXPECT_EQ(f->elementBits, 0xFFFFFFFFu);
        EXPECT_EQ(f->stride, 16 * (12 + 8));
    }
}

TEST_F(VertexFormats, FreeAllEmptiesTheTableAndAFormatBeingBuilt)
{
    Make({"vertex_format_add_position"});
    Call("vertex_format_begin");
    Call("vertex_format_add_colour");
    // FreeAll also drops the half-built format, so the begin in Make below is not refused as
    // "still creating".
    GR_VertexFormat_FreeAll();
    EXPECT_EQ(GR_VertexFormat_Get(0x1000000), nullptr);
    // A new format can be begun at once and takes slot 0.
    EXPECT_EQ(Make({"vertex_format_add_colour"}), 0x1000000);
    EXPECT_EQ(TakeError(), "");
}

TEST(VertexFormatSwap, SwapsEveryWordOfEachElement)
{
    VertexFormat f{};
    VertexFormat_AddElement(&f, VFT_FLOAT2, VFU_POSITION, 1);
    VertexFormat_AddElement(&f, VFT_COLOUR, VFU_COLOUR, 2);
    auto fresh = [] {
        std::vector<uint8_t> data(32);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
        return data;
    };
    std::vector<uint8_t> data = fresh();
    // With 2 vertices from offset 0 and a 24-byte limit, both 12-byte vertices (two position
    // floats and one colour word) have each 4-byte word reversed; bytes 24 to 31 lie past the
    // limit and stay as they were.
    VertexFormat_SwapBytes(&f, data.data(), 2, 0, 24, false);
    std::vector<uint8_t> want = {3,  2,  1,  0,  7,  6,  5,  4,  11, 10, 9,  8,  15, 14, 13, 12,
                                 19, 18, 17, 16, 23, 22, 21, 20, 24, 25, 26, 27, 28, 29, 30, 31};
    EXPECT_EQ(data, want);
    // A vertex running past the end stops there without wrapping ...
    data = fresh();
    // One vertex from offset 16 has two words before the 24-byte limit; its third word would start
    // at 24, so without wrapping it is dropped.
    VertexFormat_SwapBytes(&f, data.data(), 1, 16, 24, false);
    want = fresh();
    std::swap(want[16], want[19]), std::swap(want[17], want[18]);
    std::swap(want[20], want[23]), std::swap(want[21], want[22]);
    EXPECT_EQ(data, want);
    // ... and continues at the start with wrapping.
    data = fresh();
    // With wrapping, the third word is taken from offset 0, so bytes 0 to 3 are reversed as well.
    VertexFormat_SwapBytes(&f, data.data(), 1, 16, 24, true);
    std::swap(want[0], want[3]), std::swap(want[1], want[2]);
    EXPECT_EQ(data, want);
    VertexFormat_Free(&f);
    MEM_FREE(f.elements);
}

// --- GPU copies -------------------------------------------------------------------------------------

class VertexBuffers : public VertexFormats {
protected:
    void SetUp() override
    {
        // Without an offscreen GL context the test stops here, before the base setup runs.
        ASSERT_TRUE(session.Ok()) << session.Error();
        VertexFormats::SetUp();
    }
    // The 32 x 32 window makes x = 16 the midline that LeftHalf fills up to.
    GLTest::RendererSession session{32, 32};
};

// Three floats and a packed colour make 16 bytes, matching the stride of the position_3d plus
// colour format built below.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// Two triangles covering the window's left half.
std::vector<Vertex> LeftHalf(uint32_t colour)
{
    // The two triangles share the diagonal from (16, 0) to (0, 32) and together cover x 0 to 16
    // over the full height.
    return {{0, 0, 0, colour}, {16, 0, 0, colour}, {16, 32, 0, colour},
            {16, 32, 0, colour}, {0, 32, 0, colour}, {0, 0, 0, colour}};
}

TEST_F(VertexBuffers, AFrozenBufferDrawsItsVerticesInItsFormat)
{
    int32_t id = Make({"vertex_format_add_position_3d", "vertex_format_add_colour"});
    ASSERT_EQ(GR_VertexFormat_Get(id)->stride, 16);
    std::vector<Vertex> v = LeftHalf(GLTest::RGBA(0, 255, 0));
    {
        GLVertexBuffer gpu;
        EXPECT_FALSE(gpu.IsReady());
        // The buffer is sized for the six vertices: 6 * 16 = 96 bytes.
        ASSERT_TRUE(gpu.Init(id, int32_t(v.size() * sizeof(Vertex)), 0));
        EXPECT_EQ(gpu.Stride(), 16);
        EXPECT_TRUE(gpu.IsReady());
        gpu.SetData(v.data(), int32_t(v.size() * sizeof(Vertex)));
        // A count beyond what the buffer holds draws what it holds.
        GR_DrawVertexBuffer(PR_TRIANGLELIST, 600, 0, id, nullptr, &gpu);
        EXPECT_EQ(session.Pixel(4, 16), GLTest::RGBA(0, 255, 0));
        // The right half keeps the cleared colour, transparent black.
        EXPECT_EQ(session.Pixel(28, 16), GLTest::RGBA(0, 0, 0, 0));
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        // The draw unbinds the array buffer afterwards, so later GL calls do not write into this
        // buffer.
        EXPECT_EQ(bound, 0);
        gpu.Release();
        EXPECT_FALSE(gpu.IsReady());
        // Without its OpenGL buffer nothing is drawn.
        uint64_t calls = GR_DrawCallCount();
        GR_DrawVertexBuffer(PR_TRIANGLELIST, 6, 0, id, nullptr, &gpu);
        GR_DrawVertexBuffer(PR_TRIANGLELIST, 6, 0, id, nullptr, nullptr);
        EXPECT_EQ(GR_DrawCallCount(), calls);
    }
    // A fixed stride key draws the same bytes.
    GLVertexBuffer gpu;
    // A fixed stride key needs no format id; the size starts at 0 and the dynamic buffer takes the
    // 96 bytes from SetData.
    ASSERT_TRUE(gpu.Init(VERTEX_STRIDE_COLOUR, 0, GLVertexBuffer::kUsageDynamic));
    v = LeftHalf(GLTest::RGBA(255, 0, 0));
    gpu.SetData(v.data(), int32_t(v.size() * sizeof(Vertex)));
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 6, 0, VERTEX_STRIDE_COLOUR, nullptr, &gpu);
    EXPECT_EQ(session.Pixel(4, 16), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBuffers, AnUnknownFormatIsReportedAndTakenAsStrideOne)
{
    GLVertexBuffer gpu;
    // Init still succeeds for an unknown id; it prints the id in hex and falls back to a stride of
    // 1, keeping the requested 64 bytes.
    std::string out = Printed([&] { EXPECT_TRUE(gpu.Init(0x1000005, 64, 0)); });
    EXPECT_EQ(out, "Invalid vertex format: 0x1000005\n");
    EXPECT_EQ(gpu.Stride(), 1);
    EXPECT_EQ(gpu.ByteSize(), 64);
}

TEST(VertexBuffersWithoutDevice, InitAnswersFalseAndNothingReachesOpenGL)
{
    // No RendererSession exists in this test, so the device is not ready.
    ASSERT_FALSE(g_Device.ready);
    GLVertexBuffer gpu;
    EXPECT_FALSE(gpu.Init(VERTEX_STRIDE_TEXTURED, 240, 0));
    // The stride comes from the fixed key even though Init failed, and SetData and the draw below
    // leave the buffer without a GL name.
    EXPECT_EQ(gpu.Stride(), 24);
    EXPECT_FALSE(gpu.IsReady());
    gpu.SetData(nullptr, 0);
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 10, 0, VERTEX_STRIDE_TEXTURED, nullptr, &gpu);
    EXPECT_EQ(gpu.Name(), 0u);
}

}  // namespace
