#include "OffscreenGL.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "Mac_Runner/QKGLView.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>

namespace GLTest {

OffscreenGL::OffscreenGL(int width, int height, int depthBits, int stencilBits) : m_width(width), m_height(height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            m_error = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        // One more reference to the GL library, never given back: closing the
        // last GL window would otherwise unload the driver, whose own
        // allocations then show up as leaks that no one can name.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            m_error = std::string("GL library: ") + SDL_GetError();
            return;
        }
    }
    // The game view's pixel format, with the depth and stencil bits asked for.
    QKGLView::preparePixelFormat();
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencilBits);
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        m_error = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        m_error = std::string("GL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return;
    }
    m_window = window;
    m_context = context;
    // Reads and the read buffer: what was drawn last, packed rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
}

OffscreenGL::~OffscreenGL()
{
    if (!m_context) return;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    // SDL's video and the GL library stay loaded for the rest of the process.
}

std::vector<uint32_t> OffscreenGL::Pixels(int x, int y, int w, int h) const
{
    std::vector<uint32_t> bottomUp(size_t(w) * size_t(h));
    glFinish();
    glReadPixels(x, m_height - (y + h), w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint32_t> rows(bottomUp.size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) rows[size_t(r) * size_t(w) + size_t(c)] = bottomUp[size_t(h - 1 - r) * size_t(w) + size_t(c)];
    return rows;
}

uint32_t OffscreenGL::Pixel(int x, int y) const { return Pixels(x, y, 1, 1)[0]; }

}  // namespace GLTest
