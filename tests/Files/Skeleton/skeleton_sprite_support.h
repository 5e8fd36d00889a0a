#pragma once
// A skeleton sprite for the engine-side tests, loaded from a payload the game
// data writer makes: the "hero" skeleton (bones root > body > arm; slots
// torso, hand and hitbox; skins "default" and "gold"; animations "walk",
// "wave" and "tick") on one 64 x 64 page.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Files/Skeleton/Host.h"
#include "Files/Skeleton/SkeletonPayload.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/ImageFixtures.h"
#include "tools/gamedata/SkeletonPayload.h"

namespace SkeletonTest {

inline const char kHeroAtlas[] =
    "hero.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "torso\n  rotate: false\n  xy: 0, 0\n  size: 20, 20\n  orig: 20, 20\n  offset: 0, 0\n  index: -1\n"
    "fist\n  rotate: false\n  xy: 20, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n"
    "goldfist\n  rotate: false\n  xy: 28, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n";

// "tick" lasts 1/3 s: 10 frames at the default 30 frames per second.
inline const char kHeroJson[] = R"({
  "skeleton": {"hash": "h", "editor": "2.1", "width": 40, "height": 40},
  "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 10}, {"name": "arm", "parent": "body", "x": 5}],
  "slots": [
    {"name": "torso", "bone": "body", "attachment": "torso"},
    {"name": "hand", "bone": "arm", "attachment": "fist"},
    {"name": "hitbox", "bone": "root", "attachment": "box"}
  ],
  "skins": {
    "default": {
      "torso": {"torso": {"width": 20, "height": 20}},
      "hand": {"fist": {"width": 8, "height": 8}},
      "hitbox": {"box": {"type": "boundingbox", "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}}
    },
    "gold": {"hand": {"fist": {"path": "goldfist", "width": 8, "height": 8}, "claw": {"path": "fist"}}}
  },
  "animations": {
    "walk": {"bones": {"body": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 30}]}}},
    "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 90}]}}},
    "tick": {"bones": {"root": {"translate": [{"time": 0, "x": 0}, {"time": 0.33333334, "x": 10}]}}}
  }
})";

// The writer's payload of a skeleton (from offset 4: lengths, size, texts,
// texture) with a 64 x 64 opaque white PNG.
inline ImageFixtures::Bytes HeroPayload(const std::string& json = kHeroJson, const std::string& atlas = kHeroAtlas)
{
    ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(64, 64, ImageFixtures::Bytes(64 * 64 * 4, 0xFF));
    return gdw::SkeletonKindData(json, atlas, png, 64, 64);
}

// A sprite loaded from a payload, as the sprite record reader loads it (the
// payload lives as long as the sprite: its texture bytes stay in place).
struct LoadedSprite {
    explicit LoadedSprite(const std::string& json = kHeroJson, const std::string& atlas = kHeroAtlas)
        : payload(HeroPayload(json, atlas))
    {
        auto word = [&](size_t at) {
            return uint32_t(payload[at]) | uint32_t(payload[at + 1]) << 8 | uint32_t(payload[at + 2]) << 16 |
                   uint32_t(payload[at + 3]) << 24;
        };
        // Offsets in the kind data are the payload's less the skipped word.
        loaded = sprite->LoadFromMemory(payload.data() + SKELETON_PAYLOAD_TEXTS - 4,
                                        word(SKELETON_PAYLOAD_JSON_LENGTH - 4),
                                        word(SKELETON_PAYLOAD_ATLAS_LENGTH - 4),
                                        word(SKELETON_PAYLOAD_TEXTURE_LENGTH - 4),
                                        int32_t(word(SKELETON_PAYLOAD_TEXTURE_WIDTH - 4)),
                                        int32_t(word(SKELETON_PAYLOAD_TEXTURE_HEIGHT - 4)));
    }
    ~LoadedSprite() { SkeletonHost_SetTextureSource(nullptr, 0, 0, 0); }

    ImageFixtures::Bytes payload;
    std::unique_ptr<CSkeletonSprite> sprite = std::make_unique<CSkeletonSprite>();
    bool loaded = false;
};

// A sprite of the skeleton kind in the sprite table, as the record gives it:
// a precise 40 x 40 box around its origin; the sprite owns the skeleton.
inline int AddSkeletonSprite(const char* name, CSkeletonSprite* skeleton)
{
    int index = Sprite_AddNamed(name);
    CSprite* sprite = Sprite_Get(index);
    sprite->m_kind = SPRITE_KIND_SKELETON;
    sprite->m_numFrames = SPRITE_SKELETON_FRAMES;
    sprite->m_width = sprite->m_height = 40;
    sprite->m_xorigin = sprite->m_yorigin = 20;
    sprite->m_bbox = tagQKRECT{0, 0, 39, 39};
    sprite->m_precise = true;
    sprite->m_pSkeleton = skeleton;
    return index;
}

}  // namespace SkeletonTest
