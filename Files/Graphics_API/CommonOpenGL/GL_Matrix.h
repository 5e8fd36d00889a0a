#pragma once
// Matrices, 3D mode and transform state.
//
// Matrix44: 16 floats, row-major, used with row vectors: a point (x, y, z, 1)
// is transformed as row vector times matrix, element [r][c] is at 4r + c, the
// translation sits in 12, 13, 14, and a x b applies a first.  Scripts see the
// same 16 values in the same order.
//
// Five current matrices, in this order (the shader upload sends all five):
// view, projection, world, world-view (world x view) and
// world-view-projection (world-view x projection).

#include <cstdint>

struct Matrix44 {
    float m[16];
};

// Matrix kinds (slots).
enum : int {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
    MATRICES_MAX = 5,
};

// Degrees to radians, in single precision.
constexpr float GR_DEG_TO_RAD = 0.017453292f;

// --- Arithmetic (angles in degrees unless stated) ------------------------------------------------
void Matrix44_Identity(Matrix44& out);
// out = a x b (out may be a or b).
void Matrix44_Multiply(Matrix44& out, const Matrix44& a, const Matrix44& b);
// The inverse; the identity when the matrix is singular.
void Matrix44_Invert(Matrix44& out, const Matrix44& in);
// The inverse; false, leaving `out` as it was, when the matrix is singular
// (a determinant of 0, or not finite).
bool Matrix44_TryInvert(Matrix44& out, const Matrix44& in);
void Matrix44_BuildRotationX(Matrix44& out, float degrees);
void Matrix44_BuildRotationY(Matrix44& out, float degrees);
void Matrix44_BuildRotationZ(Matrix44& out, float degrees);
// Normalises the axis in place first; a zero-length axis becomes (0, 0, 0)
// and gives the identity.
void Matrix44_BuildRotationAxis(Matrix44& out, float axis[3], float degrees);
// Left-handed look-at; from = to, or up parallel to the view direction, gives
// the identity.
void Matrix44_BuildLookAt(Matrix44& out, const float from[3], const float to[3], const float up[3]);
// The projections give the identity when the first or second argument is 0
// (or NaN) or near equals far.
void Matrix44_BuildPerspectiveFov(Matrix44& out, float fovRadians, float aspect, float zNear, float zFar);
void Matrix44_BuildPerspective(Matrix44& out, float width, float height, float zNear, float zFar);
void Matrix44_BuildOrtho(Matrix44& out, float width, float height, float zNear, float zFar);
// Normalises in place; a zero-length vector becomes (0, 0, 0).  Answers
// false for a zero-length vector.
bool Vector3_Normalise(float v[3]);

// --- Current matrices -------------------------------------------------------------------------
// The five slots, contiguous (kind order).
extern Matrix44 g_Matrices[MATRICES_MAX];
void GR_Matrix_Get(int kind, Matrix44& out);
// Kinds 0-2: flushes the batch, stores, recomputes the products and sends
// them to the current game shader; ignored while the device is not ready.
void GR_Matrix_Set(int kind, const Matrix44& m);
// The last step of the device's first set-up (timing bars).
void GR_Matrix_PostInit();

// --- 3D mode and drawing depth ----------------------------------------------------------------
extern bool g_3DMode;
extern float g_DrawDepth;  // the z that 2D drawing writes into its vertices
// Set while a 2D projection is in force: sprite drawing then skips culling.
extern bool g_SpriteCullBypass;
inline bool GR_3D_IsEnabled() { return g_3DMode; }
inline float GR_3D_GetDepth() { return g_DrawDepth; }
bool GR_3D_Enable(bool on);
void GR_3D_SetDepth(float z);

// --- Projection operations --------------------------------------------------------------------
void GR_3D_SetProjection(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float upX,
                         float upY, float upZ);
void GR_3D_SetProjectionExt(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float upX,
                            float upY, float upZ, float fovDegrees, float aspect, float zNear, float zFar);
// The 2D projection of a room rectangle.
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

// --- World transform --------------------------------------------------------------------------
void GR_Transform_SetIdentity();
void GR_Transform_SetTranslation(float x, float y, float z);
void GR_Transform_SetScaling(float x, float y, float z);
void GR_Transform_SetRotationX(float degrees);
void GR_Transform_SetRotationY(float degrees);
void GR_Transform_SetRotationZ(float degrees);
void GR_Transform_SetRotationAxis(float x, float y, float z, float degrees);
void GR_Transform_AddTranslation(float x, float y, float z);
void GR_Transform_AddScaling(float x, float y, float z);
void GR_Transform_AddRotationX(float degrees);
void GR_Transform_AddRotationY(float degrees);
void GR_Transform_AddRotationZ(float degrees);
void GR_Transform_AddRotationAxis(float x, float y, float z, float degrees);
// The point times the world matrix.
void GR_Transform_Vertex(float* x, float* y, float* z);
// Stack of 51 world matrices.
bool GR_Transform_StackClear();
bool GR_Transform_StackEmpty();
bool GR_Transform_StackPush();
bool GR_Transform_StackPop();
bool GR_Transform_StackTop();
bool GR_Transform_StackDiscard();

// --- Clearing ---------------------------------------------------------------------------------
// flags bit 0 clears colour (0xAABBGGRR), bit 1 depth (to 1.0) and stencil.
// With -intel the clear draws a quad instead (the depth value is then used).
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
