// The sound chunks: SOND (count, record offsets, 0 = empty slot; a record is
// {name, kind, extension, file name, effects, volume, pan, group, AUDO
// index}), AGRP (count, offsets of {name} records) and AUDO (count, entry
// offsets, 0 = none; an entry is {u32 length, the file image}, at a multiple
// of 4), and the audio-group file, whose AUDO offsets count from its own
// start.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_SOND(ChunkContext& ctx)
{
    WriteSlotList(ctx, "SOND", ctx.game.sounds, [&](const Sound& s, std::size_t) {
        ctx.Str(s.name);
        ctx.I32(s.kind);
        ctx.Str(s.extension);
        ctx.Str(s.fileName);
        ctx.U32(s.effects);
        ctx.F32(s.volume);
        ctx.F32(s.pan);
        ctx.I32(s.group);
        ctx.I32(s.audioIndex);
    });
}

void WriteChunk_AGRP(ChunkContext& ctx)
{
    WriteSlotList(ctx, "AGRP", ctx.game.audioGroups, [&](const AudioGroup& g, std::size_t) { ctx.Str(g.name); });
}

void WriteChunk_AUDO(ChunkContext& ctx)
{
    WriteSlotList(ctx, "AUDO", ctx.game.audio, [&](const Bytes& image, std::size_t) {
        ctx.U32(static_cast<std::uint32_t>(image.size()));
        ctx.Raw(image);
    });
}

Bytes WriteAudioGroupFile(const std::vector<std::optional<Bytes>>& entries)
{
    Bytes out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto patch = [&out](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&out](const char* text) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
    };
    tag("FORM");
    u32(0);
    tag("AUDO");
    u32(0);
    u32(static_cast<std::uint32_t>(entries.size()));
    const std::size_t table = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) u32(0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        while (out.size() % 4 != 0) out.push_back(0);
        patch(table + 4 * i, static_cast<std::uint32_t>(out.size()));
        u32(static_cast<std::uint32_t>(entries[i]->size()));
        out.insert(out.end(), entries[i]->begin(), entries[i]->end());
    }
    while (out.size() % 4 != 0) out.push_back(0);
    patch(4, static_cast<std::uint32_t>(out.size() - 8));
    patch(12, static_cast<std::uint32_t>(out.size() - 16));
    return out;
}

}  // namespace gdw
