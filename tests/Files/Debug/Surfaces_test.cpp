// What the debugger reads of the renderer: texture and surface pixels, the
// surface list and the render state, on an offscreen GL context.

#include "Files/Debug/Debug_Views.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "debug_test_support.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

using namespace DebugTest;

namespace {

// The reply of a Surfaces request for (id, is texture) pairs.
Reader AskSurfaces(const std::vector<std::pair<int32_t, bool>>& entries)
{
    // The request is a count and then, for each entry, a signed id and an unsigned flag that is 1
    // for a texture. It goes through Debug_ReadCommand, and a reader over the reply comes back.
    Request r(DEBUG_CMD_SURFACES);
    r.S32(int32_t(entries.size()));
    for (const auto& e : entries) r.S32(e.first).U32(e.second ? 1 : 0);
    DebugRequest request(r.Payload().data(), int32_t(r.Payload().size()));
    auto reply = ReplyBuffer();
    Debug_ReadCommand(DEBUG_CMD_SURFACES, reply.get(), request);
    return Reader::Of(*reply);
}

class DebugRenderer : public ::testing::Test {
protected:
    // Asserting in SetUp stops the test and shows the session's error when the offscreen context
    // cannot be made.
    void SetUp() override { ASSERT_TRUE(session.Ok()) << session.Error(); }
    void TearDown() override
    {
        // Frees every surface and texture and resets the debugger state, so each test starts with
        // empty tables.
        GR_Surface_FreeAll();
        GR_Texture_Shutdown();
        Debug_ResetState();
    }
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
};

}  // namespace

TEST_F(DebugRenderer, TexturesAndSurfacesComeBackWithTheirPixels)
{
    // A 2×2 RGBA image in 16 bytes, whose first row is its first 8 bytes.
    const uint8_t image[2 * 2 * 4] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 4};
    const int texture = GR_Texture_CreateFromPixels(2, 2, image, int(sizeof image));
    ASSERT_GE(texture, 0);
    const int surface = GR_Surface_Create(4, 4, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    ASSERT_TRUE(GLTest::FillQuad(0, 0, 4, 4, 0xFF0000FFu));  // opaque red
    GR_Surface_ResetTarget();

    // Asks for a texture, a surface, a surface id and a texture id that do not exist. The reply
    // counts all 4, and the missing ones come back as a lone -1.
    Reader r = AskSurfaces({{texture, true}, {surface, false}, {surface + 50, false}, {999, true}});
    ASSERT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.S32(), texture);
    EXPECT_EQ(r.S32(), -1) << "a texture has no surface id";
    // The texture may be reported larger than 2×2, so only the first 8 bytes are compared with the
    // image's first row.
    const uint32_t w = r.U32(), h = r.U32();
    ASSERT_GE(w, 2u);
    ASSERT_GE(h, 2u);
    ASSERT_EQ(r.U32(), w * h * 4);
    const Bytes texels = r.Take(w * h * 4);
    EXPECT_EQ(Bytes(texels.begin(), texels.begin() + 8), Bytes(image, image + 8)) << "the first row";

    // A surface entry gives its texture id, its own id, 4 × 4 and then 4 × 4 × 4 = 64 bytes of
    // pixels.
    EXPECT_EQ(r.S32(), GR_Surface_GetTexture(surface));
    EXPECT_EQ(r.S32(), surface);
    EXPECT_EQ(r.U32(), 4u);
    EXPECT_EQ(r.U32(), 4u);
    ASSERT_EQ(r.U32(), 64u);
    const Bytes pixels = r.Take(64);
    for (size_t i = 0; i < 64; i += 4)
        ASSERT_EQ(Bytes(pixels.begin() + long(i), pixels.begin() + long(i) + 4), Bytes({0xFF, 0, 0, 0xFF})) << i;
    EXPECT_EQ(r.S32(), -1) << "no such surface";
    EXPECT_EQ(r.S32(), -1) << "no such texture";
    EXPECT_TRUE(r.AtEnd());

    // The status block's surface list.
    auto reply = ReplyBuffer();
    // The list is the texture table length, the application surface id, then a count followed by
    // each surface id.
    Debug_WriteTableIds(reply.get(), true);
    Reader ids = Reader::Of(*reply);
    EXPECT_EQ(ids.S32(), GR_Texture_TableLength());
    EXPECT_EQ(ids.S32(), g_ApplicationSurfaceId);
    ASSERT_EQ(ids.U32(), 1u);
    EXPECT_EQ(ids.U32(), uint32_t(surface));
    EXPECT_TRUE(ids.AtEnd());
}

TEST_F(DebugRenderer, TheRenderStateIsTheWantedBlockThenColourAlphaAndThreeD)
{
    // Sets state 7, the colour and the alpha away from their defaults, so the reply is checked
    // against values that changed.
    g_RenderStateManager.SetRenderState(7, 0x1234);
    GR_Draw_SetColour(0x123456);
    GR_Draw_SetAlpha(0.5f);
    auto reply = ReplyBuffer();
    Debug_WriteRenderState(reply.get(), true);
    Reader r = Reader::Of(*reply);
    EXPECT_EQ(r.U32(), 38u);
    for (int id = 1; id < RenderStateManager::kRenderStates; ++id)
        EXPECT_EQ(r.U32(), g_RenderStateManager.GetRenderState(id)) << "render state " << id;
    EXPECT_EQ(r.U32(), 0x123456u) << "the draw colour without its alpha byte";
    // Alpha 0.5 comes back as 127, 0.5 × 255 with the fraction dropped.
    EXPECT_EQ(r.U32(), 127u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd());
    // The render state manager and the draw colour are globals, so they are reset for later tests.
    g_RenderStateManager.Reset();
    GR_Draw_ResetColour();
}

TEST(DebugRendererAbsent, WithoutADeviceEveryEntryIsMissing)
{
    // No renderer session here, so both entries come back as -1 while the count still says 2.
    Reader r = AskSurfaces({{0, true}, {0, false}});
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_TRUE(r.AtEnd());
    auto reply = ReplyBuffer();
    Debug_WriteTableIds(reply.get(), true);
    Reader ids = Reader::Of(*reply);
    EXPECT_EQ(ids.S32(), 0) << "no texture table: the list ends at its count";
    EXPECT_TRUE(ids.AtEnd());
}
