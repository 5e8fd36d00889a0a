#pragma once
// The instance R-tree as the instance code sees it.
//
// Stand-in until the instance R-tree lands: there is no tree; every call does
// what it does with the R-tree option off (nothing).

#include "Files/Sprite/Sprite_Types.h"

class CInstance;

void RTree_AddInstance(CInstance* instance);
void RTree_MarkInstanceDirty(CInstance* instance);
void RTree_UpdateInstance(CInstance* instance, const tagQKRECT& previousBox);
void RTree_UpdateDirtyBounds();
void RTree_RemoveInstance(CInstance* instance);
// Drops the whole tree (the deletion pass, before a mass deletion).
void RTree_Free();
// Rebuilds the tree from the current room's instances (after RTree_Free).
void RTree_Rebuild();
// Stand-in: how often RTree_Free and RTree_Rebuild ran (tests).
int RTree_StandIn_FreeCount();
int RTree_StandIn_RebuildCount();
