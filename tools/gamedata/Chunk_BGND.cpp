// The background records (BGND): count, record offsets (0 = empty slot); a
// record is described at gdw::Background.  The image is a TPAG entry,
// referred to by file offset.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_BGND(ChunkContext& ctx)
{
    const bool newFormat = ctx.game.header.layerMode > 1;
    WriteSlotList(ctx, "BGND", ctx.game.backgrounds, [&](const Background& b, std::size_t i) {
        ctx.Str(b.name);
        ctx.Bool(b.transparent);
        ctx.Bool(b.smooth);
        ctx.Bool(b.preload);
        if (b.page < 0) {
            ctx.U32(0);
        } else if (static_cast<std::size_t>(b.page) >= ctx.game.tpages.size()) {
            throw WriteError("background " + std::to_string(i) + ": image on texture-page entry " +
                             std::to_string(b.page) + ", which does not exist");
        } else {
            ctx.Ref(ctx.TPageLabel(b.page));
        }
        if (!newFormat) return;
        ctx.I32(b.tileVersion);
        if (b.tileVersion < 2) return;
        for (std::int32_t v : {b.tileWidth, b.tileHeight, b.borderX, b.borderY, b.columns, b.framesPerTile,
                               b.tileCount, 0})
            ctx.I32(v);
        ctx.U64(static_cast<std::uint64_t>(b.frameTime));
        for (std::uint32_t f : b.frames) ctx.U32(f);
    });
}

}  // namespace gdw
