/*
 * Turns a debug glyph sheet, a game data record or an old font stream into one form, a table of
 * glyph pointers over a texture, and answers character lookups and text widths from it. Both
 * loaders reset the font with Clear, size the table with AllocateGlyphs and then fill it, keeping
 * the tallest glyph as the line height. The pointers lead either into a block the font owns or
 * straight into the game data, which must then stay in memory as long as the font. After
 * LoadFromStream the image is only coverage bytes, and InitTexture has to run before there is a
 * texture to draw from.
 */
#include "Files/Font/Font_Class.h"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Code/RValue.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// The first-and-flags word of a FONT record or stream: bits 0-15 the first
// character, 16-23 the charset (taken when non-zero), 24-31 the antialias
// level + 1 (taken when non-zero).
void DecodeFirstAndFlags(CFontMoldra* font, uint32_t word)
{
    // A zero byte leaves its field as it was. For example 0x04010020 gives charset 1, antialias 3
    // and first character 32.
    if ((word >> 16) & 0xFF) font->m_charset = int32_t((word >> 16) & 0xFF);
    if (word >> 24) font->m_antialias = int32_t(word >> 24) - 1;
    font->m_first = int32_t(word & 0xFFFF);
}

}  // namespace

// The member initialisers have already made the pointers null and the texture id -1, so the frees
// in Clear are skipped.
CFontMoldra::CFontMoldra() { Clear(); }

CFontMoldra::CFontMoldra(const uint8_t* glyphData, int first, int last, int textureId)
{
    m_pName = String_Duplicate("debug");
    m_size = 10;
    m_bold = m_italic = false;
    m_charset = 0;
    m_antialias = 3;
    m_first = first;
    m_last = last;
    m_sprite = -1;
    m_xscale = m_yscale = 1.0f;
    m_texelBorder = 0.5f;
    // An inverted range counts as empty and leaves the table null; 32 to 127 gives 96 glyphs.
    const int count = last >= first ? last - first + 1 : 0;
    AllocateGlyphs(count, size_t(count) * sizeof(FontGlyph));
    auto* records = static_cast<FontGlyph*>(m_pGlyphBlock);
    for (int i = 0; i < count; ++i) {
        const uint8_t* d = glyphData + 4 * i;
        FontGlyph& g = records[i];
        // Characters rise with the index, the order that the binary search in Find relies on.
        g.ch = uint16_t(first + i);
        g.x = d[0], g.y = d[1], g.w = d[2], g.h = d[3];
        g.advance = g.w;
        g.offset = 0;
        g.kerningCount = 0;
        m_pGlyphs[i] = &g;
        if (g.h > m_lineHeight) m_lineHeight = g.h;
    }
    m_pOwnPageEntry = new QKTPageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, int16_t(textureId)};
    // The owned pointer is kept apart because m_pPageEntry may instead point into the game data,
    // which must not be deleted.
    m_pPageEntry = m_pOwnPageEntry;
    m_bitmapWidth = 256;
    m_bitmapHeight = 128;
    // Scripts may be handed the entry (font_get_texture): it counts as live.
    GR_TPageEntry_Register(m_pOwnPageEntry);
}

CFontMoldra::~CFontMoldra()
{
    // Clear keeps the glyph table and the page entry, so both are freed separately here.
    Clear();
    FreeGlyphs();
    if (m_pOwnPageEntry) {
        GR_TPageEntry_Unregister(m_pOwnPageEntry);
        delete m_pOwnPageEntry;
    }
    m_pOwnPageEntry = nullptr;
    m_pPageEntry = nullptr;
}

