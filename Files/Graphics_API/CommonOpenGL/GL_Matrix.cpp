/*
 * Keeps the current world, view and projection matrices in g_Matrices together with the world-view
 * and world-view-projection products, which GR_Matrix_Set rebuilds on each change and hands to the
 * current shader. Matrices are row-major and act on row vectors, with translation in elements 12
 * to 14, so a product a * b applies a first. The transform built-ins replace or post-multiply the
 * world matrix and keep a fixed-depth stack of it; the projection built-ins build view and
 * projection pairs for 2D and 3D drawing. Clearing either draws a full-screen quad under identity
 * matrices or calls glClear, each inside a pushed render state.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/State/Runner_Globals.h"

// Every entry starts as the identity, so the products are valid before any matrix is set.
Matrix44 g_Matrices[MATRICES_MAX] = {
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
bool g_3DMode = false;
float g_DrawDepth = 0.0f;
// Set true by GR_3D_SetProjectionOrtho and false by the two perspective projections.
bool g_SpriteCullBypass = false;

namespace {

// g_transformTop is the index of the top entry, -1 when the stack is empty.
constexpr int kTransformStackSize = 51;
Matrix44 g_transformStack[kTransformStackSize];
int g_transformTop = -1;

// Zero or NaN.
bool IsZeroOrNaN(float f) { return !(f < 0.0f || f > 0.0f); }

void Cross(float out[3], const float a[3], const float b[3])
{
    // Computed into temporaries before storing, so out may be the same array as a or b.
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void SetAndMark(int kind, const Matrix44& m)
{
    GR_Matrix_Set(kind, m);
    GR_Matrix_MarkChanged();
}

// Post-multiplies: a row vector goes through the old world matrix first and then `by`, so each
// Add* call applies its step after the transforms already in place.
void MultiplyWorld(const Matrix44& by)
{
    Matrix44 world;
    Matrix44_Multiply(world, g_Matrices[MATRIX_WORLD], by);
    SetAndMark(MATRIX_WORLD, world);
}

// The view of a 2D projection: from (centre, eyeZ) to (centre, 0), up turned
// by the view angle.
void SetCentredView(float x, float y, float w, float h, float angle, float eyeZ)
{
    // Angle 0 gives up (0, 1, 0); the negation turns 90 into up (-1, 0, 0).
    float a = angle * -GR_DEG_TO_RAD;
    float from[3] = {x + w * 0.5f, y + h * 0.5f, eyeZ};
    float to[3] = {from[0], from[1], 0.0f};
    float up[3] = {sinf(a), cosf(a), 0.0f};
    Matrix44 view;
    Matrix44_BuildLookAt(view, from, to, up);
    SetAndMark(MATRIX_VIEW, view);
}

}  // namespace

// --- Arithmetic ---------------------------------------------------------------------------------

void Matrix44_Identity(Matrix44& out)
{
    memset(out.m, 0, sizeof out.m);
    out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
}

void Matrix44_Multiply(Matrix44& out, const Matrix44& a, const Matrix44& b)
{
    // Built in a temporary, so out may alias a or b.
    Matrix44 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.m[row * 4 + col] = a.m[row * 4] * b.m[col] + a.m[row * 4 + 1] * b.m[4 + col] +
                                 a.m[row * 4 + 2] * b.m[8 + col] + a.m[row * 4 + 3] * b.m[12 + col];
    out = r;
}

bool Matrix44_TryInvert(Matrix44& out, const Matrix44& in)
{
    const float* m = in.m;
    float inv[16];
    // Adjugate by cofactors: inv holds the transposed cofactors, and the determinant is row 0 of m
    // times column 0 of inv.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A zero, NaN or infinite determinant answers false and leaves out unchanged; NaN counts as
    // zero because every comparison with it is false.
    if (IsZeroOrNaN(det) || !std::isfinite(det)) return false;
    float r = 1.0f / det;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * r;
    return true;
}

void Matrix44_Invert(Matrix44& out, const Matrix44& in)
{
    // A singular matrix has no inverse: the identity keeps callers finite.
    if (!Matrix44_TryInvert(out, in)) Matrix44_Identity(out);
}

void Matrix44_BuildRotationX(Matrix44& out, float degrees)
{
    float a = degrees * GR_DEG_TO_RAD, c = cosf(a), s = sinf(a);
    Matrix44_Identity(out);
    // For row vectors at 90 degrees m[6] is -1 and m[9] is 1, so (0, 1, 0) maps to row 1, which is
    // (0, 0, -1).
    out.m[5] = c, out.m[6] = -s, out.m[9] = s, out.m[10] = c;
}

void Matrix44_BuildRotationY(Matrix44& out, float degrees)
{
    float a = degrees * GR_DEG_TO_RAD, c = cosf(a), s = sinf(a);
    Matrix44_Identity(out);
    out.m[0] = c, out.m[2] = s, out.m[8] = -s, out.m[10] = c;
}

void Matrix44_BuildRotationZ(Matrix44& out, float degrees)
{
    float a = degrees * GR_DEG_TO_RAD, c = cosf(a), s = sinf(a);
    Matrix44_Identity(out);
    out.m[0] = c, out.m[1] = -s, out.m[4] = s, out.m[5] = c;
}

bool Vector3_Normalise(float v[3])
{
    float length2 = Dot(v, v);
    // A zero-length (or non-finite) vector has no direction: (0, 0, 0)
    // rather than NaN.
    if (!(length2 > 0.0f) || !std::isfinite(length2)) {
        v[0] = v[1] = v[2] = 0.0f;
        return false;
    }
    float r = 1.0f / sqrtf(length2);
    v[0] *= r, v[1] *= r, v[2] *= r;
    return true;
}

void Matrix44_BuildRotationAxis(Matrix44& out, float axis[3], float degrees)
{
    Matrix44_Identity(out);
    // Normalises the caller's axis in place; a zero or non-finite axis leaves the identity.
    if (!Vector3_Normalise(axis)) return;
    float a = degrees * GR_DEG_TO_RAD, c = cosf(a), s = sinf(a), t = 1.0f - c;
    float x = axis[0], y = axis[1], z = axis[2];
    // The axis-angle formula with t = 1 - c, laid out for row vectors, i.e. the transpose of the
    // column-vector form.
    out.m[0] = c + t * x * x;
    out.m[1] = t * x * y + s * z;
    out.m[2] = t * x * z - s * y;
    out.m[4] = t * x * y - s * z;
    out.m[5] = c + t * y * y;
    out.m[6] = t * y * z + s * x;
    out.m[8] = t * x * z + s * y;
    out.m[9] = t * y * z - s * x;
    out.m[10] = c + t * z * z;
}

void Matrix44_BuildLookAt(Matrix44& out, const float from[3], const float to[3], const float up[3])
{
    Matrix44_Identity(out);
    float zaxis[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // From equal to `to`, or up parallel to the view direction, leaves the identity.
    if (!Vector3_Normalise(zaxis)) return;
    float xaxis[3];
    // Left-handed: z points from the eye to the target and x = up × z. From (0, 0, -10) to the
    // origin with up (0, 1, 0) gives x (1, 0, 0), y (0, 1, 0), z (0, 0, 1) and m[14] = 10, so the
    // origin lies 10 units in front of the eye.
    Cross(xaxis, up, zaxis);
    if (!Vector3_Normalise(xaxis)) return;
    float yaxis[3];
    Cross(yaxis, zaxis, xaxis);
    Vector3_Normalise(yaxis);
    float* m = out.m;
    m[0] = xaxis[0], m[1] = yaxis[0], m[2] = zaxis[0], m[3] = 0.0f;
    m[4] = xaxis[1], m[5] = yaxis[1], m[6] = zaxis[1], m[7] = 0.0f;
    m[8] = xaxis[2], m[9] = yaxis[2], m[10] = zaxis[2], m[11] = 0.0f;
    m[12] = -Dot(xaxis, from), m[13] = -Dot(yaxis, from), m[14] = -Dot(zaxis, from), m[15] = 1.0f;
}

void Matrix44_BuildPerspectiveFov(Matrix44& out, float fovRadians, float aspect, float zNear, float zFar)
{
    Matrix44_Identity(out);
    if (IsZeroOrNaN(fovRadians) || IsZeroOrNaN(aspect) || zNear == zFar) return;
    // w takes the view z (m[11] = 1) and depth maps near to 0 and far to 1: with near 1 and far
    // 32000, z = 1 gives (32000/31999 - 32000/31999) / 1 = 0 and z = 32000 gives 1.
    float k = 1.0f / tanf(fovRadians * 0.5f);
    out.m[0] = k / aspect;
    out.m[5] = k;
    out.m[10] = zFar / (zFar - zNear);
    out.m[11] = 1.0f;
    out.m[14] = -zNear * zFar / (zFar - zNear);
    out.m[15] = 0.0f;
}

void Matrix44_BuildPerspective(Matrix44& out, float width, float height, float zNear, float zFar)
{
    Matrix44_Identity(out);
    if (IsZeroOrNaN(width) || IsZeroOrNaN(height) || zNear == zFar) return;
    // Width and height are the view-plane size at zNear: a width of 1 at near 1 gives m[0] = 2.
    out.m[0] = 2.0f * zNear / width;
    out.m[5] = 2.0f * zNear / height;
    out.m[10] = zFar / (zFar - zNear);
    out.m[11] = 1.0f;
    out.m[14] = -zNear * zFar / (zFar - zNear);
    out.m[15] = 0.0f;
}

void Matrix44_BuildOrtho(Matrix44& out, float width, float height, float zNear, float zFar)
{
    Matrix44_Identity(out);
    if (IsZeroOrNaN(width) || IsZeroOrNaN(height) || zNear == zFar) return;
    out.m[0] = 2.0f / width;
    out.m[5] = 2.0f / height;
    // Depth maps linearly from zNear to 0 and zFar to 1: z = zNear gives zNear/(zFar - zNear) +
    // zNear/(zNear - zFar) = 0.
    out.m[10] = 1.0f / (zFar - zNear);
    out.m[14] = zNear / (zNear - zFar);
}

// --- Current matrices -------------------------------------------------------------------------

void GR_Matrix_Get(int kind, Matrix44& out) { out = g_Matrices[kind]; }

void GR_Matrix_Set(int kind, const Matrix44& m)
{
    // Refuses every call before the device is ready, and any kind above MATRIX_WORLD, negative
    // kinds included through the unsigned cast. The batch is flushed before the change so vertices
    // already queued draw under the old matrices.
    if (!g_Device.ready || unsigned(kind) > unsigned(MATRIX_WORLD)) return;
    GR_Batch_Flush();
    g_Matrices[kind] = m;
    // Both products are rebuilt on every set, so after any set they match the three sources.
    Matrix44_Multiply(g_Matrices[MATRIX_WORLD_VIEW], g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW]);
    Matrix44_Multiply(g_Matrices[MATRIX_WORLD_VIEW_PROJECTION], g_Matrices[MATRIX_WORLD_VIEW],
                      g_Matrices[MATRIX_PROJECTION]);
    if (kind == MATRIX_PROJECTION)
        // The front face follows the projection's direction.
        GR_D3D_SetRenderState(RS_CULLMODE, g_RenderStateManager.GetAppliedRenderState(RS_CULLMODE));
    else
        GR_Light_Refresh();
    Shader_Current_SetMatrices(g_Matrices);
}

void GR_Matrix_PostInit() { GR_Timing_Init(); }

// --- 3D mode and depth ------------------------------------------------------------------------

bool GR_3D_Enable(bool on)
{
    // Already in the wanted mode: nothing is flushed or reset; the answer is true either way.
    if (on == g_3DMode) return true;
    GR_Batch_Flush();
    g_3DMode = on;
    GR_3D_SetPerspective(on);
    GR_3D_SetHidden(g_RenderOptions.hidden ? 1 : 0);
    return true;
}

void GR_3D_SetDepth(float z)
{
    // Clamped to ±16000, the depth range the orthographic 2D projection covers: 20000 becomes
    // 16000. Outside 3D and layer mode every draw is at depth 0.
    if (g_3DMode || g_LayerMode)
        g_DrawDepth = z < -16000.0f ? -16000.0f : z > 16000.0f ? 16000.0f : z;
    else
        g_DrawDepth = 0.0f;
}

// --- Projection operations --------------------------------------------------------------------

void GR_3D_SetProjection(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float upX, float upY,
                         float upZ)
{
    float from[3] = {fromX, fromY, fromZ}, to[3] = {toX, toY, toZ}, up[3] = {upX, upY, upZ};
    Matrix44 view;
    Matrix44_BuildLookAt(view, from, to, up);
    SetAndMark(MATRIX_VIEW, view);
}

void GR_3D_SetProjectionExt(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float upX,
                            float upY, float upZ, float fovDegrees, float aspect, float zNear, float zFar)
{
    GR_3D_SetProjection(fromX, fromY, fromZ, toX, toY, toZ, upX, upY, upZ);
    // With a sign of -1 both the angle and the aspect are negated: k changes sign, m[0] = k /
    // aspect keeps its sign and m[5] flips, mirroring y only.
    float d = float(g_RenderTargetSign);
    Matrix44 projection;
    Matrix44_BuildPerspectiveFov(projection, fovDegrees * GR_DEG_TO_RAD * d, d * aspect, zNear, zFar);
    SetAndMark(MATRIX_PROJECTION, projection);
    g_SpriteCullBypass = false;
}

void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    // The eye sits at z -16000 looking toward +z; with near 1 and far 32000 the visible world z
    // runs from -15999 to 16000, matching the clamp in GR_3D_SetDepth. The height is negated and
    // multiplied by g_RenderTargetSign, which sets the y direction.
    SetCentredView(x, y, w, h, angle, -16000.0f);
    Matrix44 projection;
    Matrix44_BuildOrtho(projection, w, -(float(g_RenderTargetSign) * h), 1.0f, 32000.0f);
    SetAndMark(MATRIX_PROJECTION, projection);
    g_SpriteCullBypass = true;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    // The eye is w back from the plane z = 0. A view-plane width of 1 at near 1 gives m[0] = 2, so
    // a point at x = w/2 and depth w projects to 2 * (w/2) / w = 1, the screen edge; the h/w
    // height does the same for y, so the w x h region at depth 0 fills the view.
    SetCentredView(x, y, w, h, angle, -w);
    Matrix44 projection;
    Matrix44_BuildPerspective(projection, 1.0f, float(g_RenderTargetSign) * (h / w), 1.0f, 32000.0f);
    SetAndMark(MATRIX_PROJECTION, projection);
    g_SpriteCullBypass = false;
}

// --- World transform --------------------------------------------------------------------------

namespace {

void Translation(Matrix44& m, float x, float y, float z)
{
    Matrix44_Identity(m);
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
}

void Scaling(Matrix44& m, float x, float y, float z)
{
    Matrix44_Identity(m);
    m.m[0] = x, m.m[5] = y, m.m[10] = z;
}

void AxisRotation(Matrix44& m, float x, float y, float z, float degrees)
{
    float axis[3] = {x, y, z};
    // The angle is negated, so a positive angle turns the opposite way to
    // Matrix44_BuildRotationAxis given the same degrees.
    Matrix44_BuildRotationAxis(m, axis, -degrees);
}

}  // namespace

// The Set* calls replace the world matrix outright; the Add* calls compose onto it through
// MultiplyWorld.
void GR_Transform_SetIdentity()
{
    Matrix44 m;
    Matrix44_Identity(m);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_SetTranslation(float x, float y, float z)
{
    Matrix44 m;
    Translation(m, x, y, z);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_SetScaling(float x, float y, float z)
{
    Matrix44 m;
    Scaling(m, x, y, z);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_SetRotationX(float degrees)
{
    Matrix44 m;
    Matrix44_BuildRotationX(m, degrees);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_SetRotationY(float degrees)
{
    Matrix44 m;
    Matrix44_BuildRotationY(m, degrees);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_SetRotationZ(float degrees)
{
    Matrix44 m;
    Matrix44_BuildRotationZ(m, degrees);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_SetRotationAxis(float x, float y, float z, float degrees)
{
    Matrix44 m;
    AxisRotation(m, x, y, z, degrees);
    SetAndMark(MATRIX_WORLD, m);
}

void GR_Transform_AddTranslation(float x, float y, float z)
{
    Matrix44 m;
    Translation(m, x, y, z);
    MultiplyWorld(m);
}

void GR_Transform_AddScaling(float x, float y, float z)
{
    Matrix44 m;
    Scaling(m, x, y, z);
    MultiplyWorld(m);
}

void GR_Transform_AddRotationX(float degrees)
{
    Matrix44 m;
    Matrix44_BuildRotationX(m, degrees);
    MultiplyWorld(m);
}

void GR_Transform_AddRotationY(float degrees)
{
    Matrix44 m;
    Matrix44_BuildRotationY(m, degrees);
    MultiplyWorld(m);
}

void GR_Transform_AddRotationZ(float degrees)
{
    Matrix44 m;
    Matrix44_BuildRotationZ(m, degrees);
    MultiplyWorld(m);
}

void GR_Transform_AddRotationAxis(float x, float y, float z, float degrees)
{
    Matrix44 m;
    AxisRotation(m, x, y, z, degrees);
    MultiplyWorld(m);
}

void GR_Transform_Vertex(float* x, float* y, float* z)
{
    // Row vector times the world matrix with w taken as 1; the last column is not used, so no
    // perspective divide happens.
    const float* m = g_Matrices[MATRIX_WORLD].m;
    float px = *x, py = *y, pz = *z;
    *x = m[0] * px + m[4] * py + m[8] * pz + m[12];
    *y = m[1] * px + m[5] * py + m[9] * pz + m[13];
    *z = m[2] * px + m[6] * py + m[10] * pz + m[14];
}

bool GR_Transform_StackClear()
{
    // Only moves the index; the stored matrices are overwritten by later pushes.
    g_transformTop = -1;
    return true;
}

bool GR_Transform_StackEmpty() { return g_transformTop < 0; }

bool GR_Transform_StackPush()
{
    // Full once index 50, the 51st slot, is used: the push fails and nothing is stored.
    if (g_transformTop >= kTransformStackSize - 1) return false;
    g_transformStack[++g_transformTop] = g_Matrices[MATRIX_WORLD];
    return true;
}

bool GR_Transform_StackPop()
{
    if (g_transformTop < 0) return false;
    SetAndMark(MATRIX_WORLD, g_transformStack[g_transformTop--]);
    return true;
}

bool GR_Transform_StackTop()
{
    if (g_transformTop < 0) return false;
    // Copies the top into the world matrix but leaves it on the stack.
    GR_Matrix_Set(MATRIX_WORLD, g_transformStack[g_transformTop]);
    return true;
}

bool GR_Transform_StackDiscard()
{
    // Drops the top entry without touching the world matrix.
    if (g_transformTop < 0) return false;
    --g_transformTop;
    return true;
}

// --- Clearing ---------------------------------------------------------------------------------

namespace {

void ClearByDrawing(uint32_t colour, float depth, uint32_t flags)
{
    // The three source matrices are saved because the quad is drawn under identities; the products
    // are rebuilt when they are set back.
    Matrix44 saved[3] = {g_Matrices[MATRIX_WORLD], g_Matrices[MATRIX_VIEW], g_Matrices[MATRIX_PROJECTION]};
    RenderStateManager& rs = g_RenderStateManager;
    rs.Push();
    CShader* shader = Shader_GetCurrent();
    Shader_SetCurrent(nullptr);
    Shader_Apply();

    // Depth test, blending, alpha test, lighting and culling are off so every pixel of the quad is
    // written as given; flags bit 0 enables colour writes (mask 15), bit 1 depth writes with
    // `depth` as the value.
    rs.SetRenderState(RS_ZENABLE, 0);
    rs.SetRenderState(RS_ALPHABLENDENABLE, 0);
    rs.SetRenderState(RS_ALPHATESTENABLE, 0);
    rs.SetRenderState(RS_LIGHTING, 0);
    rs.SetRenderState(RS_CULLMODE, 0);
    rs.SetRenderState(RS_COLORWRITEENABLE, (flags & 1) ? 15 : 0);
    rs.SetRenderState(RS_ZWRITEENABLE, (flags & 2) ? 1 : 0);
    Matrix44 identity;
    Matrix44_Identity(identity);
    SetAndMark(MATRIX_WORLD, identity);
    SetAndMark(MATRIX_VIEW, identity);
    SetAndMark(MATRIX_PROJECTION, identity);

    auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, 4));
    if (v) {
        // Under identity matrices these are clip-space corners, so the strip covers the whole
        // target. Without vertices nothing is drawn but the states are still restored.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i) v[i] = SVertexColour{corners[i][0], corners[i][1], depth, colour};
    }
    // Flushed before Pop so the quad draws with the clear states rather than the restored ones.
    GR_Batch_Flush();

    rs.Pop();
    SetAndMark(MATRIX_WORLD, saved[0]);
    SetAndMark(MATRIX_VIEW, saved[1]);
    SetAndMark(MATRIX_PROJECTION, saved[2]);
    Shader_SetCurrent(shader);
    Shader_Apply();
}

void ClearWithGL(uint32_t colour, uint32_t stencil, uint32_t flags)
{
    // Depth and stencil (the window's or a surface's) are left alone when
    // they hold what the clear would write already.
    if ((flags & 2) && !DepthStencil_ClearNeeded(stencil)) flags &= ~2u;
    // Neither colour (bit 0) nor depth and stencil (bit 1) left to clear: return before any state
    // is pushed.
    if ((flags & 3) == 0) return;
    RenderStateManager& rs = g_RenderStateManager;
    rs.Push();
    // glClear honours the colour, depth and stencil write masks, so they are opened fully here and
    // sent to GL by rs.Apply before the clear.
    rs.SetRenderState(RS_COLORWRITEENABLE, 15);
    rs.SetRenderState(RS_ALPHABLENDENABLE, 0);
    rs.SetRenderState(RS_STENCILWRITEMASK, 0xFFFFFFFFu);
    rs.SetRenderState(RS_ZWRITEENABLE, 1);
    rs.SetRenderState(RS_STENCILENABLE, 1);
    GLbitfield mask = 0;
    if (flags & 1) {
        // The colour is read low byte first as R, G, B, A: 0xFF0000FF clears to opaque red.
        glClearColor(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2) {
        // Depth is cleared to 1.0 here; the depth argument is used only by the quad path.
        glClearDepth(1.0);
        glClearStencil(GLint(stencil));
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    rs.Apply();
    GR_Timing_Begin(0xff808080u, "Clear");
    if (mask) glClear(mask);
    GR_Timing_End();
    rs.Pop();
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    // No flags or no device: nothing happens. The batch is flushed first so anything queued is
    // drawn before the target is cleared.
    if (flags == 0 || !g_Device.ready) return;
    GR_Batch_Flush();
    // The quad path ignores `stencil` and the GL path ignores `depth`.
    if (g_ClearByQuad)
        ClearByDrawing(colour, depth, flags);
    else
        ClearWithGL(colour, stencil, flags);
}
