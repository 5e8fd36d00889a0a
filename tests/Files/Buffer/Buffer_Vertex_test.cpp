// Vertex buffers: the table, the validating and fast writers, submission in
// batch chunks, freezing into a GPU copy (drawn on Mesa), and the exchange
// with binary buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBuffer.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"
#include "Files/Graphics_API/CommonOpenGL/gl_builtin_test_support.h"
#include "support/RendererSession.h"

namespace {

// Fixture for the vertex tests: it registers the vertex-format, vertex and buffer built-ins so
// Call can reach them by name, and it empties all three tables afterwards. Ids therefore restart
// at 0 in each test, which CreationSizesSlotsAndDeletion depends on when it expects the first
// buffer to be 0.
class VertexBufferTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        InitVertexFormatFunctions();
        InitVertexFunctions();
        InitBufferFunctions();
    }
    void TearDown() override
    {
        // Vertex buffers are deleted before the binary buffers and formats they are built from.
        // g_ErrorEnding is cleared so a report left pending by one test does not carry into the
        // next.
        VertexBuffer_DeleteAll();
        Buffer_DeleteAll();
        GR_VertexFormat_FreeAll();
        g_ErrorEnding = false;
        BuiltinTest::TearDown();
    }
    // The last report's message (fatal or not), and the game allowed to go on.
    std::string TakeError()
    {
        // A report sets g_ErrorEnding and can request a room change; both are undone here so later
        // calls in the same test run normally. The stored message is then returned, and the tests
        // compare it with "" when nothing was reported.
        g_ErrorEnding = false;
        New_Room = ROOM_CHANGE_NONE;
        return TakeReportedError();
    }
    // Runs vertex_format_begin, then each named add built-in with no arguments, then
    // vertex_format_end. The real number that end returns is the new format id.
    int32_t Format(const std::vector<const char*>& adds)
    {
        Call("vertex_format_begin");
        for (const char* add : adds) Call(add);
        return int32_t(CallReal("vertex_format_end"));
    }
    // Position (float2) then colour: 12 bytes a vertex.
    int32_t PositionColour() { return Format({"vertex_format_add_position", "vertex_format_add_colour"}); }
    // Position 3d, colour, texcoord: 24 bytes, the batch's textured layout.
    int32_t Textured()
    {
        return Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
    // Creates a buffer at the default size (32768 bytes, per the creation test) and opens it for
    // building in `format`, so the writers can be called at once.
    int32_t NewBuffer(int32_t format)
    {
        int32_t id = int32_t(CallReal("vertex_create_buffer"));
        Call("vertex_begin", {id, format});
        return id;
    }
    // Copies the first n bytes straight from m_pData, so n must not exceed what the buffer holds.
    // An unknown id, or a buffer with no CPU data such as a frozen one, gives an empty vector.
    std::vector<uint8_t> Bytes(int32_t id, size_t n)
    {
        const VertexBuffer* vb = VertexBuffer_Get(id);
        return vb && vb->m_pData ? std::vector<uint8_t>(vb->m_pData, vb->m_pData + n) : std::vector<uint8_t>();
    }
    // A vertex of the textured format at (x, y) in the colour.
    void TexturedVertex(int32_t id, double x, double y, double colour)
    {
        Call("vertex_position_3d", {id, x, y, 0.0});
        Call("vertex_colour", {id, colour, 1.0});
        Call("vertex_texcoord", {id, 0.0, 0.0});
    }
};

// The raw bytes of the values in host order, used to build expected buffer contents:
// AsBytes<float>({1.5f, -2.0f}) gives 8 bytes.
template <class T>
std::vector<uint8_t> AsBytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> out(values.size() * sizeof(T));
    memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Emptying the registry first leaves only the vertex built-ins, so ExpectRegistered checks their
// names, argument counts and order with nothing else in between.
TEST_F(VertexBufferTest, RegistersTheVertexBuiltinsInOrder)
{
    Code_Function_Free();
    InitVertexFunctions();
    const std::vector<std::pair<std::string, int>> expected = {
        {"vertex_create_buffer", 0},   {"vertex_create_buffer_ext", 1},
        {"vertex_delete_buffer", 1},   {"vertex_begin", 2},
        {"vertex_end", 1},             {"vertex_position", 3},
        {"vertex_position_3d", 4},     {"vertex_colour", 3},
        {"vertex_argb", 2},            {"vertex_texcoord", 3},
        {"vertex_normal", 4},          {"vertex_float1", 2},
        {"vertex_float2", 3},          {"vertex_float3", 4},
        {"vertex_float4", 5},          {"vertex_ubyte4", 5},
        {"vertex_submit", 3},          {"vertex_freeze", 1},
        {"vertex_get_number", 1},      {"vertex_get_buffer_size", 1},
        {"vertex_create_buffer_from_buffer", 2}, {"vertex_create_buffer_from_buffer_ext", 4},
    };
    ExpectRegistered(expected);
}

