/*
 * Holds a fixed table of view entries, each a room rectangle and the port it was drawn to, and
 * converts between window, application-surface and room coordinates through them. The mouse
 * getters call View_ScreenToRoomAllViews, which takes off the letterbox bars and walks the entries
 * from the highest index down, converting through View_ScreenToRoom. That in turn uses
 * WindowToSurface and either the camera matrices (layer mode) or the entry's rectangles and angle.
 * ViewMap_Set must have recorded a view before positions can map through it. The screen-size
 * override and window limits are plain stored values beside the table.
 */
#include "Files/Graphics/GR_ViewMap.h"

#include <cmath>

#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"

namespace {

// Only ViewMap_Set and ViewMap_Clear change an entry's used flag, and each adjusts g_used only
// when the flag actually flips, so g_used always equals the number of used entries.
ViewMapEntry g_entries[VIEWMAP_ENTRIES];
int g_used = 0;

int32_t g_screenWidth = -1, g_screenHeight = -1;  // -1: follow the window
int32_t g_minWidth = -1, g_maxWidth = -1, g_minHeight = -1, g_maxHeight = -1;

// The integer nearest to v, halves to the even one.
int32_t Nearest(double v) { return Real_TruncInt32(std::nearbyint(v)); }

int WindowWidth() { return GR_Window_GetWidth(); }
int WindowHeight() { return GR_Window_GetHeight(); }

// A positive surface size is also what keeps the aspect division in the bar calculations from
// dividing by zero.
bool Letterboxed()
{
    return g_Device.keepAspect && g_ApplicationSurfaceInUse && g_ApplicationSurfaceWidth > 0 &&
           g_ApplicationSurfaceHeight > 0;
}

float SurfaceWidth()
{
    return g_ApplicationSurfaceWidth > 0 ? float(g_ApplicationSurfaceWidth) : float(GR_Display_GetWidth());
}

float SurfaceHeight()
{
    return g_ApplicationSurfaceHeight > 0 ? float(g_ApplicationSurfaceHeight) : float(GR_Display_GetHeight());
}

// A window position to application-surface pixels.
void WindowToSurface(int x, int y, int* px, int* py)
{
    int bx, by;
    View_GetLetterbox(&bx, &by);
    // The span is the display less both bars, times the display scale. Example: display 1280 wide,
    // bars of 160, scale 1 gives a span of 960, so window x 480 on a 640-wide surface becomes 640
    // / 960 x 480 = 320, truncated toward zero.
    const float spanX = (float(GR_Display_GetWidth()) - float(2 * bx)) * g_DisplayScaleX;
    const float spanY = (float(GR_Display_GetHeight()) - float(2 * by)) * g_DisplayScaleY;
    // Without a display area to divide by (no window yet) positions are
    // taken as they are rather than scaled to no number.
    *px = spanX > 0.0f ? Real_TruncInt32(SurfaceWidth() / spanX * float(x)) : x;
    *py = spanY > 0.0f ? Real_TruncInt32(SurfaceHeight() / spanY * float(y)) : y;
}

// Unlike ViewMap_Get, which hands back unused entries too, this is null both for an index outside
// the table and for an unused entry.
const ViewMapEntry* Usable(int index)
{
    if (index < 0 || index >= VIEWMAP_ENTRIES) return nullptr;
    const ViewMapEntry& e = g_entries[index];
    return e.used ? &e : nullptr;
}

}  // namespace

void ViewMap_Reset()
{
    for (ViewMapEntry& e : g_entries) e.used = false;
    g_used = 0;
}

void ViewMap_Set(int index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
                 float viewWidth, float viewHeight, float angle, int32_t surfaceId, int32_t cameraId)
{
    if (index < 0 || index >= VIEWMAP_ENTRIES) return;
    ViewMapEntry& e = g_entries[index];
    // Setting an index that is already used overwrites it without counting it twice.
    if (!e.used) ++g_used;
    e = ViewMapEntry{true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, surfaceId,
                     cameraId};
}

