// The tests' own X servers (support/XServer.h) as the end-to-end tests use
// them: a copy of the game in another network namespace reaches its server
// only through the server's file socket in /tmp/.X11-unix, and must reach
// the test's server there, not another.  Servers started together on a
// machine where that folder is not there yet (a fresh /tmp, several test
// processes starting theirs at once) must each come up with their file
// socket; another X server started from another network namespace (another
// test run, each in a namespace of its own) must not take it.
//
// Each test runs in a process of its own with a mount and network namespace
// of its own (as root, or with a user namespace where the kernel lets users
// make one) and a fresh tmpfs on /tmp, into which the folder of a checkout
// under /tmp is bound again, so that the programs the test runs from its
// build tree are still there.  Without such namespaces it is skipped,
// saying why.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "support/Wait.h"
#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace E2E;

constexpr int kServers = 8, kRounds = 20;
constexpr int kSkip = 77;

// In the child: a mount and network namespace of its own, its mounts kept
// from the rest of the machine; false (and why) when it cannot be made.
bool OwnNamespaces(std::string* why)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(uid == 0 ? CLONE_NEWNS | CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
        *why = std::string("unshare: ") + strerror(errno);
        return false;
    }
    if (uid != 0) {
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Nothing mounted here may reach the machine's own mounts.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("making the mounts private: ") + strerror(errno);
        return false;
    }
    return true;
}

// The path of a program in /usr/bin or /bin, or "".
std::string Program(const std::string& name)
{
    for (const char* folder : {"/usr/bin/", "/bin/"})
        if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
    return "";
}

// Mounts a fresh tmpfs on /tmp (in the child's own mount namespace) that
// still holds what the test runs from /tmp: a checkout under /tmp (its
// build tree, e2e_display_check among it) would be hidden by the new /tmp,
// so the folder of /tmp that holds the program is bound to the same place
// in the new one.  What failed, or "".
std::string MountFreshTmp()
{
    std::error_code error;
    const fs::path program = fs::canonical(DISPLAY_CHECK_PATH, error);
    if (error) return std::string("the display check ") + DISPLAY_CHECK_PATH + ": " + error.message();
    const fs::path tmp = fs::canonical("/tmp", error);
    if (error) return "/tmp: " + error.message();
    // The top folder of /tmp on the program's path, if it lies there.
    fs::path top;
    const auto [end, at] = std::mismatch(tmp.begin(), tmp.end(), program.begin(), program.end());
    if (end == tmp.end() && at != program.end()) top = tmp / *at;
    int kept = -1;
    if (!top.empty() && (kept = open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
        return "opening " + top.string() + ": " + strerror(errno);
    if (mount("tmpfs", "/tmp", "tmpfs", 0, "size=16m,mode=1777") != 0) {
        const std::string why = strerror(errno);
        if (kept >= 0) close(kept);
        return "mounting a tmpfs on /tmp: " + why;
    }
    if (kept < 0) return "";
    // The folder as it was, reached through the descriptor taken before
    // the new /tmp hid it.
    std::string failure;
    fs::create_directory(top, error);
    if (error)
        failure = "making " + top.string() + " in the new /tmp: " + error.message();
    else if (mount(("/proc/self/fd/" + std::to_string(kept)).c_str(), top.c_str(), nullptr, MS_BIND | MS_REC,
                   nullptr) != 0)
        failure = "binding " + top.string() + " into the new /tmp: " + strerror(errno);
    close(kept);
    return failure;
}

// Blocks until the write end of the pipe is closed (by every process that
// holds it): all that wait on one such gate go on at the same moment.
void WaitAtGate(int gate)
{
    char c;
    while (read(gate, &c, 1) > 0) {
    }
}

// Checks the server from another network namespace, through its file
// socket, to be the server itself; what failed, or "".
std::string CheckFromElsewhere(const XTest::Xvfb& server, const std::string& tag)
{
    const fs::path text = "/tmp/check-" + tag + ".txt";
    Process check({Program("unshare"), "--net", DISPLAY_CHECK_PATH, server.display, server.token()}, {}, text, text);
    return check.Wait(60) == 0 ? "" : "from another network namespace: " + ReadText(text);
}

// In a process of a round: waits at the start gate, starts a server (as a
// test process would start its own), checks it from elsewhere, says how
// that went on `out` (a line, empty after the number when all went well),
// and keeps its server until the end gate opens.
[[noreturn]] void OneServer(int index, int startGate, int endGate, int out)
{
    WaitAtGate(startGate);
    XTest::Xvfb server;
    std::string failure = server.Start("64x64x24") ? CheckFromElsewhere(server, std::to_string(index)) : server.why();
    for (char& c : failure)
        if (c == '\n') c = ' ';
    dprintf(out, "%d %s\n", index, failure.c_str());
    WaitAtGate(endGate);
    server.Stop();
    _exit(0);
}

// Rounds of servers started by processes of their own at one moment, each
// round on a fresh /tmp; what failed, a line each.
std::string TogetherOnAFreshTmp()
{
    std::string failures;
    for (int round = 0; round < kRounds; ++round) {
        if (const std::string failure = MountFreshTmp(); !failure.empty()) return failure;
        int start[2], end[2], said[2];
        if (pipe(start) != 0 || pipe(end) != 0 || pipe(said) != 0) return "pipe";
        std::vector<pid_t> servers;
        for (int i = 0; i < kServers; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(start[1]);
                close(end[1]);
                close(said[0]);
                OneServer(i + 1, start[0], end[0], said[1]);
            }
            servers.push_back(pid);
        }
        close(start[0]);
        close(end[0]);
        close(said[1]);
        close(start[1]);  // all start at once
        std::string lines;
        char buffer[4096];
        for (int reported = 0; reported < kServers;) {
            const ssize_t n = read(said[0], buffer, sizeof buffer);
            if (n <= 0) break;
            lines.append(buffer, size_t(n));
            reported = int(std::count(lines.begin(), lines.end(), '\n'));
        }
        close(end[1]);  // all end
        for (pid_t pid : servers) waitpid(pid, nullptr, 0);
        close(said[0]);
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (space != std::string::npos && space + 1 < line.size())
                failures += "round " + std::to_string(round + 1) + ", server " + line.substr(0, space) + ": " +
                            line.substr(space + 1) + "\n";
        }
        umount2("/tmp", MNT_DETACH);
    }
    return failures;
}

