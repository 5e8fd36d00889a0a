/*
 * Implements a two-dimensional grid of RValue cells, id-based access to grids in g_DsGridPool, and
 * the ds_grid_ built-ins. The cells lie in one block, row after row, with (x, y) at x + y * width.
 * A built-in looks its grid up in the pool, reads its arguments and hands over to a CDS_Grid
 * method, often through a shared helper that takes an operation number or a member pointer. Apart
 * from OpGridRegion, which has its own loops, the region and disk methods send a visitor through
 * VisitRegion or VisitDisk, which clip the shape to the grid and go column by column.
 */
#include "Files/Support/DS_Grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Slots.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

// Chooses between the reporting and the quiet path in DsGrid_Set and DsGrid_Get: when true they
// look the id up with Ds_Checked and log cells outside the grid. It also widens the test by which
// Extreme notices mixed strings and numbers. The _pre, _post and plain built-ins below do not
// consult it.
bool g_ChecksEnabled = true;

namespace {

// WriteToString stores this number first; ReadFromString accepts it and the older 601, and refuses
// a text that starts with another.
constexpr int32_t kGridVersion = 602;
constexpr int32_t kGridVersionOld = 601;

// The cells of a region or a disk: columns x0..x1, rows y0..y1 (empty when
// either range is).
struct Box {
    // Both ends are inclusive, so a single cell has x0 == x1 and y0 == y1.
    int x0, x1, y0, y1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

// Takes two opposite corners in either order and clips them to the grid. On a grid 4 wide and 6
// high, corners (5, 2) and (1, 8) give columns 1..3 and rows 2..5. A region wholly to the right,
// say columns 7..9, gives x0 = 7 and x1 = 3, which Empty() reports; a width of 0 gives x1 = -1 and
// is empty too.
Box RegionBox(int width, int height, int x1, int y1, int x2, int y2)
{
    Box b;
    b.x0 = std::max(0, std::min(x1, x2));
    b.x1 = std::min(width - 1, std::max(x1, x2));
    b.y0 = std::max(0, std::min(y1, y2));
    b.y1 = std::min(height - 1, std::max(y1, y2));
    return b;
}

// One axis of a disk's bounding box, clamped to 0..size - 1 before it is
// made an integer (so huge or infinite centres and radii stay in range).
bool DiskRange(double centre, double r, int size, int* lo, int* hi)
{
    // Rounds outwards, so the box can be a little larger than the disk; VisitDisk tests each cell
    // afterwards. Centre 2.5 with radius 1 gives 1..4, cut to 1..3 on an axis of 4 cells.
    double a = std::floor(centre - r), b = std::ceil(centre + r);
    // An infinite centre with an infinite radius makes infinity minus infinity, which is NaN. The
    // comparisons below are false for NaN, so without this test it would pass the clamping and
    // reach the conversion to int, which is undefined for it.
    if (std::isnan(a) || std::isnan(b)) return false;
    if (a < 0.0) a = 0.0;
    if (b > double(size - 1)) b = double(size - 1);
    // True when the disk misses the axis: one that ends at -3 has its start raised to 0 while the
    // end stays at -3. An axis of size 0 has b = -1 and ends here as well.
    if (a > b) return false;
    *lo = int(a);
    *hi = int(b);
    // Both values now lie in 0..size - 1, so the conversions above cannot overflow.
    return true;
}

bool IsString(const RValue* v) { return v->kind == VALUE_STRING; }

}  // namespace

// Visits the cells of a region or a disk column by column; the visitor gives
// true to stop.
template <class Visit>
static void VisitRegion(CDS_Grid* g, int x1, int y1, int x2, int y2, Visit visit)
{
    // The visitor is taken by value. Callers that collect a result therefore pass a lambda that
    // captures their variables by reference; state kept inside the visitor itself would be lost
    // with the copy.
    if (!g->m_pGrid) return;
    Box b = RegionBox(g->m_Width, g->m_Height, x1, y1, x2, y2);
    if (b.Empty()) return;
    // With columns outermost, cells come in order of x and then y. Searches report the first hit
    // in this order and extremes keep the first of equal cells, so swapping the loops would change
    // their results.
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y)
            if (visit(x, y, g->Cell(x, y))) return;
}

template <class Visit>
static void VisitDisk(CDS_Grid* g, double xm, double ym, double r, Visit visit)
{
    if (!g->m_pGrid) return;
    Box b;
    if (!DiskRange(xm, r, g->m_Width, &b.x0, &b.x1) || !DiskRange(ym, r, g->m_Height, &b.y0, &b.y1)) return;
    // Comparing squared distances saves a square root per cell. A cell counts as the point (x, y)
    // and the edge belongs to the disk: centre (2, 2) with radius 1 visits five cells, while (3,
    // 3) has 1 + 1 = 2 > 1 and is skipped.
    double r2 = r * r;
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y) {
            double dx = x - xm, dy = y - ym;
            if (dx * dx + dy * dy <= r2 && visit(x, y, g->Cell(x, y))) return;
        }
}

// --- The grid -----------------------------------------------------------------------------

