/*
 * Reads pixels back from the window, textures and surfaces into memory-manager blocks of RGBA
 * bytes, and copies a texture region into a surface by drawing one quad. Every path flushes the
 * vertex batch before touching GL so pending drawing lands first, and all reads go through
 * ReadBound on whatever framebuffer is bound. Window reads are flipped to top row first; reads
 * while a surface is the target come back as stored. GR_Surface_Copy saves the matrices, the cull
 * bypass flag, the viewport and the framebuffer binding around its draw and puts them back
 * afterwards.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {

// A block for w x h RGBA pixels; null for a size that is not positive.
uint8_t* NewPixels(int w, int h, bool clear)
{
    // The product is taken in 64 bits so large sizes cannot wrap. The cap is 2^28 pixels (1 GiB of
    // RGBA): 16384 x 16384 passes, 16385 x 16384 gets null.
    if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 28)) return nullptr;
    return static_cast<uint8_t*>(MEM_ALLOC(size_t(w) * size_t(h) * 4, clear));
}

// Reads w x h pixels of the bound read framebuffer at (x, y) in GL order.
uint8_t* ReadBound(int x, int y, int w, int h)
{
    uint8_t* pixels = NewPixels(w, h, true);
    if (!pixels) return nullptr;
    // With 4-byte RGBA pixels and alignment 4, rows carry no padding, so the block is exactly w *
    // h * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return pixels;
}

}  // namespace

uint8_t* GR_Screen_ReadPixels(int, int, int x, int y, int32_t* w, int32_t* h)
{
    // The width and height are read through the pointers but not written back here.
    if (!w || !h || !g_Device.ready) return nullptr;
    const int width = *w, height = *h;
    GR_Batch_Flush();
    // While a surface is the target (the application surface during the
    // draw events, where the game takes its screenshots) the bound picture
    // is that surface's, drawn upside down with respect to the window: its
    // rows are already top row first, counted from its own top.
    if (g_RenderTargetSign < 0) return ReadBound(x, y, width, height);
    // GL counts rows from the bottom, so the top-based y becomes window height - y - height. With
    // a window height of 600, y 10 and height 100, rows 490 to 589 are read.
    uint8_t* raw = ReadBound(x, GR_Window_GetHeight() - y - height, width, height);
    if (!raw) return nullptr;
    uint8_t* rows = NewPixels(width, height, false);
    const size_t stride = size_t(width) * 4;
    // Output row r takes raw row height - 1 - r, putting the window's top row first.
    for (int r = 0; r < height; ++r) memcpy(rows + size_t(r) * stride, raw + size_t(height - 1 - r) * stride, stride);
    MEM_FREE(raw);
    return rows;
}

TBitmap* GR_Screen_CaptureToBitmap(int x, int y, int w, int h)
{
    // Clipping is against the size of the view bounds, with (0, 0) as the area's origin and
    // negative x or y moved to 0.
    const int areaWidth = g_Device.viewRight - g_Device.viewLeft;
    const int areaHeight = g_Device.viewBottom - g_Device.viewTop;
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Example: area width 800, x 750, w 100 gives w 50; a rectangle wholly outside ends with w or
    // h not positive.
    if (int64_t(x) + w > areaWidth) w = areaWidth - x;
    if (int64_t(y) + h > areaHeight) h = areaHeight - y;
    if (w <= 0 || h <= 0) return nullptr;
    int32_t rw = w, rh = h;
    uint8_t* pixels = GR_Screen_ReadPixels(0, 0, x, y, &rw, &rh);
    TBitmap* bitmap = TBitmap::CreateFromRows(7, w, h, pixels);
    MEM_FREE(pixels);
    return bitmap;
}

uint32_t GR_Screen_GetPixel(int x, int y)
{
    int32_t w = 1, h = 1;
    uint8_t* pixel = GR_Screen_ReadPixels(0, 0, x, y, &w, &h);
    if (!pixel) return 0;
    uint32_t word;
    // The four bytes are copied as they lie in memory (R, G, B, A), which avoids an unaligned or
    // aliased read of the block.
    memcpy(&word, pixel, 4);
    MEM_FREE(pixel);
    return word;
}

uint8_t* GR_Texture_ReadPixels(GLTexture* t, int x, int y, int w, int h)
{
    if (!t) return nullptr;
    // The decoded source is used only when the texture has no framebuffer and either textures are
    // scaled globally or no GL texture exists; otherwise the GPU path below runs.
    if (t->framebuffer <= 0 && (GR_TextureGlobalScale != 1 || t->texture < 0)) {
        bool mustFree = false;
        int sw = 0, sh = 0;
        const uint8_t* source = DecodeTextureSource(t, &mustFree, &sw, &sh);
        if (source) {
            // Only the part of the rectangle that the image covers is copied.
            uint8_t* out = NewPixels(w, h, true);
            for (int r = 0; out && r < h; ++r) {
                const int64_t sy = int64_t(y) + r;
                if (sy < 0 || sy >= sh) continue;
                // Each row copies only the columns inside the image: x -2, w 5 and a source width
                // 10 give columns 0 to 2, written at offset 2 in the output row.
                const int64_t from = std::max<int64_t>(x, 0), to = std::min<int64_t>(int64_t(x) + w, sw);
                if (from >= to) continue;
                memcpy(out + (size_t(r) * size_t(w) + size_t(from - x)) * 4, source + (size_t(sy) * size_t(sw) + size_t(from)) * 4,
                       size_t(to - from) * 4);
            }
            // mustFree tells whether the decoder handed back its own buffer, which DecodePNG_Free
            // releases.
            if (mustFree) DecodePNG_Free();
            return out;
        }
    }
    // The GPU path attaches the texture as colour attachment 0 of a temporary framebuffer, reads
    // it, deletes the framebuffer and rebinds the current one.
    if (t->texture < 0 || !g_Device.ready) return nullptr;
    GR_Batch_Flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFlush();
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    BindFramebufferTraced(int(framebuffer));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(t->texture), 0);
    glFlush();
    uint8_t* pixels = ReadBound(x, y, w, h);
    glDeleteFramebuffers(1, &framebuffer);
    BindFramebufferTraced(g_CurrentFramebuffer);
    return pixels;
}

uint8_t* GR_Surface_ReadPixels(GLTexture* t, int x, int y, int w, int h)
{
    if (!t || !g_Device.ready) return nullptr;
    GR_Batch_Flush();
    // A surface whose GPU objects were dropped gets them back (cleared).
    if (t->framebuffer < 0) UploadTexture(t, true);
    if (t->framebuffer <= 0) return nullptr;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFlush();
    BindFramebufferTraced(t->framebuffer);
    glFlush();
    uint8_t* pixels = ReadBound(x, y, w, h);
    BindFramebufferTraced(g_CurrentFramebuffer);
    return pixels;
}

void GR_Surface_WritePixels() {}

void GR_Surface_Copy(GLTexture* destination, int x, int y, GLTexture* source, int sx, int sy, int w, int h)
{
    if (!destination || !source || !g_Device.ready) return;
    GR_Batch_Flush();
    if (destination->framebuffer < 0) UploadTexture(destination, true);
    if (destination->framebuffer <= 0) return;
    Matrix44 view, projection, world;
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    GR_Matrix_Get(MATRIX_WORLD, world);
    const bool cullBypass = g_SpriteCullBypass;

    BindFramebufferTraced(destination->framebuffer);
    const int dw = destination->Width(), dh = destination->Height();
    const int sign = g_RenderTargetSign;
    // The sign is set to -1 only while the orthographic projection is built, so it is made for a
    // texture target; the old sign is restored right after.
    g_RenderTargetSign = -1;
    GR_3D_SetProjectionOrtho(0.0f, 0.0f, float(dw), float(dh), 0.0f);
    glViewport(0, 0, dw, dh);
    glScissor(0, 0, dw, dh);
    g_RenderTargetSign = sign;

    const float sw = float(source->Width()), sh = float(source->Height());
    const float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
    // Texture coordinates are the source pixel rectangle divided by the source size: sx 16, w 32
    // and a width of 64 give u 0.25 to 0.75. All four corner colours are opaque white.
    GR_Texture_DrawRawQuad(source, x0, y0, x1, y0, x1, y1, x0, y1, float(sx) / sw, float(sy) / sh, float(sx + w) / sw,
                           float(sy + h) / sh, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The quad is flushed while the destination is bound and before the matrices are restored, so
    // it draws with this setup.
    GR_Batch_Flush();

    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    GR_Matrix_Set(MATRIX_WORLD, world);
    g_SpriteCullBypass = cullBypass;
    const int* v = g_Device.viewport;
    GR_D3D_ApplyViewport(v[0], v[1], v[2], v[3]);
    BindFramebufferTraced(g_CurrentFramebuffer);
}
