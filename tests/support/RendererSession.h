#pragma once
// The renderer brought up on an offscreen GL context, as start-up does it:
// window size, GR_D3D_Init, and on destruction the game-end release and the
// device shutdown, with the renderer's process-wide state put back to its
// start (tests run by hand share one process).  No GoogleTest in here.

#include <cstdint>
#include <string>

#include "OffscreenGL.h"

namespace GLTest {

class RendererSession {
public:
    explicit RendererSession(int width = 64, int height = 64, uint32_t optionFlags = 0, int depthBits = 0,
                             int stencilBits = 0);
    ~RendererSession();
    RendererSession(const RendererSession&) = delete;
    RendererSession& operator=(const RendererSession&) = delete;

    // The context exists and the device became ready.
    bool Ok() const;
    std::string Error() const;
    OffscreenGL& Context() { return m_gl; }
    // Flushes the vertex batch, then reads like OffscreenGL::Pixel.
    uint32_t Pixel(int x, int y);

private:
    OffscreenGL m_gl;
};

// An untextured quad in the current 2D view, added to the vertex batch;
// false when the batch gave no room for it.
bool FillQuad(float x, float y, float w, float h, uint32_t colour);

}  // namespace GLTest
