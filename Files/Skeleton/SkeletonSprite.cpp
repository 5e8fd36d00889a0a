#include "Files/Skeleton/SkeletonSprite.h"

// Stand-in until the skeleton sprite lands (see the header).
bool CSkeletonSprite::LoadFromMemory(const uint8_t*, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageLength,
                                     int32_t imageWidth, int32_t imageHeight)
{
    m_jsonLength = jsonLength;
    m_atlasLength = atlasLength;
    m_imageLength = imageLength;
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    return false;
}

// Stand-in until the skeleton sprite lands.
bool CSkeletonSprite::LoadFromFile(const char*) { return false; }

// Stand-in until the skeleton sprite lands.
void CSkeletonSprite::Draw(int, float, float, float, float, float, uint32_t, float) {}
