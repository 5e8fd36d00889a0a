/*
 * Loads sprites from game-data sprite records and manages what each sprite holds: frame bitmaps,
 * texture ids, texture-page entries, collision masks, and skeleton or vector data. ReadRecord
 * fills a sprite from its record and points its page entries and stored masks straight into the
 * file image. Sprites built from bitmaps get their textures and page entries from CreateTextures
 * and CreateTPageEntries, and both skip sprites that share page entries. Clear releases everything
 * and leaves an empty one-pixel bitmap sprite; construction, destruction and ReadRecord all go
 * through it. Masks hold one byte per pixel and come either from the packed masks in the file
 * (BuildMasks) or from the bitmaps' pixels (CreateMasks).
 */
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Platform/TBitmap.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

namespace {

// Prefix of every load error that ReadRecord prints.
const char kDamaged[] = "The game data file is damaged";

// Record fields (offsets from the record's start).
constexpr size_t kName = 0, kWidth = 4, kHeight = 8, kLeft = 12, kRight = 16, kBottom = 20, kTop = 24,
                 kTransparent = 28, kSmooth = 32, kPreload = 36, kMode = 40, kPrecise = 44, kXOrigin = 48,
                 kYOrigin = 52, kFrames = 56, kFixedSize = 60;

// Bytes of one stored mask: height rows of (width + 7) / 8 bytes.
inline uint64_t StoredMaskBytes(int32_t width, int32_t height)
{
    // Rows round up to whole bytes, so width 10 and height 3 give 2 bytes per row and 6 in all; a
    // non-positive side gives 0, and the 64-bit arithmetic keeps a width near the int32 limit from
    // overflowing.
    return width > 0 && height > 0 ? uint64_t((int64_t(width) + 7) / 8) * uint64_t(height) : 0;
}

}  // namespace

// The radius is the largest distance from the origin to any of the four corners, rounded up; for
// example width 10, height 6 and origin (2,3) give dx 2 or 8 and dy 3, so sqrt(73) ≈ 8.54 becomes
// 9.
int32_t Sprite_BoundingRadius(int32_t width, int32_t height, int32_t xorigin, int32_t yorigin)
{
    // Widening to 64 bits means an origin outside the sprite, or a large size, cannot overflow
    // before squaring.
    const int64_t dxs[2] = {xorigin, int64_t(width) - xorigin};
    const int64_t dys[2] = {yorigin, int64_t(height) - yorigin};
    int32_t radius = 0;
    for (int64_t dx : dxs)
        for (int64_t dy : dys) {
            const float sum = float(dx * dx + dy * dy);
            const int32_t d = int32_t(ceilf(sqrtf(sum)));
            radius = std::max(radius, d);
        }
    return radius;
}

// Construction goes through Clear, so a new sprite has exactly the values of a cleared one.
CSprite::CSprite() { Clear(); }

CSprite::~CSprite()
{
    // Clear frees vector data only while the kind is vector and then sets the kind to bitmap, so
    // this call runs whatever the kind was.
    Clear();
    FreeVectorData();
}

// --- Life cycle ------------------------------------------------------------------------------------

void CSprite::ReleasePageEntries()
{
    // Only entries the sprite made itself (CreateTPageEntries) are unregistered and freed,
    // m_ownedTPECount of them; entries that ReadRecord set point into the file image and are left
    // alone.
    if (m_ownsTPE && m_ppTPE) {
        for (int32_t i = 0; i < m_ownedTPECount; ++i) {
            GR_TPageEntry_Unregister(m_ppTPE[i]);
            MEM_FREE(m_ppTPE[i]);
        }
    }
    // The pointer array is the sprite's own even when the entries are shared.
    MEM_FREE(m_ppTPE);
    m_ppTPE = nullptr;
    m_ownsTPE = false;
    m_ownedTPECount = 0;
}

void CSprite::FreeBitmaps()
{
    // Each bitmap is deleted (null slots included), the array is freed and the record is reset to
    // empty.
    for (int32_t i = 0; i < m_bitmaps.count; ++i) delete m_bitmaps.items[i];
    MEM_FREE(m_bitmaps.items);
    m_bitmaps = DynamicArrayOfCBitmap32{};
}

