/*
 * Builds and owns one off-screen GL target of the stored size, cut to whole pixels: an RGBA8
 * colour texture with linear filtering and edge clamping, a depth-stencil renderbuffer, and a
 * framebuffer joining them. The constructor runs create at once. m_ok is set by the last
 * completeness check, and the texture bind and unbind calls do nothing while it is false.
 * saveToPNGNamed reads pixels from whatever framebuffer is bound, flips the rows and hands them to
 * the PNG encoder and the file writer. The GL context must be current for construction,
 * destruction and every call.
 */
#include "Mac_Runner/GLRenderTarget.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/IO/LoadSave.h"

GLRenderTarget::GLRenderTarget(float width, float height) : m_width(width), m_height(height) { create(); }

GLRenderTarget::~GLRenderTarget()
{
    if (m_renderBuffer) glDeleteFramebuffers(1, &m_renderBuffer);
    if (m_textureName) glDeleteTextures(1, &m_textureName);
    if (m_depthTextureName) glDeleteRenderbuffers(1, &m_depthTextureName);
    m_ok = false;
}

bool GLRenderTarget::create()
{
    // Float sizes are truncated toward zero: 640.7 x 480.2 gives a 640 x 480 target.
    const GLsizei w = GLsizei(m_width), h = GLsizei(m_height);
    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Null data only allocates storage, so the texture's contents start undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    glGenRenderbuffers(1, &m_depthTextureName);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthTextureName);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);

    glGenFramebuffers(1, &m_renderBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
    // This first check covers the colour attachment alone, so a colour-side problem gets its own
    // message; its result is then overwritten.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_ok) printf("Frame buffer error prior to depth generation 0x%04x (%d)\n", status, status);

    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthTextureName);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // m_ok reflects only this check, the one made with the depth-stencil attachment in place.
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_ok) printf("Ooops frame buffer Kaput 0x%04x (%d)\n", status, status);
    // Binding 0 restores the default framebuffer before returning.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return m_ok;
}

void GLRenderTarget::unbindRenderTarget()
{
    if (m_ok) BindFramebuffer(0);
}

void GLRenderTarget::bindTexture()
{
    if (m_ok) glBindTexture(GL_TEXTURE_2D, m_textureName);
}

void GLRenderTarget::unbindTexture()
{
    if (m_ok) glBindTexture(GL_TEXTURE_2D, 0);
}

bool GLRenderTarget::saveToPNGNamed(const std::string& path)
{
    // bindRenderTarget has an empty body, so the read below uses the framebuffer that is already
    // bound.
    bindRenderTarget();
    const int w = int(m_width), h = int(m_height);
    // A zero or negative size returns false before any buffer is allocated or any pixel is read.
    if (w <= 0 || h <= 0) return false;
    const size_t stride = size_t(w) * 4;
    std::vector<uint8_t> pixels(stride * size_t(h)), rows(stride * size_t(h));
    // Pack alignment 1 keeps each row exactly w*4 bytes with no padding, which matches stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL rows run upwards: the file takes the bottom one last.
    for (int r = 0; r < h; ++r) memcpy(rows.data() + size_t(r) * stride, pixels.data() + size_t(h - 1 - r) * stride, stride);
    std::vector<uint8_t> file;
    // Short-circuit evaluation skips the file write when encoding fails, and ok is true only when
    // both steps succeed.
    const bool ok = PNG_EncodeRGBA(rows.data(), w, h, false, file) &&
                    LoadSave_WriteFile(path.c_str(), file.data(), int(file.size()));
    // This runs whether the save succeeded or not.
    unbindRenderTarget();
    return ok;
}
