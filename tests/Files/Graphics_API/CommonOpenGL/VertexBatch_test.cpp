// The vertex batch on an offscreen GL context: requests with one key share a
// draw call, a key or state change flushes, the vertex and byte limits, strip
// joins with their filler vertices, fans and line strips drawn alone, and the
// deferred program switch.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "gl_test_support.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GLTest::RendererSession;
using GLTest::RGBA;

class VertexBatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    // glDrawArrays calls made by the batch since the last call.
    uint64_t NewDrawCalls()
    {
        uint64_t now = GR_DrawCallCount();
        uint64_t n = now - m_lastDraws;
        m_lastDraws = now;
        return n;
    }
    RendererSession session;
    uint64_t m_lastDraws = GR_DrawCallCount();
};

GLTexture* SolidTexture(uint32_t colour)
{
    std::vector<uint32_t> pixels(4 * 4, colour);
    return CreateTextureFromPixels(pixels.data(), 4, 4, nullptr);
}

TEST_F(VertexBatch, QuadsOfOneTextureShareADrawCallAndAnyChangeBetweenThemFlushes)
{
    GLTexture* red = SolidTexture(RGBA(255, 0, 0));
    GLTexture* green = SolidTexture(RGBA(0, 255, 0));
    NewDrawCalls();

    ASSERT_TRUE(GLTest::Quad(red, 0, 0, 16, 16, 0xFFFFFFFF));
    ASSERT_TRUE(GLTest::Quad(red, 16, 0, 16, 16, 0xFFFFFFFF));
    EXPECT_EQ(NewDrawCalls(), 0u) << "nothing is drawn before the batch flushes";
    GR_Batch_Flush();
    EXPECT_EQ(NewDrawCalls(), 1u) << "two quads of one texture are one draw";
    EXPECT_EQ(session.Pixel(4, 4), RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(20, 4), RGBA(255, 0, 0));

    // Another texture: the first quad is drawn before the second is added.
    ASSERT_TRUE(GLTest::Quad(red, 0, 16, 16, 16, 0xFFFFFFFF));
    ASSERT_TRUE(GLTest::Quad(green, 16, 16, 16, 16, 0xFFFFFFFF));
    EXPECT_EQ(NewDrawCalls(), 1u);
    GR_Batch_Flush();
    EXPECT_EQ(NewDrawCalls(), 1u);
    EXPECT_EQ(session.Pixel(20, 20), RGBA(0, 255, 0));

    // A render state changed between two quads of one texture: the first is
    // drawn with the old state (blending on: half red over green), the
    // second with the new one (blending off: the vertex alpha replaces).
    ASSERT_TRUE(GLTest::Quad(green, 32, 0, 16, 16, 0xFFFFFFFF));
    GR_Batch_Flush();
    NewDrawCalls();
    ASSERT_TRUE(GLTest::Quad(red, 32, 0, 16, 16, 0x80FFFFFF));
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    ASSERT_TRUE(GLTest::Quad(red, 48, 0, 16, 16, 0x80FFFFFF));
    EXPECT_EQ(NewDrawCalls(), 1u) << "the state change flushed the first quad";
    GR_Batch_Flush();
    EXPECT_EQ(NewDrawCalls(), 1u);
    uint32_t blended = session.Pixel(36, 4);
    EXPECT_NEAR(int(blended & 0xFF), 128, 2);
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 127, 2);
    EXPECT_EQ(session.Pixel(52, 4), RGBA(255, 0, 0, 128));

    FreeTexture(red);
    FreeTexture(green);
}

TEST_F(VertexBatch, BatchesDrawnCountsEmptyFlushesButNotFlushesWithoutABatch)
{
    GR_Batch_Reset();
    NewDrawCalls();
    ASSERT_NE(GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_COLOUR, 6), nullptr);
    GR_Batch_ReturnVerts(6);
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_BatchesDrawn(), 1) << "a batch with a key but no vertices";
    EXPECT_EQ(NewDrawCalls(), 0u) << "and no draw call for it";
    GR_Batch_Flush();
    EXPECT_EQ(GR_Batch_BatchesDrawn(), 1) << "no batch pending: nothing counted";
    GR_Batch_Reset();
    EXPECT_EQ(GR_Batch_BatchesDrawn(), 0);
}

TEST_F(VertexBatch, ReturnedVerticesAreLeftOutOfTheDraw)
{
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 32, 32, RGBA(0, 0, 255)));
    ASSERT_TRUE(GLTest::ColourQuad(32, 0, 32, 32, RGBA(255, 255, 0)));
    GR_Batch_ReturnVerts(6);
    // The next request takes the place of the returned vertices.
    ASSERT_TRUE(GLTest::ColourQuad(0, 32, 32, 32, RGBA(0, 255, 255)));
    GR_Batch_Flush();
    EXPECT_EQ(session.Pixel(8, 8), RGBA(0, 0, 255));
    EXPECT_EQ(session.Pixel(40, 8), RGBA(0, 0, 0, 0)) << "the returned quad is not drawn";
    EXPECT_EQ(session.Pixel(8, 40), RGBA(0, 255, 255));
}

