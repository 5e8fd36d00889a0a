// The level cursor's state and input on the real game: moves by keys, pad
// and stick, confirming and starting a world by key and by the confirm
// button, the LAN host and client, the completion counts, the room-end
// achievements and the development keys.

#include <cmath>

#include "tests/game/match_seed.h"
#include "tests/game/worlds/cursor_test_support.h"

namespace {

using namespace CursorTest;

class Cursor : public CursorGame {
protected:
    int Fades() { return int(Of(kFade).size()); }

    void ConfirmTitan(bool host)
    {
        OnMap();
        Role(host, host);
        ToTitan();
        GameCalls::CallSpy spy({"audio_play_sound"});
        const double plays = Global(GameVar::LvlDATA).Read(1, 0).val;
        PressTogether({kEnter});
        EXPECT_EQ(Real(selector, GameVar::selected), 1);
        EXPECT_EQ(Real(selector, GameVar::canClick), 0);
        ASSERT_EQ(Fades(), 1);
        EXPECT_EQ(Real(First(kFade), GameVar::target), kLevelListRoom);
        EXPECT_EQ(Real(selector, GameVar::o_temp), Id(First(kFade)));
        EXPECT_EQ(Started(spy, 39), 1);
        EXPECT_EQ(Global(GameVar::LvlDATA).Read(1, 0).val, plays + 1);
        EXPECT_EQ(Global(GameVar::levelPointer).Real(), 1);
        CInstance* tileset = First(kTilesetNeptunian);
        ASSERT_NE(tileset, nullptr);
        EXPECT_EQ(Global(GameVar::tileSet).Real(), Id(tileset));
        EXPECT_EQ(Real(selector, GameVar::target_pack_number), 1);
        EXPECT_EQ(Global(GameVar::gServerStateChanged).Real(), 1);
        const double angle = Angle();
        PressTogether({kEnter});
        PressTogether({kLeft});
        EXPECT_EQ(Fades(), 1);
        EXPECT_EQ(Started(spy, 39), 1);
        EXPECT_EQ(Angle(), angle);
    }
};

TEST_F(Cursor, StartsBrowsingPinnedToTheViewAndTurning)
{
    OnMap();
    EXPECT_EQ(Real(selector, GameVar::selected), 0);
    EXPECT_EQ(Real(selector, GameVar::target_pack_number), -1);
    EXPECT_EQ(Builtin(selector, GameVar::image_blend), 16711935);
    EXPECT_EQ(Builtin(selector, GameVar::x), kWidth / 2);
    EXPECT_EQ(Builtin(selector, GameVar::y), 2.5 * kHeight);
    const double angle = Builtin(selector, GameVar::image_angle);
    h.Tick();
    EXPECT_EQ(Builtin(selector, GameVar::image_angle), angle + 2);
    // The settled moon asks for frame 18: two frames a step towards it.
    EXPECT_EQ(Builtin(selector, GameVar::image_index), 10);
    h.Tick(5);
    EXPECT_EQ(Builtin(selector, GameVar::image_index), 18);
    // Above the map the cursor stays at one and a half view heights.
    SetBuiltin(moon, GameVar::view_yview, 0, 0);
    h.Tick();
    EXPECT_EQ(Builtin(selector, GameVar::y), 1.5 * kHeight);
}

// Right before left before up before down; one move a step, with the two
// move sounds, the first at a random pitch within 0.475 to 1.525.
TEST_F(Cursor, RightAndLeftInOneStepMoveRightOnlyWithTheMoveSounds)
{
    OnMap();
    ToTitan();
    GameCalls::CallSpy spy({"audio_play_sound", "audio_sound_pitch"});
    const double angle = Angle();
    PressTogether({kRight, kLeft});
    EXPECT_EQ(Angle(), angle - 60) << "Europa lies one place to the right";
    EXPECT_EQ(Real(selector, GameVar::server_move), 1);
    ASSERT_EQ(Started(spy, 51), 1);
    ASSERT_EQ(Started(spy, 15), 1);
    for (const auto& r : spy.CallsOf("audio_play_sound"))
        if (r.Real(0) == 51 || r.Real(0) == 15) {
            EXPECT_EQ(r.Real(1), 17);
            EXPECT_EQ(r.Real(2), 0);
        }
    ASSERT_EQ(spy.Count("audio_sound_pitch"), 1);
    EXPECT_GE(spy.CallsOf("audio_sound_pitch")[0].Real(1), 0.475);
    EXPECT_LE(spy.CallsOf("audio_sound_pitch")[0].Real(1), 1.525);
    // The moon moves now: no input until it has settled.
    spy.Clear();
    PressTogether({kLeft});
    EXPECT_EQ(Angle(), angle - 60);
    EXPECT_EQ(Started(spy, 51), 0);
    Settle();
    EXPECT_EQ(Target(), Id(First(kEuropa)));
}

// A right neighbour that is missing or hidden does not block left.
TEST_F(Cursor, WithoutAShownRightNeighbourLeftMovesInThatStep)
{
    OnMap();
    ToTitan();
    CInstance* titan = First(kTitan);
    ASSERT_EQ(Builtin(First(kIo), GameVar::visible), 0);
    for (double right : {kNoone, Id(First(kIo))}) {
        SCOPED_TRACE(right);
        Var(titan, GameVar::connection_r) = right;
        const double angle = Angle();
        PressTogether({kRight, kLeft});
        EXPECT_EQ(Angle(), angle + 60) << "back to the tutorial";
        Settle();
        EXPECT_EQ(Target(), Id(First(kTutorial)));
        ToTitan();
    }
}

TEST_F(Cursor, UpAndDownSlideTheMoonByTheRingsBetweenTheNodes)
{
    OnMap();
    // Europa (ring 2) has Io (ring 1) above and Colony (ring 3) below.
    SetFlags(GameVar::localIsUnlocked, "1111100000");
    SetFlags(GameVar::localCanUnlock, "1111100000");
    ToTitan();
    PressTogether({kRight});
    Settle();
    ASSERT_EQ(Target(), Id(First(kEuropa)));
    const double y = YGoal();
    PressTogether({kUp});
    EXPECT_EQ(YGoal(), y + 256);
    Settle();
    EXPECT_EQ(Target(), Id(First(kIo)));
    PressTogether({kDown});
    EXPECT_EQ(YGoal(), y);
    Settle();
    PressTogether({kDown});
    EXPECT_EQ(YGoal(), y - 256);
    Settle();
    EXPECT_EQ(Target(), Id(First(kColony)));
}

// The pad's button and the stick past the dead zone move too; a held stick
// moves again once the view has settled.
TEST_F(Cursor, PadButtonAndHeldStickMoveAgainOnceSettled)
{
    OnMap();
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    GamePads::Feed(pad, {kPadRight});
    h.Tick();
    GamePads::Feed(pad);
    Settle();
    ASSERT_EQ(Target(), Id(First(kTitan)));
    PressTogether({kLeft});
    Settle();
    ASSERT_EQ(Target(), Id(First(kTutorial)));
    // Held right: to Titan, nothing while the view moves, then on to Europa.
    const double angle = Angle();
    GamePads::Feed(pad, {}, {{kAxisH, 0.9f}});
    h.Tick();
    EXPECT_EQ(Angle(), angle - 60);
    h.Tick(3);
    EXPECT_EQ(Angle(), angle - 60);
    for (int i = 0; i < 200 && Angle() == angle - 60; ++i) h.Tick();
    GamePads::Feed(pad);
    EXPECT_EQ(Angle(), angle - 120);
    EXPECT_EQ(Target(), Id(First(kTitan))) << "Titan when the second move fired";
    // Within the dead zone the stick does nothing.
    Settle();
    const double settled = Angle();
    Call("gamepad_set_axis_deadzone", {0, 0.3});
    GamePads::Feed(pad, {}, {{kAxisH, -0.2f}});
    h.Tick(2);
    GamePads::Feed(pad);
    EXPECT_EQ(Angle(), settled);
}

TEST_F(Cursor, AConfirmationInTheStepOfAMoveIsIgnored)
{
    OnMap();
    PressTogether({kRight, kEnter});
    EXPECT_EQ(Real(selector, GameVar::server_confirm), 0);
    EXPECT_EQ(Fades(), 0);
    Settle();
    PressTogether({kEnter});
    EXPECT_EQ(Real(selector, GameVar::selected), 1);
    EXPECT_EQ(Fades(), 1);
}

// Titan confirmed by Enter: the fade to the level-list room, the start
// sound, Titan's play counted, the pack and a Titan tileset handed on, and
// the pack published (for a LAN host's clients).  Then no more input.
TEST_F(Cursor, ConfirmingTitanStartsItOnce) { ConfirmTitan(false); }
TEST_F(Cursor, AHostConfirmingTitanPublishesItsPack) { ConfirmTitan(true); }

// Titan confirmed on the map leads on its own through the level list and
// the destination warning into the arena, where Titan's backdrop is built.
TEST_F(Cursor, ConfirmingTitanReachesTheArenaThroughTheLevelListAndTheWarning)
{
    constexpr int32_t kEffectNeptunian = 109;
    OnMap();
    ToTitan();
    MatchSeed::Globals();
    PressTogether({kEnter});
    std::vector<int32_t> rooms{2};
    for (int i = 0; i < 2000 && Current_Room != 6; ++i) {
        h.Tick();
        if (Current_Room != rooms.back()) rooms.push_back(Current_Room);
    }
    EXPECT_EQ(rooms, (std::vector<int32_t>{2, 4, 5, 6}));
    h.Tick();
    EXPECT_EQ(Global(GameVar::levelPointer).Real(), 1);
    EXPECT_EQ(Of(kEffectNeptunian).size(), 1u);
    ASSERT_NE(First(kTilesetNeptunian), nullptr);
    EXPECT_EQ(Global(GameVar::tileSet).Real(), Id(First(kTilesetNeptunian)));
}

TEST_F(Cursor, ALockedWorldIsRefusedWithItsSoundOnly)
{
    OnMap();
    ToTitan();
    PressTogether({kRight});
    Settle();
    ASSERT_EQ(Target(), Id(First(kEuropa)));
    ASSERT_EQ(Builtin(First(kEuropa), GameVar::sprite_index), kLockedSprite);
    GameCalls::CallSpy spy({"audio_play_sound"});
    PressTogether({kEnter});
    ASSERT_EQ(spy.Count("audio_play_sound"), 1);
    EXPECT_EQ(Started(spy, 17), 1);
    EXPECT_EQ(spy.CallsOf("audio_play_sound")[0].Real(1), 18);
    EXPECT_EQ(Real(selector, GameVar::server_confirm), 0);
    EXPECT_EQ(Fades(), 0);
    // The confirm button refuses it the same way.
    MouseOnConfirm();
    spy.Clear();
    Click();
    EXPECT_EQ(Started(spy, 17), 1);
    EXPECT_EQ(Started(spy, 39), 0);
    EXPECT_EQ(Fades(), 0);
}

// A closed pod shakes and later opens on a confirmation; an open one does
// nothing.
TEST_F(Cursor, ConfirmingAClosedPodShakesIt)
{
    OnMap();
    CInstance* pod = First(kGiftStrange);
    const double before = Real(pod, GameVar::isClosed);
    ASSERT_EQ(before, 1);
    // The pod under the cursor, as a move would have brought it.
    Var(moon, GameVar::selectAngle) = 270 - 60 * 2.25;
    Var(moon, GameVar::yGoal) = Real(moon, GameVar::yInit);
    SetBuiltin(pod, GameVar::visible, 1);
    Settle();
    ASSERT_EQ(Target(), Id(pod));
    PressTogether({kEnter});
    EXPECT_EQ(Real(pod, GameVar::shakeTime), 1);
    EXPECT_EQ(Real(pod, GameVar::shakeOffset), 4);
    EXPECT_GT(Builtin(pod, GameVar::alarm, 0), 30);
    EXPECT_EQ(Fades(), 0);
    EXPECT_EQ(Real(selector, GameVar::server_confirm), 0);
}

// The confirm button: it grows under the pointer (which shows the drag
// cursor) and the nodes take no clicks; a click confirms as a key does, so
// a second click starts nothing more.
TEST_F(Cursor, TwoClicksOnTheConfirmButtonStartOneFade)
{
    OnMap();
    ToTitan();
    GameCalls::CallSpy spy({"audio_play_sound", "window_set_cursor"});
    MouseOnConfirm();
    h.Tick();
    EXPECT_DOUBLE_EQ(Real(selector, GameVar::mouseScale), 1.1);
    EXPECT_EQ(Real(selector, GameVar::canClick), 0);
    ASSERT_GE(spy.Count("window_set_cursor"), 1);
    EXPECT_EQ(spy.CallsOf("window_set_cursor").back().Real(0), -12);
    const double plays = Global(GameVar::LvlDATA).Read(1, 0).val;
    Click();
    h.Tick();
    Click();
    EXPECT_EQ(Fades(), 1);
    EXPECT_EQ(Started(spy, 39), 1);
    EXPECT_EQ(Global(GameVar::LvlDATA).Read(1, 0).val, plays + 1);
    EXPECT_EQ(Real(selector, GameVar::selected), 1);
    EXPECT_EQ(Real(selector, GameVar::target_pack_number), 1);
    EXPECT_EQ(Global(GameVar::levelPointer).Real(), 1);
    ASSERT_NE(First(kTilesetNeptunian), nullptr);
    // Selected, the cursor reads the mouse no more.
    h.MouseMove(kWidth - 10, 10);
    spy.Clear();
    h.Tick();
    EXPECT_DOUBLE_EQ(Real(selector, GameVar::mouseScale), 1.1);
    EXPECT_EQ(spy.Count("window_set_cursor"), 0);
}

TEST_F(Cursor, TheConfirmButtonNeitherGrowsTheCursorShapeOnTheConsole)
{
    OnMap();
    Global(GameVar::gConsole) = 1;
    GameCalls::CallSpy spy({"window_set_cursor"});
    MouseOnConfirm();
    h.Tick();
    h.MouseMove(kWidth - 10, 10);
    h.Tick();
    EXPECT_EQ(spy.Count("window_set_cursor"), 0);
    EXPECT_EQ(Real(selector, GameVar::canClick), 1);
}

// A client reads no keys and no click: it follows the host's move and
// starts what the host confirms.
TEST_F(Cursor, AClientFollowsTheHostsMoveAndIgnoresItsOwnInput)
{
    OnMap();
    Role(true, false);
    GameCalls::CallSpy spy({"audio_play_sound"});
    const double angle = Angle(), y = YGoal();
    for (int key : {kRight, kLeft, kUp, kDown, kEnter}) PressTogether({key});
    MouseOnConfirm();
    h.Tick();
    Click();
    EXPECT_EQ(Angle(), angle);
    EXPECT_EQ(YGoal(), y);
    EXPECT_EQ(Fades(), 0);
    EXPECT_EQ(Real(selector, GameVar::server_confirm), 0);
    for (int sound : {51, 15, 39, 17}) EXPECT_EQ(Started(spy, sound), 0) << sound;
    // What the LAN client writes on a SERVER_LEVEL_MOVE.
    Var(selector, GameVar::server_move) = 1;
    Var(selector, GameVar::server_select_x) = 210;
    Var(selector, GameVar::server_select_y) = 256;
    h.Tick();
    EXPECT_EQ(Angle(), 210);
    EXPECT_EQ(YGoal(), Real(moon, GameVar::yInit) - 256);
    EXPECT_EQ(Real(selector, GameVar::server_move), 0);
    EXPECT_EQ(Started(spy, 51), 1);
    EXPECT_EQ(Started(spy, 15), 1);
    h.Tick();
    EXPECT_EQ(Started(spy, 51), 1) << "once";
}

// What the LAN client writes on a SERVER_LEVEL_CONFIRM: a pack outside 0 to
// 9 is dropped; a real one starts that pack, whatever is under the cursor.
TEST_F(Cursor, AClientStartsTheHostsPackAndDropsANumberThatIsNoPack)
{
    OnMap();
    Role(true, false);
    for (double bad : {12.0, 255.0}) {
        Var(selector, GameVar::server_confirm) = 1;
        Var(selector, GameVar::target_pack_number) = bad;
        h.Tick();
        EXPECT_EQ(Real(selector, GameVar::selected), 0) << bad;
        EXPECT_EQ(Real(selector, GameVar::server_confirm), 0) << bad;
        EXPECT_EQ(Fades(), 0) << bad;
    }
    GameCalls::CallSpy spy({"audio_play_sound"});
    Var(selector, GameVar::server_confirm) = 1;
    Var(selector, GameVar::target_pack_number) = 3;
    h.Tick();
    EXPECT_EQ(Real(selector, GameVar::selected), 1);
    ASSERT_EQ(Fades(), 1);
    EXPECT_EQ(Real(First(kFade), GameVar::target), kLevelListRoom);
    EXPECT_EQ(Started(spy, 39), 1);
    EXPECT_EQ(Global(GameVar::levelPointer).Real(), 3);
    EXPECT_EQ(Global(GameVar::LvlDATA).Read(3, 0).val, 0) << "a client counts the match once it is won";
    ASSERT_NE(First(kTilesetMagmatic), nullptr);
    EXPECT_EQ(Global(GameVar::tileSet).Real(), Id(First(kTilesetMagmatic)));
    EXPECT_EQ(Real(selector, GameVar::target_pack_number), 3);
    EXPECT_EQ(Global(GameVar::gServerStateChanged).Real(), 0) << "a client tells nobody";
}

// The host publishes every move for its clients.
TEST_F(Cursor, TheHostPublishesEachMove)
{
    OnMap();
    Role(true, true);
    PressTogether({kRight});
    EXPECT_EQ(Global(GameVar::gServerStateChanged).Real(), 1);
    EXPECT_EQ(Real(selector, GameVar::server_select_x), Angle());
    EXPECT_EQ(Real(selector, GameVar::server_select_y), Real(moon, GameVar::yInit) - YGoal());
    EXPECT_EQ(Real(selector, GameVar::server_move), 1);
    // The next local input clears the move flag.
    Settle();
    EXPECT_EQ(Real(selector, GameVar::server_move), 0);
}

// "1" counts as completed, "9" as completed and top grade, "0" as neither;
// on the tutorial the counts of the pack before stay.
TEST_F(Cursor, CountsTheSelectedPacksCompletionAndKeepsThemOnTheTutorial)
{
    OnMap();
    for (auto [level, code] : {std::pair{0, "1"}, std::pair{1, "9"}, std::pair{2, "9"}, std::pair{15, "3"}})
        Global(GameVar::LvlCOMP1).Write(1, level) = code;
    Global(GameVar::LvlCOMP1).Write(1, 16) = "9";  // beyond Titan's 16 levels
    Global(GameVar::LvlCOMP2).Write(1, 3) = "9";
    ToTitan();
    EXPECT_EQ(Real(selector, GameVar::completion1A), 4);
    EXPECT_EQ(Real(selector, GameVar::completion1B), 2);
    EXPECT_EQ(Real(selector, GameVar::completion2A), 1);
    EXPECT_EQ(Real(selector, GameVar::completion2B), 1);
    PressTogether({kLeft});
    Settle();
    ASSERT_EQ(Target(), Id(First(kTutorial)));
    EXPECT_EQ(Real(selector, GameVar::completion1A), 4);
    EXPECT_EQ(Real(selector, GameVar::completion1B), 2);
}

// While the moon moves or the camera travels, the panel's counters go back
// to their start.
TEST_F(Cursor, ThePanelRestartsWhileTheViewMoves)
{
    OnMap();
    h.Tick(60);
    ASSERT_GT(Real(selector, GameVar::textCount2B), 0);
    ASSERT_GT(Real(selector, GameVar::flavourAlpha), 0);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    h.Tick();
    Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    // (The draw of that frame advanced them by one.)
    EXPECT_LE(Real(selector, GameVar::textCount2B), 1);
    EXPECT_LE(Real(selector, GameVar::flavourAlpha), 0.025 + 1e-9);
    EXPECT_LE(Real(selector, GameVar::barCount4), -9);
}

class CursorRoomEnd : public CursorGame {
protected:
    void RoomEnd() { PerformEvent(selector, selector, kSelector, EVENT_OTHER, 5); }
    // Every world node, pods and pointers included.
    std::vector<CInstance*> Nodes()
    {
        std::vector<CInstance*> all;
        for (int32_t o = kTutorial; o <= kSSBPointerL; ++o)
            for (CInstance* node : Of(o)) all.push_back(node);
        return all;
    }
    void AllPacks(double silver, double gold)
    {
        for (CInstance* node : Nodes()) {
            Var(node, GameVar::completion1APercentage) = silver;
            Var(node, GameVar::completion1BPercentage) = gold;
        }
    }
};

TEST_F(CursorRoomEnd, EveryWorldAtItsShareReportsSilverAndGoldForAll)
{
    OnMap();
    Global(GameVar::LEVEL_STATE) = "LOBBY";  // the nodes keep their shares
    GameCalls::CallSpy spy({"steam_set_achievement"}, GameCalls::kRecordOnly);
    struct Case {
        bool steam;
        double silver, gold;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{true, 1, 1, {"silver_all", "gold_all"}}, Case{true, 1, 0.5, {"silver_all"}},
                          Case{false, 1, 1, {}}, Case{true, 0.6, 0.6, {}}}) {
        SCOPED_TRACE(std::to_string(c.silver) + " " + std::to_string(c.gold));
        spy.Clear();
        Global(GameVar::gSteamAPI) = c.steam ? 1 : 0;
        AllPacks(c.silver, c.gold);
        RoomEnd();
        std::vector<std::string> names;
        for (const auto& r : spy.Calls()) names.push_back(r.Text(0));
        EXPECT_EQ(names, c.names);
    }
    // The packs 1 to 9 and the pods count their shares; only the nine
    // packs count in the number; the tutorial and pointers not at all.
    AllPacks(1, 1);
    RoomEnd();
    EXPECT_EQ(Real(selector, GameVar::totalChecked), 9);
    EXPECT_EQ(Real(selector, GameVar::totalSilverPercent), 13);
    // The pods add to the sums: a pod far short pulls silver under 99
    // percent of nine worlds.
    Var(First(kGiftStrange), GameVar::completion1APercentage) = -4;
    spy.Clear();
    RoomEnd();
    EXPECT_EQ(spy.CallsOf("steam_set_achievement").size(), 1u) << "gold only";
}

