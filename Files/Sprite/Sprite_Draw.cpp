// Sprite frames to quads: the transformed and plain draws (culled by the
// bounding radius against the renderer's cull rectangle), corner mapping,
// stretching, parts, the general form with corner colours, and tiling.
// Bitmap frames go to the renderer's image emitters through their page entry
// when the sprite has page entries, else through their texture id; vector
// and skeleton frames to their own drawing.

#include <algorithm>
#include <cmath>

#include "Files/Code/Console.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Room/Room_Camera.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Main.h"

// Starts null; nothing in this file reads or sets it.
CInstance* DrawingInstance = nullptr;

namespace {

// Degrees to radians as a float (pi / 180): callers pass degrees, and the bitmap emitters take
// radians, so 90 becomes about 1.5708.
constexpr float kDegToRad = 0.017453292f;

// An outside sprite is still drawn through a rotated camera (new-format
// games), whose cull rectangle does not bound what it shows.
bool RotatedCameraShows()
{
    // Only new-format games are affected; without an active camera the cull rectangle is trusted.
    if (!GameData_IsNewFormat()) return false;
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    return camera && !camera->IsAxisAligned();
}

// Whether a sprite at (x, y) with radii (rx, ry) lies wholly outside the
// cull rectangle.
bool Culled(float x, float y, float rx, float ry)
{
    const GRDeviceState& d = g_Device;
    // Each test is how far the point lies beyond one edge, compared with the radius, and the
    // comparison is strict. Example: cullLeft 0, x = -40, rx = 32 gives 40 > 32, so it is outside;
    // at x = -30, 30 is not above 32 and the sprite is kept.
    const bool outside = float(d.cullTop) - y > ry || y - float(d.cullBottom) > ry || float(d.cullLeft) - x > rx ||
                         x - float(d.cullRight) > rx;
    // A sprite outside the rectangle is still kept when a rotated camera may show it.
    return outside && !RotatedCameraShows();
}

// The renderer drew nothing for the frame (no entry, no texture, or one
// that is not ready): one console line per draw call.
void Report(const CSprite* sprite, bool drawn)
{
    // A sprite with no name reports an empty name; successful draws print nothing.
    if (!drawn) gMainConsole->Output("Error attempting to draw sprite %s\n", sprite->m_pName ? sprite->m_pName : "");
}

}  // namespace

// Lets code outside this file ask the same rotated-camera question that culling uses.
bool SpriteDraw_OutsideCullShows() { return RotatedCameraShows(); }

void SpriteDraw(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha)
{
    // A null sprite or one with no frames returns silently, without a console report.
    if (!sprite || sprite->m_numFrames <= 0) return;
    ProfileScope profile(PROFILE_KIND_ENGINE, PROFILE_ZONE_SPRITE_DRAW);
    // From here on only f is used; the raw frame number is not passed to any emitter.
    const int f = sprite->FrameIndex(frame);
    // The bounds are refreshed before Culled reads them, so the test uses this frame's view.
    GR_UpdateCullBounds();
    // Skeletons are never culled, and neither is anything while 3D is on or the bypass flag is
    // set.
    if (!g_SpriteCullBypass && !GR_3D_IsEnabled() && sprite->m_kind != SPRITE_KIND_SKELETON) {
        const float radius = float(sprite->m_radius);
        // The radius is scaled by the larger absolute scale, so mirrored sprites still get a
        // bound. Example: radius 16, xscale -3, yscale 0.5 gives max(48, 8) = 48.
        const float r = std::max(fabsf(radius * xscale), fabsf(radius * yscale));
        if (Culled(x, y, r, r)) return;
    }
    switch (sprite->m_kind) {
        case SPRITE_KIND_SKELETON:
            // A skeleton sprite without skeleton data draws nothing and reports nothing.
            if (sprite->m_pSkeleton) sprite->m_pSkeleton->Draw(f, x, y, xscale, yscale, angle, colour, alpha);
            return;
        case SPRITE_KIND_VECTOR:
            // Vector frames receive the angle in degrees, unconverted, together with the sprite's
            // origin.
            sprite->DrawVector(f, float(sprite->m_xorigin), float(sprite->m_yorigin), x, y, xscale, yscale, angle,
                               colour, alpha);
            return;
        default: break;
    }
    // Only bitmap frames reach this point; their angle is converted, so 180 becomes about 3.14159.
    const float xo = float(sprite->m_xorigin), yo = float(sprite->m_yorigin), radians = angle * kDegToRad;
    // The page-entry emitter is used whenever the sprite has page entries; otherwise the frame's
    // texture id is used.
    const bool drawn =
        sprite->m_ppTPE ? GR_TPageEntry_Draw(sprite->GetTPageEntry(f), xo, yo, x, y, xscale, yscale, radians, colour,
                                             alpha)
                        : GR_Texture_Draw(int(sprite->GetTexture(f)), xo, yo, x, y, xscale, yscale, radians, colour,
                                          alpha);
    Report(sprite, drawn);
}

