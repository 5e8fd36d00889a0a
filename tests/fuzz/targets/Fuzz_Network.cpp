// The runner's TCP handshake and packet framing.
//
// Handshake: a server on loopback accepts the connection, sends the input's
// bytes and closes; network_connect runs the blocking client handshake
// against it.  Framing: the bytes arrive on a connected stream in pieces
// (the first byte sets their size) and the receive path turns them into
// data events.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "Files/Networking/qkSocket.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzSupport.h"

using Fuzz::CallReal;
using Fuzz::Do;
using Fuzz::Real;
using Fuzz::Str;

namespace {

int g_listener = -1;
int g_port = 0;

void Listen()
{
    if (g_listener >= 0) return;
    g_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(g_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(g_listener, 4) != 0) abort();
    socklen_t n = sizeof a;
    getsockname(g_listener, reinterpret_cast<sockaddr*>(&a), &n);
    g_port = ntohs(a.sin_port);
}

}  // namespace

int Fuzz_Handshake(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    Listen();
    std::thread server([data, size] {
        int peer = accept(g_listener, nullptr, nullptr);
        if (peer < 0) return;
        size_t sent = 0;
        while (sent < size) {
            ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        close(peer);
    });
    double socket = CallReal("network_create_socket", {Real(eNetTCP)});
    Do("network_connect", {Real(socket), Str("127.0.0.1"), Real(g_port)});
    Do("network_destroy", {Real(socket)});
    server.join();
    Fuzz::Cleanup();
    return 0;
}

int Fuzz_Framing(const uint8_t* data, size_t size)
{
    Fuzz::InitRunner();
    if (size == 0) return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) abort();
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    qkSocket* socket = new qkSocket(ends[0], eNetTCP, true);
    const size_t piece = 1 + data[0] % 97;
    for (size_t at = 1; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        // The runner closes its end on a frame it cannot follow: nothing
        // more can be sent then.
        if (send(ends[1], data + at, n, MSG_NOSIGNAL) != ssize_t(n)) break;
        for (int i = 0; i < 4 && socket->m_descriptor >= 0 && socket->ReceiveStream(nullptr); ++i) {
        }
        Fuzz::Cleanup();
    }
    close(ends[1]);
    for (int i = 0; i < 4 && socket->m_descriptor >= 0 && socket->ReceiveStream(nullptr); ++i) {
    }
    delete socket;
    Fuzz::Cleanup();
    return 0;
}
