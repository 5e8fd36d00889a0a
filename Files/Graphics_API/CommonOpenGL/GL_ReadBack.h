#pragma once
// Reading pixels back from the GPU, and the copy of a texture region into a
// surface.  Every read flushes the vertex batch first so that it sees all
// drawing so far.  Pixels come back as RGBA, 4 bytes each, in a memory-
// manager block the caller frees.

#include <cstdint>

struct GLTexture;
class TBitmap;

// w x h pixels of the window at (x, y) from its top left, rows from the top;
// null when the device is not ready or the size is not positive.
uint8_t* GR_Screen_ReadPixels(int unused1, int unused2, int x, int y, int32_t* w, int32_t* h);
// A new 32-bit TBitmap of the rectangle clipped to the view bounds' size; null
// when nothing of it is left.
TBitmap* GR_Screen_CaptureToBitmap(int x, int y, int w, int h);
// The window pixel as 0xAABBGGRR (red in the low byte); 0 when it cannot be
// read.
uint32_t GR_Screen_GetPixel(int x, int y);
// A rectangle of a texture (rows in OpenGL order): from its decoded source
// when it has no framebuffer and the global texture scale is not 1 or it has
// no GL texture yet, else from the GPU.  Parts of the rectangle outside the
// decoded source stay 0.
uint8_t* GR_Texture_ReadPixels(GLTexture* texture, int x, int y, int w, int h);
// A rectangle of a surface's texture through its own framebuffer (rows in
// OpenGL order, which for a surface is top first).
uint8_t* GR_Surface_ReadPixels(GLTexture* texture, int x, int y, int w, int h);
// Writing pixels into a surface does nothing on this platform.
void GR_Surface_WritePixels();
// Draws the w x h region at (sx, sy) of the source into the destination
// surface texture at (x, y); viewport, matrices and framebuffer are left as
// they were.
void GR_Surface_Copy(GLTexture* destination, int x, int y, GLTexture* source, int sx, int sy, int w, int h);
