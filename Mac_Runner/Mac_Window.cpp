#include "Files/State/Shell.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Window.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/QKGLView.h"
#include "Platform/MemoryManager.h"

// Mac_SetWindowSize sets all three pairs together; Mac_SetMousePosition scales by the requested
// pair in full screen, and Mac_CenterWindow centres on the window pair.
int32_t g_MacRequestedWidth = 1024, g_MacRequestedHeight = 768;
int32_t g_MacWindowWidth = 1024, g_MacWindowHeight = 768;
int32_t g_MacScreenWidth = 1024, g_MacScreenHeight = 768;
bool g_MacFullScreen = false;

namespace {

// Rewritten by Mac_PropagateVersion as three numbers joined by dots, for example "1.2.345"; even
// three ten-digit negatives fit in 64 bytes.
char g_versionText[64] = "0.0.0";

SDL_Window* Window() { return g_AppDelegate ? g_AppDelegate->window() : nullptr; }

// The text without a leading double quote (and then without its last
// character), cut to 511 bytes.
void Unquote(const char* text, char* out, size_t size)
{
    if (!text) text = "";
    size_t length = strlen(text);
    // For the quoted "My Game" (9 bytes including both quotes) the pointer skips the first quote
    // and the length drops to 7, leaving My Game. A lone quote gives an empty text.
    if (text[0] == '"') {
        ++text;
        length = length >= 2 ? length - 2 : 0;
    }
    // With a 512-byte buffer at most 511 bytes are copied, leaving room for the terminator.
    if (length > size - 1) length = size - 1;
    memcpy(out, text, length);
    out[length] = '\0';
}

// The application shows full screen (the window system's own mode).
bool InFullScreen()
{
    SDL_Window* w = Window();
    return w && (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// The window's frame (content plus decorations) in top-down screen
// coordinates.
void Frame(SDL_Window* w, int* x, int* y, int* width, int* height)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    // When SDL cannot report the borders they count as zero, so the frame equals the content.
    if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    SDL_GetWindowPosition(w, x, y);
    // Example: content at (100, 130) sized 800x600 with borders top 30, left 1, bottom 1, right 1
    // gives a frame at (99, 100) sized 802x631.
    SDL_GetWindowSize(w, width, height);
    *x -= left;
    *y -= top;
    *width += left + right;
    *height += top + bottom;
}

void ScreenBounds(SDL_Window* w, SDL_Rect* r)
{
    int index = SDL_GetWindowDisplayIndex(w);
    // A window with no display, or a failed query, yields an empty rectangle at the origin.
    if (index < 0 || SDL_GetDisplayBounds(index, r) != 0) *r = SDL_Rect{0, 0, 0, 0};
}

// Moves the window's frame (its decorations included) so that its top-left
// corner is at (x, y); SDL places the content.  The window moved under the
// pointer, which may not move: its place in the window is read again.
void MoveFrameTo(SDL_Window* w, int x, int y)
{
    int fx, fy, fw, fh;
    Frame(w, &fx, &fy, &fw, &fh);
    int cx, cy;
    SDL_GetWindowPosition(w, &cx, &cy);
    SDL_SetWindowPosition(w, x + (cx - fx), y + (cy - fy));
    g_AppDelegate->updateMousePos();
}

// Puts a window that has just taken a new size in the middle of the usable
// part of its screen (the whole screen without a usable area), decorations
// included: a window made at one size, centred, and then grown keeps its old
// top-left corner and would hang off the screen's right and bottom.  A frame
// larger than that area keeps its top-left corner on it.
void CentreAfterResize(SDL_Window* w)
{
    SDL_Rect area;
    if (!Mac_GetUsableScreenArea(&area.x, &area.y, &area.w, &area.h)) ScreenBounds(w, &area);
    if (area.w <= 0 || area.h <= 0) return;
    int fx, fy, fw, fh;
    Frame(w, &fx, &fy, &fw, &fh);
    int x = area.x + (area.w - fw) / 2, y = area.y + (area.h - fh) / 2;
    if (x < area.x) x = area.x;
    if (y < area.y) y = area.y;
    MoveFrameTo(w, x, y);
}

}  // namespace

// --- Titles ------------------------------------------------------------------------------------------

void Mac_PropagateGameName(const char* name)
{
    char buffer[512];
    Unquote(name, buffer, sizeof buffer);
    if (g_AppDelegate) g_AppDelegate->propagateGameName(buffer);
}

void Mac_PropagateCopyright(const char* text)
{
    char buffer[512];
    Unquote(text, buffer, sizeof buffer);
    if (g_AppDelegate) g_AppDelegate->propagateCopyright(buffer);
}

void Mac_PropagateVersion(int major, int minor, int build)
{
    snprintf(g_versionText, sizeof g_versionText, "%d.%d.%d", major, minor, build);
}

const char* Mac_GetVersionText() { return g_versionText; }

// --- Options, cursor, vertical sync --------------------------------------------------------------------

void Mac_SetWindowOptions()
{
    if (g_AppDelegate) g_AppDelegate->setWindowOptions();
}

void Mac_HideCursor()
{
    if (g_AppDelegate) g_AppDelegate->hideMouseCursor();
}

void Mac_ShowCursor()
{
    if (g_AppDelegate) g_AppDelegate->showMouseCursor();
}

void Mac_SetVSync(bool on)
{
    if (g_AppDelegate && g_AppDelegate->glView()) g_AppDelegate->glView()->setWaitForVBlank(on);
}

// --- Size and position -------------------------------------------------------------------------------------

void Mac_SetWindowSize(int32_t width, int32_t height)
{
    SDL_Window* w = Window();
    if (!w) return;
    if (width == g_MacWindowWidth && height == g_MacWindowHeight) return;
    g_MacRequestedWidth = g_MacWindowWidth = g_MacScreenWidth = width;
    g_MacRequestedHeight = g_MacWindowHeight = g_MacScreenHeight = height;
    g_AppDelegate->updateRoomSize();
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    g_MacRequestedWidth = g_MacWindowWidth = g_MacScreenWidth = cw;
    g_MacRequestedHeight = g_MacWindowHeight = g_MacScreenHeight = ch;
    if (InFullScreen()) {
        g_AppDelegate->setNeedsResize();
        gMainConsole->Output("Setting needs resize flag in setwindowsize\n");
    } else {
        // A window (also one whose full screen was refused) lies wholly on
        // its screen at its new size.
        CentreAfterResize(w);
    }
}

void Mac_SetWindowPosition(int32_t x, int32_t y)
{
    SDL_Window* w = Window();
    if (!w || GR_Window_GetFullscreen()) return;
    MoveFrameTo(w, x, y);
}

void Mac_CenterWindow()
{
    SDL_Window* w = Window();
    if (!w || GR_Window_GetFullscreen()) return;
    SDL_Rect screen;
    ScreenBounds(w, &screen);
    // The screen's own origin is not added: the window goes to the middle
    // of a screen placed at the origin.
    MoveFrameTo(w, int(float(screen.w - g_MacWindowWidth) * 0.5f), int(float(screen.h - g_MacWindowHeight) * 0.5f));
}

int32_t Mac_GetWindowX()
{
    SDL_Window* w = Window();
    if (!w) return 0;
    int x, y, width, height;
    Frame(w, &x, &y, &width, &height);
    // This is the frame's absolute screen x, while Mac_GetWindowY measures from the top of the
    // window's display.
    return x;
}

int32_t Mac_GetWindowY()
{
    SDL_Window* w = Window();
    if (!w) return 0;
    int x, y, width, height;
    Frame(w, &x, &y, &width, &height);
    SDL_Rect screen;
    ScreenBounds(w, &screen);
    return y - screen.y;
}

void Mac_SetMousePosition(int32_t x, int32_t y)
{
    SDL_Window* w = Window();
    if (!w) return;
    float tx = float(x), ty = float(y);
    // In full screen, game coordinates are scaled to the display: with a 1024x768 request on a
    // 2048x1536 display, x 512 becomes 1024, truncated to an int.
    if (InFullScreen() && g_MacRequestedWidth > 0 && g_MacRequestedHeight > 0) {
        tx = float(x) * float(g_DisplayWidth) / float(g_MacRequestedWidth);
        ty = float(y) * float(g_DisplayHeight) / float(g_MacRequestedHeight);
    }
    SDL_WarpMouseInWindow(w, int(tx), int(ty));
}

int32_t Mac_GetVisibleScreenRects(double x1, double y1, double x2, double y2, double** out)
{
    *out = nullptr;
    if (!Window()) return 0;
    int count = SDL_GetNumVideoDisplays();
    if (count <= 0) return 0;
    // Eight zeroed doubles per display. Entries 0 to 3 hold the part of the given rectangle lying
    // on that display and stay zero when the two do not overlap; entries 4 to 7 hold the display's
    // bounds.
    double* records = static_cast<double*>(MEM_ALLOC(size_t(count) * 8 * sizeof(double), true));
    for (int i = 0; i < count; ++i) {
        double* r = records + size_t(i) * 8;
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) b = SDL_Rect{0, 0, 0, 0};
        double left = b.x, top = b.y, right = double(b.x) + b.w, bottom = double(b.y) + b.h;
        r[4] = left, r[5] = top, r[6] = right, r[7] = bottom;
        // The test uses strict comparisons, so a rectangle that only touches a display's edge does
        // not overlap it.
        if (left < x2 && top < y2 && right > x1 && bottom > y1) {
            r[0] = left > x1 ? left : x1;
            r[1] = top > y1 ? top : y1;
            r[2] = right < x2 ? right : x2;
            r[3] = bottom < y2 ? bottom : y2;
        }
    }
    *out = records;
    return count;
}