bool CDS_Grid::SizeFits(int64_t width, int64_t height)
{
    // Each side is tested before the product is formed, and && stops at the first failure, so the
    // 64-bit multiplication cannot overflow. Sides of 0 are accepted here; the create and resize
    // built-ins refuse them on their own. Because a grid's size passes this test, its cell count
    // can be narrowed to int32_t elsewhere.
    return width >= 0 && height >= 0 && width <= DS_GRID_MAX_CELLS && height <= DS_GRID_MAX_CELLS &&
           width * height <= DS_GRID_MAX_CELLS;
}

void CDS_Grid::SetSize(int width, int height)
{
    // The old cells go before the new size is tested, so a refused size leaves an empty 0 by 0
    // grid. Resize differs: it tests first and leaves the grid as it was.
    Free();
    if (!SizeFits(width, height)) return;
    m_pGrid = DsSlots_New(int32_t(int64_t(width) * height));
    m_Width = width;
    m_Height = height;
}

void CDS_Grid::Free()
{
    // The dimensions give the number of cells to release, so they must still be the old ones here
    // and are cleared only afterwards.
    DsSlots_Free(m_pGrid, int32_t(int64_t(m_Width) * m_Height));
    m_pGrid = nullptr;
    m_Width = 0;
    m_Height = 0;
}

void CDS_Grid::Resize(int width, int height)
{
    // A refused size returns before the old block is touched.
    if (!SizeFits(width, height)) return;
    RValue* old = m_pGrid;
    int oldWidth = m_Width, oldHeight = m_Height;
    m_pGrid = DsSlots_New(int32_t(int64_t(width) * height));
    // The fields change before the cells move, because Cell(x, y) below must address the new block
    // with the new width while the old one is indexed by hand.
    m_Width = width;
    m_Height = height;
    if (old) {
        // The kept cells move over whole (their arrays follow them); the rest
        // of the old block is released.
        int keepW = std::min(oldWidth, width), keepH = std::min(oldHeight, height);
        // A change of width shifts the index of every cell below row 0, so the block cannot be
        // moved as one piece: cell (1, 2) is at 1 + 2 * 3 = 7 in a grid 3 wide and at 1 + 2 * 5 =
        // 11 in one 5 wide.
        for (int y = 0; y < keepH; ++y)
            for (int x = 0; x < keepW; ++x) RValue_Move(Cell(x, y), &old[x + int64_t(y) * oldWidth]);
        DsSlots_Free(old, int32_t(int64_t(oldWidth) * oldHeight));
    }
}

void CDS_Grid::Copy(const CDS_Grid* source)
{
    // Copying a grid onto itself must stop here, since SetSize would free the very cells that are
    // about to be read.
    if (source == this || !source) return;
    SetSize(source->m_Width, source->m_Height);
    int32_t cells = int32_t(int64_t(m_Width) * m_Height);
    for (int32_t i = 0; i < cells; ++i) RValue_Copy(&m_pGrid[i], &source->m_pGrid[i]);
}

void CDS_Grid::Clear(const RValue* value)
{
    if (!m_pGrid) return;
    // The value may be a cell of this grid: it is taken first.
    RValue held;
    // The copy holds the value independently of the grid while the cells are overwritten, and is
    // given back with RValue_Release after the loops.
    RValue_Copy(&held, value);
    for (int x = 0; x < m_Width; ++x)
        for (int y = 0; y < m_Height; ++y) RValue_Assign(Cell(x, y), &held);
    RValue_Release(&held);
}

namespace {

// Combines every cell of a walk with the value.  The value may be a cell of
// the grid: it is taken first.
template <class Walk>
void CombineAll(int operation, const RValue* value, Walk walk)
{
    // The walk is a callable that runs a visitor over a region or a disk, so this one function
    // serves both shapes.
    RValue held;
    RValue_Copy(&held, value);
    // The visitor returns false throughout, so the walk goes on to the last cell.
    walk([&](int, int, RValue* cell) {
        DsValue_Combine(operation, cell, &held);
        return false;
    });
    RValue_Release(&held);
}

// The mean of the real cells of a walk (0 when there are none).
template <class Walk>
void MeanOfReals(RValue* result, Walk walk)
{
    // Cells of other kinds count neither in the sum nor in the divisor: 2, "a" and 4 give 6 / 2 =
    // 3.
    double sum = 0.0;
    int64_t n = 0;
    walk([&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->val;
            ++n;
        }
        return false;
    });
    // The result is written even when nothing was counted; the test on n avoids dividing 0 by 0.
    RValue_SetReal(result, n > 0 ? sum / double(n) : 0.0);
}

}  // namespace

void CDS_Grid::OpRegion(int operation, int x1, int y1, int x2, int y2, const RValue* value)
{
    // The lambda fixes the grid and the corners and leaves only the visitor open, which is the
    // form CombineAll, MeanOfReals and Search expect.
    CombineAll(operation, value, [&](auto visit) { VisitRegion(this, x1, y1, x2, y2, visit); });
}

