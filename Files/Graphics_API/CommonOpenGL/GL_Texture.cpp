#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"

#include <cstring>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

// Stand-in until texture objects and render targets land (see the header).

int g_RenderTargetSign = 1;

namespace {

constexpr int kStages = 8;
GLTexture* g_stage[kStages] = {};
int g_activeStage = 0;
GLTexture* g_white = nullptr;

void Upload(GLTexture* t)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    t->texture = int(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels);
}

void DeleteGL(GLTexture* t)
{
    if (t->texture >= 0 && g_Device.ready) {
        GLuint name = GLuint(t->texture);
        glDeleteTextures(1, &name);
    }
    t->texture = -1;
}

void Activate(int stage)
{
    if (stage == g_activeStage) return;
    glActiveTexture(GL_TEXTURE0 + stage);
    g_activeStage = stage;
}

}  // namespace

GLTexture* CreateTextureFromPixels(const uint32_t* words, int width, int height, GLTextureInfo* info)
{
    GLTexture* t = new GLTexture;
    t->width = width > 0 ? width : 1;
    t->height = height > 0 ? height : 1;
    size_t bytes = size_t(t->width) * size_t(t->height) * 4;
    t->pixels = static_cast<uint32_t*>(MEM_ALLOC(bytes, true));
    if (words && width > 0 && height > 0) memcpy(t->pixels, words, bytes);
    if (info) *info = GLTextureInfo{t->width, t->height, 32, 6};
    return t;
}

void FreeTexture(GLTexture* texture)
{
    if (!texture) return;
    GR_Batch_ForgetTexture(texture);
    for (GLTexture*& s : g_stage)
        if (s == texture) s = nullptr;
    DeleteGL(texture);
    MEM_FREE(texture->pixels);
    delete texture;
}

void SetTexture(int stage, GLTexture* texture)
{
    if (unsigned(stage) >= unsigned(kStages) || !g_Device.ready) return;
    GLTexture* bind = texture ? texture : g_white;
    if (g_stage[stage] == texture && bind && bind->texture >= 0) return;
    Activate(stage);
    if (!bind) return;
    if (bind->texture < 0)
        Upload(bind);
    else
        glBindTexture(GL_TEXTURE_2D, GLuint(bind->texture));
    g_stage[stage] = texture;
    GR_D3D_ApplySamplerParameters(stage);
}

void SetActiveTextureStage(int stage)
{
    if (unsigned(stage) >= unsigned(kStages) || !g_Device.ready) return;
    Activate(stage);
    GLTexture* bound = g_stage[stage] ? g_stage[stage] : g_white;
    if (bound && bound->texture >= 0) GR_D3D_ApplySamplerParameters(stage);
}

void ResetActiveTextureStage()
{
    if (!g_Device.ready) return;
    glActiveTexture(GL_TEXTURE0);
    g_activeStage = 0;
}

void BindCurrentTexture()
{
    if (!g_Device.ready) return;
    GLTexture* bound = g_stage[g_activeStage] ? g_stage[g_activeStage] : g_white;
    if (bound && bound->texture >= 0) glBindTexture(GL_TEXTURE_2D, GLuint(bound->texture));
}

void FreeAllTextures()
{
    if (g_white) FreeTexture(g_white);
    g_white = nullptr;
    for (GLTexture*& s : g_stage) s = nullptr;
}

void RecreateBuiltinTextures()
{
    FreeAllTextures();
    // A new context starts with unit 0 active.
    g_activeStage = 0;
    uint32_t white[16 * 16];
    for (uint32_t& w : white) w = 0xFFFFFFFFu;
    g_white = CreateTextureFromPixels(white, 16, 16, nullptr);
}