TEST_F(VertexBufferTest, CreationSizesSlotsAndDeletion)
{
    // The default size is 32768 bytes. The ext form raises a request of 10 to 256 and keeps 1000
    // as given. The id table starts with 32 slots.
    EXPECT_EQ(CallReal("vertex_create_buffer"), 0.0);
    EXPECT_EQ(CallReal("vertex_get_buffer_size", {0}), 32768.0);
    EXPECT_EQ(CallReal("vertex_create_buffer_ext", {10}), 1.0);
    EXPECT_EQ(CallReal("vertex_get_buffer_size", {1}), 256.0);
    EXPECT_EQ(CallReal("vertex_create_buffer_ext", {1000}), 2.0);
    EXPECT_EQ(CallReal("vertex_get_buffer_size", {2}), 1000.0);
    EXPECT_EQ(g_VertexBufferCount, 32);
    EXPECT_EQ(TakeError(), "");

    // A deleted id's slot is the next one taken.
    EXPECT_EQ(CallReal("vertex_delete_buffer", {1}), -1.0);
    EXPECT_EQ(VertexBuffer_Get(1), nullptr);
    EXPECT_EQ(CallReal("vertex_create_buffer"), 1.0);
    // The table doubles when full.
    for (int i = 3; i < 33; ++i) VertexBuffer_Create(256);
    EXPECT_EQ(g_VertexBufferCount, 64);

    // Each bad call is judged by its message alone; TakeError also clears the error state so the
    // next case starts clean.
    struct {
        const char* name;
        std::vector<Arg> args;
        const char* message;
    } bad[] = {
        {"vertex_create_buffer", {1}, "vertex_create_buffer: Illegal argument count"},
        {"vertex_delete_buffer", {}, "vertex_delete_buffer: Illegal argument count"},
        {"vertex_delete_buffer", {99}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_delete_buffer", {-1}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_get_number", {99}, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_get_number", {}, "vertex_get_number: Illegal argument count"},
        {"vertex_begin", {0}, "vertex_begin: Illegal argument count"},
        {"vertex_begin", {99, 0}, "vertex_begin: Illegal vertex buffer specified."},
        {"vertex_begin", {0, 12345}, "vertex_create_buffer: Illegal vertex format specified"},
        {"vertex_end", {99}, "vertex_end: Illegal vertex buffer specified."},
    };
    for (auto& c : bad) {
        Call(c.name, c.args);
        EXPECT_EQ(TakeError(), c.message) << c.name;
    }
}

TEST_F(VertexBufferTest, ValidatingWritersPlaceElementsInAnyOrder)
{
    // Buffer a is written position then colour, and b colour then position. The validating writers
    // put each element at its offset in the format, so both buffers end byte-identical, and the
    // count rises only once both elements of a vertex are in.
    const int32_t format = PositionColour();
    const int32_t a = NewBuffer(format), b = NewBuffer(format);
    Call("vertex_position", {a, 1.5, -2.0});
    EXPECT_EQ(CallReal("vertex_get_number", {a}), 0.0);
    Call("vertex_colour", {a, 0x0000FF, 0.5});
    EXPECT_EQ(CallReal("vertex_get_number", {a}), 1.0);
    Call("vertex_colour", {b, 0x0000FF, 0.5});
    EXPECT_EQ(CallReal("vertex_get_number", {b}), 0.0);
    Call("vertex_position", {b, 1.5, -2.0});
    EXPECT_EQ(CallReal("vertex_get_number", {b}), 1.0);
    EXPECT_EQ(Bytes(a, 12), Bytes(b, 12));
    std::vector<uint8_t> want = AsBytes<float>({1.5f, -2.0f});
    // Colour 0x0000FF with alpha 0.5 is stored as red 255, green 0, blue 0, alpha 127. The low
    // byte of the colour is red, and 0.5 × 255 = 127.5 loses its fraction.
    for (uint8_t x : {255, 0, 0, 127}) want.push_back(x);
    EXPECT_EQ(Bytes(a, 12), want);
    EXPECT_EQ(VertexBuffer_Get(a)->m_WriteOffset, 12u);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBufferTest, ValidatingWritersRefuseWhatTheFormatDoesNotAllow)
{
    const int32_t format = PositionColour();
    const int32_t id = NewBuffer(format);
    // A second position before the colour is refused, and so is a texcoord, which this format
    // lacks. End is refused while the vertex is half written.
    Call("vertex_position", {id, 1.0, 2.0});
    Call("vertex_position", {id, 3.0, 4.0});
    EXPECT_EQ(TakeError(), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    Call("vertex_texcoord", {id, 0.0, 0.0});
    EXPECT_EQ(TakeError(), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    Call("vertex_position", {id, 1.0});
    EXPECT_EQ(TakeError(), "VERTEX BUILDER: Illegal argument count");
    Call("vertex_position", {77, 1.0, 2.0});
    EXPECT_EQ(TakeError(), "VERTEX BUILDER: Illegal vertex buffer specified.");
    Call("vertex_end", {id});
    EXPECT_EQ(TakeError(), "vertex_end: Must finish writing vertex before end.");
    // Nothing of the refused calls was written.
    EXPECT_EQ(Bytes(id, 8), AsBytes<float>({1.0f, 2.0f}));

    // A buffer never passed to vertex_begin has no building format, so any write to it is refused.
    const int32_t idle = int32_t(CallReal("vertex_create_buffer"));
    Call("vertex_position", {idle, 1.0, 2.0});
    EXPECT_EQ(TakeError(), "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
}

TEST_F(VertexBufferTest, ElementBytesOfEveryWriter)
{
    // Alpha is clamped and truncated: 2.0 gives 255, -1.0 gives 0, and 0.999 × 255 = 254.7 gives
    // 254. vertex_argb takes alpha from the top byte (0x80 → 128) and stores the same red, green,
    // blue, alpha order as vertex_colour.
    struct {
        const char* format;
        const char* writer;
        std::vector<Arg> values;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"vertex_format_add_colour", "vertex_argb", {double(0x80FF0000u)}, {255, 0, 0, 128}},
        {"vertex_format_add_colour", "vertex_colour", {0x332211, 2.0}, {0x11, 0x22, 0x33, 255}},
        {"vertex_format_add_colour", "vertex_colour", {0x332211, -1.0}, {0x11, 0x22, 0x33, 0}},
        {"vertex_format_add_colour", "vertex_colour", {0x332211, 0.999}, {0x11, 0x22, 0x33, 254}},
        {"vertex_format_add_normal", "vertex_normal", {1.0, 2.0, 3.0}, AsBytes<float>({1, 2, 3})},
        {"vertex_format_add_texcoord", "vertex_texcoord", {0.25, 0.75}, AsBytes<float>({0.25f, 0.75f})},
        {"vertex_format_add_position_3d", "vertex_position_3d", {1.0, 2.0, 3.0}, AsBytes<float>({1, 2, 3})},
    };
    // Each case uses a one-element format, so the element starts at offset 0 and one write
    // completes a vertex.
    for (auto& c : cases) {
        const int32_t id = NewBuffer(Format({c.format}));
        std::vector<Arg> args{id};
        args.insert(args.end(), c.values.begin(), c.values.end());
        Call(c.writer, args);
        EXPECT_EQ(Bytes(id, c.bytes.size()), c.bytes) << c.writer;
        EXPECT_EQ(CallReal("vertex_get_number", {id}), 1.0) << c.writer;
    }
    // The generic writers match any usage of their type.
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {VFT_FLOAT1, 5});
    Call("vertex_format_add_custom", {VFT_FLOAT4, 6});
    Call("vertex_format_add_custom", {VFT_UBYTE4, 7});
    const int32_t id = NewBuffer(int32_t(CallReal("vertex_format_end")));
    Call("vertex_ubyte4", {id, 1, 258, 3, 4});
    Call("vertex_float4", {id, 5, 6, 7, 8});
    Call("vertex_float1", {id, 9});
    std::vector<uint8_t> want = AsBytes<float>({9, 5, 6, 7, 8});
    for (uint8_t x : {1, 2, 3, 4}) want.push_back(x);
    EXPECT_EQ(Bytes(id, 24), want);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBufferTest, ValidatingWritersGrowBeforeAVertexThatDoesNotFit)
{
    const int32_t format = Textured();
    // The ext size of 10 becomes 256 bytes, and ten 24-byte vertices fill 240 of them without
    // growing.
    const int32_t id = int32_t(CallReal("vertex_create_buffer_ext", {10}));
    Call("vertex_begin", {id, format});
    for (int v = 0; v < 10; ++v) TexturedVertex(id, v, v, 0xFFFFFF);
    EXPECT_EQ(CallReal("vertex_get_buffer_size", {id}), 256.0);
    // The eleventh vertex (offset 240) needs 264 bytes: 256 + 128 + 24.
    Call("vertex_position_3d", {id, 10.0, 10.0, 0.0});
    // The new size is 408 = 256 + 128 + one 24-byte vertex. The fast writers below grow by the
    // same step for a 12-byte vertex (256 + 128 + 12).
    EXPECT_EQ(CallReal("vertex_get_buffer_size", {id}), 408.0);
    Call("vertex_colour", {id, 0xFFFFFF, 1.0});
    Call("vertex_texcoord", {id, 0.5, 0.5});
    EXPECT_EQ(CallReal("vertex_get_number", {id}), 11.0);
    const std::vector<uint8_t> last = Bytes(id, 264);
    // The eleventh vertex starts at byte 240, so its x, y, z floats are bytes 240 to 251.
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 240, last.begin() + 252), AsBytes<float>({10, 10, 0}));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBufferTest, FastWritersAppendInCallOrderAndCountElements)
{
    const int32_t format = PositionColour();
    // Even a size of 0 gives a 256-byte block, as the capacity check below shows.
    const int32_t id = int32_t(CallReal("vertex_create_buffer_ext", {0}));
    Call("vertex_begin", {id, format});
    // Switching to the fast accessors swaps the writer routines. The two names must still resolve
    // to separate routines, since each writes a different element.
    VertexBuilder_SelectAccessors(false);
    EXPECT_FALSE(VertexBuilder_IsValidating());
    EXPECT_NE(FindBuiltin("vertex_position"), FindBuiltin("vertex_colour"));
    // 22 vertices of 12 bytes: the 256-byte block grows as it fills.
    for (int v = 0; v < 22; ++v) {
        // 22 × 12 = 264 bytes exceed 256, so the block grows once, to 396. The count rises by one
        // for every two elements written, whichever they are.
        Call("vertex_position", {id, double(v), 0.0});
        Call("vertex_argb", {id, double(0xFF000000u | unsigned(v))});
    }
    const VertexBuffer* vb = VertexBuffer_Get(id);
    EXPECT_EQ(vb->m_VertexCount, 22);
    EXPECT_EQ(vb->m_WriteOffset, 264u);
    EXPECT_EQ(vb->m_Capacity, 256u + 128u + 12u);
    // Vertex 21 starts at byte 252. Its colour starts 8 bytes in, and blue is the third colour
    // byte: 252 + 8 + 2 = 262.
    EXPECT_EQ(Bytes(id, 264)[21 * 12 + 8 + 2], 21);  // blue took the low byte of the argb value
    // No checks: a second position is simply the next element.
    Call("vertex_position", {id, 1.0, 1.0});
    Call("vertex_position", {id, 2.0, 2.0});
    EXPECT_EQ(vb->m_VertexCount, 23);
    EXPECT_EQ(TakeError(), "");
    // Calls outside their contract do nothing rather than touch memory.
    Call("vertex_position", {99, 1.0, 1.0});
    Call("vertex_position", {-1, 1.0, 1.0});
    Call("vertex_freeze", {99});
    Call("vertex_submit", {99, 4, -1});
    EXPECT_EQ(TakeError(), "");

    // With validation back on, the same bad id is reported again, and the builder is left
    // validating.
    VertexBuilder_SelectAccessors(true);
    Call("vertex_position", {99, 1.0, 1.0});
    EXPECT_EQ(TakeError(), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

TEST_F(VertexBufferTest, AFormatDeletedWhileInUseIsNotRead)
{
    const int32_t format = PositionColour();
    const int32_t id = NewBuffer(format);
    Call("vertex_position", {id, 1.0, 2.0});
    Call("vertex_colour", {id, 0xFFFFFF, 1.0});
    // The buffer was ended before its format was deleted. Without the format, submit treats it as
    // not ended rather than reading the format, and beginning with the deleted id reports the
    // format as illegal.
    Call("vertex_end", {id});
    Call("vertex_format_delete", {format});
    ASSERT_EQ(GR_VertexFormat_Get(format), nullptr);
    Call("vertex_submit", {id, 4, -1});
    EXPECT_EQ(TakeError(), "vertex_submit: Must finish with vertex_end() before submitting.");
    Call("vertex_begin", {id, format});
    EXPECT_EQ(TakeError(), "vertex_create_buffer: Illegal vertex format specified");
}

TEST_F(VertexBufferTest, SubmissionChecks)
{
    const int32_t format = PositionColour();
    const int32_t id = NewBuffer(format);
    // A buffer still open for building cannot be submitted.
    Call("vertex_submit", {id, 4, -1});
    EXPECT_EQ(TakeError(), "vertex_submit: Must finish with vertex_end() before submitting.");
    Call("vertex_end", {id});
    // Types 0 and 7 both fall outside the accepted primitive types; submit reports this and
    // returns -1.
    for (int type : {0, 7}) {
        EXPECT_EQ(CallReal("vertex_submit", {id, type, -1}), -1.0);
        EXPECT_EQ(TakeError(), "vertex_submit: Primitive type error.") << type;
    }
    Call("vertex_submit", {id, 4});
    EXPECT_EQ(TakeError(), "vertex_submit: Illegal argument count");
    Call("vertex_submit", {40, 4, -1});
    EXPECT_EQ(TakeError(), "vertex_submit: Illegal vertex buffer specified.");
    Call("vertex_freeze", {id, 1});
    EXPECT_EQ(TakeError(), "vertex_freeze: Illegal argument count");
    // Freeze is refused while the buffer is open for building, and also on a buffer that was never
    // begun and ended.
    Call("vertex_begin", {id, format});
    Call("vertex_freeze", {id});
    EXPECT_EQ(TakeError(), "vertex_freeze: must end the vertex builder first");
    // Without a device a freeze cannot be made: the buffer stays in memory.
    Call("vertex_end", {id});
    Call("vertex_freeze", {id});
    EXPECT_EQ(TakeError(), "");
    EXPECT_FALSE(VertexBuffer_Get(id)->m_Frozen);
    EXPECT_NE(VertexBuffer_Get(id)->m_pData, nullptr);
    const int32_t fresh = int32_t(CallReal("vertex_create_buffer"));
    Call("vertex_freeze", {fresh});
    EXPECT_EQ(TakeError(), "vertex_freeze: Must finish with vertex_end() before freezing.");
}

TEST_F(VertexBufferTest, ChunksAreWholePrimitivesThatFitTheBatch)
{
    // A chunk holds at most 16384 vertices, or fewer if 589824 bytes run out first, cut down to
    // whole primitives. With 24-byte vertices a triangle list gets 16383 (the largest multiple of
    // 3), and lines and points get 16384. At 36 bytes, 589824 / 36 = 16384, so triangles again get
    // 16383. Strips and fans give 0, meaning they are not split into chunks.
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLELIST, 24), 16383);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_LINELIST, 24), 16384);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_POINTLIST, 24), 16384);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLELIST, 100), 5898);  // 589824 / 100 = 5898
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_LINELIST, 100), 5898);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLELIST, 36), 16383);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLESTRIP, 24), 0);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_LINESTRIP, 24), 0);
    EXPECT_EQ(VertexBuffer_ChunkVertices(PR_TRIANGLEFAN, 24), 0);
}

