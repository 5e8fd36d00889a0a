/*
 * Turns PNG files into GL textures and draws a texture over a clip-space rectangle of the current
 * context. The loaders read the whole file, decode it to RGBA bytes and upload it, returning true
 * every time and leaving an empty record when anything fails. Both render calls go through
 * DrawQuad, which builds the shared blit program on first use, keeps it in g_blit until it is
 * released, and saves and puts back the GL state it touches around one four-vertex draw.
 * proportionalRect picks the letterboxed rectangle from the two aspect ratios.
 */
#include "Mac_Runner/QKOpenGLUtility.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/QKGLView.h"

namespace {

// The blit program: one textured quad given in clip space.
const char kVertexShader[] =
    "#version 120                                                 \n"
    "attribute vec2 i_vPosition;\n"
    "attribute vec2 i_vTexcoord;\n"
    "varying vec2 o_vTexcoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
    "    o_vTexcoord = i_vTexcoord;\n"
    "}\n";
const char kFragmentShader[] =
    "#version 120                                                 \n"
    "varying vec2 o_vTexcoord;\n"
    "uniform sampler2D s_TexSampler;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(s_TexSampler, o_vTexcoord);\n"
    "}\n";

// The program's GL names, its link status and the looked-up locations; all zero or -1 while no
// program is held, which EnsureProgram tests for.
struct BlitProgram {
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLuint program = 0;
    GLint linked = 0;
    GLint position = -1;
    GLint texcoord = -1;
    GLint sampler = -1;
};
BlitProgram g_blit;

// Deletes only the names that were made, so it is harmless on a partly built or empty g_blit, then
// resets every field so no old location outlives its program.
void DeleteProgram()
{
    if (g_blit.program) glDeleteProgram(g_blit.program);
    if (g_blit.vertexShader) glDeleteShader(g_blit.vertexShader);
    if (g_blit.fragmentShader) glDeleteShader(g_blit.fragmentShader);
    g_blit = BlitProgram{};
}

// The program, built on first use; false (nothing drawn) when it does not
// link, and the next call tries again.
bool EnsureProgram()
{
    // All four must be set for the cached program to count; a half-built state left by an earlier
    // failure is cleared and built again.
    if (g_blit.vertexShader && g_blit.fragmentShader && g_blit.program && g_blit.linked) return true;
    DeleteProgram();
    g_blit.vertexShader = GLuint(ShaderManager_CompileShader(GL_VERTEX_SHADER, kVertexShader, nullptr));
    g_blit.fragmentShader = GLuint(ShaderManager_CompileShader(GL_FRAGMENT_SHADER, kFragmentShader, nullptr));
    if (!g_blit.vertexShader || !g_blit.fragmentShader) {
        DeleteProgram();
        return false;
    }
    g_blit.program = glCreateProgram();
    glAttachShader(g_blit.program, g_blit.vertexShader);
    glAttachShader(g_blit.program, g_blit.fragmentShader);
    glLinkProgram(g_blit.program);
    glGetProgramiv(g_blit.program, GL_LINK_STATUS, &g_blit.linked);
    if (!g_blit.linked) {
        DeleteProgram();
        return false;
    }
    g_blit.position = glGetAttribLocation(g_blit.program, "i_vPosition");
    g_blit.texcoord = glGetAttribLocation(g_blit.program, "i_vTexcoord");
    g_blit.sampler = glGetUniformLocation(g_blit.program, "s_TexSampler");
    return true;
}

// Draws the texture into the clip-space rectangle with the blit program,
// then puts back what the renderer had bound.
void DrawQuad(const _tTexture& texture, const QKClipRect& r)
{
    // An empty record, such as the loaders leave on failure, draws nothing and touches no GL
    // state.
    if (texture.tid == 0 || texture.width <= 0 || texture.height <= 0) return;
    if (!EnsureProgram()) return;
    GLint previousProgram = 0, previousTexture = 0, previousUnit = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    // Unit 0 is made active before the binding is read, so the texture saved is the one on unit 0,
    // the unit the draw binds to and the sampler is set to.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLint previousArrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArrayBuffer);
    GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE);