void ViewMap_Clear(int index)
{
    if (index < 0 || index >= VIEWMAP_ENTRIES) return;
    if (g_entries[index].used) --g_used;
    g_entries[index].used = false;
}

const ViewMapEntry* ViewMap_Get(int index)
{
    return index >= 0 && index < VIEWMAP_ENTRIES ? &g_entries[index] : nullptr;
}

int ViewMap_UsedCount() { return g_used; }

void View_GetLetterbox(int* horizontal, int* vertical)
{
    *horizontal = *vertical = 0;
    if (!Letterboxed()) return;
    // Example: a 640 x 480 surface (aspect 1.333) in a 1920 x 1080 window gives 1920 / 1.333 =
    // 1440 >= 1080, so the bars are on the sides, each (1920 - 1440) / 2 = 240. An equal aspect
    // gives side bars of 0.
    const float sw = float(g_ApplicationSurfaceWidth), sh = float(g_ApplicationSurfaceHeight);
    const float a = sw / sh;
    const float w = float(WindowWidth()), h = float(WindowHeight());
    if (w / a >= h)
        *horizontal = Real_TruncInt32((w - h * a) * 0.5f);
    else
        *vertical = Real_TruncInt32((h - w * (sh / sw)) * 0.5f);
}

void View_ScreenToRoom(int index, int x, int y, int* outX, int* outY)
{
    const ViewMapEntry* e = Usable(index);
    if (!e || e->portWidth == 0.0f || e->portHeight == 0.0f) return;
    int px, py;
    WindowToSurface(x, y, &px, &py);
    px -= Real_TruncInt32(e->portX);
    py -= Real_TruncInt32(e->portY);
    *outX = px, *outY = py;
    // If the camera is missing, the outputs keep the port-relative pixel position stored just
    // above. Otherwise the port position is scaled to -1..1 and taken through the inverse
    // view-projection matrix. Only its x, y and translation terms are used, with no divide by w.
    if (g_LayerMode) {
        const CCamera* camera = g_CameraManager.GetCamera(e->cameraId);
        if (!camera) return;
        const float nx = float(px) / e->portWidth * 2.0f - 1.0f, ny = float(py) / e->portHeight * 2.0f - 1.0f;
        const float* m = camera->m_invViewProjMat.m;
        *outX = Real_TruncInt32(nx * m[0] + ny * m[4] + m[12]);
        *outY = Real_TruncInt32(nx * m[1] + ny * m[5] + m[13]);
        return;
    }
    // Example with no rotation: a port at 0,0 of 640 x 480 showing a view at 100,50 of 320 x 240.
    // Surface x 200 scales to 100 and gives room x 200.
    const float sx = float(px) * e->viewWidth / e->portWidth, sy = float(py) * e->viewHeight / e->portHeight;
    if (std::fabs(e->angle) < 0.01f) {
        *outX = Nearest(double(e->viewX) + double(sx));
        *outY = Nearest(double(e->viewY) + double(sy));
        return;
    }
    // Angles under 0.01 degrees count as unrotated. Otherwise the offset from the view's centre is
    // turned by minus the angle, converted to radians, undoing the rotation View_RoomToScreen
    // applies.
    const double t = double(e->angle * -0.017453292f);
    const double dx = double(sx) - double(e->viewWidth) * 0.5, dy = double(sy) - double(e->viewHeight) * 0.5;
    *outX = Nearest(double(e->viewX) + double(e->viewWidth) * 0.5 + std::cos(t) * dx + std::sin(t) * dy);
    *outY = Nearest(double(e->viewY) + double(e->viewHeight) * 0.5 + std::cos(t) * dy - std::sin(t) * dx);
}

