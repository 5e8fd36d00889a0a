#pragma once
// The skeleton payload of a sprite record, shared by the runner's sprite
// reader and the game data writer: where its fields lie and how its two
// texts are scrambled.  Little-endian, offsets from the payload's start:
//
//   0   a word the loader skips
//   4   J: bytes of the skeleton JSON text (signed)
//   8   A: bytes of the atlas text (signed)
//   12  T: bytes of the texture (PNG file data)
//   16  texture width in pixels
//   20  texture height in pixels
//   24  the JSON text (scrambled), then the atlas text (scrambled), then
//       the texture (as it is)

#include <cstddef>
#include <cstdint>

constexpr size_t SKELETON_PAYLOAD_JSON_LENGTH = 4;
constexpr size_t SKELETON_PAYLOAD_ATLAS_LENGTH = 8;
constexpr size_t SKELETON_PAYLOAD_TEXTURE_LENGTH = 12;
constexpr size_t SKELETON_PAYLOAD_TEXTURE_WIDTH = 16;
constexpr size_t SKELETON_PAYLOAD_TEXTURE_HEIGHT = 20;
constexpr size_t SKELETON_PAYLOAD_TEXTS = 24;

// The key each text's scrambling starts from; after every byte the key
// becomes key x (key + 1) mod 256.
constexpr uint8_t SKELETON_SCRAMBLE_START = 157;

// In place: byte := byte + key (mod 256).  Nothing for a length of 0 or less.
inline void SkeletonPayload_Scramble(uint8_t* text, int64_t length)
{
    uint8_t key = SKELETON_SCRAMBLE_START;
    for (int64_t i = 0; i < length; ++i) {
        text[i] = uint8_t(text[i] + key);
        key = uint8_t(key * (key + 1));
    }
}

// In place: byte := byte - key (mod 256), the key stepping as above.
inline void SkeletonPayload_Unscramble(uint8_t* text, int64_t length)
{
    uint8_t key = SKELETON_SCRAMBLE_START;
    for (int64_t i = 0; i < length; ++i) {
        text[i] = uint8_t(text[i] - key);
        key = uint8_t(key * (key + 1));
    }
}
