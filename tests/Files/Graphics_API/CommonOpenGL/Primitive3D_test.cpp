// The 3D primitive builder and the six shapes, observed through a current
// recording (which keeps every submitted primitive as lists): early
// submission with continuation, the capacity of each kind, vertex colours,
// texture-page mapping, shape tessellation and the texture-repeat frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Recorder.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"

namespace {

// Each test starts with a fresh recording in `list` that is made the current one, so every GR_3D
// call records into it. The draw colour is set to white and texture repeat is off. The shape tests
// depend on both: they expect 0xFFFFFFFE vertex colours and check that repeat is restored.
class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        recording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
        g_CurrentRecording = recording;
        GR_Draw_SetColour(0xFFFFFF);
        GR_Texture_SetRepeat(false);
    }
    void TearDown() override
    {
        // Freeing `list` also frees any recording a test made partway through. Render states are
        // reset so that one test's state cannot reach the next.
        GraphicsRecorder_Free(&list, 1);
        GR_RenderStates_Reset();
    }
    // Vertices numbered by x.
    static void Feed(int from, int to)
    {
        // Each vertex's x is its index, so reading x back shows both the order and any vertex
        // carried across a submission.
        for (int i = from; i < to; ++i) GR_3D_Vertex(float(i), 0, 0);
    }
    std::vector<int> Xs(const GRVertexList& l) const
    {
        std::vector<int> out;
        // Only x is compared; it is truncated to int, which is exact because Feed uses whole
        // numbers.
        for (int i = 0; i < l.count; ++i) out.push_back(int(l.vertices[i].x));
        return out;
    }
    GraphicsRecordingList list;
    GraphicsRecording* recording = nullptr;
};

// The builder holds 1000 vertices. The 1001st submits the first 1000 as 998 triangles (2994 listed
// vertices) and keeps the last two plus the new one. PrimitiveEnd then adds one more triangle,
// giving 999 in all, as a 1001-vertex strip would.
TEST_F(Builder, AStripOf1001IsSubmittedAs1000And3WithoutGapOrWindingChange)
{
    GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, -1);
    Feed(0, 1001);
    EXPECT_EQ(recording->triangles.count, 3 * 998) << "the first 1000 went at the 1001st vertex";
    EXPECT_EQ(GR_3D_Primitive().count, 3) << "999th, 1000th and 1001st";
    GR_3D_PrimitiveEnd();

    // The same as one strip of 1001 recorded at once.
    GraphicsRecording* whole = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    // This second recording is not the current one, so only the explicit AddPrimitive call below
    // writes to it.
    std::vector<SVertexNormal> v(1001);
    for (int i = 0; i < 1001; ++i) v[size_t(i)] = SVertexNormal{float(i), 0, 0, 0, 0, 0, 0, 0, 0};
    GraphicsRecorder_AddPrimitive(whole, PR_TRIANGLESTRIP, 1001, v.data());
    // Equal x sequences show that the split strip has no gap and keeps the same vertex order, and
    // so the same winding, in every triangle.
    EXPECT_EQ(Xs(recording->triangles), Xs(whole->triangles));
}

TEST_F(Builder, EarlySubmissionKeepsWhatEachKindContinuesWith)
{
    // Triangle list: 999 go, the 1000th starts the next buffer.
    GR_3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
    // A 1000th list vertex would leave a partial triangle, so only 999 (333 triangles) are
    // submitted and the last vertex begins the next buffer.
    Feed(0, 1000);
    EXPECT_EQ(recording->triangles.count, 999);
    EXPECT_EQ(GR_3D_Primitive().count, 1);
    // Freeing the list also frees the current recording, so a new one is created and assigned to
    // g_CurrentRecording before the next Begin.
    GraphicsRecorder_Free(&list, 1);

    // Fan of 1500: 1000 go, the centre and the last one stay; the whole fan
    // keeps its centre in every triangle.
    recording = g_CurrentRecording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, -1);
    Feed(0, 1500);
    // 1000 fan vertices give 998 triangles. What remains is the centre, vertex 999 and vertices
    // 1000 to 1499: 1 + 1 + 500 = 502.
    EXPECT_EQ(recording->triangles.count, 3 * 998);
    EXPECT_EQ(GR_3D_Primitive().count, 502);
    GR_3D_PrimitiveEnd();
    std::vector<int> xs = Xs(recording->triangles);
    ASSERT_EQ(xs.size(), size_t(3 * 1498));
    // Triangle t of the whole fan is (0, t+1, t+2) for every t from 0 to 1497, on both sides of
    // the split.
    for (size_t t = 0; t < 1498; ++t) {
        EXPECT_EQ(xs[3 * t], 0) << t;
        EXPECT_EQ(xs[3 * t + 1], int(t) + 1) << t;
        EXPECT_EQ(xs[3 * t + 2], int(t) + 2) << t;
    }
    GraphicsRecorder_Free(&list, 1);

    // Line strip of 1001: the last vertex carries the strip on.
    recording = g_CurrentRecording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    GR_3D_PrimitiveBegin(PR_LINESTRIP, -1);
    Feed(0, 1001);
    GR_3D_PrimitiveEnd();
    xs = Xs(recording->lines);
    // A 1001-vertex strip becomes 1000 segments stored as vertex pairs; each pair's ends differ by
    // exactly 1, including across the split.
    ASSERT_EQ(xs.size(), size_t(2 * 1000));
    for (size_t s = 0; s < 1000; ++s) EXPECT_EQ(xs[2 * s + 1] - xs[2 * s], 1) << s;
}

