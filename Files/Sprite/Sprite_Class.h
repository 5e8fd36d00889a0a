#pragma once
// CSprite: one sprite resource, an image of one or more equally sized frames
// sharing an origin, a bounding box for collisions and, optionally, one
// collision mask per frame (or one shared by all frames).
//
// Kinds: 0 a bitmap sprite (frames are images), 1 a vector sprite (frames
// are shapes, Sprite_Vector.h), 2 a skeleton sprite (one animated frame held
// by a CSkeletonSprite).
//
// A bitmap sprite from the game data draws its frames through texture-page
// entries that live inside the loaded game data (shared, never freed by the
// sprite).  A bitmap sprite made at run time owns one CBitmap32 per frame,
// one texture per frame and page entries of its own that cover each texture
// whole.
//
// Frame indexes: any frame index f is taken as f mod the frame count, made
// non-negative (so -1 is the last frame); a frame uses mask f mod the mask
// count the same way.  A sprite without frames draws and collides with
// nothing.
//
// Masks: one byte per pixel (1 solid, 0 empty), rows from the top.  Masks of
// a game-data sprite stay packed (1 bit per pixel) in the game data until the
// first precise test expands them (BuildMasks).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Sprite/Sprite_Types.h"

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_VECTOR = 1;
constexpr int32_t SPRITE_KIND_SKELETON = 2;
// The frame count of a skeleton sprite.
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;

struct QKTPageEntry;
class CBitmap32;
class TBitmap;
class IBitmapLoader;
class CSkeletonSprite;
struct SWF_DictionaryItem;
struct SWF_Placement;
struct SWF_Timeline;

// One collision mask: size = width x height bytes.
struct CMask {
    int32_t size = 0;
    uint8_t* data = nullptr;
};

struct DynamicArrayOfCMask {
    int32_t count = 0;
    CMask* items = nullptr;
};

struct DynamicArrayOfCBitmap32 {
    int32_t count = 0;
    CBitmap32** items = nullptr;
};

struct DynamicArrayOfInteger {
    int32_t count = 0;
    int32_t* items = nullptr;
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // --- Record --------------------------------------------------------------------------------
    // Releases everything the sprite owns and restores the defaults (the
    // stored masks, separate masks, playback speed and the radius stay).
    void Clear();
    // Fills the sprite from the SPRT record at `record` (inside `data`).
    // False, after a console line, when the record or what it points at does
    // not lie inside the game data.
    bool ReadRecord(const uint8_t* record, const GameDataSpan& data);
    // The radius, and the box unless its mode is manual.
    void ComputeBoundingBox();
    // Mode 0 automatic, 1 full image, 2 manual; other values and the current
    // mode change nothing.
    void SetBoundingBoxMode(int32_t mode);
    // Only in manual mode; no clamping.
    void SetBoundingBox(const tagQKRECT& box);
    void SetPrecise(bool precise);

    // --- Textures and page entries --------------------------------------------------------------
    // One texture per frame bitmap, unless the page entries are shared.
    void CreateTextures();
    // One owned page entry per frame bitmap, unless the page entries are
    // shared.
    void CreateTPageEntries();
    void FreeTextures();
    // Frees the page entries the sprite made (its own pointer array in any
    // case; shared entries stay); the sprite then has no page entries.
    void ReleasePageEntries();
    // A texture id, a page-entry address as an integer, or -1.
    intptr_t GetTexture(int32_t frame) const;
    // The page entry of a frame (null without page entries).
    QKTPageEntry* GetTPageEntry(int32_t frame) const;
    // The part of the frame that holds image (a rectangle of the caller's);
    // {0, 0, 0, 0} for a frame outside 0 .. count - 1.
    tagQKRECT GetFrameBounds(int32_t frame) const;
    // A new 32-bit copy of the frame's bitmap, or null.
    TBitmap* GetFrameBitmap(int32_t frame) const;

    // --- Masks ----------------------------------------------------------------------------------
    // Expands the stored masks once.
    void BuildMasks();
    // Rebuilds the masks from the frame bitmaps' alpha.
    void CreateMasks();
    void FreeMasks();
    // The mask a frame tests against (after BuildMasks), or null when the
    // sprite has none.
    const CMask* MaskForFrame(int32_t frame) const;

    // --- Collision (Sprite_Collision.cpp) ---------------------------------------------------------
    // x, y: the instance position; the box argument is not used by the
    // point test.  True at once when the sprite has no masks, false when it
    // has no frames.
    bool CollisionPoint(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                        int px, int py);
    bool CollisionRectangle(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                            const tagQKRECT* rect);
    bool CollisionEllipse(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                          const tagQKRECT* rect);
    // x1 <= x2.
    bool CollisionLine(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle, int x1,
                       int y1, int x2, int y2);
    // sprite_collision_mask: kind 0 precise (alpha above the tolerance),
    // 1 rectangle, 2 ellipse, 3 diamond.
    void GenerateMasks(bool separate, int32_t bboxMode, const tagQKRECT& rect, int32_t kind, uint32_t tolerance);
    void GenerateMask(CMask* mask, const CMask* other, const CBitmap32* bitmap, int32_t kind, uint32_t tolerance);