void CDS_Grid::OpDisk(int operation, double xm, double ym, double r, const RValue* value)
{
    CombineAll(operation, value, [&](auto visit) { VisitDisk(this, xm, ym, r, visit); });
}

// Combines a rectangle of the source into this grid with its upper left cell at (xpos, ypos). The
// source corners are clipped first, then the part that would fall outside this grid is cut off on
// each side, and what remains is walked cell by cell. Source and destination may be the same grid.
void CDS_Grid::OpGridRegion(int operation, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos)
{
    if (!source || !source->m_pGrid || !m_pGrid) return;
    // 64-bit arithmetic: positions and corners are any int32.
    int64_t sx0 = std::max<int64_t>(0, std::min(x1, x2));
    int64_t sx1 = std::min<int64_t>(source->m_Width - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(0, std::min(y1, y2));
    int64_t sy1 = std::min<int64_t>(source->m_Height - 1, std::max(y1, y2));
    int64_t dx0 = xpos, dy0 = ypos;
    // A negative position drops the leading source columns: with xpos = -2 and sx0 = 0 the copy
    // starts at source column 2 and lands in column 0. The rows below follow the same rule.
    if (dx0 < 0) {
        sx0 -= dx0;
        dx0 = 0;
    }
    if (dy0 < 0) {
        sy0 -= dy0;
        dy0 = 0;
    }
    // Cuts the far end to the room left. In a grid 5 wide with dx0 = 3 and source columns 0..4, 3
    // + 4 = 7 exceeds 4, so sx1 becomes 0 + (4 - 3) = 1 and two columns are taken. A position
    // beyond the last column makes sx1 smaller than sx0, which the test below catches.
    if (dx0 + (sx1 - sx0) > m_Width - 1) sx1 = sx0 + (m_Width - 1 - dx0);
    if (dy0 + (sy1 - sy0) > m_Height - 1) sy1 = sy0 + (m_Height - 1 - dy0);
    if (sx1 < sx0 || sy1 < sy0) return;

    // When the destination lies after the source the walk runs backwards, so
    // that on one grid every source cell is read before it is overwritten.
    int64_t xStep = dx0 > sx0 ? -1 : 1, yStep = dy0 > sy0 ? -1 : 1;
    int64_t xFirst = xStep > 0 ? sx0 : sx1, xLast = xStep > 0 ? sx1 : sx0;
    int64_t yFirst = yStep > 0 ? sy0 : sy1, yLast = yStep > 0 ? sy1 : sy0;
    // The loops end by equality with the last index rather than by a comparison, so one form
    // serves both directions. This needs non-empty ranges, which the return above ensures.
    for (int64_t sx = xFirst;; sx += xStep) {
        for (int64_t sy = yFirst;; sy += yStep) {
            // Keeps the offset between the rectangles constant, whichever direction the walk
            // takes.
            int64_t dx = dx0 + sx - sx0, dy = dy0 + sy - sy0;
            if (source->Contains(int(sx), int(sy)) && Contains(int(dx), int(dy)))
                DsValue_Combine(operation, Cell(int(dx), int(dy)), source->Cell(int(sx), int(sy)));
            if (sy == yLast) break;
        }
        if (sx == xLast) break;
    }
}

void CDS_Grid::GetSum(RValue* result, int x1, int y1, int x2, int y2)
{
    // Unlike GetDiskSum and the means, this does not test the kind of a cell: each one goes
    // through Argument_GetReal as if it were argument 0 of a list of one. An empty region gives 0.
    double sum = 0.0;
    VisitRegion(this, x1, y1, x2, y2, [&](int, int, RValue* cell) {
        sum += Argument_GetReal(cell, 0);
        return false;
    });
    RValue_SetReal(result, sum);
}

void CDS_Grid::GetMean(RValue* result, int x1, int y1, int x2, int y2)
{
    MeanOfReals(result, [&](auto visit) { VisitRegion(this, x1, y1, x2, y2, visit); });
}

void CDS_Grid::GetDiskSum(RValue* result, double xm, double ym, double r)
{
    double sum = 0.0;
    // Only real cells are added here; other kinds are passed over.
    VisitDisk(this, xm, ym, r, [&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) sum += cell->val;
        return false;
    });
    RValue_SetReal(result, sum);
}

void CDS_Grid::GetDiskMean(RValue* result, double xm, double ym, double r)
{
    MeanOfReals(result, [&](auto visit) { VisitDisk(this, xm, ym, r, visit); });
}

namespace {

// The best cell of a walk: the first visited, replaced by a later cell when
// CompareValues(best, cell) gives `replaceOn` (-1 for a maximum, 1 for a
// minimum).  Notes a string meeting a non-string.
struct Extreme {
    // Also picks the direction of the search: GetMax and GetDiskMax start it with -1, GetMin and
    // GetDiskMin with 1.
    int replaceOn;
    // Points into the grid's block rather than at a copy, so the grid must not change between the
    // walk and Finish.
    RValue* best = nullptr;
    bool mixed = false;

