/*
 * Implements the 32-bit image: each constructor that obtains pixels goes through Allocate, which
 * first frees any old block through Clear and then takes zeroed storage, so a constructor that
 * gives up early leaves an invalid 0 x 0 bitmap. Pixels come from a stream, another bitmap, a
 * solid colour or gradient, or a TBitmap's locked rows. The TBitmap path can then run
 * RemoveBackground, which ends with BleedColour, and SmoothEdges. The editing members work in
 * place on m_pixels and keep m_byteLength at width x height x 4. WriteToStream writes only the 540
 * form, which the stream constructor reads back.
 */
#include "Files/Graphics/CBitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/Image_Limits.h"
#include "Files/IO/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// Lowest word with a non-zero alpha byte: any pixel below it has alpha 0, whatever its colour
// bits.
constexpr uint32_t kOpaque = 0x01000000u;

bool Transparent(uint32_t pixel) { return pixel < kOpaque; }

// Bytes of the stream from its position to its end.
int64_t BytesLeft(const CStream* stream)
{
    int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    // A negative position, or one at or past the end, gives 0, so a length read from the stream
    // never reaches beyond the data it holds.
    return stream->GetPosition() >= 0 && left > 0 ? left : 0;
}

// A channel of the gradient at fraction t: the nearest integer (ties to
// even) of t x c2 + (1 - t) x c1, in double precision.
uint32_t Blend(double t, uint32_t colour1, uint32_t colour2)
{
    // Alpha starts at 0xFF and the loop fills the three low bytes; for example t = 0.25, c1 = 0,
    // c2 = 200 gives lrint(50.0) = 50.
    uint32_t pixel = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        double c1 = double((colour1 >> shift) & 0xFF), c2 = double((colour2 >> shift) & 0xFF);
        long v = std::lrint(t * c2 + (1.0 - t) * c1);
        // The clamp keeps each result inside one byte before it is shifted into place.
        pixel |= uint32_t(std::clamp(v, 0L, 255L)) << shift;
    }
    // Built as a script colour (red low): turn it into a pixel.
    return CBitmap32::PixelFromColour(pixel & 0xFFFFFF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

bool CBitmap32::Allocate(int w, int h)
{
    Clear();
    // A zero width or height is accepted with no pixel block, so the bitmap is valid with m_pixels
    // null; only a positive size is checked against the decoder limits.
    if (w < 0 || h < 0 || (w > 0 && h > 0 && !Image_SizeAccepted(w, h))) return false;
    if (w > 0 && h > 0) {
        m_pixels = static_cast<uint32_t*>(MEM_ALLOC(size_t(w) * size_t(h) * 4, true));
        if (!m_pixels) return false;
    }
    m_valid = true;
    m_width = w;
    m_height = h;
    m_byteLength = w * h * 4;
    return true;
}

void CBitmap32::Clear()
{
    // Clear is also the first step of Allocate, so a reallocation releases the previous block.
    MEM_FREE(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = m_height = m_byteLength = 0;
}

CBitmap32::CBitmap32(CStream* stream)
{
    if (!stream) return;
    // Every read advances the stream; an unknown version leaves the bitmap invalid after only this
    // integer has been consumed.
    const int32_t version = stream->ReadInteger();
    if (version == 800) {
        const int32_t w = stream->ReadInteger();
        const int32_t h = stream->ReadInteger();
        const int32_t length = stream->ReadInteger();
        // take is the stored block length capped by what is left: length 400 with 100 bytes left
        // takes 100, and a length of 0 or less takes 0.
        const int64_t take = length > 0 ? std::min<int64_t>(length, BytesLeft(stream)) : 0;
        const int32_t start = stream->GetPosition();
        if (Allocate(w, h) && m_pixels) {
            // At most width x height x 4 bytes are copied; a shorter block leaves the remaining
            // pixels zero.
            const int64_t copy = std::min<int64_t>(take, m_byteLength);
            stream->ReadBuffer(m_pixels, int32_t(copy));
        }
        // The position moves past the whole block even when Allocate failed or the block was
        // longer than the pixels, so the next field read lines up.
        stream->SetPosition(int32_t(start + take));
    } else if (version == 540) {
        // A valid flag of 0 ends the record here, matching what WriteToStream writes for an
        // invalid bitmap.
        if (stream->ReadInteger() == 0) return;
        const int32_t w = stream->ReadInteger();
        const int32_t h = stream->ReadInteger();
        // The inflated stream is released at the end whether or not the allocation worked.
        CStream* inflated = ZDecompressStream(stream);
        if (inflated && Allocate(w, h) && m_pixels) {
            const int64_t copy = std::min<int64_t>(inflated->GetSize(), m_byteLength);
            if (copy > 0) memcpy(m_pixels, inflated->GetMemory(), size_t(copy));
        } else if (!inflated) {
            Clear();
        }
        CStream_Delete(inflated);
    }
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    if (!other.m_valid) return;
    if (Allocate(other.m_width, other.m_height) && m_pixels)
        memcpy(m_pixels, other.m_pixels, size_t(m_byteLength));
}

CBitmap32::CBitmap32(const CBitmap32& source, int x, int y, int w, int h)
{
    // Bounds are checked in int64_t so x + w cannot overflow int; a w or h of 0 passes and gives a
    // valid empty bitmap.
    if (!source.m_valid || x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > source.m_width ||
        int64_t(y) + h > source.m_height)
        return;
    if (!Allocate(w, h) || !m_pixels) return;
    // Rows are copied one by one because the source row stride is source.m_width, not w.
    for (int row = 0; row < h; ++row)
        memcpy(m_pixels + size_t(row) * size_t(w), source.m_pixels + size_t(y + row) * size_t(source.m_width) + size_t(x),
               size_t(w) * 4);
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour)
{
    // A zero or negative size is raised to 1, so this constructor fails only when Allocate does.
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill(m_pixels, m_pixels + size_t(m_width) * size_t(m_height), PixelFromColour(colour));
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind)
{
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    // Filled with opaque black first, so an unknown kind, or a w or h below 1, leaves a black
    // image.
    std::fill(m_pixels, m_pixels + size_t(m_width) * size_t(m_height), 0xFF000000u);
    if (w < 1 || h < 1) return;
    // half is half the shorter side; kind 2 divides a pixel's distance to the nearest edge by it,
    // so in a 10 x 6 image the pixel (5, 3) gets min(5, 4, 3, 2) / 3 = 2/3.
    const double half = std::min(w, h) * 0.5;
    // Indexes with the requested w, which equals m_width here because w is at least 1 once the
    // early return has passed.
    auto put = [&](int x, int y, double t) { m_pixels[size_t(y) * size_t(w) + size_t(x)] = Blend(t, colour1, colour2); };
    switch (kind) {
    case 0:
        // t runs from 0 at the left column to (w - 1) / w at the right, so colour 2 itself is
        // never quite reached.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, double(x) / w);
        break;
    case 1:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, double(y) / h);
        break;
    case 2:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)) / half);
        break;
    case 3: {
        // Rings i = 0, 1, ... (while i < half) paint, inner over outer, every
        // pixel of their box that lies inside their ellipse.  The rings nest,
        // so each pixel takes the innermost ring that holds it: it is found
        // by stepping down from the innermost ring whose box holds it.
        const int rings = int(std::ceil(half));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // A pixel outside every ellipse, such as a corner, keeps t = 0 and so colour 1.
                double t = 0.0;
                // The starting ring is the pixel's distance to the nearest edge, because ring i's
                // box spans i to w - 1 - i and i to h - 1 - i; it is capped at the last ring.
                int i = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                if (i > rings - 1) i = rings - 1;
                for (; i >= 0; --i) {
                    // A ring whose box is empty is skipped.
                    if (!(i < h - i && i < w - i)) continue;
                    const double rx = (w - 2 * i) * 0.5, ry = (h - 2 * i) * 0.5;
                    // The centre is the same for every ring: (w / 2, h / 2) measured from the
                    // pixel corners.
                    const double dx = x - w * 0.5, dy = y - h * 0.5;
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0) {
                        // For example, in a 10 x 10 image (half = 5) a pixel whose innermost ring
                        // is 2 gets t = 0.4.
                        t = i / half;
                        break;
                    }
                }
                put(x, y, t);
            }
        }
        break;
    }
    // Distance to the nearer side column over half the width: 0 at both edges, rising towards the
    // middle.
    case 4:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, std::min(x, w - 1 - x) / (w * 0.5));
        break;
    case 5:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, std::min(y, h - 1 - y) / (h * 0.5));
        break;
    default: break;
    }
}