void CFontMoldra::Clear()
{
    if (m_pName) MEM_FREE(m_pName);
    m_pName = nullptr;
    if (m_pFontFile) MEM_FREE(m_pFontFile);
    m_pFontFile = nullptr;
    m_fontFileLength = 0;
    // The face, the cells and the slots go together: the cells name glyphs
    // whose images only the face can make again.
    m_glyphCache.Release();
    if (m_ppCacheSlots) MEM_FREE(m_ppCacheSlots);
    m_ppCacheSlots = nullptr;
    if (m_pGlyphRise) MEM_FREE(m_pGlyphRise);
    m_pGlyphRise = nullptr;
    // Id 0 counts as a texture; only a negative id means none.
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
    if (m_pCoverage) MEM_FREE(m_pCoverage);
    m_pCoverage = nullptr;
    m_coverageLength = 0;
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_xscale = m_yscale = 1.0f;
    m_texelBorder = 0.0f;
    m_sprite = -1;
    m_lineHeight = 0;
}

void CFontMoldra::AllocateGlyphs(int count, size_t recordBytes)
{
    // The old table goes first, so a font can be loaded again; a count of 0 then leaves it without
    // glyphs.
    FreeGlyphs();
    if (count <= 0) return;
    m_pGlyphs = static_cast<FontGlyph**>(MEM_ALLOC(size_t(count) * sizeof(FontGlyph*), true));
    // Zero record bytes means the records live elsewhere, and the null block keeps FreeGlyphs from
    // touching them.
    m_pGlyphBlock = recordBytes ? MEM_ALLOC(recordBytes, true) : nullptr;
    m_glyphCount = count;
}

void CFontMoldra::FreeGlyphs()
{
    if (m_pGlyphs) MEM_FREE(m_pGlyphs);
    if (m_pGlyphBlock) MEM_FREE(m_pGlyphBlock);
    m_pGlyphs = nullptr;
    m_pGlyphBlock = nullptr;
    m_glyphCount = 0;
}

// --- The game data's record -----------------------------------------------------------------------

bool CFontMoldra::LoadFromChunk(const GameDataSpan& data, uint32_t record)
{
    // Everything the record names is checked before the font changes.
    GameDataReader rd{data};
    // The fields are read without a test after each one; rd.ok is checked once after the last. The
    // glyph offsets follow from byte 44, so three glyphs have theirs at 44, 48 and 52.
    const uint32_t faceOffset = rd.U32(size_t(record) + 4);
    const int32_t size = rd.I32(size_t(record) + 8);
    const bool bold = rd.U32(size_t(record) + 12) != 0;
    const bool italic = rd.U32(size_t(record) + 16) != 0;
    const uint32_t firstAndFlags = rd.U32(size_t(record) + 20);
    const int32_t last = rd.I32(size_t(record) + 24);
    const uint32_t entryOffset = rd.U32(size_t(record) + 28);
    const float xscale = rd.F32(size_t(record) + 32);
    const float yscale = rd.F32(size_t(record) + 36);
    const uint32_t count = rd.U32(size_t(record) + 40);
    if (!rd.ok || !rd.Has(size_t(record) + 44, size_t(count) * 4)) return false;
    // Offset 0 means no page entry. An odd offset is refused because the entry is used in place.
    if (entryOffset != 0 && ((entryOffset & 1) != 0 || !rd.Has(entryOffset, sizeof(QKTPageEntry)))) return false;
    bool textOk = true;
    const char* face = GameData_TextAt(data, faceOffset, &textOk);
    if (!textOk) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = rd.U32(size_t(record) + 44 + 4 * size_t(i));
        // Glyph records are used in place: they must lie wholly inside the
        // data, at an even offset, kerning pairs included.
        if (at == 0 || (at & 1) != 0 || !rd.Has(at, sizeof(FontGlyph))) return false;
        FontGlyph g;
        // The copy yields the kerning count before the pairs are checked: a record with 3 pairs
        // needs 16 + 12 = 28 bytes.
        memcpy(&g, data.base + at, sizeof g);
        if (!rd.Has(size_t(at) + sizeof(FontGlyph), size_t(g.kerningCount) * sizeof(FontKerningPair))) return false;
    }

    // Nothing below can fail, so a refused record leaves the font as it was.
    Clear();
    m_pPageEntry = entryOffset ? reinterpret_cast<const QKTPageEntry*>(data.base + entryOffset) : nullptr;
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    DecodeFirstAndFlags(this, firstAndFlags);
    m_last = last;
    m_bitmapWidth = m_pPageEntry ? m_pPageEntry->width : 0;
    m_bitmapHeight = m_pPageEntry ? m_pPageEntry->height : 0;
    m_xscale = xscale;
    m_yscale = yscale;
    m_lineHeight = 0;
    AllocateGlyphs(int(count), 0);
    m_pName = String_Duplicate(face);
    for (uint32_t i = 0; i < count; ++i) {
        // The first pass already checked these offsets, so they are read directly.
        const uint32_t at = GameData_ReadU32(data.base + record + 44 + 4 * size_t(i));
        FontGlyph* g = reinterpret_cast<FontGlyph*>(const_cast<uint8_t*>(data.base) + at);
        m_pGlyphs[i] = g;
        if (g->h > m_lineHeight) m_lineHeight = g->h;
    }
    return true;
}

