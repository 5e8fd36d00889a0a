// The score tally on the real game: the menus' fixture (Corvane in an empty
// room of its own, null audio, the set-up's globals), the globals a match
// leaves seeded (MatchSeed) with the slots, scores, holds and last-standing
// marks a test gives, then the arena room entered without its round (no
// match controller, no pause menu) and the tally made there as the winner
// display makes it, at (0, 4000).  Room 7 is left empty: the tests stop at
// the fade that leads there.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/game/match_seed.h"
#include "tests/game/menus/menus_test_support.h"

namespace TallyTest {

using namespace MenusTest;

constexpr int32_t kArenaRoom = 6, kVictoryRoom = 7;
constexpr int32_t kChar = 8, kDeathChar = 27, kController = 28, kWinner = 30, kTally = 31, kPanel = 32, kGem = 33,
                  kEndRing = 34, kShootExplosion = 44, kPauseMenu = 50, kFadeBlack = 51;
constexpr int32_t kNetworkSetup = 5, kTileset = 106, kMoon = 146, kTower = 147, kWinControl = 161;
constexpr int32_t kGemSprite = 218, kRoundWinSprite = 219;
constexpr int kReturn = 13;
constexpr double kPanelX = 192, kPitch = 72;

// What the round leaves for the tally.
struct Round {
    std::vector<const char*> players{"LOCKED", "LOCKED", "JOIN", "JOIN"};
    std::vector<double> scores{0, 0, 0, 0};
    std::vector<double> holds{0, 0, 0, 0};
    std::vector<double> last{0, 0, 0, 0};
    double playerCount = 2;
};

// A panel's y: a quarter of the view's height, then 160 a slot.
inline double PanelY(int slot) { return 1080.0 / 4 + 160 * slot; }
inline double Number(const RValue& v) { return RValue_ToReal(&v); }

class TallyGame : public MenusGame {
protected:
    // The game up, the round's outcome seeded and the arena room entered
    // (its start has run; no tally yet).
    void Prepare(const Round& round, bool gl = false)
    {
        withoutRound = true;
        leftOut.push_back({kArenaRoom, kPauseMenu});
        for (int32_t o : {kMoon, kTower, kWinControl}) leftOut.push_back({kVictoryRoom, o});
        StartGame(gl);
        if (HasFatalFailure()) return;
        Seed(round);
        Enter(kArenaRoom);
    }

    static void Seed(const Round& round)
    {
        MatchSeed::Globals();
        MatchSeed::SetTexts(GameVar::a_players, round.players);
        MatchSeed::SetArray(GameVar::score_table, round.scores);
        MatchSeed::SetArray(GameVar::score_table_hold, round.holds);
        MatchSeed::SetArray(GameVar::isLast, round.last);
        Global(GameVar::gPlayerCount) = round.playerCount;
        Global(GameVar::OPTION_AUDIO_MUSIC) = 80;
    }

    // A real three-player round in the arena room: slot 2 at 15 points, the
    // world's tileset and the network anchor left as the world map and the
    // LAN set-up leave them (persistent), slot 2 on pad 0; past the countdown,
    // slots 0 and 1 go, so that slot 2 stands alone.
    void PlaySlotTwoAlone()
    {
        Round r;
        r.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
        r.scores = {6, 9, 15, 0};
        r.holds = r.scores;
        r.playerCount = 3;
        Seed(r);
        CInstance* tileset = RunTest::RunHarness::Create(kTileset, 0, 0);
        ASSERT_NE(tileset, nullptr);
        Global(GameVar::tileSet) = Builtin(tileset, GameVar::id);
        RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
        GamePads::Add();
        Enter(kArenaRoom);
        ASSERT_EQ(Of(kChar).size(), 3u);
        for (int i = 0; i < 200 && !Of(29).empty(); ++i) h.Tick();  // the countdown
        ASSERT_TRUE(Of(29).empty());
        for (CInstance* c : Of(kChar))
            if (Var(c, GameVar::actual_id).Int() != 2) RunTest::RunHarness::Destroy(c);
    }

    // The tally as the winner display makes it (its Create runs at once).
    CInstance* MakeTally()
    {
        CInstance* t = RunTest::RunHarness::Create(kTally, 0, 4000);
        EXPECT_NE(t, nullptr);
        return t;
    }

    CInstance* Panel(int slot) const
    {
        for (CInstance* p : Of(kPanel))
            if (Var(p, GameVar::playerID).Int() == slot) return p;
        return nullptr;
    }
    // The gems of a panel, left to right.
    std::vector<CInstance*> GemsOf(CInstance* panel) const
    {
        std::vector<CInstance*> out;
        const double id = Builtin(panel, GameVar::id);
        for (CInstance* gem : Of(kGem))
            if (Var(gem, GameVar::parent).Real() == id) out.push_back(gem);
        std::stable_sort(out.begin(), out.end(),
                         [](CInstance* a, CInstance* b) { return Builtin(a, GameVar::x) < Builtin(b, GameVar::x); });
        return out;
    }
    double Score(int slot) const { return Number(Global(GameVar::score_table).Read(slot)); }
    double Hold(int slot) const { return Number(Global(GameVar::score_table_hold).Read(slot)); }
    double Winner(int slot) const { return Number(Global(GameVar::a_winners).Read(slot)); }
};

}  // namespace TallyTest
