#pragma once
// One IPv4 socket of the runner: a TCP connection, a UDP endpoint or a
// server's listening socket, with the runner's own wire conventions on top:
// the handshake of non-raw TCP links, the 12-byte NetPacketHeader that frames
// packets, the recognition of debugger frames, reassembly of framed packets
// from a byte stream, host-name resolution, broadcast and the traffic dump.
//
// There are no threads: every socket is polled from the frame step
// (Network_Update) or, for a server's connections, by its server.  Reads
// never block.  A hand-off (a data event, a server's handling of a unit) may
// destroy the socket being read; every loop checks IsDestroyed() after a
// hand-off and then stops without touching the socket again (destroyed
// sockets are freed only once the outermost network call has returned, see
// Network_Main.h).
//
// Wire formats are little-endian.  Handshake of a non-raw TCP link:
//   server -> client  "Moldra-Connect" and its NUL (NET_GREETING_SIZE bytes)
//   client -> server  u32 0xcafebabe, 0xdeadb00b, 16, reserved
//   server -> client  u32 0xdeafbead, 0xf00dbeeb, 12

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <functional>

class IBuffer;
class qkServer;
class tagIConsole;

// --- Wire formats ------------------------------------------------------------------------

constexpr uint32_t NET_PACKET_MAGIC = 0xdeadc0deu;
constexpr int32_t NET_PACKET_HEADER_SIZE = 12;
// A debugger frame starts with these two words; its third word is the size
// of the whole frame, header included.
constexpr uint32_t NET_DEBUG_MAGIC = 0xbe11c0deu;
constexpr uint32_t NET_DEBUG_HEADER_WORD = 44;
constexpr int32_t NET_DEBUG_MIN_FRAME = 16;
// The largest frame a stream header may announce (header included).  A
// header announcing more, or less than its own header, closes the link: the
// receive buffer grows to the announced size, so the size must be bounded.
constexpr int32_t NET_MAX_FRAME_SIZE = 16 * 1024 * 1024;
// The largest IPv4 datagram payload: datagram buffers of at least this size
// never cut a datagram short.
constexpr int32_t NET_MAX_DATAGRAM = 65536;

constexpr char NET_GREETING[] = "Moldra-Connect";
constexpr int32_t NET_GREETING_SIZE = int32_t(sizeof NET_GREETING);  // with its NUL
constexpr char NET_REFUSAL[] = "Moldra:BYE";                        // sent without its NUL
constexpr uint32_t NET_CLIENT_REPLY[3] = {0xcafebabeu, 0xdeadb00bu, 16};
constexpr uint32_t NET_SERVER_REPLY[3] = {0xdeafbeadu, 0xf00dbeebu, 12};

struct NetPacketHeader {
    uint32_t magic;       // NET_PACKET_MAGIC
    uint32_t headerSize;  // always 12
    uint32_t payloadLength;
};
static_assert(sizeof(NetPacketHeader) == 12);