bool GraphicsResetM()
{
    if (g_AppDelegate && Window()) {
        bool wanted = GR_Window_GetFullscreen();
        // The mode is toggled only when the wanted full-screen state differs from the window's,
        // and vertical sync is then applied again from the device settings.
        if (wanted != InFullScreen()) g_AppDelegate->safeToggleFullScreen();
    }
    gMainConsole->Output("Calling GraphicsResetM\n");
    Mac_SetVSync(g_Device.vsync);
    return true;
}

// --- Context and screen ----------------------------------------------------------------------------------------

bool Mac_HasWindow() { return Window() != nullptr; }

bool Mac_MakeContextCurrent()
{
    QKGLView* view = g_AppDelegate ? g_AppDelegate->glView() : nullptr;
    // lockFocus is called only on a view that has a context.
    if (!view || !view->getContext()) return false;
    view->lockFocus();
    return true;
}

bool Mac_GetUsableScreenArea(int* x, int* y, int* width, int* height)
{
    SDL_Window* w = Window();
    int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
    // Without a window, or when its display index is unknown, display 0 is used.
    if (index < 0) index = 0;
    SDL_Rect r;
    // Returns false with the outputs untouched when video is not initialised or the bounds query
    // fails.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayUsableBounds(index, &r) != 0) return false;
    *x = r.x, *y = r.y, *width = r.w, *height = r.h;
    return true;
}

void Mac_FitSize(float* width, float* height, float availableWidth, float availableHeight)
{
    // Width is fitted first, then height, keeping the aspect ratio. 1600x1200 into 1024x768
    // becomes 1024x768, and 800x1000 into the same area becomes 614.4x768.
    if (*width > availableWidth && *width > 0.0f) {
        *height *= availableWidth / *width;
        *width = availableWidth;
    }
    if (*height > availableHeight && *height > 0.0f) {
        *width *= availableHeight / *height;
        *height = availableHeight;
    }
}
