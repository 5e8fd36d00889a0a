// Two copies of the shipped game playing over the local network, as two
// players on one machine would run them: both in a network namespace of the
// test's own that has only the loopback interface (a route keeps the
// discovery broadcast to 255.255.255.255 on it), each on an X server of its
// own.  The first copy hosts and plays a whole match with its two keyboard
// players; the second joins and only watches.  The joined copy must show
// what the host shows: the characters where the host has them, the bullets,
// the score tally, and the rooms in step, to the victory room.
//
// The test judges what each copy drew, frame by frame, from the frame logs
// the copies write (CORVANE_FRAME_LOG): every frame shown, the step it
// showed, when it was done on the machine's monotonic clock, its room and
// its picture as block means.  The host plays on the frame clock
// (-playbackspeed), so the steps at which its players act are those of its
// input script; the joined copy shows each of them some frames later (the
// network, each copy's own rate), so the test searches the joined copy's
// record for the frames that show it, and uses the clock only for what
// cannot be otherwise: the joined copy cannot show anything before the host
// has done it.  However busy the machine, the judgement is the same.
//
// The test needs unshare and ip (tools/loopback-netns: as root a network
// namespace, for anyone else a user namespace with one) and Xvfb; without
// them it is skipped with the reason.

#include <cmath>
#include <map>
#include <set>

#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/lan_rooms.h"

namespace {

using namespace E2E;

// Both copies play at this many times the game's rate (-playbackspeed), on
// the frame clock: the game's own clock moves one frame's time a frame, so
// the match plays as at 60 steps a second whatever the machine holds.  Each
// copy's frames are drawn by a software rasteriser here; on screens of
// kScreen two copies hold about four times the game's rate, and where they
// hold less the match only takes longer.
constexpr double kSpeed = 4.0;
// Each copy's X screen, and with it the full-screen window the game takes: a
// small one, since every pixel of every frame is drawn in software.
constexpr const char* kScreen = "640x360x24";
// The side of the square blocks of the frame logs' pictures, in pixels: a
// character covers a few dozen of them, a bullet a few.
constexpr int kBlock = 8;
// Both copies enter the first round of the match by their fifth room change
// (the intro, the main menu with its lobbies, the world map, the warning,
// the arena): the frame logs keep the pictures of that round only.
constexpr int kFirstRound = 5;
// A block has changed when its mean moved by more than this many grey
// levels.  A character or a bullet coming or going moves the blocks it
// covers by more; the floor tiles' ripple and pulse (each copy's of its own
// random phase), by less in a few steps, and by more only now and then over
// a hundred.
constexpr int kLevel = 32;
// What moves: the blocks that changed since the copy's own frame this many
// steps earlier.  The floor's slow pulse leaves them alone; a character
// stepping, a bullet flying and a flash do not.
constexpr int kSpan = 4;
// The joined copy shows player 1 moved in at least this many frames in a
// row: a flash or a bullet passing by changes a block for a frame or two.
constexpr int kLasting = 8;

// A copy's frames and the pictures of its first round.
struct Record {
    std::vector<Frame> frames;    // every frame shown
    std::vector<Frame> pictures;  // the first round's, in order

