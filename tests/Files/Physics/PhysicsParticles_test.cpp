// The soft-body particles: the physics_particle_* built-ins (messages,
// conversions, read-out layout, the group table), the particle system's step
// (resting on fixtures, pressure, rigid groups, walls, bodies pushed back,
// deletions and the groups they empty) and drawing with a sprite image.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Physics/PhysicsParticleSystem.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Values.h"
#include "physics_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

class PhysicsParticles : public PhysicsTest {
protected:
    void TearDown() override
    {
        // Buffers and lists made during a test are freed before the base teardown, so their ids do
        // not carry over into the next test.
        Buffer_DeleteAll();
        DsList_FreeAll();
        PhysicsTest::TearDown();
    }

    // Calls the named built-in with no instance and returns its real result; `args` is empty for
    // the routines that read nothing.
    double P(const char* name, std::initializer_list<GameTest::GArg> args = {}) { return Call(nullptr, name, args); }
    // Dereferences the current world, so a world must already exist (see ParticleWorld) before
    // this or the helpers built on it are used.
    b2ParticleSystem* System() { return World()->m_pParticleSystem; }
    int32_t Count() { return System()->GetParticleCount(); }

    // A world at scale 0.1 stepped 60 times a second, with particles of
    // radius 5 pixels (a diameter of 10 pixels, 1 metre).
    CPhysicsWorld* ParticleWorld()
    {
        // A scale of 0.1 gives 10 pixels per metre, so the radius of 5 pixels is held by the
        // particle system as 0.5 m. The radius is set through the built-in, so it passes the same
        // conversion and checks as a script call would.
        CPhysicsWorld* w = MakeWorld(0.1f, 60);
        P("physics_particle_set_radius", {5});
        return w;
    }

    // A static box body centred at (x, y) with half extents (pixels).
    b2Body* StaticBox(float x, float y, float hw, float hh)
    {
        // Lengths go into Box2D in metres: at scale 0.1 a box centred at (320, 400) with half
        // extents 2000 x 10 becomes one at (32, 40) with half extents 200 x 1.
        float s = World()->m_scale;
        b2BodyDef def;
        def.position.Set(x * s, y * s);
        b2Body* body = World()->m_pWorld->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(hw * s, hh * s);
        // A default body definition makes a static body, so the density of 0 gives it no mass and
        // it never moves.
        body->CreateFixture(&box, 0.0f);
        return body;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) PhysicsWorldUpdate(World(), 60, false);
    }

    // A group from a box of half extents (pixels) at (x, y); its id.
    double BoxGroup(float x, float y, float hw, float hh, uint32_t flags = 0, uint32_t groupFlags = 0,
                    int category = 0)
    {
        // Arguments in order: particle flags, group flags, x, y, then angle, x velocity, y
        // velocity and angular velocity (all zero here), white colour, two ones, and the category
        // that each particle of the group carries as its user data.
        P("physics_particle_group_begin", {double(flags), double(groupFlags), x, y, 0, 0, 0, 0, 0xFFFFFF, 1, 1,
                                           category});
        P("physics_particle_group_box", {hw, hh});
        // The result is the group's id in the world's group table, or -1 when no group is made.
        return P("physics_particle_group_end");
    }

    // A fixed buffer of `size` bytes, every byte 0xAB.
    int32_t NewBuffer(int32_t size)
    {
        // Filling every byte with 0xAB means any 32-bit value read back as 0xABABABAB was never
        // written, which shows where a read-out stopped.
        int32_t id = Buffer_Create(size, eBuffer_Fixed, 1);
        memset(Buffer_Get(id)->m_pData, 0xAB, size_t(size));
        return id;
    }
    template <typename T>
    static T At(int32_t buffer, int32_t offset)
    {
        T value;
        // Copying the bytes reads a value at any offset, aligned or not, in the host's byte order.
        memcpy(&value, Buffer_Get(buffer)->m_pData + offset, sizeof value);
        return value;
    }

    // Pixel positions of every particle.
    std::vector<b2Vec2> Positions()
    {
        std::vector<b2Vec2> out;
        // Positions are stored in metres, so 1 / scale (10 at scale 0.1) turns a particle at 10 m
        // into one at 100 pixels.
        for (int32_t i = 0; i < Count(); ++i) out.push_back((1.0f / World()->m_scale) * System()->GetPositionBuffer()[i]);
        return out;
    }
    float MaxSpeed()
    {
        float top = 0;
        // Takes the largest velocity length in metres per second, then divides by the scale to
        // give pixels per second.
        for (int32_t i = 0; i < Count(); ++i) top = std::max(top, System()->GetVelocityBuffer()[i].Length());
        return top / World()->m_scale;
    }
};

// --- Registration and messages ---------------------------------------------------------------

