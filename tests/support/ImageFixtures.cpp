/*
 * Builds PNG, JPEG and GIF files in memory, both well-formed ones and ones whose headers, padding
 * or extra data strain a decoder. Ordinary images go through libpng, libjpeg and giflib, with
 * callbacks or a memory target that collect the output in a Bytes. The With... functions,
 * PaddedGIF and MakeRepeatedScansJPEG then edit finished files at byte level, renewing the check
 * values where the format has them. MakeFlatGIF writes its LZW codes itself, so that a huge image
 * costs little memory. The functions keep no state between calls, and input they cannot use is
 * mostly reported as a std::runtime_error.
 */
#include "support/ImageFixtures.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ImageFixtures {

namespace {

// libpng's write callback; the I/O pointer is the Bytes that MakePNG passed to png_set_write_fn.
void Append(png_structp png, png_bytep bytes, png_size_t count)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + count);
}

// Has to exist although it does nothing: given a null flush function, libpng falls back to its
// own, which treats the I/O pointer as a FILE.
void NoFlush(png_structp) {}

// giflib takes any return other than count as a failed write.
int AppendGIF(GifFileType* gif, const GifByteType* bytes, int count)
{
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// Null for an empty list, which giflib takes as "no table". The number of colours must be a power
// of two for giflib to make a map: 12 bytes give 4 entries. The caller frees the result with
// GifFreeMapObject.
ColorMapObject* MakeTable(const std::vector<uint8_t>& rgb)
{
    if (rgb.empty()) return nullptr;
    int count = int(rgb.size() / 3);
    std::vector<GifColorType> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) colours[size_t(i)] = {rgb[3 * size_t(i)], rgb[3 * size_t(i) + 1], rgb[3 * size_t(i) + 2]};
    return GifMakeMapObject(count, colours.data());
}

}  // namespace

Bytes MakePNG(const PNGSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a failure by jumping back here, where it is
    // turned into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("MakePNG failed");
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (!spec.palette.empty()) {
        for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
            palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    // One alpha for each palette entry from the first on; entries beyond the list stay opaque.
    if (!spec.alphas.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(spec.alphas.data()), int(spec.alphas.size()), nullptr);
    png_write_info(png, info);
    // Samples per pixel by PNG colour type: 2 is RGB, 4 grey with alpha, 6 RGBA; grey (0) and
    // palette (3) have one.
    const int channels = spec.colourType == 2 ? 3 : spec.colourType == 4 ? 2 : spec.colourType == 6 ? 4 : 1;
    // Rows are packed and rounded up to whole bytes: 3 pixels of one 4-bit sample are 12 bits, so
    // 2 bytes.
    const size_t rowBytes = (size_t(spec.width) * size_t(channels) * size_t(spec.bitDepth) + 7) / 8;
    if (spec.samples.size() < rowBytes * size_t(spec.height)) throw std::runtime_error("MakePNG: too few samples");
    std::vector<png_bytep> rows(size_t(spec.height));
    for (int i = 0; i < spec.height; ++i) rows[size_t(i)] = const_cast<png_bytep>(spec.samples.data() + rowBytes * size_t(i));
    // Takes whole rows from top to bottom even for an interlaced image, as libpng picks the pixels
    // of the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes MakeRGBAPNG(int width, int height, const Bytes& rgba)
{
    PNGSpec spec;
    spec.width = width;
    spec.height = height;
    spec.samples = rgba;
    return MakePNG(spec);
}

// A JPEG of width x height samples of 1 (grey), 3 (RGB) or 4 (CMYK) components, rows
// from the top as row(y) gives them, with what configure sets beyond the
// defaults.
template <class Configure, class Row>
Bytes EncodeJPEG(int width, int height, int components, Configure configure, Row row)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may move it as it grows, so buffer and size hold the result
    // only after jpeg_finish_compress. Freeing it is left to the caller.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // Must follow jpeg_set_defaults, which would overwrite these settings, and precede
    // jpeg_start_compress, which acts on them.
    configure(info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows = const_cast<JSAMPROW>(row(size_t(info.next_scanline)));
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Samples are tightly packed: with a width of 5 and 3 components, row 2 starts at byte 30.
Bytes MakeJPEG(int width, int height, int components, const Bytes& samples, bool arithmetic)
{
    return EncodeJPEG(
        width, height, components,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 100, TRUE);
            info.arith_code = arithmetic ? TRUE : FALSE;
        },
        [&](size_t y) { return samples.data() + y * size_t(width) * size_t(components); });
}

Bytes MakeCMYKJPEG(int width, int height, const Bytes& stored, bool ycck, bool adobeMarker)
{
    return EncodeJPEG(
        width, height, 4,
        [&](jpeg_compress_struct& info) {
            // Comes before the marker flag is set below, because jpeg_set_colorspace sets that
            // flag itself.
            jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
            jpeg_set_quality(&info, 100, TRUE);
            info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
        },
        [&](size_t y) { return stored.data() + y * size_t(width) * 4; });
}

// The result holds one DC scan and 1 + repeats identical AC scans. The rows are flat mid-grey, so
// the AC coefficients are zero and each scan stays small.
Bytes MakeRepeatedScansJPEG(int width, int height, int repeats, int al)
{
    // The fields are the component count, the component indexes, the first and last coefficient,
    // then the high and low bit positions. Splitting coefficient 0 from 1 to 63 is what makes the
    // file progressive. libjpeg keeps only a pointer, so the array must outlive the encoding.
    const jpeg_scan_info scans[2] = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, al}};
    const std::vector<JSAMPLE> flat(size_t(width), 128);
    Bytes out = EncodeJPEG(
        width, height, 1,
        [&](jpeg_compress_struct& info) {
            info.scan_info = scans;
            info.num_scans = 2;
        },
        [&](size_t) { return flat.data(); });
    // The AC scan is what follows the DC scan's data (its Huffman table and
    // the scan) up to the end marker.  Inside entropy-coded data a 0xFF is
    // always followed by 0x00, so the first marker after the first scan's
    // header ends the DC scan.
    auto find = [&](size_t from, uint8_t code) {
        for (size_t i = from; i + 1 < out.size(); ++i)
            if (out[i] == 0xFF && out[i + 1] == code) return i;
        throw std::runtime_error("MakeRepeatedScansJPEG: marker not found");
    };
    const size_t dcScan = find(0, 0xDA);
    // The segment's length counts its own two bytes but not the marker. For one component it is 8,
    // so the search for the next marker starts at dcScan + 10.
    size_t acStart = dcScan + 2 + (size_t(out[dcScan + 2]) << 8 | out[dcScan + 3]);
    while (!(out[acStart] == 0xFF && out[acStart + 1] != 0 && out[acStart + 1] != 0xFF)) ++acStart;
    const size_t end = out.size() - 2;
    if (out[end] != 0xFF || out[end + 1] != 0xD9) throw std::runtime_error("MakeRepeatedScansJPEG: no end marker");
    // A copy, as inserting into out may move its storage and would invalidate a range taken from
    // out itself.
    const Bytes ac(out.begin() + long(acStart), out.begin() + long(end));
    for (int i = 0; i < repeats; ++i) out.insert(out.end() - 2, ac.begin(), ac.end());
    return out;
}

