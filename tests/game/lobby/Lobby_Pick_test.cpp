// The character pick on the real game's lobby: which characters a browse
// move may stop on, the lock-in check, and the lobby's achievements as the
// Steam stand-in receives them.

#include <memory>

#include "Files/Steam/Steam_Client.h"
#include "game/lobby/Lobby_Pick.h"
#include "support/SteamStandIn.h"
#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;

// Adds a one-slot setup and a reader for a slot's character.
class Pick : public LobbyGame {
protected:
    // Slot 0 joined on the first keyboard layout (D right, A left, W lock, S back).
    void JoinSlotZero()
    {
        StartLobby();
        OpenLobby();
        Press(kKeyW);
        ASSERT_EQ(State(0), 1.0);
    }
    // The slot's current character, read from a_player_character_assignment.
    double Character(int32_t slot) { return At(GameVar::a_player_character_assignment, slot); }
};

TEST_F(Pick, ABrowseMoveStopsOnlyOnCharactersTheSlotMayUse)
{
    // Each row sets the slot's starting character and Gary flag, whether it reads host data, the
    // host slot, the ChrDATA flags and the stats rows, then presses one key.
    struct Case {
        const char* what;
        double from;
        int key;
        double showGary, useHostData, hostSlot;
        const char* flags;            // ChrDATA for characters 6 to 9
        std::vector<int> statsRow0;   // a_player_stats columns of row 0 set to 1
        std::vector<int> statsRow2;   // and of row 2
        double expected;
    };
    // Characters 0 to 4 are always open, 5 only with showGary, and 6 to 9 only when unlocked,
    // after which the order wraps. Unlocks come from the ChrDATA flags with host data, or
    // otherwise from stats columns 2 to 5. For example, with Gary hidden and nothing unlocked,
    // left from 0 skips 9 down to 5 and stops on 4.
    const Case cases[] = {
        {"Gary shown, right from 4", 4, kKeyD, 1, 1, -1, "0000", {}, {}, 5},
        {"Gary shown, right from 5 wraps", 5, kKeyD, 1, 1, -1, "0000", {}, {}, 0},
        {"Gary hidden, right from 4", 4, kKeyD, 0, 1, -1, "0000", {}, {}, 0},
        {"Gary hidden, left from 0", 0, kKeyA, 0, 1, -1, "0000", {}, {}, 4},
        {"host data, Flamingler's flag, left from 0", 0, kKeyA, 1, 1, -1, "0001", {}, {}, 9},
        {"the flags without host data unlock nothing", 5, kKeyD, 1, 0, -1, "1111", {}, {}, 0},
        {"unlock_strangeman (column 2) opens 7", 5, kKeyD, 1, 0, -1, "0000", {2}, {}, 7},
        {"unlock_turtle (column 3) opens 6", 5, kKeyD, 1, 0, -1, "0000", {3}, {}, 6},
        {"unlock_classic (column 4) opens 8", 7, kKeyD, 1, 0, -1, "0000", {4}, {}, 8},
        {"unlock_flamingo (column 5) opens 9", 0, kKeyA, 1, 0, -1, "0000", {5}, {}, 9},
        {"host data reads the host's row", 5, kKeyD, 1, 1, 2, "0000", {}, {3}, 6},
        {"own data reads the slot's row", 5, kKeyD, 1, 0, 2, "0000", {}, {3}, 0},
        {"all unlocked, Gary hidden, left from 6", 6, kKeyA, 0, 1, -1, "1111", {}, {}, 4},
    };
    // One joined slot serves every row, and each row rewrites all the flags, stats and the changed
    // flag first, so no row depends on the row before.
    JoinSlotZero();
    CInstance* slot = Slot(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Global(GameVar::a_player_character_assignment).Write(0) = c.from;
        Var(slot, GameVar::showGary) = c.showGary;
        Var(slot, GameVar::useHostData) = c.useHostData;
        Global(GameVar::gHostActualID) = c.hostSlot;
        // ChrDATA holds the text "1" or "0" per character.
        for (int ch = 6; ch <= 9; ++ch) Global(GameVar::ChrDATA).Write(ch) = c.flags[ch - 6] == '1' ? "1" : "0";
        // The 4 by 6 stats grid is zeroed before each row sets only its own columns.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 6; ++column) Global(GameVar::a_player_stats).Write(row, column) = 0;
        for (int column : c.statsRow0) Global(GameVar::a_player_stats).Write(0, column) = 1;
        for (int column : c.statsRow2) Global(GameVar::a_player_stats).Write(2, column) = 1;
        Global(GameVar::gServerStateChanged) = 0;
        GameCalls::CallSpy spy({"audio_play_sound"});
        Press(c.key);
        EXPECT_EQ(Character(0), c.expected);
        // Every move plays 34, raises the changed flag, zeroes trickleTimer and sets the arrow on
        // the move's side to scale 2.
        EXPECT_EQ(Sounds(spy), (std::vector<double>{34}));
        EXPECT_EQ(Global(GameVar::gServerStateChanged).Real(), 1.0);
        EXPECT_EQ(Var(slot, GameVar::trickleTimer).Real(), 0.0);
        EXPECT_EQ(Var(slot, c.key == kKeyD ? GameVar::rightArrowScale : GameVar::leftArrowScale).Real(), 2.0);
        h.Tick();
    }
}

