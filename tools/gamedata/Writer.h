// Writes a game model as the exact bytes of a FORM game data file.
//
//   gdw::Game game;
//   std::int32_t create = game.AddCode("qvl_Object_obj_a_Create_0");
//   std::int32_t obj = game.AddObject(gdw::Object("obj_a").On(gdw::kEvCreate, 0, create));
//   gdw::Room room("rm_first");
//   room.instances.push_back({.x = 10, .y = 20, .object = obj, .id = 100001});
//   game.AddRoom(room);
//   gdw::Bytes file = gdw::WriteBytes(game);
//
// File rules the writer keeps (the loader relies on them):
// - every word is little-endian; every record and every chunk starts at a
//   multiple of 4 (chunks the writer builds are padded with zeros to a
//   multiple of 4; raw chunks are written as given);
// - offsets inside chunks are file offsets (from the "FORM" tag); 0 = none;
// - every text lives once in STRG as {u32 byte length, UTF-8 bytes, NUL},
//   padded to 4: the STRG table points at the length word, every other text
//   offset points at the first byte of the text;
// - the header chunk comes before CODE, STRG and VARI (checked).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gamedata/Model.h"

namespace gdw {

// Thrown by Write for a model that cannot be written (a reference to a code
// entry that does not exist, texts without a STRG chunk, a bad chunk order).
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ChunkInfo {
    std::string tag;
    std::uint32_t offset = 0;       // file offset of the tag
    std::uint32_t payload = 0;      // file offset of the payload
    std::uint32_t size = 0;         // real payload size
};

// Where things went, for tests that check or damage particular bytes.
struct Layout {
    std::vector<ChunkInfo> chunks;  // in file order
    // Named file offsets: "<TAG>[i]" is record i of a listed chunk
    // ("OBJT[2]", "ROOM[0]", "CODE[5]", "SCPT[1]", "TMLN[0]", "TPAG[3]",
    // "TXTR[0]", "SHDR[0]", "VARI[0]", "FUNC[0]"), "CODE.bytecode[i]" the
    // first bytecode byte of entry i, "ROOM[i].layer[j]" a layer record,
    // "LANG.language[i]" a language record.
    std::map<std::string, std::uint32_t> symbols;
    // Each text in STRG -> file offset of its length word.
    std::map<std::string, std::uint32_t> strings;

    const ChunkInfo* Find(const std::string& tag) const;  // first chunk with the tag, or null
    std::uint32_t Symbol(const std::string& name) const;  // throws WriteError when unknown
    std::uint32_t TextOffset(const std::string& text) const;  // offset of the text itself
};

struct WriteOptions {
    // Written as the FORM size word instead of the real size (file size - 8).
    std::optional<std::uint32_t> formSize;
    // Allows CODE, STRG or VARI before the header (a file the loader does not support).
    bool allowAnyOrder = false;
    // Runs last, on the finished bytes (truncate, flip bytes, ...).
    std::function<void(Bytes&, const Layout&)> postProcess;
};

struct Output {
    Bytes bytes;
    Layout layout;
};

Output Write(const Game& game, const WriteOptions& options = {});
Bytes WriteBytes(const Game& game, const WriteOptions& options = {});

// An audio-group file ("audiogroup<i>.dat"): a FORM whose only chunk is
// AUDO, its entry offsets counted from the start of this file.
Bytes WriteAudioGroupFile(const std::vector<std::optional<Bytes>>& entries);

// Little-endian reads for tests and tools.
std::uint32_t ReadU32(const Bytes& bytes, std::uint32_t offset);
std::int32_t ReadI32(const Bytes& bytes, std::uint32_t offset);
std::uint16_t ReadU16(const Bytes& bytes, std::uint32_t offset);
float ReadF32(const Bytes& bytes, std::uint32_t offset);
// The NUL-terminated text at a file offset (empty for offset 0).
std::string ReadText(const Bytes& bytes, std::uint32_t offset);

}  // namespace gdw
