#pragma once
// The font object: one CFontMoldra per font, whatever it was made from.
//
// A font is a sorted table of FontGlyph records (one per character it draws)
// over a texture: the rectangle of a texture page (page entry), or a texture
// of its own.  Text is 16-bit units; each unit is looked up on its own, a
// missing one falls back to the U+25AF glyph when the font has one and is
// skipped (no drawing, no advance) otherwise.
//
// Fonts come from:
// - a FONT record of the game data (LoadFromChunk): glyph records read in
//   place, drawn from the record's page entry;
// - a TrueType file (the TrueType constructor): every character the face
//   maps gets a glyph, rendered on first use into a cell of the glyph cache
//   texture (FontGlyphCache);
// - a sprite (the sprite-font constructor): glyph j is drawn by frame j;
// - the overlay font sheet (the debug-font constructor), the text layer's
//   default font;
// - the old font stream (LoadFromStream), with an 8-bit coverage image that
//   InitTexture turns into the font's own texture.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

struct QKTPageEntry;
struct GLTexture;
class CStream;
typedef struct FT_FaceRec_* FT_Face;

// A glyph record, the same layout in the game data and in memory (16 bytes,
// then `kerningCount` pairs of {u16 char, i16 amount}).
struct FontGlyph {
    uint16_t ch;
    int16_t x, y;   // the image's top-left on the texture (relative to the page entry)
    int16_t w, h;   // the image's size; h is drawn from the top of the line.  A sprite font's w is the frame.
    int16_t advance;
    int16_t offset; // from the pen to the image's left edge
    uint16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16, "glyph records are read in place");

// The kerning pair that follows a glyph record (kept, never applied).
struct FontKerningPair {
    uint16_t ch;
    int16_t amount;
};

// The glyph a missing character falls back to.
constexpr uint16_t FONT_FALLBACK_CHAR = 0x25AF;
// x and y of a TrueType glyph that has no cache cell.
constexpr int16_t FONT_GLYPH_NOT_CACHED = -1;  // 0xFFFF
// A TrueType glyph keeps at most this many kerning pairs.
constexpr int FONT_MAX_KERNING_PAIRS = 128;
// A TrueType face keeps at most this many kerning pairs over all its glyphs
// (1 MiB of them; a face whose every character kerns with every earlier one
// would otherwise keep 128 for each).
constexpr int FONT_MAX_FACE_KERNING_PAIRS = 1 << 18;
// A glyph record holds one UTF-16 code unit: a TrueType face's characters
// past U+FFFF are skipped, so a face maps at most this many.
constexpr int FONT_MAX_TRUETYPE_CHARACTERS = 0x10000;

// One cell of the glyph cache texture.
struct FontCacheCell {
    FontCacheCell* next;
    FontCacheCell* previous;
    FontGlyph* glyph;  // the glyph whose image the cell holds, or null
    int32_t x, y;      // the cell's top-left on the texture
    int32_t frame;     // the frame number of the cell's last use
};

// The room a face's glyph images take, in pixels: the widest, the most rows
// above the line's top (ink that rises past the ascender, such as accents on
// capitals) and the most rows from the line's top down to a glyph's bottom.
struct FontCellBox {
    int32_t width = 0;
    int32_t above = 0;
    int32_t below = 0;
};

// The glyph cache of a TrueType font: a texture cut into cells, 2 pixels
// apart and 2 from the edges, listed from the most recently filled (head) to
// the least (tail).  A cell holds the widest glyph image and the tallest
// above and below the line's top (at least the largest advance x the line
// height, and within a few ems), so that no glyph drawn from its cell shows
// another's ink; its first `cellAbove` rows lie above the line's top.
struct FontGlyphCache {
    FontCacheCell* head = nullptr;
    FontCacheCell* tail = nullptr;
    GLTexture* texture = nullptr;
    int32_t textureId = -1;
    int32_t cellCount = 0;
    FT_Face face = nullptr;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t gapX = 2;
    int32_t gapY = 2;
    int32_t cellAbove = 0;
    FontCacheCell* cells = nullptr;  // the cells in one block, in fill order

