#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

int GR_TextureGlobalScale = 1;

namespace {

// Where libpng reads from: the encoded bytes and how far it has read.
// While the image's rows are read, `rows` is the image's height (else 0):
// once every row is decoded, what libpng still asks for is the end of the
// compressed data, and it is given at most `tail` more bytes (see below);
// a read past that ends the decode, whole, with `ended` set.
struct PNGSource {
    const uint8_t* data;
    size_t length;
    size_t offset;
    png_uint_32 rows;
    bool interlaced;
    size_t tail;
    bool ended;
};

// What a PNG's compressed data may still hold once its last row has come:
// the deflate stream's end and check value, the chunk's CRC, perhaps a
// chunk header before them.  libpng would inflate and throw away whatever
// else the IDAT chunks hold (no byte of it gives more than 1032), so no
// more than these bytes of it are read.
constexpr size_t kPNGTailBytes = 1024;

// True once libpng has decoded the last row: it counts an interlaced
// image's passes up to 7, a plain image's rows up to its height.
bool AllRowsRead(png_structp png, const PNGSource& source)
{
    if (source.interlaced) return png_get_current_pass_number(png) >= 7;
    return png_get_current_row_number(png) >= source.rows;
}

// Everything one decode owns: the libpng structures, the single pixel block and the row pointers
// into it. ReleaseState frees whichever parts exist, so it also cleans up a decode that failed
// halfway.
struct PNGState {
    PNGSource source;
    int width, height;          // of the pixels answered (after halving)
    int fullWidth, fullHeight;  // as decoded
    png_structp png;
    png_infop info;
    png_infop endInfo;
    uint8_t* pixels;
    png_bytep* rows;
};

// Non-null from a successful DecodePNG until DecodePNG_Free; while set, DecodePNG ignores its data
// and answers these pixels.
PNGState* g_png = nullptr;

// The size of the image the last decode made its pixels for (0 x 0 when it
// made none).
int g_madeWidth = 0, g_madeHeight = 0;

// Copies the bytes libpng asks for; asking past the end of the data is a PNG
// error (it ends the decode through libpng's jump point).
void ReadFromSource(png_structp png, png_bytep out, png_size_t count)
{
    PNGSource* source = static_cast<PNGSource*>(png_get_io_ptr(png));
    if (source->rows && AllRowsRead(png, *source)) {
        if (count > source->tail) {
            source->ended = true;
            png_longjmp(png, 1);
        }
        source->tail -= count;
    }
    if (count > source->length - source->offset) png_error(png, "read past the end of the image");
    memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

// libpng's own messages go nowhere: every failure is reported by the caller.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped and decoding carries on; the error handler must not return into libpng, so
// it jumps to the caller's setjmp instead.
void QuietWarning(png_structp, png_const_charp) {}

bool HasSignature(const uint8_t* data, size_t length)
{
    return data && length >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// The read and info structures reading from `source` past its signature.
bool OpenRead(PNGSource* source, png_structp* png, png_infop* info)
{
    *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    if (!*png) return false;
    *info = png_create_info_struct(*png);
    if (!*info) {
        png_destroy_read_struct(png, nullptr, nullptr);
        return false;
    }
    // A larger side makes png_read_info raise a libpng error, which reaches the caller's jump
    // point before any pixel memory is allocated.
    png_set_user_limits(*png, kImageMaxSide, kImageMaxSide);
    source->offset = 8;
    png_set_read_fn(*png, source, ReadFromSource);
    png_set_sig_bytes(*png, 8);
    return true;
}

void ReleaseState(PNGState* state)
{
    // info and endInfo may still be null after a failed OpenRead or endInfo creation, so only the
    // ones that exist are passed.
    if (state->png) png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr,
                                            state->endInfo ? &state->endInfo : nullptr);
    MEM_FREE(state->pixels);
    MEM_FREE(state->rows);
    MEM_FREE(state);
}

// The transforms that turn every PNG into 8-bit RGBA: palettes expanded,
// grey made RGB, transparency chunks made alpha, opaque images given alpha
// 255, 16-bit samples reduced to 8 bits, interlacing undone.
void RequestRGBA(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // These requests take effect at png_read_update_info. For example a 2-bit grey image is
    // expanded to 8 bits, given a 255 filler and made RGB, ending as R, G, B, A with A 255; a
    // palette image with a tRNS chunk becomes RGB with alpha taken from that chunk.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    } else if (!(colourType & PNG_COLOR_MASK_ALPHA)) {
        // After the expansions every sample has 8 bits, so opaque is 255
        // whatever the file's bit depth.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
}

// The bytes of compressed image data (the IDAT chunks) that the PNG holds,
// as far as its chunks reach: a chunk cut by the end of the data counts
// what is there, and the walk stops at IEND.
int64_t ImageDataBytes(const uint8_t* data, size_t length)
{
    int64_t total = 0;
    if (length < 8) return 0;  // no signature, no chunks
    for (size_t at = 8; length - at >= 8;) {
        const size_t size = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        const uint8_t* type = data + at + 4;
        if (memcmp(type, "IEND", 4) == 0) break;
        const size_t left = length - at - 8;
        if (memcmp(type, "IDAT", 4) == 0) total += int64_t(std::min(size, left));
        if (left < size + 4) break;
        at += 12 + size;
    }
    return total;
}

// zlib's densest stream codes 258 bytes in two bits (a match of the longest
// length at distance 1, both codes one bit long): no byte of it gives more
// than 1032 bytes.
constexpr int64_t kDeflateMostPerByte = 1032;

// Decodes the whole image into the state; false after the console line.
bool ReadPNG(PNGState* state)
{
    if (!HasSignature(state->source.data, state->source.length)) {
        gMainConsole->Output("Not a PNG\n");
        gMainConsole->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    if (!OpenRead(&state->source, &state->png, &state->info)) {
        gMainConsole->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    state->endInfo = png_create_info_struct(state->png);
    if (!state->endInfo) {
        gMainConsole->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    if (setjmp(png_jmpbuf(state->png))) {
        // Every row was read, and the data went on past what an image's
        // end needs: the image is whole.
        if (state->source.ended) return true;
        gMainConsole->Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    png_read_info(state->png, state->info);
    // The image's samples (filter bytes aside) come out of the compressed
    // data: an image that its data cannot hold is refused before its pixels
    // are made.
    const int64_t sampleBits = int64_t(png_get_image_width(state->png, state->info)) *
                               png_get_image_height(state->png, state->info) * png_get_channels(state->png, state->info) *
                               png_get_bit_depth(state->png, state->info);
    const int64_t held = ImageDataBytes(state->source.data, state->source.length);
    if (held * kDeflateMostPerByte * 8 < sampleBits) {
        gMainConsole->Output("ReadPNG :: an image of %u x %u needs %lld bytes of image data or more, the file has %lld\n",
                             png_get_image_width(state->png, state->info), png_get_image_height(state->png, state->info),
                             static_cast<long long>((sampleBits + 8 * kDeflateMostPerByte - 1) / (8 * kDeflateMostPerByte)),
                             static_cast<long long>(held));
        png_error(state->png, "too little image data");
    }
    RequestRGBA(state->png, state->info);
    png_read_update_info(state->png, state->info);
    const png_uint_32 width = png_get_image_width(state->png, state->info);
    const png_uint_32 height = png_get_image_height(state->png, state->info);
    const size_t rowBytes = png_get_rowbytes(state->png, state->info);
    if (!Image_SizeAccepted(width, height) || rowBytes != size_t(width) * 4)
        png_error(state->png, "unsupported image size");
    state->fullWidth = state->width = int(width);
    state->fullHeight = state->height = int(height);
    if (!state->pixels) state->pixels = static_cast<uint8_t*>(MEM_ALLOC(rowBytes * height, true));
    state->rows = static_cast<png_bytep*>(MEM_ALLOC(sizeof(png_bytep) * height, true));
    if (!state->pixels || !state->rows) png_error(state->png, "out of memory");
    g_madeWidth = int(width);
    g_madeHeight = int(height);
    for (png_uint_32 i = 0; i < height; ++i) state->rows[i] = state->pixels + size_t(i) * rowBytes;
    // Reading stops at the image's end (the last row and what closes its
    // data), whatever the IDAT chunks hold past it.
    state->source.rows = height;
    state->source.interlaced = png_get_interlace_type(state->png, state->info) != PNG_INTERLACE_NONE;
    state->source.tail = kPNGTailBytes;
    png_read_image(state->png, state->rows);
    return true;
}

}  // namespace

uint8_t* DecodePNG(const uint8_t* data, size_t length, int* width, int* height, bool allowed)
{
    int scale = allowed ? GR_TextureGlobalScale : 1;
    if (!g_png) {
        g_madeWidth = g_madeHeight = 0;
        PNGState* state = static_cast<PNGState*>(MEM_ALLOC(sizeof(PNGState), true));
        state->source = {data, length, 0, 0, false, 0, false};
        if (!ReadPNG(state)) {
            ReleaseState(state);
            if (width) *width = -1;
            if (height) *height = -1;
            return nullptr;
        }
        g_png = state;
        while (scale > 1) {
            if (g_png->width < 2 || g_png->height < 2) break;
            HalfTextureRGBA(g_png->width / 2, g_png->height / 2, g_png->pixels, g_png->width, g_png->height,
                            g_png->pixels);
            g_png->width /= 2;
            g_png->height /= 2;
            scale /= 2;
        }
    }
    if (width) *width = g_png->width;
    if (height) *height = g_png->height;
    return g_png->pixels;
}

void DecodePNG_Free()
{
    if (!g_png) return;
    ReleaseState(g_png);
    g_png = nullptr;
}

void DecodePNG_FullSize(int* width, int* height)
{
    if (width) *width = g_png ? g_png->fullWidth : 0;
    if (height) *height = g_png ? g_png->fullHeight : 0;
}

void DecodePNG_MadeSize(int* width, int* height)
{
    if (width) *width = g_madeWidth;
    if (height) *height = g_madeHeight;
}

void HalfTextureRGBA(int dstWidth, int dstHeight, uint8_t* dst, int srcWidth, int srcHeight, const uint8_t* src)
{
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || !dst || !src) return;
    // Source pixels per destination pixel in 16.16 fixed point. Halving a 5-wide source to 2:
    // xstep is (5 << 16) / 2 = 163840, i.e. 2.5, so column 0 averages source columns 0 and 1 and
    // column 1 (163840 >> 16 = 2) averages columns 2 and 3.
    const int64_t ystep = (int64_t(srcHeight) << 16) / dstHeight;
    const int64_t xstep = (int64_t(srcWidth) << 16) / dstWidth;
    for (int i = 0; i < dstHeight; ++i) {
        const int64_t row = (i * ystep) >> 16;
        const int64_t below = row + 1 < srcHeight ? row + 1 : row;
        const uint8_t* top = src + row * srcWidth * 4;
        const uint8_t* bottom = src + below * srcWidth * 4;
        uint8_t* out = dst + int64_t(i) * dstWidth * 4;
        for (int j = 0; j < dstWidth; ++j) {
            const int64_t col = (j * xstep) >> 16;
            const int64_t right = col + 1 < srcWidth ? col + 1 : col;
            for (int c = 0; c < 4; ++c) {
                // Four 8-bit values sum to at most 1020, so >> 2 gives the truncated mean within
                // 0..255.
                const int sum = top[col * 4 + c] + top[right * 4 + c] + bottom[col * 4 + c] + bottom[right * 4 + c];
                out[j * 4 + c] = uint8_t(sum >> 2);
            }
        }
    }
}

bool PNG_ReadSize(const uint8_t* data, size_t length, int* width, int* height, const char* what)
{
    if (!HasSignature(data, length)) {
        gMainConsole->Output("Not a PNG\n");
        gMainConsole->Output("%s :: a PNG error occured\n", what);
        return false;
    }
    PNGSource source = {data, length, 0, 0, false, 0, false};
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!OpenRead(&source, &png, &info)) {
        gMainConsole->Output("%s :: a PNG error occured\n", what);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        gMainConsole->Output("%s :: a PNG error occured\n", what);
        return false;
    }
    png_read_info(png, info);
    if (width) *width = int(png_get_image_width(png, info));
    if (height) *height = int(png_get_image_height(png, info));
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// libpng's write callback: each chunk of encoded bytes is appended to the vector given to
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep bytes, png_size_t count)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + count);
}

void FlushNothing(png_structp) {}

// The rows of a B, G, R, A image turned into R, G, B, A for the encoder.
struct SwappedRows {
    uint8_t* bytes;
    png_bytep* rows;
};

}  // namespace

bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, bool bgra, std::vector<uint8_t>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    if (!png) {
        gMainConsole->Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        gMainConsole->Output("[write_png_file] png_create_info_struct failed\n");
        return false;
    }
    static const char* const kFailures[] = {
        "[write_png_file] Error during init_io\n", "[write_png_file] Error during writing header\n",
        "[write_png_file] Error during writing bytes\n", "[write_png_file] Error during end of write\n"};
    // Indexes kFailures for the failing step's console line; volatile because a non-volatile local
    // changed after setjmp is indeterminate after longjmp. A failure in png_set_write_fn, still at
    // stage 0, reports the init_io line.
    volatile int stage = 0;
    SwappedRows* volatile held = static_cast<SwappedRows*>(MEM_ALLOC(sizeof(SwappedRows), true));
    if (setjmp(png_jmpbuf(png))) {
        gMainConsole->Output("%s", kFailures[stage]);
        png_destroy_write_struct(&png, &info);
        MEM_FREE(held->bytes);
        MEM_FREE(held->rows);
        MEM_FREE(held);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);

    stage = 1;
    // Invalid input is raised as a libpng error so it takes the common cleanup path and reports
    // the header stage.
    if (width <= 0 || height <= 0 || !pixels) png_error(png, "no image");
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    stage = 2;
    const size_t rowBytes = size_t(width) * 4;
    held->rows = static_cast<png_bytep*>(MEM_ALLOC(sizeof(png_bytep) * size_t(height), false));
    if (!held->rows) png_error(png, "out of memory");
    const uint8_t* source = pixels;
    if (bgra) {
        held->bytes = static_cast<uint8_t*>(MEM_ALLOC(rowBytes * size_t(height), false));
        if (!held->bytes) png_error(png, "out of memory");
        // Swaps bytes 0 and 2 of each pixel into a copy: B, G, R, A in becomes R, G, B, A out,
        // leaving the caller's pixels as they are.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            held->bytes[4 * i] = pixels[4 * i + 2];
            held->bytes[4 * i + 1] = pixels[4 * i + 1];
            held->bytes[4 * i + 2] = pixels[4 * i];
            held->bytes[4 * i + 3] = pixels[4 * i + 3];
        }
        source = held->bytes;
    }
    // libpng takes non-const row pointers, hence the cast; without `bgra` the rows point straight
    // into the caller's pixels.
    for (int i = 0; i < height; ++i) held->rows[i] = const_cast<png_bytep>(source + size_t(i) * rowBytes);
    png_write_image(png, held->rows);

    stage = 3;
    png_write_end(png, nullptr);

    png_destroy_write_struct(&png, &info);
    MEM_FREE(held->bytes);
    MEM_FREE(held->rows);
    MEM_FREE(held);
    return true;
}

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height)
{
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    std::vector<uint8_t> bytes;
    // The length is passed as an int, so encodings over 0x7FFFFFFF bytes are refused. A mapping
    // that yields no path, a failed encode or a failed write each raise the save error.
    if (!path[0] || !PNG_EncodeRGBA(pixels, width, height, false, bytes) || bytes.size() > 0x7FFFFFFF ||
        !LoadSave_WriteSaveFile(name, bytes.data(), int(bytes.size()))) {
        Error_SaveFailed("Could not write image file %s", name ? name : "");
        return false;
    }
    return true;
}
