/*
 * Runs the ds_grid_* script functions by name and checks what they return, print and report, with
 * a few direct calls to the C-level forms and to CDS_Grid itself. A test typically makes a grid,
 * acts on it by id, then turns its cells into one string to compare contents and size together.
 * Printed lines are caught from stdout, while TakeReport hands over a pending report and clears
 * it, so where it is called decides which calls it covers. The accessor switch, g_ErrorEnding and
 * the random seed are global: tests that change the first two put them back before going on.
 */
#include "Files/Support/DS_Grid.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Values.h"
#include "ds_container_test_support.h"

namespace {

using DsGrid = DsContainerTest;

// The cells row by row: "a,b;c,d".
std::string Cells(int id)
{
    // A missing grid gives a text no real grid can produce, so a wrong id shows up as a failed
    // comparison rather than a null access.
    CDS_Grid* g = DsGrid_Get(id);
    if (!g) return "<no grid>";
    std::string out;
    for (int y = 0; y < g->m_Height; ++y) {
        if (y) out += ";";
        for (int x = 0; x < g->m_Width; ++x) {
            if (x) out += ",";
            // Show puts strings in quotes, so the real 3 and the string "3" stay distinct in the
            // result.
            out += Show(*g->Cell(x, y));
        }
    }
    return out;
}

// Creates through the script call, so the sizes travel as reals and an illegal one comes back as
// -1 instead of an id.
int NewGrid(int w, int h) { return int(CallReal("ds_grid_create", {R(w), R(h)})); }

// A grid filled row by row with the given reals.
int GridOf(int w, int h, std::initializer_list<double> values)
{
    // Value i goes to column i % w and row i / w: with w = 2 the third value (i = 2) lands in (0,
    // 1). Cells without a value keep the real 0 they were created with; w must be above 0 when
    // there are values.
    int id = NewGrid(w, h);
    int i = 0;
    for (double v : values) {
        Do("ds_grid_set", {R(id), R(i % w), R(i / w), R(v)});
        ++i;
    }
    return id;
}

std::string Captured(const std::function<void()>& f)
{
    // GoogleTest allows one stdout capture at a time, so f must not call Captured itself. A
    // failure message raised inside f also lands in the captured text.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// --- Cells -------------------------------------------------------------------------------------

TEST_F(DsGrid, NewGridsHoldRealZeroAndIllegalSizesAreRefused)
{
    int id = NewGrid(3, 2);
    EXPECT_EQ(Cells(id), "0,0,0;0,0,0");
    EXPECT_EQ(CallReal("ds_grid_width", {R(id)}), 3.0);
    EXPECT_EQ(CallReal("ds_grid_height", {R(id)}), 2.0);
    EXPECT_EQ(CallReal("ds_grid_width", {R(id + 5)}), 0.0);  // 0 even for a bad id
    EXPECT_TRUE(TakeReport());

    // The large sizes have products that do not fit in 32 bits: 65536 x 65536 is 2^32, which would
    // wrap to 0 and look like a grid without cells, and INT_MAX x 2 would wrap to -2. The size
    // check has to work on the unwrapped product.
    struct Size {
        double w, h;
    } illegal[] = {{0, 5}, {5, 0}, {-1, 3}, {100000, 100000}, {65536, 65536}, {INT_MAX, 2}};
    for (const Size& s : illegal) {
        std::string out = Captured([&] { EXPECT_EQ(CallReal("ds_grid_create", {R(s.w), R(s.h)}), -1.0); });
        EXPECT_NE(out.find("ds_grid_create: Illegal size"), std::string::npos) << s.w << "x" << s.h;
        ClearLastError();
    }
    // The C-level form (CSV loading) allows a grid without cells.
    int empty = DsGrid_Create(0, 0);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(DsGrid_Get(empty)->m_pGrid, nullptr);
    EXPECT_EQ(DsGrid_Create(-1, 2), -1);
}

TEST_F(DsGrid, CheckedAccessorsPrintTheirLinesForCellsOutside)
{
    int id = NewGrid(3, 2);
    // The expected lines below spell out "Grid 0", so the rest of the test makes sense only if the
    // first grid gets id 0.
    ASSERT_EQ(id, 0);
    std::string out = Captured([&] { Do("ds_grid_set", {R(id), R(3), R(0), R(9)}); });
    EXPECT_EQ(out, "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n");
    out = Captured([&] { EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(-1), R(0)}), "undefined"); });
    EXPECT_EQ(out, "Grid 0, index out of bounds reading [-1,0] - size is [3,2]\n");
    EXPECT_EQ(Cells(id), "0,0,0;0,0,0");
    // A cell outside a valid grid costs a printed line and nothing more; a report is kept for
    // cases such as a bad grid id.
    EXPECT_FALSE(TakeReport());

    Do("ds_grid_set", {R(id), R(2), R(1), Str("s")});
    EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(2), R(1)}), "\"s\"");
    // set_post answers with the value the cell held before the write, set_pre with the one it
    // holds after it. Outside the grid set_pre gives 0, whereas ds_grid_get gives undefined.
    EXPECT_EQ(CallShow("ds_grid_set_post", {R(id), R(2), R(1), R(4)}), "\"s\"");
    EXPECT_EQ(CallShow("ds_grid_set_pre", {R(id), R(2), R(1), R(5)}), "5");
    out = Captured([&] { EXPECT_EQ(CallShow("ds_grid_set_pre", {R(id), R(0), R(2), R(1)}), "0"); });
    EXPECT_EQ(out, "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n");

    // add and multiply combine the cell with the value.
    Do("ds_grid_set", {R(id), R(0), R(0), Str("ab")});
    Do("ds_grid_add", {R(id), R(0), R(0), Str("cd")});
    EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(0), R(0)}), "\"abcd\"");
    // Kinds that do not combine follow two different rules: multiplying a string by a number
    // leaves the string, while adding a number to a string replaces it. So "abcd" stays, becomes 1
    // on adding 1, and then (1 + 2) * 4 makes 12.
    Do("ds_grid_multiply", {R(id), R(0), R(0), R(2)});
    EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(0), R(0)}), "\"abcd\"");
    Do("ds_grid_add", {R(id), R(0), R(0), R(1)});
    EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(0), R(0)}), "1");
    Do("ds_grid_add", {R(id), R(0), R(0), R(2)});
    Do("ds_grid_multiply", {R(id), R(0), R(0), R(4)});
    EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(0), R(0)}), "12");
    out = Captured([&] { Do("ds_grid_add", {R(id), R(7), R(0), R(2)}); });
    EXPECT_EQ(out, "Grid 0, index out of bounds writing [7,0] - size is [3,2]\n");
}

