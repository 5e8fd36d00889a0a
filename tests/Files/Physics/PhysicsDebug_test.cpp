// Debug drawing: the library's colours and flags, the drawer's shapes in
// pixels, and one body's fixtures and joints.

#include <cmath>
#include <functional>

#include "Files/Object/Object_Event.h"
#include "physics_test_support.h"

namespace {

// Uses the support class as it is; each test draws into the recorded primitives that Shapes and
// Primitives read back.
class PhysicsDebug : public PhysicsTest {};

TEST_F(PhysicsDebug, ColoursAndFlagsBecomeTheRenderersAndTheLibrarys)
{
    struct Colour {
        float c;
        uint32_t byte;
    };
    // Components scale to 0-255, rounding to nearest: 0.5 x 255 = 127.5 gives 128, 0.9 x 255 =
    // 229.5 gives 230, and a negative component clamps to 0.
    const Colour colours[] = {{0.0f, 0}, {0.5f, 128}, {0.9f, 230}, {1.0f, 255}, {-0.2f, 0}};
    for (const Colour& c : colours)
        EXPECT_EQ(PhysicsDebug_Colour(b2Color(c.c, 0, 0)), c.byte) << "component " << c.c;
    // Red fills the low byte, green the next and blue the third.
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.5f, 0.9f, 1.0f)), 128u | 230u << 8 | 255u << 16);

    // Script flags map to library flags one bit at a time: 4 becomes 16, 8 becomes 4 and 64
    // becomes 8, while 16 and 32 have no counterpart, so 127 gives 1 + 2 + 16 + 4 + 8 = 31.
    const std::pair<uint32_t, uint32_t> flags[] = {{1, 1}, {2, 2}, {4, 16}, {8, 4}, {16, 0}, {32, 0}, {64, 8},
                                                   {127, 31}};
    for (const auto& [script, library] : flags) EXPECT_EQ(PhysicsDebug_LibraryFlags(script), library) << script;
}

TEST_F(PhysicsDebug, TheDrawerWorksInPixels)
{
    // At scale 0.5 one metre is two pixels, so every vertex checked below is doubled.
    CPhysicsWorld* world = MakeWorld(0.5f);
    CPhysicsDebugRender& d = *world->m_pDebugRender;
    const b2Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    d.DrawPolygon(square, 4, b2Color(1, 0, 0));
    d.DrawSolidPolygon(square, 4, b2Color(0, 1, 0));
    d.DrawCircle(b2Vec2(1, 2), 0.5f, b2Color(0, 0, 1));
    d.DrawSolidCircle(b2Vec2(1, 2), 0.5f, b2Vec2(1, 0), b2Color(0, 0, 1));
    d.DrawSegment(b2Vec2(0, 0), b2Vec2(2, 0), b2Color(1, 1, 1));
    // The outline gives four lines, the filled square two fan triangles, each circle one shape and
    // the segment one line.
    EXPECT_EQ(Shapes(), "LLLLTTEFL");
    const auto& p = Primitives();
    // The closing edge starts at the last vertex, (0, 1) metres, which is (0, 2) in pixels.
    EXPECT_EQ(p[3].v[0], 0.0f) << "the closing edge back to the first vertex";
    EXPECT_EQ(p[3].v[1], 2.0f);
    // Red appears as 0x0000FF because red is the low byte.
    EXPECT_EQ(p[0].colour & 0xFFFFFF, 0x0000FFu) << "red";
    EXPECT_EQ(p[5].v[4], 0.0f) << "the second triangle of the fan ends at vertex 3";
    EXPECT_EQ(p[5].v[5], 2.0f);
    // The circle at (1, 2) metres with radius 0.5 becomes centre (2, 4) and radius 1 in pixels, so
    // its box runs from x 1 to 3 and y 3 to 5.
    EXPECT_EQ(p[6].v[0], 1.0f);
    EXPECT_EQ(p[6].v[3], 5.0f);
    // The segment ends at 2 metres, which is 4 pixels.
    EXPECT_EQ(p[8].v[2], 4.0f);

    ResetPrimitives();
    GR_Draw_SetColour(0x123456);
    // A polygon of zero vertices draws nothing but still sets the current colour, with 0.5 grey
    // giving 0x80 in each byte.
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
    // The particle is one shape whose colour takes its first three bytes, red low, and the fourth
    // byte, 40, lies outside the 24 bits checked.
    d.DrawParticles(centres, 0.5f, particleColours, 1);
    ASSERT_EQ(Shapes(), "E");
    EXPECT_EQ(p[0].colour & 0xFFFFFF, 10u | 20u << 8 | 30u << 16);
}