    // --- Drawing (Sprite_Draw.cpp) ----------------------------------------------------------------
    // Angles in degrees, colours 0x00BBGGRR, alpha 0..1.
    void DrawCorners(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     uint32_t colour, float alpha);
    void DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
    void DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                         float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                         float alpha);

    // --- Run-time content (Sprite_Content.cpp) ----------------------------------------------------
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                      int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadFromJPEG(const uint8_t* bytes, size_t length, int32_t frames, bool precise, bool transparent,
                      bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadFromGIF(const uint8_t* bytes, size_t length, int32_t frames, bool precise, bool transparent,
                     bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadFromPNG(const uint8_t* bytes, size_t length, int32_t frames, bool precise, bool transparent,
                     bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    // RGBA pixels (bytes red, green, blue, alpha; rows from the top).
    bool LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t frames, bool precise,
                        bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    void LoadFromBitmap(TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                        int32_t xorigin, int32_t yorigin, bool form32);
    void AddFrameFromBitmap(TBitmap* bitmap, bool removeBackground, bool smooth, bool form32);
    void Merge(const CSprite* source);
    void SetAlphaFromSprite(const CSprite* source);
    void Assign(const CSprite* source);
    bool CopyFramesFromTexturePages();

    // --- Vector sprites (Sprite_Vector.cpp) --------------------------------------------------------
    bool ReadVectorData(const uint8_t* block, size_t length, int32_t xorigin, int32_t yorigin);
    bool LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin);
    void DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
    // One placed shape under the sprite matrix and the gradient texture
    // matrix (4 x 4 each), colours {R, G, B, A}; the triangles sent.
    int32_t DrawVectorShape(const SWF_Placement* placement, const float* spriteMatrix, const float* gradientMatrix,
                            const uint8_t drawColour[4], const uint8_t edgeColour[4], bool antialias);
    // Expands run-length masks (count pointers and lengths) into the masks.
    void ReadVectorMasks(const uint8_t* const* data, const int32_t* lengths, int32_t count);
    void FreeVectorData();

    // The frame index brought into range (frame count above 0).
    int32_t FrameIndex(int32_t frame) const
    {
        int32_t f = m_numFrames > 0 ? frame % m_numFrames : 0;
        return f < 0 ? f + m_numFrames : f;
    }
    bool SharesPageEntries() const { return m_ppTPE && !m_ownsTPE; }
    // The page entry of a frame index already in range (0 .. m_numFrames - 1)
    // of a sprite with page entries, or null.
    QKTPageEntry* PageEntryInRange(int32_t f) const
    {
        const int32_t count = m_ownsTPE ? m_ownedTPECount : m_numFrames;
        return f < count ? m_ppTPE[f] : nullptr;
    }

    // Fields in the record's order.
    int32_t m_bboxMode = 0;
    tagQKRECT m_bbox = {0, 0, 0, 0};
    int32_t m_numFrames = 0;
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    int32_t m_radius = 0;
    bool m_precise = true;
    bool m_masksBuilt = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_sepMasks = true;
    bool m_ownsTPE = false;
    int32_t m_ownedTPECount = 0;
    DynamicArrayOfCMask m_masks;
    DynamicArrayOfCBitmap32 m_bitmaps;
    DynamicArrayOfInteger m_textures;
    // The texture-page entry of each of the m_numFrames frames (an entry may
    // be null), or null for a sprite without page entries.  Particles and
    // fonts draw frames through it.
    QKTPageEntry** m_ppTPE = nullptr;
    CSkeletonSprite* m_pSkeleton = nullptr;
    // The table's text (the table frees it).
    char* m_pName = nullptr;
    int32_t m_index = 0;
    int32_t m_storedMaskCount = 0;
    const uint8_t* m_pStoredMasks = nullptr;
    // Layer-mode animation: images per second (type 0) or per game frame
    // (type 1).
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;
    int32_t m_kind = SPRITE_KIND_BITMAP;
    bool m_vectorFromGameData = false;
    SWF_DictionaryItem** m_ppDictionary = nullptr;
    int32_t m_dictionaryCount = 0;
    SWF_Timeline* m_pTimeline = nullptr;

private:
    void FreeBitmaps();
    void ResizeBitmaps(int32_t count);
    // CreateTextures, CreateTPageEntries, ComputeBoundingBox, CreateMasks.
    void FinishFrames();
};

// The bounding radius of a frame of w x h with the origin (xo, yo): the
// largest distance, rounded up, from the origin to a corner.
int32_t Sprite_BoundingRadius(int32_t width, int32_t height, int32_t xorigin, int32_t yorigin);

// The bytes of a sprite file (image or vector data): from the save area when
// it is there, else from the bundle.  A memory-manager block the caller
// frees, and its length; null when neither holds it or it cannot be read.
uint8_t* Sprite_ReadFile(const char* path, int* length);

// True when a room pixel counts for both placed sprites: a set mask pixel
// of one meets one of the other inside the overlap of the two boxes.
bool PreciseCollision(CSprite* s1, int frame1, const tagQKRECT* box1, float x1, float y1, float xscale1,
                      float yscale1, float angle1, CSprite* s2, int frame2, const tagQKRECT* box2, float x2,
                      float y2, float xscale2, float yscale2, float angle2);
