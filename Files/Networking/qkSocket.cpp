/*
 * Implements qkSocket's platform layer over POSIX sockets: creating descriptors, reads and writes
 * that never wait, binding, listening, accepting, name resolution and the client side of
 * connecting. Connect resolves the host and starts a non-blocking connect. It then either waits
 * for it with poll or, when ms_NonBlockingConnect is set, leaves it pending for PollConnect to
 * finish on later frames. The client handshake runs either all at once in ConnectAndHandshake,
 * which loops on ReadAvailable, or one step per PollConnect call through HandshakeStep, whose
 * progress lives in m_handshakeStep and m_handshakeStamp. Layer-wide settings and the last error
 * code are static members shared by every socket.
 */
#include "Files/Networking/qkSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

// Milliseconds, so a blocking connect waits at most 50 s; HandshakeStep and PollConnect scale it
// by 1000 to compare with their clock stamps.
int32_t qkSocket::ms_ConnectTimeout = 50000;
// While false, Connect waits for the connect to finish before it returns.
bool qkSocket::ms_NonBlockingConnect = false;
int32_t qkSocket::ms_LastError = 0;
bool qkSocket::ms_Started = false;
// All-ones address, the same in either byte order.
in_addr_t qkSocket::ms_BroadcastAddress = INADDR_BROADCAST;
// Empty by default, in which case every datagram and broadcast goes out unfiltered.
std::function<bool(const sockaddr_in&, const void*, int32_t)> qkSocket::ms_SendFilter;

