#pragma once
// The vector data of a vector sprite (sprite kind 1): a dictionary of shapes
// and bitmaps and a timeline of frames placing them.  Coordinates of the
// timeline and frame bounds are pixels.
//
// Stand-in until vector sprites land: the records that bounding boxes and
// frame bounds read; the reader keeps no shapes (a vector sprite has no
// frames and draws nothing), and a ".qks" file does not load.

#include <cstdint>

struct SWF_DictionaryItem {
    int32_t kind;
    int32_t id;
};

struct SWF_Placement;

struct SWF_Frame {
    SWF_Placement* placements;
    float minX, maxX, minY, maxY;
    int32_t placementCount;
};

struct SWF_Timeline {
    SWF_Frame* frames;
    int32_t word;
    float minX, maxX, minY, maxY;
    int32_t frameCount;
};
