#pragma once
// An OpenGL 2.1 context for tests, on an SDL2 window that is never shown.
// Unless SDL_VIDEODRIVER is set already, the offscreen driver is used, so no
// display server is needed (Mesa's software rasteriser draws).  The context is
// current on the creating thread for the object's lifetime.  No GoogleTest in
// here: tests check Ok() and Error() themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace GLTest {

class OffscreenGL {
public:
    // A window of width x height pixels; depth bits 0 follow the runner's own
    // window (no depth buffer).  The runner's window has an 8-bit stencil (the
    // clip layers of vector sprites); tests that draw through it ask for one.
    explicit OffscreenGL(int width = 64, int height = 64, int depthBits = 0, int stencilBits = 0);
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    bool Ok() const { return m_context != nullptr; }
    const std::string& Error() const { return m_error; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The pixel at (x, y) counted from the top left of the window, as the
    // word 0xAABBGGRR (bytes R, G, B, A); glFinish first.
    uint32_t Pixel(int x, int y) const;
    // A w x h rectangle from the top left (rows from the top), same words.
    std::vector<uint32_t> Pixels(int x, int y, int w, int h) const;

private:
    void* m_window = nullptr;
    void* m_context = nullptr;
    int m_width, m_height;
    std::string m_error;
};

// The word 0xAABBGGRR of four bytes.
constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

}  // namespace GLTest
