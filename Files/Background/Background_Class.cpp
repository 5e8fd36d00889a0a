/*
 * Holds one background image, either as a rectangle on a texture page read from the game data or
 * as run-time pixels in a CBitmap32 with a texture of its own, and draws it through whichever it
 * has. Loading passes bytes through KindOf and a decoder, turns the RGBA result into a TBitmap
 * with BitmapFromRGBA, and hands that to CreateFromBitmap. CreateFromBitmap clears the record,
 * copies the pixels into m_pBitmap and calls CreateTexture. Each path that replaces the pixels
 * ends in CreateTexture, which frees the old texture id first. Each draw method uses the
 * page-entry call when m_pPageEntry is set and the texture-id call otherwise, converting degrees
 * to radians where an angle is taken.
 */
#include "Files/Background/Background_Class.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Files/IO/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {

// Degrees to radians (pi / 180); Draw and DrawGeneral multiply by it, so an angle of 90 becomes
// about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

enum class ImageKind { Unknown, JPEG, GIF, PNG };

// Tells the format from the leading bytes only; each test checks the length first, so a short or
// null buffer gives Unknown instead of a read past its end.
ImageKind KindOf(const uint8_t* b, size_t n)
{
    if (!b) return ImageKind::Unknown;
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageKind::JPEG;
    if (n >= 4 && memcmp(b, "GIF8", 4) == 0) return ImageKind::GIF;
    if (n >= 4 && b[0] == 0x89 && memcmp(b + 1, "PNG", 3) == 0) return ImageKind::PNG;
    return ImageKind::Unknown;
}

// A 32-bit TBitmap of RGBA bytes (decoders, read-back): the bitmaps keep
// blue, green, red, alpha, so red and blue change places.
TBitmap* BitmapFromRGBA(const uint8_t* rgba, int32_t width, int32_t height)
{
    // The product is taken in size_t rather than int32, and the buffer copied below holds count x
    // 4 bytes.
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> bgra(rgba, rgba + count * 4);
    // Swaps bytes 0 and 2 of each pixel in a copy, leaving the decoder's buffer untouched; RGBA 10
    // 20 30 255 becomes 30 20 10 255.
    for (size_t i = 0; i < count; ++i) std::swap(bgra[4 * i], bgra[4 * i + 2]);
    return TBitmap::CreateFromRows(7, width, height, bgra.data());
}

}  // namespace

// The page entry is not deleted: it points into the game data (see Background_Load) and may be
// shared by copies made with Assign.
CBackground::~CBackground()
{
    delete m_pBitmap;
    FreeTexture();
}

void CBackground::Clear()
{
    delete m_pBitmap;
    m_pBitmap = nullptr;
    FreeTexture();
    m_pPageEntry = nullptr;
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_tileWidth = m_tileHeight = m_tileHBorder = m_tileVBorder = 0;
    m_tileColumns = m_framesPerTile = m_tileCount = 0;
    m_frameLength = 0;
    // The frame table also points into the game data, so it is forgotten, not freed.
    m_pFrameTable = nullptr;
}

// --- Images ---------------------------------------------------------------------------------------

bool CBackground::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (!path) return false;
    int size = 0;
    // The size comes back as an int; a non-positive value is passed on as length 0, which KindOf
    // reports as Unknown.
    uint8_t* data = static_cast<uint8_t*>(LoadSave_ReadGameFile(path, &size));
    FreeTexture();
    if (data) {
        LoadFromData(data, size > 0 ? size_t(size) : 0, path, transparent, smooth, preload, keepAlpha);
        MEM_FREE(data);
    }
    return true;
}

