// The shader table (SHDR): count, record offsets (0 = skipped slot).
// Record: name, type (bit 31: extension words follow), eight source text
// offsets, attribute count N, N attribute name offsets; with bit 31 the
// extension version V, then for V >= 1 four blocks as (offset, length), and
// for V >= 2 a fifth block offset, an unread word, a sixth block offset and
// an unread word.  Block bytes follow the record.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

namespace {

void BlockRef(ChunkContext& ctx, const std::optional<Bytes>& block, std::vector<std::pair<Label, const Bytes*>>& out)
{
    if (!block) {
        ctx.U32(0);
        return;
    }
    Label label = ctx.NewLabel();
    ctx.Ref(label);
    out.emplace_back(label, &*block);
}

}  // namespace

void WriteChunk_SHDR(ChunkContext& ctx)
{
    WriteSlotList(ctx, "SHDR", ctx.game.shaders, [&](const Shader& s, std::size_t) {
        ctx.Str(s.name);
        ctx.U32(s.extVersion ? (s.type | 0x80000000u) : (s.type & 0x7FFFFFFFu));
        for (const Text& source : s.sources) ctx.Str(source);
        ctx.U32(static_cast<std::uint32_t>(s.attributes.size()));
        for (const Text& a : s.attributes) ctx.Str(a);
        if (!s.extVersion) return;
        const std::int32_t ver = *s.extVersion;
        ctx.I32(ver);
        std::vector<std::pair<Label, const Bytes*>> blocks;
        if (ver >= 1) {
            for (const std::optional<Bytes>& b : s.blocks) {
                BlockRef(ctx, b, blocks);
                ctx.U32(b ? static_cast<std::uint32_t>(b->size()) : 0u);
            }
        }
        if (ver >= 2) {
            BlockRef(ctx, s.block5, blocks);
            ctx.U32(0);
            BlockRef(ctx, s.block6, blocks);
            ctx.U32(0);
        }
        for (const auto& [label, bytes] : blocks) {
            ctx.Align4();
            ctx.Place(label);
            ctx.Raw(*bytes);
        }
    });
}

}  // namespace gdw
