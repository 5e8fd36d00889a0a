// SIGTERM and SIGINT end the application whatever it waits in: the helper
// process of the window system's message box is ended, a second signal
// that nobody took ends the process at once, and the drawn waits (the
// blocking text entry, the message window), the running game and the
// development download all end as when the window is closed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Run/run_test_support.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_Signals.h"
#include "Mac_Runner/MessageView.h"
#include "app_test_support.h"
#include "support/Wait.h"

namespace {

using namespace RunTestSupport;
using AppTest::DrainEvents;

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// A registered built-in called as the call bridge calls it; its result as
// text (a number as std::to_string writes it).  The arguments are released.
std::string CallText(const char* name, std::vector<RValue> args)
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    const char* n;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GetEntry(id, &n, &routine, &argc);
    RValue result = RValue_MakeReal(0);
    routine(&result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    std::string text = (result.kind & KIND_MASK) == VALUE_STRING ? result.pRefString->m_pString
                                                                 : std::to_string(int(result.val));
    RValue_Release(&result);
    return text;
}

RValue Text(const char* text)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

// The handlers installed for one test, the previous ones back afterwards.
class QuitSignals : public ::testing::Test {
protected:
    void SetUp() override { Mac_QuitSignals_Install(); }
    void TearDown() override
    {
        Mac_QuitSignals_BoxEnd();
        Mac_QuitSignals_Uninstall();
    }
};

// How a child ended: "exit N", "signal N" or "running".
std::string Ending(pid_t pid, bool* ended)
{
    int status = 0;
    *ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!*ended) return "running";
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WTERMSIG(status));
}

