// The variable table (VARI).
// New layout (header version above 14): global count, instance count, local
// count, then 20-byte records {name, scope, index, occurrence count, first
// occurrence} to the end of the chunk.  Old layout: 12-byte records {name,
// occurrence count, first occurrence} to the end of the chunk.

#include <algorithm>

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_VARI(ChunkContext& ctx)
{
    const Game& g = ctx.game;
    const bool newLayout = ctx.NewCodeFormat();
    if (newLayout) {
        std::uint32_t globals = 0, instances = 0, locals = 0;
        for (const VariableRecord& v : g.variables) {
            std::uint32_t slots = v.index >= 0 ? static_cast<std::uint32_t>(v.index) + 1 : 0;
            if (v.scope == kScopeGlobal) globals = std::max(globals, slots);
            if (v.scope == kScopeInstance) instances = std::max(instances, slots);
        }
        for (const LocalsList& l : g.locals) locals = std::max(locals, static_cast<std::uint32_t>(l.locals.size()));
        ctx.U32(g.globalCount.value_or(globals));
        ctx.U32(g.instanceCount.value_or(instances));
        ctx.U32(g.localCount.value_or(locals));
    }
    for (std::size_t i = 0; i < g.variables.size(); ++i) {
        const VariableRecord& v = g.variables[i];
        std::string owner = "variable ";
        if (v.name) {
            owner += *v.name;
        } else {
            owner += '#';
            owner += std::to_string(i);
        }
        ctx.Symbol("VARI[" + std::to_string(i) + "]");
        ctx.Str(v.name);
        if (newLayout) {
            ctx.I32(v.scope);
            ctx.I32(v.index);
        }
        ctx.Occurrences(v.refs, v.occurrences, v.firstOccurrence, owner);
        // The distance sits in the low 28 (new) or 29 (old) bits of the operand.
        ctx.ChainRefs(v.refs, newLayout ? 0xF0000000u : 0xE0000000u, owner);
    }
}

}  // namespace gdw
