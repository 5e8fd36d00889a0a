#include "Files/Graphics_API/Image_JPEG.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jpeglib.h>
#include <jerror.h>

#include "Files/Code/Console.h"
#include "Files/Graphics_API/Image_Limits.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------
// JPEG

namespace {

// libjpeg's standard error exit ends the process; this one returns to the
// decoder's jump point instead, and its messages go nowhere.
struct JPEGErrors {
    // Must stay the first member: info.err points at it, and the error exit casts that pointer
    // back to JPEGErrors.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JPEGErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JPEGErrors*>(info->err)->jump, 1); }
void JPEGQuiet(j_common_ptr) {}

// Warnings are passed over, but for one: scans that do not follow on from
// the ones before (a refinement of bits never sent, an AC band before its
// DC) make a damaged file, and every such scan would still cost a pass over
// the whole image.
void JPEGWarning(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_BOGUS_PROGRESSION) info->err->error_exit(info);
}

// The scans of a JPEG from the first one's data on, found as libjpeg finds
// them: an entropy-coded segment runs to the first 0xFF (fill bytes 0xFF
// skipped) that is followed by neither 0x00 nor a restart marker; between
// marker segments, other bytes are skipped; a segment's length covers it;
// the end marker (or a start marker, which libjpeg refuses there) ends the
// image.  The count includes the first scan; the entropy-coded bytes include
// stuffed bytes and restart markers.
struct JPEGScans {
    int64_t count;
    int64_t entropyBytes;
};

JPEGScans CountScans(const uint8_t* at, const uint8_t* end)
{
    JPEGScans scans = {1, 0};
    for (;;) {
        const uint8_t* data = at;
        while (at < end) {
            if (*at != 0xFF) {
                ++at;
                continue;
            }
            const uint8_t* code = at + 1;
            while (code < end && *code == 0xFF) ++code;
            if (code < end && (*code == 0 || (*code >= 0xD0 && *code <= 0xD7))) {
                at = code + 1;
                continue;
            }
            break;
        }
        scans.entropyBytes += at - data;
        for (;;) {
            while (at < end && *at != 0xFF) ++at;
            while (at < end && *at == 0xFF) ++at;
            if (at == end) return scans;
            const uint8_t code = *at++;
            if (code == 0xD9 || code == 0xD8) return scans;
            if (code == 0 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
            if (end - at < 2) return scans;
            const size_t length = size_t(at[0]) << 8 | at[1];
            if (length < 2 || size_t(end - at) < length) return scans;
            at += length;
            if (code == 0xDA) {
                ++scans.count;
                break;
            }
        }
    }
}

// Whether the decoder may go on from the header it has read, the source
// standing at the first scan's data; a refusal prints why.
bool ScansAccepted(const jpeg_decompress_struct& info, const jpeg_source_mgr& source)
{
    // Arithmetic-coded data may hold a whole image in a handful of bytes, so
    // no bound on the data could keep such a file's cost to what it holds;
    // real files hardly ever use it.
    if (info.arith_code) {
        gMainConsole->Output("DecodeJPEG :: arithmetic coding is not supported\n");
        return false;
    }
    const JPEGScans scans = CountScans(source.next_input_byte, source.next_input_byte + source.bytes_in_buffer);
    if (scans.count > kJPEGMaxScans) {
        gMainConsole->Output("DecodeJPEG :: %lld scans, more than a JPEG may have (%d)\n",
                             static_cast<long long>(scans.count), kJPEGMaxScans);
        return false;
    }
    // Every 8 x 8 block of every component takes at least one bit: the
    // Huffman code of its DC coefficient in the scan that sends it first.
    // A file with less data cannot hold its image, and is refused before
    // the image (or, when it has several scans, libjpeg's buffer of every
    // block's coefficients) is made.
    int64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += int64_t(info.comp_info[i].width_in_blocks) * int64_t(info.comp_info[i].height_in_blocks);
    const int64_t needed = (blocks + 7) / 8;
    if (scans.entropyBytes < needed) {
        gMainConsole->Output("DecodeJPEG :: an image of %u x %u needs %lld bytes of scan data or more, the file has %lld\n",
                             info.image_width, info.image_height, static_cast<long long>(needed),
                             static_cast<long long>(scans.entropyBytes));
        return false;
    }
    return true;
}

// The memory source: the whole file is the one buffer.  Asking for more, or
// skipping past its end, is an error (a truncated file answers null).
void SourceNothing(j_decompress_ptr) {}

// Called only when the decoder wants bytes past the end of the buffer; the error exit jumps away,
// so the FALSE is never reached.
boolean SourceFill(j_decompress_ptr info)
{
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    return FALSE;
}

void SourceSkip(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    // Skipping past the remaining bytes is an error; a count of zero or less does nothing.
    if (size_t(count) > source->bytes_in_buffer) info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// One CMYK pixel as opaque RGB.  The bytes are taken as stored inverted
// (255 - ink, as Adobe's software writes them): each colour is its byte
// scaled by K's, rounded to the nearest level.
void CMYKToRGBA(const uint8_t* in, uint8_t* out)
{
    const int k = in[3];
    for (int i = 0; i < 3; ++i) out[i] = uint8_t((int(in[i]) * k + 127) / 255);
    out[3] = 255;
}

// What a failed decode must free.
struct JPEGBlocks {
    uint8_t* row;
    uint8_t* image;
};

}  // namespace

uint8_t* DecodeJPEG(const uint8_t* data, size_t length, int* width, int* height)
{
    if (!data || length == 0) return nullptr;
    jpeg_decompress_struct info;
    JPEGErrors errors;
    jpeg_source_mgr source;
    JPEGBlocks blocks = {nullptr, nullptr};
    JPEGBlocks* volatile held = &blocks;

    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JPEGErrorExit;
    errors.base.output_message = JPEGQuiet;
    errors.base.emit_message = JPEGWarning;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        MEM_FREE(held->row);
        MEM_FREE(held->image);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    source.next_input_byte = data;
    source.bytes_in_buffer = length;
    source.init_source = SourceNothing;
    source.fill_input_buffer = SourceFill;
    source.skip_input_data = SourceSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = SourceNothing;
    info.src = &source;

    int status;
    do {
        status = jpeg_read_header(&info, FALSE);
    } while (status == JPEG_HEADER_TABLES_ONLY);
    if (status == JPEG_SUSPENDED || !Image_SizeAccepted(info.image_width, info.image_height) ||
        !ScansAccepted(info, source)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    const size_t w = info.output_width;
    const size_t h = info.output_height;
    const int components = info.output_components;
    // Four components come out as CMYK (libjpeg turns YCCK into CMYK).  The
    // bytes are read as inverted whether or not the file has an Adobe
    // marker: the files that carry CMYK are written that way, and other
    // decoders read a file without the marker so too.
    const bool cmyk = components == 4 && info.out_color_space == JCS_CMYK;
    held->row = static_cast<uint8_t*>(MEM_ALLOC(w * size_t(components), true));
    held->image = static_cast<uint8_t*>(MEM_ALLOC(w * h * 4, true));
    if (!held->row || !held->image) info.err->error_exit(reinterpret_cast<j_common_ptr>(&info));
    while (info.output_scanline < info.output_height) {
        uint8_t* out = held->image + size_t(info.output_scanline) * w * 4;
        JSAMPROW row = held->row;
        jpeg_read_scanlines(&info, &row, 1);
        const uint8_t* in = held->row;
        for (size_t x = 0; x < w; ++x, out += 4) {
            switch (components) {
            case 1:
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
                break;
            case 3:
                out[0] = in[3 * x];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x + 2];
                out[3] = 255;
                break;
            case 4:
                if (cmyk) {
                    CMYKToRGBA(in + 4 * x, out);
                } else {
                    memcpy(out, in + 4 * x, 4);
                }
                break;
            default: break;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MEM_FREE(held->row);
    if (width) *width = int(w);
    if (height) *height = int(h);
    return held->image;
}

// ---------------------------------------------------------------------------
// GIF

namespace {

struct GIFSource {
    const uint8_t* data;
    size_t length;
    size_t offset;
};

// Gives at most the bytes that are left; giflib takes a short read as a
// failed read.
int ReadGIF(GifFileType* gif, GifByteType* out, int count)
{
    GIFSource* source = static_cast<GIFSource*>(gif->UserData);
    if (count <= 0) return 0;
    size_t take = source->length - source->offset;
    if (take > size_t(count)) take = size_t(count);
    memcpy(out, source->data + source->offset, take);
    source->offset += take;
    return int(take);
}

// Reads the first frame of an open GIF; null when it does not decode.
uint8_t* ReadFirstFrame(GifFileType* gif, int* width, int* height)
{
    int transparent = -1;
    bool sawGraphicControl = false;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return nullptr;
        if (record == TERMINATE_RECORD_TYPE) return nullptr;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return nullptr;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && !sawGraphicControl) {
                sawGraphicControl = true;
                transparent = (block[1] & 1) ? block[4] : -1;
            }
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return nullptr;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* table = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!table || !table->Colors || frame.Width < 0 || frame.Height < 0) return nullptr;
        int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : int64_t(frame.Left) + frame.Width;
        int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : int64_t(frame.Top) + frame.Height;
        if (!Image_SizeAccepted(screenWidth, screenHeight)) return nullptr;

        // The columns and rows of the frame that fall on the screen.
        const int64_t shownFrom = std::clamp<int64_t>(-int64_t(frame.Left), 0, frame.Width);
        const int64_t shownTo = std::clamp<int64_t>(screenWidth - frame.Left, shownFrom, frame.Width);
        const size_t shownWidth = size_t(shownTo - shownFrom);
        const int64_t rowsFrom = std::clamp<int64_t>(-int64_t(frame.Top), 0, frame.Height);
        const int64_t rowsTo = std::clamp<int64_t>(screenHeight - frame.Top, rowsFrom, frame.Height);
        const int64_t covered = int64_t(shownWidth) * (rowsTo - rowsFrom);
        // Every pixel of a frame costs its decoding, shown or not: a frame
        // that shows nothing is refused, and so is one larger than any image
        // may be, before any of its data is decoded.
        if (covered == 0) {
            gMainConsole->Output("DecodeGIF :: a first frame of %d x %d pixels at (%d, %d) has no pixel on the screen of %lld x %lld\n",
                                 frame.Width, frame.Height, frame.Left, frame.Top,
                                 static_cast<long long>(screenWidth), static_cast<long long>(screenHeight));
            return nullptr;
        }
        const int64_t allowed = std::max(kGIFScreenFreePixels, kGIFScreenPixelsPerFramePixel * covered);
        if (screenWidth * screenHeight > allowed) {
            gMainConsole->Output(
                "DecodeGIF :: a screen of %lld x %lld pixels, more than a first frame covering %lld of them allows (%lld)\n",
                static_cast<long long>(screenWidth), static_cast<long long>(screenHeight),
                static_cast<long long>(covered), static_cast<long long>(allowed));
            return nullptr;
        }
        if (!Image_SizeAccepted(frame.Width, frame.Height)) {
            gMainConsole->Output("DecodeGIF :: a first frame of %d x %d pixels, larger than an image may be (%lld pixels, %d a side)\n",
                                 frame.Width, frame.Height, static_cast<long long>(kImageMaxPixels), kImageMaxSide);
            return nullptr;
        }
        // Until the frame is whole, its rows on the screen are kept as they
        // came (indices, and the screen row of each): what is held grows with
        // the data read, and a frame whose data stops costs no more.
        std::vector<uint8_t> shown;
        std::vector<int32_t> shownRows;
        GifPixelType* row = static_cast<GifPixelType*>(MEM_ALLOC(size_t(frame.Width) + 1, true));
        if (!row) return nullptr;
        // Interlaced frames store their rows in four passes.  Nothing after
        // the frame's last row on the screen is needed, so decoding stops
        // there: rows below the screen are never decoded (in an interlaced
        // frame, those that come before the last shown row still are).
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        int64_t rowsLeft = rowsTo - rowsFrom;
        for (int pass = 0; pass < passes && rowsLeft > 0; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            for (int y = start; y < frame.Height && rowsLeft > 0; y += step) {
                if (DGifGetLine(gif, row, frame.Width) == GIF_ERROR) {
                    MEM_FREE(row);
                    return nullptr;
                }
                const int64_t sy = int64_t(frame.Top) + y;
                if (sy < 0 || sy >= screenHeight) continue;
                shown.insert(shown.end(), row + shownFrom, row + shownTo);
                shownRows.push_back(int32_t(sy));
                --rowsLeft;
            }
        }
        MEM_FREE(row);

        uint8_t* image = static_cast<uint8_t*>(MEM_ALLOC(size_t(screenWidth * screenHeight * 4), true));
        if (!image) return nullptr;
        const uint8_t* indices = shown.data();
        for (const int32_t sy : shownRows) {
            uint8_t* out = image + (sy * screenWidth + frame.Left + shownFrom) * 4;
            for (size_t x = 0; x < shownWidth; ++x, out += 4) {
                const int index = *indices++;
                if (index < table->ColorCount) {
                    out[0] = table->Colors[index].Red;
                    out[1] = table->Colors[index].Green;
                    out[2] = table->Colors[index].Blue;
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
                out[3] = index == transparent ? 0 : 255;
            }
        }
        if (width) *width = int(screenWidth);
        if (height) *height = int(screenHeight);
        return image;
    }
}

}  // namespace

uint8_t* DecodeGIF(const uint8_t* data, size_t length, int* width, int* height)
{
    if (!data || length == 0) return nullptr;
    GIFSource source = {data, length, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGIF, &error);
    if (!gif) return nullptr;
    uint8_t* image = ReadFirstFrame(gif, width, height);
    DGifCloseFile(gif, &error);
    return image;
}
