#pragma once
// CSkeletonSprite: the skeleton data of a skeleton sprite (sprite kind 2).
//
// Stand-in until the skeleton sprite lands: the operations sprites call,
// with no skeleton behind them.  Loading keeps the sizes it was given and
// answers false, a sprite holding one is never valid and drawing it draws
// nothing.

#include <cstdint>

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite() = default;
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // The skeleton block of a game-data sprite record: the JSON text, the
    // atlas text and the atlas image (PNG bytes), one after another from
    // `data` (the texts stored scrambled).
    bool LoadFromMemory(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageLength,
                        int32_t imageWidth, int32_t imageHeight);
    // A JSON file with the atlas and image of the same name.
    bool LoadFromFile(const char* path);
    bool IsValid() const { return m_valid; }
    // The pose of the frame (angle in degrees, colour 0x00BBGGRR).
    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);

    // What the last load was given.
    uint32_t m_jsonLength = 0, m_atlasLength = 0, m_imageLength = 0;
    int32_t m_imageWidth = 0, m_imageHeight = 0;

private:
    bool m_valid = false;
};