TEST_F(Pick, KeysPressedTogetherCancelAndAHeldStickMovesOnce)
{
    StartLobby();
    OpenLobby();
    Press(kKeyW);
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    // W gave slot 0 to the keyboard; the pad's face 1 takes slot 1, so pad 0 drives slot 1, which
    // shows character 1.
    PadPress(pad, {kFace1});
    ASSERT_EQ(State(1), 1.0);
    h.KeyDown(kKeyD);
    h.KeyDown(kKeyA);
    // Both keys are held through the same tick and released only after it, so the opposite
    // directions meet in one step and cancel.
    h.Tick();
    h.KeyUp(kKeyD);
    h.KeyUp(kKeyA);
    EXPECT_EQ(Character(0), 0.0) << "left and right together do nothing";
    h.KeyDown(kKeyW);
    h.KeyDown(kKeyS);
    h.Tick();
    h.KeyUp(kKeyW);
    h.KeyUp(kKeyS);
    EXPECT_EQ(State(0), 1.0) << "join and back together do nothing";

    // Pad 0 plays slot 1 (character 1): a held stick moves once, the d-pad
    // too; back to neutral, the next push moves again.
    GamePads::Feed(pad, {}, {{kAxisLH, 0.9f}});
    // A held stick over five ticks moves just once, from 1 to 2. Pressing the d-pad right while
    // the stick is still held does not move it again; only after a neutral tick does the next push
    // (d-pad left, then the stick at -0.9) move it.
    h.Tick(5);
    EXPECT_EQ(Character(1), 2.0);
    GamePads::Feed(pad, {kPadRight}, {{kAxisLH, 0.9f}});
    h.Tick(3);
    EXPECT_EQ(Character(1), 2.0);
    GamePads::Feed(pad);
    h.Tick();
    GamePads::Feed(pad, {kPadLeft});
    h.Tick(3);
    EXPECT_EQ(Character(1), 1.0);
    GamePads::Feed(pad);
    h.Tick();
    GamePads::Feed(pad, {}, {{kAxisLH, -0.9f}});
    h.Tick();
    EXPECT_EQ(Character(1), 0.0);
    GamePads::Feed(pad);
    h.Tick();
    // A locked slot does not browse.
    Global(GameVar::a_player_character_assignment).Write(1) = 1;
    PadPress(pad, {kFace1});
    ASSERT_EQ(State(1), 2.0);
    GamePads::Feed(pad, {}, {{kAxisLH, 0.9f}});
    h.Tick(2);
    EXPECT_EQ(Character(1), 1.0);
}

