// The whole-buffer operations of IBuffer: save and load, base64, digests,
// resize, copy, fill and the surface exchange, with the two copy routines
// that carry the placement rules of load, decode and copy.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Files/Base/Base64.h"
#include "Files/Base/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/IBuffer_Internal.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

using namespace BufferDetail;

// The surface exchange reads the surface's texture through its framebuffer.
bool BufferDetail::SurfaceExists(int32_t surface) { return GR_Surface_Exists(surface); }
bool BufferDetail::SurfaceSize(int32_t surface, int32_t* width, int32_t* height)
{
    *width = GR_Surface_GetWidth(surface);
    *height = GR_Surface_GetHeight(surface);
    return *width >= 0 && *height >= 0;
}
uint8_t* BufferDetail::SurfaceReadPixels(int32_t surface, int32_t width, int32_t height)
{
    GLTexture* texture = GR_Texture_GetGLTexture(GR_Surface_GetTexture(surface));
    return texture ? GR_Surface_ReadPixels(texture, 0, 0, width, height) : nullptr;
}

// ---------------------------------------------------------------------------
// Copy routines.

int IBuffer::CopyRegion(IBuffer* destBuffer, uint8_t* destMemory, int32_t destMemorySize, const uint8_t* source,
                        int32_t sourceSize, int32_t sourceOffset, int32_t size, int32_t destOffset, bool grow,
                        bool destWraps, bool sourceWraps)
{
    if ((!destBuffer && !destMemory) || !source || sourceSize <= 0) return -1;
    const int64_t ss = sourceSize;
    int64_t n = size < 0 ? ss : size;

    // Source side.
    int64_t so = sourceOffset;
    bool sourceSplits = false;
    if (sourceWraps) {
        so = PositiveMod(so, ss);
        sourceSplits = so + n > ss;  // the size is not cut: it may go round more than once
    } else {
        if (so < 0) so = 0;
        if (so > ss - 1) so = ss - 1;
        if (n > ss - so) n = ss - so;
    }

    // Destination side.
    int64_t dOff = destOffset > 0 ? destOffset : 0;
    int64_t ds = destBuffer ? destBuffer->m_Size : destMemorySize;
    bool grown = false;
    if (grow && destBuffer) {
        grown = true;
        if (dOff + n > ds) {
            // Growth past the largest buffer (or a block the memory manager
            // refuses) is refused; the copy then follows the rules of a
            // destination that cannot grow.
            if (dOff + n > BUFFER_MAX_SIZE) {
                grown = false;
            } else {
                // A source inside the destination's own block moves with it.
                const uint8_t* old = destBuffer->m_pData;
                bool inside = old && source >= old && source < old + destBuffer->m_Size;
                size_t at = inside ? size_t(source - old) : 0;
                if (destBuffer->Resize(int32_t(dOff + n)) != dOff + n) {
                    grown = false;
                } else {
                    ds = dOff + n;
                    if (inside) source = destBuffer->m_pData + at;
                }
            }
        }
    }
    bool destSplits = false;
    if (!grown) {
        if (ds <= 0) return -1;
        if (destWraps) {
            dOff %= ds;
            destSplits = dOff + n > ds;
        } else {
            if (dOff >= ds) return -1;
            if (n > ds - dOff) n = ds - dOff;
        }
    }
    uint8_t* dd = destBuffer ? destBuffer->m_pData : destMemory;

    if (!sourceSplits && !destSplits) {
        if (n > 0) memmove(dd + dOff, source + so, size_t(n));
        if (destBuffer) destBuffer->UpdateUsed(dOff + n);
        return int32_t(dOff + n);
    }

    if (destSplits && n > ds) {
        // Only the last turn round the destination survives: skip what it
        // would overwrite (the result and the used size come out the same).
        int64_t skip = n - ds;
        so = sourceWraps ? (so + skip) % ss : so + skip;
        dOff = (dOff + skip) % ds;
        n = ds;
    }
    while (n > 0) {
        int64_t piece = n;
        if (ds - dOff < piece) piece = ds - dOff;
        if (ss - so < piece) piece = ss - so;
        memmove(dd + dOff, source + so, size_t(piece));
        if (destBuffer) destBuffer->UpdateUsed(dOff + piece);
        n -= piece;
        dOff = (dOff + piece) % ds;
        so = (so + piece) % ss;
    }
    return int32_t(dOff);
}

