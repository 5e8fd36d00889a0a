#pragma once
// CSkeletonSprite: what a sprite of the skeleton kind holds (the sprite
// owns it): the skeleton's setup data, the reader that made it and the
// atlas of its texture regions.  The data is shared by every instance state
// made from the sprite (CSkeletonInstance).
//
// Loading: from the skeleton payload of a sprite record (SkeletonPayload.h)
// or from a ".json" file with the ".atlas" file of the same name beside it.
// Drawing: a skeleton is posed (the drawing instance's own state, or a
// temporary one) and every slot's attachment goes into the vertex batch as
// textured triangles.  Colours are engine colours (0x00BBGGRR), alpha 0..1,
// angles degrees.

#include <cstdint>

class CDS_List;
class CInstance;
class CSkeletonInstance;
struct Atlas;
struct Skeleton;
struct SkeletonBounds;
struct SkeletonData;
struct SkeletonJson;
struct Slot;

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    // Disposes the data, the reader and the atlas, each when present.
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // The payload's texts and texture from `data` (its offset 24): the
    // J JSON bytes, the A atlas bytes and the T bytes of PNG data.  Each
    // text is copied, ended and unscrambled, so nothing past its length is
    // read.  True when the skeleton data was read ("Error: %s\n" on the
    // console otherwise).
    bool LoadFromMemory(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength, uint32_t imageLength,
                        int32_t imageWidth, int32_t imageHeight);
    // "dir/hero.json" reads "dir/hero.atlas" and "dir/hero.json" (only the
    // file name's last dot ends the name).  True when the data was read.
    bool LoadFromFile(const char* path);
    bool LoadAtlasAndJson(const char* name, const char* directory);
    // Reader, data and atlas are all there.
    bool IsValid() const { return m_pJson && m_pSkeletonData && m_pAtlas; }

    // A sprite frame: the drawing instance's own state when it has one,
    // else DrawSkeleton without animation, skin or instance.
    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    // draw_skeleton: the instance's state (a temporary one without), the
    // named animation and skin (the first animation and the default skin
    // without names), posed at frame.
    void DrawSkeleton(const char* animation, const char* skin, int frame, float x, float y, float xscale,
                      float yscale, float angle, uint32_t colour, float alpha, CInstance* instance);
    // draw_skeleton_time: a temporary state posed at the frame of time
    // (seconds) in the animation.
    void DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha);
    // draw_skeleton_instance: a temporary state posed at frame that shows
    // the attachments of the given state's slots.
    void DrawSkeletonInstance(const CSkeletonInstance* state, const char* animation, const char* skin, float frame,
                              float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                              float alpha);
    // draw_skeleton_collision: the bounding polygons of a temporary state.
    void DrawSkeletonCollision(const char* animation, int frame, float x, float y, float xscale, float yscale,
                               float angle);

    // Every slot's attachment in draw order, as textured triangles.
    static void DrawSlots(const Skeleton* skeleton, uint32_t colour, float alpha);
    // The bounds' box and polygons as lines in the current colour.
    static void DrawCollisionBounds(const SkeletonBounds* bounds);
    // One attachment of the slot's kind with the packed vertex colour
    // (bytes red, green, blue, alpha).
    static void DrawRegion(const Slot* slot, uint32_t vertexColour);
    static void DrawMesh(const Slot* slot, uint32_t vertexColour);
    static void DrawSkinnedMesh(const Slot* slot, uint32_t vertexColour);
    // The vertex colour of a slot: skeleton, engine and slot colour
    // multiplied, each channel clamped to 0..255.
    static uint32_t VertexColour(const Skeleton* skeleton, const Slot* slot, uint32_t colour, float alpha);

    // skeleton_animation_list, skeleton_skin_list: every name as a string;
    // skeleton_slot_data: one new ds_map per slot ({"name", "bone",
    // "attachment" or "(none)"}) added as its index.  Nothing for no list.
    void ListAnimations(CDS_List* list) const;
    void ListSkins(CDS_List* list) const;
    void ListSlots(CDS_List* list) const;

    // In place, key from SKELETON_SCRAMBLE_START; nothing for length <= 0.
    static void UnscrambleText(uint8_t* text, int length);

    SkeletonJson* m_pJson = nullptr;
    SkeletonData* m_pSkeletonData = nullptr;
    Atlas* m_pAtlas = nullptr;

private:
    // A temporary state of this sprite's data with the named animation (the
    // first when not named or not found) on track 0.
    CSkeletonInstance* TemporaryState(const char* animation) const;
};