bool CBackground::LoadFromData(const uint8_t* bytes, size_t length, const char* what, bool transparent, bool smooth,
                               bool preload, bool keepAlpha)
{
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    const ImageKind kind = KindOf(bytes, length);
    if (kind == ImageKind::JPEG) pixels = DecodeJPEG(bytes, length, &w, &h);
    else if (kind == ImageKind::GIF) pixels = DecodeGIF(bytes, length, &w, &h);
    else if (kind == ImageKind::PNG) pixels = DecodePNG(bytes, length, &w, &h, false);
    // A decoder result with a zero or negative size builds nothing, yet it still counts as decoded
    // below, so the call returns true and leaves the image as it was.
    if (pixels && w > 0 && h > 0) {
        TBitmap* image = BitmapFromRGBA(pixels, w, h);
        CreateFromBitmap(image, transparent, smooth, preload, keepAlpha);
        delete image;
    }
    const bool decoded = pixels != nullptr;
    // PNG pixels are released by DecodePNG_Free; JPEG and GIF results, or null for Unknown, go
    // through MEM_FREE.
    if (kind == ImageKind::PNG) DecodePNG_Free();
    else MEM_FREE(pixels);
    if (decoded) return true;
    // Whatever the bytes were (a recognised image that does not decode
    // included), the background is left without an image and says so.
    Clear();
    gMainConsole->Output("Failed to decode background data in %s\n", what ? what : "");
    return false;
}

void CBackground::CreateFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    // Clear runs before the null check, so a null bitmap leaves an empty record that keeps only
    // the three flags.
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    if (!bitmap) return;
    int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    const int32_t max = GR_GetMaxTextureSize();
    TBitmap* red = nullptr;
    // Example: a 5000 x 300 image with a maximum of 4096 becomes a solid 4096 x 300 image, and the
    // source pixels are not used.
    if (w > max || h > max) {
        gMainConsole->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", max);
        w = std::min(w, max);
        h = std::min(h, max);
        // This TBitmap is owned here and deleted once the CBitmap32 constructor below has read it;
        // the caller's bitmap is never deleted here.
        red = CBitmap32(w, h, 0x0000FF).ToTBitmap32();
        bitmap = red;
    }
    m_width = w;
    m_height = h;
    m_pBitmap = new CBitmap32(bitmap, transparent, smooth, keepAlpha);
    delete red;
    CreateTexture();
}

void CBackground::TakeBitmap(CBitmap32* bitmap, bool preload)
{
    // Takes ownership without deleting any earlier bitmap and without setting the size, so both
    // callers Clear and set m_width and m_height first.
    m_pBitmap = bitmap;
    m_preload = preload;
    CreateTexture();
}

void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload)
{
    Clear();
    m_width = width;
    m_height = height;
    TakeBitmap(new CBitmap32(width, height, colour), preload);
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload)
{
    Clear();
    m_width = width;
    m_height = height;
    TakeBitmap(new CBitmap32(width, height, colour1, colour2, kind), preload);
}

