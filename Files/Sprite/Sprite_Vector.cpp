// Vector sprites: reading the vector data block into the dictionary and the
// timeline, the textures of gradient and bitmap fills, the run-length masks,
// and the release of it all.  Drawing is in Sprite_VectorDraw.cpp.

#include "Files/Sprite/Sprite_Vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Files/Graphics_API/Image_Limits.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// --- Bounded reading ----------------------------------------------------------------------------------

// Little-endian reads that stop at the end of the block: once a read would
// pass it, `ok` is false and every later read gives 0.
struct BlockReader {
    // The block is borrowed, not copied: every pointer Take hands out points into it, so those
    // pointers are valid only while the caller keeps the block alive.
    const uint8_t* base;
    size_t size;
    // Offset of the next unread byte; Has never lets it pass size, so size - at cannot wrap.
    size_t at = 0;
    // A sticky failure flag: once false, `at` no longer moves, and callers can test it once after
    // a run of reads rather than after each one.
    bool ok = true;

    size_t Left() const { return ok ? size - at : 0; }
    // Compares n with the bytes left instead of adding it to `at`, so a huge n cannot overflow.
    // For example, with size 10 and at 8, Has(2) is true and Has(3) fails the reader.
    bool Has(uint64_t n)
    {
        if (ok && n <= size - at) return true;
        ok = false;
        return false;
    }
    const uint8_t* Take(uint64_t n)
    {
        if (!Has(n)) return nullptr;
        const uint8_t* p = base + at;
        at += size_t(n);
        return p;
    }
    uint32_t U32()
    {
        // The word is assembled byte by byte, so it is little-endian on any host and needs no
        // alignment; a failed take gives 0.
        const uint8_t* p = Take(4);
        return p ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        // The bits are copied with memcpy rather than cast through a pointer, reading the word as
        // an IEEE single.
        const uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    void Skip(uint64_t n) { Take(n); }
    // n bytes and the padding that brings them to a multiple of 4.
    const uint8_t* TakePadded(uint64_t n)
    {
        // For example, n = 5 skips 3 more bytes and n = 8 skips none. If the padding runs past the
        // end, the data pointer is dropped as well, because ok is then false.
        const uint8_t* p = Take(n);
        Skip((4 - n % 4) % 4);
        return ok ? p : nullptr;
    }
    // A count of records of at least `minBytes` each that the bytes left can
    // hold; false (and the reader failed) otherwise.
    bool Count(uint32_t n, uint64_t minBytes)
    {
        // The product is formed in 64 bits, so a count read from the data cannot wrap; 3 records
        // of 8 bytes need 24 bytes left. Checking before allocating keeps a bogus count from
        // asking for more memory than the block could describe.
        if (ok && uint64_t(n) * minBytes <= Left()) return true;
        ok = false;
        return false;
    }
};

template <class T>
T* NewRecord()
{
    // Records come from the memory manager, so no constructor runs; the Free functions below give
    // every record and array back with MEM_FREE.
    return static_cast<T*>(MEM_ALLOC(sizeof(T), true));
}

template <class T>
T* NewArray(uint64_t count)
{
    // A zero count gives null instead of a zero-byte block, so empty arrays are null pointers
    // throughout these structures.
    return count == 0 ? nullptr : static_cast<T*>(MEM_ALLOC(size_t(count) * sizeof(T), true));
}

// The matrix of the stored a, c, tx, b, d, ty.
void ReadMatrix(BlockReader& rd, float m[16])
{
    // The 2x3 affine matrix becomes a column-major 4x4 with an identity z row and w column, so x'
    // = a*x + c*y + tx and y' = b*x + d*y + ty.
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = rd.F32();   // a
    m[4] = rd.F32();   // c
    m[12] = rd.F32();  // tx
    m[1] = rd.F32();   // b
    m[5] = rd.F32();   // d
    m[13] = rd.F32();  // ty
    m[10] = 1.0f;
    m[15] = 1.0f;
}

float* ReadFloats(BlockReader& rd, int32_t count, int per)
{
    float* out = NewArray<float>(uint64_t(count) * uint64_t(per));
    // Its only caller has already checked that all these bytes are present; on a failed reader
    // every value would read as 0.
    for (int64_t i = 0; i < int64_t(count) * per; ++i) out[i] = rd.F32();
    return out;
}

// Indexes are stored one per word; only the low 16 bits count.  False when
// one names no entry of an array of `limit` entries.
uint16_t* ReadIndexes(BlockReader& rd, int32_t count, int per, int32_t limit, bool* inRange)
{
    uint16_t* out = NewArray<uint16_t>(uint64_t(count) * uint64_t(per));
    for (int64_t i = 0; i < int64_t(count) * per; ++i) {
        out[i] = uint16_t(rd.U32() & 0xFFFF);
        // The truncated value is what gets compared. With limit 3 (a mesh of three vertices),
        // index 3 is flagged, while limit 65536 accepts every 16-bit value. The flag is only ever
        // cleared, so one bad index marks the whole mesh.
        if (out[i] >= limit) *inRange = false;
    }
    return out;
}

// --- Records ------------------------------------------------------------------------------------------

void FreeMesh(SWF_Mesh& m)
{
    // Releases the nine arrays only; the mesh itself lives in its group's mesh array and is freed
    // with that array.
    MEM_FREE(m.vertices);
    MEM_FREE(m.indexPairs);
    MEM_FREE(m.fillTriangles);
    MEM_FREE(m.lineVertices);
    MEM_FREE(m.lineTriangles);
    MEM_FREE(m.fillEdges);
    MEM_FREE(m.fillEdgeVectors);
    MEM_FREE(m.lineEdges);
    MEM_FREE(m.lineEdgeVectors);
}

void FreeFill(SWF_FillStyle* fill)
{
    if (!fill) return;
    // Only gradient fills own a further array and a texture. Solid and bitmap fills are one block
    // each; a bitmap fill only refers to a dictionary item, whose texture FreeItem releases.
    if (fill->type == SWF_FILL_GRADIENT) {
        auto* g = static_cast<SWF_GradientFill*>(fill);
        MEM_FREE(g->stops);
        // textureId stays -1 until a gradient texture is made, so a fill that never got one frees
        // nothing here.
        if (g->textureId >= 0) GR_Texture_Free(g->textureId);
    }
    MEM_FREE(fill);
}

void FreeItem(SWF_DictionaryItem* item)
{
    if (!item) return;
    if (item->kind == SWF_ITEM_BITMAP) {
        auto* b = static_cast<SWF_BitmapItem*>(item);
        if (b->textureId >= 0) GR_Texture_Free(b->textureId);
    } else if (item->kind == SWF_ITEM_SHAPE) {
        auto* s = static_cast<SWF_ShapeItem*>(item);
        // These loops run to the recorded counts. The reader raises each count before the element
        // is read, so a partly read shape is released as far as it got.
        for (int32_t g = 0; g < s->groupCount; ++g) {
            SWF_StyleGroup& group = s->groups[g];
            for (int32_t m = 0; m < group.meshCount; ++m) FreeMesh(group.meshes[m]);
            MEM_FREE(group.meshes);
            for (int32_t f = 0; f < group.fillCount; ++f) FreeFill(group.fills[f]);
            MEM_FREE(group.fills);
            MEM_FREE(group.lineColours);
        }
        MEM_FREE(s->groups);
    }
    MEM_FREE(item);
}

void FreeTimeline(SWF_Timeline* timeline)
{
    if (!timeline) return;
    // frameCount also covers a frame whose reading stopped partway.
    for (int32_t f = 0; f < timeline->frameCount; ++f) MEM_FREE(timeline->frames[f].placements);
    MEM_FREE(timeline->frames);
    MEM_FREE(timeline);
}

// Fill record after its type word.  Solid: colour.  Gradient: kind, matrix
// (a, c, tx, b, d, ty), 3 words not read, stop count, stops {ratio, colour}.
// Bitmap: mode, bitmap id, matrix, 3 words not read.
SWF_FillStyle* ReadFill(BlockReader& rd, SWF_DictionaryItem* const* dictionary, int32_t itemsRead)
{
    // An unknown type returns null after using only its type word. The group keeps that null
    // entry, and FreeFill accepts null.
    const int32_t type = rd.I32();
    if (type == SWF_FILL_SOLID) {
        auto* f = NewRecord<SWF_SolidFill>();
        f->type = type;
        f->colour = rd.U32();
        return f;
    }
    if (type == SWF_FILL_GRADIENT) {
        auto* f = NewRecord<SWF_GradientFill>();
        f->type = type;
        // Set before anything else, so that FreeFill, run after a failed read, does not free a
        // texture that was never made.
        f->textureId = -1;
        f->gradientKind = rd.I32();
        ReadMatrix(rd, f->matrix);
        rd.Skip(12);
        const uint32_t stops = rd.U32();
        // Each stop is two words. A count the block cannot hold fails the reader, and the fill
        // comes back without stops; the caller sees rd.ok as false.
        if (!rd.Count(stops, 8)) return f;
        f->stopCount = int32_t(stops);
        f->stops = NewArray<SWF_GradientStop>(stops);
        for (uint32_t i = 0; i < stops; ++i) {
            f->stops[i].ratio = rd.I32();
            f->stops[i].colour = rd.U32();
        }
        VectorFill_CreateGradientTexture(f);
        return f;
    }
    if (type == SWF_FILL_BITMAP) {
        auto* f = NewRecord<SWF_BitmapFill>();
        f->type = type;
        f->mode = rd.I32();
        f->bitmapId = rd.I32();
        ReadMatrix(rd, f->matrix);
        rd.Skip(12);
        f->bitmapItem = -1;
        // The id is looked up only among items read before this shape, so a bitmap must come
        // earlier in the dictionary than the shape that uses it. The first match wins, and -1
        // means none matched.
        for (int32_t i = 0; i < itemsRead; ++i) {
            if (dictionary[i] && dictionary[i]->id == f->bitmapId) {
                f->bitmapItem = i;
                break;
            }
        }
        return f;
    }
    return nullptr;
}

// Mesh record: word, fill index, line index, the counts of vertices, index
// pairs, fill triangles, line vertices and line triangles, then (version 5
// and up) of fill edges and fill edge vectors, then (version 6 and up) of
// line edges and line edge vectors; then the nine arrays in that order.
bool ReadMesh(BlockReader& rd, uint32_t version, SWF_Mesh& m)
{
    m.word = rd.I32();
    m.fillIndex = rd.I32();
    m.lineIndex = rd.I32();
    uint32_t counts[9] = {};
    // The first five counts are read every time. Versions below 5 or 6 leave the later counts at
    // 0, so those arrays are empty.
    for (int i = 0; i < 5; ++i) counts[i] = rd.U32();
    if (version >= 5) counts[5] = rd.U32(), counts[6] = rd.U32();
    if (version >= 6) counts[7] = rd.U32(), counts[8] = rd.U32();
    // Words per entry of each array: every array must fit what is left.
    static const int kWords[9] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
    uint64_t words = 0;
    for (int i = 0; i < 9; ++i) words += uint64_t(counts[i]) * uint64_t(kWords[i]);
    // One check covers all nine arrays, so none of the reads below can run out and no allocation
    // exceeds what the block describes. For example, 10 vertices and 4 fill triangles need 10*2 +
    // 4*3 = 32 words, or 128 bytes.
    if (!rd.ok || !rd.Count(1, words * 4)) return false;
    m.vertexCount = int32_t(counts[0]);
    m.indexPairCount = int32_t(counts[1]);
    m.fillTriangleCount = int32_t(counts[2]);
    m.lineVertexCount = int32_t(counts[3]);
    m.lineTriangleCount = int32_t(counts[4]);
    m.fillEdgeCount = int32_t(counts[5]);
    m.fillEdgeVectorCount = int32_t(counts[6]);
    m.lineEdgeCount = int32_t(counts[7]);
    m.lineEdgeVectorCount = int32_t(counts[8]);

    // A bad index does not stop the reading: every array is still filled, and the mesh is rejected
    // afterwards through the return value.
    bool inRange = true;
    m.vertices = ReadFloats(rd, m.vertexCount, 2);
    // Index pairs are not checked against any array here, so the limit 65536 lets every value
    // through.
    m.indexPairs = ReadIndexes(rd, m.indexPairCount, 2, 65536, &inRange);
    m.fillTriangles = ReadIndexes(rd, m.fillTriangleCount, 3, m.vertexCount, &inRange);
    m.lineVertices = ReadFloats(rd, m.lineVertexCount, 2);
    m.lineTriangles = ReadIndexes(rd, m.lineTriangleCount, 3, m.lineVertexCount, &inRange);
    m.fillEdges = ReadIndexes(rd, m.fillEdgeCount, 2, m.vertexCount, &inRange);
    m.fillEdgeVectors = ReadFloats(rd, m.fillEdgeVectorCount, 2);
    m.lineEdges = ReadIndexes(rd, m.lineEdgeCount, 2, m.lineVertexCount, &inRange);
    m.lineEdgeVectors = ReadFloats(rd, m.lineEdgeVectorCount, 2);
    return inRange;
}

// Shape item after kind and id: 4 int32 bounds, group count; per group its
// fill, line and mesh counts, then its fills, line colours and meshes.
bool ReadShape(BlockReader& rd, uint32_t version, SWF_ShapeItem* s, SWF_DictionaryItem* const* dictionary,
               int32_t itemsRead)
{
    // Shape bounds are kept as read, unlike the placement, frame and timeline bounds, which are
    // scaled by 0.05.
    for (int i = 0; i < 4; ++i) s->bounds[i] = rd.I32();
    const uint32_t groups = rd.U32();
    // A group takes at least its three count words, hence 12 bytes each.
    if (!rd.Count(groups, 12)) return false;
    s->groups = NewArray<SWF_StyleGroup>(groups);
    for (uint32_t g = 0; g < groups; ++g) {
        SWF_StyleGroup& group = s->groups[g];
        // The group count is raised before the group is read, so FreeItem reaches the group even
        // when reading stops inside it.
        s->groupCount = int32_t(g + 1);
        const uint32_t fills = rd.U32(), lines = rd.U32(), meshes = rd.U32();
        // Minimum sizes: a fill is at least its type word, a line colour is one word, and a mesh
        // is at least eight words (word, two indexes, five counts), or 32 bytes.
        if (!rd.Count(fills, 4) || !rd.Count(lines, 4) || !rd.Count(meshes, 32)) return false;
        group.fills = NewArray<SWF_FillStyle*>(fills);
        for (uint32_t f = 0; f < fills && rd.ok; ++f) {
            group.fills[f] = ReadFill(rd, dictionary, itemsRead);
            group.fillCount = int32_t(f + 1);
        }
        group.lineColours = NewArray<uint32_t>(lines);
        // lineCount stays 0 when a fill failed; the array is still allocated, and FreeItem still
        // frees it.
        group.lineCount = rd.ok ? int32_t(lines) : 0;
        for (uint32_t l = 0; l < lines; ++l) group.lineColours[l] = rd.U32();
        if (!rd.ok) return false;
        group.meshes = NewArray<SWF_Mesh>(meshes);
        for (uint32_t m = 0; m < meshes; ++m) {
            // The mesh count includes the mesh being read, so its arrays are freed even when
            // ReadMesh fails partway.
            group.meshCount = int32_t(m + 1);
            if (!ReadMesh(rd, version, group.meshes[m])) return false;
        }
    }
    return rd.ok;
}

// Bitmap item after kind and id: format, width, height, the three lengths,
// then the three parts one after another, padded to 4 together.
void ReadBitmap(BlockReader& rd, SWF_BitmapItem* b, const uint8_t* tables, uint32_t tablesLength)
{
    // Set first, so a bitmap whose data is missing or does not decode holds no texture, and
    // FreeItem skips it.
    b->textureId = -1;
    const uint32_t format = rd.U32();
    const int32_t width = rd.I32(), height = rd.I32();
    const uint32_t l1 = rd.U32(), l2 = rd.U32(), l3 = rd.U32();
    // The sum is 64-bit, so three large lengths cannot wrap. For example, lengths 5, 0 and 3 take
    // 8 bytes with no padding, and the parts start at data, data + 5 and data + 5.
    const uint64_t total = uint64_t(l1) + l2 + l3;
    const uint8_t* data = rd.TakePadded(total);
    if (!data) return;
    // A part whose length is below 1 is passed as null.
    const int32_t n1 = int32_t(l1), n2 = int32_t(l2), n3 = int32_t(l3);
    // A length of 0, or one that is negative once cast to int32, passes null for that part; the
    // format decides which parts the decoder uses.
    VectorFill_CreateBitmapTexture(b, format, width, height, n1, n2, n3, n1 >= 1 ? data : nullptr,
                                   n2 >= 1 ? data + l1 : nullptr, n3 >= 1 ? data + l1 + l2 : nullptr, tables,
                                   int32_t(tablesLength));
}

SWF_DictionaryItem* ReadItem(BlockReader& rd, uint32_t version, SWF_DictionaryItem* const* dictionary,
                             int32_t itemsRead, const uint8_t* tables, uint32_t tablesLength)
{
    // Every item has its kind and id read. A kind that is neither bitmap nor shape becomes a bare
    // record holding just those two, so the dictionary keeps one entry per stored item.
    const int32_t kind = rd.I32(), id = rd.I32();
    if (kind == SWF_ITEM_BITMAP) {
        auto* b = NewRecord<SWF_BitmapItem>();
        b->kind = kind, b->id = id;
        ReadBitmap(rd, b, tables, tablesLength);
        return b;
    }
    if (kind == SWF_ITEM_SHAPE) {
        auto* s = NewRecord<SWF_ShapeItem>();
        s->kind = kind, s->id = id;
        // A shape that fails to read fails the whole reader, which ends the dictionary loop. The
        // partly built shape is still returned, so it is freed along with the dictionary.
        if (!ReadShape(rd, version, s, dictionary, itemsRead)) rd.ok = false;
        return s;
    }
    auto* item = NewRecord<SWF_DictionaryItem>();
    item->kind = kind, item->id = id;
    return item;
}

// Placement in the data (100 bytes): present, dictionary index, depth, clip
// depth, multiply R, G, B, A, add R, G, B, A, 4 float bounds, matrix, 3 words
// not read.
void ReadPlacement(BlockReader& rd, SWF_Placement& p)
{
    p.present = rd.I32();
    p.dictionaryIndex = rd.I32();
    p.depth = rd.I32();
    p.clipDepth = rd.I32();
    for (int i = 0; i < 4; ++i) p.multiply[i] = rd.I32();
    for (int i = 0; i < 4; ++i) p.add[i] = rd.I32();
    // edgeAdd copies the additive colour but forces its first channel to 0.
    p.edgeAdd[0] = 0;
    p.edgeAdd[1] = p.add[1];
    p.edgeAdd[2] = p.add[2];
    p.edgeAdd[3] = p.add[3];
    // Bounds are scaled by 0.05, so a stored 200.0 becomes 10.0; the timeline and frame bounds use
    // the same factor.
    p.minX = rd.F32() * 0.05f;
    p.maxX = rd.F32() * 0.05f;
    p.minY = rd.F32() * 0.05f;
    p.maxY = rd.F32() * 0.05f;
    ReadMatrix(rd, p.matrix);
    // Twelve integers, four bounds, six matrix floats and these three words make 25 words, the 100
    // bytes the frame reader reserves per placement.
    rd.Skip(12);
}

// The distance from the origin to a corner, single precision, truncated.
int32_t CornerDistance(int32_t x, int32_t y, int32_t ox, int32_t oy)
{
    // For example, corner (3, 4) with origin (0, 0) gives 5, and a distance of 7.07 truncates to
    // 7.
    const float dx = float(x - ox), dy = float(y - oy);
    return Real_TruncInt32(double(sqrtf(dx * dx + dy * dy)));
}

}  // namespace

