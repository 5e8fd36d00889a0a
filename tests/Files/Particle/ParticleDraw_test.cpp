// Particle drawing: shape quads in the vertex batch, sprite particles, the
// draw order, the stops, blending; the depth order among the instances of a
// room without layers; the systems' elements in layer mode; and the shapes on
// screen.

#include <cmath>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "particle_test_support.h"
#include "support/RendererSession.h"

namespace {

using ParticleDrawing = ParticleTest;

// The x of the first vertex of each quad, as the centres were placed: quads
// of half width 16 (size 0.5).
std::vector<float> QuadLefts(const std::vector<SVertexTextured>& v)
{
    // Each quad is six vertices and its first vertex is the left edge, so adding the half width 16
    // gives the centre. For example, a left edge of 84 gives 100.
    std::vector<float> out;
    // The i + 5 bound skips a trailing partial quad.
    for (size_t i = 0; i + 5 < v.size(); i += 6) out.push_back(v[i].x + 16);
    return out;
}

TEST_F(ParticleDrawing, AShapeParticleIsOneTexturedQuadAroundItsTruncatedCentre)
{
    MakeSystemAndType();
    ParticleType_Shape(type, 2);
    ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
    ParticleType_Scale(type, 1, 2);
    ParticleType_Alpha1(type, 0.5f);
    ParticleType_Color1(type, 0x123456);
    // The centre (10.7, -0.7) is truncated toward zero to (10, 0). Size 0.5 gives half width 16,
    // and scale (1, 2) doubles the height to half height 32.
    ParticleSystem_CreateParticles(system, 10.7f, -0.7f, type, 1);
    BatchCapture batch;
    ParticleSystem_Draw(system);
    std::vector<SVertexTextured> v = batch.Vertices();
    ASSERT_EQ(v.size(), 6u);
    // Two triangles, (-16,-32) (16,-32) (16,32) and (16,32) (-16,32) (-16,-32), with texture
    // coordinates spanning 0 to 1.
    const float corners[6][4] = {{-16, -32, 0, 0}, {16, -32, 1, 0}, {16, 32, 1, 1},
                                 {16, 32, 1, 1},   {-16, 32, 0, 1}, {-16, -32, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, 10 + corners[i][0]) << i;
        EXPECT_EQ(v[i].y, 0 + corners[i][1]) << i;
        EXPECT_EQ(v[i].u, corners[i][2]) << i;
        EXPECT_EQ(v[i].v, corners[i][3]) << i;
        // Every vertex takes the current 3D depth as its z.
        EXPECT_EQ(v[i].z, GR_3D_GetDepth());
        EXPECT_EQ(v[i].colour, 0x7F123456u) << "alpha 127 over the colour";
    }
}

TEST_F(ParticleDrawing, AnglesTurnTheQuadAndTinyOnesDoNot)
{
    MakeSystemAndType();
    ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
    // A relative orientation of 30 adds the direction 90, so the quad turns by 120 degrees.
    ParticleType_Orientation(type, 30, 30, 0, 0, true);
    ParticleType_Direction(type, 90, 90, 0, 0);
    ParticleSystem_CreateParticles(system, 100, 100, type, 1);
    BatchCapture batch;
    ParticleSystem_Draw(system);
    std::vector<SVertexTextured> v = batch.Vertices();
    ASSERT_EQ(v.size(), 6u);
    // Expected first vertex: the corner (-16, -16) rotated by 120 degrees about (100, 100), using
    // the formula written here.
    const float a = 120 * 0.017453292f, c = std::cos(a), s = std::sin(a);
    EXPECT_FLOAT_EQ(v[0].x, 100 + c * -16 + s * -16) << "drawn at 30 + 90 degrees";
    EXPECT_FLOAT_EQ(v[0].y, 100 - s * -16 + c * -16);

    // At 0.005 degrees and not relative, the quad stays square to the axes, so the first vertex is
    // at 100 - 16 = 84.
    ParticleType_Orientation(type, 0.005f, 0.005f, 0, 0, false);
    ParticleSystem_ClearParticles(system);
    ParticleSystem_CreateParticles(system, 100, 100, type, 1);
    BatchCapture again;
    ParticleSystem_Draw(system);
    v = again.Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 84);
    EXPECT_EQ(v[0].y, 84);
}

