#include "Files/Support/DS_Grid.h"

#include "Platform/MemoryManager.h"

// Stand-in until the data structures land: a pool that hands out the first
// free slot, enough for the code that makes grids before ds_grid is built.
namespace {
CDS_Grid** g_pool = nullptr;
int g_poolCount = 0;
}  // namespace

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
    int id = 0;
    while (id < g_poolCount && g_pool[id]) ++id;
    if (id == g_poolCount) {
        MEM_RESIZE(&g_pool, size_t(g_poolCount + 16) * sizeof(CDS_Grid*));
        g_poolCount += 16;
    }
    g_pool[id] = grid;
    return id;
}

CDS_Grid** DsGrid_GetPool(int* count)
{
    *count = g_poolCount;
    return g_pool;
}

CDS_Grid* DsGrid_Get(int id)
{
    if (id < 0 || id >= g_poolCount) return nullptr;
    return g_pool[id];
}

void DsGrid_Destroy(int id)
{
    CDS_Grid* grid = DsGrid_Get(id);
    if (!grid) return;
    grid->Free();
    delete grid;
    g_pool[id] = nullptr;
}

void DsGrid_FreeAll()
{
    for (int i = 0; i < g_poolCount; ++i) DsGrid_Destroy(i);
    MEM_FREE(g_pool);
    g_pool = nullptr;
    g_poolCount = 0;
}
