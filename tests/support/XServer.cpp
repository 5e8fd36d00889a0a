#include "support/XServer.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace XTest {

unsigned long WindowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Returns 0 for a null window, a failed query, or a window of another video driver such as
    // offscreen.
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

std::string LastLines(const std::string& text, int lines)
{
    size_t at = text.size();
    while (at > 0 && text[at - 1] == '\n') --at;
    for (int n = 0; at > 0; --at)
        if (text[at - 1] == '\n' && ++n == lines) break;
    return text.substr(at);
}

bool XvfbInstalled() { return system("command -v Xvfb >/dev/null 2>&1") == 0; }

void RunOnXvfb(const char* screen, const std::function<std::string(const std::string&)>& body)
{
    std::string failure;
    {
        Xvfb server;
        if (!server.Start(screen)) {
            failure = "Xvfb did not start: " + server.why();
        } else {
            setenv("DISPLAY", server.display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            failure = body(server.display);
        }
    }
    fprintf(stderr, "%s\n", failure.empty() ? "passed" : failure.c_str());
    fflush(stderr);
    _exit(failure.empty() ? 0 : 1);
}

namespace {

// Makes the socket folder as the X servers make it, everyone's and sticky,
// when it is not there.  An X server makes it itself, but not safely
// against another starting at the same moment: each looks, finds no folder
// and makes one, and the one whose mkdir comes second goes on without its
// file socket ("Cannot create /tmp/.X11-unix"), listening on its abstract
// socket alone.  mkdir here either makes the folder or finds it made.
void MakeSocketFolder()
{
    if (mkdir(kSocketFolder, 01777) == 0) chmod(kSocketFolder, 01777);
}

// The name of the mark each server puts on its root window.
constexpr const char* kTokenProperty = "E2E_XVFB_TOKEN";

constexpr const char* kLockMark = "corvane-test";

std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The pid namespace of this process ("pid:[4026531836]"), or "".
std::string PidNamespace()
{
    char link[64];
    const ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return n > 0 ? std::string(link, size_t(n)) : "";
}

// Whether /proc shows this process's pid namespace (it may be the /proc of
// another, mounted before a new pid namespace was made).
bool ProcIsOurs()
{
    char link[32];
    const ssize_t n = readlink("/proc/self", link, sizeof link - 1);
    return n > 0 && std::atoi(std::string(link, size_t(n)).c_str()) == int(getpid());
}

// When process `pid` started (clock ticks since boot, field 22 of its
// /proc stat line), or "" when there is no such process in /proc.
std::string StartTime(pid_t pid)
{
    const std::string line = FirstLine("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = line.rfind(')');
    if (name == std::string::npos) return "";
    std::istringstream fields(line.substr(name + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return "";
    return field;
}

std::string BootId() { return FirstLine("/proc/sys/kernel/random/boot_id"); }

// Whether the owner written in a lock file (LockText) is provably gone.
bool OwnerGone(const std::string& text)
{
    std::istringstream in(text);
    std::string pidLine, mark, space, start, boot;
    if (!std::getline(in, pidLine) || pidLine.size() != 10) return false;
    if (!(in >> mark >> space >> start >> boot) || mark != kLockMark) return false;
    const pid_t pid = pid_t(std::atoi(pidLine.c_str()));
    if (pid <= 0) return false;
    const std::string bootNow = BootId();
    // Another boot's lock may be another kernel's (a machine or sandbox
    // that shares the folder): its processes cannot be looked at from here.
    if (bootNow.empty() || boot != bootNow) return false;
    if (space == "-" || space != PidNamespace()) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    // A process with the id: the owner, or one that got its id later.
    if (start == "-" || !ProcIsOurs()) return false;
    const std::string now = StartTime(pid);
    return !now.empty() && now != start;
}

// Whether nothing listens on the file socket (a connection is refused).
bool SocketRefuses(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        close(fd);
        return false;
    }
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    close(fd);
    return refused;
}

// Takes over the lock file when its owner is provably gone (and removes
// the file socket the owner's server left, when nothing listens on it):
// true when the lock file is gone, for the caller to claim the number
// afresh.  Test processes that find the same lock file stale take their
// turns on it (flock), and each removes only the file it judged: the lock
// file is moved aside first, and put back when it turns out to be another
// one, made meanwhile.
bool TakeOverStaleLock(const std::string& lock, const std::string& socket)
{
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool taken = false;
    struct stat held, there;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && lstat(lock.c_str(), &there) == 0 &&
        held.st_ino == there.st_ino && held.st_dev == there.st_dev) {
        char text[256];
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        if (n > 0 && OwnerGone(std::string(text, size_t(n))) && (socket.empty() || SocketRefuses(socket))) {
            const std::string aside = lock + ".stale-" + std::to_string(getpid());
            if (rename(lock.c_str(), aside.c_str()) == 0) {
                struct stat moved;
                if (lstat(aside.c_str(), &moved) == 0 && moved.st_ino == held.st_ino && moved.st_dev == held.st_dev) {
                    taken = true;
                    if (!socket.empty()) unlink(socket.c_str());
                } else if (link(aside.c_str(), lock.c_str()) != 0) {
                    // Another's lock file, claimed again by someone since.
                }
                unlink(aside.c_str());
            }
        }
    }
    close(fd);
    return taken;
}

}  // namespace

std::string LockFile(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

std::string LockText()
{
    char pid[16];
    snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
    // "-" for what cannot be told: such a lock is taken over only once its
    // owner's id is free (or on another boot).
    const auto known = [](const std::string& field) { return field.empty() ? std::string("-") : field; };
    return pid + std::string(kLockMark) + " " + known(PidNamespace()) + " " +
           known(ProcIsOurs() ? StartTime(getpid()) : "") + " " + known(BootId()) + "\n";
}

// Why the display is taken this way.  A server asked to find a free display
// itself (Xvfb -displayfd with no number) tries 0, 1, ... and takes the
// first whose sockets it can make in its own network namespace: in another
// namespace than ours our abstract socket is not in its way, so it takes our
// number, removes our file socket and puts its own in its place (and takes
// no lock file, -displayfd or not).  A copy of the game in a namespace of
// its own, which reaches the server only through the file socket, then
// opens its window on the other server, or on none once that one has gone.
// So the number is chosen here, high above where such searches end, and
// claimed with the lock file that X servers started on a number respect; a
// number whose file socket is there already is left to whoever serves it.
// A lock file (and a file socket that nothing listens on) left by a test
// process that is provably gone is taken over (LockText).
bool Xvfb::Start(const char* screen)
{
    static std::atomic<int> started{0};
    const int serial = ++started;
    m_log = (std::filesystem::temp_directory_path() /
             ("xvfb-" + std::to_string(getpid()) + "-" + std::to_string(serial) + ".log"))
                .string();
    unlink(m_log.c_str());
    m_token = std::to_string(getpid()) + "." + std::to_string(serial);
    MakeSocketFolder();
    // Processes started together begin their search at different numbers.
    const int offset = int((unsigned(getpid()) * 37u + unsigned(serial) * 101u) % unsigned(kDisplays));
    int failures = 0;
    for (int tried = 0; tried < kDisplays; ++tried) {
        const int number = kFirstDisplay + (offset + tried) % kDisplays;
        const std::string socket = std::string(kSocketFolder) + "/X" + std::to_string(number);
        const std::string lock = LockFile(number);
        // A number with a file socket is someone's, unless the socket and
        // the lock file were left by a test that is gone.
        struct stat s;
        const bool socketThere = lstat(socket.c_str(), &s) == 0;
        int fd = socketThere ? -1 : open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0 && (socketThere || errno == EEXIST) && TakeOverStaleLock(lock, socketThere ? socket : ""))
            fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0) continue;
        const std::string text = LockText();
        const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        m_lock = lock;
        if (written && Launch(screen, number)) return true;
        Stop();
        display.clear();
        // A server of another network namespace on the number without a
        // lock file or a socket file, or a server that cannot start at all.
        if (++failures == 3) return false;
    }
    m_why = "no display number from " + std::to_string(kFirstDisplay) + " to " +
            std::to_string(kFirstDisplay + kDisplays - 1) + " is free";
    return false;
}

bool Xvfb::Launch(const char* screen, int number)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string name = ":" + std::to_string(number), fd = std::to_string(fds[1]);
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
        // The server ends with the test process, whatever way it ends, and
        // keeps none of its output streams open (a death test's parent
        // reads them until they close): it writes to its log.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        const int log = open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (null >= 0) dup2(null, 0);
        dup2(log >= 0 ? log : null, 1);
        dup2(log >= 0 ? log : null, 2);
        close(fds[0]);
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string announced;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        announced += c;
    }
    close(fds[0]);
    if (announced.empty()) {
        m_why = "Xvfb " + name + " announced no display within 20 s: " + LastLines(Log(), 8);
        return false;
    }
    display = name;
    const std::string socket = std::string(kSocketFolder) + "/X" + std::to_string(number);
    struct stat s;
    if (stat(socket.c_str(), &s) != 0 || !S_ISSOCK(s.st_mode)) {
        m_why = "Xvfb " + name + " came up without its file socket " + socket +
                ", which a client in another network namespace needs: " + LastLines(Log(), 8);
        return false;
    }
    // The mark by which a client elsewhere knows the server for ours (from
    // here the server is reached as the game reaches it: first through its
    // abstract socket, which no other network namespace can take).
    Display* d = XOpenDisplay(name.c_str());
    if (!d) {
        m_why = "Xvfb " + name + " announced its display but cannot be reached: " + LastLines(Log(), 8);
        return false;
    }
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, kTokenProperty, False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(m_token.data()), int(m_token.size()));
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

