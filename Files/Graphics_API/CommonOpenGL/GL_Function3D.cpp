/*
 * Registers the script built-ins for classic 3D drawing, matrices, the view frustum and the
 * layer-mode matrix stack, and holds the frustum planes and the matrix stack they share. Each
 * built-in reads its arguments by position and converts them to float, int, bool or texture. It
 * forwards them to a GR_* or Matrix44_* function and, where it returns something, writes a real or
 * an array into result. Init3DFunctions chooses the name tables from g_LayerMode, so it has to run
 * after that flag is set. GR_Frustum_Build turns the current view and projection into six
 * normalised planes that GR_Frustum_TestSphere reads, and g_MatrixStack's top is entry[depth].
 */
#include "Files/Graphics_API/CommonOpenGL/GL_Function3D.h"

#include <cmath>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_Model.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_FunctionGPU.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/State/Runner_Globals.h"

// Until GR_Frustum_Build runs, every plane is (-99999, -99999, -99999, 0). A sphere at the origin
// passes with any radius of 0 or more, while one at (1, 0, 0) with radius 1 gives -99998 and
// fails. GR_Frustum_Reset restores these values.
GRFrustum g_Frustum = {{{-99999.0f, -99999.0f, -99999.0f, 0.0f},
                        {-99999.0f, -99999.0f, -99999.0f, 0.0f},
                        {-99999.0f, -99999.0f, -99999.0f, 0.0f},
                        {-99999.0f, -99999.0f, -99999.0f, 0.0f},
                        {-99999.0f, -99999.0f, -99999.0f, 0.0f},
                        {-99999.0f, -99999.0f, -99999.0f, 0.0f}}};
GRMatrixStack g_MatrixStack;

