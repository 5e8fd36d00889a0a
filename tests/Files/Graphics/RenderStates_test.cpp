// The render-state block: wanted values with dirty tracking, the snapshot
// stack with its two limits, Apply and ApplyAll, the debugger block, and the
// free functions over the block (blend modes, fog, texture filtering).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "support/RunnerTestUtil.h"

namespace {

using RunnerTest::ConsoleCapture;

// Works on the process-wide manager through m. SetUp resets it, zeroes every wanted sampler value
// and applies, so each test starts with nothing dirty; TearDown resets it again.
class RenderStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        m.Reset();
        // A reset leaves the wanted sampler values past stage 0 alone: clear
        // what earlier drawing in this process left there.
        for (int stage = 0; stage < RenderStateManager::kStages; ++stage)
            for (int kind = 0; kind < RenderStateManager::kSamplerKinds; ++kind) m.SetSamplerState(stage, kind, 0);
        m.Apply();  // everything as sent: nothing dirty
    }
    void TearDown() override { g_RenderStateManager.Reset(); }
    RenderStateManager& m = g_RenderStateManager;
};

// Float render states such as the fog range are stored as the float's raw bits; memcpy copies them
// out without breaking aliasing rules.
uint32_t Bits(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

// Render states 0 to 35 exist. A reset marks all 36 dirty, so the low 36 bits of the mask, (1 <<
// 36) - 1, are all set; it also sets the hidden, perspective and interpolate[7] options.
TEST_F(RenderStates, DefaultsAreInPlaceAndAResetMarksEveryRenderStateForSending)
{
    struct Default {
        int id;
        uint32_t value;
    };
    const Default defaults[] = {{RS_ZENABLE, 0},          {RS_RESERVED2, 3},   {RS_SHADEMODE, 2},
                                {RS_ZWRITEENABLE, 1},     {RS_SRCBLEND, 5},    {RS_DESTBLEND, 6},
                                {RS_ZFUNC, 4},            {RS_ALPHAFUNC, 5},   {RS_ALPHABLENDENABLE, 1},
                                {RS_FOGTABLEMODE, 1},     {RS_FOGEND, Bits(1.0f)}, {RS_RESERVED23, 3},
                                {RS_COLORWRITEENABLE, 15}, {RS_STENCILFAIL, 1}, {RS_STENCILFUNC, 8},
                                {RS_STENCILMASK, 0xFFFFFFFF}, {RS_STENCILWRITEMASK, 0xFFFFFFFF},
                                {RS_SRCBLENDALPHA, 5},    {RS_DESTBLENDALPHA, 6}};
    for (const Default& d : defaults) EXPECT_EQ(m.GetRenderState(d.id), d.value) << "state " << d.id;
    // The fixture's Apply left nothing to send.
    EXPECT_FALSE(m.IsDirty());
    m.Reset();
    EXPECT_TRUE(m.IsDirty());
    EXPECT_EQ(m.RenderDirtyMask() & ((uint64_t(1) << 36) - 1), (uint64_t(1) << 36) - 1);
    EXPECT_TRUE(g_RenderOptions.hidden && g_RenderOptions.perspective && g_RenderOptions.interpolate[7]);
}

// A dirty bit marks a wanted value that differs from the applied one, and it is cleared when the
// value returns to it. Sampler bits are numbered 4 per stage, so stage 3 with SS_ADDRESSV is bit
// 12 + SS_ADDRESSV.
TEST_F(RenderStates, DirtyBitsFollowTheDifferenceFromTheAppliedValue)
{
    m.SetRenderState(RS_ALPHABLENDENABLE, 0);
    EXPECT_EQ(m.RenderDirtyMask(), uint64_t(1) << RS_ALPHABLENDENABLE);
    EXPECT_TRUE(m.IsDirty());
    // Away and back again: clean, nothing to send.
    m.SetRenderState(RS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(m.RenderDirtyMask(), 0u);
    EXPECT_FALSE(m.IsDirty());

    m.SetSamplerState(3, SS_ADDRESSV, 1);
    EXPECT_EQ(m.SamplerDirtyMask(), uint64_t(1) << (4 * 3 + SS_ADDRESSV));
    EXPECT_EQ(m.GetSamplerState(3, SS_ADDRESSV), 1u);
    m.Apply();
    EXPECT_FALSE(m.IsDirty());
    EXPECT_EQ(m.GetAppliedSamplerState(3, SS_ADDRESSV), 1u);

    // Out-of-range getters answer 0.
    EXPECT_EQ(m.GetRenderState(36), 0u);
    EXPECT_EQ(m.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(m.GetSamplerState(0, 4), 0u);
}

// Without a device ApplyAll only marks states as sent: every render state and
// sampler states 0-9, wanted values that differ without a dirty bit (a reset
// leaves them so) among them, and any dirty sampler state; a clean sampler
// state past 9 keeps its applied value.
TEST_F(RenderStates, ApplyAllWithoutADeviceCountsEveryRenderStateAndTheFirstTenSamplerStatesAsSent)
{
    // The whole test rests on there being no device.
    ASSERT_FALSE(g_Device.ready);
    const int kinds = RenderStateManager::kSamplerKinds;
    m.SetSamplerState(1, SS_ADDRESSV, 9);   // 7: clean but different after the reset
    m.SetSamplerState(2, SS_ADDRESSU, 4);   // 10: the same past the tenth
    m.SetSamplerState(5, SS_MINFILTER, 6);  // 21: stays dirty
    m.SetRenderState(RS_FOGCOLOR, 0x123456);
    m.Apply();
    m.Reset();
    m.SetRenderState(RS_STENCILREF, 77);
    m.SetSamplerState(5, SS_MINFILTER, 8);
    // Of the three sampler values set earlier, only the one set again after the reset is dirty.
    ASSERT_EQ(m.SamplerDirtyMask(), uint64_t(1) << (5 * kinds + SS_MINFILTER));
    m.ApplyAll();
    EXPECT_FALSE(m.IsDirty());
    EXPECT_EQ(m.RenderDirtyMask(), 0u);
    EXPECT_EQ(m.SamplerDirtyMask(), 0u);
    for (int id = 0; id < RenderStateManager::kRenderStates; ++id)
        EXPECT_EQ(m.GetAppliedRenderState(id), m.GetRenderState(id)) << "render state " << id;
    EXPECT_EQ(m.GetAppliedRenderState(RS_STENCILREF), 77u);
    // The reset put the wanted fog colour back to its default 0, and ApplyAll counts that as sent
    // in place of 0x123456.
    EXPECT_EQ(m.GetAppliedRenderState(RS_FOGCOLOR), 0u) << "the reset's default";
    EXPECT_EQ(m.GetAppliedSamplerState(1, SS_ADDRESSV), 9u) << "among the first ten";
    EXPECT_EQ(m.GetAppliedSamplerState(2, SS_ADDRESSU), 0u) << "clean past the tenth: as it was";
    EXPECT_EQ(m.GetSamplerState(2, SS_ADDRESSU), 4u);
    EXPECT_EQ(m.GetAppliedSamplerState(5, SS_MINFILTER), 8u) << "dirty past the tenth";
    // Puts back the wanted sampler values this test changed, so they do not stay in the shared
    // manager.
    m.SetSamplerState(1, SS_ADDRESSV, 0);
    m.SetSamplerState(2, SS_ADDRESSU, 0);
    m.SetSamplerState(5, SS_MINFILTER, 0);
}

// The first call sets the bit; the second, with the same value, leaves it set rather than toggling
// it.
TEST_F(RenderStates, SettingTheWantedValueAgainLeavesADirtyBitAsItWas)
{
    m.SetRenderState(RS_CULLMODE, 2);
    m.SetRenderState(RS_CULLMODE, 2);
    EXPECT_EQ(m.RenderDirtyMask(), uint64_t(1) << RS_CULLMODE);
}

TEST_F(RenderStates, ThePushLimitIs32AndAPopOnTheEmptyStackStillRestoresEntryZero)
{
    m.SetRenderState(RS_ZWRITEENABLE, 0);
    m.SetSamplerState(1, SS_MINFILTER, 1);
    m.Push();  // entry 0: depth write 0, stage 1 nearest
    // Entries 1 to 31 get ALPHAREF equal to their index, so after the loop the stack is full at 32
    // and the next push is refused and logged.
    for (int i = 1; i < RenderStateManager::kStackDepth; ++i) {
        m.SetRenderState(RS_ALPHAREF, uint32_t(i));
        m.Push();
    }
    EXPECT_EQ(m.Depth(), 32);
    m.SetRenderState(RS_ALPHAREF, 200);
    std::string log;
    {
        // Captured in its own scope so the text holds only what this push wrote.
        ConsoleCapture capture;
        m.Push();
        log = capture.Text();
    }
    EXPECT_EQ(log, "GPU state stack has run out of space\n");
    EXPECT_EQ(m.Depth(), 32);
    EXPECT_EQ(m.GetRenderState(RS_ALPHAREF), 200u) << "the refused push changes no wanted value";

    m.Pop();
    EXPECT_EQ(m.GetRenderState(RS_ALPHAREF), 31u) << "the 32nd entry, not the refused one";
    while (m.Depth() > 0) m.Pop();
    EXPECT_EQ(m.GetRenderState(RS_ZWRITEENABLE), 0u);

    // Changed after the stack is empty, so the pop from empty can show that it still copies entry
    // 0 back.
    m.SetRenderState(RS_ZWRITEENABLE, 1);
    m.SetSamplerState(1, SS_MINFILTER, 0);
    {
        ConsoleCapture capture;
        m.Pop();
        log = capture.Text();
    }
    EXPECT_EQ(log, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(m.Depth(), 0);
    EXPECT_EQ(m.GetRenderState(RS_ZWRITEENABLE), 0u) << "entry 0 restored anyway";
    EXPECT_EQ(m.GetSamplerState(1, SS_MINFILTER), 1u);
}

// A pop sets wanted values and dirty bits only; the applied value 1 stays until the next Apply
// sends 0.
TEST_F(RenderStates, APopOnlyChangesWantedValuesAndDirtyBits)
{
    m.Push();
    m.SetRenderState(RS_FOGENABLE, 1);
    m.Apply();
    m.Pop();
    EXPECT_EQ(m.GetRenderState(RS_FOGENABLE), 0u);
    EXPECT_EQ(m.GetAppliedRenderState(RS_FOGENABLE), 1u) << "sent at the next Apply";
    EXPECT_EQ(m.RenderDirtyMask(), uint64_t(1) << RS_FOGENABLE);
}

// Serialise skips state 0 and writes states 1 to 35 as 35 four-byte words, 140 bytes, answering
// the count.
TEST_F(RenderStates, SerialiseWritesStatesOneToThirtyFive)
{
    m.SetRenderState(RS_ZENABLE, 1);
    m.SetRenderState(RS_DESTBLENDALPHA, 9);
    IBuffer buffer(1, eBuffer_Grow, 1);
    EXPECT_EQ(m.Serialise(&buffer), 35);
    std::vector<uint32_t> words(35);
    buffer.Seek(0, 0);
    ASSERT_EQ(buffer.ReadRaw(words.data(), 4, 35), 140);
    EXPECT_EQ(words[0], 1u) << "state 1 first";
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(words[34], 9u) << "state 35 last";
}

// Each mode sets the colour and alpha factors to the same pair, and modes 4 and -1 give mode 0's 5
// and 6. Ext leaves the separate-alpha switch alone. The four write switches map to bits 0 to 3,
// so the first and third give 1 + 4 = 5.
TEST_F(RenderStates, BlendModesSetColourAndAlphaFactorsTogether)
{
    struct Mode {
        int mode;
        uint32_t src, dest;
    };
    const Mode modes[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {4, 5, 6}, {-1, 5, 6}};
    for (const Mode& b : modes) {
        GR_SetBlendMode(b.mode);
        EXPECT_EQ(m.GetRenderState(RS_SRCBLEND), b.src) << b.mode;
        EXPECT_EQ(m.GetRenderState(RS_SRCBLENDALPHA), b.src) << b.mode;
        EXPECT_EQ(m.GetRenderState(RS_DESTBLEND), b.dest) << b.mode;
        EXPECT_EQ(m.GetRenderState(RS_DESTBLENDALPHA), b.dest) << b.mode;
    }
    m.SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
    GR_SetBlendModeExt(9, 10);
    EXPECT_EQ(m.GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1u) << "left alone";
    GR_SetColourWriteEnable(true, false, true, false);
    EXPECT_EQ(m.GetRenderState(RS_COLORWRITEENABLE), 5u);
}

// With fog on, the range is taken as 16-bit values: 70000 - 65536 = 4464, and -10 is kept. Both
// are stored as float bits, with table mode 3 and the colour given full alpha. Fog off only clears
// the enable, while the options still record the new colour and range.
TEST_F(RenderStates, FogOffLeavesColourAndRangeAndFogOnSetsThemFromSixteenBitValues)
{
    GR_SetFog(true, 0x123456, 70000, -10);  // 70000 as 16 bits is 4464
    EXPECT_EQ(m.GetRenderState(RS_FOGENABLE), 1u);
    EXPECT_EQ(m.GetRenderState(RS_FOGTABLEMODE), 3u);
    EXPECT_EQ(m.GetRenderState(RS_FOGCOLOR), 0xFF123456u);
    EXPECT_EQ(m.GetRenderState(RS_FOGSTART), Bits(4464.0f));
    EXPECT_EQ(m.GetRenderState(RS_FOGEND), Bits(-10.0f));
    GR_SetFog(false, 0xFFFFFF, 1, 2);
    EXPECT_EQ(m.GetRenderState(RS_FOGENABLE), 0u);
    EXPECT_EQ(m.GetRenderState(RS_FOGCOLOR), 0xFF123456u);
    EXPECT_EQ(m.GetRenderState(RS_FOGSTART), Bits(4464.0f));
    EXPECT_EQ(g_RenderOptions.fogColour, 0xFFFFFFFFu) << "the options keep the new values";
    EXPECT_EQ(g_RenderOptions.fogEnd, 2.0f);
}

// Interpolation off sets mag and min filter 1 on all eight stages. The per-stage call turns stage
// 2 back to 0 without changing what the global getter answers. Repeat on gives address 0 and off
// gives 1 on both U and V.
TEST_F(RenderStates, InterpolationAndRepeatSetSamplerStatesPerStage)
{
    GR_Texture_SetInterpolation(false);
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(m.GetSamplerState(stage, SS_MAGFILTER), 1u);
        EXPECT_EQ(m.GetSamplerState(stage, SS_MINFILTER), 1u);
    }
    GR_Texture_SetInterpolationExt(2, true);
    EXPECT_EQ(m.GetSamplerState(2, SS_MINFILTER), 0u);
    EXPECT_TRUE(GR_Texture_GetInterpolationExt(2));
    EXPECT_FALSE(GR_Texture_GetInterpolation());
    GR_Texture_SetInterpolationExt(8, false);  // ignored
    EXPECT_TRUE(GR_Texture_GetInterpolationExt(8)) << "a stage above 7 answers true";

    GR_Texture_SetRepeat(true);
    EXPECT_EQ(m.GetSamplerState(5, SS_ADDRESSU), 0u);
    GR_Texture_SetRepeatExt(5, false);
    EXPECT_EQ(m.GetSamplerState(5, SS_ADDRESSU), 1u);
    EXPECT_EQ(m.GetSamplerState(5, SS_ADDRESSV), 1u);
    EXPECT_TRUE(GR_Texture_GetRepeat());
    EXPECT_FALSE(GR_Texture_GetRepeatExt(5));
    EXPECT_FALSE(GR_Texture_GetRepeatExt(9)) << "a stage above 7 answers false";
}

// The depth test follows the hidden option only in 3D mode and only for exactly 1, though any
// nonzero value sets the option. Culling on gives cull mode 2, and shading off gives shade mode 1.
TEST_F(RenderStates, TheDepthTestFollowsTheHiddenOptionOnlyIn3DModeAndTheAlphaTestNeedsADevice)
{
    GR_3D_SetHidden(1);
    EXPECT_EQ(m.GetRenderState(RS_ZENABLE), 0u) << "2D drawing has no depth test";
    g_3DMode = true;
    GR_3D_SetHidden(2);
    EXPECT_EQ(m.GetRenderState(RS_ZENABLE), 0u) << "only exactly 1 turns it on";
    EXPECT_TRUE(g_RenderOptions.hidden);
    GR_3D_SetHidden(1);
    EXPECT_EQ(m.GetRenderState(RS_ZENABLE), 1u);
    // Back to 2D so later tests do not start in 3D mode.
    g_3DMode = false;

    GR_3D_SetCulling(true);
    EXPECT_EQ(m.GetRenderState(RS_CULLMODE), 2u);
    GR_3D_SetShading(false);
    EXPECT_EQ(m.GetRenderState(RS_SHADEMODE), 1u);

    GR_SetAlphaTest(true);
    EXPECT_FALSE(GR_GetAlphaTest()) << "nothing while the device is not ready";
}

}  // namespace
