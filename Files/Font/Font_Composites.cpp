#include "Files/Font/Font_Composites.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "Files/Code/Console.h"

namespace {

// Component record flags.
constexpr uint16_t kWordArguments = 0x0001;
constexpr uint16_t kOneScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kTwoScales = 0x0040;
constexpr uint16_t kTwoByTwo = 0x0080;

constexpr uint32_t kNone = 0xFFFFFFFFu;

inline uint64_t Add(uint64_t a, uint64_t b) { return std::min(a + b, FONT_COST_SATURATED); }
inline uint64_t Mul(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0) return 0;
    return a > FONT_COST_SATURATED / b ? FONT_COST_SATURATED : std::min(a * b, FONT_COST_SATURATED);
}

inline uint32_t U16(const std::vector<uint8_t>& t, size_t at) { return uint32_t(t[at] << 8 | t[at + 1]); }
inline uint32_t U32(const std::vector<uint8_t>& t, size_t at) { return U16(t, at) << 16 | U16(t, at + 2); }

// One more component of `child`'s cost under the glyph being summed.
void AddComponent(FontGlyphCost* sum, const FontGlyphCost& child)
{
    sum->points = Add(sum->points, child.points);
    sum->components = Add(sum->components, Add(child.components, 1));
    sum->depth = std::max(sum->depth, child.depth);
}

// A table as FreeType's lookup finds it; `want` bytes from its start when
// more than its length (FreeType itself reads 'loca' entries past a table
// shorter than the glyph count, where the file has room).
bool LoadTable(FT_Face face, FT_ULong tag, FT_ULong want, std::vector<uint8_t>* out)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return false;
    if (want > length) {
        FT_ULong longer = want;
        out->resize(longer);
        if (FT_Load_Sfnt_Table(face, tag, 0, out->data(), &longer) == 0) return true;
    }
    out->resize(length);
    return length == 0 || FT_Load_Sfnt_Table(face, tag, 0, out->data(), &length) == 0;
}

}  // namespace

uint64_t FontGlyphCost::Work() const
{
    return Add(Mul(points, FONT_POINT_UNITS), Mul(components, Add(FONT_COMPONENT_UNITS, depth)));
}

uint64_t Font_FaceWorkBound(uint64_t fileBytes)
{
    return Add(FONT_FACE_WORK_BASE, Mul(fileBytes, FONT_FACE_WORK_PER_BYTE));
}

bool Font_CompositesWithinBounds(FT_Face face, const std::vector<uint32_t>& glyphs, uint64_t fileBytes,
                                 const char* name)
{
    const uint64_t bound = Font_FaceWorkBound(fileBytes);
    CFontComposites composites;
    // Every glyph and record the measuring reads is one that loading the
    // glyphs would read too, at FONT_COMPONENT_UNITS or more each, or an
    // empty glyph: measuring stops where loading would pass the bound.
    if (!composites.Read(face, bound / FONT_COMPONENT_UNITS + 2 * uint64_t(glyphs.size()) + 2)) return true;
    // Characters may share a glyph: it is loaded, and counted, once.
    std::vector<bool> counted(composites.GlyphCount(), false);
    uint64_t total = 0;
    for (uint32_t glyph : glyphs) {
        if (glyph < counted.size()) {
            if (counted[glyph]) continue;
            counted[glyph] = true;
        }
        const FontGlyphCost cost = composites.Cost(glyph);
        const uint64_t work = cost.Work();
        if ((work > FONT_MOST_GLYPH_WORK || cost.components > FONT_MOST_GLYPH_COMPONENTS) &&
            !composites.Exhausted()) {
            gMainConsole->Output("FreeType :: Font file %s refused: glyph %u expands to %llu points and %llu "
                                 "components, past the bound of %llu components and %llu work units a glyph\n",
                                 name ? name : "", unsigned(glyph), (unsigned long long)cost.points,
                                 (unsigned long long)cost.components, (unsigned long long)FONT_MOST_GLYPH_COMPONENTS,
                                 (unsigned long long)FONT_MOST_GLYPH_WORK);
            return false;
        }
        total = Add(total, work);
        if (total > bound || composites.Exhausted()) {
            gMainConsole->Output("FreeType :: Font file %s refused: its glyphs expand to more than %llu work "
                                 "units, the bound for %llu bytes\n",
                                 name ? name : "", (unsigned long long)bound, (unsigned long long)fileBytes);
            return false;
        }
    }
    return true;
}

