// The view's off-screen render target: sizes cut to whole pixels, the aspect
// ratio, completeness, and saving the bound framebuffer as a PNG file.

#include <gtest/gtest.h>

#include <string>

#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Mac_Runner/GLRenderTarget.h"
#include "support/ImageFixtures.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

TEST(GLRenderTarget, SizeAspectAndCompleteness)
{
    GLTest::RendererSession session(64, 64);
    ASSERT_TRUE(session.Ok()) << session.Error();
    GLRenderTarget target(1280.7f, 720.0f);
    EXPECT_TRUE(target.isOk());
    EXPECT_FLOAT_EQ(target.aspectWbyH(), 1280.7f / 720.0f);
    EXPECT_FLOAT_EQ(target.width(), 1280.7f);
    GLint w = 0, h = 0;
    target.bindTexture();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    target.unbindTexture();
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_NE(target.renderBuffer(), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);  // creation leaves the window's framebuffer bound
}

TEST(GLRenderTarget, SavesTheBoundFramebufferTopRowFirst)
{
    GLTest::RendererSession session(64, 64);
    ASSERT_TRUE(session.Ok()) << session.Error();
    RunnerTest::TempArea area;
    // The window: blue, with its top row (GL row 63) red.
    glScissor(0, 0, 64, 64);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 63, 64, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLRenderTarget target(64.0f, 64.0f);
    const std::string path = area.root + "/view.png";
    ASSERT_TRUE(target.saveToPNGNamed(path));
    std::vector<uint8_t> file = area.Read(path);
    int w = 0, h = 0;
    uint8_t* pixels = DecodePNG(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(ImageFixtures::PixelAt(pixels, w, 0, 0), GLTest::RGBA(255, 0, 0));
    EXPECT_EQ(ImageFixtures::PixelAt(pixels, w, 0, 1), GLTest::RGBA(0, 0, 255));
    DecodePNG_Free();
}

}  // namespace
