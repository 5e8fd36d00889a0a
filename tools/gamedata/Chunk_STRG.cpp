// The string table (STRG): count, offsets of the string records; a record is
// {u32 byte length, UTF-8 bytes, NUL}, padded to a multiple of 4.  The table
// offsets point at the length word; every text offset elsewhere in the file
// points at the text, 4 bytes further on.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

void WriteChunk_STRG(ChunkContext& ctx)
{
    // Copy: the list does not grow here, but keep the loop independent of it.
    const std::vector<std::string> strings = ctx.Strings();
    ctx.U32(static_cast<std::uint32_t>(strings.size()));
    for (const std::string& s : strings) ctx.Ref(ctx.StringLabel(s));
    for (const std::string& s : strings) {
        ctx.Align4();
        ctx.Place(ctx.StringLabel(s));
        ctx.U32(static_cast<std::uint32_t>(s.size()));
        ctx.Raw(Bytes(s.begin(), s.end()));
        ctx.U8(0);
    }
}

}  // namespace gdw
