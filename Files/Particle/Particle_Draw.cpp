// Particle drawing, the depth order of the systems among the instances of a
// room without layers, and the systems' elements in the layers of a room in
// layer mode.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
// Sentinel returned by ParticleSystem_HighestDepth and ParticleSystem_NextDepth when no
// automatically drawn system qualifies. Any ordinary depth compares above it.
constexpr float kNoDepth = -1e9f;

// The alpha byte of a drawn particle: alpha x 255 truncated, limited to 0..255.
uint32_t AlphaByte(float alpha)
{
    float a = alpha * 255.0f;
    // The negated test also sends NaN to 0. Example: alpha 0.5 gives 127.5, truncated to 127;
    // alpha 1.2 gives 306, which is limited to 255.
    if (!(a > 0.0f)) return 0;
    if (a >= 255.0f) return 255;
    return uint32_t(a);
}

// Appends one quad, two triangles of six vertices, to the batch for the shape texture. hx and hy
// are half the width and half the height. The centre is the particle's position plus the system
// offset, truncated toward zero.
void DrawShape(GLTexture* texture, const CParticle& p, float ox, float oy, float hx, float hy, float angle)
{
    SVertexTextured* v =
        static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 6));
    if (!v) return;
    const float X = std::trunc(p.x + ox), Y = std::trunc(p.y + oy);
    const float z = GR_3D_GetDepth();
    // Alpha goes into the top byte, and only the low 24 bits of the particle colour are kept.
    const uint32_t colour = (AlphaByte(p.alpha) << 24) | (p.colour & 0xFFFFFFu);
    static const float kCorners[6][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1},
                                         {1, 1, 1, 1},   {-1, 1, 0, 1}, {-1, -1, 0, 0}};
    // Below 0.01 degree the trigonometry is skipped and the corners stay axis-aligned.
    const bool rotated = std::fabs(angle) >= 0.01f;
    const float a = angle * kDegToRad;
    const float c = rotated ? std::cos(a) : 1.0f, s = rotated ? std::sin(a) : 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float dx = kCorners[i][0] * hx, dy = kCorners[i][1] * hy;
        if (rotated) {
            // Angles run anticlockwise on a screen whose y grows downward, hence the signs. At 90
            // degrees c is 0 and s is 1, so the corner (hx, 0) lands at (X, Y - hx), above the
            // centre.
            v[i].x = X + c * dx + s * dy;
            v[i].y = Y - s * dx + c * dy;
        } else {
            v[i].x = X + dx;
            v[i].y = Y + dy;
        }
        v[i].z = z;
        v[i].colour = colour;
        v[i].u = kCorners[i][2];
        v[i].v = kCorners[i][3];
    }
}

}  // namespace

// Draws from index from up to, but not including, index to, moving by step. ParticleSystem_Draw
// passes (0, count, 1) for oldest first or (count - 1, -1, -1) for newest first. The blend mode is
// changed only when a type's additive flag differs from the previous one.
void ParticleSystem_DrawParticles(CParticleSystem* system, int32_t from, int32_t to, int32_t step)
{
    if (!system) return;
    const float ox = system->m_x, oy = system->m_y;
    bool additive = false;
    for (int32_t i = from; i != to; i += step) {
        const CParticle& p = system->m_pParticles[i];
        // A particle of life 0 or less (made during a draw event) ends the
        // drawing of the system for this frame.
        if (p.life <= 0) break;
        const CParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        CSprite* sprite = Sprite_Exists(t->m_sprite) ? Sprite_Get(t->m_sprite) : nullptr;
        int64_t image = 0;
        GLTexture* texture = nullptr;
        if (sprite) {
            const int32_t frames = sprite->m_numFrames;
            // A sprite with no frames, like a shape outside 0..13 below, stops the drawing of the
            // whole system, not just this particle.
            if (frames <= 0) break;
            image = p.imageOffset;
            // With stretch the frames are spread over the life: age 5 of life 20 with 4 frames
            // gives 5 * 4 / 20 = 1. The offset is then added and the sum wrapped by the frame
            // count. The 64-bit product keeps large ages from overflowing.
            if (t->m_animate) image += t->m_stretch ? int64_t(p.age) * frames / p.life : int64_t(p.age);
            image %= frames;
        } else {
            if (t->m_shape < 0 || t->m_shape >= PARTICLE_SHAPE_COUNT) break;
            texture = Particle_ShapeTexture(t->m_shape);
        }
        const int64_t age = p.age, w = p.wigglePhase;
        // Both wiggles read a 16-step cycle mapped onto [0, 4): the angle uses age + 2 * phase and
        // the size uses age + phase. Age 3 with phase 0 gives 0.75, which the wave turns into
        // -0.25, times the wiggle.
        const float wa = Particle_Wave(float((age + 2 * w) % 16) * 0.25f) * t->m_angleWiggle;
        float base = p.angle;
        if (t->m_angleRelative) base += p.direction;
        const float size = Particle_Wave(float((age + w) % 16) * 0.25f) * t->m_sizeWiggle + p.size;
        if (t->m_additive != additive) {
            additive = t->m_additive;
            GR_SetBlendMode(additive ? 1 : 0);
        }
        const float angle = base + wa;
        if (sprite)
            SpriteDraw(sprite, int(image), p.x + ox, p.y + oy, t->m_xscale * size, t->m_yscale * size, angle,
                       p.colour, p.alpha);
        else
            DrawShape(texture, p, ox, oy, 32.0f * t->m_xscale * size, 32.0f * t->m_yscale * size, angle);
    }
    // Whatever the last particle was, the system never leaves additive
    // blending on.
    GR_SetBlendMode(0);
}

