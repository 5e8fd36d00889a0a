#include "Files/Graphics/GR_DrawState.h"

// Stand-in until the renderer lands (see the header).
int32_t g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
int32_t g_CurrentViewIndex = 0;
