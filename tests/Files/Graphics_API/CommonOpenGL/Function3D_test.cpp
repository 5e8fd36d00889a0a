// The matrix, frustum, matrix-stack and d3d built-ins called by name, and the
// registrar's choice of built-ins by the game's layer mode.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/RValue_Array.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_Model.h"
#include "Files/Graphics/GR_Recorder.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Function3D.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/State/Runner_Globals.h"
#include "gl_builtin_test_support.h"
#include "support/RendererSession.h"

namespace {

// Collects the numbers of a result's array. It tries a row of 3 (a transformed vertex) first, then
// a row of 16 (a matrix), and stops at the first length RValue_ArrayRowOf gives a row for. If
// neither fits, it returns an empty vector, so ExpectNear's size check fails instead of reading
// past the end.
std::vector<double> Reals(const Result& r)
{
    std::vector<double> out;
    const RValue* items = nullptr;
    for (int n : {3, 16})
        if ((items = RValue_ArrayRowOf(&r.v, n))) {
            for (int i = 0; i < n; ++i) out.push_back(items[i].val);
            break;
        }
    return out;
}

// The 4 x 4 identity as 16 elements, with the ones at indices 0, 5, 10 and 15.
std::vector<double> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The size is checked with ASSERT, so a length mismatch ends the comparison before any element is
// indexed; the elements are then compared within 1e-5.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

// Gives an empty string when no error is recorded, so an expected message is never found in it and
// the check fails rather than crashing.
std::string LastError() { return g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : ""; }

class Function3D : public BuiltinTest {
protected:
    // g_LayerMode must be set before Init3DFunctions, because the registrar picks which built-ins
    // exist by that flag (see TheGameGenerationPicksTheFamilies).
    void SetUp() override
    {
        BuiltinTest::SetUp();
        // layerMode is already final here: a derived constructor, such as Function3DLayer's, runs
        // before SetUp.
        g_LayerMode = layerMode;
        Init3DFunctions();
    }
    void TearDown() override
    {
        // The frustum and matrix stack are global, so they are reset here to keep one case's
        // builds and pushes out of the next.
        g_LayerMode = false;
        GR_Frustum_Reset();
        GR_MatrixStack_Clear();
        BuiltinTest::TearDown();
    }
    // A fatal report sets the ending flag; the next case starts clean.
    void ExpectError(const std::string& text, bool fatal)
    {
        EXPECT_NE(LastError().find(text), std::string::npos) << "wanted \"" << text << "\", got \"" << LastError()
                                                             << "\"";
        // A fatal report is recognised by New_Room being ROOM_CHANGE_STOP_RUN; a non-fatal one
        // leaves it untouched. Both are cleared below so the next call is judged on its own.
        EXPECT_EQ(New_Room == ROOM_CHANGE_STOP_RUN, fatal) << text;
        ReleaseLastError();
        g_ErrorEnding = false;
        New_Room = ROOM_CHANGE_NONE;
    }
    bool layerMode = false;
};

// With a device (made before the memory check starts): matrix writes reach
// the current matrices only then.
class Function3DGL : public Function3D {
protected:
    void SetUp() override
    {
        // The session member is constructed before SetUp, so the device exists before the base
        // SetUp runs; a failed session stops the case here.
        ASSERT_TRUE(session.Ok()) << session.Error();
        Function3D::SetUp();
    }
    GLTest::RendererSession session{32, 32};
};

TEST_F(Function3D, MatrixBuildRotatesAboutYThenXThenZThenScalesThenMoves)
{
    // The arguments are position, rotation about x, y and z, then scale. A 90 degree turn about z
    // sends (1, 0, 0) to (0, -1, 0); the second build scales z by 2 and moves by (10, 20, 30), so
    // (0, 0, 1) becomes (10, 20, 32).
    Result r = Call("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1});
    ArrayValue m(Reals(r));
    ExpectNear(Reals(Call("matrix_transform_vertex", {m.v, 1, 0, 0})), {0, -1, 0}, "90 degrees about z");
    Result s = Call("matrix_build", {10, 20, 30, 0, 0, 0, 1, 1, 2});
    ArrayValue scaled(Reals(s));
    ExpectNear(Reals(Call("matrix_transform_vertex", {scaled.v, 0, 0, 1})), {10, 20, 32}, "scaled, then moved");
    // The written-out elements equal the product of the rotation builders.
    Result full = Call("matrix_build", {1, 2, 3, 30, 45, 60, 1, 1, 1});
    // The angles follow the argument order: x gets 30, y gets 45 and z gets 60, multiplied as Y
    // then X then Z, with the position written into elements 12 to 14.
    Matrix44 ry, rx, rz, t;
    Matrix44_BuildRotationY(ry, 45);
    Matrix44_BuildRotationX(rx, 30);
    Matrix44_BuildRotationZ(rz, 60);
    Matrix44_Multiply(t, ry, rx);
    Matrix44_Multiply(t, t, rz);
    t.m[12] = 1, t.m[13] = 2, t.m[14] = 3;
    ExpectNear(Reals(full), std::vector<double>(t.m, t.m + 16), "RotationY x RotationX x RotationZ");
}

TEST_F(Function3D, MatrixBuildRefusesNonRealArguments)
{
    // An int32 among the nine arguments is refused even though 90 is a valid angle, and three
    // arguments are refused as the wrong count; both reports are fatal.
    RValue i32 = RValue_MakeInt32(90);
    Call("matrix_build", {0, 0, 0, 0, 0, i32, 1, 1, 1});
    ExpectError("Illegal argument type", true);
    Call("matrix_build", {0, 0, 0});
    ExpectError("Illegal argument count or type", true);
}

TEST_F(Function3D, MultiplyAppliesTheFirstMatrixFirst)
{
    // A rotates and then moves 5 along x, while B scales by (2, 3, 4). Transforming by the product
    // must match transforming by A and then by B.
    ArrayValue a(Reals(Call("matrix_build", {5, 0, 0, 0, 0, 90, 1, 1, 1})));
    ArrayValue b(Reals(Call("matrix_build", {0, 0, 0, 0, 0, 0, 2, 3, 4})));
    ArrayValue ab(Reals(Call("matrix_multiply", {a.v, b.v})));
    std::vector<double> p = Reals(Call("matrix_transform_vertex", {a.v, 1, 2, 3}));
    ExpectNear(Reals(Call("matrix_transform_vertex", {ab.v, 1, 2, 3})),
               Reals(Call("matrix_transform_vertex", {b.v, p[0], p[1], p[2]})), "A then B");
}

TEST_F(Function3D, MatrixArgumentsAreCheckedBeforeTheyAreRead)
{
    ArrayValue good(Identity());
    // shortOne has 11 elements and longOne 17, so each misses the required 16 by one.
    ArrayValue shortOne({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    ArrayValue longOne(std::vector<double>(17, 1.0));
    const struct {
        const char* name;
        std::vector<Arg> args;
        const char* message;
    } cases[] = {
        {"matrix_multiply", {good.v, shortOne.v}, "Illegal matrix"},
        {"matrix_multiply", {good.v, 3}, "Illegal argument type"},
        {"matrix_multiply", {good.v}, "Illegal argument count"},
        {"matrix_transform_vertex", {shortOne.v, 1, 2, 3}, "Illegal matrix"},
        {"matrix_transform_vertex", {7, 1, 2, 3}, "Illegal argument type"},
        {"matrix_set", {2, shortOne.v}, "Illegal matrix"},
        {"matrix_set", {2, longOne.v}, "Illegal matrix"},
        {"matrix_set", {2, 4}, "Illegal matrix"},
        {"matrix_set", {3, good.v}, "Illegal matrix type"},
        {"matrix_get", {-1}, "Illegal matrix type"},
        {"matrix_build_projection_perspective", {0, 10, 1, 100}, "can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov", {60, 0, 1, 100}, "can't have fov or aspect of zero"},
    };
    // Every case is expected to be fatal; ExpectError clears the error after each one, so the
    // cases do not leak into each other.
    for (const auto& c : cases) {
        Result r = Call(c.name, c.args);
        ExpectError(c.message, true);
    }
}

TEST_F(Function3DGL, MatrixSetAndGetGoThroughTheCurrentMatrices)
{
    ArrayValue m(Reals(Call("matrix_build", {1, 2, 3, 0, 0, 0, 1, 1, 1})));
    Call("matrix_set", {MATRIX_WORLD, m.v});
    ExpectNear(Reals(Call("matrix_get", {MATRIX_WORLD})), Reals(Call("matrix_build", {1, 2, 3, 0, 0, 0, 1, 1, 1})),
               "world");
    // d3d_transform_vertex uses the world matrix just set, so (1, 1, 1) moved by (1, 2, 3) gives
    // (2, 3, 4).
    ExpectNear(Reals(Call("d3d_transform_vertex", {1, 1, 1})), {2, 3, 4}, "world transform of a point");
    Matrix44 wvp, expected, view, projection, world;
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    GR_Matrix_Get(MATRIX_WORLD, world);
    // The combined matrix is expected as world x view x projection, in that order.
    Matrix44_Multiply(expected, world, view);
    Matrix44_Multiply(expected, expected, projection);
    GR_Matrix_Get(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    ExpectNear(std::vector<double>(wvp.m, wvp.m + 16), std::vector<double>(expected.m, expected.m + 16), "products");
}

TEST_F(Function3DGL, FrustumKeepsWhatIsAheadAndDropsWhatIsBehind)
{
    // Before any build every plane faces (-1, -1, -1) through the origin.
    EXPECT_EQ(CallReal("frustum_test_sphere", {1, 1, 1, 0}), 0.0);
    EXPECT_EQ(CallReal("frustum_test_sphere", {-1, -1, -1, 0}), 1.0);
    // A camera at the origin looks along +z with near 1 and far 100. So z = 50 is inside, and z =
    // 150 is beyond. A radius of 60 at 150 reaches back to 90, which crosses the far plane.
    GR_3D_SetProjectionExt(0, 0, 0, 0, 0, 1, 0, 1, 0, 60, 1, 1, 100);
    EXPECT_EQ(CallReal("frustum_build"), 0.0);
    EXPECT_EQ(CallReal("frustum_test_sphere", {0, 0, 50, 0}), 1.0) << "ahead, between near and far";
    EXPECT_EQ(CallReal("frustum_test_sphere", {0, 0, -50, 0}), 0.0) << "behind";
    EXPECT_EQ(CallReal("frustum_test_sphere", {0, 0, 150, 0}), 0.0) << "beyond far";
    EXPECT_EQ(CallReal("frustum_test_sphere", {0, 0, 150, 60}), 1.0) << "cuts the far plane";
    EXPECT_EQ(CallReal("frustum_test_sphere", {500, 0, 50, 0}), 0.0) << "far to the side";
    // The frustum stays as built when the matrices change.
    GR_3D_SetProjectionExt(0, 0, 0, 0, 0, -1, 0, 1, 0, 60, 1, 1, 100);
    EXPECT_EQ(CallReal("frustum_test_sphere", {0, 0, 50, 0}), 1.0);
}

TEST_F(Function3DGL, TransformStackHolds51AndAnswersZeroWhenFull)
{
    Call("d3d_transform_stack_clear");
    EXPECT_EQ(CallReal("d3d_transform_stack_pop"), 0.0);
    // The stack holds 51 entries: a pop on an empty stack answers 0, the 51 pushes answer 1, and
    // the 52nd push answers 0.
    for (int i = 0; i < 51; ++i) ASSERT_EQ(CallReal("d3d_transform_stack_push"), 1.0) << i;
    EXPECT_EQ(CallReal("d3d_transform_stack_push"), 0.0);
    EXPECT_EQ(CallReal("d3d_transform_stack_empty"), 0.0);
    // Rotation then translation: a point is rotated first, then moved.
    Call("d3d_transform_set_rotation_z", {90});
    Call("d3d_transform_add_translation", {10, 0, 0});
    // A 90 degree turn about z sends (1, 0, 0) to (0, -1, 0), and the added translation then gives
    // (10, -1, 0).
    ExpectNear(Reals(Call("d3d_transform_vertex", {1, 0, 0})), {10, -1, 0}, "rotate, then move");
    Call("d3d_transform_stack_clear");
    EXPECT_EQ(CallReal("d3d_transform_stack_empty"), 1.0);
}

class Function3DLayer : public Function3D {
protected:
    // Set in the constructor so it is in place before Function3D::SetUp registers the built-ins.
    Function3DLayer() { layerMode = true; }
};

TEST_F(Function3DLayer, MatrixStackPushPopSetAndClear)
{
    EXPECT_EQ(CallReal("matrix_stack_is_empty"), 1.0);
    ArrayValue base(Reals(Call("matrix_build", {1, 0, 0, 0, 0, 0, 1, 1, 1})));
    // matrix_stack_set replaces the base at depth 0, and a plain push copies the top, so the new
    // top equals the base.
    Call("matrix_stack_set", {base.v});
    Call("matrix_stack_push");
    EXPECT_EQ(g_MatrixStack.depth, 1);
    ExpectNear(Reals(Call("matrix_stack_top")), Reals(Call("matrix_build", {1, 0, 0, 0, 0, 0, 1, 1, 1})),
               "a copy of the base");
    // Push with a matrix: that matrix x the old top.
    ArrayValue scale(Reals(Call("matrix_build", {0, 0, 0, 0, 0, 0, 2, 2, 2})));
    Result pushed = Call("matrix_stack_push", {scale.v});
    ArrayValue top(Reals(Call("matrix_stack_top")));
    // The scale is applied first and then the base's move by 1 in x: (1, 1, 1) becomes (2, 2, 2)
    // and then (3, 2, 2).
    ExpectNear(Reals(Call("matrix_transform_vertex", {top.v, 1, 1, 1})), {3, 2, 2}, "scaled, then the old top");
    Call("matrix_stack_pop");
    Call("matrix_stack_pop");
    EXPECT_EQ(g_MatrixStack.depth, 0);
    ExpectNear(Reals(Call("matrix_stack_top")), Reals(Call("matrix_build", {1, 0, 0, 0, 0, 0, 1, 1, 1})),
               "popping to depth 0 keeps the base");
    // A third pop, already at depth 0, does not fail; it resets the base to the identity.
    Call("matrix_stack_pop");
    ExpectNear(Reals(Call("matrix_stack_top")), Identity(), "a pop at depth 0 resets the base");
}

TEST_F(Function3DLayer, MatrixStackErrors)
{
    ArrayValue shortOne({1, 2, 3});
    // A non-matrix argument is a non-fatal report, while an array of the wrong size is fatal. A
    // push with a bad matrix is reported under the matrix_stack_multiply name and leaves the depth
    // unchanged.
    Call("matrix_stack_set", {5});
    ExpectError("matrix_stack_set() - expects matrix", false);
    Call("matrix_stack_set", {shortOne.v});
    ExpectError("matrix_stack_set() - Illegal matrix", true);
    Call("matrix_stack_push", {5});
    ExpectError("matrix_stack_push() - argument must be matrix", false);
    Call("matrix_stack_push", {shortOne.v});
    ExpectError("matrix_stack_multiply() - matrix not valid", true);
    EXPECT_EQ(g_MatrixStack.depth, 0) << "nothing pushed on an error";
    // Depth 50 plus the base makes 51 entries, the capacity; the next push fails fatally and the
    // depth stays at 50.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
    EXPECT_EQ(g_MatrixStack.depth, 50) << "51 entries";
    EXPECT_EQ(LastError(), "");
    Call("matrix_stack_push");
    ExpectError("matrix_stack_push() - stack is full", true);
    EXPECT_EQ(g_MatrixStack.depth, 50);
}

TEST(Function3DRegistrar, TheGameGenerationPicksTheFamilies)
{
    const struct {
        bool layerMode;
        std::vector<const char*> present, absent;
    } cases[] = {
        {false,
         {"d3d_start", "d3d_model_draw", "d3d_light_enable", "draw_enable_alphablend", "Kesh_EnableAlphaBlend",
          "matrix_build", "frustum_test_sphere", "draw_flush", "draw_texture_flush"},
         {"matrix_stack_push", "draw_light_enable", "draw_set_lighting"}},
        {true,
         {"matrix_stack_push", "matrix_stack_is_empty", "draw_light_enable", "draw_set_lighting", "matrix_get",
          "draw_flush"},
         {"d3d_start", "d3d_model_create", "d3d_light_enable", "draw_enable_alphablend"}},
    };
    for (const auto& c : cases) {
        // The built-ins are freed before each registration, so names from the previous mode cannot
        // show up as present.
        Code_Function_Free();
        g_LayerMode = c.layerMode;
        Init3DFunctions();
        for (const char* name : c.present) EXPECT_NE(FindBuiltin(name), nullptr) << name << " layer " << c.layerMode;
        for (const char* name : c.absent) EXPECT_EQ(FindBuiltin(name), nullptr) << name << " layer " << c.layerMode;
    }
    g_LayerMode = false;
    Code_Function_Free();
}

TEST_F(Function3D, RenderOptionBuiltinsForwardToTheStates)
{
    EXPECT_EQ(CallReal("d3d_start"), 1.0);
    EXPECT_TRUE(GR_3D_IsEnabled());
    Call("d3d_set_depth", {20000});
    // A requested depth of 20000 is read back as 16000.
    EXPECT_FLOAT_EQ(GR_3D_GetDepth(), 16000.0f);
    EXPECT_EQ(CallReal("d3d_end"), 1.0);
    EXPECT_FALSE(GR_3D_IsEnabled());
    // The fractional colour 0xFF + 0.4 is rounded to 0xFF and stored with 0xFF in the top byte,
    // giving 0xFF0000FF.
    Call("d3d_set_fog", {1, 0x0000FF + 0.4, 10, 200});
    EXPECT_TRUE(g_RenderOptions.fogEnabled);
    EXPECT_EQ(g_RenderOptions.fogColour, 0xFF0000FFu) << "colour rounded";
    EXPECT_FLOAT_EQ(g_RenderOptions.fogEnd, 200.0f);
    Call("draw_enable_alphablend", {0});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 0u);
    Call("Kesh_EnableAlphaBlend", {1});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 1u);
    Call("d3d_set_zwriteenable", {0});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZWRITEENABLE), 0u);
    // The render states are global, so they are reset to keep the changes made here out of later
    // cases.
    GR_RenderStates_Reset();
}

}  // namespace
