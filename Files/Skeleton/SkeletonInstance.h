#pragma once
// CSkeletonInstance: the skeleton state of one instance whose sprite is a
// skeleton sprite (and of the temporary states of the skeleton draws): its
// own skeleton, animation state and mix table over the sprite's shared
// setup data, the bounding polygons of its last pose, the attachments made
// from sprite frames, and the frame at which it was last posed.
//
// Animation is driven by frame numbers: posing at frame n advances the
// animation by the distance from the last posed frame, in frames of the
// skeleton frame rate (the frame timer's rate in layer mode, else the room
// speed, 30 without a room).  Names handed back are "" when there is
// nothing to name.

#include <cstdint>

#include "Files/Sprite/Sprite_Types.h"

class CInstance;
class CSprite;
struct Animation;
struct AnimationState;
struct AnimationStateData;
struct Atlas;
struct Event;
struct RegionAttachment;
struct Skeleton;
struct SkeletonBounds;
struct SkeletonData;
struct TrackEntry;

class CSkeletonInstance {
public:
    // A state of the data (Init); null data makes an empty state that only
    // CopyFrom fills.
    explicit CSkeletonInstance(SkeletonData* data);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // The data's first animation looping on track 0, its default skin, the
    // setup pose.
    void Init(SkeletonData* data);

    // Advances the animation to frame n when anything changed, places the
    // skeleton (the transform overrides the root bone), runs the instance's
    // animation update event when an instance is given, then the world
    // transform and the bounds.
    void Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    // Pose at the frame of time seconds into the current animation.
    void PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle);
    // Frames of the current animation at the skeleton frame rate (0 without
    // an animation).
    int GetFrameCount() const;
    // The frame of time seconds into the current animation.
    int FrameAtTime(float time) const;

    void SetAnimation(const char* name);
    TrackEntry* SetAnimationExt(const char* name, int track);
    const char* GetAnimation(int track) const;
    void ClearTrack(int track);
    // 0 and a console warning for an unknown name.
    float GetAnimationDuration(const char* name) const;
    void SetMix(const char* from, const char* to, float duration);
    void SetSkin(const char* name);
    const char* GetSkin() const;
    // Any skin's attachment of that slot and name, else an extra attachment
    // of that name; a null name clears the slot.
    void SetAttachment(const char* slotName, const char* attachmentName);
    const char* GetAttachment(const char* slotName) const;
    // A region attachment showing a frame of the sprite.
    void CreateAttachment(const char* name, CSprite* sprite, int subimage, float x, float y, float xscale,
                          float yscale, float rotation);
    void AddRegionAttachment(const char* name, const char* pageName, int textureId, int width, int height, float u,
                             float v, float u2, float v2, float x, float y, float xscale, float yscale,
                             float rotation);
    void CopyExtraAttachment(const RegionAttachment* attachment, const Atlas* atlas);
    // This state becomes a copy of other: its track-0 animation from the
    // start, skin, extra attachments, attachments, mixes and draw-collision
    // flag, posed as other was.
    void CopyFrom(const CSkeletonInstance* other);

    // The box of the bounding polygons {left, top, right, bottom}; false,
    // posing nothing, while the last pose found no polygon.
    bool GetBoundingBox(tagQKRECT* box, int frame, float x, float y, float xscale, float yscale, float angle);

    // Precise tests: each poses this state first.
    bool CollidePoint(int frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool CollideLine(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                     float x2, float y2);
    bool CollideRect(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                     float x2, float y2);
    bool CollideEllipse(int frame, float x, float y, float xscale, float yscale, float angle, int x1, int y1, int x2,
                        int y2);
    bool CollideSprite(int frame, float x, float y, float xscale, float yscale, float angle, CSprite* sprite,
                       const tagQKRECT* spriteBox, int subimage, float sx, float sy, float sxscale, float syscale,
                       float sangle);
    bool CollideSkeleton(int frame, float x, float y, float xscale, float yscale, float angle,
                         CSkeletonInstance* other, int otherFrame, float ox, float oy, float oxscale, float oyscale,
                         float oangle);

    // Bone maps (a ds_map index): false for an unknown bone or map.
    bool GetBoneData(const char* bone, int map) const;
    bool SetBoneData(const char* bone, int map);
    bool GetBoneState(const char* bone, int map) const;
    bool SetBoneState(const char* bone, int map);

    // The state's listener: notifications reach nothing.
    static void AnimationListener(AnimationState* state, int track, int type, Event* event, int loopCount);
    // The skeleton frame rate.
    static int FrameRate();

    int m_lastFrame = 0;
    bool m_drawCollision = false;
    float m_baseScaleX = 1, m_baseScaleY = 1;
    int m_extraCount = 0;
    RegionAttachment** m_extraAttachments = nullptr;  // memory manager, owned
    Atlas** m_extraAtlases = nullptr;                 // one single-page atlas per attachment
    Skeleton* m_skeleton = nullptr;
    SkeletonBounds* m_bounds = nullptr;
    Animation* m_currentAnimation = nullptr;          // last started on track 0 by this state
    AnimationState* m_state = nullptr;
    AnimationStateData* m_stateData = nullptr;
    SkeletonData* m_skeletonData = nullptr;           // the sprite's

private:
    void Free();
    void StartOnTrack0(Animation* animation);
    void AppendExtraAttachment(RegionAttachment* attachment, Atlas* atlas);
};
