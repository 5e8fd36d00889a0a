// Particle systems and emitters: the system table, particle creation, the
// emitters and the per-step update.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Platform/MemoryManager.h"

namespace {

// The system table: an id is an index into it and a null entry is a free slot, which
// ParticleSystem_Create reuses before the table grows. Each entry is made with new and deleted by
// ParticleSystem_Destroy.
std::vector<CParticleSystem*> g_systems;

// Directions and angles are kept in degrees. Move turns them into screen motion with x along the
// cosine and y against the sine, so 90 degrees moves up.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// Spawning within one update: particles spawned during the first phase are
// visited in the same phase, so two types that spawn each other would never
// let it end.  Spawn chains reach at most this many generations below the
// particles the update started with (deeper particles are aged and moved but
// spawn nothing until the next update), and one update spawns at most this
// many particles.  Chains of distinct types this deep do not occur in
// practice; only cycles meet the bounds.
constexpr int32_t kMaxSpawnGenerations = 16;
constexpr int64_t kMaxSpawnPerUpdate = 1000000;

// The array and both counts go together, so the next AddParticles grows again from an empty array.
void FreeParticles(CParticleSystem* s)
{
    MEM_FREE(s->m_pParticles);
    s->m_pParticles = nullptr;
    s->m_capacity = s->m_count = 0;
}

// With the array gone, ParticleEmitter_Create starts again at index 0.
void FreeEmitters(CParticleSystem* s)
{
    MEM_FREE(s->m_pEmitters);
    s->m_pEmitters = nullptr;
    s->m_emitterCount = 0;
}

void SetCapacity(CParticleSystem* s, int32_t capacity);

// Room for one more particle in a full array: 100 more entries, or half the
// count more once that is larger, so that many particles do not take
// quadratic time (the memory manager grows a block by copying it).
void Grow(CParticleSystem* s)
{
    // For example, a count of 150 gives max(100, 75) = 100 more, so capacity 250. A count of 1000
    // gives 500 more, so 1500. The sum is clamped to INT32_MAX.
    const int64_t more = std::max<int64_t>(100, s->m_count / 2);
    SetCapacity(s, int32_t(std::min<int64_t>(int64_t(s->m_count) + more, INT32_MAX)));
}

void SetCapacity(CParticleSystem* s, int32_t capacity)
{
    // Growth copies the block, so any CParticle pointer held across a call that can grow the array
    // is stale afterwards.
    MEM_RESIZE(reinterpret_cast<void**>(&s->m_pParticles), size_t(capacity) * sizeof(CParticle));
    s->m_capacity = capacity;
}

// Rolls every per-particle value from the type's ranges. Fields not set here keep what the caller
// left; AddParticles zeroes them, so the `current` colour given to ParticleType_ColourAt is 0.
void InitParticle(CParticle* p, const CParticleType* t, int32_t type, float x, float y)
{
    p->alive = true;
    p->type = type;
    p->x = x;
    p->y = y;
    p->speed = Particle_RandomRange(t->m_speedMin, t->m_speedMax);
    p->direction = Particle_RandomRange(t->m_directionMin, t->m_directionMax);
    p->angle = Particle_RandomRange(t->m_angleMin, t->m_angleMax);
    const double lifeRange = double(t->m_lifeMax) - double(t->m_lifeMin);
    // Life is truncated toward zero. With min 20, max 40 and a draw of 0.99, it is 20 + 19.8, so
    // 39. An empty or reversed range gives min.
    p->life = lifeRange > 0.0 ? int32_t(double(t->m_lifeMin) + lifeRange * Random_Real(1.0)) : t->m_lifeMin;
    p->age = 0;
    p->colour = ParticleType_ColourAt(t, 0, p->life, p->colour);
    p->alpha = t->m_alphaStart;
    p->size = Particle_RandomRange(t->m_sizeMin, t->m_sizeMax);
    // The offset picks a starting frame only when the type asks for random images.
    p->imageOffset = t->m_randomImage ? int32_t(Random_Int(10000)) : 0;
    // The phase shifts each particle's wiggle cycle in Move, so particles born together do not
    // wiggle in step.
    p->wigglePhase = int32_t(Random_Int(100000));
}

// Adds n particles of a live type; gives the index of the first.
int32_t AddParticles(CParticleSystem* s, const CParticleType* t, int32_t type, float x, float y, int32_t n)
{
    // For n of 0 or less nothing is added, and the current count comes back as the "first" index.
    const int32_t first = s->m_count;
    for (int32_t i = 0; i < n; ++i) {
        if (s->m_count >= s->m_capacity) Grow(s);
        CParticle* p = &s->m_pParticles[s->m_count];
        // Zeroing keeps values from a particle that used this slot before out of the fields
        // InitParticle does not set.
        memset(p, 0, sizeof(*p));
        InitParticle(p, t, type, x, y);
        ++s->m_count;
    }
    return first;
}

// The number a spawn makes: m > 0 makes m; m < 0 makes one with a chance of
// one in -m.
int32_t SpawnCount(int32_t m)
{
    if (m > 0) return m;
    // For example, m = -4 gives 4 x r, which truncates to 0 only when r < 0.25: a one-in-four
    // chance of one particle.
    if (m < 0) return int64_t(-double(m) * Random_Real(1.0)) == 0 ? 1 : 0;
    return 0;
}

CParticleEmitter* Emitter(CParticleSystem* s, int32_t emitter)
{
    // Gives any slot inside the array, in use or not; EmitterInUse adds the in-use test.
    if (!s || emitter < 0 || emitter >= s->m_emitterCount) return nullptr;
    return &s->m_pEmitters[emitter];
}

CParticleEmitter* EmitterInUse(int32_t id, int32_t emitter)
{
    CParticleEmitter* e = Emitter(ParticleSystem_Get(id), emitter);
    return e && e->inUse ? e : nullptr;
}

// The gravity vector of the type last moved: particles of one type usually
// follow each other, so the cosine and sine of its direction are kept.
struct GravityCache {
    // Keyed by type pointer and direction, so a type whose gravity direction changes between
    // particles is recomputed. The first use always recomputes, because no type matches null.
    const CParticleType* type = nullptr;
    float direction = 0.0f;
    float cosine = 1.0f, sine = 0.0f;
    void For(const CParticleType* t)
    {
        if (t == type && t->m_gravityDirection == direction) return;
        type = t;
        direction = t->m_gravityDirection;
        const float gd = direction * kDegToRad;
        cosine = std::cos(gd);
        sine = std::sin(gd);
    }
};

// Step 2 of the update for one particle of a live type.
void Move(CParticle& p, const CParticleType* t, GravityCache& gravity)
{
    // Speed never goes negative: an increment that would take it below zero leaves it at 0.
    float speed = p.speed + t->m_speedIncrement;
    p.speed = speed > 0.0f ? speed : 0.0f;
    p.direction += t->m_directionIncrement;
    p.angle += t->m_angleIncrement;
    const float g = t->m_gravityAmount;
    // Gravity adds `g` along its own direction to the velocity vector, then direction and speed
    // are recovered from the sum. Y is negated so the result is in screen terms. For example,
    // speed 1 at 0 degrees with gravity 1 at 270 gives X = 1, Y = 1, A = 45, direction 315 and
    // speed about 1.41, so the particle bends downward.
    if (g != 0.0f) {
        gravity.For(t);
        const float d = p.direction * kDegToRad;
        const float X = p.speed * std::cos(d) + g * gravity.cosine;
        const float Y = -(p.speed * std::sin(d) + g * gravity.sine);
        float direction;
        // A purely vertical sum has no useful atan2 sign. A positive Y means the motion points
        // down (270), otherwise up (90).
        if (X == 0.0f) {
            direction = Y > 0.0f ? 270.0f : 90.0f;
        } else {
            const float A = std::atan2(Y, X) * kRadToDeg;
            direction = (A > 0.0f ? 360.0f : 0.0f) - A;
        }
        // Wraps the direction into [0, 360).
        p.direction = direction - 360.0f * std::floor(direction / 360.0f);
        p.speed = std::sqrt(X * X + Y * Y);
    }
    const int64_t a = p.age, w = p.wigglePhase;
    // Integer phases repeat every 24 and every 20 steps, offset by the particle's phase. For
    // example, age 5 with phase 1 gives wp = 8 / 6 ≈ 1.33 and wq = 9 x 0.2 = 1.8.
    const float wp = float((a + 3 * w) % 24) / 6.0f;
    const float wq = float((a + 4 * w) % 20) * 0.2f;
    // The wiggle only bends this step's movement; p.speed and p.direction keep their unwiggled
    // values.
    const float s = p.speed + Particle_Wave(wq) * t->m_speedWiggle;
    const float d = (p.direction + Particle_Wave(wp) * t->m_directionWiggle) * kDegToRad;
    p.x += s * std::cos(d);
    // Screen y grows downward, hence the subtraction.
    p.y -= s * std::sin(d);
}

}  // namespace