void Xvfb::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (!m_lock.empty()) unlink(m_lock.c_str());
    m_lock.clear();
}

std::string Xvfb::Log() const
{
    std::ifstream in(m_log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Xvfb::~Xvfb()
{
    Stop();
    if (!m_log.empty()) unlink(m_log.c_str());
}

namespace {
// A window that went away or is not shown yet is an answer, not the end of
// the test process (Xlib's own handler would end it).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A server that goes away under a Client's connection leaves the Client
// unusable, not the test process ended: Xlib's own handler of a lost
// connection ends the process, so on the Clients' connections it is passed
// by (for any other it is still called).
std::mutex g_clientsLock;
std::set<Display*> g_clients;
XIOErrorHandler g_otherIOError = nullptr;

int ClientIOError(Display* d)
{
    XIOErrorHandler other = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_clientsLock);
        if (g_clients.count(d)) return 0;  // then the connection's exit handler
        other = g_otherIOError;
    }
    return other ? other(d) : 0;
}
}  // namespace

Client::Client(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
{
    XSetErrorHandler(IgnoreXError);
    if (!m_display) return;
    std::lock_guard<std::mutex> hold(g_clientsLock);
    const XIOErrorHandler previous = XSetIOErrorHandler(ClientIOError);
    if (previous != ClientIOError) g_otherIOError = previous;
    g_clients.insert(static_cast<Display*>(m_display));
    XSetIOErrorExitHandler(
        static_cast<Display*>(m_display), [](Display*, void* self) { static_cast<Client*>(self)->m_lost = true; },
        this);
}

Client::~Client()
{
    if (!m_display) return;
    XCloseDisplay(static_cast<Display*>(m_display));
    std::lock_guard<std::mutex> hold(g_clientsLock);
    g_clients.erase(static_cast<Display*>(m_display));
}

bool Client::Size(unsigned long window, int* width, int* height)
{
    if (!Usable()) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(static_cast<Display*>(m_display), Window(window), &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
}

bool Client::Place(unsigned long window, int* x, int* y)
{
    if (!m_display) return false;
    Display* d = static_cast<Display*>(m_display);
    Window child = 0;
    return XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, x, y, &child) != 0;
}

bool Client::Pixels(unsigned long window, const int* points, int count, uint32_t* rgb)
{
    if (!Usable()) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(static_cast<Display*>(m_display), Window(window), &a) || a.map_state != IsViewable)
        return false;
    const int width = a.width, height = a.height;
    XImage* image = XGetImage(static_cast<Display*>(m_display), Window(window), 0, 0, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    for (int i = 0; i < count; ++i) {
        const int x = points[2 * i], y = points[2 * i + 1];
        rgb[i] = x >= 0 && y >= 0 && x < width && y < height ? uint32_t(XGetPixel(image, x, y) & 0xFFFFFF) : 0;
    }
    XDestroyImage(image);
    return true;
}

void Client::WarpPointer(unsigned long window, int x, int y)
{
    if (!Usable()) return;
    XWarpPointer(static_cast<Display*>(m_display), None, Window(window), 0, 0, 0, 0, x, y);
    XSync(static_cast<Display*>(m_display), False);
}

void Client::Destroy(unsigned long window)
{
    if (!Usable()) return;
    XDestroyWindow(static_cast<Display*>(m_display), Window(window));
    XSync(static_cast<Display*>(m_display), False);
}

}  // namespace XTest