namespace {

// Every built-in has this signature; the two instance arguments are unused here.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

// Positional argument readers; Tx reads a texture argument given as a pointer or an integer.
float Fl(RValue* args, int i) { return Argument_GetFloat(args, i); }
int32_t In(RValue* args, int i) { return Argument_GetInt32(args, i); }
bool Bo(RValue* args, int i) { return Argument_GetBool(args, i); }
intptr_t Tx(RValue* args, int i) { return Argument_GetPtrOrInt(args, i); }

// Releases whatever result held before the real is written into it.
void SetReal(RValue* result, double v)
{
    RValue_Release(result);
    *result = RValue_MakeReal(v);
}

// Returns the 16 floats as a real array in m's storage order.
void MatrixResult(RValue* result, const Matrix44& m) { make_real_array_result(result, 16, m.m); }

// The 16 entries of an array argument; false when it is not an array whose
// first row holds exactly 16 entries.
bool ReadMatrix(const RValue& v, Matrix44& out)
{
    const RValue* items = RValue_ArrayRowOf(&v, 16);
    if (!items) return false;
    for (int i = 0; i < 16; ++i) out.m[i] = float(RValue_ToReal(&items[i]));
    return true;
}

// Only the kind bits are compared, so any bits above KIND_MASK do not matter.
bool IsArray(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_ARRAY; }

// --- 3D mode, render options, drawing switches -----------------------------------------------------

BUILTIN(F_D3DStart)
{
    (void)argc, (void)args;
    // Both 3D switches return 1 to the script.
    GR_3D_Enable(true);
    SetReal(result, 1.0);
}
BUILTIN(F_D3DEnd)
{
    (void)argc, (void)args;
    GR_3D_Enable(false);
    SetReal(result, 1.0);
}
BUILTIN(F_D3DSetPerspective) { (void)result, (void)argc, GR_3D_SetPerspective(Bo(args, 0)); }
// Any true value becomes 1 and false becomes 0.
BUILTIN(F_D3DSetHidden) { (void)result, (void)argc, GR_3D_SetHidden(Bo(args, 0) ? 1 : 0); }
BUILTIN(F_D3DSetDepth) { (void)result, (void)argc, GR_3D_SetDepth(Fl(args, 0)); }
BUILTIN(F_D3DSetShading) { (void)result, (void)argc, GR_3D_SetShading(Bo(args, 0)); }
BUILTIN(F_D3DSetFog)
{
    (void)result, (void)argc;
    // The colour is rounded to the nearest integer in the current rounding mode (ties to even by
    // default, so 2.5 gives 2) before it becomes an unsigned 32-bit value. Start and end are read
    // as integers.
    GR_SetFog(Bo(args, 0), uint32_t(Real_TruncInt32(std::nearbyint(Argument_GetReal(args, 1)))), In(args, 2),
              In(args, 3));
}
BUILTIN(F_D3DSetCulling) { (void)result, (void)argc, GR_3D_SetCulling(Bo(args, 0)); }
BUILTIN(F_D3DSetZWriteEnable) { (void)result, (void)argc, GR_3D_SetZWriteEnable(Bo(args, 0)); }
BUILTIN(F_DrawEnableAlphaBlend)
{
    (void)result, (void)argc;
    // The integer goes into the render state unchanged rather than as 0 or 1.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, uint32_t(In(args, 0)));
}
BUILTIN(F_DrawFlush)
{
    (void)argc, (void)args;
    // Returns 0 to the script.
    GR_Batch_Flush();
    SetReal(result, 0.0);
}
BUILTIN(F_DrawTextureFlush)
{
    (void)argc, (void)args;
    // The batch is flushed before the textures, so draws already queued reach GL before
    // GR_Texture_FlushAll runs.
    GR_Batch_Flush();
    GR_Texture_FlushAll();
    SetReal(result, 0.0);
}

// --- Primitives and shapes ---------------------------------------------------------------------

BUILTIN(F_D3DPrimitiveBegin) { (void)result, (void)argc, GR_3D_PrimitiveBegin(In(args, 0), -1); }
// A texture is given here; the untextured begin above passes -1 instead.
BUILTIN(F_D3DPrimitiveBeginTexture) { (void)result, (void)argc, GR_3D_PrimitiveBegin(In(args, 0), Tx(args, 1)); }
BUILTIN(F_D3DPrimitiveEnd) { (void)result, (void)argc, (void)args, GR_3D_PrimitiveEnd(); }
BUILTIN(F_D3DVertex) { (void)result, (void)argc, GR_3D_Vertex(Fl(args, 0), Fl(args, 1), Fl(args, 2)); }
BUILTIN(F_D3DVertexColour)
{
    (void)result, (void)argc;
    // The colour is an integer and the last value is the alpha. The other vertex forms keep the
    // same order: position, then normal, then texture coordinate, then colour and alpha.
    GR_3D_VertexColour(Fl(args, 0), Fl(args, 1), Fl(args, 2), uint32_t(In(args, 3)), Fl(args, 4));
}
BUILTIN(F_D3DVertexTexture)
{
    (void)result, (void)argc;
    GR_3D_VertexTexture(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4));
}
BUILTIN(F_D3DVertexTextureColour)
{
    (void)result, (void)argc;
    GR_3D_VertexTextureColour(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), uint32_t(In(args, 5)),
                              Fl(args, 6));
}
BUILTIN(F_D3DVertexNormal)
{
    (void)result, (void)argc;
    GR_3D_VertexNormal(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5));
}
BUILTIN(F_D3DVertexNormalColour)
{
    (void)result, (void)argc;
    GR_3D_VertexNormalColour(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5),
                             uint32_t(In(args, 6)), Fl(args, 7));
}
BUILTIN(F_D3DVertexNormalTexture)
{
    (void)result, (void)argc;
    GR_3D_VertexNormalTexture(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5),
                              Fl(args, 6), Fl(args, 7));
}
BUILTIN(F_D3DVertexNormalTextureColour)
{
    (void)result, (void)argc;
    GR_3D_VertexNormalTextureColour(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5),
                                    Fl(args, 6), Fl(args, 7), uint32_t(In(args, 8)), Fl(args, 9));
}
BUILTIN(F_D3DDrawBlock)
{
    (void)result, (void)argc;
    // Six floats, the texture, then two more floats are passed through. Cylinder and cone add a
    // bool and an integer, and ellipsoid adds only an integer.
    GR_3D_DrawBlock(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Tx(args, 6),
                    Fl(args, 7), Fl(args, 8));
}
BUILTIN(F_D3DDrawCylinder)
{
    (void)result, (void)argc;
    GR_3D_DrawCylinder(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Tx(args, 6),
                       Fl(args, 7), Fl(args, 8), Bo(args, 9), In(args, 10));
}
BUILTIN(F_D3DDrawCone)
{
    (void)result, (void)argc;
    GR_3D_DrawCone(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Tx(args, 6),
                   Fl(args, 7), Fl(args, 8), Bo(args, 9), In(args, 10));
}
BUILTIN(F_D3DDrawEllipsoid)
{
    (void)result, (void)argc;
    GR_3D_DrawEllipsoid(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Tx(args, 6),
                        Fl(args, 7), Fl(args, 8), In(args, 9));
}
BUILTIN(F_D3DDrawWall)
{
    (void)result, (void)argc;
    GR_3D_DrawWall(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Tx(args, 6),
                   Fl(args, 7), Fl(args, 8));
}
BUILTIN(F_D3DDrawFloor)
{
    (void)result, (void)argc;
    GR_3D_DrawFloor(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Tx(args, 6),
                    Fl(args, 7), Fl(args, 8));
}

