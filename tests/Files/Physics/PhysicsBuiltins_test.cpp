// The physics built-ins: their registration, the messages that stop them,
// and what they convert on the way to the world.

#include "physics_test_support.h"

namespace {

// Every rigid-body built-in with its registered argument count.
const std::pair<const char*, int> kBuiltins[] = {
    {"physics_world_create", 1}, {"physics_world_gravity", 2}, {"physics_world_update_speed", 1},
    {"physics_world_update_iterations", 1}, {"physics_world_draw_debug", 1}, {"physics_pause_enable", 1},
    {"physics_fixture_create", 0}, {"physics_fixture_delete", 1}, {"physics_fixture_set_circle_shape", 2},
    {"physics_fixture_set_box_shape", 3}, {"physics_fixture_set_edge_shape", 5},
    {"physics_fixture_set_polygon_shape", 1}, {"physics_fixture_set_chain_shape", 2},
    {"physics_fixture_add_point", 3}, {"physics_fixture_bind", 2}, {"physics_fixture_bind_ext", 4},
    {"physics_fixture_set_density", 2}, {"physics_fixture_set_restitution", 2},
    {"physics_fixture_set_friction", 2}, {"physics_fixture_set_collision_group", 2},
    {"physics_fixture_set_sensor", 2}, {"physics_fixture_set_linear_damping", 2},
    {"physics_fixture_set_angular_damping", 2}, {"physics_fixture_set_awake", 2},
    {"physics_fixture_set_kinematic", 1}, {"physics_apply_force", 4}, {"physics_apply_impulse", 4},
    {"physics_apply_local_force", 4}, {"physics_apply_local_impulse", 4}, {"physics_apply_torque", 1},
    {"physics_apply_angular_impulse", 1}, {"physics_mass_properties", 4}, {"physics_get_friction", 1},
    {"physics_get_density", 1}, {"physics_get_restitution", 1}, {"physics_set_friction", 2},
    {"physics_set_density", 2}, {"physics_set_restitution", 2}, {"physics_draw_debug", 0},
    {"physics_test_overlap", 4}, {"physics_remove_fixture", 2}, {"physics_joint_distance_create", 7},
    {"physics_joint_rope_create", 8}, {"physics_joint_revolute_create", 11},
    {"physics_joint_prismatic_create", 13}, {"physics_joint_pulley_create", 12},
    {"physics_joint_wheel_create", 12}, {"physics_joint_gear_create", 5}, {"physics_joint_weld_create", 8},
    {"physics_joint_friction_create", 7}, {"physics_joint_enable_motor", 2}, {"physics_joint_get_value", 2},
    {"physics_joint_set_value", 3}, {"physics_joint_delete", 1},
};

// Adds two ways to call a built-in beside the support class's Call: Raw takes its reals as a
// vector built at run time, so table-driven cases can pass any count, and Said returns what the
// call printed instead of its result.
class PhysicsBuiltins : public PhysicsTest {
protected:
    // Calls a built-in with reals given at run time; its real result.
    static double Raw(CInstance* self, const char* name, const std::vector<double>& args)
    {
        // A name that is not registered fails the test through EXPECT_NE but still returns 0, so
        // one bad table entry does not stop the loop over the others.
        BuiltinRoutine routine = GameTest::Routine(name);
        EXPECT_NE(routine, nullptr) << name;
        if (!routine) return 0;
        std::vector<RValue> values;
        for (double d : args) values.push_back(RValue_MakeReal(d));
        // The result starts as the real 0, so a built-in that stops before writing it reads back
        // as 0.
        RValue result = RValue_MakeReal(0);
        // An empty argument list passes a null array with a count of 0 rather than the data
        // pointer of an empty vector.
        routine(&result, self, nullptr, int(values.size()), values.empty() ? nullptr : values.data());
        return result.val;
    }

