// A match decided on the real game data: three players, slot 2 at 15 points
// survives the round, its character's death marker marks it last standing,
// the winner display hands over to the tally, the award takes slot 2 to the
// winning score, the gems converge and burst, and the fading ring's check
// fades to the victory room with slot 2 the winner.

#include "tests/game/tally/tally_test_support.h"

namespace {

using namespace TallyTest;

class TallyEndToEnd : public TallyGame {};

TEST_F(TallyEndToEnd, ThreePlayersTheLastStandingAtFifteenEndsInTheVictoryRoom)
{
    for (int32_t o : {kMoon, kTower, kWinControl}) leftOut.push_back({kVictoryRoom, o});
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    PlaySlotTwoAlone();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 100 && Of(kWinner).empty(); ++i) h.Tick();
    ASSERT_EQ(Of(kWinner).size(), 1u);
    // The survivor fades out and leaves its death marker, whose first draw
    // marks slot 2 last standing.
    for (int i = 0; i < 100 && !Of(kChar).empty(); ++i) h.Tick();
    ASSERT_TRUE(Of(kChar).empty());
    ASSERT_EQ(Of(kDeathChar).size(), 1u);
    h.Tick(5);
    EXPECT_EQ(Number(Global(GameVar::isLast).Read(2)), 1);
    EXPECT_EQ(Number(Global(GameVar::isLast).Read(0)), 0);

    Press(kReturn);
    h.Tick();
    ASSERT_EQ(Of(kTally).size(), 1u);
    EXPECT_EQ(Of(kPanel).size(), 3u);
    int steps = 0;
    while (Current_Room == kArenaRoom && steps < 1500) {
        h.Tick();
        ++steps;
    }
    ASSERT_EQ(Current_Room, kVictoryRoom) << h.Console();
    EXPECT_EQ(Score(2), 16) << "not capped once the match is won";
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Winner(s), s == 2 ? 1 : 0) << s;
    EXPECT_EQ(Number(Global(GameVar::roomPrevious)), kArenaRoom);
}

}  // namespace
