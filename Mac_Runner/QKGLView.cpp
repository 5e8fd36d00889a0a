/*
 * Wraps one SDL window and its OpenGL context. The constructor takes sizes from the window;
 * initOpenGL then creates the context through prepareGL, builds the primary render target and
 * swaps one splash frame. Each frame runs beginRender, the renderer's drawing, then endRender,
 * which swaps only frames asked to flip or that showed the splash, counting each swap. Input
 * handlers write into the shared PendingInput record, turning system key codes into runner keys
 * through a 256-entry table and mouse points into drawable pixels. updateEvents, under the same
 * mutex as the key handlers, copies the mouse into the first touch record once per tick.
 */
#include "Mac_Runner/QKGLView.h"

#include <array>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Steam/Steam_Main.h"
#include "Mac_Runner/GLRenderTarget.h"
#include "Mac_Runner/Mac_FrameLog.h"
#include "Mac_Runner/Mac_KeyCodes.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/Mac_X11.h"

// Drawable size in pixels, rewritten by measureDrawable at each frame start and each render-size
// change; mouse positions are scaled to it.
int32_t g_DrawableWidth = 0, g_DrawableHeight = 0;
// Set to the window size in points by the constructor and initOpenGL, then overwritten with the
// drawable's pixels by every measure.
int32_t g_DisplayWidth = 0, g_DisplayHeight = 0;
// Multiplies the render size to give the primary target's size: a 400 x 300 render size at scale 2
// makes an 800 x 600 target.
float g_BackingScale = 1.0f;

namespace {

// --- The key table -------------------------------------------------------------------------------

// (system key code, runner key) in their stored order; a later pair
// overrides an earlier one (51 is listed twice: the second pair, backspace,
// wins).
constexpr int16_t kKeyPairs[][2] = {
    {29, 48}, {18, 49}, {19, 50}, {20, 51}, {21, 52}, {23, 53}, {22, 54}, {26, 55}, {28, 56}, {25, 57},
    {0, 65}, {1, 83}, {2, 68}, {3, 70}, {4, 72}, {5, 71}, {6, 90}, {7, 88}, {8, 67}, {9, 86},
    {11, 66}, {12, 81}, {13, 87}, {14, 69}, {15, 82}, {16, 89}, {17, 84},
    {27, 109}, {30, 221}, {31, 79}, {32, 85}, {33, 219},
    {34, 73}, {35, 80}, {37, 76}, {38, 74}, {39, 222}, {40, 75}, {41, 186}, {42, 220}, {43, 188}, {44, 191},
    {45, 78}, {46, 77}, {47, 190},
    {65, 110}, {67, 106}, {69, 107}, {75, 111}, {78, 109},
    {82, 96}, {83, 97}, {84, 98}, {85, 99}, {86, 100}, {87, 101}, {88, 102}, {89, 103}, {91, 104}, {92, 105},
    {121, 34}, {116, 33}, {51, 46}, {76, 13}, {115, 36}, {119, 35}, {114, 45}, {49, 32},
    {126, 38}, {124, 39}, {123, 37}, {125, 40}, {53, 27}, {51, 8}, {48, 9}, {36, 13},
    {122, 112}, {120, 113}, {99, 114}, {118, 115}, {96, 116}, {97, 117}, {98, 118}, {100, 119}, {101, 120},
    {109, 121}, {103, 128}, {111, 129},
};
// Guards the table's length when pairs are added or removed.
static_assert(sizeof kKeyPairs / sizeof kKeyPairs[0] == 88, "the key table has 88 pairs");

std::array<int32_t, 256> BuildKeyTable()
{
    std::array<int32_t, 256> table;
    // Codes without a pair map to themselves.
    for (int i = 0; i < 256; ++i) table[size_t(i)] = i;
    for (int i = 97; i <= 122; ++i) table[size_t(i)] = i - 32;  // lower-case ASCII -> upper-case key
    // Applied last and in order, so the pairs override both the identity and the case folding, and
    // a repeated code keeps its last pair. Every listed code is below 256, so the index stays in
    // range.
    for (const auto& pair : kKeyPairs) table[size_t(pair[0])] = pair[1];
    return table;
}

const std::array<int32_t, 256>& KeyTable()
{
    // Built once, on first use, and shared by every caller.
    static const std::array<int32_t, 256> table = BuildKeyTable();
    return table;
}

// The unsigned cast turns negative keys into huge values, so one compare rejects both ends of the
// range.
inline bool ValidKey(int key) { return unsigned(key) < unsigned(IO_KEY_COUNT); }

// --- Modifier keys ---------------------------------------------------------------------------------

struct Modifier {
    // The modifier-flags bit that tells whether this modifier is held after the change.
    uint32_t flag;
    int generic;           // 0: none (command)
    int leftCode, leftKey;
    int rightCode, rightKey;
};
// Shift, control and option in this order, then command.
constexpr Modifier kModifiers[] = {
    {MAC_FLAG_SHIFT, 16, MAC_KEY_SHIFT, 160, MAC_KEY_RIGHT_SHIFT, 161},
    {MAC_FLAG_CONTROL, 17, MAC_KEY_CONTROL, 162, MAC_KEY_RIGHT_CONTROL, 163},
    {MAC_FLAG_OPTION, 18, MAC_KEY_OPTION, 164, MAC_KEY_RIGHT_OPTION, 165},
    {MAC_FLAG_COMMAND, 0, MAC_KEY_RIGHT_COMMAND, 91, MAC_KEY_COMMAND, 92},
};

}  // namespace