struct Builtin {
    // The name the routine is registered under.
    const char* name;
    // How many arguments the routine is registered to read.
    int argc;
    const char* label;  // the name in its error
    // True when the routine returns -1 without a world; otherwise the caller's default return
    // value is left as it was.
    bool minusOneFirst;
};
// The 44 particle built-ins. Both draw routines report as "physics_particles_draw", and several
// getters report under a shorter name than the one they are called by.
const Builtin kParticleBuiltins[] = {
    {"physics_particle_create", 8, "physics_particle_create", true},
    {"physics_particle_delete", 1, "physics_particle_delete", false},
    {"physics_particle_delete_region_circle", 3, "physics_particle_delete_region_circle", false},
    {"physics_particle_delete_region_box", 4, "physics_particle_delete_region_box", false},
    {"physics_particle_delete_region_poly", 1, "physics_particle_delete_region_poly", false},
    {"physics_particle_set_flags", 2, "physics_particle_set_flags", false},
    {"physics_particle_set_category_flags", 2, "physics_particle_set_category_flags", false},
    {"physics_particle_set_group_flags", 2, "physics_particle_set_group_flags", false},
    {"physics_particle_get_group_flags", 1, "physics_particle_get_group_flags", true},
    {"physics_particle_group_begin", 12, "physics_particle_group_begin", false},
    {"physics_particle_group_circle", 1, "physics_particle_group_circle", false},
    {"physics_particle_group_box", 2, "physics_particle_group_box", false},
    {"physics_particle_group_polygon", 0, "physics_particle_group_polygon", false},
    {"physics_particle_group_add_point", 2, "physics_particle_group_add_point", false},
    {"physics_particle_group_end", 0, "physics_particle_group_end", true},
    {"physics_particle_group_join", 2, "physics_particle_group_join", false},
    {"physics_particle_group_delete", 1, "physics_particle_group_delete", false},
    {"physics_particle_draw", 4, "physics_particles_draw", false},
    {"physics_particle_draw_ext", 9, "physics_particles_draw", false},
    {"physics_particle_count", 0, "physics_particle_count", true},
    {"physics_particle_get_data", 2, "physics_particle_data", true},
    {"physics_particle_get_data_particle", 3, "physics_particle_get_data_particle", true},
    {"physics_particle_group_count", 1, "physics_particle_group_count", true},
    {"physics_particle_group_get_data", 3, "physics_particle_group_get_data", true},
    {"physics_particle_group_get_mass", 1, "physics_particle_group_get_mass", true},
    {"physics_particle_group_get_inertia", 1, "physics_particle_group_get_inertia", true},
    {"physics_particle_group_get_centre_x", 1, "physics_particle_group_get_centre_x", true},
    {"physics_particle_group_get_centre_y", 1, "physics_particle_group_get_centre_y", true},
    {"physics_particle_group_get_vel_x", 1, "physics_particle_group_get_vel_x", true},
    {"physics_particle_group_get_vel_y", 1, "physics_particle_group_get_vel_y", true},
    {"physics_particle_group_get_ang_vel", 1, "physics_particle_group_get_ang_vel", true},
    {"physics_particle_group_get_x", 1, "physics_particle_group_get_x", true},
    {"physics_particle_group_get_y", 1, "physics_particle_group_get_y", true},
    {"physics_particle_group_get_angle", 1, "physics_particle_group_get_angle", true},
    {"physics_particle_get_max_count", 0, "physics_particle_max_count", true},
    {"physics_particle_get_radius", 0, "physics_particle_radius", true},
    {"physics_particle_get_density", 0, "physics_particle_density", true},
    {"physics_particle_get_damping", 0, "physics_particle_damping", true},
    {"physics_particle_get_gravity_scale", 0, "physics_particle_gravity_scale", true},
    {"physics_particle_set_max_count", 1, "physics_particle_set_max_count", false},
    {"physics_particle_set_radius", 1, "physics_particle_set_radius", false},
    {"physics_particle_set_density", 1, "physics_particle_set_density", false},
    {"physics_particle_set_damping", 1, "physics_particle_set_damping", false},
    {"physics_particle_set_gravity_scale", 1, "physics_particle_set_gravity_scale", false},
};

TEST_F(PhysicsParticles, FortyFourBuiltinsWithTheCountsTheyRead)
{
    EXPECT_EQ(std::size(kParticleBuiltins), 44u);
    for (const Builtin& b : kParticleBuiltins) {
        // Starting at -2, which matches no entry, shows that Routine really wrote the count.
        int registered = -2;
        EXPECT_NE(GameTest::Routine(b.name, &registered), nullptr) << b.name;
        EXPECT_EQ(registered, b.argc) << b.name;
    }
}

TEST_F(PhysicsParticles, WithoutAWorldEachReportsItsNameAndStops)
{
    // The first pass has a room without a physics world; the second has no current room at all.
    // Both must print the same message and stop.
    for (bool withRoom : {true, false}) {
        if (!withRoom) SetCurrentRoom(nullptr, -1);
        for (const Builtin& b : kParticleBuiltins) {
            double result = 7;
            std::string out = Capture([&] {
                // Twelve ones cover the largest argument count (group_begin's). The default result
                // of 7 shows which routines leave the return value untouched.
                GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, b.name, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                                       RValue_MakeReal(7));
                result = r.Real();
            });
            std::string expected =
                std::string(b.label) + "() The current room does not have a physics world representation";
            EXPECT_NE(out.find(expected), std::string::npos) << b.name << ":\n" << out;
            EXPECT_EQ(result, b.minusOneFirst ? -1.0 : 7.0) << b.name;
        }
    }
    // Puts the room back so that TearDown and later tests find it.
    SetCurrentRoom(room, 0);
}

// --- Particles and the read-out --------------------------------------------------------------

TEST_F(PhysicsParticles, ACreatedParticleReadsBackInPixelsBeforeAStep)
{
    ParticleWorld();
    // Arguments: flags, x, y, x velocity, y velocity, colour, alpha, user data. Pixels (100, 50)
    // become (10, 5) m, and 10 pixels per second becomes 1 m/s; colour 255 puts its low byte in
    // red.
    EXPECT_EQ(P("physics_particle_create", {0, 100, 50, 10, 0, 255, 1, 3}), 0);
    const b2Vec2& p = System()->GetPositionBuffer()[0];
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_FLOAT_EQ(System()->GetVelocityBuffer()[0].x, 1.0f);
    const b2ParticleColor& c = System()->GetColorBuffer()[0];
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(System()->GetUserDataBuffer()[0], 3);

    int32_t buffer = NewBuffer(64);
    // The read-out starts at the buffer's position (4). Flag 2 writes the position alone (8
    // bytes), so offset 12 is untouched and the position is not moved.
    Buffer_Get(buffer)->Seek(0, 4);
    EXPECT_EQ(P("physics_particle_get_data_particle", {0, buffer, 2}), -1);
    EXPECT_FLOAT_EQ(At<float>(buffer, 4), 100.0f);
    EXPECT_FLOAT_EQ(At<float>(buffer, 8), 50.0f);
    EXPECT_EQ(At<uint32_t>(buffer, 12), 0xABABABABu);
    EXPECT_EQ(Buffer_Get(buffer)->m_Position, 4);
}

TEST_F(PhysicsParticles, ReadOutWritesTheItemsOfTheFlagsInOrder)
{
    ParticleWorld();
    P("physics_particle_create", {5, 100, 50, 10, -20, 0x0000FF, 0.5, 3});
    P("physics_particle_create", {0, 30, 40, 0, 0, 0xFF8040, 1, -2});
    int32_t buffer = NewBuffer(128);

    // Flags 31 = 1 | 2 | 4 | 8 | 16 ask for, in this order: flags (u32), position (two floats),
    // velocity (two floats), colour (u32) and category (s32). That is 28 bytes for each particle,
    // written in index order.
    P("physics_particle_get_data", {buffer, 31});
    struct Item {
        int32_t offset;
        double value;
        char type;  // u, f or s (32 bits each)
    };
    // The colour is read out as 0xAARRGGBB with the colour's low byte as red. 0xFF8040 at alpha 1
    // gives red 0x40, green 0x80, blue 0xFF, so 0xFF4080FF.
    const Item all[] = {
        {0, 5, 'u'},     {4, 100, 'f'},          {8, 50, 'f'},  {12, 10, 'f'}, {16, -20, 'f'},
        {20, double(0x7FFF0000u), 'u'},           {24, 3, 's'},  {28, 0, 'u'},  {32, 30, 'f'},
        {36, 40, 'f'},   {40, 0, 'f'},           {44, 0, 'f'},  {48, double(0xFF4080FFu), 'u'},
        {52, -2, 's'},
    };
    for (const Item& item : all) {
        double got = item.type == 'u' ? double(At<uint32_t>(buffer, item.offset))
                     : item.type == 's' ? double(At<int32_t>(buffer, item.offset))
                                        : double(At<float>(buffer, item.offset));
        EXPECT_NEAR(got, item.value, 1e-4) << "offset " << item.offset;
    }
    EXPECT_EQ(At<uint32_t>(buffer, 56), 0xABABABABu);  // 28 bytes per particle
    EXPECT_EQ(Buffer_Get(buffer)->m_Position, 0);

    // Position and velocity only: 16 bytes per particle.
    memset(Buffer_Get(buffer)->m_pData, 0xAB, 128);
    // Leaving out items packs the rest together: x velocity lands at 12, and the second particle
    // starts at 16.
    P("physics_particle_get_data", {buffer, 2 | 4});
    EXPECT_FLOAT_EQ(At<float>(buffer, 0), 100);
    EXPECT_FLOAT_EQ(At<float>(buffer, 12), -20);
    EXPECT_FLOAT_EQ(At<float>(buffer, 16), 30);
    EXPECT_EQ(At<uint32_t>(buffer, 32), 0xABABABABu);
}