TEST_F(QuitSignals, AQuitEndsTheMessageBoxHelperSoTheBoxCloses)
{
    for (int sig : kQuitSignals) {
        SCOPED_TRACE(sig);
        Mac_QuitSignals_Uninstall();
        Mac_QuitSignals_Install();
        // The window system draws its box in a child forked while the main
        // thread waits; this one waits for ever, as a box nobody answers.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        Mac_QuitSignals_BoxBegin();
        const pid_t helper = fork();
        ASSERT_GE(helper, 0);
        if (helper == 0) {
            close(ready[0]);
            char c = 1;
            if (write(ready[1], &c, 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the helper started";
        close(ready[0]);
        EXPECT_FALSE(Mac_QuitSignals_Requested());

        kill(getpid(), sig);
        bool ended = false;
        std::string how;
        const bool done = RunnerTest::WaitUntil([&] {
            how = Ending(helper, &ended);
            return ended;
        });
        if (!done) {
            kill(helper, SIGKILL);
            waitpid(helper, nullptr, 0);
        }
        EXPECT_TRUE(done) << "the box's helper is still there after the quit";
        EXPECT_EQ(how, "signal " + std::to_string(SIGKILL));
        Mac_QuitSignals_BoxEnd();
        EXPECT_TRUE(Mac_QuitSignals_Requested());
        EXPECT_TRUE(Mac_QuitSignals_Take()) << "the event loop still gets the request";
        EXPECT_FALSE(Mac_QuitSignals_Take()) << "once";
        EXPECT_TRUE(Mac_QuitSignals_Requested()) << "the application stays on its way out";
    }
}

TEST_F(QuitSignals, AHelperForkedAfterTheQuitEndsAtOnce)
{
    raise(SIGTERM);
    ASSERT_TRUE(Mac_QuitSignals_Requested());
    Mac_QuitSignals_BoxBegin();
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        for (;;) pause();
    }
    bool ended = false;
    std::string how;
    const bool done = RunnerTest::WaitUntil([&] {
        how = Ending(helper, &ended);
        return ended;
    });
    if (!done) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(how, "exit 1") << "the helper never showed its box";
}

TEST_F(QuitSignals, OtherChildrenAreLeftAlone)
{
    // A box came and went: its helper is forgotten with it.
    Mac_QuitSignals_BoxBegin();
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) _exit(0);
    ASSERT_EQ(waitpid(helper, nullptr, 0), helper);
    Mac_QuitSignals_BoxEnd();
    // A child forked while no box is up is no helper: a quit of the
    // application does not touch it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) pause();
    }
    raise(SIGTERM);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        Ending(child, &ended);
        usleep(1000);
    }
    EXPECT_FALSE(ended);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(QuitSignals, ASecondSignalBeforeTheFirstWasTakenEndsTheProcess)
{
    for (int sig : kQuitSignals) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                Mac_QuitSignals_Install();
                raise(sig);
                if (!Mac_QuitSignals_Requested()) _exit(2);
                raise(sig);
                _exit(3);
            },
            ::testing::KilledBySignal(sig), "");
        // Taken in between, the next signal is a request of its own.
        EXPECT_EXIT(
            {
                Mac_QuitSignals_Install();
                raise(sig);
                if (!Mac_QuitSignals_Take()) _exit(2);
                raise(sig);
                _exit(Mac_QuitSignals_Take() ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// --- The application -----------------------------------------------------------------------------------------

// Where the game waits when the signal comes.
enum class Wait { Running, TextEntry, MessageWindow };

struct Signaller {
    int sig = SIGTERM;
    int turns = 0;
    bool sent = false;
};
Signaller* g_signaller = nullptr;

// Each turn of a modal wait: the signal on the first; a wait that never ends
// after a few thousand turns is given up (so the test fails, not hangs).
void SignalInTheWait(void*)
{
    Signaller& s = *g_signaller;
    if (++s.turns == 1) {
        s.sent = true;
        kill(getpid(), s.sig);
    }
    if (s.turns == 5000) {
        Mac_RunnerAppDelegate* app = g_AppDelegate;
        if (app && app->messagePanel()) app->messagePanel()->hide();
        if (app) app->setMessageMode(false);
    }
}

class QuitSignalGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        DrainEvents();
        g_signaller = &signaller;
        Mac_SetModalStepHook(SignalInTheWait, nullptr);
    }
    void TearDown() override
    {
        Mac_SetModalStepHook(nullptr, nullptr);
        g_signaller = nullptr;
        DrainEvents();
    }
    Signaller signaller;
};

TEST_F(QuitSignalGame, AQuitSignalEndsTheGameWhereverItWaits)
{
    struct Case {
        Wait wait;
        int sig;
        const char* answer;  // what the wait answered
    } cases[] = {
        {Wait::Running, SIGTERM, ""},      {Wait::Running, SIGINT, ""},
        {Wait::TextEntry, SIGTERM, "Ann"}, {Wait::TextEntry, SIGINT, "Ann"},
        {Wait::MessageWindow, SIGTERM, "0"}, {Wait::MessageWindow, SIGINT, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.wait)) + " signal " + std::to_string(c.sig));
        signaller = Signaller{c.sig};
        RunHarness h;
        h.game.header.windowWidth = 160;
        h.game.header.windowHeight = 120;
        int steps = 0;
        std::string answer;
        int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
            if (++steps != 3) return;
            if (c.wait == Wait::TextEntry)
                answer = CallText("get_string", {Text("Name?"), Text("Ann")});
            else if (c.wait == Wait::MessageWindow)
                answer = CallText("show_message_ext", {Text("Hello"), Text("A"), Text(""), Text("")});
            else
                kill(getpid(), c.sig);
        });
        int32_t gameEnd = h.Code("game end");
        int32_t obj =
            h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvOther, 3, gameEnd));
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
        h.PrepareApplication();

        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        ASSERT_TRUE(Mac_QuitSignals_Installed());
        // The handler may run on another thread a moment after the signal:
        // the loop turns until the application ends (bounded).
        for (int i = 0; i < 20000 && !app.terminated(); ++i) app.runOnce();
        EXPECT_TRUE(app.terminated());
        EXPECT_EQ(app.exitStatus(), 0);
        EXPECT_GE(steps, 3);
        EXPECT_LT(signaller.turns, 5000) << "the wait ended at the quit";
        EXPECT_EQ(answer, c.answer);
        ASSERT_FALSE(h.Labels().empty());
        EXPECT_EQ(h.Labels().back(), "game end") << "the game ended as when its window is closed";
        EXPECT_FALSE(g_Running);
        DrainEvents();
    }
    EXPECT_FALSE(Mac_QuitSignals_Installed()) << "the handlers go with the application";
}

TEST_F(QuitSignalGame, AQuitSignalEndsTheWaitForADevelopmentDownload)
{
    for (int sig : kQuitSignals) {
        SCOPED_TRACE(sig);
        RunHarness h;
        h.game.header.windowWidth = 160;
        h.game.header.windowHeight = 120;
        h.AddRoom(MakeRoom("rm", {}));
        h.PrepareApplication();
        AppTest::Arguments({});  // no game: the download states run
        // Nothing answers on the port: the download fails and starts again.
        Mac_UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
        Mac_UserDefaults_Set("host_port_preference", "1");

        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        for (int i = 0; i < 50 && !app.terminated(); ++i) app.runOnce();
        ASSERT_FALSE(app.terminated());
        ASSERT_LT(app.engineState(), 5) << "waiting for the download";
        kill(getpid(), sig);
        for (int i = 0; i < 20000 && !app.terminated(); ++i) app.runOnce();
        EXPECT_TRUE(app.terminated());
        EXPECT_EQ(app.engineState(), 13);
        EXPECT_EQ(app.exitStatus(), 0);
        EXPECT_TRUE(h.Events().empty()) << "no game was started";
        DrainEvents();
    }
}

}  // namespace