TEST_F(CursorRoomEnd, WithoutAnyPackNeitherAchievementIsSet)
{
    OnMap();
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Global(GameVar::gSteamAPI) = 1;
    for (CInstance* node : Nodes()) Var(node, GameVar::packN) = 0;
    GameCalls::CallSpy spy({"steam_set_achievement"}, GameCalls::kRecordOnly);
    RoomEnd();
    EXPECT_EQ(Real(selector, GameVar::totalChecked), 0);
    EXPECT_EQ(spy.Count("steam_set_achievement"), 0);
    // Account mode off the console reports nothing either.
    Global(GameVar::gUseLocalData) = 0;
    AllPacks(1, 1);
    RoomEnd();
    EXPECT_EQ(spy.Count("steam_set_achievement"), 0);
}

// F12 gives the selected pack the next preset; F1 resets every world's
// level codes and unlock permission; in a release build neither acts.
TEST_F(Cursor, TheDevelopmentKeysActOnlyOutsideARelease)
{
    OnMap();
    ToTitan();
    auto codes = [](const LinkNameRecord& table, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += CValue(Global(table).Read(1, i)).Text();
        return s;
    };
    PressTogether({kF12});
    PressTogether({kF1});
    EXPECT_EQ(codes(GameVar::LvlCOMP1, 16), std::string(16, '0'));
    EXPECT_EQ(Real(First(kTitan), GameVar::cheat), 0);
    EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(1)).Text()), "1");

    Global(GameVar::RELEASE) = 0;
    const char* expected[5][2] = {{"1111111111111111", "0000"},
                                  {"9999999999999999", "0000"},
                                  {"9999999999999999", "1111"},
                                  {"9999999999999999", "9999"},
                                  {"9999999999999999", "9999"}};
    for (int press = 0; press < 5; ++press) {
        SCOPED_TRACE(press);
        PressTogether({kF12});
        EXPECT_EQ(codes(GameVar::LvlCOMP1, 16), expected[press][0]);
        EXPECT_EQ(codes(GameVar::LvlCOMP2, 4), expected[press][1]);
        EXPECT_EQ(CValue(Global(GameVar::LvlCOMP1).Read(1, 16)).Text(), std::string("0")) << "only Titan's 16";
        EXPECT_EQ(Real(First(kTitan), GameVar::cheat), press + 1);
    }
    Global(GameVar::LvlCOMP1).Write(7, 23) = "9";
    Global(GameVar::LvlCOMP2).Write(7, 0) = "9";
    Global(GameVar::LEVEL_STATE) = "LOBBY";  // the packs' unlock rules hold still
    PressTogether({kF1});
    for (int w = 0; w < 10; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(w)).Text()), "0");
        for (int l = 0; l < 24; ++l) EXPECT_EQ(std::string(CValue(Global(GameVar::LvlCOMP1).Read(w, l)).Text()), "0");
    }
    EXPECT_EQ(codes(GameVar::LvlCOMP2, 4), "9999") << "rare codes stay";
    EXPECT_EQ(std::string(CValue(Global(GameVar::LvlCOMP2).Read(7, 0)).Text()), "9");
}

}  // namespace