TEST_F(ParticleDrawing, AlphaIsClampedOnlyWhenDrawn)
{
    MakeSystemAndType();
    ParticleType_Color1(type, 0x00FF00);
    ParticleSystem_CreateParticles(system, 0, 0, type, 2);
    // An alpha of 1.5 draws as 0xFF and -0.2 as 0. The particle's stored alpha stays 1.5.
    Particle(0).alpha = 1.5f;
    Particle(1).alpha = -0.2f;
    BatchCapture batch;
    ParticleSystem_Draw(system);
    std::vector<SVertexTextured> v = batch.Vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    EXPECT_EQ(v[6].colour, 0x0000FF00u);
    EXPECT_EQ(Particle(0).alpha, 1.5f);
}

TEST_F(ParticleDrawing, TheDrawOrderAndTheStops)
{
    MakeSystemAndType();
    ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
    // Created in the order 100, 200, 300, so the oldest is on the left.
    for (float x : {100.0f, 200.0f, 300.0f}) ParticleSystem_CreateParticles(system, x, 0, type, 1);
    {
        BatchCapture batch;
        ParticleSystem_Draw(system);
        EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{100, 200, 300})) << "oldest first";
    }
    // Passing false reverses the order, drawing the newest first.
    ParticleSystem_DrawOrder(system, false);
    {
        BatchCapture batch;
        ParticleSystem_Draw(system);
        EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{300, 200, 100})) << "newest first";
    }
    // A particle of life 0 stops the drawing there; so does a shape outside
    // the table.  A missing type is passed by.
    ParticleSystem_DrawOrder(system, true);
    Particle(1).life = 0;
    {
        BatchCapture batch;
        ParticleSystem_Draw(system);
        EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{100}));
    }
    Particle(1).life = 100;
    int32_t odd = ParticleType_Create();
    ParticleType_Shape(odd, 14);
    Particle(1).type = odd;
    {
        BatchCapture batch;
        ParticleSystem_Draw(system);
        EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{100}));
    }
    // Type 99 does not exist, so that particle is skipped and 300 is still drawn.
    Particle(1).type = 99;
    {
        BatchCapture batch;
        ParticleSystem_Draw(system);
        EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{100, 300}));
    }
    // The system's position offsets every particle.
    ParticleSystem_Position(system, 5, 0);
    {
        BatchCapture batch;
        ParticleSystem_Draw(system);
        EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{105, 305}));
    }
}

TEST_F(ParticleDrawing, AdditiveParticlesNeverLeaveAdditiveBlendingOn)
{
    MakeSystemAndType();
    // Two additive particles must leave the destination blend at the normal setting once drawing
    // ends.
    ParticleType_Blend(type, true);
    ParticleSystem_CreateParticles(system, 0, 0, type, 2);
    GR_SetBlendMode(0);
    ParticleSystem_Draw(system);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), 6u) << "inverse source alpha: normal";
    // Drawing stopped at a bad shape still ends in normal blending.
    int32_t odd = ParticleType_Create();
    // Drawing stops at this shape after the two additive particles have been drawn.
    ParticleType_Shape(odd, -1);
    ParticleSystem_CreateParticles(system, 0, 0, odd, 1);
    ParticleSystem_Draw(system);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), 6u);
}

// --- Depth order without layers ------------------------------------------------------------------

class ParticleDepths : public ParticleTest {
protected:
    // A system at the depth with one square particle at x (half width 16).
    int32_t At(float depth, float x)
    {
        // Creates a system at the given depth with one square particle at x. At uses the fixture's
        // type, which SetUp makes with half width 16.
        int32_t s = ParticleSystem_Create();
        ParticleSystem_Depth(s, depth);
        ParticleSystem_CreateParticles(s, x, 0, type, 1);
        return s;
    }
    void SetUp() override
    {
        ParticleTest::SetUp();
        type = ParticleType_Create();
        ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
    }
};