    bool operator()(int, int, RValue* cell)
    {
        if (!best) {
            best = cell;
            return false;
        }
        // Compares the cell with the best one so far, not with all earlier cells. With checks on,
        // either order of string and non-string sets the flag; with checks off, only a string that
        // meets a non-string best does.
        if (g_ChecksEnabled ? IsString(best) != IsString(cell) : (!IsString(best) && IsString(cell))) mixed = true;
        // An equal cell does not replace the best one: for a maximum over 3, 7, 7 the first 7 is
        // kept.
        if (CompareValues(best, cell, DsPrecision) == replaceOn) best = cell;
        return false;
    }
    void Finish(RValue* result, const char* warning)
    {
        if (mixed) gDebugConsole->Output("%s", warning);
        // When no cell was visited the result stays as the caller had it.
        if (best) RValue_Assign(result, best);
    }
};

}  // namespace

void CDS_Grid::GetMax(RValue* result, int x1, int y1, int x2, int y2)
{
    Extreme e{-1};
    // The lambda refers to e, because VisitRegion takes its visitor by value: passing e itself
    // would fill in a copy and leave this best null.
    VisitRegion(this, x1, y1, x2, y2, [&](int x, int y, RValue* c) { return e(x, y, c); });
    e.Finish(result, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetMin(RValue* result, int x1, int y1, int x2, int y2)
{
    Extreme e{1};
    VisitRegion(this, x1, y1, x2, y2, [&](int x, int y, RValue* c) { return e(x, y, c); });
    e.Finish(result, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetDiskMax(RValue* result, double xm, double ym, double r)
{
    Extreme e{-1};
    VisitDisk(this, xm, ym, r, [&](int x, int y, RValue* c) { return e(x, y, c); });
    e.Finish(result, "Warning:: ds_grid_get_disk_max called on grid with mix of strings and numerical values\n");
}

void CDS_Grid::GetDiskMin(RValue* result, double xm, double ym, double r)
{
    Extreme e{1};
    VisitDisk(this, xm, ym, r, [&](int x, int y, RValue* c) { return e(x, y, c); });
    e.Finish(result, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
}

namespace {

// What a search gives: 0 exists, 1 the x, 2 the y of the first equal cell.
template <class Walk>
void Search(RValue* result, int what, const RValue* value, Walk walk)
{
    // The value for "not found" depends on the question: 0 for existence, -1 for a coordinate,
    // since 0 is a real column or row. An empty region gives the same answers.
    double found = what == 0 ? 0.0 : -1.0;
    walk([&](int x, int y, RValue* cell) {
        // Equality is CompareValues giving 0 within DsPrecision, not an exact match. Returning
        // true ends the walk, so the hit reported is the one with the lowest x and, within that
        // column, the lowest y.
        if (CompareValues(cell, value, DsPrecision) != 0) return false;
        found = what == 0 ? 1.0 : double(what == 1 ? x : y);
        return true;
    });
    RValue_SetReal(result, found);
}

}  // namespace

// ValueX and ValueY are separate searches with the same walk order, so on an unchanged grid and
// with equal arguments both describe the same cell.
#define DS_GRID_REGION_SEARCH(method, what)                                                                  \
    void CDS_Grid::method(RValue* result, int x1, int y1, int x2, int y2, const RValue* value)               \
    {                                                                                                        \
        Search(result, what, value, [&](auto visit) { VisitRegion(this, x1, y1, x2, y2, visit); });          \
    }
#define DS_GRID_DISK_SEARCH(method, what)                                                                    \
    void CDS_Grid::method(RValue* result, double xm, double ym, double r, const RValue* value)               \
    {                                                                                                        \
        Search(result, what, value, [&](auto visit) { VisitDisk(this, xm, ym, r, visit); });                 \
    }
DS_GRID_REGION_SEARCH(ValueExists, 0)
DS_GRID_REGION_SEARCH(ValueX, 1)
DS_GRID_REGION_SEARCH(ValueY, 2)
DS_GRID_DISK_SEARCH(ValueDiskExists, 0)
DS_GRID_DISK_SEARCH(ValueDiskX, 1)
DS_GRID_DISK_SEARCH(ValueDiskY, 2)
#undef DS_GRID_REGION_SEARCH
#undef DS_GRID_DISK_SEARCH

void CDS_Grid::Shuffle()
{
    if (!m_pGrid) return;
    // Eight rounds per cell: a grid of 10 by 10 makes 800. Each round draws four random numbers,
    // even when both picks turn out to be the same cell, so the number of draws depends only on
    // the grid's size. Changing the order or count of the draws would change the shuffle that a
    // given random state produces.
    for (int64_t n = int64_t(m_Width) * m_Height * 8; n > 0; --n) {
        int xa = int(Random_Int(m_Width));
        int xb = int(Random_Int(m_Width));
        int ya = int(Random_Int(m_Height));
        int yb = int(Random_Int(m_Height));
        if (xa == xb && ya == yb) continue;
        DsSlots_Swap(Cell(xa, ya), Cell(xb, yb));
    }
}

// Sorts whole rows by their value in one column; direction 1 is ascending and -1 descending. Only
// row numbers are sorted at first and the cells move once at the end. A column outside the grid
// does nothing.
void CDS_Grid::Sort(int column, int direction)
{
    if (column < 0 || column >= m_Width || !m_pGrid) return;
    // A merge sort of the row numbers: stable, and bounded whatever the
    // comparison says (CompareValues is not a strict order: values within
    // the precision of each other are equal without being transitive, and
    // two arrays are never equal).
    std::vector<int> rows(static_cast<size_t>(m_Height)), scratch(static_cast<size_t>(m_Height));
    for (int y = 0; y < m_Height; ++y) rows[size_t(y)] = y;
    auto inOrder = [&](int a, int b) {
        // Accepting 0 takes the row of the left run on a tie, which makes the sort stable in both
        // directions. Values 5, 3, 5 in rows 0, 1, 2 give the order 1, 0, 2 ascending and 0, 2, 1
        // descending: row 0 stays ahead of row 2.
        return CompareValues(Cell(column, a), Cell(column, b), DsPrecision) * direction <= 0;
    };
    // Merges neighbouring runs of 1, 2, 4 and so on rows from rows into scratch until one run
    // covers them all.
    for (size_t width = 1; width < rows.size(); width *= 2) {
        for (size_t lo = 0; lo < rows.size(); lo += 2 * width) {
            // The clamps handle a short last run. When there is no right-hand run, mid equals hi
            // and the left one is just copied across.
            size_t mid = std::min(lo + width, rows.size()), hi = std::min(lo + 2 * width, rows.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) scratch[k++] = inOrder(rows[i], rows[j]) ? rows[i++] : rows[j++];
            while (i < mid) scratch[k++] = rows[i++];
            while (j < hi) scratch[k++] = rows[j++];
        }
        // The merged order becomes the input of the next pass, and after the last pass the result
        // is in rows.
        rows.swap(scratch);
    }
    // Whole rows move into their places from a copy of the block (moved, so
    // no reference count changes).
    int32_t cells = int32_t(int64_t(m_Width) * m_Height);
    RValue* aside = DsSlots_New(cells);
    DsSlots_Move(aside, m_pGrid, cells);
    // rows[y] is the old number of the row that belongs at y. As rows holds each row number once,
    // each row set aside moves back exactly once.
    for (int y = 0; y < m_Height; ++y)
        DsSlots_Move(&m_pGrid[int64_t(y) * m_Width], &aside[int64_t(rows[size_t(y)]) * m_Width], m_Width);
    // Only the block is freed. Its cells have moved back into the grid, so releasing them as
    // DsSlots_Free does for discarded blocks would be wrong here.
    MEM_FREE(aside);
}

void CDS_Grid::WriteToString(char** text) const
{
    // The record is version, width, height and then the cells column by column, although memory
    // holds them row by row; ReadFromString depends on the same order. The stream may have grown
    // past the last byte written, but Stream_ToHex codes only the bytes before the position. A
    // grid without cells gives three integers, 12 bytes or 24 digits.
    CStream s(0);
    s.WriteInteger(kGridVersion);
    s.WriteInteger(m_Width);
    s.WriteInteger(m_Height);
    if (m_pGrid)
        for (int x = 0; x < m_Width; ++x)
            for (int y = 0; y < m_Height; ++y) WriteValue(&s, &m_pGrid[x + int64_t(y) * m_Width]);
    Stream_ToHex(&s, text);
}

// Gives 1 on success and 0 for a text it refuses. The cells are read into a separate block, and
// the grid's own fields change only after the last one has been read.
int CDS_Grid::ReadFromString(const char* text, bool legacy)
{
    DsTextReader in(text);
    int32_t version = 0, width = 0, height = 0;
    if (!in.Int(&version) || (version != kGridVersion && version != kGridVersionOld)) return 0;
    if (!in.Int(&width) || !in.Int(&height)) return 0;
    // The size comes from the text: it must be a size a grid may have, and
    // the text must hold at least a kind word for every cell, before a block
    // is sized from it.  A bad text leaves the grid as it was.
    if (!SizeFits(width, height)) return 0;
    int64_t cells = int64_t(width) * height;
    // A grid of 100 by 100 needs at least 40000 bytes still to come. The product is 64-bit, so it
    // cannot overflow.
    if (cells * 4 > in.Left()) return 0;
    int mode = DsText_Mode(version, kGridVersionOld, legacy);
    RValue* block = DsSlots_New(int32_t(cells));
    // A grid without rows (or columns) has no cell to read: its other side,
    // up to 134 million from a few bytes of text, is not walked.
    for (int x = 0; cells > 0 && x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (!in.ValuesInto(&block[x + int64_t(y) * width], 1, mode)) {
                // The fields still describe the old grid here, so the new block is released with
                // its own cell count.
                DsSlots_Free(block, int32_t(cells));
                return 0;
            }
    Free();
    m_pGrid = block;
    m_Width = width;
    m_Height = height;
    return 1;
}

void CDS_Grid::Mark(uint8_t* buffer, int32_t length)
{
    // Passes each cell to DsValue_Mark with the same buffer and length; a grid without a block is
    // skipped by the loop condition.
    int32_t cells = int32_t(int64_t(m_Width) * m_Height);
    for (int32_t i = 0; m_pGrid && i < cells; ++i) DsValue_Mark(&m_pGrid[i], buffer, length);
}

// --- Pool access --------------------------------------------------------------------------

int DsGrid_Create(int width, int height)
{
    // The id is the pool's, and -1 stands for a refused size. A side of 0 is accepted here, unlike
    // in ds_grid_create.
    if (!CDS_Grid::SizeFits(width, height)) return -1;
    return g_DsGridPool.Add(new CDS_Grid(width, height));
}

CDS_Grid** DsGrid_GetPool(int* count)
{
    *count = g_DsGridPool.count;
    return g_DsGridPool.slots;
}

CDS_Grid* DsGrid_Get(int id) { return g_DsGridPool.Get(id); }

// Take gives the object to delete, and deleting null does nothing.
void DsGrid_Destroy(int id) { delete g_DsGridPool.Take(id); }

void DsGrid_FreeAll()
{
    // The grids go first and the slot array last, because DsGrid_Destroy finds each grid through
    // the slots.
    for (int i = 0; i < g_DsGridPool.count; ++i) DsGrid_Destroy(i);
    g_DsGridPool.FreeSlots();
}

namespace {

// The debug line of a cell outside the grid; `access` is "writing" or
// "reading".
void OutOfBounds(const char* access, int id, int x, int y, const CDS_Grid* g)
{
    gDebugConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", id, access, x, y,
                          g->m_Width, g->m_Height);
}
void WritingOutOfBounds(int id, int x, int y, const CDS_Grid* g) { OutOfBounds("writing", id, x, y, g); }
void ReadingOutOfBounds(int id, int x, int y, const CDS_Grid* g) { OutOfBounds("reading", id, x, y, g); }

}  // namespace

void DsGrid_Set(int id, int x, int y, const RValue* value)
{
    CDS_Grid* grid = g_ChecksEnabled ? Ds_Checked(g_DsGridPool, id) : g_DsGridPool.Get(id);
    if (!grid) return;
    if (!grid->Contains(x, y)) {
        if (g_ChecksEnabled) WritingOutOfBounds(id, x, y, grid);
        return;
    }
    // Assigns rather than copies, since the cell already holds a value that has to give way.
    RValue_Assign(grid->Cell(x, y), value);
}

// Gives a pointer into the grid's block, not a copy. It is valid only until the block is replaced
// or freed, for example by Resize, Copy, ReadFromString or DsGrid_Destroy. An unknown id gives
// null.
RValue* DsGrid_Get(int id, int x, int y)
{
    CDS_Grid* grid = g_ChecksEnabled ? Ds_Checked(g_DsGridPool, id) : g_DsGridPool.Get(id);
    if (!grid) return nullptr;
    if (!grid->Contains(x, y)) {
        if (g_ChecksEnabled) ReadingOutOfBounds(id, x, y, grid);
        return grid->m_pGrid;  // cell (0, 0), or null for a grid without cells
    }
    return grid->Cell(x, y);
}

// --- Built-ins ----------------------------------------------------------------------------
//
// Argument 0 is the grid id (an int32, validated against the pool; a bad id
// reports and leaves the result as it was); coordinates are int32 arguments,
// disk centres and radii reals.

namespace {

// The checked single-cell write: the cell, or null after the writing line.
RValue* WritableCell(CDS_Grid* grid, RValue* args)
{
    // Reads arguments 1 and 2 without testing the count, so callers first have Ds_Argument require
    // enough arguments.
    int x = Argument_GetInt32(args, 1), y = Argument_GetInt32(args, 2);
    if (!grid->Contains(x, y)) {
        WritingOutOfBounds(Argument_GetInt32(args, 0), x, y, grid);
        return nullptr;
    }
    return grid->Cell(x, y);
}

// The operation numbers, shared with OpRegion, OpDisk and OpGridRegion, go on to DsValue_Combine:
// the built-ins below pass 1 to set, 2 to add and 3 to multiply.
void OpCell(int operation, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 4, args, name);
    if (!grid) return;
    if (RValue* cell = WritableCell(grid, args)) DsValue_Combine(operation, cell, &args[3]);
}

void OpRegion(int operation, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 6, args, name);
    if (!grid) return;
    grid->OpRegion(operation, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                   Argument_GetInt32(args, 4), &args[5]);
}

void OpDisk(int operation, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 5, args, name);
    if (!grid) return;
    grid->OpDisk(operation, Argument_GetReal(args, 1), Argument_GetReal(args, 2), Argument_GetReal(args, 3),
                 &args[4]);
}

void OpGridRegion(int operation, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 8, args, name);
    if (!grid) return;
    // Argument 0 is the grid written to and argument 1 the one read from; both may name the same
    // grid. Arguments 2 to 5 are the source corners, 6 and 7 the destination position.
    CDS_Grid* source = Ds_Checked(g_DsGridPool, Argument_GetInt32(args, 1));
    if (!source) return;
    grid->OpGridRegion(operation, source, Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                       Argument_GetInt32(args, 4), Argument_GetInt32(args, 5), Argument_GetInt32(args, 6),
                       Argument_GetInt32(args, 7));
}

using RegionQuery = void (CDS_Grid::*)(RValue*, int, int, int, int);
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double);
using RegionSearch = void (CDS_Grid::*)(RValue*, int, int, int, int, const RValue*);
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*);

