/*
 * Builds a skeleton sprite's kind data as one byte block. It starts with five little-endian 32-bit
 * words: JSON length, atlas length, texture length, width and height. Then come the JSON and atlas
 * texts, each scrambled in place right after it is appended, and finally the texture bytes
 * unchanged.
 */
#include "tools/gamedata/SkeletonPayload.h"

#include "Files/Skeleton/SkeletonPayload.h"
#include "tools/gamedata/Writer.h"

namespace gdw {

namespace {

void PutU32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutScrambled(Bytes& out, const std::string& text)
{
    // The offset is taken before the insert and the pointer after it, because inserting may
    // reallocate the buffer. Only the newly appended bytes are scrambled.
    std::size_t at = out.size();
    out.insert(out.end(), text.begin(), text.end());
    SkeletonPayload_Scramble(out.data() + at, static_cast<std::int64_t>(text.size()));
}

}  // namespace

Bytes SkeletonKindData(const std::string& json, const std::string& atlas, const Bytes& texture, std::int32_t width,
                       std::int32_t height)
{
    // Each length is stored in a 32-bit word and kept below 2^31. Width and height are not
    // checked, so a negative value is stored as its two's-complement bits; for example, -1 becomes
    // FF FF FF FF.
    if (json.size() > 0x7FFFFFFFu || atlas.size() > 0x7FFFFFFFu || texture.size() > 0x7FFFFFFFu)
        throw WriteError("a skeleton sprite's texts and texture must each be under 2 GB");
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(json.size()));
    PutU32(out, static_cast<std::uint32_t>(atlas.size()));
    PutU32(out, static_cast<std::uint32_t>(texture.size()));
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutScrambled(out, json);
    PutScrambled(out, atlas);
    out.insert(out.end(), texture.begin(), texture.end());
    return out;
}

}  // namespace gdw
