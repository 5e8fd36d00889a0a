// The options chunk (OPTN), old layout (36 words, first word not negative)
// or new layout (negative marker, version word, option bits).

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_OPTN(ChunkContext& ctx)
{
    const Options& o = ctx.game.options;
    const std::uint32_t base = ctx.Pos();
    std::uint32_t countAt;
    if (o.newLayout) {
        // Option bits: 0 full screen, 2 new audio engine, 4 show cursor,
        // 7 change display, 21 errors abort, 22 unset-variable error,
        // 26 R-tree collisions.
        std::uint32_t bits = o.extraBits;
        if (o.fullScreen) bits |= 1u << 0;
        if (o.newAudioEngine) bits |= 1u << 2;
        if (o.showCursor) bits |= 1u << 4;
        if (o.changeDisplay) bits |= 1u << 7;
        if (o.errorsAbort) bits |= 1u << 21;
        if (o.unsetVariableError) bits |= 1u << 22;
        if (o.rtreeCollisions) bits |= 1u << 26;
        ctx.I32(o.newLayoutMarker);
        ctx.U32(o.newLayoutVersion);
        ctx.U32(bits);
        ctx.Zeros(60 - 12);
        ctx.PatchU32(base + 20, o.windowColour);
        countAt = 60;
    } else {
        ctx.Zeros(140);
        ctx.PatchU32(base + 0, o.fullScreen ? 1 : 0);
        ctx.PatchU32(base + 8, o.newAudioEngine ? 1 : 0);
        ctx.PatchU32(base + 16, o.showCursor ? 1 : 0);
        ctx.PatchU32(base + 32, o.windowColour);
        ctx.PatchU32(base + 36, o.changeDisplay ? 1 : 0);
        ctx.PatchU32(base + 128, o.errorsAbort ? 1 : 0);
        ctx.PatchU32(base + 132, o.unsetVariableError ? 1 : 0);
        countAt = 140;
    }
    ctx.U32(static_cast<std::uint32_t>(o.constants.size()));
    for (const Constant& c : o.constants) {
        ctx.Str(c.name);
        ctx.Str(c.value);
    }
    // Raw words last: they may also override the named settings.
    for (const auto& [offset, word] : o.rawWords) {
        if (offset % 4 != 0 || offset + 4 > countAt)
            throw WriteError("OPTN raw word at offset " + std::to_string(offset) +
                             " is not a word of the fixed part (0.." + std::to_string(countAt - 4) + ", multiple of 4)");
        ctx.PatchU32(base + offset, word);
    }
}

}  // namespace gdw
