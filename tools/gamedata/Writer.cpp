// The FORM container: chunk order, chunk headers, the two passes and the
// model conveniences.

#include "tools/gamedata/Writer.h"

#include <algorithm>
#include <cstring>

#include "tools/gamedata/ChunkWriter.h"

namespace gdw {

namespace {

// Pairs a chunk tag with the function that emits that chunk's payload from the model.
struct ChunkWriterEntry {
    const char* tag;
    void (*write)(ChunkContext&);
};

// Every chunk the writer can build from the model.
const ChunkWriterEntry kChunkWriters[] = {
    {"GEN8", WriteChunk_Header}, {"GEN7", WriteChunk_Header}, {"GENL", WriteChunk_Header},
    {"OPTN", WriteChunk_OPTN},   {"LANG", WriteChunk_LANG},   {"EXTN", WriteChunk_EXTN},
    {"SCPT", WriteChunk_SCPT},
    {"GLOB", WriteChunk_GLOB},   {"SHDR", WriteChunk_SHDR},   {"TMLN", WriteChunk_TMLN},
    {"OBJT", WriteChunk_OBJT},   {"ROOM", WriteChunk_ROOM},   {"TPAG", WriteChunk_TPAG},
    {"CODE", WriteChunk_CODE},   {"VARI", WriteChunk_VARI},   {"FUNC", WriteChunk_FUNC},
    {"STRG", WriteChunk_STRG},   {"TXTR", WriteChunk_TXTR},   {"SOND", WriteChunk_SOND},
    {"AGRP", WriteChunk_AGRP},   {"AUDO", WriteChunk_AUDO},   {"SPRT", WriteChunk_SPRT},
    {"PATH", WriteChunk_PATH},   {"FONT", WriteChunk_FONT},
};

// All three header tags are written by the same function, and EmitAll renames a non-raw one to
// game.header.tag.
bool IsHeaderTag(const std::string& tag) { return tag == "GEN8" || tag == "GEN7" || tag == "GENL"; }

// Linear scan for the first entry with this tag. It returns null when the tag has no writer, which
// CheckModel accepts only for raw chunks.
const ChunkWriterEntry* FindWriter(const std::string& tag)
{
    for (const ChunkWriterEntry& e : kChunkWriters)
        if (tag == e.tag) return &e;
    return nullptr;
}

// Throws WriteError before anything is emitted if a tag is not 4 characters or a non-raw chunk has
// no writer. Unless allowAnyOrder is set, it also throws when CODE, STRG or VARI comes before the
// first header chunk, whether that header is raw or not.
void CheckModel(const Game& game, const WriteOptions& options)
{
    if (game.header.tag.size() != 4) throw WriteError("header tag \"" + game.header.tag + "\" is not 4 characters");
    bool headerSeen = false;
    for (const ChunkSpec& chunk : game.chunks) {
        if (chunk.tag.size() != 4) throw WriteError("chunk tag \"" + chunk.tag + "\" is not 4 characters");
        if (!chunk.raw && !FindWriter(chunk.tag))
            throw WriteError("no writer for chunk " + chunk.tag + ": give its payload as raw bytes");
        if (IsHeaderTag(chunk.tag)) headerSeen = true;
        if (!headerSeen && !options.allowAnyOrder &&
            (chunk.tag == "CODE" || chunk.tag == "STRG" || chunk.tag == "VARI"))
            throw WriteError("chunk " + chunk.tag + " comes before the header; the header must precede CODE, STRG and VARI");
    }
}

// Emits "FORM" with a zero size word, which Write patches later. Each chunk then gets its tag, a
// placeholder size word and its payload, and the size word is patched once the payload length is
// known. For example, a chunk at offset 8 has its size word at 12 and its payload at 16, so the
// patch goes to payload - 4 = 12.
void EmitAll(ChunkContext& ctx, Layout& layout)
{
    const Game& game = ctx.game;
    ctx.Raw({'F', 'O', 'R', 'M'});
    ctx.U32(0);
    for (const ChunkSpec& chunk : game.chunks) {
        std::string tag = IsHeaderTag(chunk.tag) && !chunk.raw ? game.header.tag : chunk.tag;
        ChunkInfo info;
        info.tag = tag;
        info.offset = ctx.Pos();
        ctx.Raw(Bytes(tag.begin(), tag.end()));
        ctx.U32(0);
        info.payload = ctx.Pos();
        if (chunk.raw) {
            ctx.Raw(*chunk.raw);
        } else {
            FindWriter(chunk.tag)->write(ctx);
            // Only writer-built payloads are padded to a 4-byte boundary; raw payloads are copied
            // exactly as given.
            ctx.Align4();
        }
        info.size = ctx.Pos() - info.payload;
        // A chunk's sizeWord, when set, replaces the real payload size in the file, while the
        // Layout still records the real size.
        ctx.PatchU32(info.payload - 4, chunk.sizeWord ? *chunk.sizeWord : info.size);
        layout.chunks.push_back(info);
    }
}

}  // namespace

// Two full emits are needed because chunks before STRG can mention texts that STRG must list. The
// first pass only gathers the texts; its bytes and layout are discarded.
Output Write(const Game& game, const WriteOptions& options)
{
    CheckModel(game, options);

    // First pass: learn every text the chunks refer to, so that the STRG
    // table of the second pass is complete wherever STRG sits.
    std::vector<std::string> strings;
    {
        // Copied because the context takes the list as a starting point, while game.strings must
        // stay as the caller gave it.
        std::vector<std::string> seed = game.strings;
        ChunkContext first(game, seed);
        Layout scratch;
        EmitAll(first, scratch);
        strings = first.Strings();
    }

    ChunkContext ctx(game, strings);
    Output out;
    EmitAll(ctx, out.layout);
    // Labels are resolved only after every chunk exists, so forward references are patched in the
    // finished bytes.
    ctx.Resolve();
    out.layout.symbols = ctx.Symbols();
    for (const std::string& text : ctx.Strings()) {
        Label label = ctx.StringLabel(text);
        // Texts whose label was never placed get no entry, so TextOffset throws for them.
        if (ctx.Placed(label)) out.layout.strings[text] = ctx.OffsetOf(label);
    }
    out.bytes = std::move(ctx.Data());
    // The FORM size excludes the 8 bytes of the "FORM" tag and its own size word; options.formSize
    // can override it.
    std::uint32_t formSize = static_cast<std::uint32_t>(out.bytes.size() - 8);
    if (options.formSize) formSize = *options.formSize;
    for (int i = 0; i < 4; ++i) out.bytes[4 + i] = static_cast<std::uint8_t>(formSize >> (8 * i));
    // postProcess runs last, on the finished bytes with sizes already patched, so its edits are
    // not overwritten.
    if (options.postProcess) options.postProcess(out.bytes, out.layout);
    return out;
}

Bytes WriteBytes(const Game& game, const WriteOptions& options) { return Write(game, options).bytes; }

// ----------------------------------------------------------------- layout ---

const ChunkInfo* Layout::Find(const std::string& tag) const
{
    // Returns the first chunk with this tag, or null when there is none.
    for (const ChunkInfo& c : chunks)
        if (c.tag == tag) return &c;
    return nullptr;
}

std::uint32_t Layout::Symbol(const std::string& name) const
{
    auto it = symbols.find(name);
    if (it == symbols.end()) throw WriteError("no symbol " + name + " in the layout");
    return it->second;
}

std::uint32_t Layout::TextOffset(const std::string& text) const
{
    auto it = strings.find(text);
    if (it == strings.end()) throw WriteError("the text \"" + text + "\" is not in STRG");
    // Returns 4 bytes past the offset where the text's label was placed.
    return it->second + 4;
}

std::uint32_t ReadU32(const Bytes& b, std::uint32_t at)
{
    // The sum is taken in size_t so that an offset near 2^32 cannot wrap around and pass the
    // check.
    if (static_cast<std::size_t>(at) + 4 > b.size()) throw WriteError("read past the end of the file");
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Reinterprets the same little-endian bits as signed, so FF FF FF FF reads as -1.
std::int32_t ReadI32(const Bytes& b, std::uint32_t at) { return static_cast<std::int32_t>(ReadU32(b, at)); }

std::uint16_t ReadU16(const Bytes& b, std::uint32_t at)
{
    if (static_cast<std::size_t>(at) + 2 > b.size()) throw WriteError("read past the end of the file");
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

float ReadF32(const Bytes& b, std::uint32_t at)
{
    std::uint32_t bits = ReadU32(b, at);
    float f;
    // memcpy copies the raw bit pattern into the float without converting the value.
    std::memcpy(&f, &bits, 4);
    return f;
}

std::string ReadText(const Bytes& b, std::uint32_t at)
{
    std::string out;
    // Offset 0 stands for no text and yields an empty string. Otherwise reading stops at the first
    // NUL or at the end of the data.
    if (at == 0) return out;
    for (std::size_t i = at; i < b.size() && b[i] != 0; ++i) out.push_back(static_cast<char>(b[i]));
    return out;
}

// ------------------------------------------------------------------ model ---

namespace {

// Puts a chunk after the last chunk of the order whose tag is listed (at the
// start when there is none): where it lies in a game data file.
void InsertChunkAfterLast(std::vector<ChunkSpec>& chunks, const char* tag, std::initializer_list<const char*> after)
{
    // Starts at the beginning, so a list with no matching chunk inserts at the front. For example,
    // in the default order, "PATH" with a list ending in "LANG" lands after LANG and before SCPT.
    auto at = chunks.begin();
    for (auto it = chunks.begin(); it != chunks.end(); ++it)
        for (const char* a : after)
            if (it->tag == a) at = it + 1;
    chunks.insert(at, ChunkSpec{tag, std::nullopt, std::nullopt});
}

}  // namespace

// Builds the base order of 15 chunks. EXTN, SOND, AGRP, AUDO, SPRT, PATH and FONT are not in it;
// the Add methods insert those when the first item needing them is added.
std::vector<ChunkSpec> DefaultChunkOrder()
{
    std::vector<ChunkSpec> order;
    for (const char* tag : {"GEN8", "OPTN", "LANG", "SCPT", "GLOB", "SHDR", "TMLN", "OBJT", "ROOM", "TPAG", "CODE",
                            "VARI", "FUNC", "STRG", "TXTR"})
        order.push_back({tag, std::nullopt, std::nullopt});
    return order;
}

Object& Object::On(std::uint32_t type, std::uint32_t subtype, std::int32_t code)
{
    // Events are grouped by type index; the list grows so that any type number can be used. The
    // method returns the object so that calls can be chained.
    if (type >= events.size()) events.resize(type + 1);
    events[type].emplace_back(subtype, code);
    return *this;
}

std::int32_t Game::AddCode(const std::string& name)
{
    CodeEntry entry;
    entry.name = name;
    code.push_back(std::move(entry));
    // The returned index is the entry's position, which later references to this code use.
    return static_cast<std::int32_t>(code.size() - 1);
}

std::int32_t Game::AddObject(Object object)
{
    objects.emplace_back(std::move(object));
    return static_cast<std::int32_t>(objects.size() - 1);
}

std::int32_t Game::AddRoom(Room room)
{
    rooms.emplace_back(std::move(room));
    return static_cast<std::int32_t>(rooms.size() - 1);
}

std::int32_t Game::AddScript(const std::string& name, std::int32_t codeIndex)
{
    scripts.emplace_back(Script{name, codeIndex});
    return static_cast<std::int32_t>(scripts.size() - 1);
}

std::int32_t Game::AddTimeline(Timeline timeline)
{
    timelines.emplace_back(std::move(timeline));
    return static_cast<std::int32_t>(timelines.size() - 1);
}

std::int32_t Game::AddShader(Shader shader)
{
    shaders.emplace_back(std::move(shader));
    return static_cast<std::int32_t>(shaders.size() - 1);
}

std::int32_t Game::AddPath(Path path)
{
    paths.emplace_back(std::move(path));
    EnsurePathChunk();
    return static_cast<std::int32_t>(paths.size() - 1);
}

void Game::EnsurePathChunk()
{
    // Inserts at most one PATH chunk, and only once a path exists.
    if (paths.empty() || FindChunk("PATH")) return;
    InsertChunkAfterLast(chunks, "PATH",
                         {"GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT", "BGND"});
}

std::int32_t Game::FindCode(const std::string& name) const
{
    for (std::size_t i = 0; i < code.size(); ++i)
        if (code[i].name && *code[i].name == name) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t Game::AddSound(Sound sound)
{
    sounds.emplace_back(std::move(sound));
    EnsureAudioChunks();
    return static_cast<std::int32_t>(sounds.size() - 1);
}

std::int32_t Game::AddAudioGroup(const std::string& name)
{
    audioGroups.emplace_back(AudioGroup{name, {}});
    EnsureAudioChunks();
    return static_cast<std::int32_t>(audioGroups.size() - 1);
}

std::vector<std::optional<Bytes>>& Game::AudioTable(std::int32_t group)
{
    // Group 0 is the main audio table, not an entry of audioGroups.
    if (group == 0) return audio;
    if (group < 0) throw WriteError("audio group " + std::to_string(group) + " does not exist");
    const auto at = static_cast<std::size_t>(group);
    // Asking for group 5 with two groups makes slots 2–5. Only slot 5 gets an empty group; slots
    // 2–4 stay unset.
    if (audioGroups.size() <= at) audioGroups.resize(at + 1);
    if (!audioGroups[at]) audioGroups[at].emplace();
    return audioGroups[at]->entries;
}

std::int32_t Game::AddAudio(std::int32_t group, Bytes image)
{
    std::vector<std::optional<Bytes>>& table = AudioTable(group);
    table.emplace_back(std::move(image));
    EnsureAudioChunks();
    // The index is within the chosen group's table, not across all audio.
    return static_cast<std::int32_t>(table.size() - 1);
}

void Game::EnsureAudioChunks()
{
    auto has = [&](const char* tag) { return FindChunk(tag) != nullptr; };
    // After the last chunk of `before` in the order, or at the start.
    auto insertAfter = [&](const char* tag, std::initializer_list<const char*> before) {
        auto at = chunks.begin();
        for (auto it = chunks.begin(); it != chunks.end(); ++it)
            for (const char* b : before)
                if (it->tag == b) at = it + 1;
        chunks.insert(at, ChunkSpec{tag, std::nullopt, std::nullopt});
    };
    // SOND is inserted before AGRP is considered, so an AGRP added in the same call lands after
    // the new SOND. AUDO goes at the very end.
    if (!sounds.empty() && !has("SOND")) insertAfter("SOND", {"GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN"});
    if (!audioGroups.empty() && !has("AGRP"))
        insertAfter("AGRP", {"GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN", "SOND"});
    if ((!audio.empty() || !sounds.empty()) && !has("AUDO")) chunks.push_back({"AUDO", std::nullopt, std::nullopt});
}

std::int32_t Game::AddExtension(ExtensionPackage package)
{
    extensions.emplace_back(std::move(package));
    // EXTN is inserted once, after the last header, OPTN or LANG chunk, or first when none of
    // those exist.
    if (!FindChunk("EXTN")) {
        auto at = chunks.begin();
        for (auto it = chunks.begin(); it != chunks.end(); ++it)
            for (const char* b : {"GEN8", "GEN7", "GENL", "OPTN", "LANG"})
                if (it->tag == b) at = it + 1;
        chunks.insert(at, ChunkSpec{"EXTN", std::nullopt, std::nullopt});
    }
    return static_cast<std::int32_t>(extensions.size() - 1);
}

std::int32_t Game::AddSprite(Sprite sprite)
{
    sprites.emplace_back(std::move(sprite));
    EnsureSpriteChunk();
    return static_cast<std::int32_t>(sprites.size() - 1);
}

void Game::EnsureSpriteChunk()
{
    // Sprites need a SPRT chunk, placed after the sound and extension chunks when they exist.
    if (sprites.empty() || FindChunk("SPRT")) return;
    InsertChunkAfterLast(chunks, "SPRT", {"GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN", "SOND", "AGRP"});
}

std::array<std::uint16_t, 256> IdentityFontCharacters()
{
    std::array<std::uint16_t, 256> table{};
    // Maps each of the 256 codes to itself, so entry 65 holds 65.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(i);
    return table;
}

std::int32_t Game::AddFont(Font font)
{
    fonts.emplace_back(std::move(font));
    EnsureFontChunk();
    return static_cast<std::int32_t>(fonts.size() - 1);
}

void Game::EnsureFontChunk()
{
    // FONT goes after the last of a longer list of chunks, which includes SCPT, GLOB and SHDR.
    if (fonts.empty() || FindChunk("FONT")) return;
    auto at = chunks.begin();
    for (auto it = chunks.begin(); it != chunks.end(); ++it)
        for (const char* b : {"GEN8", "GEN7", "GENL", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH",
                              "SCPT", "GLOB", "SHDR"})
            if (it->tag == b) at = it + 1;
    chunks.insert(at, ChunkSpec{"FONT", std::nullopt, std::nullopt});
}

void Game::AddRawChunk(const std::string& tag, Bytes payload, const std::string& before)
{
    ChunkSpec spec{tag, std::move(payload), std::nullopt};
    auto it = chunks.end();
    if (!before.empty())
        it = std::find_if(chunks.begin(), chunks.end(), [&](const ChunkSpec& c) { return c.tag == before; });
    chunks.insert(it, std::move(spec));
}

void Game::RemoveChunk(const std::string& tag)
{
    // Removes every chunk with this tag, not just the first.
    std::erase_if(chunks, [&](const ChunkSpec& c) { return c.tag == tag; });
}

ChunkSpec* Game::FindChunk(const std::string& tag)
{
    // Returns the first matching chunk, or null when there is none.
    for (ChunkSpec& c : chunks)
        if (c.tag == tag) return &c;
    return nullptr;
}

}  // namespace gdw