// The member pointer picks the question, so the sum, mean, maximum and minimum share one reading
// of the arguments. With a bad grid the query does not run and the result is left alone.
void QueryRegion(RegionQuery query, RValue* result, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 5, args, name);
    if (!grid) return;
    (grid->*query)(result, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                   Argument_GetInt32(args, 4));
}

void QueryDisk(DiskQuery query, RValue* result, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 4, args, name);
    if (!grid) return;
    (grid->*query)(result, Argument_GetReal(args, 1), Argument_GetReal(args, 2), Argument_GetReal(args, 3));
}

// Works as QueryRegion does, with the value to look for as the last argument, handed over by
// address without conversion.
void SearchRegion(RegionSearch search, RValue* result, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 6, args, name);
    if (!grid) return;
    (grid->*search)(result, Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                    Argument_GetInt32(args, 4), &args[5]);
}

void SearchDisk(DiskSearch search, RValue* result, int argc, RValue* args, const char* name)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 5, args, name);
    if (!grid) return;
    (grid->*search)(result, Argument_GetReal(args, 1), Argument_GetReal(args, 2), Argument_GetReal(args, 3),
                    &args[4]);
}

}  // namespace

void F_DsGridCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Ds_HasArgs(argc, 2, "ds_grid_create")) return;
    int width = Argument_GetInt32(args, 0), height = Argument_GetInt32(args, 1);
    // A size of 0 or less, or one whose cell count overflows (or would take
    // gigabytes), is refused instead of sizing a block from it.
    if (width <= 0 || height <= 0 || !CDS_Grid::SizeFits(width, height)) {
        Error_Report("ds_grid_create: Illegal size", false);
        RValue_SetReal(result, -1.0);
        return;
    }
    RValue_SetReal(result, double(DsGrid_Create(width, height)));
}

