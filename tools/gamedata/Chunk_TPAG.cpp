// The texture-page entries (TPAG): count, entry offsets; an entry is eleven
// int16 fields (22 bytes), each entry starting at a multiple of 4.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_TPAG(ChunkContext& ctx)
{
    WriteRecordList(ctx, "TPAG", ctx.game.tpages, [&](const TPageEntry& e, std::size_t i) {
        ctx.Place(ctx.TPageLabel(static_cast<std::int32_t>(i)));  // sprite frames point here
        for (std::int16_t v : {e.x, e.y, e.width, e.height, e.trimX, e.trimY, e.cropWidth, e.cropHeight,
                               e.fullWidth, e.fullHeight, e.texture})
            ctx.I16(v);
    });
}

}  // namespace gdw
