#pragma once
// ds_grid: width by height cells of values, cell (x, y) at x + y * width (the
// cells of one row lie next to each other).  New cells are real 0.  Regions
// are given by two corners in any order and clipped to the grid; disks by a
// centre and a radius (cells are points at their integer coordinates).
// Every region and disk operation visits cells column by column: x outer,
// y inner.

#include <cstdint>

#include "Files/Code/RValue.h"

// Grids hold at most this many cells (the cell block stays below 2 GB).
constexpr int64_t DS_GRID_MAX_CELLS = 0x7FFFFFF;

class CDS_Grid {
public:
    CDS_Grid() = default;
    CDS_Grid(int width, int height) { SetSize(width, height); }
    ~CDS_Grid() { Free(); }
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    RValue* m_pGrid = nullptr;  // cells; null when the width or the height is 0
    int m_Width = 0;
    int m_Height = 0;

    // True when the size is not negative and its cell count stays within
    // DS_GRID_MAX_CELLS.
    static bool SizeFits(int64_t width, int64_t height);

    RValue* Cell(int x, int y) { return &m_pGrid[x + int64_t(y) * m_Width]; }
    bool Contains(int x, int y) const { return uint32_t(x) < uint32_t(m_Width) && uint32_t(y) < uint32_t(m_Height); }

    // Releases every cell; then a block of width x height real 0 cells (none
    // when either is 0).  The size must fit (SizeFits).
    void SetSize(int width, int height);
    // A fresh block of the new size; the cells that lie inside both sizes
    // keep their values, the others are real 0 (growing) or dropped.
    void Resize(int width, int height);
    // Releases every cell and the cell block; width and height 0.
    void Free();
    // The size and every cell of the source; the grid itself changes nothing.
    void Copy(const CDS_Grid* source);
    // Every cell becomes a copy of the value.
    void Clear(const RValue* value);

    // DsValue_Combine of the operation (1 set, 2 add, 3 multiply) on every
    // cell of the region or disk with the value.
    void OpRegion(int operation, int x1, int y1, int x2, int y2, const RValue* value);
    void OpDisk(int operation, double xm, double ym, double r, const RValue* value);
    // The source region combined into this grid at (xpos, ypos), clipped to
    // both grids; overlapping regions of one grid behave as a memory move.
    void OpGridRegion(int operation, CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos, int ypos);

    // Sum: every cell read as a number (as Argument_GetReal reads it); mean:
    // the plain reals only; disk sum and mean: the plain reals of the disk.
    // The result is real 0 when nothing is visited.
    void GetSum(RValue* result, int x1, int y1, int x2, int y2);
    void GetMean(RValue* result, int x1, int y1, int x2, int y2);
    void GetDiskSum(RValue* result, double xm, double ym, double r);
    void GetDiskMean(RValue* result, double xm, double ym, double r);
    // A copy of the greatest (least) cell by CompareValues, the first visited
    // among equals; the result is untouched when nothing is visited.  Mixing
    // strings and numbers prints one warning line.
    void GetMax(RValue* result, int x1, int y1, int x2, int y2);
    void GetMin(RValue* result, int x1, int y1, int x2, int y2);
    void GetDiskMax(RValue* result, double xm, double ym, double r);
    void GetDiskMin(RValue* result, double xm, double ym, double r);

    // The first cell that compares equal to the value: exists gives 1 (else
    // 0), x and y its coordinate (else -1).
    void ValueExists(RValue* result, int x1, int y1, int x2, int y2, const RValue* value);
    void ValueX(RValue* result, int x1, int y1, int x2, int y2, const RValue* value);
    void ValueY(RValue* result, int x1, int y1, int x2, int y2, const RValue* value);
    void ValueDiskExists(RValue* result, double xm, double ym, double r, const RValue* value);
    void ValueDiskX(RValue* result, double xm, double ym, double r, const RValue* value);
    void ValueDiskY(RValue* result, double xm, double ym, double r, const RValue* value);

    // width x height x 8 exchanges of two cells drawn with Random_Int.
    void Shuffle();
    // Rows ordered by their cells in the column (direction +1 ascending, -1
    // descending); rows whose keys compare equal keep their order.  A column
    // outside the grid changes nothing.
    void Sort(int column, int direction);

    // The hex text form: int32 602, int32 width, int32 height, then the
    // cells column by column (WriteValue).
    void WriteToString(char** text) const;
    // Reads a text of version 602 (current form), 601 (older typed form) or,
    // with the legacy flag, either in the oldest form: the grid then has the
    // text's size and cells.  Gives 1; 0, with the grid unchanged, for
    // another version, a negative or oversized size, a size the text cannot
    // hold the cells of, or malformed cells.
    int ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* buffer, int32_t length);
};

// Set while the checked accessors are bound (release mode off); 1 at start.
// DsGrid_SelectAccessors keeps it in step with the binding.
extern bool g_ChecksEnabled;

// The id of a new grid of width x height cells holding real 0, or -1 when the
// size is negative or too large (CSV loading makes grids this way; a size of
// 0 makes a grid without cells).
int DsGrid_Create(int width, int height);
// The pool of grids (null slots for destroyed ones) and its slot count.
CDS_Grid** DsGrid_GetPool(int* count);
// The live grid of an id, or null.
CDS_Grid* DsGrid_Get(int id);
// Deletes the grid of an id and empties its slot (nothing for a bad id).
void DsGrid_Destroy(int id);
// Destroys every grid and frees the pool (the end of a test).
void DsGrid_FreeAll();

// Direct-call forms of ds_grid_set and ds_grid_get for compiled code.  While
// g_ChecksEnabled is set they check the id (reported) and the cell (the
// writing or reading line on the debug console); a refused get gives cell
// (0, 0), or null for a grid without cells or a bad id.  While it is clear
// they skip the messages, but still never reach outside the grid.
void DsGrid_Set(int id, int x, int y, const RValue* value);
RValue* DsGrid_Get(int id, int x, int y);
