/*
 * Keeps a table of surface records keyed by integer id, each holding a render-target texture from
 * the texture table, and switches drawing into them. Create, FreeOne and Resize fill, empty and
 * refill a record under the same id, and they update the application surface's size globals
 * whenever that id is involved. SetTarget on attachment 0 pushes a frame onto a fixed stack of 36:
 * the device's viewport, its view rectangle cut to whole numbers, the view angle, the culling
 * switch and all four target ids. ResetTarget pops the latest frame, while attachments 1-3 are set
 * without saving anything. Every draw call gets its texture through TextureOf, which moves a
 * texture kept in the window's byte order back to RGBA and sets a flag. After that,
 * GR_Surface_KeepInWindowOrder refuses until FreeAll clears the flag.
 */
#include "Files/Graphics/GR_Surface.h"

#include <cstring>
#include <unordered_map>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

// These are -1 until Create or FreeOne touches the application surface id; a failed Create or a
// FreeOne sets both to 1.
int32_t g_ApplicationSurfaceWidth = -1;
int32_t g_ApplicationSurfaceHeight = -1;

namespace {

// SetTarget returns false on any attachment once this many frames are saved, not only on
// attachment 0.
constexpr int kMaxSaved = 36;

// The table owns each GRSurface: Remove and GR_Surface_DeleteAll delete the pointer together with
// its entry.
std::unordered_map<int, GRSurface*> g_surfaces;
// The next candidate id; NewId moves it past ids already in the table.
int g_nextId = 0;
// The surface id bound to each of the four colour attachments, or -1 for none; IsCurrentTarget
// checks all four slots.
int g_targets[4] = {-1, -1, -1, -1};

// What GR_Surface_SetTarget saves on attachment 0.
struct SavedTarget {
    int viewport[4];
    int view[4];  // the 2D view rectangle, cut to whole numbers
    float angle;
    // The saved value of g_SpriteCullBypass, put back by ResetTarget.
    bool cullBypass;
    // All four attachment ids as they were before the push, so a reset also undoes SetTarget calls
    // made on attachments 1-3 after it.
    int targets[4];
};
// Used as a stack: SetTarget writes g_saved[g_savedCount++] and ResetTarget reads
// g_saved[--g_savedCount].
SavedTarget g_saved[kMaxSaved];
int g_savedCount = 0;

// A plain id comparison, so it holds even when the id has no record in the table.
bool IsApplicationSurface(int id) { return id == g_ApplicationSurfaceId; }

bool IsCurrentTarget(int id)
{
    for (int t : g_targets)
        if (t == id) return true;
    return false;
}

// Set once a surface kept in the window's byte order had to go back to RGBA
// to be sampled: the game draws the application surface itself, so it is
// kept in RGBA from then on.
bool g_windowOrderGivenUp = false;

// The texture of a surface that is about to be sampled (drawn, or handed to
// the game, which may sample it): a surface in the window's byte order goes
// back to RGBA first (see RenderTarget_SetWindowByteOrder).
int TextureOf(int id)
{
    const GRSurface* s = GR_Surface_Get(id);
    if (!s) return -1;
    GLTexture* texture = GR_Texture_Exists(s->textureId) ? GR_Texture_GetGLTexture(s->textureId) : nullptr;
    // The change is one-way: the flag set here makes GR_Surface_KeepInWindowOrder return false
    // until GR_Surface_FreeAll clears it.
    if (texture && texture->windowByteOrder) {
        RenderTarget_SetWindowByteOrder(texture, false);
        g_windowOrderGivenUp = true;
    }
    return s->textureId;
}

// Skips ids that are in use, starting from the counter. Example: with ids {0, 1, 3} in use and the
// counter at 0, it returns 2 and leaves the counter at 3; the next call skips 3 and returns 4.
int NewId()
{
    while (g_surfaces.count(g_nextId)) ++g_nextId;
    const int id = g_nextId;
    // The increment is done in unsigned arithmetic so that it wraps past INT_MAX to INT_MIN
    // without signed overflow.
    g_nextId = int(uint32_t(g_nextId) + 1u);
    return id;
}

void Remove(int id)
{
    auto it = g_surfaces.find(id);
    if (it == g_surfaces.end()) return;
    delete it->second;
    g_surfaces.erase(it);
}

// With id >= 0 it refills an existing record, which must exist or the result is -1; with a
// negative id it makes a new record. If no texture can be made, the record is removed in both
// cases.
int Create(int width, int height, int id, uint8_t stencilBits, int kind)
{
    GRSurface* s;
    if (id >= 0) {
        s = GR_Surface_Get(id);
        if (!s) return -1;
    } else {
        id = NewId();
        // A new record starts with texture 0 and size 0 x 0; the texture fields are set on
        // success, and the record is removed on failure.
        s = new GRSurface{id, 0, 0, 0};
        g_surfaces[id] = s;
    }
    // A surface of no pixels cannot be a render target.
    const int texture = width > 0 && height > 0 ? GR_Texture_Create(width, height, true, stencilBits, kind) : -1;
    if (texture < 0) {
        Remove(id);
        // Runs after Remove, so a failed refill of the application surface leaves its size at 1 x
        // 1 and removes its record.
        if (IsApplicationSurface(id)) g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 1;
        return -1;
    }
    s->textureId = texture;
    s->width = width;
    s->height = height;
    if (IsApplicationSurface(id)) {
        g_ApplicationSurfaceWidth = width;
        g_ApplicationSurfaceHeight = height;
    }
    return id;
}

}  // namespace