// One request of the table: primitive type, layout key and vertex count.
struct Request {
    int type;
    int key;
    int n;
};

struct BatchCase {
    const char* name;
    std::vector<Request> requests;
    uint64_t drawCalls;  // after a final flush
};

TEST_F(VertexBatch, KeysLimitsAndPrimitiveKindsDecideWhereBatchesBreak)
{
    const BatchCase cases[] = {
        {"reaching 16381 vertices appends", {{PR_LINELIST, 16, 16000}, {PR_LINELIST, 16, 381}}, 1},
        {"one vertex more flushes first", {{PR_LINELIST, 16, 16000}, {PR_LINELIST, 16, 382}}, 2},
        {"points, lines and triangle lists accumulate",
         {{PR_POINTLIST, 16, 1}, {PR_POINTLIST, 16, 1}, {PR_TRIANGLELIST, 24, 3}, {PR_TRIANGLELIST, 24, 3}},
         2},
        {"another layout key breaks the batch", {{PR_TRIANGLELIST, 16, 3}, {PR_TRIANGLELIST, 24, 3}}, 2},
        {"triangle fans always draw alone", {{PR_TRIANGLEFAN, 16, 4}, {PR_TRIANGLEFAN, 16, 4}}, 2},
        {"line strips always draw alone", {{PR_LINESTRIP, 16, 3}, {PR_LINESTRIP, 16, 3}}, 2},
        {"strips of one key are joined", {{PR_TRIANGLESTRIP, 16, 4}, {PR_TRIANGLESTRIP, 16, 4}}, 1},
        // 16381 vertices of 36 bytes still fit the 0x90000 bytes.
        {"the widest fixed layout at the vertex limit", {{PR_TRIANGLELIST, 36, 16000}, {PR_TRIANGLELIST, 36, 381}}, 1},
        // A 64-byte layout fills the memory at 9216 vertices: the byte
        // bound, not the vertex count, breaks the batch.
        {"a wide layout filling the memory exactly", {{PR_TRIANGLELIST, 64, 9000}, {PR_TRIANGLELIST, 64, 216}}, 1},
        {"one vertex past the memory flushes first", {{PR_TRIANGLELIST, 64, 9000}, {PR_TRIANGLELIST, 64, 217}}, 2},
        // A joined strip also needs room for its filler vertices (2 here).
        {"strip fillers count against the memory", {{PR_TRIANGLESTRIP, 64, 9000}, {PR_TRIANGLESTRIP, 64, 214}}, 1},
        {"strip fillers that do not fit flush first", {{PR_TRIANGLESTRIP, 64, 9000}, {PR_TRIANGLESTRIP, 64, 215}}, 2},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Batch_Flush();
        NewDrawCalls();
        for (const Request& r : c.requests) {
            void* v = GR_Batch_AllocVerts(r.type, nullptr, r.key, r.n);
            ASSERT_NE(v, nullptr);
            memset(v, 0, size_t(r.key) * size_t(r.n));
        }
        GR_Batch_Flush();
        EXPECT_EQ(NewDrawCalls(), c.drawCalls);
    }
}

TEST_F(VertexBatch, ARequestTooLargeForTheMemoryIsRefusedAndLeavesTheBatchAlone)
{
    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, RGBA(255, 0, 0)));
    NewDrawCalls();
    std::string log;
    {
        RunnerTest::ConsoleCapture capture;
        EXPECT_EQ(GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, 64, 9217), nullptr);
        log = capture.Text();
    }
    EXPECT_EQ(log, "GR_Batch_AllocVerts: 9217 vertices do not fit in the batch\n");
    EXPECT_EQ(NewDrawCalls(), 0u) << "the pending quad was not flushed for it";
    // A vertex count above 16381 that fits in bytes is taken on its own.
    void* big = GR_Batch_AllocVerts(PR_LINELIST, nullptr, 16, 20000);
    ASSERT_NE(big, nullptr);
    memset(big, 0, 16 * 20000);
    GR_Batch_Flush();
    EXPECT_EQ(NewDrawCalls(), 2u);
    EXPECT_EQ(session.Pixel(8, 8), RGBA(255, 0, 0));
}

// The x coordinate of each vertex in the batch memory (16-byte layout), from
// the first vertex of the batch.
std::vector<int> BatchOrder(const SVertexColour* first, int count)
{
    std::vector<int> xs;
    for (int i = 0; i < count; ++i) xs.push_back(int(first[i].x));
    return xs;
}