bool CFontComposites::Read(FT_Face face, uint64_t stepLimit)
{
    m_loca.clear();
    m_glyf.clear();
    m_nodes.clear();
    m_glyphCount = m_locations = 0;
    m_steps = 0;
    m_stepLimit = stepLimit;
    m_exhausted = false;
    if (!face || !FT_IS_SFNT(face)) return false;
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    if (!head || !LoadTable(face, TTAG_glyf, 0, &m_glyf)) return false;
    m_longOffsets = head->Index_To_Loc_Format != 0;
    const unsigned shift = m_longOffsets ? 2 : 1;
    const uint64_t glyphs = uint64_t(std::max<FT_Long>(face->num_glyphs, 0));
    if (!LoadTable(face, TTAG_loca, FT_ULong((glyphs + 1) << shift), &m_loca)) m_loca.clear();
    // Glyph indices are 16 bits wide, in the face and in component records.
    m_locations = uint32_t(std::min<uint64_t>(m_loca.size() >> shift, 0x10000));
    m_glyphCount = uint32_t(std::min<uint64_t>(std::max<uint64_t>(glyphs, m_locations), 0x10000));
    m_nodes.assign(m_glyphCount, Node{});
    return true;
}

void CFontComposites::Span(uint32_t index, uint32_t* begin, uint32_t* end) const
{
    *begin = *end = 0;
    if (uint64_t(index) + 1 >= m_locations) return;
    uint64_t first, next;
    if (m_longOffsets) {
        first = U32(m_loca, size_t(index) * 4);
        next = U32(m_loca, size_t(index) * 4 + 4);
    } else {
        first = uint64_t(U16(m_loca, size_t(index) * 2)) * 2;
        next = uint64_t(U16(m_loca, size_t(index) * 2 + 2)) * 2;
    }
    // Equal offsets are an empty glyph.  Otherwise the glyph may be read up
    // to the end of 'glyf' (offsets out of order, or past the table, still
    // leave FreeType some bytes to read): its records are counted as far as
    // they go there, which is never fewer than FreeType reads.
    if (first == next || first >= m_glyf.size()) return;
    *begin = uint32_t(first);
    *end = uint32_t(m_glyf.size());
}

FontGlyphCost CFontComposites::Cost(uint32_t index)
{
    if (index >= m_glyphCount) return {};
    if (!m_exhausted && m_nodes[index].state != kDone) Expand(index);
    if (!m_exhausted && m_nodes[index].cyclic && !m_nodes[index].walked) Walk(index);
    if (m_exhausted) {
        FontGlyphCost all;
        all.points = all.components = all.depth = FONT_COST_SATURATED;
        return all;
    }
    return m_nodes[index].cost;
}

