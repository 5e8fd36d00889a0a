#pragma once
// A private X server for tests that need a real window system (Xvfb, no
// window manager) and a small X client that looks at and acts on windows the
// way another program would.  No X header is included here (its macros clash
// with GoogleTest's); windows are passed as their X ids.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace XTest {

// The X id of a window of the window system's layer (0 when it is not an
// X11 window).
unsigned long WindowId(SDL_Window* window);

// The last `lines` lines of a text (a server's or a program's last words).
std::string LastLines(const std::string& text, int lines);

// Xvfb can be run (tools/install-deps installs it).
bool XvfbInstalled();

// For a death test's child: runs `body` (given the display) on an Xvfb of
// its own with SDL's x11 video driver and dummy audio, then ends the process:
// status 0 and "passed" on the standard error when the body returned no
// failure text, else status 1 and the text.
[[noreturn]] void RunOnXvfb(const char* screen, const std::function<std::string(const std::string&)>& body);

// The folder of the X servers' file sockets (X<N> for display :N).
inline constexpr const char* kSocketFolder = "/tmp/.X11-unix";

// The display numbers the tests' servers take: kFirstDisplay and the
// kDisplays numbers after it.
inline constexpr int kFirstDisplay = 200, kDisplays = 800;

// The X lock file of display :number ("/tmp/.X<number>-lock").
std::string LockFile(int number);

// What a test process writes into the lock file of the display it claims:
// the owner's process id as X servers write it (ten places and a newline,
// which is all that an X server started on the number reads), then a line
// that tells the owner apart from any other process that has or will have
// the same id: "corvane-test <pid namespace> <start time> <boot id>".  A
// lock file whose owner is provably gone (this boot, this pid namespace, and
// no process with that id and start time; or another boot) is taken over:
// a test killed with SIGKILL leaves its lock behind.  An X server's own lock
// file, or one of a process of another pid namespace, is left alone.
std::string LockText();

// An Xvfb of the test's own on a free display, ended with the object.  It
// listens on its file socket in kSocketFolder, which a client reaches from
// any network namespace (its abstract socket is reached only from the
// namespace it was started in), and its root window carries the mark
// token() (the property "E2E_XVFB_TOKEN"), by which a client that reaches a
// display through the file socket knows it for this server.
class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb();
    // Starts the server with one screen ("1280x800x24"); false when it did
    // not come up within 20 seconds, or came up without its file socket
    // (why() says which, with the server's own last words).
    bool Start(const char* screen);
    // Ends the server now (a display that goes away under its clients).
    void Stop();
    // What the server wrote (its log), and why Start failed.
    std::string Log() const;
    const std::string& why() const { return m_why; }
    const std::string& token() const { return m_token; }
    std::string display;  // ":N"

private:
    bool Launch(const char* screen, int number);
    pid_t m_pid = -1;
    std::string m_log, m_lock, m_why, m_token;
};

// A connection of another program to the display.
class Client {
public:
    explicit Client(const std::string& display);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool Open() const { return Usable(); }
    // The window's size as the server knows it; false when it has none.
    bool Size(unsigned long window, int* width, int* height);
    // Where the window's top-left corner is on the screen (as xwininfo
    // tells its absolute position); false when it has none.
    bool Place(unsigned long window, int* x, int* y);
    // The 0xRRGGBB colours the window shows at the points (x, y pairs).
    bool Pixels(unsigned long window, const int* points, int count, uint32_t* rgb);
    void WarpPointer(unsigned long window, int x, int y);
    void Destroy(unsigned long window);
    // A top-level window of the screen with this name (WM_NAME), or 0.
    unsigned long FindWindow(const std::string& name);
    // Whether a top-level window is shown that stands for another
    // top-level window (WM_TRANSIENT_FOR): a message box over a game's
    // window.
    bool BoxShown();
    // The window's picture as the mean grey level (0 to 255) of each block of
    // `block` x `block` pixels, row by row (columns = width / block, rows =
    // height / block); false when it cannot be read.
    bool BlockMeans(unsigned long window, int block, std::vector<float>* means, int* columns, int* rows);

private:
    bool Usable() const { return m_display && !m_lost; }
    void* m_display = nullptr;
    bool m_lost = false;  // the server went away under the connection
};

}  // namespace XTest