// --- Projections and world transform ----------------------------------------------------------

BUILTIN(F_D3DSetProjection)
{
    (void)result, (void)argc;
    GR_3D_SetProjection(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Fl(args, 6),
                        Fl(args, 7), Fl(args, 8));
}
BUILTIN(F_D3DSetProjectionExt)
{
    (void)result, (void)argc;
    GR_3D_SetProjectionExt(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Fl(args, 6),
                           Fl(args, 7), Fl(args, 8), Fl(args, 9), Fl(args, 10), Fl(args, 11), Fl(args, 12));
}
BUILTIN(F_D3DSetProjectionOrtho)
{
    (void)result, (void)argc;
    GR_3D_SetProjectionOrtho(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4));
}
BUILTIN(F_D3DSetProjectionPerspective)
{
    (void)result, (void)argc;
    GR_3D_SetProjectionPerspective(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4));
}
BUILTIN(F_D3DTransformSetIdentity) { (void)result, (void)argc, (void)args, GR_Transform_SetIdentity(); }
BUILTIN(F_D3DTransformSetTranslation)
{
    (void)result, (void)argc, GR_Transform_SetTranslation(Fl(args, 0), Fl(args, 1), Fl(args, 2));
}
BUILTIN(F_D3DTransformSetScaling) { (void)result, (void)argc, GR_Transform_SetScaling(Fl(args, 0), Fl(args, 1), Fl(args, 2)); }
BUILTIN(F_D3DTransformSetRotationX) { (void)result, (void)argc, GR_Transform_SetRotationX(Fl(args, 0)); }
BUILTIN(F_D3DTransformSetRotationY) { (void)result, (void)argc, GR_Transform_SetRotationY(Fl(args, 0)); }
BUILTIN(F_D3DTransformSetRotationZ) { (void)result, (void)argc, GR_Transform_SetRotationZ(Fl(args, 0)); }
BUILTIN(F_D3DTransformSetRotationAxis)
{
    (void)result, (void)argc, GR_Transform_SetRotationAxis(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3));
}
BUILTIN(F_D3DTransformAddTranslation)
{
    (void)result, (void)argc, GR_Transform_AddTranslation(Fl(args, 0), Fl(args, 1), Fl(args, 2));
}
BUILTIN(F_D3DTransformAddScaling) { (void)result, (void)argc, GR_Transform_AddScaling(Fl(args, 0), Fl(args, 1), Fl(args, 2)); }
BUILTIN(F_D3DTransformAddRotationX) { (void)result, (void)argc, GR_Transform_AddRotationX(Fl(args, 0)); }
BUILTIN(F_D3DTransformAddRotationY) { (void)result, (void)argc, GR_Transform_AddRotationY(Fl(args, 0)); }
BUILTIN(F_D3DTransformAddRotationZ) { (void)result, (void)argc, GR_Transform_AddRotationZ(Fl(args, 0)); }
BUILTIN(F_D3DTransformAddRotationAxis)
{
    (void)result, (void)argc, GR_Transform_AddRotationAxis(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3));
}
BUILTIN(F_D3DTransformStackClear) { (void)result, (void)argc, (void)args, GR_Transform_StackClear(); }
// The transform-stack calls report success as 1 and failure as 0.
BUILTIN(F_D3DTransformStackEmpty) { (void)argc, (void)args, SetReal(result, GR_Transform_StackEmpty() ? 1 : 0); }
BUILTIN(F_D3DTransformStackPush) { (void)argc, (void)args, SetReal(result, GR_Transform_StackPush() ? 1 : 0); }
BUILTIN(F_D3DTransformStackPop) { (void)argc, (void)args, SetReal(result, GR_Transform_StackPop() ? 1 : 0); }
BUILTIN(F_D3DTransformStackTop) { (void)argc, (void)args, SetReal(result, GR_Transform_StackTop() ? 1 : 0); }
BUILTIN(F_D3DTransformStackDiscard) { (void)argc, (void)args, SetReal(result, GR_Transform_StackDiscard() ? 1 : 0); }
BUILTIN(F_D3DTransformVertex)
{
    (void)argc;
    float v[3] = {Fl(args, 0), Fl(args, 1), Fl(args, 2)};
    // The point is transformed in place and handed back as a three-entry array.
    GR_Transform_Vertex(&v[0], &v[1], &v[2]);
    make_real_array_result(result, 3, v);
}