int IBuffer::CopyMemoryToBuffer(IBuffer* dest, const void* source, int32_t sourceSize, int32_t sourceOffset,
                                int32_t size, int32_t destOffset, bool grow, bool destWraps, bool sourceWraps)
{
    if (!dest) return -1;
    return CopyRegion(dest, nullptr, 0, static_cast<const uint8_t*>(source), sourceSize, sourceOffset, size,
                      destOffset, grow, destWraps, sourceWraps);
}

int IBuffer::CopyMemoryToMemory(void* dest, int32_t destSize, const void* source, int32_t sourceSize,
                                int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWraps,
                                bool sourceWraps)
{
    if (!dest || destSize <= 0) return -1;
    return CopyRegion(nullptr, static_cast<uint8_t*>(dest), destSize, static_cast<const uint8_t*>(source),
                      sourceSize, sourceOffset, size, destOffset, false, destWraps, sourceWraps);
}

// ---------------------------------------------------------------------------
// Regions.

bool IBuffer::StraightRegion(int32_t offset, int32_t size, int64_t* start, int64_t* length) const
{
    // Clamped into the block and cut at its end; no wrapping.
    int64_t off = offset;
    if (off > int64_t(m_Size) - 1) off = int64_t(m_Size) - 1;
    if (off < 0) off = 0;
    int64_t n = size < 0 ? m_Size : size;
    if (n > m_Size - off) n = m_Size - off;
    if (n < 0) n = 0;
    *start = off;
    *length = n;
    return m_pData != nullptr || n == 0;
}

template <class Feed>
bool IBuffer::ForDigestRegion(int32_t offset, int32_t size, Feed feed) const
{
    if (m_Size <= 0 || !m_pData) return false;
    int64_t n = size < 0 ? m_Size : size;
    if (m_Kind == eBuffer_Wrap) {
        // Round the end as often as the size needs, in at most two pieces per
        // turn.
        int64_t off = PositiveMod(offset, m_Size);
        while (n > 0) {
            int64_t piece = m_Size - off;
            if (piece > n) piece = n;
            feed(m_pData + off, size_t(piece));
            n -= piece;
            off = 0;
        }
        return true;
    }
    int64_t start, length;
    StraightRegion(offset, size, &start, &length);
    if (length > 0) feed(m_pData + start, size_t(length));
    return true;
}

// ---------------------------------------------------------------------------
// Files.

bool IBuffer::Save(const char* name, int32_t offset, int32_t size)
{
    if (!name) return false;
    int64_t start, length;
    StraightRegion(offset, size, &start, &length);
    // A wrap buffer saves the straight slice too.
    return LoadSave_WriteSaveFile(name, length > 0 ? m_pData + start : nullptr, int32_t(length));
}

