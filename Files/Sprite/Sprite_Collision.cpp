// Pixel-precise collisions: two placed sprites against each other, one
// sprite against a point, a rectangle, an ellipse or a line segment, and
// the masks of sprite_collision_mask.
//
// The tests walk the room pixels of the overlap of the boxes and map each
// pixel back into the frame of each sprite through its position, scale and
// rotation (single precision).  A pixel counts for a sprite when it lands
// inside the frame and, when the sprite has masks, on a solid mask byte.

#include <algorithm>
#include <cmath>

#include "Files/State/Profiler_Hooks.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// Degrees to the y-down frame's radians.
constexpr float kToFrameRadians = -0.017453292f;

// Truncation toward zero; a value no int holds (or not a number) lands
// outside every frame.
inline int32_t TruncToInt(float v) { return v > -2147483648.0f && v < 2147483647.0f ? int32_t(v) : -1; }
// Floors before truncating, so a point half a pixel left of the frame (-0.5) maps to column -1 and
// misses, where plain truncation would give column 0.
inline int32_t FloorToInt(float v) { return TruncToInt(floorf(v)); }

// Whether frame pixel (px, py) counts for the sprite.
inline bool Counts(const CSprite* s, const CMask* mask, int32_t px, int32_t py)
{
    // The bounds come from the sprite's size rather than the mask's, so a pixel past the frame's
    // width never wraps into the next mask row.
    if (px < 0 || py < 0 || px >= s->m_width || py >= s->m_height) return false;
    if (!mask) return true;
    // Computed in 64 bits so that a large row times the width cannot overflow before the size
    // check.
    const int64_t at = int64_t(px) + int64_t(py) * s->m_width;
    // A mask shorter than the frame treats its missing tail as empty.
    return at < mask->size && mask->data[at] != 0;
}

// The mapping of room pixels into one placed sprite's frame for the
// two-sprite test.
struct Placed {
    // kInteger only shifts by position and origin, kScaled also multiplies by the reciprocal
    // scales, and kRotated rotates the offset back by the angle before scaling.
    enum Kind { kInteger, kScaled, kRotated };
    const CSprite* sprite;
    const CMask* mask;
    // xinv and yinv are the reciprocals of the scales; s and c are the sine and cosine of the
    // angle in frame radians.
    float x, y, xorigin, yorigin, xinv, yinv, s, c;

    int32_t PX(int32_t rx, int32_t ry, Kind kind) const
    {
        const float dx = float(rx) - x, dy = float(ry) - y;
        switch (kind) {
            // Truncation toward zero: an instance at x 10.5 with origin 0 maps room column 12 to
            // 1.5, which is frame column 1, and an offset of -0.7 still lands in column 0.
            case kInteger: return TruncToInt(dx + xorigin);
            case kScaled: return TruncToInt(xorigin + dx * xinv);
            // At angle 90, a is -pi/2, so s is -1 and c is about 0: a room pixel 5 above the
            // instance (dy -5) maps to frame column xorigin + 5, row yorigin.
            default: return TruncToInt((dy * s + dx * c) * xinv + xorigin);
        }
    }
    int32_t PY(int32_t rx, int32_t ry, Kind kind) const
    {
        const float dx = float(rx) - x, dy = float(ry) - y;
        switch (kind) {
            case kInteger: return TruncToInt(dy + yorigin);
            case kScaled: return TruncToInt(yorigin + dy * yinv);
            default: return TruncToInt((dy * c - dx * s) * yinv + yorigin);
        }
    }
    bool CountsAt(int32_t rx, int32_t ry, Kind kind) const
    {
        return Counts(sprite, mask, PX(rx, ry, kind), PY(rx, ry, kind));
    }
};

Placed MakePlaced(CSprite* s, int frame, float x, float y, float xscale, float yscale, float angle)
{
    const float a = angle * kToFrameRadians;
    // A zero scale makes the reciprocal infinite; an offset of 0 times infinity is not a number
    // and other offsets are infinite, so TruncToInt gives -1 and the sprite never counts.
    return Placed{s,          s->MaskForFrame(frame), x,        y, float(s->m_xorigin), float(s->m_yorigin),
                  1 / xscale, 1 / yscale,             sinf(a), cosf(a)};
}

