// The graphics recorder: strips and fans turned into lists, list growth,
// recolouring, chunked upload and drawing a recording on the offscreen
// context.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Recorder.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "support/RendererSession.h"

namespace {

// Vertices whose x is their index, so that a recorded list names its sources.
std::vector<SVertexNormal> Numbered(int n, uint32_t colour = 0xFF0000FE)
{
    std::vector<SVertexNormal> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = SVertexNormal{float(i), 0, 0, 0, 0, 1, colour, 0, 0};
    return v;
}

// Reads each recorded vertex's x back as the index of the source vertex it came from.
std::vector<int> Indexes(const GRVertexList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.count; ++i) out.push_back(int(list.vertices[i].x));
    return out;
}

// Make adds a recording to list and TearDown frees the whole list, so tests need not free what
// they make.
class Recorder : public ::testing::Test {
protected:
    void TearDown() override { GraphicsRecorder_Free(&list, 1); }
    GraphicsRecording* Make(uint32_t colour = 0xFF0000FE)
    {
        return GraphicsRecorder_Create(&list, colour, -1, nullptr);
    }
    GraphicsRecordingList list;
};

// A strip of n vertices gives n-2 triangles. For 5 these are 0 1 2, then 3 2 1 with the odd
// triangle's order flipped to keep its facing, then 2 3 4. A fan pivots on vertex 0 and a line
// strip repeats each inner vertex. Type 9 falls back to points, and too few vertices record
// nothing.
TEST_F(Recorder, PrimitivesBecomeListsWithTheWindingKept)
{
    const struct {
        int type, n;
        std::vector<int> triangles, lines, points;
    } cases[] = {
        {PR_TRIANGLESTRIP, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {}, {}},
        {PR_TRIANGLEFAN, 4, {0, 1, 2, 0, 2, 3}, {}, {}},
        {PR_TRIANGLELIST, 3, {0, 1, 2}, {}, {}},
        {PR_LINESTRIP, 3, {}, {0, 1, 1, 2}, {}},
        {PR_LINELIST, 4, {}, {0, 1, 2, 3}, {}},
        {PR_POINTLIST, 2, {}, {}, {0, 1}},
        {9, 2, {}, {}, {0, 1}},  // an unknown type records points
        {PR_LINESTRIP, 1, {}, {}, {}},
        {PR_TRIANGLESTRIP, 2, {}, {}, {}},
        {PR_TRIANGLEFAN, 2, {}, {}, {}},
    };
    for (const auto& c : cases) {
        GraphicsRecording* r = Make();
        std::vector<SVertexNormal> v = Numbered(c.n);
        GraphicsRecorder_AddPrimitive(r, c.type, c.n, v.data());
        EXPECT_EQ(Indexes(r->triangles), c.triangles) << "type " << c.type << " of " << c.n;
        EXPECT_EQ(Indexes(r->lines), c.lines) << "type " << c.type << " of " << c.n;
        EXPECT_EQ(Indexes(r->points), c.points) << "type " << c.type << " of " << c.n;
    }
}

// The value passed is added to the count. The first call allocates just that many, a larger need
// doubles the capacity and 0 changes nothing. -1 shrinks the capacity to the count and leaves the
// count as it is.
TEST_F(Recorder, ReserveStartsAtTheRequestAndDoublesAndShrinksToTheCount)
{
    GRVertexList l;
    ASSERT_TRUE(GraphicsRecorder_Reserve(&l, 10));
    EXPECT_EQ(l.capacity, 10);
    EXPECT_EQ(l.count, 10);
    ASSERT_TRUE(GraphicsRecorder_Reserve(&l, 1));
    EXPECT_EQ(l.capacity, 20);
    EXPECT_EQ(l.count, 11);
    ASSERT_TRUE(GraphicsRecorder_Reserve(&l, 0));
    EXPECT_EQ(l.count, 11);
    ASSERT_TRUE(GraphicsRecorder_Reserve(&l, -1));
    EXPECT_EQ(l.capacity, 11);
    EXPECT_EQ(l.count, 11);
    // A request beyond what a block can describe is refused, nothing changed.
    EXPECT_FALSE(GraphicsRecorder_Reserve(&l, 0x7FFFFFF0));
    EXPECT_EQ(l.count, 11);
    // The list belongs to no recording, so its vertices are freed by hand.
    MEM_FREE(l.vertices);
}