    // A blank width x height texture (white, alpha 0) cut into cells of
    // FontGlyphCache_CellSize.
    void Init(int width, int height, FT_Face cacheFace, const FontCellBox& box = {});
    // The cells alone, for a texture already made, `above` rows of each
    // above the line's top.
    void InitCells(int cellW, int cellH, int above = 0);
    // Renders the glyph into the least recently filled cell (flushing the
    // vertex batch first when that cell was used this frame) and gives the
    // cell; the glyph's x becomes the cell's, its y the cell's row of the
    // line's top.
    FontCacheCell* Fetch(FontGlyph* glyph, int32_t frame);
    // Releases the cells and the face (the texture is the font's).
    void Release();
};

// The cache texture's side for cells of cellW x cellH: 512, doubled while
// fewer than 20 cells of (cellW + 4) x (cellH + 4) fit.
int FontGlyphCache_TextureSide(int cellW, int cellH);
// The cell of a face (at its size) whose glyphs take `box`: the largest
// advance and the line height, grown to hold the box, each part within 8
// ems; `above` of its rows lie above the line's top.
void FontGlyphCache_CellSize(FT_Face face, const FontCellBox& box, int* cellW, int* cellH, int* above);
// The cell count of a width x height texture with cells of cellW x cellH.
int FontGlyphCache_CellCount(int width, int height, int cellW, int cellH);

class CFontMoldra {
public:
    // Empty: no name, no glyphs, the values of Clear.
    CFontMoldra();
    // The debug font: "debug", size 10, antialias 3, texel border 0.5; one
    // glyph per character first..last from 4 bytes {x, y, w, h} each
    // (advance w, offset 0), over a 256 x 128 page entry of its own on the
    // texture id.  The line height is the tallest glyph.
    CFontMoldra(const uint8_t* glyphData, int first, int last, int textureId);
    // A TrueType font from the file (save area, else bundle): first is at
    // least 0, last at most 255; the glyphs are every character the face
    // maps.  A file that cannot be used leaves the font without glyphs,
    // after a console line.
    CFontMoldra(const char* fileName, int size, bool bold, bool italic, int first, int last);
    // A sprite font: glyph j draws character j of the UTF-8 map with frame j
    // of the sprite; a space is added when the map has none.  Proportional:
    // each glyph as wide as its frame's image, else as the sprite, plus the
    // separation.
    CFontMoldra(int sprite, const char* map, bool proportional, int separation);
    virtual ~CFontMoldra();
    CFontMoldra(const CFontMoldra&) = delete;
    CFontMoldra& operator=(const CFontMoldra&) = delete;

    // Releases the name, the font file, the face, the cache slots, the own
    // texture and the coverage image; size 12, not bold or italic, first 32,
    // last 128, scales 1, texel border 0, sprite -1, texture -1, line
    // height 0.  The page entry and the glyphs stay.
    void Clear();

    // Fills the font from the FONT record at `record` (a file offset into
    // the game data); false, changing nothing that the record names, when
    // the record or a glyph lies outside the data.
    bool LoadFromChunk(const GameDataSpan& data, uint32_t record);
    // The old font stream (versions 800 and 540); false for another version
    // or a stream that ends early.
    bool LoadFromStream(CStream* stream);
    // The loading step of the TrueType constructor.
    void LoadTrueType();

    // The glyph for a character, else the U+25AF glyph, else null.  A
    // TrueType glyph is rendered into the cache when it has no cell.
    const FontGlyph* GetGlyph(uint16_t ch) const;
    // The advance of GetGlyph's glyph, 0 without one.
    int CharWidth(uint16_t ch) const;
    // The sum of the advances over a 0-terminated text (unscaled); 0 for null.
    int TextWidth(const uint16_t* text) const;
    int GetHeight() const { return m_lineHeight; }

