// The sprite records (SPRT): count, record offsets (0 = empty slot); a record
// is the fixed part and the layout's tail described at gdw::Sprite.  Frames
// refer to TPAG entries by file offset.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

namespace {

// Writes one word per frame, then the mask count and each mask packed into bit rows; a bad frame
// index or mask size throws WriteError naming the sprite.
void FrameList(ChunkContext& ctx, const Sprite& s, std::size_t index)
{
    const std::string owner = "sprite " + std::to_string(index);
    for (std::int32_t frame : s.frames) {
        // A negative frame index writes 0 in place of an offset.
        if (frame < 0) {
            ctx.U32(0);
            continue;
        }
        if (static_cast<std::size_t>(frame) >= ctx.game.tpages.size())
            throw WriteError(owner + ": frame on texture-page entry " + std::to_string(frame) +
                             ", which does not exist");
        // TPAG places this label at the entry, so the word becomes that entry's file offset.
        ctx.Ref(ctx.TPageLabel(frame));
    }
    ctx.U32(static_cast<std::uint32_t>(s.masks.size()));
    // Width and height are checked only when masks exist, so a sprite without masks may have any
    // size.
    if (s.masks.empty()) return;
    if (s.width <= 0 || s.height <= 0) throw WriteError(owner + ": masks need a width and height above 0");
    const std::size_t w = static_cast<std::size_t>(s.width), h = static_cast<std::size_t>(s.height);
    // Rows are padded to whole bytes, most significant bit first: width 10 gives (10+7)/8 = 2
    // bytes, and pixel 9 sets 0x40 in the second byte.
    const std::size_t rowBytes = (w + 7) / 8;
    for (const Bytes& mask : s.masks) {
        if (mask.size() != w * h)
            throw WriteError(owner + ": a mask of " + std::to_string(mask.size()) + " bytes, not width x height");
        for (std::size_t y = 0; y < h; ++y) {
            Bytes row(rowBytes, 0);
            for (std::size_t x = 0; x < w; ++x)
                if (mask[y * w + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            ctx.Raw(row);
        }
    }
}

}  // namespace

void WriteChunk_SPRT(ChunkContext& ctx)
{
    // A layerMode above 1 adds the playback speed words and lets kind 0 carry a frame list in the
    // extended layout.
    const bool newFormat = ctx.game.header.layerMode > 1;
    WriteSlotList(ctx, "SPRT", ctx.game.sprites, [&](const Sprite& s, std::size_t i) {
        ctx.Str(s.name);
        ctx.I32(s.width);
        ctx.I32(s.height);
        ctx.I32(s.bboxLeft);
        ctx.I32(s.bboxRight);
        ctx.I32(s.bboxBottom);
        ctx.I32(s.bboxTop);
        ctx.Bool(s.transparent);
        ctx.Bool(s.smooth);
        ctx.Bool(s.preload);
        ctx.I32(s.bboxMode);
        ctx.Bool(s.precise);
        ctx.I32(s.xorigin);
        ctx.I32(s.yorigin);
        switch (s.layout) {
            case Sprite::Layout::Classic:
                ctx.U32(static_cast<std::uint32_t>(s.frames.size()));
                FrameList(ctx, s, i);
                break;
            case Sprite::Layout::CountWord:
                // This layout puts a zero word before the frame count.
                ctx.U32(0);
                ctx.U32(static_cast<std::uint32_t>(s.frames.size()));
                FrameList(ctx, s, i);
                break;
            case Sprite::Layout::Extended:
                // -1 stands where the classic layout writes its frame count.
                ctx.I32(-1);
                ctx.U32(0);
                ctx.I32(s.kind);
                if (newFormat) {
                    ctx.F32(s.playbackSpeed);
                    ctx.I32(s.playbackSpeedType);
                }
                // Kind 0 without the new format, and any kind other than 0, 1 or 2, writes nothing
                // more.
                if (s.kind == 0 && newFormat) {
                    ctx.U32(static_cast<std::uint32_t>(s.frames.size()));
                    FrameList(ctx, s, i);
                } else if (s.kind == 1 || s.kind == 2) {
                    ctx.U32(0);
                    ctx.Raw(s.kindData);
                }
                break;
        }
    });
}

}  // namespace gdw