// --- Set-up --------------------------------------------------------------------------------------------

void QKGLView::preparePixelFormat()
{
    // These only take effect for a window created after this call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // The stencil holds the clip layers of vector sprites.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The new context shares its objects with no other context.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

QKGLView::QKGLView(SDL_Window* window) : m_window(window)
{
    float w = 0.0f, h = 0.0f;
    frameSize(&w, &h);
    setRenderSize(w, h);  // no context yet: logged and skipped
    // Until a drawable is measured, the display size is the window's size in points.
    g_MacWindowWidth = g_DisplayWidth = int32_t(w);
    g_MacWindowHeight = g_DisplayHeight = int32_t(h);
    bRequiresClear = true;
    bContextCreated = false;
    initOpenGL();
}

QKGLView::~QKGLView()
{
    if (oglContext) {
        // GL objects belong to the current context. The context is made current before the splash,
        // the program and the render target are freed, and released before it is deleted.
        SDL_GL_MakeCurrent(m_window, oglContext);
        QKOpenGLUtility::freeTexture(&splash);
        QKOpenGLUtility::releaseProgram();
        delete primaryRenderTarget;
        primaryRenderTarget = nullptr;
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(oglContext);
        oglContext = nullptr;
    }
}

void QKGLView::initOpenGL()
{
    prepareGL();
    float w = 0.0f, h = 0.0f;
    frameSize(&w, &h);
    // The context now exists, so this call takes effect. The constructor's call was skipped and
    // left the render size at 0 x 0, so a non-empty window builds the primary render target here;
    // a 0 x 0 window builds none.
    setRenderSize(w, h);
    bContextCreated = true;
    g_MacWindowWidth = g_DisplayWidth = int32_t(w);
    g_MacWindowHeight = g_DisplayHeight = int32_t(h);
    SDL_ShowWindow(m_window);
    // Without a context the window is shown but nothing is drawn into it.
    if (!oglContext) return;
    // The splash over the whole window until the first frame replaces it.
    measureDrawable();
    glViewport(0, 0, g_DrawableWidth, g_DrawableHeight);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    QKOpenGLUtility::renderFullScreen(splash, this);
    // Waits for the splash drawing to finish before the swap.
    glFinish();
    SDL_GL_SwapWindow(m_window);
    ++m_swaps;
}

void QKGLView::prepareGL()
{
    Mac_ProcessLaunchCommandLine();
    // Steam is set up only when the bundle names an id.
    if (const char* steamId = Mac_GetBundleValue("QKMacSteamId", nullptr)) MacAppSteamInit(steamId);
    // A high-density drawable (QKMacUseRetina) is asked for when the window
    // is created (SDL_WINDOW_ALLOW_HIGHDPI); nothing is left to do here.
    oglContext = SDL_GL_CreateContext(m_window);
    if (!oglContext) {
        // Failure leaves oglContext null, and the methods that need GL then return early.
        gMainConsole->Output("Could not create the OpenGL context: %s\n", SDL_GetError());
        return;
    }
    SDL_GL_MakeCurrent(m_window, oglContext);
    // Loaded while the new context is current, so the texture belongs to it.
    QKOpenGLUtility::loadTextureFile("splash.png", &splash);
    bRequiresClear = true;
}

void QKGLView::setWaitForVBlank(bool wait)
{
    if (!oglContext) return;
    // The swap interval applies to the current context, hence lockFocus first.
    lockFocus();
    SDL_GL_SetSwapInterval(wait ? 1 : 0);
}

void QKGLView::lockFocus()
{
    if (oglContext) SDL_GL_MakeCurrent(m_window, oglContext);
}

void QKGLView::setHidden(bool hidden)
{
    m_hidden = hidden;
    // Hiding only records the flag; the window itself is not hidden here.
    if (!hidden) SDL_ShowWindow(m_window);
}

// --- Sizes ------------------------------------------------------------------------------------------------

void QKGLView::renderSize(float* width, float* height) const
{
    *width = m_renderWidth;
    *height = m_renderHeight;
}

void QKGLView::frameSize(float* width, float* height) const
{
    int w = 0, h = 0;
    // The size the window really has (X11 tells it when a refused full
    // screen left the window system layer reporting the screen's).
    if (m_window && !Mac_X11_WindowSize(&w, &h)) SDL_GetWindowSize(m_window, &w, &h);
    *width = float(w);
    *height = float(h);
}

void QKGLView::backingSize(int* width, int* height) const
{
    // A positive override replaces the system's backing size: a 640 x 480 view with override 2
    // reports 1280 x 960.
    if (m_backingOverride > 0.0f) {
        float w = 0.0f, h = 0.0f;
        frameSize(&w, &h);
        *width = int(w * m_backingOverride);
        *height = int(h * m_backingOverride);
        return;
    }
    *width = *height = 0;
    // X11 drawables have the window's own size.
    if (m_window && !Mac_X11_WindowSize(width, height)) SDL_GL_GetDrawableSize(m_window, width, height);
}

void QKGLView::measureDrawable()
{
    int w = 0, h = 0;
    backingSize(&w, &h);
    // From here on the display size follows the drawable in pixels.
    g_DrawableWidth = g_DisplayWidth = w;
    g_DrawableHeight = g_DisplayHeight = h;
}

void QKGLView::setRenderSize(float width, float height)
{
    if (!oglContext) {
        gMainConsole->Output("Nil context detected ");
        return;
    }
    // An unchanged size keeps the existing render target and skips the clear.
    if (width == m_renderWidth && height == m_renderHeight) return;
    bRequiresClear = true;
    lockFocus();
    // The old target is freed while the context is current, before the new one is made.
    delete primaryRenderTarget;
    primaryRenderTarget = nullptr;
    m_renderWidth = width;
    m_renderHeight = height;
    // The target is sized in pixels: the points times g_BackingScale.
    float scaledW = width * g_BackingScale, scaledH = height * g_BackingScale;
    measureDrawable();
    gMainConsole->Output("!!!!########  rendersize=(%f,%f) - displayWidthHeight(%d,%d)\n", double(scaledW),
                         double(scaledH), g_DrawableWidth, g_DrawableHeight);
    primaryRenderTarget = new GLRenderTarget(scaledW, scaledH);
}

QKRect QKGLView::getTrackingFillRect() const
{
    float w = 0.0f, h = 0.0f;
    frameSize(&w, &h);
    // Tracking the window size, having no target yet or having a view with no height all give the
    // whole view.
    if (bTrackWindowSize || !primaryRenderTarget || h <= 0.0f) return QKRect{0.0f, 0.0f, w, h};
    float ratio = primaryRenderTarget->aspectWbyH();
    // The target is narrower than the view, so it fills the height with bars left and right. A
    // 1000 x 500 view and a 4:3 target give fillW of about 666.7 at x of about 166.7.
    if (ratio < w / h) {
        float fillW = ratio * h;
        return QKRect{(w - fillW) * 0.5f, 0.0f, fillW, h};
    }
    // Otherwise it fills the width with bars above and below: an 800 x 800 view and a 4:3 target
    // give fillH 600 at y 100.
    float fillH = w / ratio;
    return QKRect{0.0f, (h - fillH) * 0.5f, w, fillH};
}

// --- Frame --------------------------------------------------------------------------------------------------

void QKGLView::beginRender(bool withSplash)
{
    if (!oglContext) return;
    lockFocus();
    // Measured every frame, so a resize since the last frame reaches the viewport.
    measureDrawable();
    PushRenderTargetFrame();
    // Bound after the push, so the frame draws into the primary target when there is one, else
    // into the window.
    if (primaryRenderTarget) primaryRenderTarget->bindRenderTarget();

    glViewport(0, 0, g_DrawableWidth, g_DrawableHeight);
    glScissor(0, 0, g_DrawableWidth, g_DrawableHeight);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);

    GLboolean mask[4];
    // The current colour write mask is saved and opened fully so the clears reach every channel,
    // then restored after the splash.
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The one-off clear asked for after a resize, a reshape or a new target; it is consumed here.
    if (bRequiresClear) {
        bRequiresClear = false;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    m_splashShown = withSplash;
    // A splash frame clears again and draws the splash keeping its proportions.
    if (withSplash) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        QKOpenGLUtility::renderFullScreenProportional(splash, this);
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);

    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Those were set behind the render states' back.  The depth test above
    // must not outlive the frame start: 2D drawing into a target with a
    // depth buffer (the application surface) would write depth wherever it
    // draws, and a 3D scene drawn after it (a room's backdrop) would then
    // fail the test everywhere.  The next Apply, before anything is drawn,
    // sends what the render states want (depth test only in 3D mode).
    g_RenderStateManager.ForgetApplied(RS_ZENABLE);
    g_RenderStateManager.ForgetApplied(RS_ZWRITEENABLE);
    g_RenderStateManager.ForgetApplied(RS_ALPHABLENDENABLE);
}

