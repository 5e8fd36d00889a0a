// The global initialisation list (GLOB): count, then code entry indexes.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_GLOB(ChunkContext& ctx)
{
    ctx.U32(static_cast<std::uint32_t>(ctx.game.globalInit.size()));
    for (std::int32_t code : ctx.game.globalInit) ctx.I32(code);
}

}  // namespace gdw
