#pragma once
// The records of the particle engine: the particle type (the recipe every
// particle of it reads each time it is touched), the particle, the emitter
// and the particle system.  Types and systems live in two runner-wide tables
// by id (a null entry is a free id); particles and emitters refer to types by
// id only.  Angles are degrees, anticlockwise on screen, 0 to the right;
// times are steps; colours are script colours 0x00BBGGRR.

#include <cstddef>
#include <cstdint>

// Colour modes of a type.
enum ParticleColourMode : int32_t {
    PARTICLE_COLOUR_ONE = 0,    // parameter 1, fixed
    PARTICLE_COLOUR_TWO = 1,    // parameter 1 to 2 over the life
    PARTICLE_COLOUR_THREE = 2,  // 1 to 2 over the first half, 2 to 3 over the second
    PARTICLE_COLOUR_RGB = 3,    // random red, green, blue ranges at birth
    PARTICLE_COLOUR_HSV = 4,    // random hue, saturation, value ranges at birth
    PARTICLE_COLOUR_MIX = 5,    // a random blend of 1 and 2 at birth
};

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

class CParticleType {
public:
    CParticleType() { Reset(); }
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // Every field to its default.
    void Reset();

    int32_t m_sprite;  // -1 or a sprite that does not exist: the shape is drawn
    bool m_animate;
    bool m_stretch;
    bool m_randomImage;
    int32_t m_shape;
    float m_sizeMin, m_sizeMax, m_sizeIncrement, m_sizeWiggle;
    float m_xscale, m_yscale;
    int32_t m_lifeMin, m_lifeMax;
    int32_t m_deathType, m_deathNumber;
    int32_t m_stepType, m_stepNumber;
    float m_speedMin, m_speedMax, m_speedIncrement, m_speedWiggle;
    float m_directionMin, m_directionMax, m_directionIncrement, m_directionWiggle;
    float m_gravityAmount, m_gravityDirection;
    float m_angleMin, m_angleMax, m_angleIncrement, m_angleWiggle;
    bool m_angleRelative;
    int32_t m_colourMode;
    uint32_t m_colour[6];
    float m_alphaStart, m_alphaMiddle, m_alphaEnd;
    bool m_additive;
};

// One living particle (held by value in its system's array, oldest first).
struct CParticle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;
    float speed;      // never below 0
    float direction;
    float angle;      // drawn angle before wiggle and relative direction
    uint32_t colour;
    float alpha;
    float size;       // never below 0
    int32_t imageOffset;
    int32_t wigglePhase;
};

struct CParticleEmitter {
    bool inUse;
    int32_t streamNumber;  // per step; 0 none, negative a chance of one in -n
    float xmin, xmax, ymin, ymax;
    int32_t distribution;  // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape;         // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t streamType;
};

class CParticleSystem {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t m_capacity = 0;
    CParticle* m_pParticles = nullptr;  // memory-manager block
    int32_t m_count = 0;
    CParticleEmitter* m_pEmitters = nullptr;  // memory-manager block
    int32_t m_emitterCount = 0;
    bool m_drawOldToNew = true;
    float m_depth = 0.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_automaticUpdate = true;
    bool m_automaticDraw = true;
    int32_t m_layerElement = -1;  // layer mode: the system's element id, -1 none
};

// The live type of an id, or null.
CParticleType* ParticleType_Get(int32_t id);
// The live system of an id, or null.
CParticleSystem* ParticleSystem_Get(int32_t id);
// Lengths of the two tables (free entries included).
int32_t ParticleType_TableLength();
int32_t ParticleSystem_TableLength();

// The triangle wave of the wiggles: v in [0, 4) to [-1, 1].
inline float Particle_Wave(float v) { return (v > 2.0f ? 4.0f - v : v) - 1.0f; }
