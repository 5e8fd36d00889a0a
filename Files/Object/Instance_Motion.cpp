// Position, motion, image and path state of an instance.  Every change that
// can move or reshape the bounding box marks it dirty; speed, direction and
// the two speed components stay in step; results within 0.0001 of an integer
// are snapped to it.  Single-precision throughout, as the fields are.

#include <cmath>

#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// π/180 and 180/π in single precision, matching the float fields.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// Removes float noise near integers: 2.99995 becomes 3, while 2.9998 is kept as it is.
inline float Snap(float v)
{
    float n = std::nearbyintf(v);
    return std::fabs(v - n) < 0.0001f ? n : v;
}

}  // namespace

// Every setter that can move or reshape the box ends here, so the R-tree learns of the change as
// it happens.
void CInstance::MarkBBoxDirty()
{
    i_bbox_dirty = true;
    RTree_MarkInstanceDirty(this);
}

void CInstance::SetPosition(float x, float y)
{
    // An unchanged position leaves the box and the tree untouched.
    if (x == i_x && y == i_y) return;
    i_x = x;
    i_y = y;
    MarkBBoxDirty();
}

// Degrees count counter-clockwise on a screen whose y grows downward, so vspeed is the negated
// sine. Direction 90 at speed 4 gives a cosine term of about -1.7e-7, snapped to 0, and vspeed -4.
void CInstance::UpdateHVSpeed()
{
    float a = i_direction * kDegToRad;
    i_hspeed = Snap(std::cos(a) * i_speed);
    i_vspeed = Snap(-(i_speed * std::sin(a)));
    MarkBBoxDirty();
}

void CInstance::SetSpeed(float speed)
{
    // Only a changed speed recomputes the components; the direction is kept.
    if (speed == i_speed) return;
    i_speed = speed;
    UpdateHVSpeed();
}

void CInstance::SetDirection(float degrees)
{
    // Huge values would take forever to bring into range one turn at a time;
    // the remainder below gives the same result for them.
    if (std::isfinite(degrees) && std::fabs(degrees) < 1.0e6f) {
        while (degrees < 0.0f) degrees += 360.0f;
        while (degrees > 360.0f) degrees -= 360.0f;
    }
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    i_direction = degrees;
    UpdateHVSpeed();
}

// Setting one component recomputes speed and direction from both.
void CInstance::SetHspeed(float hspeed)
{
    if (hspeed == i_hspeed) return;
    i_hspeed = hspeed;
    UpdateSpeedDirection();
}

void CInstance::SetVspeed(float vspeed)
{
    if (vspeed == i_vspeed) return;
    i_vspeed = vspeed;
    UpdateSpeedDirection();
}

void CInstance::AddMotion(float degrees, float speed)
{
    // Adds a vector of the given speed and direction to the components, with y negated for screen
    // coordinates.
    float a = degrees * kDegToRad;
    i_hspeed += std::cos(a) * speed;
    i_vspeed -= std::sin(a) * speed;
    UpdateSpeedDirection();
}

void CInstance::UpdateSpeedDirection()
{
    float direction;
    if (i_hspeed == 0.0f) {
        // Straight down is 270 and straight up is 90; with both components zero the direction
        // becomes 0.
        direction = i_vspeed > 0.0f ? 270.0f : (i_vspeed < 0.0f ? 90.0f : 0.0f);
    } else {
        float d = std::atan2(i_vspeed, i_hspeed) * kRadToDeg;
        // atan2 works in screen coordinates, where a positive angle points down: (1,1) gives 45,
        // stored as 315, while (1,-1) gives -45, stored as 45.
        direction = d > 0.0f ? 360.0f - d : -d;
    }
    // The snap comes before the fmod, so 359.99995 snaps to 360 and wraps to 0.
    i_direction = std::fmod(Snap(direction), 360.0f);
    float speed = (i_hspeed == 0.0f && i_vspeed == 0.0f) ? 0.0f : std::sqrt(i_hspeed * i_hspeed + i_vspeed * i_vspeed);
    i_speed = Snap(speed);
    MarkBBoxDirty();
}