// --- With a graphics device ---------------------------------------------------------------------------

class VertexBufferDrawing : public VertexBufferTest {
protected:
    void SetUp() override
    {
        // Nothing below can draw without a working renderer, so a failed session stops the test
        // here, before any built-in is registered.
        ASSERT_TRUE(session.Ok()) << session.Error();
        // A red texture and a page entry on it, made before the memory
        // snapshot: they live as long as the device.
        const uint32_t red = 0xFF0000FFu;
        redTexture = GR_Texture_CreateFromPixels(1, 1, &red, 4);
        redEntry = QKTPageEntry{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(redTexture)};
        GR_TPageEntry_Register(&redEntry);
        VertexBufferTest::SetUp();
    }
    void TearDown() override
    {
        // Tear down in reverse order: the base tables first, then the page entry registered before
        // them.
        VertexBufferTest::TearDown();
        GR_TPageEntry_Unregister(&redEntry);
    }
    // The window is 32 × 32 pixels; the pixel checks below read from it.
    GLTest::RendererSession session{32, 32};
    int redTexture = -1;
    QKTPageEntry redEntry{};

    // A triangle-list buffer of `n` vertices: every triangle degenerate at
    // the origin except the last, which covers the window's left half.
    int32_t LargeList(int32_t n, uint32_t colour)
    {
        // n should be a multiple of 3 for a triangle list. Both 3 and 20001 are. Pixel (2, 8) lies
        // inside the last triangle.
        const int32_t id = NewBuffer(Textured());
        for (int32_t v = 0; v < n - 3; ++v) TexturedVertex(id, 0, 0, colour);
        TexturedVertex(id, 0, 0, colour);
        TexturedVertex(id, 16, 0, colour);
        TexturedVertex(id, 0, 64, colour);
        Call("vertex_end", {id});
        return id;
    }
};