// Another X server started from another network namespace (`how`: its
// arguments after the program), beside ours: ours must keep its file
// socket.  `refused`: the other must not start at all.  What failed, or "".
std::string Beside(const std::function<std::string(const XTest::Xvfb&)>& how, bool refused)
{
    if (const std::string failure = MountFreshTmp(); !failure.empty()) return failure;
    XTest::Xvfb ours;
    if (!ours.Start("64x64x24")) return "ours did not start: " + ours.why();
    std::string failures = CheckFromElsewhere(ours, "before");
    if (!failures.empty()) return "before the other started, " + failures;
    const fs::path log = "/tmp/other.log", number = "/tmp/other.number";
    Process other({"/bin/sh", "-c",
                   "exec " + Program("unshare") + " --net Xvfb " + how(ours) + " -screen 0 32x32x24 -nolisten tcp 3> " +
                       number.string()},
                  {}, log, log);
    // Until the other has announced its display or ended.
    std::optional<int> ended;
    RunnerTest::WaitUntil(
        [&] {
            ended = other.Poll();
            return ended || !ReadText(number).empty();
        },
        std::chrono::milliseconds(20000));
    if (refused && !ended) {
        // A server refused ends at once; give it a moment more.
        ended = other.Wait(5);
        if (!ended) failures += "the other server started on our display " + ours.display + "\n";
    }
    if (!refused && !ended && ReadText(number).empty()) failures += "the other server did not come up\n";
    const std::string check = CheckFromElsewhere(ours, "after");
    if (!check.empty()) failures += "with the other server up, " + check;
    if (!failures.empty()) failures += "the other server said: " + XTest::LastLines(ReadText(log), 6);
    other.Stop();
    return failures;
}

