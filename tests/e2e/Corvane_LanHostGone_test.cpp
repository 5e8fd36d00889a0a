// A LAN game whose host leaves, as two players on one machine would run it:
// two copies of the shipped game in a network namespace of the test's own
// (only loopback, with a route that keeps the discovery broadcast on it),
// each on an X server of its own.  The first copy hosts and opens a match
// with its two keyboard players; the second joins.  In the first round the
// host goes to its main menu through the pause menu, which ends its hosting.
// The joined copy, which hears nothing more from it, must be back at its own
// main menu within the time-out and a second after, with the message that
// the host has left; a click closes the message, and the main menu stays.
//
// Time is the joined copy's own: both copies play back at four times the
// game's rate on the frame clock, and the joined copy takes a screenshot
// every 20 of its steps, which the test counts.  Its count when the host's
// mark appears (the host's screenshot, once its main menu is up) and when
// the joined copy enters its menu room gives the steps between the two,
// whatever pace a busy machine leaves each copy.
//
// The test needs root, unshare and ip (for the namespace) and Xvfb; without
// them it is skipped with the reason.

#include <unistd.h>

#include <cmath>

#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace E2E;

bool CanMakeLoopbackNamespace(std::string* why)
{
    if (geteuid() != 0) {
        *why = "a network namespace needs root";
        return false;
    }
    if (system("command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1") != 0) {
        *why = "unshare or ip is missing";
        return false;
    }
    if (system("unshare --net true >/dev/null 2>&1") != 0) {
        *why = "unshare --net fails here (no permission for namespaces)";
        return false;
    }
    return true;
}

constexpr double kSpeed = 4.0;
constexpr const char* kScreen = "640x360x24";
// The joined copy's screenshot cadence in its steps (lan_leave_join.txt),
// the time-out and a second, in steps at the game's 60 a second.
constexpr int kShotSteps = 20, kTimeOutSteps = 300, kSecondSteps = 60;
// The joined copy's screenshots in all: once it has taken them, its script
// is over and nothing more is to come.
constexpr size_t kJoinedShots = 80 + 25 * 3;

// How many screenshots a copy's save area holds.
size_t ShotCount(const fs::path& saveArea)
{
    size_t n = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(saveArea / "Screenshots", ignored))
        n += entry.path().extension() == ".png" ? 1 : 0;
    return n;
}

// Whether the window shows the host's message: the pop-up's veil darkens
// the whole window and its grey band lies across the middle, so the middle
// rows of blocks are of one mid grey (but for the text) and the top rows
// nearly black.
bool ShowsTheMessage(const std::vector<float>& means, int columns, int rows)
{
    if (columns <= 0 || rows < 9) return false;
    int band = 0, dark = 0;
    for (int c = 0; c < columns; ++c) {
        for (int r = rows / 2 - 1; r <= rows / 2 + 1; ++r) {
            const float m = means[size_t(r * columns + c)];
            band += m > 45 && m < 75 ? 1 : 0;
        }
        dark += means[size_t(c)] < 30 ? 1 : 0;
    }
    return band >= 3 * columns * 3 / 4 && dark >= columns * 3 / 4;
}

