// The surface built-ins: creating, resizing, freeing and querying surfaces,
// drawing into them and drawing them, copying between them, reading pixels
// and saving them as PNG files.  A surface that does not exist is reported
// as "Trying to use non-existing surface." (not fatal) and nothing happens.

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Function/Function_GraphicArgs.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Platform/MemoryManager.h"

// Gives C callers what surface_set_target does: it binds the surface to target slot 0, as
// F_SurfaceSetTarget does, and passes on whether GR_Surface_SetTarget succeeded.
bool Surface_SetTarget(int32_t id) { return GR_Surface_SetTarget(0, id); }

namespace {

using namespace GraphicArgs;

// Every built-in has the signature that Code_Function_Add registers. self, other and argc are left
// unnamed because these bodies only index args directly, up to the count each is registered with
// below.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int, RValue* args)

// This colour is used by the built-ins that take no colour argument, together with the current
// draw alpha.
constexpr uint32_t kWhite = 0xFFFFFF;
// This is the largest width or height that surface_resize accepts. A side of 0 or 8193 is refused
// with a report, and the result is left as the caller set it.
constexpr int32_t kMaxSurfaceSide = 8192;

// Shorthand for every real result in this file.
void Real(RValue* result, double v) { RValue_SetReal(result, v); }

// The surface of the first argument; false after the report when it does
// not exist.
bool SurfaceArg(const RValue* args, int32_t* id)
{
    *id = I(args, 0);
    if (GR_Surface_Exists(*id)) return true;
    Error_Report("Trying to use non-existing surface.", false);
    return false;
}

// Turns a surface id into its texture id, then into the GL texture object that the read-back and
// copy routines work on.
GLTexture* SurfaceTexture(int32_t id) { return GR_Texture_GetGLTexture(GR_Surface_GetTexture(id)); }

BUILTIN(F_SurfaceCreate)
{
    const int32_t w = I(args, 0), h = I(args, 1);
    // Returns, as a real, whatever id GR_Surface_Create gives. No size check is made here, unlike
    // in surface_resize.
    Real(result, GR_Surface_Create(w, h, -1));
}

BUILTIN(F_SurfaceCreateSpecial)
{
    const int32_t w = I(args, 0), h = I(args, 1), kind = I(args, 2);
    // The third argument is passed to GR_Surface_CreateSpecial unchanged. As in surface_create,
    // the sizes are not checked here.
    Real(result, GR_Surface_CreateSpecial(w, h, -1, kind));
}

BUILTIN(F_SurfaceCreateExt)
{
    (void)args;
    // Takes three arguments as registered but ignores them. It always reports, non-fatally, and
    // returns -1 without creating anything.
    Error_Report("surface_create_ext() not supported", false);
    Real(result, -1.0);
}

BUILTIN(F_SurfaceResize)
{
    const int32_t id = I(args, 0), w = I(args, 1), h = I(args, 2);
    // The size is checked first, so not even the application surface can be given a side outside 1
    // to 8192. For example, resizing to 0 by 600 reports and returns without touching the result.
    if (w < 1 || w > kMaxSurfaceSide || h < 1 || h > kMaxSurfaceSide) {
        Error_Report("Invalid surface dimensions", false);
        return;
    }
    // The application surface takes its new size when the frame next
    // prepares it.
    if (id == g_ApplicationSurfaceId) {
        g_ApplicationSurfaceResizePending = true;
        g_ApplicationSurfaceResizeWidth = w;
        g_ApplicationSurfaceResizeHeight = h;
        // Success is reported at once, before the deferred resize takes effect. The existence
        // check below never runs for this id.
        Real(result, 1.0);
        return;
    }
    // Any other id must exist. This check uses its own message instead of the one SurfaceArg
    // reports.
    if (!GR_Surface_Exists(id)) {
        Error_Report("Surface does not exist", false);
        return;
    }
    // The result becomes 1 only when GR_Surface_Resize succeeds; otherwise it stays as the caller
    // left it.
    if (GR_Surface_Resize(id, w, h)) Real(result, 1.0);
}

BUILTIN(F_SurfaceFree)
{
    (void)result;
    // Makes no existence check of its own and sets no result.
    GR_Surface_Free(I(args, 0), false);
}

BUILTIN(F_SurfaceExists) { Real(result, GR_Surface_Exists(I(args, 0)) ? 1.0 : 0.0); }
BUILTIN(F_SurfaceGetWidth) { Real(result, GR_Surface_GetWidth(I(args, 0))); }
BUILTIN(F_SurfaceGetHeight) { Real(result, GR_Surface_GetHeight(I(args, 0))); }

BUILTIN(F_SurfaceGetTexture)
{
    // The texture id is returned as a pointer value rather than a real. It is widened through
    // intptr_t so the integer matches the pointer's size.
    RValue_SetPtr(result, reinterpret_cast<void*>(intptr_t(GR_Surface_GetTexture(I(args, 0)))));
}

BUILTIN(F_SurfaceSetTarget) { Real(result, GR_Surface_SetTarget(0, I(args, 0)) ? 1.0 : 0.0); }

BUILTIN(F_SurfaceSetTargetExt)
{
    const int32_t index = I(args, 0), id = I(args, 1);
    // Works like surface_set_target, but the target slot comes from the first argument and the
    // surface from the second.
    Real(result, GR_Surface_SetTarget(index, id) ? 1.0 : 0.0);
}

BUILTIN(F_SurfaceResetTarget)
{
    (void)args;
    Real(result, GR_Surface_ResetTarget() ? 1.0 : 0.0);
}

// --- Drawing ---------------------------------------------------------------------------------------

BUILTIN(F_DrawSurface)
{
    (void)result;
    int32_t id;
    // Each drawing built-in that checks existence stops here after SurfaceArg's report, so nothing
    // is drawn for a missing id.
    if (!SurfaceArg(args, &id)) return;
    const float x = F(args, 1), y = F(args, 2);
    GR_Surface_Draw(id, x, y);
}

BUILTIN(F_DrawSurfaceExt)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    const uint32_t colour = C(args, 6);
    // The alpha is the eighth argument, read directly as a float.
    GR_Surface_DrawExt(id, x, y, xscale, yscale, angle, colour, F(args, 7));
}

