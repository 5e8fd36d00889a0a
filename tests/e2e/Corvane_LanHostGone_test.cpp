// A LAN game whose host leaves, as two players on one machine would run it:
// two copies of the shipped game in a network namespace of the test's own
// (only loopback, with a route that keeps the discovery broadcast on it),
// each on an X server of its own.  The first copy hosts and opens a match
// with its two keyboard players; the second joins.  In the first round the
// host goes to its main menu through the pause menu, which ends its hosting.
// The joined copy, which hears nothing more from it, must show the message
// that the host has left, at its own main menu, within the time-out and a
// second after; a click closes the message, and the main menu stays.
//
// The test judges from the frame logs the copies write (CORVANE_FRAME_LOG):
// every frame shown, the step it showed, when it was done on the machine's
// monotonic clock, its room and its picture as block means.  Both copies
// play on the frame clock (-playbackspeed), so their steps are their game
// time; the clock only finds the joined copy's last frames before the
// host's pause and before the host's menu room came, and from there the
// joined copy's own steps are counted.  However busy the machine, the
// judgement is the same.
//
// The test needs unshare and ip (tools/loopback-netns: as root a network
// namespace, for anyone else a user namespace with one) and Xvfb; without
// them it is skipped with the reason.

#include <cmath>

#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace E2E;

// Both copies play at this many times the game's rate on the frame clock,
// on small X screens (every pixel is drawn in software).
constexpr double kSpeed = 4.0;
constexpr const char* kScreen = "640x360x24";
// The frame logs' pictures: blocks of 32 pixels (20 x 11 on the screen),
// of the rooms from room change 6 on (the menu room after the round: the
// intro, the main menu, the world map, the warning and the arena come
// first).
constexpr int kBlock = 32;
constexpr int kMenuAgain = 6;
// The time-out and a second, in steps at the game's 60 a second.
constexpr int64_t kTimeOutSteps = 300, kSecondSteps = 60;
// The joined copy's main menu shown without the message for this many
// steps after it was closed ends the watch.
constexpr int64_t kMenuAfterSteps = 180;

// Whether a picture shows the host's message: the pop-up's veil darkens the
// whole window and its grey band lies across the middle, so the middle rows
// of blocks are of one mid grey (but for the text) and the top row nearly
// black.
bool ShowsTheMessage(const Frame& f)
{
    const int columns = f.columns, rows = f.rows;
    if (columns <= 0 || rows < 9) return false;
    int band = 0, dark = 0;
    for (int c = 0; c < columns; ++c) {
        for (int r = rows / 2 - 1; r <= rows / 2 + 1; ++r) {
            const int m = f.means[size_t(r * columns + c)];
            band += m > 45 && m < 75 ? 1 : 0;
        }
        dark += f.means[size_t(c)] < 30 ? 1 : 0;
    }
    return band >= 3 * columns * 3 / 4 && dark >= columns * 3 / 4;
}

const Frame* FirstIn(const std::vector<Frame>& frames, int change)
{
    for (const Frame& f : frames)
        if (f.roomChanges == change) return &f;
    return nullptr;
}

// The last frame done before the clock time, or null.
const Frame* LastBefore(const std::vector<Frame>& frames, int64_t time)
{
    const Frame* last = nullptr;
    for (const Frame& f : frames)
        if (f.time < time) last = &f;
    return last;
}

// What the joined copy showed in its menu room after the round: the first
// picture with the message, the first after it without, and how many steps
// of pictures without it followed to the end (the message must not come
// back).
struct Menu {
    const Frame* message = nullptr;
    const Frame* closed = nullptr;
    int64_t stepsAfter = 0;
    bool cameBack = false;
};

Menu ReadMenu(const std::vector<Frame>& frames)
{
    Menu m;
    for (const Frame& f : frames) {
        if (f.roomChanges != kMenuAgain || f.columns == 0) continue;
        const bool shown = ShowsTheMessage(f);
        if (!m.message) {
            if (shown) m.message = &f;
        } else if (!m.closed) {
            if (!shown) m.closed = &f;
        } else if (shown) {
            m.cameBack = true;
        }
        if (m.closed) m.stepsAfter = f.step - m.closed->step;
    }
    return m;
}

// The frames (steps, from 0) of a script of tests/e2e/scripts on which the
// left mouse button is pressed, and how many frames the script has.
std::vector<int64_t> ScriptFramesClicking(const std::string& script, int64_t* frames)
{
    struct Sink : InputScript::FrameSink {
        int64_t frame = 0;
        std::vector<int64_t> found;
        bool Put(const InputScript::Frame& f) override
        {
            if (f.mousePressed[0]) found.push_back(frame);
            ++frame;
            return true;
        }
    } sink;
    const InputScript::Result result =
        InputScript::Compile(ReadText(std::string(E2E_SCRIPTS_DIR) + "/" + script), script, sink);
    if (!result.ok) ADD_FAILURE() << result.error;
    *frames = sink.frame;
    return sink.found;
}

