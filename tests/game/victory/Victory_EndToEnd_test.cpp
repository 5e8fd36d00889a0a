// A match won in the tally, then the victory room as it is: three players,
// slot 2 at 15 points and last standing; the award takes it to the winning
// score and the tally fades into room 7, where the moon flings the two
// losers, the winner's gem climbs to the line, the winner is announced and
// Return leads back to the menu room.

#include "tests/game/tally/tally_test_support.h"

namespace {

using namespace TallyTest;

constexpr int32_t kMenuRoom = 2, kWinChar = 149, kAnnounce = 150, kGems = 148;

class VictoryEndToEnd : public TallyGame {};

TEST_F(VictoryEndToEnd, AMatchWonInTheTallyEndsInTheVictoryRoomAndReturnLeadsBackToTheMenu)
{
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Round r;
    r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
    r.scores = {6, 9, 15, 0};
    r.holds = r.scores;
    r.playerCount = 3;
    Seed(r);
    // What the start-up and the world map leave: the window controls, the
    // world's tileset, the network anchor, the fonts and the worlds' counts.
    Global(GameVar::fnt_futura) = 2;
    Global(GameVar::PARTICLE_TOGGLE) = 1;
    MatchSeed::SetArray(GameVar::gLevelCountArray, {24, 16, 24, 24, 24, 24, 24, 24, 24, 24});
    Global(GameVar::gStartDay) = 0;
    ASSERT_NE(RunTest::RunHarness::Create(kWindowControls, 0, 0), nullptr);
    CInstance* tileset = RunTest::RunHarness::Create(kTileset, 0, 0);
    ASSERT_NE(tileset, nullptr);
    Global(GameVar::tileSet) = Builtin(tileset, GameVar::id);
    RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
    GamePads::Add();  // slot 2 plays on pad 0
    Enter(kArenaRoom);
    ASSERT_EQ(Of(kChar).size(), 3u);
    for (int i = 0; i < 200 && !Of(29).empty(); ++i) h.Tick();  // the countdown
    ASSERT_TRUE(Of(29).empty());

    // Slots 0 and 1 go; slot 2 stands alone and leaves its death marker.
    for (CInstance* c : Of(kChar))
        if (Var(c, GameVar::actual_id).Int() != 2) RunTest::RunHarness::Destroy(c);
    for (int i = 0; i < 200 && !Of(kChar).empty(); ++i) h.Tick();
    ASSERT_EQ(Of(kWinner).size(), 1u);
    h.Tick(5);
    Press(kReturn);
    h.Tick();
    ASSERT_EQ(Of(kTally).size(), 1u);
    for (int steps = 0; Current_Room == kArenaRoom && steps < 1500; ++steps) h.Tick();
    ASSERT_EQ(Current_Room, kVictoryRoom) << h.Console();
    EXPECT_EQ(Winner(2), 1);

    // The losers are flung, the three players' gems climb, the winner's to
    // the line (608 - 16 x 16 = 352), and the winner is announced.
    EXPECT_EQ(Of(kGems).size(), 3u);
    for (int i = 0; i < 600 && Of(kAnnounce).empty(); ++i) h.Tick();
    ASSERT_EQ(Of(kAnnounce).size(), 1u) << h.Console();
    EXPECT_EQ(Builtin(Of(kAnnounce)[0], GameVar::image_index), 2) << "the winner's frame";
    std::vector<double> flung;
    for (CInstance* c : Of(kWinChar)) flung.push_back(Builtin(c, GameVar::image_index));
    std::sort(flung.begin(), flung.end());
    EXPECT_EQ(flung, (std::vector<double>{0, 1}));
    h.Tick(300);
    for (CInstance* gem : Of(kGems)) {
        if (Var(gem, GameVar::player_id).Int() == 2) {
            EXPECT_EQ(Builtin(gem, GameVar::y), 352);
        }
    }

    Press(kReturn);
    for (int steps = 0; Current_Room == kVictoryRoom && steps < 200; ++steps) h.Tick();
    EXPECT_EQ(Current_Room, kMenuRoom) << h.Console();
    EXPECT_EQ(Number(Global(GameVar::roomPrevious)), kVictoryRoom);
}

}  // namespace
