#include "Files/Graphics/GR_Window.h"

#include <SDL2/SDL_video.h>

#include <string>

#include "Files/State/Run_Globals.h"
#include "Files/State/Shell.h"

namespace {
std::string g_caption;
bool g_fullScreenWanted = false;
int g_cursor = 0;
bool g_runnerWindow = false;  // the runner holds the window (start-up to teardown)
// The size given at start-up: what the runner draws at while no view
// measures a drawable.
int g_windowWidth = 0, g_windowHeight = 0;
}  // namespace

void GR_Window_InitSize(int width, int height)
{
    Mac_SetWindowSize(width, height);
    g_windowWidth = width;
    g_windowHeight = height;
    if (!Mac_HasWindow()) {
        // No view measures a drawable: the runner draws at the game's size.
        g_DrawableWidth = g_DisplayWidth = width;
        g_DrawableHeight = g_DisplayHeight = height;
    }
    g_runnerWindow = Mac_HasWindow();
    Mac_SetWindowOptions();
}

void GR_Window_SetCaption(const char* caption)
{
    g_caption = caption ? caption : "";
    Mac_PropagateGameName(g_caption.c_str());
}

const char* GR_Window_GetCaption() { return g_caption.c_str(); }

// Only a change of the wish asks the next frame tick for a display reset: a
// game that states its wish every frame (the options screen does) must not
// reset the display, and retry a full screen the window system refused,
// every frame.
void GR_Window_SetFullscreen(bool fullScreen)
{
    if (fullScreen == g_fullScreenWanted) return;
    g_fullScreenWanted = fullScreen;
    g_DisplayResetCountdown = 1;
}

bool GR_Window_GetFullscreen() { return g_fullScreenWanted; }

bool GR_Window_IsFullscreen() { return Mac_HasWindow() ? g_MacFullScreen : g_fullScreenWanted; }

void GR_Window_SetMinWidth(int) {}
void GR_Window_SetMaxWidth(int) {}
void GR_Window_SetMinHeight(int) {}
void GR_Window_SetMaxHeight(int) {}

void GR_Window_SetMousePos(int x, int y) { Mac_SetMousePosition(x, y); }
void GR_Window_Center() { Mac_CenterWindow(); }
void GR_Window_SetPosition(int x, int y) { Mac_SetWindowPosition(x, y); }

void GR_Window_SetSize(int width, int height)
{
    if (width > 0 && height > 0) Mac_SetWindowSize(width, height);
}

int32_t GR_Window_GetX() { return Mac_GetWindowX(); }
int32_t GR_Window_GetY() { return Mac_GetWindowY(); }
int GR_Window_GetWidth() { return g_DrawableWidth; }
int GR_Window_GetHeight() { return g_DrawableHeight; }

int32_t GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out)
{
    return Mac_GetVisibleScreenRects(x1, y1, x2, y2, out);
}

void GR_Window_SetCursor(int cursor)
{
    g_cursor = cursor;
    if (cursor == -1 || cursor == -5)
        Mac_HideCursor();
    else
        Mac_ShowCursor();
}

int GR_Window_GetCursor() { return g_cursor; }
bool GR_Window_IsVisible() { return true; }

int GR_Platform_DisplayWidth() { return g_DisplayWidth; }
int GR_Platform_DisplayHeight() { return g_DisplayHeight; }

bool GR_Platform_MakeContextCurrent()
{
    if (Mac_MakeContextCurrent()) return true;
    return !Mac_HasWindow() && SDL_GL_GetCurrentContext() != nullptr;
}

bool GR_HasWindow() { return g_runnerWindow; }
void GR_Platform_Shutdown() { g_runnerWindow = false; }

int32_t GR_Window_GetScreenWidth() { return Mac_HasWindow() ? g_MacScreenWidth : g_windowWidth; }
int32_t GR_Window_GetScreenHeight() { return Mac_HasWindow() ? g_MacScreenHeight : g_windowHeight; }

void GR_Window_Reset()
{
    g_caption.clear();
    g_fullScreenWanted = false;
    g_cursor = 0;
    g_runnerWindow = false;
    g_windowWidth = g_windowHeight = 0;
    g_DrawableWidth = g_DrawableHeight = g_DisplayWidth = g_DisplayHeight = 0;
}
