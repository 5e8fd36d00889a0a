// Whether an X display can be reached from where this runs, the way a game
// started here reaches it: opened with Xlib, which tries the server's
// abstract socket and then its file socket.  The end-to-end tests run it
// where a copy of the game is about to run (inside the copies' network
// namespace only the file socket serves: the abstract one belongs to the
// namespace the server was started in), before they start the copy.
//
//   e2e_display_check :N [TOKEN]
//
// With TOKEN, the display must also be the test's own server: its root
// window carries the mark the test's Xvfb put there (support/XServer.h).
// Status 0 and "display :N answers ..." on standard output when the display
// opens (and is the one meant); otherwise status 1 and why not, with what
// there is of the server's file socket.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What there is of display :N's file socket, and whether a connection to it
// is taken.
std::string FileSocket(const std::string& display)
{
    const size_t colon = display.find(':');
    if (colon == std::string::npos) return "no display number in \"" + display + "\"";
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    const std::string path = "/tmp/.X11-unix/X" + number;
    struct stat s;
    if (stat(path.c_str(), &s) != 0) return "its file socket " + path + " is missing (" + strerror(errno) + ")";
    if (!S_ISSOCK(s.st_mode)) return path + " is not a socket";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool taken = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string why = taken ? "" : strerror(errno);
    if (fd >= 0) close(fd);
    return taken ? "its file socket " + path + " takes a connection, but the server does not answer"
                 : "its file socket " + path + " refuses a connection (" + why + ")";
}

// The mark on the root window of the display (support/XServer.h), or "".
std::string Token(Display* d)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string token;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "E2E_XVFB_TOKEN", False), 0, 64, False, XA_STRING,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        token.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return token;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: e2e_display_check DISPLAY [TOKEN]\n");
        return 2;
    }
    const std::string display = argv[1];
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        printf("display %s cannot be reached from here: %s\n", display.c_str(), FileSocket(display).c_str());
        return 1;
    }
    const std::string token = Token(d);
    const bool meant = argc < 3 || token == argv[2];
    if (meant)
        printf("display %s answers (%s, screen %dx%d)\n", display.c_str(), ServerVendor(d),
               DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
    else
        printf("display %s answers from here, but from another X server than the test's (screen %dx%d, mark \"%s\" "
               "where \"%s\" was put): the test's server's file socket was taken over\n",
               display.c_str(), DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)), token.c_str(),
               argv[2]);
    XCloseDisplay(d);
    return meant ? 0 : 1;
}
