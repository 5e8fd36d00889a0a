#include "Files/Motion/Motion_Grid.h"

#include <algorithm>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/Support_Various.h"

// Stand-in until the motion-planning area lands (see the header).

namespace {

struct Grid {
    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t columns, rows;   // 0 when created negative
    std::vector<int32_t> cells;  // column-major: cell (c, r) at c * rows + r

    bool Contains(int32_t c, int32_t r) const { return c >= 0 && c < columns && r >= 0 && r < rows; }
    int32_t& At(int32_t c, int32_t r) { return cells[size_t(c) * size_t(rows) + size_t(r)]; }
};

std::vector<Grid*> g_grids;
// The wave of a search: cell indexes in the order reached.  Each cell enters
// once per search, so a block of the grid's cell count never overflows; it
// is kept for the next search.
std::vector<int32_t> g_wave;

Grid* Get(int32_t grid)
{
    if (grid < 0 || size_t(grid) >= g_grids.size()) return nullptr;
    return g_grids[size_t(grid)];
}

// Room coordinate to column (row): an integer division truncating toward 0.
// A cell size of 0 or less has no cells to map to: such a grid takes no
// rectangle or instance (what it would divide by is nothing).
void SetRectangle(Grid* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    if (!g || g->cellWidth <= 0 || g->cellHeight <= 0) return;
    int64_t c1 = std::max<int64_t>((int64_t(std::min(x1, x2)) - g->left) / g->cellWidth, 0);
    int64_t c2 = std::min<int64_t>((int64_t(std::max(x1, x2)) - g->left) / g->cellWidth, g->columns - 1);
    int64_t r1 = std::max<int64_t>((int64_t(std::min(y1, y2)) - g->top) / g->cellHeight, 0);
    int64_t r2 = std::min<int64_t>((int64_t(std::max(y1, y2)) - g->top) / g->cellHeight, g->rows - 1);
    for (int64_t c = c1; c <= c2; ++c)
        for (int64_t r = r1; r <= r2; ++r) g->At(int32_t(c), int32_t(r)) = value;
}

bool InGrid(const Grid* g, int32_t x, int32_t y)
{
    if (g->cellWidth <= 0 || g->cellHeight <= 0) return false;
    return x >= g->left && int64_t(x) < int64_t(g->left) + int64_t(g->cellWidth) * g->columns && y >= g->top &&
           int64_t(y) < int64_t(g->top) + int64_t(g->cellHeight) * g->rows;
}

}  // namespace

int32_t Motion_Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                           int32_t cellHeight)
{
    Grid* g = new Grid{left, top, cellWidth, cellHeight, std::max(columns, 0), std::max(rows, 0), {}};
    if (g->columns == 0 || g->rows == 0) g->columns = g->rows = 0;
    g->cells.assign(size_t(g->columns) * size_t(g->rows), 0);
    for (size_t i = 0; i < g_grids.size(); ++i)
        if (!g_grids[i]) {
            g_grids[i] = g;
            return int32_t(i);
        }
    g_grids.push_back(g);
    return int32_t(g_grids.size() - 1);
}

void Motion_Grid_Destroy(int32_t grid)
{
    if (Grid* g = Get(grid)) {
        delete g;
        g_grids[size_t(grid)] = nullptr;
    }
}

void Motion_Grid_ClearAll(int32_t grid)
{
    if (Grid* g = Get(grid)) std::fill(g->cells.begin(), g->cells.end(), 0);
}

void Motion_Grid_ClearCell(int32_t grid, int32_t column, int32_t row)
{
    Grid* g = Get(grid);
    if (g && g->Contains(column, row)) g->At(column, row) = 0;
}

void Motion_Grid_AddCell(int32_t grid, int32_t column, int32_t row)
{
    Grid* g = Get(grid);
    if (g && g->Contains(column, row)) g->At(column, row) = -1;
}

int32_t Motion_Grid_GetCell(int32_t grid, int32_t column, int32_t row)
{
    Grid* g = Get(grid);
    return g && g->Contains(column, row) ? g->At(column, row) : -1;
}

void Motion_Grid_ClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    SetRectangle(Get(grid), x1, y1, x2, y2, 0);
}

void Motion_Grid_AddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    SetRectangle(Get(grid), x1, y1, x2, y2, -1);
}

void Motion_Grid_AddInstances(int32_t grid, CInstance* instance, bool precise)
{
    Grid* g = Get(grid);
    if (!g || !instance || g->cellWidth <= 0 || g->cellHeight <= 0) return;
    if (instance->i_bbox_dirty) instance->Compute_BoundingBox(true);
    const tagQKRECT& b = instance->i_bbox;
    if (!precise) {
        SetRectangle(g, b.left, b.top, b.right, b.bottom, -1);
        return;
    }
    int64_t c1 = std::max<int64_t>((int64_t(b.left) - g->left) / g->cellWidth, 0);
    int64_t c2 = std::min<int64_t>((int64_t(b.right) - g->left) / g->cellWidth, g->columns - 1);
    int64_t r1 = std::max<int64_t>((int64_t(b.top) - g->top) / g->cellHeight, 0);
    int64_t r2 = std::min<int64_t>((int64_t(b.bottom) - g->top) / g->cellHeight, g->rows - 1);
    for (int64_t c = c1; c <= c2; ++c)
        for (int64_t r = r1; r <= r2; ++r) {
            int32_t& cell = g->At(int32_t(c), int32_t(r));
            if (cell < 0) continue;
            float x1 = float(g->left + c * g->cellWidth), y1 = float(g->top + r * g->cellHeight);
            float x2 = float(g->left + (c + 1) * g->cellWidth - 1), y2 = float(g->top + (r + 1) * g->cellHeight - 1);
            if (instance->CollisionRectangle(x1, y1, x2, y2, true)) cell = -1;
        }
}