GRSurface* GR_Surface_Get(int id)
{
    auto it = g_surfaces.find(id);
    return it == g_surfaces.end() ? nullptr : it->second;
}

bool GR_Surface_Exists(int id) { return GR_Surface_Get(id) != nullptr; }

std::vector<int> GR_Surface_Ids()
{
    std::vector<int> ids;
    ids.reserve(g_surfaces.size());
    for (const auto& entry : g_surfaces) ids.push_back(entry.first);
    return ids;
}

// A plain surface: no stencil bits, and kind 4 is passed straight to GR_Texture_Create.
int GR_Surface_Create(int width, int height, int id) { return Create(width, height, id, 0, 4); }

int GR_Surface_CreateSpecial(int width, int height, int id, int kind) { return Create(width, height, id, 1, kind); }

void GR_Surface_Free(int id, bool force)
{
    if (IsApplicationSurface(id) && !force) return;
    // The batch is flushed before the texture is freed, so queued drawing is submitted while the
    // texture still exists.
    GR_Batch_Flush();
    if (GRSurface* s = GR_Surface_Get(id)) {
        // Drawing goes back to the previous target before the texture goes.
        if (IsCurrentTarget(id)) GR_Surface_ResetTarget();
        GR_Texture_Free(s->textureId);
    }
    // Remove does nothing when the id has no record, so freeing an unknown id is harmless.
    Remove(id);
}

// The record stays in the table with texture -1, so that Create(…, id) can refill it; returns
// false for an unknown id.
bool GR_Surface_FreeOne(int id)
{
    GR_Batch_Flush();
    GRSurface* s = GR_Surface_Get(id);
    if (!s) return false;
    if (IsCurrentTarget(id)) GR_Surface_ResetTarget();
    GR_Texture_Free(s->textureId);
    s->textureId = -1;
    s->width = s->height = 0;
    if (IsApplicationSurface(id)) g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 1;
    return true;
}

bool GR_Surface_Resize(int id, int width, int height)
{
    // Recreates the surface as a plain surface: one made by CreateSpecial comes back with kind 4
    // and no stencil. If the new texture cannot be made, the id disappears.
    return GR_Surface_FreeOne(id) && GR_Surface_Create(width, height, id) >= 0;
}

