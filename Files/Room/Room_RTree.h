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
