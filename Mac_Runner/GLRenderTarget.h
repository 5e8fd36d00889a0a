#pragma once
// The game view's primary off-screen render target: a colour texture, a
// depth-stencil renderbuffer and a framebuffer of the view's render size.
// The view makes one whenever its render size changes; drawing never goes
// into it (binding does nothing), so its visible use is its aspect ratio.
// Needs the view's GL context current.

#include <string>

class GLRenderTarget {
public:
    // Stores the size (floats, as the view has them) and builds the objects.
    GLRenderTarget(float width, float height);
    // Deletes the framebuffer and the colour texture.
    ~GLRenderTarget();
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Builds the GL objects (sizes cut to whole pixels); true when the
    // framebuffer is complete.
    bool create();
    void bindRenderTarget() {}
    // When complete: the window's framebuffer becomes the top render target's.
    void unbindRenderTarget();
    void bindTexture();
    void unbindTexture();
    float width() const { return m_width; }
    float height() const { return m_height; }
    float aspectWbyH() const { return m_width / m_height; }
    bool isOk() const { return m_ok; }
    unsigned textureName() const { return m_textureName; }
    unsigned depthTextureName() const { return m_depthTextureName; }
    unsigned renderBuffer() const { return m_renderBuffer; }
    // Writes what the bound framebuffer holds, width x height from (0, 0),
    // as a PNG file at the path (top row first); false when it cannot.
    bool saveToPNGNamed(const std::string& path);

private:
    float m_width, m_height;
    bool m_ok = false;
    unsigned m_textureName = 0;
    unsigned m_depthTextureName = 0;
    unsigned m_renderBuffer = 0;
};
