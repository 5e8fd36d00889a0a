// The font records (FONT): count, record offsets (0 = empty slot); a record
// is the fixed part and its glyph offsets, the glyph records follow it in
// ascending order of character; the chunk ends with the sprite-font
// character table (256 u16 codes, its last 512 bytes).

#include <algorithm>

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_FONT(ChunkContext& ctx)
{
    WriteSlotList(ctx, "FONT", ctx.game.fonts, [&](const Font& f, std::size_t i) {
        std::vector<const FontGlyph*> glyphs;
        for (const FontGlyph& g : f.glyphs) glyphs.push_back(&g);
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
        if (f.antialias < -1 || f.antialias > 254)
            throw WriteError("font " + std::to_string(i) + ": antialias " + std::to_string(f.antialias) +
                             " does not fit its byte (0 to 254, or -1 for none)");
        ctx.Str(f.name);
        ctx.Str(f.faceName);
        ctx.I32(f.size);
        ctx.Bool(f.bold);
        ctx.Bool(f.italic);
        ctx.U32(std::uint32_t(f.first) | std::uint32_t(f.charset) << 16 | std::uint32_t(f.antialias + 1) << 24);
        ctx.I32(f.last);
        if (f.tpage < 0) {
            ctx.U32(0);
        } else {
            if (static_cast<std::size_t>(f.tpage) >= ctx.game.tpages.size())
                throw WriteError("font " + std::to_string(i) + ": texture-page entry " + std::to_string(f.tpage) +
                                 " does not exist");
            ctx.Ref(ctx.TPageLabel(f.tpage));
        }
        ctx.F32(f.xscale);
        ctx.F32(f.yscale);
        std::vector<Label> labels = WriteOffsets(ctx, glyphs.size());
        for (std::size_t g = 0; g < glyphs.size(); ++g) {
            const FontGlyph& glyph = *glyphs[g];
            ctx.SymbolAt("FONT[" + std::to_string(i) + "].glyph[" + std::to_string(g) + "]", ctx.Pos());
            ctx.Place(labels[g]);
            ctx.U16(glyph.ch);
            for (std::int16_t v : {glyph.x, glyph.y, glyph.w, glyph.h, glyph.advance, glyph.offset}) ctx.I16(v);
            ctx.U16(static_cast<std::uint16_t>(glyph.kerning.size()));
            for (const auto& [ch, amount] : glyph.kerning) {
                ctx.U16(ch);
                ctx.I16(amount);
            }
        }
    });
    ctx.Align4();
    ctx.Symbol("FONT.characters");
    for (std::uint16_t c : ctx.game.fontCharacters) ctx.U16(c);
}

}  // namespace gdw
