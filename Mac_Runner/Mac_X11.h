#pragma once
// The X11 side of the game window, used when the window system runs on X11
// (SDL's x11 driver).  Three things the window system layer does not tell:
//
// - The size the window really has.  When full screen is asked for and no
//   window manager grants it (none runs, or it refuses), the window keeps its
//   size while the layer reports the screen's; the game view measures the
//   window here so that drawing and the mouse follow the real window.
// - Errors about a window that another program destroyed.  Xlib's default
//   handler ends the process on the first X error; here errors are logged
//   and a destroyed game window is reported, so that the game ends as when
//   its window is closed (Game End runs and the game saves).
// - Where the pointer is in the window now.  The layer keeps the place of the
//   last pointer event it saw, relative to the window as it was then; a
//   window that is moved or sized under a pointer at rest sends none.
//
// With another driver nothing is attached and every query answers "not
// known", so callers keep the layer's own sizes.

#include <SDL2/SDL.h>

// Attaches to the game window (its X display and window), installs the X
// error handler and asks the layer for the window system's raw events.
// False when the window is not an X11 window.
bool Mac_X11_Attach(SDL_Window* window);
// Forgets the window (its X errors are still only logged).
void Mac_X11_Detach();
bool Mac_X11_Attached();

// The window's real size in pixels (from the X server); false when not known.
bool Mac_X11_WindowSize(int* width, int* height);
// Asks the X server again (after a change the layer made).
void Mac_X11_Refresh();
// A running window manager announces that it can make windows full screen
// (the EWMH check window and _NET_WM_STATE_FULLSCREEN among _NET_SUPPORTED).
bool Mac_X11_FullScreenAvailable();

// The pointer's place relative to the window's top-left corner, asked of the
// X server; false when not known (not attached, or the pointer is on another
// screen).
bool Mac_X11_PointerInWindow(int* x, int* y);

// One raw event of the window system (SDL_SYSWMEVENT): the window's
// configuration changes and its destruction.
void Mac_X11_HandleEvent(const SDL_Event& event);
// The game window was destroyed by someone else.
bool Mac_X11_WindowLost();
// X errors seen since the process started (all are logged, the first few in
// full).
int Mac_X11_ErrorCount();