void F_DsGridDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_DestroyArgument(g_DsGridPool, argc, args, "ds_grid_destroy");
}

void F_DsGridCopy(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    Ds_CopyArgument(g_DsGridPool, argc, args, "ds_grid_copy");
}

void F_DsGridResize(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 3, args, "ds_grid_resize");
    if (!grid) return;
    int width = Argument_GetInt32(args, 1), height = Argument_GetInt32(args, 2);
    if (width <= 0 || height <= 0) {
        Error_Report("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    // A cell count beyond what a grid may hold would size a block of
    // gigabytes (or overflow): refused, the grid unchanged.
    if (!CDS_Grid::SizeFits(width, height)) {
        Error_Report("ds_grid_resize: Illegal size", false);
        return;
    }
    grid->Resize(width, height);
}

void F_DsGridWidth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result becomes a real 0 before the lookup, so a bad id gives 0. It also lets the next
    // line store into val directly, the kind being set already.
    RValue_SetReal(result, 0.0);
    if (CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 1, args, "ds_grid_width")) result->val = double(grid->m_Width);
}

void F_DsGridHeight(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, 0.0);
    if (CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 1, args, "ds_grid_height"))
        result->val = double(grid->m_Height);
}

void F_DsGridClear(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 2, args, "ds_grid_clear")) grid->Clear(&args[1]);
}

