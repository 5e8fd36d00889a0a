// The motion-planning grid (the search, its corner rule, rectangles and
// instances on the grid, degenerate grids, the shared wave queue, drawing)
// and the straight-line and potential-field planners.

#include <cmath>
#include <utility>
#include <vector>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Plan.h"
#include "support/RendererSession.h"
#include "tests/Files/Function/game_test_support.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// Copies the x and y of each point of the path, in order; speeds are left out of the comparison.
Points PathPoints(int32_t path)
{
    Points out;
    const CPath* p = Path_Get(path);
    for (int32_t i = 0; i < p->GetNumber(); ++i) out.emplace_back(p->GetPoint(i).x, p->GetPoint(i).y);
    return out;
}

// The fixture's TearDown frees every grid and restores the potential settings to 30, 10, 3, true,
// the values the later tests start from.
class MotionGrid : public GameWorld {
protected:
    void TearDown() override
    {
        Motion_Grid_FreeAll();
        Motion_PotentialSettings(30, 10, 3, true);
        GameWorld::TearDown();
    }
    // Each test starts with an open path holding one point (-1,-1) at speed 100; the failure cases
    // check that this point survives.
    int32_t path = AddOpenPath({{-1, -1, 100}});
};

TEST_F(MotionGrid, SearchesWriteOpenStraightPathsAndLeaveTheGridAsItWas)
{
    // A 3x3 grid at the origin with cells of 10x10.
    const int32_t g = Motion_Grid_Create(0, 0, 3, 3, 10, 10);
    Path_Get(path)->SetKind(1);
    Path_Get(path)->SetClosed(true);
    // Without diagonals the route from cell (0,0) to cell (2,2) is (0,1), (0,2), (1,2); the
    // centres of those cells are (5,15), (5,25) and (15,25), while the exact start and goal
    // replace the centres of the first and last cells.
    ASSERT_TRUE(Motion_Grid_Path(g, Path_Get(path), 2, 3, 27, 24, false));
    EXPECT_EQ(PathPoints(path), (Points{{2, 3}, {5, 15}, {5, 25}, {15, 25}, {27, 24}}));
    EXPECT_EQ(Path_Get(path)->GetKind(), 0);
    EXPECT_FALSE(Path_Get(path)->GetClosed());
    EXPECT_EQ(Path_Get(path)->GetPoint(2).speed, 100);
    // Start and goal in one cell: just the two positions.
    ASSERT_TRUE(Motion_Grid_Path(g, Path_Get(path), 1, 1, 8, 9, true));
    // Start and goal both lie in cell (0,0), so no cell centres appear between them.
    EXPECT_EQ(PathPoints(path), (Points{{1, 1}, {8, 9}}));
    // Diagonals never cut the corner of a forbidden cell.
    Motion_Grid_AddCell(g, 1, 0);
    ASSERT_TRUE(Motion_Grid_Path(g, Path_Get(path), 5, 5, 15, 15, true));
    EXPECT_EQ(PathPoints(path), (Points{{5, 5}, {5, 15}, {15, 15}}));
    // The search leaves no marks behind: only the one added cell reads -1.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(Motion_Grid_GetCell(g, c, r), c == 1 && r == 0 ? -1 : 0);
}

TEST_F(MotionGrid, UnreachableAndOutsideEndsLeaveThePathAlone)
{
    // A 3x1 grid whose middle cell is forbidden.
    const int32_t g = Motion_Grid_Create(0, 0, 3, 1, 10, 10);
    Motion_Grid_AddCell(g, 1, 0);
    const struct {
        int32_t xs, ys, xg, yg;
    } cases[] = {{5, 5, 25, 5}, {5, 5, 15, 5}, {-1, 5, 5, 5}, {5, 5, 30, 5}, {5, 10, 5, 5}};
    for (const auto& c : cases) {
        EXPECT_FALSE(Motion_Grid_Path(g, Path_Get(path), c.xs, c.ys, c.xg, c.yg, true));
        EXPECT_EQ(PathPoints(path), (Points{{-1, -1}}));
    }
    // A null path and grid id 7, which was never created, both fail.
    EXPECT_FALSE(Motion_Grid_Path(g, nullptr, 5, 5, 5, 5, true));
    EXPECT_FALSE(Motion_Grid_Path(7, Path_Get(path), 5, 5, 5, 5, true));
    EXPECT_EQ(Motion_Grid_GetCell(g, 0, 0), 0) << "reset after a failed search";
}

