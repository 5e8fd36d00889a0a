// The code entry table (CODE): count, record offsets.
// Old layout (header version up to 14): record {name, bytecode length,
// bytecode}.  New layout (above 14): the bytecode of every entry comes first,
// then the 20-byte records {name, length, u16 locals, u16 arguments, bytecode
// position relative to the address of this field (+12), +16 word}.  An entry
// whose bytecode lies inside another's writes no bytecode of its own; its
// length is the rest of the other entry's bytecode from that point.

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

namespace {

void CheckShared(const Game& game, std::size_t i)
{
    const CodeEntry& e = game.code[i];
    if (e.sharesWith < 0) return;
    std::string what = "code entry " + std::to_string(i);
    if (static_cast<std::size_t>(e.sharesWith) >= game.code.size())
        throw WriteError(what + " shares the bytecode of entry " + std::to_string(e.sharesWith) +
                         ", which does not exist");
    const CodeEntry& parent = game.code[static_cast<std::size_t>(e.sharesWith)];
    if (parent.sharesWith >= 0)
        throw WriteError(what + " shares the bytecode of entry " + std::to_string(e.sharesWith) +
                         ", which itself has none of its own");
    if (e.sharedOffset > parent.bytecode.size() || e.sharedOffset % 4 != 0)
        throw WriteError(what + ": shared offset " + std::to_string(e.sharedOffset) +
                         " is not an instruction boundary inside entry " + std::to_string(e.sharesWith));
}

}  // namespace

void WriteChunk_CODE(ChunkContext& ctx)
{
    const std::vector<CodeEntry>& code = ctx.game.code;
    const std::size_t n = code.size();
    std::vector<Label> records = WriteOffsets(ctx, n);

    if (!ctx.NewCodeFormat()) {
        for (std::size_t i = 0; i < n; ++i) {
            const CodeEntry& e = code[i];
            ctx.Align4();
            ctx.Symbol("CODE[" + std::to_string(i) + "]");
            ctx.Place(records[i]);
            ctx.Str(e.name);
            ctx.U32(static_cast<std::uint32_t>(e.bytecode.size()));
            ctx.Symbol("CODE.bytecode[" + std::to_string(i) + "]");
            ctx.Place(ctx.CodeBytecode(static_cast<std::int32_t>(i)));
            ctx.Raw(e.bytecode);
        }
        return;
    }

    std::vector<std::uint32_t> blobAt(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        CheckShared(ctx.game, i);
        if (code[i].sharesWith >= 0) continue;
        ctx.Align4();
        blobAt[i] = ctx.Pos();
        ctx.Raw(code[i].bytecode);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const CodeEntry& e = code[i];
        std::uint32_t length = static_cast<std::uint32_t>(e.bytecode.size());
        std::uint32_t extra = 0;
        if (e.sharesWith >= 0) {
            blobAt[i] = blobAt[static_cast<std::size_t>(e.sharesWith)] + e.sharedOffset;
            length = static_cast<std::uint32_t>(code[static_cast<std::size_t>(e.sharesWith)].bytecode.size()) -
                     e.sharedOffset;
            extra = e.sharedOffset;
        }
        if (e.extraWord) extra = *e.extraWord;
        ctx.PlaceAt(ctx.CodeBytecode(static_cast<std::int32_t>(i)), blobAt[i]);
        ctx.SymbolAt("CODE.bytecode[" + std::to_string(i) + "]", blobAt[i]);
        ctx.Align4();
        ctx.Symbol("CODE[" + std::to_string(i) + "]");
        ctx.Place(records[i]);
        ctx.Str(e.name);
        ctx.U32(length);
        ctx.U16(e.locals);
        ctx.U16(e.arguments);
        ctx.I32(static_cast<std::int32_t>(blobAt[i] - ctx.Pos()));
        ctx.U32(extra);
    }
}

}  // namespace gdw
