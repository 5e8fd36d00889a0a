/*
 * Keeps one attached X display and window in file-scope state: Mac_X11_Attach fills it from SDL's
 * window-manager info, and Mac_X11_Detach clears it. The window's size comes from two sources.
 * Measure asks the server directly, on attach and on each Mac_X11_Refresh. Mac_X11_HandleEvent
 * updates it from the ConfigureNotify events that Attach enables through SDL_SYSWMEVENT. The lost
 * flag is set by a DestroyNotify for the window or by the error handler; once set, it blocks
 * measuring and pointer queries until the next Attach. The error handler is installed once per
 * process, stays in place after a detach and keeps counting.
 */
#include "Mac_Runner/Mac_X11.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Files/Code/Console.h"

namespace {

// Null means not attached; the queries test it first and answer "not known".
Display* g_display = nullptr;
Window g_window = 0;
// Set by a DestroyNotify or by a BadWindow/BadDrawable error naming g_window. Only Mac_X11_Attach
// clears it, so it outlives Mac_X11_Detach.
bool g_lost = false;
// True only while g_width and g_height hold a positive size taken from the server or from a
// configure event.
bool g_sizeKnown = false;
int g_width = 0, g_height = 0;
// Counts every X error for the life of the process; it is never reset.
int g_errors = 0;
bool g_handlerInstalled = false;

constexpr int kErrorsLoggedInFull = 8;

// Xlib calls this for every error instead of ending the process.  An error
// about the game window after it was destroyed (a drawing or a swap that was
// already on its way) marks it lost.
int OnXError(Display* display, XErrorEvent* error)
{
    ++g_errors;
    if (g_window && error->resourceid == g_window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        g_lost = true;
    // Errors 1 to 8 are logged with their text, the ninth adds a single notice, and later ones are
    // only counted.
    if (g_errors <= kErrorsLoggedInFull) {
        char text[256] = "";
        XGetErrorText(display, error->error_code, text, sizeof text);
        gMainConsole->Output("X error: %s (request %d.%d, resource 0x%lx)\n", text, int(error->request_code),
                             int(error->minor_code), static_cast<unsigned long>(error->resourceid));
    } else if (g_errors == kErrorsLoggedInFull + 1) {
        gMainConsole->Output("X error: more errors follow; they are counted, not logged\n");
    }
    // Xlib ignores the handler's return value; returning instead of exiting is what keeps the
    // process running.
    return 0;
}

void Measure()
{
    // Cleared first, so a failed query or a zero-sized window leaves the size unknown rather than
    // stale.
    g_sizeKnown = false;
    if (!g_display || !g_window || g_lost) return;
    XWindowAttributes a;
    if (XGetWindowAttributes(g_display, g_window, &a) && a.width > 0 && a.height > 0) {
        g_width = a.width;
        g_height = a.height;
        g_sizeKnown = true;
    }
}

// The first item of a window property of the given type, or 0.
unsigned long FirstItem(Window window, Atom property, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // Reads one item. Format-32 property data arrives as an array of C longs, hence the unsigned
    // long cast. A missing property, another type or an empty value all give 0.
    if (XGetWindowProperty(g_display, window, property, 0, 1, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == type && format == 32 && count >= 1)
        value = reinterpret_cast<unsigned long*>(data)[0];
    // Freed whenever Xlib handed back a buffer, whatever the checks above decided.
    if (data) XFree(data);
    return value;
}

}  // namespace

bool Mac_X11_Attach(SDL_Window* window)
{
    // Drops any earlier window first, so a failed attach leaves nothing attached.
    Mac_X11_Detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    g_display = info.info.x11.display;
    g_window = info.info.x11.window;
    g_lost = false;
    if (!g_handlerInstalled) {
        XSetErrorHandler(OnXError);
        g_handlerInstalled = true;
    }
    // Without this, SDL drops raw events and Mac_X11_HandleEvent would never see ConfigureNotify
    // or DestroyNotify.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Flushes the requests made so far, so the measure reads the window as the server now has it.
    XSync(g_display, False);
    Measure();
    return true;
}

void Mac_X11_Detach()
{
    g_display = nullptr;
    g_window = 0;
    g_sizeKnown = false;
}

bool Mac_X11_Attached() { return g_display != nullptr; }

bool Mac_X11_WindowSize(int* width, int* height)
{
    if (!g_sizeKnown) return false;
    *width = g_width;
    *height = g_height;
    return true;
}

void Mac_X11_Refresh()
{
    if (!g_display) return;
    XSync(g_display, False);
    Measure();
}

bool Mac_X11_FullScreenAvailable()
{
    if (!g_display) return false;
    // True asks only for atoms that already exist. None means no client ever announced that name,
    // so the feature cannot be on offer.
    const Atom check = XInternAtom(g_display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(g_display, "_NET_SUPPORTED", True);
    const Atom fullScreen = XInternAtom(g_display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullScreen == None) return false;
    const Window root = DefaultRootWindow(g_display);
    const Window wm = Window(FirstItem(root, check, XA_WINDOW));
    // A window manager that has gone leaves a stale id behind; a live one
    // names its own check window on it too.
    if (!wm || Window(FirstItem(wm, check, XA_WINDOW)) != wm) return false;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // Reads at most 4096 atoms of the root's _NET_SUPPORTED list; a longer list is cut there.
    if (XGetWindowProperty(g_display, root, supported, 0, 4096, False, XA_ATOM, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullScreen;
    }
    if (data) XFree(data);
    return found;
}

bool Mac_X11_PointerInWindow(int* x, int* y)
{
    if (!g_display || !g_window || g_lost) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XSync(g_display, False);  // after the moves and sizes asked for so far
    // XQueryPointer answers False when the pointer is on another screen than the window, and the
    // window coordinates are then not valid.
    if (!XQueryPointer(g_display, g_window, &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons))
        return false;
    *x = windowX;
    *y = windowY;
    return true;
}

void Mac_X11_HandleEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    if (!g_display || !g_window) return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    // Configures with a zero side are skipped and the previous size is kept.
    if (x.type == ConfigureNotify && x.xconfigure.window == g_window) {
        if (x.xconfigure.width > 0 && x.xconfigure.height > 0) {
            g_width = x.xconfigure.width;
            g_height = x.xconfigure.height;
            g_sizeKnown = true;
        }
    } else if (x.type == DestroyNotify && x.xdestroywindow.window == g_window) {
        g_lost = true;
        g_sizeKnown = false;
    }
}

bool Mac_X11_WindowLost() { return g_lost; }

int Mac_X11_ErrorCount() { return g_errors; }
