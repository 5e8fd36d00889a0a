#pragma once
// What the runner sees of its window: a caption, a wanted full-screen state,
// a cursor, the window's position and size on the desktop, the visible parts
// of a rectangle on the screens, and the pointer.  The caption, the
// full-screen wish and the cursor are kept here; everything else is carried
// out on the application's window (Files/State/Shell.h), which does
// nothing without one.

#include <cstdint>

// Start-up phase 1: the window gets the game's size, the size is stored as
// the one the runner and the view read, and the window options are applied.
void GR_Window_InitSize(int width, int height);

// The caption: missing text becomes ""; the window's title follows.
void GR_Window_SetCaption(const char* caption);
const char* GR_Window_GetCaption();
// Full screen is only wished here; a changed wish makes the display reset
// of the next frame tick switch (GraphicsResetM).  The getter answers the
// wish.
void GR_Window_SetFullscreen(bool fullScreen);
bool GR_Window_GetFullscreen();
// What the window is: in full screen or not, as the window system left it
// (a full screen it refused leaves the window as it was, while the wish
// stays).  Without a window, nothing can refuse the wish: it is the wish.
bool GR_Window_IsFullscreen();
// The size limits are kept by the view code; nothing to do here.
void GR_Window_SetMinWidth(int width);
void GR_Window_SetMaxWidth(int width);
void GR_Window_SetMinHeight(int height);
void GR_Window_SetMaxHeight(int height);
void GR_Window_SetMousePos(int x, int y);
void GR_Window_Center();
void GR_Window_SetPosition(int x, int y);
// Both sides must be above 0, else nothing happens.
void GR_Window_SetSize(int width, int height);
int32_t GR_Window_GetX();
int32_t GR_Window_GetY();
// The drawable's width and height in pixels (the window size given at
// start-up while there is no window to measure).
int GR_Window_GetWidth();
int GR_Window_GetHeight();
// One record of 8 doubles per screen (see Mac_GetVisibleScreenRects); *out
// is a memory-manager block the caller frees.  The screen count.
int32_t GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out);
// The cursor constant (cr_default 0, cr_none -1, cr_arrow -2 ...): -1 and -5
// hide the system pointer, every other value shows it.
void GR_Window_SetCursor(int cursor);
int GR_Window_GetCursor();
// The window's visible flag (window_get_visible): starts true and nothing
// changes it.
bool GR_Window_IsVisible();

// The display size (display_get_width/height): the drawable's.
int GR_Platform_DisplayWidth();
int GR_Platform_DisplayHeight();
// The game view's context made current; without a view, whether this thread
// has a context at all (a test's offscreen context).
bool GR_Platform_MakeContextCurrent();
// A game window exists for the runner; the teardown forgets it.
bool GR_HasWindow();
void GR_Platform_Shutdown();
// The screen size as the window keeps it: the window size its size setter
// keeps in step, or the start-up size while there is no window.  The screen
// size the runner reads (GetScreenWidth, GR_ViewMap.h) follows it until the
// application surface gives its own.
int32_t GR_Window_GetScreenWidth();
int32_t GR_Window_GetScreenHeight();

// Back to the start values (tests).
void GR_Window_Reset();