TEST_F(DsGrid, ReleaseModeBindsTheUncheckedAccessorsThatStillStayInside)
{
    int id = GridOf(2, 1, {1, 2});
    // Rebinds the set and get functions for the whole process and clears g_ChecksEnabled. From
    // here a cell outside or a bad id is skipped without a line or a report, but memory outside
    // the grid must still not be touched.
    DsGrid_SelectAccessors(false);
    EXPECT_FALSE(g_ChecksEnabled);
    std::string out = Captured([&] {
        Do("ds_grid_set", {R(id), R(1), R(0), R(7)});
        Do("ds_grid_set", {R(id), R(2), R(0), R(8)});
        Do("ds_grid_set", {R(id), R(0), R(-1), R(8)});
        Do("ds_grid_set", {R(id + 3), R(0), R(0), R(8)});
        EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(1), R(0)}), "7");
        EXPECT_EQ(CallShow("ds_grid_get", {R(id), R(5), R(5)}), "undefined");
        EXPECT_EQ(CallShow("ds_grid_get", {R(-4), R(0), R(0)}), "undefined");
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(Cells(id), "1,7");
    // The direct-call forms follow the switch as well.
    DsGrid_Set(id, 9, 9, nullptr);
    // For a cell outside, the pointer form returns the start of the storage, which is cell (0, 0),
    // and not null. Null stands for a bad id, so a caller can't use it to detect a bad position.
    EXPECT_EQ(DsGrid_Get(id, 9, 9), DsGrid_Get(id)->m_pGrid);
    // Has to be switched back before the calls below, which expect the bounds lines again.
    DsGrid_SelectAccessors(true);
    EXPECT_TRUE(g_ChecksEnabled);
    EXPECT_FALSE(TakeReport());

    RValue v = R(3);
    out = Captured([&] {
        DsGrid_Set(id, 0, 0, &v);
        DsGrid_Set(id, 2, 0, &v);
        EXPECT_EQ(DsGrid_Get(id, 2, 0), DsGrid_Get(id)->m_pGrid);  // cell (0, 0)
        EXPECT_EQ(DsGrid_Get(id + 1, 0, 0), nullptr);
    });
    EXPECT_NE(out.find("Grid 0, index out of bounds writing [2,0] - size is [2,1]"), std::string::npos);
    EXPECT_NE(out.find("Grid 0, index out of bounds reading [2,0] - size is [2,1]"), std::string::npos);
    EXPECT_TRUE(TakeReport());
    EXPECT_EQ(Cells(id), "3,7");
}