CBitmap32::CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth)
{
    // keepAlpha is false here, so a 24-bit source is accepted and every pixel is forced opaque.
    FromTBitmap(bitmap, false);
    ApplyFlags(removeBackground, smooth);
}

CBitmap32::CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    FromTBitmap(bitmap, keepAlpha);
    ApplyFlags(removeBackground, smooth);
}

CBitmap32::~CBitmap32() { MEM_FREE(m_pixels); }

void CBitmap32::FromTBitmap(TBitmap* bitmap, bool keepAlpha)
{
    if (!bitmap || !bitmap->HoldsRows()) return;
    const int format = bitmap->GetPixelFormat();
    // Format 7 is always accepted; format 6 only when alpha is not being kept, since its rows have
    // no alpha.
    if (format != 7 && (keepAlpha || format != 6)) return;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (!Allocate(w, h) || !m_pixels) return;
    uint8_t* rows = nullptr;
    int pitch = 0;
    // Lock gives the row base and the pitch in bytes; rows are addressed by pitch, so padding
    // after w pixels is skipped.
    bitmap->Lock(0, &rows, &pitch);
    // With no rows the allocated pixels are dropped, so a failed lock gives an invalid bitmap.
    if (!rows) {
        Clear();
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rows + int64_t(y) * pitch;
        uint32_t* out = m_pixels + size_t(y) * size_t(w);
        if (format == 7) {
            memcpy(out, in, size_t(w) * 4);
            if (!keepAlpha)
                for (int x = 0; x < w; ++x) out[x] |= 0xFF000000u;
        } else {
            // 24-bit rows hold blue, green, red for each pixel, so in[3x] lands in the low byte
            // and in[3x + 2] in bits 16 to 23.
            for (int x = 0; x < w; ++x)
                out[x] = 0xFF000000u | uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
        }
    }
    bitmap->Unlock(rows);
}