void GR_Surface_FreeAll()
{
    // ResetTarget pops one saved frame for each current target found; after that, DeleteAll
    // deletes the records.
    for (auto& [id, s] : g_surfaces) {
        if (IsCurrentTarget(id)) GR_Surface_ResetTarget();
        GR_Texture_Free(s->textureId);
    }
    GR_Surface_DeleteAll();
    g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
    g_windowOrderGivenUp = false;
}

// Leaves g_targets and the saved frames as they are.
void GR_Surface_DeleteAll()
{
    for (auto& entry : g_surfaces) delete entry.second;
    g_surfaces.clear();
}

int GR_Surface_GetWidth(int id)
{
    // The application surface answers from the globals, even when it has no record.
    if (IsApplicationSurface(id)) return g_ApplicationSurfaceWidth;
    const GRSurface* s = GR_Surface_Get(id);
    return s ? s->width : -1;
}

int GR_Surface_GetHeight(int id)
{
    if (IsApplicationSurface(id)) return g_ApplicationSurfaceHeight;
    const GRSurface* s = GR_Surface_Get(id);
    return s ? s->height : -1;
}

int GR_Surface_GetTexture(int id) { return TextureOf(id); }

// Unlike GR_Surface_GetTexture, this leaves the byte order as it is.
int GR_Surface_GetStoredTexture(int id)
{
    const GRSurface* s = GR_Surface_Get(id);
    return s ? s->textureId : -1;
}

bool GR_Surface_KeepInWindowOrder(int id)
{
    const GRSurface* s = GR_Surface_Get(id);
    if (!s || g_windowOrderGivenUp || !GR_Texture_Exists(s->textureId)) return false;
    return RenderTarget_SetWindowByteOrder(GR_Texture_GetGLTexture(s->textureId), true);
}

bool GR_Surface_InWindowOrder(int id)
{
    const GRSurface* s = GR_Surface_Get(id);
    const GLTexture* texture = s && GR_Texture_Exists(s->textureId) ? GR_Texture_GetGLTexture(s->textureId) : nullptr;
    return texture && texture->windowByteOrder;
}

// An index outside 0-3 gives -1.
int GR_Surface_GetCurrentTarget(int index) { return index >= 0 && index < 4 ? g_targets[index] : -1; }

int GR_Surface_TargetDepth() { return g_savedCount; }

