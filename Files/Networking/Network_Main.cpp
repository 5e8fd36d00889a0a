#include "Files/Networking/Network_Main.h"

#include <arpa/inet.h>

#include <vector>

#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/qkServer.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Object_Event.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Globals.h"
#include "Files/Support/DS_Map.h"

NetSocketSlot g_NetSockets[NET_MAX_SOCKETS];

namespace {

// The one map of every networking event, and the map object it was when
// made: an id whose map was destroyed (or replaced) gets a fresh map.
int g_eventMap = -1;
CDS_Map* g_eventMapObject = nullptr;

int g_busy = 0;
std::vector<qkSocket*> g_deadSockets;
std::vector<qkServer*> g_deadServers;

void FreeDead()
{
    while (!g_deadSockets.empty()) {
        qkSocket* s = g_deadSockets.back();
        g_deadSockets.pop_back();
        delete s;
    }
    while (!g_deadServers.empty()) {
        qkServer* s = g_deadServers.back();
        g_deadServers.pop_back();
        delete s;
    }
}

// Empties the event map (making it the first time, or again when a script
// destroyed it); its id.
int FreshEventMap()
{
    if (g_eventMap >= 0 && g_eventMapObject && DsMap_Get(g_eventMap) == g_eventMapObject) {
        DsMap_Clear(g_eventMap);
    } else {
        g_eventMap = DsMap_Create();
        g_eventMapObject = DsMap_Get(g_eventMap);
    }
    return g_eventMap;
}

// Runs the Networking event of every listed instance with the map as
// async_load.  Connect, disconnect and connect-result events are held back
// by a pending room change as ordinary events are; data events are not.
void Dispatch(bool async)
{
    int32_t saved = g_AsyncLoad;
    g_AsyncLoad = g_eventMap;
    PerformListedEvent(EVENT_OTHER, NET_EVENT_SUBTYPE, async);
    g_AsyncLoad = saved;
}

}  // namespace

// --- Deferred destruction ------------------------------------------------------------------

NetBusyScope::NetBusyScope() { ++g_busy; }

NetBusyScope::~NetBusyScope()
{
    if (--g_busy == 0) FreeDead();
}

void Network_DisposeSocket(qkSocket* socket)
{
    if (!socket || socket->IsDestroyed()) return;
    socket->MarkDestroyed();
    if (g_busy > 0)
        g_deadSockets.push_back(socket);
    else
        delete socket;
}

void Network_DisposeServer(qkServer* server)
{
    if (!server || server->IsDestroyed()) return;
    server->MarkDestroyed();
    if (g_busy > 0)
        g_deadServers.push_back(server);
    else
        delete server;
}

// --- The table -----------------------------------------------------------------------------

int Network_AllocSlot()
{
    for (int i = 0; i < NET_MAX_SOCKETS; ++i) {
        NetSocketSlot& slot = g_NetSockets[i];
        if (slot.inUse) continue;
        slot = NetSocketSlot{true, false, nullptr, nullptr};
        return i;
    }
    return -1;
}

void Network_DestroySlot(int index)
{
    if (index < 0 || index >= NET_MAX_SOCKETS) return;
    NetSocketSlot& slot = g_NetSockets[index];
    if (!slot.inUse) return;
    slot.inUse = false;
    slot.serverOwned = false;
    if (qkServer* server = slot.server) {
        // The server's connections live on as free-standing sockets.
        for (NetSocketSlot& other : g_NetSockets)
            if (other.inUse && other.serverOwned && other.socket && server->RemoveSocket(other.socket))
                other.serverOwned = false;
        Network_DisposeServer(server);
    } else if (qkSocket* socket = slot.socket) {
        for (NetSocketSlot& other : g_NetSockets)
            if (other.inUse && other.server) other.server->RemoveSocket(socket);
        socket->Close();
        socket->m_state = eNetStateClosed;
        Network_DisposeSocket(socket);
    }
    slot.socket = nullptr;
    slot.server = nullptr;
    // Packets still waiting for an acknowledgement must not go out later
    // from another socket that takes this id.
    Rely_ForgetSocket(index);
}

