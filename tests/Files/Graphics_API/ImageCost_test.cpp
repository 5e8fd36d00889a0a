// What a decode costs grows with what the image shows, not with what its
// file holds beyond that: each decoder's unit repeated 1, 10 and 100 times,
// its CPU time measured (the best of three runs on this thread).  Units the
// image shows (rows of a GIF's screen, of a PNG, of a CMYK JPEG) cost in
// proportion to their count, well short of its square; units it does not
// show (a GIF frame's rows below the screen, compressed data past a PNG's
// image) cost nothing that grows with them.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"

using namespace ImageFixtures;

namespace {

double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum class Grows { kLinearly, kNot };

struct Reader {
    const char* name;
    Grows grows;
    std::function<Bytes(int)> make;  // the file of n units
    std::function<bool(const Bytes&)> decode;
};

bool DecodeGIFOnce(const Bytes& file)
{
    int w = 0, h = 0;
    uint8_t* pixels = DecodeGIF(file.data(), file.size(), &w, &h);
    MEM_FREE(pixels);
    return pixels != nullptr;
}

bool DecodePNGOnce(const Bytes& file)
{
    int w = 0, h = 0;
    const bool decoded = DecodePNG(file.data(), file.size(), &w, &h, false) != nullptr;
    DecodePNG_Free();
    return decoded;
}

bool DecodeJPEGOnce(const Bytes& file)
{
    int w = 0, h = 0;
    uint8_t* pixels = DecodeJPEG(file.data(), file.size(), &w, &h);
    MEM_FREE(pixels);
    return pixels != nullptr;
}

Bytes Ramp(int width, int height, int channels)
{
    Bytes b(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + i / 97);
    return b;
}

TEST(ImageCost, GrowsWithWhatTheImageShows)
{
    RunnerTest::ConsoleCapture quiet(false);
    const Reader readers[] = {
        {"GIF: 128 rows of 512 below a screen of 512 x 64", Grows::kNot,
         [](int n) {
             FlatGIFSpec s;
             s.screenWidth = s.width = 512, s.screenHeight = 64, s.height = 64 + 128 * n;
             return MakeFlatGIF(s);
         },
         DecodeGIFOnce},
        {"GIF: 64 rows of 512 on the screen", Grows::kLinearly,
         [](int n) {
             FlatGIFSpec s;
             s.screenWidth = s.width = 512, s.screenHeight = s.height = 64 * n;
             return MakeFlatGIF(s);
         },
         DecodeGIFOnce},
        {"PNG: 16 MiB of compressed zeros past a 16 x 16 image", Grows::kNot,
         [](int n) { return WithTrailingData(MakeRGBAPNG(16, 16, Ramp(16, 16, 4)), uint32_t(16 * n), 8192); },
         DecodePNGOnce},
        {"PNG: 64 rows of 64 RGBA pixels", Grows::kLinearly,
         [](int n) { return MakeRGBAPNG(64, 64 * n, Ramp(64, 64 * n, 4)); }, DecodePNGOnce},
        {"JPEG: 64 rows of 64 CMYK pixels", Grows::kLinearly,
         [](int n) { return MakeCMYKJPEG(64, 64 * n, Ramp(64, 64 * n, 4), false); }, DecodeJPEGOnce},
        {"JPEG: 64 rows of 64 YCCK pixels", Grows::kLinearly,
         [](int n) { return MakeCMYKJPEG(64, 64 * n, Ramp(64, 64 * n, 4), true); }, DecodeJPEGOnce},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        double cost[3] = {};
        const int units[3] = {1, 10, 100};
        for (int i = 0; i < 3; ++i) {
            const Bytes file = r.make(units[i]);
            cost[i] = 1e9;
            for (int run = 0; run < 3; ++run) {
                const double start = ThreadSeconds();
                ASSERT_TRUE(r.decode(file)) << units[i] << " units";
                cost[i] = std::min(cost[i], ThreadSeconds() - start);
            }
        }
        std::printf("%-55s 1x %9.3f ms  10x %9.3f ms  100x %9.3f ms\n", r.name, cost[0] * 1e3, cost[1] * 1e3,
                    cost[2] * 1e3);
        if (r.grows == Grows::kNot) {
            // Constant, with room for the noise of a busy machine; a decode
            // that paid for every unit would cost 50 times and more.
            EXPECT_LT(cost[2], 5 * cost[0] + 2e-3);
        } else {
            // Each tenfold step costs about ten times; its square would be a
            // hundred.
            EXPECT_LT(cost[1], 30 * cost[0] + 2e-3);
            EXPECT_LT(cost[2], 30 * cost[1] + 2e-3);
        }
    }
}

}  // namespace
