#pragma once
// Surfaces: off-screen images the game draws into and then draws like a
// sprite.  Each surface is a record {id, texture id, width, height} whose
// texture is a render target of the texture table.  Drawing goes into a
// surface between GR_Surface_SetTarget and GR_Surface_ResetTarget, which save
// and restore the viewport, the 2D view, the culling switch and the current
// targets (at most 36 nested).
//
// Ids come from a counter that starts at 0 and skips ids in use; freed ids
// are not taken again until the counter wraps.

#include <cstdint>
#include <vector>

class TBitmap;

struct GRSurface {
    int id;
    int textureId;  // -1 after GR_Surface_FreeOne
    int width;
    int height;
};

// The application surface's kept size (-1 while it has none).
extern int32_t g_ApplicationSurfaceWidth;
extern int32_t g_ApplicationSurfaceHeight;

GRSurface* GR_Surface_Get(int id);
// The id of every surface, in the table's order.
std::vector<int> GR_Surface_Ids();
bool GR_Surface_Exists(int id);
// A new surface (id -1) or the empty record of `id` filled again; -1 when the
// size is not positive or no texture can be made.
int GR_Surface_Create(int width, int height, int id);
// As GR_Surface_Create with stencil bits 1 and the kind (1 and 2: the special
// formats).
int GR_Surface_CreateSpecial(int width, int height, int id, int kind);
// The application surface is left alone unless forced.
void GR_Surface_Free(int id, bool force);
// Frees the texture and keeps the record empty (texture -1, 0 x 0).
bool GR_Surface_FreeOne(int id);
bool GR_Surface_Resize(int id, int width, int height);
// Every surface freed; the application surface id becomes 0xFEEEDEAD.
void GR_Surface_FreeAll();
// Deletes every record without touching textures (the texture table's
// teardown, which has freed them).
void GR_Surface_DeleteAll();
int GR_Surface_GetWidth(int id);
int GR_Surface_GetHeight(int id);
// The surface's texture, to be drawn or handed on: a surface kept in the
// window's byte order goes back to RGBA first, for good (see
// GR_Surface_KeepInWindowOrder).
int GR_Surface_GetTexture(int id);
// The surface's texture as it is stored, for what only copies or reads it.
int GR_Surface_GetStoredTexture(int id);
// Stores the surface's colour in the byte order of the window's colour buffer
// (pixels kept), so that its copy to the window is a plain copy of memory on a
// software GL; drawing it or handing its texture on (GR_Surface_GetTexture)
// puts it back in RGBA, and after that no surface is kept in the window's
// order again until every surface is freed.  False when it is not (no such
// surface, given up, no texture).
bool GR_Surface_KeepInWindowOrder(int id);
bool GR_Surface_InWindowOrder(int id);
// The surface as render target `index` (0-3); false for an unknown surface,
// a device that is not ready or a full stack.
bool GR_Surface_SetTarget(int index, int id);
bool GR_Surface_ResetTarget();
// The id drawn to at a colour attachment (-1: none).
int GR_Surface_GetCurrentTarget(int index);
// Saved target frames (0 at start).
int GR_Surface_TargetDepth();

// Drawing: angles in degrees; nothing for an unknown id except DrawPart,
// which reports "Trying to use non-existing surface." and answers false.
void GR_Surface_Draw(int id, float x, float y);
void GR_Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
void GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool GR_Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                          float alpha);
// A new 32-bit TBitmap of that rectangle of the surface (the caller owns it),
// or null.
TBitmap* GR_Surface_CaptureToBitmap(int id, int x, int y, int width, int height);