void CBitmap32::ApplyFlags(bool removeBackground, bool smooth)
{
    // Smoothing runs only together with background removal; it acts only around transparent
    // pixels.
    if (!removeBackground) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

// ---------------------------------------------------------------------------
// Members

void CBitmap32::Stretch(int width, int height)
{
    if (!m_valid || (width == m_width && height == m_height) || width < 1 || height < 1) return;
    if (!Image_SizeAccepted(width, height)) return;
    uint32_t* block = static_cast<uint32_t*>(MEM_ALLOC(size_t(width) * size_t(height) * 4, true));
    if (!block) return;
    // A valid bitmap with a zero side has no pixels, so the new block stays zero.
    if (m_pixels) {
        for (int y = 0; y < height; ++y) {
            // Each target pixel maps back by integer scaling in int64_t; shrinking 10 columns to 4
            // picks source columns 0, 2, 5 and 7.
            const int64_t sy = int64_t(y) * m_height / height;
            for (int x = 0; x < width; ++x) {
                const int64_t sx = int64_t(x) * m_width / width;
                block[size_t(y) * size_t(width) + size_t(x)] = m_pixels[sy * m_width + sx];
            }
        }
    }
    MEM_FREE(m_pixels);
    m_pixels = block;
    m_width = width;
    m_height = height;
    m_byteLength = width * height * 4;
}

void CBitmap32::SetAlphaFrom(const CBitmap32* other)
{
    if (!other || !m_valid || !m_pixels || !other->m_pixels) return;
    const int w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t o = other->m_pixels[size_t(y) * size_t(other->m_width) + size_t(x)];
            // For example, red 30, green 60, blue 90 give a mean of 60: an own alpha of 255 drops
            // to 60 and one of 40 stays 40.
            const uint32_t mean = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            const uint32_t alpha = std::min(p >> 24, mean);
            p = (p & 0xFFFFFF) | alpha << 24;
        }
    }
}

void CBitmap32::SetAlpha(uint8_t alpha)
{
    if (!m_pixels) return;
    // Only the alpha byte changes, so an alpha of 0 makes every pixel transparent while keeping
    // its colour.
    for (size_t i = 0; i < size_t(m_width) * size_t(m_height); ++i)
        m_pixels[i] = (m_pixels[i] & 0xFFFFFF) | uint32_t(alpha) << 24;
}

