#pragma once
// The vector data of a vector sprite (sprite kind 1): shapes converted into
// ready-made triangle meshes, kept in a dictionary of shapes and bitmaps, and
// a timeline whose frames place dictionary items with a transform, a colour
// transform, a depth and optionally a clip depth.  The data comes from an
// SPRT record or a ".qks" file (CSprite::ReadVectorData,
// CSprite::LoadVectorFile); CSprite::DrawVector draws one frame, with clip
// layers through the stencil buffer.
//
// Units: the data is in 1/20 pixel.  The reader scales the timeline, frame
// and placement bounds to pixels; placement matrices stay in data units and
// drawing scales shapes by 0.05.
//
// Matrices are 4 x 4 row-vector matrices (Matrix44 order) with the stored a,
// b, c, d, tx, ty in elements 0, 1, 4, 5, 12, 13 and 1 in 10 and 15.
// Colours are four bytes R, G, B, A in memory order (a word 0xAABBGGRR).
//
// The vector data block (little-endian 32-bit words unless said otherwise):
//   header      uint32 L; with its top bit set, L is the low 31 bits and the
//               next word is the format version (else version 4)
//   JPEG tables L bytes shared by format-0 bitmaps, padded to 4
//   items       uint32 n, then n items {kind, id, ...}: 1 a shape, 2 a bitmap,
//               any other kind nothing more
//   timeline    word, frame count, bounds min x, max x, min y, max y (floats),
//               mask count, width, height
//   frames      per frame: placement count, 4 float bounds, placements of 100
//               bytes each
//   masks       per mask: uint32 length, the run-length bytes padded to 4
// (the shape, fill, mesh, bitmap and placement layouts are in
// Sprite_Vector.cpp beside their readers).
//
// Damaged data: every count, length and index is checked against the bytes
// given before anything is read or allocated; a block that does not hold
// what it announces, or whose meshes name vertices they do not have, is
// refused whole with a console line (the sprite keeps no vector data).

#include <cstddef>
#include <cstdint>

struct GLTexture;

// Dictionary item kinds.
enum : int32_t {
    SWF_ITEM_SHAPE = 1,
    SWF_ITEM_BITMAP = 2,
};

// Fill types.
enum : int32_t {
    SWF_FILL_SOLID = 1,
    SWF_FILL_GRADIENT = 2,
    SWF_FILL_BITMAP = 3,
};

struct SWF_DictionaryItem {
    int32_t kind;
    int32_t id;
};

struct SWF_FillStyle {
    int32_t type;
};

struct SWF_SolidFill : SWF_FillStyle {
    uint32_t colour;
};

struct SWF_GradientStop {
    int32_t ratio;  // 0..255
    uint32_t colour;
};

struct SWF_GradientFill : SWF_FillStyle {
    int32_t gradientKind;  // 0 linear, 1 radial
    float matrix[16];
    int32_t stopCount;
    SWF_GradientStop* stops;
    int32_t textureId;  // -1 none
    GLTexture* texture;
};

struct SWF_BitmapFill : SWF_FillStyle {
    int32_t mode;        // 0 and 2 repeat, 1 and 3 clamp
    int32_t bitmapId;
    int32_t bitmapItem;  // dictionary index of the bitmap, -1 when none has the id
    float matrix[16];
};

// One triangle mesh; every index names an entry of its array (checked when
// read).  Index pairs are kept but not drawn.
struct SWF_Mesh {
    float* vertices;          // x, y pairs
    uint16_t* indexPairs;     // pairs
    uint16_t* fillTriangles;  // triples of vertex indexes
    float* lineVertices;      // x, y pairs
    uint16_t* lineTriangles;  // triples of line vertex indexes
    uint16_t* fillEdges;      // pairs of vertex indexes
    float* fillEdgeVectors;   // x, y per vertex
    uint16_t* lineEdges;      // pairs of line vertex indexes
    float* lineEdgeVectors;   // x, y per line vertex
    int32_t word;             // stored without use
    int32_t fillIndex;        // negative: no fill
    int32_t lineIndex;        // negative: no line
    int32_t vertexCount;
    int32_t indexPairCount;
    int32_t fillTriangleCount;
    int32_t lineVertexCount;
    int32_t lineTriangleCount;
    int32_t fillEdgeCount;
    int32_t fillEdgeVectorCount;
    int32_t lineEdgeCount;
    int32_t lineEdgeVectorCount;
};

struct SWF_StyleGroup {
    SWF_Mesh* meshes;
    SWF_FillStyle** fills;  // a fill of an unknown type is null
    uint32_t* lineColours;
    int32_t meshCount;
    int32_t fillCount;
    int32_t lineCount;
};

struct SWF_ShapeItem : SWF_DictionaryItem {
    SWF_StyleGroup* groups;
    int32_t bounds[4];
    int32_t groupCount;
};

struct SWF_BitmapItem : SWF_DictionaryItem {
    int32_t textureId;  // -1 until made
    GLTexture* texture;
    int32_t width;
    int32_t height;
};

struct SWF_Placement {
    int32_t present;     // drawn only when not 0
    int32_t dictionaryIndex;
    int32_t depth;
    int32_t clipDepth;   // 0 for an ordinary object
    int32_t multiply[4]; // R, G, B, A; 256 = 1.0
    int32_t add[4];
    int32_t edgeAdd[4];  // 0, add G, add B, add A: the antialiasing fringe's
    float minX, maxX, minY, maxY;
    float matrix[16];
};

struct SWF_Frame {
    SWF_Placement* placements;
    float minX, maxX, minY, maxY;
    int32_t placementCount;
};

struct SWF_Timeline {
    SWF_Frame* frames;
    int32_t word;  // stored without use
    float minX, maxX, minY, maxY;
    int32_t frameCount;
};

// Makes the fill's texture: a linear gradient 256 x 1, a radial one 64 x 64.
void VectorFill_CreateGradientTexture(SWF_GradientFill* fill);
// The colour (R in the low byte) at a ratio (clamped to 0..255); 0 without
// stops.
uint32_t VectorFill_GradientColour(const SWF_GradientFill* fill, int32_t ratio);
// Decodes a bitmap item's image (formats 0-9) into its texture and sets its
// size; an image that does not decode leaves texture id -1.
void VectorFill_CreateBitmapTexture(SWF_BitmapItem* item, uint32_t format, int32_t width, int32_t height,
                                    int32_t length1, int32_t length2, int32_t length3, const uint8_t* data1,
                                    const uint8_t* data2, const uint8_t* data3, const uint8_t* tables,
                                    int32_t tablesLength);

// The vector antialias switch and level (draw_enable_swf_aa and
// draw_set_swf_aa_level, 0..1): the fringe is drawn while the switch is on.
extern bool g_SWFAntiAlias;
extern float g_SWFAntiAliasLevel;

// Vertices of one mesh the drawing can transform (its scratch arrays).
constexpr int32_t SWF_MAX_MESH_VERTICES = 65536;
