// The real game for the victory room's tests: the menus' fixture (Corvane in
// an empty room of its own, null audio, the set-up's globals), the globals a
// match leaves seeded (MatchSeed) with the scores, slots and winners a test
// gives, a persistent WINDOW_CONTROLS and a world's tileset as the start-up
// and the world map leave them, and then room 7 entered.  The room's moon is
// left out unless a test asks for it: the figure tests make the flung
// characters and the announcement themselves, as the moon does.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "game/victory/Victory.h"
#include "tests/game/match_seed.h"
#include "tests/game/menus/menus_test_support.h"

namespace VictoryTest {

using namespace MenusTest;

constexpr int32_t kVictoryRoom = 7, kMenuRoom = 2;
constexpr int32_t kMoon = 146, kTower = 147, kGems = Victory::kGems, kWinChar = 149, kAnnounce = 150;
constexpr int32_t kWinControl = Victory::kWinControl, kMarker = Victory::kMenuPlayer, kNova = 41;
constexpr int32_t kTileset = 106;
constexpr int kReturn = 13, kFace1 = 32769;

inline const char* const kPhrases[6] = {"VICTORY!", "WINNER!", "THE BEST!", "DIDN'T LOSE!", "NUMERO UNO!",
                                        "NUMBER ONE!"};

// What a match leaves for the victory room.
struct Outcome {
    std::vector<const char*> players{"LOCKED", "LOCKED", "JOIN", "JOIN"};
    std::vector<double> scores{16, 10, 0, 0};
    std::vector<double> winners{1, 0, 0, 0};
    double winScore = 16;
};

inline CInstance* Find(const std::vector<CInstance*>& all, int slot)
{
    for (CInstance* i : all)
        if (CGameCode::Slot(i, GameVar::player_id).Int() == slot) return i;
    return nullptr;
}

class VictoryGame : public MenusGame {
protected:
    bool withMoon = false;

    // The game up with the match's outcome seeded (room 7 not yet entered).
    void Prepare(const Outcome& outcome, bool gl = false)
    {
        if (!withMoon) leftOut.push_back({kVictoryRoom, kMoon});
        StartGame(gl);
        if (HasFatalFailure()) return;
        Seed(outcome);
    }

    // Prepare, then room 7 entered: its start has run, its first step comes
    // with the next tick.
    void EnterWith(const Outcome& outcome, bool gl = false)
    {
        Prepare(outcome, gl);
        if (HasFatalFailure()) return;
        Enter(kVictoryRoom);
    }

    void Seed(const Outcome& outcome)
    {
        MatchSeed::Globals();
        MatchSeed::SetTexts(GameVar::a_players, outcome.players);
        MatchSeed::SetArray(GameVar::score_table, outcome.scores);
        MatchSeed::SetArray(GameVar::a_winners, outcome.winners);
        Global(GameVar::win_score) = outcome.winScore;
        // What the set-up gives and the match seed leaves at 0.
        Global(GameVar::fnt_futura) = 2;
        Global(GameVar::PARTICLE_TOGGLE) = 1;
        Global(GameVar::roomPrevious) = 6;
        // What the world map and the start-up leave for the match's end in
        // WINDOW_CONTROLS: the worlds' level counts and the day play began.
        MatchSeed::SetArray(GameVar::gLevelCountArray, {24, 16, 24, 24, 24, 24, 24, 24, 24, 24});
        Global(GameVar::gStartDay) = 0;
        Call("instance_create", {0, 0, kWindowControls});
        const double tileset = Call("instance_create", {0, 0, kTileset}).Real();
        Global(GameVar::tileSet) = tileset;
    }

    // A flung character as the moon makes one.
    CInstance* Fling(int slot, double x, double y, double direction)
    {
        CInstance* c = h.Find(int32_t(Call("instance_create", {x, y, kWinChar}).Real()));
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        SetBuiltin(c, GameVar::image_index, slot);
        SetBuiltin(c, GameVar::direction, direction);
        SetBuiltin(c, GameVar::speed, 5);
        return c;
    }

    // The announcement as the moon makes it, in the centre of the view.
    CInstance* Announce(int slot)
    {
        CInstance* anyone = First(kWinControl);
        const double x = anyone ? Builtin(anyone, GameVar::view_wview, 0) / 2 : 960;
        const double y = anyone ? Builtin(anyone, GameVar::view_hview, 0) / 2 : 540;
        CInstance* a = h.Find(int32_t(Call("instance_create", {x, y, kAnnounce}).Real()));
        EXPECT_NE(a, nullptr);
        if (a) SetBuiltin(a, GameVar::image_index, slot);
        return a;
    }
};

}  // namespace VictoryTest