    void Read(const fs::path& log)
    {
        frames = ReadFrameLog(log);
        for (const Frame& f : frames)
            if (f.roomChanges == kFirstRound && f.columns > 0) pictures.push_back(f);
    }
    // The picture that showed this step, or null when none did.
    const Frame* AtStep(int64_t step) const
    {
        auto it = std::lower_bound(pictures.begin(), pictures.end(), step,
                                   [](const Frame& f, int64_t s) { return f.step < s; });
        return it != pictures.end() && it->step == step ? &*it : nullptr;
    }
    // The index of the first picture at or after this step.
    size_t IndexFrom(int64_t step) const
    {
        return size_t(std::lower_bound(pictures.begin(), pictures.end(), step,
                                       [](const Frame& f, int64_t s) { return f.step < s; }) -
                      pictures.begin());
    }
    // The last frame shown before this step.
    const Frame* Before(int64_t step) const
    {
        const Frame* last = nullptr;
        for (const Frame& f : frames)
            if (f.step < step) last = &f;
        return last;
    }
    const Frame* FirstIn(int change) const
    {
        for (const Frame& f : frames)
            if (f.roomChanges == change) return &f;
        return nullptr;
    }
    const Frame* LastBefore(int change) const
    {
        const Frame* last = nullptr;
        for (const Frame& f : frames)
            if (f.roomChanges < change) last = &f;
        return last;
    }
};

using Blocks = std::set<int>;

// The blocks where two pictures differ by more than kLevel.
Blocks Changed(const Frame& now, const Frame& then)
{
    Blocks blocks;
    for (size_t b = 0; b < now.means.size() && b < then.means.size(); ++b)
        if (std::abs(now.means[b] - then.means[b]) > kLevel) blocks.insert(int(b));
    return blocks;
}

// What moves in picture i of a record: the blocks changed since its picture
// kSpan steps earlier (or the first one before that).
Blocks Moving(const std::vector<Frame>& pictures, size_t i)
{
    size_t k = i;
    while (k > 0 && pictures[k].step > pictures[i].step - kSpan) --k;
    return Changed(pictures[i], pictures[k]);
}

// The last picture before picture `end` in which nothing moves (at most
// two blocks: a character's blink), or pictures.size() when there is none.
size_t Quiet(const std::vector<Frame>& pictures, size_t end)
{
    for (size_t i = std::min(end, pictures.size()); i-- > 0;)
        if (Moving(pictures, i).size() <= 2) return i;
    return pictures.size();
}

// Whether a block of `have` is `block` or one of its eight neighbours (a
// frame or two later, or on another floor, a character or a bullet may
// cover the next block as well or instead).
bool Near(int block, const Blocks& have, int columns)
{
    const int c = block % columns, r = block / columns;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (c + dc >= 0 && c + dc < columns && r + dr >= 0 && have.count((r + dr) * columns + c + dc)) return true;
    return false;
}

// How many of `wanted` have a block of `have` at or next to them.
int Covered(const Blocks& wanted, const Blocks& have, int columns)
{
    int n = 0;
    for (int w : wanted) n += Near(w, have, columns) ? 1 : 0;
    return n;
}

std::string Describe(const Blocks& blocks, int columns)
{
    std::ostringstream out;
    for (int b : blocks) out << " (" << b / columns << "," << b % columns << ")";
    return out.str();
}

// The first script frame at or after `from` in a sorted list, or -1.
int64_t NextOf(const std::vector<int64_t>& frames, int64_t from)
{
    for (int64_t f : frames)
        if (f >= from) return f;
    return -1;
}

TEST(CorvaneLan, AJoinedCopyShowsTheHostsMatchInStep)
{
    std::string why;
    if (!LoopbackNamespaceAvailable(&why))
        GTEST_SKIP() << "no loopback-only network namespace can be made (" << why
                     << "); the LAN game is only run inside one, so that nothing it sends leaves this machine";
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";

    // The host's marks, from its script: F12 on both players on their spawn
    // nodes, player 1 moved, a shot in flight, the winner banner and the
    // score tally of the first round; and the steps at which player 1 steps
    // down (S), player 2 fires (the arrow left) and Enter confirms the
    // banner.  The host's frames of those steps are what the joined copy
    // must show.
    const std::vector<int64_t> marks = ScriptFramesPressing("lan_host.txt", "F12");
    ASSERT_GE(marks.size(), 5u) << "the host's script marks five moments of the first round";
    const int64_t step = NextOf(ScriptFramesPressing("lan_host.txt", "S"), marks[0]);
    const int64_t shot = NextOf(ScriptFramesPressing("lan_host.txt", "left"), marks[1]);
    const int64_t confirm = NextOf(ScriptFramesPressing("lan_host.txt", "enter"), marks[3]);
    ASSERT_TRUE(step > marks[0] && step + 60 < shot && shot < marks[2] && marks[3] < confirm && confirm < marks[4])
        << "the script steps down between marks 0 and 1, fires between marks 1 and 2 and confirms the banner "
           "between marks 3 and 4";

    const fs::path folder = OutputFolder("lan");
    XTest::Xvfb hostScreen, joinedScreen;
    ASSERT_TRUE(hostScreen.Start(kScreen)) << hostScreen.why();
    ASSERT_TRUE(joinedScreen.Start(kScreen)) << joinedScreen.why();
    const LanCopy host{folder / "host", hostScreen.display, hostScreen.token()},
        joined{folder / "joined", joinedScreen.display, joinedScreen.token()};
    ASSERT_TRUE(PrepareLanCopy(host, "lan_host.txt"));
    ASSERT_TRUE(PrepareLanCopy(joined, "lan_join.txt"));
    // Both copies in one namespace, the joining copy first.
    const auto begun = std::chrono::steady_clock::now();
    LanPair run(folder, host, joined, kBlock, std::to_string(kFirstRound), kSpeed);
    ASSERT_TRUE(run.Started());

    // Until both copies have shown the victory room for two seconds of their
    // game time (a copy that left it again would show one room too many), or
    // the bound; at once when a copy ends, or shows a script error.
    const auto shownInVictory = [](const fs::path& memoryLog, const fs::path& frameLog, int64_t* firstStep) {
        const std::vector<std::string> rooms = RoomsEntered(memoryLog);
        if (rooms.empty() || rooms.back() != "WIN") return false;
        // The last whole line of the frame log.
        std::ifstream in(frameLog, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        const std::streamoff tail = std::min<std::streamoff>(size, 64 * 1024);
        std::string text(size_t(tail), '\0');
        in.seekg(size - tail);
        in.read(text.data(), tail);
        const size_t end = text.rfind('\n');
        if (end == std::string::npos) return false;
        const size_t start = text.rfind('\n', end - 1);
        std::istringstream line(text.substr(start == std::string::npos ? 0 : start + 1));
        int64_t stepShown = 0, time = 0;
        int changes = 0;
        std::string room;
        if (!(line >> stepShown >> time >> changes >> room) || room != "WIN") return false;
        if (*firstStep < 0) *firstStep = stepShown;
        return stepShown >= *firstStep + 120;
    };
    int64_t hostWin = -1, joinedWin = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(850);
    while (std::chrono::steady_clock::now() < until) {
        const bool hostDone = shownInVictory(host.folder / "memory.log", host.folder / "frames.log", &hostWin);
        const bool joinedDone = shownInVictory(joined.folder / "memory.log", joined.folder / "frames.log", &joinedWin);
        if (hostDone && joinedDone) break;
        const std::string trouble = run.Trouble();
        if (!trouble.empty()) {
            run.Stop();
            FAIL() << trouble;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    run.Stop();
    RecordProperty("seconds", std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()));
    {
        // Each copy's start time of day, for a look afterwards.
        std::ofstream out(folder / "playback-start.txt");
        out << "host " << PlaybackStartTime(ReadText(host.folder / "out.txt")) << "\njoined "
            << PlaybackStartTime(ReadText(joined.folder / "out.txt")) << '\n';
    }

    // The rooms, in order: the joined copy goes where the host goes.
    std::vector<std::string> match = {"LEVELS", "WARNING"};
    match.insert(match.end(), 16, "GAME");
    match.push_back("WIN");
    const std::vector<std::string> hostRooms = RoomsEntered(host.folder / "memory.log");
    const std::vector<std::string> joinedRooms = RoomsEntered(joined.folder / "memory.log");
    ASSERT_GE(hostRooms.size(), 2u) << ReadText(host.folder / "err.txt");
    EXPECT_EQ(std::vector<std::string>(hostRooms.begin() + 2, hostRooms.end()), match) << "the host's match";
    ASSERT_GE(joinedRooms.size(), 2u) << ReadText(joined.folder / "err.txt");
    EXPECT_EQ(std::vector<std::string>(joinedRooms.begin() + 2, joinedRooms.end()), match)
        << "the joined copy follows the host to the victory room";

    Record h, j;
    h.Read(host.folder / "frames.log");
    j.Read(joined.folder / "frames.log");
    ASSERT_FALSE(h.frames.empty()) << "the host's frame log";
    ASSERT_FALSE(j.frames.empty()) << "the joined copy's frame log";
    std::ofstream traces(folder / "traces.txt");

    // In step: the joined copy enters each room of the match (room change
    // i + 1 enters room i of the memory log) with the host (lan_rooms.h).
    for (const std::string& failure : RoomRuleFailures(h.frames, j.frames, 3, traces)) ADD_FAILURE() << failure;

    // The first round, in pictures.
    ASSERT_EQ(hostRooms.size() > 4 ? hostRooms[4] : "", "GAME") << "room change " << kFirstRound << " of the host";
    ASSERT_EQ(joinedRooms.size() > 4 ? joinedRooms[4] : "", "GAME") << "room change " << kFirstRound
                                                                      << " of the joined copy";
    ASSERT_FALSE(h.pictures.empty()) << "the host's pictures of the first round";
    ASSERT_FALSE(j.pictures.empty()) << "the joined copy's pictures of the first round";
    const int columns = h.pictures.front().columns;
    const int blocks = columns * h.pictures.front().rows;
    // A flash: more than a twentieth of the picture moving at once.
    const int flash = blocks / 20;
    // The joined copy's last picture shown before the host ran a step (it
    // cannot show anything of that step or later yet), or -1.
    const auto joinedBefore = [&](int64_t hostStep) -> size_t {
        const Frame* hostLast = h.Before(hostStep);
        size_t found = size_t(-1);
        for (size_t i = 0; i < j.pictures.size() && hostLast; ++i)
            if (j.pictures[i].time < hostLast->time) found = i;
        return found;
    };

    // Player 1 steps down into view at `step` and stays there until player 2
    // fires.  On the host: the blocks that moved during his step and then
    // stay changed from its last still picture before it (in nine of ten
    // frames from 30 steps after it to the shot: the floor's pulse crosses
    // kLevel now and then, a character standing there all the time).  The
    // joined copy must show the same: against its last still picture before
    // the host's step, at or next to at least half of those blocks in
    // kLasting pictures in a row, before the host fired (so that no bullet
    // can be taken for him).
    const Frame* hostRest = nullptr;
    {
        const size_t i = Quiet(h.pictures, h.IndexFrom(step));
        ASSERT_LT(i, h.pictures.size()) << "the host's pictures are all moving before player 1's step";
        hostRest = &h.pictures[i];
        EXPECT_GT(hostRest->step, step - 120) << "the host's last still picture before player 1's step";
    }
    Blocks moved;
    {
        Blocks during;
        for (size_t i = h.IndexFrom(step); i < h.IndexFrom(step + 30); ++i)
            for (int b : Moving(h.pictures, i)) during.insert(b);
        std::map<int, int> times;
        int frames = 0;
        for (size_t i = h.IndexFrom(step + 30); i < h.IndexFrom(shot); ++i, ++frames)
            for (int b : Changed(h.pictures[i], *hostRest)) ++times[b];
        for (const auto& [b, n] : times)
            if (10 * n >= 9 * frames && Near(b, during, columns)) moved.insert(b);
        traces << "move: host blocks" << Describe(moved, columns) << " (of " << times.size()
               << " changed at some time, over " << frames << " frames)\n";
    }
    ASSERT_FALSE(moved.empty()) << "the host's pictures do not show player 1 moved";
    const size_t j0 = Quiet(j.pictures, joinedBefore(step) + 1);
    ASSERT_LT(j0, j.pictures.size()) << "the joined copy showed no still picture of the first round before the "
                                        "host's player 1 moved";
    {
        const Frame* hostFired = h.Before(shot);
        int run = 0, longest = 0, best = 0, frames = 0;
        int64_t shown = -1;
        for (size_t i = j0 + 1; i < j.pictures.size() && j.pictures[i].time < hostFired->time; ++i, ++frames) {
            const int alike = Covered(moved, Changed(j.pictures[i], j.pictures[j0]), columns);
            best = std::max(best, alike);
            run = 2 * alike >= int(moved.size()) ? run + 1 : 0;
            if (run == 1 && shown < 0) shown = j.pictures[i].step;
            longest = std::max(longest, run);
        }
        traces << "move: joined reference step " << j.pictures[j0].step << ", " << frames
               << " pictures before the host fired, at most " << best << " blocks alike, " << longest
               << " pictures in a row from step " << shown << "\n";
        EXPECT_GE(longest, kLasting) << "player 1 where the host has him: the joined copy showed at most " << best
                                     << " of the " << moved.size() << " blocks of his move, " << longest
                                     << " pictures in a row of " << frames << " (traces.txt)";
    }

    // Player 2 fires along the row at `shot`: the bullet flies to player 1,
    // breaks his shield, comes back and is fired again.  On the host: what
    // moves from the shot to the first flash (the shield breaking), in the
    // middle half of the row between player 1 (his blocks above, and 3 more
    // for his ring) and the shooter (what moved in the first 3 steps of the
    // shot, and 2 more): only a bullet passes there.  The joined copy must
    // show something moving at or next to at least half of those blocks,
    // from its last picture before the host fired to its own first flash.
    {
        Blocks shooter;
        for (size_t i = h.IndexFrom(shot); i < h.IndexFrom(shot + 3); ++i)
            for (int b : Moving(h.pictures, i)) shooter.insert(b);
        ASSERT_FALSE(shooter.empty()) << "the host's shooter does not move as he fires";
        int left = 0, right = columns;
        for (int b : moved) left = std::max(left, b % columns + 3);
        for (int b : shooter) right = std::min(right, b % columns - 2);
        const int quarter = (right - left) / 4;
        left += quarter;
        right -= quarter;
        ASSERT_GE(right - left, 8) << "the row between the players, in blocks";
        Blocks path;
        int64_t hostFlash = -1;
        for (size_t i = h.IndexFrom(shot); i < h.pictures.size(); ++i) {
            const Blocks now = Moving(h.pictures, i);
            if (int(now.size()) > flash) {
                hostFlash = h.pictures[i].step;
                break;
            }
            for (int b : now)
                if (b % columns > left && b % columns < right) path.insert(b);
        }
        const size_t j1 = joinedBefore(shot);
        ASSERT_LT(j1, j.pictures.size()) << "the joined copy showed no picture of the first round before the host fired";
        Blocks joinedMoving;
        int64_t joinedFlash = -1;
        for (size_t i = j1 + 1; i < j.pictures.size(); ++i) {
            const Blocks now = Moving(j.pictures, i);
            if (int(now.size()) > flash) {
                joinedFlash = j.pictures[i].step;
                break;
            }
            joinedMoving.insert(now.begin(), now.end());
        }
        const int alike = Covered(path, joinedMoving, columns);
        traces << "shot: host's bullet between columns " << left << " and " << right << " from step " << shot
               << " to its flash at step " << hostFlash << ":" << Describe(path, columns) << "; joined from step "
               << j.pictures[j1].step << " to its flash at step " << joinedFlash << ": " << alike << " alike\n";
        EXPECT_GE(path.size(), 10u) << "the host's bullet crosses the row between the players";
        EXPECT_GE(2 * alike, int(path.size()))
            << "the shot in flight: the joined copy showed something moving at or next to " << alike << " of the "
            << path.size() << " blocks the host's bullet passed through between the players (traces.txt)";
    }

    // The score tally (mark 4): Enter at `confirm` takes the host from the
    // winner banner to its tally.  On the host: the blocks changed from its
    // last picture of the banner to its picture at the mark.  The joined copy
    // must open its tally with the host's rather than keep the banner: some
    // picture after its last one before the host's Enter changed from that
    // one at or next to four in five of those blocks.  (The banner's own
    // motion, its badge, coins and zoom, comes to two in three at most.)
    {
        const Frame* hostBanner = h.Before(confirm);
        const Frame* hostTally = h.AtStep(marks[4]);
        ASSERT_TRUE(hostBanner && hostBanner->roomChanges == kFirstRound && hostTally)
            << "the host's pictures of its banner and its tally";
        const Blocks tally = Changed(*hostTally, *hostBanner);
        const size_t jb = joinedBefore(confirm);
        ASSERT_LT(jb, j.pictures.size()) << "the joined copy showed no picture of the first round before the host's "
                                            "Enter";
        int best = 0;
        int64_t at = -1;
        for (size_t i = jb + 1; i < j.pictures.size(); ++i) {
            const int alike = Covered(tally, Changed(j.pictures[i], j.pictures[jb]), columns);
            if (alike > best) best = alike, at = j.pictures[i].step;
        }
        traces << "tally: host blocks " << tally.size() << " of " << blocks << "; joined from step "
               << j.pictures[jb].step << ": at most " << best << " alike, at step " << at << "\n";
        EXPECT_GT(tally.size(), size_t(blocks / 10)) << "the host's tally opens";
        EXPECT_GE(5 * best, 4 * int(tally.size()))
            << "the score tally: the joined copy's pictures changed at or next to at most " << best << " of the "
            << tally.size() << " blocks where the host's tally opened (traces.txt)";
    }

    // The host's own screenshots of its marks.
    EXPECT_GE(Screenshots(host.folder / "data" / "corvane").size(), 5u) << "the host's marks";
    EXPECT_EQ(ErrorLines(ReadText(host.folder / "out.txt") + ReadText(host.folder / "err.txt")),
              std::vector<std::string>{});
    EXPECT_EQ(ErrorLines(ReadText(joined.folder / "out.txt") + ReadText(joined.folder / "err.txt")),
              std::vector<std::string>{});
}

}  // namespace