// The single-sprite tests' mapping of a room point into the frame: the
// scale divides and the result is floored.
struct PointMap {
    float x, y, xorigin, yorigin, xscale, yscale, s, c;
    bool rotated;

    // Divides by the scale and floors, where Placed multiplies by reciprocals and truncates.
    void Map(float px, float py, int32_t* lx, int32_t* ly) const
    {
        if (!rotated) {
            *lx = FloorToInt(xorigin + (px - x) / xscale);
            *ly = FloorToInt(yorigin + (py - y) / yscale);
        } else {
            *lx = FloorToInt(xorigin + ((py - y) * s + (px - x) * c) / xscale);
            *ly = FloorToInt(yorigin + ((py - y) * c - (px - x) * s) / yscale);
        }
    }
};

PointMap MakePointMap(const CSprite* s, int x, int y, float xscale, float yscale, float angle, bool forceRotated)
{
    const float a = angle * kToFrameRadians;
    // An angle whose size is below 0.0001 stays unrotated unless forced; a not-a-number angle
    // fails the test and counts as rotated.
    return PointMap{float(x),   float(y), float(s->m_xorigin), float(s->m_yorigin), xscale, yscale,
                    sinf(a),    cosf(a),  forceRotated || !(fabsf(angle) < 0.0001f)};
}

bool Overlap(const tagQKRECT& a, const tagQKRECT& b, tagQKRECT* out)
{
    *out = tagQKRECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    // Edges are inclusive, so boxes that share one column overlap in that column.
    return out->left <= out->right && out->top <= out->bottom;
}

// The rectangle and ellipse tests: pixels of the overlap, x outer, y inner.
// `inside` skips pixels outside the shape.
template <class Inside>
bool AnySolid(CSprite* s, const CMask* mask, const tagQKRECT& area, int x, int y, float xscale, float yscale,
              float angle, Inside inside)
{
    // The angle tolerance here differs from PreciseCollision, which needs an exact 0.
    const bool integer = xscale == 1.0f && yscale == 1.0f && fabsf(angle) < 0.0001f;
    // Forced rotated: below the tolerance s is about 0 and c about 1, so the rotated formulas
    // reduce to the unrotated ones.
    const PointMap map = MakePointMap(s, x, y, xscale, yscale, angle, true);
    // 64-bit counters let a bound of INT32_MAX end the loop.
    for (int64_t px = area.left; px <= area.right; ++px) {
        for (int64_t py = area.top; py <= area.bottom; ++py) {
            if (!inside(int32_t(px), int32_t(py))) continue;
            int32_t lx, ly;
            if (integer) {
                // The unscaled case stays in exact integers and skips pixels outside the frame
                // before Counts.
                const int64_t ix = px - x + s->m_xorigin, iy = py - y + s->m_yorigin;
                if (ix < 0 || iy < 0 || ix >= s->m_width || iy >= s->m_height) continue;
                lx = int32_t(ix), ly = int32_t(iy);
            } else {
                map.Map(float(px), float(py), &lx, &ly);
            }
            if (Counts(s, mask, lx, ly)) return true;
        }
    }
    return false;
}

// The rectangle and ellipse tests: decided at once without frames (false)
// or masks (true), else by the pixels of the box's overlap with the
// rectangle.
template <class Inside>
bool AreaTest(CSprite* s, int frame, const tagQKRECT* box, const tagQKRECT* rect, int x, int y, float xscale,
              float yscale, float angle, Inside inside)
{
    // Frames are checked before the masks are expanded, so an empty sprite never builds them.
    if (s->m_numFrames <= 0) return false;
    s->BuildMasks();
    const CMask* mask = s->MaskForFrame(frame);
    // Without a mask the answer is true even when the rectangle lies far from the box.
    if (!mask) return true;
    tagQKRECT area;
    // A missing box or rectangle, or no overlap, is a miss.
    if (!box || !rect || !Overlap(*box, *rect, &area)) return false;
    return AnySolid(s, mask, area, x, y, xscale, yscale, angle, inside);
}

}  // namespace