CBitmap32::Bounds CBitmap32::GetOpaqueBounds() const
{
    if (!m_valid || !m_pixels) return {0, 0, 0, 0};
    Bounds b = {m_width - 1, m_height - 1, 0, 0};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // Any non-zero alpha counts, not only full opacity.
            if ((m_pixels[size_t(y) * size_t(m_width) + size_t(x)] >> 24) == 0) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

TBitmap* CBitmap32::ToTBitmap24() const
{
    if (!m_valid) return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    // Format 6 is the 24-bit form that FromTBitmap reads; alpha is dropped and bytes are written
    // blue, green, red.
    bitmap->SetPixelFormat(6);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    uint8_t* rows = nullptr;
    int pitch = 0;
    bitmap->Lock(0, &rows, &pitch);
    // When the lock gives no rows, the TBitmap is still returned with its rows unwritten.
    for (int y = 0; rows && y < m_height; ++y) {
        uint8_t* out = rows + int64_t(y) * pitch;
        for (int x = 0; x < m_width; ++x) {
            const uint32_t p = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            out[3 * x] = uint8_t(p);
            out[3 * x + 1] = uint8_t(p >> 8);
            out[3 * x + 2] = uint8_t(p >> 16);
        }
    }
    bitmap->Unlock(rows);
    return bitmap;
}

TBitmap* CBitmap32::ToTBitmap32() const
{
    if (!m_valid) return nullptr;
    // The pixel words go over unchanged as format 7 rows, the layout FromTBitmap copies back with
    // memcpy.
    return TBitmap::CreateFromRows(7, m_width, m_height, reinterpret_cast<const uint8_t*>(m_pixels));
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid || !m_pixels) return;
    // The key is the RGB of the first pixel of the last row; every pixel with that RGB becomes
    // alpha 0, whatever its own alpha.
    const uint32_t key = m_pixels[size_t(m_height - 1) * size_t(m_width)] & 0xFFFFFF;
    for (size_t i = 0; i < size_t(m_width) * size_t(m_height); ++i)
        if ((m_pixels[i] & 0xFFFFFF) == key) m_pixels[i] = key;
    // BleedColour then gives those keyed pixels the colour of an opaque neighbour where one
    // exists.
    BleedColour();
}

void CBitmap32::BleedColour()
{
    if (!m_valid || !m_pixels) return;
    const int w = m_width, h = m_height;
    auto at = [&](int x, int y) -> uint32_t& { return m_pixels[size_t(y) * size_t(w) + size_t(x)]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t& p = at(x, y);
            // Pixels change in scan order and a bled pixel stays transparent, so it never becomes
            // a source; colour spreads at most one pixel per call.
            if (!Transparent(p)) continue;
            const uint32_t* source = nullptr;
            if (x > 0 && !Transparent(at(x - 1, y))) source = &at(x - 1, y);
            else if (x < w - 1 && !Transparent(at(x + 1, y))) source = &at(x + 1, y);
            else if (y > 0 && !Transparent(at(x, y - 1))) source = &at(x, y - 1);
            else if (y < h - 1 && !Transparent(at(x, y + 1))) source = &at(x, y + 1);
            // Only the RGB is copied; alpha stays 0.
            if (source) p = *source & 0xFFFFFF;
        }
    }
}

void CBitmap32::SmoothEdges()
{
    if (!m_valid || !m_pixels) return;
    const int w = m_width, h = m_height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!Transparent(m_pixels[size_t(y) * size_t(w) + size_t(x)])) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& n = m_pixels[size_t(ny) * size_t(w) + size_t(nx)];
                    // Subtracting 0x20000000 lowers only the alpha byte by 0x20, and the guard
                    // stops it wrapping; an opaque pixel touching three transparent ones drops
                    // from 0xFF to 0x9F.
                    if ((n >> 24) >= 0x20) n -= 0x20000000u;
                }
            }
        }
    }
}

void CBitmap32::Assign(const CBitmap32& other)
{
    // Without this check, Clear would free the pixels before they are copied.
    if (&other == this) return;
    Clear();
    if (!other.m_valid) return;
    if (Allocate(other.m_width, other.m_height) && m_pixels)
        memcpy(m_pixels, other.m_pixels, size_t(m_byteLength));
}

void CBitmap32::WriteToStream(CStream* stream) const
{
    if (!stream) return;
    stream->WriteInteger(540);
    // The flag matches the 540 read path: 0 ends the record.
    stream->WriteInteger(m_valid ? 1 : 0);
    if (!m_valid) return;
    stream->WriteInteger(m_width);
    stream->WriteInteger(m_height);
    CStream pixels(m_byteLength);
    if (m_byteLength > 0) pixels.WriteBuffer(m_pixels, m_byteLength);
    // ZCompressStream writes the compressed block, its length and bytes, that the stream
    // constructor reads with ZDecompressStream.
    ZCompressStream(stream, &pixels);
}

// The pixels are stored blue, green, red, alpha; the file gets them as red,
// green, blue, alpha so that the colours come out as they are.
bool CBitmap32::write_png_file(const char* path) const
{
    std::vector<uint8_t> bytes;
    if (!path || !*path || !m_valid) {
        gMainConsole->Output("[write_png_file] File %s could not be opened for writing\n", path ? path : "");
        return false;
    }
    // A failed encode returns false without a console line, unlike the other failures.
    if (!PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(m_pixels), m_width, m_height, true, bytes)) return false;
    if (!LoadSave_WriteFile(path, bytes.data(), int(bytes.size()))) {
        gMainConsole->Output("[write_png_file] File %s could not be opened for writing\n", path);
        return false;
    }
    return true;
}
