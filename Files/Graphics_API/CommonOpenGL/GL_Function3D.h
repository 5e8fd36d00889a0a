#pragma once
// The script side of the 3D and matrix machinery: the d3d_* built-ins (3D
// mode, render options, primitives and shapes, projections, the world
// transform and its stack), the matrix_* built-ins, the frustum and the
// script-side matrix stack, and Init3DFunctions, the registrar of every 3D,
// matrix, model, light and GPU-state built-in.
//
// Matrices given to and answered by scripts are one-row arrays of 16 reals
// in the Matrix44 order (GL_Matrix.h).

#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"

// Registers the built-ins by the game's generation: the d3d_* family outside
// layer mode, the matrix and flush built-ins always, the matrix stack and the
// draw_light_* / gpu_* family in layer mode (g_LayerMode, read from the game
// data header before registration).
void Init3DFunctions();

// --- Frustum ------------------------------------------------------------------------------------
// Six planes (a, b, c, d): left, right, top, bottom, near, far.  Before the
// first build every plane is (-99999, -99999, -99999, 0).
struct GRFrustum {
    float plane[6][4];
};
extern GRFrustum g_Frustum;
// From the current view x projection; each plane normalised by (a, b, c).
void GR_Frustum_Build();
// 1 when the sphere lies on the inner side of, or cuts, every plane.
bool GR_Frustum_TestSphere(float x, float y, float z, float radius);
void GR_Frustum_Reset();

// --- Script-side matrix stack (layer mode) ------------------------------------------------------
// 51 entries; entry 0 the base, the entry at the depth the top.
constexpr int GR_MATRIX_STACK_SIZE = 51;
struct GRMatrixStack {
    Matrix44 entry[GR_MATRIX_STACK_SIZE];
    int depth = 0;
};
extern GRMatrixStack g_MatrixStack;
// Depth 0, base the identity.
void GR_MatrixStack_Clear();

// matrix_build's matrix: rotations about y, x and z (degrees), scaled along
// the world axes, then moved.
void Matrix44_Build(Matrix44& out, float x, float y, float z, float xr, float yr, float zr, float xs, float ys,
                    float zs);