namespace {

// Reads n bytes at the file's position into `into`; fewer only when the file
// ends sooner (it changed since its size was taken).
int64_t ReadBytes(FILE* f, uint8_t* into, int64_t n)
{
    int64_t got = 0;
    while (got < n) {
        size_t r = fread(into + got, 1, size_t(n - got), f);
        if (r == 0) break;
        got += int64_t(r);
    }
    if (got < n) gMainConsole->Output("read underflow detected\n");
    return got;
}

}  // namespace

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destOffset)
{
    if (!name) return false;
    if (strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0) return false;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SaveFileExists(name))
        LoadSave_MapToSaveArea(path, sizeof path, name);
    else
        LoadSave_BundleReadPath(name, path, sizeof path);
    FILE* f = path[0] ? fopen(path, "rb") : nullptr;
    if (!f) {
        int err = errno;
        fprintf(stderr, "_ReadFile : %s : %s\n", path, strerror(err));
        gMainConsole->Output("filename is %s\n", path);
        return false;
    }
    long fileSize = -1;
    if (fseek(f, 0, SEEK_END) == 0) fileSize = ftell(f);
    // The runner keeps file lengths in 32 bits.
    if (fileSize < 0 || fileSize >= 0x7FFFFFFF) {
        gMainConsole->Output("_ReadFile : %s cannot be read whole (size %ld)\n", path, fileSize);
        fclose(f);
        return false;
    }
    // Only the part of the file that the copy takes is read, and it is read
    // straight into the buffer's block where it can be: loading a file costs
    // about its own size, not a whole copy of it besides the buffer.  The
    // placement is that of CopyMemoryToBuffer with the file as the source.
    const int64_t ss = fileSize;
    if (ss == 0) {
        fclose(f);
        return true;  // an empty file copies nothing and still loads
    }
    int64_t so = sourceOffset;
    if (so < 0) so = 0;
    if (so > ss - 1) so = ss - 1;
    int64_t n = size < 0 ? ss : size;
    if (n > ss - so) n = ss - so;
    if (n > 0 && fseek(f, long(so), SEEK_SET) != 0) {
        const int err = errno;
        fprintf(stderr, "_ReadFile : %s : %s\n", path, strerror(err));
        fclose(f);
        return false;
    }
    if (n <= 0) {
        // Nothing to take: the copy rules still place the empty region.
        static const uint8_t kNone = 0;
        CopyMemoryToBuffer(this, &kNone, 1, 0, 0, destOffset, CanGrow(), m_Kind == eBuffer_Wrap, false);
        fclose(f);
        return true;
    }
    if (m_Kind == eBuffer_Wrap) {
        // A wrap buffer takes the region round its end: through one block of
        // the region's bytes.
        uint8_t* bytes = static_cast<uint8_t*>(MEM_ALLOC(size_t(n), false));
        if (!bytes) {
            fclose(f);
            return false;
        }
        int64_t got = ReadBytes(f, bytes, n);
        fclose(f);
        if (got > 0)
            CopyMemoryToBuffer(this, bytes, int32_t(got), 0, int32_t(got), destOffset, CanGrow(), true, false);
        MEM_FREE(bytes);
        return true;
    }
    int64_t dOff = destOffset > 0 ? destOffset : 0;
    int64_t ds = m_Size;
    bool grown = false;
    if (CanGrow()) {
        grown = true;
        if (dOff + n > ds) {
            if (dOff + n > BUFFER_MAX_SIZE || Resize(int32_t(dOff + n)) != dOff + n)
                grown = false;
            else
                ds = dOff + n;
        }
    }
    if (!grown) {
        if (ds <= 0 || dOff >= ds) {
            fclose(f);
            return true;
        }
        if (n > ds - dOff) n = ds - dOff;
    }
    int64_t got = ReadBytes(f, m_pData + dOff, n);
    fclose(f);
    UpdateUsed(dOff + got);
    return true;
}

// ---------------------------------------------------------------------------
// Base64 and digests.

void IBuffer::Base64Encode(RValue* result, int32_t offset, int32_t size)
{
    if (!result) return;
    int64_t start, length;
    if (!StraightRegion(offset, size, &start, &length)) return;
    // The text must stay a string the runner can hold (an int32 length).
    int64_t textSize = 4 * ((length + 2) / 3) + 1;
    if (textSize > INT32_MAX) return;
    char* text = static_cast<char*>(MEM_ALLOC(size_t(textSize), false));
    if (!text) return;
    ::Base64Encode(length > 0 ? m_pData + start : nullptr, int(length), text);
    RValue_SetString(result, text);
    MEM_FREE(text);
}

bool IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t size)
{
    if (!text) return false;
    // The decoded bytes, then zero bytes up to floor(3L / 4) + 4, all go to
    // the buffer (so four characters put 3 bytes and 4 zeros there).
    int64_t blockSize = int64_t(strlen(text)) * 3 / 4 + 4;
    if (blockSize > BUFFER_MAX_SIZE) return false;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(blockSize), true));
    if (!block) return false;
    ::Base64Decode(text, int(blockSize), block, false);
    CopyMemoryToBuffer(this, block, int32_t(blockSize), 0, size, destOffset, CanGrow(), m_Kind == eBuffer_Wrap,
                       false);
    MEM_FREE(block);
    return true;
}