TEST_F(PhysicsParticles, ReadOutRangesOutsideTheParticlesWriteNothing)
{
    ParticleWorld();
    int32_t buffer = NewBuffer(64);
    // With no particles, the read-out writes nothing and prints nothing.
    std::string out = Capture([&] { P("physics_particle_get_data", {buffer, 31}); });  // no particles
    EXPECT_EQ(out, "");
    P("physics_particle_create", {0, 1, 1, 0, 0, 0, 1, 0});
    // Index -1, index 1 (equal to the count of one particle) and the largest int32 are all outside
    // the particles and must leave the buffer alone.
    for (double index : {-1.0, 1.0, 2147483647.0}) P("physics_particle_get_data_particle", {index, buffer, 31});
    P("physics_particle_group_get_data", {0, buffer, 31});  // no group 0
    EXPECT_EQ(At<uint32_t>(buffer, 0), 0xABABABABu);

    // An id that is not a buffer is reported and gives -1 when reading all particles; reading a
    // group also reports it.
    out = Capture([&] { EXPECT_EQ(P("physics_particle_get_data", {99, 31}), -1); });
    EXPECT_NE(out.find("Illegal Buffer Index"), std::string::npos) << out;
    out = Capture([&] { P("physics_particle_group_get_data", {0, 99, 31}); });
    EXPECT_NE(out.find("Illegal Buffer Index"), std::string::npos) << out;
}

TEST_F(PhysicsParticles, AlphaAndColourBytes)
{
    ParticleWorld();
    struct Case {
        double colour, alpha;
        uint32_t readOut;
    };
    // Alpha is multiplied by 255, kept to 0 to 255 and cut to an integer, so 0.5 gives 0x7F, 2
    // gives 0xFF and -1 gives 0.
    const Case cases[] = {
        {0x0000FF, 0.5, 0x7FFF0000u},  // red at half alpha
        {0xFF0000, 1.0, 0xFF0000FFu},  // blue
        {0x123456, 2.0, 0xFF563412u},  // alpha kept to a byte
        {0x123456, -1.0, 0x00563412u},
    };
    int32_t buffer = NewBuffer(64);
    for (const Case& c : cases) {
        int index = int(P("physics_particle_create", {0, 0, 0, 0, 0, c.colour, c.alpha, 0}));
        // Flag 8 writes the colour alone, at the buffer's start.
        P("physics_particle_get_data_particle", {index, buffer, 8});
        EXPECT_EQ(At<uint32_t>(buffer, 0), c.readOut) << std::hex << c.colour << " " << c.alpha;
    }
}

