// The timeline table (TMLN): count, record offsets (0 = empty slot); a
// record is {name offset, moment count m, m x {time, event entry offset}},
// followed by its event entries and their action records.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_TMLN(ChunkContext& ctx)
{
    WriteSlotList(ctx, "TMLN", ctx.game.timelines, [&](const Timeline& t, std::size_t) {
        ctx.Str(t.name);
        ctx.U32(static_cast<std::uint32_t>(t.moments.size()));
        std::vector<Label> entries;
        for (const Moment& m : t.moments) {
            ctx.I32(m.time);
            entries.push_back(ctx.NewLabel());
            ctx.Ref(entries.back());
        }
        for (std::size_t i = 0; i < t.moments.size(); ++i) {
            ctx.Place(entries[i]);
            WriteEventEntry(ctx, t.moments[i].event);
        }
    });
}

}  // namespace gdw