TEST_F(PhysicsDebug, TheWorldDrawsWhatItsFlagsAsk)
{
    MakeWorld(0.1f);
    int a = AddType("obj_a");
    int b = AddType("obj_b");
    // Each type has a collision event for the other, so the two overlapping boxes form a contact
    // after the first step.
    On(a, EVENT_COLLISION, b);
    On(b, EVENT_COLLISION, a);
    Object_CreateEventLists();
    World()->SetGravity(0, 0);
    CInstance* left = BoxBody(a, 100, 100, 5, 1);
    CInstance* right = BoxBody(b, 104, 100, 5, 1);
    PhysicsWorldUpdate(World(), 30, false);  // the pair's contact exists
    // These centres are in metres, and multiplied by 10 below they give the pair line's expected
    // pixel ends at scale 0.1.
    b2Vec2 centreA = left->i_physics->m_pBody->GetFixtureList()->GetAABB(0).GetCenter();
    b2Vec2 centreB = right->i_physics->m_pBody->GetFixtureList()->GetAABB(0).GetCenter();

    // 16 and 32 map to no library flag, so nothing is drawn.
    Call(nullptr, "physics_world_draw_debug", {16 | 32});
    EXPECT_EQ(Shapes(), "") << "oriented boxes and core shapes have no library flag";

    // 1 draws the shapes, and 64, mapped to library flag 8, draws the contact pair.
    Call(nullptr, "physics_world_draw_debug", {1 | 64});
    ASSERT_EQ(Shapes(), "TTTTL") << "two boxes as filled fans of two triangles, then the pair";
    const GRDrawShape& pair = Primitives().back();
    EXPECT_EQ(pair.colour & 0xFFFFFF, 76u | 230u << 8 | 230u << 16) << "the library's pair colour";
    // The pair's line joins the centres of the two fixtures' boxes.
    const float ends[] = {pair.v[0], pair.v[1], pair.v[2], pair.v[3]};
    const float a1[] = {centreA.x * 10, centreA.y * 10, centreB.x * 10, centreB.y * 10};
    const float a2[] = {centreB.x * 10, centreB.y * 10, centreA.x * 10, centreA.y * 10};
    // The pair's line may run either way, so both orders are tried and either one passing is
    // enough.
    bool forward = true, backward = true;
    for (int i = 0; i < 4; ++i) {
        forward = forward && std::fabs(ends[i] - a1[i]) < 1e-3f;
        backward = backward && std::fabs(ends[i] - a2[i]) < 1e-3f;
    }
    EXPECT_TRUE(forward || backward) << ends[0] << "," << ends[1] << " - " << ends[2] << "," << ends[3];
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, pair.colour & 0xFFFFFF) << "the last colour used stays set";

    ResetPrimitives();
    // 8 maps to library flag 4, and two fixtures at four lines each give the eight.
    Call(nullptr, "physics_world_draw_debug", {8});
    EXPECT_EQ(Shapes(), "LLLLLLLL") << "each fixture's bounding box as a closed outline";
    EXPECT_EQ(Primitives()[0].colour & 0xFFFFFF, 230u | 76u << 8 | 230u << 16);

    ResetPrimitives();
    // 2 and 4 ask for joints and centres of mass, and with no joints each body adds only its two
    // axis lines.
    Call(nullptr, "physics_world_draw_debug", {2 | 4});
    EXPECT_EQ(Shapes(), "LLLL") << "no joints; each body's centre of mass as two axes";
    // The renderer's flags read 0 once the draw call returns.
    EXPECT_EQ(World()->m_pDebugRender->GetFlags(), 0u);
}

