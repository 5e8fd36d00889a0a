#pragma once
// Window and room coordinates.
//
// The view map records, for each view drawn in the last frame, its port (in
// application-surface pixels) and its room rectangle; mouse positions (in
// window pixels) become room positions through it, and room positions
// become port positions for pixel reading.  Beside it: the screen size, the
// window size limits, and where the application surface lies in the window
// when it keeps its aspect (letterbox bars).

#include <cstdint>

constexpr int VIEWMAP_ENTRIES = 32;

struct ViewMapEntry {
    bool used;
    float viewX, viewY, viewWidth, viewHeight;  // room units
    float portX, portY, portWidth, portHeight;  // application-surface pixels
    float angle;                                // degrees
    int32_t surfaceId;                          // -1: the application surface
    int32_t cameraId;
};

// Every entry not in use (core initialisation).
void ViewMap_Reset();
// Index 32 or above is ignored.
void ViewMap_Set(int index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
                 float viewWidth, float viewHeight, float angle, int32_t surfaceId, int32_t cameraId);
void ViewMap_Clear(int index);
// The entry, or null for an index outside the table.
const ViewMapEntry* ViewMap_Get(int index);
int ViewMap_UsedCount();

// The letterbox bars (window pixels): non-zero only when the keep-aspect
// option is on and the application surface is in use.
void View_GetLetterbox(int* horizontal, int* vertical);
// A window position (bars already taken off) to a room position through one
// entry; the outputs stay untouched for a bad index, an unused entry or an
// empty port.
void View_ScreenToRoom(int index, int x, int y, int* outX, int* outY);
// A room position to its pixel in the entry's port; the nearest integers of
// the input for a bad index, an unused entry or an empty view.
void View_RoomToScreen(int index, float x, float y, int* outX, int* outY);
// A window position to a room position through the view under it.
void View_ScreenToRoomAllViews(int x, int y, int* outX, int* outY);
// Mouse device 0..9 in room coordinates (0 for a device out of range).
int32_t View_GetMouseRoomX(int device);
int32_t View_GetMouseRoomY(int device);
// Device 0 in the room coordinates of one view (the window position less
// the bars, unconverted, when the entry cannot convert it).
int32_t Window_ViewMouseGetX(int view);
int32_t Window_ViewMouseGetY(int view);
// Device 0's window position.
int32_t Window_MouseGetX();
int32_t Window_MouseGetY();

// Where the application surface is drawn in the window.
void Application_GetPosition(int* x1, int* y1, int* x2, int* y2);

// The screen (render target) size: the window's, or the application
// surface's once it is made.
int32_t GetScreenWidth();
int32_t GetScreenHeight();
void SetScreenSize(int32_t width, int32_t height);

// Window size limits (-1: none).
void Window_SetMinWidth(int32_t width);
void Window_SetMaxWidth(int32_t width);
void Window_SetMinHeight(int32_t height);
void Window_SetMaxHeight(int32_t height);
int32_t Window_GetMinWidth();
int32_t Window_GetMaxWidth();
int32_t Window_GetMinHeight();
int32_t Window_GetMaxHeight();

// Back to the start values (tests): entries unused, screen 640 x 480, no
// limits.
void ViewMap_ResetAll();
