#include "Files/Sprite/Sprite_Vector.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

// Stand-in until vector sprites land (see the header): the origin is kept,
// no frames are made.  False only for a null block.
bool CSprite::ReadVectorData(const uint8_t* block, size_t, int32_t xorigin, int32_t yorigin)
{
    if (!block) return false;
    m_kind = SPRITE_KIND_VECTOR;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    m_numFrames = 0;
    return true;
}

// Stand-in until vector sprites land: no vector file loads.
bool CSprite::LoadVectorFile(const char*, int32_t, int32_t) { return false; }

// Stand-in until vector sprites land: nothing to draw.
void CSprite::DrawVector(int, float, float, float, float, float, float, float, uint32_t, float) {}

// Stand-in until vector sprites land: the records the reader would make.
void CSprite::FreeVectorData()
{
    for (int32_t i = 0; i < m_dictionaryCount; ++i) MEM_FREE(m_ppDictionary[i]);
    MEM_FREE(m_ppDictionary);
    m_ppDictionary = nullptr;
    m_dictionaryCount = 0;
    if (m_pTimeline) {
        MEM_FREE(m_pTimeline->frames);
        MEM_FREE(m_pTimeline);
        m_pTimeline = nullptr;
    }
    m_vectorFromGameData = false;
}
