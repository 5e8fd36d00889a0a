// The path table (PATH): count, record offsets (0 = empty slot); a record is
// {name offset, kind, closed, precision, point count n, n x {x, y, speed}
// float32}.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_PATH(ChunkContext& ctx)
{
    WriteSlotList(ctx, "PATH", ctx.game.paths, [&](const Path& p, std::size_t) {
        ctx.Str(p.name);
        ctx.I32(p.kind);
        ctx.I32(p.closed);
        ctx.I32(p.precision);
        ctx.U32(static_cast<std::uint32_t>(p.points.size()));
        for (const PathPoint& point : p.points) {
            ctx.F32(point.x);
            ctx.F32(point.y);
            ctx.F32(point.speed);
        }
    });
}

}  // namespace gdw