// --- Gradient and bitmap textures ----------------------------------------------------------------------

uint32_t VectorFill_GradientColour(const SWF_GradientFill* fill, int32_t ratio)
{
    // A fill without stops gives the colour 0.
    if (!fill || fill->stopCount <= 0 || !fill->stops) return 0;
    if (ratio < 0) ratio = 0;
    if (ratio > 255) ratio = 255;
    const SWF_GradientStop* s = fill->stops;
    // Below the first stop the first colour holds. Otherwise the loop finds the first stop whose
    // ratio is at or above the given ratio and blends that stop with the one before it.
    if (ratio < s[0].ratio) return s[0].colour;
    for (int32_t i = 1; i < fill->stopCount; ++i) {
        if (s[i].ratio < ratio) continue;
        const int32_t r0 = s[i - 1].ratio, r1 = s[i].ratio;
        // t is the blend weight in 1/256 steps. Stops at 0 and 255 with ratio 128 give t = 32768 /
        // 255 = 128. Equal stop ratios give t = 0, the earlier colour, and a ratio equal to r1
        // gives 256, the later colour.
        const uint32_t t = r1 == r0 ? 0u : uint32_t((ratio - r0) * 256 / (r1 - r0));
        const uint32_t c0 = s[i - 1].colour, c1 = s[i].colour;
        uint32_t out = 0;
        for (int byte = 0; byte < 4; ++byte) {
            const uint32_t a = c0 >> (8 * byte) & 0xFF, b = c1 >> (8 * byte) & 0xFF;
            // Byte 1 sums both weighted values (with the low 8 bits of b*t cleared) before a
            // single shift; the other bytes shift each term first, so the two methods can differ
            // by one. With a = 255, b = 0 and t = 128, both give 127.
            const uint32_t v = byte == 1 ? ((b * t & ~0xFFu) + a * (256 - t)) >> 8 : (b * t >> 8) + (a * (256 - t) >> 8);
            out |= (v & 0xFF) << (8 * byte);
        }
        return out;
    }
    return s[fill->stopCount - 1].colour;
}

