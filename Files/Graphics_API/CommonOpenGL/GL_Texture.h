#pragma once
// Texture objects, the eight texture stages and the render-target stack: the
// OpenGL side of textures.
//
// A GLTexture is one GPU texture together with what rebuilds it: the encoded
// image it came from (a PNG, "RAW " or PVR image in memory, not owned: the
// creator keeps it alive as long as the texture) or a pixel store in main
// memory, and, for render targets, its framebuffer and depth-stencil storage.
// GPU objects are made lazily on the first bind and can be dropped at any time
// (FlushTexture) and rebuilt from what is kept.  Nothing here touches OpenGL
// while the graphics device is not ready.
//
// Image sources:
//   "RAW ": {"RAW ", width, height, type} (32-bit words) then width x height
//           pixels at byte 16: type 1 16-bit RGBA 4-4-4-4, else 32-bit RGBA;
//   PVR:    the legacy PVR header (header length at byte 0, height at 4, width
//           at 8, bits per pixel at 24, "PVR!" at 44) then PVRTC data;
//   PNG:    any PNG file.
// A source whose header or pixels do not fit its length is not recognised.

#include <cstddef>
#include <cstdint>

// One GPU texture and what is needed to rebuild it.
struct GLTexture {
    int format = 6;             // 6 RGBA 8-bit, 11 RGBA 4-4-4-4, 12 and 13 the special surface kinds
    uint32_t packedSize = 0;    // bits 0-12 width - 1, bits 13-25 height - 1
    int flags = 0;              // bit 1: not reduced by the global texture scale
    int texture = -1;           // GL names, -1 while there is none
    int framebuffer = -1;
    int depthBuffer = -1;
    int stencilBuffer = -1;
    bool windowByteOrder = false;        // a render target's colour stored as the window's is
    uint8_t* pixelAllocation = nullptr;  // owned block of the pixel store
    uint32_t* pixels = nullptr;          // RGBA words, rows of the padded width
    const uint8_t* source = nullptr;     // encoded image (not owned)
    int sourceLength = 0;
    GLTexture* next = nullptr;           // texture list, newest first

    int Width() const { return int(packedSize & 0x1FFF) + 1; }
    int Height() const { return int((packedSize >> 13) & 0x1FFF) + 1; }
};

// What the creation functions report: the texture's width and height, 32
// bits per pixel for format 6 (else 16) and the format.
struct GLTextureInfo {
    int width, height, bitsPerPixel, format;
};

// +1 while drawing to the window, -1 while drawing into a texture; read by the
// viewport, the projections and the face winding.
extern int g_RenderTargetSign;
// Texture binds counted since the frame timing last reset it.
extern int g_TextureSwitchCount;
// Set by the device around GR_Texture_FlushAll while it releases every GPU
// resource: FlushTexture then drops render targets too.
extern bool g_TexturesReleasingAll;
// The framebuffer last bound through BindFramebuffer (0: the window's).
extern int g_CurrentFramebuffer;

// --- Texture objects ----------------------------------------------------------------------------
// A new texture of width x height.  Not a render target: a pixel store of the
// padded size (the next powers of two, capped at the largest texture side).
// Flags bit 1 makes a render target of the exact size (the GPU texture and its
// framebuffer are made now when the device is ready).  Width or height 0: an
// object without store whose size reads 8192 x 8192.
GLTexture* CreateTextureObject(int width, int height, int flags, int format);
// Adds a framebuffer and depth-stencil storage to an object that has a GL
// texture, clears the target and sets linear, clamped sampling.
void CreateTexture(GLTexture* texture, int width, int height);
// Copies a width x height image into the top left of the pixel store (zero-
// filling the rest) and uploads the store when a GL texture exists.  An image
// larger than the store, or an object without one, is refused (false).
bool SetTexturePixels(GLTexture* texture, int unused, int width, int height, const uint32_t* words);
// A texture of the padded size holding the pixels; null for an image larger
// than the largest texture side.
GLTexture* CreateTextureFromPixels(const uint32_t* words, int width, int height, GLTextureInfo* info);
// A texture that records its encoded source and size; the GPU texture is made
// on the first bind.  `scale` allows reduction by the global texture scale.
GLTexture* CreateTextureFromFileData(const uint8_t* data, int length, GLTextureInfo* info, int format, bool scale);
// Makes the GPU texture (and framebuffer for render targets) from whatever the
// object holds.
void UploadTexture(GLTexture* texture, bool forgetStage);
// Decodes the PNG source and uploads it; false after a console line.
bool LoadTextureFromPNG(GLTexture* texture);
// Reads only the PNG header of the source into the packed size.
void getTextureInfo(GLTexture* texture);
// RGBA pixels of the source for read-back, with their size when asked;
// mustFree is set when they came from the PNG decoder (DecodePNG_Free).
const uint8_t* DecodeTextureSource(GLTexture* texture, bool* mustFree, int* width = nullptr, int* height = nullptr);
// Uploads a rectangle of the pixel store; false only without object or store.
bool UpdateTextureRegion(GLTexture* texture, int x, int y, int width, int height);
// Decompresses PVRTC data and uploads it to the bound texture.
bool Texture_UploadPVRTC(const uint8_t* data, size_t length, bool twoBpp, int width, int height);
// Deletes the GL objects but keeps sources and store; a render target is left
// alone unless g_TexturesReleasingAll.
void FlushTexture(GLTexture* texture);
// Deletes the GL objects, frees the store, unlinks and deletes the object; the
// vertex batch forgets it first.
void FreeTexture(GLTexture* texture);
// The first object of the texture list (newest first).
GLTexture* GLTexture_First();

