#pragma once
// A listening endpoint with its accepted connections.  A TCP server accepts
// clients, greets non-raw ones with the runner's handshake, enforces its
// client limit, and turns arrivals, departures and complete units into
// networking events (or, for the debugger's connections, into debugger
// packets).  A UDP server is one bound datagram socket whose datagrams become
// data events.  Polled once per frame through Process (Network_Update) and
// while a blocking connect waits (Network_PollServers); no threads.
//
// Descriptors of 1024 and up cannot be watched with select: a server whose
// own socket gets one fails to start, and a client that gets one is refused.

#include <sys/select.h>

#include <cstdint>

class qkSocket;

constexpr int32_t NET_SERVER_SLOTS = 1024;
// The largest client limit (with the main socket, 1015 slots at most are in
// use, so a free slot always exists).
constexpr int32_t NET_MAX_CLIENTS = 1014;

struct qkSocketTable {
    int32_t capacity = NET_SERVER_SLOTS;
    int32_t used = 0;  // one past the highest slot in use
    qkSocket* slots[NET_SERVER_SLOTS] = {};
};

class qkServer {
public:
    explicit qkServer(bool raw);
    // Destroys the main socket and frees the table and the receive buffer.
    // The accepted connections belong to their socket-table entries.
    ~qkServer();
    qkServer(const qkServer&) = delete;
    qkServer& operator=(const qkServer&) = delete;

    // Opens, binds (0.0.0.0 at the port) and, for TCP, listens; 0 or the
    // failing call's result (-1 for a type above 1 or no descriptor).
    int Start(int32_t type, int32_t port, int32_t clientLimit, bool debugger);
    // One polling pass (nothing without a main socket).
    void Process();
    void ProcessTCP();
    void ProcessUDP();
    // A complete unit received on one of the server's connections.
    void HandlePacket(qkSocket* socket, const uint8_t* data, int32_t length);
    // Frees the socket's slot and lowers the client count; false when the
    // socket is not the server's.
    bool RemoveSocket(qkSocket* socket);
    void SetScriptId(int32_t id);

    bool IsDestroyed() const { return m_destroyed; }
    // Closes the main socket and marks the server destroyed (the table frees
    // it, see Network_DisposeServer).
    void MarkDestroyed();

    qkSocket* m_pMainSocket = nullptr;
    qkSocketTable* m_pTable = nullptr;
    uint8_t* m_pReceive = nullptr;
    int32_t m_receiveCapacity = 0;
    int32_t m_debugBufferSize = 131072;
    int32_t m_scriptId = -1;
    bool m_raw;
    int32_t m_type = 0;
    int32_t m_clientLimit = NET_MAX_CLIENTS;
    int32_t m_clientCount = 0;

private:
    // Selects on every descriptor of the table for up to `microseconds`;
    // the number of slots to walk (0 when nothing is ready).  `seen` gets
    // each slot's socket at the time of the select.
    int32_t WaitReadable(fd_set* ready, qkSocket** seen, long microseconds) const;
    // The slot's socket is the one selected on, and it is ready.
    static bool IsReady(const qkSocket* socket, const qkSocket* seen, const fd_set& ready);
    void AddSocket(qkSocket* socket);
    // Accepts one pending client.
    void AcceptClient();
    // Tells a client it cannot join ("Moldra:BYE") and drops it.
    void Refuse(qkSocket* socket);
    // A client that has gone (or whose link was closed under the server).
    void Depart(qkSocket* socket);
    // Takes a connection off the server and destroys it with its entry.
    void Drop(qkSocket* socket);

    bool m_destroyed = false;
};