void View_RoomToScreen(int index, float x, float y, int* outX, int* outY)
{
    *outX = Nearest(x);
    *outY = Nearest(y);
    const ViewMapEntry* e = Usable(index);
    if (!e || e->viewWidth == 0.0f || e->viewHeight == 0.0f) return;
    // Layer mode projects through the view-projection matrix with a divide by w. It then maps
    // -1..1 to the port as (v x 0.5 + 0.5) x size + offset, with no flip of y, and truncates
    // rather than rounding.
    if (g_LayerMode) {
        const CCamera* camera = g_CameraManager.GetCamera(e->cameraId);
        if (!camera) return;
        const float* m = camera->m_viewProjMat.m;
        const float w = 1.0f / (x * m[3] + y * m[7] + m[15]);
        *outX = Real_TruncInt32(((x * m[0] + y * m[4] + m[12]) * 0.5f * w + 0.5f) * e->portWidth + e->portX);
        *outY = Real_TruncInt32(((x * m[1] + y * m[5] + m[13]) * 0.5f * w + 0.5f) * e->portHeight + e->portY);
        return;
    }
    // The inverse of the unrotated path of View_ScreenToRoom, in double precision, and rounded to
    // nearest.
    const double sx = (double(x) - e->viewX) * e->portWidth / e->viewWidth;
    const double sy = (double(y) - e->viewY) * e->portHeight / e->viewHeight;
    if (std::fabs(double(e->angle)) < 0.01) {
        *outX = Nearest(e->portX + sx);
        *outY = Nearest(e->portY + sy);
        return;
    }
    const double t = double(e->angle * 0.017453292f);
    const double dx = sx - e->portWidth * 0.5, dy = sy - e->portHeight * 0.5;
    *outX = Nearest(e->portX + e->portWidth * 0.5 + std::cos(t) * dx + std::sin(t) * dy);
    *outY = Nearest(e->portY + e->portHeight * 0.5 + std::cos(t) * dy - std::sin(t) * dx);
}

void View_ScreenToRoomAllViews(int x, int y, int* outX, int* outY)
{
    int bx, by;
    View_GetLetterbox(&bx, &by);
    x -= bx, y -= by;
    const CRoom* room = Run_Room;
    if (!room) {
        *outX = x, *outY = y;
        return;
    }
    // A candidate is a used entry that has a room view slot, whose room view is visible and which
    // drew to the application surface. Indexes at or beyond ROOM_VIEW_COUNT never qualify.
    auto candidate = [room](int i) {
        const ViewMapEntry* e = Usable(i);
        const CView* view = i < ROOM_VIEW_COUNT ? room->m_pViews[i] : nullptr;
        return e && view && view->visible && e->surfaceId == -1;
    };
    int last = -1;
    // The walk goes from the highest index down, so where views overlap the highest-indexed one
    // containing the point wins. Layer mode tests the surface position against the port; otherwise
    // the converted room position is tested against the view rectangle.
    for (int i = VIEWMAP_ENTRIES - 1; i >= 0; --i) {
        if (!candidate(i)) continue;
        last = i;
        const ViewMapEntry& e = g_entries[i];
        View_ScreenToRoom(i, x, y, outX, outY);
        if (g_LayerMode) {
            int px, py;
            WindowToSurface(x, y, &px, &py);
            if (float(px) >= e.portX && float(px) < e.portX + e.portWidth && float(py) >= e.portY &&
                float(py) < e.portY + e.portHeight)
                return;
        } else if (float(*outX) >= e.viewX && float(*outX) < e.viewX + e.viewWidth && float(*outY) >= e.viewY &&
                   float(*outY) < e.viewY + e.viewHeight) {
            return;
        }
    }
    if (last >= 0) return;  // outside every view: the lowest candidate's conversion stands
    // With no candidate at all, the position is scaled from the display span to the room size.
    // Example: span 640 and room width 1280 turn x 100 into 200.
    const int spanX = GR_Display_GetWidth() - 2 * bx, spanY = GR_Display_GetHeight() - 2 * by;
    *outX = spanX > 0 ? Real_TruncInt32(float(x) * float(room->m_width) / float(spanX)) : x;
    *outY = spanY > 0 ? Real_TruncInt32(float(y) * float(room->m_height) / float(spanY)) : y;
}