void IBuffer::MD5(RValue* result, int32_t offset, int32_t size)
{
    if (!result) return;
    MD5Context context;
    MD5_Init(&context);
    if (!ForDigestRegion(offset, size, [&](const uint8_t* p, size_t n) { MD5_Update(&context, p, n); })) return;
    MD5_Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    RValue_SetString(result, text);
}

void IBuffer::SHA1(RValue* result, int32_t offset, int32_t size)
{
    if (!result) return;
    SHA1Context context;
    SHA1_Reset(&context);
    if (!ForDigestRegion(offset, size, [&](const uint8_t* p, size_t n) { SHA1_Input(&context, p, n); })) return;
    if (!SHA1_Result(&context)) return;
    char text[41];
    SHA1_DigestText(&context, text);
    RValue_SetString(result, text);
}

// ---------------------------------------------------------------------------
// Resize, copy, fill.

int IBuffer::Resize(int32_t newSize)
{
    // A negative size (buffer_resize passes its argument on unchecked) or one
    // whose block would pass the int32 range is refused: the buffer keeps its
    // bytes and size.
    if (newSize < 0 || newSize > BUFFER_MAX_SIZE) return m_Size;
    int32_t block = newSize + m_Alignment;
    void* raw = MEM_ALLOC(size_t(block), true);
    if (!raw) return m_Size;
    uint8_t* data = AlignedData(raw, m_Alignment);
    int32_t keep = m_Size < newSize ? m_Size : newSize;
    if (keep > 0 && m_pData) memcpy(data, m_pData, size_t(keep));
    if (m_OwnsMemory && m_pRawBlock) {
        // A sound still plays the old bytes: they stay until it is freed.
        if (m_InUseCount > 0) {
            void** kept = static_cast<void**>(MEM_REALLOC(m_pRetiredBlocks, sizeof(void*) * size_t(m_RetiredCount + 1)));
            if (!kept) {
                MEM_FREE(raw);
                return m_Size;
            }
            m_pRetiredBlocks = kept;
            m_pRetiredBlocks[m_RetiredCount++] = m_pRawBlock;
        } else {
            MEM_FREE(m_pRawBlock);
        }
    }
    m_pRawBlock = raw;
    m_BlockSize = block;
    m_pData = data;
    m_Size = newSize;
    m_OwnsMemory = true;
    if (m_Position >= newSize) {
        m_Position = 0;
        m_WrapPhase = 0;
    }
    if (m_Position > m_UsedSize) m_UsedSize = m_Position;
    if (m_UsedSize > newSize) m_UsedSize = newSize;
    return newSize;
}

void IBuffer::Copy(int32_t offset, int32_t size, IBuffer* dest, int32_t destOffset)
{
    if (!dest) return;
    CopyMemoryToBuffer(dest, m_pData, m_Size, offset, size, destOffset, dest->CanGrow(),
                       dest->m_Kind == eBuffer_Wrap, m_Kind == eBuffer_Wrap);
}