TEST_F(PhysicsParticles, FlagsByIndexAndByCategory)
{
    ParticleWorld();
    // The last argument is the category, so particles 0 and 2 are category 5, particle 1 is
    // category 0 and particle 3 is category 7.
    for (int category : {5, 0, 5, 7}) P("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, category});
    auto flags = [&] {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < Count(); ++i) out.push_back(System()->GetFlagsBuffer()[i]);
        return out;
    };
    // Only index 1 is inside the four particles; indices 4 and -1 change nothing.
    P("physics_particle_set_flags", {1, 8});
    P("physics_particle_set_flags", {4, 8});   // past the end
    P("physics_particle_set_flags", {-1, 8});
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 8, 0, 0}));
    // Only particles of category 5 are changed; particle 1 keeps its 8. Category 0 in the later
    // call reaches all four particles, whatever their category, and 4294967295 fills all 32 bits.
    P("physics_particle_set_category_flags", {5, 32});
    EXPECT_EQ(flags(), (std::vector<uint32_t>{32, 8, 32, 0}));
    P("physics_particle_set_category_flags", {0, 4294967295.0});
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST_F(PhysicsParticles, SettingsConvertLengthsAndRefuseWhatCannotWork)
{
    ParticleWorld();
    // The getter answers in pixels (5) while the system holds metres (0.5).
    EXPECT_FLOAT_EQ(P("physics_particle_get_radius"), 5);
    EXPECT_FLOAT_EQ(System()->GetRadius(), 0.5f);
    P("physics_particle_set_radius", {0});   // a radius must stay positive
    P("physics_particle_set_radius", {-3});
    EXPECT_FLOAT_EQ(P("physics_particle_get_radius"), 5);

    struct Case {
        const char* set;
        const char* get;
        double value;
    };
    const Case cases[] = {
        {"physics_particle_set_density", "physics_particle_get_density", 2.5},
        {"physics_particle_set_damping", "physics_particle_get_damping", 0.25},
        {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", -1},
        {"physics_particle_set_max_count", "physics_particle_get_max_count", 3},
    };
    // Density, damping, gravity scale and maximum count carry no length, so each reads back as it
    // was set.
    for (const Case& c : cases) {
        P(c.set, {c.value});
        EXPECT_FLOAT_EQ(P(c.get), c.value) << c.get;
    }
    // At the maximum count no particle is made, and a group takes only what
    // is left.
    EXPECT_EQ(P("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), 0);
    // A 50 x 50 half-extent box would hold 100 particles, but with a maximum of 3 and one particle
    // already made, the group gets the 2 that are left.
    double group = BoxGroup(100, 100, 50, 50);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(P("physics_particle_group_count", {group}), 2);
    EXPECT_EQ(P("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), -1);
    EXPECT_EQ(Count(), 3);
}

// --- Deletion ---------------------------------------------------------------------------------

TEST_F(PhysicsParticles, RegionDeletionsRemoveExactlyTheParticlesInside)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        std::vector<std::vector<double>> poly;  // the list's items
        std::vector<int> gone;                  // indices of the 5 x 5 lattice (x + 5 y)
    };
    // The lattice: particles at (100 + 20 i, 100 + 20 j) pixels.
    const Case cases[] = {
        {"physics_particle_delete_region_circle", {140, 140, 21}, {}, {7, 11, 12, 13, 17}},
        {"physics_particle_delete_region_box", {150, 130, 25, 15}, {}, {7, 8, 12, 13}},
        {"physics_particle_delete_region_poly", {}, {{95, 95, 150, 95, 95, 150, 1000}}, {0, 1, 2, 5, 6, 10}},
        // The ninth point is dropped: with it the triangle would cover all.
        {"physics_particle_delete_region_poly",
         {},
         {{95, 95, 150, 95, 150, 96, 149, 97, 148, 98, 147, 99, 146, 100, 95, 150, 1000, 1000}},
         {0, 1, 2, 5, 6, 10}},
        // Fewer than three points, or none with an area, delete nothing.
        {"physics_particle_delete_region_poly", {}, {{95, 95, 145, 95}}, {}},
        {"physics_particle_delete_region_poly", {}, {{0, 0, 100, 100, 200, 200}}, {}},
        {"physics_particle_delete_region_poly", {}, {{}}, {}},
    };
    for (const Case& c : cases) {
        ParticleWorld();
        P("physics_particle_set_gravity_scale", {0});
        // Each particle's user data is its lattice index, i + 5 j, which is how the survivors are
        // later identified.
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) P("physics_particle_create", {0, 100 + 20 * i, 100 + 20 * j, 0, 0, 0, 1, i + 5 * j});
        if (!c.poly.empty()) {
            int list = DsList_Create();
            for (double v : c.poly[0]) DsList_AddReal(list, v);
            P(c.name, {list});
        } else {
            // The circle reads three arguments, so the fourth value of 0 is only there for the
            // box.
            P(c.name, {c.args[0], c.args[1], c.args[2], c.args.size() > 3 ? c.args[3] : 0.0});
        }
        EXPECT_EQ(Count(), 25) << "marked, not removed before the step";
        // The marked particles are removed during the step.
        Frames(1);
        std::vector<int> gone;
        std::vector<bool> kept(25, false);
        // Survivors mark their own index; every index left unmarked was deleted.
        for (int32_t i = 0; i < Count(); ++i) kept[size_t(System()->GetUserDataBuffer()[i])] = true;
        for (int i = 0; i < 25; ++i)
            if (!kept[size_t(i)]) gone.push_back(i);
        EXPECT_EQ(gone, c.gone) << c.name << " " << (c.poly.empty() ? c.args[0] : c.poly[0].size());
        // The world is deleted and cleared so that the next case's ParticleWorld builds a fresh
        // one. The list is freed too, so each case's list is made anew.
        delete room->m_pPhysicsWorld;
        room->m_pPhysicsWorld = nullptr;
        DsList_FreeAll();
    }
}

TEST_F(PhysicsParticles, SingleDeletionRenumbersAtTheStepAndIgnoresBadIndices)
{
    ParticleWorld();
    P("physics_particle_set_gravity_scale", {0});
    for (int i = 0; i < 4; ++i) P("physics_particle_create", {0, 100 + 30 * i, 100, 0, 0, 0, 1, i});
    // Only index 1 names a particle; -1, 4 (equal to the count) and 1e9 are ignored.
    for (double index : {1.0, -1.0, 4.0, 1e9}) P("physics_particle_delete", {index});
    EXPECT_EQ(Count(), 4);
    Frames(1);
    ASSERT_EQ(Count(), 3);
    // After the step, the particles behind the deleted one move down an index, so user data 2 now
    // sits at index 1.
    EXPECT_EQ(System()->GetUserDataBuffer()[1], 2);
    EXPECT_EQ(P("physics_particle_count"), 3);
}

TEST_F(PhysicsParticles, DataStructureMessageForAMissingList)
{
    ParticleWorld();
    // No list has id 12 here, so the routine reports a missing data structure.
    std::string out = Capture([&] { P("physics_particle_delete_region_poly", {12}); });
    EXPECT_NE(out.find("Data structure with index does not exist."), std::string::npos) << out;
}

// --- Groups -----------------------------------------------------------------------------------

TEST_F(PhysicsParticles, GroupIdsComeFromTheTableAndAreReused)
{
    CPhysicsWorld* w = ParticleWorld();
    P("physics_particle_group_begin", {0, 0, 100, 100, 0, 0, 0, 0, 0, 1, 1, 0});
    P("physics_particle_group_circle", {20});
    // The first group takes entry 0 of a one-entry table.
    EXPECT_EQ(P("physics_particle_group_end"), 0);
    EXPECT_EQ(w->m_particleGroupCount, 1);
    // A second end with no new begin makes a second group from the same definition.
    // m_particleGroupCount is the table's size, which grows to 3 here.
    EXPECT_EQ(P("physics_particle_group_end"), 1);
    EXPECT_EQ(w->m_particleGroupCount, 3);
    int32_t each = int32_t(P("physics_particle_group_count", {0}));
    EXPECT_GT(each, 0);
    EXPECT_EQ(P("physics_particle_group_count", {1}), each);
    EXPECT_EQ(Count(), 2 * each);

    // The group's id and count go at once, but its particles stay until the next step.
    P("physics_particle_group_delete", {0});
    EXPECT_EQ(P("physics_particle_group_count", {0}), 0);
    // The freed entry 0 is handed out first, then entry 2. The table stays at 3 entries until a
    // fourth live group needs room, and then it holds 6.
    EXPECT_EQ(P("physics_particle_group_end"), 0);
    EXPECT_EQ(P("physics_particle_group_end"), 2);
    EXPECT_EQ(w->m_particleGroupCount, 3);
    EXPECT_EQ(P("physics_particle_group_end"), 3);
    EXPECT_EQ(w->m_particleGroupCount, 6);
    Frames(1);
    EXPECT_EQ(Count(), 4 * each);  // the deleted group's particles are gone

    // Ids outside the table or at free entries change and answer nothing.
    for (double id : {-1.0, 4.0, 5.0, 100.0}) {
        P("physics_particle_group_delete", {id});
        P("physics_particle_set_group_flags", {id, 3});
        P("physics_particle_group_join", {0, id});
        P("physics_particle_group_join", {id, 0});
        EXPECT_EQ(P("physics_particle_get_group_flags", {id}), 0);
        EXPECT_EQ(P("physics_particle_group_get_mass", {id}), 0);
    }
    // Stepping again shows that none of the calls above deleted or joined a particle.
    Frames(1);
    EXPECT_EQ(Count(), 4 * each);
}

TEST_F(PhysicsParticles, AGroupFillsItsShapeOnTheLattice)
{
    CPhysicsWorld* w = ParticleWorld();
    P("physics_particle_set_gravity_scale", {0});
    // 10 x 10 diameters: exactly 100 particles, none past the edges.
    double id = BoxGroup(200, 300, 50, 50);
    EXPECT_EQ(P("physics_particle_group_count", {id}), 100);
    for (const b2Vec2& p : Positions()) {
        EXPECT_GE(p.x, 155 - 1e-3);
        EXPECT_LE(p.x, 245 + 1e-3);
        EXPECT_GE(p.y, 255 - 1e-3);
    }
    EXPECT_NEAR(P("physics_particle_group_get_centre_x", {id}), 200, 1e-3);
    EXPECT_NEAR(P("physics_particle_group_get_centre_y", {id}), 300, 1e-3);
    // Each particle takes a 1 m x 1 m cell (one diameter squared) at density 1, so 100 particles
    // weigh 100.
    EXPECT_NEAR(P("physics_particle_group_get_mass", {id}), 100 * 1.0, 1e-4);  // density 1 x 1 m2 each

    // A box given a zero half extent takes 1 for it.
    P("physics_particle_group_box", {0, 2});
    // Box2D's SetAsBox puts the (+hw, +hh) corner at vertex 2. A zero half extent becomes 1 pixel
    // (0.1 m), and 2 pixels become 0.2 m.
    const auto* box = static_cast<const b2PolygonShape*>(w->m_pParticleShape);
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 0.1f);
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.2f);

    // A circle takes the absolute radius.
    P("physics_particle_group_circle", {-30});
    // A radius of -30 pixels is taken as 30 pixels, which is 3 m.
    EXPECT_FLOAT_EQ(w->m_pParticleShape->m_radius, 3.0f);
}