void* CParticleSystem::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CParticleSystem::operator delete(void* block) { MEM_FREE(block); }

CParticleSystem* ParticleSystem_Get(int32_t id)
{
    // Negative ids, ids past the end and destroyed slots all give null, so every caller's null
    // test covers all three.
    if (id < 0 || size_t(id) >= g_systems.size()) return nullptr;
    return g_systems[size_t(id)];
}

// The length counts free slots too.
int32_t ParticleSystem_TableLength() { return int32_t(g_systems.size()); }

int32_t ParticleSystem_Create()
{
    int32_t id = -1;
    // Takes the lowest free slot; only when none is free does the table grow by one.
    for (size_t i = 0; i < g_systems.size() && id < 0; ++i)
        if (!g_systems[i]) id = int32_t(i);
    if (id < 0) {
        g_systems.push_back(nullptr);
        id = int32_t(g_systems.size() - 1);
    }
    CParticleSystem* s = new CParticleSystem();
    // -1 marks "no layer element". It is set before Clear, which in layer mode calls
    // RemoveFromLayers.
    s->m_layerElement = -1;
    g_systems[size_t(id)] = s;
    // Create and Clear share one set of defaults through this call.
    ParticleSystem_Clear(id);
    // Clear has just left the layers, so the new system joins them here.
    if (g_LayerMode) ParticleSystem_AddToLayers(id);
    return id;
}

bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Get(id) != nullptr; }

void ParticleSystem_Clear(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    FreeParticles(s);
    FreeEmitters(s);
    s->m_drawOldToNew = true;
    s->m_depth = 0.0f;
    s->m_x = s->m_y = 0.0f;
    s->m_automaticUpdate = true;
    s->m_automaticDraw = true;
    if (g_LayerMode) ParticleSystem_RemoveFromLayers(id);
}

void ParticleSystem_Destroy(int32_t id)
{
    if (!ParticleSystem_Get(id)) return;
    // Clear frees the arrays and, in layer mode, the layer element before the object is deleted.
    ParticleSystem_Clear(id);
    delete g_systems[size_t(id)];
    g_systems[size_t(id)] = nullptr;
}

void ParticleSystem_DestroyAll()
{
    for (size_t i = 0; i < g_systems.size(); ++i) ParticleSystem_Destroy(int32_t(i));
    // Emptying the table makes ids start again at 0. This is why the effect systems are forgotten:
    // their ids may now belong to new systems.
    g_systems.clear();
    g_systems.shrink_to_fit();
    Effect_ForgetSystems();
}

void ParticleSystem_DrawOrder(int32_t id, bool oldToNew)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->m_drawOldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t id, float depth)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    s->m_depth = depth;
    if (g_LayerMode) {
        // Remove first, then add: the element moves to a layer of the new depth rather than being
        // duplicated.
        ParticleSystem_RemoveFromLayers(id);
        ParticleSystem_AddToLayers(id);
    }
}

void ParticleSystem_Position(int32_t id, float x, float y)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) {
        s->m_x = x;
        s->m_y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t id, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->m_automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t id, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->m_automaticDraw = on;
}