    // What a call printed (its error report), the call's result kept.
    std::string Said(CInstance* self, const char* name, std::initializer_list<GameTest::GArg> args,
                     double* result = nullptr)
    {
        // The lambda runs inside Capture, so the result can only leave through the optional
        // pointer, while the returned string is everything the call printed.
        return Capture([&] {
            double r = Call(self, name, args);
            if (result) *result = r;
        });
    }
};

TEST_F(PhysicsBuiltins, FiftyFourBuiltinsWithTheirArgumentCounts)
{
    // Pins the table's length, so an entry dropped or added here shows up before the per-name
    // checks below.
    EXPECT_EQ(std::size(kBuiltins), 54u);
    // With the 44 soft-body particle built-ins (their own test).
    EXPECT_EQ(Code_Function_Count(), 98);
    for (const auto& [name, argc] : kBuiltins) {
        // Starts at -2, a count no entry has, so a lookup that finds the routine but never writes
        // the count still fails the comparison.
        int registered = -2;
        EXPECT_NE(GameTest::Routine(name, &registered), nullptr) << name;
        EXPECT_EQ(registered, argc) << name;
    }
}

TEST_F(PhysicsBuiltins, EachStopsWithItsMessage)
{
    int type = AddType("obj");
    CInstance* self = Make(type, 0, 0);
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // Each message is searched for as a substring of the captured output, so a prefix or trailing
    // text around it does not matter.
    const std::vector<Case> noWorld = {
        {"physics_world_gravity", {0, 1}, "The current room does not have a physics world representation"},
        {"physics_world_draw_debug", {1}, "The current room does not have a physics world representation"},
        {"physics_pause_enable", {1},
         "physics_pause_enable() The current room does not have a physics world representation"},
        {"physics_fixture_set_circle_shape", {-7, 1}, "The physics fixture does not exist"},
        {"physics_fixture_bind", {1, -1}, "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_apply_torque", {1}, "The instance does not have an associated physics representation"},
        {"physics_joint_get_value", {5, 0}, "A joint does not exist"},
        {"physics_joint_delete", {5}, "The current room does not have a physics world representation"},
        {"physics_remove_fixture", {-1, 0}, "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_draw_debug", {}, "The current room does not have a physics world representation"},
        {"physics_joint_distance_create", {-1, 123456, 0, 0, 0, 0, 0}, "Unable to find instance: 123456"},
        {"physics_joint_rope_create", {-1, -1, 0, 0, 0, 0, 10, 0},
         "The current room does not have a physics world representation"},
    };
    // The same fixture 1 is given a box shape in the second list, and that shape is what makes
    // add_point refuse it there.
    PhysicsFixture_Create();  // id 1, so that binding reaches its world test
    for (const Case& c : noWorld) {
        std::string out = Capture([&] { Raw(self, c.name, c.args); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ":\n" << out;
    }

    // From here the room has a world, so the same kinds of call stop at later checks: an instance
    // without a body, or a fixture of the wrong shape.
    MakeWorld();
    // Only other gets a body while self stays bare, so each joint below has exactly one side
    // without a physics representation.
    CInstance* other = BoxBody(type, 50, 0, 5, 1);
    const std::vector<Case> withWorld = {
        {"physics_fixture_set_box_shape", {1, 1, 1}, nullptr},
        {"physics_joint_rope_create", {-1, double(other->i_id), 0, 0, 0, 0, 10, 0},
         "physics_rope_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_revolute_create", {double(other->i_id), -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "physics_joint_revolute_create: An instance does not have an associated physics representation"},
        {"physics_fixture_add_point", {1, 0, 0},
         "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"},
    };
    for (const Case& c : withWorld) {
        std::string out = Capture([&] {
            double result = Raw(self, c.name, c.args);
            // Compares through std::string because c.name is a char pointer, and == on two
            // pointers would compare addresses, not text.
            if (c.name == std::string("physics_joint_rope_create")) {
                // A rope joint that cannot be made returns -1 as well as printing its message.
                EXPECT_EQ(result, -1);
            }
        });
        // A null message marks a call that must succeed silently, such as giving fixture 1 its box
        // shape.
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ":\n" << out;
        } else {
            EXPECT_EQ(out, "") << c.name;
        }
    }
}

TEST_F(PhysicsBuiltins, WithoutARoomTheWorldCannotBeMade)
{
    // With no current room, both the world's creation and a speed change report the same missing
    // room.
    SetCurrentRoom(nullptr, -1);
    std::string out = Said(nullptr, "physics_world_create", {0.1});
    EXPECT_NE(out.find("No room is available to create a physics world for"), std::string::npos);
    out = Said(nullptr, "physics_world_update_speed", {60});
    EXPECT_NE(out.find("No room is available to create a physics world for"), std::string::npos);
    // Puts the fixture's room back as current for the rest of the run.
    SetCurrentRoom(room, 0);
}

TEST_F(PhysicsBuiltins, ANewScaleMovesThePixelViewOfTheBodies)
{
    // A world made without its own speed takes the room's, checked below as 45.
    room->m_speed = 45;
    Call(nullptr, "physics_world_create", {0.01});
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(World()->m_updateSpeed, 45) << "the room's speed";
    int type = AddType("obj");
    // At a scale of 0.01, 500 pixels is 5 metres.
    CInstance* inst = BoxBody(type, 500, 0, 5, 0);  // 5 metres
    // Re-creating the world with scale 0.1 keeps the body at 5 metres, so after one step its pixel
    // x becomes 5 / 0.1 = 50.
    Call(nullptr, "physics_world_create", {0.1});
    PhysicsWorldUpdate(World(), 45, false);
    EXPECT_NEAR(inst->i_x, 50, 1e-3) << "the body stays at 5 metres";
}

TEST_F(PhysicsBuiltins, DefinitionPropertiesAndBinding)
{
    MakeWorld(0.1f, 30);
    int type = AddType("obj");
    CInstance* self = Make(type, 100, 100);
    int32_t f = int32_t(Call(self, "physics_fixture_create"));
    EXPECT_EQ(f, 1);
    // 65537 is 0x10001, so only its low 16 bits, 1, reach the group index, while -2 below survives
    // because it already fits in 16 signed bits.
    Call(self, "physics_fixture_set_collision_group", {f, 65537});
    EXPECT_EQ(PhysicsFixture_Find(f)->m_def.filter.groupIndex, 1) << "the low 16 bits";
    Call(self, "physics_fixture_set_collision_group", {f, -2});
    EXPECT_EQ(PhysicsFixture_Find(f)->m_def.filter.groupIndex, -2);
    Call(self, "physics_fixture_set_box_shape", {f, 10, 5});
    Call(self, "physics_fixture_set_density", {f, 2});
    Call(self, "physics_fixture_set_kinematic", {f});
    // The fixture is offset 10 pixels, 1 metre, along x from an instance at 100 pixels, 10 metres;
    // the body's position reads 9 metres, and the call returns the fixture's index 0.
    EXPECT_EQ(Call(self, "physics_fixture_bind_ext", {f, -1, 10, 0}), 0);
    b2Body* body = self->i_physics->m_pBody;
    EXPECT_EQ(body->GetType(), b2_dynamicBody) << "a density wins over the kinematic flag";
    // The area 2 x 1 = 2 square metres at density 2 gives the expected mass of 4.
    EXPECT_NEAR(body->GetMass(), 2 * 2 * 1, 1e-4) << "half extents 1 x 0.5 metres";
    EXPECT_NEAR(body->GetPosition().x, 9, 1e-5);

    // With -3 the fixture goes to self, the room's only instance, and the call returns its index
    // on the body, now 1.
    EXPECT_EQ(Call(self, "physics_fixture_bind", {f, -3}), 1) << "the only instance, its second fixture";
    EXPECT_EQ(Call(self, "physics_get_friction", {5}), 0) << "a fixture id the body does not have";
    EXPECT_EQ(Call(self, "physics_set_friction", {0, 0.9}), 0);
    EXPECT_NEAR(Call(self, "physics_get_friction", {0}), 0.9, 1e-6);
    // Removing index 1 succeeds once and returns 0 the second time because that fixture is gone,
    // while an instance id that does not exist returns -1.
    EXPECT_EQ(Call(self, "physics_remove_fixture", {-1, 1}), 1);
    EXPECT_EQ(Call(self, "physics_remove_fixture", {-1, 1}), 0);
    EXPECT_EQ(Call(self, "physics_remove_fixture", {999999, 1}), -1);

    CInstance* bare = Make(type, 0, 0);
    double result = 0;
    // An instance with no body gets -1 along with the printed report.
    std::string out = Said(bare, "physics_get_friction", {0}, &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("The instance does not have an associated physics representation"), std::string::npos);
}

TEST_F(PhysicsBuiltins, BindingToAnEmptyRoomSaysNothing)
{
    MakeWorld();
    int32_t f = int32_t(Call(nullptr, "physics_fixture_create"));
    Call(nullptr, "physics_fixture_set_circle_shape", {f, 4});
    double result = 0;
    // With no instances to bind to, the call returns -1 but prints nothing.
    EXPECT_EQ(Said(nullptr, "physics_fixture_bind", {f, -3}, &result), "");
    EXPECT_EQ(result, -1);
}

TEST_F(PhysicsBuiltins, MissingArgumentsReadAsZero)
{
    // The call bridge hands over only the arguments the call passed; each
    // built-in reads the ones it lacks as 0 (the address checker sees any
    // read past the passed ones).
    MakeWorld();
    int type = AddType("obj");
    CInstance* self = BoxBody(type, 100, 100, 5, 1);
    BoxBody(type, 200, 100, 5, 1);
    // Capture keeps the many error reports these zero-filled calls print out of the test log.
    Capture([&] {
        for (const auto& [name, argc] : kBuiltins) {
            if (std::string(name) == "physics_world_create") continue;  // a scale of 0 last
            // Each built-in runs once with no arguments and once with a single 1, so every
            // argument past the first is read as missing.
            Call(self, name, {});
            Call(self, name, {1});
        }
        // Runs last so the scale of 0 it sets cannot affect the calls above, and the step
        // afterwards checks that the world still updates with it.
        Call(self, "physics_world_create", {});
        PhysicsWorldUpdate(World(), 30, false);
    });
    EXPECT_EQ(World()->m_scale, 0.0f);
    EXPECT_EQ(Call(self, "physics_fixture_create"), 5) << "two bodies and two calls above made four";
}

}  // namespace