TEST_F(PhysicsParticles, PolygonsKeepEightPointsAndNeedThree)
{
    CPhysicsWorld* w = ParticleWorld();
    P("physics_particle_group_begin", {0, 0, 100, 100, 0, 0, 0, 0, 0, 1, 1, 0});
    P("physics_particle_group_polygon");
    P("physics_particle_group_add_point", {-50, -50});
    P("physics_particle_group_add_point", {50, -50});
    EXPECT_EQ(P("physics_particle_group_end"), -1);  // two points make no group
    EXPECT_EQ(Count(), 0);
    const double square[][2] = {{50, 50}, {-50, 50}, {-40, 40}, {-30, 30}, {-20, 20}, {-10, 10}, {1000, 1000}};
    // Two points plus these seven make nine, and the ninth, (1000, 1000), is dropped. The four
    // after the square's corners lie on its diagonal, inside it.
    for (const auto& pt : square) P("physics_particle_group_add_point", {pt[0], pt[1]});
    const auto* polygon = static_cast<const b2PolygonShape*>(w->m_pParticleShape);
    EXPECT_EQ(polygon->m_count, 8);
    // Points are kept in the order given, so vertex 7 is (-10, 10) pixels, which is (-1, 1) m.
    EXPECT_FLOAT_EQ(polygon->m_vertices[7].x, -1.0f);
    EXPECT_EQ(P("physics_particle_group_end"), 0);
    EXPECT_EQ(Count(), 100);  // the square of 10 x 10 diameters, not the far point

    // Points go only to a polygon.
    P("physics_particle_group_box", {10, 10});
    P("physics_particle_group_add_point", {500, 500});
    // The box shape keeps its 4 vertices because points are added only while a polygon is being
    // built.
    EXPECT_EQ(static_cast<const b2PolygonShape*>(w->m_pParticleShape)->m_count, 4);
    P("physics_particle_group_circle", {10});
    P("physics_particle_group_add_point", {500, 500});  // nothing to add to: no crash
}

TEST_F(PhysicsParticles, GroupFrameAndMotionReadBackInTheSenseTheyWereGiven)
{
    ParticleWorld();
    P("physics_particle_set_gravity_scale", {0});
    // Angle 30 and angular velocity 45 are given in degrees, and velocities in pixels per second.
    // Each getter reads back in those units.
    P("physics_particle_group_begin", {0, 0, 300, 200, 30, 20, -10, 45, 0, 1, 1, 0});
    P("physics_particle_group_box", {40, 20});
    double id = P("physics_particle_group_end");
    EXPECT_NEAR(P("physics_particle_group_get_x", {id}), 300, 1e-3);
    EXPECT_NEAR(P("physics_particle_group_get_y", {id}), 200, 1e-3);
    EXPECT_NEAR(P("physics_particle_group_get_angle", {id}), 30, 1e-3);
    EXPECT_NEAR(P("physics_particle_group_get_vel_x", {id}), 20, 1e-2);
    EXPECT_NEAR(P("physics_particle_group_get_vel_y", {id}), -10, 1e-2);
    EXPECT_NEAR(P("physics_particle_group_get_ang_vel", {id}), 45, 1e-2);
    EXPECT_GT(P("physics_particle_group_get_inertia", {id}), 0);
    // A turned box: its particles are not on the axes' lattice.
    std::vector<b2Vec2> p = Positions();
    // A box of 40 x 20 half extents holds 8 x 4 = 32 particles.
    ASSERT_EQ(p.size(), 32u);
    EXPECT_GT(std::fabs(p[0].y - p[1].y), 1.0f);
}

