// Small TrueType files for the font tests and fuzz seeds, written without a
// font tool: the tables FreeType needs (head, hhea, maxp, hmtx, loca, glyf,
// cmap, and kern when there are pairs), empty glyphs of one advance each, a
// Unicode character map of format 12 or 13 groups and a format-0 kern
// subtable.  A face of one 12-byte group can map every code there is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace FontFixture {

struct Group {
    uint32_t first, last;  // codes
    uint32_t glyph;        // format 12: the glyph of `first`, then one more per code; format 13: every code's
};

struct KernPair {
    uint16_t left, right;
    int16_t amount;  // font units
};

struct Face {
    int glyphs = 2;          // glyph 0 is the missing glyph
    int unitsPerEm = 1000;
    int advance = 500;       // every glyph's, in font units, unless `advances` names it
    std::vector<int> advances;
    int cmapFormat = 12;     // 12 or 13
    std::vector<Group> groups;
    std::vector<KernPair> kerning;  // none: no kern table
};

namespace Detail {
inline void U16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void U32(std::vector<uint8_t>& b, uint32_t v)
{
    U16(b, v >> 16);
    U16(b, v & 0xFFFF);
}
inline uint32_t Checksum(const std::vector<uint8_t>& t)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
        sum += word;
    }
    return sum;
}
}  // namespace Detail

inline std::vector<uint8_t> Build(const Face& f)
{
    using Detail::U16;
    using Detail::U32;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tables;
    {
        std::vector<uint8_t> cmap;
        U16(cmap, 0);  // version
        U16(cmap, 1);  // one encoding record: Windows, Unicode full repertoire
        U16(cmap, 3);
        U16(cmap, 10);
        U32(cmap, 12);
        U16(cmap, uint32_t(f.cmapFormat));
        U16(cmap, 0);
        U32(cmap, uint32_t(16 + 12 * f.groups.size()));
        U32(cmap, 0);  // language
        U32(cmap, uint32_t(f.groups.size()));
        for (const Group& g : f.groups) {
            U32(cmap, g.first);
            U32(cmap, g.last);
            U32(cmap, g.glyph);
        }
        tables.push_back({"cmap", cmap});
    }
    {
        std::vector<uint8_t> glyf(4, 0);  // the glyphs are empty (equal offsets in loca)
        tables.push_back({"glyf", glyf});
    }
    {
        std::vector<uint8_t> head;
        U32(head, 0x00010000);  // version
        U32(head, 0x00010000);  // revision
        U32(head, 0);           // checksum adjustment
        U32(head, 0x5F0F3CF5);  // magic
        U16(head, 0);           // flags
        U16(head, uint32_t(f.unitsPerEm));
        for (int i = 0; i < 4; ++i) U32(head, 0);  // created, modified
        U16(head, 0);                              // bounding box
        U16(head, uint32_t(int32_t(-200)) & 0xFFFF);
        U16(head, uint32_t(f.advance));
        U16(head, 800);
        U16(head, 0);  // style
        U16(head, 8);  // smallest readable size
        U16(head, 2);  // direction hint
        U16(head, 0);  // short loca offsets
        U16(head, 0);  // glyph data format
        tables.push_back({"head", head});
    }
    {
        std::vector<uint8_t> hhea;
        U32(hhea, 0x00010000);
        U16(hhea, 800);                               // ascender
        U16(hhea, uint32_t(int32_t(-200)) & 0xFFFF);  // descender
        U16(hhea, 0);                                 // line gap
        U16(hhea, uint32_t(f.advance));               // widest advance
        U16(hhea, 0);
        U16(hhea, 0);
        U16(hhea, uint32_t(f.advance));
        U16(hhea, 1);  // caret slope
        U16(hhea, 0);
        U16(hhea, 0);
        for (int i = 0; i < 4; ++i) U16(hhea, 0);
        U16(hhea, 0);  // metric data format
        U16(hhea, uint32_t(f.glyphs));
        tables.push_back({"hhea", hhea});
    }
    {
        std::vector<uint8_t> hmtx;
        for (int i = 0; i < f.glyphs; ++i) {
            U16(hmtx, uint32_t(size_t(i) < f.advances.size() ? f.advances[size_t(i)] : f.advance));
            U16(hmtx, 0);
        }
        tables.push_back({"hmtx", hmtx});
    }
    if (!f.kerning.empty()) {
        std::vector<KernPair> sorted = f.kerning;
        std::sort(sorted.begin(), sorted.end(), [](const KernPair& a, const KernPair& b) {
            return (uint32_t(a.left) << 16 | a.right) < (uint32_t(b.left) << 16 | b.right);
        });
        std::vector<uint8_t> kern;
        U16(kern, 0);  // version
        U16(kern, 1);  // one subtable
        U16(kern, 0);  // its version
        U16(kern, uint32_t(14 + 6 * sorted.size()));
        U16(kern, 0x0001);  // horizontal, format 0
        U16(kern, uint32_t(sorted.size()));
        uint32_t power = 1, log = 0;
        while (power * 2 <= sorted.size()) power *= 2, ++log;
        U16(kern, power * 6);
        U16(kern, log);
        U16(kern, uint32_t(sorted.size()) * 6 - power * 6);
        for (const KernPair& p : sorted) {
            U16(kern, p.left);
            U16(kern, p.right);
            U16(kern, uint32_t(int32_t(p.amount)) & 0xFFFF);
        }
        tables.push_back({"kern", kern});
    }
    {
        std::vector<uint8_t> loca;
        for (int i = 0; i <= f.glyphs; ++i) U16(loca, 0);
        tables.push_back({"loca", loca});
    }
    {
        std::vector<uint8_t> maxp;
        U32(maxp, 0x00010000);
        U16(maxp, uint32_t(f.glyphs));
        U16(maxp, 0);  // points, contours, composite points and contours
        U16(maxp, 0);
        U16(maxp, 0);
        U16(maxp, 0);
        U16(maxp, 2);  // zones
        for (int i = 0; i < 8; ++i) U16(maxp, 0);
        tables.push_back({"maxp", maxp});
    }
    std::sort(tables.begin(), tables.end());

    std::vector<uint8_t> file;
    const uint32_t count = uint32_t(tables.size());
    uint32_t power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    U32(file, 0x00010000);
    U16(file, count);
    U16(file, power * 16);
    U16(file, log);
    U16(file, count * 16 - power * 16);
    uint32_t offset = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        file.insert(file.end(), tag.begin(), tag.end());
        U32(file, Detail::Checksum(data));
        U32(file, offset);
        U32(file, uint32_t(data.size()));
        offset += (uint32_t(data.size()) + 3) & ~3u;
    }
    for (const auto& [tag, data] : tables) {
        file.insert(file.end(), data.begin(), data.end());
        while (file.size() % 4) file.push_back(0);
    }
    return file;
}

// One group maps every code there is, U+0000 to U+10FFFF, to glyph 1; with
// `kerns`, glyph 1 kerns with itself (-100 units): 348 bytes, and 308 without.
inline std::vector<uint8_t> EveryCodeOneGlyph(bool kerns)
{
    Face f;
    f.cmapFormat = 13;
    f.groups = {{0, 0x10FFFF, 1}};
    if (kerns) f.kerning = {{1, 1, -100}};
    return Build(f);
}

}  // namespace FontFixture
