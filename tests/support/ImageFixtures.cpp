#include "support/ImageFixtures.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ImageFixtures {

namespace {

void Append(png_structp png, png_bytep bytes, png_size_t count)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + count);
}

void NoFlush(png_structp) {}

int AppendGIF(GifFileType* gif, const GifByteType* bytes, int count)
{
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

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
    if (!spec.alphas.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(spec.alphas.data()), int(spec.alphas.size()), nullptr);
    png_write_info(png, info);
    const int channels = spec.colourType == 2 ? 3 : spec.colourType == 4 ? 2 : spec.colourType == 6 ? 4 : 1;
    const size_t rowBytes = (size_t(spec.width) * size_t(channels) * size_t(spec.bitDepth) + 7) / 8;
    if (spec.samples.size() < rowBytes * size_t(spec.height)) throw std::runtime_error("MakePNG: too few samples");
    std::vector<png_bytep> rows(size_t(spec.height));
    for (int i = 0; i < spec.height; ++i) rows[size_t(i)] = const_cast<png_bytep>(spec.samples.data() + rowBytes * size_t(i));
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

// A JPEG of width x height samples of 1 (grey) or 3 (RGB) components, rows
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
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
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

Bytes MakeRepeatedScansJPEG(int width, int height, int repeats, int al)
{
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
    size_t acStart = dcScan + 2 + (size_t(out[dcScan + 2]) << 8 | out[dcScan + 3]);
    while (!(out[acStart] == 0xFF && out[acStart + 1] != 0 && out[acStart + 1] != 0xFF)) ++acStart;
    const size_t end = out.size() - 2;
    if (out[end] != 0xFF || out[end + 1] != 0xD9) throw std::runtime_error("MakeRepeatedScansJPEG: no end marker");
    const Bytes ac(out.begin() + long(acStart), out.begin() + long(end));
    for (int i = 0; i < repeats; ++i) out.insert(out.end() - 2, ac.begin(), ac.end());
    return out;
}

Bytes WithPNGSize(Bytes png, uint32_t width, uint32_t height)
{
    // Signature, IHDR's length and type, then width and height.
    if (png.size() < 33 || memcmp(&png[12], "IHDR", 4) != 0) throw std::runtime_error("WithPNGSize: no IHDR");
    const uint8_t size[8] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                             uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)};
    memcpy(&png[16], size, 8);
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    const uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    memcpy(&png[29], crcBytes, 4);
    return png;
}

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

Bytes PaddedGIF(Bytes gif, size_t total)
{
    if (total == gif.size()) return gif;
    if (gif.size() < 13 || total < gif.size() + 3) throw std::runtime_error("PaddedGIF: cannot pad to that size");
    const uint8_t flags = gif[10];
    const size_t at = 13 + ((flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0);
    Bytes comment = {0x21, 0xFE};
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
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeTable(spec.globalTable);
    ColorMapObject* local = MakeTable(spec.localTable);
    int bits = 8;
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, bits, 0, global);
    if (spec.transparent >= 0) {
        uint8_t control[4] = {1, 0, 0, uint8_t(spec.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced, local);
    std::vector<int> order;
    if (spec.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < spec.height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < spec.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        std::vector<GifPixelType> row(spec.indices.begin() + y * spec.width, spec.indices.begin() + (y + 1) * spec.width);
        EGifPutLine(gif, row.data(), spec.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

uint32_t PixelAt(const uint8_t* rgba, int width, int x, int y)
{
    uint32_t v;
    memcpy(&v, rgba + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return v;
}

}  // namespace ImageFixtures