    // One line with its top left at (x, y).  Colours are 0x00BBGGRR, alpha
    // 0..1, angles in degrees.  Draw and DrawColour use the font's scales.
    void Draw(float x, float y, const uint16_t* text, uint32_t colour, float alpha) const;
    void DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha) const;
    // colour1 top-left, colour2 top-right, colour3 bottom-right, colour4
    // bottom-left of the whole line.
    void DrawColour(float x, float y, const uint16_t* text, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                    uint32_t colour4, float alpha) const;
    void DrawTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                               float alpha) const;

    // Releases the own texture, then makes one from the coverage image of a
    // texture font that has a name.  A glyph cache keeps its texture.
    void InitTexture();
    // Releases the own texture (not a glyph cache's).
    void FreeTexture();
    // The page entry's address when there is one, else the own texture id.
    intptr_t GetTexture() const;

    const QKTPageEntry* GetPageEntry() const { return m_pPageEntry; }
    int GetTextureId() const { return m_textureId; }
    const char* GetName() const { return m_pName; }
    int GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    bool HasGlyphCache() const { return m_glyphCache.textureId >= 0; }
    const FontGlyphCache& GetGlyphCache() const { return m_glyphCache; }
    // The kerning pairs stored after a glyph record.
    static const FontKerningPair* KerningPairs(const FontGlyph* g)
    {
        return reinterpret_cast<const FontKerningPair*>(g + 1);
    }

    // --- Fields ------------------------------------------------------------------------------
    char* m_pName = nullptr;
    int32_t m_size = 12;
    bool m_bold = false;
    bool m_italic = false;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    int32_t m_first = 32;
    int32_t m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_bitmapWidth = 0;
    int32_t m_bitmapHeight = 0;
    int32_t m_lineHeight = 0;
    int32_t m_coverageLength = 0;
    uint8_t* m_pCoverage = nullptr;
    int32_t m_textureId = -1;
    const QKTPageEntry* m_pPageEntry = nullptr;
    int32_t m_glyphCount = 0;
    FontGlyph** m_pGlyphs = nullptr;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_texelBorder = 0.0f;
    uint8_t* m_pFontFile = nullptr;
    int32_t m_fontFileLength = 0;

private:
    // The texture the glyphs are drawn from: the page's, else the own one.
    int DrawTexture() const;
    const FontGlyph* Find(uint16_t ch, int* index) const;
    // GetGlyph, with the rows the glyph's image rises above the line's top
    // (0 but for a TrueType glyph with ink past the ascender).
    const FontGlyph* Lookup(uint16_t ch, int* rise) const;
    void DrawLine(float x, float y, const uint16_t* text, float xscale, float yscale, float angle, uint32_t colour,
                  float alpha) const;
    void DrawSpriteLine(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                        uint32_t colour, float alpha) const;
    // A glyph table of `count` entries (zeroed) and a record block of
    // `recordBytes` bytes for a font built at run time.
    void AllocateGlyphs(int count, size_t recordBytes);
    void FreeGlyphs();

    // The cache (TrueType fonts) and the cell that last received each glyph,
    // parallel to the glyph table.  Looking a glyph up renders it into the
    // cache, so both change under const lookups.
    mutable FontGlyphCache m_glyphCache;
    FontCacheCell** m_ppCacheSlots = nullptr;
    // How many rows each TrueType glyph's image rises above the line's top,
    // parallel to the glyph table (drawn above the line's top from the rows
    // of its cell above it).
    int16_t* m_pGlyphRise = nullptr;
    // The glyph records of a font built at run time (null for a game-data
    // font, whose records lie in the game data), and a page entry made for
    // the font.
    void* m_pGlyphBlock = nullptr;
    QKTPageEntry* m_pOwnPageEntry = nullptr;
};

// The coverage (0..255) of pixel `column` of a rendered glyph row in a
// FreeType pixel mode; 2-bit and 4-bit grey scale to the full range.
uint8_t FontCoverageAt(int pixelMode, const uint8_t* row, int column);

// Null-safe creators: a default font, and a TrueType font whose bold and
// italic count only when they equal 1.
CFontMoldra* Font_CreateDefault();
CFontMoldra* Font_CreateTrueType(const char* fileName, int size, int bold, int italic, int first, int last);
// The first face of the font file whose style bits (1 italic, 2 bold) equal
// `style`; -1 when none does or the file cannot be opened.
int Font_FindFace(const char* fileName, int style);
