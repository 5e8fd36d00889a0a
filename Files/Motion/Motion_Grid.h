#pragma once
// Motion-planning grids: a rectangle of equal cells laid over the room, each
// free (0) or forbidden (-1), with a breadth-first path search between two
// room positions through free cells.  Grids are kept in one table by index;
// a missing grid (negative, beyond the table or destroyed) makes every
// operation do nothing and give its neutral result.
//
// Stand-in until the motion-planning area lands: the grid operations the
// built-ins call, without drawing (Motion_Grid_Draw draws nothing) and
// writing paths through the stand-in path record.

#include <cstdint>

class CInstance;
class CPath;

// A new grid with every cell 0 in the first empty slot (or a new one); its
// index.  A negative column or row count makes a grid without cells.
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
// Forbids the cells the instance's bounding box overlaps (precise: only those
// whose rectangle the instance really meets).
void Motion_Grid_AddInstances(int32_t grid, CInstance* instance, bool precise);
// Searches a way from the start to the goal through free cells (diagonal
// moves never cut a forbidden corner) and writes it into the path: the
// start, the centres of the cells between, the goal.  False, the path
// untouched, when either end lies outside the grid or in a forbidden cell,
// when the goal cannot be reached, or for a missing grid or path.
bool Motion_Grid_Path(int32_t grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool diagonal);
void Motion_Grid_Draw(int32_t grid);
// Copies the cells into the ds_grid of the same size (x column, y row);
// "Invalid source or destination grid" or "Error, grid sizes do not match
// (mp_grid_to_ds_grid) " (non-fatal) and nothing copied otherwise.
void Motion_Grid_ToDSGrid(int32_t grid, int32_t dsGrid);
// Frees every motion-planning grid (end of run).
void Motion_Grid_FreeAll();