void ParticleSystem_Draw(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    // The texture interpolation setting read before drawing is written back afterwards.
    const bool linear = GR_Texture_GetInterpolation();
    if (s->m_drawOldToNew)
        ParticleSystem_DrawParticles(s, 0, s->m_count, 1);
    else
        ParticleSystem_DrawParticles(s, s->m_count - 1, -1, -1);
    GR_Texture_SetInterpolation(linear);
}

void ParticleSystem_DrawAutomatic(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (s && s->m_automaticDraw) ParticleSystem_Draw(id);
}

float ParticleSystem_HighestDepth()
{
    float highest = kNoDepth;
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->m_automaticDraw && s->m_depth > highest) highest = s->m_depth;
    }
    return highest;
}

// Returns the largest depth strictly below the given one. Starting from
// ParticleSystem_HighestDepth and calling this repeatedly visits each distinct depth once, highest
// first, until kNoDepth. Systems that share a depth are drawn together by
// ParticleSystem_DrawAtDepth, which matches within 0.01.
float ParticleSystem_NextDepth(float depth)
{
    float next = kNoDepth;
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->m_automaticDraw && s->m_depth < depth && s->m_depth > next) next = s->m_depth;
    }
    return next;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->m_automaticDraw && std::fabs(s->m_depth - depth) < 0.01f) ParticleSystem_Draw(i);
    }
}

// --- Layer elements ------------------------------------------------------------------------------

void ParticleSystem_AddToLayers(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s || !Run_Room) return;
    CLayerParticleElement* element = Layer_NewParticleSystemElement();
    element->m_systemID = id;
    // The depth truncated to an integer (limited to the int32 range).
    const double depth = std::clamp(std::trunc(double(s->m_depth)), double(INT32_MIN), double(INT32_MAX));
    // In a layer made at run time at that depth (made when there is none).
    s->m_layerElement =
        Layer_AddElementAtDepth(Run_Room, std::isnan(depth) ? 0 : int32_t(depth), element, true, true);
    // A negative result means the element was not placed, so it is released here.
    if (s->m_layerElement < 0) Layer_ReleaseElement(element);
}

void ParticleSystem_RemoveFromLayers(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    // A run-time layer left empty goes.
    if (s->m_layerElement != -1 && Run_Room) Layer_RemoveElement(Run_Room, s->m_layerElement, true, false);
    s->m_layerElement = -1;
}

void ParticleSystem_RoomStart()
{
    // Outside layer mode, systems are ordered among instances through the depth functions above.
    if (!g_LayerMode) return;
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->m_layerElement == -1) ParticleSystem_AddToLayers(i);
    }
}

void ParticleSystem_RoomEnd()
{
    if (!g_LayerMode) return;
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->m_layerElement != -1) ParticleSystem_RemoveFromLayers(i);
    }
}
