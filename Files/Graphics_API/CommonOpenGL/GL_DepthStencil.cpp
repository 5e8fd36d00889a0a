#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"

#include <unordered_map>

#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"

namespace {

struct Buffers {
    bool clean = false;
    // The size they were clean at; the window's buffers of another size are
    // new ones that hold nothing known.
    int width = 0, height = 0;
};

Buffers g_window;
std::unordered_map<int, Buffers> g_surfaces;
// How many framebuffers are clean: while none is, a draw asks GL nothing.
int g_cleanCount = 0;
int g_leftOut = 0;

int Bound()
{
    GLint framebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

// The record of a framebuffer, null for one not followed; the window's
// takes its current size.
Buffers* Find(int framebuffer, int* width, int* height)
{
    if (framebuffer == 0) {
        *width = GR_Window_GetWidth(), *height = GR_Window_GetHeight();
        return &g_window;
    }
    auto it = g_surfaces.find(framebuffer);
    if (it == g_surfaces.end()) return nullptr;
    *width = it->second.width, *height = it->second.height;
    return &it->second;
}

void SetClean(Buffers* b, bool clean)
{
    if (b->clean != clean) g_cleanCount += clean ? 1 : -1;
    b->clean = clean;
}

// Whether a clear now reaches every pixel of a width x height framebuffer:
// the scissor test off, or its box holding all of it.
bool ClearCoversAll(int width, int height)
{
    if (!glIsEnabled(GL_SCISSOR_TEST)) return true;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return box[0] <= 0 && box[1] <= 0 && box[0] + box[2] >= width && box[1] + box[3] >= height;
}

}  // namespace

void DepthStencil_NoteDraw()
{
    if (g_cleanCount == 0) return;
    if (!glIsEnabled(GL_DEPTH_TEST) && !glIsEnabled(GL_STENCIL_TEST)) return;
    int width, height;
    if (Buffers* b = Find(Bound(), &width, &height)) SetClean(b, false);
}

bool DepthStencil_ClearNeeded(uint32_t stencil)
{
    int width, height;
    Buffers* b = Find(Bound(), &width, &height);
    if (!b) return true;
    // Only stencil 0 leaves them clean; the depth clear value is always 1.
    const bool sameSize = b->width == width && b->height == height;
    if (b->clean && stencil == 0 && sameSize) {
        ++g_leftOut;
        return false;
    }
    const bool clean = stencil == 0 && ClearCoversAll(width, height);
    SetClean(b, clean);
    if (clean) b->width = width, b->height = height;
    return true;
}

void DepthStencil_NoteMade(int framebuffer, int width, int height)
{
    if (framebuffer <= 0) return;
    Buffers& b = g_surfaces[framebuffer];
    b.width = width, b.height = height;
    // That clear wrote depth 1 and stencil 0 everywhere only if every bit
    // could be written and the stencil's clear value was 0.
    GLboolean depthWrites = GL_FALSE;
    GLint stencilWrites = 0, stencilValue = -1, stencilBits = 0;
    GLfloat depthValue = 0.0f;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrites);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilValue);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthValue);
    const GLint allBits = stencilBits >= 31 ? -1 : (1 << stencilBits) - 1;
    SetClean(&b, depthWrites && depthValue == 1.0f && stencilValue == 0 && (stencilWrites & allBits) == allBits);
}

void DepthStencil_NoteDeleted(int framebuffer)
{
    auto it = g_surfaces.find(framebuffer);
    if (it == g_surfaces.end()) return;
    SetClean(&it->second, false);
    g_surfaces.erase(it);
}

void DepthStencil_Forget() { SetClean(&g_window, false); }

bool DepthStencil_Clean()
{
    int width, height;
    const Buffers* b = Find(Bound(), &width, &height);
    return b && b->clean && b->width == width && b->height == height;
}

int DepthStencil_ClearsLeftOut() { return g_leftOut; }