void VectorFill_CreateGradientTexture(SWF_GradientFill* fill)
{
    if (!fill) return;
    int w, h;
    // Kind 0 is a 256-by-1 strip with one texel per ratio, and kind 1 is a 64-by-64 radial image.
    // Any other kind gets no texture, and textureId stays -1.
    if (fill->gradientKind == 0)
        w = 256, h = 1;
    else if (fill->gradientKind == 1)
        w = 64, h = 64;
    else
        return;
    auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(size_t(w) * size_t(h) * 4, false));
    if (fill->gradientKind == 0) {
        for (int i = 0; i < 256; ++i) pixels[i] = VectorFill_GradientColour(fill, i);
    } else {
        // The ratio grows with distance from texel (31, 31), and distance 31 maps to 255. So (0,
        // 31) gets 255, and the corners, which are farther away, are clamped to 255 by the colour
        // lookup.
        const float scale = 255.0f / 31.0f;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float dx = float(x - 31), dy = float(y - 31);
                pixels[y * 64 + x] = VectorFill_GradientColour(fill, int32_t(scale * sqrtf(dx * dx + dy * dy)));
            }
        }
    }
    fill->textureId = GR_Texture_CreateFromPixels(w, h, pixels, w * h * 4);
    // The GL handle is looked up only when the id names an existing texture; otherwise texture is
    // null.
    fill->texture = GR_Texture_Exists(fill->textureId) ? GR_Texture_GetGLTexture(fill->textureId) : nullptr;
    MEM_FREE(pixels);
}