// --- The font stream -------------------------------------------------------------------------------

bool CFontMoldra::LoadFromStream(CStream* stream)
{
    // Unlike LoadFromChunk, the reset comes before any check, so a refused stream still loses the
    // old name and settings.
    Clear();
    if (!stream) return false;
    const int32_t version = stream->ReadInteger();
    if (version != 800 && version != 540) return false;
    m_pName = stream->ReadStringAlloc();
    m_size = stream->ReadInteger();
    m_bold = stream->ReadBoolean();
    m_italic = stream->ReadBoolean();
    DecodeFirstAndFlags(this, uint32_t(stream->ReadInteger()));
    m_last = stream->ReadInteger();
    // The stream holds 256 glyphs whatever first and last say, so the index is the character code.
    AllocateGlyphs(256, 256 * sizeof(FontGlyph));
    auto* records = static_cast<FontGlyph*>(m_pGlyphBlock);
    for (int i = 0; i < 256; ++i) {
        FontGlyph& g = records[i];
        g.ch = uint16_t(i);
        g.x = int16_t(stream->ReadInteger());
        g.y = int16_t(stream->ReadInteger());
        g.w = int16_t(stream->ReadInteger());
        g.h = int16_t(stream->ReadInteger());
        g.advance = int16_t(stream->ReadInteger());
        g.offset = int16_t(stream->ReadInteger());
        g.kerningCount = 0;
        m_pGlyphs[i] = &g;
        if (g.h > m_lineHeight) m_lineHeight = g.h;
    }
    const int32_t width = stream->ReadInteger();
    const int32_t height = stream->ReadInteger();
    CStream* block = version == 540 ? ZDecompressStream(stream) : stream->ReadStream();
    // The coverage image must be all there: a stream that ends early, or a
    // size that does not fit the block, is refused rather than read past.
    const int64_t bytes = int64_t(width) * int64_t(height);
    // The 64-bit product matters: 65536 x 65536 would wrap to 0 in 32 bits and pass. An image of
    // zero size is accepted and leaves no coverage.
    const bool fits = width >= 0 && height >= 0 && block && bytes <= int64_t(block->GetSize());
    if (fits && bytes > 0) {
        m_pCoverage = static_cast<uint8_t*>(MEM_ALLOC(size_t(bytes), false));
        memcpy(m_pCoverage, block->GetMemory(), size_t(bytes));
        m_coverageLength = int32_t(bytes);
    }
    CStream_Delete(block);
    if (!fits) return false;
    m_bitmapWidth = width;
    m_bitmapHeight = height;
    return true;
}

// --- Glyphs and metrics -------------------------------------------------------------------------

