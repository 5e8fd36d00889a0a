#pragma once
// Vertex formats: game-defined vertex layouts whose ids (0x1000000 | table
// index) travel where a fixed vertex stride would.  The vertex_format_*
// built-ins build them one at a time: begin, add elements in order, end.  A
// deleted format leaves its table slot empty; the next format to end takes
// the first empty slot, so its id is reused.
//
// The batch and the emulation programs read a format's elements (offsets,
// types, usages) and the attribute descriptions that VertexFormat_End
// derives from them (OpenGL type, component count, normalisation, usage
// index).  GPU copies of vertex data are GLVertexBuffer (GL_VertexBuffer.h).

#include <cstdint>

constexpr int32_t VERTEX_FORMAT_ID_BIT = 0x1000000;

// Element usages (5-14 are custom usages, matched only against a game
// shader's declared attributes).
enum : int32_t {
    VFU_POSITION = 1,
    VFU_COLOUR = 2,
    VFU_NORMAL = 3,
    VFU_TEXCOORD = 4,
    VFU_MAX_CUSTOM = 14,
};

// Element types.
enum : int32_t {
    VFT_FLOAT1 = 1,
    VFT_FLOAT2 = 2,
    VFT_FLOAT3 = 3,
    VFT_FLOAT4 = 4,
    VFT_COLOUR = 5,  // four bytes, normalised
    VFT_UBYTE4 = 6,  // four bytes
};

struct VertexFormatElement {
    int32_t offset;  // bytes from the start of the vertex
    int32_t type;    // VFT_*
    int32_t usage;   // VFU_* or a custom usage
    int32_t bit;     // 1 << (its position in the format)
};

struct VertexFormatAttribute {
    int32_t glType;
    int32_t components;
    bool normalise;
    int32_t usageIndex;  // rank among the earlier elements of the same usage
};

struct VertexFormat {
    int32_t id;  // 0 while the format is being built
    int32_t elementCount;
    VertexFormatElement* elements;
    VertexFormatAttribute* attributes;  // one per element, made by VertexFormat_End
    uint32_t elementBits;
    int32_t stride;
};

// Size in bytes of an element type; 0 for a type outside 1-6.
int32_t VertexFormat_TypeSize(int32_t type);

// Appends an element after the others: its offset is the stride so far.
void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, uint32_t bit);
// Builds the attribute descriptions from the elements.
void VertexFormat_End(VertexFormat* format);
// Frees the attribute descriptions (the record and its elements stay).
void VertexFormat_Free(VertexFormat* format);

// The format of an id, or null (not a format id, out of range, deleted).
VertexFormat* GR_VertexFormat_Get(int32_t id);
// Flushes the vertex batch and frees every format (and one being built) and
// the table (end of the game).
void GR_VertexFormat_FreeAll();

// Byte-swaps every 32-bit word of the vertex elements of `count` vertices
// starting at `first` bytes into `data`; with `wrap` a vertex that would run
// past `end` continues at the start of the data.  Only big-endian platforms
// need it; this one never calls it.
void VertexFormat_SwapBytes(const VertexFormat* format, uint8_t* data, int32_t count, int32_t first, int32_t end,
                            bool wrap);

// Registers the vertex_format_* built-ins.
void InitVertexFormatFunctions();