namespace {

// The pixels of a bitmap image as a new memory-manager block; null when it
// does not decode.  PNG pixels are copied out of the decoder's state.
uint8_t* DecodeBitmap(uint32_t format, int32_t width, int32_t height, int32_t l1, int32_t l2, int32_t l3,
                      const uint8_t* d1, const uint8_t* d2, const uint8_t* d3, const uint8_t* tables,
                      int32_t tablesLength, int* w, int* h)
{
    switch (format) {
    case 0:
        if (tables && tablesLength > 0 && d1 && l1 > 0) {
            // The tables and the image are one JPEG stream; the end marker of
            // the tables and the start marker of the image go between them.
            size_t tl = size_t(tablesLength), dl = size_t(l1);
            const uint8_t* image = d1;
            // For example, tables ending FF D9 and an image starting FF D8 each lose those two
            // bytes, so the joined buffer is tl + dl - 4 bytes long. Without both markers, the two
            // parts are joined unchanged.
            if (tl >= 2 && tables[tl - 2] == 0xFF && tables[tl - 1] == 0xD9 && dl >= 2 && image[0] == 0xFF &&
                image[1] == 0xD8)
                tl -= 2, image += 2, dl -= 2;
            auto* joined = static_cast<uint8_t*>(MEM_ALLOC(tl + dl, false));
            memcpy(joined, tables, tl);
            memcpy(joined + tl, image, dl);
            uint8_t* pixels = DecodeJPEG(joined, tl + dl, w, h);
            MEM_FREE(joined);
            return pixels;
        }
        // Without shared tables, the first part is decoded on its own, as in format 1.
        return d1 ? DecodeJPEG(d1, size_t(l1), w, h) : nullptr;
    case 1: return d1 ? DecodeJPEG(d1, size_t(l1), w, h) : nullptr;
    case 2: {
        uint8_t* pixels = d1 ? DecodeJPEG(d1, size_t(l1), w, h) : nullptr;
        if (!pixels || !d2) return pixels;
        CStream block;
        // The compressed alpha is handed to ZDecompressStream as a stream holding a length word
        // followed by the bytes, rewound to its start.
        block.WriteInteger(l2);
        block.WriteBuffer(d2, l2);
        block.Seek(0, 0);
        CStream* alpha = ZDecompressStream(&block);
        if (alpha) {
            // No more alpha bytes than were inflated.
            const int64_t n = std::min<int64_t>(int64_t(*w) * *h, alpha->GetSize());
            const uint8_t* a = alpha->GetMemory();
            // Each alpha byte overwrites byte 3 of the matching 4-byte pixel. When inflating
            // fails, the pixels keep the alpha the JPEG decoder gave them.
            for (int64_t i = 0; i < n; ++i) pixels[4 * i + 3] = a[i];
            CStream_Delete(alpha);
        }
        return pixels;
    }
    case 3: {
        // The decoder returns its own buffer, and DecodePNG_Free below runs whether or not
        // decoding worked, so the copy has to be taken before it.
        uint8_t* decoded = d1 ? DecodePNG(d1, size_t(l1), w, h, false) : nullptr;
        uint8_t* pixels = nullptr;
        if (decoded) {
            const size_t bytes = size_t(*w) * size_t(*h) * 4;
            pixels = static_cast<uint8_t*>(MEM_ALLOC(bytes, false));
            memcpy(pixels, decoded, bytes);
        }
        DecodePNG_Free();
        return pixels;
    }
    case 4: return d1 ? DecodeGIF(d1, size_t(l1), w, h) : nullptr;
    case 5:
    case 8: {
        // One index byte per pixel, rows padded to 4; the palette as words.
        if (!Image_SizeAccepted(width, height) || !d1) return nullptr;
        // For example, width 5 gives rows of 8 bytes, so a 5-by-3 image needs at least 24 bytes of
        // indexes.
        const int64_t row = (int64_t(width) + 3) / 4 * 4;
        if (row * height > l1) return nullptr;
        // The palette has one colour per whole word of the third part; without a third part, every
        // pixel is 0.
        const int32_t colours = d3 ? l3 / 4 : 0;
        auto* pixels = static_cast<uint32_t*>(MEM_ALLOC(size_t(width) * size_t(height) * 4, false));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t index = d1[y * row + x];
                uint32_t word = 0;  // an index past the palette is transparent black
                if (index < colours) memcpy(&word, d3 + 4 * index, 4);
                pixels[int64_t(y) * width + x] = word;
            }
        }
        *w = width, *h = height;
        return reinterpret_cast<uint8_t*>(pixels);
    }
    case 6:
    case 7:
    case 9: {
        // These formats are taken as 4 bytes per pixel and copied unchanged. The first part must
        // hold width * height * 4 bytes, and the stated size must pass Image_SizeAccepted.
        if (!Image_SizeAccepted(width, height) || !d1 || int64_t(width) * height * 4 > l1) return nullptr;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        auto* pixels = static_cast<uint8_t*>(MEM_ALLOC(bytes, false));
        memcpy(pixels, d1, bytes);
        *w = width, *h = height;
        return pixels;
    }
    default: return nullptr;
    }
}

}  // namespace