void CSprite::ResizeBitmaps(int32_t count)
{
    // A negative count is treated as 0, which frees the whole array.
    if (count < 0) count = 0;
    // Bitmaps beyond the new count are deleted before the array shrinks, so none leak.
    for (int32_t i = count; i < m_bitmaps.count; ++i) delete m_bitmaps.items[i];
    if (count == 0) {
        MEM_FREE(m_bitmaps.items);
        m_bitmaps = DynamicArrayOfCBitmap32{};
        return;
    }
    // MEM_REALLOC zero-fills the grown part: new slots hold no bitmap.
    m_bitmaps.items = static_cast<CBitmap32**>(MEM_REALLOC(m_bitmaps.items, size_t(count) * sizeof(CBitmap32*)));
    for (int32_t i = m_bitmaps.count; i < count; ++i) m_bitmaps.items[i] = nullptr;
    m_bitmaps.count = count;
}

void CSprite::Clear()
{
    // This runs while the kind still says vector; the kind is reset to bitmap only at the end.
    if (m_kind == SPRITE_KIND_VECTOR) FreeVectorData();
    delete m_pSkeleton;
    m_pSkeleton = nullptr;
    ReleasePageEntries();
    FreeBitmaps();
    // FreeTextures releases the ids but keeps the id array, so the array is freed here on its own.
    FreeTextures();
    MEM_FREE(m_textures.items);
    m_textures = DynamicArrayOfInteger{};
    m_numFrames = 0;
    m_bbox = tagQKRECT{0, 0, 0, 0};
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_precise = true;
    m_bboxMode = 0;
    m_width = 1;
    m_height = 1;
    m_xorigin = 0;
    m_yorigin = 0;
    FreeMasks();
    m_pName = nullptr;
    m_index = 0;
    m_kind = SPRITE_KIND_BITMAP;
}

// --- Reading a record ----------------------------------------------------------------------------