// Friction runs first, then gravity, which acts on the components and so can change the direction.
void CInstance::ApplyFrictionGravity()
{
    if (i_friction != 0.0f && i_speed != 0.0f) {
        // Friction pulls the speed toward zero whatever its sign; speed 0.3 with friction 0.5
        // would give -0.2.
        float speed = i_speed > 0.0f ? i_speed - i_friction : i_speed + i_friction;
        bool crossed = (i_speed > 0.0f && speed < 0.0f) || (i_speed < 0.0f && speed > 0.0f);
        // Crossing zero stops the instance outright instead of reversing it.
        if (crossed) {
            i_speed = i_hspeed = i_vspeed = 0.0f;
            MarkBBoxDirty();
        } else if (speed != i_speed) {
            i_speed = speed;
            UpdateHVSpeed();
        }
    }
    if (i_gravity != 0.0f) {
        float a = i_gravitydir * kDegToRad;
        i_hspeed += std::cos(a) * i_gravity;
        i_vspeed -= std::sin(a) * i_gravity;
        UpdateSpeedDirection();
    }
}

void CInstance::SetImageScaleX(float value)
{
    // Each image setter skips unchanged values so the box is not dirtied needlessly.
    if (value == i_imagescalex) return;
    i_imagescalex = value;
    MarkBBoxDirty();
}

void CInstance::SetImageScaleY(float value)
{
    if (value == i_imagescaley) return;
    i_imagescaley = value;
    MarkBBoxDirty();
}

void CInstance::SetImageAngle(float value)
{
    if (value == i_imageangle) return;
    i_imageangle = value;
    MarkBBoxDirty();
}

void CInstance::SetMaskIndex(int32_t mask)
{
    if (mask == i_maskindex) return;
    i_maskindex = mask;
    MarkBBoxDirty();
}

namespace {
// A new skeleton state of a skeleton sprite's data; none for a sprite
// without skeleton data.
CSkeletonInstance* NewSkeletonState(const CSprite* sprite)
{
    // A null skeleton pointer, or one without skeleton data, gives no state.
    const auto* skeleton = static_cast<const CSkeletonSprite*>(sprite->m_pSkeleton);
    return skeleton && skeleton->m_pSkeletonData ? new CSkeletonInstance(skeleton->m_pSkeletonData) : nullptr;
}
}  // namespace

// There is no check for an unchanged index, so setting a skeleton sprite again replaces its state
// with a fresh one; an unknown index keeps the old state.
void CInstance::SetSpriteIndex(int32_t sprite)
{
    i_spriteindex = sprite;
    int32_t frames = 0;
    if (CSprite* s = Sprite_Get(sprite)) {
        frames = s->m_numFrames;
        delete i_skeleton;
        i_skeleton = s->m_kind == SPRITE_KIND_SKELETON ? NewSkeletonState(s) : nullptr;
    }
    // The index resets to 0 once its whole frame lies outside the sprite: 5.5 with 4 frames gives
    // 0, and a NaN index fails the comparison and resets too.
    if (!(std::trunc(i_imageindex) < float(frames))) i_imageindex = 0.0f;
    MarkBBoxDirty();
}

CSkeletonInstance* CInstance::GetSkeletonAnimation()
{
    CSprite* s = Sprite_Get(i_spriteindex);
    if (!s || s->m_kind != SPRITE_KIND_SKELETON) return nullptr;
    // Made on first use and kept until the sprite changes.
    if (!i_skeleton) i_skeleton = NewSkeletonState(s);
    return i_skeleton;
}

int32_t CInstance::GetImageNumber()
{
    CSprite* s = Sprite_Get(i_spriteindex);
    if (!s) return 0;
    // A skeleton sprite has as many images as its animation has frames.
    if (s->m_kind == SPRITE_KIND_SKELETON) {
        CSkeletonInstance* state = GetSkeletonAnimation();
        return state ? state->GetFrameCount() : 0;
    }
    return s->m_numFrames;
}

void CInstance::SetPathPosition(float position)
{
    // Clamped to the path's range [0, 1].
    i_pathposition = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}

void CInstance::SetPathPositionPrevious(float position)
{
    i_pathpositionprevious = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}

void CInstance::SetPathSpeed(float speed) { i_pathspeed = speed; }