// Vertices whose colour has bit 0 set, v[1] and v[4], keep their colour. All others take the new
// colour with bit 0 cleared, in triangles, lines and points alike, and so does the recording's own
// colour.
TEST_F(Recorder, RecolouringChangesOnlyTheDrawColourVertices)
{
    GraphicsRecording* r = Make(0xFF0000FE);
    std::vector<SVertexNormal> v = Numbered(6, 0xFF0000FE);
    v[1].colour = 0xFF0000FF;  // own colour: the same red with bit 0 set
    v[4].colour = 0x80112233;
    GraphicsRecorder_AddPrimitive(r, PR_TRIANGLELIST, 3, v.data());
    GraphicsRecorder_AddPrimitive(r, PR_LINELIST, 2, v.data() + 3);
    GraphicsRecorder_AddPrimitive(r, PR_POINTLIST, 1, v.data() + 5);
    GraphicsRecorder_SetColour(r, 0xFFFF0001);  // bit 0 set: stored cleared
    EXPECT_EQ(r->colour, 0xFFFF0000u);
    EXPECT_EQ(r->triangles.vertices[0].colour, 0xFFFF0000u);
    EXPECT_EQ(r->triangles.vertices[1].colour, 0xFF0000FFu) << "own colour kept";
    EXPECT_EQ(r->triangles.vertices[2].colour, 0xFFFF0000u);
    EXPECT_EQ(r->lines.vertices[0].colour, 0xFFFF0000u);
    EXPECT_EQ(r->lines.vertices[1].colour, 0x80112233u);
    EXPECT_EQ(r->points.vertices[0].colour, 0xFFFF0000u);
    // A recording without draw-colour vertices is never recoloured.
    GraphicsRecording* own = Make(1);
    // Its vertex has bit 0 clear, yet the recording's colour 1 stops the recolour.
    GraphicsRecorder_AddPrimitive(own, PR_POINTLIST, 1, v.data());
    GraphicsRecorder_SetColour(own, 0xFF00FF00);
    EXPECT_EQ(own->colour, 1u);
    EXPECT_EQ(own->points.vertices[0].colour, 0xFF0000FEu);
}

// Freeing a list that holds the current recording also clears g_CurrentRecording, so the global is
// not left pointing at freed memory.
TEST_F(Recorder, FreeingTheListForgetsTheCurrentRecording)
{
    g_CurrentRecording = Make();
    Make();
    EXPECT_EQ(list.count, 2);
    GraphicsRecorder_Free(&list, 1);
    EXPECT_EQ(g_CurrentRecording, nullptr);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
}

class RecorderGL : public Recorder {
protected:
    // Every test here draws or uploads, so the offscreen context must be ready.
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    void TearDown() override { GraphicsRecorder_Free(&list, 1); }
    GLTest::RendererSession session{64, 64};
};

TEST_F(RecorderGL, UploadCutsTrianglesIntoBuffersOfAtMost999999)
{
    // The count is three more than two chunks. The expected sizes show a chunk is 999999 vertices,
    // a multiple of three, so no triangle is split between buffers.
    const int n = 2 * GR_RECORDER_CHUNK + 3;
    std::vector<SVertexNormal> v(size_t(n), SVertexNormal{0, 0, 0, 0, 0, 1, 0xFFFFFFFE, 0, 0});
    GRBufferSet* set = GraphicsRecorder_Upload(v.data(), n);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 3);
    EXPECT_EQ(set->buffers[0].vertices, 999999);
    EXPECT_EQ(set->buffers[1].vertices, 999999);
    EXPECT_EQ(set->buffers[2].vertices, 3);
    GraphicsRecording* r = Make();
    r->triangleBuffers = set;  // freed with the recording
}

