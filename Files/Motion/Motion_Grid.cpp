/*
 * Keeps motion-planning grids in a table of slots addressed by index, where destroyed grids leave
 * null slots for later reuse. Each cell holds 0 (free) or -1 (forbidden). During ComputePath it
 * also holds a positive wave number, and those numbers are set back to 0 before the call returns.
 * Rectangles and instances mark cells through Block, which maps room coordinates to a clamped
 * block of cells. Every path search shares one wave queue, which keeps its storage between
 * searches.
 */
#include "Files/Motion/Motion_Grid.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace {

// Slots indexed by grid number; a null slot is a destroyed grid that Motion_Grid_Create can hand
// out again.
std::vector<CGrid*> g_grids;

// The wave queue of every search: a ring of cell indexes whose capacity is a
// power of two, 4096 at the first use and doubled whenever an insertion finds
// one free entry left.  It keeps its storage for the whole run.
struct WaveQueue {
    int32_t* entries = nullptr;
    int32_t capacity = 0;
    int32_t head = 0;
    int32_t tail = 0;

    void Reset()
    {
        if (!entries) {
            capacity = 4096;
            entries = static_cast<int32_t*>(MEM_ALLOC(size_t(capacity) * sizeof(int32_t), false));
        }
        head = tail = 0;
    }
    bool Empty() const { return head == tail; }
    void Push(int32_t index)
    {
        // The ring counts as full with one slot still free, because head == tail must mean empty.
        // A 4096 ring therefore grows when it already holds 4095 entries and a new one arrives.
        if (((tail + 1) & (capacity - 1)) == head) {
            // Copy the queued entries, in order, to the start of the new storage.
            int32_t grown = capacity * 2;
            int32_t* bigger = static_cast<int32_t*>(MEM_ALLOC(size_t(grown) * sizeof(int32_t), false));
            int32_t n = 0;
            // Walks the old ring from head to tail with the old mask, so wrapped entries keep
            // their order.
            for (int32_t i = head; i != tail; i = (i + 1) & (capacity - 1)) bigger[n++] = entries[i];
            MEM_FREE(entries);
            entries = bigger;
            capacity = grown;
            head = 0;
            tail = n;
        }
        entries[tail] = index;
        tail = (tail + 1) & (capacity - 1);
    }
    int32_t Pop()
    {
        int32_t index = entries[head];
        head = (head + 1) & (capacity - 1);
        return index;
    }
};
WaveQueue g_wave;

CGrid* Get(int32_t grid)
{
    if (grid < 0 || size_t(grid) >= g_grids.size()) return nullptr;
    return g_grids[size_t(grid)];
}

// Column (row) of a room coordinate, truncating toward zero, clamped into
// int32 range for far-away coordinates.
int32_t CellOf(int64_t coordinate, int32_t origin, int32_t size)
{
    // Integer division truncates toward zero, so coordinates up to one cell left of or above the
    // origin still give column or row 0. Example: origin 0, size 16, coordinate -5 gives 0.
    int64_t c = (coordinate - origin) / size;
    return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
}

}  // namespace

void* CGrid::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CGrid::operator delete(void* block) { MEM_FREE(block); }

CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight),
      m_columns(std::max(columns, 0)), m_rows(std::max(rows, 0)), m_pCells(nullptr), m_cellCount(0)
{
    // Multiplied in 64 bits so that a huge column-by-row product is detected instead of wrapping
    // in int32.
    int64_t count = int64_t(m_columns) * m_rows;
    if (count > 0 && count <= INT32_MAX) {
        m_cellCount = int32_t(count);
        m_pCells = static_cast<int32_t*>(MEM_ALLOC(size_t(count) * sizeof(int32_t), true));
    } else {
        // Too many cells to count, or none: a grid without cells.
        m_columns = m_rows = 0;
    }
}

CGrid::~CGrid() { MEM_FREE(m_pCells); }

