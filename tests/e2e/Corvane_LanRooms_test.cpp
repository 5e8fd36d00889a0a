// The room rule of the LAN end-to-end test (lan_rooms.h) on a recorded run:
// the frame logs of a host and its joined copy from the lobby's last two
// seconds through the warning and four rounds (tests/e2e/fixtures/lan_rooms,
// their pictures left out), as recorded and with the joined copy's frames
// moved in time: late or early by a second or more, throughout or from
// mid-match, or starved of the processor (no frames for a second or so) as
// the host goes on.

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

const Recorded& Recording()
{
    static const Recorded r = [] {
        const fs::path folder = fs::path(E2E_FIXTURES_DIR) / "lan_rooms";
        return Recorded{ReadFrameLog(folder / "host.frames.log"), ReadFrameLog(folder / "joined.frames.log")};
    }();
    return r;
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
