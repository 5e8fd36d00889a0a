// PNG, JPEG and GIF: the decoders behind textures, sprite_add and the
// splash picture.  The output of an image is its decoded pixels, four bytes
// each.

#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_TextureSource.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Platform/MemoryManager.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzBudget.h"
#include "tests/fuzz/targets/FuzzSupport.h"

int Fuzz_PNG(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    int w = 0, h = 0;
    PNG_ReadSize(data, size, &w, &h, "fuzz");
    // The reader makes an image's pixels once its data is found able to
    // hold them, before its rows decode: that image is its output, whether
    // the rows then decode or not (a file cut short has decoded most of them).
    DecodePNG(data, size, &w, &h, true);
    DecodePNG_MadeSize(&w, &h);
    Fuzz::Budget_Output(uint64_t(w) * uint64_t(h) * 4);
    DecodePNG_Free();
    TextureSource source = TextureSource_Parse(data, size);
    (void)source;
    return 0;
}

int Fuzz_JPEG(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    int w = 0, h = 0;
    uint8_t* pixels = DecodeJPEG(data, size, &w, &h);
    if (pixels) Fuzz::Budget_Output(uint64_t(w) * uint64_t(h) * 4);
    MEM_FREE(pixels);
    return 0;
}

int Fuzz_GIF(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    int w = 0, h = 0;
    uint8_t* pixels = DecodeGIF(data, size, &w, &h);
    if (pixels) Fuzz::Budget_Output(uint64_t(w) * uint64_t(h) * 4);
    MEM_FREE(pixels);
    return 0;
}
