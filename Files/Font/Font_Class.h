#pragma once
// The font object: one CFontMoldra per font, whatever it was made from.
//
// A font is a sorted table of FontGlyph records (one per character it draws)
// over a texture: the rectangle of a texture page (page entry), or a texture
// of its own.  Text is 16-bit units; each unit is looked up on its own, a
// missing one falls back to the U+25AF glyph when the font has one and is
// skipped (no drawing, no advance) otherwise.
//
// Built here: the fields, the debug-font constructor (the text layer's
// default font over the overlay font sheet), glyph lookup, metrics and the
// four ways a texture font draws a line.  Fonts of the game data, TrueType
// fonts with their glyph cache, sprite fonts and font streams add their
// constructors and loaders to this class.

#include <cstdint>

struct QKTPageEntry;

// A glyph record, the same layout in the game data and in memory (16 bytes,
// then `kerningCount` pairs of {u16 char, i16 amount}).
struct FontGlyph {
    uint16_t ch;
    int16_t x, y;   // the image's top-left on the texture (relative to the page entry)
    int16_t w, h;   // the image's size; h is drawn from the top of the line
    int16_t advance;
    int16_t offset; // from the pen to the image's left edge
    uint16_t kerningCount;
};
static_assert(sizeof(FontGlyph) == 16, "glyph records are read in place");

// The glyph a missing character falls back to.
constexpr uint16_t FONT_FALLBACK_CHAR = 0x25AF;

class CFontMoldra {
public:
    // Empty: no name, no glyphs, the values of Clear.
    CFontMoldra();
    // The debug font: "debug", size 10, antialias 3, texel border 0.5; one
    // glyph per character first..last from 4 bytes {x, y, w, h} each
    // (advance w, offset 0), over a 256 x 128 page entry of its own on the
    // texture id.  The line height is the tallest glyph.
    CFontMoldra(const uint8_t* glyphData, int first, int last, int textureId);
    virtual ~CFontMoldra();
    CFontMoldra(const CFontMoldra&) = delete;
    CFontMoldra& operator=(const CFontMoldra&) = delete;

    // Releases the name and the own texture; size 12, not bold or italic,
    // first 32, last 128, scales 1, texel border 0, sprite -1, texture -1,
    // line height 0.  The page entry and the glyphs stay.
    void Clear();

    // The glyph for a character, else the U+25AF glyph, else null.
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

    // The page entry when there is one, else the own texture id.
    const QKTPageEntry* GetPageEntry() const { return m_pPageEntry; }
    int GetTextureId() const { return m_textureId; }
    const char* GetName() const { return m_pName; }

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
    int32_t m_textureId = -1;
    const QKTPageEntry* m_pPageEntry = nullptr;
    int32_t m_glyphCount = 0;
    FontGlyph** m_pGlyphs = nullptr;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_texelBorder = 0.0f;

private:
    // The texture the glyphs are drawn from: the page's, else the own one.
    int DrawTexture() const;
    const FontGlyph* Find(uint16_t ch) const;
    void DrawLine(float x, float y, const uint16_t* text, float xscale, float yscale, uint32_t colour,
                  float alpha) const;

    // The glyph table and records in one memory-manager block (run-time
    // fonts), and a page entry made for the font.
    void* m_pGlyphBlock = nullptr;
    QKTPageEntry* m_pOwnPageEntry = nullptr;
};