TEST_F(PhysicsDebug, JointsAndThinShapesAreDrawnAsLinesOnly)
{
    MakeWorld(0.1f);
    int type = AddType("obj");
    // The box is dynamic and the pin static (density 0), and every joint below joins these two.
    CInstance* box = BoxBody(type, 100, 100, 10, 1);
    CInstance* pin = BoxBody(type, 300, 300, 10, 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* shapes;
    };
    const Case cases[] = {
        {"distance: anchor to anchor",
         [&] { Call(box, "physics_joint_distance_create", {box->i_id, pin->i_id, 100, 100, 300, 300, 0}); }, "L"},
        {"revolute: body to anchor, anchor to anchor, anchor to body",
         [&] { Call(box, "physics_joint_revolute_create", {box->i_id, pin->i_id, 110, 120, 0, 0, 0, 0, 0, 0, 0}); },
         "LLL"},
        {"rope: as the revolute", [&] {
             Call(box, "physics_joint_rope_create", {box->i_id, pin->i_id, 100, 100, 300, 300, 400, 0});
         },
         "LLL"},
    };
    // Each case makes one joint, draws with flag 2 alone, then removes it so that the next case
    // draws only its own.
    for (const Case& c : cases) {
        c.make();
        ResetPrimitives();
        Call(nullptr, "physics_world_draw_debug", {2});
        EXPECT_EQ(Shapes(), c.shapes) << c.what;
        for (const GRDrawShape& s : Primitives())
            EXPECT_EQ(s.colour & 0xFFFFFF, 128u | 204u << 8 | 204u << 16) << c.what;
        // A throwaway joint reveals the next id, so deleting id - 1 removes the case's joint and
        // deleting id removes the throwaway.
        const double id = Call(box, "physics_joint_distance_create", {box->i_id, pin->i_id, 0, 0, 1, 1, 0});
        Call(box, "physics_joint_delete", {id - 1});
        Call(box, "physics_joint_delete", {id});
    }

    // An edge and a chain: their segments, without dots at their ends.
    CInstance* ground = Make(type, 0, 0);
    // The edge and chain go onto one body as fixtures 0 and 1, and deleting their definitions
    // afterwards still leaves the bound fixtures to be drawn.
    CPhysicsFixture* edge = PhysicsFixture_Create();
    edge->SetEdgeShape(0, 50, 10, 50);
    ASSERT_EQ(World()->BindFixture(edge, ground, 0, 0), 0);
    CPhysicsFixture* chain = PhysicsFixture_Create();
    chain->SetChainShape(false);
    for (float x : {0.0f, 10.0f, 20.0f}) chain->AddPoint(x, 60);
    ASSERT_EQ(World()->BindFixture(chain, ground, 0, 0), 1);
    Call(box, "physics_fixture_delete", {edge->m_id});
    Call(box, "physics_fixture_delete", {chain->m_id});
    ResetPrimitives();
    Call(nullptr, "physics_world_draw_debug", {1});
    EXPECT_EQ(Shapes(), "LLLTTTT") << "the chain's two edges, the edge, then the two boxes";
}

TEST_F(PhysicsDebug, ABodyDrawsItsOutlineAndAJointCross)
{
    MakeWorld(0.1f);
    int type = AddType("obj");
    CInstance* box = BoxBody(type, 100, 100, 10, 1);
    CInstance* pin = BoxBody(type, 300, 300, 10, 0);
    Call(box, "physics_joint_revolute_create", {box->i_id, pin->i_id, 110, 120, 0, 0, 0, 0, 0, 0, 0});
    Call(box, "physics_joint_rope_create", {box->i_id, pin->i_id, 100, 100, 300, 300, 400, 0});
    // physics_draw_debug draws in the current colour, so every line below must be this green.
    GR_Draw_SetColour(0x00FF00);
    Call(box, "physics_draw_debug");
    ASSERT_EQ(Shapes(), "LLLLLL") << "four edges and a cross; a rope draws nothing";
    const auto& p = Primitives();
    for (const GRDrawShape& s : p) EXPECT_EQ(s.colour & 0xFFFFFF, 0x00FF00u) << "the colour set before";
    // BoxBody's 10 puts the corner 10 pixels from the centre at 100.
    EXPECT_NEAR(p[0].v[0], 90, 0.01) << "a corner of the box in pixels";
    // The cross is centred on the revolute anchor (110, 120), so it runs from 108 to 112 in x and
    // from 118 to 122 in y.
    EXPECT_NEAR(p[4].v[0], 108, 0.01) << "the cross spans 2 pixels each way";
    EXPECT_NEAR(p[4].v[3], 122, 0.01);
    EXPECT_NEAR(p[5].v[1], 122, 0.01);
}

}  // namespace
