#pragma once
// The game view: the one drawing surface of the game window.  It owns the
// game's only OpenGL context (SDL2, 2.1 compatibility, RGBA8, double
// buffered, no depth buffer), measures the drawable area in pixels at every
// frame start, brackets every frame (beginRender / endRender), and turns the
// window system's key, text, mouse and wheel events into the pending input
// (PendingInput) that the next step's input update folds in.
//
// Sizes.  "Points" are the window system's window coordinates (SDL window
// size, mouse event positions); "pixels" are the drawable's (SDL's drawable
// size).  They differ on high-density screens (backing scale 2: a 400-point
// wide window has an 800-pixel drawable).  The drawable size is what the
// renderer, the view mapping and the window_get_width family read
// (g_DrawableWidth/Height); mouse positions are reported in drawable pixels
// with the origin at the top-left corner.
//
// Keys.  Handlers take the desktop system's key codes (Mac_KeyCodes.h); the
// view's key table turns them into runner keys (vk_ values), after which the
// game's key map (IO_MapKey) applies.  Modifiers come through flagsChanged:
// generic keys 16/17/18 and the side keys 160-165, command keys 91/92.
//
// Frames.  beginRender makes the context current, measures the drawable,
// pushes a render-target frame and sets the window's viewport; endRender pops
// it and swaps the buffers when the frame is to be shown: when it asks to
// flip (the renderer presented it) or it showed the splash.  Frames that
// drew nothing to show are not swapped, so the window keeps its last picture.

#include <SDL2/SDL_video.h>

#include <cstdint>

#include "Mac_Runner/QKOpenGLUtility.h"
#include "Files/State/Shell.h"
#include "Platform/Mutex.h"

class GLRenderTarget;

// Pixels per point of the window (1 unless the screen is high-density).
extern float g_BackingScale;

struct QKRect {
    float x, y, width, height;
};

class QKGLView {
public:
    // The OpenGL attributes of the window's pixel format; set before the
    // window is created (SDL chooses the visual then).
    static void preparePixelFormat();

    // A view filling the window: render size and sizes from the window, then
    // initOpenGL.  The window must have been created with SDL_WINDOW_OPENGL.
    explicit QKGLView(SDL_Window* window);
    // Frees the splash, the render target and the context.
    ~QKGLView();
    QKGLView(const QKGLView&) = delete;
    QKGLView& operator=(const QKGLView&) = delete;

    // --- Set-up -----------------------------------------------------------------------------
    // prepareGL, the render size, the window shown with the splash stretched
    // over it; sets bContextCreated.
    void initOpenGL();
    // The launch command line (once per process), the Steam id of the
    // bundle, the context, the splash texture.
    void prepareGL();
    // Swap interval 1 (wait for the vertical blank) or 0.
    void setWaitForVBlank(bool wait);
    // Makes the context current.
    void lockFocus();
    void reshape() { bRequiresClear = true; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }

    SDL_GLContext getContext() const { return oglContext; }
    SDL_Window* window() const { return m_window; }
    bool contextCreated() const { return bContextCreated; }
    bool requiresClear() const { return bRequiresClear; }
    const _tTexture& splashTexture() const { return splash; }
    GLRenderTarget* renderTarget() const { return primaryRenderTarget; }

    // --- Sizes --------------------------------------------------------------------------------
    // The stored render size (points).
    void renderSize(float* width, float* height) const;
    // A new render size (points): the drawable is measured again and the
    // primary render target rebuilt.  The current size changes nothing.
    void setRenderSize(float width, float height);
    // The view's size in points (the window's size).
    void frameSize(float* width, float* height) const;
    // The drawable's size in pixels as the window system reports it.
    void backingSize(int* width, int* height) const;
    // Tests: stand for a high-density screen on window systems that have none
    // (the offscreen driver): the backing size becomes the window size times
    // the factor.  0 returns to the window system's own backing size.
    void setBackingScaleOverride(float scale) { m_backingOverride = scale; }

    bool getBTrackWindowSize() const { return bTrackWindowSize; }
    void setBTrackWindowSize(bool track) { bTrackWindowSize = track; }
    // The whole view when tracking the window size, else the largest
    // rectangle of the render target's aspect centred in the view.
    QKRect getTrackingFillRect() const;

    // --- Frame --------------------------------------------------------------------------------
    void beginRender(bool withSplash);
    // `width` and `height` are the content size measured by the caller
    // (unused); `flip` asks for the frame to be shown.
    void endRender(float width, float height, bool flip);
    // Frames swapped to the screen so far.
    int swapCount() const { return m_swaps; }

    // --- Input (handlers of the window system's events) --------------------------------------
    // Key events: the system key code and the characters the key typed.
    void keyDown(int keyCode, const uint16_t* characters, int count);
    void keyUp(int keyCode, const uint16_t* characters, int count);
    // A modifier key changed: the flags after the change and its key code.
    void flagsChanged(uint32_t modifierFlags, int keyCode);
    // Mouse events at (x, y) in window points, top-left origin.
    void mouseDown(float x, float y, uint32_t modifierFlags);
    void mouseUp(float x, float y, uint32_t modifierFlags);
    void mouseDragged(float x, float y);
    void rightMouseDown(float x, float y);
    void rightMouseUp(float x, float y);
    void rightMouseDragged(float x, float y);
    void mouseMoved(float x, float y);
    void scrollWheel(float deltaY);
    // The pointer position becomes the pending window mouse position.
    void updateMousePos(float x, float y);

    // Once per timer tick, before the step: the pointer record of the mouse.
    void updateEvents();
    void updateMouseEvents();
    void updateKeyEvents() {}
    void clearKeys();
    // A key pressed or released by game code (keyboard_key_press and
    // keyboard_key_release): mapped, without a character, without the lock.
    static void fakeKeyDown(int key);
    static void fakeKeyUp(int key);

    // The runner key of a system key code (the key table).
    static int getVirtualKeyEquivalent(int8_t keyCode);
    // Adds a typed character to the pending keyboard string.
    static void appendToIOString(uint16_t character);
    // A key goes down (pending current and last key become it; pressed when
    // it was not down) or up (released when it was down; no longer the
    // current key).  Keys outside 0..255 are ignored.
    static void pressKey(int key);
    static void releaseKey(int key);
    // A mouse button of the pending set (bit 1 left, 2 right) goes down or
    // up; the change is kept for the next copy even when the button is back
    // as it was by then.
    static void pressButton(int bit);
    static void releaseButton(int bit);

private:
    void measureDrawable();
    // A button of the pending set goes down or up at (x, y).
    void setButton(float x, float y, int bit, bool down);

    SDL_Window* m_window;
    SDL_GLContext oglContext = nullptr;
    bool bNewMouseDown = false;
    bool bTrackWindowSize = false;
    bool bRequiresClear = false;
    bool bContextCreated = false;
    float m_renderWidth = 0.0f, m_renderHeight = 0.0f;
    GLRenderTarget* primaryRenderTarget = nullptr;
    _tTexture splash = {0, 0, 0};
    bool m_splashShown = false;  // the frame being drawn showed the splash
    bool m_hidden = false;
    float m_backingOverride = 0.0f;
    int m_swaps = 0;
    Mutex m_lock{"QKGLView"};
};

