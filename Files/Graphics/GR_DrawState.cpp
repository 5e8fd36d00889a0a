/*
 * Holds the drawing state that the frame drawing and the rest of the runner share, as plain
 * globals. GR_DrawState_Reset writes each one back to the value its initialiser here gives, so
 * tests can start from the same state as a fresh run.
 */
#include "Files/Graphics/GR_DrawState.h"

int32_t g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
bool g_ApplicationSurfaceEnabled = true;
bool g_ApplicationSurfaceInUse = false;
bool g_ApplicationSurfaceDrawEnabled = true;
int32_t g_ApplicationSurfaceRestoreWidth = -1, g_ApplicationSurfaceRestoreHeight = -1;
bool g_ApplicationSurfaceResizePending = false;
int32_t g_ApplicationSurfaceResizeWidth = 0, g_ApplicationSurfaceResizeHeight = 0;
int32_t g_ApplicationSurfaceDrawnLeft = 0, g_ApplicationSurfaceDrawnRight = 0;
int32_t g_ApplicationSurfaceDrawnTop = 0, g_ApplicationSurfaceDrawnBottom = 0;

int32_t g_CurrentViewIndex = 0;
GRViewRect g_CurrentViewRect = {0, 0, 0, 0};

// Sixteen values that list the 4x4 identity, so the GUI matrix and its inverse agree before the
// first frame sets them.
Matrix44 g_GuiMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
Matrix44 g_GuiInverse = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
bool g_UserMatrixSet = false;

// Each assignment mirrors an initialiser above, so a global added to the header needs both, or a
// reset run would differ from a first run.
void GR_DrawState_Reset()
{
    g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
    g_ApplicationSurfaceEnabled = true;
    g_ApplicationSurfaceInUse = false;
    g_ApplicationSurfaceDrawEnabled = true;
    g_ApplicationSurfaceRestoreWidth = g_ApplicationSurfaceRestoreHeight = -1;
    g_ApplicationSurfaceResizePending = false;
    g_ApplicationSurfaceResizeWidth = g_ApplicationSurfaceResizeHeight = 0;
    g_ApplicationSurfaceDrawnLeft = g_ApplicationSurfaceDrawnRight = 0;
    g_ApplicationSurfaceDrawnTop = g_ApplicationSurfaceDrawnBottom = 0;
    g_CurrentViewIndex = 0;
    g_CurrentViewRect = {0, 0, 0, 0};
    Matrix44_Identity(g_GuiMatrix);
    Matrix44_Identity(g_GuiInverse);
    g_UserMatrixSet = false;
}