namespace {

// The two checks of the create operations, then n particles; the index of
// the first, or -1 when refused.
int32_t CreateChecked(int32_t id, float x, float y, int32_t type, int32_t n)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) {
        // Both messages name part_particles_create whichever built-in led here, bursts included.
        gMainConsole->Output("part_particles_create :: particle system does not exist!");
        return -1;
    }
    const CParticleType* t = ParticleType_Get(type);
    if (!t) {
        gMainConsole->Output("part_particles_create :: particle type does not exist!");
        return -1;
    }
    // Gives the index of the first new particle, or the count when n adds nothing.
    return AddParticles(s, t, type, x, y, n);
}

}  // namespace

void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n)
{
    CreateChecked(id, x, y, type, n);
}

void ParticleSystem_CreateParticlesColor(int32_t id, float x, float y, int32_t type, int32_t colour, int32_t n)
{
    // Every particle from `first` to the end is new, so only they take the colour. Step 3 of each
    // update passes it back as `current`, so it lasts only for colour modes whose life rule keeps
    // `current`.
    const int32_t first = CreateChecked(id, x, y, type, n);
    if (first < 0) return;
    CParticleSystem* s = ParticleSystem_Get(id);
    for (int32_t i = first; i < s->m_count; ++i) s->m_pParticles[i].colour = uint32_t(colour);
}

void ParticleSystem_ClearParticles(int32_t id)
{
    // Only the particles go; emitters and settings stay.
    if (CParticleSystem* s = ParticleSystem_Get(id)) FreeParticles(s);
}

int32_t ParticleSystem_ParticleCount(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    return s ? s->m_count : 0;
}

// --- Emitters ------------------------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return -1;
    // Reuses the lowest slot not in use; otherwise the array grows by exactly one entry.
    int32_t index = 0;
    while (index < s->m_emitterCount && s->m_pEmitters[index].inUse) ++index;
    if (index == s->m_emitterCount) {
        MEM_RESIZE(reinterpret_cast<void**>(&s->m_pEmitters), size_t(index + 1) * sizeof(CParticleEmitter));
        ++s->m_emitterCount;
    }
    CParticleEmitter* e = &s->m_pEmitters[index];
    // Zeroing gives an empty region at 0, shape 0, distribution 0 and no stream.
    memset(e, 0, sizeof(*e));
    e->inUse = true;
    return index;
}

bool ParticleEmitter_Exists(int32_t id, int32_t emitter) { return EmitterInUse(id, emitter) != nullptr; }

void ParticleEmitter_Clear(int32_t id, int32_t emitter)
{
    if (CParticleEmitter* e = EmitterInUse(id, emitter)) {
        // The emitter stays in use; its region, shape, distribution and stream are reset.
        e->streamNumber = 0;
        e->xmin = e->xmax = e->ymin = e->ymax = 0.0f;
        e->distribution = 0;
        e->shape = 0;
        e->streamType = 0;
    }
}

void ParticleEmitter_Destroy(int32_t id, int32_t emitter)
{
    // The slot stays allocated and can be taken by the next ParticleEmitter_Create. Step 4 skips
    // it, so its stream stops.
    if (CParticleEmitter* e = Emitter(ParticleSystem_Get(id), emitter)) e->inUse = false;
}

void ParticleEmitter_DestroyAll(int32_t id)
{
    // Freeing the array drops every emitter, and indices start again at 0.
    if (CParticleSystem* s = ParticleSystem_Get(id)) FreeEmitters(s);
}