// --- Stages -------------------------------------------------------------------------------------
// Binds a texture (null: the built-in white texture) to a stage with the
// stage's sampler settings, uploading it first when it has no GL texture;
// stages above 7 and calls before the device is ready do nothing.
void SetTexture(int stage, GLTexture* texture);
// Makes a stage the active unit and re-applies its sampler settings to the
// texture bound there.
void SetActiveTextureStage(int stage);
// glActiveTexture(GL_TEXTURE0) and the remembered active stage 0 (frame end).
void ResetActiveTextureStage();
// Binds the active stage's texture again (frame start).
void BindCurrentTexture();
// The built-in 16 x 16 white texture: freed when resources are released, made
// anew when the device is created.
void FreeAllTextures();
void RecreateBuiltinTextures();
// The largest texture side of the device (8192 until one is known).
int GR_GetMaxTextureSize();

// --- Render targets -----------------------------------------------------------------------------
// The stack holds 100 entries {framebuffer, colour attachments 1-3}; entry 0
// is the window's framebuffer.
bool PushRenderTarget();
bool PopRenderTarget();
// Index 0: the texture's framebuffer becomes the target; 1-3: the texture is
// attached to the current target's framebuffer.  False for an index outside
// the attachments GL offers (at most 4) or a null texture.
bool SetRenderTargetTexture(int index, GLTexture* texture);
void BindFramebuffer(int framebuffer);
void SelectDrawBuffers();
// Binds a framebuffer directly (read-back and copies).
void BindFramebufferTraced(int framebuffer);
// Around each frame of the game view: push (same limit) and pop (not below
// the bottom, nothing rebound).
bool PushRenderTargetFrame();
void PopRenderTargetFrame();
// Copies the whole picture of a render target onto the current framebuffer
// at its bottom left, pixel for pixel, as one blit (rows in reverse order when
// `flipRows`); nothing else of the GL state changes.  False, with nothing
// done, without a device, for a texture that is no render target, or onto a
// multisampled framebuffer.
bool CopyRenderTargetToCurrent(GLTexture* texture, bool flipRows);
// Stores a render target's colour in the byte order of the window's colour
// buffer (blue, green, red, alpha) or back in RGBA, keeping every pixel; false
// for a texture that is not a render target.  What is drawn into it and read
// back is the same either way, and a copy of it to the window is a plain copy
// of memory for a software GL (in RGBA it converts every pixel, drawing a
// quad).  But Mesa's llvmpipe (22.3) samples such a texture wrongly on its
// fast path for simple textured quads, so a surface must be back in RGBA
// before anything samples it (see GR_Surface_GetTexture).
bool RenderTarget_SetWindowByteOrder(GLTexture* texture, bool on);
// Whether CopyRenderTargetToCurrent would copy the texture now (asked before
// the states around the copy change).
bool CanCopyRenderTargetToCurrent(GLTexture* texture);
// The stack's top index (0 at start).
int GR_RenderTarget_Depth();
// Everything back to the start: stack empty, window framebuffer, sign +1,
// stage records cleared (a new context).
void GR_RenderTarget_Reset();

// Empty platform hooks.
void Texture_PreloadHook(GLTexture* texture);
void Texture_PriorityHook(GLTexture* texture, int priority);
void Texture_BlendingHook(bool on);
