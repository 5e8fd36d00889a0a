#include "Files/Room/Room_RTree.h"

// Stand-in until the instance R-tree lands: no tree is kept; the drop and
// rebuild of a mass deletion are only counted.
namespace {
int g_freeCount = 0;
int g_rebuildCount = 0;
}  // namespace

void RTree_AddInstance(CInstance*) {}
void RTree_MarkInstanceDirty(CInstance*) {}
void RTree_UpdateInstance(CInstance*, const tagQKRECT&) {}
void RTree_UpdateDirtyBounds() {}
void RTree_RemoveInstance(CInstance*) {}
void RTree_Free() { ++g_freeCount; }
void RTree_Rebuild() { ++g_rebuildCount; }
int RTree_StandIn_FreeCount() { return g_freeCount; }
int RTree_StandIn_RebuildCount() { return g_rebuildCount; }
