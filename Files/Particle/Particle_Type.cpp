// Particle types: the type table, the setters, the colour and alpha rules and
// the shape textures.

#include <cmath>
#include <initializer_list>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Colour.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Particle/Particle_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The index of an entry is the type's id, and the table owns the objects. Particles and emitters
// keep only the id, so entries are set to null and reused, never erased from the middle, which
// would shift later ids onto other types.
std::vector<CParticleType*> g_types;
// Indexed by shape number; an entry is null until Particle_CreateTextures fills it and again after
// Particle_FreeShapeTextures.
GLTexture* g_shapeTextures[PARTICLE_SHAPE_COUNT] = {};

// A value of [min, max] for a range of numbers given as doubles (min when
// the range is empty or reversed).
double RandomIn(double min, double max)
{
    // Unsigned colour parameters arrive here as doubles, so a reversed range gives a negative
    // difference instead of wrapping: 200 to 100 gives -100 and the result is 200. An empty or
    // reversed range draws no random number, which leaves the random sequence where it was.
    double range = max - min;
    return range > 0.0 ? min + range * Random_Real(1.0) : min;
}

// Truncation to an integer of which only the low byte is used.
int LowByte(double v)
{
    // Converting an infinity or NaN to an integer is undefined, so these become 0 first.
    if (!std::isfinite(v)) return 0;
    // The remainder by 2^32 keeps the value within int64_t, and as 2^32 is a multiple of 256 the
    // low byte is unaffected: 300.7 becomes 300, then 44.
    return int(int64_t(std::trunc(std::fmod(v, 4294967296.0))) & 0xFF);
}

}  // namespace

// Both operators use the memory manager, so a type made with new has to be freed with delete.
void* CParticleType::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CParticleType::operator delete(void* block) { MEM_FREE(block); }

// The constructor relies on this alone and the fields have no initialisers of their own, so a
// field added to the class must also be set here or it starts out undefined.
void CParticleType::Reset()
{
    m_sprite = -1;
    m_animate = true;
    m_stretch = false;
    m_randomImage = false;
    m_shape = 0;
    m_sizeMin = m_sizeMax = 1.0f;
    m_sizeIncrement = m_sizeWiggle = 0.0f;
    m_xscale = m_yscale = 1.0f;
    m_lifeMin = m_lifeMax = 100;
    m_deathType = m_deathNumber = 0;
    m_stepType = m_stepNumber = 0;
    m_speedMin = m_speedMax = m_speedIncrement = m_speedWiggle = 0.0f;
    m_directionMin = m_directionMax = m_directionIncrement = m_directionWiggle = 0.0f;
    m_gravityAmount = 0.0f;
    // Straight down, since angles run anticlockwise from the right.
    m_gravityDirection = 270.0f;
    m_angleMin = m_angleMax = m_angleIncrement = m_angleWiggle = 0.0f;
    m_angleRelative = false;
    m_colourMode = PARTICLE_COLOUR_ONE;
    m_colour[0] = m_colour[1] = m_colour[2] = 0xFFFFFF;
    m_colour[3] = m_colour[4] = m_colour[5] = 0;
    m_alphaStart = m_alphaMiddle = m_alphaEnd = 1.0f;
    m_additive = false;
}

CParticleType* ParticleType_Get(int32_t id)
{
    // Null has two causes: an id outside the table, or an entry whose type was destroyed.
    if (id < 0 || size_t(id) >= g_types.size()) return nullptr;
    return g_types[size_t(id)];
}

int32_t ParticleType_TableLength() { return int32_t(g_types.size()); }

int32_t ParticleType_Create()
{
    CParticleType* type = new CParticleType();
    // The lowest free id is taken first: with ids 0 to 2 and 1 destroyed, the next type gets 1 and
    // the one after it 3. Particles still holding the reused id then follow the new type.
    for (size_t i = 0; i < g_types.size(); ++i)
        if (!g_types[i]) {
            g_types[i] = type;
            return int32_t(i);
        }
    g_types.push_back(type);
    return int32_t(g_types.size() - 1);
}

bool ParticleType_Exists(int32_t id) { return ParticleType_Get(id) != nullptr; }

void ParticleType_Clear(int32_t id)
{
    // Resets in place, so the id and any pointer to the type stay valid.
    if (CParticleType* t = ParticleType_Get(id)) t->Reset();
}

void ParticleType_Destroy(int32_t id)
{
    if (CParticleType* t = ParticleType_Get(id)) {
        delete t;
        // The entry stays as a free slot, so the table length does not drop and other ids keep
        // their meaning.
        g_types[size_t(id)] = nullptr;
    }
}

void Particle_FreeTypes()
{
    // Free entries are null, and deleting null does nothing.
    for (CParticleType* t : g_types) delete t;
    g_types.clear();
    g_types.shrink_to_fit();
    Effect_ForgetTypes();
    // By now the table is empty, so ParticleType_Get returns null for every id while the systems
    // are being destroyed.
    ParticleSystem_DestroyAll();
}

