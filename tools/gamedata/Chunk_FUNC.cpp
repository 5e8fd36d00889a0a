// The function table (FUNC).
// New layout (header version above 14): count, 12-byte records {name,
// occurrence count, first occurrence}, then the local variable lists: list
// count, and per code entry {local count, code entry name, local count x
// {slot, name}}.  Old layout: 12-byte records to the end of the chunk.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_FUNC(ChunkContext& ctx)
{
    const Game& g = ctx.game;
    const bool newLayout = ctx.NewCodeFormat();
    if (newLayout) ctx.U32(static_cast<std::uint32_t>(g.functions.size()));
    for (std::size_t i = 0; i < g.functions.size(); ++i) {
        const FunctionRecord& f = g.functions[i];
        std::string owner = "function ";
        if (f.name) {
            owner += *f.name;
        } else {
            owner += '#';
            owner += std::to_string(i);
        }
        ctx.Symbol("FUNC[" + std::to_string(i) + "]");
        ctx.Str(f.name);
        ctx.Occurrences(f.refs, f.occurrences, f.firstOccurrence, owner);
        ctx.ChainRefs(f.refs, 0, owner);
    }
    if (!newLayout) return;
    ctx.Symbol("FUNC.locals");
    ctx.U32(static_cast<std::uint32_t>(g.locals.size()));
    for (const LocalsList& l : g.locals) {
        ctx.U32(static_cast<std::uint32_t>(l.locals.size()));
        ctx.Str(l.codeName);
        for (const LocalName& local : l.locals) {
            ctx.I32(local.slot);
            ctx.Str(local.name);
        }
    }
}

}  // namespace gdw