TEST_F(Builder, EndTwiceSubmitsTwiceAndAKindOutsideOneToSixSubmitsNothing)
{
    // End does not clear the vertices, so a second End submits the same four points again, giving
    // 0 to 3 twice.
    GR_3D_PrimitiveBegin(PR_POINTLIST, -1);
    Feed(0, 4);
    GR_3D_PrimitiveEnd();
    GR_3D_PrimitiveEnd();
    EXPECT_EQ(Xs(recording->points), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
    for (int kind : {0, 7, -1, 1000}) {
        GR_3D_PrimitiveBegin(kind, -1);
        Feed(0, 3000);
        // For a kind outside 1 to 6, the builder never holds more than one vertex, even after 3000
        // are fed, and End adds nothing to any list.
        EXPECT_LE(GR_3D_Primitive().count, 1) << kind;
        GR_3D_PrimitiveEnd();
    }
    EXPECT_EQ(recording->points.count, 8);
    EXPECT_EQ(recording->triangles.count, 0);
    EXPECT_EQ(recording->lines.count, 0);
}

TEST_F(Builder, VertexColoursTellDrawColourFromOwnColour)
{
    // 0x0000FF with alpha 255 is stored as 0xFF0000FF. GR_3D_Vertex then clears bit 0, giving
    // 0xFF0000FE, which marks a draw-colour vertex.
    GR_Draw_SetColour(0x0000FF);  // red, alpha byte 255, bit 0 set
    GR_3D_PrimitiveBegin(PR_POINTLIST, -1);
    GR_3D_Vertex(0, 0, 0);
    // An own colour keeps its bytes and gets bit 0 set: 0x102030 becomes 0x...102031. The alpha
    // 0.5 × 255 = 127.5 is truncated to 0x7F.
    GR_3D_VertexColour(1, 0, 0, 0x102030, 0.5f);
    // An alpha of 2.0 is clamped to 1, giving 0xFF. Bit 0 of 0x102031 is already set.
    GR_3D_VertexNormalTextureColour(2, 0, 0, 0, 0, 1, 0.25f, 0.75f, 0x102031, 2.0f);
    GR_3D_VertexNormal(3, 0, 0, 0, 1, 0);
    GR_3D_PrimitiveEnd();
    const SVertexNormal* v = recording->points.vertices;
    ASSERT_EQ(recording->points.count, 4);
    EXPECT_EQ(v[0].colour, 0xFF0000FEu) << "draw colour, bit 0 cleared";
    EXPECT_EQ(v[1].colour, 0x7F102031u) << "own colour, bit 0 set, alpha 0.5 truncated";
    EXPECT_EQ(v[2].colour, 0xFF102031u) << "alpha clamped to 1";
    EXPECT_FLOAT_EQ(v[2].u, 0.25f);
    EXPECT_FLOAT_EQ(v[2].v, 0.75f);
    EXPECT_FLOAT_EQ(v[2].nz, 1.0f);
    EXPECT_FLOAT_EQ(v[3].ny, 1.0f);
    // A plain GR_3D_Vertex leaves the normal and texture coordinates at zero.
    EXPECT_FLOAT_EQ(v[0].nx + v[0].ny + v[0].nz + v[0].u + v[0].v, 0.0f) << "no normal, no texture coordinate";
}

TEST_F(Builder, APageEntryMapsTextureCoordinatesIntoItsRectangle)
{
    // The page is 64 by 32 white pixels. The byte size is the pixel count times 4.
    std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFF);
    int page = GR_Texture_CreateFromPixels(64, 32, pixels.data(), int(pixels.size() * 4));
    ASSERT_GE(page, 0);
    QKTPageEntry entry{};
    // The entry covers the rectangle at (16, 8), 16 by 8 pixels, on the page just created.
    entry.x = 16, entry.y = 8, entry.cropWidth = 16, entry.cropHeight = 8, entry.texture = int16_t(page);
    GR_TPageEntry_Register(&entry);
    // The begin call takes a texture argument as an intptr_t. The entry's registered address
    // selects the entry, while a small number selects a texture id.
    const intptr_t key = reinterpret_cast<intptr_t>(&entry);

    GR_3D_PrimitiveBegin(PR_POINTLIST, key);
    GR_3D_VertexTexture(0, 0, 0, 0.5f, 1.0f);
    GR_3D_PrimitiveEnd();
    // u = 0.5 maps to (16 + 0.5 × 16) / 64 = 24/64, and v = 1.0 maps to (8 + 1.0 × 8) / 32 =
    // 16/32.
    EXPECT_FLOAT_EQ(recording->points.vertices[0].u, (16 + 8) / 64.0f);
    EXPECT_FLOAT_EQ(recording->points.vertices[0].v, (8 + 8) / 32.0f);

    // A block with hrepeat 2 reaches past the entry (repeat wraps the page).
    GR_3D_DrawBlock(0, 0, 0, 1, 1, 1, key, 2, 1);
    // With hrepeat 2, u runs across the entry's width twice, so the largest u is (16 + 2 × 16) /
    // 64 = 0.75.
    float most = 0;
    for (int i = 0; i < recording->triangles.count; ++i) most = std::max(most, recording->triangles.vertices[i].u);
    EXPECT_FLOAT_EQ(most, (16 + 2 * 16) / 64.0f);

    // Numbers that are neither a texture nor a live entry draw untextured and
    // are never read.
    GR_TPageEntry_Unregister(&entry);
    // These are the unregistered entry's address, a number that is no texture, and a negative
    // value. Each gives id -1 and no entry, and u passes through unchanged.
    for (intptr_t bad : {key, intptr_t(123456789), intptr_t(-5)}) {
        GR_3D_PrimitiveBegin(PR_POINTLIST, bad);
        EXPECT_EQ(GR_3D_Primitive().texture.id, -1) << bad;
        EXPECT_EQ(GR_3D_Primitive().texture.entry, nullptr) << bad;
        GR_3D_VertexTexture(0, 0, 0, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ(GR_3D_Primitive().vertices[0].u, 0.5f) << bad;
    }
    // A plain texture id is kept as the primitive's texture id.
    GR_3D_PrimitiveBegin(PR_POINTLIST, page);
    EXPECT_EQ(GR_3D_Primitive().texture.id, page);
    GR_Texture_Free(page);
}

TEST_F(Builder, ShapesRecordTheirPiecesWithTheirTessellation)
{
    // Each case gives a shape, a call that draws it untextured with repeat 1 by 1, and its
    // expected triangle count. The cylinder steps are clamped into 3 to 128: steps 1 gives 3 per
    // cap plus 6 on the side, and steps 500 gives 128 per cap plus 256 on the side. A wall or
    // floor with equal corners draws nothing.
    const struct {
        const char* shape;
        void (*draw)();
        int triangles;
    } cases[] = {
        {"block", [] { GR_3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 1, 1); }, 12},
        {"closed cylinder, steps 1 -> 3", [] { GR_3D_DrawCylinder(0, 0, 0, 2, 2, 1, -1, 1, 1, true, 1); }, 3 + 6 + 3},
        {"open cylinder, steps 500 -> 128", [] { GR_3D_DrawCylinder(0, 0, 0, 2, 2, 1, -1, 1, 1, false, 500); }, 256},
        {"closed cylinder, steps 500 -> 128",
         [] { GR_3D_DrawCylinder(0, 0, 0, 2, 2, 1, -1, 1, 1, true, 500); }, 128 + 256 + 128},
        {"closed cone, steps 3", [] { GR_3D_DrawCone(0, 0, 0, 2, 2, 1, -1, 1, 1, true, 3); }, 6 + 3},
        {"ellipsoid, steps 4: 2 rings", [] { GR_3D_DrawEllipsoid(0, 0, 0, 2, 2, 2, -1, 1, 1, 4); }, 2 * 8},
        {"ellipsoid, steps 3: 2 rings", [] { GR_3D_DrawEllipsoid(0, 0, 0, 2, 2, 2, -1, 1, 1, 3); }, 2 * 6},
        {"wall", [] { GR_3D_DrawWall(0, 0, 0, 10, 0, 5, -1, 1, 1); }, 2},
        {"wall of zero length", [] { GR_3D_DrawWall(3, 4, 0, 3, 4, 5, -1, 1, 1); }, 0},
        {"floor", [] { GR_3D_DrawFloor(0, 0, 0, 10, 10, 0, -1, 1, 1); }, 2},
        {"floor of zero length", [] { GR_3D_DrawFloor(3, 0, 4, 3, 10, 4, -1, 1, 1); }, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh current recording, so the triangle counts never add up across
        // cases.
        GraphicsRecorder_Free(&list, 1);
        recording = g_CurrentRecording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
        c.draw();
        EXPECT_EQ(recording->triangles.count, 3 * c.triangles) << c.shape;
        // Shapes may turn texture repeat on while they draw; every case must leave it off again,
        // as SetUp set it.
        EXPECT_FALSE(GR_Texture_GetRepeat()) << "repeat restored after " << c.shape;
        for (int i = 0; i < recording->triangles.count; ++i)
            ASSERT_EQ(recording->triangles.vertices[i].colour, 0xFFFFFFFEu) << c.shape;
    }
}

TEST_F(Builder, ShapeVerticesCarryTheirNormalsAndTextureCoordinates)
{
    // The block spans (1,2,3) to (4,5,6) with hrepeat 2 and vrepeat 3, so u runs from 0 to 2 and v
    // from 0 to 3 on each face.
    GR_3D_DrawBlock(1, 2, 3, 4, 5, 6, -1, 2, 3);
    const SVertexNormal* v = recording->triangles.vertices;
    // First face z = z1, corners (x1, y1; 0, 0), (x1, y2; 0, v), (x2, y2; h, v).
    EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[0].z, v[0].nz, v[0].u, v[0].v}),
              (std::vector<float>{1, 2, 3, -1, 0, 0}));
    EXPECT_EQ((std::vector<float>{v[1].x, v[1].y, v[1].z, v[1].u, v[1].v}), (std::vector<float>{1, 5, 3, 0, 3}));
    EXPECT_EQ((std::vector<float>{v[2].x, v[2].y, v[2].z, v[2].u, v[2].v}), (std::vector<float>{4, 5, 3, 2, 3}));
    // Fourth face x = x2: normal (1, 0, 0), first corner (y2, z1).
    const SVertexNormal& x2 = v[18];
    EXPECT_EQ((std::vector<float>{x2.x, x2.y, x2.z, x2.nx, x2.ny, x2.nz}), (std::vector<float>{4, 5, 3, 1, 0, 0}));

    GraphicsRecorder_Free(&list, 1);
    recording = g_CurrentRecording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    GR_3D_DrawWall(0, 0, 0, 10, 0, 5, -1, 1, 1);
    const SVertexNormal& w = recording->triangles.vertices[0];
    // The wall runs along +x from (0,0) to (10,0), and its normal is (0, -1, 0).
    EXPECT_EQ((std::vector<float>{w.nx, w.ny, w.nz}), (std::vector<float>{0, -1, 0}));

    GraphicsRecorder_Free(&list, 1);
    recording = g_CurrentRecording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    GR_3D_DrawEllipsoid(0, 0, 0, 2, 4, 6, -1, 1, 1, 8);
    const SVertexNormal& top = recording->triangles.vertices[0];
    // The ellipsoid box is 0 to 2, 0 to 4 and 0 to 6. Its first vertex is the top pole at the
    // box's x/y centre (1, 2) and z = 6, with normal +z.
    EXPECT_NEAR(top.x, 1, 1e-6);
    EXPECT_NEAR(top.y, 2, 1e-6);
    EXPECT_NEAR(top.z, 6, 1e-6);
    EXPECT_NEAR(top.nz, 1, 1e-6);

    GraphicsRecorder_Free(&list, 1);
    recording = g_CurrentRecording = GraphicsRecorder_Create(&list, 0, -1, nullptr);
    GR_3D_DrawCylinder(0, 0, 0, 2, 2, 1, -1, 1, 3, true, 4);
    // With steps 4 and vrepeat 3, the first vertex is the top cap's centre (1, 1, 1), with normal
    // +z and texture coordinates (0, 3).
    const SVertexNormal& centre = recording->triangles.vertices[0];
    EXPECT_EQ((std::vector<float>{centre.x, centre.y, centre.z, centre.nz, centre.u, centre.v}),
              (std::vector<float>{1, 1, 1, 1, 0, 3}));
}

}  // namespace
