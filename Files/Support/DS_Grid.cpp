#include "Files/Support/DS_Grid.h"

#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

// Stand-in until grids land: grids live in the shared grid pool, enough for
// the code that makes grids (CSV loading) before ds_grid is built; the grid
// built-ins are registered in their places and do nothing.

void CDS_Grid::Free()
{
    if (m_pGrid) {
        for (long i = 0, n = long(m_Width) * m_Height; i < n; ++i) RValue_Release(&m_pGrid[i]);
        MEM_FREE(m_pGrid);
    }
    m_pGrid = nullptr;
    m_Width = 0;
    m_Height = 0;
}

int DsGrid_Create(int width, int height)
{
    if (width < 0 || height < 0 || (width > 0 && height > 0x7FFFFFF / width)) return -1;
    CDS_Grid* grid = new CDS_Grid;
    grid->m_Width = width;
    grid->m_Height = height;
    long cells = long(width) * height;
    if (cells > 0) {
        grid->m_pGrid = static_cast<RValue*>(MEM_ALLOC(size_t(cells) * sizeof(RValue), false));
        for (long i = 0; i < cells; ++i) grid->m_pGrid[i] = RValue_MakeReal(0.0);
    }
    return g_DsGridPool.Add(grid);
}

CDS_Grid** DsGrid_GetPool(int* count)
{
    *count = g_DsGridPool.count;
    return g_DsGridPool.slots;
}

CDS_Grid* DsGrid_Get(int id) { return g_DsGridPool.Get(id); }

void DsGrid_Destroy(int id)
{
    CDS_Grid* grid = g_DsGridPool.Take(id);
    if (!grid) return;
    grid->Free();
    delete grid;
}

void DsGrid_FreeAll()
{
    for (int i = 0; i < g_DsGridPool.count; ++i) DsGrid_Destroy(i);
    g_DsGridPool.FreeSlots();
}

#define DS_STAND_IN(name) \
    void name(RValue*, CInstance*, CInstance*, int, RValue*) {}
DS_STAND_IN(F_DsGridCreate)
DS_STAND_IN(F_DsGridDestroy)
DS_STAND_IN(F_DsGridCopy)
DS_STAND_IN(F_DsGridResize)
DS_STAND_IN(F_DsGridWidth)
DS_STAND_IN(F_DsGridHeight)
DS_STAND_IN(F_DsGridClear)
DS_STAND_IN(F_DsGridSet)
DS_STAND_IN(F_DsGridSetPre)
DS_STAND_IN(F_DsGridSetPost)
DS_STAND_IN(F_DsGridAdd)
DS_STAND_IN(F_DsGridMultiply)
DS_STAND_IN(F_DsGridSetRegion)
DS_STAND_IN(F_DsGridAddRegion)
DS_STAND_IN(F_DsGridMultiplyRegion)
DS_STAND_IN(F_DsGridSetDisk)
DS_STAND_IN(F_DsGridAddDisk)
DS_STAND_IN(F_DsGridMultiplyDisk)
DS_STAND_IN(F_DsGridSetGridRegion)
DS_STAND_IN(F_DsGridAddGridRegion)
DS_STAND_IN(F_DsGridMultiplyGridRegion)
DS_STAND_IN(F_DsGridGet)
DS_STAND_IN(F_DsGridGetSum)
DS_STAND_IN(F_DsGridGetMax)
DS_STAND_IN(F_DsGridGetMin)
DS_STAND_IN(F_DsGridGetMean)
DS_STAND_IN(F_DsGridGetDiskSum)
DS_STAND_IN(F_DsGridGetDiskMax)
DS_STAND_IN(F_DsGridGetDiskMin)
DS_STAND_IN(F_DsGridGetDiskMean)
DS_STAND_IN(F_DsGridValueExists)
DS_STAND_IN(F_DsGridValueX)
DS_STAND_IN(F_DsGridValueY)
DS_STAND_IN(F_DsGridValueDiskExists)
DS_STAND_IN(F_DsGridValueDiskX)
DS_STAND_IN(F_DsGridValueDiskY)
DS_STAND_IN(F_DsGridShuffle)
DS_STAND_IN(F_DsGridWrite)
DS_STAND_IN(F_DsGridRead)
DS_STAND_IN(F_DsGridSort)
DS_STAND_IN(F_DsGridSetUnchecked)
DS_STAND_IN(F_DsGridGetUnchecked)
#undef DS_STAND_IN