bool PreciseCollision(CSprite* s1, int frame1, const tagQKRECT* box1, float x1, float y1, float xscale1,
                      float yscale1, float angle1, CSprite* s2, int frame2, const tagQKRECT* box2, float x2,
                      float y2, float xscale2, float yscale2, float angle2)
{
    ProfileScope profile(PROFILE_KIND_ENGINE, PROFILE_ZONE_PRECISE_COLLISION);
    // Null sprites or boxes, or a sprite without frames, never collide.
    if (!s1 || !s2 || !box1 || !box2 || s1->m_numFrames <= 0 || s2->m_numFrames <= 0) return false;
    // Both sprites' masks are expanded before MakePlaced asks for them.
    s1->BuildMasks();
    s2->BuildMasks();
    tagQKRECT area;
    if (!Overlap(*box1, *box2, &area)) return false;
    const Placed p1 = MakePlaced(s1, frame1, x1, y1, xscale1, yscale1, angle1);
    const Placed p2 = MakePlaced(s2, frame2, x2, y2, xscale2, yscale2, angle2);
    Placed::Kind kind = Placed::kRotated;
    // Only an exact 0 angle on both sprites avoids the rotated mapping; a scale other than 1 on
    // either sprite picks kScaled for both.
    if (angle1 == 0.0f && angle2 == 0.0f) {
        const bool unit = p1.xinv == 1.0f && p1.yinv == 1.0f && p2.xinv == 1.0f && p2.yinv == 1.0f;
        kind = unit ? Placed::kInteger : Placed::kScaled;
    }
    for (int64_t x = area.left; x <= area.right; ++x) {
        // Unrotated, sprite 1's column depends on x alone: a column left of
        // its frame cannot count.
        if (kind != Placed::kRotated && p1.PX(int32_t(x), area.top, kind) < 0) continue;
        // Returns at the first room pixel that counts for both sprites.
        for (int64_t y = area.top; y <= area.bottom; ++y)
            if (p1.CountsAt(int32_t(x), int32_t(y), kind) && p2.CountsAt(int32_t(x), int32_t(y), kind)) return true;
    }
    return false;
}

// The box is ignored: the point is mapped straight into the frame.
bool CSprite::CollisionPoint(int frame, const tagQKRECT*, int x, int y, float xscale, float yscale, float angle,
                             int px, int py)
{
    if (m_numFrames <= 0) return false;
    BuildMasks();
    const CMask* mask = MaskForFrame(frame);
    // Without masks every point collides, however far it is from the instance.
    if (!mask) return true;
    int32_t lx, ly;
    MakePointMap(this, x, y, xscale, yscale, angle, false).Map(float(px), float(py), &lx, &ly);
    return Counts(this, mask, lx, ly);
}

bool CSprite::CollisionRectangle(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale,
                                 float angle, const tagQKRECT* rect)
{
    return AreaTest(this, frame, box, rect, x, y, xscale, yscale, angle, [](int32_t, int32_t) { return true; });
}

bool CSprite::CollisionEllipse(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale,
                               float angle, const tagQKRECT* rect)
{
    // Checked before AreaTest, because the centre and radii read the rectangle.
    if (!rect) return false;
    // The sums are taken in 64 bits and the centre is truncated: rect {10, 20, 20, 30} gives
    // centre (15, 25) and radii 5 and 5, so pixel (20, 25) gives dx 1 and dy 0, which lies on the
    // edge and counts as inside.
    const int32_t cx = int32_t((int64_t(rect->left) + rect->right) / 2);
    const int32_t cy = int32_t((int64_t(rect->top) + rect->bottom) / 2);
    const float rx = float((int64_t(rect->right) - rect->left) / 2);
    const float ry = float((int64_t(rect->bottom) - rect->top) / 2);
    return AreaTest(this, frame, box, rect, x, y, xscale, yscale, angle, [&](int32_t px, int32_t py) {
        // A zero radius gives an infinite quotient off the centre line and 0/0, not a number, on
        // it.
        const float dx = float(px - cx) / rx, dy = float(py - cy) / ry;
        // Not a number (a zero radius on the centre line) is not outside.
        return !(dx * dx + dy * dy > 1.0f);
    });
}

