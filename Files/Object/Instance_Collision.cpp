// The bounding box of an instance and the collision tests built on it: every
// test brings the box up to date, rejects by box, and only with precision and
// a sprite with precise masks asks the sprite's mask.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/RValue_Convert.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// π/180 in single precision: degrees times this give the radians that std::cos and std::sin take.
constexpr float kDegToRad = 0.017453292f;
// Profiler category and zone ids handed to ProfileScope; the two zones keep the
// instance-against-instance test apart from the box computation.
constexpr int kProfileEngine = 6;
constexpr int kZoneCollisionInstance = 1;
constexpr int kZoneComputeBoundingBox = 2;

// Nearest integer, halves to even.
inline int32_t Round(float v) { return Real_TruncInt32(std::nearbyint(double(v))); }
// Used for the box of an instance with no sprite, for the whole image frame, and for the box edges
// in the R-tree mode.
inline int32_t Trunc(float v) { return Real_TruncFloatInt32(v); }
// The box conversion: truncation with the R-tree option, rounding without.
inline int32_t Conv(float v) { return g_RTreeMode ? Trunc(v) : Round(v); }

inline int32_t Frame(const CInstance* inst) { return Trunc(inst->i_imageindex); }

// The box of an unrotated sprite, each edge converted with kConv.
template <int32_t (*kConv)(float)>
inline void UnrotatedBox(CInstance* inst, const CSprite* s)
{
    const tagQKRECT& b = s->m_bbox;
    // Left edge: the sprite box's left relative to the origin, scaled, then placed at x; box left
    // 0, origin 16, scale 1, x 100 give 84.
    int32_t left = kConv(float(b.left - s->m_xorigin) * inst->i_imagescalex + inst->i_x);
    // The right edge is the converted left plus the scaled width (right - left + 1), so it lies
    // one past the box: a width of 32 gives 84 + 32 = 116.
    int32_t right = kConv(inst->i_imagescalex * float(b.right - b.left + 1) + float(left));
    // A negative scale mirrors the box and leaves right before left; with scale -1 the example
    // gives left 116 and right 84, swapped here to 84 and 116.
    if (right < left) std::swap(left, right);
    int32_t top = kConv(float(b.top - s->m_yorigin) * inst->i_imagescaley + inst->i_y);
    int32_t bottom = kConv(inst->i_imagescaley * float(b.bottom - b.top + 1) + float(top));
    if (bottom < top) std::swap(top, bottom);
    // Right and bottom are stored inclusive, so the example's box spans 84..115.
    inst->i_bbox = tagQKRECT{left, top, right - 1, bottom - 1};
    // The box comes from the sprite alone, so precision follows the sprite's flag.
    inst->i_precise = s->m_precise;
}

// Fixes the engine category so each use names only its zone; the scope object lives until the
// enclosing function returns.
struct ProfileZone : ProfileScope {
    explicit ProfileZone(int zone) : ProfileScope(kProfileEngine, zone) {}
};

// A skeleton sprite's instance takes the box of its bounding polygons once a
// pose has found any; true when it did.
bool SkeletonBox(CInstance* inst)
{
    CSkeletonInstance* skeleton = inst->GetSkeletonAnimation();
    // Kept so the tree can be told where the entry was if the pose moved the box.
    tagQKRECT previous = inst->i_bbox;
    if (!skeleton || !skeleton->GetBoundingBox(&inst->i_bbox, Frame(inst), inst->i_x, inst->i_y, inst->i_imagescalex,
                                               inst->i_imagescaley, inst->i_imageangle))
        return false;
    // A skeleton box counts as current and precise, so the precise tests go on to the skeleton's
    // own collide calls.
    inst->i_bbox_dirty = false;
    inst->i_precise = true;
    // The tree entry is moved only when the box changed bit for bit; an unmoved pose costs no tree
    // work.
    if (std::memcmp(&previous, &inst->i_bbox, sizeof previous) != 0) RTree_UpdateInstance(inst, previous);
    return true;
}

// The box must be current before a test: the skeleton's when it gives one,
// else the sprite's.
inline void Prepare(CInstance* inst)
{
    // The skeleton box is asked for on every test, dirty or not, while the sprite box is
    // recomputed only when marked dirty.
    if (!SkeletonBox(inst) && inst->i_bbox_dirty) inst->Compute_BoundingBox(true);
}

}  // namespace