const FontGlyph* CFontMoldra::Find(uint16_t ch, int* index) const
{
    // Needs the table in ascending character order. With 32, 65, 97 a search for 97 tries index 1,
    // then 2. An empty table starts with high at -1 and skips the loop. The index is written only
    // on a match.
    int low = 0, high = m_glyphCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const FontGlyph* g = m_pGlyphs[middle];
        if (g->ch == ch) {
            *index = middle;
            return g;
        }
        if (g->ch > ch)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

const FontGlyph* CFontMoldra::GetGlyph(uint16_t ch) const { return Lookup(ch, nullptr); }

const FontGlyph* CFontMoldra::Lookup(uint16_t ch, int* rise) const
{
    if (rise) *rise = 0;
    int index = -1;
    const FontGlyph* g = Find(ch, &index);
    // When the fallback character itself is missing, a second search would find nothing either.
    if (!g && ch != FONT_FALLBACK_CHAR) g = Find(FONT_FALLBACK_CHAR, &index);
    // Fonts without cache slots are done here; below this line index is the position of the glyph
    // found, which may be the fallback's.
    if (!g || !m_ppCacheSlots) return g;
    if (rise && m_pGlyphRise) *rise = m_pGlyphRise[index];
    FontGlyph* cached = m_pGlyphs[index];
    const int32_t frame = GR_Timing_GetFrameCounter();
    // Both coordinates at the marker mean the glyph has no cell. Fetch overwrites them, so later
    // lookups reuse the image while it stays cached.
    if (cached->x == FONT_GLYPH_NOT_CACHED && cached->y == FONT_GLYPH_NOT_CACHED)
        m_ppCacheSlots[index] = m_glyphCache.Fetch(cached, frame);
    // The stamp is renewed on every lookup, because Fetch compares it with the current frame to
    // decide whether the vertex batch must be flushed before a cell is overwritten.
    if (FontCacheCell* cell = m_ppCacheSlots[index]) cell->frame = frame;
    // This is the same record as cached, so the caller sees the position Fetch has just stored.
    return g;
}

int CFontMoldra::CharWidth(uint16_t ch) const
{
    // Measuring goes through the cache as well, so asking for a width can render a glyph and take
    // over another's cell.
    const FontGlyph* g = GetGlyph(ch);
    return g ? g->advance : 0;
}

int CFontMoldra::TextWidth(const uint16_t* text) const
{
    if (!text) return 0;
    int width = 0;
    // Each 16-bit unit counts alone: a surrogate pair is two lookups, and a line break is looked
    // up like any other character.
    for (; *text; ++text) width += CharWidth(*text);
    return width;
}

// --- Textures -------------------------------------------------------------------------------------

void CFontMoldra::InitTexture()
{
    // A glyph cache's texture is the cache's own: releasing it here would
    // leave the cache writing into a freed texture.
    if (HasGlyphCache()) return;
    // Freeing first lets this be called repeatedly without leaking a texture.
    FreeTexture();
    if (m_sprite == -1 && m_pName && m_pName[0] && m_pCoverage && m_coverageLength > 0)
        m_textureId = GR_Texture_CreateFromAlpha8(m_bitmapWidth, m_bitmapHeight, m_pCoverage);
}

void CFontMoldra::FreeTexture()
{
    if (HasGlyphCache()) return;
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

intptr_t CFontMoldra::GetTexture() const
{
    // The result is either an address or a small id, and the page entry wins even when the font
    // also has its own texture.
    return m_pPageEntry ? reinterpret_cast<intptr_t>(m_pPageEntry) : intptr_t(m_textureId);
}

// --- Creators -------------------------------------------------------------------------------------

CFontMoldra* Font_CreateDefault() { return new CFontMoldra(); }

// The caller owns the new font. An unusable file still gives an object, only without glyphs, so
// test the glyph count rather than for null.
CFontMoldra* Font_CreateTrueType(const char* fileName, int size, int bold, int italic, int first, int last)
{
    return new CFontMoldra(fileName, size, bold == 1, italic == 1, first, last);
}
