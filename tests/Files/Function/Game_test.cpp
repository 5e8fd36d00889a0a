// The game group's registration, the shape tests, sleep and the transition
// stubs; arguments that a call leaves out.

#include <cstring>
#include <string>
#include <vector>

#include "Files/Support/Support_Various.h"
#include "game_test_support.h"

namespace {

using GameTest::CallAs;
using GameTest::GArg;
using GameTest::RealAs;

// --- Registration ----------------------------------------------------------------------------

const char* const kOrder[] = {
    "move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap",
    "move_towards_point", "move_contact", "move_contact_solid", "move_contact_all", "move_outside_solid",
    "move_outside_all", "move_bounce", "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set",
    "motion_add", "distance_to_point", "distance_to_object", "path_start", "path_end", "mp_linear_step",
    "mp_linear_path", "mp_linear_step_object", "mp_linear_path_object", "mp_potential_settings",
    "mp_potential_step", "mp_potential_path", "mp_potential_step_object", "mp_potential_path_object",
    "mp_grid_create", "mp_grid_destroy", "mp_grid_clear_all", "mp_grid_clear_cell", "mp_grid_clear_rectangle",
    "mp_grid_add_cell", "mp_grid_get_cell", "mp_grid_add_rectangle", "mp_grid_add_instances", "mp_grid_path",
    "mp_grid_draw", "mp_grid_to_ds_grid", "collision_point", "collision_rectangle", "collision_circle",
    "collision_ellipse", "collision_line", "instance_find", "instance_exists", "instance_number",
    "instance_position", "instance_nearest", "instance_furthest", "instance_place", "instance_create",
    "instance_create_depth", "instance_create_layer", "instance_copy", "instance_change", "instance_destroy",
    "instance_sprite", "position_empty", "position_meeting", "position_destroy", "position_change",
    "instance_id_get", "instance_deactivate_all", "instance_deactivate_object", "instance_deactivate_region",
    "instance_activate_all", "instance_activate_object", "instance_activate_region", "room_goto",
    "room_goto_previous", "room_goto_next", "room_previous", "room_next", "room_restart", "game_end",
    "game_restart", "game_load", "game_save", "game_save_buffer", "game_load_buffer", "transition_define",
    "transition_exists", "sleep", "point_in_rectangle", "point_in_triangle", "point_in_circle",
    "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle"};

std::vector<std::string> Registered()
{
    std::vector<std::string> names;
    for (int i = 0; i < Code_Function_Count(); ++i) names.push_back(Code_Function_Table()[i].name);
    return names;
}

TEST(GameRegistration, NinetyFourBuiltinsInTheirOrderAndNoInstanceCreateInLayerMode)
{
    Code_Function_Free();
    g_LayerMode = false;
    InitGameFunctions();
    EXPECT_EQ(Registered(), std::vector<std::string>(std::begin(kOrder), std::end(kOrder)));
    EXPECT_EQ(Code_Function_Count(), 94);

    struct Count {
        const char* name;
        int argc;
    };
    for (const Count& c : {Count{"instance_destroy", -1}, Count{"mp_grid_to_ds_grid", 2}, Count{"path_end", 0},
                           Count{"instance_activate_all", 0}, Count{"collision_rectangle", 7},
                           Count{"rectangle_in_triangle", 10}, Count{"mp_grid_path", 7}, Count{"sleep", 1}}) {
        int argc = -99;
        GameTest::Routine(c.name, &argc);
        EXPECT_EQ(argc, c.argc) << c.name;
    }
    // Two names for one routine.
    EXPECT_EQ(GameTest::Routine("move_bounce"), GameTest::Routine("move_bounce_solid"));
    EXPECT_NE(GameTest::Routine("move_bounce"), GameTest::Routine("move_bounce_all"));

    Code_Function_Free();
    g_LayerMode = true;
    InitGameFunctions();
    g_LayerMode = false;
    std::vector<std::string> expected;
    for (const char* n : kOrder)
        if (strcmp(n, "instance_create") != 0) expected.push_back(n);
    EXPECT_EQ(Registered(), expected);
    int id = 0;
    EXPECT_FALSE(Code_Function_Find("instance_create", &id));
    EXPECT_TRUE(Code_Function_Find("instance_create_depth", &id));
    Code_Function_Free();
}

// --- Shape tests ------------------------------------------------------------------------------

class ShapeTests : public GameWorld {};

TEST_F(ShapeTests, PointAndRectangleAnswers)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const std::vector<Case> cases = {
        // Corners are used as given: a reversed rectangle holds nothing.
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},  // edges included
        {"point_in_rectangle", {10.5, 0, 0, 0, 10, 10}, 0},
        // Rectangles are normalised.
        {"rectangle_in_rectangle", {10, 10, 0, 0, 0, 0, 20, 20}, 1},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 10, 20, 20}, 2},  // touching corners
        {"rectangle_in_rectangle", {0, 0, 10, 10, 20, 20, 10.5, 10.5}, 0},
        {"rectangle_in_rectangle", {-5, -5, 30, 30, 0, 0, 20, 20}, 2},  // covering the destination
        // Triangle (0,0) (10,0) (0,10).
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},   // first vertex
        {"point_in_triangle", {0, 10, 0, 0, 10, 0, 0, 10}, 0},  // third vertex
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},   // edge through the first vertex
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},   // edge from the second to the third
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {-1, 2, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 5, 5, 10, 10}, 0},  // degenerate
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},               // on the circle
        {"point_in_circle", {3, 4.1, 0, 0, 5}, 0},
        // The small triangle inside the rectangle holds none of its corners.
        {"rectangle_in_triangle", {0, 0, 100, 100, 40, 40, 60, 40, 40, 60}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {1, 1, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"rectangle_in_circle", {6, 6, 10, 10, 0, 0, 5}, 0},  // the nearest point is out of reach
        {"rectangle_in_circle", {5, -1, 10, 1, 0, 0, 5}, 2},   // touching at (5, 0)
    };
    for (const Case& c : cases) {
        GameTest::GResult r(RValue_MakeReal(0));
        BuiltinRoutine routine = GameTest::Routine(c.name);
        ASSERT_NE(routine, nullptr) << c.name;
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(RValue_MakeReal(d));
        routine(&r.v, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
        std::string trace = c.name;
        for (double d : c.args) trace += " " + std::to_string(d);
        EXPECT_EQ(r.Real(), c.expected) << trace;
    }
}