void CInstance::SetPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction)
{
    // Stored before the checks, so a negative index ends any current path without touching the
    // other path fields.
    i_pathindex = path;
    if (path < 0) return;
    CPath* p = Path_Get(path);
    if (!p || !(p->GetLength() > 0.0f)) {
        i_pathindex = -1;
        return;
    }
    i_pathspeed = speed;
    // A negative speed starts at the path's end and runs back toward 0.
    i_pathposition = i_pathpositionprevious = speed < 0.0f ? 1.0f : 0.0f;
    i_pathscale = scale;
    // A negative scale cancels the path after speed and position were already written.
    if (scale < 0.0f) {
        i_pathindex = -1;
        return;
    }
    i_pathorientation = orientation;
    i_pathend = endAction;
    if (relative) {
        // A relative path starts from where the instance stands.
        i_pathxstart = i_x;
        i_pathystart = i_y;
        return;
    }
    float at = speed < 0.0f ? 1.0f : 0.0f;
    // An absolute path moves the instance to the point it starts from, with the path's own point 0
    // as its origin.
    SetPosition(p->XAt(at), p->YAt(at));
    i_pathxstart = p->XAt(0.0f);
    i_pathystart = p->YAt(0.0f);
}

// True when the path's end was reached while the speed is non-zero.
bool CInstance::AdvancePath()
{
    if (i_pathindex < 0) return false;
    CPath* path = Path_Get(i_pathindex);
    if (!path) return false;
    float length = path->GetLength();
    if (!(length > 0.0f)) return false;

    float px, py, factor;
    path->PositionAt(i_pathposition, &px, &py, &factor);
    float f = factor / (i_pathscale * 100.0f);
    // Scale 1 and a factor of 100 make the step speed / length: speed 4 on a length of 200
    // advances 0.02.
    float p = i_pathposition + f * i_pathspeed / length;

    const float a = i_pathorientation * kDegToRad;
    const float ca = std::cos(a), sa = std::sin(a);
    const float x0 = path->XAt(0.0f), y0 = path->YAt(0.0f);

    bool reachedEnd = false;
    if (p >= 1.0f || p <= 0.0f) {
        reachedEnd = i_pathspeed != 0.0f;
        // Past either end: 0 stops at position 1, 1 wraps the position around, 2 continues, 3
        // reverses, and any other value stops.
        switch (i_pathend) {
        case 0:
            if (i_pathspeed != 0.0f) {
                p = 1.0f;
                i_pathindex = -1;
            }
            break;
        case 1:
            p = p >= 0.0f ? p - 1.0f : p + 1.0f;
            break;
        case 2: {
            // Continuing shifts the start by the rotated, scaled span from the path's first point
            // to its last, so the next lap begins where this one ended.
            float dx = path->XAt(1.0f) - x0, dy = path->YAt(1.0f) - y0;
            float tx = (sa * dy + ca * dx) * i_pathscale;
            float ty = (ca * dy - sa * dx) * i_pathscale;
            if (p >= 0.0f) {
                i_pathxstart += tx;
                i_pathystart += ty;
                p -= 1.0f;
            } else {
                i_pathxstart -= tx;
                i_pathystart -= ty;
                p += 1.0f;
            }
            break;
        }
        case 3:
            if (p >= 0.0f) {
                // Reversing reflects the overshoot: 1.05 becomes 0.95, and the speed turns
                // negative.
                p = 2.0f - p;
                i_pathspeed = -std::fabs(i_pathspeed);
            } else {
                p = -p;
                i_pathspeed = std::fabs(i_pathspeed);
            }
            break;
        default:
            p = 1.0f;
            i_pathindex = -1;
            break;
        }
    }
    i_pathposition = p;

    // The path offset is rotated by the orientation in screen coordinates, scaled, and placed at
    // the start.
    float dx = path->XAt(p) - x0, dy = path->YAt(p) - y0;
    float tx = (sa * dy + ca * dx) * i_pathscale + i_pathxstart;
    float ty = (ca * dy - sa * dx) * i_pathscale + i_pathystart;
    // The step is written into the components so that UpdateSpeedDirection turns it into a
    // direction that follows the path.
    if (tx - i_x != i_hspeed) {
        i_hspeed = tx - i_x;
        UpdateSpeedDirection();
    }
    if (ty - i_y != i_vspeed) {
        i_vspeed = ty - i_y;
        UpdateSpeedDirection();
    }
    if (i_speed != 0.0f) {
        // The speed is zeroed afterwards without recomputing the direction, so i_direction keeps
        // the path's heading.
        i_speed = i_hspeed = i_vspeed = 0.0f;
        MarkBBoxDirty();
    }
    // The position is written directly; only a real move dirties the box.
    if (tx != i_x || ty != i_y) {
        i_x = tx;
        i_y = ty;
        MarkBBoxDirty();
    }
    return reachedEnd;
}