// With updateRTree false the instance's tree entry keeps its old box; every collision test here
// passes true.
void CInstance::Compute_BoundingBox(bool updateRTree)
{
    ProfileZone zone(kZoneComputeBoundingBox);
    // The box before the change, which RTree_UpdateInstance takes to find and move the entry.
    tagQKRECT previous = i_bbox;
    // The mask sprite when one is set, else the instance's own sprite.
    CSprite* s = Sprite_Get(CollisionSpriteIndex());
    if (!s) {
        // No sprite: a box of one point at the truncated position, never precise.
        i_bbox.left = i_bbox.right = Trunc(i_x);
        i_bbox.top = i_bbox.bottom = Trunc(i_y);
        i_precise = false;
    } else if (i_imageangle == 0.0f) {
        // One branch on the mode rather than one per conversion.
        if (g_RTreeMode)
            UnrotatedBox<Trunc>(this, s);
        else
            UnrotatedBox<Round>(this, s);
    } else {
        // Edges are ordered first, so a sprite box stored with its corners swapped still gives a
        // proper extent.
        const tagQKRECT& b = s->m_bbox;
        float l = float(std::min(b.left, b.right)), r = float(std::max(b.left, b.right));
        float t = float(std::min(b.top, b.bottom)), bt = float(std::max(b.top, b.bottom));
        float ox = float(s->m_xorigin), oy = float(s->m_yorigin);
        // Offsets of the scaled box from the origin; the far edges add 1 so the box covers whole
        // pixels, as in the unrotated case.
        float xl = (l - ox) * i_imagescalex, xr = (r - ox + 1.0f) * i_imagescalex;
        float yt = (t - oy) * i_imagescaley, yb = (bt - oy + 1.0f) * i_imagescaley;
        float a = i_imageangle * kDegToRad;
        float c = std::cos(a), sn = std::sin(a);
        // Each edge takes the extreme of the rotated corners; y goes down the screen, so the sine
        // enters the vertical terms negated.
        i_bbox.left = Conv(std::min(c * xl, c * xr) + std::min(sn * yt, sn * yb) + i_x);
        // At 90° (cos 0, sin 1) with offsets -16..16 on both axes, the box spans x-16..x+15 and
        // y-16..y+15, right and bottom made inclusive by the -1.
        i_bbox.right = Conv(std::max(c * xl, c * xr) + std::max(sn * yt, sn * yb) + i_x) - 1;
        i_bbox.top = Conv(std::min(c * yt, c * yb) - std::max(sn * xl, sn * xr) + i_y);
        i_bbox.bottom = Conv(std::max(c * yt, c * yb) - std::min(sn * xl, sn * xr) + i_y) - 1;
        i_precise = s->m_precise;
    }
    // The box is current again until a setter marks it dirty.
    i_bbox_dirty = false;
    if (updateRTree) RTree_UpdateInstance(this, previous);
}

// Tests run in order: box, marks, sprite frames, then the mask only for a precise request on a
// sprite with precise masks.
bool CInstance::CollisionPoint(float px, float py, bool precise)
{
    Prepare(this);
    // The box is half-open, [left, right+1), so a point at x = right + 0.5 still hits; a marked
    // instance never collides.
    if (px >= float(i_bbox.right + 1) || px < float(i_bbox.left) || py >= float(i_bbox.bottom + 1) ||
        py < float(i_bbox.top) || i_marked)
        return false;
    CSprite* s = Sprite_Get(CollisionSpriteIndex());
    if (!s || s->m_numFrames <= 0) return false;
    if (!precise || !s->m_precise) return true;
    if (CSkeletonInstance* skeleton = GetSkeletonAnimation())
        return skeleton->CollidePoint(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, px, py);
    // The mask is asked with the position and point rounded to whole pixels.
    return s->CollisionPoint(Frame(this), &i_bbox, Round(i_x), Round(i_y), i_imagescalex, i_imagescaley,
                             i_imageangle, Round(px), Round(py));
}