TEST_F(Pick, ASlotCannotLockACharacterALockedSlotHolds)
{
    StartLobby();
    OpenLobby();
    Press(kKeyW);
    Press(kKeyI);
    // Slot 1 is put on character 0, the one slot 0 shows, before slot 0 locks it.
    Global(GameVar::a_player_character_assignment).Write(1) = 0;
    Press(kKeyW);
    ASSERT_EQ(State(0), 2.0);
    EXPECT_EQ(TextAt(GameVar::a_players, 0), "LOCKED");
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 1.0);
    {
        GameCalls::CallSpy spy({"audio_play_sound"});
        Press(kKeyI);
        EXPECT_EQ(State(1), 1.0) << "refused";
        EXPECT_EQ(TextAt(GameVar::a_players, 1), "BROWSE");
        EXPECT_EQ(Sounds(spy), (std::vector<double>{17}));
        EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 1.0);
    }
    // Slot 0 steps back to browsing: then the lock succeeds.
    {
        GameCalls::CallSpy spy({"audio_play_sound"});
        // S backs slot 0 out of its lock: the count falls to 0, justWentBack is set and sound 40
        // plays.
        Press(kKeyS);
        EXPECT_EQ(State(0), 1.0);
        EXPECT_EQ(TextAt(GameVar::a_players, 0), "BROWSE");
        EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 0.0);
        EXPECT_EQ(Var(Slot(0), GameVar::justWentBack).Real(), 1.0);
        EXPECT_EQ(Sounds(spy), (std::vector<double>{40}));
    }
    Press(kKeyI);
    EXPECT_EQ(State(1), 2.0);
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 1.0);
    // Two browsing slots may show the same character; the first to confirm takes it.
    Press(kKeyW);
    EXPECT_EQ(State(0), 1.0);
}

class PickWithSteam : public Pick {
protected:
    void StartWithSteam()
    {
        m_steam = std::make_unique<RunnerTest::SteamStandIn>(RunnerTest::SteamStandIn::Place::BesideExecutable);
        steamAppId = 480;
        StartLobby();
        ASSERT_TRUE(m_steam->Loaded()) << h.Console();
        UserStatsReceived_t received{};
        received.gameId = 480;
        received.result = kSteamResultOK;
        (*m_steam)->QueueCallback(UserStatsReceived_t::kCallbackId, &received, int(sizeof received));
        h.Tick();
        Global(GameVar::gSteamAPI) = 1;
        (*m_steam)->ClearCallLog();
    }
    // The achievements the stand-in was given since the last look.
    std::vector<std::string> Awards()
    {
        std::vector<std::string> out;
        const std::string log = (*m_steam)->CallLog();
        const std::string prefix = "SetAchievement(";
        // The loop splits the log at newlines, also taking a last line that has none, and keeps
        // the lines that begin with the prefix. Clearing the log means each call returns only
        // awards made since the previous call.
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
            at = end == std::string::npos ? log.size() : end + 1;
        }
        (*m_steam)->ClearCallLog();
        return out;
    }
    std::unique_ptr<RunnerTest::SteamStandIn> m_steam;
};

TEST_F(PickWithSteam, EachPassOverAHiddenGaryTellsSteamOfALostGaryButNotFromAMirroredSlot)
{
    StartWithSteam();
    OpenLobby();
    Press(kKeyW);
    Var(Slot(0), GameVar::showGary) = 0;
    Global(GameVar::a_player_character_assignment).Write(0) = 4;
    // With Gary hidden, D from 4 skips 5 and lands on 0, awarding lost_gary; A back over 5 awards
    // it again, so each pass counts.
    Press(kKeyD);
    ASSERT_EQ(Character(0), 0.0);
    EXPECT_EQ(Awards(), (std::vector<std::string>{"SetAchievement(lost_gary)"}));
    Press(kKeyA);
    ASSERT_EQ(Character(0), 4.0);
    EXPECT_EQ(Awards(), (std::vector<std::string>{"SetAchievement(lost_gary)"}));
    // Without Steam statistics nothing is attempted.
    Global(GameVar::gSteamAPI) = 0;
    // With gSteamAPI at 0 the same pass makes no award.
    Press(kKeyD);
    EXPECT_TRUE(Awards().empty());
    // A mirrored slot's pass makes none.
    Global(GameVar::gSteamAPI) = 1;
    CInstance* mirrored = Slot(2);
    Global(GameVar::a_player_types).Write(2) = 1;
    Var(mirrored, GameVar::showGary) = 0;
    Global(GameVar::a_player_character_assignment).Write(2) = 4;
    {
        CGameCode g("test", mirrored, mirrored);
        // Lobby_Browse is run directly on slot 2, with slot 2 as both instances and direction 1;
        // the move still skips from 4 to 0 but makes no award.
        Lobby_Browse(g, 1);
    }
    EXPECT_EQ(Character(2), 0.0);
    EXPECT_TRUE(Awards().empty());
}

