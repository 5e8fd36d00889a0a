#pragma once
// The socket table and the networking events.
//
// The table has NET_MAX_SOCKETS entries; an entry's index is the id a script
// holds for a socket, a server or a connection a server accepted.  Once per
// game step, after the Begin Step events, Network_Update polls every entry
// without waiting and raises each networking event at once: event Other 68
// on the instances of every object with a handler, with the one network
// event map visible as async_load.  Keys of the map:
//   type 1 connect / 2 disconnect: "type", "id" (server), "socket", "port", "ip"
//   type 3 data:                   "type", "id", "buffer", "size", "ip", "port"
//   type 4 connect result:         "type", "socket", "id", "succeeded", "ip", "port"
//
// Destruction during a dispatch: scripts may destroy any socket or server
// from a Networking event, including the one being served.  Destroying
// closes the descriptors at once; while a network call is running (a
// NetBusyScope is open) the object itself stays in memory, marked destroyed,
// until the outermost call returns, so the code that served it can see the
// mark and stop.  Main thread only.

#include <netinet/in.h>

#include <cstdint>
#include <functional>

class qkSocket;
class qkServer;

constexpr int NET_MAX_SOCKETS = 64;
// The Other event subtype of networking events.
constexpr int NET_EVENT_SUBTYPE = 68;

struct NetSocketSlot {
    bool inUse;
    bool serverOwned;  // a connection accepted by a server: its server reads it
    qkSocket* socket;
    qkServer* server;
};

extern NetSocketSlot g_NetSockets[NET_MAX_SOCKETS];

// Registers the network built-ins (and clears the table).  Network_Functions.cpp.
void InitNetworkFunctions();

// The first entry not in use, now in use and empty; -1 when all are taken.
int Network_AllocSlot();
// Destroys what the entry holds and frees it (nothing for an entry not in
// use).  A server's connections live on as free-standing sockets.
void Network_DestroySlot(int index);
// Frees the first in-use entry holding the socket and destroys the socket;
// the entry's index, or -1 (then nothing is destroyed).
int Network_DestroySocketSlot(qkSocket* socket);
// The socket an id stands for: the entry's socket, or a server entry's main
// socket; null for an id outside the table or an entry not in use.
qkSocket* Network_GetSocket(int id);

// The first `size` bytes of a buffer as one unframed datagram from the
// socket of an id (network_send_udp_raw): the datagram's size or a negative
// code; -1 for an id or buffer that names nothing.  A size beyond the
// buffer's bytes is cut to them.
int Network_SendUdpRaw(int id, const char* address, int32_t port, int32_t bufferId, int32_t size);

// Fill the event map and raise the Networking event.
void Network_PostConnectEvent(int serverId, int socketId, int32_t port, const char* address, bool connected);
void Network_PostConnectResultEvent(qkSocket* socket, bool succeeded);
void Network_PostDataEvent(int id, int bufferId, int32_t size, const char* address, int32_t port);
// The id of the network event map, -1 before the first event.
int Network_EventMap();

// qkServer::Process for every server of the table, in index order (a
// blocking connect runs it while it waits).
void Network_PollServers();
// The per-step poll: every entry in index order, then the reliable layer's
// timers.
void Network_Update();
// Destroys every entry (end of the run).
void Network_CloseAll();

// Test hook: broadcasts go to this dotted address (127.255.255.255 keeps a
// test's broadcasts on the loopback interface); null restores
// 255.255.255.255.
void Network_SetBroadcastAddress(const char* dotted);

// Test hook: asked before each datagram and broadcast leaves a socket, with
// the destination and the bytes (frame included); false drops it as a lossy
// network would (the send still reports success).  An empty filter sends
// everything.
using NetSendFilter = std::function<bool(const sockaddr_in& to, const void* data, int32_t length)>;
void Network_SetSendFilter(NetSendFilter filter);

// --- Deferred destruction ------------------------------------------------------------------

// Open while a network call that may raise events runs.  When the outermost
// scope closes, the sockets and servers destroyed meanwhile are freed.
class NetBusyScope {
public:
    NetBusyScope();
    ~NetBusyScope();
    NetBusyScope(const NetBusyScope&) = delete;
    NetBusyScope& operator=(const NetBusyScope&) = delete;
};
// Close, mark destroyed, and free now or when the outermost scope closes.
void Network_DisposeSocket(qkSocket* socket);
void Network_DisposeServer(qkServer* server);