// --- Regions and disks ---------------------------------------------------------------------------

TEST_F(DsGrid, RegionsClipToTheGridAndDisksTakeCellsWithinTheRadius)
{
    int id = NewGrid(3, 2);
    // The corners may come in any order and both are included: columns 5 to -2 are swapped and cut
    // to 0..2, rows 1 to 0 become 0..1, so all six cells are set.
    Do("ds_grid_set_region", {R(id), R(5), R(1), R(-2), R(0), R(4)});
    EXPECT_EQ(Cells(id), "4,4,4;4,4,4");
    // Clamping both ends alone would turn columns -5..-1 into column 0 and raise it to 5; the
    // region has to be dropped instead.
    Do("ds_grid_add_region", {R(id), R(-5), R(0), R(-1), R(1), R(1)});  // wholly left of the grid
    Do("ds_grid_multiply_region", {R(id), R(1), R(1), R(2), R(1), R(0.5)});
    EXPECT_EQ(Cells(id), "4,4,4;4,2,2");

    // A cell counts when the distance from its whole-number position to the centre is at most r.
    // Around (0.5, 0.5) the nearest cells have a squared distance of 0.5, above 0.25, so r = 0.5
    // takes none; around (3.5, 3.5) cell (3, 3) has 0.5 against 0.5625 and is taken. A NaN centre
    // compares false with everything and takes no cell.
    struct Disk {
        double xm, ym, r;
        const char* cells;
    } disks[] = {
        {1, 1, 1, "0,1,0,0;1,1,1,0;0,1,0,0;0,0,0,0"},
        {1, 1, 0, "0,0,0,0;0,1,0,0;0,0,0,0;0,0,0,0"},
        {0.5, 0.5, 0.5, "0,0,0,0;0,0,0,0;0,0,0,0;0,0,0,0"},
        {3.5, 3.5, 0.75, "0,0,0,0;0,0,0,0;0,0,0,0;0,0,0,1"},
        {1e300, 0, 1e300, "1,1,1,1;1,1,1,1;1,1,1,1;1,1,1,1"},  // bounds clamped before they become integers
        {NAN, 1, 2, "0,0,0,0;0,0,0,0;0,0,0,0;0,0,0,0"},
    };
    for (const Disk& d : disks) {
        int g = NewGrid(4, 4);
        Do("ds_grid_set_disk", {R(g), R(d.xm), R(d.ym), R(d.r), R(1)});
        EXPECT_EQ(Cells(g), d.cells) << d.xm << "," << d.ym << " r " << d.r;
    }
    int g = NewGrid(3, 3);
    Do("ds_grid_add_disk", {R(g), R(1), R(1), R(1), R(2)});
    Do("ds_grid_multiply_disk", {R(g), R(1), R(1), R(0), R(5)});
    EXPECT_EQ(Cells(g), "0,2,0;2,10,2;0,2,0");
}