void VectorFill_CreateBitmapTexture(SWF_BitmapItem* item, uint32_t format, int32_t width, int32_t height,
                                    int32_t length1, int32_t length2, int32_t length3, const uint8_t* data1,
                                    const uint8_t* data2, const uint8_t* data3, const uint8_t* tables,
                                    int32_t tablesLength)
{
    // Formats above 9 make no texture; the item keeps the -1 that ReadBitmap set.
    if (!item || format > 9) return;
    int w = 0, h = 0;
    uint8_t* pixels = DecodeBitmap(format, width, height, length1, length2, length3, data1, data2, data3, tables,
                                   tablesLength, &w, &h);
    if (!pixels) return;
    // For formats 0 to 4, width and height come from the decoder, not the header.
    item->textureId = GR_Texture_CreateFromPixels(w, h, pixels, w * h * 4);
    item->texture = GR_Texture_Exists(item->textureId) ? GR_Texture_GetGLTexture(item->textureId) : nullptr;
    item->width = w;
    item->height = h;
    MEM_FREE(pixels);
}

// --- The sprite -----------------------------------------------------------------------------------------

bool CSprite::ReadVectorData(const uint8_t* block, size_t length, int32_t xorigin, int32_t yorigin)
{
    if (!block) return false;
    // Earlier vector data of this sprite is released first, so reading twice does not leak, and a
    // failed read leaves the sprite with none.
    FreeVectorData();
    BlockReader rd{block, length};

    // Header and the shared JPEG tables.
    uint32_t tablesLength = rd.U32(), version = 4;
    // The top bit of the first word marks a header that carries a version word. For example,
    // 0x80000010 means 16 bytes of tables with a version word next; a word without that bit is the
    // tables' length alone, and the version is 4.
    if (tablesLength & 0x80000000u) {
        tablesLength &= 0x7FFFFFFFu;
        version = rd.U32();
    }
    const uint8_t* tables = tablesLength > 0 ? rd.TakePadded(tablesLength) : nullptr;

    // Dictionary.
    const uint32_t items = rd.U32();
    // Each item is at least its kind and id, 8 bytes. A failed count skips the dictionary, and the
    // failed reader then undoes the whole load below.
    if (rd.Count(items, 8)) {
        m_ppDictionary = NewArray<SWF_DictionaryItem*>(items);
        m_dictionaryCount = int32_t(items);
        // Each item is read with the items before it, which is how bitmap fills find their
        // bitmaps.
        for (uint32_t i = 0; i < items && rd.ok; ++i)
            m_ppDictionary[i] = ReadItem(rd, version, m_ppDictionary, int32_t(i), tables, tablesLength);
    }

    // Timeline and frames.
    m_pTimeline = NewRecord<SWF_Timeline>();
    m_pTimeline->word = rd.I32();
    const uint32_t frames = rd.U32();
    m_pTimeline->minX = rd.F32() * 0.05f;
    m_pTimeline->maxX = rd.F32() * 0.05f;
    m_pTimeline->minY = rd.F32() * 0.05f;
    m_pTimeline->maxY = rd.F32() * 0.05f;
    const uint32_t maskCount = rd.U32();
    const int32_t maskWidth = rd.I32(), maskHeight = rd.I32();
    // A frame is at least its placement count and four bounds, 20 bytes.
    if (rd.Count(frames, 20)) {
        m_pTimeline->frames = NewArray<SWF_Frame>(frames);
        for (uint32_t f = 0; f < frames && rd.ok; ++f) {
            SWF_Frame& frame = m_pTimeline->frames[f];
            // frameCount is raised before the frame is read, so FreeTimeline sees the frame even
            // if reading stops inside it.
            m_pTimeline->frameCount = int32_t(f + 1);
            const uint32_t placements = rd.U32();
            frame.minX = rd.F32() * 0.05f;
            frame.maxX = rd.F32() * 0.05f;
            frame.minY = rd.F32() * 0.05f;
            frame.maxY = rd.F32() * 0.05f;
            // A placement count the block cannot hold fails the reader and ends the loop; the load
            // is then undone.
            if (!rd.Count(placements, 100)) break;
            frame.placements = NewArray<SWF_Placement>(placements);
            frame.placementCount = int32_t(placements);
            for (uint32_t p = 0; p < placements; ++p) ReadPlacement(rd, frame.placements[p]);
        }
    }

    // Masks: their lengths and where their bytes are.
    const uint8_t** maskData = nullptr;
    int32_t* maskLengths = nullptr;
    if (rd.Count(maskCount, 4) && maskCount > 0) {
        maskData = NewArray<const uint8_t*>(maskCount);
        maskLengths = NewArray<int32_t>(maskCount);
        for (uint32_t i = 0; i < maskCount && rd.ok; ++i) {
            const uint32_t n = rd.U32();
            // These pointers point into the block. ReadVectorMasks decodes from them before this
            // call returns, so the caller may free the block afterwards.
            maskData[i] = rd.TakePadded(n);
            maskLengths[i] = rd.ok ? int32_t(n) : 0;
        }
    }

    // Any read past the end, any count too large for the block and any out-of-range mesh index
    // lead here, and nothing partial is kept.
    if (!rd.ok) {
        gMainConsole->Output("The vector sprite data is damaged: it ends before what it announces, or names "
                             "entries it does not have\n");
        MEM_FREE(maskData);
        MEM_FREE(maskLengths);
        FreeVectorData();
        return false;
    }

    // File sprites take their size, precision, box, origin and preload setting from this data.
    // Game-data sprites keep their own settings and take the box and origin only when precise.
    const bool fromFile = !m_vectorFromGameData;
    if (maskCount > 0) {
        m_width = maskWidth;
        m_height = maskHeight;
        // This must come before ReadVectorMasks, which builds masks only for precise sprites.
        if (fromFile) m_precise = true;
        ReadVectorMasks(maskData, maskLengths, int32_t(maskCount));
    } else {
        // Without masks, the size is the timeline's right and bottom edge truncated, so 12.9 gives
        // 12.
        m_width = Real_TruncInt32(m_pTimeline->maxX);
        m_height = Real_TruncInt32(m_pTimeline->maxY);
        if (fromFile) m_precise = false;
    }
    MEM_FREE(maskData);
    MEM_FREE(maskLengths);

    if (fromFile || m_precise) {
        if (fromFile) {
            m_bboxMode = 0;
            m_preload = true;
        }
        m_bbox = tagQKRECT{Real_TruncInt32(m_pTimeline->minX), Real_TruncInt32(m_pTimeline->minY),
                           Real_TruncInt32(m_pTimeline->maxX), Real_TruncInt32(m_pTimeline->maxY)};
        m_xorigin = xorigin;
        m_yorigin = yorigin;
    }
    m_numFrames = m_pTimeline->frameCount;
    m_transparent = true;
    // The radius is the distance from the origin to the farthest box corner. For example, box (0,
    // 0, 10, 10) with origin (5, 5) gives 7.
    int32_t radius = 0;
    const int32_t xs[2] = {m_bbox.left, m_bbox.right}, ys[2] = {m_bbox.top, m_bbox.bottom};
    for (int32_t y : ys)
        for (int32_t x : xs) radius = std::max(radius, CornerDistance(x, y, m_xorigin, m_yorigin));
    m_radius = radius;
    return true;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin)
{
    if (!path) return false;
    int size = 0;
    uint8_t* data = Sprite_ReadFile(path, &size);
    if (!data) return false;
    // The flag is cleared before reading, because ReadVectorData uses it to decide which settings
    // to take from the data.
    m_vectorFromGameData = false;
    // A negative size becomes an empty block, which fails at the first read.
    const bool ok = ReadVectorData(data, size_t(size > 0 ? size : 0), xorigin, yorigin);
    // The kind changes only on success; on failure the sprite keeps its former kind.
    if (ok) m_kind = SPRITE_KIND_VECTOR;
    // The file buffer is freed either way; the masks were already decoded from it during the read.
    MEM_FREE(data);
    return ok;
}