// Depth first over the component references, without recursion (a chain
// may be as deep as the face has glyphs).  Each glyph is expanded once.
void CFontComposites::Expand(uint32_t root)
{
    std::vector<Frame>& stack = m_stack;
    stack.clear();
    auto open = [&](uint32_t glyph) {
        Node& node = m_nodes[glyph];
        node.state = kOpen;
        ++m_steps;
        Frame frame{};
        frame.glyph = glyph;
        frame.pending = frame.firstBack = kNone;
        uint32_t begin, end;
        Span(glyph, &begin, &end);
        frame.at = frame.end = end;
        if (end - begin >= 10) {
            const int contours = int16_t(uint16_t(U16(m_glyf, begin)));
            if (contours > 0) {
                // A simple glyph: its point count follows from the end points
                // of its contours (the largest, should they not ascend).
                uint64_t points = 0;
                const uint64_t readable = std::min<uint64_t>(uint64_t(contours), (end - begin - 10) / 2);
                for (uint64_t c = 0; c < readable; ++c)
                    points = std::max<uint64_t>(points, uint64_t(U16(m_glyf, begin + 10 + 2 * c)) + 1);
                frame.sum.points = points;
                // Each end point read is a step: glyphs may share their
                // bytes, so what is read is bounded by the limit, not the
                // table's size.
                m_steps += readable;
            } else if (contours < 0) {
                frame.composite = true;
                frame.at = begin + 10;
            }
        }
        stack.push_back(frame);
    };
    open(root);
    while (!stack.empty()) {
        if (m_steps > m_stepLimit) {
            m_exhausted = true;
            return;
        }
        Frame& frame = stack.back();
        if (frame.pending != kNone) {
            // A component's cost has been made: add it.
            const Node& child = m_nodes[frame.pending];
            if (child.cyclic) {
                if (frame.firstBack == kNone) frame.firstBack = frame.pending;
            } else {
                AddComponent(&frame.sum, child.cost);
                if (frame.firstBack == kNone) AddComponent(&frame.before, child.cost);
            }
            frame.pending = kNone;
        }
        if (frame.composite && frame.at + 4 <= frame.end) {
            const uint32_t flags = U16(m_glyf, frame.at), glyph = U16(m_glyf, frame.at + 2);
            uint32_t size = 4 + ((flags & kWordArguments) ? 4 : 2);
            if (flags & kOneScale)
                size += 2;
            else if (flags & kTwoScales)
                size += 4;
            else if (flags & kTwoByTwo)
                size += 8;
            ++m_steps;
            if (frame.at + size > frame.end) {
                frame.at = frame.end;
                continue;
            }
            frame.at = (flags & kMoreComponents) ? frame.at + size : frame.end;
            if (glyph >= m_glyphCount) {
                // No such glyph: the reference itself is all there is to load.
                AddComponent(&frame.sum, {});
                if (frame.firstBack == kNone) AddComponent(&frame.before, {});
                continue;
            }
            Node& child = m_nodes[glyph];
            if (child.state == kOpen) {
                // Back to a glyph above this one: a cycle.
                if (frame.firstBack == kNone) frame.firstBack = glyph;
                continue;
            }
            frame.pending = glyph;
            if (child.state == kUnseen) open(glyph);  // `frame` may move; it is not used again here
            continue;
        }
        // Every component is in.
        Node& node = m_nodes[frame.glyph];
        node.state = kDone;
        if (frame.composite) frame.sum.depth = Add(frame.sum.depth, 1);
        if (frame.firstBack != kNone) {
            node.cyclic = true;
            node.next = frame.firstBack;
            // The walk loads what comes before the reference that leads
            // back, and that reference.
            node.first = frame.before;
            node.first.components = Add(node.first.components, 1);
        } else {
            node.cost = frame.sum;
        }
        stack.pop_back();
    }
}

// The walk FreeType takes from a cyclic glyph: into the first component
// that leads back, from there into its first, and so on until a glyph comes
// round again.  Every glyph on the way costs what it loads before going on;
// walks that meet share their ends.
void CFontComposites::Walk(uint32_t root)
{
    std::vector<uint32_t> path;
    uint32_t at = root;
    // Glyphs on the current path are marked open again while they are on it.
    while (!m_nodes[at].walked && m_nodes[at].state != kOpen) {
        if (++m_steps > m_stepLimit) {
            m_exhausted = true;
            return;
        }
        m_nodes[at].state = kOpen;
        path.push_back(at);
        at = m_nodes[at].next;
        if (at >= m_glyphCount || !m_nodes[at].cyclic) break;  // cannot be, but ends the walk if so
    }
    size_t tail = path.size();
    if (at < m_glyphCount && m_nodes[at].state == kOpen) {
        // The path came round to `at`: every glyph from there on is on the
        // loop, and its walk is the whole loop once.
        tail = size_t(std::find(path.begin(), path.end(), at) - path.begin());
        FontGlyphCost loop;
        uint64_t length = 0;
        for (size_t i = tail; i < path.size(); ++i) {
            const FontGlyphCost& f = m_nodes[path[i]].first;
            loop.points = Add(loop.points, f.points);
            loop.components = Add(loop.components, f.components);
            loop.depth = std::max(loop.depth, f.depth);
            ++length;
        }
        loop.depth = Add(loop.depth, length);
        for (size_t i = tail; i < path.size(); ++i) m_nodes[path[i]].cost = loop;
    }
    for (size_t i = path.size(); i-- > 0;) {
        Node& node = m_nodes[path[i]];
        node.state = kDone;
        if (i >= tail) {
            node.walked = true;
            continue;
        }
        FontGlyphCost rest;
        if (node.next < m_glyphCount && m_nodes[node.next].walked) rest = m_nodes[node.next].cost;
        node.cost.points = Add(node.first.points, rest.points);
        node.cost.components = Add(node.first.components, rest.components);
        node.cost.depth = Add(std::max(node.first.depth, rest.depth), 1);
        node.walked = true;
    }
}