TEST_F(PhysicsParticles, JoiningMovesTheParticlesAndFreesTheSecondId)
{
    CPhysicsWorld* w = ParticleWorld();
    P("physics_particle_set_gravity_scale", {0});
    // The last two arguments are the group flags and the category. The box of 10 x 10 half extents
    // holds 2 x 2 particles.
    double a = BoxGroup(100, 100, 10, 10, 0, 1, 1);   // 4 particles, category 1
    // This lone particle sits between the groups' particles in the buffers, so joining has to move
    // particles to make the joined group's particles one range.
    P("physics_particle_create", {0, 500, 500, 0, 0, 0, 1, 9});
    double b = BoxGroup(300, 100, 20, 10, 0, 2, 2);   // 8 particles, category 2
    double c = BoxGroup(500, 100, 10, 10, 0, 0, 3);   // 4 particles
    // The second group's particles go into the first, and the group flags become 1 | 2 = 3. The
    // second id is freed at once.
    P("physics_particle_group_join", {b, a});
    EXPECT_EQ(P("physics_particle_group_count", {a}), 0);
    EXPECT_EQ(P("physics_particle_get_group_flags", {a}), 0);
    EXPECT_EQ(P("physics_particle_group_count", {b}), 12);
    EXPECT_EQ(P("physics_particle_get_group_flags", {b}), 3);
    EXPECT_EQ(w->GetParticleGroup(int32_t(a)), nullptr);

    // The joined group's particles are one range of the buffers.
    int32_t buffer = NewBuffer(256);
    // Flag 16 writes only the category, 4 bytes for each particle, so the 12 values are the joined
    // group's particles in buffer order.
    P("physics_particle_group_get_data", {b, buffer, 16});
    std::vector<int32_t> categories;
    for (int k = 0; k < 12; ++k) categories.push_back(At<int32_t>(buffer, 4 * k));
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(categories, (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
    P("physics_particle_group_get_data", {c, buffer, 16});
    EXPECT_EQ(At<int32_t>(buffer, 0), 3);
    EXPECT_EQ(P("physics_particle_group_count", {c}), 4);

    // The freed id is the next group's.
    EXPECT_EQ(BoxGroup(700, 100, 10, 10), a);
    // 4 + 1 + 8 + 4 + 4 = 21 particles.
    EXPECT_EQ(Count(), 21);
}

TEST_F(PhysicsParticles, AGroupEmptiedByOtherMeansFreesItsIdInTheStep)
{
    ParticleWorld();
    P("physics_particle_set_gravity_scale", {0});
    double a = BoxGroup(100, 100, 10, 10);
    double b = BoxGroup(300, 100, 10, 10);
    // The circle covers all four of a's particles and none of b's.
    P("physics_particle_delete_region_circle", {100, 100, 50});
    EXPECT_EQ(P("physics_particle_group_count", {a}), 4);  // marked only
    Frames(1);
    EXPECT_EQ(P("physics_particle_group_count", {a}), 0);
    EXPECT_EQ(P("physics_particle_group_count", {b}), 4);
    // The emptied group was destroyed in the step, so its id is the first free one again.
    EXPECT_EQ(BoxGroup(500, 100, 10, 10), a);
    EXPECT_EQ(P("physics_particle_group_count", {a}), 4);
    EXPECT_NEAR(P("physics_particle_group_get_x", {a}), 500, 1e-3);

    // A group that may be empty (group flag 4) keeps its id.
    double keep = BoxGroup(700, 100, 10, 10, 0, b2_particleGroupCanBeEmpty);
    P("physics_particle_delete_region_circle", {700, 100, 50});
    Frames(1);
    EXPECT_EQ(P("physics_particle_get_group_flags", {keep}), 4);
}

TEST_F(PhysicsParticles, WorldsEndWithTheirGroupsAndCopiesStartWithout)
{
    CPhysicsWorld* w = ParticleWorld();
    BoxGroup(100, 100, 50, 50);
    P("physics_particle_set_density", {3});
    // The copy gets a new particle system with default settings: no particles, no groups, and
    // density 1 instead of the original's 3.
    CPhysicsWorld* copy = CPhysicsWorld::CopyConstruct(w);
    EXPECT_EQ(copy->m_pParticleSystem->GetParticleCount(), 0);
    EXPECT_EQ(copy->m_particleGroupCount, 0);
    EXPECT_FLOAT_EQ(copy->m_pParticleSystem->GetDensity(), 1.0f);
    delete copy;
    // The original's groups go when it does (the address checker watches).
    w->DeleteParticleGroup(0);
    // Deleting frees the table entry at once, so entry 0 is free and the next group reuses it.
    EXPECT_EQ(w->GetParticleGroup(0), nullptr);
    BoxGroup(100, 100, 50, 50);
}

// --- The step ---------------------------------------------------------------------------------

TEST_F(PhysicsParticles, ADroppedBoxComesToRestOnTheFloor)
{
    struct Case {
        const char* what;
        uint32_t groupFlags;
    };
    for (const Case& c : {Case{"liquid", 0u}, Case{"rigid", uint32_t(b2_rigidParticleGroup)},
                          Case{"solid", uint32_t(b2_solidParticleGroup)}}) {
        ParticleWorld();
        // The floor's top is at 400 - 10 = 390 pixels. Its half width of 2000 keeps every particle
        // over it.
        StaticBox(320, 400, 2000, 10);  // top at 390
        BoxGroup(320, 200, 50, 50, 0, c.groupFlags);
        std::vector<b2Vec2> start = Positions();
        // 600 frames at 60 a second is ten seconds, long enough for the box to settle.
        Frames(600);
        ASSERT_EQ(Count(), 100) << c.what;
        float lowest = 0;
        for (const b2Vec2& p : Positions()) lowest = std::max(lowest, p.y);
        // A particle resting on the floor has its centre at 385, with half a pixel allowed above
        // that.
        EXPECT_LE(lowest, 390.0f - 5.0f + 0.5f) << c.what;  // a radius above the top
        EXPECT_GT(lowest, 380.0f) << c.what;                 // and on it
        EXPECT_LT(MaxSpeed(), 2.0f) << c.what;
        // Pressure keeps particles apart: no two closer than half a diameter.
        std::vector<b2Vec2> end = Positions();
        float closest = 1e9f;
        for (size_t i = 0; i < end.size(); ++i)
            for (size_t j = i + 1; j < end.size(); ++j) closest = std::min(closest, (end[i] - end[j]).Length());
        EXPECT_GT(closest, 5.0f) << c.what;
        // Particles 0 and 99, and 9 and 90, must stay as far apart as they started, to within a
        // pixel.
        if (c.groupFlags & b2_rigidParticleGroup) {
            // A rigid box keeps its shape.
            EXPECT_NEAR((end[0] - end[99]).Length(), (start[0] - start[99]).Length(), 1.0f);
            EXPECT_NEAR((end[9] - end[90]).Length(), (start[9] - start[90]).Length(), 1.0f);
        }
        delete room->m_pPhysicsWorld;
        room->m_pPhysicsWorld = nullptr;
    }
}

TEST_F(PhysicsParticles, WallsStayAndGravityScaleApplies)
{
    ParticleWorld();
    // A wall particle is given 50 pixels per second and must still be exactly where it started.
    P("physics_particle_create", {double(b2_wallParticle), 100, 100, 50, 0, 0, 1, 0});
    P("physics_particle_create", {0, 200, 100, 0, 0, 0, 1, 0});
    Frames(30);
    std::vector<b2Vec2> p = Positions();
    EXPECT_FLOAT_EQ(p[0].x, 100);
    EXPECT_FLOAT_EQ(p[0].y, 100);
    // Half a second of gravity 10 m/s2: about 1.25 m, 12.5 pixels.
    EXPECT_NEAR(p[1].y - 100, 12.5, 1.0);

    // The new gravity scale pushes upwards at twice gravity and takes effect in the following
    // frames.
    P("physics_particle_set_gravity_scale", {-2});
    float y = Positions()[1].y;
    Frames(30);
    EXPECT_LT(Positions()[1].y, y);
}

TEST_F(PhysicsParticles, ParticlesPushDynamicBodiesBack)
{
    ParticleWorld();
    P("physics_particle_set_gravity_scale", {0});
    int type = AddType("crate");
    // The crate's gravity is off, so only the particles can move it.
    CInstance* crate = BoxBody(type, 400, 100, 20, 1);
    crate->i_physics->m_pBody->SetGravityScale(0);
    // A stream of particles moving right into the crate's left side.
    P("physics_particle_group_begin", {0, 0, 300, 100, 0, 100, 0, 0, 0, 1, 1, 0});
    P("physics_particle_group_box", {30, 15});
    P("physics_particle_group_end");
    Frames(60);
    EXPECT_GT(crate->i_physics->m_pBody->GetLinearVelocity().x, 0.05f);
    // No particle went into the crate.
    float left = crate->i_physics->m_pBody->GetPosition().x / World()->m_scale - 20;
    for (const b2Vec2& p : Positions()) {
        // Only particles level with the crate, within 20 pixels of its centre line, are checked.
        if (std::fabs(p.y - 100) < 20) {
            EXPECT_LT(p.x, left);
        }
    }
}

TEST_F(PhysicsParticles, PairsPressDampAndViscousOnesShareSpeed)
{
    // Two particles without gravity, 9 pixels apart (one pixel of overlap),
    // the second moving at (vx, vy) towards or past the first; what is
    // measured is the second's speed relative to the first after a step.
    auto relative = [&](uint32_t flags, double damping, double vx, double vy) {
        // Each call builds its own world and deletes it before returning. Velocities are taken as
        // the difference in metres per second, then turned into pixels per second.
        ParticleWorld();
        P("physics_particle_set_gravity_scale", {0});
        P("physics_particle_set_damping", {damping});
        P("physics_particle_create", {double(flags), 100, 100, 0, 0, 0, 1, 0});
        // With a radius of 5 the diameters overlap by 1 pixel, so pressure acts in the first step.
        P("physics_particle_create", {double(flags), 109, 100, vx, vy, 0, 1, 0});
        Frames(1);
        std::vector<b2Vec2> p = Positions();
        EXPECT_GE((p[1] - p[0]).Length(), 9.0f) << "pressure keeps them from closing in";
        b2Vec2 v = (1.0f / World()->m_scale) * (System()->GetVelocityBuffer()[1] - System()->GetVelocityBuffer()[0]);
        delete room->m_pPhysicsWorld;
        room->m_pPhysicsWorld = nullptr;
        return v;
    };
    // Head on: damping 1 stops the pair closing in or springing apart; at 0
    // the overlap pushed out comes back as a separating speed.
    EXPECT_NEAR(relative(0, 1, -60, 0).x, 0.0f, 1e-3);
    EXPECT_GT(relative(0, 0, -60, 0).x, 10.0f);
    // Sliding past: a viscous pair trades speed, a plain one keeps it.
    float plain = relative(0, 1, 0, 60).y;
    float viscous = relative(b2_viscousParticle, 1, 0, 60).y;
    EXPECT_NEAR(plain, 60.0f, 1.0f);
    // The viscous pair must lose more than a tenth of the plain pair's sliding speed.
    EXPECT_LT(viscous, 0.9f * plain);
}

TEST_F(PhysicsParticles, APausedWorldDoesNotStepItsParticles)
{
    ParticleWorld();
    P("physics_particle_create", {0, 100, 100, 0, 0, 0, 1, 0});
    // While paused, the world's frames leave the particle where it is; one frame after unpausing,
    // gravity moves it down.
    World()->m_paused = true;
    Frames(10);
    EXPECT_FLOAT_EQ(Positions()[0].y, 100);
    World()->m_paused = false;
    Frames(1);
    EXPECT_GT(Positions()[0].y, 100);
}

// --- Drawing ----------------------------------------------------------------------------------

class PhysicsParticleDrawing : public PhysicsParticles {
protected:
    // The texture is 64 x 64 white pixels. The sprite is 8 x 6 with origin (4, 3) and two frames
    // on that page, and three particles are made: red at half alpha (flags 0, category 1), a green
    // wall (category 2) and a blue viscous one (category 1).
    void SetUp() override
    {
        PhysicsParticles::SetUp();
        GR_Texture_FreeAll();
        GR_Batch_Reset();
        // The draw depth becomes the z of every drawn vertex.
        g_DrawDepth = 7.0f;
        std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
        page = GR_Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4);
        // Frame 0: 8 x 6 stored at (16, 32); frame 1: 4 x 4 at (0, 0), two
        // pixels trimmed on the left and one at the top.
        entries[0] = QKTPageEntry{16, 32, 8, 6, 0, 0, 8, 6, 8, 6, int16_t(page)};
        entries[1] = QKTPageEntry{0, 0, 4, 4, 2, 1, 4, 4, 8, 6, int16_t(page)};
        frames[0] = &entries[0];
        frames[1] = &entries[1];
        sprite = SpriteFixtures::AddWithPageEntries("spr_drop", 8, 6, 4, 3, tagQKRECT{0, 0, 7, 5}, frames, 2);
        ParticleWorld();
        P("physics_particle_create", {0, 100, 50, 0, 0, 0x0000FF, 0.5, 1});
        P("physics_particle_create", {double(b2_wallParticle), 200, 60, 0, 0, 0x00FF00, 1, 2});
        P("physics_particle_create", {double(b2_viscousParticle), 300, 70, 0, 0, 0xFF0000, 1, 1});
    }
    void TearDown() override
    {
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        g_DrawDepth = 0.0f;
        PhysicsParticles::TearDown();
    }
    // The vertices the calls put in the batch.
    std::vector<SVertexTextured> Drawn(const std::function<void()>& draw)
    {
        // Zero-vertex allocations before and after the draw point at the batch's current end. The
        // vertices between the two are what the draw added, as long as it stayed in the same run.
        GR_Batch_Reset();
        GLTexture* texture = GR_Texture_GetGLTexture(page);
        auto* start = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 0));
        draw();
        auto* end = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 0));
        return std::vector<SVertexTextured>(start, end);
    }

    int page = -1;
    int sprite = -1;
    QKTPageEntry entries[2];
    QKTPageEntry* frames[2];
};