bool GR_Surface_SetTarget(int index, int id)
{
    if (index < 0 || index > 3 || !g_Device.ready) return false;
    // Flushed before the switch, so queued drawing lands on the old target.
    GR_Batch_Flush();
    const GRSurface* s = GR_Surface_Get(id);
    GLTexture* texture = s ? GR_Texture_GetGLTexture(s->textureId) : nullptr;
    if (!texture || g_savedCount >= kMaxSaved) return false;
    if (index != 0) {
        g_targets[index] = id;
        return SetRenderTargetTexture(index, texture);
    }
    // The graphics layer's own target stack is pushed before the frame is saved, so both stacks
    // grow together.
    if (!PushRenderTarget()) {
        Error_Report("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                     false);
        return false;
    }
    SavedTarget& f = g_saved[g_savedCount++];
    memcpy(f.viewport, g_Device.viewport, sizeof f.viewport);
    // Each part of the view is truncated when saved: a view at x = 10.7 comes back at 10.
    f.view[0] = Real_TruncInt32(g_Device.viewX);
    f.view[1] = Real_TruncInt32(g_Device.viewY);
    f.view[2] = Real_TruncInt32(g_Device.viewW);
    f.view[3] = Real_TruncInt32(g_Device.viewH);
    f.angle = g_Device.viewAngle;
    f.cullBypass = g_SpriteCullBypass;
    memcpy(f.targets, g_targets, sizeof f.targets);

    SetRenderTargetTexture(0, texture);
    // Drawing into the surface uses its full size with no rotation. Example: a 128 x 64 surface
    // gets viewport (0, 0, 128, 64) and view (0, 0, 128, 64, angle 0).
    GR_D3D_SetViewport(0, 0, s->width, s->height);
    GR_D3D_SetViewArea(0.0f, 0.0f, float(s->width), float(s->height), 0.0f);
    g_targets[0] = id;
    GR_Matrix_MarkChanged();
    return true;
}

bool GR_Surface_ResetTarget()
{
    if (!g_Device.ready) return false;
    GR_Batch_Flush();
    // The graphics stack is popped first; if that fails, nothing local changes.
    if (!PopRenderTarget()) return false;
    // The graphics pop succeeded but no frame is saved, so attachment 0 is marked empty and the
    // call reports false.
    if (g_savedCount == 0) {
        g_targets[0] = -1;
        return false;
    }
    const SavedTarget& f = g_saved[--g_savedCount];
    g_SpriteCullBypass = f.cullBypass;
    memcpy(g_targets, f.targets, sizeof g_targets);
    // While the GUI is drawn, the window projection is rebuilt instead of restoring the saved
    // viewport and view.
    if (g_DrawingGui) {
        GR_SetWindowProjection();
    } else {
        GR_D3D_SetViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
        GR_D3D_SetViewArea(float(f.view[0]), float(f.view[1]), float(f.view[2]), float(f.view[3]), f.angle);
    }
    GR_Matrix_MarkChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void GR_Surface_Draw(int id, float x, float y)
{
    // TextureOf runs only after the existence check, so an unknown id draws nothing.
    if (GR_Surface_Exists(id)) GR_Texture_DrawSimple(TextureOf(id), x, y);
}

void GR_Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha)
{
    // Degrees are converted to radians here.
    if (GR_Surface_Exists(id))
        GR_Texture_Draw(TextureOf(id), 0.0f, 0.0f, x, y, xscale, yscale, angle * GR_DEG_TO_RAD, colour, alpha);
}

void GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const GRSurface* s = GR_Surface_Get(id);
    // `!(width > 0.0f)` also rejects NaN. The scale is the requested size over the surface size:
    // drawing a 200-pixel-wide surface 100 wide gives an xscale of 0.5.
    if (!s || !(width > 0.0f) || !(height > 0.0f) || s->width <= 0 || s->height <= 0) return;
    GR_Texture_Draw(TextureOf(id), 0.0f, 0.0f, x, y, width / float(s->width), height / float(s->height), 0.0f, colour,
                    alpha);
}

bool GR_Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha)
{
    // This is the only draw call that reports an unknown surface.
    if (!GR_Surface_Exists(id)) {
        Error_Report("Trying to use non-existing surface.", false);
        return false;
    }
    GR_Texture_DrawPart(TextureOf(id), left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    return true;
}

void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha)
{
    if (GR_Surface_Exists(id))
        GR_Texture_DrawGeneral(TextureOf(id), left, top, width, height, x, y, xscale, yscale, angle * GR_DEG_TO_RAD,
                               c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                          float alpha)
{
    if (GR_Surface_Exists(id))
        GR_Texture_DrawTiled(TextureOf(id), 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                             areaWidth, areaHeight, colour, alpha);
}

// Reads through the stored texture rather than TextureOf, so the byte order is left alone. The
// batch is flushed first so queued drawing is in the pixels that are read.
TBitmap* GR_Surface_CaptureToBitmap(int id, int x, int y, int width, int height)
{
    if (!g_Device.ready || width <= 0 || height <= 0) return nullptr;
    GR_Batch_Flush();
    const GRSurface* s = GR_Surface_Get(id);
    GLTexture* texture = s ? GR_Texture_GetGLTexture(s->textureId) : nullptr;
    if (!texture) return nullptr;
    uint8_t* pixels = GR_Surface_ReadPixels(texture, x, y, width, height);
    if (!pixels) return nullptr;
    TBitmap* bitmap = TBitmap::CreateFromRows(7, width, height, pixels);
    // The read buffer is freed once CreateFromRows has built the bitmap from it.
    MEM_FREE(pixels);
    return bitmap;
}