TEST_F(VertexBufferDrawing, ASmallBufferDrawsInOneBatch)
{
    // Triangle (0,0), (32,0), (0,32) fills the upper-left half. Pixel (4, 4) is green, while (28,
    // 28) keeps the transparent black it was cleared to.
    const int32_t id = NewBuffer(Textured());
    TexturedVertex(id, 0, 0, 0x00FF00);
    TexturedVertex(id, 32, 0, 0x00FF00);
    TexturedVertex(id, 0, 32, 0x00FF00);
    Call("vertex_end", {id});
    EXPECT_EQ(CallReal("vertex_submit", {id, PR_TRIANGLELIST, -1}), -1.0);
    EXPECT_EQ(session.Pixel(4, 4), GLTest::RGBA(0, 255, 0));
    EXPECT_EQ(session.Pixel(28, 28), GLTest::RGBA(0, 0, 0, 0));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBufferDrawing, LargeTriangleListsGoInChunksStripsAreNotDrawn)
{
    // 20001 = 16383 + 3618, and 3618 is a multiple of 3, so no triangle is split. The last
    // triangle starts at vertex 19998, inside the second chunk. The flush makes the batched
    // vertices draw before the calls are counted.
    const int32_t id = LargeList(20001, 0x0000FF);
    const uint64_t calls = GR_DrawCallCount();
    Call("vertex_submit", {id, PR_TRIANGLELIST, -1});
    GR_Batch_Flush();
    // 16383 vertices, then the other 3618.
    EXPECT_EQ(GR_DrawCallCount() - calls, 2u);
    // The last triangle lies in the second chunk and is whole.
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(255, 0, 0));

    // Strips get a chunk size of 0, so nothing is drawn: there is no new draw call, and the red
    // left by the list stays.
    const int32_t strip = LargeList(20001, 0x00FF00);
    const uint64_t before = GR_DrawCallCount();
    Call("vertex_submit", {strip, PR_TRIANGLESTRIP, -1});
    GR_Batch_Flush();
    EXPECT_EQ(GR_DrawCallCount(), before);
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBufferDrawing, AFrozenBufferDrawsFromItsGPUCopy)
{
    // Freezing releases the CPU bytes and keeps a ready GPU copy. The vertex count survives, so
    // get_number still answers 3.
    const int32_t id = LargeList(3, 0x00FF00);
    Call("vertex_freeze", {id});
    const VertexBuffer* vb = VertexBuffer_Get(id);
    ASSERT_TRUE(vb->m_Frozen);
    EXPECT_EQ(vb->m_pData, nullptr);
    ASSERT_NE(vb->m_pGPU, nullptr);
    EXPECT_TRUE(vb->m_pGPU->IsReady());
    Call("vertex_submit", {id, PR_TRIANGLELIST, -1});
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(0, 255, 0));
    EXPECT_EQ(CallReal("vertex_get_number", {id}), 3.0);
    EXPECT_EQ(TakeError(), "");

    // Frozen is for good: no fans, no building, no second freeze.
    Call("vertex_submit", {id, PR_TRIANGLEFAN, -1});
    EXPECT_EQ(TakeError(), "vertex_submit: Primitive type error.");
    Call("vertex_begin", {id, Textured()});
    EXPECT_EQ(TakeError(), "vertex_begin: Illegal vertex buffer specified.");
    Call("vertex_freeze", {id});
    EXPECT_EQ(TakeError(), "vertex_freeze: Illegal vertex buffer specified.");

    // After the renderer dropped the copies, a copy made again holds nothing.
    VertexBuffer_FreeAllFrozen();
    EXPECT_EQ(vb->m_pGPU, nullptr);
    GR_D3D_Clear(0, 1.0f, 0, 1);
    Call("vertex_submit", {id, PR_TRIANGLELIST, -1});
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(0, 0, 0, 0));
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(CallReal("vertex_delete_buffer", {id}), -1.0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexBufferDrawing, TheTextureArgumentTakesIdsAndPageEntries)
{
    ASSERT_GE(redTexture, 0);
    const int32_t id = LargeList(3, 0xFFFFFF);
    // With white vertices, the pixel shows the texture's colour. The same texture is reached by
    // its id and by a pointer to its registered page entry; an unknown number draws plain white.
    Call("vertex_submit", {id, PR_TRIANGLELIST, redTexture});
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(255, 0, 0));
    // A value that is neither an id nor a live entry draws untextured.
    Call("vertex_submit", {id, PR_TRIANGLELIST, 123456});
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(255, 255, 255));
    RValue pointer = RValue_MakeUndefined();
    RValue_SetPtr(&pointer, &redEntry);
    Call("vertex_submit", {id, PR_TRIANGLELIST, pointer});
    EXPECT_EQ(session.Pixel(2, 8), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(TakeError(), "");
}