void ParticleEmitter_Region(int32_t id, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution)
{
    if (CParticleEmitter* e = EmitterInUse(id, emitter)) {
        e->xmin = xmin;
        e->xmax = xmax;
        e->ymin = ymin;
        e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

float Particle_DistributedRandom(float min, float max, int32_t distribution)
{
    const float range = max - min;
    // An empty or reversed range gives min without drawing.
    if (range <= 0.0f) return min;
    if (distribution == 1 || distribution == 2) {
        float d;
        do {
            // Rejection sampling: d is uniform over [-3, 3) and is kept with probability
            // exp(-d²/2), which gives a normal shape cut off at ±3.
            d = float((Random_Real(1.0) - 0.5) * 6.0);
        } while (!(std::exp(-0.5 * double(d) * double(d)) > Random_Real(1.0)));
        // Mode 1 maps [-3, 3) onto the range, with most values near the middle.
        if (distribution == 1) return min + range / 6.0f * (d + 3.0f);
        // Mode 2 moves negative d up by 6, so values near 0 land at the ends. On 0..1, d = 0.1
        // gives about 0.017 and d = -0.1 about 0.983.
        return min + range / 6.0f * (d < 0.0f ? d + 6.0f : d);
    }
    return min + range * float(Random_Real(1.0));
}

void ParticleEmitter_Burst(int32_t id, int32_t emitter, int32_t type, int32_t n)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    CParticleEmitter* e = EmitterInUse(id, emitter);
    if (!e) return;
    if (n < 0) {
        if (Random_Int(n) != 0) return;
        n = 1;
    }
    // Sizes the array once for the whole burst. A non-null emitter means the system exists too.
    if (int64_t(s->m_count) + n >= s->m_capacity && int64_t(s->m_count) + n <= INT32_MAX)
        SetCapacity(s, s->m_count + n);
    // The emitter's fields are read per particle: the array it lies in stays
    // put while particles are made.
    for (int32_t made = 0; made < n;) {
        float fx = Particle_DistributedRandom(0.0f, 1.0f, e->distribution);
        float fy = Particle_DistributedRandom(0.0f, 1.0f, e->distribution);
        // Shape 3 with distribution 2 skips both the coordinate swap and the rejection tests.
        if (!(e->distribution == 2 && e->shape == 3)) {
            // One coordinate, chosen at random, is replaced by a uniform one. The edge-heavy value
            // is then kept on one axis only, which spreads particles along the region's sides
            // instead of its corners.
            if (e->distribution == 2) {
                double f = Random_Real(1.0);
                float g = float(Random_Real(1.0));
                if (f >= 0.5)
                    fy = g;
                else
                    fx = g;
            }
            // Rejected points do not count toward `made`, so the loop draws again. For example,
            // (0.9, 0.9) fails both the diamond test (0.8 > 0.5) and the circle test (0.32 >
            // 0.25).
            if (e->shape == 2 && std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f) > 0.5f) continue;
            if (e->shape == 1 && (fx - 0.5f) * (fx - 0.5f) + (fy - 0.5f) * (fy - 0.5f) > 0.25f) continue;
        }
        const float x = e->xmin + (e->xmax - e->xmin) * fx;
        // Shape 3 uses fx for both axes, which puts every particle on the line from (xmin, ymin)
        // to (xmax, ymax).
        const float y = e->ymin + (e->ymax - e->ymin) * (e->shape == 3 ? fx : fy);
        // The particle goes through the checked public path. For a missing type this prints a
        // message and makes nothing, but `made` still counts it, so the loop ends.
        ParticleSystem_CreateParticles(id, x, y, type, 1);
        ++made;
    }
}

void ParticleEmitter_Stream(int32_t id, int32_t emitter, int32_t type, int32_t n)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) {
        gMainConsole->Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    // This works on a slot not in use too, but step 4 streams only slots in use.
    CParticleEmitter* e = Emitter(s, emitter);
    if (!e) {
        gMainConsole->Output("part_emitter_stream :: specified emitter does not exist");
        return;
    }
    e->streamType = type;
    // Each update bursts `n` again, with a negative `n` working as a chance.
    e->streamNumber = n;
}

// --- Update --------------------------------------------------------------------------------------

