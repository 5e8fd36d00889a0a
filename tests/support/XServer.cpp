#include "support/XServer.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace XTest {

unsigned long WindowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

bool XvfbInstalled() { return system("command -v Xvfb >/dev/null 2>&1") == 0; }

void RunOnXvfb(const char* screen, const std::function<std::string(const std::string&)>& body)
{
    std::string failure;
    {
        Xvfb server;
        if (!server.Start(screen)) {
            failure = "Xvfb did not start";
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

bool Xvfb::Start(const char* screen)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
        // The server ends with the test process, whatever way it ends, and
        // keeps none of its output streams open (a death test's parent
        // reads them until they close).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    return true;
}

Xvfb::~Xvfb()
{
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

namespace {
// A window that went away or is not shown yet is an answer, not the end of
// the test process (Xlib's own handler would end it).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

Client::Client(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
{
    XSetErrorHandler(IgnoreXError);
}

Client::~Client()
{
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

bool Client::Size(unsigned long window, int* width, int* height)
{
    if (!m_display) return false;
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
    if (!m_display) return false;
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
    if (!m_display) return;
    XWarpPointer(static_cast<Display*>(m_display), None, Window(window), 0, 0, 0, 0, x, y);
    XSync(static_cast<Display*>(m_display), False);
}

void Client::Destroy(unsigned long window)
{
    if (!m_display) return;
    XDestroyWindow(static_cast<Display*>(m_display), Window(window));
    XSync(static_cast<Display*>(m_display), False);
}

}  // namespace XTest

namespace XTest {

unsigned long Client::FindWindow(const std::string& name)
{
    if (!m_display) return 0;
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

bool Client::BlockMeans(unsigned long window, int block, std::vector<float>* means, int* columns, int* rows)
{
    if (!m_display || block <= 0) return false;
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
