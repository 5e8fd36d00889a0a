// The script table (SCPT): count, record offsets (0 = empty slot); a record
// is {name offset, code entry index}.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_SCPT(ChunkContext& ctx)
{
    WriteSlotList(ctx, "SCPT", ctx.game.scripts, [&](const Script& s, std::size_t) {
        ctx.Str(s.name);
        ctx.I32(s.code);
    });
}

}  // namespace gdw