void ParticleSystem_Update(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;

    // 1. Age, spawn and remove.  The count is read again after every
    // particle: particles spawned here are visited in this pass.
    int32_t generation = 0, generationEnd = s->m_count;
    int64_t spawned = 0;
    for (int32_t i = 0; i < s->m_count; ++i) {
        // generationEnd is the count when the current generation began. For example, 10 starting
        // particles that spawn 5 are generation 0 up to i = 9; at i = 10 generation 1 begins and
        // runs up to 15.
        if (i == generationEnd) {
            ++generation;
            generationEnd = s->m_count;
        }
        CParticle* p = &s->m_pParticles[i];
        ++p->age;
        // Dead particles stay in place until the compaction below, after their death spawn.
        if (p->age >= p->life) p->alive = false;
        const CParticleType* t = ParticleType_Get(p->type);
        // Particles of a destroyed type still age and die, but spawn, move and change nothing.
        if (!t) continue;
        const bool mayDeepen = generation < kMaxSpawnGenerations && spawned < kMaxSpawnPerUpdate;
        // Position and type are copied because spawning can grow the array and move `p`.
        const float x = p->x, y = p->y;
        const int32_t type = p->type;
        const bool alive = p->alive;
        if (!alive) {
            int32_t n = SpawnCount(t->m_deathNumber);
            if (n > 0 && mayDeepen) {
                const int32_t before = s->m_count;
                ParticleSystem_CreateParticles(id, x, y, t->m_deathType, n);
                spawned += s->m_count - before;
            }
        } else {
            int32_t n = SpawnCount(t->m_stepNumber);
            if (n > 0) {
                if (t->m_stepType == type) {
                    // This is reported on every update for each such particle, and nothing is
                    // spawned.
                    Error_Report("Error: a particle cannot spawn another of the same type", false);
                } else if (mayDeepen) {
                    const int32_t before = s->m_count;
                    ParticleSystem_CreateParticles(id, x, y, t->m_stepType, n);
                    spawned += s->m_count - before;
                }
            }
        }
    }
    // Compaction keeps the survivors in their order, oldest first.
    int32_t kept = 0;
    for (int32_t i = 0; i < s->m_count; ++i)
        if (s->m_pParticles[i].alive) {
            if (kept != i) s->m_pParticles[kept] = s->m_pParticles[i];
            ++kept;
        }
    s->m_count = kept;

    // 2. Move.
    GravityCache gravity;
    // Moving comes after removal, so dead particles are not moved.
    for (int32_t i = 0; i < s->m_count; ++i) {
        CParticle& p = s->m_pParticles[i];
        if (const CParticleType* t = ParticleType_Get(p.type)) Move(p, t, gravity);
    }

    // 3. Grow and colour.
    for (int32_t i = 0; i < s->m_count; ++i) {
        CParticle& p = s->m_pParticles[i];
        const CParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        const float size = p.size + t->m_sizeIncrement;
        // Size, like speed, stops at 0.
        p.size = size > 0.0f ? size : 0.0f;
        p.colour = ParticleType_ColourAt(t, p.age, p.life, p.colour);
        p.alpha = ParticleType_AlphaAt(t, p.age, p.life);
    }

    // 4. Streams (their particles are first aged and moved next update).
    for (int32_t i = 0; i < s->m_emitterCount; ++i) {
        const CParticleEmitter& e = s->m_pEmitters[i];
        // The emitter array does not move while the burst grows the particle array, so the
        // reference stays valid.
        if (e.inUse && e.streamNumber != 0) ParticleEmitter_Burst(id, i, e.streamType, e.streamNumber);
    }
}

void ParticleSystem_UpdateAll()
{
    ProfileScope sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_PARTICLE_UPDATE);
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem* s = g_systems[i];
        // A system with automatic update off changes only through direct ParticleSystem_Update
        // calls.
        if (s && s->m_automaticUpdate) ParticleSystem_Update(int32_t(i));
    }
}

void Particle_FreeAll()
{
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (CParticleSystem* s = g_systems[i]) {
            // The arrays are freed first. ParticleSystem_DestroyAll then clears and deletes each
            // system, which finds nothing left to free.
            FreeParticles(s);
            FreeEmitters(s);
        }
    Particle_FreeTypes();
    ParticleSystem_DestroyAll();
    Particle_FreeShapeTextures();
}
