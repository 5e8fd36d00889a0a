// A joined copy whose host falls silent: after the time-out (5 s of game
// time with nothing accepted) it closes its link and goes back to its main
// menu, which says that the host has left, a message the player closes with
// a key, a click or a pad's A.  A host that keeps its link alive keeps its
// client, and a client still waiting for its first packet waits on.  A plain
// socket plays the host; the copy runs the real menu room.

#include <array>

#include "tests/game/lan/joined_copy_support.h"

namespace {

using namespace MenusTest;
using LanTest::Bytes;
using LanTest::Packet;
using LanTest::Peer;

constexpr int32_t kMenuRoom = 2, kArenaRoom = 6, kVictoryRoom = 7;
constexpr int32_t kPopUp = GameObj::obj_warning_host;
constexpr int kEnter = 13, kEscape = 27, kDown = 40, kGpFace1 = 32769;
// The time-out in steps at the game's 60 steps a second, and the second
// within which the copy must be back at its menu after it.
constexpr int kTimeOutSteps = 300, kSecond = 60;

class LanHostGone : public LanTest::JoinedCopy {
protected:
    LanHostGone()
    {
        // The arena without its round, the victory room without its scene:
        // the copy only has to be there when its host goes.
        withoutRound = true;
        for (int32_t object : {GameObj::obj_win_tower, GameObj::obj_menu_moon, GameObj::WINCONTROL})
            leftOut.push_back({kVictoryRoom, object});
    }

    // Steps until the pop-up is up, at most `limit`; how many it took (0 if
    // it never came).
    int StepsToPopUp(int limit)
    {
        for (int step = 1; step <= limit; ++step) {
            h.Tick();
            if (!Of(kPopUp).empty()) return step;
        }
        return 0;
    }

    // The copy is on its main screen with the host's message, out of
    // network play for good.
    void ExpectBackAtTheMainMenu()
    {
        EXPECT_EQ(Current_Room, kMenuRoom);
        EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "MAIN") << "the main screen, not the lobby";
        ASSERT_EQ(Of(kPopUp).size(), 1u);
        EXPECT_STREQ(Var(First(kPopUp), GameVar::myMessage).Text(), "The host has left the game.");
        EXPECT_EQ(Client(), nullptr) << "the link is closed";
        ASSERT_NE(Setup(), nullptr);
        EXPECT_EQ(Var(Setup(), GameVar::client_join).Real(), 0);
        EXPECT_EQ(Global(GameVar::gNetworked).Real(), 0);
        host.Take();
        h.Tick(90);
        EXPECT_EQ(Client(), nullptr) << "no client is made again";
        EXPECT_TRUE(host.Take().empty()) << "nothing more goes to the host";
        EXPECT_GE(Global(GameVar::mUDPSocket).Real(), 0) << "the listening socket is back";
        EXPECT_EQ(Of(kPopUp).size(), 1u) << "the message waits for the player";
    }
};

// Where the copy is when its host goes: its lobby, a round, a round its
// player paused (the only way out there was before: the pause menu), the
// victory room (whose way back leads to the lobby otherwise).
struct Where {
    const char* name;
    int32_t room;
    bool paused;
};
const Where kWhere[] = {{"Lobby", kMenuRoom, false},
                        {"Round", kArenaRoom, false},
                        {"PausedRound", kArenaRoom, true},
                        {"VictoryRoom", kVictoryRoom, false}};

class LanHostGoneFrom : public LanHostGone, public testing::WithParamInterface<int> {};

