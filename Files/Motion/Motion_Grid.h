#pragma once
// Motion-planning grids: a rectangle of equal cells laid over the room, each
// free (0) or forbidden (-1), with a breadth-first path search between two
// room positions through free cells.  Grids are kept in one table by index;
// a missing grid (negative, beyond the table or destroyed) makes every
// operation do nothing and give its neutral result.
//
// A room position (x, y) lies in cell ((x - left) / cell width, (y - top) /
// cell height), each an integer division truncating toward zero.  A grid
// whose cell width or height is 0 or less takes no rectangle or instance and
// holds no position; a negative column or row count makes a grid without
// cells.

#include <cstddef>
#include <cstdint>

class CInstance;
class CPath;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    bool Contains(int32_t column, int32_t row) const
    {
        return column >= 0 && column < m_columns && row >= 0 && row < m_rows;
    }
    // Cell (column, row), which must lie in the grid.
    int32_t& Cell(int32_t column, int32_t row) { return m_pCells[column * m_rows + row]; }
    // Sets every cell of the block the room rectangle covers.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Forbids the cells the instance covers: its whole box, or with precise
    // the cells whose rectangle the instance really meets.
    void AddInstances(CInstance* instance, bool precise);
    // Searches a way and writes it into the path: the start, the centres of
    // the cells between, the goal.  False, the path untouched, when an end
    // lies outside the grid or in a forbidden cell or the goal is out of
    // reach.
    bool ComputePath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal);

    int32_t m_left;
    int32_t m_top;
    int32_t m_cellWidth;
    int32_t m_cellHeight;
    int32_t m_columns;
    int32_t m_rows;
    int32_t* m_pCells;  // column-major: cell (c, r) at c * rows + r
    int32_t m_cellCount;

private:
    // Whether the position lies in the grid.
    bool Holds(int32_t x, int32_t y) const;
    // The inclusive block of cells a room rectangle covers, clamped to the
    // grid; false when it covers none (or the cell size is 0 or less).
    bool Block(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* c1, int32_t* r1, int32_t* c2,
               int32_t* r2) const;
};

// A new grid with every cell 0 in the first empty slot (or a new one); its
// index.
int32_t Motion_Grid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                           int32_t cellHeight);
void Motion_Grid_Destroy(int32_t grid);
void Motion_Grid_ClearAll(int32_t grid);
// Cell (column, row) to 0 / -1 when it lies in the grid.
void Motion_Grid_ClearCell(int32_t grid, int32_t column, int32_t row);
void Motion_Grid_AddCell(int32_t grid, int32_t column, int32_t row);
// The cell's value; -1 for a missing grid or a cell outside it.
int32_t Motion_Grid_GetCell(int32_t grid, int32_t column, int32_t row);
// The cells the room rectangle (corners in any order) overlaps become 0 / -1.
void Motion_Grid_ClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_Grid_AddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_Grid_AddInstances(int32_t grid, CInstance* instance, bool precise);
// CGrid::ComputePath; false for a missing grid or path.
bool Motion_Grid_Path(int32_t grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool diagonal);
// Every cell as a filled rectangle: red when forbidden, half green when free.
void Motion_Grid_Draw(int32_t grid);
// Copies the cells into the ds_grid of the same size (x column, y row);
// "Invalid source or destination grid" or "Error, grid sizes do not match
// (mp_grid_to_ds_grid) " (non-fatal) and nothing copied otherwise.
void Motion_Grid_ToDSGrid(int32_t grid, int32_t dsGrid);
// Frees every motion-planning grid (end of run).
void Motion_Grid_FreeAll();
// The capacity of the wave queue all searches share (0 before the first).
int32_t Motion_Grid_QueueCapacity();