void F_DsGridSet(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 4, args, "ds_grid_set");
    if (!grid) return;
    if (RValue* cell = WritableCell(grid, args)) RValue_Assign(cell, &args[3]);
}

void F_DsGridSetPre(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 4, args, "ds_grid_set_pre");
    if (!grid) return;
    RValue* cell = WritableCell(grid, args);
    if (!cell) return;
    // Writes first and then gives back the new value: with 5 in the cell and 8 as the argument,
    // the result is 8.
    RValue_Assign(cell, &args[3]);
    RValue_Assign(result, cell);
}

void F_DsGridSetPost(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 4, args, "ds_grid_set_post");
    if (!grid) return;
    RValue* cell = WritableCell(grid, args);
    if (!cell) return;
    // The old value must reach the result before the cell is overwritten: with 5 in the cell and 8
    // as the argument, the result is 5 and the cell ends as 8.
    RValue_Assign(result, cell);
    RValue_Assign(cell, &args[3]);
}

void F_DsGridAdd(RValue*, CInstance*, CInstance*, int argc, RValue* args) { OpCell(2, argc, args, "ds_grid_add"); }

void F_DsGridMultiply(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpCell(3, argc, args, "ds_grid_multiply");
}

void F_DsGridSetRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpRegion(1, argc, args, "ds_grid_set_region");
}

void F_DsGridAddRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpRegion(2, argc, args, "ds_grid_add_region");
}

void F_DsGridMultiplyRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpRegion(3, argc, args, "ds_grid_multiply_region");
}

void F_DsGridSetDisk(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpDisk(1, argc, args, "ds_grid_set_disk");
}