void CSprite::ReadVectorMasks(const uint8_t* const* data, const int32_t* lengths, int32_t count)
{
    if (!data || !lengths) return;
    // Existing masks are dropped even when no new ones are built.
    FreeMasks();
    if (count <= 0 || !m_precise) return;
    // Masks are as large as the sprite: a size no image may have makes none.
    if (!Image_SizeAccepted(m_width, m_height)) return;
    // One byte per pixel: a 10-by-4 sprite gives 40 bytes per mask.
    const size_t size = size_t(m_width) * size_t(m_height);
    m_masks.items = static_cast<CMask*>(MEM_ALLOC(size_t(count) * sizeof(CMask), true));
    m_masks.count = count;
    for (int32_t i = 0; i < count; ++i) {
        CMask& mask = m_masks.items[i];
        mask.size = int32_t(size);
        mask.data = static_cast<uint8_t*>(MEM_ALLOC(size, true));
        if (lengths[i] <= 0 || !data[i]) continue;
        size_t at = 0;
        // Each byte is a run: the top bit is the value written, and the low 7 bits are the length
        // minus 1. For example, 0x85 writes six 1s and 0x02 writes three 0s. Runs are cut at the
        // mask's end and further bytes are ignored; a short stream leaves the rest of the mask as
        // allocated.
        for (int32_t b = 0; b < lengths[i] && at < size; ++b) {
            const uint8_t c = data[i][b];
            const size_t run = std::min<size_t>(size_t(c & 0x7F) + 1, size - at);
            memset(mask.data + at, c >> 7, run);
            at += run;
        }
    }
    // Set even when some masks came out empty.
    m_masksBuilt = true;
}

void CSprite::FreeVectorData()
{
    // Frees by the recorded count. Pointers and count are then reset, so a later call frees
    // nothing twice.
    for (int32_t i = 0; i < m_dictionaryCount; ++i) FreeItem(m_ppDictionary[i]);
    MEM_FREE(m_ppDictionary);
    m_ppDictionary = nullptr;
    m_dictionaryCount = 0;
    FreeTimeline(m_pTimeline);
    m_pTimeline = nullptr;
}