void SpriteDrawSimple(CSprite* sprite, int frame, float x, float y)
{
    if (!sprite || sprite->m_numFrames <= 0) return;
    ProfileScope profile(PROFILE_KIND_ENGINE, PROFILE_ZONE_SPRITE_DRAW_SIMPLE);
    const int f = sprite->FrameIndex(frame);
    GR_UpdateCullBounds();
    // Unlike SpriteDraw, culling still runs with 3D enabled, and it uses the unscaled radius.
    if (!g_SpriteCullBypass && sprite->m_kind != SPRITE_KIND_SKELETON) {
        const float r = float(sprite->m_radius);
        if (Culled(x, y, r, r)) return;
    }
    switch (sprite->m_kind) {
        case SPRITE_KIND_SKELETON:
            // Skeleton and vector frames are drawn at scale 1, angle 0, white, full alpha.
            if (sprite->m_pSkeleton) sprite->m_pSkeleton->Draw(f, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
            return;
        case SPRITE_KIND_VECTOR:
            sprite->DrawVector(f, float(sprite->m_xorigin), float(sprite->m_yorigin), x, y, 1.0f, 1.0f, 0.0f,
                               0xFFFFFF, 1.0f);
            return;
        default: break;
    }
    // The origin is subtracted here because the simple emitters take the top-left corner. Example:
    // x 100, xorigin 16 gives left 84.
    const float left = x - float(sprite->m_xorigin), top = y - float(sprite->m_yorigin);
    const bool drawn = sprite->m_ppTPE ? GR_TPageEntry_DrawSimple(sprite->GetTPageEntry(f), left, top)
                                       : GR_Texture_DrawSimple(int(sprite->GetTexture(f)), left, top);
    Report(sprite, drawn);
}

void CSprite::DrawCorners(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                          uint32_t colour, float alpha)
{
    // Only page entries can be mapped to four corners; sprites without them draw nothing and
    // report nothing.
    if (m_numFrames <= 0 || !m_ppTPE) return;
    // The frame is passed as given, without FrameIndex.
    Report(this, GR_TPageEntry_DrawPos(GetTPageEntry(frame), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha));
}

void CSprite::DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Zero or negative sizes, and a zero-sized sprite, return early; this also keeps the divisions
    // below from dividing by zero.
    if (height <= 0.0f || width <= 0.0f || m_numFrames <= 0 || m_width <= 0 || m_height <= 0) return;
    // Example: m_width 32 and width 64 give xscale 2.
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    const int f = FrameIndex(frame);
    if (m_kind == SPRITE_KIND_VECTOR) {
        // The origin is zero, so (x, y) is the stretched frame's top-left corner.
        DrawVector(f, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
        return;
    }
    // Skeleton and other kinds are not stretched. No culling is done for stretched draws.
    if (m_kind != SPRITE_KIND_BITMAP) return;
    Report(this, m_ppTPE ? GR_TPageEntry_Draw(GetTPageEntry(f), 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha)
                       : GR_Texture_Draw(int(GetTexture(f)), 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha));
}

void CSprite::DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    // Only bitmap sprites draw parts; parts are never rotated or culled.
    if (m_numFrames <= 0 || m_kind != SPRITE_KIND_BITMAP) return;
    const int f = FrameIndex(frame);
    Report(this, m_ppTPE ? GR_TPageEntry_DrawPart(GetTPageEntry(f), left, top, width, height, x, y, xscale, yscale,
                                                0.0f, colour, alpha)
                       : GR_Texture_DrawPart(int(GetTexture(f)), left, top, width, height, x, y, xscale, yscale, 0.0f,
                                             colour, alpha));
}

