// Particles in a running game: the built-ins are registered at start-up, the
// frame step updates the systems after End Step, the room drawing puts them
// among the instances, and a room change clears the effects.

#include "Files/Graphics/GR_Draw.h"
#include "particle_test_support.h"
#include "support/OffscreenGL.h"
#include "support/RunHarness.h"
#include "support/SpriteFixtures.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using namespace RunTestSupport;
using RunTest::RunHarness;

class ParticleGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        h.game.header.windowWidth = 100;
        h.game.header.windowHeight = 100;
    }
    uint32_t Rgb(int x, int y) { return gl.Pixel(x, y) & 0xFFFFFF; }

    GLTest::OffscreenGL gl{100, 100};
    RunHarness h;
};

TEST_F(ParticleGame, ASystemUpdatesEachStepAndDrawsInFrontOfDeeperInstances)
{
    int32_t system = -1;
    // An instance at depth 10 fills the left half red; the particle system at
    // depth 5 draws a green square over it.
    gdw::Object back("back");
    back.depth = 10;
    back.On(gdw::kEvDraw, 0, h.Code("fill", [](CInstance*, CInstance*) {
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(0, 0, 49, 99, false);
    }));
    back.On(gdw::kEvCreate, 0, h.Code("create", [&](CInstance*, CInstance*) {
        system = ParticleSystem_Create();
        ParticleSystem_Depth(system, 5);
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, 2);
        ParticleType_Size(type, 0.25f, 0.25f, 0, 0);
        ParticleType_Color1(type, 0x00FF00);
        ParticleSystem_CreateParticles(system, 40, 50, type, 1);
    }));
    const int32_t obj = h.AddObject(back);
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)}, 30);
    room.width = room.height = 100;
    room.colour = 0;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    h.Tick(3);
    ASSERT_TRUE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_Get(system)->m_pParticles[0].age, 3);
    EXPECT_EQ(Rgb(40, 50), 0x00FF00u) << "the particle over the deeper instance";
    EXPECT_EQ(Rgb(20, 50), 0x0000FFu);
    EXPECT_EQ(Rgb(70, 50), 0u);
}

TEST_F(ParticleGame, EffectsDrawOverEverythingAndGoWithTheRoom)
{
    gdw::Object o("o");
    o.depth = -1000;
    o.On(gdw::kEvDraw, 0, h.Code("fill", [](CInstance*, CInstance*) {
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(0, 0, 99, 99, false);
    }));
    o.On(gdw::kEvCreate, 0, h.Code("create", [](CInstance*, CInstance*) {
        GameTest::CallAs(nullptr, nullptr, "effect_create_above", {8, 50, 50, 1, 0x00FF00});
    }));
    const int32_t obj = h.AddObject(o);
    gdw::Room first = MakeRoom("first", {Placed(obj, 100001)}, 30);
    first.width = first.height = 100;
    h.AddRoom(first);
    h.AddRoom(MakeRoom("second"));
    ASSERT_TRUE(h.Start());
    h.Tick();
    ASSERT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 1);
    EXPECT_GT((Rgb(50, 50) >> 8) & 0xFF, 0x80u) << "the flare's green core in front";
    New_Room = 1;
    h.Tick();
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 0);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_AboveSystem()));
}

TEST_F(ParticleGame, SpriteParticlesShowTheImageOfTheirAge)
{
    // Four frames: red, green, blue, yellow.  At age 5 of a life of 8, an
    // animated particle shows image 5 (green), a stretched one image
    // 5 x 4 / 8 = 2 (blue), one that does not animate image 0 (red).
    const int32_t sprite = SpriteFixtures::AddToGame(h.game, "spr_parts", 8, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF});
    gdw::Object o("o");
    o.On(gdw::kEvCreate, 0, h.Code("create", [sprite](CInstance*, CInstance*) {
        const int32_t system = ParticleSystem_Create();
        const struct {
            bool animate, stretch;
            float x;
        } kinds[] = {{true, false, 20}, {true, true, 50}, {false, false, 80}};
        for (const auto& k : kinds) {
            const int32_t type = ParticleType_Create();
            ParticleType_Sprite(type, sprite, k.animate, k.stretch, false);
            ParticleType_Life(type, 8, 8);
            ParticleSystem_CreateParticles(system, k.x, 50, type, 1);
        }
    }));
    gdw::Room room = MakeRoom("rm", {Placed(h.AddObject(o), 100001)}, 30);
    room.width = room.height = 100;
    room.colour = 0;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    h.Tick(5);
    EXPECT_EQ(Rgb(24, 54), 0x00FF00u);
    EXPECT_EQ(Rgb(54, 54), 0xFF0000u);
    EXPECT_EQ(Rgb(84, 54), 0x0000FFu);
    EXPECT_EQ(Rgb(10, 54), 0u);
}

}  // namespace
