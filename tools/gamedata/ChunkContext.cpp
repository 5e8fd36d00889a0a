// The byte buffer, labels, texts and reference chains shared by the chunk writers.

#include <cstring>

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

// Texts from the first pass get their labels first, in the given order. Duplicates collapse in
// StringLabel, so strings_ starts with each text once.
ChunkContext::ChunkContext(const Game& g, const std::vector<std::string>& knownStrings) : game(g)
{
    // Texts keep the order they had in the first pass, so that the STRG
    // table is complete wherever the STRG chunk sits in the file.
    for (const std::string& text : knownStrings) StringLabel(text);
}

// Little-endian, low byte first: 0x1234 appends 0x34 then 0x12.
void ChunkContext::U16(std::uint16_t v)
{
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ChunkContext::U32(std::uint32_t v)
{
    // Byte i carries bits 8i to 8i+7, so 0x11223344 appends 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ChunkContext::F32(float v)
{
    // memcpy takes the float's four bytes as an integer without a type-punning cast. The file
    // therefore receives the float's bit pattern, little-endian.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ChunkContext::U64(std::uint64_t v)
{
    // Low half first, which keeps the 64-bit value little-endian as well.
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
}

void ChunkContext::PatchU32(std::uint32_t at, std::uint32_t v)
{
    // Overwrites four bytes already written and never grows the buffer. at+3 must lie inside
    // bytes_, since operator[] does no bounds check.
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t ChunkContext::WordAt(std::uint32_t at) const
{
    // Reads back the little-endian word that U32 or PatchU32 stored at at.
    return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
}

Label ChunkContext::NewLabel()
{
    // A label is an index into offsets_. It stays kUnplaced until Place records where its record
    // begins.
    offsets_.push_back(kUnplaced);
    return static_cast<Label>(offsets_.size() - 1);
}

void ChunkContext::Place(Label label)
{
    // Label 0 stands for "no record" and is never placed. A second Place moves the label to the
    // new position.
    if (label != 0) offsets_[label] = Pos();
}

void ChunkContext::RefAt(std::uint32_t at, Label label, std::int32_t addend)
{
    // Label 0 is a null reference: the word is zeroed now and no fixup is kept.
    if (label == 0) {
        PatchU32(at, 0);
        return;
    }
    // The word is filled in by Resolve, once every label has its offset. This lets a reference
    // point forward to records written later.
    fixups_.push_back({at, label, addend, false, 0});
}

void ChunkContext::Ref(Label label, std::int32_t addend)
{
    // Reserves a zero word at the current position, then registers it for patching.
    std::uint32_t at = Pos();
    U32(0);
    RefAt(at, label, addend);
}

void ChunkContext::RelRef(Label label, std::uint32_t base)
{
    std::uint32_t at = Pos();
    U32(0);
    // Resolve will write the label's offset minus base. A label placed at 0x200 with base 0x180
    // becomes 0x80.
    fixups_.push_back({at, label, 0, true, base});
}

Label ChunkContext::StringLabel(const std::string& text)
{
    // Each distinct text gets one label. Every reference to the same text therefore points at the
    // same STRG record, and strings_ keeps first-seen order.
    auto it = stringLabels_.find(text);
    if (it != stringLabels_.end()) return it->second;
    Label label = NewLabel();
    stringLabels_.emplace(text, label);
    strings_.push_back(text);
    return label;
}

void ChunkContext::Str(const Text& text)
{
    std::uint32_t at = Pos();
    U32(0);
    StrAt(at, text);
}

// Addend 4 skips the length word. A text record placed at 0x100 is referenced as 0x104. An empty
// Text writes 0.
void ChunkContext::StrAt(std::uint32_t at, const Text& text)
{
    // A text offset points past the length word, at the text itself.
    if (text) RefAt(at, StringLabel(*text), 4);
    else PatchU32(at, 0);
}

Label ChunkContext::CodeBytecode(std::int32_t entry)
{
    // One label per code entry, shared by every reference into that entry's bytecode.
    auto it = codeLabels_.find(entry);
    if (it != codeLabels_.end()) return it->second;
    Label label = NewLabel();
    codeLabels_.emplace(entry, label);
    return label;
}

Label ChunkContext::TPageLabel(std::int32_t index)
{
    // One label per texture-page index, created on first request.
    auto it = tpageLabels_.find(index);
    if (it != tpageLabels_.end()) return it->second;
    Label label = NewLabel();
    tpageLabels_.emplace(index, label);
    return label;
}

namespace {

// Length of the bytecode a reference may point into.
std::size_t BytecodeLength(const Game& game, std::int32_t entry)
{
    // The caller has already checked that entry is in range. A shared entry gets its parent's
    // length minus sharedOffset: a parent of 100 bytes at offset 40 gives 60, and an offset past
    // the parent gives 0. A sharesWith outside the table falls back to the entry's own bytecode.
    const CodeEntry& e = game.code[static_cast<std::size_t>(entry)];
    if (e.sharesWith >= 0 && static_cast<std::size_t>(e.sharesWith) < game.code.size()) {
        std::size_t parent = game.code[static_cast<std::size_t>(e.sharesWith)].bytecode.size();
        return e.sharedOffset <= parent ? parent - e.sharedOffset : 0;
    }
    return e.bytecode.size();
}

}  // namespace

void ChunkContext::Occurrences(const std::vector<CodeRef>& refs, std::uint32_t count, std::uint32_t first,
                               const std::string& owner)
{
    // With no references, count and first are written as they were given.
    if (refs.empty()) {
        U32(count);
        U32(first);
        return;
    }
    for (const CodeRef& ref : refs) {
        // Every reference is checked before this call writes anything, so a throw leaves no
        // partial record from it.
        if (ref.entry < 0 || static_cast<std::size_t>(ref.entry) >= game.code.size())
            throw WriteError(owner + ": reference into code entry " + std::to_string(ref.entry) +
                             ", which does not exist");
        // A reference needs 8 bytes, an instruction word and its operand. With 60 bytes, offset 52
        // fits; offset 53 would end at 61 and throws.
        if (static_cast<std::size_t>(ref.offset) + 8 > BytecodeLength(game, ref.entry))
            throw WriteError(owner + ": reference at byte " + std::to_string(ref.offset) + " of code entry " +
                             std::to_string(ref.entry) + " does not fit in its bytecode (instruction and operand)");
    }
    // Writes the number of references and an absolute reference to the first one: its entry's
    // bytecode offset plus its byte offset.
    U32(static_cast<std::uint32_t>(refs.size()));
    Ref(CodeBytecode(refs.front().entry), static_cast<std::int32_t>(refs.front().offset));
}

void ChunkContext::ChainRefs(const std::vector<CodeRef>& refs, std::uint32_t keepMask, const std::string& owner)
{
    // Only two or more references form a chain, since a lone reference has no next one to point
    // to.
    if (refs.size() > 1) chains_.push_back({refs, keepMask, owner});
}

void ChunkContext::Resolve()
{
    for (const Fixup& f : fixups_) {
        // An unplaced label is looked up in each label map to name the missing chunk. Only a label
        // belonging to none of them gets the internal error.
        if (offsets_[f.label] == kUnplaced) {
            for (const auto& [text, label] : stringLabels_)
                if (label == f.label)
                    throw WriteError("the text \"" + text + "\" is referenced but the file has no STRG chunk");
            for (const auto& [entry, label] : codeLabels_)
                if (label == f.label)
                    throw WriteError("bytecode of code entry " + std::to_string(entry) +
                                     " is referenced but the file has no CODE chunk");
            for (const auto& [index, label] : tpageLabels_)
                if (label == f.label)
                    throw WriteError("texture-page entry " + std::to_string(index) +
                                     " is referenced but the file has no TPAG chunk");
            throw WriteError("internal: a record offset was never placed");
        }
        // Computed in 64 bits so that offset plus addend cannot wrap before the cast keeps the low
        // 32 bits.
        std::int64_t value = f.relative ? static_cast<std::int64_t>(offsets_[f.label]) - f.base
                                        : static_cast<std::int64_t>(offsets_[f.label]) + f.addend;
        PatchU32(f.at, static_cast<std::uint32_t>(value));
    }
    // Chains run after all fixups. They rewrite operands inside bytecode that is already in the
    // buffer.
    for (const Chain& chain : chains_) {
        std::vector<std::uint32_t> at;
        for (const CodeRef& ref : chain.refs) {
            Label label = CodeBytecode(ref.entry);
            // A reference's instruction sits at its entry's placed bytecode offset plus
            // ref.offset.
            if (offsets_[label] == kUnplaced)
                throw WriteError(chain.owner + ": code entry " + std::to_string(ref.entry) +
                                 " has no bytecode in the file (no CODE chunk)");
            at.push_back(offsets_[label] + ref.offset);
        }
        // Each operand holds the distance from its instruction to the next
        // reference's instruction; the last keeps its operand.
        for (std::size_t i = 0; i + 1 < at.size(); ++i) {
            // Instructions at 0x1000 and 0x1010 give a distance of 0x10. With keepMask 0xFF000000
            // and operand 0xAB00FFFF, the operand becomes 0xAB000010.
            std::uint32_t distance = at[i + 1] - at[i];
            std::uint32_t operand = WordAt(at[i] + 4);
            PatchU32(at[i] + 4, (operand & chain.keepMask) | (distance & ~chain.keepMask));
        }
    }
}

void WriteEventEntry(ChunkContext& ctx, const Event& event)
{
    // The subtype comes first, then the action offset table from WriteOffsets. Each label is
    // placed just before its action's words, so the table resolves to the action records.
    ctx.U32(event.subtype);
    std::vector<Label> labels = WriteOffsets(ctx, event.actions.size());
    for (std::size_t i = 0; i < event.actions.size(); ++i) {
        ctx.Place(labels[i]);
        for (std::uint32_t w : event.actions[i].words) ctx.U32(w);
        // The action's code follows its words as a signed 32-bit value.
        ctx.I32(event.actions[i].code);
    }
}

}  // namespace gdw
