// Lights: both tables filled by the light built-ins, index checks, the light
// count that picks the emulation variant, and a lit block read back from the
// offscreen context.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Function3D.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"
#include "Files/State/Runner_Globals.h"
#include "support/RendererSession.h"

namespace {

// Each test starts with both light tables reset and layer mode off before Init3DFunctions runs, so
// the built-ins are registered under their d3d_ names. The LightsLayerMode test shows that with
// layer mode on, only the draw_light_ names exist.
class Lights : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        GR_Light_ResetAll();
        g_LayerMode = false;
        Init3DFunctions();
    }
    void TearDown() override
    {
        GR_Light_ResetAll();
        BuiltinTest::TearDown();
    }
};

// Checks four floats of one table entry; the label names which entry failed.
void ExpectVec4(const float* v, float a, float b, float c, float d, const char* what)
{
    EXPECT_FLOAT_EQ(v[0], a) << what;
    EXPECT_FLOAT_EQ(v[1], b) << what;
    EXPECT_FLOAT_EQ(v[2], c) << what;
    EXPECT_FLOAT_EQ(v[3], d) << what;
}

// Worked case: the direction (0, 0, -2) normalises to (0, 0, -1). The script table negates it and
// stores w 1, while the fixed-function table keeps it unnegated with w 0. Directional lights get a
// range of 1000000.
TEST_F(Lights, DirectionalLightFillsBothTables)
{
    // Colour 0x00BBGGRR = red 255, green 0, blue 51.
    Call("d3d_light_define_direction", {0, 0, 0, -2, 0x3300FF});
    const GRScriptLights& s = g_ScriptLights;
    ExpectVec4(s.direction[0], 0, 0, 1, 1, "script direction: normalised and negated");
    ExpectVec4(s.posRange[0], 0, 0, 0, 0, "script position");
    ExpectVec4(s.colour[0], 1.0f, 0.0f, 0.2f, 1.0f, "script colour");
    EXPECT_EQ(s.kind[0], 0);
    const GRLightEnvironment& e = g_LightEnvironment;
    ExpectVec4(e.position[0], 0, 0, -1, 0, "fixed-function direction, not negated");
    ExpectVec4(e.colour[0], 1.0f, 0.0f, 0.2f, 1.0f, "fixed-function colour");
    EXPECT_FLOAT_EQ(e.range[0], 1000000.0f);
    EXPECT_EQ(e.kind[0], 0);
}

// Range 0 stays 0 in the script table, but the fixed-function table stores 0.001, so the emulation
// never sees a zero range; range 50 passes through unchanged. The fixed-function w of 1 marks a
// position rather than a direction.
TEST_F(Lights, PointLightKeepsItsRangeScriptSideAndAPositiveOneForTheEmulation)
{
    Call("d3d_light_define_point", {2, 10, 20, 30, 0, 0xFFFFFF});
    Call("d3d_light_define_point", {3, 1, 2, 3, 50, 0});
    ExpectVec4(g_ScriptLights.posRange[2], 10, 20, 30, 0, "script position and range");
    ExpectVec4(g_ScriptLights.direction[2], 0, 0, 0, 0, "script direction");
    EXPECT_EQ(g_ScriptLights.kind[2], 1);
    ExpectVec4(g_LightEnvironment.position[2], 10, 20, 30, 1, "fixed-function position");
    EXPECT_FLOAT_EQ(g_LightEnvironment.range[2], 0.001f);
    EXPECT_FLOAT_EQ(g_LightEnvironment.range[3], 50.0f);
    EXPECT_EQ(g_LightEnvironment.kind[2], 1);
}

// A zero vector cannot be normalised, so both tables keep zeros. signbit checks that the script
// side's negation did not turn 0 into -0.
TEST_F(Lights, AZeroDirectionStoresNoNaN)
{
    Call("d3d_light_define_direction", {1, 0, 0, 0, 0xFFFFFF});
    ExpectVec4(g_ScriptLights.direction[1], 0, 0, 0, 1, "script side");
    ExpectVec4(g_LightEnvironment.position[1], 0, 0, 0, 0, "fixed-function side");
    EXPECT_FALSE(std::signbit(g_ScriptLights.direction[1][0])) << "0, not -0";
}

// Lights 0 and 3 are directional and light 5 is a point light, giving max(2, 1) = 2. Disabling 3
// gives max(1, 1) = 1. The mask keeps one bit per enabled index.
TEST_F(Lights, LightCountIsTheLargerOfTheEnabledDirectionalAndPointLights)
{
    Call("d3d_light_define_direction", {0, 1, 0, 0, 0});
    Call("d3d_light_define_direction", {3, 0, 1, 0, 0});
    Call("d3d_light_define_point", {5, 0, 0, 0, 10, 0});
    for (int i : {0, 3, 5}) Call("d3d_light_enable", {i, 1});
    EXPECT_EQ(g_LightEnvironment.lightCount, 2);
    EXPECT_EQ(g_LightEnvironment.enabledMask, (1u << 0) | (1u << 3) | (1u << 5));
    Call("d3d_light_enable", {3, 0});
    EXPECT_EQ(g_LightEnvironment.lightCount, 1);
    EXPECT_FALSE(g_ScriptLights.enabled[3]);
    EXPECT_TRUE(g_ScriptLights.enabled[5]);
    // A disabled light keeps its definition.
    ExpectVec4(g_LightEnvironment.position[3], 0, 1, 0, 0, "kept while disabled");
}