bool Motion_Grid_Path(int32_t grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool diagonal)
{
    Grid* g = Get(grid);
    if (!g || !path) return false;
    if (!InGrid(g, xstart, ystart) || !InGrid(g, xgoal, ygoal)) return false;
    int32_t sc = (xstart - g->left) / g->cellWidth, sr = (ystart - g->top) / g->cellHeight;
    int32_t gc = (xgoal - g->left) / g->cellWidth, gr = (ygoal - g->top) / g->cellHeight;
    if (g->At(sc, sr) < 0 || g->At(gc, gr) < 0) return false;

    const int32_t rows = g->rows;
    auto freeCell = [&](int32_t c, int32_t r) { return g->Contains(c, r) && g->At(c, r) == 0; };
    g_wave.resize(std::max(g_wave.size(), g->cells.size()));
    size_t head = 0, tail = 0;
    g->At(sc, sr) = 1;
    g_wave[tail++] = sc * rows + sr;
    bool reached = false;
    while (head < tail) {
        int32_t index = g_wave[head++];
        int32_t c = index / rows, r = index % rows;
        if (c == gc && r == gr) {
            reached = true;
            break;
        }
        int32_t next = g->At(c, r) + 1;
        bool left = freeCell(c - 1, r), right = freeCell(c + 1, r);
        bool up = freeCell(c, r - 1), down = freeCell(c, r + 1);
        bool leftDown = freeCell(c - 1, r + 1), leftUp = freeCell(c - 1, r - 1);
        bool rightDown = freeCell(c + 1, r + 1), rightUp = freeCell(c + 1, r - 1);
        auto reach = [&](int32_t nc, int32_t nr) {
            g->At(nc, nr) = next;
            g_wave[tail++] = nc * rows + nr;
        };
        if (left) reach(c - 1, r);
        if (right) reach(c + 1, r);
        if (up) reach(c, r - 1);
        if (down) reach(c, r + 1);
        if (diagonal) {
            if (down && left && leftDown) reach(c - 1, r + 1);
            if (up && left && leftUp) reach(c - 1, r - 1);
            if (down && right && rightDown) reach(c + 1, r + 1);
            if (up && right && rightUp) reach(c + 1, r - 1);
        }
    }

    if (reached) {
        path->Clear();
        path->AddPoint(float(xgoal), float(ygoal), 100.0f);
        int32_t c = gc, r = gr;
        while (!(c == sc && r == sr)) {
            int32_t want = g->At(c, r) - 1;
            static const int kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            int n = diagonal ? 8 : 4, k = 0;
            for (; k < n; ++k) {
                int32_t nc = c + kSteps[k][0], nr = r + kSteps[k][1];
                if (g->Contains(nc, nr) && g->At(nc, nr) == want) break;
            }
            if (k == n) break;  // cannot happen: every reached cell has a predecessor
            c += kSteps[k][0];
            r += kSteps[k][1];
            if (c == sc && r == sr) break;
            path->AddPoint(float(g->left + c * g->cellWidth + g->cellWidth / 2),
                           float(g->top + r * g->cellHeight + g->cellHeight / 2), 100.0f);
        }
        path->AddPoint(float(xstart), float(ystart), 100.0f);
        path->Reverse();
    }
    for (int32_t& cell : g->cells)
        if (cell > 0) cell = 0;
    return reached;
}

void Motion_Grid_Draw(int32_t) {}

void Motion_Grid_ToDSGrid(int32_t grid, int32_t dsGrid)
{
    Grid* g = Get(grid);
    int count = 0;
    CDS_Grid** pool = DsGrid_GetPool(&count);
    CDS_Grid* ds = dsGrid >= 0 && dsGrid < count && pool ? pool[dsGrid] : nullptr;
    if (!g || !ds) {
        Error_Report("Invalid source or destination grid", false);
        return;
    }
    if (ds->m_Width != g->columns || ds->m_Height != g->rows) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t r = 0; r < g->rows; ++r)
        for (int32_t c = 0; c < g->columns; ++c) {
            RValue v = RValue_MakeReal(double(g->At(c, r)));
            DsGrid_SetCell(ds, c, r, &v);
        }
}

void Motion_Grid_FreeAll()
{
    for (Grid* g : g_grids) delete g;
    g_grids.clear();
    g_grids.shrink_to_fit();
}