namespace XTest {

unsigned long Client::FindWindow(const std::string& name)
{
    if (!Usable()) return 0;
    Display* d = static_cast<Display*>(m_display);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
            if (name == title) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

bool Client::BoxShown()
{
    if (!Usable()) return false;
    Display* d = static_cast<Display*>(m_display);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        XWindowAttributes a;
        Window owner = 0;
        // (A full-screen game window stands for the root window.)
        shown = XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                XGetTransientForHint(d, children[i], &owner) && owner != 0 && owner != DefaultRootWindow(d);
    }
    if (children) XFree(children);
    return shown;
}

bool Client::BlockMeans(unsigned long window, int block, std::vector<float>* means, int* columns, int* rows)
{
    if (!Usable() || block <= 0) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(static_cast<Display*>(m_display), Window(window), &a) || a.map_state != IsViewable)
        return false;
    const int width = a.width, height = a.height;
    XImage* image = XGetImage(static_cast<Display*>(m_display), Window(window), 0, 0, unsigned(width),
                              unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    *columns = width / block;
    *rows = height / block;
    means->assign(size_t(*columns) * size_t(*rows), 0.0f);
    for (int r = 0; r < *rows; ++r) {
        for (int c = 0; c < *columns; ++c) {
            // Every other pixel of every other row: the mean of a block of
            // a picture is as good, at a quarter of the work.
            double sum = 0;
            int n = 0;
            for (int y = r * block; y < (r + 1) * block; y += 2) {
                const bool direct = image->bits_per_pixel == 32;
                const auto* line =
                    reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
                for (int x = c * block; x < (c + 1) * block; x += 2) {
                    const unsigned long p = direct ? line[x] : XGetPixel(image, x, y);
                    sum += 0.299 * double((p >> 16) & 255) + 0.587 * double((p >> 8) & 255) + 0.114 * double(p & 255);
                    ++n;
                }
            }
            (*means)[size_t(r) * size_t(*columns) + size_t(c)] = float(sum / double(n));
        }
    }
    XDestroyImage(image);
    return true;
}

}  // namespace XTest
