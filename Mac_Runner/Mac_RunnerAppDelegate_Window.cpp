// The application's side of the game window: the header's window options,
// user resizing within the game's limits and aspect, fitting the window to
// the screen, full screen, the cursor and the title.

#include <SDL2/SDL.h>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/Mac_X11.h"
#include "Mac_Runner/QKGLView.h"

namespace {
// Option flag bits of the game header.
constexpr uint32_t kOptionVSync = 1u << 1;
constexpr uint32_t kOptionInterpolate = 1u << 3;
constexpr uint32_t kOptionKeepAspect = 1u << 4;
constexpr uint32_t kOptionShowCursor = 1u << 5;
constexpr uint32_t kOptionResizable = 1u << 6;
constexpr uint32_t kOptionAutoHideMenu = 1u << 8;

bool FullScreenShown(SDL_Window* w)
{
    return w && (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void ScreenSize(SDL_Window* w, int* width, int* height)
{
    SDL_Rect r{0, 0, 0, 0};
    int index = w ? SDL_GetWindowDisplayIndex(w) : -1;
    if (index < 0 || SDL_GetDisplayBounds(index, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
    *width = r.w;
    *height = r.h;
}
}  // namespace

void Mac_RunnerAppDelegate::setWindowOptions()
{
    m_autoHide = (OptionFlags & kOptionAutoHideMenu) != 0;
    Mac_CenterWindow();
    bool interpolate = (OptionFlags & kOptionInterpolate) != 0;
    g_Device.interpolate = interpolate;
    for (bool& stage : g_RenderOptions.interpolate) stage = interpolate;
    if (!(OptionFlags & kOptionShowCursor)) hideMouseCursor();
    bool vsync = (OptionFlags & kOptionVSync) != 0;
    if (m_glView) m_glView->setWaitForVBlank(vsync);
    g_Device.vsync = vsync;
    if (m_window) {
        SDL_SetWindowResizable(m_window, (OptionFlags & kOptionResizable) ? SDL_TRUE : SDL_FALSE);
        SDL_RaiseWindow(m_window);
    }
    m_optionsApplied = true;
}

void Mac_RunnerAppDelegate::safeToggleFullScreen()
{
    if (!m_window) return;
    if (!FullScreenShown(m_window)) {
        windowWillEnterFullScreen();
        // On X11 only a window manager makes a window full screen; without
        // one that offers it the window keeps its size while the layer
        // would report the screen's, so the request is taken back.
        if (Mac_X11_Attached() && !Mac_X11_FullScreenAvailable()) {
            windowDidFailToEnterFullScreen();
            return;
        }
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            windowDidFailToEnterFullScreen();
            return;
        }
        Mac_X11_Refresh();
        windowDidEnterFullScreen();
    } else {
        windowWillExitFullScreen();
        SDL_SetWindowFullscreen(m_window, 0);
        Mac_X11_Refresh();
        windowDidExitFullScreen();
    }
}

void Mac_RunnerAppDelegate::setContentSize()
{
    if (!m_window) return;
    float width = float(g_MacWindowWidth), height = float(g_MacWindowHeight);
    int x, y, availableW, availableH;
    if (Mac_GetUsableScreenArea(&x, &y, &availableW, &availableH)) {
        // The window's decorations (its title bar) must fit on the screen too.
        float dw, dh;
        decorations(&dw, &dh);
        Mac_FitSize(&width, &height, float(availableW), float(availableH) - dh);
    }
    gMainConsole->Output("Setting content size to %f %f\n", double(width), double(height));
    SDL_SetWindowSize(m_window, int(width), int(height));
}

void Mac_RunnerAppDelegate::updateRoomSize()
{
    setContentSize();
    applyCursorRule();
    if (FullScreenShown(m_window)) {
        int w, h;
        ScreenSize(m_window, &w, &h);
        gMainConsole->Output("updateRoomSize setting new style glView frame to width %d height %d\n", w, h);
    } else {
        gMainConsole->Output("Not updating glView as not fullscreen (1)\n");
    }
    if (m_glView) m_glView->setRenderSize(float(g_MacWindowWidth), float(g_MacWindowHeight));
}

void Mac_RunnerAppDelegate::hideMouseCursor()
{
    if (m_cursorHidden) return;
    m_cursorHidden = true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

void Mac_RunnerAppDelegate::showMouseCursor()
{
    if (!m_cursorHidden) return;
    m_cursorHidden = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

void Mac_RunnerAppDelegate::applyCursorRule()
{
    if (m_cursorHidden || GR_Window_GetCursor() == -1)
        hideMouseCursor();
    else
        showMouseCursor();
}

// The pointer's place in the window as it is now, asked of the window system
// where it can tell (X11): the layer's own answer is the place of its last
// pointer event, relative to where the window was then, and a window moved or
// sized under a pointer at rest sends no event.
void Mac_RunnerAppDelegate::updateMousePos()
{
    if (!m_window || !m_glView) return;
    int x = 0, y = 0;
    if (!Mac_X11_PointerInWindow(&x, &y)) SDL_GetMouseState(&x, &y);
    m_glView->updateMousePos(float(x), float(y));
}

void Mac_RunnerAppDelegate::propagateGameName(const char* name)
{
    if (name)
        m_gameName = name;
    else
        m_gameName = Mac_GetBundleValue("DisplayName", Mac_GetBundleValue("Name", ""));
    if (m_window) SDL_SetWindowTitle(m_window, m_gameName.c_str());
}

void Mac_RunnerAppDelegate::propagateCopyright(const char* text) { m_copyright = text ? text : ""; }

void Mac_RunnerAppDelegate::windowWillResize(float proposedWidth, float proposedHeight, float* width, float* height)
{
    float dw, dh;
    decorations(&dw, &dh);
    if (m_optionsApplied && !(OptionFlags & kOptionResizable)) {
        float w, h;
        contentSize(&w, &h);
        *width = w + dw;
        *height = h + dh;
        return;
    }
    float w = proposedWidth, h = proposedHeight;
    if (w < float(m_minWidth) + dw) w = float(m_minWidth) + dw;
    if (m_maxWidth > 0 && w > float(m_maxWidth) + dw) w = float(m_maxWidth) + dw;
    if (h < float(m_minHeight) + dh) h = float(m_minHeight) + dh;
    if (m_maxHeight > 0 && h > float(m_maxHeight) + dh) h = float(m_maxHeight) + dh;
    if ((OptionFlags & kOptionKeepAspect) && g_MacWindowHeight > 0)
        w = float(g_MacWindowWidth) / float(g_MacWindowHeight) * (h - dh) + dw;
    *width = w;
    *height = h;
}

void Mac_RunnerAppDelegate::setWindowLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
    m_minWidth = minWidth;
    m_maxWidth = maxWidth;
    m_minHeight = minHeight;
    m_maxHeight = maxHeight;
}

bool Mac_RunnerAppDelegate::windowShouldZoom() const { return (OptionFlags & kOptionResizable) != 0; }

void Mac_RunnerAppDelegate::windowWillEnterFullScreen()
{
    int w, h;
    ScreenSize(m_window, &w, &h);
    gMainConsole->Output("window will enter setting glView frame to width %d height %d\n", w, h);
    applyCursorRule();
}

void Mac_RunnerAppDelegate::windowDidEnterFullScreen()
{
    g_MacFullScreen = true;
    gMainConsole->Output("windowDidEnterFullScreen\n");
    if (m_glView) m_glView->reshape();
}

void Mac_RunnerAppDelegate::windowDidFailToEnterFullScreen()
{
    // The window stays as it is, and so do the drawing and the mouse; the
    // game's wish for full screen stays too (a later display reset asks
    // again).
    if (FullScreenShown(m_window)) SDL_SetWindowFullscreen(m_window, 0);
    Mac_X11_Refresh();
    float w, h;
    contentSize(&w, &h);
    gMainConsole->Output("windowDidFailToEnterFullScreen: the window system refused full screen; the window stays "
                         "%d x %d\n",
                         int(w), int(h));
    if (m_glView) m_glView->reshape();
}

void Mac_RunnerAppDelegate::windowWillExitFullScreen() { setContentSize(); }

void Mac_RunnerAppDelegate::windowDidExitFullScreen()
{
    if (m_needsResize) {
        gMainConsole->Output("Call to updateRoomSize as we exited full screen\n");
        updateRoomSize();
    }
    g_MacFullScreen = false;
    if (m_glView) m_glView->reshape();
}

void Mac_RunnerAppDelegate::mainWindowResized()
{
    if (!m_windowResizable) return;
    float w, h;
    contentSize(&w, &h);
    gMainConsole->Output("window width = %f, window height = %f\n", double(w), double(h));
    if (w > 0.0f && h > 0.0f && m_glView) m_glView->reshape();
}

void Mac_RunnerAppDelegate::mouseEntered() { applyCursorRule(); }
void Mac_RunnerAppDelegate::mouseExited() { showMouseCursor(); }