TEST_F(MotionGrid, RectanglesCoverTheCellsTheyTouch)
{
    // A 4x2 grid whose left edge is at x=100 and top edge at y=50.
    const int32_t g = Motion_Grid_Create(100, 50, 4, 2, 10, 10);
    auto row0 = [&] {
        std::vector<int32_t> out;
        for (int c = 0; c < 4; ++c) out.push_back(Motion_Grid_GetCell(g, c, 0));
        return out;
    };
    // x 112..125 gives columns (112-100)/10=1 and (125-100)/10=2; the corners are swapped on
    // purpose.
    Motion_Grid_AddRectangle(g, 125, 50, 112, 55);  // corners either way round
    EXPECT_EQ(row0(), (std::vector<int32_t>{0, -1, -1, 0}));
    Motion_Grid_ClearAll(g);
    // Ending less than one cell left of the grid still covers column 0 (the
    // division truncates toward zero); a whole cell or more covers nothing.
    Motion_Grid_AddRectangle(g, 20, 50, 95, 50);
    EXPECT_EQ(row0(), (std::vector<int32_t>{-1, 0, 0, 0}));
    Motion_Grid_ClearAll(g);
    // (89-100)/10 truncates to -1, which lies outside the grid, whereas (95-100)/10 truncates to
    // 0.
    Motion_Grid_AddRectangle(g, 20, 50, 89, 50);
    EXPECT_EQ(row0(), (std::vector<int32_t>{0, 0, 0, 0}));
    // A rectangle larger than the grid forbids every cell; clearing the single point (131,61)
    // frees only cell (31/10, 11/10) = (3,1).
    Motion_Grid_AddRectangle(g, 0, 0, 1000, 1000);
    Motion_Grid_ClearRectangle(g, 131, 61, 131, 61);
    EXPECT_EQ(Motion_Grid_GetCell(g, 3, 1), 0);
    EXPECT_EQ(Motion_Grid_GetCell(g, 3, 0), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 4, 0), -1) << "outside reads as forbidden";
    // Column 9 and row 9 lie outside the grid; the call must not fail or crash.
    Motion_Grid_ClearCell(g, 9, 9);  // outside: nothing
}

TEST_F(MotionGrid, InstancesForbidTheCellsTheirBoxesCover)
{
    const int32_t g = Motion_Grid_Create(0, 0, 3, 3, 10, 10);
    // A box type 12 pixels wide.
    const int box = BoxType("box", 12);
    CInstance* partly = Make(box, -5, 15);  // covers x -5..6, y 15..26
    // y 15..26 spans rows 1 and 2, and x -5..6 touches only column 0; the part left of the grid is
    // dropped.
    Motion_Grid_AddInstances(g, partly, false);
    EXPECT_EQ(Motion_Grid_GetCell(g, 0, 1), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 0, 2), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 1, 1), 0);
    EXPECT_EQ(Motion_Grid_GetCell(g, 0, 0), 0);
    Motion_Grid_ClearAll(g);
    CInstance* inner = Make(box, 12, 12);  // covers cells (1..2, 1..2)
    Motion_Grid_AddInstances(g, inner, true);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(Motion_Grid_GetCell(g, c, r), c >= 1 && r >= 1 ? -1 : 0) << c << "," << r;
    // A null instance and grid 5, which was never created, must change nothing and not crash.
    Motion_Grid_AddInstances(g, nullptr, true);
    Motion_Grid_AddInstances(5, inner, true);
}