int Network_DestroySocketSlot(qkSocket* socket)
{
    if (!socket) return -1;
    for (int i = 0; i < NET_MAX_SOCKETS; ++i) {
        NetSocketSlot& slot = g_NetSockets[i];
        if (!slot.inUse || slot.socket != socket) continue;
        slot = NetSocketSlot{false, false, nullptr, nullptr};
        Network_DisposeSocket(socket);
        Rely_ForgetSocket(i);
        return i;
    }
    return -1;
}

qkSocket* Network_GetSocket(int id)
{
    if (id < 0 || id >= NET_MAX_SOCKETS) return nullptr;
    const NetSocketSlot& slot = g_NetSockets[id];
    if (!slot.inUse) return nullptr;
    if (slot.socket) return slot.socket;
    return slot.server ? slot.server->m_pMainSocket : nullptr;
}

// --- Events --------------------------------------------------------------------------------

void Network_PostConnectEvent(int serverId, int socketId, int32_t port, const char* address, bool connected)
{
    int map = FreshEventMap();
    DsMap_AddKeyReal(map, "type", connected ? 1.0 : 2.0);
    DsMap_AddKeyReal(map, "id", serverId);
    DsMap_AddKeyReal(map, "socket", socketId);
    DsMap_AddKeyReal(map, "port", port);
    DsMap_AddKeyString(map, "ip", address);
    Dispatch(false);
}

void Network_PostConnectResultEvent(qkSocket* socket, bool succeeded)
{
    int map = FreshEventMap();
    DsMap_AddKeyReal(map, "type", 4.0);
    DsMap_AddKeyReal(map, "socket", socket->m_scriptId);
    DsMap_AddKeyReal(map, "id", socket->m_scriptId);
    DsMap_AddKeyReal(map, "succeeded", succeeded ? 1.0 : 0.0);
    DsMap_AddKeyString(map, "ip", socket->m_addressText);
    DsMap_AddKeyReal(map, "port", socket->m_port);
    Dispatch(false);
}

void Network_PostDataEvent(int id, int bufferId, int32_t size, const char* address, int32_t port)
{
    int map = FreshEventMap();
    DsMap_AddKeyReal(map, "type", 3.0);
    DsMap_AddKeyReal(map, "id", id);
    DsMap_AddKeyReal(map, "buffer", bufferId);
    DsMap_AddKeyReal(map, "size", size);
    DsMap_AddKeyString(map, "ip", address);
    DsMap_AddKeyReal(map, "port", port);
    Dispatch(true);
}

int Network_EventMap() { return g_eventMap; }

// --- Polling -------------------------------------------------------------------------------

void Network_PollServers()
{
    NetBusyScope busy;
    for (NetSocketSlot& slot : g_NetSockets)
        if (slot.inUse && slot.server) slot.server->Process();
}

void Network_Update()
{
    NetBusyScope busy;
    for (NetSocketSlot& slot : g_NetSockets) {
        if (!slot.inUse) continue;
        if (qkServer* server = slot.server) {
            server->Process();
            continue;
        }
        qkSocket* socket = slot.socket;
        if (!socket) continue;
        socket->PollConnect();
        // The connect-result event may have destroyed the socket.
        if (socket->IsDestroyed() || !slot.inUse || slot.socket != socket) continue;
        if (slot.serverOwned || !socket->m_pReceive || socket->m_connectPending || socket->m_handshakeRunning)
            continue;
        if (socket->m_type == eNetUDP)
            socket->ReceiveDatagrams();
        else if (socket->m_type == eNetTCP)
            socket->ReceiveStream(nullptr);
    }
    Rely_Update();
}

void Network_CloseAll()
{
    for (int i = 0; i < NET_MAX_SOCKETS; ++i) Network_DestroySlot(i);
    g_eventMap = -1;
    g_eventMapObject = nullptr;
}

void Network_SetBroadcastAddress(const char* dotted)
{
    qkSocket::ms_BroadcastAddress = dotted ? inet_addr(dotted) : INADDR_BROADCAST;
}
