#pragma once
// What loading a glyph of a TrueType face costs FreeType, read from the
// face's own 'loca' and 'glyf' tables before FreeType is asked to load it.
//
// FreeType loads a composite glyph by loading every component in turn, each
// composite component again with its own components: its cost is the whole
// expanded tree, which a file of a few hundred bytes can make astronomically
// large (one glyph of 30 references to a glyph of 30 references, and so on).
// Here each glyph's expanded size is worked out once, from the sizes of the
// glyphs it refers to, so measuring every glyph of a face costs one pass
// over its records.
//
// A glyph that refers to itself, directly or through others, is one
// FreeType refuses: it walks the references depth first and fails at the
// first glyph met again on the way down, after loading what came before it.
// Such a glyph is charged that walk.

#include <cstdint>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

// A glyph's cost once expanded: its outline points, the component references
// loaded, and the deepest nesting of composites (0 for a simple glyph).
// Counts stop growing at FONT_COST_SATURATED.
struct FontGlyphCost {
    uint64_t points = 0;
    uint64_t components = 0;
    uint64_t depth = 0;
    // One figure for the work, in units of about 2 ns of FreeType's time
    // (measured): a point is FONT_POINT_UNITS, a component reference
    // FONT_COMPONENT_UNITS and one more for every level of nesting (FreeType
    // checks each composite it loads against the composites above it).
    uint64_t Work() const;
};

constexpr uint64_t FONT_COST_SATURATED = uint64_t(1) << 62;
constexpr uint64_t FONT_POINT_UNITS = 64;
constexpr uint64_t FONT_COMPONENT_UNITS = 64;

// The bounds a TrueType face is held to before FreeType loads its glyphs:
// one glyph at most FONT_MOST_GLYPH_COMPONENTS component references and
// FONT_MOST_GLYPH_WORK (about 30 ms; the largest glyph of the fonts on a
// desktop system has 21 references and costs some 55,000), and the glyphs a
// font loads together at most FONT_FACE_WORK_BASE plus
// FONT_FACE_WORK_PER_BYTE for every byte of the file (about 1 s plus 0.5 s
// per MiB; such fonts load at most 34 a byte).  A composite chain 1,000 deep
// stays inside all three.  (FreeType grows a glyph's list of components a
// few entries at a time: where reallocating copies, as under a sanitizer,
// a glyph's cost grows with the square of its references.)
constexpr uint64_t FONT_MOST_GLYPH_COMPONENTS = 4096;
constexpr uint64_t FONT_MOST_GLYPH_WORK = uint64_t(1) << 24;
constexpr uint64_t FONT_FACE_WORK_BASE = uint64_t(1) << 29;
constexpr uint64_t FONT_FACE_WORK_PER_BYTE = 256;
uint64_t Font_FaceWorkBound(uint64_t fileBytes);

// Whether a face's glyphs (the glyph indices a font loads) stay inside both
// bounds; when they do not, a console line names the font, the cost and the
// bound.  A face without TrueType outlines always does.
bool Font_CompositesWithinBounds(FT_Face face, const std::vector<uint32_t>& glyphs, uint64_t fileBytes,
                                 const char* name);

class CFontComposites {
public:
    // Reads the face's 'head', 'loca' and 'glyf' through FreeType's own
    // table lookup (so the same tables FreeType loads from); false when the
    // face keeps no TrueType outlines, which have no composites to bound.
    // Measuring stops after `stepLimit` steps (see Steps).
    bool Read(FT_Face face, uint64_t stepLimit = FONT_COST_SATURATED);
    // The cost of loading glyph `index` (0 for one the face does not have);
    // every count saturated once the step limit has been passed.
    FontGlyphCost Cost(uint32_t index);
    // Glyph records, contour end points and component records read so far
    // (each glyph is read once, however the glyphs nest).
    uint64_t Steps() const { return m_steps; }
    // The step limit was passed.
    bool Exhausted() const { return m_exhausted; }
    uint32_t GlyphCount() const { return m_glyphCount; }

private:
    enum : uint8_t { kUnseen, kOpen, kDone };
    struct Node {
        FontGlyphCost cost;   // the whole expansion; for a cyclic glyph, its walk once known
        FontGlyphCost first;  // cyclic: what the walk loads here before going on
        uint32_t next = 0;    // cyclic: the first component that leads back
        uint8_t state = kUnseen;
        bool cyclic = false;
        bool walked = false;
    };
    // A glyph being expanded: where its component records stand.
    struct Frame {
        uint32_t glyph;
        uint32_t at, end;        // the next component record
        uint32_t pending;        // the component whose cost is being made, or none
        FontGlyphCost sum;       // over every component so far
        FontGlyphCost before;    // over the components before the first that leads back
        uint32_t firstBack;      // that component, or none
        bool composite;
    };
    // Where a glyph's bytes lie in 'glyf': [begin, end), empty when begin == end.
    void Span(uint32_t index, uint32_t* begin, uint32_t* end) const;
    void Expand(uint32_t index);
    void Walk(uint32_t index);

    std::vector<uint8_t> m_loca;
    std::vector<uint8_t> m_glyf;
    std::vector<Node> m_nodes;
    std::vector<Frame> m_stack;
    uint32_t m_glyphCount = 0;
    uint32_t m_locations = 0;
    bool m_longOffsets = false;
    uint64_t m_steps = 0;
    uint64_t m_stepLimit = FONT_COST_SATURATED;
    bool m_exhausted = false;
};
