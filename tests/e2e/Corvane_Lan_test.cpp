// Two copies of the shipped game playing over the local network, as two
// players on one machine would run them: both in a network namespace of the
// test's own that has only the loopback interface (a route keeps the
// discovery broadcast to 255.255.255.255 on it), each on an X server of its
// own so that the test sees what each window shows.  The first copy hosts
// and plays a whole match with its two keyboard players; the second joins
// and only watches.  The joined copy must show what the host shows: the
// characters where the host has them, the bullets, the score tally, and the
// rooms in step, to the victory room.
//
// The test needs root, unshare and ip (for the namespace) and Xvfb; without
// them it is skipped with the reason.

#include <unistd.h>

#include <cmath>
#include <map>

#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace E2E;

bool NamespacesAvailable(std::string* why)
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

// A copy's window, seen at one moment: block means of its picture.
struct Sample {
    double t = 0;  // seconds since the start
    std::vector<float> host, joined;
};

// What one copy went through, as the test saw it from outside.
struct Copy {
    fs::path folder;
    std::string display;
    unsigned long window = 0;
    std::vector<std::pair<double, std::string>> rooms;  // when the test saw each room change
    size_t seen = 0;

    void ReadRooms(double now)
    {
        const std::vector<std::string> all = RoomsEntered(folder / "memory.log");
        for (size_t i = rooms.size(); i < all.size(); ++i) rooms.emplace_back(now, all[i]);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& r : rooms) names.push_back(r.second);
        return names;
    }
    double When(const std::string& room, int nth = 1) const
    {
        for (const auto& r : rooms)
            if (r.second == room && --nth == 0) return r.first;
        return -1;
    }
};

// The number of blocks where the two copies' pictures differ by more than
// `level` grey levels beyond how they differed at the reference sample
// (which takes out what differs for good, such as the floor tiles each copy
// draws at random).
int Disagreements(const Sample& s, const Sample& reference, float level)
{
    int n = 0;
    for (size_t b = 0; b < s.host.size() && b < reference.host.size(); ++b) {
        const float now = std::fabs(s.host[b] - s.joined[b]);
        const float before = std::fabs(reference.host[b] - reference.joined[b]);
        if (now - before > level) ++n;
    }
    return n;
}

// The sample closest to a moment.
const Sample* At(const std::vector<Sample>& samples, double t)
{
    const Sample* best = nullptr;
    for (const Sample& s : samples)
        if (!best || std::fabs(s.t - t) < std::fabs(best->t - t)) best = &s;
    return best;
}

// Both copies play at this many times the game's rate (-playbackspeed), on
// the frame clock: the game's own clock moves one frame's time a frame, so
// the match plays as at 60 steps a second whatever the machine holds, and the
// test's windows of time around its marks are shortened by the factor.  Each
// copy's frames are drawn by a software rasteriser here; on screens of
// kScreen two copies hold about four times the game's rate, and where they
// hold less the match only takes longer.
constexpr double kSpeed = 4.0;
// Each copy's X screen, and with it the full-screen window the game takes: a
// small one, since every pixel of every frame is drawn in software.
constexpr const char* kScreen = "640x360x24";
// The side of the square blocks in which the test averages each window's
// picture, in pixels: a character or a bullet's path covers a few of them.
constexpr int kBlock = 32;