// --- Matrices ----------------------------------------------------------------------------------

BUILTIN(F_MatrixGet)
{
    (void)argc;
    int kind = In(args, 0);
    // Only the view, projection and world matrices can be read or set. Any other kind reports an
    // error, and result is left as it was.
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) {
        Error_Report("Illegal matrix type", true);
        return;
    }
    Matrix44 m;
    GR_Matrix_Get(kind, m);
    MatrixResult(result, m);
}

BUILTIN(F_MatrixSet)
{
    (void)result, (void)argc;
    int kind = In(args, 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) {
        Error_Report("Illegal matrix type", true);
        return;
    }
    // Anything but an array of 16 entries is refused before a value is read.
    Matrix44 m;
    if (!ReadMatrix(args[1], m)) {
        Error_Report("Illegal matrix", true);
        return;
    }
    GR_Matrix_Set(kind, m);
}

BUILTIN(F_MatrixBuildIdentity)
{
    (void)argc, (void)args;
    Matrix44 m;
    Matrix44_Identity(m);
    MatrixResult(result, m);
}

BUILTIN(F_MatrixBuild)
{
    // Unlike the other builders, this one checks its count and requires every argument to be a
    // real, so a string or an array reports an error instead of being converted.
    if (argc != 9) {
        Error_Report("Illegal argument count or type", true);
        return;
    }
    for (int i = 0; i < 9; ++i)
        if ((args[i].kind & KIND_MASK) != VALUE_REAL) {
            Error_Report("Illegal argument type", true);
            return;
        }
    Matrix44 m;
    // Position, rotation in degrees and scale, in that order; see Matrix44_Build below.
    Matrix44_Build(m, Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3), Fl(args, 4), Fl(args, 5), Fl(args, 6),
                   Fl(args, 7), Fl(args, 8));
    MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildLookAt)
{
    (void)argc;
    // From, to and up each take three consecutive arguments.
    const float from[3] = {Fl(args, 0), Fl(args, 1), Fl(args, 2)};
    const float to[3] = {Fl(args, 3), Fl(args, 4), Fl(args, 5)};
    const float up[3] = {Fl(args, 6), Fl(args, 7), Fl(args, 8)};
    Matrix44 m;
    Matrix44_BuildLookAt(m, from, to, up);
    MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildProjectionOrtho)
{
    (void)argc;
    Matrix44 m;
    Matrix44_BuildOrtho(m, Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3));
    MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildProjectionPerspective)
{
    (void)argc;
    float w = Fl(args, 0), h = Fl(args, 1);
    // A zero width or height is refused before the matrix is built, and result gets nothing new.
    if (w == 0.0f || h == 0.0f) {
        Error_Report("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    Matrix44 m;
    Matrix44_BuildPerspective(m, w, h, Fl(args, 2), Fl(args, 3));
    MatrixResult(result, m);
}

BUILTIN(F_MatrixBuildProjectionPerspectiveFov)
{
    (void)argc;
    float fov = Fl(args, 0), aspect = Fl(args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        Error_Report("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
        return;
    }
    Matrix44 m;
    // The field of view is given in degrees and converted here.
    Matrix44_BuildPerspectiveFov(m, fov * GR_DEG_TO_RAD, aspect, Fl(args, 2), Fl(args, 3));
    MatrixResult(result, m);
}

BUILTIN(F_MatrixMultiply)
{
    if (argc != 2) {
        Error_Report("Illegal argument count", true);
        return;
    }
    // Both arguments must be arrays before either is read; then each must be a 16-entry row.
    if (!IsArray(args[0]) || !IsArray(args[1])) {
        Error_Report("Illegal argument type", true);
        return;
    }
    Matrix44 a, b, m;
    if (!ReadMatrix(args[0], a) || !ReadMatrix(args[1], b)) {
        Error_Report("Illegal matrix", true);
        return;
    }
    // a is the left operand, in the same order GR_Frustum_Build uses for view then projection.
    Matrix44_Multiply(m, a, b);
    MatrixResult(result, m);
}

BUILTIN(F_MatrixTransformVertex)
{
    (void)argc;
    // The vertex coordinates are read only after the matrix has been accepted.
    if (!IsArray(args[0])) {
        Error_Report("Illegal argument type", true);
        return;
    }
    // A shorter (or longer) array is refused, never read past its end.
    Matrix44 m;
    if (!ReadMatrix(args[0], m)) {
        Error_Report("Illegal matrix", true);
        return;
    }
    const float x = Fl(args, 1), y = Fl(args, 2), z = Fl(args, 3);
    // The matrix is applied with w = 1 and no divide, and the translation sits in entries 12-14. A
    // matrix that is identity except m[12] = 5 sends (1, 2, 3) to (6, 2, 3).
    const float out[3] = {m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12],
                          m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13],
                          m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]};
    make_real_array_result(result, 3, out);
}