TEST_F(PhysicsParticleDrawing, PlainQuadsTakeTheFrameAndTheParticlesColours)
{
    // Arguments: flag mask, category, sprite, image. Mask 4 is b2_wallParticle's bit, which the
    // viscous particle's bit (32) does not share; category 0 takes any category.
    std::vector<SVertexTextured> v = Drawn([&] { P("physics_particle_draw", {4, 0, sprite, 0}); });
    // Flags 0 always match; the wall shares the mask's bit; the viscous one not.
    ASSERT_EQ(v.size(), 12u);
    // Top left at the particle minus the origin, the frame's size, order
    // top left, top right, bottom right, bottom right, bottom left, top left.
    const float xs[6] = {96, 104, 104, 104, 96, 96}, ys[6] = {47, 47, 53, 53, 53, 47};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, xs[k]) << k;
        EXPECT_FLOAT_EQ(v[k].y, ys[k]) << k;
        EXPECT_FLOAT_EQ(v[k].z, 7.0f);
    }
    // Frame 0 lies at (16, 32) and is 8 x 6 on a 64-pixel page, so u runs from 16/64 to 24/64 and
    // v from 32/64 to 38/64.
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 32.0f / 64);
    EXPECT_FLOAT_EQ(v[2].u, 24.0f / 64);
    EXPECT_FLOAT_EQ(v[2].v, 38.0f / 64);
    // Vertex colours are stored as r, g, b, a bytes, unlike the read-out's 0xAARRGGBB. Red at half
    // alpha is 0x7F0000FF, and the green wall is 0xFF00FF00.
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);  // r, g, b, a bytes
    EXPECT_EQ(v[6].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(v[6].x, 196);

    struct Case {
        double mask, category, image;
        size_t quads;
        float firstX;
    };
    // A category other than 0 keeps only particles of that category; with 36, category 2 leaves
    // just the wall. Image -1 and image 5 both come to frame 1 of two.
    const Case cases[] = {
        {0, 0, 0, 1, 96},      // mask 0: only flags 0
        {32, 1, 0, 2, 96},     // category 1: the first and the viscous one
        {36, 2, 0, 1, 196},
        {0, 0, 1, 1, 98},      // frame 1: trimmed by (2, 1), 4 wide
        {0, 0, -1, 1, 98},     // -1 wraps to the last frame
        {0, 0, 5, 1, 98},
        {0, 3, 0, 0, 0},       // no particle of category 3
    };
    for (const Case& c : cases) {
        v = Drawn([&] { P("physics_particle_draw", {c.mask, c.category, sprite, c.image}); });
        ASSERT_EQ(v.size(), 6 * c.quads) << c.mask << " " << c.category << " " << c.image;
        if (c.quads) {
            EXPECT_FLOAT_EQ(v[0].x, c.firstX);
        }
    }
    // Frame 1 starts at 100 - 4 + 2 = 98 and 50 - 3 + 1 = 48 and is 4 wide, so its right edge is
    // at 102. It lies at (0, 0) on the page, so u starts at 0.
    v = Drawn([&] { P("physics_particle_draw", {0, 0, sprite, 1}); });
    EXPECT_FLOAT_EQ(v[1].x, 102);
    EXPECT_FLOAT_EQ(v[0].y, 48);
    EXPECT_FLOAT_EQ(v[0].u, 0);
}