TEST_P(LanHostGoneFrom, BackAtTheMainMenuWithinASecondAfterTheTimeOut)
{
    const Where& where = kWhere[GetParam()];
    Join();
    if (HasFatalFailure()) return;
    if (where.room != kMenuRoom) Enter(where.room);
    if (where.paused) {
        Press(kEscape);
        h.Tick();
        ASSERT_EQ(Global(GameVar::gPauseState).Real(), 1);
    }
    // The host's last word, then nothing.
    Tell(LanTest::kKeepAlive);
    h.Tick();
    h.Tick(kTimeOutSteps - 2);
    EXPECT_EQ(Current_Room, where.room) << "not before the time-out";
    EXPECT_TRUE(Of(kFade).empty());
    ASSERT_NE(Client(), nullptr);
    const int steps = StepsToPopUp(2 + kSecond);
    ASSERT_GT(steps, 0) << "no message within a second after the time-out";
    ExpectBackAtTheMainMenu();
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0) << "no pause is left over";
}

INSTANTIATE_TEST_SUITE_P(Rooms, LanHostGoneFrom, testing::Range(0, int(std::size(kWhere))),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kWhere[info.param].name); });

// A host that only keeps the link alive (a paused round sends nothing else)
// keeps its client for as long as it does.
TEST_F(LanHostGone, KeepAlivesKeepTheClient)
{
    Join();
    if (HasFatalFailure()) return;
    Enter(kArenaRoom);
    for (int step = 0; step < 3 * kTimeOutSteps; ++step) {
        if (step % kSecond == 0) Tell(LanTest::kKeepAlive);
        h.Tick();
    }
    EXPECT_EQ(Current_Room, kArenaRoom);
    EXPECT_NE(Client(), nullptr);
    EXPECT_TRUE(Of(kFade).empty());
    EXPECT_EQ(Global(GameVar::gNetworked).Real(), 1);
}

// A copy that asked to join and has heard nothing yet (a host that is full,
// or not there) is still joining: it keeps waiting on the main menu's lists,
// where the player can go on, and no message comes.
TEST_F(LanHostGone, AClientStillJoiningWaitsOn)
{
    AskToJoin();
    if (HasFatalFailure()) return;
    h.Tick(3 * kTimeOutSteps);
    EXPECT_NE(Client(), nullptr);
    EXPECT_TRUE(Of(kPopUp).empty());
    EXPECT_TRUE(Of(kFade).empty());
}

// The message holds the main menu until the player closes it with Enter,
// Escape, a click or a pad's A; it then goes in the 20 steps of its close,
// and the menu takes the keyboard again.
TEST_F(LanHostGone, TheMessageClosesOnAKeyAClickOrAPadsA)
{
    Join();
    if (HasFatalFailure()) return;
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    Tell(LanTest::kKeepAlive);
    h.Tick();
    ASSERT_GT(StepsToPopUp(kTimeOutSteps + kSecond), 0);
    // The main menu comes and waits: keys do not reach it.
    for (int step = 0; step < 90 && Of(kMainMenu).empty(); ++step) h.Tick();
    ASSERT_NE(First(kMainMenu), nullptr);
    Press(kDown);
    h.Tick();
    EXPECT_EQ(Var(First(kMainMenu), GameVar::menu_select).Real(), 0) << "the menu waits while the message is up";
    for (const char* what : {"Enter", "Escape", "click", "pad A"}) {
        SCOPED_TRACE(what);
        if (Of(kPopUp).empty()) Call("instance_create", {0, 0, kPopUp});
        h.Tick(3);
        ASSERT_EQ(Of(kPopUp).size(), 1u);
        const std::string w = what;
        if (w == "Enter") {
            Press(kEnter);
        } else if (w == "Escape") {
            Press(kEscape);
        } else if (w == "click") {
            h.MouseButton(1, true);
            h.Tick();
            h.MouseButton(1, false);
        } else {
            PadPress(pad, {kGpFace1});
        }
        h.Tick(18);
        EXPECT_EQ(Of(kPopUp).size(), 1u) << "closing";
        h.Tick(3);
        EXPECT_TRUE(Of(kPopUp).empty()) << "closed";
    }
    Press(kDown);
    h.Tick();
    EXPECT_EQ(Var(First(kMainMenu), GameVar::menu_select).Real(), 1) << "the menu takes the keys again";
}

