// The motion and placement built-ins on the calling instance, and the
// motion planners and planning grids behind the mp_* built-ins.

#include <cmath>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Plan.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/Support_Various.h"
#include "game_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

using GameTest::CallAs;

// Fixture for the motion and planning tests; the GameWorld base supplies the room, and the numbers
// below show it is 640 by 480.
class MotionBuiltins : public GameWorld {
protected:
    void TearDown() override
    {
        // Planning grids and ds_grids live in global tables, so both are freed between tests;
        // PlanningGrid expects its first mp_grid_create and DsGrid_Create to return index 0, which
        // holds only when the tables start empty.
        Motion_Grid_FreeAll();
        // Puts the potential planner back to the settings PotentialPlanner restores at its end, so
        // that test's mp_potential_settings calls do not carry over into later tests.
        Motion_PotentialSettings(30, 10, 3, true);
        DsGrid_FreeAll();
        GameWorld::TearDown();
    }

    // The points of a path as (x, y) pairs.
    static std::vector<std::pair<float, float>> Points(int32_t path)
    {
        // Copies every point of the path in order; the path must exist, because the pointer from
        // Path_Get is used without a check.
        std::vector<std::pair<float, float>> out;
        const CPath* p = Path_Get(path);
        for (int32_t i = 0; i < p->GetNumber(); ++i) out.emplace_back(p->GetPoint(i).x, p->GetPoint(i).y);
        return out;
    }
    // An open path with no points, so a planner that fails can be seen leaving it empty.
    static int32_t NewPath() { return AddOpenPath({}); }
};

TEST_F(MotionBuiltins, MoveWrapAcrossTheRoomEdges)
{
    struct Case {
        const char* name;
        float x, y;
        std::vector<double> args;
        float ex, ey;
    };
    // Each case gives the start, the arguments (horizontal, vertical, margin) and the expected
    // position. Only a position strictly past an edge wraps: -1 gains 640 and becomes 639, and 641
    // becomes 1. With a margin of 10, -5 stays and -11 becomes 649. Exactly 640 or 480 is left
    // alone.
    const std::vector<Case> cases = {
        {"left edge", -1, 10, {1, 0, 0}, 639, 10},
        {"right edge", 641, 10, {1, 0, 0}, 1, 10},
        {"inside the margin", -5, 10, {1, 0, 10}, -5, 10},
        {"beyond the margin", -11, 10, {1, 0, 10}, 649, 10},
        {"vertical only", -1, -1, {0, 1, 0}, -1, 479},
        {"bottom edge", 5, 481, {0, 1, 0}, 5, 1},
        {"on the edge stays", 640, 480, {1, 1, 0}, 640, 480},
        {"no arguments: nothing", -1, -1, {}, -1, -1},
    };
    int type = AddType("obj");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* self = Make(type, c.x, c.y);
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(RValue_MakeReal(d));
        // Calls the routine directly rather than through Ask, so the empty case can pass a count
        // of 0 and a null argument array.
        GameTest::GResult r(RValue_MakeReal(0));
        GameTest::Routine("move_wrap")(&r.v, self, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        EXPECT_EQ(self->i_x, c.ex);
        EXPECT_EQ(self->i_y, c.ey);
    }
}

TEST_F(MotionBuiltins, MoveRandomFindsAFreeSpotOrStays)
{
    int box = BoxType("box", 16);
    int wall = BoxType("wall", 16, true);
    // A fixed seed makes the twenty draws the same on every run.
    Random_SetSeed(7);
    CInstance* self = Make(box, 300, 200);
    for (int i = 0; i < 20; ++i) {
        Ask(self, "move_random", {32, 16});
        // The arguments {32, 16} are the horizontal and vertical spacing, so every chosen spot
        // lies on that lattice.
        EXPECT_EQ(int(self->i_x) % 32, 0);
        EXPECT_EQ(int(self->i_y) % 16, 0);
        EXPECT_GE(self->i_x, 0);
        // The box is 16 pixels wide, so its left edge can reach 640 - 16 and no further.
        EXPECT_LE(self->i_x, 640 - 16);
        EXPECT_GE(self->i_y, 0);
        EXPECT_LE(self->i_y, 480 - 16);
    }
    // A room full of solids: it stays where it is.
    for (int x = 0; x < 640; x += 16)
        for (int y = 0; y < 480; y += 16) Make(wall, float(x), float(y));
    // Every 16 by 16 cell of the room now holds a solid, so no free spot exists. The start (123,
    // 45) is off the lattice, which shows that nothing moved at all.
    self->SetPosition(123, 45);
    Ask(self, "move_random", {0, 0});
    EXPECT_EQ(self->i_x, 123);
    EXPECT_EQ(self->i_y, 45);
}