void CSprite::DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha)
{
    if (m_numFrames <= 0 || m_kind != SPRITE_KIND_BITMAP) return;
    const int f = FrameIndex(frame);
    GR_UpdateCullBounds();
    if (!g_SpriteCullBypass) {
        // The part's top-left corner stands in for the origin.
        const float radius = float(m_radius);
        // Each axis gets its own scaled radius here, whereas SpriteDraw uses one radius for both
        // axes.
        if (Culled(x, y, fabsf(radius * xscale), fabsf(radius * yscale))) return;
    }
    const float radians = angle * kDegToRad;
    // The four corner colours go to the emitter unchanged; the angle is converted from degrees.
    Report(this, m_ppTPE ? GR_TPageEntry_DrawGeneral(GetTPageEntry(f), left, top, width, height, x, y, xscale, yscale,
                                                   radians, c1, c2, c3, c4, alpha)
                       : GR_Texture_DrawGeneral(int(GetTexture(f)), left, top, width, height, x, y, xscale, yscale,
                                                radians, c1, c2, c3, c4, alpha));
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0) return;
    const int f = FrameIndex(frame);
    // Vector frames are tiled copy by copy in DrawVectorTiled; bitmap tiling is left to the
    // renderer's emitter.
    if (m_kind == SPRITE_KIND_VECTOR) {
        DrawVectorTiled(f, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth, areaHeight, colour,
                        alpha);
        return;
    }
    if (m_kind != SPRITE_KIND_BITMAP) return;
    const float xo = float(m_xorigin), yo = float(m_yorigin);
    Report(this, m_ppTPE ? GR_TPageEntry_DrawTiled(GetTPageEntry(f), xo, yo, x, y, xscale, yscale, htiled, vtiled,
                                                 areaLeft, areaTop, areaWidth, areaHeight, colour, alpha)
                       : GR_Texture_DrawTiled(int(GetTexture(f)), xo, yo, x, y, xscale, yscale, htiled, vtiled,
                                              areaLeft, areaTop, areaWidth, areaHeight, colour, alpha));
}

void CSprite::DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                              float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                              float alpha)
{
    // A zero scale would give a zero tile size, so nothing is drawn.
    if (xscale == 0.0f || yscale == 0.0f) return;
    // Tile size uses the absolute scale; a negative scale mirrors each copy but does not change
    // the spacing.
    const float tw = fabsf(xscale) * float(m_width), th = fabsf(yscale) * float(m_height);
    float ox = float(m_xorigin) * xscale;
    // With a negative scale the scaled origin is negative, so it is moved back into the tile.
    // Example: xorigin 8, xscale -1, width 32 gives -8 + 32 = 24.
    if (ox < 0.0f) ox += tw;
    float oy = float(m_yorigin) * yscale;
    if (oy < 0.0f) oy += th;
    // An axis that is not tiled is measured from 0 rather than from the area's edge.
    const float leftEdge = htiled ? areaLeft : 0.0f, topEdge = vtiled ? areaTop : 0.0f;
    float fx = x - leftEdge - ox;
    // fx is reduced into [0, tw). Example: x 100, leftEdge 0, ox 16, tw 32 gives fx 84, then 84/32
    // = 2.625, minus floor 2 is 0.625, times 32 is 20.
    if (tw > 0.0f) fx = (fx / tw - floorf(fx / tw)) * tw;
    float fy = y - topEdge - oy;
    if (th > 0.0f) fy = (fy / th - floorf(fy / th)) * th;
    // Counts as the truncation of a float; an area that would need more
    // copies than an int holds draws nothing.
    const float columnsF = htiled ? ceilf(areaWidth / tw) + 1.0f : 1.0f;
    const float rowsF = vtiled ? ceilf(areaHeight / th) + 1.0f : 1.0f;
    // NaN fails every comparison, so 0/0 or an infinite count also draws nothing.
    if (!(columnsF >= 1.0f && rowsF >= 1.0f && columnsF < 2147483647.0f && rowsF < 2147483647.0f)) return;
    const int columns = int(columnsF), rows = int(rowsF);
    // A positive remainder steps back one tile so the first copy covers the area's edge.
    // Continuing the example: sx = 16 + 0 + 20 - 32 = 4, and its left edge is 4 - 16 = -12. Copies
    // then fall at -12, 20, 52 and 84, which includes the sprite's own place at 84.
    const float sx = ox + leftEdge + (fx > 0.0f ? fx - tw : fx);
    const float sy = oy + topEdge + (fy > 0.0f ? fy - th : fy);
    // frame here is already an index from DrawTiled; each copy is a separate unrotated DrawVector
    // call.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            DrawVector(frame, float(m_xorigin), float(m_yorigin), sx + float(c) * tw, sy + float(r) * th, xscale,
                       yscale, 0.0f, colour, alpha);
}