// Writes a lock file as a test process or an X server leaves it.
void PlantLock(int number, const std::string& text)
{
    const std::string lock = XTest::LockFile(number);
    unlink(lock.c_str());
    std::ofstream(lock, std::ios::binary) << text;
    chmod(lock.c_str(), 0444);
}

// Whether nothing listens on a file socket any more.
bool Refuses(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    close(fd);
    return refused;
}

// The fields of a test process's lock text (XTest::LockText) after the id
// line: the mark, the pid namespace, the start time and the boot.
enum LockField { kNone, kNamespace, kStart, kBoot };

// This process's lock text with the id `pid` and one field changed.
std::string Altered(pid_t pid, LockField field = kNone, const std::string& value = "")
{
    const std::string ours = XTest::LockText();
    std::istringstream in(ours.substr(11));
    std::vector<std::string> fields(4);
    for (std::string& f : fields) in >> f;
    if (field != kNone) fields[size_t(field)] = value;
    char id[16];
    snprintf(id, sizeof id, "%10d\n", int(pid));
    return id + fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + "\n";
}

// The id of a process that has ended (and been waited for).
pid_t EndedProcess()
{
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A test process that starts its server and is killed with SIGKILL, with
// its server (`withServer`: the server dies at once and leaves its file
// socket) or not (the server ends on the parent's death and removes its
// socket); the display's number, or -1 with why.
int KilledWithItsServer(bool withServer, std::string* why)
{
    int said[2];
    if (pipe(said) != 0) return -1;
    const pid_t test = fork();
    if (test == 0) {
        setpgid(0, 0);
        close(said[0]);
        XTest::Xvfb server;
        if (server.Start("32x32x24"))
            dprintf(said[1], "%s\n", server.display.c_str() + 1);
        else
            dprintf(said[1], "-1 %s\n", server.why().c_str());
        for (;;) pause();
    }
    close(said[1]);
    std::string line;
    char c;
    while (read(said[0], &c, 1) == 1 && c != '\n') line += c;
    close(said[0]);
    if (withServer)
        kill(-test, SIGKILL);
    else
        kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    const int number = std::atoi(line.c_str());
    if (number <= 0) {
        *why = "the killed test's server did not start: " + line;
        return -1;
    }
    // Until its server has gone as well.
    const std::string socket = std::string(XTest::kSocketFolder) + "/X" + std::to_string(number);
    const bool gone = RunnerTest::WaitUntil(
        [&] { return withServer ? Refuses(socket) : access(socket.c_str(), F_OK) != 0; });
    if (!gone) {
        *why = "the killed test's server on :" + std::to_string(number) + " did not end";
        return -1;
    }
    return number;
}

// With every display number but one claimed by a live test process (this
// one), a server must come up on that one when it is free or its lock file
// was left by a test that is gone, and find no display when the lock file
// is anyone else's.  What failed, a line each.
std::string StaleLocks()
{
    if (const std::string failure = MountFreshTmp(); !failure.empty()) return failure;
    std::string failures;
    const auto others = [](int number) {
        const std::string live = XTest::LockText();
        for (int n = XTest::kFirstDisplay; n < XTest::kFirstDisplay + XTest::kDisplays; ++n)
            if (n != number) PlantLock(n, live);
    };
    // Killed tests, their servers ending on their death or killed with them.
    for (const bool withServer : {false, true}) {
        for (int n = XTest::kFirstDisplay; n < XTest::kFirstDisplay + XTest::kDisplays; ++n)
            unlink(XTest::LockFile(n).c_str());
        const std::string how = withServer ? "a test killed with its server" : "a test killed, its server ending after it";
        std::string why;
        const int number = KilledWithItsServer(withServer, &why);
        if (number < 0) return how + ": " + why;
        const std::string socket = std::string(XTest::kSocketFolder) + "/X" + std::to_string(number);
        if (access(XTest::LockFile(number).c_str(), F_OK) != 0)
            failures += how + ": it left no lock file to take over\n";
        if (withServer && access(socket.c_str(), F_OK) != 0) failures += how + ": it left no file socket behind\n";
        others(number);
        XTest::Xvfb again;
        if (!again.Start("32x32x24"))
            failures += how + ": no server came up on its display :" + std::to_string(number) + ": " + again.why() + "\n";
        else if (again.display != ":" + std::to_string(number))
            failures += how + ": the server came up on " + again.display + "\n";
        else if (const std::string check = CheckFromElsewhere(again, "again"); !check.empty())
            failures += how + ": the server on its display: " + check + "\n";
    }
    // Planted lock files of display 200 beside the live ones of every other.
    const int number = XTest::kFirstDisplay;
    others(number);
    const pid_t ended = EndedProcess();
    char plain[16];
    snprintf(plain, sizeof plain, "%10d\n", int(ended));
    struct Case {
        const char* name;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"a test process that has ended", Altered(ended), true},
        {"a test process whose id another process has now", Altered(getppid(), kStart, "1"), true},
        {"a live test process", XTest::LockText(), false},
        {"a test process of another pid namespace", Altered(ended, kNamespace, "pid:[1]"), false},
        {"a test process of another boot", Altered(ended, kBoot, "00000000-0000-0000-0000-000000000000"), false},
        {"an X server (its process id alone)", plain, false},
    };
    for (const Case& c : cases) {
        PlantLock(number, c.text);
        XTest::Xvfb server;
        const bool started = server.Start("32x32x24");
        if (started != c.taken)
            failures += std::string("the lock file of ") + c.name + " was " + (started ? "" : "not ") + "taken over" +
                        (started ? " (" + server.display + ")" : ": " + server.why()) + "\n";
        server.Stop();
    }
    return failures;
}