// Writes a strip of n vertices whose x coordinates are base, base + 1, ...
SVertexColour* Strip(int base, int n)
{
    auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, n));
    for (int i = 0; v && i < n; ++i) v[i] = SVertexColour{float(base + i), 0.0f, 0.0f, 0xFFFFFFFF};
    return v;
}

TEST_F(VertexBatch, StripJoinsRepeatTheLastAndFirstVerticesSoTheNewStripStartsEven)
{
    struct JoinCase {
        int first;  // vertices of strip A (x 0, 1, ...); strip B has 4 (x 10 ...)
        std::vector<int> order;
    };
    const JoinCase cases[] = {
        // Two fillers: A3 and B0 repeated.
        {4, {0, 1, 2, 3, 3, 10, 10, 11, 12, 13}},
        // Three fillers after an odd strip: A2 once, B0 twice.
        {3, {0, 1, 2, 2, 10, 10, 10, 11, 12, 13}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.first);
        GR_Batch_Flush();
        NewDrawCalls();
        SVertexColour* a = Strip(0, c.first);
        ASSERT_NE(a, nullptr);
        SVertexColour* b = Strip(10, 4);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b - a, 6) << "strip B starts at an even index";
        GR_Batch_Flush();  // writes the fillers, draws one strip
        EXPECT_EQ(NewDrawCalls(), 1u);
        EXPECT_EQ(BatchOrder(a, int(c.order.size())), c.order);
    }
    // A third strip joins the first two the same way (fillers written when
    // the third arrives).
    GR_Batch_Flush();
    SVertexColour* a = Strip(0, 4);
    Strip(10, 4);
    SVertexColour* third = Strip(20, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third - a, 12);
    GR_Batch_Flush();
    EXPECT_EQ(BatchOrder(a, 15), (std::vector<int>{0, 1, 2, 3, 3, 10, 10, 11, 12, 13, 13, 20, 20, 21, 22}));
}

TEST_F(VertexBatch, AJoinedStripDrawsBothStripsWithoutBridgingTriangles)
{
    // Two separate squares as strips; the degenerate fillers must not draw
    // anything between them.
    auto square = [](float x, uint32_t colour) {
        auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, 4));
        ASSERT_NE(v, nullptr);
        v[0] = {x, 0, 0, colour};
        v[1] = {x + 16, 0, 0, colour};
        v[2] = {x, 16, 0, colour};
        v[3] = {x + 16, 16, 0, colour};
    };
    square(0, RGBA(255, 0, 0));
    square(40, RGBA(0, 0, 255));
    GR_Batch_Flush();
    EXPECT_EQ(session.Pixel(8, 8), RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(48, 8), RGBA(0, 0, 255));
    EXPECT_EQ(session.Pixel(28, 8), RGBA(0, 0, 0, 0)) << "nothing between the squares";
}

TEST_F(VertexBatch, AProgramSwitchReachesGLOnlyAtTheNextFlush)
{
    const char* vs = "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n";
    const char* fs = "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    int handle = ShaderManager_AddProgram(vs, fs, nullptr, 0, nullptr);
    ASSERT_GE(handle, 0);
    GLint glProgram = ShaderManager_GetProgram(handle)->program;

    ASSERT_TRUE(GLTest::ColourQuad(0, 0, 16, 16, RGBA(255, 0, 0)));
    ShaderManager_SetWanted(handle);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_NE(current, glProgram) << "asking for a program sends nothing";
    EXPECT_EQ(ShaderManager_GetCurrent(), -1);

    // The next request flushes the pending quad with the old program first.
    NewDrawCalls();
    auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_COLOUR, 3));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(NewDrawCalls(), 1u);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, glProgram) << "switched at the flush";
    EXPECT_EQ(ShaderManager_GetCurrent(), handle);
    // In clip space: a triangle over the window's left half.
    v[0] = {-1, -1, 0, 0};
    v[1] = {0, -1, 0, 0};
    v[2] = {-1, 1, 0, 0};
    GR_Batch_Flush();
    EXPECT_EQ(session.Pixel(2, 60), RGBA(0, 255, 0)) << "drawn with the game program";
    EXPECT_EQ(session.Pixel(8, 4), RGBA(255, 0, 0)) << "the earlier quad kept the emulation program";

    // Back to the emulation programs: pending until the next flush, then no
    // program of the table is current.
    ShaderManager_SetWanted(-1);
    EXPECT_TRUE(ShaderManager_ChangePending());
    GR_Batch_Flush();
    EXPECT_FALSE(ShaderManager_ChangePending());
    EXPECT_EQ(ShaderManager_GetCurrent(), -1);
    // Asking again for what is current is no change at all.
    ShaderManager_SetWanted(-1);
    EXPECT_FALSE(ShaderManager_ChangePending());
}