void F_DsGridAddDisk(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpDisk(2, argc, args, "ds_grid_add_disk");
}

void F_DsGridMultiplyDisk(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpDisk(3, argc, args, "ds_grid_multiply_disk");
}

void F_DsGridSetGridRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpGridRegion(1, argc, args, "ds_grid_set_grid_region");
}

void F_DsGridAddGridRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpGridRegion(2, argc, args, "ds_grid_add_grid_region");
}

void F_DsGridMultiplyGridRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    OpGridRegion(3, argc, args, "ds_grid_multiply_grid_region");
}

void F_DsGridGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 3, args, "ds_grid_get");
    if (!grid) return;
    int x = Argument_GetInt32(args, 1), y = Argument_GetInt32(args, 2);
    if (!grid->Contains(x, y)) {
        ReadingOutOfBounds(Argument_GetInt32(args, 0), x, y, grid);
        // A cell outside the grid gives undefined, while a bad grid id returned earlier and left
        // the result untouched.
        RValue_SetUndefined(result);
        return;
    }
    RValue_Assign(result, grid->Cell(x, y));
}

// The release-mode twins: no report and no message, but a missing grid or a
// cell outside it still writes nothing (reads undefined) rather than reach
// outside the grid; the two unsigned comparisons cost next to nothing.
void F_DsGridSetUnchecked(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 4) return;
    CDS_Grid* grid = g_DsGridPool.Get(Argument_GetInt32(args, 0));
    int x = Argument_GetInt32(args, 1), y = Argument_GetInt32(args, 2);
    if (grid && grid->Contains(x, y)) RValue_Assign(grid->Cell(x, y), &args[3]);
}

void F_DsGridGetUnchecked(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Too few arguments leave the result as it was; only a missing grid or a cell outside it gives
    // undefined.
    if (argc < 3) return;
    CDS_Grid* grid = g_DsGridPool.Get(Argument_GetInt32(args, 0));
    int x = Argument_GetInt32(args, 1), y = Argument_GetInt32(args, 2);
    if (grid && grid->Contains(x, y))
        RValue_Assign(result, grid->Cell(x, y));
    else
        RValue_SetUndefined(result);
}

void F_DsGridGetSum(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryRegion(&CDS_Grid::GetSum, result, argc, args, "ds_grid_get_sum");
}

void F_DsGridGetMax(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryRegion(&CDS_Grid::GetMax, result, argc, args, "ds_grid_get_max");
}

void F_DsGridGetMin(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryRegion(&CDS_Grid::GetMin, result, argc, args, "ds_grid_get_min");
}

void F_DsGridGetMean(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryRegion(&CDS_Grid::GetMean, result, argc, args, "ds_grid_get_mean");
}

void F_DsGridGetDiskSum(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryDisk(&CDS_Grid::GetDiskSum, result, argc, args, "ds_grid_get_disk_sum");
}

void F_DsGridGetDiskMax(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryDisk(&CDS_Grid::GetDiskMax, result, argc, args, "ds_grid_get_disk_max");
}

void F_DsGridGetDiskMin(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryDisk(&CDS_Grid::GetDiskMin, result, argc, args, "ds_grid_get_disk_min");
}

void F_DsGridGetDiskMean(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    QueryDisk(&CDS_Grid::GetDiskMean, result, argc, args, "ds_grid_get_disk_mean");
}

void F_DsGridValueExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SearchRegion(&CDS_Grid::ValueExists, result, argc, args, "ds_grid_value_exists");
}

void F_DsGridValueX(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SearchRegion(&CDS_Grid::ValueX, result, argc, args, "ds_grid_value_x");
}

void F_DsGridValueY(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SearchRegion(&CDS_Grid::ValueY, result, argc, args, "ds_grid_value_y");
}

void F_DsGridValueDiskExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SearchDisk(&CDS_Grid::ValueDiskExists, result, argc, args, "ds_grid_value_disk_exists");
}

void F_DsGridValueDiskX(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SearchDisk(&CDS_Grid::ValueDiskX, result, argc, args, "ds_grid_value_disk_x");
}

void F_DsGridValueDiskY(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SearchDisk(&CDS_Grid::ValueDiskY, result, argc, args, "ds_grid_value_disk_y");
}

void F_DsGridShuffle(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 1, args, "ds_grid_shuffle")) grid->Shuffle();
}

void F_DsGridWrite(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 1, args, "ds_grid_write")) Ds_WriteResult(grid, result);
}

void F_DsGridRead(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Two arguments are required, but argc goes along so that the helper can tell whether more
    // were given.
    if (CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 2, args, "ds_grid_read")) Ds_ReadArgument(grid, argc, args);
}

void F_DsGridSort(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Grid* grid = Ds_Argument(g_DsGridPool, argc, 3, args, "ds_grid_sort");
    if (!grid) return;
    // True sorts ascending and false descending. Sort multiplies the comparison by this number, so
    // it has to be 1 or -1; a 0 would make every pair count as in order.
    grid->Sort(Argument_GetInt32(args, 1), Argument_GetBool(args, 2) ? 1 : -1);
}