TEST_F(PhysicsParticleDrawing, ExtendedQuadsScaleTurnAndTakeOneColour)
{
    std::vector<SVertexTextured> v =
        Drawn([&] { P("physics_particle_draw_ext", {0, 0, sprite, 0, 2, 0.5, 0, 0x123456, 0.5}); });
    ASSERT_EQ(v.size(), 6u);
    // The left edge is -4 x 2 = -8 from the particle and the right edge is (8 - 4) x 2 = 8.
    // Vertically, -3 x 0.5 and 3 x 0.5 give -1.5 and +1.5.
    EXPECT_FLOAT_EQ(v[0].x, 100 - 8);   // -(origin x) x 2
    EXPECT_FLOAT_EQ(v[1].x, 100 + 8);   // (8 - 4) x 2
    EXPECT_FLOAT_EQ(v[0].y, 50 - 1.5f);
    EXPECT_FLOAT_EQ(v[2].y, 50 + 1.5f);
    EXPECT_EQ(v[0].colour, 0x7F123456u);

    // 90 degrees: the top-right corner (8, -1.5) goes to (-1.5, -8).
    v = Drawn([&] { P("physics_particle_draw_ext", {0, 0, sprite, 0, 2, 0.5, 90, 0xFFFFFF, 1}); });
    EXPECT_NEAR(v[1].x, 100 - 1.5, 1e-4);
    EXPECT_NEAR(v[1].y, 50 - 8, 1e-4);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
    // Below a thousandth of a radian nothing turns.
    v = Drawn([&] { P("physics_particle_draw_ext", {0, 0, sprite, 0, 1, 1, 0.05, 0xFFFFFF, 3}); });
    EXPECT_FLOAT_EQ(v[1].y, 47);
    EXPECT_EQ(v[1].colour >> 24, 255u);
}

TEST_F(PhysicsParticleDrawing, NothingWithoutASpriteFrameOrTexture)
{
    // Sprite + 1 and -1 name no sprite.
    for (double spr : {double(sprite + 1), -1.0})
        EXPECT_TRUE(Drawn([&] { P("physics_particle_draw", {0, 0, spr, 0}); }).empty());
    // Page entry 0 now names texture 40, for which no texture was made.
    entries[0].texture = 40;
    EXPECT_TRUE(Drawn([&] { P("physics_particle_draw", {0, 0, sprite, 0}); }).empty());
    // With the page entries released, the sprite has no frame to draw.
    Sprite_Get(sprite)->ReleasePageEntries();
    EXPECT_TRUE(Drawn([&] { P("physics_particle_draw_ext", {0, 0, sprite, 1, 1, 1, 0, 0, 1}); }).empty());
}

TEST_F(PhysicsParticleDrawing, ManyParticlesGoToTheBatchInRuns)
{
    P("physics_particle_set_gravity_scale", {0});
    // These 3000 particles are added to the fixture's three, placed at x = 0 to 2999 on y = 10.
    for (int i = 0; i < 3000; ++i) P("physics_particle_create", {0, i, 10, 0, 0, 0, 1, 0});
    GLTexture* texture = GR_Texture_GetGLTexture(page);
    GR_Batch_Reset();
    std::string out = Capture([&] { P("physics_particle_draw", {0, 0, sprite, 0}); });
    // The draw must not report that its quads do not fit, even with more than 3000 of them.
    EXPECT_EQ(out.find("do not fit"), std::string::npos) << out;
    // The last run ends with the last particle's quad.
    auto* end = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 0));
    // The zero-vertex allocation points just past the last run, so end[-6] is the first vertex of
    // the last quad: 2999 - 4 and 10 - 3.
    EXPECT_FLOAT_EQ(end[-6].x, 2999 - 4);
    EXPECT_FLOAT_EQ(end[-6].y, 10 - 3);
}

}  // namespace
