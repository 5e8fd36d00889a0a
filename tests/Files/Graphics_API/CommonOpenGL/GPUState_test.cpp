// The gpu_* built-ins over the render-state block (setters with their argument
// and array forms, getters, snapshots as ds_maps, the stack), the light
// queries, and which built-ins a game sees by its layer mode.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/RValue_Array.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Function3D.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "gl_builtin_test_support.h"
#include "support/RunHarness.h"

namespace {

// Gives a float's raw bit pattern, since fog start and end are kept as float bits inside 32-bit
// state words.
uint32_t Bits(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

RenderStateManager& States() { return g_RenderStateManager; }

// Copies the real values of a one-row array result; a length of 0 or a null row gives an empty
// vector.
std::vector<double> Reals(const Result& r)
{
    std::vector<double> out;
    int n = RValue_ArrayLength(&r.v);
    if (const RValue* items = n > 0 ? RValue_ArrayRowOf(&r.v, n) : nullptr)
        for (int i = 0; i < n; ++i) out.push_back(items[i].val);
    return out;
}

// States are reset before the base set-up, and layer mode is switched on before Init3DFunctions so
// the layer-only gpu_* and draw_light_* built-ins get registered.
class GPUState : public BuiltinTest {
protected:
    void SetUp() override
    {
        States().Reset();
        BuiltinTest::SetUp();
        g_LayerMode = true;
        Init3DFunctions();
    }
    void TearDown() override
    {
        g_LayerMode = false;
        DsMap_FreeAll();
        GR_Light_ResetAll();
        States().Reset();
        BuiltinTest::TearDown();
    }
    std::string TakeError() { return TakeReportedError(); }
};

TEST_F(GPUState, SingleValueSettersAndTheirGetters)
{
    // stored is the raw state word and answer the getter's value: blendenable keeps 3 but answers
    // 1, zwriteenable rounds 0.4 to 0 and 0.7 to 1, and alphatestref drops 128.9 to 128.
    const struct {
        const char* setter;
        double argument;
        int state;
        uint32_t stored;
        const char* getter;
        double answer;
    } cases[] = {
        {"gpu_set_blendenable", 0, RS_ALPHABLENDENABLE, 0, "gpu_get_blendenable", 0},
        {"gpu_set_blendenable", 3, RS_ALPHABLENDENABLE, 3, "gpu_get_blendenable", 1},
        {"gpu_set_ztestenable", 1, RS_ZENABLE, 1, "gpu_get_ztestenable", 1},
        {"gpu_set_zfunc", 3, RS_ZFUNC, 3, "gpu_get_zfunc", 3},
        {"gpu_set_zwriteenable", 0.4, RS_ZWRITEENABLE, 0, "gpu_get_zwriteenable", 0},
        {"gpu_set_zwriteenable", 0.7, RS_ZWRITEENABLE, 1, "gpu_get_zwriteenable", 1},
        {"gpu_set_cullmode", 2, RS_CULLMODE, 2, "gpu_get_cullmode", 2},
        {"gpu_set_alphatestenable", 1, RS_ALPHATESTENABLE, 1, "gpu_get_alphatestenable", 1},
        {"gpu_set_alphatestref", 128.9, RS_ALPHAREF, 128, "gpu_get_alphatestref", 128},
        {"gpu_set_alphatestfunc", 7, RS_ALPHAFUNC, 7, "gpu_get_alphatestfunc", 7},
    };
    for (const auto& c : cases) {
        // Every setter here answers -1.
        EXPECT_EQ(CallReal(c.setter, {c.argument}), -1.0) << c.setter;
        EXPECT_EQ(States().GetRenderState(c.state), c.stored) << c.setter;
        EXPECT_EQ(CallReal(c.getter), c.answer) << c.getter;
    }
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GPUState, WrongArgumentCountsAreReportedAndChangeNothing)
{
    const std::string tf = std::string("(takes a single true\f") + "alse parameter)";
    const struct {
        const char* name;
        std::vector<Arg> args;
        std::string message;
    } cases[] = {
        {"gpu_set_blendenable", {}, "gpu_set_blendenable() - wrong number of parameters " + tf},
        {"gpu_set_ztestenable", {1, 1}, "gpu_set_ztestenable() - wrong number of parameters " + tf},
        {"gpu_set_zfunc", {}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_zwriteenable", {}, "gpu_set_zwriteenable() - wrong number of parameters " + tf},
        {"gpu_set_fog", {1, 2, 3}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {1}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_cullmode", {}, "gpu_set_cullmode() - should be passed a single parameter"},
        {"gpu_set_blendmode", {1, 2}, "gpu_set_blendmode() - should be passed a single parameter"},
        {"gpu_set_blendmode_ext", {1}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext_sepalpha", {1, 2}, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
        {"gpu_set_colourwriteenable", {1, 1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_colorwriteenable", {}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_alphatestenable", {}, "gpu_set_alphatestenable() - wrong number of parameters " + tf},
        {"gpu_set_alphatestref", {}, "gpu_set_alphatestref() - should be passed a single parameter"},
        {"gpu_set_alphatestfunc", {1, 2}, "gpu_set_alphatestfunc() - should be passed a single parameter"},
        {"gpu_set_texfilter", {}, "gpu_set_texfilter() - should be passed a single parameter"},
        {"gpu_set_texfilter_ext", {1}, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_texrepeat", {}, "gpu_set_texrepeat() - should be passed a single parameter"},
        {"gpu_set_texrepeat_ext", {1}, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_get_texfilter_ext", {}, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_texrepeat_ext", {1, 2}, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
    };
    // Applying first leaves the dirty flag clear, so any change a rejected call made would show up
    // as dirty.
    States().Apply();
    for (const auto& c : cases) {
        Call(c.name, c.args);
        EXPECT_EQ(TakeError(), c.message) << c.name;
        EXPECT_FALSE(States().IsDirty()) << c.name;
    }
}

TEST_F(GPUState, GettersGivenArgumentsReportAndAnswerTheirDefault)
{
    const struct {
        const char* name;
        double answer;
        const char* message;
    } cases[] = {
        {"gpu_get_zfunc", 0, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_get_blendenable", 0, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_texfilter", 0, "gpu_get_texfilter() - shouldn't take any arguments"},
        {"gpu_get_blendmode", -1, "gpu_get_blendmode() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext", -1, "gpu_get_blendmode_ext() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext_sepalpha", -1, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_colorwriteenable", 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
    };
    // ZFUNC is made 6 so that the getters' answer of 0 shows they return a default rather than the
    // stored state; both colour-write getters report under the same name.
    States().SetRenderState(RS_ZFUNC, 6);
    for (const auto& c : cases) {
        EXPECT_EQ(CallReal(c.name, {1}), c.answer) << c.name;
        EXPECT_EQ(TakeError(), c.message) << c.name;
    }
    // gpu_get_fog checks nothing.
    Result fog = Call("gpu_get_fog", {1});
    EXPECT_EQ(Reals(fog).size(), 4u);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GPUState, FogSetsColourStartAndEndOnlyWhenEnabled)
{
    // The colour 0x0000FF is stored as 0xFF0000FF, gaining a full alpha byte, and start and end
    // are stored as float bits.
    Call("gpu_set_fog", {1, 0x0000FF, 10.5, 100});
    EXPECT_EQ(States().GetRenderState(RS_FOGENABLE), 1u);
    EXPECT_EQ(States().GetRenderState(RS_FOGCOLOR), 0xFF0000FFu);
    EXPECT_EQ(States().GetRenderState(RS_FOGSTART), Bits(10.5f));
    EXPECT_EQ(States().GetRenderState(RS_FOGEND), Bits(100.0f));
    // Disabling changes only the enable flag; colour, start and end keep the earlier 0xFF0000FF,
    // 10.5 and 100, as the next read shows.
    Call("gpu_set_fog", {0, 0xFF0000, 1, 2});
    EXPECT_EQ(States().GetRenderState(RS_FOGENABLE), 0u);
    Result fog = Call("gpu_get_fog");
    EXPECT_EQ(Reals(fog), (std::vector<double>{0, double(0xFF0000FFu), 10.5, 100}));
    {
        // The four-value array form works like the four arguments, and the state outlives the
        // array, which is freed at the end of this block.
        ArrayValue four({1, 0x00FF00, 5, 50});
        Call("gpu_set_fog", {four.v});
    }
    Result again = Call("gpu_get_fog");
    EXPECT_EQ(Reals(again), (std::vector<double>{1, double(0xFF00FF00u), 5, 50}));
    EXPECT_EQ(TakeError(), "");
    ArrayValue three({1, 2, 3});
    // A three-value array is reported and changes nothing; the colour stays 0xFF00FF00.
    Call("gpu_set_fog", {three.v});
    EXPECT_EQ(TakeError(), "gpu_set_fog() - invalid array (must be 4 values)");
    EXPECT_EQ(States().GetRenderState(RS_FOGCOLOR), 0xFF00FF00u);
}

TEST_F(GPUState, BlendModes)
{
    for (int mode = 0; mode < 4; ++mode) {
        // Turning separate alpha on first checks that a plain mode switches it off again and
        // copies the colour factors to the alpha ones.
        Call("gpu_set_blendmode_ext_sepalpha", {9, 9, 9, 9});
        Call("gpu_set_blendmode", {mode});
        EXPECT_EQ(States().GetRenderState(RS_SEPARATEALPHABLENDENABLE), 0u);
        EXPECT_EQ(States().GetRenderState(RS_SRCBLEND), States().GetRenderState(RS_SRCBLENDALPHA));
        EXPECT_EQ(CallReal("gpu_get_blendmode"), mode);
    }
    // Factors 2 and 3 match no plain mode, so gpu_get_blendmode answers -1.
    Call("gpu_set_blendmode_ext", {2, 3});
    Result ext = Call("gpu_get_blendmode_ext");
    EXPECT_EQ(Reals(ext), (std::vector<double>{2, 3}));
    EXPECT_EQ(CallReal("gpu_get_blendmode"), -1.0);
    {
        ArrayValue two({5, 4});
        // The pair (5, 4) matches plain mode 2 and sets the alpha factors to the same 5 and 4.
        Call("gpu_set_blendmode_ext", {two.v});
    }
    EXPECT_EQ(CallReal("gpu_get_blendmode"), 2.0);
    EXPECT_EQ(CallReal("gpu_get_blendmode_srcalpha"), 5.0);
    EXPECT_EQ(CallReal("gpu_get_blendmode_destalpha"), 4.0);
    EXPECT_EQ(TakeError(), "");
    {
        ArrayValue three({5, 4, 1});
        Call("gpu_set_blendmode_ext", {three.v});
        EXPECT_EQ(TakeError(), "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
        Call("gpu_set_blendmode_ext_sepalpha", {three.v});
        EXPECT_EQ(TakeError(), "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    }
    // Different alpha factors: no plain mode.
    Call("gpu_set_blendmode_ext_sepalpha", {5, 6, 1, 4});
    EXPECT_EQ(States().GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1u);
    EXPECT_EQ(CallReal("gpu_get_blendmode"), -1.0);
    EXPECT_EQ(CallReal("gpu_get_blendmode_src"), 5.0);
    EXPECT_EQ(CallReal("gpu_get_blendmode_dest"), 6.0);
    Result sep = Call("gpu_get_blendmode_ext_sepalpha");
    EXPECT_EQ(Reals(sep), (std::vector<double>{5, 6, 1, 4}));
    {
        // With alpha factors equal to the colour ones, (1, 4) again reads as plain mode 3.
        ArrayValue four({1, 4, 1, 4});
        Call("gpu_set_blendmode_ext_sepalpha", {four.v});
    }
    EXPECT_EQ(CallReal("gpu_get_blendmode"), 3.0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GPUState, ColourWriteMaskAndSamplers)
{
    // Red is bit 0 and blue bit 2, so (1, 0, 1, 0) gives 1 + 4 = 5.
    Call("gpu_set_colourwriteenable", {1, 0, 1, 0});
    EXPECT_EQ(States().GetRenderState(RS_COLORWRITEENABLE), 5u);
    {
        ArrayValue four({0, 2, 0, -1});
        // Any nonzero value counts as on: green (bit 1) and alpha (bit 3) give 2 + 8 = 10, and the
        // getter answers 0 or 1 per channel.
        Call("gpu_set_colorwriteenable", {four.v});
    }
    EXPECT_EQ(States().GetRenderState(RS_COLORWRITEENABLE), 10u);
    Result mask = Call("gpu_get_colourwriteenable");
    EXPECT_EQ(Reals(mask), (std::vector<double>{0, 1, 0, 1}));

    // Filter 0 stores 1 in both filter states of all eight stages, and the getter maps it back to
    // 0.
    Call("gpu_set_texfilter", {0});
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(States().GetSamplerState(stage, SS_MAGFILTER), 1u);
        EXPECT_EQ(States().GetSamplerState(stage, SS_MINFILTER), 1u);
    }
    EXPECT_EQ(CallReal("gpu_get_texfilter"), 0.0);
    Call("gpu_set_texfilter_ext", {3, 1});
    Call("gpu_set_texfilter_ext", {9, 1});  // ignored
    EXPECT_EQ(CallReal("gpu_get_texfilter_ext", {3}), 1.0);
    EXPECT_EQ(CallReal("gpu_get_texfilter_ext", {2}), 0.0);
    // Stage 9 is out of range and answers 0 without an error, like stage -1 below.
    EXPECT_EQ(CallReal("gpu_get_texfilter_ext", {9}), 0.0);
    // Repeat 1 stores 0 in the address state of every stage; stage 7 set to 0 below stores 1.
    Call("gpu_set_texrepeat", {1});
    for (int stage = 0; stage < 8; ++stage) EXPECT_EQ(States().GetSamplerState(stage, SS_ADDRESSV), 0u);
    EXPECT_EQ(CallReal("gpu_get_texrepeat"), 1.0);
    Call("gpu_set_texrepeat_ext", {7, 0});
    EXPECT_EQ(States().GetSamplerState(7, SS_ADDRESSU), 1u);
    EXPECT_EQ(CallReal("gpu_get_texrepeat_ext", {7}), 0.0);
    EXPECT_EQ(CallReal("gpu_get_texrepeat_ext", {6}), 1.0);
    EXPECT_EQ(CallReal("gpu_get_texrepeat_ext", {-1}), 0.0);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(GPUState, SnapshotsAsMaps)
{
    // Sampler states of stages 1-7 outlive a reset: start from known ones.
    Call("gpu_set_texfilter", {1});
    Call("gpu_set_texrepeat", {1});
    Call("gpu_set_fog", {1, 0x123456, 3.25, 40});
    Call("gpu_set_zfunc", {2});
    Call("gpu_set_texfilter_ext", {5, 0});
    int id = int(CallReal("gpu_get_state"));
    const CDS_Map* map = DsMap_Get(id);
    ASSERT_NE(map, nullptr);
    // 18 render-state keys, and 32 that fit the four per-stage sampler keys seen below times
    // stages 0 to 7.
    EXPECT_EQ(map->Size(), 18 + 32);
    // -999 marks a missing key, a value no state takes here.
    auto value = [&](const char* key) {
        const CDS_MapNode* n = map->FindText(key);
        return n ? n->m_value.val : -999.0;
    };
    EXPECT_EQ(value("fogcolor"), double(0xFF123456u));
    EXPECT_EQ(value("fogstart"), 3.25);
    EXPECT_EQ(value("fogend"), 40.0);
    EXPECT_EQ(value("zfunc"), 2.0);
    EXPECT_EQ(value("destblend"), 6.0);
    // Stage 5 was set to 0 after the global filter 1, so its filter states are 1 while stage 4
    // keeps 0.
    EXPECT_EQ(value("magfilter5"), 1.0);
    EXPECT_EQ(value("minfilter5"), 1.0);
    EXPECT_EQ(value("magfilter4"), 0.0);
    EXPECT_EQ(value("addressv7"), 0.0);

    // Applying a map: known keys set their state, sampler keys their stage;
    // other keys, stages beyond 7 and non-string keys are skipped.
    int other = DsMap_Create();
    DsMap_AddReal(other, "zfunc", 6);
    DsMap_AddReal(other, "fogend", 12.75);
    DsMap_AddReal(other, "fogcolor", double(0xFF00FF00u));
    DsMap_AddReal(other, "addressu2", 1);
    DsMap_AddReal(other, "magfilter9", 1);
    // magfilter9 names a stage past 7, magfilter has no stage and minfilterx no number, so all
    // three are skipped and stage 0's filters stay 0.
    DsMap_AddReal(other, "magfilter", 1);
    DsMap_AddReal(other, "minfilterx", 1);
    DsMap_AddReal(other, "unknown", 1);
    DsMap_AddRealKeyReal(other, 12.0, 0);  // would be blendenable by number
    EXPECT_EQ(CallReal("gpu_set_state", {other}), -1.0);
    EXPECT_EQ(States().GetRenderState(RS_ZFUNC), 6u);
    EXPECT_EQ(States().GetRenderState(RS_FOGEND), Bits(12.75f));
    EXPECT_EQ(States().GetRenderState(RS_FOGCOLOR), 0xFF00FF00u);
    EXPECT_EQ(States().GetSamplerState(2, SS_ADDRESSU), 1u);
    EXPECT_EQ(States().GetSamplerState(0, SS_MAGFILTER), 0u);
    EXPECT_EQ(States().GetSamplerState(0, SS_MINFILTER), 0u);
    // The numeric key 12 is skipped, so blendenable keeps 1.
    EXPECT_EQ(States().GetRenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(TakeError(), "");

    // The first snapshot puts everything back.
    Call("gpu_set_state", {id});
    EXPECT_EQ(States().GetRenderState(RS_ZFUNC), 2u);
    EXPECT_EQ(States().GetRenderState(RS_FOGEND), Bits(40.0f));
    EXPECT_EQ(States().GetRenderState(RS_FOGCOLOR), 0xFF123456u);
    EXPECT_EQ(States().GetSamplerState(2, SS_ADDRESSU), 0u);

    Call("gpu_set_state", {id + 100});
    EXPECT_EQ(TakeError(), "gpu_set_state() - ds_map index is invalid");
}

TEST_F(GPUState, PushAndPopRestoreTheWantedStates)
{
    // The result is preset to 5 and the built-in called directly, showing that gpu_push_state
    // leaves the result untouched.
    Result r;
    r.v = RValue_MakeReal(5);
    Call("gpu_set_cullmode", {1});
    FindBuiltin("gpu_push_state")(&r.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(r.Real(), 5.0);
    Call("gpu_set_cullmode", {2});
    Call("gpu_set_texfilter", {0});
    // Popping restores cullmode 1 and filter 1 from the push and brings the depth back to 0.
    Call("gpu_pop_state");
    EXPECT_EQ(CallReal("gpu_get_cullmode"), 1.0);
    EXPECT_EQ(CallReal("gpu_get_texfilter"), 1.0);
    EXPECT_EQ(States().Depth(), 0);
}

TEST_F(GPUState, LightQueries)
{
    EXPECT_EQ(CallReal("draw_light_get_ambient"), double(0xFFFFFFFFu));
    Call("draw_light_define_ambient", {0x203040});
    // The ambient getter returns 0x203040 exactly as given, with no alpha byte added, unlike fog
    // and the light colours below.
    EXPECT_EQ(CallReal("draw_light_get_ambient"), double(0x203040));
    EXPECT_EQ(CallReal("draw_get_lighting"), 0.0);
    Call("draw_set_lighting", {1});
    EXPECT_EQ(CallReal("draw_get_lighting"), 1.0);

    Call("draw_light_define_direction", {2, 0, 0, -2, 0x0080FF});
    Call("draw_light_enable", {2, 1});
    Result dir = Call("draw_light_get", {2});
    EXPECT_EQ(Reals(dir), (std::vector<double>{1, 0, 0, 0, 1, 1, double(0xFF0080FFu)}));
    Call("draw_light_define_point", {5, 10, 20, 30, 64, 0xFFFFFF});
    Result point = Call("draw_light_get", {5});
    EXPECT_EQ(Reals(point), (std::vector<double>{0, 1, 10, 20, 30, 64, double(0xFFFFFFFFu)}));
    EXPECT_EQ(TakeError(), "");
    // Indices 8 and -1 lie outside 0 to 7: reported, with an undefined result.
    for (int bad : {8, -1}) {
        Result r = Call("draw_light_get", {bad});
        EXPECT_EQ(TakeError(), "draw_light_get() - light index out of range");
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED));
    }
}

TEST(GPUStateRegistrar, TheBuiltinSetsFollowTheLayerMode)
{
    const std::vector<const char*> layerOnly = {"gpu_get_state", "gpu_set_state", "gpu_push_state", "gpu_pop_state",
                                                "gpu_set_blendmode", "gpu_get_texrepeat_ext", "gpu_set_colorwriteenable",
                                                "draw_light_get_ambient", "draw_light_get", "draw_get_lighting",
                                                "matrix_stack_push", "draw_set_lighting"};
    const std::vector<const char*> classicOnly = {"d3d_start", "d3d_set_fog", "d3d_light_enable", "d3d_model_draw"};
    for (bool layer : {false, true}) {
        // The registry is cleared before each Init3DFunctions, so nothing from the other mode is
        // left behind.
        Code_Function_Free();
        g_LayerMode = layer;
        Init3DFunctions();
        for (const char* name : layerOnly) EXPECT_EQ(FindBuiltin(name) != nullptr, layer) << name;
        for (const char* name : classicOnly) EXPECT_EQ(FindBuiltin(name) != nullptr, !layer) << name;
        EXPECT_NE(FindBuiltin("matrix_build"), nullptr);
    }
    // In layer mode the GPU built-ins follow the matrix stack and come before
    // the draw_light_* family, whose queries come last.
    int stack = -1, gpu = -1, define = -1, query = -1;
    // Code_Function_Find gives each built-in's index, which follows the order of registration.
    Code_Function_Find("matrix_stack_is_empty", &stack);
    Code_Function_Find("gpu_set_blendenable", &gpu);
    Code_Function_Find("draw_light_define_ambient", &define);
    Code_Function_Find("draw_get_lighting", &query);
    EXPECT_LT(stack, gpu);
    EXPECT_LT(gpu, define);
    EXPECT_LT(define, query);
    // Leaves classic mode and an empty registry for the tests that follow.
    g_LayerMode = false;
    Code_Function_Free();
}

// --- In a running game ---------------------------------------------------------------------------------

// Starts a one-room game with the header's layer-mode word; whether the
// runner is in layer mode afterwards.
bool StartGame(RunTest::RunHarness& h, uint32_t layerModeWord)
{
    h.game.header.layerMode = layerModeWord;
    h.AddRoom(gdw::Room("rm"));
    return h.Start() && g_LayerMode;
}

TEST(GPUStateGame, ASnapshotSetBackMarksNothingDirty)
{
    RunTest::RunHarness h;
    // Header word 2 puts the runner in layer mode, so gpu_get_state is there and d3d_start is not.
    ASSERT_TRUE(StartGame(h, 2));
    ASSERT_NE(FindBuiltin("gpu_get_state"), nullptr);
    EXPECT_EQ(FindBuiltin("d3d_start"), nullptr);
    h.Tick(1);
    // States a game might set, fog colour with its alpha byte included.
    Call("gpu_set_fog", {1, 0xC0FFEE, 12.125, 480});
    Call("gpu_set_blendmode_ext_sepalpha", {2, 6, 1, 4});
    Call("gpu_set_texrepeat_ext", {6, 1});
    Call("gpu_set_colourwriteenable", {1, 1, 0, 1});
    // Applying clears the dirty state; setting back a snapshot of the same values must then mark
    // nothing dirty, in both render and sampler masks.
    States().Apply();
    ASSERT_FALSE(States().IsDirty());
    // Every render state is recorded so the round trip through the map can be checked word for
    // word.
    uint32_t before[RenderStateManager::kRenderStates];
    for (int i = 0; i < RenderStateManager::kRenderStates; ++i) before[i] = States().GetRenderState(i);
    double map = CallReal("gpu_get_state");
    Call("gpu_set_state", {map});
    EXPECT_FALSE(States().IsDirty());
    EXPECT_EQ(States().RenderDirtyMask(), 0u);
    EXPECT_EQ(States().SamplerDirtyMask(), 0u);
    for (int i = 0; i < RenderStateManager::kRenderStates; ++i) EXPECT_EQ(States().GetRenderState(i), before[i]) << i;
    h.Tick(1);
}

TEST(GPUStateGame, AClassicGameHasTheD3DFamilyInstead)
{
    RunTest::RunHarness h;
    // Header word 1 starts the game without layer mode, so StartGame answers false while the game
    // still runs.
    EXPECT_FALSE(StartGame(h, 1));
    ASSERT_TRUE(h.Running());
    EXPECT_EQ(FindBuiltin("gpu_get_state"), nullptr);
    EXPECT_EQ(FindBuiltin("draw_light_get"), nullptr);
    EXPECT_NE(FindBuiltin("d3d_start"), nullptr);
    EXPECT_NE(FindBuiltin("shader_set"), nullptr);
    EXPECT_NE(FindBuiltin("vertex_format_begin"), nullptr);
}

}  // namespace