void IBuffer::ZeroBytes(int64_t offset, int64_t n)
{
    if (n <= 0) return;
    if (m_Kind != eBuffer_Wrap) {
        memset(m_pData + offset, 0, size_t(n));
        UpdateUsed(offset + n);
        return;
    }
    if (n >= m_Size) {
        memset(m_pData, 0, size_t(m_Size));
        UpdateUsed(m_Size);
        return;
    }
    int64_t p = offset % m_Size;
    int64_t first = m_Size - p < n ? m_Size - p : n;
    memset(m_pData + p, 0, size_t(first));
    if (n > first) {
        memset(m_pData, 0, size_t(n - first));
        UpdateUsed(m_Size);
    } else {
        UpdateUsed(p + first);
    }
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t stride, bool zeroGaps)
{
    if (m_Size <= 0 || !m_pData || type < 1 || type > 13 || !value) return;
    EncodedValue v;
    if (!EncodeValue(type, value, v)) return;  // f16, or a value without text
    // An empty text fills nothing: a value of no bytes never moves the fill
    // on, so an empty fill text must not loop.
    if ((type == eBuffer_String || type == eBuffer_Text) && v.n <= (type == eBuffer_String ? 1 : 0)) return;
    int64_t n = v.n;

    int64_t total = size < 0 ? m_Size : size;
    int64_t start;
    if (m_Kind == eBuffer_Wrap) {
        start = PositiveMod(offset, m_Size);  // the fill runs round the end
    } else {
        if (offset < 0 || offset >= m_Size) return;
        start = offset;
        if (total > m_Size - start) total = m_Size - start;
    }
    const int64_t end = start + total;
    const int64_t a = m_Alignment;
    if (stride > 0) {
        if (n > stride) n = stride;
    } else {
        start = ((start + a - 1) / a) * a;
    }

    if (n == 1 && m_Kind != eBuffer_Wrap && (stride == 1 || (stride <= 0 && a == 1))) {
        // Every byte of the region: one block write.
        if (start < end) {
            memset(m_pData + start, v.bytes[0], size_t(end - start));
            UpdateUsed(end);
        }
        return;
    }

    if (m_Kind == eBuffer_Wrap) {
        // A wrap fill may be asked to run round the block many times.  Its
        // writes repeat exactly (same places, same bytes) every
        // lcm(size, step) bytes, and a repeated run of writes changes nothing
        // the first run did not: all but the last whole repetition are
        // skipped, so the work stays within a few turns of the block.
        int64_t step = stride > 0 ? stride : ((n + a - 1) / a) * a;
        int64_t g = m_Size, h = step;
        while (h) {
            int64_t t = g % h;
            g = h;
            h = t;
        }
        int64_t period = m_Size / g * step;
        int64_t repeats = (end - start) / period;
        if (repeats >= 2) start += (repeats - 1) * period;
    }

    // Every turn of the loop moves on by at least one byte, and no value or
    // gap runs past the end of the fill, so the fill always ends.  The bytes
    // after the last whole value that do not make a gap are left as they
    // were.
    while (start + n <= end) {
        PokeBytes(start, v.bytes, n);
        int64_t valueEnd = start + n;
        int64_t next = stride > 0 ? start + stride : ((valueEnd + a - 1) / a) * a;
        if (next > end) next = end;
        if (zeroGaps) ZeroBytes(valueEnd, next - valueEnd);
        start = next;
    }
}

// ---------------------------------------------------------------------------
// Surfaces.

void IBuffer::CopyPixelRows(const uint8_t* pixels, int32_t width, int32_t height, int32_t offset, int32_t rowGap)
{
    if (!pixels || width <= 0 || height <= 0 || !m_pData) return;
    const int64_t row = 4 * int64_t(width);
    const int64_t step = row + rowGap;
    // Every row must lie inside the buffer; checking the first and the last
    // row start covers them all (a negative gap could otherwise lead rows
    // before the offset or before the buffer).
    int64_t first = offset;
    int64_t last = offset + (int64_t(height) - 1) * step;
    if (first < 0 || last < 0) return;
    if (first + row > m_Size || last + row > m_Size) return;
    for (int64_t r = 0; r < height; ++r) memcpy(m_pData + offset + r * step, pixels + r * row, size_t(row));
}

void IBuffer::GetSurface(int32_t surface, int32_t /*mode*/, int32_t offset, int32_t rowGap)
{
    int32_t w, h;
    if (!SurfaceExists(surface) || !SurfaceSize(surface, &w, &h) || w <= 0 || h <= 0) return;
    int64_t need = int64_t(offset) + int64_t(h) * (4 * int64_t(w) + rowGap) - rowGap;
    if (need > m_Size) return;
    uint8_t* pixels = SurfaceReadPixels(surface, w, h);
    if (!pixels) return;
    CopyPixelRows(pixels, w, h, offset, rowGap);
    MEM_FREE(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset, int32_t /*rowGap*/)
{
    int32_t w, h;
    if (!SurfaceExists(surface) || !SurfaceSize(surface, &w, &h) || w <= 0 || h <= 0) return;
    if (offset < 0 || int64_t(offset) + 4 * int64_t(w) * h > m_Size) return;
    // The renderer's pixel write does nothing on this platform: the surface
    // keeps its pixels.
}
