// Small TrueType files for the font tests and fuzz seeds, written without a
// font tool: the tables FreeType needs (head, hhea, maxp, hmtx, loca, glyf,
// cmap, and kern when there are pairs), glyphs of one advance each (empty,
// or outlines of straight contours, or composites of other glyphs), a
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

// One reference of a composite glyph: the glyph it draws, moved by (dx, dy)
// font units.
struct Component {
    uint16_t glyph;
    int16_t dx = 0, dy = 0;
};

// A glyph's outline: contours of on-curve points (straight edges), or the
// components of a composite; neither is an empty glyph.
struct Outline {
    std::vector<std::vector<std::pair<int16_t, int16_t>>> contours;
    std::vector<Component> components;
};

// A rectangle from (x0, y0) to (x1, y1) in font units, drawn clockwise (ink
// inside for TrueType's fill rule).
inline Outline Box(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    Outline o;
    o.contours.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    return o;
}

// A composite of `count` references to one glyph.
inline Outline Refs(uint16_t glyph, int count)
{
    Outline o;
    o.components.assign(size_t(count), Component{glyph, 0, 0});
    return o;
}

struct Face {
    int glyphs = 2;          // glyph 0 is the missing glyph
    int unitsPerEm = 1000;
    int ascender = 800;      // font units; the descender is below 0
    int descender = -200;
    int advance = 500;       // every glyph's, in font units, unless `advances` names it
    std::vector<int> advances;
    std::vector<Outline> outlines;  // by glyph index; glyphs past its end are empty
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
    // Glyph data, 4-byte aligned, and where each glyph starts (an empty
    // glyph has no bytes).
    std::vector<uint8_t> glyf;
    std::vector<uint32_t> starts;
    for (int i = 0; i < f.glyphs; ++i) {
        starts.push_back(uint32_t(glyf.size()));
        if (size_t(i) >= f.outlines.size()) continue;
        const Outline& o = f.outlines[size_t(i)];
        if (o.contours.empty() && o.components.empty()) continue;
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        bool first = true;
        for (const auto& contour : o.contours)
            for (const auto& [x, y] : contour) {
                xMin = first ? x : std::min(xMin, int(x)), xMax = first ? x : std::max(xMax, int(x));
                yMin = first ? y : std::min(yMin, int(y)), yMax = first ? y : std::max(yMax, int(y));
                first = false;
            }
        const bool composite = o.contours.empty();
        U16(glyf, composite ? 0xFFFF : uint32_t(o.contours.size()));
        for (int v : {xMin, yMin, xMax, yMax}) U16(glyf, uint32_t(v) & 0xFFFF);
        if (composite) {
            for (size_t c = 0; c < o.components.size(); ++c) {
                // Word arguments that are x and y offsets; more components follow.
                U16(glyf, 0x0003 | (c + 1 < o.components.size() ? 0x0020 : 0));
                U16(glyf, o.components[c].glyph);
                U16(glyf, uint32_t(o.components[c].dx) & 0xFFFF);
                U16(glyf, uint32_t(o.components[c].dy) & 0xFFFF);
            }
        } else {
            uint32_t end = 0;
            for (const auto& contour : o.contours) U16(glyf, (end += uint32_t(contour.size())) - 1);
            U16(glyf, 0);  // no instructions
            for (uint32_t p = 0; p < end; ++p) glyf.push_back(0x01);  // on the curve, word deltas
            int last = 0;
            for (const auto& contour : o.contours)
                for (const auto& point : contour) U16(glyf, uint32_t(point.first - last) & 0xFFFF), last = point.first;
            last = 0;
            for (const auto& contour : o.contours)
                for (const auto& point : contour)
                    U16(glyf, uint32_t(point.second - last) & 0xFFFF), last = point.second;
        }
        while (glyf.size() % 4) glyf.push_back(0);
    }
    starts.push_back(uint32_t(glyf.size()));
    // Short loca offsets (halved) while they fit in 16 bits.
    const bool longOffsets = glyf.size() > 2 * 0xFFFFu;
    if (glyf.empty()) glyf.assign(4, 0);
    tables.push_back({"glyf", glyf});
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
        U16(head, longOffsets ? 1 : 0);  // loca offsets: 1 long, 0 short
        U16(head, 0);  // glyph data format
        tables.push_back({"head", head});
    }
    {
        std::vector<uint8_t> hhea;
        U32(hhea, 0x00010000);
        U16(hhea, uint32_t(f.ascender) & 0xFFFF);
        U16(hhea, uint32_t(f.descender) & 0xFFFF);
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
        for (uint32_t start : starts) longOffsets ? U32(loca, start) : U16(loca, start / 2);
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

// Composite glyphs nested `levels` deep: glyph 1 refers `wide` times to
// glyph 2, which refers `wide` times to glyph 3, and so on; the last glyph
// is empty, or with `boxLeaf` a 4-point square.  'A' onwards map glyph 1
// onwards.  Expanded, glyph 1 is wide + wide^2 + ... + wide^levels
// components: 30 wide and 5 deep is 25 million in 1.6 KB.
inline Face CompositeTree(int wide, int levels, bool boxLeaf = false)
{
    Face f;
    f.glyphs = levels + 2;
    f.outlines.resize(size_t(f.glyphs));
    for (int i = 1; i <= levels; ++i) f.outlines[size_t(i)] = Refs(uint16_t(i + 1), wide);
    if (boxLeaf) f.outlines[size_t(levels + 1)] = Box(100, 0, 400, 500);
    f.groups = {{'A', uint32_t('A' + levels), 1}};
    return f;
}

}  // namespace FontFixture