TEST(CorvaneLanHostGone, TheJoinedCopyGoesBackToItsMainMenuAndSaysSo)
{
    std::string why;
    if (!LoopbackNamespaceAvailable(&why))
        GTEST_SKIP() << "no loopback-only network namespace can be made (" << why
                     << "); the LAN game is only run inside one, so that nothing it sends leaves this machine";
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";

    // The host's step on the pause menu's "Main Menu" (its last Enter), and
    // the joined copy's clicks.
    const std::vector<int64_t> enters = ScriptFramesPressing("lan_leave_host.txt", "enter");
    ASSERT_FALSE(enters.empty());
    const int64_t leave = enters.back();
    // Its pause (its last Escape): it sends its round's updates up to then.
    const std::vector<int64_t> escapes = ScriptFramesPressing("lan_leave_host.txt", "escape");
    ASSERT_FALSE(escapes.empty());
    const int64_t pause = escapes.back();
    int64_t joinedSteps = 0;
    const std::vector<int64_t> clicks = ScriptFramesClicking("lan_leave_join.txt", &joinedSteps);
    ASSERT_FALSE(clicks.empty());

    const fs::path folder = OutputFolder("lan_host_gone");
    XTest::Xvfb hostScreen, joinedScreen;
    ASSERT_TRUE(hostScreen.Start(kScreen)) << hostScreen.why();
    ASSERT_TRUE(joinedScreen.Start(kScreen)) << joinedScreen.why();
    const LanCopy host{folder / "host", hostScreen.display, hostScreen.token()},
        joined{folder / "joined", joinedScreen.display, joinedScreen.token()};
    ASSERT_TRUE(PrepareLanCopy(host, "lan_leave_host.txt"));
    ASSERT_TRUE(PrepareLanCopy(joined, "lan_leave_join.txt"));
    // Both copies in one namespace, the joining copy first.
    const auto begun = std::chrono::steady_clock::now();
    LanPair run(folder, host, joined, kBlock, std::to_string(kMenuAgain) + "-99", kSpeed);
    ASSERT_TRUE(run.Started());

    // Until the joined copy has shown its main menu without the message for
    // a while after the message, or has played its whole script (nothing
    // more comes then: the game plays on without input), or the bound (a
    // busy machine draws slowly; the copies' own steps decide the outcome);
    // at once when a copy ends, or shows a script error.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(850);
    while (std::chrono::steady_clock::now() < until) {
        const std::vector<Frame> frames = ReadFrameLog(joined.folder / "frames.log");
        if (!frames.empty() && frames.back().step >= joinedSteps) break;
        const std::vector<std::string> rooms = RoomsEntered(joined.folder / "memory.log");
        if (rooms.size() >= size_t(kMenuAgain) && rooms.back() == "MENU") {
            const Menu m = ReadMenu(frames);
            if (m.closed && m.stepsAfter >= kMenuAfterSteps) break;
        }
        const std::string trouble = run.Trouble();
        if (!trouble.empty()) {
            run.Stop();
            FAIL() << trouble;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    run.Stop();
    RecordProperty("seconds",
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()));

    const std::vector<std::string> match = {"LEVELS", "WARNING", "GAME", "MENU"};
    const std::vector<std::string> hostRooms = RoomsEntered(host.folder / "memory.log");
    ASSERT_GE(hostRooms.size(), 2u) << ReadText(host.folder / "err.txt");
    EXPECT_EQ(std::vector<std::string>(hostRooms.begin() + 2, hostRooms.end()), match)
        << "the host's match, left for its main menu";
    const std::vector<std::string> joinedRooms = RoomsEntered(joined.folder / "memory.log");
    ASSERT_GE(joinedRooms.size(), 2u) << ReadText(joined.folder / "err.txt");
    EXPECT_EQ(std::vector<std::string>(joinedRooms.begin() + 2, joinedRooms.end()), match)
        << "the joined copy follows the host into the round, then goes back to its menu room and stays";

    const std::vector<Frame> h = ReadFrameLog(host.folder / "frames.log");
    const std::vector<Frame> j = ReadFrameLog(joined.folder / "frames.log");
    ASSERT_FALSE(h.empty()) << "the host's frame log";
    ASSERT_FALSE(j.empty()) << "the joined copy's frame log";

    // The host left: its first frame in its menu room, after the pause
    // menu's "Main Menu" and its fade.  From the joined copy's last frame
    // before it, its own steps are counted.
    const Frame* hostBack = FirstIn(h, kMenuAgain);
    ASSERT_TRUE(hostBack) << "the host never went back to its menu room";
    EXPECT_GT(hostBack->step, leave) << "the host's menu room came with its \"Main Menu\"";
    const Frame* joinedThen = LastBefore(j, hostBack->time);
    ASSERT_TRUE(joinedThen) << "the joined copy showed nothing before the host left";
    EXPECT_EQ(joinedThen->room, "GAME") << "the joined copy was in the round when the host left it";
    const Frame* joinedBack = FirstIn(j, kMenuAgain);
    ASSERT_TRUE(joinedBack) << "the joined copy never went back to its menu room";
    const Menu m = ReadMenu(j);
    std::ofstream traces(folder / "traces.txt");
    traces << "host: \"Main Menu\" at step " << leave << ", menu room from step " << hostBack->step
           << "; joined: step " << joinedThen->step << " then, menu room from step " << joinedBack->step
           << " (+" << joinedBack->step - joinedThen->step << "), the message from step "
           << (m.message ? m.message->step : -1) << ", closed at step " << (m.closed ? m.closed->step : -1)
           << ", then " << m.stepsAfter << " steps of the main menu\n";
    ASSERT_TRUE(m.message) << "the joined copy never showed the message (traces.txt)";
    EXPECT_LE(m.message->step - joinedThen->step, kTimeOutSteps + kSecondSteps)
        << "the message within the time-out and a second of the host's leaving, in the joined copy's steps";
    // Not too soon: the host sent its round's updates up to its pause, so
    // the joined copy heard from it at least until its last frame before
    // the host's pause, and gives it up no sooner than the time-out after.
    const Frame* hostPause = nullptr;
    for (const Frame& f : h)
        if (!hostPause && f.step >= pause) hostPause = &f;
    ASSERT_TRUE(hostPause) << "the host's frame of its pause";
    const Frame* joinedAtPause = LastBefore(j, hostPause->time);
    ASSERT_TRUE(joinedAtPause) << "the joined copy showed nothing before the host paused";
    traces << "joined: step " << joinedAtPause->step << " at the host's pause (step " << pause << ")\n";
    EXPECT_GE(joinedBack->step - joinedAtPause->step, kTimeOutSteps)
        << "the joined copy gave its host up before it had been silent for the time-out";
    EXPECT_LE(m.message->step - joinedBack->step, 2) << "the message is up as the menu room comes";

    // A click closes the message: it stays up to the first click from its
    // first step on (a click in that very step closes it too), and goes in
    // the 20 steps of its close.
    const int64_t click = [&] {
        for (int64_t c : clicks)
            if (c >= m.message->step) return c;
        return int64_t(-1);
    }();
    ASSERT_GT(click, 0) << "the joined copy's script clicks after the message came";
    ASSERT_TRUE(m.closed) << "the message was not closed by the click at step " << click;
    EXPECT_GT(m.closed->step, click) << "the message stays up until a click";
    EXPECT_LE(m.closed->step, click + 21) << "the click at step " << click << " closes the message";
    EXPECT_FALSE(m.cameBack) << "the message came back";
    EXPECT_GE(m.stepsAfter, kMenuAfterSteps) << "the main menu after the message";

    // Then the main menu, as the host shows its own: the joined copy's last
    // picture differs from the host's last one in at most a tenth of the
    // blocks (the floating menu, the decorative bullets).  A black window
    // differs from it in more, and the message in far more.
    const auto lastPicture = [](const std::vector<Frame>& frames) -> const Frame* {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->roomChanges == kMenuAgain && it->columns > 0) return &*it;
        return nullptr;
    };
    const Frame* hostMenu = lastPicture(h);
    const Frame* joinedMenu = lastPicture(j);
    ASSERT_TRUE(hostMenu && joinedMenu && hostMenu->means.size() == joinedMenu->means.size())
        << "both copies' pictures of their main menus";
    int differ = 0;
    for (size_t b = 0; b < hostMenu->means.size(); ++b)
        differ += std::abs(hostMenu->means[b] - joinedMenu->means[b]) > 32 ? 1 : 0;
    traces << "main menus at steps " << hostMenu->step << " (host) and " << joinedMenu->step << " (joined): "
           << differ << " of " << hostMenu->means.size() << " blocks differ\n";
    EXPECT_LE(10 * differ, int(hostMenu->means.size())) << "the joined copy's main menu, like the host's";

    EXPECT_EQ(ErrorLines(ReadText(host.folder / "out.txt") + ReadText(host.folder / "err.txt")),
              std::vector<std::string>{});
    EXPECT_EQ(ErrorLines(ReadText(joined.folder / "out.txt") + ReadText(joined.folder / "err.txt")),
              std::vector<std::string>{});
}

}  // namespace
