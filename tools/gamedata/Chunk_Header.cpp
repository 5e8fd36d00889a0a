// The header chunk (GEN8 / GEN7 / GENL).
//
// Fields exist by header version; the room order (count, then the indices)
// sits right after the last field of the version, where the runner's reader
// looks for it (GameHeader_RoomOrderAt, shared with the runner).  Version 14
// and up in layer mode: ten words and the game speed (float) follow the
// indices.

#include "tools/gamedata/ChunkWriter.h"

#include "Files/Runner/Runner_HeaderLayout.h"

#include <cstring>

namespace gdw {

namespace {

struct HeaderImage {
    Bytes bytes;
    void Grow(std::size_t end)
    {
        if (bytes.size() < end) bytes.resize(end, 0);
    }
    void U32(std::uint32_t at, std::uint32_t v)
    {
        Grow(at + 4);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void U64(std::uint32_t at, std::uint64_t v)
    {
        U32(at, static_cast<std::uint32_t>(v));
        U32(at + 4, static_cast<std::uint32_t>(v >> 32));
    }
};

}  // namespace

void WriteChunk_Header(ChunkContext& ctx)
{
    const Header& h = ctx.game.header;
    const int v = h.version;
    HeaderImage img;

    img.Grow(4);
    img.bytes[0] = h.flags;
    img.bytes[1] = h.version;
    img.bytes[2] = static_cast<std::uint8_t>(h.word2);
    img.bytes[3] = static_cast<std::uint8_t>(h.word2 >> 8);
    img.U32(4, h.word4);
    img.U32(8, 0);  // configuration name (text offset, below)
    img.U32(12, h.lastInstanceId);
    img.U32(16, h.lastTileId);
    img.U32(20, h.gameId);
    for (int i = 0; i < 4; ++i) img.U32(24 + 4 * i, h.idWords[i]);
    img.U32(40, 0);  // project name (text offset, below)
    img.U32(44, h.layerMode);
    for (int i = 0; i < 3; ++i) img.U32(48 + 4 * i, h.word48[i]);
    if (v >= 8) {
        img.U32(60, h.windowWidth);
        img.U32(64, h.windowHeight);
        img.U32(68, h.optionFlags);
    }
    img.U32(72, h.word72);
    img.Grow(92);
    std::memcpy(&img.bytes[76], h.bytes76.data(), 16);
    img.U64(92, h.value92);
    if (v >= 10) img.U32(100, 0);  // display name (text offset, below)
    if (v >= 11) img.U64(104, h.value104);
    if (v >= 12) img.U64(112, h.value112);
    if (v >= 13) img.U32(120, h.steamAppId);
    if (v >= 14) img.U32(124, h.debuggerPort);

    // Room order: given, or every room in index order.
    std::vector<std::int32_t> order;
    if (h.roomOrder) {
        order = *h.roomOrder;
    } else {
        for (std::size_t i = 0; i < ctx.game.rooms.size(); ++i)
            if (ctx.game.rooms[i]) order.push_back(static_cast<std::int32_t>(i));
    }
    const std::uint32_t countAt = GameHeader_RoomOrderAt(v);
    const std::uint32_t orderEnd = countAt + 4 + 4 * static_cast<std::uint32_t>(order.size());
    img.U32(countAt, static_cast<std::uint32_t>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        img.U32(countAt + 4 + 4 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(order[i]));
    if (v >= 14 && h.layerMode > 1) {
        std::uint32_t at = orderEnd;
        for (std::uint32_t w : h.timingWords) {
            img.U32(at, w);
            at += 4;
        }
        std::uint32_t bits;
        std::memcpy(&bits, &h.gameSpeed, 4);
        img.U32(at, bits);
    }

    const std::uint32_t base = ctx.Pos();
    ctx.Raw(img.bytes);
    // Text fields that the room order did not overwrite (versions up to 7).
    auto overlapsOrder = [&](std::uint32_t at) { return at + 4 > countAt && at < orderEnd; };
    ctx.StrAt(base + 8, h.configName);
    if (!overlapsOrder(40)) ctx.StrAt(base + 40, h.projectName);
    if (v >= 10) ctx.StrAt(base + 100, h.displayName);
}

}  // namespace gdw