TEST(CorvaneLan, AJoinedCopyShowsTheHostsMatchInStep)
{
    std::string why;
    if (!NamespacesAvailable(&why))
        GTEST_SKIP() << "no loopback-only network namespace can be made (" << why
                     << "); the LAN game is only run inside one, so that nothing it sends leaves this machine";
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";

    const fs::path folder = OutputFolder("lan");
    Copy host, joined;
    host.folder = folder / "host";
    joined.folder = folder / "joined";
    XTest::Xvfb hostScreen, joinedScreen;
    ASSERT_TRUE(hostScreen.Start(kScreen) && joinedScreen.Start(kScreen)) << "Xvfb did not start";
    host.display = hostScreen.display;
    joined.display = joinedScreen.display;
    for (Copy* c : {&host, &joined}) fs::create_directories(c->folder / "data");
    ASSERT_TRUE(MakePlayback("lan_host.txt", host.folder / "input.playback"));
    ASSERT_TRUE(MakePlayback("lan_join.txt", joined.folder / "input.playback"));

    // Both copies in one namespace: lo up, the broadcast routed on it.  The
    // joining copy starts a second first, so that it is on its list of hosts
    // when the host opens its lobby, and the host need not wait long there.
    auto command = [](const Copy& c, const char* extra) {
        const fs::path f = c.folder;
        return std::string("(cd '") + f.string() + "' && env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy DISPLAY=" +
               c.display + " XDG_DATA_HOME='" + (f / "data").string() + "' CORVANE_MEMORY_LOG='" +
               (f / "memory.log").string() + "' '" + CorvanePath() + "' " + extra +
               " -playback input.playback -playbackspeed " + std::to_string(kSpeed) + " > out.txt 2> err.txt) &";
    };
    const std::string script = "ip link set lo up && ip route add 255.255.255.255/32 dev lo || exit 99\n" +
                               command(joined, "") + "\nsleep 1\n" + command(host, "") + "\nwait\n";
    const auto begun = std::chrono::steady_clock::now();
    Process run({"/usr/bin/env", "unshare", "--net", "sh", "-c", script}, {}, folder / "namespace.out.txt",
                folder / "namespace.err.txt");
    ASSERT_TRUE(run.Started());

    // Watch both copies: their rooms from their memory logs, and their
    // windows from their X servers as often as the test can take pictures,
    // until both have been in the victory room for a second (a copy that
    // left it again would show one room too many), or the bound.  The
    // pictures are judged around the host's marks in the first round only,
    // so they stop once the joined copy has begun the fourth round, two
    // rounds after the first tally: from there on, a picture of two windows
    // every few hundredths of a second would only take the processor from
    // the copies, which draw in software.
    XTest::Client hostX(host.display), joinedX(joined.display);
    std::vector<Sample> samples;
    int blockColumns = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    double bothInVictory = -1;
    std::optional<int> status;
    while (now() < 850) {
        const double t = now();
        host.ReadRooms(t);
        joined.ReadRooms(t);
        if (!host.window) host.window = hostX.FindWindow("Corvane");
        if (!joined.window) joined.window = joinedX.FindWindow("Corvane");
        const bool pictures = joined.When("GAME", 4) < 0;
        Sample s;
        s.t = t;
        int columns = 0, rows = 0;
        if (pictures && host.window && joined.window && hostX.BlockMeans(host.window, kBlock, &s.host, &columns, &rows) &&
            joinedX.BlockMeans(joined.window, kBlock, &s.joined, &columns, &rows) && s.host.size() == s.joined.size()) {
            samples.push_back(std::move(s));
            blockColumns = columns;
        }
        if (bothInVictory < 0 && host.When("WIN") >= 0 && joined.When("WIN") >= 0) bothInVictory = t;
        if (bothInVictory >= 0 && t > bothInVictory + 1) break;
        status = run.Poll();
        if (status) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pictures ? 20 : 100));
    }
    run.Stop();
    {
        // The pictures as the test saw them, for a look afterwards: one line
        // a sample, its time, then the host's block means, then the joined
        // copy's.
        std::ofstream out(folder / "windows.txt");
        for (const Sample& s : samples) {
            out << s.t;
            for (float v : s.host) out << ' ' << int(v);
            for (float v : s.joined) out << ' ' << int(v);
            out << '\n';
        }
    }
    const std::string namespaceErrors = ReadText(folder / "namespace.err.txt");
    ASSERT_NE(status, std::optional<int>(99)) << "the namespace's loopback could not be set up: " << namespaceErrors;

    // The rooms, in step: the joined copy goes where the host goes, each
    // change within a few seconds of the host's.
    std::vector<std::string> match = {"LEVELS", "WARNING"};
    match.insert(match.end(), 16, "GAME");
    match.push_back("WIN");
    const std::vector<std::string> hostRooms = host.Names(), joinedRooms = joined.Names();
    ASSERT_GE(hostRooms.size(), 2u) << ReadText(host.folder / "err.txt");
    EXPECT_EQ(std::vector<std::string>(hostRooms.begin() + 2, hostRooms.end()), match) << "the host's match";
    ASSERT_GE(joinedRooms.size(), 2u) << ReadText(joined.folder / "err.txt");
    EXPECT_EQ(std::vector<std::string>(joinedRooms.begin() + 2, joinedRooms.end()), match)
        << "the joined copy follows the host to the victory room";
    for (size_t i = 2; i < hostRooms.size() && i < joinedRooms.size(); ++i)
        EXPECT_LT(std::fabs(host.rooms[i].first - joined.rooms[i].first), 5.0)
            << "room change " << i << " (" << hostRooms[i] << ") out of step";

    // The host's screenshots mark moments of the first round: both players
    // on their spawn nodes, player 1 moved, a shot in flight, the winner
    // banner, the score tally.  The test saw each when its file appeared.
    const std::vector<fs::path> shots = Screenshots(host.folder / "data" / "corvane");
    ASSERT_GE(shots.size(), 5u) << "the host's marks";
    std::vector<double> marks;
    for (size_t i = 0; i < 5; ++i) {
        const auto written = fs::last_write_time(shots[i]);
        const auto age = std::chrono::duration<double>(fs::file_time_type::clock::now() - written).count();
        marks.push_back(now() - age);
    }
    {
        std::ofstream out(folder / "marks.txt");
        for (double m : marks) out << m << '\n';
    }
    const Sample* spawn = At(samples, marks[0]);
    ASSERT_NE(spawn, nullptr) << "no pictures of the windows";
    // How far the copies' pictures disagree around a moment: the fewest
    // blocks (kBlock pixels square) that differ by more than 24 grey levels
    // beyond how they differed with everyone on the spawn nodes (which takes out
    // what differs for good, such as the floor tiles each copy lays at
    // random; their pulse, also of a random phase, stays under 24 levels),
    // over the pictures taken from `from` to `to` seconds after it.  The
    // joined copy shows what the host shows a moment later (the network, the
    // two copies' own step rates), so some picture must agree.
    auto agreement = [&](double mark, double from, double to) {
        int fewest = -1, pictures = 0;
        for (const Sample& s : samples) {
            if (s.t < mark + from || s.t > mark + to) continue;
            ++pictures;
            const int n = Disagreements(s, *spawn, 24);
            if (fewest < 0 || n < fewest) fewest = n;
        }
        EXPECT_GT(pictures, 0) << "no picture between " << mark + from << " and " << mark + to << " s";
        return fewest;
    };
    // What moved: each copy is compared with itself, the blocks that changed
    // by more than 24 grey levels since its own earlier picture; and whether
    // the joined copy changed in the same block as the host, or a
    // neighbouring one (a frame or two later).  A copy that does not show
    // the move has no change there.
    auto changed = [](const std::vector<float>& now, const std::vector<float>& then) {
        std::vector<int> blocks;
        for (size_t b = 0; b < now.size() && b < then.size(); ++b)
            if (std::fabs(now[b] - then[b]) > 24) blocks.push_back(int(b));
        return blocks;
    };
    auto near = [&](int a, int b) {
        const int c = std::max(blockColumns, 1);
        return std::abs(a % c - b % c) <= 1 && std::abs(a / c - b / c) <= 1;
    };
    // How far the joined copy is behind the host: when it entered the first
    // round's arena after the host did (both as the test saw them).
    const double lag = std::max(0.0, joined.When("GAME") - host.When("GAME"));
    // What the host drew over a stretch of time against what the joined copy
    // drew over the same stretch `lag` later, and longer: the blocks that
    // changed in the host's pictures from `hostFrom` to `hostTo` seconds
    // since its own picture at `reference`, and how many of them the joined
    // copy changed in (or next to) since its own picture `lag` after
    // `reference`, in any picture from `hostFrom` + `lag` - 1 s to `joinedTo`
    // + `lag`.  The joined copy shows the match a moment after the host (the
    // network, and on a busy machine its own slower frames), so pictures of
    // the same moment need not agree, but a copy that never draws what the
    // host drew has no change there at all.
    struct Trace {
        std::vector<int> host;
        int alike = 0, hostPictures = 0, joinedPictures = 0;
        std::string missed;
    };
    // With `lasting`, only the host's blocks that stay changed count: those
    // changed in at least half of its pictures over the stretch.  A player
    // who moves and stays changes his old and new place for good, while the
    // arena's own flashes, each copy at its own random moment, come and go.
    auto trace = [&](double reference, double hostFrom, double hostTo, double joinedTo, const char* name,
                     bool lasting) {
        Trace t;
        const Sample* before = At(samples, reference);
        const Sample* joinedBefore = At(samples, reference + lag);
        if (!before || !joinedBefore) return t;
        std::vector<int> joinedBlocks;
        std::map<int, int> hostTimes;
        int hostWindow = 0;
        auto add = [](std::vector<int>* into, const std::vector<int>& blocks) {
            for (int b : blocks)
                if (std::find(into->begin(), into->end(), b) == into->end()) into->push_back(b);
        };
        for (const Sample& s : samples) {
            if (s.t >= hostFrom && s.t <= hostTo) {
                const std::vector<int> blocks = changed(s.host, before->host);
                t.hostPictures += blocks.empty() ? 0 : 1;
                ++hostWindow;
                for (int b : blocks) ++hostTimes[b];
                add(&t.host, blocks);
            }
            if (s.t >= hostFrom + lag - 1.0 && s.t <= joinedTo + lag) {
                ++t.joinedPictures;
                add(&joinedBlocks, changed(s.joined, joinedBefore->joined));
            }
        }
        if (lasting)
            t.host.erase(std::remove_if(t.host.begin(), t.host.end(),
                                        [&](int b) { return 2 * hostTimes[b] < hostWindow; }),
                         t.host.end());
        std::ostringstream missed;
        for (int h : t.host) {
            bool found = false;
            for (int j : joinedBlocks) found = found || near(h, j);
            t.alike += found ? 1 : 0;
            if (!found) missed << ' ' << h;
        }
        t.missed = missed.str();
        std::ofstream(folder / "traces.txt", std::ios::app)
            << name << ": lag " << lag << " s, host pictures " << t.hostPictures << ", host blocks " << t.host.size()
            << ", alike " << t.alike << ", joined pictures " << t.joinedPictures << ", missed" << t.missed << '\n';
        return t;
    };
    // Player 1 steps down 80 frames after the spawn mark and stays there (the
    // host's mark 1 comes 120 frames after the step): against each copy's
    // picture 30 frames after the spawn mark, the joined copy changed near at
    // least half of the blocks where the host's picture stayed changed (his
    // new place, and his old one where the screen shows row 0) around the
    // mark, by 1.5 s after the host (and before the shot).
    {
        const double from = marks[1] - 0.5 / kSpeed, to = marks[1] + 1.5 / kSpeed;
        const Trace t = trace(marks[0] + 0.5 / kSpeed, from, to, std::min(to + 1.5, marks[2] - 0.5 / kSpeed), "move",
                              true);
        EXPECT_GT(t.hostPictures, 0) << "no picture of the host's move around mark 1";
        EXPECT_FALSE(t.host.empty()) << "the host's pictures do not show player 1 moved";
        EXPECT_GE(2 * t.alike, int(t.host.size()))
            << "player 1 where the host has him: the joined copy changed near " << t.alike << " of the "
            << t.host.size() << " blocks (missed:" << t.missed << ")";
    }
    // Player 2's shots (the first 20 frames before mark 2, three more 60,
    // 90 and 120 frames after it), against each copy's picture 1.5 game
    // seconds before the mark: the blocks the host's bullets passed through
    // over their flight (to 2.5 game seconds after the mark), and the joined
    // copy's changes up to 3 s later but before the winner banner (mark 3).
    // A copy that draws no bullet changes only near the two players.
    {
        const double from = marks[2] - 0.5 / kSpeed, to = marks[2] + 2.5 / kSpeed;
        const Trace t = trace(marks[2] - 1.5 / kSpeed, from, to, std::min(to + 3.0, marks[3] - 0.3 / kSpeed), "shot",
                              false);
        EXPECT_GE(t.hostPictures, 1) << "no picture of the host's bullet";
        EXPECT_GE(2 * t.alike, int(t.host.size()))
            << "the shot in flight: the joined copy changed near " << t.alike << " of the " << t.host.size()
            << " blocks the host's bullet passed through (" << t.joinedPictures
            << " pictures of it; missed:" << t.missed << ")";
    }
    // The score tally (mark 4): the joined copy opens its tally with the
    // host's rather than keep the winner banner.  The banner itself (mark 3)
    // is not compared: its badge spins and its coins fly at random, so the
    // two copies never draw it alike.
    EXPECT_LE(agreement(marks[4], 0.3 / kSpeed, 3.0 / kSpeed + lag + 1.0), 2) << "the score tally";
    RecordProperty("seconds", std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()));

    EXPECT_EQ(ErrorLines(ReadText(host.folder / "out.txt") + ReadText(host.folder / "err.txt")),
              std::vector<std::string>{});
    EXPECT_EQ(ErrorLines(ReadText(joined.folder / "out.txt") + ReadText(joined.folder / "err.txt")),
              std::vector<std::string>{});
}

}  // namespace