bool CGrid::Holds(int32_t x, int32_t y) const
{
    if (m_cellWidth <= 0 || m_cellHeight <= 0 || m_cellCount == 0) return false;
    // The right and bottom edges are exclusive and computed in 64 bits, so a large origin plus the
    // grid's extent cannot overflow.
    return x >= m_left && int64_t(x) < int64_t(m_left) + int64_t(m_cellWidth) * m_columns && y >= m_top &&
           int64_t(y) < int64_t(m_top) + int64_t(m_cellHeight) * m_rows;
}

bool CGrid::Block(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* c1, int32_t* r1, int32_t* c2,
                  int32_t* r2) const
{
    // With no columns or no rows, m_columns - 1 or m_rows - 1 is -1, so the test below fails and
    // nothing is touched.
    if (m_cellWidth <= 0 || m_cellHeight <= 0) return false;
    *c1 = std::max(CellOf(std::min(x1, x2), m_left, m_cellWidth), 0);
    *c2 = std::min(CellOf(std::max(x1, x2), m_left, m_cellWidth), m_columns - 1);
    *r1 = std::max(CellOf(std::min(y1, y2), m_top, m_cellHeight), 0);
    *r2 = std::min(CellOf(std::max(y1, y2), m_top, m_cellHeight), m_rows - 1);
    return *c1 <= *c2 && *r1 <= *r2;
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    int32_t c1, r1, c2, r2;
    if (!Block(x1, y1, x2, y2, &c1, &r1, &c2, &r2)) return;
    for (int32_t c = c1; c <= c2; ++c)
        for (int32_t r = r1; r <= r2; ++r) Cell(c, r) = value;
}

void CGrid::AddInstances(CInstance* instance, bool precise)
{
    if (!instance) return;
    // Brings the bounding box up to date before its corners are mapped to cells.
    if (instance->i_bbox_dirty) instance->Compute_BoundingBox(true);
    const tagQKRECT& b = instance->i_bbox;
    int32_t c1, r1, c2, r2;
    if (!Block(b.left, b.top, b.right, b.bottom, &c1, &r1, &c2, &r2)) return;
    for (int32_t c = c1; c <= c2; ++c)
        for (int32_t r = r1; r <= r2; ++r) {
            int32_t& cell = Cell(c, r);
            if (!precise) {
                cell = -1;
                continue;
            }
            // A cell that is already forbidden needs no collision test.
            if (cell < 0) continue;
            const int64_t left = int64_t(m_left) + int64_t(c) * m_cellWidth;
            const int64_t top = int64_t(m_top) + int64_t(r) * m_cellHeight;
            // The cell's rectangle is passed with inclusive corners, hence the - 1 on the right
            // and bottom edges.
            if (instance->CollisionRectangle(float(left), float(top), float(left + m_cellWidth - 1),
                                             float(top + m_cellHeight - 1), true))
                cell = -1;
        }
}