BUILTIN(F_FrustumBuild)
{
    (void)argc, (void)args;
    GR_Frustum_Build();
    SetReal(result, 0.0);
}

BUILTIN(F_FrustumTestSphere)
{
    (void)argc;
    // 1 when the sphere is not wholly outside any plane, else 0.
    SetReal(result, GR_Frustum_TestSphere(Fl(args, 0), Fl(args, 1), Fl(args, 2), Fl(args, 3)) ? 1.0 : 0.0);
}

// --- Matrix stack (layer mode) -------------------------------------------------------------------

BUILTIN(F_MatrixStackPush)
{
    (void)result;
    GRMatrixStack& s = g_MatrixStack;
    // The top index can go up to GR_MATRIX_STACK_SIZE - 1, so a push at that depth is refused and
    // the stack is left as it was.
    if (s.depth >= GR_MATRIX_STACK_SIZE - 1) {
        Error_Report("matrix_stack_push() - stack is full", true);
        return;
    }
    if (argc < 1) {
        // With no argument, the top is duplicated.
        s.entry[s.depth + 1] = s.entry[s.depth];
    } else {
        // A non-array argument reports an error and leaves the stack as it was.
        if (!IsArray(args[0])) {
            Error_Report("matrix_stack_push() - argument must be matrix", false);
            return;
        }
        Matrix44 m;
        if (!ReadMatrix(args[0], m)) {
            Error_Report("matrix_stack_multiply() - matrix not valid", true);
            return;
        }
        // With a matrix, the new top is that matrix times the old top, with the given matrix as
        // the left operand. depth rises only after the new entry is written.
        Matrix44_Multiply(s.entry[s.depth + 1], m, s.entry[s.depth]);
    }
    ++s.depth;
}

BUILTIN(F_MatrixStackPop)
{
    (void)result, (void)argc, (void)args;
    GRMatrixStack& s = g_MatrixStack;
    // A pop at depth 0 does not go below it; it resets the bottom entry to identity instead.
    if (s.depth > 0)
        --s.depth;
    else
        Matrix44_Identity(s.entry[0]);
}

