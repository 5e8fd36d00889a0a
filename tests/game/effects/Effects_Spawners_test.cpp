// The scripts that start effects: particles and the screen shake, on the
// real game.

#include <cmath>

#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;

class Spawners : public EffectsFixture {};

TEST_F(Spawners, ScreenShakeAddsOneWholeJoltPerAxisVerticalFirst)
{
    const double seed = 1234;
    CallBuiltin("random_set_seed", {seed});
    double jolts[4];
    for (double& j : jolts) j = -8 + CallBuiltin("round", {CallBuiltin("random", {16})});
    ASSERT_FALSE(jolts[0] == jolts[1] && jolts[2] == jolts[3]) << "pick a seed whose axes differ";

    Set(caller, GameVar::yDisplacement, 3);
    Set(caller, GameVar::xDisplacement, -2);
    CallBuiltin("random_set_seed", {seed});
    Run(qvl_Script_scr_screenshake);
    EXPECT_EQ(Get(caller, GameVar::amounty1), jolts[0]) << "the vertical jolt is drawn first";
    EXPECT_EQ(Get(caller, GameVar::amountx1), jolts[1]);
    EXPECT_EQ(Get(caller, GameVar::yDisplacement), 3 + jolts[0]);
    EXPECT_EQ(Get(caller, GameVar::xDisplacement), -2 + jolts[1]);
    Run(qvl_Script_scr_screenshake);
    EXPECT_EQ(Get(caller, GameVar::yDisplacement), 3 + jolts[0] + jolts[2]) << "displacements add up";
    EXPECT_EQ(Get(caller, GameVar::xDisplacement), -2 + jolts[1] + jolts[3]);

    // Every jolt is a whole number from -8 to 8, both ends included.
    double low = 0, high = 0;
    for (int k = 0; k < 400; ++k) {
        Run(qvl_Script_scr_screenshake);
        for (const LinkNameRecord* v : {&GameVar::amounty1, &GameVar::amountx1}) {
            const double j = Get(caller, *v);
            ASSERT_EQ(j, std::trunc(j));
            low = std::min(low, j);
            high = std::max(high, j);
        }
    }
    EXPECT_EQ(low, -8);
    EXPECT_EQ(high, 8);
}

TEST_F(Spawners, ParticleOnlyWhileSwitchedOnBehindItsCaller)
{
    CValue args[12] = {100, 50, 90, 3, 10, 20, 30, 0.05, 1.5, 0.5, 0.8, 2};
    RValue* pointers[12];
    for (int k = 0; k < 12; ++k) pointers[k] = args[k].Get();

    SetGlobal(GameVar::PARTICLE_TOGGLE, 0);
    CValue result(7.0);
    qvl_Script_scr_particle(caller, caller, result.Get(), 12, pointers);
    EXPECT_EQ(result.Real(), 7.0) << "the result is left as it was";
    EXPECT_TRUE(Live(kParticle).empty());

    SetGlobal(GameVar::PARTICLE_TOGGLE, 1);
    Set(caller, GameVar::depth, 0);
    qvl_Script_scr_particle(caller, caller, result.Get(), 12, pointers);
    ASSERT_EQ(Live(kParticle).size(), 1u);
    CInstance* p = Live(kParticle)[0];
    EXPECT_EQ(result.Real(), double(p->i_id));
    struct Expect {
        const LinkNameRecord* var;
        double value;
    };
    const Expect expected[] = {{&GameVar::x, 100},         {&GameVar::y, 50},          {&GameVar::direction, 90},
                               {&GameVar::image_angle, 270}, {&GameVar::speed, 3},     {&GameVar::r, 10},
                               {&GameVar::g, 20},          {&GameVar::b, 30},          {&GameVar::decay, 0.05},
                               {&GameVar::image_xscale, 1.5}, {&GameVar::image_yscale, 0.5},
                               {&GameVar::image_alpha, 0.8}, {&GameVar::image_index, 2}, {&GameVar::visible, 1},
                               {&GameVar::depth, 51}};
    for (const Expect& e : expected) EXPECT_NEAR(Get(p, *e.var), e.value, 1e-6) << e.var->name;
}

}  // namespace
