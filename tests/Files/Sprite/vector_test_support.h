// Vector sprite data blocks for tests: a model of the dictionary and the
// timeline, written out in the block layout the reader takes (the same bytes
// a ".qks" file or the data of a kind-1 SPRT record hold).  Coordinates are
// in 1/20 pixel, as in the data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace VectorTest {

using Bytes = std::vector<uint8_t>;

// Six coefficients that the matrix writer emits in the order a, c, tx, b, d, ty; the defaults give
// the identity with no translation.
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct Fill {
    // Only the fields for the chosen type are written, so a solid fill takes two words (type,
    // colour) and every other field is ignored.
    int32_t type = 1;         // 1 solid, 2 gradient, 3 bitmap, others: the type word alone
    uint32_t colour = 0;      // solid: 0xAABBGGRR
    int32_t gradientKind = 0; // gradient: 0 linear, 1 radial
    std::vector<std::pair<int32_t, uint32_t>> stops;
    int32_t mode = 0;         // bitmap
    int32_t bitmapId = 0;
    Matrix matrix;
};

// Write emits each array's element count divided by its tuple size, so 8 floats in vertices gives
// a count of 4; an array whose length is not a whole number of tuples still has all its values
// written while the count rounds down.
struct Mesh {
    int32_t fillIndex = 0, lineIndex = -1;
    std::vector<float> vertices;         // x, y pairs
    std::vector<uint32_t> indexPairs;    // pairs
    std::vector<uint32_t> fillTriangles; // triples
    std::vector<float> lineVertices;
    std::vector<uint32_t> lineTriangles;
    std::vector<uint32_t> fillEdges;
    std::vector<float> fillEdgeVectors;
    std::vector<uint32_t> lineEdges;
    std::vector<float> lineEdgeVectors;
};

struct Group {
    std::vector<Fill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<Mesh> meshes;
};

struct Item {
    // Kinds other than 1 and 2 write only the kind and id words, so their shape and bitmap fields
    // are dropped.
    int32_t kind = 1;  // 1 shape, 2 bitmap, others: kind and id alone
    int32_t id = 0;
    // Shapes.
    int32_t bounds[4] = {0, 0, 0, 0};
    std::vector<Group> groups;
    // Bitmaps.
    uint32_t format = 6;
    int32_t width = 0, height = 0;
    Bytes data1, data2, data3;
};

struct Placement {
    int32_t present = 1, dictionaryIndex = 0, depth = 1, clipDepth = 0;
    // Copied into the output word for word, four values each, after the four header words of the
    // placement.
    int32_t multiply[4] = {256, 256, 256, 256};
    int32_t add[4] = {0, 0, 0, 0};
    float bounds[4] = {0, 0, 0, 0};  // min x, max x, min y, max y
    Matrix matrix;
};

struct Frame {
    float bounds[4] = {0, 0, 0, 0};
    std::vector<Placement> placements;
};

// Write turns this model into one little-endian byte stream: the header with the JPEG tables, the
// dictionary items, the timeline header, the frames and then the masks.
struct Block {
    uint32_t version = 6;  // 4: the header has no version word
    Bytes jpegTables;
    std::vector<Item> items;
    int32_t timelineWord = 0;
    float bounds[4] = {0, 0, 0, 0};  // min x, max x, min y, max y (1/20 pixel)
    uint32_t width = 0, height = 0;  // of the masks
    std::vector<Frame> frames;
    std::vector<Bytes> masks;        // run-length bytes