bool CSprite::ReadRecord(const uint8_t* record, const GameDataSpan& data)
{
    // Clear comes first, so a failed read leaves a sprite holding only the fields set before the
    // failure.
    Clear();
    GameDataReader rd{data};
    // A record outside the file image becomes offset data.size + 1, so the range check that
    // follows fails.
    const size_t at = record && data.base && record >= data.base ? size_t(record - data.base) : data.size + 1;
    // Only the 60-byte fixed part is checked here; later reads go through rd, and a failed read
    // shows up in rd.ok.
    if (!rd.Has(at, kFixedSize)) {
        gMainConsole->Output("%s: a sprite record lies outside the file\n", kDamaged);
        return false;
    }
    m_width = rd.I32(at + kWidth);
    m_height = rd.I32(at + kHeight);
    m_bbox.left = rd.I32(at + kLeft);
    m_bbox.right = rd.I32(at + kRight);
    m_bbox.bottom = rd.I32(at + kBottom);
    m_bbox.top = rd.I32(at + kTop);
    m_transparent = rd.U32(at + kTransparent) != 0;
    m_smooth = rd.U32(at + kSmooth) != 0;
    m_preload = rd.U32(at + kPreload) != 0;
    m_bboxMode = rd.I32(at + kMode);
    m_precise = rd.U32(at + kPrecise) != 0;
    m_xorigin = rd.I32(at + kXOrigin);
    m_yorigin = rd.I32(at + kYOrigin);
    // -1 marks a record with a kind word after the fixed part; any other value is a bitmap
    // sprite's frame count.
    int32_t frames = rd.I32(at + kFrames);
    const bool newFormat = GameData_IsNewFormat();
    (void)kName;

    size_t list;  // offset of the frame list
    if (frames == -1) {
        m_numFrames = 0;
        m_kind = rd.I32(at + 64);
        // New-format records put the playback speed and its type at 68 and 72, which moves the
        // kind data from 68 to 76.
        if (newFormat) {
            m_playbackSpeed = rd.F32(at + 68);
            m_playbackSpeedType = rd.I32(at + 72);
        }
        const size_t kindData = at + (newFormat ? 76 : 68);
        // The reads above are checked once, through rd.ok, rather than one at a time.
        if (!rd.ok) {
            gMainConsole->Output("%s: a sprite record's kind lies past the end of the file\n", kDamaged);
            return false;
        }
        if (m_kind == SPRITE_KIND_SKELETON) {
            // A word not read, the five sizes, then the JSON, atlas and image.
            const uint32_t json = rd.U32(kindData + 4), atlas = rd.U32(kindData + 8), image = rd.U32(kindData + 12);
            const int32_t imageWidth = rd.I32(kindData + 16), imageHeight = rd.I32(kindData + 20);
            const size_t block = kindData + 24;
            // The three blocks follow one another from kindData + 24, and all of them are checked
            // before the skeleton loader gets a pointer into the file.
            if (!rd.ok || !rd.Has(block, size_t(json) + size_t(atlas) + size_t(image))) {
                gMainConsole->Output("%s: a skeleton sprite's data lies past the end of the file\n", kDamaged);
                return false;
            }
            m_pSkeleton = new CSkeletonSprite();
            m_pSkeleton->LoadFromMemory(data.base + block, json, atlas, image, imageWidth, imageHeight);
            // The frame count is a constant, not a value read from the file.
            m_numFrames = SPRITE_SKELETON_FRAMES;
            return true;
        }
        if (m_kind == SPRITE_KIND_VECTOR) {
            const size_t block = kindData + 4;
            // Only the start is checked; the vector reader gets the rest of the file as its limit
            // and checks its own reads.
            if (!rd.Has(block, 0)) {
                gMainConsole->Output("%s: a vector sprite's data lies past the end of the file\n", kDamaged);
                return false;
            }
            m_vectorFromGameData = true;
            // Damaged vector data fails the load (the reader says why).
            return ReadVectorData(data.base + block, data.size - block, m_xorigin, m_yorigin);
        }
        // Any other kind succeeds with zero frames and nothing more read.
        if (m_kind != SPRITE_KIND_BITMAP) return true;
        if (!newFormat) return true;  // no frame list
        frames = rd.I32(kindData);
        list = kindData + 4;
    } else {
        m_kind = SPRITE_KIND_BITMAP;
        list = at + 60;
        // In the new format a frame count of 0 means the real count is at offset 60 and the list
        // starts at 64; otherwise the list starts at 60.
        if (newFormat && frames == 0) {
            frames = rd.I32(at + 60);
            list = at + 64;
        }
    }
    // The check covers the frame offsets plus the mask-count word after them; for example 3 frames
    // need 16 bytes from the list.
    if (!rd.ok || frames < 0 || !rd.Has(list, (size_t(frames) + 1) * 4)) {
        gMainConsole->Output("%s: a sprite's frame list lies past the end of the file\n", kDamaged);
        return false;
    }
    m_numFrames = frames;
    if (frames > 0) {
        // The array is zero-filled, so a frame whose offset is 0 keeps a null entry.
        m_ppTPE = static_cast<QKTPageEntry**>(MEM_ALLOC(size_t(frames) * sizeof(QKTPageEntry*), true));
        for (int32_t i = 0; i < frames; ++i) {
            const uint32_t entry = rd.U32(list + 4 * size_t(i));
            if (entry == 0) continue;
            // Page entries are read in place: they must lie inside the file,
            // on an even offset (their fields are 16-bit).
            if ((entry & 1) != 0 || !rd.Has(entry, sizeof(QKTPageEntry))) {
                gMainConsole->Output("%s: page entry %d of a sprite (offset %u) lies outside the file\n", kDamaged,
                                     i, entry);
                return false;
            }
            // The entries stay in the file image; after Clear m_ownsTPE is false, so
            // ReleasePageEntries frees only this pointer array.
            m_ppTPE[i] = reinterpret_cast<QKTPageEntry*>(const_cast<uint8_t*>(data.base) + entry);
        }
    }
    // The stored masks follow the frame list: a count word, then the packed masks back to back.
    const size_t masksAt = list + 4 * size_t(frames);
    m_storedMaskCount = rd.I32(masksAt);
    if (m_storedMaskCount > 0) {
        // The size is computed in 64 bits (2 masks of 10x3 take 12 bytes); a size beyond the file
        // becomes data.size + 1, so it fails the check instead of being narrowed.
        const uint64_t bytes = uint64_t(m_storedMaskCount) * StoredMaskBytes(m_width, m_height);
        if (!rd.Has(masksAt + 4, bytes > data.size ? data.size + 1 : size_t(bytes))) {
            gMainConsole->Output("%s: the masks of a sprite lie past the end of the file\n", kDamaged);
            m_storedMaskCount = 0;
            return false;
        }
        // The masks stay packed in the file until BuildMasks unpacks them.
        m_pStoredMasks = data.base + masksAt + 4;
        // One stored mask per frame gives separate masks; otherwise MaskForFrame wraps frames over
        // the smaller count.
        m_sepMasks = m_storedMaskCount == m_numFrames;
    } else {
        m_storedMaskCount = 0;
        m_pStoredMasks = nullptr;
    }
    // Only this bitmap path sets the radius here.
    m_radius = Sprite_BoundingRadius(m_width, m_height, m_xorigin, m_yorigin);
    return true;
}