// The message as the screen shows it: it covers the whole GUI layer, the
// 1920 x 1080 game area however large the window (here 1280 x 720), with a
// veil, a band across the window's whole width and its text in the middle;
// its prompt names Enter beside the pad's button.  The pop-up stands alone
// in a white room, so the veil shows where it darkens.
TEST_F(LanHostGone, TheMessageCoversTheGameAreaWithItsTextInTheMiddle)
{
    gdw::Room room("rm_host_gone_message");
    room.width = 1280;
    room.height = 720;
    room.speed = 60;
    room.colour = 0xFFFFFF;
    extraRooms.push_back(room);
    StartGame(true);
    ASSERT_FALSE(HasFatalFailure());
    Enter(addedRooms.at(0));
    Call("display_set_gui_size", {1920, 1080});
    GameCalls::CallSpy spy({"draw_text", "draw_text_ext"});
    Call("instance_create", {0, 0, kPopUp});
    h.Tick(2);  // its first step has faded it in
    const auto texts = spy.CallsOf("draw_text");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text(2), "WARNING:");
    EXPECT_EQ(texts[1].Text(2), "< Press ENTER or             to continue >");
    const auto message = spy.CallsOf("draw_text_ext");
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message[0].Text(2), "The host has left the game.");

    auto channels = [](uint32_t p) { return std::array<int, 3>{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)}; };
    auto dark = [&](uint32_t p) {
        for (int c : channels(p))
            if (c > 40) return false;
        return true;
    };
    auto grey = [&](uint32_t p) {
        const auto c = channels(p);
        return c[0] >= 45 && c[0] <= 80 && c[1] == c[0] && c[2] == c[0];
    };
    // The layer is drawn at two thirds: the band runs from 192 above the
    // layer's middle to 192 below it.
    const int bandTop = (540 - 192) * 2 / 3, bandBottom = (540 + 192) * 2 / 3;
    for (int x : {0, kWidth / 2, kWidth - 1}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(dark(m_gl->Pixel(x, 0))) << "the veil at the window's top: " << std::hex << m_gl->Pixel(x, 0);
        EXPECT_TRUE(dark(m_gl->Pixel(x, kHeight - 1))) << "the veil at its bottom: " << std::hex << m_gl->Pixel(x, kHeight - 1);
        EXPECT_TRUE(dark(m_gl->Pixel(x, bandTop - 4))) << "above the band";
        EXPECT_TRUE(grey(m_gl->Pixel(x, bandTop + 4))) << "the band's top: " << std::hex << m_gl->Pixel(x, bandTop + 4);
        EXPECT_TRUE(grey(m_gl->Pixel(x, bandBottom - 4))) << "the band's bottom: " << std::hex << m_gl->Pixel(x, bandBottom - 4);
        EXPECT_TRUE(dark(m_gl->Pixel(x, bandBottom + 4))) << "below the band";
    }
    // The text: white on the band, in the window's middle third (the heading
    // and the message start 240 left of the layer's middle, the prompt ends
    // 60 right of it), none in the band's left and right thirds.
    auto brightIn = [&](int x0, int x1) {
        int n = 0;
        for (uint32_t p : m_gl->Pixels(x0, bandTop + 8, x1 - x0, bandBottom - bandTop - 16)) {
            const auto c = channels(p);
            n += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
        return n;
    };
    EXPECT_EQ(brightIn(0, kWidth / 3 - 40), 0) << "no text in the band's left third";
    EXPECT_GT(brightIn(kWidth / 3 - 40, kWidth * 2 / 3 + 40), 500) << "the text in the middle";
    EXPECT_EQ(brightIn(kWidth * 2 / 3 + 40, kWidth), 0) << "no text in the band's right third";
    EXPECT_EQ(h.Console().find("ERROR"), std::string::npos) << h.Console();
}

}  // namespace