bool CGrid::ComputePath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal)
{
    if (!path) return false;
    // Reset runs before the early returns, so the queue is allocated from the first call on, even
    // a failing one.
    g_wave.Reset();
    if (!Holds(xstart, ystart) || !Holds(xgoal, ygoal)) return false;
    const int32_t sc = CellOf(xstart, m_left, m_cellWidth), sr = CellOf(ystart, m_top, m_cellHeight);
    const int32_t gc = CellOf(xgoal, m_left, m_cellWidth), gr = CellOf(ygoal, m_top, m_cellHeight);
    // Only the value -1 means forbidden here. Any leftover positive value would block the search,
    // which is why every search resets the positive cells before it returns.
    if (Cell(sc, sr) < 0 || Cell(gc, gr) < 0) return false;

    const int32_t rows = m_rows;
    // A cell is open when it lies in the grid and holds 0, that is, free and not yet reached by
    // the wave.
    auto open = [this](int32_t c, int32_t r) { return Contains(c, r) && Cell(c, r) == 0; };
    // The start gets wave 1 and each neighbour gets one more. Example: a goal three straight steps
    // away is reached with value 4.
    Cell(sc, sr) = 1;
    // Queue entries use the same column-major index as m_pCells, and the decoding below inverts
    // it.
    g_wave.Push(sc * rows + sr);
    bool reached = false;
    while (!g_wave.Empty()) {
        const int32_t index = g_wave.Pop();
        const int32_t c = index / rows, r = index % rows;
        if (c == gc && r == gr) {
            reached = true;
            break;
        }
        const int32_t next = Cell(c, r) + 1;
        // All eight flags are read before any neighbour is marked, so the diagonal tests see the
        // cells as they were when this cell was popped.
        const bool left = open(c - 1, r), right = open(c + 1, r);
        const bool up = open(c, r - 1), down = open(c, r + 1);
        const bool leftDown = open(c - 1, r + 1), leftUp = open(c - 1, r - 1);
        const bool rightDown = open(c + 1, r + 1), rightUp = open(c + 1, r - 1);
        auto reach = [&](int32_t nc, int32_t nr) {
            Cell(nc, nr) = next;
            g_wave.Push(nc * rows + nr);
        };
        if (left) reach(c - 1, r);
        if (right) reach(c + 1, r);
        if (up) reach(c, r - 1);
        if (down) reach(c, r + 1);
        if (diagonal) {
            // A diagonal step needs both cells beside it free at this moment,
            // so it never passes the corner of a forbidden cell.
            if (down && left && leftDown) reach(c - 1, r + 1);
            if (up && left && leftUp) reach(c - 1, r - 1);
            if (down && right && rightDown) reach(c + 1, r + 1);
            if (up && right && rightUp) reach(c + 1, r - 1);
        }
    }

    if (reached) {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        // The points are written goal first and reversed at the end. The start and goal are exact
        // positions, and the points between are cell centres.
        path->AddPoint(float(xgoal), float(ygoal), 100.0f);
        // Back from the goal through cells one wave lower: left, right, up,
        // down, then (with diagonals) left-down, right-down, left-up,
        // right-up.
        static const int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const int n = diagonal ? 8 : 4;
        int32_t c = gc, r = gr;
        while (!(c == sc && r == sr)) {
            // The trace follows any neighbour one wave lower; the first match in kSteps order
            // decides between equally short ways.
            const int32_t want = Cell(c, r) - 1;
            int k = 0;
            while (k < n && !(Contains(c + kSteps[k][0], r + kSteps[k][1]) &&
                              Cell(c + kSteps[k][0], r + kSteps[k][1]) == want))
                ++k;
            if (k == n) break;  // every reached cell but the start has a lower neighbour
            c += kSteps[k][0];
            r += kSteps[k][1];
            // The start cell adds no centre point, since the exact start position is appended
            // after the loop.
            if (c == sc && r == sr) break;
            // The centre uses integer halving of the cell size. Example: a cell 5 wide at left 0
            // gives x = 2.
            path->AddPoint(float(int64_t(m_left) + int64_t(c) * m_cellWidth + m_cellWidth / 2),
                           float(int64_t(m_top) + int64_t(r) * m_cellHeight + m_cellHeight / 2), 100.0f);
        }
        path->AddPoint(float(xstart), float(ystart), 100.0f);
        // If start and goal share a cell, the loop adds nothing and the path is just start then
        // goal.
        path->Reverse();
    }
    // Turns every wave number back into 0 and leaves the -1 cells, so the grid is ready for the
    // next search.
    for (int32_t i = 0; i < m_cellCount; ++i)
        if (m_pCells[i] > 0) m_pCells[i] = 0;
    return reached;
}

// --- The grid table ------------------------------------------------------------------------------

int32_t Motion_Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                           int32_t cellHeight)
{
    CGrid* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    // Reuses the lowest destroyed slot before it extends the table.
    for (size_t i = 0; i < g_grids.size(); ++i)
        if (!g_grids[i]) {
            g_grids[i] = grid;
            return int32_t(i);
        }
    g_grids.push_back(grid);
    return int32_t(g_grids.size() - 1);
}