// A box one pixel wider than the room leaves a horizontal range of 0 (box
// edges are inclusive): x becomes the range's start instead of a remainder
// by 0, and the draws are taken as for any range.
TEST_F(MotionBuiltins, MoveRandomWithAZeroRange)
{
    // The box runs from 0 to 640 inclusive across a 640-wide room, which leaves a horizontal range
    // of 0. Vertically it runs from 0 to 7, which leaves 480 - 7 = 473.
    int sprite = SpriteFixtures::AddSolid("wide", 641, 8, 0, 0, tagQKRECT{0, 0, 640, 7}, 1, false);
    int wide = AddType("wide");
    Object_Get(wide)->m_spriteIndex = sprite;
    CInstance* self = Make(wide, 100, 100);
    Random_SetSeed(3);
    // Records the seeded sequence, then reseeds so the built-in consumes the same values. The
    // first draw goes to the zero-width x range and the second gives y.
    Random_UInt32();
    uint32_t second = Random_UInt32();
    uint32_t third = Random_UInt32();
    Random_SetSeed(3);
    Ask(self, "move_random", {0, 0});
    EXPECT_EQ(self->i_x, 0);
    // y is the second draw taken modulo 473.
    EXPECT_EQ(self->i_y, float(second % (480 - 7)));
    // The next value is the third draw, which proves move_random took exactly two.
    EXPECT_EQ(Random_UInt32(), third);
}

TEST_F(MotionBuiltins, PlaceTests)
{
    int box = BoxType("box");
    int wall = BoxType("wall", 16, true);
    int loose = BoxType("loose");
    CInstance* self = Make(box, 0, 0);
    // The wall is solid and 16 wide, so it covers x 100 to 115. The box at (90, 0) overlaps it.
    CInstance* w = Make(wall, 100, 0);
    Make(loose, 0, 100);
    EXPECT_EQ(Ask(self, "place_free", {90, 0}), 0);
    EXPECT_EQ(Ask(self, "place_free", {0, 90}), 1);  // not solid
    // place_empty counts non-solid instances as well, so the loose box at (0, 100) blocks (0, 90)
    // here even though place_free allowed it.
    EXPECT_EQ(Ask(self, "place_empty", {0, 90}), 0);
    EXPECT_EQ(Ask(self, "place_empty", {50, 50}), 1);
    EXPECT_EQ(self->i_x, 0);  // tests move nothing
    EXPECT_EQ(Ask(self, "place_meeting", {90, 0, wall}), 1);
    // place_meeting accepts either an object index or an instance id.
    EXPECT_EQ(Ask(self, "place_meeting", {90, 0, w->i_id}), 1);
    EXPECT_EQ(Ask(self, "place_meeting", {90, 0, -4}), 0);  // noone: no test at all
    // -3 also reports the meeting with the wall.
    EXPECT_EQ(Ask(self, "place_meeting", {90, 0, -3}), 1);
    EXPECT_EQ(Ask(self, "place_meeting", {0, 0, -1}), 0);  // self never meets itself
    EXPECT_EQ(Ask(self, "place_meeting", {0, 90, loose}), 1);

    struct Snap {
        float x;
        double h, v;
        double expected;
    };
    // Snap cases for x at y 0. 64.0005 and 63.9995 count as snapped to 32, while 64.01 does not,
    // so the tolerance lies between 0.0005 and 0.01. A spacing of 0 or -32 passes x. With a
    // vertical spacing of 3, y 0 passes.
    for (const Snap& s : {Snap{64.0005f, 32, 0, 1}, Snap{64.01f, 32, 0, 0}, Snap{63.9995f, 32, 0, 1},
                          Snap{70, 0, 0, 1}, Snap{70, -32, 0, 1}, Snap{64, 32, 3, 1}}) {
        self->SetPosition(s.x, 0);
        EXPECT_EQ(Ask(self, "place_snapped", {s.h, s.v}), s.expected) << s.x << " " << s.h << " " << s.v;
    }
    self->SetPosition(64, 1);
    // y 1 is not a multiple of 3, so the vertical test fails.
    EXPECT_EQ(Ask(self, "place_snapped", {32, 3}), 0);
}

