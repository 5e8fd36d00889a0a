// TrueType fonts: the face's characters as glyph records, rendered on first
// use into the cells of the glyph cache texture.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Composites.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kClearTexel = 0x00FFFFFFu;  // white, alpha 0
constexpr int kMinimumCells = 20;
// The most room a cell gives, in ems of the face's size, in each of its
// width, its rows above the line's top and its rows below: real faces need
// under 4 (their widest advance is 3.6 ems, their tallest glyph 2.1).
constexpr int64_t kMostCellEms = 8;

// 26.6 fixed point rounded up to whole pixels.
inline long Pixels(FT_Pos v) { return long((v + 63) >> 6); }
// Keeps the low 16 bits in two's complement: -3 stays -3, and 40000 becomes -25536.
inline int16_t Low16(long v) { return int16_t(uint16_t(uint32_t(v))); }

// The whole file from the save area, else from the bundle (the name as it
// is, else its bundle place); null when it is in neither.
uint8_t* ReadFontFile(const char* name, int* length)
{
    *length = 0;
    // A null name reads nothing and leaves the length 0.
    if (!name) return nullptr;
    void* data = nullptr;
    struct stat info;
    // The save area is checked first, so a saved file shadows a bundled one of the same name; a
    // path that stat finds as a regular file is also read with the bundle reader.
    if (LoadSave_SaveFileExists(name))
        data = LoadSave_ReadSaveFile(name, length);
    else if ((stat(name, &info) == 0 && S_ISREG(info.st_mode)) || LoadSave_BundleFileExists(name))
        data = LoadSave_ReadBundleFile(name, length);
    // The caller owns the block: LoadTrueType keeps it as m_pFontFile and Font_FindFace frees it
    // with MEM_FREE.
    return static_cast<uint8_t*>(data);
}

// Big-endian, the byte order of sfnt tables; there is no bounds check, so callers keep at + 1
// inside the table.
inline uint16_t BigU16(const std::vector<uint8_t>& t, size_t at) { return uint16_t(t[at] << 8 | t[at + 1]); }

// The glyph pairs that the face's kern table lists, by right glyph: every
// pair FT_Get_Kerning can give a value for is among them.  False when the
// face has no table of the kind FreeType reads (version 0).
bool KernTableCandidates(FT_Face face, std::unordered_map<FT_UInt, std::vector<FT_UInt>>* byRight)
{
    FT_ULong length = 0;
    // The first call, with no buffer, only reports the length; fewer than 4 bytes cannot hold the
    // version and subtable count.
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4) return false;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) != 0) return false;
    // A first word other than 0 is a header layout this reader does not parse; false makes the
    // caller try every pair instead.
    if (BigU16(table, 0) != 0) return false;
    const size_t tables = BigU16(table, 2);
    size_t at = 4;
    // Each subtable starts with version, length and coverage, and format 0 adds nPairs plus three
    // search words: 14 bytes, with pairs starting at at + 14.
    for (size_t i = 0; i < tables && at + 14 <= length; ++i) {
        const size_t subLength = BigU16(table, at + 2);
        // The format is the high byte of the coverage word.
        const unsigned format = BigU16(table, at + 4) >> 8;
        if (format == 0) {
            // Pairs are read up to the table's end whatever the subtable's
            // length word says (large subtables overflow it): taking more
            // candidates than FreeType uses changes nothing, each is checked.
            const size_t pairs = BigU16(table, at + 6);
            // Each pair is left, right and value, two bytes each, so q + 2 is the right glyph;
            // grouping by right glyph lets the caller look up candidates for character k.
            for (size_t p = 0, q = at + 14; p < pairs && q + 6 <= length; ++p, q += 6)
                (*byRight)[BigU16(table, q + 2)].push_back(BigU16(table, q));
        }
        // A length under 6 cannot cover the subtable header, and 0 would revisit the same offset
        // forever.
        if (subLength < 6) break;
        at += subLength;
    }
    return true;
}

// How many glyph pairs a face without a kern table to read (one whose
// kerning FreeType finds elsewhere) has FreeType try at most.
constexpr size_t kMostKerningTries = size_t(1) << 20;

