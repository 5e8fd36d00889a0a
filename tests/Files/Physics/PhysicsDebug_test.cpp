// Debug drawing: the library's colours and flags, the drawer's shapes in
// pixels, and one body's fixtures and joints.

#include "physics_test_support.h"

namespace {

class PhysicsDebug : public PhysicsTest {};

TEST_F(PhysicsDebug, ColoursAndFlagsBecomeTheRenderersAndTheLibrarys)
{
    struct Colour {
        float c;
        uint32_t byte;
    };
    const Colour colours[] = {{0.0f, 0}, {0.5f, 128}, {0.9f, 230}, {1.0f, 255}, {-0.2f, 0}};
    for (const Colour& c : colours)
        EXPECT_EQ(PhysicsDebug_Colour(b2Color(c.c, 0, 0)), c.byte) << "component " << c.c;
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.5f, 0.9f, 1.0f)), 128u | 230u << 8 | 255u << 16);

    const std::pair<uint32_t, uint32_t> flags[] = {{1, 1}, {2, 2}, {4, 16}, {8, 4}, {16, 0}, {32, 0}, {64, 8},
                                                   {127, 31}};
    for (const auto& [script, library] : flags) EXPECT_EQ(PhysicsDebug_LibraryFlags(script), library) << script;
}

TEST_F(PhysicsDebug, TheDrawerWorksInPixels)
{
    CPhysicsWorld* world = MakeWorld(0.5f);
    CPhysicsDebugRender& d = *world->m_pDebugRender;
    const b2Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    d.DrawPolygon(square, 4, b2Color(1, 0, 0));
    d.DrawSolidPolygon(square, 4, b2Color(0, 1, 0));
    d.DrawCircle(b2Vec2(1, 2), 0.5f, b2Color(0, 0, 1));
    d.DrawSolidCircle(b2Vec2(1, 2), 0.5f, b2Vec2(1, 0), b2Color(0, 0, 1));
    d.DrawSegment(b2Vec2(0, 0), b2Vec2(2, 0), b2Color(1, 1, 1));
    EXPECT_EQ(Shapes(), "LLLLTTEFL");
    const auto& p = Primitives();
    EXPECT_EQ(p[3].v[0], 0.0f) << "the closing edge back to the first vertex";
    EXPECT_EQ(p[3].v[1], 2.0f);
    EXPECT_EQ(p[0].colour & 0xFFFFFF, 0x0000FFu) << "red";
    EXPECT_EQ(p[5].v[4], 0.0f) << "the second triangle of the fan ends at vertex 3";
    EXPECT_EQ(p[5].v[5], 2.0f);
    EXPECT_EQ(p[6].v[0], 1.0f);
    EXPECT_EQ(p[6].v[3], 5.0f);
    EXPECT_EQ(p[8].v[2], 4.0f);

    ResetPrimitives();
    GR_Draw_SetColour(0x123456);
    d.DrawPolygon(square, 0, b2Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Shapes(), "");
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, 0x808080u) << "the colour is set even when nothing is drawn";

    d.DrawTransform(b2Transform(b2Vec2(1, 1), b2Rot(0)));
    ASSERT_EQ(Shapes(), "LL");
    EXPECT_EQ(p[0].colour & 0xFFFFFF, 255u);
    EXPECT_FLOAT_EQ(p[0].v[2], (1 + 0.4f) * 2);
    EXPECT_EQ(p[1].colour & 0xFFFFFF, 16711680u);
    EXPECT_FLOAT_EQ(p[1].v[3], (1 + 0.4f) * 2);

    ResetPrimitives();
    const b2Vec2 centres[] = {{1, 1}};
    const uint8_t particleColours[][4] = {{10, 20, 30, 40}};
    d.DrawParticles(centres, 0.5f, particleColours, 1);
    ASSERT_EQ(Shapes(), "E");
    EXPECT_EQ(p[0].colour & 0xFFFFFF, 10u | 20u << 8 | 30u << 16);
}

TEST_F(PhysicsDebug, TheWorldDrawsWhatItsFlagsAsk)
{
    MakeWorld(0.1f);
    int type = AddType("obj");
    BoxBody(type, 100, 100, 5, 1);
    BoxBody(type, 104, 100, 5, 1);
    PhysicsWorldUpdate(World(), 30, false);  // the pair's contact exists

    Call(nullptr, "physics_world_draw_debug", {16});
    EXPECT_EQ(Shapes(), "") << "bounding boxes that are oriented have no library flag";
    // The library draws every polygon as a filled fan; contact pairs have a
    // library flag but this version of the library draws nothing for it.
    Call(nullptr, "physics_world_draw_debug", {1 | 64});
    EXPECT_EQ(Shapes(), "TTTT") << "two boxes, two triangles each";
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, Primitives().back().colour & 0xFFFFFF)
        << "the last colour the library used stays set";
    ResetPrimitives();
    Call(nullptr, "physics_world_draw_debug", {2 | 4});
    EXPECT_EQ(Shapes(), "LLLL") << "no joints; each body's centre of mass as two axes";
    EXPECT_EQ(World()->m_pDebugRender->GetFlags(), 0u);
}

TEST_F(PhysicsDebug, ABodyDrawsItsOutlineAndAJointCross)
{
    MakeWorld(0.1f);
    int type = AddType("obj");
    CInstance* box = BoxBody(type, 100, 100, 10, 1);
    CInstance* pin = BoxBody(type, 300, 300, 10, 0);
    Call(box, "physics_joint_revolute_create", {box->i_id, pin->i_id, 110, 120, 0, 0, 0, 0, 0, 0, 0});
    Call(box, "physics_joint_rope_create", {box->i_id, pin->i_id, 100, 100, 300, 300, 400, 0});
    GR_Draw_SetColour(0x00FF00);
    Call(box, "physics_draw_debug");
    ASSERT_EQ(Shapes(), "LLLLLL") << "four edges and a cross; a rope draws nothing";
    const auto& p = Primitives();
    for (const GRDrawShape& s : p) EXPECT_EQ(s.colour & 0xFFFFFF, 0x00FF00u) << "the colour set before";
    EXPECT_NEAR(p[0].v[0], 90, 0.01) << "a corner of the box in pixels";
    EXPECT_NEAR(p[4].v[0], 108, 0.01) << "the cross spans 2 pixels each way";
    EXPECT_NEAR(p[4].v[3], 122, 0.01);
    EXPECT_NEAR(p[5].v[1], 122, 0.01);
}

}  // namespace