TEST(CorvaneLanHostGone, TheJoinedCopyGoesBackToItsMainMenuAndSaysSo)
{
    std::string why;
    if (!CanMakeLoopbackNamespace(&why))
        GTEST_SKIP() << "no loopback-only network namespace can be made (" << why
                     << "); the LAN game is only run inside one, so that nothing it sends leaves this machine";
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";

    const fs::path folder = OutputFolder("lan_host_gone");
    const fs::path host = folder / "host", joined = folder / "joined";
    XTest::Xvfb hostScreen, joinedScreen;
    ASSERT_TRUE(hostScreen.Start(kScreen) && joinedScreen.Start(kScreen)) << "Xvfb did not start";
    for (const fs::path& f : {host, joined}) fs::create_directories(f / "data");
    ASSERT_TRUE(MakePlayback("lan_leave_host.txt", host / "input.playback"));
    ASSERT_TRUE(MakePlayback("lan_leave_join.txt", joined / "input.playback"));

    // Both copies in one namespace: lo up, the broadcast routed on it.  The
    // joining copy starts a second first (see lan_leave_join.txt).
    auto command = [](const fs::path& f, const std::string& display) {
        return std::string("(cd '") + f.string() + "' && env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy DISPLAY=" +
               display + " XDG_DATA_HOME='" + (f / "data").string() + "' CORVANE_MEMORY_LOG='" +
               (f / "memory.log").string() + "' '" + CorvanePath() +
               "' -playback input.playback -playbackspeed " + std::to_string(kSpeed) + " > out.txt 2> err.txt) &";
    };
    const std::string script = "ip link set lo up && ip route add 255.255.255.255/32 dev lo || exit 99\n" +
                               command(joined, joinedScreen.display) + "\nsleep 1\n" +
                               command(host, hostScreen.display) + "\nwait\n";
    Process run({"/usr/bin/env", "unshare", "--net", "sh", "-c", script}, {}, folder / "namespace.out.txt",
                folder / "namespace.err.txt");
    ASSERT_TRUE(run.Started());

    // Watch: the host's mark, the joined copy's rooms and, once it is back
    // in its menu room, its window, until the message has been seen and
    // then the main menu without it for a while, or the joined copy's
    // script is over, or the bound (a busy machine draws slowly; the copies'
    // own steps decide the outcome).
    const fs::path hostShots = host / "data" / "corvane", joinedShots = joined / "data" / "corvane";
    XTest::Client joinedX(joinedScreen.display);
    unsigned long window = 0;
    std::optional<size_t> shotsAtMark, shotsAtMenu;
    std::vector<std::string> joinedRooms;
    int messagePictures = 0, menuPictures = 0, picturesAfterMenu = 0;
    std::optional<int> status;
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (seconds() < 600) {
        if (!shotsAtMark && ShotCount(hostShots) >= 1) shotsAtMark = ShotCount(joinedShots);
        joinedRooms = RoomsEntered(joined / "memory.log");
        const bool back = joinedRooms.size() >= 2 && joinedRooms.back() == "MENU" &&
                          joinedRooms[joinedRooms.size() - 2] == "GAME";
        if (back && !shotsAtMenu) shotsAtMenu = ShotCount(joinedShots);
        if (back) {
            if (!window) window = joinedX.FindWindow("Corvane");
            std::vector<float> means;
            int columns = 0, rows = 0;
            if (window && joinedX.BlockMeans(window, 32, &means, &columns, &rows)) {
                ++picturesAfterMenu;
                if (ShowsTheMessage(means, columns, rows))
                    ++messagePictures;
                else if (messagePictures > 0)
                    ++menuPictures;
            }
            if (menuPictures >= 20) break;
        }
        if (ShotCount(joinedShots) >= kJoinedShots) break;
        status = run.Poll();
        if (status) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    run.Stop();
    ASSERT_NE(status, std::optional<int>(99))
        << "the namespace's loopback could not be set up: " << ReadText(folder / "namespace.err.txt");

    const std::vector<std::string> hostRooms = RoomsEntered(host / "memory.log");
    const std::vector<std::string> match = {"LEVELS", "WARNING", "GAME", "MENU"};
    ASSERT_GE(hostRooms.size(), 2u) << ReadText(host / "err.txt");
    EXPECT_EQ(std::vector<std::string>(hostRooms.begin() + 2, hostRooms.end()), match)
        << "the host's match, left for its main menu";
    joinedRooms = RoomsEntered(joined / "memory.log");
    ASSERT_GE(joinedRooms.size(), 2u) << ReadText(joined / "err.txt");
    EXPECT_EQ(std::vector<std::string>(joinedRooms.begin() + 2, joinedRooms.end()), match)
        << "the joined copy follows the host into the round, then goes back to its menu room and stays";

    ASSERT_TRUE(shotsAtMark.has_value()) << "the host's mark never came";
    ASSERT_GT(*shotsAtMark, 0u) << "the joined copy was still joining when the host left (it ran far behind)";
    ASSERT_TRUE(shotsAtMenu.has_value()) << "the joined copy never went back to its menu room";
    const long steps = long(*shotsAtMenu - *shotsAtMark) * kShotSteps;
    {
        std::ofstream out(folder / "timing.txt");
        out << "joined screenshots at the host's mark " << *shotsAtMark << ", at the joined copy's menu room "
            << *shotsAtMenu << ": about " << steps << " of its steps\n"
            << "pictures of the joined window after that " << picturesAfterMenu << ": the message in "
            << messagePictures << ", then the main menu in " << menuPictures << "\n"
            << "seconds " << seconds() << "\n";
    }
    EXPECT_LE(steps, kTimeOutSteps + kSecondSteps)
        << "back at its menu within the time-out and a second after the host left";
    EXPECT_GE(steps, 2 * kSecondSteps) << "not before the host had left (its link was kept alive until then)";

    EXPECT_GT(messagePictures, 0) << "the message was never seen (" << picturesAfterMenu << " pictures)";
    EXPECT_GE(menuPictures, 20) << "the main menu without the message after it was closed";

    EXPECT_EQ(ErrorLines(ReadText(host / "out.txt") + ReadText(host / "err.txt")), std::vector<std::string>{});
    EXPECT_EQ(ErrorLines(ReadText(joined / "out.txt") + ReadText(joined / "err.txt")), std::vector<std::string>{});
}

}  // namespace