// The kerning of two glyphs: whether FreeType gives a non-zero amount, and
// the amount in whole pixels.
struct Kerning {
    bool kerns = false;
    int16_t amount = 0;
};

Kerning KerningOf(FT_Face face, FT_UInt left, FT_UInt right)
{
    FT_Vector v;
    if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &v) != 0 || v.x == 0) return {};
    return {true, Low16(Pixels(v.x))};
}

// The kerning pairs of every mapped character k with characters before it
// in the face's order: the first FONT_MAX_KERNING_PAIRS of them in that
// order, and FONT_MAX_FACE_KERNING_PAIRS over the face.  The kerning of two
// glyphs is the same for every pair of characters they draw, so FreeType is
// asked once per pair of glyphs, and the pairs of one right glyph are
// gathered once for every character it draws: no further than the cap.
std::vector<std::vector<FontKerningPair>> FaceKerningPairs(FT_Face face, const std::vector<FT_ULong>& codes,
                                                       const std::vector<FT_UInt>& glyphs)
{
    const size_t n = codes.size();
    std::vector<std::vector<FontKerningPair>> pairs(n);
    if (!FT_HAS_KERNING(face)) return pairs;
    size_t total = 0;
    std::unordered_map<FT_UInt, std::vector<FT_UInt>> byRight;
    if (!KernTableCandidates(face, &byRight)) {
        size_t tries = 0;
        for (size_t k = 0; k < n && tries < kMostKerningTries && total < size_t(FONT_MAX_FACE_KERNING_PAIRS); ++k)
            for (size_t j = 0; j < k && pairs[k].size() < FONT_MAX_KERNING_PAIRS && tries < kMostKerningTries &&
                               total < size_t(FONT_MAX_FACE_KERNING_PAIRS);
                 ++j, ++tries) {
                const Kerning kerning = KerningOf(face, glyphs[j], glyphs[k]);
                if (!kerning.kerns) continue;
                pairs[k].push_back(FontKerningPair{uint16_t(codes[j]), kerning.amount});
                ++total;
            }
        return pairs;
    }
    // Where each glyph stands among the characters, in order.
    std::unordered_map<FT_UInt, std::vector<uint32_t>> positions;
    for (size_t i = 0; i < n; ++i) positions[glyphs[i]].push_back(uint32_t(i));
    // For each right glyph: the first characters (at most the cap of one
    // glyph) whose glyph kerns with it, with the amounts.
    struct Left {
        uint32_t position;
        int16_t amount;
    };
    std::unordered_map<FT_UInt, std::vector<Left>> firsts;
    for (size_t k = 0; k < n && total < size_t(FONT_MAX_FACE_KERNING_PAIRS); ++k) {
        auto it = firsts.find(glyphs[k]);
        if (it == firsts.end()) {
            std::vector<Left> lefts;
            auto candidates = byRight.find(glyphs[k]);
            if (candidates != byRight.end()) {
                std::vector<FT_UInt>& named = candidates->second;
                std::sort(named.begin(), named.end());
                named.erase(std::unique(named.begin(), named.end()), named.end());
                for (FT_UInt left : named) {
                    auto at = positions.find(left);
                    if (at == positions.end()) continue;
                    const Kerning kerning = KerningOf(face, left, glyphs[k]);
                    if (!kerning.kerns) continue;
                    const size_t take = std::min(at->second.size(), size_t(FONT_MAX_KERNING_PAIRS));
                    for (size_t i = 0; i < take; ++i) lefts.push_back(Left{at->second[i], kerning.amount});
                }
                std::sort(lefts.begin(), lefts.end(),
                          [](const Left& a, const Left& b) { return a.position < b.position; });
                if (lefts.size() > size_t(FONT_MAX_KERNING_PAIRS)) lefts.resize(size_t(FONT_MAX_KERNING_PAIRS));
            }
            it = firsts.emplace(glyphs[k], std::move(lefts)).first;
        }
        for (const Left& left : it->second) {
            if (left.position >= k || total >= size_t(FONT_MAX_FACE_KERNING_PAIRS)) break;
            pairs[k].push_back(FontKerningPair{uint16_t(codes[left.position]), left.amount});
            ++total;
        }
    }
    return pairs;
}

