#pragma once
// ds_grid as the rest of the runner sees it: width by height cells of values,
// cell (x, y) at x + y * width.

#include "Files/Code/RValue.h"

class CDS_Grid {
public:
    int m_Width = 0;
    int m_Height = 0;
    RValue* m_pGrid = nullptr;  // cells, real 0 when made

    // Releases every cell value and the cell array.
    void Free();
};

// The id of a new grid of width * height cells holding real 0, or -1.  Grids
// live in the shared grid pool (g_DsGridPool, Files/Support/DS_Values.h).
int DsGrid_Create(int width, int height);
// The pool of grids (null slots for destroyed ones) and its slot count.
CDS_Grid** DsGrid_GetPool(int* count);

// Stand-in until grids land: lookup, destruction and the teardown of the pool.
CDS_Grid* DsGrid_Get(int id);
void DsGrid_Destroy(int id);
void DsGrid_FreeAll();
