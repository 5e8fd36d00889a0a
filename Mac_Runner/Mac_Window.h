#pragma once
// The game window as the runner's window control sees it (GR_Window_* in
// Files/Graphics/GR_Window.h forward here).  Every function does nothing, or
// answers 0, while the application has no window (-headless, tests).
//
// Coordinates: window positions count from the top-left corner of the
// screen, y growing downwards; sizes of the window are in points (the window
// system's units), those of the drawable in pixels.

#include <cstdint>

// The sizes kept in step: the size the game asked for, the window's content
// size (1024 x 768 until first set) and the screen size that screen
// snapshots read.
extern int32_t g_MacRequestedWidth, g_MacRequestedHeight;
extern int32_t g_MacWindowWidth, g_MacWindowHeight;
extern int32_t g_MacScreenWidth, g_MacScreenHeight;
// The full-screen flag: set while the window is in full screen.
extern bool g_MacFullScreen;

// The window's title (the game's display name) and the About notice.  A text
// that starts with a double quote loses it and its last character; at most
// 511 bytes are kept.
void Mac_PropagateGameName(const char* name);
void Mac_PropagateCopyright(const char* text);
// The About panel's version ("%d.%d.%d").
void Mac_PropagateVersion(int major, int minor, int build);
const char* Mac_GetVersionText();

// The header's window options applied to the window.
void Mac_SetWindowOptions();
void Mac_HideCursor();
void Mac_ShowCursor();
// Swap interval of the game view (wait for the vertical blank).
void Mac_SetVSync(bool on);

// A new content size (both sides above 0); the equal size does nothing.
void Mac_SetWindowSize(int32_t width, int32_t height);
// The window's top-left corner (nothing while full screen is wanted).
void Mac_SetWindowPosition(int32_t x, int32_t y);
// Centres the window on its screen (nothing while full screen is wanted).
void Mac_CenterWindow();
int32_t Mac_GetWindowX();
// The distance of the window's top edge from the top of its screen.
int32_t Mac_GetWindowY();
// Moves the pointer to (x, y) of the window (scaled to the display in full
// screen).
void Mac_SetMousePosition(int32_t x, int32_t y);
// One record of 8 doubles per screen: the part of (x1, y1, x2, y2) on that
// screen (zeros when it misses), then the screen's rectangle (left, top,
// right, bottom).  *out is a memory-manager block the caller frees, or null
// when there is no screen; the screen count.
int32_t Mac_GetVisibleScreenRects(double x1, double y1, double x2, double y2, double** out);
// The display reset of the renderer: full screen as wanted, the swap interval
// again.  Always true.
bool GraphicsResetM();

// The window exists (the game view can draw into it).
bool Mac_HasWindow();
// Makes the game view's context current; false without one.
bool Mac_MakeContextCurrent();
// The usable area of the window's screen (the whole screen less panels), and
// the screen's size: false without a screen.
bool Mac_GetUsableScreenArea(int* x, int* y, int* width, int* height);

// Fits a content size into an available area keeping its aspect: first to
// the width, then to the height (the window control's fit to the screen).
void Mac_FitSize(float* width, float* height, float availableWidth, float availableHeight);