TEST_F(MotionBuiltins, ContactOutsideAndBounce)
{
    int box = BoxType("box");
    int wall = BoxType("wall", 16, true);
    CInstance* self = Make(box, 0, 0);
    Make(wall, 100, 0);
    // The arguments are a direction of 0 and a limit of 200 pixels. The box stops where it would
    // first touch the wall.
    Ask(self, "move_contact_solid", {0, 200});
    EXPECT_EQ(self->i_x, 84);  // one pixel short of the wall
    self->SetPosition(0, 0);
    // A limit of 10 ends the move before contact is reached.
    Ask(self, "move_contact_solid", {0, 10});
    EXPECT_EQ(self->i_x, 10);
    self->SetPosition(0, 0);
    Ask(self, "move_contact", {0});  // free: contact without a limit
    EXPECT_EQ(self->i_x, 84);
    self->SetPosition(95, 0);
    // The box starts inside the wall at 95. Moving out at direction 180 brings it to the same free
    // spot, 84.
    Ask(self, "move_contact", {180});  // stuck: moves out
    EXPECT_EQ(self->i_x, 84);
    self->SetPosition(95, 0);
    Ask(self, "move_outside_all", {0, 100});
    // Moving right out of the wall, the first free x is 116, just past the wall's last column,
    // 115.
    EXPECT_EQ(self->i_x, 116);

    self->SetPosition(80, 0);
    // The previous position is set explicitly so the bounce starts from a known free spot.
    self->i_xprevious = 80;
    self->i_yprevious = 0;
    self->SetHspeed(8);
    self->SetVspeed(0);
    // Moving 8 to the right from 80 would enter the wall at 100 to 115, so the horizontal speed
    // reverses.
    Ask(self, "move_bounce_solid", {0});
    EXPECT_EQ(self->i_hspeed, -8);
    self->SetHspeed(-8);
    Ask(self, "move_bounce", {0});  // free to the left: unchanged
    EXPECT_EQ(self->i_hspeed, -8);
}

TEST_F(MotionBuiltins, SnapTowardsAndMotion)
{
    int box = AddType("box");
    CInstance* self = Make(box, 37, 50);
    // 37 snaps to 32 on a 16-pixel lattice. A vertical spacing of 0 leaves y at 50.
    Ask(self, "move_snap", {16, 0});
    EXPECT_EQ(self->i_x, 32);
    EXPECT_EQ(self->i_y, 50);
    Ask(self, "move_towards_point", {32, 60, 5});
    EXPECT_FLOAT_EQ(self->i_speed, 5);
    // The target (32, 60) is straight below (32, 50). With y growing downward, that direction is
    // 270.
    EXPECT_FLOAT_EQ(self->i_direction, 270);
    Ask(self, "motion_set", {90, 2});
    // Direction 90 points up, which is negative y.
    EXPECT_NEAR(self->i_vspeed, -2, 1e-5);
    EXPECT_NEAR(self->i_hspeed, 0, 1e-5);
    Ask(self, "motion_add", {0, 2});
    // motion_add adds a speed of 2 at direction 0 to the current vector, so vspeed keeps its -2.
    EXPECT_NEAR(self->i_hspeed, 2, 1e-5);
    EXPECT_NEAR(self->i_vspeed, -2, 1e-5);
}