// Drawing at (x, y) moves the recording only for that draw, so the world matrix and the repeat
// setting read the same afterwards. One upload serves both draws.
TEST_F(RecorderGL, DrawMovesTheRecordingAndPutsTheWorldBack)
{
    // A red square of two triangles from (0, 0) to (8, 8) in room pixels,
    // drawn at (20, 30): the pixels there turn red and the origin stays clear.
    GraphicsRecording* r = Make();
    // Bit 0 set marks red as an own colour, so it is drawn as exact 255 red.
    const uint32_t red = GLTest::RGBA(255, 0, 0) | 1u;
    const SVertexNormal quad[6] = {{0, 0, 0, 0, 0, 0, red, 0, 0}, {8, 0, 0, 0, 0, 0, red, 0, 0},
                                   {8, 8, 0, 0, 0, 0, red, 0, 0}, {8, 8, 0, 0, 0, 0, red, 0, 0},
                                   {0, 8, 0, 0, 0, 0, red, 0, 0}, {0, 0, 0, 0, 0, 0, red, 0, 0}};
    GraphicsRecorder_AddPrimitive(r, PR_TRIANGLELIST, 6, quad);
    // Clearing to colour 0 lets the pixel at (4, 4) show that nothing was drawn at the
    // untranslated origin.
    GR_D3D_Clear(0, 1.0f, 0, 1);
    Matrix44 worldBefore;
    GR_Matrix_Get(MATRIX_WORLD, worldBefore);
    const bool repeatBefore = GR_Texture_GetRepeat();
    const int uploads = GraphicsRecorder_UploadCount();
    GraphicsRecorder_Draw(r, 20, 30, 0);
    GraphicsRecorder_Draw(r, 40, 10, 0);
    EXPECT_EQ(GraphicsRecorder_UploadCount(), uploads + 1) << "uploaded once, drawn twice";
    // The square spans 20 to 28 by 30 to 38 at the first position and 40 to 48 by 10 to 18 at the
    // second.
    EXPECT_EQ(session.Pixel(24, 34), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(44, 14), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(session.Pixel(4, 4), GLTest::RGBA(0, 0, 0, 0));
    Matrix44 worldAfter;
    GR_Matrix_Get(MATRIX_WORLD, worldAfter);
    EXPECT_EQ(memcmp(&worldBefore, &worldAfter, sizeof worldAfter), 0);
    EXPECT_EQ(GR_Texture_GetRepeat(), repeatBefore);
    // A recolour drops the buffers; the next draw uploads once more.
    r->colour = GLTest::RGBA(255, 0, 0) & ~1u;
    for (int i = 0; i < 6; ++i) r->triangles.vertices[i].colour = GLTest::RGBA(255, 0, 0) & ~1u;
    GraphicsRecorder_SetColour(r, GLTest::RGBA(0, 255, 0));
    EXPECT_EQ(r->triangleBuffers, nullptr);
    GraphicsRecorder_Draw(r, 20, 30, 0);
    EXPECT_EQ(GraphicsRecorder_UploadCount(), uploads + 2);
    EXPECT_EQ(session.Pixel(24, 34), GLTest::RGBA(0, 255, 0));

    // Without vertex buffers the triangles are drawn from client memory and
    // nothing is uploaded.
    g_Device.supportsVBO = false;
    GraphicsRecorder_SetColour(r, GLTest::RGBA(0, 0, 255));
    GraphicsRecorder_Draw(r, 40, 10, 0);
    // Restored right after the draw so later tests see vertex buffers again.
    g_Device.supportsVBO = true;
    EXPECT_EQ(GraphicsRecorder_UploadCount(), uploads + 2);
    EXPECT_EQ(r->triangleBuffers, nullptr);
    EXPECT_EQ(session.Pixel(44, 14), GLTest::RGBA(0, 0, 255));
}

}  // namespace