namespace {
// The box rejection shared by the rectangle, ellipse and line tests.
bool OutsideBox(const tagQKRECT& b, float x1, float y1, float x2, float y2)
{
    // Corners may come in either order; min and max sort them before the half-open comparison with
    // the box.
    return std::min(x1, x2) >= float(b.right + 1) || std::max(x1, x2) < float(b.left) ||
           std::min(y1, y2) >= float(b.bottom + 1) || std::max(y1, y2) < float(b.top);
}
}  // namespace

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    Prepare(this);
    if (OutsideBox(i_bbox, x1, y1, x2, y2) || i_marked) return false;
    // Unlike the point test, this goes by i_precise, which the skeleton box also sets.
    if (!precise || !i_precise) return true;
    CSprite* s = Sprite_Get(CollisionSpriteIndex());
    if (!s || s->m_numFrames <= 0) return false;
    if (CSkeletonInstance* skeleton = GetSkeletonAnimation())
        return skeleton->CollideRect(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, x1, y1, x2,
                                       y2);
    // The rectangle is normalised and rounded before the sprite's mask sees it.
    tagQKRECT r{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)), Round(std::max(y1, y2))};
    return s->CollisionRectangle(Frame(this), &i_bbox, Round(i_x), Round(i_y), i_imagescalex, i_imagescaley,
                                 i_imageangle, &r);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    Prepare(this);
    if (OutsideBox(i_bbox, x1, y1, x2, y2) || i_marked) return false;
    // An ellipse with no width or no height after rounding is tested as the rectangle it covers.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return CollisionRectangle(x1, y1, x2, y2, precise);
    int32_t L = Round(std::min(x1, x2)), T = Round(std::min(y1, y2));
    int32_t R = Round(std::max(x1, x2)), B = Round(std::max(y1, y2));
    // Centre and radii use integer halves: L 0 and R 9 give cx 4 and rx 4.
    double cx = double((L + R) / 2), cy = double((T + B) / 2);
    double rx = double((R - L) / 2), ry = double((B - T) / 2);
    // Mended: a rectangle one pixel wide or high has a radius of 0 after the
    // integer division, and the corner test below divided by it.  Such a
    // rectangle is decided by the rectangle test, as a zero-width one is.
    if (rx == 0.0 || ry == 0.0) return CollisionRectangle(x1, y1, x2, y2, precise);
    float mx = (x1 + x2) / 2.0f, my = (y1 + y2) / 2.0f;
    bool outsideX = mx < float(i_bbox.left) || mx > float(i_bbox.right);
    bool outsideY = my < float(i_bbox.top) || my > float(i_bbox.bottom);
    // The box check alone overlaps corner regions outside the ellipse; when the ellipse's centre
    // lies beyond the box on both axes, at least one box corner must fall inside the ellipse.
    if (outsideX && outsideY) {
        const double corners[4][2] = {{double(i_bbox.left), double(i_bbox.top)},
                                      {double(i_bbox.left), double(i_bbox.bottom)},
                                      {double(i_bbox.right), double(i_bbox.top)},
                                      {double(i_bbox.right), double(i_bbox.bottom)}};
        bool inside = false;
        for (const auto& c : corners) {
            // Normalised distance of a corner; with the centre at (0,0), radii 10 and corner
            // (8,8), 0.64 + 0.64 = 1.28 exceeds 1, so that corner is outside.
            double dx = (c[0] - cx) / rx, dy = (c[1] - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) {
                inside = true;
                break;
            }
        }
        if (!inside) return false;
    }
    if (!precise || !i_precise) return true;
    // The skeleton gets the position rounded to whole pixels, as the sprite mask does.
    if (CSkeletonInstance* skeleton = GetSkeletonAnimation())
        return skeleton->CollideEllipse(Frame(this), float(Round(i_x)), float(Round(i_y)), i_imagescalex,
                                          i_imagescaley, i_imageangle, L, T, R, B);
    CSprite* s = Sprite_Get(CollisionSpriteIndex());
    if (!s || s->m_numFrames <= 0) return false;
    tagQKRECT r{L, T, R, B};
    return s->CollisionEllipse(Frame(this), &i_bbox, Round(i_x), Round(i_y), i_imagescalex, i_imagescaley,
                               i_imageangle, &r);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise)
{
    Prepare(this);
    if (OutsideBox(i_bbox, x1, y1, x2, y2) || i_marked) return false;
    // Ordered by x so the clipping below treats x1 as the left end.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    float left = float(i_bbox.left), right = float(i_bbox.right + 1);
    if (x1 < left) {
        // Clip to the box's left edge, sliding y along the line: (0,0)-(10,10) against left 5
        // gives y1 = 5. x2 > x1 here, since the box test kept x2 at or past left.
        y1 += (y2 - y1) * (left - x1) / (x2 - x1);
        x1 = left;
    }
    if (x2 > right) {
        // Clip to the right edge from the already clipped start: (5,5)-(10,10) against right 8
        // gives y2 = 10 + 5 * (8 - 10) / 5 = 8.
        y2 += (y2 - y1) * (right - x2) / (x2 - x1);
        x2 = right;
    }
    float top = float(i_bbox.top), bottom = float(i_bbox.bottom + 1);
    // Within the box's x span, a segment wholly above or wholly below cannot cross it.
    if (y1 < top && y2 < top) return false;
    if (y1 >= bottom && y2 >= bottom) return false;
    if (!precise || !i_precise) return true;
    CSprite* s = Sprite_Get(CollisionSpriteIndex());
    if (!s || s->m_numFrames <= 0) return false;
    if (CSkeletonInstance* skeleton = GetSkeletonAnimation())
        return skeleton->CollideLine(Frame(this), i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, x1, y1, x2,
                                       y2);
    // The clipped endpoints reach the mask rounded.
    return s->CollisionLine(Frame(this), &i_bbox, Round(i_x), Round(i_y), i_imagescalex, i_imagescaley,
                            i_imageangle, Round(x1), Round(y1), Round(x2), Round(y2));
}