// --- Bounding box --------------------------------------------------------------------------------

void CSprite::ComputeBoundingBox()
{
    // The radius is recomputed first, even in mode 2.
    m_radius = Sprite_BoundingRadius(m_width, m_height, m_xorigin, m_yorigin);
    // Mode 2 is a box the caller sets with SetBoundingBox, and it is never recomputed.
    if (m_bboxMode == 2) return;
    // Right and bottom are inclusive, so width 32 gives right 31.
    const tagQKRECT full{0, 0, m_width - 1, m_height - 1};
    if (m_kind == SPRITE_KIND_VECTOR) {
        if (m_numFrames <= 0) {
            m_bbox = tagQKRECT{0, 0, 0, 0};
        } else if (m_bboxMode == 1 || !m_transparent) {
            m_bbox = full;
        } else if (m_pTimeline) {
            m_bbox = tagQKRECT{int32_t(m_pTimeline->minX), int32_t(m_pTimeline->minY), int32_t(m_pTimeline->maxX),
                               int32_t(m_pTimeline->maxY)};
        }
        return;
    }
    if (m_numFrames <= 0) {
        m_bbox = tagQKRECT{0, 0, 0, 0};
        return;
    }
    if (m_bboxMode == 1 || !m_transparent) {
        m_bbox = full;
        return;
    }
    // Automatic: the union of the frames' opaque bounds.  A sprite whose
    // frames exist only as page entries (game data) keeps its box.
    if (m_bitmaps.count == 0) return;
    // The start box is inverted (left at width-1, right at 0), so the first bitmap's opaque bounds
    // replace it.
    tagQKRECT box{m_width - 1, m_height - 1, 0, 0};
    for (int32_t i = 0; i < m_bitmaps.count; ++i) {
        const CBitmap32* b = m_bitmaps.items[i];
        if (!b) continue;
        const CBitmap32::Bounds o = b->GetOpaqueBounds();
        box.left = std::min(box.left, o.left);
        box.top = std::min(box.top, o.top);
        box.right = std::max(box.right, o.right);
        box.bottom = std::max(box.bottom, o.bottom);
    }
    m_bbox = box;
}

