// The room rule of the LAN end-to-end test (lan_rooms.h) on recorded runs:
// the frame logs of a host and its joined copy from the lobby's last seconds
// through the warning and four rounds (tests/e2e/fixtures, their pictures
// left out).  lan_rooms: a run in step, as recorded and with the joined
// copy's frames moved in time (late or early by a second or more,
// throughout or from mid-match, or starved of the processor: no frames for
// a second or so as the host goes on) or held in each room for some frames
// more.  Two runs beside twice as many busy loops as cores whose joined
// copy showed its own frames of the approach screen for more than a second
// after the host had left it: lan_rooms_starved, the joined copy stopped for
// 1.5 s as the host came to that screen, and lan_rooms_slow, as it ran,
// drawing there at 30 frames a second where the host drew 51.

#include <functional>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/lan_rooms.h"

namespace {

using namespace E2E;

constexpr int64_t kSecond = 1000000;  // the frame logs' clock: microseconds

// The first room change the rule judges: the world map (which shows no
// frame) and then the warning.
constexpr int kFrom = 3;

struct Recorded {
    std::vector<Frame> host, joined;
};

Recorded Read(const char* name)
{
    const fs::path folder = fs::path(E2E_FIXTURES_DIR) / name;
    return Recorded{ReadFrameLog(folder / "host.frames.log"), ReadFrameLog(folder / "joined.frames.log")};
}

const Recorded& Recording()
{
    static const Recorded r = Read("lan_rooms");
    return r;
}

const Recorded& StarvedRecording()
{
    static const Recorded r = Read("lan_rooms_starved");
    return r;
}

const Recorded& SlowRecording()
{
    static const Recorded r = Read("lan_rooms_slow");
    return r;
}

// The joined copy's frames with the first `frames` of room change `change`
// (of every change from the warning on with 0) shown as frames of the room
// before: it stays that many frames longer there.
std::vector<Frame> Held(const std::vector<Frame>& recorded, int frames, int change = 0)
{
    std::vector<Frame> joined = recorded;
    for (size_t i = 1; i < recorded.size(); ++i) {
        if (recorded[i].roomChanges == recorded[i - 1].roomChanges) continue;
        if (recorded[i].roomChanges < kFrom + 1 || (change && recorded[i].roomChanges != change)) continue;
        for (size_t k = i; k < joined.size() && k < i + size_t(frames); ++k) {
            joined[k].roomChanges = recorded[i - 1].roomChanges;
            joined[k].room = recorded[i - 1].room;
        }
    }
    return joined;
}

// The host's first frame of a room change (the recording has one for each
// from the warning on).
int64_t HostEntry(int change)
{
    const Frame* f = FirstFrameIn(Recording().host, change);
    return f ? f->time : 0;
}

// The joined copy's frames moved by `by` microseconds from the time `from`
// on (those before it stay).
std::vector<Frame> Shifted(int64_t by, int64_t from = 0)
{
    std::vector<Frame> frames = Recording().joined;
    for (Frame& f : frames)
        if (f.time >= from) f.time += by;
    return frames;
}

// The joined copy starved from a tenth of a second before the host enters
// a room to `seconds` after: it shows no frame in that time, and enters the
// room with its first frame after it.
std::vector<Frame> Starved(int change, double seconds)
{
    const int64_t from = HostEntry(change) - kSecond / 10, to = HostEntry(change) + int64_t(seconds * kSecond);
    std::vector<Frame> frames;
    for (const Frame& f : Recording().joined)
        if (f.time < from || f.time >= to) frames.push_back(f);
    return frames;
}

TEST(CorvaneLanRooms, TheRecordingHoldsTheRoomsTheRuleJudges)
{
    const Recorded& r = Recording();
    ASSERT_GT(r.host.size(), 2000u);
    ASSERT_GT(r.joined.size(), 2000u);
    EXPECT_EQ(r.host.front().room, "MENU");
    for (int change = 4; change <= 8; ++change) {
        SCOPED_TRACE(change);
        const Frame* host = FirstFrameIn(r.host, change);
        const Frame* joined = FirstFrameIn(r.joined, change);
        ASSERT_TRUE(host && joined);
        EXPECT_EQ(host->room, change == 4 ? "WARNING" : "GAME");
        EXPECT_EQ(joined->room, host->room);
    }
    EXPECT_EQ(FirstFrameIn(r.host, 3), nullptr) << "the world map goes on to the warning at once";
}

// Each case: the joined copy's frames, and the failure the rule must give
// (a part of its text), or none.
TEST(CorvaneLanRooms, TheJoinedCopyIsHeldToTheHostsEntryIntoEachRoom)
{
    struct Case {
        const char* name;
        std::function<std::vector<Frame>()> joined;
        const char* failure;  // null: the rule passes
    };
    const char* late = "frames of the room before after the host had entered it";
    const char* early = "before the host had entered the room before it";
    const Case cases[] = {
        {"as recorded", [] { return Recording().joined; }, nullptr},
        {"a second late throughout", [] { return Shifted(kSecond); }, late},
        {"a second late from the second round on", [] { return Shifted(kSecond, HostEntry(6) - kSecond / 2); },
         late},
        {"1.63 s late throughout", [] { return Shifted(kSecond * 163 / 100); }, late},
        {"3.03 s late from mid-match", [] { return Shifted(kSecond * 303 / 100, HostEntry(7) - kSecond / 2); },
         late},
        {"starved for 1.5 s as the host enters the second round", [] { return Starved(6, 1.5); }, nullptr},
        {"starved for 0.8 s as the host enters the warning", [] { return Starved(4, 0.8); }, nullptr},
        {"3 s early throughout", [] { return Shifted(-3 * kSecond); }, early},
        {"20 frames longer in each room before (its fade)", [] { return Held(Recording().joined, 20); }, nullptr},
        {"45 frames longer in each room before", [] { return Held(Recording().joined, 45); }, late},
        {"20 steps longer on the approach screen", [] { return Held(Recording().joined, 20, 5); }, nullptr},
        {"45 steps longer on the approach screen", [] { return Held(Recording().joined, 45, 5); },
         "more than the host's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream traces;
        const std::vector<std::string> failures = RoomRuleFailures(Recording().host, c.joined(), kFrom, traces);
        std::string all;
        for (const std::string& f : failures) all += f + '\n';
        if (!c.failure) {
            EXPECT_TRUE(failures.empty()) << all << traces.str();
            continue;
        }
        EXPECT_NE(all.find(c.failure), std::string::npos)
            << (failures.empty() ? "the rule passed:\n" + traces.str() : all);
    }
}

// Joined copies that fell behind their host in time on the approach
// screen, and left it for the arena after the same steps there as the host:
// what they drew of it after the host had left it was drawn at their own
// pace, later, not late.  Held there for more steps, they are late.
TEST(CorvaneLanRooms, ACopyBehindInTimeLeavesTheApproachScreenOnItsOwnClock)
{
    struct Case {
        const char* name;
        const Recorded& recording;
        // What makes the joined copy fall behind there, seen in its frames.
        std::function<void(const Recorded&, const Frame& hostWarning, const Frame& hostArena)> seen;
    };
    const Case cases[] = {
        {"stopped for 1.5 s as the host came to it (lan_rooms_starved)", StarvedRecording(),
         [](const Recorded& r, const Frame& hostWarning, const Frame&) {
             int64_t gap = 0;
             for (size_t i = 1; i < r.joined.size(); ++i)
                 if (r.joined[i].time > hostWarning.time - kSecond && r.joined[i - 1].time < hostWarning.time + kSecond)
                     gap = std::max(gap, r.joined[i].time - r.joined[i - 1].time);
             EXPECT_GT(gap, kSecond) << "the joined copy drew no frame for over a second";
         }},
        {"slower there than the host, beside 2 x nproc busy loops (lan_rooms_slow)", SlowRecording(),
         [](const Recorded& r, const Frame& hostWarning, const Frame& hostArena) {
             const Frame* joinedWarning = FirstFrameIn(r.joined, 4);
             const Frame* joinedArena = FirstFrameIn(r.joined, 5);
             EXPECT_LT(joinedWarning->time - hostWarning.time, kSecond / 10) << "it came to the screen with the host";
             EXPECT_GT((joinedArena->time - joinedWarning->time) - (hostArena.time - hostWarning.time), 3 * kSecond)
                 << "it took over 3 s longer there than the host";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorded& r = c.recording;
        ASSERT_GT(r.host.size(), 1000u);
        ASSERT_GT(r.joined.size(), 1000u);
        const Frame* hostWarning = FirstFrameIn(r.host, 4);
        const Frame* hostArena = FirstFrameIn(r.host, 5);
        const Frame* joinedWarning = FirstFrameIn(r.joined, 4);
        const Frame* joinedArena = FirstFrameIn(r.joined, 5);
        ASSERT_TRUE(hostWarning && hostArena && joinedWarning && joinedArena);
        ASSERT_EQ(hostWarning->room, "WARNING");
        ASSERT_EQ(hostArena->room, "GAME");
        // What the recording shows: the joined copy took as many steps on the
        // approach screen as the host, and drew more than kRoomLagFrames
        // frames of it after the host had entered the arena.
        c.seen(r, *hostWarning, *hostArena);
        EXPECT_EQ(joinedArena->step - joinedWarning->step, hostArena->step - hostWarning->step);
        int afterTheHost = 0;
        for (const Frame& f : r.joined)
            if (f.roomChanges == 4 && f.time > hostArena->time) ++afterTheHost;
        EXPECT_GT(afterTheHost, kRoomLagFrames);

        std::ostringstream traces;
        std::vector<std::string> failures = RoomRuleFailures(r.host, r.joined, kFrom, traces);
        EXPECT_EQ(failures, std::vector<std::string>{}) << traces.str();
        failures = RoomRuleFailures(r.host, Held(r.joined, 45, 5), kFrom, traces);
        ASSERT_EQ(failures.size(), 1u) << traces.str();
        EXPECT_NE(failures[0].find("GAME (room change 5) after"), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find("45 more than the host's"), std::string::npos) << failures[0];
    }
}

// The rule names each room a late copy entered late, and lets it off for
// the rooms before it fell behind.
TEST(CorvaneLanRooms, TheFailuresNameTheRoomsEnteredLate)
{
    std::ostringstream traces;
    const std::vector<std::string> failures =
        RoomRuleFailures(Recording().host, Shifted(kSecond, HostEntry(7) - kSecond / 2), kFrom, traces);
    ASSERT_EQ(failures.size(), 2u) << traces.str();
    EXPECT_NE(failures[0].find("GAME (room change 7)"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("GAME (room change 8)"), std::string::npos) << failures[1];
}

}  // namespace