bool CSprite::CollisionLine(int frame, const tagQKRECT* box, int x, int y, float xscale, float yscale, float angle,
                            int x1, int y1, int x2, int y2)
{
    if (m_numFrames <= 0) return false;
    // An axis-aligned segment becomes a rectangle one pixel thick; the horizontal case relies on
    // x1 <= x2.
    if (x1 == x2 || y1 == y2) {
        const tagQKRECT rect{x1, std::min(y1, y2), x2, std::max(y1, y2)};
        return CollisionRectangle(frame, box, x, y, xscale, yscale, angle, &rect);
    }
    BuildMasks();
    const CMask* mask = MaskForFrame(frame);
    // As in the other tests, no mask means a hit; a missing box then means a miss.
    if (!mask) return true;
    if (!box) return false;
    const PointMap map = MakePointMap(this, x, y, xscale, yscale, angle, false);
    auto solid = [&](float px, float py) {
        int32_t lx, ly;
        map.Map(px, py, &lx, &ly);
        return Counts(this, mask, lx, ly);
    };
    // A steep segment takes one sample per row so that no row is skipped: (0, 0) to (2, 10) has
    // slope 0.2, and row 5 samples x 1.0.
    if (std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1)) {
        // By rows, from the end with the smaller y.
        const int32_t xt = y2 < y1 ? x2 : x1, yt = y2 < y1 ? y2 : y1;
        const int32_t xb = y2 < y1 ? x1 : x2, yb = y2 < y1 ? y1 : y2;
        const float slope = float(xb - xt) / float(yb - yt);
        // Only rows inside both the box and the segment's span are sampled.
        for (int64_t row = std::max(box->top, yt); row <= std::min(box->bottom, yb); ++row)
            if (solid(float(xt) + float(row - yt) * slope, float(row))) return true;
        return false;
    }
    // By columns, from the end with the smaller x.
    const float slope = float(y2 - y1) / float(x2 - x1);
    // Running the columns from x1 to x2 needs x1 <= x2; the box clips them.
    for (int64_t column = std::max(box->left, x1); column <= std::min(box->right, x2); ++column)
        if (solid(float(column), float(y1) + float(column - x1) * slope)) return true;
    return false;
}

// --- sprite_collision_mask -------------------------------------------------------------------------

void CSprite::GenerateMasks(bool separate, int32_t bboxMode, const tagQKRECT& rect, int32_t kind, uint32_t tolerance)
{
    // Vector and skeleton sprites keep their masks untouched.
    if (m_kind != SPRITE_KIND_BITMAP) return;
    FreeMasks();
    // A sprite whose page entries are shared returns with its masks freed and none generated.
    if (SharesPageEntries()) return;
    const int32_t w = m_width, h = m_height;
    // Modes 0 and 1 take the whole frame; mode 2 clamps each edge into it, so {-5, 3, 100, 40} on
    // a 64 x 32 frame becomes {0, 3, 63, 31}; other modes keep the current box.
    if (bboxMode == 0 || bboxMode == 1) {
        m_bbox = tagQKRECT{0, 0, w - 1, h - 1};
    } else if (bboxMode == 2) {
        auto clamp = [](int32_t v, int32_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; };
        m_bbox = tagQKRECT{clamp(rect.left, w), clamp(rect.top, h), clamp(rect.right, w), clamp(rect.bottom, h)};
    }
    // The box is set even when there are no frames to mask.
    if (m_numFrames <= 0 || w <= 0 || h <= 0) return;
    const size_t size = size_t(w) * size_t(h);
    m_masks.items = static_cast<CMask*>(MEM_ALLOC(size_t(m_numFrames) * sizeof(CMask), true));
    m_masks.count = m_numFrames;
    // Each frame gets its own mask of w x h bytes, even when the masks are not separate.
    for (int32_t i = 0; i < m_numFrames; ++i) {
        m_masks.items[i].size = int32_t(size);
        m_masks.items[i].data = static_cast<uint8_t*>(MEM_ALLOC(size, true));
    }
    for (int32_t i = 0; i < m_numFrames; ++i) {
        const CBitmap32* bitmap = i < m_bitmaps.count ? m_bitmaps.items[i] : nullptr;
        // Without separate masks, frame 0's mask is generated first and then merged into each
        // later frame's own mask.
        const CMask* other = !separate && i > 0 ? &m_masks.items[0] : nullptr;
        GenerateMask(&m_masks.items[i], other, bitmap, kind, tolerance);
    }
    m_masksBuilt = true;
}

