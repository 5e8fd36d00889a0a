// Run-time sprite content: frames from image files and downloaded bytes
// (a strip of frames side by side), from captured bitmaps, appended frames,
// merges, alpha from another sprite, copies, and full frames read back from
// texture pages.  After the frames change, the sprite gets its textures, page
// entries, box and masks again (FinishFrames).

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Files/IO/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// JPEG files begin with these three bytes.
bool IsJPEG(const uint8_t* b, size_t n) { return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
// Both GIF variants begin with "GIF8".
bool IsGIF(const uint8_t* b, size_t n) { return n >= 4 && memcmp(b, "GIF8", 4) == 0; }

// RGBA bytes (decoders, read-back) and the 32-bit bitmaps' B, G, R, A differ
// in the places of red and blue.
void SwapRedBlue(uint8_t* pixels, size_t count)
{
    // Works in place; count is in pixels of 4 bytes each.
    for (size_t i = 0; i < count; ++i) std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

}  // namespace

void CSprite::FinishFrames()
{
    // The page entries are made after the textures they cover.
    CreateTextures();
    CreateTPageEntries();
    ComputeBoundingBox();
    CreateMasks();
}

// --- Files and image bytes ----------------------------------------------------------------------------

uint8_t* Sprite_ReadFile(const char* path, int* length)
{
    // The length comes back through the int pointer.
    return static_cast<uint8_t*>(LoadSave_ReadGameFile(path, length));
}

// The preload argument is ignored.
bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool,
                           int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    if (!path) return false;
    const size_t length = strlen(path);
    // A .json path, in any letter case, is tried as a skeleton first; a skeleton that fails to
    // load or validate is deleted, and the same path is then read as an image.
    if (length > 4 && strcasecmp(path + length - 5, ".json") == 0) {
        CSkeletonSprite* skeleton = new CSkeletonSprite();
        if (skeleton->LoadFromFile(path) && skeleton->IsValid()) {
            // Clear runs only after success, so a failed skeleton leaves the sprite unchanged.
            Clear();
            m_pSkeleton = skeleton;
            m_numFrames = SPRITE_SKELETON_FRAMES;
            m_kind = SPRITE_KIND_SKELETON;
            return true;
        }
        delete skeleton;
    }
    int size = 0;
    uint8_t* data = Sprite_ReadFile(path, &size);
    // An unreadable file returns false and leaves the sprite untouched.
    if (!data) return false;
    const size_t n = size > 0 ? size_t(size) : 0;
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    // JPEG and GIF are chosen by their leading bytes; anything else goes to the PNG decoder.
    if (IsJPEG(data, n)) pixels = DecodeJPEG(data, n, &w, &h);
    else if (IsGIF(data, n)) pixels = DecodeGIF(data, n, &w, &h);
    bool ok = false;
    if (pixels) {
        ok = LoadFromPixels(pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
        // JPEG and GIF pixels are freed here; the PNG branch leaves its pixels to DecodePNG_Free.
        MEM_FREE(pixels);
    } else if ((pixels = DecodePNG(data, n, &w, &h, false)) != nullptr) {
        ok = LoadFromPixels(pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
    }
    // Runs whichever decoder was used.
    DecodePNG_Free();
    MEM_FREE(data);
    // True only when some decoder produced pixels, since LoadFromPixels returns true.
    return ok;
}

namespace {

using Decoder = uint8_t* (*)(const uint8_t* data, size_t length, int* width, int* height);

// Decodes with a decoder whose pixels the caller frees and loads them.
bool LoadDecoded(CSprite* s, Decoder decode, const uint8_t* bytes, size_t length, int32_t frames, bool precise,
                 bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    int w = 0, h = 0;
    // Null bytes fail without calling the decoder.
    uint8_t* pixels = bytes ? decode(bytes, length, &w, &h) : nullptr;
    if (!pixels) return false;
    // The load result is not consulted, so true means that decoding succeeded.
    s->LoadFromPixels(pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
    MEM_FREE(pixels);
    return true;
}

}  // namespace

bool CSprite::LoadFromJPEG(const uint8_t* bytes, size_t length, int32_t frames, bool precise, bool transparent,
                           bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    return LoadDecoded(this, DecodeJPEG, bytes, length, frames, precise, transparent, smooth, xorigin, yorigin,
                       keepAlpha);
}

bool CSprite::LoadFromGIF(const uint8_t* bytes, size_t length, int32_t frames, bool precise, bool transparent,
                          bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    return LoadDecoded(this, DecodeGIF, bytes, length, frames, precise, transparent, smooth, xorigin, yorigin,
                       keepAlpha);
}

bool CSprite::LoadFromPNG(const uint8_t* bytes, size_t length, int32_t frames, bool precise, bool transparent,
                          bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    int w = 0, h = 0;
    // Works like LoadDecoded, except that the pixels are released through DecodePNG_Free, which
    // runs even after a failed decode.
    uint8_t* pixels = bytes ? DecodePNG(bytes, length, &w, &h, false) : nullptr;
    if (pixels) LoadFromPixels(pixels, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
    DecodePNG_Free();
    return pixels != nullptr;
}

bool CSprite::LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t frames, bool precise,
                             bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    BitmapLoader* loader = nullptr;
    // Null pixels or a negative size leave the loader null, so LoadStrip clears the sprite and
    // prints its console line, and the call still returns true with an empty sprite.
    if (rgba && width >= 0 && height >= 0) {
        const size_t count = size_t(width) * size_t(height);
        // Copies the pixels, so the caller's buffer keeps its RGBA order; a 4 x 2 image copies 8
        // pixels, or 32 bytes.
        std::vector<uint8_t> bgra(rgba, rgba + count * 4);
        SwapRedBlue(bgra.data(), count);
        loader = BitmapLoader::CreateFromPixels(bgra.data(), width, height);
    }
    LoadStrip(loader, transparent, smooth, frames, keepAlpha);
    delete loader;
    // Set after LoadStrip because its Clear restores the defaults.
    m_bboxMode = 0;
    m_preload = true;
    m_precise = precise;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    FinishFrames();
    return true;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha)
{
    // The image is taken before Clear, which resets the sprite whether or not the image arrived.
    TBitmap* image = loader ? loader->GetFrame(0) : nullptr;
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    if (!image) {
        gMainConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    // A frame count of 0 or less means one frame.
    if (frames <= 0) frames = 1;
    // More frames than image columns would make frames of no pixels (and a
    // count the script chose is no reason to allocate without bound).
    if (frames > image->GetWidth()) frames = std::max(image->GetWidth(), 1);
    // Frames are cut side by side at equal widths and the remainder is dropped: a 100-pixel strip
    // of 3 frames gives frames 33 wide and leaves column 99 unused, and a request for 500 frames
    // becomes 100 frames 1 pixel wide.
    const int32_t frameWidth = image->GetWidth() / frames, frameHeight = image->GetHeight();
    // With keepAlpha the conversion gets false, false, true instead of the transparent and smooth
    // settings, which are still stored in the sprite.
    CBitmap32* whole = keepAlpha ? new CBitmap32(image, false, false, true) : new CBitmap32(image, transparent, smooth);
    // LoadStrip deletes the image it got from the loader.
    delete image;
    m_width = frameWidth;
    m_height = frameHeight;
    m_numFrames = frames;
    ResizeBitmaps(frames);
    for (int32_t i = 0; i < frames; ++i)
        m_bitmaps.items[i] = new CBitmap32(*whole, i * frameWidth, 0, frameWidth, frameHeight);
    // Only the per-frame copies are kept.
    delete whole;
}

// --- Captured bitmaps ---------------------------------------------------------------------------------

void CSprite::LoadFromBitmap(TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                             int32_t xorigin, int32_t yorigin, bool form32)
{
    // Cleared first, so a null bitmap leaves an empty sprite.
    Clear();
    if (!bitmap) return;
    m_numFrames = 1;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    m_bboxMode = 0;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_precise = precise;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    ResizeBitmaps(1);
    // The sprite keeps a converted copy; the caller's bitmap is not deleted here.
    m_bitmaps.items[0] = new CBitmap32(bitmap, transparent, smooth, form32);
    FinishFrames();
}

void CSprite::AddFrameFromBitmap(TBitmap* bitmap, bool removeBackground, bool smooth, bool form32)
{
    // A null bitmap changes nothing.
    if (!bitmap) return;
    // Only images take further images.
    if (m_kind != SPRITE_KIND_BITMAP) Clear();
    // Frames that exist only on texture pages are read back first, so that
    // every frame has a bitmap for its new texture.
    if (m_numFrames > 0 && m_bitmaps.count < m_numFrames && !CopyFramesFromTexturePages()) {
        Error_Report("sprite_add_from_surface(): the frames of the sprite could not be copied", false);
        return;
    }
    // A sprite with no frames takes the new bitmap's size; a negative count is reset so that the
    // increment gives 1.
    if (m_numFrames <= 0) {
        m_numFrames = 0;
        m_width = bitmap->GetWidth();
        m_height = bitmap->GetHeight();
    }
    ++m_numFrames;
    ResizeBitmaps(m_numFrames);
    CBitmap32* frame = new CBitmap32(bitmap, removeBackground, smooth, form32);
    // Each added frame is stretched to the sprite's current size.
    frame->Stretch(m_width, m_height);
    m_bitmaps.items[m_numFrames - 1] = frame;
    // Dropped before FinishFrames, because shared game-data entries would keep new textures and
    // page entries from being made.
    ReleasePageEntries();
    FinishFrames();
}

// --- Sprites from sprites --------------------------------------------------------------------------------

namespace {

// Frames that are not bitmaps of the sprite's own (shared page entries, a
// skeleton or vector sprite).
bool LacksBitmaps(const CSprite* s) { return s->SharesPageEntries() || (s->m_numFrames > 0 && s->m_bitmaps.count == 0); }

}  // namespace

void CSprite::Merge(const CSprite* source)
{
    if (!source) return;
    // An empty destination takes the source's size before the checks run.
    if (m_numFrames <= 0) {
        m_width = source->m_width;
        m_height = source->m_height;
    }
    if (LacksBitmaps(this)) {
        Error_Report("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (LacksBitmaps(source)) {
        Error_Report("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // Only the source's bitmaps are added, so the count comes from m_bitmaps.count rather than its
    // frame count.
    const int32_t first = std::max(m_numFrames, 0), added = source->m_bitmaps.count;
    // Copies first: the source may be this sprite.
    std::vector<CBitmap32*> copies;
    for (int32_t i = 0; i < added; ++i) {
        const CBitmap32* b = source->m_bitmaps.items[i];
        CBitmap32* copy = b ? new CBitmap32(*b) : nullptr;
        // Each copy is stretched to the destination's frame size.
        if (copy) copy->Stretch(m_width, m_height);
        copies.push_back(copy);
    }
    // The new bitmaps go after the existing frames, starting at index first.
    ResizeBitmaps(first + added);
    for (int32_t i = 0; i < added; ++i) m_bitmaps.items[first + i] = copies[size_t(i)];
    m_numFrames = first + added;
    // Textures, page entries, box and masks are all rebuilt for the merged frames.
    FinishFrames();
}

void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    if (!source || source->m_numFrames <= 0) return;
    if (LacksBitmaps(this)) {
        Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (LacksBitmaps(source)) {
        Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return;
    }
    // Source frames repeat when the source has fewer: a 5-frame destination with 2 source frames
    // takes alpha from frames 0, 1, 0, 1, 0.
    for (int32_t i = 0; i < m_numFrames && i < m_bitmaps.count; ++i) {
        const int32_t from = i % source->m_numFrames;
        const CBitmap32* alpha = from < source->m_bitmaps.count ? source->m_bitmaps.items[from] : nullptr;
        if (m_bitmaps.items[i] && alpha) m_bitmaps.items[i]->SetAlphaFrom(alpha);
    }
    // Only textures and page entries are remade; the box and masks stay as they were.
    CreateTextures();
    CreateTPageEntries();
}

void CSprite::Assign(const CSprite* source)
{
    // Only bitmap sprites are copied, and a sprite is never assigned to itself.
    if (!source || source == this || source->m_kind != SPRITE_KIND_BITMAP) return;
    Clear();
    m_width = source->m_width;
    m_height = source->m_height;
    m_bbox = source->m_bbox;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    m_bboxMode = source->m_bboxMode;
    m_precise = source->m_precise;
    m_xorigin = source->m_xorigin;
    m_yorigin = source->m_yorigin;
    m_numFrames = source->m_numFrames;
    // The box, mode and radius are copied, not recomputed.
    m_radius = source->m_radius;
    const bool shared = source->SharesPageEntries();
    if (shared && m_numFrames > 0) {
        // The entries stay the game data's; the pointer array is our own.
        m_ppTPE = static_cast<QKTPageEntry**>(MEM_ALLOC(size_t(m_numFrames) * sizeof(QKTPageEntry*), false));
        memcpy(m_ppTPE, source->m_ppTPE, size_t(m_numFrames) * sizeof(QKTPageEntry*));
    }
    // Bitmaps are copied one by one, and a null entry stays null.
    ResizeBitmaps(source->m_bitmaps.count);
    for (int32_t i = 0; i < source->m_bitmaps.count; ++i) {
        const CBitmap32* b = source->m_bitmaps.items[i];
        m_bitmaps.items[i] = b ? new CBitmap32(*b) : nullptr;
    }
    CreateTextures();
    // With shared entries, the copied pointer array stands in for owned page entries.
    if (!shared) CreateTPageEntries();
    // Masks are rebuilt from the copied bitmaps, not copied.
    CreateMasks();
}

bool CSprite::CopyFramesFromTexturePages()
{
    // Only bitmap sprites can be read back.
    if (m_kind != SPRITE_KIND_BITMAP) return false;
    // Existing bitmaps are freed first, even if the read-back later fails.
    FreeBitmaps();
    // Without frames the sprite ends with no bitmaps and the call succeeds.
    if (m_numFrames <= 0) return true;
    m_bitmaps.items = static_cast<CBitmap32**>(MEM_ALLOC(size_t(m_numFrames) * sizeof(CBitmap32*), true));
    // The count grows as each frame is made, so a failure keeps the frames read so far.
    for (int32_t i = 0; i < m_numFrames; ++i) {
        const QKTPageEntry* e = GetTPageEntry(i);
        GLTexture* texture = e ? GR_Texture_GetGLTexture(e->texture) : nullptr;
        uint8_t* pixels = texture && e->width > 0 && e->height > 0
                              ? GR_Texture_ReadPixels(texture, e->x, e->y, e->width, e->height)
                              : nullptr;
        // A frame without an entry, texture, size or read-back pixels ends the copy with false.
        if (!pixels) return false;
        // The full image, transparent where the page holds no pixels.
        const int32_t fw = std::max<int32_t>(e->fullWidth, 1), fh = std::max<int32_t>(e->fullHeight, 1);
        CBitmap32* frame = new CBitmap32(fw, fh, 0);
        uint32_t* out = frame->GetPixels();
        if (out) {
            std::fill(out, out + size_t(fw) * size_t(fh), 0u);
            // Page pixels are placed at the trim offset: an entry of 10 x 8 with trim (3, 2) in a
            // 16 x 16 frame puts page pixel (0, 0) at frame pixel (3, 2), and pixels that fall
            // outside the frame are dropped.
            for (int32_t y = 0; y < e->height; ++y) {
                const int32_t ty = e->trimY + y;
                if (ty < 0 || ty >= fh) continue;
                for (int32_t x = 0; x < e->width; ++x) {
                    const int32_t tx = e->trimX + x;
                    if (tx < 0 || tx >= fw) continue;
                    const uint8_t* p = pixels + (size_t(y) * size_t(e->width) + size_t(x)) * 4;
                    // Read-back bytes come as R, G, B, A and are packed as alpha, red, green, blue
                    // from the top byte down.
                    out[size_t(ty) * size_t(fw) + size_t(tx)] =
                        uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                }
            }
        }
        MEM_FREE(pixels);
        m_bitmaps.items[i] = frame;
        m_bitmaps.count = i + 1;
    }
    return true;
}