// The error is printed in both hex and decimal; the file name is added when one is given.
void PrintError(const char* what, FT_Error e, const char* name = nullptr)
{
    if (name)
        gMainConsole->Output("FreeType :: error = %08x(%d) :: %s %s\n", unsigned(e), int(e), what, name);
    else
        gMainConsole->Output("FreeType :: error = %08x(%d) :: %s\n", unsigned(e), int(e), what);
}

}  // namespace

// --- Coverage --------------------------------------------------------------------------------------

uint8_t FontCoverageAt(int pixelMode, const uint8_t* row, int column)
{
    // row is one bitmap row and column a pixel index in it; the result is coverage from 0 to 255.
    switch (pixelMode) {
        // One bit per pixel, most significant first: column 10 is bit 5 of byte 1.
        case FT_PIXEL_MODE_MONO: return (row[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0;
        // 2-bit and 4-bit grey reach the full range: 3 and 15 are full cover.
        case FT_PIXEL_MODE_GRAY2: return uint8_t(((row[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 85);
        // Two pixels per byte with the high nibble first: column 3 is the low nibble of byte 1.
        case FT_PIXEL_MODE_GRAY4: return uint8_t(((row[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 17);
        // One byte per column. Fetch renders with FT_RENDER_MODE_NORMAL, which produces this 8-bit
        // grey case.
        case FT_PIXEL_MODE_GRAY:
        case FT_PIXEL_MODE_LCD:
        case FT_PIXEL_MODE_LCD_V: return row[column];
        // Any other pixel mode gives no coverage, so the glyph stays clear.
        default: return 0;
    }
}

// --- The glyph cache -----------------------------------------------------------------------------

int FontGlyphCache_TextureSide(int cellW, int cellH)
{
    const int64_t cell = int64_t(cellW + 4) * int64_t(cellH + 4);
    const int largest = std::max(512, GR_GetMaxTextureSize());
    int side = 512;
    // The texture never grows past the largest side the device takes (a
    // huge face would otherwise double it without end).
    while (cell > 0 && int64_t(side) * side / cell < kMinimumCells && side < largest) side *= 2;
    return side;
}

int FontGlyphCache_CellCount(int width, int height, int cellW, int cellH)
{
    // Cells sit inside a 2-pixel border with 2-pixel gaps; degenerate sizes give 0 cells rather
    // than a division by zero. Example: width 512 and cells 30 wide give 508 / 32 = 15 columns.
    if (cellW + 2 <= 0 || cellH + 2 <= 0 || width < 4 || height < 4) return 0;
    return ((width - 4) / (cellW + 2)) * ((height - 4) / (cellH + 2));
}

void FontGlyphCache_CellSize(FT_Face face, const FontCellBox& box, int* cellW, int* cellH, int* above)
{
    // A damaged face may claim an advance, a line or glyphs of thousands of
    // pixels: the cells stay within a few ems (the texture would otherwise
    // grow to the largest there is), and a glyph larger still is cut to its
    // cell.
    const int64_t most = std::min<int64_t>(kMostCellEms * std::max<int64_t>(face->size->metrics.y_ppem, 1), INT16_MAX);
    auto within = [most](int64_t v) { return int(std::clamp<int64_t>(v, 0, most)); };
    const int advance = int(std::min<int64_t>(Pixels(face->size->metrics.max_advance), most));
    const int line = int(std::min<int64_t>(Pixels(face->size->metrics.height), most));
    *cellW = std::max(advance, within(box.width));
    *above = within(box.above);
    *cellH = *above + std::max(line, within(box.below));
}

void FontGlyphCache::Init(int width, int height, FT_Face cacheFace, const FontCellBox& box)
{
    textureId = GR_Texture_Create(width, height, false, 0, 4);
    GRTexture* entry = GR_Texture_Get(textureId);
    texture = entry ? entry->texture : nullptr;
    if (texture && texture->pixels) {
        const size_t count = size_t(texture->Width()) * size_t(texture->Height());
        std::fill(texture->pixels, texture->pixels + count, kClearTexel);
    }
    textureWidth = width;
    textureHeight = height;
    face = cacheFace;
    int cellW = 0, cellH = 0, above = 0;
    FontGlyphCache_CellSize(face, box, &cellW, &cellH, &above);
    InitCells(cellW, cellH, above);
}

void FontGlyphCache::InitCells(int cellW, int cellH, int above)
{
    // A damaged face may give a maximum advance or a line height below one
    // pixel, even below 0: its cells are one pixel then, and its glyphs
    // are cut to them (a cell of negative width would make its clearing
    // run past the texture).
    cellWidth = std::max(cellW, 1);
    cellHeight = std::max(cellH, 1);
    cellAbove = std::clamp(above, 0, cellHeight - 1);
    gapX = gapY = 2;
    cellCount = FontGlyphCache_CellCount(textureWidth, textureHeight, cellWidth, cellHeight);
    head = tail = nullptr;
    if (cells) MEM_FREE(cells);
    cells = cellCount > 0 ? static_cast<FontCacheCell*>(MEM_ALLOC(size_t(cellCount) * sizeof(FontCacheCell), true))
                          : nullptr;
    int x = 2, y = 2;
    for (int i = 0; i < cellCount; ++i) {
        FontCacheCell& cell = cells[i];
        if (i > 0) {
            x += cellWidth + gapX;
            if (x > textureWidth - cellWidth) {
                x = 2;
                y += cellHeight + gapY;
            }
        }
        cell.x = x, cell.y = y;
        cell.glyph = nullptr;
        cell.frame = -1;
        cell.previous = tail;
        cell.next = nullptr;
        if (tail) tail->next = &cell;
        else head = &cell;
        tail = &cell;
    }
}

FontCacheCell* FontGlyphCache::Fetch(FontGlyph* glyph, int32_t frame)
{
    FontCacheCell* cell = tail;
    if (!cell) return nullptr;
    if (cell != head) {
        tail = cell->previous;
        tail->next = nullptr;
        cell->previous = nullptr;
        cell->next = head;
        head->previous = cell;
        head = cell;
    }
    if (cell->glyph) {
        // Quads already queued with the old image must be drawn first.
        if (cell->frame == frame) GR_Batch_Flush();
        cell->glyph->x = cell->glyph->y = FONT_GLYPH_NOT_CACHED;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y + cellAbove);
    if (!texture || !texture->pixels) return cell;

    const int stride = texture->Width(), rowsAvailable = texture->Height();
    const int right = std::min(cell->x + cellWidth, stride), bottom = std::min(cell->y + cellHeight, rowsAvailable);
    for (int ty = cell->y; ty < bottom && cell->x < right; ++ty)
        std::fill(texture->pixels + size_t(ty) * size_t(stride) + size_t(cell->x),
                  texture->pixels + size_t(ty) * size_t(stride) + size_t(right), kClearTexel);

    if (face && FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->ch), 0) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 && face->glyph->bitmap.rows > 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // The line's top is cellAbove rows into the cell: ink above it (up
        // to the face's highest) has rows of its own.
        const int top = cell->y + cellAbove +
                        int((face->size->metrics.ascender + 63 - face->glyph->metrics.horiBearingY) >> 6);
        const int pitch = bitmap.pitch;
        for (int r = 0; r < int(bitmap.rows); ++r) {
            const int ty = top + r;
            if (ty < cell->y || ty >= bottom) continue;
            const uint8_t* row = pitch >= 0 ? bitmap.buffer + size_t(r) * size_t(pitch)
                                            : bitmap.buffer + size_t(int(bitmap.rows) - 1 - r) * size_t(-pitch);
            for (int c = 0; c < int(bitmap.width); ++c) {
                const int tx = cell->x + c;
                if (tx >= right) break;
                texture->pixels[size_t(ty) * size_t(stride) + size_t(tx)] =
                    kClearTexel | uint32_t(FontCoverageAt(bitmap.pixel_mode, row, c)) << 24;
            }
        }
    }
    UpdateTextureRegion(texture, cell->x, cell->y, cellWidth, cellHeight);
    return cell;
}

void FontGlyphCache::Release()
{
    if (cells) MEM_FREE(cells);
    cells = nullptr;
    head = tail = nullptr;
    cellCount = 0;
    // The face, owned by the cache since LoadTrueType, is done here; the texture is only
    // forgotten.
    if (face) FT_Done_Face(face);
    face = nullptr;
    texture = nullptr;  // the font's own texture, released with it
    textureId = -1;
}

// --- The TrueType constructor ----------------------------------------------------------------------

CFontMoldra::CFontMoldra(const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    // Clear first so every field has its default when LoadTrueType stops early at a failure.
    Clear();
    m_pName = String_Duplicate(fileName);
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // The requested range is clamped to 0..255: -5..300 is stored as 0..255.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = 3;
    // Failures only print a console line; the font then keeps no glyphs but still takes its index.
    LoadTrueType();
}

void CFontMoldra::LoadTrueType()
{
    int length = 0;
    uint8_t* file = ReadFontFile(m_pName, &length);
    if (!file) {
        gMainConsole->Output("FreeType :: unable to find font file %s\n", m_pName ? m_pName : "");
        return;
    }
    m_pFontFile = file;
    m_fontFileLength = length;
    FT_Face face = nullptr;
    FT_Error e = FT_New_Memory_Face(Font_GetFreeType(), m_pFontFile, length, 0, &face);
    if (e) {
        PrintError("Unable to open font file", e, m_pName);
        return;
    }
    m_glyphCache.face = face;  // released with the font from here on
    e = FT_Set_Char_Size(face, 0, FT_F26Dot6(int64_t(m_size) * 64), 0, 0);
    if (e) {
        PrintError("Unable to set font pixel size", e);
        return;
    }
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (e) {
        PrintError("Unable to select unicode font character map", e);
        return;
    }

    // The characters the face maps, in its order (ascending).  A glyph
    // record holds one UTF-16 code unit: the walk ends past U+FFFF, so codes
    // a record cannot hold are skipped, not cut to 16 bits; a map whose codes
    // stop ascending ends it too.
    std::vector<FT_ULong> codes;
    std::vector<FT_UInt> glyphs;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && c < FT_ULong(FONT_MAX_TRUETYPE_CHARACTERS);
         c = FT_Get_Next_Char(face, c, &index)) {
        if (!codes.empty() && c <= codes.back()) break;
        codes.push_back(c);
        glyphs.push_back(index);
    }
    // The glyphs the font loads (every mapped one and the space's) are
    // measured before FreeType loads any: composites nested into a huge tree
    // would otherwise cost seconds and gigabytes for one glyph.
    std::vector<uint32_t> loaded(glyphs.begin(), glyphs.end());
    loaded.push_back(FT_Get_Char_Index(face, 32));
    if (!Font_CompositesWithinBounds(face, loaded, uint64_t(length), m_pName)) return;
    const std::vector<std::vector<FontKerningPair>> kerning = FaceKerningPairs(face, codes, glyphs);
    size_t bytes = sizeof(FontGlyph) * (codes.size() + 1);
    for (const auto& pairs : kerning) bytes += pairs.size() * sizeof(FontKerningPair);
    AllocateGlyphs(int(codes.size() + 1), bytes);

    uint8_t* at = static_cast<uint8_t*>(m_pGlyphBlock);
    auto* space = reinterpret_cast<FontGlyph*>(at);
    space->ch = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), 0) == 0) space->advance = Low16(Pixels(face->glyph->advance.x));
    m_pGlyphs[0] = space;
    at += sizeof(FontGlyph);
    const FT_Pos asc = face->size->metrics.ascender;
    // Many characters may share a glyph: each glyph is loaded once.
    struct Metrics {
        bool loaded = false;
        int16_t w = 0, h = 0, advance = 0, offset = 0, rise = 0;
    };
    // The room the glyph images take, for the cells.
    FontCellBox box;
    std::vector<int16_t> rises(codes.size() + 1, 0);
    std::unordered_map<FT_UInt, Metrics> metrics;
    for (size_t k = 0; k < codes.size(); ++k) {
        auto* g = reinterpret_cast<FontGlyph*>(at);
        g->ch = uint16_t(codes[k]);
        auto known = metrics.find(glyphs[k]);
        if (known == metrics.end()) {
            Metrics made;
            if (FT_Load_Glyph(face, glyphs[k], 0) == 0) {
                const FT_Glyph_Metrics& m = face->glyph->metrics;
                made.loaded = true;
                made.w = Low16(Pixels(m.width));
                made.h = Low16(long((m.height + asc + 63 - m.horiBearingY) >> 6));
                made.advance = Low16(Pixels(face->glyph->advance.x));
                made.offset = Low16(Pixels(m.horiBearingX));
                // The image's first row lies this far below the line's top
                // (as the cache draws it): above it when negative.
                made.rise = Low16(std::max<long>(0, -long((asc + 63 - m.horiBearingY) >> 6)));
            }
            known = metrics.emplace(glyphs[k], made).first;
        }
        if (known->second.loaded) {
            g->w = known->second.w;
            g->h = known->second.h;
            g->advance = known->second.advance;
            g->offset = known->second.offset;
            rises[k + 1] = std::max<int16_t>(known->second.rise, 0);
            box.width = std::max<int32_t>(box.width, g->w);
            box.above = std::max<int32_t>(box.above, rises[k + 1]);
            box.below = std::max<int32_t>(box.below, g->h);
        }
        g->x = g->y = FONT_GLYPH_NOT_CACHED;
        g->kerningCount = uint16_t(kerning[k].size());
        std::copy(kerning[k].begin(), kerning[k].end(), reinterpret_cast<FontKerningPair*>(g + 1));
        m_pGlyphs[k + 1] = g;
        at += sizeof(FontGlyph) + kerning[k].size() * sizeof(FontKerningPair);
    }
    // The glyphs sorted by character, each with its rise.
    std::vector<std::pair<FontGlyph*, int16_t>> sorted;
    sorted.reserve(size_t(m_glyphCount));
    for (int i = 0; i < m_glyphCount; ++i) sorted.emplace_back(m_pGlyphs[i], rises[size_t(i)]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first->ch < b.first->ch; });
    m_pGlyphRise = static_cast<int16_t*>(MEM_ALLOC(size_t(m_glyphCount) * sizeof(int16_t), true));
    for (int i = 0; i < m_glyphCount; ++i) {
        m_pGlyphs[i] = sorted[size_t(i)].first;
        m_pGlyphRise[i] = sorted[size_t(i)].second;
    }

    m_lineHeight = int32_t(Pixels(face->size->metrics.height));
    // The cells hold the face's real glyph boxes; a glyph larger than its
    // cell is cut to it rather than drawn with its neighbour's ink.
    int cellW = 0, cellH = 0, above = 0;
    FontGlyphCache_CellSize(face, box, &cellW, &cellH, &above);
    const int side = FontGlyphCache_TextureSide(cellW, cellH);
    m_glyphCache.Init(side, side, face, box);
    const FontGlyphCache& cache = m_glyphCache;
    for (int i = 0; i < m_glyphCount; ++i) {
        FontGlyph* g = m_pGlyphs[i];
        g->w = int16_t(std::min<int32_t>(g->w, cache.cellWidth));
        g->h = int16_t(std::min<int32_t>(g->h, cache.cellHeight - cache.cellAbove));
        m_pGlyphRise[i] = int16_t(std::min<int32_t>(m_pGlyphRise[i], cache.cellAbove));
    }
    m_ppCacheSlots = static_cast<FontCacheCell**>(MEM_ALLOC(size_t(m_glyphCount) * sizeof(FontCacheCell*), true));
    m_textureId = m_glyphCache.textureId;
    m_texelBorder = 0.0f;
}

// --- Faces of a file ---------------------------------------------------------------------------------

int Font_FindFace(const char* fileName, int style)
{
    // The style is compared with the low two bits of style_flags, FreeType's italic (1) and bold
    // (2) flags, so 3 asks for bold italic; the result is the first matching face index, or -1.
    int length = 0;
    uint8_t* file = ReadFontFile(fileName, &length);
    if (!file) return -1;
    int found = -1;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(Font_GetFreeType(), file, length, 0, &face) == 0) {
        // Face 0 is opened only to learn how many faces the file holds.
        const FT_Long faces = face->num_faces;
        FT_Done_Face(face);
        for (FT_Long i = 0; i < faces && found < 0; ++i) {
            if (FT_New_Memory_Face(Font_GetFreeType(), file, length, i, &face) != 0) continue;
            if ((face->style_flags & 3) == FT_Long(style)) found = int(i);
            FT_Done_Face(face);
        }
    }
    // The file is freed only after every face opened from it is done.
    MEM_FREE(file);
    return found;
}