void Motion_Grid_Destroy(int32_t grid)
{
    if (CGrid* g = Get(grid)) {
        // The slot is nulled rather than erased, so the indexes of other grids stay valid.
        delete g;
        g_grids[size_t(grid)] = nullptr;
    }
}

void Motion_Grid_ClearAll(int32_t grid)
{
    // This also clears forbidden cells, which sets every cell of the grid to free.
    if (CGrid* g = Get(grid); g && g->m_cellCount > 0)
        memset(g->m_pCells, 0, size_t(g->m_cellCount) * sizeof(int32_t));
}

void Motion_Grid_ClearCell(int32_t grid, int32_t column, int32_t row)
{
    CGrid* g = Get(grid);
    if (g && g->Contains(column, row)) g->Cell(column, row) = 0;
}

void Motion_Grid_AddCell(int32_t grid, int32_t column, int32_t row)
{
    CGrid* g = Get(grid);
    if (g && g->Contains(column, row)) g->Cell(column, row) = -1;
}

int32_t Motion_Grid_GetCell(int32_t grid, int32_t column, int32_t row)
{
    CGrid* g = Get(grid);
    // A missing grid and a cell outside the grid give the same -1 as a forbidden cell.
    return g && g->Contains(column, row) ? g->Cell(column, row) : -1;
}

void Motion_Grid_ClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* g = Get(grid)) g->SetRectangle(x1, y1, x2, y2, 0);
}

void Motion_Grid_AddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* g = Get(grid)) g->SetRectangle(x1, y1, x2, y2, -1);
}

void Motion_Grid_AddInstances(int32_t grid, CInstance* instance, bool precise)
{
    if (CGrid* g = Get(grid)) g->AddInstances(instance, precise);
}

bool Motion_Grid_Path(int32_t grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool diagonal)
{
    CGrid* g = Get(grid);
    return g && g->ComputePath(path, xstart, ystart, xgoal, ygoal, diagonal);
}

void Motion_Grid_Draw(int32_t grid)
{
    CGrid* g = Get(grid);
    if (!g) return;
    for (int32_t c = 0; c < g->m_columns; ++c)
        for (int32_t r = 0; r < g->m_rows; ++r) {
            const uint32_t colour = g->Cell(c, r) < 0 ? 0xFFu : 0x8000u;
            const float x1 = float(int64_t(g->m_left) + int64_t(c) * g->m_cellWidth);
            const float y1 = float(int64_t(g->m_top) + int64_t(r) * g->m_cellHeight);
            GR_Draw_RectangleColour(x1, y1, x1 + float(g->m_cellWidth), y1 + float(g->m_cellHeight), colour, colour,
                                    colour, colour, false);
        }
}

void Motion_Grid_ToDSGrid(int32_t grid, int32_t dsGrid)
{
    CGrid* g = Get(grid);
    int count = 0;
    CDS_Grid** pool = DsGrid_GetPool(&count);
    // The pool pointer and index are both checked before a ds_grid is taken from the pool.
    CDS_Grid* ds = dsGrid >= 0 && dsGrid < count && pool ? pool[dsGrid] : nullptr;
    if (!g || !ds) {
        Error_Report("Invalid source or destination grid", false);
        return;
    }
    if (ds->m_Width != g->m_columns || ds->m_Height != g->m_rows) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t r = 0; r < g->m_rows; ++r)
        for (int32_t c = 0; c < g->m_columns; ++c) {
            // Each cell is copied as a real number: 0 when free, -1 when forbidden.
            RValue v = RValue_MakeReal(double(g->Cell(c, r)));
            DsGrid_SetCell(ds, c, r, &v);
        }
}

void Motion_Grid_FreeAll()
{
    // Deleting a null slot does nothing, so destroyed grids need no separate test.
    for (CGrid* g : g_grids) delete g;
    g_grids.clear();
    g_grids.shrink_to_fit();
}

// The queue keeps its storage, so this is the largest capacity any search has needed so far.
int32_t Motion_Grid_QueueCapacity() { return g_wave.capacity; }
