// Everything the library's own checks would end the process for, fed to
// the physics layer in one process: each is refused, reported through the
// assertion handler when it is installed, and the process goes on.

#include "Files/Code/Code_Error.h"
#include "physics_test_support.h"

namespace {

// Each test starts with a world and one object type for the instances its cases make.
class PhysicsChecks : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        MakeWorld(0.1f, 30);
        type = AddType("obj");
    }
    // A definition of the shape `make` gives, bound to a new instance.
    int32_t Bind(const std::function<void(CPhysicsFixture*)>& make, float density = 1)
    {
        // Each call makes a fresh instance, so a refused bind never touches a body an earlier case
        // made; the result is the fixture's index, negative when the layer refuses it.
        CInstance* inst = Make(type, 100, 100);
        CPhysicsFixture* f = PhysicsFixture_Create();
        make(f);
        f->m_def.density = density;
        return World()->BindFixture(f, inst, 0, 0);
    }
    int type = -1;
};

TEST_F(PhysicsChecks, EveryCheckTheLibraryWouldFailIsRefusedAndReported)
{
    // Installed first because, with the handler in place, every refusal must print a line
    // containing ERROR, which is checked after each case.
    Physics_InstallAssertHandler();
    CInstance* a = BoxBody(type, 100, 100, 5, 1);
    CInstance* b = BoxBody(type, 200, 100, 5, 1);
    CInstance* ground = BoxBody(type, 0, 400, 50, 0);
    // These three joints exist before the cases run, so the value and gear cases below have real
    // joints of each kind to work on.
    int32_t revolute = int32_t(Call(a, "physics_joint_revolute_create",
                                    {ground->i_id, a->i_id, 100, 100, -10, 10, 1, 0, 0, 0, 0}));
    int32_t distance = int32_t(Call(a, "physics_joint_distance_create", {a->i_id, b->i_id, 100, 100, 200, 100, 0}));
    int32_t friction = int32_t(Call(a, "physics_joint_friction_create", {a->i_id, b->i_id, 150, 100, 1, 1, 0}));
    ASSERT_GT(revolute, 0);

    // Sets the point count and writes the points straight into the definition, so any list of
    // points can be tried as a polygon.
    auto polygon = [](std::vector<b2Vec2> points) {
        return [points](CPhysicsFixture* f) {
            f->SetPolygonShape();
            f->m_pointCount = int32_t(points.size());
            for (size_t i = 0; i < points.size(); ++i) f->m_pPoints[i] = points[i];
        };
    };
    // Builds its points through AddPoint; the cases below bind chains with density 0.
    auto chain = [](std::vector<b2Vec2> points, bool loop) {
        return [points, loop](CPhysicsFixture* f) {
            f->SetChainShape(loop);
            for (const b2Vec2& p : points) f->AddPoint(p.x, p.y);
        };
    };
    struct Case {
        const char* what;
        std::function<bool()> refused;  // true when the layer refused it
    };
    // Each case returns true when the layer refused the bad input, judged by a negative bind
    // result, a -1 joint id or a value left as it was.
    const std::vector<Case> cases = {
        {"polygon welded to two points", [&] { return Bind(polygon({{0, 0}, {1, 0}, {1.001f, 0}})) < 0; }},
        {"polygon of collinear points", [&] { return Bind(polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}})) < 0; }},
        {"polygon too thin for an area", [&] { return Bind(polygon({{0, 0}, {1, 0}, {1, 1e-7f}})) < 0; }},
        {"chain of one point (reported as such)", [&] { return Bind(chain({{0, 0}}, false), 0) < 0; }},
        {"loop of two points", [&] { return Bind(chain({{0, 0}, {1, 0}}, true), 0) < 0; }},
        {"chain points closer than the slop", [&] { return Bind(chain({{0, 0}, {0.001f, 0}, {1, 0}}, false), 0) < 0; }},
        {"loop closing on its first point", [&] { return Bind(chain({{0, 0}, {1, 0}, {1, 1}, {0, 0}}, true), 0) < 0; }},
        {"zero-area box with a density", [&] { return Bind([](CPhysicsFixture* f) { f->SetBoxShape(0, 1); }) < 0; }},
        {"negative density", [&] { return Bind([](CPhysicsFixture* f) { f->SetCircleShape(1); }, -1) < 0; }},
        {"negative density set on a fixture",
         [&] {
             // BoxBody gave a density of 1, and the case passes when -2 is refused and the density
             // still reads 1.
             a->i_physics->SetDensity(0, -2);
             return a->i_physics->GetDensity(0) == 1.0f;
         }},
        {"negative damping", [&] {
             return Bind([](CPhysicsFixture* f) {
                        f->SetCircleShape(1);
                        f->m_linearDamping = -1;
                    }) < 0;
         }},
        {"a position that is not a number",
         [&] {
             // Refused when the body's x stays a finite number after a NaN is passed in.
             a->i_physics->SetPosition(NAN, 0);
             return std::isfinite(a->i_physics->m_pBody->GetPosition().x);
         }},
        {"inertia not above mass x |centre|^2",
         [&] {
             // The mass is kept from before the call, and an unchanged mass afterwards means the
             // properties were refused as a whole.
             float before = a->i_physics->m_pBody->GetMass();
             Call(a, "physics_mass_properties", {2, 10, 0, 1});  // centre 1 metre out, inertia 1 < 2
             return a->i_physics->m_pBody->GetMass() == before;
         }},
        {"prismatic limits lower > upper",
         [&] {
             // The limits are given the wrong way round, so the creation must return -1.
             return Call(a, "physics_joint_prismatic_create",
                         {a->i_id, b->i_id, 150, 100, 1, 0, 10, -10, 1, 0, 0, 0, 0}) == -1;
         }},
        {"revolute limits lower > upper",
         [&] {
             // Value index 19 is set to 30 and read back, and a value still below -9 shows the set
             // was refused.
             Call(nullptr, "physics_joint_set_value", {revolute, 19, 30});
             return Call(nullptr, "physics_joint_get_value", {revolute, 19}) < -9;
         }},
        {"pulley ratio 0",
         [&] {
             return Call(a, "physics_joint_pulley_create",
                         {a->i_id, b->i_id, 100, 0, 200, 0, 0, 0, 0, 0, 0, 0}) == -1;
         }},
        {"a joint of a body to itself",
         [&] { return Call(a, "physics_joint_weld_create", {a->i_id, a->i_id, 100, 100, 0, 0, 0, 0}) == -1; }},
        {"friction joint force below 0",
         [&] {
             // A negative setting for the friction joint's index 24 must leave it reading 1.
             Call(nullptr, "physics_joint_set_value", {friction, 24, -1});
             return Call(nullptr, "physics_joint_get_value", {friction, 24}) == 1;
         }},
    };
    for (const Case& c : cases) {
        bool refused = false;
        // The case must both be refused and have printed ERROR through the installed handler.
        std::string out = Capture([&] { refused = c.refused(); });
        EXPECT_TRUE(refused) << c.what;
        EXPECT_NE(out.find("ERROR"), std::string::npos) << c.what << " is reported";
    }

    // Gear joints of other kinds are refused before the library sees them.
    EXPECT_EQ(Call(a, "physics_joint_gear_create", {a->i_id, b->i_id, revolute, distance, 1}), -1);
    // A second revolute joint makes a gear of two revolutes possible, which must succeed before
    // the gear-of-a-gear refusal below means anything.
    int32_t other = int32_t(Call(b, "physics_joint_revolute_create",
                                 {ground->i_id, b->i_id, 200, 100, 0, 0, 0, 0, 0, 0, 0}));
    int32_t gear = int32_t(Call(a, "physics_joint_gear_create", {a->i_id, b->i_id, revolute, other, 1}));
    ASSERT_GT(gear, 0);
    EXPECT_EQ(Call(a, "physics_joint_gear_create", {a->i_id, b->i_id, gear, other, 1}), -1) << "a gear of a gear";

    // The world still steps with everything that was refused left out.
    for (int i = 0; i < 5; ++i) PhysicsWorldUpdate(World(), 30, false);
    // A finite y after five steps shows that the world kept stepping normally.
    EXPECT_TRUE(std::isfinite(a->i_y));

    // Without the handler the same refusals are silent.
    Physics_RemoveAssertHandler();
    // The collinear polygon is still refused without the handler; only the output changes, to
    // nothing.
    std::string out = Capture([&] { EXPECT_LT(Bind(polygon({{0, 0}, {1, 0}, {2, 0}})), 0); });
    EXPECT_EQ(out, "");
}

TEST_F(PhysicsChecks, TheHandlerReportsTheExpressionAndTheContext)
{
    Physics_SetAssertContext("ignored");
    Physics_InstallAssertHandler();
    // A condition that holds prints nothing, whatever the context.
    std::string out = Capture([] { Physics_AssertHandler(true, "holds"); });
    EXPECT_EQ(out, "");
    // A 600-character context is cut to 511 characters and printed after the expression and a
    // space.
    Physics_SetAssertContext(std::string(600, 'c').c_str());
    out = Capture([] { Physics_AssertHandler(false, "count >= 3"); });
    EXPECT_NE(out.find("count >= 3 " + std::string(511, 'c')), std::string::npos);
    EXPECT_EQ(out.find(std::string(512, 'c')), std::string::npos) << "the context keeps 511 characters";
}

}  // namespace
