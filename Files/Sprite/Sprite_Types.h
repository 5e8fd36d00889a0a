#pragma once
// Types shared by sprites, instances and the renderer.

#include <cstdint>

// An integer rectangle; bounding boxes have inclusive right and bottom edges.
struct tagQKRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
