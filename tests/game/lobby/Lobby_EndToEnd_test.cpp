// A match started from the lobby on the real game: two players join and lock
// in on the two keyboard layouts, Enter hands the lobby over to world select,
// the level cursor moves to Titan and confirms it, and the game goes through
// the match start and the destination warning into the arena, where the two
// locked slots play with the characters they picked and the keyboard layouts
// they joined on.

#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;

constexpr int kRight = 39;
constexpr int32_t kChar = 8, kSelector = 145, kTitan = 124;

class LobbyEndToEnd : public LobbyGame {};

TEST_F(LobbyEndToEnd, TwoPlayersLockInConfirmTitanAndPlayItWithTheirPicks)
{
    StartLobby();
    OpenLobby();
    for (int key : {kKeyW, kKeyW, kKeyI, kKeyL, kKeyI}) Press(key);
    ASSERT_EQ(State(0), 2.0);
    ASSERT_EQ(State(1), 2.0);
    const double pick0 = At(GameVar::a_player_character_assignment, 0);
    const double pick1 = At(GameVar::a_player_character_assignment, 1);
    EXPECT_NE(pick0, pick1);
    h.Tick();
    ASSERT_EQ(Of(kStartButton).size(), 1u);
    Press(kEnter);
    for (int i = 0; i < 100 && std::string(Global(GameVar::LEVEL_STATE).Text()) != "SELECT"; ++i) h.Tick();
    ASSERT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "SELECT");
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 2.0);

    // Titan open, the camera brought down to the world map, the cursor moved
    // on from the tutorial and the choice confirmed.
    for (int32_t w = 0; w < 2; ++w) Global(GameVar::localIsUnlocked).Write(w) = "1";
    for (int i = 0; i < 600 && Global(GameVar::LEVEL_TRANSITION_STATE).Real() != 0; ++i) h.Tick();
    ASSERT_EQ(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 0.0);
    CInstance* selector = First(kSelector);
    ASSERT_NE(selector, nullptr);
    // The menu camera brings the view down onto the world map.
    const double viewHeight = Builtin(selector, GameVar::view_hview, 0);
    for (int i = 0; i < 1200 && Builtin(selector, GameVar::view_yview, 0) < 2 * viewHeight - 1; ++i) h.Tick();
    ASSERT_GE(Builtin(selector, GameVar::view_yview, 0), 2 * viewHeight - 1);
    h.Tick(120);
    CInstance* titan = First(kTitan);
    ASSERT_NE(titan, nullptr);
    for (int tries = 0; tries < 5 && Var(selector, GameVar::target).Real() != Builtin(titan, GameVar::id); ++tries) {
        Press(kRight);
        h.Tick(120);
    }
    ASSERT_EQ(Var(selector, GameVar::target).Real(), Builtin(titan, GameVar::id))
        << "view y " << Builtin(selector, GameVar::view_yview, 0) << " h " << Builtin(selector, GameVar::view_hview, 0)
        << " cursor " << Builtin(selector, GameVar::x) << "," << Builtin(selector, GameVar::y) << " titan "
        << Builtin(titan, GameVar::x) << "," << Builtin(titan, GameVar::y) << " state "
        << Global(GameVar::LEVEL_STATE).Text();
    Press(kEnter);
    std::vector<int32_t> rooms{2};
    for (int i = 0; i < 2000 && Current_Room != 6; ++i) {
        h.Tick();
        if (Current_Room != rooms.back()) rooms.push_back(Current_Room);
    }
    ASSERT_EQ(rooms, (std::vector<int32_t>{2, 4, 5, 6})) << h.Console();
    EXPECT_EQ(Global(GameVar::levelPointer).Real(), 1.0);

    // The lobby's room end handed the slots' devices over; the arena's two
    // characters are the two locked slots with their picks.
    EXPECT_EQ(At(GameVar::a_player_controller_assignment, 0), -2.0);
    EXPECT_EQ(At(GameVar::a_player_controller_assignment, 1), -1.0);
    EXPECT_EQ(TextAt(GameVar::a_players, 0), "LOCKED");
    EXPECT_EQ(TextAt(GameVar::a_players, 1), "LOCKED");
    for (int i = 0; i < 20 && Of(kChar).size() < 2; ++i) h.Tick();
    const auto chars = Of(kChar);
    ASSERT_EQ(chars.size(), 2u) << h.Console();
    for (CInstance* c : chars) {
        const int slot = Var(c, GameVar::actual_id).Int();
        ASSERT_TRUE(slot == 0 || slot == 1) << slot;
        EXPECT_EQ(At(GameVar::a_player_character_assignment, slot), slot == 0 ? pick0 : pick1);
    }
}

}  // namespace