BUILTIN(F_DrawSurfaceStretched)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    // With no colour or alpha arguments, the surface is drawn with kWhite at the current draw
    // alpha.
    GR_Surface_DrawStretched(id, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceStretchedExt)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    const uint32_t colour = C(args, 5);
    GR_Surface_DrawStretched(id, x, y, w, h, colour, F(args, 6));
}

// The part built-ins leave the existence test and its report to the
// renderer.
BUILTIN(F_DrawSurfacePart)
{
    (void)result;
    const int32_t id = I(args, 0);
    // PartArgs reads the part rectangle and the position starting at the second argument, which
    // takes up arguments 1 to 6.
    const PartArgs p(args, 1);
    GR_Surface_DrawPart(id, p.left, p.top, p.width, p.height, p.x, p.y, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfacePartExt)
{
    (void)result;
    const int32_t id = I(args, 0);
    const PartArgs p(args, 1);
    // The scales follow the six part values, at arguments 7 and 8, with colour and alpha after
    // them.
    const float xscale = F(args, 7), yscale = F(args, 8);
    const uint32_t colour = C(args, 9);
    GR_Surface_DrawPart(id, p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, colour, F(args, 10));
}

BUILTIN(F_DrawSurfaceGeneral)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const PartArgs p(args, 1);
    const float xscale = F(args, 7), yscale = F(args, 8), angle = F(args, 9);
    // The four colours go to the renderer in argument order, followed by the alpha at argument 14.
    const uint32_t c1 = C(args, 10), c2 = C(args, 11), c3 = C(args, 12), c4 = C(args, 13);
    GR_Surface_DrawGeneral(id, p.left, p.top, p.width, p.height, p.x, p.y, xscale, yscale, angle, c1, c2, c3, c4,
                           F(args, 14));
}

BUILTIN(F_DrawSurfaceTiled)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const float x = F(args, 1), y = F(args, 2);
    // The true, true and 0, 0 arguments are the same in both tiled built-ins, and RoomArea's width
    // and height bound the tiling. Only the scale, colour and alpha differ between the two.
    const RoomArea room;
    GR_Surface_DrawTiled(id, x, y, 1.0f, 1.0f, true, true, 0.0f, 0.0f, room.width, room.height, kWhite,
                         GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceTiledExt)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4);
    const uint32_t colour = C(args, 5);
    const float alpha = F(args, 6);
    const RoomArea room;
    GR_Surface_DrawTiled(id, x, y, xscale, yscale, true, true, 0.0f, 0.0f, room.width, room.height, colour, alpha);
}

// --- Saving and pixels -----------------------------------------------------------------------------------

// Writes the w x h rectangle at (x, y) of the surface as a PNG with its
// alpha as it is; nothing when the read fails.
void SaveSurface(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The read-back returns a block the caller owns, freed with MEM_FREE once the PNG is written.
    // If the read fails, no file is written.
    uint8_t* pixels = GR_Surface_ReadPixels(SurfaceTexture(id), x, y, w, h);
    if (!pixels) return;
    write_png_file(name, pixels, w, h);
    MEM_FREE(pixels);
}

BUILTIN(F_SurfaceSave)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    // Saves the whole surface, from its origin to its current width and height.
    SaveSurface(id, Argument_GetString(args, 1), 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}