// Runs `body` in a process of its own with a mount and network namespace of
// its own (its mounts kept from the machine's); what it returned (empty:
// all went well), or nothing with the reason in `skip` when the namespaces
// cannot be made here.
std::optional<std::string> InOwnNamespaces(const std::function<std::string()>& body, std::string* skip)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe";
    const pid_t child = fork();
    if (child < 0) return "fork";
    if (child == 0) {
        close(fds[0]);
        std::string why;
        if (!OwnNamespaces(&why)) {
            dprintf(fds[1], "%s", why.c_str());
            _exit(kSkip);
        }
        const std::string said = body();
        dprintf(fds[1], "%s", said.c_str());
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkip) {
        *skip = said;
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the test's process ended with status " + std::to_string(status) + ": " + said;
    return said;
}

class TestXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
        if (Program("unshare").empty()) GTEST_SKIP() << "unshare is not installed (util-linux)";
    }
    void Expect(const std::function<std::string()>& body)
    {
        std::string skip;
        const std::optional<std::string> failures = InOwnNamespaces(body, &skip);
        if (!failures) GTEST_SKIP() << "no mount and network namespace of the test's own can be made here: " << skip;
        EXPECT_EQ(*failures, "");
    }
};

// The socket folder is not there yet: each server makes sure of it.
TEST_F(TestXServer, ServersStartedTogetherOnAFreshTmpEachKeepTheirFileSocket) { Expect(TogetherOnAFreshTmp); }

// A server that searches for a free display itself (as -displayfd with no
// number does: from 0 up, for the first it can take in its own network
// namespace) does not take ours.
TEST_F(TestXServer, AServerSearchingForADisplayFromAnotherNamespaceLeavesOursAlone)
{
    Expect([] { return Beside([](const XTest::Xvfb&) { return std::string("-displayfd 3"); }, false); });
}

// A server started on our display's number from another network namespace
// finds it locked and does not start.
TEST_F(TestXServer, AServerStartedOnOurNumberFromAnotherNamespaceIsRefused)
{
    Expect([] { return Beside([](const XTest::Xvfb& ours) { return ours.display; }, true); });
}

// A test killed with SIGKILL leaves its lock file (and, killed with its
// server, the server's file socket); the next server takes the number over.
// Anyone else's lock file stays.
TEST_F(TestXServer, ALockFileLeftByATestThatIsGoneIsTakenOver) { Expect(StaleLocks); }

}  // namespace