BUILTIN(F_MatrixStackSet)
{
    (void)result;
    // Exactly one array argument is needed; a wrong count or kind reports an error and the top is
    // unchanged.
    if (argc != 1 || !IsArray(args[0])) {
        Error_Report("matrix_stack_set() - expects matrix", false);
        return;
    }
    Matrix44 m;
    if (!ReadMatrix(args[0], m)) {
        Error_Report("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Replaces the top entry in place; depth stays the same.
    g_MatrixStack.entry[g_MatrixStack.depth] = m;
}

BUILTIN(F_MatrixStackClear) { (void)result, (void)argc, (void)args, GR_MatrixStack_Clear(); }
BUILTIN(F_MatrixStackTop) { (void)argc, (void)args, MatrixResult(result, g_MatrixStack.entry[g_MatrixStack.depth]); }
BUILTIN(F_MatrixStackIsEmpty) { (void)argc, (void)args, SetReal(result, g_MatrixStack.depth == 0 ? 1.0 : 0.0); }

#undef BUILTIN

// One registration: the script name, its routine and the argument count passed to
// Code_Function_Add.
struct Row {
    const char* name;
    BuiltinRoutine routine;
    int argc;
};

// Outside layer mode.
const Row kClassicRows[] = {
    {"d3d_start", F_D3DStart, 0},
    {"d3d_end", F_D3DEnd, 0},
    {"d3d_set_perspective", F_D3DSetPerspective, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1},
    {"d3d_set_shading", F_D3DSetShading, 1},
    {"d3d_set_fog", F_D3DSetFog, 4},
    {"d3d_set_culling", F_D3DSetCulling, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0},
    {"d3d_vertex", F_D3DVertex, 3},
    {"d3d_vertex_color", F_D3DVertexColour, 5},
    {"d3d_vertex_colour", F_D3DVertexColour, 5},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10},
    {"d3d_draw_block", F_D3DDrawBlock, 9},
    {"d3d_draw_cylinder", F_D3DDrawCylinder, 11},
    {"d3d_draw_cone", F_D3DDrawCone, 11},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10},
    {"d3d_draw_wall", F_D3DDrawWall, 9},
    {"d3d_draw_floor", F_D3DDrawFloor, 9},
    {"d3d_set_projection", F_D3DSetProjection, 9},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3},
    {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3},
    {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1},
    {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1},
    {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4},
    {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3},
    {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3},
    {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1},
    {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1},
    {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0},
    {"d3d_transform_stack_push", F_D3DTransformStackPush, 0},
    {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0},
    {"d3d_transform_stack_top", F_D3DTransformStackTop, 0},
    {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3},
    {"d3d_model_create", F_D3DModelCreate, 0},
    {"d3d_model_destroy", F_D3DModelDestroy, 1},
    {"d3d_model_clear", F_D3DModelClear, 1},
    {"d3d_model_load", F_D3DModelLoad, 2},
    {"d3d_model_save", F_D3DModelSave, 2},
    {"d3d_model_draw", F_D3DModelDraw, 5},
    {"d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_D3DModelVertex, 4},
    {"d3d_model_vertex_color", F_D3DModelVertexColour, 6},
    {"d3d_model_vertex_colour", F_D3DModelVertexColour, 6},
    {"d3d_model_vertex_texture", F_D3DModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8},
    {"d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_D3DModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_colour", F_D3DModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11},
    {"d3d_model_block", F_D3DModelBlock, 9},
    {"d3d_model_cylinder", F_D3DModelCylinder, 11},
    {"d3d_model_cone", F_D3DModelCone, 11},
    {"d3d_model_ellipsoid", F_D3DModelEllipsoid, 10},
    {"d3d_model_wall", F_D3DModelWall, 9},
    {"d3d_model_floor", F_D3DModelFloor, 9},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5},
    {"d3d_light_define_point", F_LightDefinePoint, 6},
    {"d3d_light_enable", F_LightEnable, 2},
    {"d3d_set_lighting", F_SetLighting, 1},
    {"Kesh_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
};