// The rectangle is clipped to the surface as screen_save_part clips to the
// screen; nothing is written when nothing of it is left.
BUILTIN(F_SurfaceSavePart)
{
    (void)result;
    int32_t id;
    if (!SurfaceArg(args, &id)) return;
    const char* name = Argument_GetString(args, 1);
    // ClippedRect takes the rectangle from the third argument on and limits it to the surface's
    // current size.
    const ClippedRect r(args, 2, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
    if (!r.Empty()) SaveSurface(id, name, r.x, r.y, r.width, r.height);
}

// The pixel's bytes red, green, blue, alpha as 0xAABBGGRR into the result
// (real 0 first); false after the report for a surface that does not exist.
bool SurfacePixel(RValue* result, const RValue* args)
{
    int32_t id;
    if (!SurfaceArg(args, &id)) return false;
    // The result is set to 0 before the read, so an existing surface whose read fails still
    // returns 0.
    Real(result, 0.0);
    const int32_t x = I(args, 1), y = I(args, 2);
    if (uint8_t* p = GR_Surface_ReadPixels(SurfaceTexture(id), x, y, 1, 1)) {
        // The first byte ends up lowest. For example, bytes 0x11, 0x22, 0x33 and 0xFF give
        // 0xFF332211.
        Real(result, double(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24));
        MEM_FREE(p);
    }
    return true;
}

BUILTIN(F_SurfaceGetPixel)
{
    // Only the low three bytes are kept, dropping alpha, so 0xFF332211 becomes 0x332211. A missing
    // surface also gives 0, after the report.
    if (SurfacePixel(result, args)) Real(result, double(uint32_t(result->val) & 0xFFFFFFu));
    else Real(result, 0.0);
}

// Returns the full value with alpha included. For a missing surface the result is left untouched.
BUILTIN(F_SurfaceGetPixelExt) { SurfacePixel(result, args); }

void CopySurface(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t w,
                 int32_t h)
{
    // Both ids are checked before any texture lookup, with the same message that SurfaceArg
    // reports.
    if (!GR_Surface_Exists(destination) || !GR_Surface_Exists(source)) {
        Error_Report("Trying to use non-existing surface.", false);
        return;
    }
    // No clipping is done here: the coordinates and size go straight to GR_Surface_Copy.
    GR_Surface_Copy(SurfaceTexture(destination), x, y, SurfaceTexture(source), sx, sy, w, h);
}

BUILTIN(F_SurfaceCopy)
{
    (void)result;
    const int32_t destination = I(args, 0), x = I(args, 1), y = I(args, 2), source = I(args, 3);
    // Copies the whole source. Its width and height are read before CopySurface checks that it
    // exists.
    CopySurface(destination, x, y, source, 0, 0, GR_Surface_GetWidth(source), GR_Surface_GetHeight(source));
}

BUILTIN(F_SurfaceCopyPart)
{
    (void)result;
    const int32_t destination = I(args, 0), x = I(args, 1), y = I(args, 2), source = I(args, 3);
    const int32_t sx = I(args, 4), sy = I(args, 5), w = I(args, 6), h = I(args, 7);
    CopySurface(destination, x, y, source, sx, sy, w, h);
}

}  // namespace

void InitSurfaceFunctions()
{
    // Each built-in is registered with the number of arguments its body reads. These counts must
    // stay in step with the args indices above; for example, draw_surface_general reads up to
    // args[14] and so is registered with 15.
    Code_Function_Add("surface_create", F_SurfaceCreate, 2);
    Code_Function_Add("surface_create_special", F_SurfaceCreateSpecial, 3);
    Code_Function_Add("surface_create_ext", F_SurfaceCreateExt, 3);
    Code_Function_Add("surface_resize", F_SurfaceResize, 3);
    Code_Function_Add("surface_free", F_SurfaceFree, 1);
    Code_Function_Add("surface_exists", F_SurfaceExists, 1);
    Code_Function_Add("surface_get_width", F_SurfaceGetWidth, 1);
    Code_Function_Add("surface_get_height", F_SurfaceGetHeight, 1);
    Code_Function_Add("surface_get_texture", F_SurfaceGetTexture, 1);
    Code_Function_Add("surface_set_target", F_SurfaceSetTarget, 1);
    Code_Function_Add("surface_set_target_ext", F_SurfaceSetTargetExt, 2);
    Code_Function_Add("surface_reset_target", F_SurfaceResetTarget, 0);
    Code_Function_Add("draw_surface", F_DrawSurface, 3);
    Code_Function_Add("draw_surface_ext", F_DrawSurfaceExt, 8);
    Code_Function_Add("draw_surface_stretched", F_DrawSurfaceStretched, 5);
    Code_Function_Add("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7);
    Code_Function_Add("draw_surface_part", F_DrawSurfacePart, 7);
    Code_Function_Add("draw_surface_part_ext", F_DrawSurfacePartExt, 11);
    Code_Function_Add("draw_surface_general", F_DrawSurfaceGeneral, 15);
    Code_Function_Add("draw_surface_tiled", F_DrawSurfaceTiled, 3);
    Code_Function_Add("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7);
    Code_Function_Add("surface_save", F_SurfaceSave, 2);
    Code_Function_Add("surface_save_part", F_SurfaceSavePart, 6);
    Code_Function_Add("surface_getpixel", F_SurfaceGetPixel, 3);
    Code_Function_Add("surface_getpixel_ext", F_SurfaceGetPixelExt, 3);
    Code_Function_Add("surface_copy", F_SurfaceCopy, 4);
    Code_Function_Add("surface_copy_part", F_SurfaceCopyPart, 8);
}