TEST_F(MotionGrid, DegenerateGridsTakeNothingAndFindNothing)
{
    // Grids with a negative column count, a zero cell width and negative cell sizes.
    const int32_t flat = Motion_Grid_Create(0, 0, -3, 2, 10, 10);
    const int32_t zero = Motion_Grid_Create(0, 0, 3, 3, 0, 10);
    const int32_t negative = Motion_Grid_Create(0, 0, 3, 3, -10, -10);
    // Each degenerate grid takes rectangles and instances, searches and draws without crashing,
    // and its searches fail.
    for (int32_t g : {flat, zero, negative}) {
        Motion_Grid_AddRectangle(g, -100, -100, 100, 100);
        Motion_Grid_AddInstances(g, Make(BoxType("b", 4), 0, 0), false);
        EXPECT_FALSE(Motion_Grid_Path(g, Path_Get(path), 0, 0, 0, 0, false)) << g;
        Motion_Grid_Draw(g);
    }
    // Cell (0,0) of the grid with no columns reads -1, the value cells outside a grid read; the
    // zero-width grid has cells, but rectangles leave them unmarked.
    EXPECT_EQ(Motion_Grid_GetCell(flat, 0, 0), -1);
    EXPECT_EQ(Motion_Grid_GetCell(zero, 1, 1), 0) << "the cells exist but take no rectangle";
    // A destroyed slot is taken again.
    Motion_Grid_Destroy(zero);
    // Destroying the grid frees its id, and the next Create reuses it.
    EXPECT_EQ(Motion_Grid_Create(0, 0, 1, 1, 1, 1), zero);
}

TEST_F(MotionGrid, OneWaveQueueServesEverySearchAndDoublesWhenFull)
{
    const int32_t small = Motion_Grid_Create(0, 0, 3, 3, 10, 10);
    ASSERT_TRUE(Motion_Grid_Path(small, Path_Get(path), 5, 5, 25, 25, true));
    // The wave queue is shared by all grids; after a first search its capacity is at least 4096.
    EXPECT_GE(Motion_Grid_QueueCapacity(), 4096);
    // A wave whose front holds more than 4096 cells at once.
    const int32_t big = Motion_Grid_Create(0, 0, 1200, 1200, 1, 1);
    ASSERT_TRUE(Motion_Grid_Path(big, Path_Get(path), 600, 600, 1199, 1199, true));
    EXPECT_GE(Motion_Grid_QueueCapacity(), 8192);
    const Points way = PathPoints(path);
    EXPECT_EQ(way.front(), (std::pair<float, float>{600, 600}));
    EXPECT_EQ(way.back(), (std::pair<float, float>{1199, 1199}));
    // Each step moves to a neighbouring 1-pixel cell, so consecutive points differ by at most 1 on
    // each axis.
    for (size_t i = 1; i < way.size(); ++i) {
        EXPECT_LE(std::abs(way[i].first - way[i - 1].first), 1) << i;
        EXPECT_LE(std::abs(way[i].second - way[i - 1].second), 1) << i;
    }
    // After the queue has grown, the small grid still searches correctly; with diagonals allowed,
    // the route runs straight along the diagonal through the centre (15,15).
    ASSERT_TRUE(Motion_Grid_Path(small, Path_Get(path), 5, 5, 25, 25, true));
    EXPECT_EQ(PathPoints(path), (Points{{5, 5}, {15, 15}, {25, 25}}));
}

