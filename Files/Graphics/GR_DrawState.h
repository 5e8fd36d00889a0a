#pragma once
// Drawing state that the rest of the runner reads: the application surface's
// id and the index of the view being drawn.
//
// Stand-in until the renderer and the frame drawing land: plain values that
// nothing draws with yet; the renderer keeps these names.

#include <cstdint>

// The id of the application surface; 0xFEEEDEAD while there is none.
constexpr int32_t APPLICATION_SURFACE_NONE = int32_t(0xFEEEDEADu);
extern int32_t g_ApplicationSurfaceId;
// The view being drawn (view_current); 0 outside view drawing.
extern int32_t g_CurrentViewIndex;
