#pragma once
// The sprite resource as instances and collisions see it.
//
// Stand-in until sprites land: the fields that bounding boxes and collision
// tests read, and mask tests that treat every pixel of the sprite's bounding
// box as set.  The sprite task replaces this with the whole record (frames,
// texture entries, masks) and keeps these names.

#include <cstdint>

#include "Files/Sprite/Sprite_Types.h"

constexpr int32_t SPRITE_KIND_SKELETON = 2;

struct QKTPageEntry;

class CSprite {
public:
    char* m_pName = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    tagQKRECT m_bbox = {0, 0, 0, 0};
    int32_t m_numFrames = 0;
    // Layer mode animation: images per game frame (type 1) or per second.
    float m_playbackSpeed = 1.0f;
    int32_t m_playbackSpeedType = 1;
    bool m_precise = false;
    int32_t m_kind = 0;
    void* m_pSkeleton = nullptr;
    // Stand-in until sprites land: the texture-page entry of each of the
    // m_numFrames frames, or null for a sprite without page entries (the
    // sprite does not own them).  Particle drawing reads it.
    QKTPageEntry** m_ppTPE = nullptr;

    // A part (left, top, width, height) of a frame at (x, y), scaled.
    void DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    // A frame repeated across the clip rectangle (clip x, y, width, height)
    // in the tiled directions, from (x, y).
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float clipX,
                   float clipY, float clipWidth, float clipHeight, uint32_t colour, float alpha);

    bool CollisionPoint(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                        int px, int py);
    bool CollisionRectangle(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                            const tagQKRECT* rect);
    bool CollisionEllipse(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                          const tagQKRECT* rect);
    bool CollisionLine(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle, int x1,
                       int y1, int x2, int y2);
};

// A set mask pixel of one placed sprite meets one of the other inside the
// overlap of the two boxes.
bool PreciseCollision(CSprite* s1, int frame1, const tagQKRECT* box1, float x1, float y1, float xscale1,
                      float yscale1, float angle1, CSprite* s2, int frame2, const tagQKRECT* box2, float x2,
                      float y2, float xscale2, float yscale2, float angle2);
