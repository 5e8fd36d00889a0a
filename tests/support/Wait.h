// Waiting in tests for what another thread or process does.
//
// A test never sleeps for a guessed time and then looks: it waits for the
// condition itself, polling, and gives up only after a limit long enough
// for a loaded machine (or a sanitizer build), so that a timeout means the
// condition never came, and the test fails saying what it waited for.
//
//     ASSERT_TRUE(RunnerTest::WaitUntil([&] { return loaded; })) << "the loader never finished";
#pragma once

#include <chrono>
#include <thread>

namespace RunnerTest {

// How long a test waits before it calls a condition missing.
inline constexpr std::chrono::milliseconds kWaitLimit{60000};

// Polls `done` until it holds, yielding to other threads in between (after
// the first thousand polls, sleeping a millisecond instead), for at most
// `limit`; true when it held.
template <class Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int polls = 0;; ++polls) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return done();
        if (polls < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// As WaitUntil, running `between` (a frame tick, a poll) after each look.
template <class Done, class Between>
bool WaitUntil(Done&& done, Between&& between, std::chrono::milliseconds limit = kWaitLimit)
{
    return WaitUntil(
        [&] {
            if (done()) return true;
            between();
            return false;
        },
        limit);
}

// True when thread `tid` of this process is asleep in the kernel (state S
// or D in /proc): blocked on a lock or a wait, not merely descheduled.
bool ThreadIsBlocked(int tid);

}  // namespace RunnerTest