bool CInstance::Collision_Instance(CInstance* other, bool precise)
{
    ProfileZone zone(kZoneCollisionInstance);
    // A null instance, the instance itself or a marked one never collides.
    if (!other || other == this || i_marked || other->i_marked) return false;
    // Any skeleton leads to the skeleton test with a skeleton instance as its first argument; when
    // both have one, this instance comes first.
    if (GetSkeletonAnimation()) return CollisionSkeleton(this, other, precise);
    if (other->GetSkeletonAnimation()) return CollisionSkeleton(other, this, precise);
    // Neither instance has a skeleton here, so only dirty sprite boxes are recomputed.
    if (other->i_bbox_dirty) other->Compute_BoundingBox(true);
    if (i_bbox_dirty) Compute_BoundingBox(true);
    const tagQKRECT& a = i_bbox;
    const tagQKRECT& b = other->i_bbox;
    // Inclusive overlap, matching the inclusive right and bottom of the boxes.
    if (!(a.right >= b.left && b.right >= a.left && a.bottom >= b.top && b.bottom >= a.top)) return false;
    CSprite* s1 = Sprite_Get(CollisionSpriteIndex());
    CSprite* s2 = Sprite_Get(other->CollisionSpriteIndex());
    if (!s1 || s1->m_numFrames <= 0 || !s2) return false;
    if (s2->m_numFrames <= 0) return false;
    if (!precise) return true;
    // Box overlap decides unless at least one of the two sprites has precise masks.
    if (!s1->m_precise && !s2->m_precise) return true;
    // Positions reach the pixel test unrounded in the R-tree mode and rounded to the nearest
    // integer otherwise.
    auto pos = [](float v) { return g_RTreeMode ? v : float(Round(v)); };
    return PreciseCollision(s1, Frame(this), &i_bbox, pos(i_x), pos(i_y), i_imagescalex, i_imagescaley,
                            i_imageangle, s2, Frame(other), &other->i_bbox, pos(other->i_x), pos(other->i_y),
                            other->i_imagescalex, other->i_imagescaley, other->i_imageangle);
}

bool CInstance::CollisionSkeleton(CInstance* a, CInstance* b, bool precise)
{
    CSkeletonInstance* first = a->GetSkeletonAnimation();
    CSkeletonInstance* second = b->GetSkeletonAnimation();
    // Only the first instance has to carry a skeleton; the second may carry a plain sprite.
    if (!first) return false;
    // SkeletonBox gives the second instance its skeleton box when it has one and otherwise changes
    // nothing, leaving the dirty check below to bring its sprite box up to date.
    SkeletonBox(a);
    SkeletonBox(b);
    if (b->i_bbox_dirty) b->Compute_BoundingBox(true);
    if (a->i_bbox_dirty) a->Compute_BoundingBox(true);
    const tagQKRECT& p = a->i_bbox;
    const tagQKRECT& q = b->i_bbox;
    if (!(p.right >= q.left && q.right >= p.left && p.bottom >= q.top && q.bottom >= p.top)) return false;
    // Only the second instance's collision sprite must have frames.
    CSprite* s2 = Sprite_Get(b->CollisionSpriteIndex());
    if (!s2 || s2->m_numFrames <= 0) return false;
    if (!precise) return true;
    // The first instance's precision is read from its own sprite, not its mask.
    CSprite* s1 = Sprite_Get(a->i_spriteindex);
    if (!(s1 && s1->m_precise) && !s2->m_precise) return true;
    // Two skeletons are tested pose against pose; otherwise the skeleton is tested against the
    // second instance's sprite mask.
    if (second)
        return first->CollideSkeleton(Frame(a), a->i_x, a->i_y, a->i_imagescalex, a->i_imagescaley, a->i_imageangle,
                                      second, Frame(b), b->i_x, b->i_y, b->i_imagescalex, b->i_imagescaley,
                                      b->i_imageangle);
    return first->CollideSprite(Frame(a), a->i_x, a->i_y, a->i_imagescalex, a->i_imagescaley, a->i_imageangle, s2,
                                &b->i_bbox, Frame(b), b->i_x, b->i_y, b->i_imagescalex, b->i_imagescaley,
                                b->i_imageangle);
}