void CSprite::GenerateMask(CMask* mask, const CMask* other, const CBitmap32* bitmap, int32_t kind, uint32_t tolerance)
{
    // A mask without storage, or one smaller than the frame, is left as it is.
    if (!mask || !mask->data) return;
    const int32_t w = m_width, h = m_height;
    if (w <= 0 || h <= 0 || int64_t(w) * h > mask->size) return;
    uint8_t* out = mask->data;
    // Cleared first, so pixels that no case sets stay empty.
    std::fill(out, out + size_t(w) * size_t(h), uint8_t(0));
    // The box, limited to the frame.
    const int32_t L = m_bbox.left, T = m_bbox.top, R = m_bbox.right, B = m_bbox.bottom;
    // Left and top are clamped here; right and bottom are clamped in each loop.
    const int32_t x0 = std::max(L, 0), y0 = std::max(T, 0);
    auto set = [&](int32_t x, int32_t y, bool on) {
        if (x >= 0 && y >= 0 && x < w && y < h) out[size_t(x) + size_t(y) * size_t(w)] = on ? 1 : 0;
    };
    switch (kind) {
        case 0: {
            const uint32_t* pixels = bitmap ? bitmap->GetPixels() : nullptr;
            // Without pixels the mask stays empty.
            if (!pixels) break;
            // A bitmap smaller than the frame leaves the rest of the mask empty, and rows step by
            // the bitmap's own width; this kind does not apply the box.
            const int32_t bw = std::min(w, bitmap->GetWidth()), bh = std::min(h, bitmap->GetHeight());
            // The tolerance is compared with the alpha still in the top byte, so alpha 1
            // (0x01000000) passes a tolerance of 0.
            for (int32_t y = 0; y < bh; ++y)
                for (int32_t x = 0; x < bw; ++x)
                    set(x, y, (pixels[size_t(y) * size_t(bitmap->GetWidth()) + size_t(x)] & 0xFF000000u) > tolerance);
            break;
        }
        case 1:
            // An inverted box leaves the mask empty.
            if (T > B || L > R) break;
            for (int32_t y = y0; y <= std::min(B, h - 1); ++y)
                for (int32_t x = x0; x <= std::min(std::max(R, L), w - 1); ++x) set(x, y, true);
            break;
        case 2:
        case 3: {
            // For box {0, 0, 8, 8} the centre is 4 and both radii are 4.5: pixel (8, 4) has dx
            // 0.89 and is set, while corner (0, 0) has dx and dy of -0.89 and stays empty in both
            // shapes.
            const int32_t cx = int32_t((int64_t(L) + R) / 2), cy = int32_t((int64_t(T) + B) / 2);
            const float rx = float(cx - L) + 0.5f, ry = float(cy - T) + 0.5f;
            if (!(rx > 0.0f && ry > 0.0f) || (kind == 3 && L > R)) break;
            for (int32_t y = y0; y <= std::min(B, h - 1); ++y) {
                for (int32_t x = x0; x <= std::min(R, w - 1); ++x) {
                    const float dx = float(x - cx) / rx, dy = float(y - cy) / ry;
                    const bool on = kind == 2 ? dx * dx + dy * dy < 1.0f
                                              : double(fabsf(dx)) + double(fabsf(dy)) < 1.0;
                    set(x, y, on);
                }
            }
            break;
        }
        default: break;
    }
    // Merges by OR over the shorter of the two masks.
    if (other && other->data) {
        const int32_t n = std::min(other->size, mask->size);
        for (int32_t i = 0; i < n; ++i)
            if (other->data[i]) out[i] = 1;
    }
}