TEST_F(MotionGrid, DrawingPaintsForbiddenCellsRedAndFreeOnesHalfGreen)
{
    // A 64x64 offscreen renderer that the pixels are read back from.
    GLTest::RendererSession session(64, 64);
    ASSERT_TRUE(session.Ok()) << session.Error();
    // Two 16x16 cells starting at (8,8): cell 0 covers x 8..23 and cell 1 covers x 24..39.
    const int32_t g = Motion_Grid_Create(8, 8, 2, 1, 16, 16);
    Motion_Grid_AddCell(g, 1, 0);
    GR_Draw_SetAlpha(1);
    Motion_Grid_Draw(g);
    // Pixel (16,16) lies in the free cell, (32,16) in the forbidden cell, and (16,40) below the
    // grid, where nothing is drawn; the low 24 bits are compared.
    EXPECT_EQ(session.Pixel(16, 16) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(session.Pixel(32, 16) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(session.Pixel(16, 40) & 0xFFFFFF, 0u);
}

// --- Planners ------------------------------------------------------------------------------------

using MotionPlanners = MotionGrid;

TEST_F(MotionPlanners, ALinearStepWithinReachMovesOntoTheGoalOrReportsItBlocked)
{
    const int box = BoxType("box", 4);
    const int wall = BoxType("wall", 4, true);
    CInstance* self = Make(box, 0, 0);
    self->SetDirection(45);
    // The goal equals the current position, so the step returns true without touching the
    // direction.
    EXPECT_TRUE(Motion_LinearStep(self, 0, 0, 5, -3, true));
    EXPECT_EQ(self->i_direction, 45) << "already there: nothing changes";
    // The goal (3,0) is within one step of 5 from (0,0), so the instance moves onto it and faces
    // direction 0.
    EXPECT_TRUE(Motion_LinearStep(self, 3, 0, 5, -3, true));
    EXPECT_EQ(self->i_x, 3);
    EXPECT_EQ(self->i_direction, 0);
    Make(wall, 6, 0);
    // With a wall at the goal (6,0), the step still returns true, but x stays at 3.
    EXPECT_TRUE(Motion_LinearStep(self, 6, 0, 5, -3, false));
    EXPECT_EQ(self->i_x, 3) << "the goal is reached in name only";
}

TEST_F(MotionPlanners, ABlockedPotentialPathRecordsTheStartUntilItGivesUp)
{
    const int box = BoxType("box", 4);
    const int wall = BoxType("wall", 4, true);
    CInstance* self = Make(box, 100, 100);
    // Walls every 4 pixels over 80..120, except the 100..103 square where self sits, enclose the
    // instance on all sides.
    for (int x = 80; x <= 120; x += 4)
        for (int y = 80; y <= 120; y += 4)
            if (x < 100 || x > 103 || y < 100 || y > 103) Make(wall, float(x), float(y));
    Motion_PotentialSettings(30, 10, 3, false);
    // Boxed in, the planner fails; every recorded point is the start (102 in all), and the
    // instance is not moved.
    EXPECT_FALSE(Motion_PotentialPath(self, Path_Get(path), 300, 100, 4, 2, -3, false));
    const Points points = PathPoints(path);
    EXPECT_EQ(points.size(), 102u);
    for (const auto& p : points) EXPECT_EQ(p, (std::pair<float, float>{100, 100}));
    EXPECT_EQ(self->i_x, 100);
}

TEST_F(MotionPlanners, SettingsBelowOneAreRaisedToOne)
{
    const int box = BoxType("box", 4);
    const int wall = BoxType("wall", 4, true);
    CInstance* self = Make(box, 100, 100);
    Make(wall, 112, 98);  // in direction 1, three steps of 5 away but not one
    Motion_PotentialSettings(0, -5, 0.5f, false);
    // Pointing at 0 with the goal straight up: only direction 1 lies within
    // one degree, found at offset 89 with a rotation step of 1; a look-ahead
    // of 1 step sees no wall.
    EXPECT_FALSE(Motion_PotentialStep(self, 100, 0, 5, -3, false));
    // The instance turned to direction 1 and moved 5 along it: 100 + 5*cos(1°) ≈ 104.9992, within
    // 1e-3 of 105.
    EXPECT_FLOAT_EQ(self->i_direction, 1);
    EXPECT_NEAR(self->i_x, 105, 1e-3);
}

TEST_F(MotionPlanners, TheRotationStepSetsTheOffsetsTried)
{
    const int box = BoxType("box", 4);
    CInstance* self = Make(box, 100, 100);
    // The instance faces 175 while the goal lies at direction 0.
    self->SetDirection(175);
    Motion_PotentialSettings(1, 7, 3, false);
    // Goal at direction 0: only 0 + 175 lies within a degree of 175.
    EXPECT_FALSE(Motion_PotentialStep(self, 200, 100, 5, -3, false));
    EXPECT_FLOAT_EQ(self->i_direction, 175);
    // Moving along 175 takes the instance left, so x decreases.
    EXPECT_LT(self->i_x, 100);
    // With a rotation step of 10 and the fourth setting true, no offset tried lands within a
    // degree of 175, so the step keeps the position and only turns.
    Motion_PotentialSettings(1, 10, 3, true);
    self->SetDirection(175);
    const float x = self->i_x;
    EXPECT_FALSE(Motion_PotentialStep(self, 200, 100, 5, -3, false));
    EXPECT_EQ(self->i_x, x) << "170 and 180 are more than a degree away";
    EXPECT_FLOAT_EQ(self->i_direction, 176) << "turned on the spot by the maximum rotation";
}

}  // namespace
