// The splash image: where the proportional blit puts it, what a splash
// frame shows, and a missing file.

#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "app_test_support.h"
#include "support/OffscreenGL.h"

namespace {

using namespace AppTest;
using GLTest::RGBA;

TEST(SplashPlacement, TheImageKeepsItsAspectCentredInTheView)
{
    struct Row {
        float imageW, imageH, viewW, viewH;
        QKClipRect rect;
    };
    const Row rows[] = {
        {1024, 512, 800, 600, {-1, 2.0f / 3, 1, -2.0f / 3}},  // wider: bands above and below
        {512, 1024, 800, 600, {-0.375f, 1, 0.375f, -1}},      // narrower: bands at the sides
        {800, 600, 400, 300, {-1, 1, 1, -1}},                 // the view's aspect fills it
        {0, 0, 800, 600, {-1, 1, 1, -1}},                     // no image: nothing to place
    };
    for (const Row& r : rows) {
        QKClipRect c = QKOpenGLUtility::proportionalRect(r.imageW, r.imageH, r.viewW, r.viewH);
        EXPECT_NEAR(c.left, r.rect.left, 1e-5f);
        EXPECT_NEAR(c.top, r.rect.top, 1e-5f);
        EXPECT_NEAR(c.right, r.rect.right, 1e-5f);
        EXPECT_NEAR(c.bottom, r.rect.bottom, 1e-5f);
    }
}

class Splash : public AppFixture {
protected:
    // The back buffer of the frame being drawn, rows from the top.
    uint32_t Pixel(int x, int y, int height)
    {
        uint32_t p = 0;
        glFinish();
        glReadBuffer(GL_BACK);
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }
};

TEST_F(Splash, ASplashFrameShowsTheImageWithBlackBands)
{
    // A 2:1 image, red on its top half and green below, in a 64 x 64 view:
    // it fills rows 16 to 47.
    std::vector<uint32_t> image(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) image[size_t(y * 8 + x)] = y < 2 ? RGBA(255, 0, 0) : RGBA(0, 255, 0);
    std::vector<uint8_t> png;
    ASSERT_TRUE(PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(image.data()), 8, 4, false, png));
    std::string path = area->Write("splash.png", png);
    View()->lockFocus();
    _tTexture texture;
    QKOpenGLUtility::loadTextureFromPath(path.c_str(), &texture);
    ASSERT_NE(texture.tid, 0u);
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 4);

    SDL_SetWindowSize(app->window(), 64, 64);
    View()->beginRender(false);
    QKOpenGLUtility::renderFullScreenProportional(texture, View());
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {{32, 2, RGBA(0, 0, 0)},    {32, 14, RGBA(0, 0, 0)},   {0, 17, RGBA(255, 0, 0)},
                            {63, 22, RGBA(255, 0, 0)}, {32, 42, RGBA(0, 255, 0)}, {5, 46, RGBA(0, 255, 0)},
                            {32, 49, RGBA(0, 0, 0)},   {32, 63, RGBA(0, 0, 0)}};
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y, 64), p.colour) << "(" << p.x << ", " << p.y << ")";
    // The blit leaves the program and the texture binding as they were.
    GLint program = -1, bound = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(program, 0);
    EXPECT_NE(GLuint(bound), texture.tid);
    View()->endRender(64, 64, false);
    QKOpenGLUtility::freeTexture(&texture);
}

TEST_F(Splash, AMissingFileGivesAnEmptyTextureThatDrawsNothing)
{
    View()->lockFocus();
    _tTexture texture{5, 5, 5};
    QKOpenGLUtility::loadTextureFromPath((area->root + "/none.png").c_str(), &texture);
    EXPECT_EQ(texture.width, 0);
    EXPECT_EQ(texture.tid, 0u);
    std::string path = area->Write("broken.png", std::string("\x89PNG not really"));
    QKOpenGLUtility::loadTextureFromPath(path.c_str(), &texture);
    EXPECT_EQ(texture.tid, 0u);

    SDL_SetWindowSize(app->window(), 32, 32);
    View()->beginRender(true);  // the view's own splash: none in the test bundle
    EXPECT_EQ(View()->splashTexture().tid, 0u);
    EXPECT_EQ(Pixel(16, 16, 32), RGBA(0, 0, 0));
    View()->endRender(32, 32, false);
}

}  // namespace