TEST_F(ParticleDepths, DepthQueriesSeeOnlyAutomaticSystems)
{
    // With no systems, the highest depth is -1e9.
    EXPECT_EQ(ParticleSystem_HighestDepth(), -1e9f);
    At(10, 100);
    At(10.005f, 200);
    At(-2e8f, 300);
    // The system at 50 has automatic drawing off, so the depth queries ignore it.
    ParticleSystem_AutomaticDraw(At(50, 400), false);
    At(-2e9f, 500);
    EXPECT_FLOAT_EQ(ParticleSystem_HighestDepth(), 10.005f);
    // NextDepth gives the highest automatic depth below the one given, and -1e9 when there is
    // none. The system at -2e9 lies below that floor and is never returned.
    EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(10.005f), 10);
    EXPECT_FLOAT_EQ(ParticleSystem_NextDepth(10), -2e8f);
    EXPECT_EQ(ParticleSystem_NextDepth(-2e8f), -1e9f);
}

TEST_F(ParticleDepths, ARoomWithoutLayersDrawsNearDepthsTwiceAndDeepOnesNever)
{
    CRoom room;
    SetCurrentRoom(&room, 0);
    At(10, 100);
    At(10.005f, 200);
    int32_t deep = At(-2e8f, 300);
    At(10.005f, 400);
    BatchCapture batch;
    Room_DrawInstancesAndParticles(GRViewRect{0, 0, 640, 480});
    // The three systems near depth 10 are expected in creation order, and the whole run appears
    // twice. The system at -2e8 appears in neither run.
    EXPECT_EQ(QuadLefts(batch.Vertices()), (std::vector<float>{100, 200, 400, 100, 200, 400}));
    BatchCapture direct;
    ParticleSystem_Draw(deep);
    // The deep system still draws when called directly, so only the room pass leaves it out.
    EXPECT_EQ(QuadLefts(direct.Vertices()), (std::vector<float>{300}));
    SetCurrentRoom(nullptr, -1);
}

// --- Layer mode ------------------------------------------------------------------------------------

class ParticleLayers : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        Layer_InitPools();
        room = new CRoom();
        SetCurrentRoom(room, 0);
        g_LayerMode = true;
    }
    void TearDown() override
    {
        // The particle state is torn down before the room is detached and its layers and pools are
        // freed.
        ParticleTest::TearDown();
        SetCurrentRoom(nullptr, -1);
        Layer_FreeAll(room);
        delete room;
        Layer_FreePools();
    }
    // The depth of the layer holding the system's element; -999 for none.
    int32_t LayerDepth(int32_t s)
    {
        CLayer* layer = nullptr;
        CLayerElement* e = Layer_FindElementById(room, ParticleSystem_Get(s)->m_layerElement, &layer);
        if (!e || !layer) return -999;
        EXPECT_EQ(e->m_type, LAYER_ELEMENT_PARTICLE);
        EXPECT_EQ(static_cast<CLayerParticleElement*>(e)->m_systemID, s);
        return layer->m_depth;
    }
    CRoom* room = nullptr;
};

