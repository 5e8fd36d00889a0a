// Internal: the context every chunk writer emits into, and the chunk table.
//
// A chunk writer appends its payload at the end of the file being built.
// Offsets to things not yet placed (texts in STRG, records further on,
// bytecode of code entries) are written as labels and filled in once the
// whole file is laid out.  Adding a chunk: write `void WriteChunk_XXXX(
// ChunkContext&)` in its own Chunk_XXXX.cpp and list it in kChunkWriters
// (Writer.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/gamedata/Writer.h"

namespace gdw {

using Label = std::uint32_t;  // 0 is the null label (written as offset 0)

class ChunkContext {
public:
    ChunkContext(const Game& game, const std::vector<std::string>& knownStrings);

    const Game& game;

    // The format version (header version byte) and the code layouts it selects.
    int Version() const { return game.header.version; }
    bool NewCodeFormat() const { return game.header.version > 14; }

    // --- bytes
    std::uint32_t Pos() const { return static_cast<std::uint32_t>(bytes_.size()); }
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v);
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Bool(bool v) { U32(v ? 1u : 0u); }
    void F32(float v);
    void U64(std::uint64_t v);
    void Raw(const Bytes& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void Align4() { while (bytes_.size() % 4 != 0) bytes_.push_back(0); }
    void PatchU32(std::uint32_t at, std::uint32_t v);
    std::uint32_t WordAt(std::uint32_t at) const;

    // --- labels: offsets filled in after layout
    Label NewLabel();
    void Place(Label label);
    void PlaceAt(Label label, std::uint32_t at) { if (label != 0) offsets_[label] = at; }
    // Writes a word that becomes the label's offset plus `addend` (0 for the null label).
    void Ref(Label label, std::int32_t addend = 0);
    // Writes a word that becomes the label's offset minus `base`.
    void RelRef(Label label, std::uint32_t base);
    // Makes the word at `at` become the label's offset plus `addend`.
    void RefAt(std::uint32_t at, Label label, std::int32_t addend = 0);

    // --- texts: an offset to the text in STRG, 0 for none
    void Str(const Text& text);
    void StrAt(std::uint32_t at, const Text& text);
    Label StringLabel(const std::string& text);  // label of the STRG record (length word)
    const std::vector<std::string>& Strings() const { return strings_; }

    // --- code entries: label of the first byte of entry i's bytecode
    Label CodeBytecode(std::int32_t entry);
    // --- texture-page entries: label of TPAG entry i (placed by the TPAG writer)
    Label TPageLabel(std::int32_t index);
    // Chains the references of a VARI or FUNC record; `keepMask` are the
    // operand bits kept (0 for the whole word).
    void ChainRefs(const std::vector<CodeRef>& refs, std::uint32_t keepMask, const std::string& owner);
    // Writes the occurrence count and first occurrence of a record.
    void Occurrences(const std::vector<CodeRef>& refs, std::uint32_t count, std::uint32_t first,
                     const std::string& owner);

    // --- layout information
    void Symbol(const std::string& name) { symbols_[name] = Pos(); }
    void SymbolAt(const std::string& name, std::uint32_t at) { symbols_[name] = at; }

    // Runs after every chunk has been written: resolves the labels and the
    // reference chains.  Throws WriteError for labels that were never placed.
    void Resolve();

    Bytes& Data() { return bytes_; }
    const std::map<std::string, std::uint32_t>& Symbols() const { return symbols_; }
    bool Placed(Label label) const { return label != 0 && offsets_[label] != kUnplaced; }
    std::uint32_t OffsetOf(Label label) const { return offsets_[label]; }

private:
    static constexpr std::uint32_t kUnplaced = 0xFFFFFFFFu;
    struct Fixup {
        std::uint32_t at;
        Label label;
        std::int64_t addend;
        bool relative;
        std::uint32_t base;
    };
    struct Chain {
        std::vector<CodeRef> refs;
        std::uint32_t keepMask;
        std::string owner;
    };

    Bytes bytes_;
    std::vector<std::uint32_t> offsets_{kUnplaced};
    std::vector<Fixup> fixups_;
    std::vector<Chain> chains_;
    std::vector<std::string> strings_;
    std::map<std::string, Label> stringLabels_;
    std::map<std::int32_t, Label> codeLabels_;
    std::map<std::int32_t, Label> tpageLabels_;
    std::map<std::string, std::uint32_t> symbols_;
};

// Shared by OBJT and TMLN: an event entry {subtype, action count, action
// offsets} followed by its action records.
void WriteEventEntry(ChunkContext& ctx, const Event& event);

// A u32 count and that many u32 offsets of records written later: the label
// of each record, for the caller to place where the record starts.
inline std::vector<Label> WriteOffsets(ChunkContext& ctx, std::size_t count)
{
    ctx.U32(static_cast<std::uint32_t>(count));
    std::vector<Label> labels;
    for (std::size_t i = 0; i < count; ++i) {
        labels.push_back(ctx.NewLabel());
        ctx.Ref(labels.back());
    }
    return labels;
}

// A list of records: u32 count, count u32 offsets (0 for an empty slot),
// then each record as written by `record` at a 4-aligned offset, recorded as
// the symbol "<name>[i]".
template <class Item, class Fn>
void WriteRecordList(ChunkContext& ctx, const std::string& name, const std::vector<Item>& items, Fn record)
{
    std::vector<Label> labels = WriteOffsets(ctx, items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ctx.Align4();
        ctx.Symbol(name + "[" + std::to_string(i) + "]");
        ctx.Place(labels[i]);
        record(items[i], i);
    }
}

// Same for optional items: an unset item is an offset of 0 and no record.
template <class Item, class Fn>
void WriteSlotList(ChunkContext& ctx, const std::string& name, const std::vector<std::optional<Item>>& items,
                   Fn record)
{
    ctx.U32(static_cast<std::uint32_t>(items.size()));
    std::vector<Label> labels;
    for (const auto& item : items) {
        labels.push_back(item ? ctx.NewLabel() : 0);
        ctx.Ref(labels.back());
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        ctx.Align4();
        ctx.Symbol(name + "[" + std::to_string(i) + "]");
        ctx.Place(labels[i]);
        record(*items[i], i);
    }
}

void WriteChunk_Header(ChunkContext& ctx);
void WriteChunk_OPTN(ChunkContext& ctx);
void WriteChunk_LANG(ChunkContext& ctx);
void WriteChunk_EXTN(ChunkContext& ctx);
void WriteChunk_SCPT(ChunkContext& ctx);
void WriteChunk_GLOB(ChunkContext& ctx);
void WriteChunk_SHDR(ChunkContext& ctx);
void WriteChunk_TMLN(ChunkContext& ctx);
void WriteChunk_OBJT(ChunkContext& ctx);
void WriteChunk_ROOM(ChunkContext& ctx);
void WriteChunk_TPAG(ChunkContext& ctx);
void WriteChunk_CODE(ChunkContext& ctx);
void WriteChunk_VARI(ChunkContext& ctx);
void WriteChunk_FUNC(ChunkContext& ctx);
void WriteChunk_STRG(ChunkContext& ctx);
void WriteChunk_TXTR(ChunkContext& ctx);
void WriteChunk_SOND(ChunkContext& ctx);
void WriteChunk_AGRP(ChunkContext& ctx);
void WriteChunk_AUDO(ChunkContext& ctx);
void WriteChunk_PATH(ChunkContext& ctx);
void WriteChunk_SPRT(ChunkContext& ctx);
void WriteChunk_FONT(ChunkContext& ctx);

}  // namespace gdw
