#include "Mac_Runner/Mac_Signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace {

// What the handler and the message box's helper process both see: a page
// shared with every process forked from this one (a fork copies everything
// else).
struct SharedState {
    std::atomic<int> requested;   // a quit signal arrived (stays set)
    std::atomic<int> untaken;     // signals not yet taken by the event loop
    std::atomic<pid_t> boxHelper; // the process drawing the message box, or 0
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the handler and the helper need lock-free atomics");

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

SharedState* g_shared = nullptr;
pid_t g_mainPid = 0;
volatile sig_atomic_t g_boxOpen = 0;  // the main thread waits in a message box
bool g_installed = false;
struct sigaction g_previous[kSignalCount];

void DefaultAction(int sig)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    // Blocked while this handler runs: it acts when the handler returns.
    raise(sig);
}

void OnQuitSignal(int sig)
{
    const int savedErrno = errno;
    if (getpid() != g_mainPid) {
        // A process forked from this one (the message box's helper among
        // them) ends as it would without the handler.
        DefaultAction(sig);
    } else if (g_shared->untaken.fetch_add(1) > 0) {
        // The first request was not taken: the process cannot get to it, so
        // this one ends it at once.
        DefaultAction(sig);
    } else {
        g_shared->requested.store(1);
        // A message box holds the main thread: its helper ends and the box
        // closes.  (The helper is waited for by the box, so its id cannot
        // have been reused yet.)
        const pid_t helper = g_shared->boxHelper.load();
        if (helper > 0) kill(helper, SIGKILL);
    }
    errno = savedErrno;
}

// In a child just forked from this process: the window system's message box
// draws in such a child while the main thread waits for it.  The child makes
// itself known so that a quit can end it, and ends with its parent.
void AfterForkInChild()
{
    if (!g_boxOpen || !g_shared) return;
    g_shared->boxHelper.store(getpid());
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A quit that came before the helper was known (or a parent that is
    // already gone): the box is not shown.
    if (g_shared->requested.load() || getppid() != g_mainPid) _exit(1);
}

bool Prepare()
{
    if (g_shared) return true;
    void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    g_shared = new (page) SharedState{};
    pthread_atfork(nullptr, nullptr, AfterForkInChild);
    return true;
}

}  // namespace

void Mac_QuitSignals_Install()
{
    if (g_installed || !Prepare()) return;
    g_mainPid = getpid();
    g_shared->requested.store(0);
    g_shared->untaken.store(0);
    g_shared->boxHelper.store(0);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void Mac_QuitSignals_Uninstall()
{
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool Mac_QuitSignals_Installed() { return g_installed; }

bool Mac_QuitSignals_Take() { return g_installed && g_shared->untaken.exchange(0) > 0; }

bool Mac_QuitSignals_Requested() { return g_installed && g_shared->requested.load() != 0; }

void Mac_QuitSignals_BoxBegin()
{
    if (!g_shared) return;
    g_shared->boxHelper.store(0);
    g_boxOpen = 1;
}

void Mac_QuitSignals_BoxEnd()
{
    if (!g_shared) return;
    g_boxOpen = 0;
    g_shared->boxHelper.store(0);
}