void CBackground::SetAlphaFrom(const CBackground* other)
{
    if (!m_pBitmap || !other || !other->m_pBitmap) {
        gMainConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_pBitmap->SetAlphaFrom(other->m_pBitmap);
    // The texture is rebuilt so that drawing shows the new alpha.
    CreateTexture();
}

void CBackground::Assign(const CBackground* other)
{
    // A background assigned to itself stays as it is (clearing it first
    // would leave nothing to copy).
    if (!other || other == this) return;
    // Clear also zeroes the tile set, which is not copied, so an assigned record has no tiles.
    Clear();
    m_width = other->m_width;
    m_height = other->m_height;
    m_transparent = other->m_transparent;
    m_smooth = other->m_smooth;
    m_preload = other->m_preload;
    m_pPageEntry = other->m_pPageEntry;
    // A record with only a page entry gets no bitmap; CreateTexture then leaves the texture id at
    // -1, and drawing goes through the shared entry.
    if (other->m_pBitmap) m_pBitmap = new CBitmap32(*other->m_pBitmap);
    CreateTexture();
}

bool CBackground::MakeOwnBitmap()
{
    // A record that owns pixels, or has no page entry, is left unchanged and gives false.
    if (m_pBitmap || !m_pPageEntry) return false;
    const QKTPageEntry* e = m_pPageEntry;
    GLTexture* page = GR_Texture_GetGLTexture(e->texture);
    uint8_t* pixels =
        page && e->width > 0 && e->height > 0 ? GR_Texture_ReadPixels(page, e->x, e->y, e->width, e->height) : nullptr;
    if (!pixels) return false;
    // The stored pixels go to their place in the untrimmed image, so that
    // the copy has the size the record has and draws where the page entry
    // draws; the rest is transparent.
    const int32_t fw = std::max<int32_t>(e->fullWidth, e->width), fh = std::max<int32_t>(e->fullHeight, e->height);
    std::vector<uint8_t> full(size_t(fw) * size_t(fh) * 4, 0);
    for (int32_t y = 0; y < e->height; ++y) {
        const int32_t ty = e->trimY + y;
        // Rows and columns whose place falls outside the full image are skipped instead of being
        // written past the buffer.
        if (ty < 0 || ty >= fh) continue;
        for (int32_t x = 0; x < e->width; ++x) {
            const int32_t tx = e->trimX + x;
            if (tx < 0 || tx >= fw) continue;
            memcpy(&full[(size_t(ty) * size_t(fw) + size_t(tx)) * 4], pixels + (size_t(y) * size_t(e->width) + size_t(x)) * 4,
                   4);
        }
    }
    MEM_FREE(pixels);
    TBitmap* image = BitmapFromRGBA(full.data(), fw, fh);
    // The read-back pixels carry alpha, so the bitmap is made with keepAlpha true.
    m_pBitmap = new CBitmap32(image, false, false, true);
    delete image;
    m_width = fw;
    m_height = fh;
    // With the entry dropped, the draw calls and GetTexture use the new texture from here on.
    m_pPageEntry = nullptr;
    CreateTexture();
    return true;
}

void CBackground::CreateTexture()
{
    FreeTexture();
    // Only a bitmap gives a texture; page-entry records keep -1.
    m_textureId = m_pBitmap ? GR_Texture_CreateFromBitmap(m_pBitmap) : -1;
    if (m_preload && m_textureId >= 0) GR_Texture_Preload(m_textureId);
}

void CBackground::FreeTexture()
{
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

intptr_t CBackground::GetTexture() const
{
    // A page entry comes before a texture id, so a record with both reports the entry.
    return m_pPageEntry ? reinterpret_cast<intptr_t>(m_pPageEntry) : intptr_t(m_textureId);
}

// --- Drawing --------------------------------------------------------------------------------------

void CBackground::DrawSimple(float x, float y)
{
    if (m_pPageEntry) GR_TPageEntry_DrawSimple(m_pPageEntry, x, y);
    else GR_Texture_DrawSimple(m_textureId, x, y);
}

void CBackground::Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_pPageEntry) GR_TPageEntry_Draw(m_pPageEntry, 0.0f, 0.0f, x, y, xscale, yscale, radians, colour, alpha);
    else GR_Texture_Draw(m_textureId, 0.0f, 0.0f, x, y, xscale, yscale, radians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // The scales are the wanted size over the own size: 200 x 50 drawn from a 100 x 100 image
    // gives xscale 2 and yscale 0.5, and the size checks keep the division away from zero.
    if (width <= 0.0f || !(height > 0.0f) || m_width <= 0 || m_height <= 0) return;
    Draw(x, y, width / float(m_width), height / float(m_height), 0.0f, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha)
{
    // DrawPart passes angle 0, so parts are never rotated.
    if (m_pPageEntry)
        GR_TPageEntry_DrawPart(m_pPageEntry, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    else
        GR_Texture_DrawPart(m_textureId, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha)
{
    const float radians = angle * kDegreesToRadians;
    if (m_pPageEntry)
        GR_TPageEntry_DrawGeneral(m_pPageEntry, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3,
                                  c4, alpha);
    else
        GR_Texture_DrawGeneral(m_textureId, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                               alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                            float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha)
{
    if (m_pPageEntry)
        GR_TPageEntry_DrawTiled(m_pPageEntry, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                                areaWidth, areaHeight, colour, alpha);
    else
        GR_Texture_DrawTiled(m_textureId, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                             areaWidth, areaHeight, colour, alpha);
}