// Changes only what the header claims; the image data stays that of the old size.
Bytes WithPNGSize(Bytes png, uint32_t width, uint32_t height)
{
    // Signature, IHDR's length and type, then width and height.
    if (png.size() < 33 || memcmp(&png[12], "IHDR", 4) != 0) throw std::runtime_error("WithPNGSize: no IHDR");
    const uint8_t size[8] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                             uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)};
    memcpy(&png[16], size, 8);
    // The CRC covers the chunk's type and its 13 data bytes, 17 from offset 12, and sits right
    // behind them at 29. It must be renewed, or a decoder would refuse the header before looking
    // at the size.
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    const uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    memcpy(&png[29], crcBytes, 4);
    return png;
}

// Looks for the first baseline, extended or progressive frame header (0xC0 to 0xC2). After the
// marker come 2 bytes of length and 1 of precision, then the height before the width, 16 bits
// each. JPEG has no check value to renew.
Bytes WithJPEGSize(Bytes jpeg, int width, int height)
{
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
            jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    throw std::runtime_error("WithJPEGSize: no frame header");
}

// Inserts a comment extension so that the file is total bytes long. The extension costs 3 bytes
// besides its blocks: two to introduce it and the closing 0.
Bytes PaddedGIF(Bytes gif, size_t total)
{
    if (total == gif.size()) return gif;
    if (gif.size() < 13 || total < gif.size() + 3) throw std::runtime_error("PaddedGIF: cannot pad to that size");
    const uint8_t flags = gif[10];
    // The header and screen descriptor take 13 bytes, and a global table follows if the top flag
    // bit is set: flags 0x80 mean 2 entries, 6 bytes. The comment must go behind that table.
    const size_t at = 13 + ((flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0);
    Bytes comment = {0x21, 0xFE};
    // A block costs its length byte plus n. With 257 left, a full block of 255 would leave a
    // single byte, so 200 go first and the remaining 56 take a block of 55.
    for (size_t left = total - gif.size() - 3; left > 0;) {
        // No block may be left with a length of 0 (that ends the extension).
        const size_t n = left <= 256 ? left - 1 : (left == 257 ? 200 : 255);
        comment.push_back(uint8_t(n));
        comment.insert(comment.end(), n, 'c');
        left -= n + 1;
    }
    comment.push_back(0);
    gif.insert(gif.begin() + long(at), comment.begin(), comment.end());
    return gif;
}

Bytes MakeGIF(const GIFSpec& spec)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGIF, &error);
    if (!gif) throw std::runtime_error("MakeGIF: open failed");
    // Selects GIF89a, the version that knows the graphics control extension written below.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeTable(spec.globalTable);
    ColorMapObject* local = MakeTable(spec.localTable);
    int bits = 8;
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, bits, 0, global);
    // The extension applies to the image that follows, so it is written before the image
    // descriptor. The 1 says that the transparent index is valid; the two zeros are the delay.
    if (spec.transparent >= 0) {
        uint8_t control[4] = {1, 0, 0, uint8_t(spec.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced, local);
    std::vector<int> order;
    // giflib writes lines in the order it gets them, so the interlace order is made here. Eight
    // rows go out as 0, 4, 2, 6, 1, 3, 5, 7.
    if (spec.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < spec.height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < spec.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        // A copy, because EGifPutLine takes a writable row and may mask its pixels in place.
        std::vector<GifPixelType> row(spec.indices.begin() + y * spec.width, spec.indices.begin() + (y + 1) * spec.width);
        EGifPutLine(gif, row.data(), spec.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

namespace {

// The bits of an LZW code stream, least significant first, packed into the
// sub-blocks of a GIF's image data.
struct GIFCodeWriter {
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    // Fewer than 8 bits are pending between calls, so a 12-bit code fits easily. Codes 4, 1 and 6
    // of 3 bits each make 0x18C: byte 0x8C goes out and one bit stays.
    void Put(int code, int width)
    {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            packed.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // Pads the last byte with zero bits, then cuts the data into length-prefixed blocks: 600 bytes
    // become 255, 255 and 90. A length of 0 ends the list.
    void Blocks(Bytes& out)
    {
        if (count > 0) packed.push_back(uint8_t(bits));
        for (size_t at = 0; at < packed.size(); at += 255) {
            const size_t n = std::min<size_t>(255, packed.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
        }
        out.push_back(0);
    }
};

// GIF stores words low byte first: 300 becomes 44, 1.
void PutWord(Bytes& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

}  // namespace

Bytes MakeFlatGIF(const FlatGIFSpec& spec)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, spec.screenWidth);
    PutWord(out, spec.screenHeight);
    out.push_back(0x80);  // a global table of 2 entries
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), {0, 0, 0, 10, 20, 30});
    out.push_back(0x2C);
    PutWord(out, spec.left);
    PutWord(out, spec.top);
    PutWord(out, spec.width);
    PutWord(out, spec.height);
    out.push_back(spec.interlaced ? 0x40 : 0);
    // Codes of 2-bit pixels: 4 clears, 5 ends, strings from 6.  A run of
    // index 1 is coded greedily: each code is the longest run in the table,
    // and adds the run one longer, until the table is full and is cleared.
    const int minimum = 2, clear = 4, end = 5, first = 6;
    out.push_back(uint8_t(minimum));
    // With dataRows below the height the code stream ends early, although the descriptor still
    // claims the full height; a negative value means every row.
    const int64_t rows = spec.dataRows >= 0 ? std::min<int64_t>(spec.dataRows, spec.height) : spec.height;
    int64_t left = rows * spec.width;
    GIFCodeWriter codes;
    int width = minimum + 1, next = first;
    int64_t longest = 1;  // the run of the newest code (1: index 1 itself)
    codes.Put(clear, width);
    while (left > 0) {
        const int64_t run = std::min(longest, left);
        // A single pixel is its own index; longer runs are numbered from 6, so a run of 2 is code
        // 6 and a run of 3 is code 7.
        codes.Put(run == 1 ? 1 : first + int(run) - 2, width);
        left -= run;
        if (left == 0) break;
        // Code 4095 has then just been sent, for a run of 4091. The runs 1 to 4091 since the last
        // clear cover 8370186 pixels. The clear still goes out at the old width, before the width
        // is reset.
        if (next == 4096) {
            codes.Put(clear, width);
            width = minimum + 1, next = first, longest = 1;
            continue;
        }
        if (run == longest) ++longest;
        // Widens when the entry about to be added no longer fits: adding code 8 moves from 3 to 4
        // bits. Decoders switch at the same point, so a shift by one entry would garble the rest.
        if (next == (1 << width)) ++width;
        ++next;
    }
    codes.Put(end, width);
    codes.Blocks(out);
    out.push_back(0x3B);
    return out;
}

// Extends the image's zlib stream by extraMiB mebibytes of zeros behind the rows, and splits it
// into IDAT chunks of at most chunkBytes, which must be above 0. The other chunks are kept as they
// are.
Bytes WithTrailingData(const Bytes& png, uint32_t extraMiB, size_t chunkBytes)
{
    // The chunks before the first IDAT, the IDAT data, and the chunks after
    // the last one.
    Bytes head, idat, tail;
    // Starts behind the 8-byte signature; 12 is a chunk's length, type and CRC. IDAT chunks give
    // only their data, others are copied whole.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t size = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        const bool isData = memcmp(&png[at + 4], "IDAT", 4) == 0;
        Bytes& into = isData ? idat : idat.empty() ? head : tail;
        if (isData) into.insert(into.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + size));
        else into.insert(into.end(), png.begin() + long(at), png.begin() + long(at + 12 + size));
        at += 12 + size;
    }
    // The rows as stored (filter bytes and samples), inflated.
    Bytes raw;
    {
        z_stream z = {};
        inflateInit(&z);
        z.next_in = idat.data();
        z.avail_in = uInt(idat.size());
        Bytes piece(1 << 16);
        int status = Z_OK;
        // Data that stops early makes inflate return an error instead of Z_OK, so the loop ends
        // and the check below throws.
        while (status == Z_OK) {
            z.next_out = piece.data();
            z.avail_out = uInt(piece.size());
            status = inflate(&z, Z_NO_FLUSH);
            raw.insert(raw.end(), piece.begin(), piece.end() - long(z.avail_out));
        }
        inflateEnd(&z);
        if (status != Z_STREAM_END) throw std::runtime_error("WithTrailingData: the PNG's data does not inflate");
    }
    // The zeros are one mebibyte's deflate blocks, made once after a first
    // mebibyte (so that they refer only to zeros) and repeated; the stream
    // ends with an empty final block and the check value of everything.
    z_stream z = {};
    deflateInit(&z, 9);
    auto compress = [&](const Bytes& in, int flush) {
        // Sized so that one deflate call can take the whole input and still have room for the
        // flush.
        Bytes out(deflateBound(&z, uLong(in.size())) + 64);
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        if (deflate(&z, flush) == Z_STREAM_ERROR) throw std::runtime_error("WithTrailingData: deflate");
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // A sync flush ends on a byte boundary, which is what allows the pieces to be joined as plain
    // bytes.
    Bytes stream = compress(raw, Z_SYNC_FLUSH);
    const Bytes zeros(size_t(1) << 20, 0);
    uLong check = adler32(adler32(0, nullptr, 0), raw.data(), uInt(raw.size()));
    const uLong zerosCheck = adler32(adler32(0, nullptr, 0), zeros.data(), uInt(zeros.size()));
    if (extraMiB > 0) {
        const Bytes firstMiB = compress(zeros, Z_SYNC_FLUSH);
        const Bytes unit = compress(zeros, Z_SYNC_FLUSH);
        stream.insert(stream.end(), firstMiB.begin(), firstMiB.end());
        // The check value covers the inflated data. Combining gives it from the two parts' values
        // and the second one's length, without going over the zeros again.
        check = adler32_combine(check, zerosCheck, z_off_t(zeros.size()));
        for (uint32_t i = 1; i < extraMiB; ++i) {
            stream.insert(stream.end(), unit.begin(), unit.end());
            check = adler32_combine(check, zerosCheck, z_off_t(zeros.size()));
        }
    }
    deflateEnd(&z);
    // The final-block bit, the fixed Huffman type and the 7-bit end code, 10 bits filled up to two
    // bytes. Written by hand because the deflater was never asked to finish.
    stream.insert(stream.end(), {0x03, 0x00});  // an empty final block
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(check >> shift));

    // The signature and the chunks before the data (sized first, then
    // copied: g++ 12 misjudges an insert into a vector built from a range).
    Bytes out(8 + head.size());
    std::copy(png.begin(), png.begin() + 8, out.begin());
    std::copy(head.begin(), head.end(), out.begin() + 8);
    for (size_t from = 0; from < stream.size(); from += chunkBytes) {
        const size_t size = std::min(chunkBytes, stream.size() - from);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(size >> shift));
        // The CRC starts at the type, leaving out the length before it.
        const size_t start = out.size();
        out.insert(out.end(), {'I', 'D', 'A', 'T'});
        out.insert(out.end(), stream.begin() + long(from), stream.begin() + long(from + size));
        const uint32_t crc = uint32_t(crc32(0, &out[start], uInt(out.size() - start)));
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Copies the bytes, so rgba needs no alignment. The value follows the machine's byte order: 10,
// 20, 30, 255 reads as 0xFF1E140A on a little-endian one.
uint32_t PixelAt(const uint8_t* rgba, int width, int x, int y)
{
    uint32_t v;
    memcpy(&v, rgba + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return v;
}

}  // namespace ImageFixtures