    // {x, y, u, v}, a triangle strip; the image's first row at the top.
    const float vertices[16] = {r.left, r.top, 0.0f, 0.0f, r.right, r.top, 1.0f, 0.0f,
                                r.left, r.bottom, 0.0f, 1.0f, r.right, r.bottom, 1.0f, 1.0f};
    // Leftover depth, blend or cull state from the scene could hide or mix the picture; the
    // earlier on/off states were read above and are enabled again below.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(g_blit.program);
    // With no array buffer bound the attribute pointers are client memory: the stride of 16 bytes
    // is one {x, y, u, v} vertex of four floats, and the texcoords start two floats in.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, texture.tid);
    glVertexAttribPointer(GLuint(g_blit.position), 2, GL_FLOAT, GL_FALSE, 16, vertices);
    glVertexAttribPointer(GLuint(g_blit.texcoord), 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
    glEnableVertexAttribArray(GLuint(g_blit.position));
    glEnableVertexAttribArray(GLuint(g_blit.texcoord));
    glUniform1i(g_blit.sampler, 0);
    DepthStencil_NoteDraw();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays point into this frame's stack: never leave them enabled.
    glDisableVertexAttribArray(GLuint(g_blit.position));
    glDisableVertexAttribArray(GLuint(g_blit.texcoord));

    // The texture goes back while unit 0 is still active, and only then is the earlier unit
    // restored; the other order would rebind the saved texture on the wrong unit.
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glActiveTexture(GLenum(previousUnit));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousArrayBuffer));
    glUseProgram(GLuint(previousProgram));
    if (depthTest) glEnable(GL_DEPTH_TEST);
    if (blend) glEnable(GL_BLEND);
    if (cull) glEnable(GL_CULL_FACE);
}

}  // namespace

bool QKOpenGLUtility::loadTextureFile(const char* name, _tTexture* out)
{
    std::string path = std::string(Mac_GetBundleResourcesPath()) + "/" + (name ? name : "");
    return loadTextureFromPath(path.c_str(), out);
}

bool QKOpenGLUtility::loadTextureFromPath(const char* path, _tTexture* out)
{
    *out = _tTexture{0, 0, 0};
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file) return true;
    std::vector<uint8_t> data;
    uint8_t block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) data.insert(data.end(), block, block + n);
    fclose(file);

    int width = -1, height = -1;
    uint8_t* pixels = data.empty() ? nullptr : DecodePNG(data.data(), data.size(), &width, &height, false);
    if (pixels && width > 0 && height > 0) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The decoder gives every image as rows of R, G, B, A bytes
        // (greyscale and palette images expanded), so one format serves all.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Only level 0 is uploaded, so the min filter must be one without mipmaps for the texture
        // to be complete; clamping keeps edge texels from blending with the opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        *out = _tTexture{width, height, name};
    }
    DecodePNG_Free();
    return true;
}

void QKOpenGLUtility::freeTexture(_tTexture* texture)
{
    if (texture->tid) glDeleteTextures(1, &texture->tid);
    *texture = _tTexture{0, 0, 0};
}

QKClipRect QKOpenGLUtility::proportionalRect(float imageW, float imageH, float viewW, float viewH)
{
    QKClipRect whole{-1.0f, 1.0f, 1.0f, -1.0f};
    // A size that is zero, negative or NaN fails this test and gives the whole view.
    if (!(imageW > 0.0f && imageH > 0.0f && viewW > 0.0f && viewH > 0.0f)) return whole;
    float a = imageW / imageH, v = viewW / viewH;
    // Example: a 1600 x 900 image (a about 1.78) in an 800 x 800 view (v 1) gives s = 0.5625, so
    // the image spans the full width from y 0.5625 down to -0.5625; the narrower case scales the x
    // extent by a / v instead.
    if (a > v) {
        float s = v / a;
        return QKClipRect{-1.0f, s, 1.0f, -s};
    }
    if (v > a) {
        float t = a / v;
        return QKClipRect{-t, 1.0f, t, -1.0f};
    }
    return whole;
}

void QKOpenGLUtility::renderFullScreen(const _tTexture& texture, QKGLView* view)
{
    if (!view) return;
    DrawQuad(texture, QKClipRect{-1.0f, 1.0f, 1.0f, -1.0f});
}

void QKOpenGLUtility::renderFullScreenProportional(const _tTexture& texture, QKGLView* view)
{
    if (!view) return;
    float w = 0.0f, h = 0.0f;
    view->frameSize(&w, &h);
    DrawQuad(texture, proportionalRect(float(texture.width), float(texture.height), w, h));
}

void QKOpenGLUtility::releaseProgram() { DeleteProgram(); }
