// The round on a LAN client, whose characters are all played elsewhere
// (type 1): the last one left still ends the round, and a character falls
// only when the server says so; on the host every character is tested for
// a fall, whoever plays it.

#include "Files/Object/Object_Event.h"
#include "tests/game/arena/arena_test_support.h"

namespace {

using namespace ArenaTest;

// Slot 1's start cell loses its floor.
void RemoveFloorUnderSlot1(ArenaGame& a)
{
    for (CInstance* f : a.Of(kFloor))
        if (ArenaGame::Builtin(f, GameVar::x) == 1248 && ArenaGame::Builtin(f, GameVar::y) == 864)
            RunTest::RunHarness::Destroy(f);
}

TEST(LanRoundEnd, AClientsCharactersFallOnTheServersWordAndTheLastOneWins)
{
    ArenaGame a;
    a.Start();
    SetArray(GameVar::a_player_types, {1, 1, 1, 1});
    Global(GameVar::gNetworked) = 1;
    Global(GameVar::gServer) = 0;
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    CInstance* falling = a.Character(1);
    ASSERT_NE(falling, nullptr);
    RemoveFloorUnderSlot1(a);
    a.h.Tick(3);
    EXPECT_EQ(Var(falling, GameVar::is_falling).Real(), 0) << "a client tests no character";

    // The server's kill message, cause 2.
    Var(falling, GameVar::externalEvent) = 5;
    PerformEventForInstance(falling, falling, EVENT_OTHER, 12);
    EXPECT_EQ(Var(falling, GameVar::is_falling).Real(), 1);
    for (int i = 0; i < 120 && a.Character(1); ++i) a.h.Tick();
    EXPECT_EQ(a.Character(1), nullptr) << "the fall runs to its end";
    a.h.Tick();
    CInstance* controller = a.Controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Var(controller, GameVar::did_win).Real(), 1) << "the last character ends the round";
    EXPECT_EQ(Var(controller, GameVar::winner).Real(), 0);
}

TEST(LanRoundEnd, AHostTestsEveryCharacterForAFall)
{
    ArenaGame a;
    a.Start();
    SetArray(GameVar::a_player_types, {0, 1, 0, 0});
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    CInstance* remote = a.Character(1);
    ASSERT_NE(remote, nullptr);
    RemoveFloorUnderSlot1(a);
    a.h.Tick();
    EXPECT_EQ(Var(remote, GameVar::is_falling).Real(), 1);
}

}  // namespace