// --- Setters -------------------------------------------------------------------------------------

namespace {

// Runs `set` on the live type of the id; nothing for another id.
template <class Fn>
void Set(int32_t id, Fn set)
{
    // The function runs before Set returns, which is why the setters can capture their parameters
    // by reference.
    if (CParticleType* t = ParticleType_Get(id)) set(*t);
}

}  // namespace

void ParticleType_Shape(int32_t id, int32_t shape)
{
    Set(id, [&](CParticleType& t) {
        t.m_shape = shape;
        // A live sprite would be drawn in place of the shape, so it has to be cleared for the new
        // shape to show.
        t.m_sprite = -1;
    });
}

void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random)
{
    Set(id, [&](CParticleType& t) {
        t.m_sprite = sprite;
        t.m_animate = animate;
        t.m_stretch = stretch;
        t.m_randomImage = random;
    });
}

void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle)
{
    Set(id, [&](CParticleType& t) {
        t.m_sizeMin = min, t.m_sizeMax = max, t.m_sizeIncrement = increment, t.m_sizeWiggle = wiggle;
    });
}

void ParticleType_Scale(int32_t id, float xscale, float yscale)
{
    Set(id, [&](CParticleType& t) { t.m_xscale = xscale, t.m_yscale = yscale; });
}

void ParticleType_Life(int32_t id, int32_t min, int32_t max)
{
    Set(id, [&](CParticleType& t) { t.m_lifeMin = min, t.m_lifeMax = max; });
}

void ParticleType_Step(int32_t id, int32_t number, int32_t type)
{
    // Number comes before type in the parameters, the reverse of the field order; both are
    // int32_t, so the compiler does not catch a swap.
    Set(id, [&](CParticleType& t) { t.m_stepNumber = number, t.m_stepType = type; });
}

void ParticleType_Death(int32_t id, int32_t number, int32_t type)
{
    Set(id, [&](CParticleType& t) { t.m_deathNumber = number, t.m_deathType = type; });
}

void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle)
{
    Set(id, [&](CParticleType& t) {
        t.m_speedMin = min, t.m_speedMax = max, t.m_speedIncrement = increment, t.m_speedWiggle = wiggle;
    });
}

void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle)
{
    Set(id, [&](CParticleType& t) {
        t.m_directionMin = min, t.m_directionMax = max;
        t.m_directionIncrement = increment, t.m_directionWiggle = wiggle;
    });
}

void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative)
{
    Set(id, [&](CParticleType& t) {
        t.m_angleMin = min, t.m_angleMax = max, t.m_angleIncrement = increment, t.m_angleWiggle = wiggle;
        t.m_angleRelative = relative;
    });
}

void ParticleType_Gravity(int32_t id, float amount, float direction)
{
    Set(id, [&](CParticleType& t) { t.m_gravityAmount = amount, t.m_gravityDirection = direction; });
}

namespace {

// Sets the colour mode and the first parameters, as many as given.
void SetColours(int32_t id, int32_t mode, std::initializer_list<int32_t> values)
{
    Set(id, [&](CParticleType& t) {
        t.m_colourMode = mode;
        int i = 0;
        // The list may hold at most six values, the size of m_colour, as nothing checks it here.
        // Slots beyond the list keep their old contents, which ParticleType_ColourAt does not read
        // in the new mode.
        for (int32_t v : values) t.m_colour[i++] = uint32_t(v);
    });
}

}  // namespace

void ParticleType_Color1(int32_t id, int32_t colour) { SetColours(id, PARTICLE_COLOUR_ONE, {colour}); }

void ParticleType_Color2(int32_t id, int32_t start, int32_t end)
{
    SetColours(id, PARTICLE_COLOUR_TWO, {start, end});
}

void ParticleType_Color3(int32_t id, int32_t start, int32_t middle, int32_t end)
{
    SetColours(id, PARTICLE_COLOUR_THREE, {start, middle, end});
}

