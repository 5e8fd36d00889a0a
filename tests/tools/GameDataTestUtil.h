// Helpers for the game data writer tests: an independent walk of the FORM
// container, so that chunk positions are not taken from the writer's own
// layout report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gamedata/Writer.h"

namespace gdwtest {

using gdw::Bytes;
using gdw::ReadF32;
using gdw::ReadI32;
using gdw::ReadText;
using gdw::ReadU16;
using gdw::ReadU32;

struct Payload {
    std::uint32_t at = 0;    // file offset of the payload
    std::uint32_t size = 0;  // size word
};

// Walks the chunks from offset 8 and returns the payload of the first chunk
// with the tag; fails the test when there is none.
inline Payload FindChunk(const Bytes& file, const std::string& tag)
{
    std::uint32_t at = 8;
    while (at + 8 <= file.size()) {
        std::string t(file.begin() + at, file.begin() + at + 4);
        std::uint32_t size = ReadU32(file, at + 4);
        if (t == tag) return {at + 8, size};
        at += 8 + size;
    }
    ADD_FAILURE() << "no chunk " << tag;
    return {};
}

// The text at a text offset, checking that the STRG record form surrounds it:
// the length word before it and the NUL after it.
inline std::string TextAt(const Bytes& file, std::uint32_t offset)
{
    if (offset == 0) return "<none>";
    std::string text = ReadText(file, offset);
    EXPECT_EQ(ReadU32(file, offset - 4), text.size()) << "length word before \"" << text << "\"";
    EXPECT_EQ(offset % 4, 0u) << "text \"" << text << "\" is not 4-aligned";
    return text;
}

// The chunk tags of a model's chunk order.
inline std::vector<std::string> Order(const gdw::Game& g)
{
    std::vector<std::string> tags;
    for (const gdw::ChunkSpec& c : g.chunks) tags.push_back(c.tag);
    return tags;
}

}  // namespace gdwtest
