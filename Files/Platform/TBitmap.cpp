/*
 * Implements the runner's BMP-like image blocks. A TBitmap owns one heap block whose pixels start
 * 52 bytes in for blocks built here, or at the file's pixel offset minus 2 for blocks read from
 * BMP files. The width, height and format setters only recompute the row length. Lock allocates a
 * zeroed block to that size on first use, while Assign, AttachImage and ReadBMP first free the
 * current block and then replace it whole. ReadBMP checks the header against the bytes read,
 * removes row padding, flips bottom-up images and expands 8-bit palettes to 32 bits. BitmapLoader
 * keeps one 32-bit block and hands out copies through AttachImage; TFont only stores its fields.
 */
#include "Files/Platform/TBitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Code/RValue.h"
#include "Files/Support/CStream.h"
#include "Platform/MemoryManager.h"

namespace {

// memcpy reads from any alignment; the value comes out in host byte order.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint16_t ReadU16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void WriteU32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void WriteU16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

// Bits each pixel of a format takes in a BMP file (15-bit pixels are stored
// in 16 bits).
int StoredBits(int format)
{
    // Entry 0 is never chosen; any format outside 1..7 counts as 32 bits.
    static const int bits[8] = {32, 1, 4, 8, 16, 16, 24, 32};
    return format >= 1 && format <= 7 ? bits[format] : 32;
}

// Largest image block the runner makes or reads (a stream never holds more).
constexpr int64_t kMaxBlock = 0x7FFFFFFF;

}  // namespace

// ---------------------------------------------------------------------------
// TBitmap

TBitmap::~TBitmap() { FreeImage(); }

// Rows are not padded: e.g. width 5 at format 6 gives 15 bytes.
int TBitmap::RowLength(int format, int width)
{
    int64_t length;
    switch (format) {
    case 1: length = width / 8; break;
    case 2: length = width / 2; break;
    case 3: length = width; break;
    case 4:
    // The width is widened before multiplying, so a large width clamps instead of wrapping around.
    case 5: length = int64_t(width) * 2; break;
    case 6: length = int64_t(width) * 3; break;
    default: length = int64_t(width) * 4; break;
    }
    // A width no image can have gives a length no block can hold (Lock then
    // refuses it) rather than a wrapped one.
    return int(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX));
}

// 32 and every unlisted count map to format 7.
int TBitmap::FormatFromBits(int bits)
{
    switch (bits) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
    }
}

void TBitmap::SetWidth(int width)
{
    // The image is not resized here, so HoldsRows can become false once the size changes.
    m_width = width;
    m_rowLength = RowLength(m_pixelFormat, m_width);
}

void TBitmap::SetHeight(int height)
{
    m_height = height;
    m_rowLength = RowLength(m_pixelFormat, m_width);
}

void TBitmap::SetPixelFormat(int format)
{
    m_pixelFormat = format;
    m_rowLength = RowLength(m_pixelFormat, m_width);
}

TBitmap* TBitmap::CreateFromRows(int format, int width, int height, const uint8_t* rows)
{
    TBitmap* bitmap = Create();
    bitmap->SetPixelFormat(format);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* out = nullptr;
    int pitch = 0;
    // Lock allocates pitch x height + 52 zeroed bytes. If that fails, out stays null and the
    // bitmap is returned without pixels.
    bitmap->Lock(0, &out, &pitch);
    // Reads pitch x height bytes from rows, so rows must hold at least that many.
    if (out && rows && pitch > 0 && height > 0) memcpy(out, rows, size_t(pitch) * size_t(height));
    return bitmap;
}

bool TBitmap::HoldsRows() const
{
    // No image at all counts as holding the rows, since Lock would make a block to fit.
    if (m_width < 0 || m_height < 0 || m_rowLength < 0) return false;
    if (!m_image) return true;
    // Example: pixels at block + 52 and 10 rows of 400 bytes need a block of at least 4052 bytes.
    return (m_pixels - m_image) + int64_t(m_rowLength) * m_height <= m_imageLength;
}