void QKGLView::endRender(float, float, bool flip)
{
    if (!oglContext) return;
    lockFocus();
    PopRenderTargetFrame();
    // The swap shows the window's own framebuffer, so its back buffer becomes the draw target
    // again.
    BindFramebuffer(0);
    glDrawBuffer(GL_BACK);
    if (flip) {
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        int w = 0, h = 0;
        // On a flip, the viewport and scissor cover the whole drawable, measured afresh.
        backingSize(&w, &h);
        glViewport(0, 0, w, h);
        glScissor(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    // All GL work finishes before the swap.
    glFinish();
    // Only a frame that is to be seen is swapped: one the renderer presented,
    // or a splash frame.  Swapping a frame nothing was drawn into would show
    // an undefined back buffer.
    if (flip || m_splashShown) {
        // A game frame (not the splash) goes to the frame log when one is kept.
        if (flip && FrameLog_On()) {
            int w = 0, h = 0;
            backingSize(&w, &h);
            FrameLog_Record(w, h);
        }
        SDL_GL_SwapWindow(m_window);
        ++m_swaps;
    }
    // Reset, so a later frame shows the splash only when beginRender asks for it again.
    m_splashShown = false;
}

// --- Keys ------------------------------------------------------------------------------------------------------

int QKGLView::getVirtualKeyEquivalent(int8_t keyCode) { return KeyTable()[uint8_t(keyCode)]; }

void QKGLView::pressKey(int key)
{
    if (!ValidKey(key)) return;
    PendingInput.currentKey = key;
    PendingInput.lastKey = key;
    // The pressed edge is recorded only on the change from up, so a repeat leaves it alone.
    if (!PendingInput.down[key]) PendingInput.pressed[key] = 1;
    PendingInput.down[key] = 1;
}

void QKGLView::releaseKey(int key)
{
    if (!ValidKey(key)) return;
    // released is set only for a key that was down, so a stray release is ignored.
    if (PendingInput.down[key]) PendingInput.released[key] = 1;
    PendingInput.down[key] = 0;
    if (PendingInput.currentKey == key) PendingInput.currentKey = 0;
}

void QKGLView::keyDown(int keyCode, const uint16_t* characters, int count)
{
    MutexLock lock(m_lock);
    // The code is narrowed to 8 bits; the table lookup's uint8_t cast sends negative codes to
    // entries 128 to 255.
    int k = IO_MapKey(getVirtualKeyEquivalent(int8_t(keyCode)));
    if (!ValidKey(k)) return;
    // One pass per typed character, so with count 0 the key is not pressed at all. Only the first
    // character of an event whose key was up reaches the string: with two characters, the first
    // pass sets down and the second adds nothing. A held key's repeats add no text either.
    for (int i = 0; i < count; ++i) {
        PendingInput.currentKey = k;
        PendingInput.lastKey = k;
        if (!PendingInput.down[k]) {
            appendToIOString(characters[i]);
            PendingInput.pressed[k] = 1;
        }
        PendingInput.down[k] = 1;
    }
}

void QKGLView::keyUp(int keyCode, const uint16_t*, int count)
{
    MutexLock lock(m_lock);
    int k = IO_MapKey(getVirtualKeyEquivalent(int8_t(keyCode)));
    if (!ValidKey(k)) return;
    for (int i = 0; i < count; ++i) {
        // Unlike releaseKey, released is set even when the key was not down.
        PendingInput.released[k] = 1;
        PendingInput.down[k] = 0;
        if (PendingInput.currentKey == k) PendingInput.currentKey = 0;
    }
}

void QKGLView::flagsChanged(uint32_t flags, int keyCode)
{
    MutexLock lock(m_lock);
    // Every modifier is updated on each change: its generic key follows its flag whatever key
    // changed, while a side key moves only when keyCode names it. Left shift going down with no
    // other modifier held presses 16 and 160 and releases 17 and 18. Those releases only record
    // released for keys that were down.
    for (const Modifier& m : kModifiers) {
        int side = keyCode == m.leftCode ? m.leftKey : keyCode == m.rightCode ? m.rightKey : 0;
        if (flags & m.flag) {
            if (m.generic) pressKey(m.generic);
            if (side) pressKey(side);
        } else {
            if (m.generic) releaseKey(m.generic);
            if (side) releaseKey(side);
        }
    }
}

// Game-code presses take no lock and type no character.
void QKGLView::fakeKeyDown(int key) { pressKey(IO_MapKey(key)); }

void QKGLView::fakeKeyUp(int key)
{
    int k = IO_MapKey(key);
    if (!ValidKey(k)) return;
    // currentKey is left as it is.
    PendingInput.released[k] = 1;
    PendingInput.down[k] = 0;
}

void Mac_FakeKeyDown(int key) { QKGLView::fakeKeyDown(key); }
void Mac_FakeKeyUp(int key) { QKGLView::fakeKeyUp(key); }

void QKGLView::clearKeys()
{
    // currentKey, lastKey and the keyboard string are kept.
    memset(PendingInput.down, 0, sizeof PendingInput.down);
    memset(PendingInput.pressed, 0, sizeof PendingInput.pressed);
    memset(PendingInput.released, 0, sizeof PendingInput.released);
}

void QKGLView::appendToIOString(uint16_t c)
{
    // Control characters and anything past 255 reset lastChar and leave the string unchanged.
    if (c < 32 || c > 255) {
        PendingInput.lastChar = 0;
        return;
    }
    PendingInput.lastChar = c;
    int32_t length = PendingInput.stringLength;
    // A negative length counts as an empty string.
    if (length < 0) length = 0;
    // A full string keeps what it holds: the character is not added.
    if (length >= IO_KEYBOARD_STRING_MAX - 1) return;
    // Only the delete character erases (a typed '(' is an ordinary one).
    if (c == 127) {
        if (length > 0) --length;
    } else {
        PendingInput.keyboardString[length++] = c;
    }
    PendingInput.stringLength = length;
    // The string stays zero-terminated after every change.
    PendingInput.keyboardString[length] = 0;
}

// --- Mouse -------------------------------------------------------------------------------------------------------

void QKGLView::updateMousePos(float x, float y)
{
    float w = 0.0f, h = 0.0f;
    frameSize(&w, &h);
    // A zero-sized view would divide by zero, so the previous position is kept.
    if (w <= 0.0f || h <= 0.0f) return;
    // The window system's positions already count from the top-left corner.
    PendingInput.mouseX = int32_t(float(g_DrawableWidth) * x / w);
    PendingInput.mouseY = int32_t(float(g_DrawableHeight) * y / h);
}

void QKGLView::pressButton(int bit)
{
    // buttonsPressed records only the change from up to down, and stays set even if the button is
    // released before the next copy.
    if (!(PendingInput.buttons & bit)) PendingInput.buttonsPressed |= bit;
    PendingInput.buttons |= bit;
}

void QKGLView::releaseButton(int bit)
{
    if (PendingInput.buttons & bit) PendingInput.buttonsReleased |= bit;
    PendingInput.buttons &= ~bit;
}

void QKGLView::setButton(float x, float y, int bit, bool down)
{
    updateMousePos(x, y);
    if (down)
        pressButton(bit);
    else
        releaseButton(bit);
    // Remembered for updateMouseEvents, which reports a fresh press differently once and then
    // clears the mark.
    bNewMouseDown = down;
}

void QKGLView::mouseDown(float x, float y, uint32_t flags)
{
    // A control-click counts as the right button.
    if (flags & MAC_FLAG_CONTROL)
        rightMouseDown(x, y);
    else
        setButton(x, y, 1, true);
}

void QKGLView::mouseUp(float x, float y, uint32_t flags)
{
    if (flags & MAC_FLAG_CONTROL)
        rightMouseUp(x, y);
    else
        setButton(x, y, 1, false);
}

void QKGLView::rightMouseDown(float x, float y) { setButton(x, y, 2, true); }
void QKGLView::rightMouseUp(float x, float y) { setButton(x, y, 2, false); }

void QKGLView::mouseDragged(float x, float y)
{
    updateMousePos(x, y);
    // A drag holds the button down without recording a press edge.
    PendingInput.buttons |= 1;
}

void QKGLView::rightMouseDragged(float x, float y)
{
    updateMousePos(x, y);
    PendingInput.buttons |= 2;
}

void QKGLView::mouseMoved(float x, float y) { updateMousePos(x, y); }

void QKGLView::scrollWheel(float deltaY)
{
    // Only the direction is kept, not the amount; a zero delta changes nothing.
    if (deltaY > 0.0f)
        PendingInput.wheelUp = 1;
    else if (deltaY < 0.0f)
        PendingInput.wheelDown = 1;
}

void QKGLView::updateEvents()
{
    // Takes the same lock as the key and modifier handlers.
    MutexLock lock(m_lock);
    updateMouseEvents();
    updateKeyEvents();
}

void QKGLView::updateMouseEvents()
{
    TouchRecord& record = IO_TouchRecords[0];
    // Either button held gives a pressed state: one value on the tick after a new press, another
    // while the button stays held. No button held gives 0.
    if (PendingInput.buttons & 3)
        record.state = int32_t(bNewMouseDown ? 0x80000003u : 0x80000002u);
    else
        record.state = 0;
    record.x = PendingInput.mouseX;
    record.y = PendingInput.mouseY;
    // The new-press mark lasts a single tick.
    bNewMouseDown = false;
}