TEST_F(ParticleLayers, SystemsFollowTheirDepthIntoRunTimeLayers)
{
    int32_t s = ParticleSystem_Create();
    // A new system gets an element in a layer of depth 0.
    EXPECT_EQ(LayerDepth(s), 0);
    // A depth of 12.9 truncates to layer 12, and the layer of depth 0 is removed once empty.
    ParticleSystem_Depth(s, 12.9f);
    EXPECT_EQ(LayerDepth(s), 12);
    EXPECT_EQ(room->m_Layers.m_Count, 1) << "the emptied layer of depth 0 went";
    int32_t t = ParticleSystem_Create();
    // A depth of 12.2 also truncates to 12, so both systems share one layer.
    ParticleSystem_Depth(t, 12.2f);
    EXPECT_EQ(room->m_Layers.m_Count, 1) << "both in the layer of depth 12";
    EXPECT_EQ(room->m_Layers.m_pFirst->m_elements.m_Count, 2);

    // Clearing takes the system out until its depth is set again.
    ParticleSystem_Clear(s);
    EXPECT_EQ(ParticleSystem_Get(s)->m_layerElement, -1);
    EXPECT_EQ(room->m_Layers.m_pFirst->m_elements.m_Count, 1);
    ParticleSystem_Depth(s, -3);
    EXPECT_EQ(LayerDepth(s), -3);

    // Room end takes every element away; room start gives them back.
    ParticleSystem_RoomEnd();
    EXPECT_EQ(ParticleSystem_Get(s)->m_layerElement, -1);
    EXPECT_EQ(ParticleSystem_Get(t)->m_layerElement, -1);
    EXPECT_EQ(room->m_Layers.m_Count, 0);
    ParticleSystem_RoomStart();
    EXPECT_EQ(LayerDepth(s), -3);
    EXPECT_EQ(LayerDepth(t), 12);
    // Only the layer at -3 holding s is left.
    ParticleSystem_Destroy(t);
    EXPECT_EQ(room->m_Layers.m_Count, 1);
}

TEST_F(ParticleLayers, WithoutLayerModeNoElementsAreMade)
{
    // With layer mode off, neither setting a depth nor starting the room makes an element or a
    // layer.
    g_LayerMode = false;
    int32_t s = ParticleSystem_Create();
    ParticleSystem_Depth(s, 5);
    EXPECT_EQ(ParticleSystem_Get(s)->m_layerElement, -1);
    ParticleSystem_RoomStart();
    EXPECT_EQ(room->m_Layers.m_Count, 0);
}

// --- On screen ---------------------------------------------------------------------------------------

TEST_F(ParticleDrawing, ShapesReachTheScreenInTheirColour)
{
    // Draws to a real 64 by 64 target. The shape textures need the built-in images loaded first.
    GLTest::RendererSession session(64, 64);
    ASSERT_TRUE(session.Ok()) << session.Error();
    BuiltinImages_Init(g_BuiltinImageTable);
    Particle_CreateTextures();
    MakeSystemAndType();
    ParticleType_Shape(type, 2);  // the square
    // Size 0.25 gives half width 8, so the square centred at 20 spans 12 to 28 and pixel (14, 14)
    // lies inside it.
    ParticleType_Size(type, 0.25f, 0.25f, 0, 0);
    ParticleType_Color1(type, 0x00FF00);
    ParticleSystem_CreateParticles(system, 20, 20, type, 1);
    int32_t disk = ParticleType_Create();
    ParticleType_Shape(disk, 1);
    ParticleType_Size(disk, 0.25f, 0.25f, 0, 0);
    ParticleType_Color1(disk, 0x0000FF);
    ParticleSystem_CreateParticles(system, 45, 45, disk, 1);
    // Interpolation is switched off so edge pixels keep the pure colour. It must still be off
    // after the draw.
    GR_Texture_SetInterpolation(false);
    ParticleSystem_Draw(system);
    EXPECT_EQ(session.Pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(session.Pixel(14, 14) & 0xFFFFFF, 0x00FF00u) << "the square fills nearly all of its 16 pixels";
    EXPECT_EQ(session.Pixel(45, 45) & 0xFFFFFF, 0x0000FFu);
    // Pixel (38, 38) is about 9.9 pixels from the disc's centre at 45, beyond its half width of 8.
    EXPECT_EQ(session.Pixel(38, 38) & 0xFFFFFF, 0u) << "the disc leaves its corners empty";
    // A pixel far from both particles stays at the cleared colour.
    EXPECT_EQ(session.Pixel(2, 60) & 0xFFFFFF, 0u);
    EXPECT_FALSE(GR_Texture_GetInterpolation());
    Particle_FreeShapeTextures();
}

}  // namespace
