#pragma once
// Texture objects, the eight texture stages and the render-target
// orientation, as the device, the render states and the vertex batch see
// them.
//
// Stand-in until texture objects and render targets land: a GLTexture is an
// RGBA pixel store uploaded to one GL texture on its first bind; stage
// binding records what each stage holds and applies the stage's sampler
// settings; there is no render-target stack, so drawing always goes to the
// window (orientation sign +1).  The real texture objects keep these names.

#include <cstdint>

// One GPU texture and what is needed to rebuild it.
struct GLTexture {
    int texture = -1;              // GL texture name, -1 while there is none
    int width = 0, height = 0;     // size of the pixel store
    uint32_t* pixels = nullptr;    // owned RGBA words (memory manager)
};

// What the creation functions report.
struct GLTextureInfo {
    int width, height, bitsPerPixel, format;
};

// +1 while drawing to the window, -1 while drawing into a texture; read by the
// viewport, the projections and the face winding.
extern int g_RenderTargetSign;

// A texture holding w x h RGBA words.
GLTexture* CreateTextureFromPixels(const uint32_t* words, int width, int height, GLTextureInfo* info);
// Deletes its GL texture and frees it; the vertex batch forgets it first.
void FreeTexture(GLTexture* texture);
// Binds a texture (null: the built-in white texture) to a stage with the
// stage's sampler settings; stages above 7 and calls before the device is
// ready do nothing.
void SetTexture(int stage, GLTexture* texture);
// Makes a stage the active unit and re-applies its sampler settings to the
// texture bound there.
void SetActiveTextureStage(int stage);
// glActiveTexture(GL_TEXTURE0) and the remembered active stage 0 (frame end).
void ResetActiveTextureStage();
// Binds the active stage's texture again (frame start).
void BindCurrentTexture();
// The built-in white texture: freed when resources are released, made anew
// when the device is created.
void FreeAllTextures();
void RecreateBuiltinTextures();
