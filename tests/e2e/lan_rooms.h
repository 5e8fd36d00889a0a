#pragma once
// The room rule of a LAN game: a joined copy goes from room to room with its
// host.  Judged from the two copies' frame logs (e2e_support.h's Frame: the
// room change a frame came after, and when it was done on the machine's
// monotonic clock, which orders the two copies' frames), in the joined
// copy's own frames rather than in time: on a busy machine either copy may
// show no frame for a second or more, and a copy that shows none is not
// late for it.

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace E2E {

// The joined copy may still show the room before for this many of its own
// frames once the host has entered a room: it is told as the host's fade-out
// starts, and plays its own fade of 20 frames (0.05 a frame) at its own pace.
// A copy starved of the processor shows few frames however long it falls
// behind in time; one a second behind its host shows a hundred or more.
constexpr int kRoomLagFrames = 30;

// The room a copy leaves on its own clock rather than on the host's word:
// the approach screen before the first round runs its own fixed steps on
// each copy (its cover lifts, its loader turns full circle, it fades into
// the arena).  The joined copy enters the room after it with the host when
// it took at most kRoomLagFrames steps more there than the host did: how
// far behind the host it is then in time is what it was behind when it
// entered the approach screen (judged there), and what it lost there for
// want of the processor, which its own frames, drawn at its own pace after
// the host's, do not make late.
inline bool LeftOnItsOwnClock(const std::string& room) { return room == "WARNING"; }

inline const Frame* FirstFrameIn(const std::vector<Frame>& frames, int change)
{
    for (const Frame& f : frames)
        if (f.roomChanges == change) return &f;
    return nullptr;
}

// Whether the joined copy went from room to room with its host from room
// change `from` on.  For each room change that the host shows a frame of
// (a room that goes on to the next at once shows none): the joined copy
// enters that room after the host entered the room before it (it may enter
// a little before the host: the two fades run each at its own pace), and
// once the host has entered it, shows at most kRoomLagFrames frames of the
// rooms before; or, where the room before is left on each copy's own clock
// (LeftOnItsOwnClock), takes at most kRoomLagFrames steps more in it than
// the host.  The failures, each naming the room and by how much; a line a
// room on `traces`.
inline std::vector<std::string> RoomRuleFailures(const std::vector<Frame>& host, const std::vector<Frame>& joined,
                                                 int from, std::ostream& traces)
{
    std::vector<std::string> failures;
    int last = 0;
    for (const Frame& f : host) last = std::max(last, f.roomChanges);
    const Frame* hostPrevious = nullptr;
    for (int change = 1; change <= last; ++change) {
        const Frame* hostFirst = FirstFrameIn(host, change);
        if (!hostFirst) continue;
        if (change >= from) {
            const std::string room = hostFirst->room + " (room change " + std::to_string(change) + ")";
            const Frame* joinedFirst = FirstFrameIn(joined, change);
            if (!joinedFirst) {
                failures.push_back("the joined copy never showed " + room);
                continue;
            }
            int behind = 0;
            for (const Frame& f : joined)
                if (f.roomChanges < change && f.time > hostFirst->time) ++behind;
            traces << room << ": host from step " << hostFirst->step << ", joined from step " << joinedFirst->step
                   << ", " << (joinedFirst->time - hostFirst->time) / 1000 << " ms after the host, " << behind
                   << " frames of the room before after the host entered it";
            // The room before, where it is left on each copy's own clock.
            const Frame* joinedPrevious = FirstFrameIn(joined, change - 1);
            const bool ownClock = hostPrevious && hostPrevious->roomChanges == change - 1 && joinedPrevious &&
                                  LeftOnItsOwnClock(hostPrevious->room) && joinedPrevious->room == hostPrevious->room;
            int64_t hostSteps = 0, joinedSteps = 0;
            if (ownClock) {
                hostSteps = hostFirst->step - hostPrevious->step;
                joinedSteps = joinedFirst->step - joinedPrevious->step;
                traces << "; " << hostPrevious->room << " left on each copy's own clock: the host after "
                       << hostSteps << " steps there, the joined copy after " << joinedSteps;
            }
            traces << '\n';
            if (hostPrevious && joinedFirst->time <= hostPrevious->time)
                failures.push_back("the joined copy entered " + room + " " +
                                   std::to_string((hostPrevious->time - joinedFirst->time) / 1000) +
                                   " ms before the host had entered the room before it");
            if (ownClock) {
                if (joinedSteps - hostSteps > kRoomLagFrames)
                    failures.push_back("the joined copy entered " + room + " after " + std::to_string(joinedSteps) +
                                       " steps of its own in " + hostPrevious->room + ", " +
                                       std::to_string(joinedSteps - hostSteps) + " more than the host's " +
                                       std::to_string(hostSteps) + " (at most " + std::to_string(kRoomLagFrames) +
                                       " more)");
            } else if (behind > kRoomLagFrames)
                failures.push_back("the joined copy entered " + room + " " +
                                   std::to_string((joinedFirst->time - hostFirst->time) / 1000) +
                                   " ms after the host and showed " + std::to_string(behind) +
                                   " frames of the room before after the host had entered it (at most " +
                                   std::to_string(kRoomLagFrames) + ")");
        }
        hostPrevious = hostFirst;
    }
    return failures;
}

}  // namespace E2E