void ParticleType_ColorRGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                           int32_t bmax)
{
    // Minimum and maximum sit in pairs, in the slot order that the birth rule of
    // ParticleType_ColourAt reads.
    SetColours(id, PARTICLE_COLOUR_RGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_ColorHSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                           int32_t vmax)
{
    SetColours(id, PARTICLE_COLOUR_HSV, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_ColorMix(int32_t id, int32_t colour1, int32_t colour2)
{
    SetColours(id, PARTICLE_COLOUR_MIX, {colour1, colour2});
}

// ParticleType_AlphaAt has no modes and blends three values throughout, so a constant alpha is
// three equal ones.
void ParticleType_Alpha1(int32_t id, float alpha) { ParticleType_Alpha3(id, alpha, alpha, alpha); }

void ParticleType_Alpha2(int32_t id, float start, float end)
{
    // The midpoint makes both halves one straight line: from 1 to 0 the middle is 0.5, and age 25
    // of 100 gives 0.75.
    ParticleType_Alpha3(id, start, (start + end) * 0.5f, end);
}

void ParticleType_Alpha3(int32_t id, float start, float middle, float end)
{
    Set(id, [&](CParticleType& t) { t.m_alphaStart = start, t.m_alphaMiddle = middle, t.m_alphaEnd = end; });
}

void ParticleType_Blend(int32_t id, bool additive)
{
    Set(id, [&](CParticleType& t) { t.m_additive = additive; });
}

// --- Colour, alpha and ranges --------------------------------------------------------------------

float Particle_RandomRange(float min, float max) { return float(RandomIn(min, max)); }

uint32_t ParticleType_ColourAt(const CParticleType* t, int32_t age, int32_t life, uint32_t current)
{
    const uint32_t* c = t->m_colour;
    // Catching a life of 0 here also protects the divisions by life further down.
    if (age <= 0 || life <= 0) {
        switch (t->m_colourMode) {
        case PARTICLE_COLOUR_ONE:
        case PARTICLE_COLOUR_TWO:
        case PARTICLE_COLOUR_THREE:
            return c[0];
        case PARTICLE_COLOUR_RGB: {
            // Each component is drawn in its own statement, which fixes the order of the random
            // numbers. The maximum is excluded and the fraction cut off, so 0 to 255 yields 0 to
            // 254.
            int r = LowByte(RandomIn(c[0], c[1]));
            int g = LowByte(RandomIn(c[2], c[3]));
            int b = LowByte(RandomIn(c[4], c[5]));
            return uint32_t(RGB_ToColour(RGB_Make(r, g, b)));
        }
        case PARTICLE_COLOUR_HSV: {
            int h = LowByte(RandomIn(c[0], c[1]));
            int s = LowByte(RandomIn(c[2], c[3]));
            int v = LowByte(RandomIn(c[4], c[5]));
            return uint32_t(HSV_ToColour(HSV_Make(h, s, v)));
        }
        case PARTICLE_COLOUR_MIX:
            // One random blend factor is drawn at birth; the life rule then returns the current
            // colour, so the particle keeps it.
            return uint32_t(Colour_Merge(int32_t(c[0]), int32_t(c[1]), float(Random_Real(1.0))));
        default:
            return current;
        }
    }
    switch (t->m_colourMode) {
    case PARTICLE_COLOUR_TWO: {
        float f = float(age) / float(life);
        // An age past the life holds the second colour.
        if (f > 1.0f) f = 1.0f;
        return uint32_t(Colour_Merge(int32_t(c[0]), int32_t(c[1]), f));
    }
    case PARTICLE_COLOUR_THREE: {
        // Runs from 0 to 2, one unit for each half of the life: age 75 of 100 gives 1.5, a blend
        // of 0.5 between the second and third colours.
        float f = 2.0f * float(age) / float(life);
        if (f > 2.0f) f = 2.0f;
        if (f >= 1.0f) return uint32_t(Colour_Merge(int32_t(c[1]), int32_t(c[2]), f - 1.0f));
        return uint32_t(Colour_Merge(int32_t(c[0]), int32_t(c[1]), f));
    }
    // The fixed and random modes keep the colour the particle already has, so the caller must pass
    // it in.
    default:
        return current;
    }
}

float ParticleType_AlphaAt(const CParticleType* t, int32_t age, int32_t life)
{
    // The same 0 to 2 scale as the three-colour rule. A life below 1 skips the division and gives
    // 1, which is exactly the middle alpha.
    const float f = life >= 1 ? 2.0f * float(age) / float(life) : 1.0f;
    if (f < 1.0f) return (1.0f - f) * t->m_alphaStart + f * t->m_alphaMiddle;
    return (2.0f - f) * t->m_alphaMiddle + (f - 1.0f) * t->m_alphaEnd;
}

// --- Shape textures ------------------------------------------------------------------------------

void Particle_CreateTextures()
{
    // Textures that already exist are kept, so a repeated call makes only the missing ones.
    // Built-in image numbers are one higher than shape numbers: shapes 0 to 13 use images 1 to 14.
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i)
        if (!g_shapeTextures[i]) g_shapeTextures[i] = BuiltinImages_CreateTexture(i + 1);
}

GLTexture* Particle_ShapeTexture(int32_t shape)
{
    if (shape < 0 || shape >= PARTICLE_SHAPE_COUNT) return nullptr;
    return g_shapeTextures[shape];
}

void Particle_FreeShapeTextures()
{
    // The loop variable refers to the array entry itself, so setting it to null clears the table;
    // a second call then frees nothing, and Particle_CreateTextures can fill it again.
    for (GLTexture*& t : g_shapeTextures) {
        if (t) FreeTexture(t);
        t = nullptr;
    }
}
