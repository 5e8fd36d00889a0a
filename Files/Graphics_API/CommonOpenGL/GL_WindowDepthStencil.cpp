#include "Files/Graphics_API/CommonOpenGL/GL_WindowDepthStencil.h"

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"

namespace {

bool g_clean = false;
// The window's size when they became clean: new buffers of another size
// hold nothing known.
int g_cleanWidth = 0, g_cleanHeight = 0;
int g_leftOut = 0;

bool WindowBound()
{
    GLint framebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer == 0;
}

// Whether a clear now reaches every pixel of the window: the scissor test
// off, or its box holding the whole window.
bool ClearCoversWindow()
{
    if (!glIsEnabled(GL_SCISSOR_TEST)) return true;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return box[0] <= 0 && box[1] <= 0 && box[0] + box[2] >= GR_Window_GetWidth() &&
           box[1] + box[3] >= GR_Window_GetHeight();
}

bool SizeUnchanged() { return g_cleanWidth == GR_Window_GetWidth() && g_cleanHeight == GR_Window_GetHeight(); }

}  // namespace

void WindowDepthStencil_NoteDraw()
{
    if (!g_clean) return;
    if (!glIsEnabled(GL_DEPTH_TEST) && !glIsEnabled(GL_STENCIL_TEST)) return;
    if (WindowBound()) g_clean = false;
}

bool WindowDepthStencil_ClearNeeded(uint32_t stencil)
{
    if (!WindowBound()) return true;
    // Only stencil 0 leaves them clean; the depth clear value is always 1.
    if (g_clean && stencil == 0 && SizeUnchanged()) {
        ++g_leftOut;
        return false;
    }
    if (stencil == 0 && ClearCoversWindow()) {
        g_clean = true;
        g_cleanWidth = GR_Window_GetWidth(), g_cleanHeight = GR_Window_GetHeight();
    } else {
        g_clean = false;
    }
    return true;
}

void WindowDepthStencil_Forget() { g_clean = false; }

bool WindowDepthStencil_Clean() { return g_clean && SizeUnchanged(); }

int WindowDepthStencil_ClearsLeftOut() { return g_leftOut; }
