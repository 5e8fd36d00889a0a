// Sprites made from the screen and from surfaces on an offscreen GL context:
// which forms keep the captured alpha, and saving a frame as a PNG file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Sprite/Sprite_Main.h"
#include "game_test_support.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

using GameTest::CallAs;
using GameTest::RealAs;

uint32_t Alpha(int sprite)
{
    const CSprite* s = Sprite_Get(sprite);
    if (!s || s->m_bitmaps.count < 1 || !s->m_bitmaps.items[0]) return 0xFFFFFFFFu;
    return s->m_bitmaps.items[0]->GetPixels()[0] >> 24;
}

TEST(ResourceGL, SurfaceFormsKeepTheCapturedAlphaAndFramesSave)
{
    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths(area);
    GLTest::RendererSession session(32, 32);
    ASSERT_TRUE(session.Ok()) << session.Error();
    Code_Function_Free();
    InitResourceFunctions();
    int surface = GR_Surface_Create(4, 4, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    GR_Draw_ClearAlpha(0x0000FF, 0.5f);
    GR_Surface_ResetTarget();

    int kept = int(RealAs(nullptr, nullptr, "sprite_create_from_surface", {surface, 0, 0, 4, 4, 0, 0, 0, 0, 1, 2}));
    ASSERT_TRUE(Sprite_Exists(kept));
    EXPECT_EQ(Sprite_Get(kept)->m_width, 4);
    EXPECT_EQ(Sprite_Get(kept)->m_xorigin, 1);
    EXPECT_EQ(Sprite_Get(kept)->m_yorigin, 2);
    EXPECT_NEAR(double(Alpha(kept)), 128.0, 2.0) << "the eleven-argument form keeps the alpha";
    // The nine-argument form keeps it too when the background is not removed.
    int nine = int(RealAs(nullptr, nullptr, "sprite_create_from_surface", {surface, 0, 0, 4, 4, 0, 0, 0, 0}));
    EXPECT_NEAR(double(Alpha(nine)), 128.0, 2.0);
    // The ten-argument screen form makes every pixel opaque.
    GR_Draw_ClearAlpha(0x00FF00, 0.5f);
    int screen = int(RealAs(nullptr, nullptr, "sprite_create_from_screen", {0, 0, 4, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Alpha(screen), 0xFFu);
    // A capture that gives nothing still makes the (empty) sprite.
    int none = int(RealAs(nullptr, nullptr, "sprite_create_from_surface", {surface + 40, 0, 0, 4, 4, 0, 0, 0, 0}));
    ASSERT_TRUE(Sprite_Exists(none));
    EXPECT_EQ(Sprite_Get(none)->m_numFrames, 0);

    // Adding a frame from the surface (the long form) grows the sprite.
    CallAs(nullptr, nullptr, "sprite_add_from_surface", {kept, surface, 0, 0, 4, 4, 0, 0});
    EXPECT_EQ(Sprite_Get(kept)->m_numFrames, 2);

    CallAs(nullptr, nullptr, "sprite_save", {kept, -1, "saved.png"});
    EXPECT_TRUE(std::filesystem::exists(area.saveArea + "/saved.png")) << area.saveArea;
    testing::internal::CaptureStdout();
    CallAs(nullptr, nullptr, "sprite_save", {none, 0, "none.png"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sprite_save() failed - no bitmap data available\n");
    Code_Function_Free();
    Sprite_Clear();
    GR_Surface_FreeAll();
}

}  // namespace