TEST_F(MotionBuiltins, Distances)
{
    int box = BoxType("box", 10);  // covers x .. x + 9
    int other = BoxType("other", 10);
    int lonely = AddType("lonely");
    CInstance* self = Make(box, 0, 0);
    EXPECT_EQ(Ask(self, "distance_to_point", {5, 5}), 0);
    // The nearest box corner is (9, 9), so the point (12, 13) is 3 across and 4 down, giving
    // sqrt(9 + 16) = 5.
    EXPECT_EQ(Ask(self, "distance_to_point", {9 + 3, 9 + 4}), 5);
    EXPECT_EQ(Ask(self, "distance_to_point", {-3, -4}), 5);
    EXPECT_EQ(Ask(self, "distance_to_point", {9, 0}), 0);  // on the box
    // 1000000 is the result whenever no instance qualifies: a missing one, an object with no
    // instances, or only the caller itself.
    EXPECT_EQ(Ask(self, "distance_to_object", {-1}), 1000000);
    EXPECT_EQ(Ask(self, "distance_to_object", {lonely}), 1000000);
    EXPECT_EQ(Ask(self, "distance_to_object", {box}), 1000000);  // only self
    EXPECT_EQ(Ask(self, "distance_to_object", {-3}), 1000000);
    CInstance* o1 = Make(other, 9 + 3, 9 + 4);  // 3 right of and 4 below the box
    CInstance* o2 = Make(other, 50, 0);
    EXPECT_FLOAT_EQ(Ask(self, "distance_to_object", {other}), 5);
    EXPECT_FLOAT_EQ(Ask(self, "distance_to_object", {-3}), 5);
    // o2's box starts at x 50 and the caller's ends at 9. Their rows overlap, so the distance is
    // 50 - 9 = 41.
    EXPECT_FLOAT_EQ(Ask(self, "distance_to_object", {o2->i_id}), 41);
    // With o2 passed as the other instance, -2 measures to o2. Through Ask, no other instance is
    // given, so -2 finds nothing.
    EXPECT_FLOAT_EQ(GameTest::RealAs(self, o2, "distance_to_object", {-2}), 41);
    EXPECT_EQ(Ask(self, "distance_to_object", {-2}), 1000000);  // no other
    o1->i_deactivated = true;
    // The deactivated o1 is skipped, which leaves o2 at 41 as the nearest.
    EXPECT_FLOAT_EQ(Ask(self, "distance_to_object", {other}), 41);
    o2->i_marked = true;
    // A marked instance is skipped even when it is named by id.
    EXPECT_EQ(Ask(self, "distance_to_object", {o2->i_id}), 1000000);
}

TEST_F(MotionBuiltins, PathStartAndEnd)
{
    int box = AddType("box");
    CInstance* self = Make(box, 5, 5);
    int32_t path = AddOpenPath({{100, 100, 100}, {200, 100, 100}});
    // The arguments are the path, a speed of 4, an end action of 1 and absolute set to 1.
    Ask(self, "path_start", {path, 4, 1, 1});
    EXPECT_EQ(self->i_pathindex, path);
    EXPECT_EQ(self->i_pathspeed, 4);
    EXPECT_EQ(self->i_pathend, 1);
    EXPECT_EQ(self->i_x, 100);  // absolute: moved to the start
    Ask(self, "path_end", {});
    EXPECT_EQ(self->i_pathindex, -1);
    self->SetPosition(5, 5);
    Ask(self, "path_start", {path, 2, 0, 0});
    EXPECT_EQ(self->i_x, 5);  // relative: stays
    // In relative mode the path is anchored at the instance's own position.
    EXPECT_EQ(self->i_pathxstart, 5);
}

TEST_F(MotionBuiltins, MissingPathsAreReportedAndLeaveTheResult)
{
    int box = AddType("box");
    CInstance* self = Make(box);
    for (const char* name : {"mp_linear_path", "mp_linear_path_object", "mp_potential_path",
                             "mp_potential_path_object", "mp_grid_path"}) {
        std::string out = Capture([&] {
            // name[3] is 'g' only for mp_grid_path. That call takes a grid first, so it gets grid
            // 0 and path 7, while the others get path 7 directly. Path 7 does not exist in any
            // case, and the preset 42 shows the result is left untouched.
            GameTest::GResult r = CallAs(self, nullptr, name, {name[3] == 'g' ? 0 : 7, 7, 0, 0, 1, 1, 1},
                                         RValue_MakeReal(42));
            EXPECT_EQ(r.Real(), 42) << name;
        });
        EXPECT_NE(out.find("Trying to assign to a non-existing path."), std::string::npos) << name << out;
    }
}

