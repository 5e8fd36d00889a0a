#include "Files/Room/Room_RTree.h"

// Stand-in until the instance R-tree lands: no tree is kept.
void RTree_AddInstance(CInstance*) {}
void RTree_MarkInstanceDirty(CInstance*) {}
void RTree_UpdateInstance(CInstance*, const tagQKRECT&) {}
void RTree_UpdateDirtyBounds() {}
void RTree_RemoveInstance(CInstance*) {}
