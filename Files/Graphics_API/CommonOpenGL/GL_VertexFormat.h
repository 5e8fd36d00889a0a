#pragma once
// Vertex formats: game-defined vertex layouts whose ids (0x1000000 | table
// index) travel where a fixed vertex stride would.
//
// Stand-in until vertex formats land: the record as the batch and the draw
// path read it, and a lookup that finds no format (the table is empty).  The
// vertex-format table keeps these names.

#include <cstdint>

constexpr int32_t VERTEX_FORMAT_ID_BIT = 0x1000000;

// Element usages.
enum : int32_t {
    VFU_POSITION = 1,
    VFU_COLOUR = 2,
    VFU_NORMAL = 3,
    VFU_TEXCOORD = 4,
};

struct VertexFormatElement {
    int32_t offset;  // bytes from the start of the vertex
    int32_t type;    // 1-4 floats, 5 colour (4 normalised bytes), 6 four bytes
    int32_t usage;
    int32_t bit;
};

struct VertexFormatAttribute {
    int32_t glType;
    int32_t components;
    bool normalise;
    int32_t usageIndex;  // rank among the earlier elements of the same usage
};

struct VertexFormat {
    int32_t id;
    int32_t elementCount;
    VertexFormatElement* elements;
    VertexFormatAttribute* attributes;  // one per element
    uint32_t elementBits;
    int32_t stride;
};

// The format of an id, or null (not a format id, out of range, deleted).
VertexFormat* GR_VertexFormat_Get(int32_t id);