TEST_F(DsGrid, SumsMeansAndExtremesFollowTheirKindRules)
{
    int id = NewGrid(2, 1);
    Do("ds_grid_set", {R(id), R(0), R(0), R(2)});
    Do("ds_grid_set", {R(id), R(1), R(0), Str("3")});
    // The region sum reads the string "3" as a number, 2 + 3 = 5. The region mean leaves the
    // string out of both total and count, 2 / 1 = 2, and the disk forms leave it out as well,
    // although this disk covers both cells.
    EXPECT_EQ(CallReal("ds_grid_get_sum", {R(id), R(0), R(0), R(1), R(0)}), 5.0);
    EXPECT_EQ(CallReal("ds_grid_get_mean", {R(id), R(0), R(0), R(1), R(0)}), 2.0);
    EXPECT_EQ(CallReal("ds_grid_get_disk_sum", {R(id), R(0.5), R(0), R(1)}), 2.0);
    EXPECT_EQ(CallReal("ds_grid_get_disk_mean", {R(id), R(0.5), R(0), R(1)}), 2.0);
    EXPECT_EQ(CallReal("ds_grid_get_sum", {R(id), R(-3), R(0), R(-1), R(0)}), 0.0);

    // A string meeting a number: the greatest by CompareValues, one warning.
    int mixed = NewGrid(2, 1);
    Do("ds_grid_set", {R(mixed), R(0), R(0), R(1)});
    Do("ds_grid_set", {R(mixed), R(1), R(0), Str("a")});
    std::string out = Captured([&] {
        EXPECT_EQ(CallShow("ds_grid_get_max", {R(mixed), R(0), R(0), R(1), R(0)}), "\"a\"");
    });
    EXPECT_EQ(out, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    out = Captured([&] { EXPECT_EQ(CallShow("ds_grid_get_disk_min", {R(mixed), R(0), R(0), R(5)}), "1"); });
    EXPECT_EQ(out, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    // With the checks off only a string after a number is noted.
    DsGrid_SelectAccessors(false);
    // Column 0 is visited first, so here a number follows a string and no warning is printed. The
    // result is the same as with the checks on: numbers rank below strings.
    Do("ds_grid_set", {R(mixed), R(0), R(0), Str("b")});
    Do("ds_grid_set", {R(mixed), R(1), R(0), R(1)});
    out = Captured([&] { EXPECT_EQ(CallShow("ds_grid_get_min", {R(mixed), R(0), R(0), R(1), R(0)}), "1"); });
    EXPECT_EQ(out, "");
    DsGrid_SelectAccessors(true);

    // Equal extremes: the first visited (column by column) wins; nothing
    // visited leaves the result untouched.
    int equal = GridOf(2, 2, {5, 1, 5.000000001, 1});
    // (0, 0) holds 5 and (0, 1) holds 5.000000001, which are equal at the default precision. The
    // later cell therefore doesn't replace the first, even though it is slightly greater.
    EXPECT_EQ(CallShow("ds_grid_get_max", {R(equal), R(0), R(0), R(1), R(1)}), "5");
    RValue untouched = RValue_MakeUndefined();
    DsGrid_Get(equal)->GetMax(&untouched, -5, -5, -1, -1);
    EXPECT_EQ(Show(untouched), "undefined");
    EXPECT_EQ(CallShow("ds_grid_get_disk_max", {R(equal), R(0), R(0), R(0.5)}), "5");
}

TEST_F(DsGrid, SearchesFindTheFirstEqualCellColumnByColumn)
{
    // The sevens are at (1, 0) and (0, 1). Going down column 0 first meets (0, 1), so x is 0 and y
    // is 1; a search row by row would answer (1, 0).
    int id = GridOf(2, 2, {3, 7, 7, 0});
    RValue seven = R(7);
    EXPECT_EQ(CallReal("ds_grid_value_x", {R(id), R(0), R(0), R(1), R(1), seven}), 0.0);
    EXPECT_EQ(CallReal("ds_grid_value_y", {R(id), R(0), R(0), R(1), R(1), seven}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_value_exists", {R(id), R(0), R(0), R(1), R(1), seven}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_value_exists", {R(id), R(0), R(0), R(1), R(1), R(8)}), 0.0);
    EXPECT_EQ(CallReal("ds_grid_value_x", {R(id), R(0), R(0), R(1), R(1), R(8)}), -1.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_x", {R(id), R(1), R(0), R(0), seven}), 1.0);
    // The disk around (1, 1) holds (0, 1), (1, 0) and (1, 1): column 0 first.
    EXPECT_EQ(CallReal("ds_grid_value_disk_x", {R(id), R(1), R(1), R(1), seven}), 0.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_y", {R(id), R(1), R(1), R(1), seven}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_exists", {R(id), R(1), R(1), R(0), seven}), 0.0);
}

TEST_F(DsGrid, GridRegionsCopyAsAMemoryMoveAndClipToBothGrids)
{
    // Source and target overlap in the same grid. Copying cell by cell from the left would read
    // cells already overwritten and give 1,1,1,1; the second case shifts the other way, so neither
    // fixed direction suits both.
    int row = GridOf(4, 1, {1, 2, 3, 4});
    Do("ds_grid_set_grid_region", {R(row), R(row), R(0), R(0), R(2), R(0), R(1), R(0)});
    EXPECT_EQ(Cells(row), "1,1,2,3");
    int left = GridOf(4, 1, {1, 2, 3, 4});
    Do("ds_grid_set_grid_region", {R(left), R(left), R(1), R(0), R(3), R(0), R(0), R(0)});
    EXPECT_EQ(Cells(left), "2,3,4,4");

    int source = GridOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    int dest = NewGrid(2, 2);
    // Clipping at the target's edge has to move the source start too: with the offset -1,-1 source
    // cell (1, 1), a 5, lands on (0, 0), and source row 0 and column 0 fall away.
    Do("ds_grid_set_grid_region", {R(dest), R(source), R(0), R(0), R(2), R(2), R(-1), R(-1)});
    EXPECT_EQ(Cells(dest), "5,6;8,9");
    // The corners are given in reverse and still mean 0..2. Just source cell (0, 0) lands inside,
    // on (1, 1), giving 9 + 1 = 10.
    Do("ds_grid_add_grid_region", {R(dest), R(source), R(2), R(2), R(0), R(0), R(1), R(1)});
    EXPECT_EQ(Cells(dest), "5,6;8,10");
    // Offsets at the ends of the int range put the region far outside; adding a region's width or
    // height to them in int could overflow.
    Do("ds_grid_multiply_grid_region", {R(dest), R(source), R(0), R(0), R(0), R(0), R(INT_MAX), R(INT_MIN)});
    Do("ds_grid_multiply_grid_region", {R(dest), R(source), R(0), R(0), R(0), R(0), R(INT_MIN), R(0)});
    EXPECT_EQ(Cells(dest), "5,6;8,10");
    Do("ds_grid_set_grid_region", {R(dest), R(99), R(0), R(0), R(0), R(0), R(0), R(0)});
    EXPECT_TRUE(TakeReport());
}

// --- Whole-grid operations -------------------------------------------------------------------------

TEST_F(DsGrid, ResizeKeepsTheCommonCellsAndRefusesEmptySizes)
{
    int id = GridOf(2, 2, {1, 2, 3, 4});
    Do("ds_grid_resize", {R(id), R(3), R(1)});
    EXPECT_EQ(Cells(id), "1,2,0");
    // Row 1 was dropped by the resize to 3 x 1, so growing back brings real 0 and not the old 3
    // and 4.
    Do("ds_grid_resize", {R(id), R(2), R(2)});
    EXPECT_EQ(Cells(id), "1,2;0,0");

    std::string out = Captured([&] { Do("ds_grid_resize", {R(id), R(0), R(2)}); });
    EXPECT_NE(out.find("FATAL "), std::string::npos);
    EXPECT_NE(out.find("Error: Can not resize a grid with a dimension of <=0"), std::string::npos);
    EXPECT_TRUE(g_ErrorEnding);
    // A dimension of 0 or less ends in the fatal path, while a size that is merely too large
    // prints its message and returns. Without this reset the check after the second resize would
    // still see the first one's flag.
    g_ErrorEnding = false;
    ClearLastError();
    out = Captured([&] { Do("ds_grid_resize", {R(id), R(100000), R(100000)}); });
    EXPECT_NE(out.find("ds_grid_resize: Illegal size"), std::string::npos);
    EXPECT_FALSE(g_ErrorEnding);
    EXPECT_EQ(Cells(id), "1,2;0,0");
}

TEST_F(DsGrid, CopyClearAndStringsKeptByReference)
{
    int a = GridOf(2, 1, {1, 2});
    Do("ds_grid_set", {R(a), R(1), R(0), Str("shared")});
    int b = NewGrid(5, 5);
    Do("ds_grid_copy", {R(b), R(a)});
    EXPECT_EQ(Cells(b), "1,\"shared\"");
    // Both cells point to the same string record, so each grid must hold its own reference:
    // clearing or destroying one may not free the text under the other.
    EXPECT_EQ(DsGrid_Get(a)->Cell(1, 0)->pRefString, DsGrid_Get(b)->Cell(1, 0)->pRefString);
    // A copy onto itself must not release the target's cells first, since they are also the
    // source.
    Do("ds_grid_copy", {R(a), R(a)});
    EXPECT_EQ(Cells(a), "1,\"shared\"");
    Do("ds_grid_clear", {R(b), Str("c")});
    EXPECT_EQ(Cells(b), "\"c\",\"c\"");
    Do("ds_grid_copy", {R(b), R(12)});
    EXPECT_TRUE(TakeReport());
    Do("ds_grid_destroy", {R(b)});
    // The second destroy of a grid raises a report, unlike ds_list_destroy, which stays quiet for
    // an id already destroyed.
    Do("ds_grid_destroy", {R(b)});
    EXPECT_TRUE(TakeReport());
}

TEST_F(DsGrid, SortOrdersWholeRowsByAColumn)
{
    int id = NewGrid(2, 2);
    Do("ds_grid_set", {R(id), R(0), R(0), R(2)});
    Do("ds_grid_set", {R(id), R(1), R(0), Str("b")});
    Do("ds_grid_set", {R(id), R(0), R(1), R(1)});
    Do("ds_grid_set", {R(id), R(1), R(1), Str("a")});
    Do("ds_grid_sort", {R(id), R(0), R(1)});
    EXPECT_EQ(Cells(id), "1,\"a\";2,\"b\"");
    Do("ds_grid_sort", {R(id), R(0), R(0)});
    EXPECT_EQ(Cells(id), "2,\"b\";1,\"a\"");
    Do("ds_grid_sort", {R(id), R(2), R(1)});  // no such column
    Do("ds_grid_sort", {R(id), R(-1), R(1)});
    EXPECT_EQ(Cells(id), "2,\"b\";1,\"a\"");

    // Reals before strings; rows with equal keys keep their order.
    int rows = NewGrid(2, 6);
    // Column 1 receives each row's starting index, which makes the order of equal keys visible:
    // the two 1s came from rows 2 and 5 and must come out as 2, then 5.
    RValue keys[] = {Str("z"), R(3), R(1), R(3), Str("a"), R(1)};
    for (int y = 0; y < 6; ++y) {
        RValue set[4] = {R(rows), R(0), R(y), keys[y]};
        RValue r = CallWith("ds_grid_set", set, 4);
        RValue_Release(&r);
        // The test gives up its own hold on the key here. The strings still appear after the sort
        // because the cell took its own.
        RValue_Release(&keys[y]);
        Do("ds_grid_set", {R(rows), R(1), R(y), R(y)});
    }
    Do("ds_grid_sort", {R(rows), R(0), R(1)});
    EXPECT_EQ(Cells(rows), "1,2;1,5;3,1;3,3;\"a\",4;\"z\",0");
}

TEST_F(DsGrid, ShuffleFollowsTheSeedAndKeepsTheCells)
{
    auto shuffled = [](int seed) {
        int id = GridOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        // Seeded after the grid is filled and directly before the shuffle, so the draws of the
        // shuffle start from a known state.
        Random_SetSeed(seed);
        Do("ds_grid_shuffle", {R(id)});
        return Cells(id);
    };
    std::string first = shuffled(7);
    EXPECT_EQ(shuffled(7), first);
    EXPECT_NE(first, "1,2,3;4,5,6;7,8,9");
    // Every value is a single digit, so each remaining character is one cell; erasing by value
    // removes all the separators at once.
    std::multiset<char> digits(first.begin(), first.end());
    digits.erase(',');
    digits.erase(';');
    EXPECT_EQ(digits, (std::multiset<char>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

// --- Text forms ---------------------------------------------------------------------------------

TEST_F(DsGrid, TextFormIsColumnByColumnAndReadsBackToTheSameSize)
{
    // The text is hex of little-endian words: 602 (0x25A), width 2, height 1, then for each cell a
    // kind word and the eight bytes of the real, 1.0 ending in F03F.
    EXPECT_EQ(Written("ds_grid_write", GridOf(2, 1, {1, 2})),
              "5A020000020000000100000000000000000000000000F03F000000000000000000000040");
    int square = GridOf(2, 2, {1, 2, 3, 4});
    std::string text = Written("ds_grid_write", square);
    // The cells 1,2;3,4 are written as 1, 3, 2, 4, down each column. Reading into a 1 x 1 grid
    // shows that the size comes from the text.
    EXPECT_EQ(text, HexInt(602) + HexInt(2) + HexInt(2) + HexReal(1) + HexReal(3) + HexReal(2) + HexReal(4));
    int back = NewGrid(1, 1);
    ReadText("ds_grid_read", back, text);
    EXPECT_EQ(Cells(back), "1,2;3,4");

    // Version 601 reads in the older typed form; the legacy flag in the
    // oldest form.
    ReadText("ds_grid_read", back, HexInt(601) + HexInt(1) + HexInt(2) + HexString("t") + HexInt(VALUE_INT32));
    EXPECT_EQ(Cells(back), "\"t\";i32:0");
    // With the flag set, the version word 602 no longer decides the form: each cell has a kind
    // word, eight bytes of real and a string length, present even for a real. The bytes ending in
    // 08 40 are 3.0.
    RValue flag = R(1);
    ReadText("ds_grid_read", back,
             HexInt(602) + HexInt(1) + HexInt(1) + HexInt(VALUE_REAL) + HexBytes("\0\0\0\0\0\0\x08\x40", 8) +
                 HexInt(0),
             &flag);
    EXPECT_EQ(Cells(back), "3");
}

TEST_F(DsGrid, TextsThatCannotBeUsedLeaveTheGridAsItWas)
{
    int id = GridOf(2, 1, {5, 6});
    // The old cells may be given up only once the whole text has proved usable. The text cut
    // inside a cell fails after one good cell, so cells read so far can't go straight into the
    // grid, and a size must be checked against the data left before storage is made for it.
    const std::string unusable[] = {
        "",
        HexInt(102) + HexInt(0),  // a stack's text
        HexInt(602) + HexInt(-1) + HexInt(2),
        HexInt(602) + HexInt(2) + HexInt(-2),
        HexInt(602) + HexInt(65536) + HexInt(65536) + HexReal(1),
        HexInt(602) + HexInt(INT_MAX) + HexInt(INT_MAX),
        HexInt(602) + HexInt(1000) + HexInt(1000) + HexReal(1),  // cells the text does not hold
        HexInt(602) + HexInt(2) + HexInt(1) + HexReal(1) + HexInt(VALUE_REAL),  // cut inside a cell
        HexInt(602) + HexInt(2),
    };
    for (const std::string& t : unusable) {
        ReadText("ds_grid_read", id, t);
        EXPECT_EQ(Cells(id), "5,6") << t;
    }
    EXPECT_EQ(DsGrid_Get(id)->ReadFromString(HexInt(602).c_str(), false), 0);
    // ReadFromString returns 1 for a grid without cells and keeps both sides, although
    // ds_grid_create refuses a side of 0.
    EXPECT_EQ(DsGrid_Get(id)->ReadFromString((HexInt(602) + HexInt(0) + HexInt(3)).c_str(), false), 1);
    EXPECT_EQ(CallReal("ds_grid_height", {R(id)}), 3.0);
    EXPECT_EQ(CallReal("ds_grid_get_sum", {R(id), R(0), R(0), R(9), R(9)}), 0.0);
}

// Counts processor time of the calling thread, so time spent waiting while other processes run is
// left out. The starting point is arbitrary; use differences between two calls.
double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A grid of no rows has no cells, whatever its width: the 12 bytes of its
// text read in about the same time for one column as for the most a grid
// may have (134,217,727), and so do those of no columns and the most rows.
// The least of three reads each; a time below 5 ms counts as 5 ms.
TEST_F(DsGrid, AGridTextWithoutCellsCostsTheSameWhateverItsOtherSide)
{
    const int most = int(DS_GRID_MAX_CELLS);
    struct Shape {
        const char* what;
        int width, height;
    } shapes[] = {{"no rows", most, 0}, {"no columns", 0, most}};
    int id = NewGrid(1, 1);
    // Other work on the machine can only add time, so the least run is the nearest to the true
    // cost. The floor keeps two tiny times from giving a meaningless ratio: if both are below 5 ms
    // the test compares 0.005 with 0.02 and passes.
    auto leastSeconds = [&](int width, int height) {
        double least = 1e9;
        for (int run = 0; run < 3; ++run) {
            const std::string text = HexInt(602) + HexInt(width) + HexInt(height);
            // The clock starts after the text is built, so the measurement is about the read.
            const double start = ThreadCpuSeconds();
            EXPECT_EQ(DsGrid_Get(id)->ReadFromString(text.c_str(), false), 1);
            least = std::min(least, ThreadCpuSeconds() - start);
            EXPECT_EQ(CallReal("ds_grid_width", {R(id)}), double(width));
            EXPECT_EQ(CallReal("ds_grid_height", {R(id)}), double(height));
        }
        return std::max(least, 0.005);
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        // The side of 0 stays 0 and the other becomes 1, so the base case has no cells either: 1 x
        // 0 against the most columns, 0 x 1 against the most rows.
        const double one = leastSeconds(shape.width ? 1 : 0, shape.height ? 1 : 0);
        const double whole = leastSeconds(shape.width, shape.height);
        EXPECT_LT(whole, 4 * one) << shape.width << " x " << shape.height << ": " << whole << " s, against " << one
                                  << " s for a side of 1";
        // Relies on the last read having left the full shape in the grid, so the larger
        // measurement must come second. The written text is just the three header words.
        EXPECT_EQ(Written("ds_grid_write", id), HexInt(602) + HexInt(shape.width) + HexInt(shape.height));
    }
}

}  // namespace