TEST_F(MotionBuiltins, LinearPlanner)
{
    int box = BoxType("box", 4);
    int wall = BoxType("wall", 4, true);
    CInstance* self = Make(box, 0, 0);
    self->SetDirection(45);
    int32_t path = NewPath();
    // The arguments are the path, the goal (10, 0), a step of 4 and check-all set to 0. The last
    // step is shortened, so the points are 0, 4, 8 and then exactly 10. The call returns 1 when
    // the goal is reached.
    EXPECT_EQ(Ask(self, "mp_linear_path", {path, 10, 0, 4, 0}), 1);
    EXPECT_EQ(Points(path), (std::vector<std::pair<float, float>>{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
    // Path planning moves the instance only to probe, then restores its position and direction.
    EXPECT_EQ(self->i_x, 0);  // put back with its direction
    EXPECT_EQ(self->i_direction, 45);

    // One step of 4 moves the instance, points it toward the goal and returns 0, since it is not
    // there yet.
    EXPECT_EQ(Ask(self, "mp_linear_step", {10, 0, 4, 0}), 0);
    EXPECT_EQ(self->i_x, 4);
    EXPECT_EQ(self->i_direction, 0);
    EXPECT_EQ(Ask(self, "mp_linear_step", {4, 0, 4, 0}), 1);  // already there

    Make(wall, 8, 0);  // in the way of the next step
    // A step of 5 from 4 would put the 4-wide box at 9 to 12, overlapping the wall at 8 to 11, so
    // it stays.
    EXPECT_EQ(Ask(self, "mp_linear_step", {50, 0, 5, 0}), 0);
    EXPECT_EQ(self->i_x, 4);
    EXPECT_EQ(Ask(self, "mp_linear_path", {path, 50, 0, 5, 0}), 0);
    // A failed path keeps only the start point.
    EXPECT_EQ(Points(path), (std::vector<std::pair<float, float>>{{4, 0}}));
    // The wall's object blocks the object form; another object does not.
    EXPECT_EQ(Ask(self, "mp_linear_step_object", {50, 0, 5, wall}), 0);
    // Only the wall's object is tested, and the caller's own box object does not stop it. The step
    // reaches 9, but the goal at 50 is still ahead, so the call returns 0.
    EXPECT_EQ(Ask(self, "mp_linear_step_object", {50, 0, 5, box}), 0);
    EXPECT_EQ(self->i_x, 9);
}

TEST_F(MotionBuiltins, PotentialPlanner)
{
    int box = AddType("box");
    CInstance* self = Make(box, 100, 100);
    // Pointing right with the goal straight up: the first direction within
    // 30 degrees of its own is 30.
    EXPECT_EQ(Ask(self, "mp_potential_step", {100, 0, 10, 0}), 0);
    // Directions are tried in steps of 30 degrees, the first setting here.
    EXPECT_FLOAT_EQ(self->i_direction, 30);
    // 0.017453292 converts degrees to radians, so one step of 10 at 30 degrees adds 10·cos 30° to
    // x.
    EXPECT_NEAR(self->i_x, 100 + 10 * std::cos(30 * 0.017453292f), 1e-4);
    Ask(self, "mp_potential_settings", {0, -5, 0.5, 0});
    int32_t path = NewPath();
    self->SetPosition(0, 0);
    // A factor of 0.5 is below 1, so the planner gives up at once and writes no points.
    EXPECT_EQ(Ask(self, "mp_potential_path", {path, 50, 0, 5, 0.5, 0}), 0);  // factor below 1
    EXPECT_TRUE(Points(path).empty());
    Ask(self, "mp_potential_settings", {30, 10, 3, 1});
    // With the settings restored, a factor of 2 allows the path. The path starts at the instance
    // and ends exactly on the goal.
    EXPECT_EQ(Ask(self, "mp_potential_path", {path, 50, 0, 5, 2, 0}), 1);
    EXPECT_EQ(Points(path).front(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(Points(path).back(), (std::pair<float, float>{50, 0}));
    EXPECT_EQ(self->i_x, 0);
}

TEST_F(MotionBuiltins, PlanningGrid)
{
    // The arguments are the left and top (0, 0), 3 by 3 cells, and a cell size of 10 by 10.
    double grid = Ask(nullptr, "mp_grid_create", {0, 0, 3, 3, 10, 10});
    EXPECT_EQ(grid, 0);
    int32_t path = NewPath();
    EXPECT_EQ(Ask(nullptr, "mp_grid_path", {grid, path, 5, 5, 25, 25, 0}), 1);
    // Points are cell centres. Without diagonals the route goes down column 0, then along row 2:
    // five points.
    EXPECT_EQ(Points(path), (std::vector<std::pair<float, float>>{{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}));
    EXPECT_EQ(Ask(nullptr, "mp_grid_path", {grid, path, 5, 5, 25, 25, 1}), 1);
    // Allowing diagonals cuts the route to three centres.
    EXPECT_EQ(Points(path), (std::vector<std::pair<float, float>>{{5, 5}, {15, 15}, {25, 25}}));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(Ask(nullptr, "mp_grid_get_cell", {grid, c, r}), 0);
    // A wall down the middle column.
    Ask(nullptr, "mp_grid_add_rectangle", {grid, 19, 29, 10, 0});
    // The corners (19, 29) and (10, 0) come in reverse order and still cover x 10 to 19 and y 0 to
    // 29, which is the whole middle column.
    EXPECT_EQ(Ask(nullptr, "mp_grid_get_cell", {grid, 1, 2}), -1);
    // A cell outside the 3 by 3 grid reads as forbidden.
    EXPECT_EQ(Ask(nullptr, "mp_grid_get_cell", {grid, 3, 0}), -1);  // outside
    // With the middle column closed, no route exists. The call returns 0 and leaves the path's
    // three points alone.
    EXPECT_EQ(Ask(nullptr, "mp_grid_path", {grid, path, 5, 5, 25, 25, 1}), 0);
    EXPECT_EQ(Points(path).size(), 3u);  // left as it was
    Ask(nullptr, "mp_grid_clear_cell", {grid, 1, 2});
    EXPECT_EQ(Ask(nullptr, "mp_grid_path", {grid, path, 5, 5, 25, 5, 1}), 1);
    // Seven points are one per cell: down column 0, across row 2 through the gap, and up column 2.
    // No diagonal step is taken beside the wall cells.
    EXPECT_EQ(Points(path).size(), 7u);  // down, through the gap and up

    // Instances forbid the cells their boxes cover.
    int box = BoxType("box", 4);
    // The 4-wide box at (2, 2) covers 2 to 5 in both axes, which lies inside cell (0, 0) only.
    Make(box, 2, 2);
    Ask(nullptr, "mp_grid_clear_all", {grid});
    Ask(nullptr, "mp_grid_add_instances", {grid, box, 0});
    EXPECT_EQ(Ask(nullptr, "mp_grid_get_cell", {grid, 0, 0}), -1);
    EXPECT_EQ(Ask(nullptr, "mp_grid_get_cell", {grid, 1, 0}), 0);
    Ask(nullptr, "mp_grid_clear_rectangle", {grid, 0, 0, 29, 29});
    // After everything is cleared, only cell (2, 1) is forbidden, which gives a known pattern to
    // copy.
    Ask(nullptr, "mp_grid_add_cell", {grid, 2, 1});

    // Copied into a ds_grid of the same size: two arguments read.
    int ds = DsGrid_Create(3, 3);
    // A forbidden cell copies as -1 and a free one as 0.
    Ask(nullptr, "mp_grid_to_ds_grid", {grid, ds});
    EXPECT_EQ(DsGrid_Get(ds)->Cell(2, 1)->val, -1);
    EXPECT_EQ(DsGrid_Get(ds)->Cell(1, 2)->val, 0);
    int small = DsGrid_Create(2, 3);
    std::string out = Capture([&] { Ask(nullptr, "mp_grid_to_ds_grid", {grid, small}); });
    // A 2 by 3 ds_grid does not match the 3 by 3 planning grid, so nothing is copied and an error
    // is printed.
    EXPECT_NE(out.find("Error, grid sizes do not match (mp_grid_to_ds_grid) "), std::string::npos) << out;
    // Without its second argument the ds_grid reads as 0, which is `ds`.
    ASSERT_EQ(ds, 0);
    // Writes 7 into cell (2, 1) first, so the one-argument copy below is seen to overwrite it.
    RValue seven = RValue_MakeReal(7);
    DsGrid_SetCell(DsGrid_Get(ds), 2, 1, &seven);
    Ask(nullptr, "mp_grid_to_ds_grid", {grid});
    EXPECT_EQ(DsGrid_Get(ds)->Cell(2, 1)->val, -1);
    // Grid 5 does not exist, which triggers the other message.
    out = Capture([&] { Ask(nullptr, "mp_grid_to_ds_grid", {5, ds}); });
    EXPECT_NE(out.find("Invalid source or destination grid"), std::string::npos) << out;

    Ask(nullptr, "mp_grid_destroy", {grid});
    // A destroyed grid answers like a cell outside any grid.
    EXPECT_EQ(Ask(nullptr, "mp_grid_get_cell", {grid, 0, 0}), -1);
    EXPECT_EQ(Ask(nullptr, "mp_grid_create", {0, 0, 1, 1, 0, 0}), 0);  // the slot is reused
    // With a cell size of 0, adding a rectangle changes nothing.
    Ask(nullptr, "mp_grid_add_rectangle", {0, 0, 0, 5, 5});  // cell size 0: nothing, no fault
}

}  // namespace