void CSprite::SetBoundingBoxMode(int32_t mode)
{
    // A mode outside 0 to 2, or the current mode, is ignored, so the box is not recomputed for
    // nothing.
    if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBoundingBox(const tagQKRECT& box)
{
    // The box is ignored unless the mode is 2, so automatic and full boxes are never overwritten.
    if (m_bboxMode == 2) m_bbox = box;
}

void CSprite::SetPrecise(bool precise)
{
    if (precise == m_precise) return;
    m_precise = precise;
    // CreateMasks frees the old masks first and builds new ones only when precise, so turning
    // precision off leaves no masks.
    if (m_kind == SPRITE_KIND_BITMAP) CreateMasks();
}

// --- Textures and page entries -------------------------------------------------------------------

void CSprite::FreeTextures()
{
    // Each id is freed and set to -1; the array keeps its size so CreateTextures can reuse it.
    for (int32_t i = 0; i < m_textures.count; ++i) {
        if (m_textures.items[i] >= 0) GR_Texture_Free(m_textures.items[i]);
        m_textures.items[i] = -1;
    }
}

void CSprite::CreateTextures()
{
    FreeTextures();
    // A sprite that shares page entries gets no textures; GetTexture returns its page-entry
    // address instead.
    if (SharesPageEntries()) return;
    // Only bitmap sprites have frame images (a skeleton sprite's frame count
    // is no count of images).
    const int32_t count = m_kind == SPRITE_KIND_BITMAP ? m_numFrames : 0;
    // The id array is reallocated only when the frame count has changed.
    if (count != m_textures.count) {
        MEM_FREE(m_textures.items);
        m_textures.items = count > 0 ? static_cast<int32_t*>(MEM_ALLOC(size_t(count) * sizeof(int32_t), false))
                                     : nullptr;
        m_textures.count = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        const CBitmap32* bitmap = i < m_bitmaps.count ? m_bitmaps.items[i] : nullptr;
        // A missing bitmap gets id -1, and only created ids are preloaded.
        const int32_t id = bitmap ? GR_Texture_CreateFromBitmap(bitmap) : -1;
        m_textures.items[i] = id;
        if (m_preload && id >= 0) GR_Texture_Preload(id);
    }
}

void CSprite::CreateTPageEntries()
{
    if (SharesPageEntries()) return;
    ReleasePageEntries();
    const int32_t n = m_bitmaps.count;
    m_ownsTPE = true;
    // The owned count is set even when it is 0, so ReleasePageEntries frees exactly what was made.
    m_ownedTPECount = n;
    if (n <= 0) return;
    m_ppTPE = static_cast<QKTPageEntry**>(MEM_ALLOC(size_t(n) * sizeof(QKTPageEntry*), true));
    for (int32_t i = 0; i < n; ++i) {
        const CBitmap32* b = m_bitmaps.items[i];
        // Sizes and the texture id are narrowed to 16 bits to match the entry's fields.
        const int16_t w = int16_t(b ? b->GetWidth() : 0), h = int16_t(b ? b->GetHeight() : 0);
        const int16_t texture = int16_t(i < m_textures.count ? m_textures.items[i] : -1);
        auto* e = static_cast<QKTPageEntry*>(MEM_ALLOC(sizeof(QKTPageEntry), true));
        *e = QKTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, texture};
        m_ppTPE[i] = e;
        // Registration pairs with the unregister call in ReleasePageEntries.
        GR_TPageEntry_Register(e);
    }
}

QKTPageEntry* CSprite::GetTPageEntry(int32_t frame) const
{
    if (!m_ppTPE || m_numFrames <= 0) return nullptr;
    return PageEntryInRange(FrameIndex(frame));
}

intptr_t CSprite::GetTexture(int32_t frame) const
{
    if (m_kind == SPRITE_KIND_VECTOR || m_numFrames <= 0) return -1;
    // For shared entries the entry's address is returned as the integer, which is why the result
    // is intptr_t.
    if (SharesPageEntries()) return reinterpret_cast<intptr_t>(GetTPageEntry(frame));
    const int32_t f = FrameIndex(frame);
    return f < m_textures.count ? m_textures.items[f] : -1;
}

