#pragma once
// The drawing state that the frame drawing keeps and the rest of the runner
// reads: the application surface (the off-screen surface the room is drawn
// into before it goes on the window), the view being drawn, the port scales
// of the views, the GUI transform and the flags the surface and sprite code
// look at.

#include <cstdint>

#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"

// --- Application surface -------------------------------------------------------------------------
// The id of the application surface; 0xFEEEDEAD while there is none.  Its
// kept size is g_ApplicationSurfaceWidth / Height (GR_Surface.h).
constexpr int32_t APPLICATION_SURFACE_NONE = int32_t(0xFEEEDEADu);
extern int32_t g_ApplicationSurfaceId;
// application_surface_enable: the room is drawn into the surface.
extern bool g_ApplicationSurfaceEnabled;
// The enabled value as of the current frame.
extern bool g_ApplicationSurfaceInUse;
// application_surface_draw_enable: the surface is put on the window.
extern bool g_ApplicationSurfaceDrawEnabled;
// The size the surface takes when it is enabled again (-1: the window's).
extern int32_t g_ApplicationSurfaceRestoreWidth, g_ApplicationSurfaceRestoreHeight;
// A resize asked for by surface_resize, applied by the next frame.
extern bool g_ApplicationSurfaceResizePending;
extern int32_t g_ApplicationSurfaceResizeWidth, g_ApplicationSurfaceResizeHeight;
// Where the frame drew the surface on the window (window pixels), for the
// window's mouse mapping.
extern int32_t g_ApplicationSurfaceDrawnLeft, g_ApplicationSurfaceDrawnRight;
extern int32_t g_ApplicationSurfaceDrawnTop, g_ApplicationSurfaceDrawnBottom;

// --- Views ---------------------------------------------------------------------------------------
// The view being drawn (view_current); 0 outside view drawing.
extern int32_t g_CurrentViewIndex;
// The room rectangle being drawn, as DrawTheRoom received it.
struct GRViewRect {
    int32_t left, top, right, bottom;
};
extern GRViewRect g_CurrentViewRect;
// The port scales (g_DisplayScaleX / Y of Room_Main.h) say how much larger
// the application surface is than the area the views' ports span.

// --- GUI -----------------------------------------------------------------------------------------
// The GUI matrix (GUI units to window-space pixels centred on the window)
// and its inverse (window pixels to GUI units).
extern Matrix44 g_GuiMatrix;
extern Matrix44 g_GuiInverse;
// Set while something draws with a view matrix of its own (the cursor).
extern bool g_UserMatrixSet;

// Everything above back to its start values (tests).
void GR_DrawState_Reset();