// Little-endian words at any alignment (the platform is little-endian).
inline uint32_t Net_LoadU32(const void* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void Net_StoreU32(void* p, uint32_t v) { memcpy(p, &v, 4); }

// --- The socket ----------------------------------------------------------------------------

enum NetSocketType : int32_t { eNetTCP = 0, eNetUDP = 1, eNetBluetooth = 2 };

// Connection states of a socket accepted by a server.
enum NetConnectState : int32_t { eNetStateNone = 0, eNetStateGreeted = 1, eNetStateConnected = 2, eNetStateClosed = 3 };

class qkSocket {
public:
    // Both descriptors -1, every flag false, counters 0, time-outs 120 and
    // 120 ms, no buffers.  Resets the layer's last error to 0.
    explicit qkSocket(int32_t type);
    // Adopts a descriptor (an accepted connection); with `allocate` a
    // 4096-byte receive buffer.
    qkSocket(int descriptor, int32_t type, bool allocate);
    // Frees the buffers and closes both descriptors.
    ~qkSocket();
    qkSocket(const qkSocket&) = delete;
    qkSocket& operator=(const qkSocket&) = delete;

    void AllocateReceiveBuffer(int32_t size);

    // --- Platform wrappers ------------------------------------------------------------------
    // A datagram (UDP) socket for type 1, else a stream (TCP) socket; stores
    // and returns the descriptor (-1 on failure).
    int CreateSocket();
    // recv / recvfrom without waiting; the bytes read, 0 or -1.  ReadFrom
    // also gives the sender as dotted text (16 bytes) and its port.
    int Read(void* buffer, int32_t size, int flags);
    int ReadFrom(void* buffer, int32_t size, int flags, char* addressText, int32_t* port);
    // send (no SIGPIPE): the bytes sent or -1.
    int Write(const void* data, int32_t length);
    // Pending bytes (FIONREAD); 0 when the call fails.  On a datagram socket
    // the size of the next datagram only.
    int BytesAvailable();
    int Bind(const sockaddr_in* address);
    int Listen(int backlog);
    // Accepts into the peer address field; the new descriptor or -1.
    int Accept();
    // SO_RCVTIMEO and SO_SNDTIMEO from the two time-out fields (milliseconds).
    int ApplyTimeouts();
    // Shuts down and closes the descriptor (the broadcast descriptor stays).
    void Close();
    // The peer has closed the stream, or the link failed (a read would give
    // end of stream or an error other than "try again").
    bool PeerClosed();

    // --- Set-up and connecting --------------------------------------------------------------
    // A listening socket of the type (0 stream, 1 datagram): TCP_NODELAY,
    // SO_LINGER off, FIOASYNC, the time-outs.  The result of the last call
    // made; -1 for another type or no descriptor.
    int Init();
    // A new 16-byte IPv4 address (MEM_ALLOC, port 0) for a host name or a
    // dotted address ("localhost" is 127.0.0.1 without a lookup), or null;
    // the resolver's error (positive) becomes the last error.
    static sockaddr_in* Resolve(const char* host);
    // The dotted text of Resolve (String_Duplicate), or null.
    static char* ResolveToText(const char* host);
    // The raw connect; 0, -1, -5 (time-out), -6 (wait failure) or a positive
    // resolver code.  Non-blocking mode returns 0 with the connect pending.
    int Connect(const char* host, int32_t port);
    // Connect and then the blocking client handshake (each wait at most 5 s,
    // polling the process's servers meanwhile); 0 or a failure code.
    int ConnectAndHandshake(const char* host, int32_t port);
    // Reads what is pending to the start of the receive buffer, at most `max`
    // per read; the bytes read.
    int ReadAvailable(int32_t max);
    // One step of the asynchronous client handshake: 0 failed (closed), 1 in
    // progress, 2 connected.
    int HandshakeStep();
    // Once per frame: completes a pending connect and advances the
    // asynchronous handshake, raising the connection-result event.
    void PollConnect();

    // --- Data path ------------------------------------------------------------------------
    // Starts a received unit on a stream; false when nothing could be read
    // (or the header was malformed and the link has been closed).
    bool BeginPacket();
    // Gathers the stream into units and hands each complete one on (to the
    // server when one owns the socket, else to RaiseDataEvent); whether any
    // byte was read.  A nested call on a socket already being read does
    // nothing and answers true.
    bool ReceiveStream(qkServer* server);
    // Reads every pending datagram (until the socket has none) and raises a
    // data event for each, through the reliable layer when the socket is
    // reliable.
    void ReceiveDatagrams();
    // Turns a received unit into a data event (payload without its
    // NetPacketHeader; an empty payload raises nothing).
    void RaiseDataEvent(int32_t length, const uint8_t* data);
    // Sends the payload behind a NetPacketHeader; the bytes sent (header
    // included) or -1.
    int SendPacket(const void* data, int32_t length);
    // One datagram, framed or not; its size or a negative code (-1 for a
    // host that cannot be resolved, else SendDatagram's).
    int SendTo(const char* host, int32_t port, const void* data, int32_t length, bool framed);
    // 0, -1 (host not resolved), -2 (sendto failed) or -3 (sent short).
    int SendDatagram(const char* host, int32_t port, const void* data, int32_t length);
    // Unframed to the broadcast address at the port: 0, -1 (no broadcast
    // socket), -3 (sendto failed) or -4 (sent short).
    int SendBroadcast(int32_t port, const void* data, int32_t length);
    // Makes a socket that only sends drop every datagram that reaches it
    // (the broadcast sender's).
    static void ShutForReading(int descriptor);
    // Rows of 16 bytes: "%08x :: ", " %02x" per byte, a tab, " %c" per byte
    // (letters and digits as themselves, anything else '.').
    static void HexDump(tagIConsole* console, const void* data, int32_t length);

    bool IsDestroyed() const { return m_destroyed; }
    // Closes both descriptors and marks the socket destroyed (the table frees
    // it, see Network_DisposeSocket).
    void MarkDestroyed();

    // --- Fields ---------------------------------------------------------------------------
    int m_descriptor = -1;
    int m_broadcastDescriptor = -1;
    int32_t m_type;
    int32_t m_messageFlags = 0;
    socklen_t m_peerAddressLength = 0;
    sockaddr_in m_peerAddress{};
    int32_t m_state = eNetStateNone;
    bool m_debugger = false;
    bool m_connectPending = false;
    bool m_handshakeAfterConnect = false;
    bool m_handshakeRunning = false;
    bool m_reliable = false;
    int32_t m_handshakeStep = 0;
    int64_t m_handshakeStamp = 0;
    int64_t m_connectStamp = 0;
    IBuffer* m_pDebugBuffer = nullptr;  // owned
    uint8_t* m_pReceive = nullptr;
    int32_t m_receiveCapacity = 0;
    uint8_t* m_pSend = nullptr;
    int32_t m_sendCapacity = 0;
    uint8_t* m_pEventCopy = nullptr;
    int32_t m_eventCopyCapacity = 0;
    int32_t m_scriptId = 0;
    char m_addressText[16] = {};
    int32_t m_port = 0;
    int32_t m_receiveTimeout = 120;  // milliseconds
    int32_t m_sendTimeout = 120;
    int32_t m_expectedLength = 0;  // 0 no unit, -1 unframed, > 0 whole frame size
    int32_t m_receivedLength = 0;

    // --- Layer-wide values ------------------------------------------------------------------
    static int32_t ms_ConnectTimeout;   // milliseconds (network_set_config option 0)
    static bool ms_NonBlockingConnect;  // network_set_config option 1
    static int32_t ms_LastError;
    static bool ms_Started;
    // Where broadcasts go: 255.255.255.255 (network order), or what a test
    // sets with Network_SetBroadcastAddress.
    static in_addr_t ms_BroadcastAddress;
    // A test's filter of outgoing datagrams (Network_SetSendFilter); empty
    // outside tests.
    static std::function<bool(const sockaddr_in&, const void*, int32_t)> ms_SendFilter;

private:
    // Grows a byte block to at least `size` (contents kept).
    static void Reserve(uint8_t** block, int32_t* capacity, int32_t size);
    // Hands a complete unit on; false when the hand-off destroyed this socket
    // or the server, so the caller must stop.
    bool HandOn(qkServer* server, const uint8_t* data, int32_t length);
    // Stores the peer (or sender) address as text.
    static void AddressToText(const sockaddr_in& address, char* text);

    bool m_destroyed = false;
    bool m_receiving = false;  // a receive loop runs on this socket
};

// The platform start-up hook: runs once before the first socket or server a
// built-in creates; nothing to do on this platform.
void Network_StartUp();