TEST_F(PickWithSteam, ALocalSlotShowingGaryFindsHimOnceEvenWhileOpen)
{
    StartWithSteam();
    OpenLobby();
    Global(GameVar::a_player_types).Write(3) = 0;
    Global(GameVar::a_player_character_assignment).Write(3) = 5;
    // Local slot 3, still closed, shows 5; one tick awards found_gary even though the slot stays
    // in state 0.
    h.Tick();
    EXPECT_EQ(Awards(), (std::vector<std::string>{"SetAchievement(found_gary)"}));
    EXPECT_EQ(State(3), 0.0);
    h.Tick(3);
    EXPECT_TRUE(Awards().empty()) << "once a slot's life";
    // Slot 0 browses onto Gary: its own first find.
    Press(kKeyW);
    Global(GameVar::a_player_character_assignment).Write(0) = 4;
    // Slot 0 moving from 4 onto 5 gets its own award, so the once-only rule holds per slot.
    Press(kKeyD);
    EXPECT_EQ(Awards(), (std::vector<std::string>{"SetAchievement(found_gary)"}));
}

TEST_F(PickWithSteam, CharacterZeroLockedRightAfterTheEntryMakesInstaGator)
{
    StartWithSteam();
    OpenLobby();
    CInstance* control = First(kMenuControl);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    h.Tick();
    Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    // Setting and then clearing the transition, with a tick each, marks the entry and sets the
    // menu control's insta to 1.
    h.Tick();
    ASSERT_EQ(Var(control, GameVar::insta).Real(), 1.0);
    Press(kKeyW);
    // W joins and W locks character 0 while insta is still 1, which awards insta_gator.
    Press(kKeyW);
    ASSERT_EQ(State(0), 2.0);
    EXPECT_EQ(Awards(), (std::vector<std::string>{"SetAchievement(insta_gator)"}));
    // Back, and locked again once the 1.25 s are over: no award.
    Press(kKeyS);
    while (Var(control, GameVar::insta).Real() == 1) h.Tick();
    // The loop above waits until insta drops; locking after that makes no award.
    Press(kKeyW);
    ASSERT_EQ(State(0), 2.0);
    EXPECT_TRUE(Awards().empty());
}

TEST_F(PickWithSteam, OnlyCharacterZeroAndOnlyALocalPlayerMakeInstaGator)
{
    StartWithSteam();
    OpenLobby();
    CInstance* control = First(kMenuControl);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    h.Tick();
    Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    h.Tick();
    ASSERT_EQ(Var(control, GameVar::insta).Real(), 1.0);
    Press(kKeyI);
    Press(kKeyI);  // slot 0, on the second layout, locks character 0
    ASSERT_EQ(State(0), 2.0);
    EXPECT_EQ(Awards(), (std::vector<std::string>{"SetAchievement(insta_gator)"}));
    Press(kKeyW);
    // Slot 1 locks character 1 inside the same window, and that makes no award.
    Press(kKeyW);  // slot 1 shows character 1
    ASSERT_EQ(State(1), 2.0);
    EXPECT_TRUE(Awards().empty());
    // A slot mirrored from the server never makes it.
    Global(GameVar::a_player_types).Write(2) = 1;
    Global(GameVar::a_player_character_assignment).Write(2) = 0;
    Global(GameVar::a_players).Write(2) = "LOCKED";
    // Slot 2 is locked on character 0 only through the mirrored report, which still makes no
    // award.
    h.Tick();
    ASSERT_EQ(State(2), 2.0);
    EXPECT_TRUE(Awards().empty());
}

}  // namespace