// Every game.
const Row kCommonRows[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// Layer mode: the matrix stack, then the GPU-state built-ins
// (InitGPUStateFunctions), then the draw_light_* family and the light
// queries (InitLightQueryFunctions).
const Row kMatrixStackRows[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};
// Layer-mode names for the same light routines the classic table registers under d3d_ names.
const Row kDrawLightRows[] = {
    {"draw_light_define_ambient", F_LightDefineAmbient, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5},
    {"draw_light_define_point", F_LightDefinePoint, 6},
    {"draw_light_enable", F_LightEnable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
};

template <size_t N>
void AddRows(const Row (&rows)[N])
{
    // Each row goes to Code_Function_Add in table order.
    for (const Row& r : rows) Code_Function_Add(r.name, r.routine, r.argc);
}

}  // namespace

void Init3DFunctions()
{
    // Classic names are added only outside layer mode; the common names are added in either mode.
    if (!g_LayerMode) AddRows(kClassicRows);
    AddRows(kCommonRows);
    if (g_LayerMode) {
        AddRows(kMatrixStackRows);
        InitGPUStateFunctions();
        AddRows(kDrawLightRows);
        InitLightQueryFunctions();
        // Layer mode also starts with a stack at depth 0 holding identity.
        GR_MatrixStack_Clear();
    }
}

// --- Frustum ------------------------------------------------------------------------------------

void GR_Frustum_Build()
{
    Matrix44 view, projection, m;
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    // View then projection, so with row vectors a point's clip coordinates are the point dotted
    // with m's columns.
    Matrix44_Multiply(m, view, projection);
    // Column c of m is (m[0][c], m[1][c], m[2][c], m[3][c]).
    float col[4][4];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) col[c][r] = m.m[4 * r + c];
    // Each plane is a sum or difference of clip columns: left keeps w + x ≥ 0, right keeps w - x ≥
    // 0, and near uses z alone, so z ≥ 0 counts as inside. A point whose six dot products are all
    // non-negative lies in the frustum.
    for (int r = 0; r < 4; ++r) {
        g_Frustum.plane[0][r] = col[3][r] + col[0][r];  // left
        g_Frustum.plane[1][r] = col[3][r] - col[0][r];  // right
        g_Frustum.plane[2][r] = col[3][r] - col[1][r];  // top
        g_Frustum.plane[3][r] = col[3][r] + col[1][r];  // bottom
        g_Frustum.plane[4][r] = col[2][r];              // near
        g_Frustum.plane[5][r] = col[3][r] - col[2][r];  // far
    }
    for (float* plane : g_Frustum.plane) {
        // Dividing all four entries by the normal's length makes each dot product a true distance
        // that can be compared with a radius: (0, 0, 2, 4) becomes (0, 0, 1, 2).
        float length = sqrtf(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // A degenerate plane is left as it is rather than filled with NaN.
        if (length > 0.0f)
            for (int r = 0; r < 4; ++r) plane[r] /= length;
    }
}

bool GR_Frustum_TestSphere(float x, float y, float z, float radius)
{
    for (const float* p : g_Frustum.plane) {
        // This is the signed distance of the centre plus the radius, so the sphere is outside as
        // soon as it lies wholly behind one plane. The negated test also fails a NaN distance.
        float d = p[0] * x + p[1] * y + p[2] * z + p[3] + radius;
        if (!(d >= 0.0f)) return false;
    }
    return true;
}

void GR_Frustum_Reset()
{
    for (float* p : g_Frustum.plane) p[0] = p[1] = p[2] = -99999.0f, p[3] = 0.0f;
}

void GR_MatrixStack_Clear()
{
    // Only the bottom entry is reset; entries above depth 0 are left alone and are overwritten by
    // the next pushes.
    g_MatrixStack.depth = 0;
    Matrix44_Identity(g_MatrixStack.entry[0]);
}

void Matrix44_Build(Matrix44& out, float x, float y, float z, float xr, float yr, float zr, float xs, float ys,
                    float zs)
{
    // The angles are in degrees.
    const float ax = xr * GR_DEG_TO_RAD, ay = yr * GR_DEG_TO_RAD, az = zr * GR_DEG_TO_RAD;
    const float cx = cosf(ax), sx = sinf(ax), cy = cosf(ay), sy = sinf(ay), cz = cosf(az), sz = sinf(az);
    float* m = out.m;
    // Each of the first three columns is scaled by its own scale: entries 0, 4 and 8 by xs, 1, 5
    // and 9 by ys, and 2, 6 and 10 by zs. With no rotation this is the diagonal xs, ys, zs. With
    // zr = 90 alone, cz = 0 and sz = 1, so m[1] = -ys and m[4] = xs, and unit scales send (1, 0,
    // 0) to (0, -1, 0).
    m[0] = (cz * cy + sz * sx * sy) * xs;
    m[1] = (cz * sx * sy - sz * cy) * ys;
    m[2] = cx * sy * zs;
    m[3] = 0.0f;
    m[4] = cx * sz * xs;
    m[5] = cx * cz * ys;
    m[6] = -sx * zs;
    m[7] = 0.0f;
    m[8] = (sz * sx * cy - cz * sy) * xs;
    m[9] = (sz * sy + cz * sx * cy) * ys;
    m[10] = cx * cy * zs;
    m[11] = 0.0f;
    // The translation goes in the last row, the entries F_MatrixTransformVertex adds as the
    // constant term.
    m[12] = x, m[13] = y, m[14] = z;
    m[15] = 1.0f;
}