// --- Exchange with binary buffers ------------------------------------------------------------------------

TEST_F(VertexBufferTest, AVertexBufferFromABinaryBufferEndsAtItsLastWholeVertex)
{
    const int32_t format = Textured();
    const int32_t buffer = Buffer_Create(128, eBuffer_Fixed, 1);
    IBuffer* b = Buffer_Get(buffer);
    // 100 used bytes hold 4 whole 24-byte vertices (96 bytes). The trailing 4 bytes are still
    // copied, as the 100-byte comparison shows, but they do not count as a vertex.
    for (int i = 0; i < 100; ++i) b->m_pData[i] = uint8_t(i + 1);
    b->m_UsedSize = 100;
    const int32_t id = int32_t(CallReal("vertex_create_buffer_from_buffer", {buffer, format}));
    ASSERT_GE(id, 0);
    const VertexBuffer* vb = VertexBuffer_Get(id);
    EXPECT_EQ(vb->m_VertexCount, 4);
    EXPECT_EQ(vb->m_WriteOffset, 96u);
    EXPECT_EQ(vb->m_Capacity, 256u);
    EXPECT_EQ(Bytes(id, 100), std::vector<uint8_t>(b->m_pData, b->m_pData + 100));
    EXPECT_EQ(VertexBuffer_ContentsFormat(vb), GR_VertexFormat_Get(format));
    // The new buffer takes the format as its contents format and is not open for building.
    EXPECT_EQ(vb->m_BuildingFormat, 0);
    EXPECT_EQ(TakeError(), "");

    // Four vertices come back out as 96 bytes.
    const int32_t back = int32_t(CallReal("buffer_create_from_vertex_buffer", {id, eBuffer_Grow, 1}));
    ASSERT_NE(Buffer_Get(back), nullptr);
    EXPECT_EQ(Buffer_Get(back)->m_Size, 96);
    EXPECT_EQ(memcmp(Buffer_Get(back)->m_pData, b->m_pData, 96), 0);

    struct {
        std::vector<Arg> args;
        const char* message;
    } bad[] = {
        {{buffer}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {{77, format}, "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {{buffer, 5}, "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
    };
    for (auto& c : bad) {
        EXPECT_EQ(CallReal("vertex_create_buffer_from_buffer", c.args), -1.0);
        EXPECT_EQ(TakeError(), c.message);
    }
}

TEST_F(VertexBufferTest, TheExtFormLeavesWhatTheBufferCannotGiveZero)
{
    const int32_t format = PositionColour();  // 12 bytes
    const int32_t buffer = Buffer_Create(40, eBuffer_Fixed, 1);
    IBuffer* b = Buffer_Get(buffer);
    for (int i = 0; i < 40; ++i) b->m_pData[i] = uint8_t(0xA0 + i);
    // 3 vertices of 12 bytes need 36 bytes from offset 30, but this 40-byte fixed buffer has only
    // 10 there. Bytes 10 to 35 are left zero, and the capacity is exactly 36.
    const int32_t id = int32_t(CallReal("vertex_create_buffer_from_buffer_ext", {buffer, format, 30, 3}));
    ASSERT_GE(id, 0);
    const VertexBuffer* vb = VertexBuffer_Get(id);
    EXPECT_EQ(vb->m_VertexCount, 3);
    EXPECT_EQ(vb->m_Capacity, 36u);
    EXPECT_EQ(vb->m_WriteOffset, 36u);
    std::vector<uint8_t> want(36, 0);
    for (int i = 0; i < 10; ++i) want[size_t(i)] = uint8_t(0xA0 + 30 + i);
    EXPECT_EQ(Bytes(id, 36), want);

    // A wrap buffer goes round.
    const int32_t wrap = Buffer_Create(40, eBuffer_Wrap, 1);
    memcpy(Buffer_Get(wrap)->m_pData, b->m_pData, 40);
    // A wrap buffer reads the 24 bytes modulo its size: bytes 30 to 39, then 0 to 13.
    const int32_t round = int32_t(CallReal("vertex_create_buffer_from_buffer_ext", {wrap, format, 30, 2}));
    for (int i = 0; i < 24; ++i) want[size_t(i)] = uint8_t(0xA0 + (30 + i) % 40);
    EXPECT_EQ(Bytes(round, 24), std::vector<uint8_t>(want.begin(), want.begin() + 24));
    EXPECT_EQ(TakeError(), "");

    // A count of -1 creates nothing, and a missing fourth argument is refused.
    EXPECT_EQ(CallReal("vertex_create_buffer_from_buffer_ext", {buffer, format, 0, -1}), -1.0);
    EXPECT_EQ(TakeError(), "vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    EXPECT_EQ(CallReal("vertex_create_buffer_from_buffer_ext", {buffer, format, 0}), -1.0);
    EXPECT_EQ(TakeError(), "vertex_create_buffer_from_buffer_ext: Illegal argument count");
}

TEST_F(VertexBufferTest, BinaryBuffersFromVertexBuffers)
{
    const int32_t format = PositionColour();  // 12 bytes
    const int32_t id = NewBuffer(format);
    for (int v = 0; v < 12; ++v) {
        Call("vertex_position", {id, double(v), double(v)});
        Call("vertex_argb", {id, double(v)});
    }
    Call("vertex_end", {id});
    const std::vector<uint8_t> all = Bytes(id, 144);

    // Arguments: fixed kind, alignment 4, start vertex 8, count 10. Only 12 − 8 = 4 vertices exist
    // from there, so 48 bytes are taken, starting at byte 96.
    const int32_t part = int32_t(CallReal("buffer_create_from_vertex_buffer_ext", {id, eBuffer_Fixed, 4, 8, 10}));
    ASSERT_NE(Buffer_Get(part), nullptr);
    EXPECT_EQ(Buffer_Get(part)->m_Size, 48);  // cut to the 4 vertices after vertex 8
    EXPECT_EQ(memcmp(Buffer_Get(part)->m_pData, all.data() + 96, 48), 0);

    // buffer_copy_from_vertex_buffer of 10 from vertex 8 of 12 copies 4.
    const int32_t dest = Buffer_Create(100, eBuffer_Fixed, 1);
    Buffer_Get(dest)->m_Position = 7;
    // The copy lands at byte 2 of the destination. Byte 50 (2 + 48) stays zero, and the
    // destination's read position stays at 7.
    Call("buffer_copy_from_vertex_buffer", {id, 8, 10, dest, 2});
    EXPECT_EQ(memcmp(Buffer_Get(dest)->m_pData + 2, all.data() + 96, 48), 0);
    EXPECT_EQ(Buffer_Get(dest)->m_pData[50], 0);
    EXPECT_EQ(Buffer_Get(dest)->m_Position, 7);
    // A grow destination grows to take them.
    const int32_t grow = Buffer_Create(8, eBuffer_Grow, 1);
    // 144 bytes at offset 4 need 148, and the 8-byte grow buffer is enlarged to exactly that.
    Call("buffer_copy_from_vertex_buffer", {id, 0, 12, grow, 4});
    EXPECT_EQ(Buffer_Get(grow)->m_Size, 148);
    EXPECT_EQ(memcmp(Buffer_Get(grow)->m_pData + 4, all.data(), 144), 0);
    EXPECT_EQ(TakeError(), "");

    // Begun and ended with no vertices, this buffer is the empty case the create and copy calls
    // refuse.
    const int32_t empty = int32_t(CallReal("vertex_create_buffer"));
    Call("vertex_begin", {empty, format});
    Call("vertex_end", {empty});
    struct {
        const char* name;
        std::vector<Arg> args;
        const char* message;
    } bad[] = {
        {"buffer_create_from_vertex_buffer", {40, 0, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {empty, 0, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {id, 0, 0}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer", {id, 0, 2048},
         "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {id, 0, 1, 12, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext", {id, 0, 1, -1, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext", {id, 0, 1, 0, 0},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {40, 0, 1, 0, 1},
         "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {"buffer_copy_from_vertex_buffer", {40, 0, 1, dest, 0},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {empty, 0, 1, dest, 0},
         "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {id, 0, -2, dest, 0},
         "buffer_copy_from_vertex_buffer: Specified number of verts invalid."},
        {"buffer_copy_from_vertex_buffer", {id, 12, 1, dest, 0},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {id, 0, 1, 55, 0},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    // Counting the live buffers before and after each call shows that no refused call leaves a
    // buffer behind. Only the create forms are checked for -1.
    for (auto& c : bad) {
        const int before = g_BufferCount > 0 ? int(std::count_if(g_ppBuffers, g_ppBuffers + g_BufferCount,
                                                                  [](IBuffer* x) { return x != nullptr; }))
                                             : 0;
        Result r = Call(c.name, c.args);
        if (std::string(c.name) != "buffer_copy_from_vertex_buffer") {
            EXPECT_EQ(r.Real(), -1.0) << c.message;
        }
        EXPECT_EQ(TakeError(), c.message);
        EXPECT_EQ(int(std::count_if(g_ppBuffers, g_ppBuffers + g_BufferCount, [](IBuffer* x) { return x != nullptr; })),
                  before)
            << c.message;
    }
}

TEST_F(VertexBufferDrawing, AFrozenVertexBufferCannotBeCopiedOut)
{
    // A frozen buffer has no CPU bytes, so all three ways of copying out refuse it with their own
    // message.
    const int32_t id = LargeList(3, 0xFFFFFF);
    Call("vertex_freeze", {id});
    ASSERT_TRUE(VertexBuffer_Get(id)->m_Frozen);
    const int32_t dest = Buffer_Create(100, eBuffer_Fixed, 1);
    EXPECT_EQ(CallReal("buffer_create_from_vertex_buffer", {id, 0, 1}), -1.0);
    EXPECT_EQ(TakeError(), "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
    EXPECT_EQ(CallReal("buffer_create_from_vertex_buffer_ext", {id, 0, 1, 0, 1}), -1.0);
    EXPECT_EQ(TakeError(), "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.");
    Call("buffer_copy_from_vertex_buffer", {id, 0, 1, dest, 0});
    EXPECT_EQ(TakeError(), "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
}

}  // namespace