void TBitmap::FreeImage()
{
    // All three image fields are reset together; null and 0 together mean empty.
    MEM_FREE(m_image);
    m_image = nullptr;
    m_pixels = nullptr;
    m_imageLength = 0;
}

uint8_t* TBitmap::Lock(int row, uint8_t** rowPointer, int* rowLength)
{
    // A block is made only when none exists; later size changes never reallocate it.
    if (!m_image) {
        // Negative sizes count as 0, so a 0 x 0 bitmap still gets a 52-byte block. Example: 100 x
        // 50 at format 7 gives 50 x 400 + 52 = 20052 bytes.
        int64_t rows = m_height > 0 ? m_height : 0;
        int64_t stride = m_rowLength > 0 ? m_rowLength : 0;
        int64_t length = rows * stride + kHeaderSize;
        if (length > kMaxBlock) return nullptr;
        m_image = static_cast<uint8_t*>(MEM_ALLOC(size_t(length), true));
        if (!m_image) return nullptr;
        // Only the pixel-offset word of the header is written; the width, height and bit-count
        // words stay zero.
        WriteU32(m_image + 8, kHeaderSize);
        m_imageLength = int(length);
        m_pixels = m_image + kHeaderSize;
    }
    // The row start is pixels + row x row length.
    if (rowPointer) *rowPointer = m_pixels + int64_t(row) * m_rowLength;
    if (rowLength) *rowLength = m_rowLength;
    return m_pixels;
}

void TBitmap::Assign(const IBitmap* other)
{
    FreeImage();
    if (!other) return;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    m_pixelFormat = other->GetPixelFormat();
    m_rowLength = RowLength(m_pixelFormat, m_width);
    const TBitmap* source = dynamic_cast<const TBitmap*>(other);
    // A source that is not a TBitmap, or has no block, passes on only its size and format.
    if (!source || !source->m_image || source->m_imageLength <= 0) return;
    m_image = static_cast<uint8_t*>(MEM_ALLOC(size_t(source->m_imageLength), false));
    if (!m_image) return;
    memcpy(m_image, source->m_image, size_t(source->m_imageLength));
    m_imageLength = source->m_imageLength;
    // The copy keeps its pixels where the source keeps them: runner-built
    // blocks (pixels at block + 52) and blocks read from files (pixels at
    // block + file offset - 2) both come through whole, and the size is the
    // source's own rather than the header's, which Lock leaves at 0.
    m_pixels = m_image + (source->m_pixels - source->m_image);
    m_rowLength = source->m_rowLength;
}

void TBitmap::AttachImage(uint8_t* block, int length)
{
    FreeImage();
    if (!block) return;
    if (length < kHeaderSize) {
        MEM_FREE(block);
        return;
    }
    // AttachImage takes ownership either way: a rejected block is freed, not handed back.
    uint32_t offset = ReadU32(block + 8);
    int32_t width = int32_t(ReadU32(block + 16));
    int32_t height = int32_t(ReadU32(block + 20));
    // Assumes 32-bit pixels: a 2 x 3 image at offset 52 needs 52 + 24 = 76 bytes.
    int64_t need = int64_t(offset) + int64_t(width) * height * 4;
    if (offset < 12 || width < 0 || height < 0 || width > 65535 || height > 65535 || need > length) {
        MEM_FREE(block);
        return;
    }
    m_image = block;
    m_imageLength = length;
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_pixelFormat = 7;
    m_rowLength = width * 4;
}

void TBitmap::LoadFromStream(CStream* stream)
{
    FreeImage();
    // An empty stream, or one already at its end, leaves the bitmap empty.
    if (!stream || stream->GetPosition() >= stream->GetSize()) return;
    uint8_t magic[2] = {0, 0};
    if (stream->ReadBuffer(magic, 2) != 2) return;
    // The magic "BM" reads as 0x4D42 in little-endian order; any other magic leaves the bitmap
    // empty.
    if (ReadU16(magic) == 0x4D42) ReadBMP(stream);
}