// Each call uses index 8 or -1, one past either end of 0..7.
TEST_F(Lights, AnIndexOutsideZeroToSevenIsReportedAndChangesNothing)
{
    const struct {
        const char* name;
        std::vector<Arg> args;
    } calls[] = {
        {"d3d_light_define_direction", {8, 1, 0, 0, 0xFF}},
        {"d3d_light_define_direction", {-1, 1, 0, 0, 0xFF}},
        {"d3d_light_define_point", {8, 1, 1, 1, 5, 0xFF}},
        {"d3d_light_enable", {-1, 1}},
    };
    for (const auto& c : calls) {
        // Clears the previous error so the assert below sees only this call's report.
        ReleaseLastError();
        Call(c.name, c.args);
        ASSERT_NE(g_pLastError, nullptr) << c.name;
        EXPECT_NE(std::string(g_pLastError->m_pString).find(
                      "Light index out of range - must be between 0 and 7 (inclusive)"),
                  std::string::npos)
            << c.name;
        // The room change flag staying at none shows the error did not stop the game.
        EXPECT_EQ(New_Room, ROOM_CHANGE_NONE) << "not fatal: " << c.name;
    }
    // Comparing bytes with a default-constructed table shows no call wrote anything.
    const GRScriptLights fresh;
    EXPECT_EQ(memcmp(&g_ScriptLights, &fresh, sizeof fresh), 0);
    EXPECT_EQ(g_LightEnvironment.enabledMask, 0u);
    // These zeros show an out-of-range index was not clamped into 0..7.
    EXPECT_EQ(g_LightEnvironment.range[7], 0.0f) << "index 8 did not wrap to 0 or 7";
    EXPECT_EQ(g_LightEnvironment.range[0], 0.0f);
}

// The colour word is 0x00BBGGRR, so 0x804020 gives red 32, green 64 and blue 128 over 255.
// Switching lighting sets both the global flag and the RS_LIGHTING render state.
TEST_F(Lights, AmbientAndLightingSwitch)
{
    EXPECT_EQ(g_ScriptLights.ambient, 0xFFFFFFFFu) << "start value";
    Call("d3d_light_define_ambient", {0x804020});
    EXPECT_EQ(g_ScriptLights.ambient, 0x804020u);
    ExpectVec4(g_LightEnvironment.ambient, 32 / 255.0f, 64 / 255.0f, 128 / 255.0f, 1, "ambient");
    Call("d3d_set_lighting", {1});
    EXPECT_TRUE(g_LightingEnabled);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_LIGHTING), 1u);
    Call("d3d_set_lighting", {0});
    EXPECT_FALSE(g_LightingEnabled);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_LIGHTING), 0u);
}

// This test runs without the fixture because it rebuilds the function table with layer mode on. It
// frees the table at the end so later tests register their own names.
TEST(LightsLayerMode, DrawLightNamesShareTheRoutines)
{
    Code_Function_Free();
    GR_Light_ResetAll();
    g_LayerMode = true;
    Init3DFunctions();
    // Layer mode matters only while the names are registered; the calls below run with it off.
    g_LayerMode = false;
    EXPECT_EQ(FindBuiltin("d3d_light_enable"), nullptr);
    ASSERT_NE(FindBuiltin("draw_light_enable"), nullptr);
    EXPECT_EQ(FindBuiltin("draw_light_enable"), F_LightEnable);
    Call("draw_light_define_point", {4, 1, 2, 3, 9, 0});
    Call("draw_light_enable", {4, 1});
    Call("draw_set_lighting", {1});
    EXPECT_TRUE(g_ScriptLights.enabled[4]);
    EXPECT_EQ(g_LightEnvironment.lightCount, 1);
    EXPECT_TRUE(g_LightingEnabled);
    GR_Light_ResetAll();
    GR_RenderStates_Reset();
    Code_Function_Free();
}

// A block seen from either side with one white light shining down -z, black
// ambient and lighting on: the face turned to the light reads the full draw
// colour, the face turned away reads black.
TEST(LitBlock, FaceTurnedToTheLightIsFullColourTheOppositeFaceBlack)
{
    // Opens an offscreen 64 x 64 context that the pixels are read back from.
    GLTest::RendererSession session(64, 64, 0, 24);
    ASSERT_TRUE(session.Ok()) << session.Error();
    GR_Light_ResetAll();
    Light_DefineAmbient(0x000000);
    Light_DefineDirection(0, 0, 0, -1, 0xFFFFFF);
    Light_Enable(0, true);
    GR_Lighting_Set(true);
    GR_Draw_SetColour(0xFFFFFF);
    GR_3D_Enable(true);

    const struct {
        float eyeZ;
        uint32_t expected;
        const char* face;
    } views[] = {
        {100.0f, GLTest::RGBA(254, 255, 255), "top face (normal +z, towards the light)"},
        {-100.0f, GLTest::RGBA(0, 0, 0), "bottom face (normal -z, away from the light)"},
    };
    // For each view, the eye sits at z = ±100 looking at the origin. The 40 x 40 x 10 block
    // centred there fills the middle pixel (32, 32) with its top or bottom face, against a blue
    // clear.
    for (const auto& v : views) {
        GR_D3D_Clear(GLTest::RGBA(0, 0, 255), 1.0f, 0, 3);
        GR_3D_SetProjectionExt(0, 0, v.eyeZ, 0, 0, 0, 0, 1, 0, 60, 1, 1, 1000);
        GR_3D_DrawBlock(-20, -20, -5, 20, 20, 5, -1, 1, 1);
        uint32_t pixel = session.Pixel(32, 32);
        // Each of the four bytes may differ by 2, which covers rounding in the lit colour (red
        // reads 254 in the expectation).
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(double((pixel >> shift) & 0xFF), double((v.expected >> shift) & 0xFF), 2.0)
                << v.face << std::hex << " pixel 0x" << pixel;
    }
    // Turns 3D off and resets the lights so later tests start unlit.
    GR_3D_Enable(false);
    GR_Light_ResetAll();
}

}  // namespace
