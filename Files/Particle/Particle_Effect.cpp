// The preset effects: twelve kinds in three sizes, in two particle systems of
// their own (one below and one above everything) with 35 types of their own,
// scaled so that an effect looks alike at any game speed from 30 up.

#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"

namespace {

// Ids of the two effect systems. They stay -1 until Effect_EnsureSystems creates the systems, and
// Effect_ForgetSystems sets them back to -1.
int32_t g_below = -1;
int32_t g_above = -1;
// Set once MakeTypes has run. Effect_ForgetTypes clears it so that the next Effect_EnsureSystems
// makes the types again.
bool g_typesMade = false;

// The effect types: per size (0 small, 1 medium, 2 large) where there are
// three, two per size for the explosion.
struct EffectTypes {
    int32_t explosion[3][2];
    int32_t ring[3], ellipse[3], firework[3], smoke[3], smokeup[3], star[3], spark[3], flare[3], cloud[3];
    int32_t rain, snow;
};
// Six explosion ids, 27 ids in the nine triples, plus rain and snow: the 35 types that MakeTypes
// creates.
EffectTypes g_types;

// Sizes 0 and 2 are small and large, every other value medium.
int SizeIndex(int32_t size) { return size == 0 ? 0 : (size == 2 ? 2 : 1); }

// The speed factor of the presets: 1 up to 30 steps a second, else 30 over
// the measured rate (when the game runs at least 1.2 times slower than its
// speed) or over the speed.  Without a room the speed reads as 0.
float SpeedFactor()
{
    int32_t speed = 0;
    if (g_LayerMode) {
        const double fps = GameTimer_GetFPS(&g_FrameTimer);
        // The measured rate is truncated and kept within the int32 range. Zero, negative or NaN
        // rates read as 0, which leaves the factor at 1.
        speed = fps >= 2147483647.0 ? INT32_MAX : (fps > 0.0 ? int32_t(fps) : 0);
    } else if (Run_Room) {
        speed = Run_Room->m_speed;
    }
    const int32_t rate = g_Fps;
    float f = 1.0f;
    // Speeds are multiplied by f and lives divided by it. Speed 60 at rate 60: the ratio 1 is
    // under 1.2, so f = 30 / 60 = 0.5. Speed 60 at rate 40: the ratio 1.5 reaches 1.2, so f = 30 /
    // 40 = 0.75. Any value of 30 or less keeps f at 1.
    if (speed > 30 && rate > 30) f = float(speed) / float(rate) >= 1.2f ? 30.0f / float(rate) : 30.0f / float(speed);
    return f;
}

// A life of L steps at factor f: the nearest integer to L / f (halves to even).
int32_t Life(float steps, float f) { return int32_t(std::lrint(steps / f)); }

// Gives 0 by 0 when there is no room.
void RoomSize(float* width, float* height)
{
    *width = Run_Room ? float(Run_Room->m_width) : 0.0f;
    *height = Run_Room ? float(Run_Room->m_height) : 0.0f;
}

// Creates all 35 types in a fixed order and keeps their ids in g_types. Each effect sets up its
// type again before making particles, so a type's settings always follow its latest call.
void MakeTypes()
{
    EffectTypes& t = g_types;
    for (auto& pair : t.explosion)
        for (int32_t& id : pair) id = ParticleType_Create();
    for (int32_t* list : {t.ring, t.ellipse, t.firework, t.smoke, t.smokeup, t.star, t.spark, t.flare, t.cloud})
        for (int i = 0; i < 3; ++i) list[i] = ParticleType_Create();
    t.rain = ParticleType_Create();
    t.snow = ParticleType_Create();
}

// A spray of 20 particles in the given colour, spreading and fading, plus one particle of colour 0
// at the centre. Medium at f 1 gets lives 12 to 17; at f 0.5 the lives are 24 to 34 and the speeds
// are halved.
void Explosion(int32_t system, float x, float y, int size, int32_t colour, float f)
{
    static const struct {
        float s1, i1, v, dv, l1, l2, i2;
    } kSizes[3] = {{0.1f, 0.05f, 2.0f, -0.1f, 10, 15, 0.1f},
                   {0.3f, 0.1f, 4.0f, -0.18f, 12, 17, 0.2f},
                   {0.4f, 0.2f, 7.0f, -0.2f, 15, 20, 0.4f}};
    const auto& k = kSizes[size];
    const int32_t first = g_types.explosion[size][0], second = g_types.explosion[size][1];
    ParticleType_Shape(first, 10);
    ParticleType_Size(first, k.s1, k.s1, k.i1 * f, 0.0f);
    ParticleType_Orientation(first, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Direction(first, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Speed(first, k.v * f, k.v * f, k.dv * f, 0.0f);
    ParticleType_Alpha2(first, 0.6f, 0.0f);
    ParticleType_Life(first, Life(k.l1, f), Life(k.l2, f));
    ParticleSystem_CreateParticlesColor(system, x, y, first, colour, 20);
    ParticleType_Shape(second, 10);
    ParticleType_Size(second, k.s1, k.s1, k.i2 * f, 0.0f);
    ParticleType_Orientation(second, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Alpha2(second, 0.8f, 0.0f);
    ParticleType_Life(second, Life(k.l2, f), Life(k.l2, f));
    // This second particle ignores the colour argument and always uses 0.
    ParticleSystem_CreateParticlesColor(system, x, y, second, 0, 1);
}

// The ring starts at size 0 and grows by the table's increment times f each step. The ellipse
// variant is the same growth squashed to half height by the y scale.
void Ring(int32_t system, float x, float y, int size, int32_t colour, float f, bool ellipse)
{
    static const struct {
        float ring, ellipse, l1, l2;
    } kSizes[3] = {{0.15f, 0.2f, 10, 12}, {0.25f, 0.35f, 13, 15}, {0.4f, 0.6f, 18, 20}};
    const auto& k = kSizes[size];
    const int32_t type = ellipse ? g_types.ellipse[size] : g_types.ring[size];
    ParticleType_Shape(type, 6);
    ParticleType_Alpha2(type, 1.0f, 0.0f);
    ParticleType_Size(type, 0.0f, 0.0f, (ellipse ? k.ellipse : k.ring) * f, 0.0f);
    ParticleType_Life(type, Life(k.l1, f), Life(k.l2, f));
    if (ellipse) ParticleType_Scale(type, 1.0f, 0.5f);
    ParticleSystem_CreateParticlesColor(system, x, y, type, colour, 1);
}

void Firework(int32_t system, float x, float y, int size, int32_t colour, float f)
{
    static const struct {
        float vmax, a, l1, l2;
        int32_t n;
    } kSizes[3] = {{3.0f, 0.1f, 15, 25, 75}, {6.0f, 0.15f, 20, 30, 150}, {8.0f, 0.17f, 30, 40, 250}};
    const auto& k = kSizes[size];
    const int32_t type = g_types.firework[1];  // one type for every size
    ParticleType_Shape(type, 8);
    ParticleType_Size(type, 0.1f, 0.2f, 0.0f, 0.0f);
    ParticleType_Speed(type, 0.5f * f, k.vmax * f, 0.0f, 0.0f);
    ParticleType_Direction(type, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Alpha2(type, 1.0f, 0.4f);
    ParticleType_Life(type, Life(k.l1, f), Life(k.l2, f));
    // Direction 270 pulls downward on screen.
    ParticleType_Gravity(type, k.a * f, 270.0f);
    // The particle count of 75, 150 or 250 is not scaled by f; only speeds, gravity and lives are.
    ParticleSystem_CreateParticlesColor(system, x, y, type, colour, k.n);
}

void Smoke(int32_t system, float x, float y, int size, int32_t colour, float f, bool rising)
{
    static const struct {
        float smin, smax, l;
        int32_t n, h;
        float vmin, vmax;
    } kSizes[3] = {{0.2f, 0.4f, 25, 6, 5, 3.0f, 4.0f},
                   {0.4f, 0.7f, 30, 11, 15, 5.0f, 6.0f},
                   {0.4f, 1.0f, 50, 16, 30, 6.0f, 7.0f}};
    const auto& k = kSizes[size];
    const int32_t type = rising ? g_types.smokeup[size] : g_types.smoke[size];
    ParticleType_Shape(type, 10);
    ParticleType_Size(type, k.smin, k.smax, -0.01f * f, 0.0f);
    ParticleType_Alpha2(type, 0.4f, 0.0f);
    ParticleType_Life(type, Life(k.l, f), Life(k.l, f));
    if (rising) {
        ParticleType_Speed(type, k.vmin * f, k.vmax * f, 0.0f, 0.0f);
        ParticleType_Direction(type, 90.0f, 90.0f, 0.0f, 0.0f);
    }
    // Each puff is placed at x - h plus Random_Int(2 * h), and the same for y, truncated to an
    // integer. With the small h of 5 the offsets start at -5.
    for (int32_t i = 0; i < k.n; ++i) {
        const float px = x - float(k.h) + float(int32_t(Random_Int(2 * k.h)));
        const float py = y - float(k.h) + float(int32_t(Random_Int(2 * k.h)));
        ParticleSystem_CreateParticlesColor(system, px, py, type, colour, 1);
    }
}

// Star (shape 4), spark (9) and flare (8).
void Glint(int32_t system, float x, float y, int size, int32_t colour, float f, int32_t shape, const int32_t* types)
{
    static const struct {
        float smin, smax, di, l;
    } kSizes[3] = {{0.4f, 0.4f, -0.02f, 20}, {0.75f, 0.75f, -0.03f, 25}, {1.2f, 1.2f, -0.04f, 30}};
    const auto& k = kSizes[size];
    // The small star's range is 0.4 to 0.3: its size is 0.4 every time.
    const float smax = shape == 4 && size == 0 ? 0.3f : k.smax;
    const int32_t type = types[size];
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, k.smin, smax, k.di * f, 0.0f);
    ParticleType_Orientation(type, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Life(type, Life(k.l, f), Life(k.l, f));
    ParticleSystem_CreateParticlesColor(system, x, y, type, colour, 1);
}

void Cloud(int32_t system, float x, float y, int size, int32_t colour, float f)
{
    static const float kSizes[3] = {2.0f, 4.0f, 8.0f};
    const int32_t type = g_types.cloud[size];
    ParticleType_Shape(type, 11);
    ParticleType_Size(type, kSizes[size], kSizes[size], 0.0f, 0.0f);
    ParticleType_Scale(type, 1.0f, 0.5f);
    ParticleType_Alpha3(type, 0.0f, 0.3f, 0.0f);
    // Alpha rises from 0 to 0.3 and back to 0 across a life of 100 / f steps.
    ParticleType_Life(type, Life(100, f), Life(100, f));
    ParticleSystem_CreateParticlesColor(system, x, y, type, colour, 1);
}

// Rain and snow fall from above the room, whatever position was given.
void Weather(int32_t system, int size, int32_t colour, float f, bool snow)
{
    float width, height;
    RoomSize(&width, &height);
    const int32_t type = snow ? g_types.snow : g_types.rain;
    if (snow) {
        ParticleType_Shape(type, 13);
        ParticleType_Size(type, 0.1f, 0.25f, 0.0f, 0.0f);
        ParticleType_Alpha1(type, 0.6f);
        ParticleType_Orientation(type, 0.0f, 360.0f, 0.0f, 0.0f, false);
        ParticleType_Speed(type, 2.5f * f, 3.0f * f, 0.0f, 0.0f);
        ParticleType_Direction(type, 240.0f, 300.0f, 0.0f, 20.0f);
        // The snow life is half the room height over f; a room of height 480 at f 1 gives 240
        // steps. Rain below uses a fifth, which gives 96.
        const int32_t life = int32_t(std::lrint(height * 0.5f / f));
        ParticleType_Life(type, life, life);
    } else {
        ParticleType_Shape(type, 3);
        ParticleType_Size(type, 0.2f, 0.3f, 0.0f, 0.0f);
        ParticleType_Orientation(type, 0.0f, 0.0f, 0.0f, 0.0f, true);
        ParticleType_Speed(type, 7.0f * f, 7.0f * f, 0.0f, 0.0f);
        ParticleType_Direction(type, 260.0f, 260.0f, 0.0f, 0.0f);
        ParticleType_Alpha1(type, 0.4f);
        const int32_t life = int32_t(std::lrint(height * 0.2f / f));
        ParticleType_Life(type, life, life);
    }
    static const int32_t kRain[3] = {2, 5, 9}, kSnow[3] = {1, 3, 7};
    const int32_t n = snow ? kSnow[size] : kRain[size];
    for (int32_t i = 0; i < n; ++i) {
        // x is Random_Real(1.0) scaled by 1.2 times the room width, and snow is shifted 60 to the
        // left. y is Random_Real(20.0) - 30, so particles start above the top edge.
        double px = double(width) * (Random_Real(1.0) * double(1.2f));
        if (snow) px -= 60.0;
        const double py = Random_Real(20.0) - 30.0;
        ParticleSystem_CreateParticlesColor(system, float(px), float(py), type, colour, 1);
    }
}

}  // namespace

// Checks both systems on every call, so one destroyed by a script is made again. Their depths are
// 50 and -15000 in layer mode and 100000 and -100000 otherwise. The types are made only once.
void Effect_EnsureSystems()
{
    if (!ParticleSystem_Exists(g_below)) {
        g_below = ParticleSystem_Create();
        ParticleSystem_Depth(g_below, g_LayerMode ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_Create();
        ParticleSystem_Depth(g_above, g_LayerMode ? -15000.0f : -100000.0f);
    }
    if (!g_typesMade) {
        MakeTypes();
        g_typesMade = true;
    }
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour)
{
    Effect_EnsureSystems();
    // The kind is checked after the systems and types are ensured, so a rejected kind still
    // creates them.
    if (kind < 0 || kind > 11) return;
    const int32_t system = below ? g_below : g_above;
    // 0 is small and 2 is large; 1, 7 or -3 all mean medium.
    const int s = SizeIndex(size);
    const float f = SpeedFactor();
    switch (kind) {
    case 0: Explosion(system, x, y, s, colour, f); break;
    case 1: Ring(system, x, y, s, colour, f, false); break;
    case 2: Ring(system, x, y, s, colour, f, true); break;
    case 3: Firework(system, x, y, s, colour, f); break;
    case 4: Smoke(system, x, y, s, colour, f, false); break;
    case 5: Smoke(system, x, y, s, colour, f, true); break;
    case 6: Glint(system, x, y, s, colour, f, 4, g_types.star); break;
    case 7: Glint(system, x, y, s, colour, f, 9, g_types.spark); break;
    case 8: Glint(system, x, y, s, colour, f, 8, g_types.flare); break;
    case 9: Cloud(system, x, y, s, colour, f); break;
    case 10: Weather(system, s, colour, f, false); break;
    case 11: Weather(system, s, colour, f, true); break;
    }
}

// Does not call Effect_EnsureSystems, so before the first effect it passes the ids -1.
void Effect_Clear()
{
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

int32_t Effect_BelowSystem() { return g_below; }
int32_t Effect_AboveSystem() { return g_above; }

// Drops the ids without destroying the systems, so the next Effect_EnsureSystems creates new ones
// once ParticleSystem_Exists reports -1 as missing.
void Effect_ForgetSystems() { g_below = g_above = -1; }

// The next Effect_EnsureSystems runs MakeTypes again and makes 35 new type ids.
void Effect_ForgetTypes() { g_typesMade = false; }