// The BMP image that the stream holds from its first byte.  Every field of
// the header is checked against the bytes there are: a damaged file leaves
// the bitmap empty.  Rows are read at the file's padded stride (each row is
// padded to a multiple of four bytes) and kept unpadded, top row first.
void TBitmap::ReadBMP(CStream* stream)
{
    // The block leaves out the two magic bytes, so block offsets are file offsets minus 2. Reading
    // from position 2 assumes the file starts at the stream's first byte.
    const int32_t size = stream->GetSize();
    const int32_t length = size - 2;
    if (length < kHeaderSize) return;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(size), true));
    if (!block) return;
    stream->SetPosition(2);
    if (stream->ReadBuffer(block, length) != length) {
        MEM_FREE(block);
        return;
    }

    const uint32_t offset = ReadU32(block + 8);
    const int32_t width = int32_t(ReadU32(block + 16));
    int32_t height = int32_t(ReadU32(block + 20));
    const int bits = ReadU16(block + 26);
    const bool topDown = height < 0;
    // A negative height marks a top-down file. INT32_MIN cannot be negated, so it stays negative
    // and fails the next test.
    if (topDown && height != INT32_MIN) height = -height;
    if (width <= 0 || width > 65535 || height <= 0 || height > 65535) {
        MEM_FREE(block);
        return;
    }
    const int format = FormatFromBits(bits);
    const int64_t rowLength = RowLength(format, width);
    // Each file row is padded to a multiple of 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 x
    // 4 = 16 bytes, while the unpadded row is 15.
    const int64_t stride = ((int64_t(width) * StoredBits(format) + 31) / 32) * 4;
    const int64_t start = int64_t(offset) - 2;
    // The last row needs only its unpadded length, not a full stride.
    bool ok = start >= 0 && start < length && stride * (height - 1) + rowLength <= length - start;
    if (!ok) {
        MEM_FREE(block);
        return;
    }

    uint8_t* pixels = block + start;
    // Rows move toward lower addresses (j x row length <= j x stride), so copying in ascending
    // order never overwrites a row not yet moved; row 0 is already in place.
    if (stride != rowLength) {
        for (int32_t j = 1; j < height; ++j)
            memmove(pixels + j * rowLength, pixels + j * stride, size_t(rowLength));
    }
    // Bottom-up files swap row j with row height-1-j; the middle row of an odd height stays put.
    if (!topDown && rowLength > 0) {
        uint8_t* spare = static_cast<uint8_t*>(MEM_ALLOC(size_t(rowLength), false));
        for (int32_t j = 0; j < height / 2; ++j) {
            uint8_t* a = pixels + j * rowLength;
            uint8_t* b = pixels + (height - 1 - j) * rowLength;
            memcpy(spare, a, size_t(rowLength));
            memcpy(a, b, size_t(rowLength));
            memcpy(b, spare, size_t(rowLength));
        }
        MEM_FREE(spare);
    }

    m_image = block;
    m_imageLength = length;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_pixelFormat = format;
    m_rowLength = int(rowLength);
    // 8-bit rows are now contiguous with row length = width, which ExpandPalette relies on.
    if (format == 3) ExpandPalette();
}

// An 8-bit image becomes 32 bits through the palette at block byte 52 (4
// bytes per entry: blue, green, red, reserved).  An index whose entry lies
// outside the block gives opaque black.
void TBitmap::ExpandPalette()
{
    // One index byte per pixel, read as a single run over all rows.
    const int64_t count = int64_t(m_width) * m_height;
    const int64_t length = count * 4 + kHeaderSize;
    if (length > kMaxBlock) {
        FreeImage();
        return;
    }
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(length), true));
    if (!block) {
        FreeImage();
        return;
    }
    // The header is copied, then its bit count and pixel offset are rewritten so that the new
    // block uses the runner-built layout.
    memcpy(block, m_image, kHeaderSize);
    WriteU16(block + 26, 32);
    WriteU32(block + 8, kHeaderSize);
    uint8_t* out = block + kHeaderSize;
    for (int64_t i = 0; i < count; ++i) {
        // Example: index 255 gives entry 52 + 1020 = 1072. The entry is read only if its 4 bytes
        // lie inside the old block; otherwise the zeroed colour stays.
        const int64_t entry = kHeaderSize + 4 * int64_t(m_pixels[i]);
        if (entry + 4 <= m_imageLength) {
            out[4 * i] = m_image[entry];
            out[4 * i + 1] = m_image[entry + 1];
            out[4 * i + 2] = m_image[entry + 2];
        }
        // Alpha is 255 for every pixel, whether or not its palette entry was found.
        out[4 * i + 3] = 255;
    }
    // The old block, which held both palette and indices, is freed only after every pixel has been
    // converted.
    MEM_FREE(m_image);
    m_image = block;
    m_imageLength = int(length);
    m_pixels = block + kHeaderSize;
    m_pixelFormat = 7;
    m_rowLength = m_width * 4;
}