    Bytes Write() const
    {
        Bytes out;
        // Emits the least significant byte first, so 0x01020304 becomes 04 03 02 01.
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        // memcpy takes the float's bit pattern without a type-punned pointer; it is then stored
        // like any other word.
        auto f32 = [&](float f) {
            uint32_t bits;
            memcpy(&bits, &f, 4);
            u32(bits);
        };
        auto raw = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
        // Zero-fills up to the next multiple of 4, for example from 6 bytes to 8; it adds nothing
        // when the size is already aligned.
        auto pad = [&]() {
            while (out.size() % 4) out.push_back(0);
        };
        auto matrix = [&](const Matrix& m) {
            for (float f : {m.a, m.c, m.tx, m.b, m.d, m.ty}) f32(f);
            // Three zero words follow the six coefficients, so every matrix takes 9 words (36
            // bytes).
            u32(0), u32(0), u32(0);
        };
        // Version 4 stores only the table length. Later versions set the top bit to mark that a
        // version word follows, so 10 bytes of tables at version 6 give 0x8000000A and then 6.
        if (version == 4) {
            u32(uint32_t(jpegTables.size()));
        } else {
            u32(0x80000000u | uint32_t(jpegTables.size()));
            u32(version);
        }
        raw(jpegTables);
        // The tables can be any length, so padding puts the item count on a 4-byte boundary.
        pad();
        u32(uint32_t(items.size()));
        for (const Item& item : items) {
            u32(uint32_t(item.kind));
            u32(uint32_t(item.id));
            if (item.kind == 1) {
                for (int32_t b : item.bounds) u32(uint32_t(b));
                u32(uint32_t(item.groups.size()));
                for (const Group& g : item.groups) {
                    u32(uint32_t(g.fills.size()));
                    u32(uint32_t(g.lineColours.size()));
                    u32(uint32_t(g.meshes.size()));
                    for (const Fill& f : g.fills) {
                        u32(uint32_t(f.type));
                        if (f.type == 1) {
                            u32(f.colour);
                        } else if (f.type == 2) {
                            u32(uint32_t(f.gradientKind));
                            matrix(f.matrix);
                            u32(uint32_t(f.stops.size()));
                            for (auto& s : f.stops) u32(uint32_t(s.first)), u32(s.second);
                        } else if (f.type == 3) {
                            u32(uint32_t(f.mode));
                            u32(uint32_t(f.bitmapId));
                            matrix(f.matrix);
                        }
                    }
                    for (uint32_t c : g.lineColours) u32(c);
                    for (const Mesh& m : g.meshes) {
                        // Each mesh starts with a zero word before its indices and counts.
                        u32(0);
                        u32(uint32_t(m.fillIndex));
                        u32(uint32_t(m.lineIndex));
                        u32(uint32_t(m.vertices.size() / 2));
                        u32(uint32_t(m.indexPairs.size() / 2));
                        u32(uint32_t(m.fillTriangles.size() / 3));
                        u32(uint32_t(m.lineVertices.size() / 2));
                        u32(uint32_t(m.lineTriangles.size() / 3));
                        // The edge counts, and the edge data further down, are gated on the same
                        // version tests, so a version 4 block carries neither and a version 5
                        // block has no line edges.
                        if (version >= 5) u32(uint32_t(m.fillEdges.size() / 2)), u32(uint32_t(m.fillEdgeVectors.size() / 2));
                        if (version >= 6) u32(uint32_t(m.lineEdges.size() / 2)), u32(uint32_t(m.lineEdgeVectors.size() / 2));
                        for (float f : m.vertices) f32(f);
                        for (uint32_t i : m.indexPairs) u32(i);
                        for (uint32_t i : m.fillTriangles) u32(i);
                        for (float f : m.lineVertices) f32(f);
                        for (uint32_t i : m.lineTriangles) u32(i);
                        if (version >= 5) {
                            for (uint32_t i : m.fillEdges) u32(i);
                            for (float f : m.fillEdgeVectors) f32(f);
                        }
                        if (version >= 6) {
                            for (uint32_t i : m.lineEdges) u32(i);
                            for (float f : m.lineEdgeVectors) f32(f);
                        }
                    }
                }
            } else if (item.kind == 2) {
                // The three data blocks follow one another without padding between them, and only
                // the end of the whole bitmap is aligned.
                u32(item.format);
                u32(uint32_t(item.width));
                u32(uint32_t(item.height));
                u32(uint32_t(item.data1.size()));
                u32(uint32_t(item.data2.size()));
                u32(uint32_t(item.data3.size()));
                raw(item.data1);
                raw(item.data2);
                raw(item.data3);
                pad();
            }
        }
        // The timeline header holds the word, the frame count, four bound floats, the mask count
        // and the mask size. It is written before any frame.
        u32(uint32_t(timelineWord));
        u32(uint32_t(frames.size()));
        for (float f : bounds) f32(f);
        u32(uint32_t(masks.size()));
        u32(width);
        u32(height);
        for (const Frame& fr : frames) {
            u32(uint32_t(fr.placements.size()));
            for (float f : fr.bounds) f32(f);
            // Each placement takes 16 words of integers, 4 floats and a 9-word matrix: 29 words,
            // or 116 bytes.
            for (const Placement& p : fr.placements) {
                for (int32_t v : {p.present, p.dictionaryIndex, p.depth, p.clipDepth}) u32(uint32_t(v));
                for (int32_t v : p.multiply) u32(uint32_t(v));
                for (int32_t v : p.add) u32(uint32_t(v));
                for (float f : p.bounds) f32(f);
                matrix(p.matrix);
            }
        }
        // Each mask is prefixed by its byte length and padded to 4 bytes, so the next length word
        // stays aligned.
        for (const Bytes& m : masks) {
            u32(uint32_t(m.size()));
            raw(m);
            pad();
        }
        return out;
    }
};

// A shape of one solid-filled rectangle (pixels) made of two triangles, with
// its four outline edges and outward edge vectors (for the fringe).
inline Item SolidRectangle(int32_t id, float x, float y, float w, float h, uint32_t colour)
{
    Item item;
    item.kind = 1;
    item.id = id;
    Group g;
    Fill f;
    f.type = 1;
    f.colour = colour;
    g.fills.push_back(f);
    Mesh m;
    // Scales pixels to the data's 1/20 units, so x = 1 and w = 2 give l = 20 and r = 60.
    const float l = x * 20, t = y * 20, r = (x + w) * 20, b = (y + h) * 20;
    m.vertices = {l, t, r, t, r, b, l, b};
    // Triangles 0-1-2 and 2-3-0 split the quad along the diagonal from (r, b) to (l, t) and
    // together cover it.
    m.fillTriangles = {0, 1, 2, 2, 3, 0};
    m.fillEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    // One pair per corner, pointing away from the rectangle on both axes, for example (-1, -1) at
    // (l, t) and (1, 1) at (r, b).
    m.fillEdgeVectors = {-1, -1, 1, -1, 1, 1, -1, 1};
    g.meshes.push_back(m);
    item.groups.push_back(g);
    return item;
}

// A placement of dictionary entry `index` at a depth.
inline Placement Place(int32_t index, int32_t depth, int32_t clipDepth = 0)
{
    // The other fields keep their defaults: present is 1, the matrix is the identity, the bounds
    // are zero, multiply is 256 and add is 0.
    Placement p;
    p.dictionaryIndex = index;
    p.depth = depth;
    p.clipDepth = clipDepth;
    return p;
}

// 0xAABBGGRR of four bytes.
constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

}  // namespace VectorTest