tagQKRECT CSprite::GetFrameBounds(int32_t frame) const
{
    // Frames out of range give an empty rectangle; no wrapping is done here.
    if (frame < 0 || frame >= m_numFrames) return tagQKRECT{0, 0, 0, 0};
    if (m_ppTPE) {
        const QKTPageEntry* e = GetTPageEntry(frame);
        if (!e) return tagQKRECT{0, 0, 0, 0};
        // Right and bottom are trim plus size; for example trim (4,2) and size 10x6 give
        // (4,2,14,8).
        return tagQKRECT{e->trimX, e->trimY, e->trimX + e->width, e->trimY + e->height};
    }
    if (m_kind == SPRITE_KIND_VECTOR) {
        if (!m_pTimeline || !m_pTimeline->frames || frame >= m_pTimeline->frameCount) return tagQKRECT{0, 0, 0, 0};
        const SWF_Frame& f = m_pTimeline->frames[frame];
        return tagQKRECT{int32_t(f.minX), int32_t(f.minY), int32_t(f.maxX), int32_t(f.maxY)};
    }
    if (frame >= m_bitmaps.count || !m_bitmaps.items[frame]) return tagQKRECT{0, 0, 0, 0};
    const CBitmap32::Bounds o = m_bitmaps.items[frame]->GetOpaqueBounds();
    return tagQKRECT{o.left, o.top, o.right, o.bottom};
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const
{
    if (m_kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= m_numFrames || frame >= m_bitmaps.count) return nullptr;
    const CBitmap32* b = m_bitmaps.items[frame];
    return b ? b->ToTBitmap32() : nullptr;
}

// --- Masks ---------------------------------------------------------------------------------------

void CSprite::FreeMasks()
{
    // Nothing is freed unless masks are marked built, because stored masks point into the file.
    if (!m_masksBuilt) return;
    for (int32_t i = 0; i < m_masks.count; ++i) MEM_FREE(m_masks.items[i].data);
    MEM_FREE(m_masks.items);
    m_masks = DynamicArrayOfCMask{};
    m_masksBuilt = false;
}

namespace {

// A mask array of `count` masks of w x h zero bytes.
CMask* NewMasks(int32_t count, int32_t w, int32_t h)
{
    CMask* masks = static_cast<CMask*>(MEM_ALLOC(size_t(count) * sizeof(CMask), true));
    const size_t size = size_t(w) * size_t(h);
    for (int32_t i = 0; i < count; ++i) {
        masks[i].size = int32_t(size);
        // At least one byte is allocated even for an empty size, so data is never null.
        masks[i].data = static_cast<uint8_t*>(MEM_ALLOC(size ? size : 1, true));
    }
    return masks;
}

}  // namespace

void CSprite::BuildMasks()
{
    // Masks are unpacked once, and only when the file holds some.
    if (m_masksBuilt || m_storedMaskCount <= 0 || !m_pStoredMasks) return;
    if (m_width <= 0 || m_height <= 0) return;
    m_sepMasks = m_storedMaskCount == m_numFrames;
    const int32_t w = m_width, h = m_height;
    // One bit per pixel, most significant bit first, rows padded to whole bytes; with width 10,
    // pixel 9 is bit 6 of the row's second byte.
    const size_t rowBytes = (size_t(w) + 7) / 8;
    m_masks.items = NewMasks(m_storedMaskCount, w, h);
    m_masks.count = m_storedMaskCount;
    const uint8_t* in = m_pStoredMasks;
    // in keeps advancing across masks, which matches the back-to-back layout that ReadRecord
    // checked.
    for (int32_t m = 0; m < m_storedMaskCount; ++m) {
        uint8_t* out = m_masks.items[m].data;
        for (int32_t y = 0; y < h; ++y, in += rowBytes)
            for (int32_t x = 0; x < w; ++x) *out++ = (in[x / 8] >> (7 - x % 8)) & 1;
    }
    m_masksBuilt = true;
}

void CSprite::CreateMasks()
{
    FreeMasks();
    // Masks are built only for precise, transparent bitmap sprites with frames and their own page
    // entries; otherwise MaskForFrame returns null.
    if (!m_precise || !m_transparent || m_numFrames <= 0 || m_kind != SPRITE_KIND_BITMAP || SharesPageEntries())
        return;
    if (m_width <= 0 || m_height <= 0) return;
    const int32_t w = m_width, h = m_height;
    m_masks.items = NewMasks(m_numFrames, w, h);
    m_masks.count = m_numFrames;
    for (int32_t i = 0; i < m_numFrames; ++i) {
        const CBitmap32* b = i < m_bitmaps.count ? m_bitmaps.items[i] : nullptr;
        if (!b || !b->GetPixels()) continue;
        // Bitmaps larger than the sprite are clipped, and in smaller ones the uncovered pixels
        // stay 0.
        const int32_t bw = std::min(w, b->GetWidth()), bh = std::min(h, b->GetHeight());
        uint8_t* out = m_masks.items[i].data;
        for (int32_t y = 0; y < bh; ++y)
            for (int32_t x = 0; x < bw; ++x)
                out[size_t(x) + size_t(y) * size_t(w)] =
                    (b->GetPixels()[size_t(y) * size_t(b->GetWidth()) + size_t(x)] >> 24) > 0 ? 1 : 0;
    }
    m_masksBuilt = true;
}

const CMask* CSprite::MaskForFrame(int32_t frame) const
{
    if (!m_masksBuilt || m_masks.count <= 0) return nullptr;
    // Frames wrap over the mask count and negatives are folded into range: with 4 masks, frame 6
    // gives mask 2 and frame -1 gives mask 3.
    int32_t m = frame % m_masks.count;
    if (m < 0) m += m_masks.count;
    return &m_masks.items[m];
}