// ---------------------------------------------------------------------------
// BitmapLoader

BitmapLoader::~BitmapLoader() { MEM_FREE(m_image); }

BitmapLoader* BitmapLoader::CreateFromPixels(const uint8_t* pixels, int width, int height)
{
    // A 0 x 0 size is allowed and gives a 52-byte block with no pixels.
    if (width < 0 || height < 0) return nullptr;
    const int64_t bytes = int64_t(width) * height * 4;
    if (bytes + TBitmap::kHeaderSize > kMaxBlock || (bytes > 0 && !pixels)) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(bytes + TBitmap::kHeaderSize), true));
    if (!block) return nullptr;
    // Writes the offset 52, info size 40, width, height, 1 plane, 32 bits and no compression; the
    // file-size word at 0 stays zero.
    WriteU32(block + 8, TBitmap::kHeaderSize);
    WriteU32(block + 12, 40);
    WriteU32(block + 16, uint32_t(width));
    WriteU32(block + 20, uint32_t(height));
    WriteU16(block + 24, 1);
    WriteU16(block + 26, 32);
    WriteU32(block + 28, 0);
    if (bytes > 0) memcpy(block + TBitmap::kHeaderSize, pixels, size_t(bytes));
    // The constructor is private, so this factory is the only way to build a loader.
    BitmapLoader* loader = new BitmapLoader();
    loader->m_image = block;
    loader->m_imageLength = int(bytes + TBitmap::kHeaderSize);
    loader->m_frameCount = 1;
    return loader;
}

TBitmap* BitmapLoader::GetFrame(int index) const
{
    if (index < 0 || index >= m_frameCount || !m_image) return nullptr;
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(size_t(m_imageLength), false));
    if (!copy) return nullptr;
    // Each call gives a separate copy, so frames taken out never share memory with the loader or
    // with each other.
    memcpy(copy, m_image, size_t(m_imageLength));
    TBitmap* bitmap = TBitmap::Create();
    // AttachImage checks the copy again: a width or height above 65535 leaves the returned bitmap
    // empty.
    bitmap->AttachImage(copy, m_imageLength);
    return bitmap;
}

// ---------------------------------------------------------------------------
// TFont

TFont::~TFont() { MEM_FREE(m_name); }

void TFont::SetFirstProperty(int value)
{
    m_first = value;
    Changed();
}

void TFont::SetName(const char* name)
{
    MEM_FREE(m_name);
    // The font keeps its own copy of the name; a null name is stored as null, and GetName then
    // returns "".
    m_name = name ? String_Duplicate(name) : nullptr;
    Changed();
}

void TFont::SetSize(int size)
{
    m_size = size;
    Changed();
}

void TFont::SetStyle(int style)
{
    m_style = style;
    Changed();
}

void TFont::Assign(const IQKFont* other)
{
    // Assigning a font to itself is skipped, because SetName would free the name before copying
    // it.
    if (!other || other == this) return;
    SetName(other->GetName());
    // The other fields are set directly, with Changed running once at the end in addition to the
    // call inside SetName.
    m_size = other->GetSize();
    m_style = other->GetStyle();
    m_first = other->GetFirstProperty();
    m_last = other->GetLastProperty();
    Changed();
}