// Without a room, the raw mouse position is returned, bars included, since the conversion is
// skipped.
int32_t View_GetMouseRoomX(int device)
{
    if (device < 0 || device >= IO_MOUSE_DEVICES) return 0;
    int x = IO_MouseState.x[device], y = IO_MouseState.y[device];
    if (Run_Room) View_ScreenToRoomAllViews(x, y, &x, &y);
    return x;
}

int32_t View_GetMouseRoomY(int device)
{
    if (device < 0 || device >= IO_MOUSE_DEVICES) return 0;
    int x = IO_MouseState.x[device], y = IO_MouseState.y[device];
    if (Run_Room) View_ScreenToRoomAllViews(x, y, &x, &y);
    return y;
}

namespace {
// The first mouse, less the letterbox bars, through one view into the room
// (a view that cannot map leaves the position less the bars).
void ViewMouse(int view, int* x, int* y)
{
    int bx, by;
    View_GetLetterbox(&bx, &by);
    *x = IO_MouseState.x[0] - bx, *y = IO_MouseState.y[0] - by;
    View_ScreenToRoom(view, *x, *y, x, y);
}
}  // namespace

int32_t Window_ViewMouseGetX(int view)
{
    int x, y;
    ViewMouse(view, &x, &y);
    return x;
}

int32_t Window_ViewMouseGetY(int view)
{
    int x, y;
    ViewMouse(view, &x, &y);
    return y;
}

// Raw window position: unlike the room getters, the bars are not taken off.
int32_t Window_MouseGetX() { return IO_MouseState.x[0]; }
int32_t Window_MouseGetY() { return IO_MouseState.y[0]; }

void Application_GetPosition(int* x1, int* y1, int* x2, int* y2)
{
    const int w = WindowWidth(), h = WindowHeight();
    *x1 = 0, *y1 = 0, *x2 = w, *y2 = h;
    if (!Letterboxed()) return;
    const float sw = float(g_ApplicationSurfaceWidth), sh = float(g_ApplicationSurfaceHeight);
    const float a = sw / sh;
    // This uses the same side-or-top test as View_GetLetterbox, and the far edge is the near edge
    // plus the scaled size. Example: 640 x 480 in 1920 x 1080 gives x1 240, x2 240 + 1440 = 1680,
    // y 0..1080.
    if (float(w) / a >= float(h)) {
        *x1 = Real_TruncInt32((float(w) - float(h) * a) * 0.5f);
        *x2 = Real_TruncInt32(float(*x1) + float(h) * a);
    } else {
        *y1 = Real_TruncInt32((float(h) - float(w) * (sh / sw)) * 0.5f);
        *y2 = Real_TruncInt32(float(*y1) + float(w) * (sh / sw));
    }
}

// Any negative stored size follows the window, not just -1.
int32_t GetScreenWidth() { return g_screenWidth >= 0 ? g_screenWidth : GR_Window_GetScreenWidth(); }
int32_t GetScreenHeight() { return g_screenHeight >= 0 ? g_screenHeight : GR_Window_GetScreenHeight(); }

void SetScreenSize(int32_t width, int32_t height)
{
    g_screenWidth = width;
    g_screenHeight = height;
}

// These limits are only stored and returned here.
void Window_SetMinWidth(int32_t width) { g_minWidth = width; }
void Window_SetMaxWidth(int32_t width) { g_maxWidth = width; }
void Window_SetMinHeight(int32_t height) { g_minHeight = height; }
void Window_SetMaxHeight(int32_t height) { g_maxHeight = height; }
int32_t Window_GetMinWidth() { return g_minWidth; }
int32_t Window_GetMaxWidth() { return g_maxWidth; }
int32_t Window_GetMinHeight() { return g_minHeight; }
int32_t Window_GetMaxHeight() { return g_maxHeight; }

// The screen size returns to -1, which means following the window, rather than to any fixed size.
void ViewMap_ResetAll()
{
    ViewMap_Reset();
    g_screenWidth = g_screenHeight = -1;
    g_minWidth = g_maxWidth = g_minHeight = g_maxHeight = -1;
}