// A call that passes fewer arguments than the built-in reads behaves as if
// 0 had been passed for each missing one; nothing past the given arguments
// is read (the block handed over holds exactly the arguments given).
TEST_F(ShapeTests, MissingArgumentsReadAsZero)
{
    EXPECT_EQ(Ask(nullptr, "point_in_rectangle"), 1);  // the point 0,0 in the rectangle 0,0 .. 0,0
    EXPECT_EQ(Ask(nullptr, "point_in_rectangle", {5, 5}), 0);
    EXPECT_EQ(Ask(nullptr, "rectangle_in_rectangle", {0, 0, 10, 10}),
              Ask(nullptr, "rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 0, 0}));
    EXPECT_EQ(Ask(nullptr, "rectangle_in_triangle", {1, 1, 8, 8, 0, 0, 10, 0}), 0);
    EXPECT_EQ(Ask(nullptr, "point_in_circle", {0, 0, 0}), 1);
    // The rectangle 6,6 .. 0,0 meets the circle of radius 0 at 0,0 through
    // its clamped nearest point; its corner 6,6 is outside.
    EXPECT_EQ(Ask(nullptr, "rectangle_in_circle", {6, 6}), 2);
    EXPECT_EQ(Ask(nullptr, "collision_rectangle", {0, 0}), -4);
    EXPECT_EQ(Ask(nullptr, "instance_find"), -4);
    EXPECT_EQ(Ask(nullptr, "distance_to_point"), 0);  // no self: the result as handed in
}

TEST_F(ShapeTests, TransitionStubsAnswerMinusOne)
{
    EXPECT_EQ(Ask(nullptr, "transition_exists", {0}), -1);
    EXPECT_EQ(Ask(nullptr, "transition_define", {1, 2}), -1);
}

// --- Sleep ---------------------------------------------------------------------------------------

int64_t g_slept = 0;
int64_t g_sleepCalls = 0;
int64_t TestNow() { return 0; }
void TestAdvance(int64_t n)
{
    g_slept += n;
    ++g_sleepCalls;
}

TEST_F(ShapeTests, SleepWaitsMillisecondsWithoutOverflow)
{
    Clock_SetTestSource(TestNow, TestAdvance);
    g_slept = g_sleepCalls = 0;
    Ask(nullptr, "sleep", {0});
    Ask(nullptr, "sleep", {-5});
    EXPECT_EQ(g_sleepCalls, 0);  // returns at once
    Ask(nullptr, "sleep", {250});
    EXPECT_EQ(g_slept, 250000);
    // 3,000,000 ms in microseconds does not fit 32 bits.
    g_slept = 0;
    Ask(nullptr, "sleep", {3000000});
    EXPECT_EQ(g_slept, int64_t(3000000) * 1000);
    g_slept = 0;
    Ask(nullptr, "sleep", {2147483647.0});
    EXPECT_EQ(g_slept, int64_t(2147483647) * 1000);
    Clock_SetTestSource(nullptr, nullptr);
}

}  // namespace