namespace {

// How long each wait of the blocking handshake may last.
constexpr int64_t kHandshakeWait = 5000000;

// Waits up to `ms` milliseconds for the descriptor to become ready for
// `events`; poll has no limit on descriptor numbers, unlike a select set.
// 1 ready, 0 timed out, -1 failed.
int WaitFor(int descriptor, short events, int ms)
{
    // revents starts at 0; only the return value is used.
    pollfd p{descriptor, events, 0};
    int r;
    do {
        // A signal interrupting poll retries the wait instead of reporting failure.
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

// The pending error of the socket, which tells whether a connect that polled writable actually
// succeeded; when getsockopt itself fails, its errno (or -1) counts as the error.
int SocketError(int descriptor)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno ? errno : -1;
    return error;
}

// Compares the three little-endian words at offsets 0, 4 and 8; the caller must supply at least 12
// bytes.
bool ReplyMatches(const uint8_t* bytes, const uint32_t (&words)[3])
{
    for (int i = 0; i < 3; ++i)
        if (Net_LoadU32(bytes + 4 * i) != words[i]) return false;
    return true;
}

}  // namespace

// Only records that start-up ran; no platform call is needed.
void Network_StartUp() { qkSocket::ms_Started = true; }

// --- Construction ----------------------------------------------------------------------------

qkSocket::qkSocket(int32_t type) : m_type(type) { ms_LastError = 0; }

qkSocket::qkSocket(int descriptor, int32_t type, bool allocate) : m_descriptor(descriptor), m_type(type)
{
    ms_LastError = 0;
    // Without `allocate` the socket has no receive buffer, and ReadAvailable then reads nothing.
    if (allocate) AllocateReceiveBuffer(4096);
}

qkSocket::~qkSocket()
{
    // Buffers go first; Close below leaves the broadcast descriptor, so it is closed separately.
    MEM_FREE(m_pReceive);
    MEM_FREE(m_pSend);
    MEM_FREE(m_pEventCopy);
    delete m_pDebugBuffer;
    Close();
    if (m_broadcastDescriptor != -1) {
        shutdown(m_broadcastDescriptor, SHUT_RDWR);
        close(m_broadcastDescriptor);
        m_broadcastDescriptor = -1;
    }
}

void qkSocket::AllocateReceiveBuffer(int32_t size)
{
    // Any previous buffer and its contents are discarded, not resized.
    MEM_FREE(m_pReceive);
    m_pReceive = static_cast<uint8_t*>(MEM_ALLOC(size_t(size), true));
    // A failed allocation leaves capacity 0, so later reads see no room.
    m_receiveCapacity = m_pReceive ? size : 0;
}

void qkSocket::Reserve(uint8_t** block, int32_t* capacity, int32_t size)
{
    // Never shrinks a block; a smaller request keeps the current one.
    if (size <= *capacity) return;
    MEM_RESIZE(block, size_t(size));
    *capacity = size;
}

void qkSocket::MarkDestroyed()
{
    // Only the descriptors are released here; the object itself and its buffers stay until the
    // table frees it.
    Close();
    if (m_broadcastDescriptor != -1) {
        close(m_broadcastDescriptor);
        m_broadcastDescriptor = -1;
    }
    m_destroyed = true;
}

// --- Platform wrappers -----------------------------------------------------------------------

int qkSocket::CreateSocket()
{
    // Every type other than UDP, eNetBluetooth included, gets a TCP stream socket.
    if (m_type == eNetUDP)
        m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    else
        m_descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return m_descriptor;
}

int qkSocket::Read(void* buffer, int32_t size, int flags)
{
    if (size <= 0) return 0;
    // MSG_DONTWAIT keeps the read from waiting whether or not the descriptor is in blocking mode.
    ssize_t n = recv(m_descriptor, buffer, size_t(size), flags | m_messageFlags | MSG_DONTWAIT);
    // End of stream gives 0, the same as an empty read; callers tell them apart with PeerClosed.
    return n < 0 ? -1 : int(n);
}

void qkSocket::AddressToText(const sockaddr_in& address, char* text)
{
    // s_addr is in network order, so b[0] is the first octet; the longest text, 15 characters plus
    // NUL, fits the 16 bytes.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address.sin_addr.s_addr);
    snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

int qkSocket::ReadFrom(void* buffer, int32_t size, int flags, char* addressText, int32_t* port)
{
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // A negative size becomes a zero-length receive.
    ssize_t n = recvfrom(m_descriptor, buffer, size_t(size > 0 ? size : 0), flags | m_messageFlags | MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return -1;
    if (addressText) AddressToText(from, addressText);
    if (port) *port = ntohs(from.sin_port);
    return int(n);
}

int qkSocket::Write(const void* data, int32_t length)
{
    if (length < 0) return -1;
    // MSG_NOSIGNAL makes a write to a closed peer fail with -1 rather than raise SIGPIPE.
    ssize_t n = send(m_descriptor, data, size_t(length), m_messageFlags | MSG_NOSIGNAL);
    return n < 0 ? -1 : int(n);
}

int qkSocket::BytesAvailable()
{
    int pending = 0;
    // A closed descriptor or a failed ioctl both read as nothing pending.
    if (m_descriptor < 0 || ioctl(m_descriptor, FIONREAD, &pending) != 0) return 0;
    return pending;
}

int qkSocket::Bind(const sockaddr_in* address)
{
    // A UDP port may be shared: several copies of a game on one machine all
    // hear the broadcasts sent to it, and a game's broadcast listener and its
    // UDP server may bind one port.
    if (m_type == eNetUDP) {
        int one = 1;
        setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    int r = bind(m_descriptor, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    if (r != 0)
        gMainConsole->Output("Error: Socket %d Can't bind port %d -- %d\n", m_descriptor, ntohs(address->sin_port),
                             errno);
    return r;
}

int qkSocket::Listen(int backlog)
{
    int r = listen(m_descriptor, backlog);
    if (r != 0) gMainConsole->Output("Error: Can't listen to socket\n");
    return r;
}

int qkSocket::Accept()
{
    // accept4 takes the buffer size in this field and writes back the real address length.
    m_peerAddressLength = sizeof m_peerAddress;
    return accept4(m_descriptor, reinterpret_cast<sockaddr*>(&m_peerAddress), &m_peerAddressLength, SOCK_CLOEXEC);
}

int qkSocket::ApplyTimeouts()
{
    // The platform takes the time-outs as a struct timeval; the fields hold
    // milliseconds.
    timeval receive{m_receiveTimeout / 1000, (m_receiveTimeout % 1000) * 1000};
    // For example, 120 ms gives 0 seconds and 120000 microseconds.
    int r = setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
    if (r != 0) return r;
    timeval send{m_sendTimeout / 1000, (m_sendTimeout % 1000) * 1000};
    return setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

void qkSocket::Close()
{
    if (m_descriptor == -1) return;
    // shutdown first, so the peer sees the stream end even if another descriptor still refers to
    // the socket.
    shutdown(m_descriptor, SHUT_RDWR);
    close(m_descriptor);
    m_descriptor = -1;
}

bool qkSocket::PeerClosed()
{
    if (m_descriptor < 0) return true;
    uint8_t byte;
    ssize_t n = recv(m_descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return false;
    if (n == 0) return true;
    // "Try again" means open but empty; any other error counts as closed.
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

// --- Set-up -----------------------------------------------------------------------------------

int qkSocket::Init()
{
    if (m_type == eNetTCP)
        m_descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    else if (m_type == eNetUDP)
        m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    else
        return -1;
    // A socket that could not be created leaves m_descriptor negative.
    if (m_descriptor < 0) return -1;
    // On a datagram socket TCP_NODELAY fails, which ends the sequence: a UDP
    // listening socket gets none of the later options.
    int one = 1;
    int r = setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (r != 0) return r;
    linger off{0, 0};
    r = setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    if (r != 0) return r;
    // No owner is set, so the asynchronous mode sends no signal.
    r = ioctl(m_descriptor, FIOASYNC, &one);
    if (r != 0) gMainConsole->Output("Error: Can't put sopcket into ASYNC mode\n");
    // A failed FIOASYNC is only logged; the result comes from the time-out options.
    return ApplyTimeouts();
}

sockaddr_in* qkSocket::Resolve(const char* host)
{
    if (!host) return nullptr;
    // "localhost" skips the resolver entirely.
    if (strcmp(host, "localhost") == 0) host = "127.0.0.1";
    sockaddr_in* address = static_cast<sockaddr_in*>(MEM_ALLOC(sizeof(sockaddr_in), true));
    address->sin_family = AF_INET;
    in_addr_t direct = inet_addr(host);
    if (direct != INADDR_NONE) {
        address->sin_addr.s_addr = direct;
        return address;
    }
    addrinfo* answer = nullptr;
    int code = getaddrinfo(host, nullptr, nullptr, &answer);
    // glibc's resolver codes are negative; the layer reports them positive.
    ms_LastError = code < 0 ? -code : code;
    const addrinfo* found = nullptr;
    if (code == 0)
        for (const addrinfo* a = answer; a && !found; a = a->ai_next)
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) found = a;
    if (!found) {
        // An answer without an IPv4 address resolves nothing either.
        if (code == 0) ms_LastError = -EAI_NONAME;
        if (answer) freeaddrinfo(answer);
        MEM_FREE(address);
        return nullptr;
    }
    address->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(answer);
    return address;
}

char* qkSocket::ResolveToText(const char* host)
{
    sockaddr_in* address = Resolve(host);
    if (!address) return nullptr;
    // inet_ntoa's text is copied before the address is freed.
    char* text = String_Duplicate(inet_ntoa(address->sin_addr));
    MEM_FREE(address);
    return text;
}

// --- Connecting -------------------------------------------------------------------------------

int qkSocket::Connect(const char* host, int32_t port)
{
    if (!host) {
        ms_LastError = -1;
        return -1;
    }
    sockaddr_in* address = Resolve(host);
    // The resolver code is positive, so a failed lookup never reads as success.
    if (!address) return ms_LastError;
    address->sin_port = htons(uint16_t(port));
    snprintf(m_addressText, sizeof m_addressText, "%s", inet_ntoa(address->sin_addr));
    m_port = port;
    // A descriptor left from an earlier call is reused; only a missing one is created.
    if (m_descriptor == -1 && CreateSocket() < 0) {
        MEM_FREE(address);
        ms_LastError = -1;
        return -1;
    }
    int savedFlags = fcntl(m_descriptor, F_GETFL);
    // Non-blocking, so connect returns at once and the wait below is bounded by ms_ConnectTimeout.
    fcntl(m_descriptor, F_SETFL, savedFlags | O_NONBLOCK);

    ms_LastError = connect(m_descriptor, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    if (ms_LastError != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; anything else failed
        // outright.
        if (errno != EINPROGRESS) {
            gMainConsole->Output("socket error connecting %d\n", errno);
            Close();
            MEM_FREE(address);
            return ms_LastError;
        }
        ms_LastError = 0;
    }
    MEM_FREE(address);

    if (ms_NonBlockingConnect) {
        // The descriptor stays non-blocking from here on; PollConnect
        // completes the connect.
        m_connectPending = true;
        m_connectStamp = Clock_Now();
        return 0;
    }
    // Writable means the connect finished, either way; SO_ERROR below decides which.
    int r = WaitFor(m_descriptor, POLLOUT, ms_ConnectTimeout);
    if (r == 1) {
        if (SocketError(m_descriptor) == 0) {
            // The saved flags restore the descriptor's earlier blocking mode only once the connect
            // has succeeded.
            fcntl(m_descriptor, F_SETFL, savedFlags);
        } else {
            Close();
            ms_LastError = -1;
        }
    } else if (r == 0) {
        gMainConsole->Output("Socket timeout connecting\n");
        Close();
        ms_LastError = -5;
    } else {
        gMainConsole->Output("Socket error selecting %d\n", errno);
        Close();
        ms_LastError = -6;
    }
    return ms_LastError;
}

int qkSocket::ConnectAndHandshake(const char* host, int32_t port)
{
    int r = Connect(host, port);
    if (r != 0) return r;
    // PollConnect starts the handshake once the pending connect completes.
    if (ms_NonBlockingConnect) {
        m_handshakeAfterConnect = true;
        return 0;
    }
    NetBusyScope busy;
    // Waits for up to `max` bytes; the count read (0 after the wait ran out),
    // or -1 when a server's event destroyed this socket meanwhile.
    auto wait = [this](int32_t max) {
        int64_t start = Clock_RealNow();
        for (;;) {
            int n = ReadAvailable(max);
            // Returns the first bytes that arrive, possibly fewer than `max`; a short greeting
            // then fails the match below.
            if (n != 0) return n;
            // A peer that closed sends nothing more: waiting for it out would
            // spin for the whole time-out, since a closed stream always
            // polls readable.
            if (PeerClosed()) return 0;
            if (Clock_RealNow() - start > kHandshakeWait) return 0;
            // A server of this process may be the peer: let it answer.
            Network_PollServers();
            if (m_destroyed) return -1;
            if (m_descriptor < 0) return 0;
            WaitFor(m_descriptor, POLLIN, 1);
        }
    };
    int n = wait(NET_GREETING_SIZE);
    if (n < 0) return -1;
    // The greeting must arrive whole in one batch, NUL included: 15 bytes.
    if (n == NET_GREETING_SIZE && memcmp(m_pReceive, NET_GREETING, NET_GREETING_SIZE) == 0) {
        // 16 bytes: the three words of NET_CLIENT_REPLY, then a zero reserved word.
        uint8_t reply[16] = {};
        for (int i = 0; i < 3; ++i) Net_StoreU32(reply + 4 * i, NET_CLIENT_REPLY[i]);
        Write(reply, sizeof reply);
        n = wait(12);
        if (n < 0) return -1;
        // Bytes past the first 12 are tolerated; only the first three words are compared.
        if (n >= 12 && ReplyMatches(m_pReceive, NET_SERVER_REPLY)) {
            gMainConsole->Output("Socket Connected.\n");
            return 0;
        }
    }
    // Every other outcome closes the socket.
    Close();
    return -1;
}

int qkSocket::ReadAvailable(int32_t max)
{
    if (!m_pReceive) return 0;
    int32_t total = 0;
    for (;;) {
        int pending = BytesAvailable();
        if (pending <= 0) break;
        int32_t room = m_receiveCapacity - total;
        if (pending > room) {
            // For example, capacity 4096, total 0 and 5000 pending grow it to 4096 + 904 + 16384 =
            // 21384.
            Reserve(&m_pReceive, &m_receiveCapacity, m_receiveCapacity + (pending - room) + 16384);
            room = m_receiveCapacity - total;
        }
        int n = Read(m_pReceive + total, room < max ? room : max, 0);
        if (n <= 0) break;
        total += n;
        // A read that fills `max` ends the batch; with max 15 and 20 pending, 15 are read and 5
        // stay queued.
        if (n == max) break;
    }
    return total;
}

int qkSocket::HandshakeStep()
{
    const int64_t limit = int64_t(ms_ConnectTimeout) * 1000;
    int64_t now = Clock_Now();
    int64_t elapsed = now - m_handshakeStamp;
    // Steps run 0, 1, then 3; any other value only reports progress.
    switch (m_handshakeStep) {
    case 0:
        // Step 0 only stamps the start; the greeting is checked on the next call.
        m_handshakeStamp = now;
        gMainConsole->Output("handshake start %lld\n", (long long)m_handshakeStamp);
        m_handshakeStep = 1;
        return 1;
    case 1: {
        int n = BytesAvailable();
        gMainConsole->Output("handshake wait1 peek %d\n", n);
        if (n == 0 && elapsed > limit) {
            gMainConsole->Output("handshake wait1 time_expired %lld %lld\n", (long long)m_handshakeStamp,
                                 (long long)now);
            Close();
            return 0;
        }
        // Keep waiting while the greeting is short, time remains and the peer is still open.
        if (n < NET_GREETING_SIZE && elapsed <= limit && !(n == 0 && PeerClosed())) {
            gMainConsole->Output("handshake wait1 %d < %d\n", n, NET_GREETING_SIZE);
            return 1;
        }
        // Reached after a time-out, a closed peer or more than the greeting: only exactly the
        // greeting is accepted.
        if (n != NET_GREETING_SIZE) {
            Close();
            return 0;
        }
        int got = m_pReceive ? Read(m_pReceive, NET_GREETING_SIZE, 0) : -1;
        gMainConsole->Output("handshake wait1 read %d\n", got);
        if (got < NET_GREETING_SIZE || memcmp(m_pReceive, NET_GREETING, NET_GREETING_SIZE) != 0) {
            Close();
            return 0;
        }
        uint8_t reply[16] = {};
        for (int i = 0; i < 3; ++i) Net_StoreU32(reply + 4 * i, NET_CLIENT_REPLY[i]);
        Write(reply, sizeof reply);
        // Restamped so the server's reply gets a full time-out of its own.
        m_handshakeStamp = Clock_Now();
        m_handshakeStep = 3;
        return 1;
    }
    case 3: {
        int n = BytesAvailable();
        gMainConsole->Output("handshake wait2 peek %d\n", n);
        // A reply that has not come whole within the time-out fails, and
        // bytes queued behind a whole reply (a packet the server sent at
        // once) stay for the data path: the reply alone is read.
        if (n < 12) {
            if (elapsed > limit || (n == 0 && PeerClosed())) {
                Close();
                return 0;
            }
            return 1;
        }
        if (!m_pReceive || Read(m_pReceive, 12, 0) < 12) {
            Close();
            return 0;
        }
        if (ReplyMatches(m_pReceive, NET_SERVER_REPLY)) {
            gMainConsole->Output("Socket Connected.\n");
            return 2;
        }
        Close();
        return 0;
    }
    default:
        return 1;
    }
}

void qkSocket::PollConnect()
{
    if (m_connectPending) {
        // A zero wait only checks; a closed descriptor counts as failure.
        int ready = m_descriptor >= 0 ? WaitFor(m_descriptor, POLLOUT, 0) : -1;
        if (ready == 1) {
            int error = SocketError(m_descriptor);
            m_connectStamp = 0;
            m_connectPending = false;
            if (error == 0) {
                // The handshake starts on this same call, since control falls through to step 0
                // below.
                if (m_handshakeAfterConnect) {
                    m_handshakeStep = 0;
                    m_handshakeRunning = true;
                } else {
                    Network_PostConnectResultEvent(this, true);
                    return;
                }
            } else {
                Close();
                Network_PostConnectResultEvent(this, false);
                return;
            }
        } else if (Clock_Now() - m_connectStamp > int64_t(ms_ConnectTimeout) * 1000 || ready < 0) {
            m_connectStamp = 0;
            m_connectPending = false;
            Close();
            Network_PostConnectResultEvent(this, false);
            return;
        }
    }
    if (m_handshakeRunning) {
        int r = HandshakeStep();
        if (r == 1) return;
        m_handshakeRunning = false;
        // 2 is connected; 0, a failed handshake that has already closed the socket, reports
        // failure.
        Network_PostConnectResultEvent(this, r == 2);
    }
}