TEST(VertexBatchWithoutDevice, RequestsAreTakenAndFlushesDrawNothing)
{
    // No GL context: the device is not ready, drawing code still runs.
    GR_Batch_Reset();
    uint64_t draws = GR_DrawCallCount();
    ASSERT_NE(GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_COLOUR, 6), nullptr);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
    ASSERT_NE(GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_COLOUR, 6), nullptr);
    GR_Batch_Flush();
    EXPECT_EQ(GR_DrawCallCount(), draws);
    EXPECT_FALSE(g_RenderStateManager.IsDirty()) << "states count as applied";
    EXPECT_EQ(GR_Batch_BatchesDrawn(), 2);
    GR_Batch_Reset();
    g_RenderStateManager.Reset();
}

using GLTest::FlushedBatch;

// A run of quads written straight into the batch puts them where requests
// of six vertices would, and breaks the batch where those would: the
// batches flushed (their keys, sizes and vertices) are the same, whatever
// the batch held before the run.

TEST(VertexBatchWithoutDevice, ARunOfQuadsBreaksTheBatchWhereRequestsOfSixVerticesWould)
{
    GLTexture* const a = reinterpret_cast<GLTexture*>(uintptr_t(0x1000));
    GLTexture* const b = reinterpret_cast<GLTexture*>(uintptr_t(0x2000));
    struct Case {
        const char* name;
        int type;  // of what the batch holds before the quads
        GLTexture* texture;
        int key;
        int before;
        bool dirty;  // a render state changed before the quads
    };
    const Case cases[] = {
        {"an empty batch", PR_TRIANGLELIST, a, VERTEX_STRIDE_TEXTURED, 0, false},
        {"quads of the same texture", PR_TRIANGLELIST, a, VERTEX_STRIDE_TEXTURED, 600, false},
        {"room for exactly one more quad", PR_TRIANGLELIST, a, VERTEX_STRIDE_TEXTURED, GR_BATCH_MAX_ALLOC_VERTS - 6,
         false},
        {"room for less than a quad", PR_TRIANGLELIST, a, VERTEX_STRIDE_TEXTURED, GR_BATCH_MAX_ALLOC_VERTS - 5, false},
        {"another texture", PR_TRIANGLELIST, b, VERTEX_STRIDE_TEXTURED, 12, false},
        {"untextured triangles", PR_TRIANGLELIST, a, VERTEX_STRIDE_COLOUR, 3, false},
        {"a strip", PR_TRIANGLESTRIP, a, VERTEX_STRIDE_TEXTURED, 4, false},
        {"a state changed after quads of the same texture", PR_TRIANGLELIST, a, VERTEX_STRIDE_TEXTURED, 6, true},
    };
    constexpr int kQuads = 6000;  // more than two full batches
    // Quad q's vertices carry q and the corner in x and y.
    auto fill = [](SVertexTextured* v, int q) {
        for (int k = 0; k < 6; ++k) v[k] = SVertexTextured{float(q), float(k), 0.5f, 0xFFFFFFFFu, 0.25f, 0.75f};
    };
    std::vector<FlushedBatch> flushed[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int direct = 0; direct < 2; ++direct) {
            flushed[direct].clear();
            GLTest::RecordFlushedBatches(&flushed[direct]);
            GR_Batch_Reset();
            if (c.before > 0) {
                void* v = GR_Batch_AllocVerts(c.type, c.texture, c.key, c.before);
                ASSERT_NE(v, nullptr);
                memset(v, 0x5A, size_t(c.before) * size_t(c.key));
            }
            if (c.dirty) g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
            if (direct) {
                GRBatchRun run;
                for (int q = 0; q < kQuads; ++q) {
                    if (!run.open || run.next + 6 > run.end) {
                        GR_Batch_CloseRun(run);
                        GR_Batch_OpenRun(run, a, 6);
                        ASSERT_TRUE(run.open);
                    }
                    fill(run.next, q);
                    run.next += 6;
                }
                GR_Batch_CloseRun(run);
            } else {
                for (int q = 0; q < kQuads; ++q) {
                    auto* v = static_cast<SVertexTextured*>(
                        GR_Batch_AllocVerts(PR_TRIANGLELIST, a, VERTEX_STRIDE_TEXTURED, 6));
                    ASSERT_NE(v, nullptr);
                    fill(v, q);
                }
            }
            GR_Batch_Flush();
            GR_Batch_SetObserver(nullptr);
            g_RenderStateManager.Reset();
        }
        EXPECT_GE(flushed[0].size(), 3u);
        EXPECT_TRUE(flushed[1] == flushed[0]) << flushed[1].size() << " batches against " << flushed[0].size();
    }
    GR_Batch_Reset();
}

}  // namespace
