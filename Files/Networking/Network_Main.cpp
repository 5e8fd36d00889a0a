#include "Files/Networking/Network_Main.h"

#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>

#include <vector>

#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/qkServer.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Object_Event.h"
#include "Files/Run/Run_Events.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/DS_Map.h"

NetSocketSlot g_NetSockets[NET_MAX_SOCKETS];

namespace {

// How many of the table's entries are in use: a step without one has
// nothing to poll or read.
int g_slotsInUse = 0;

// The one map of every networking event, and the map object it was when
// made: an id whose map was destroyed (or replaced) gets a fresh map.
int g_eventMap = -1;
CDS_Map* g_eventMapObject = nullptr;

int g_busy = 0;
std::vector<qkSocket*> g_deadSockets;
std::vector<qkServer*> g_deadServers;

template <class T>
void FreeAll(std::vector<T*>& dead)
{
    while (!dead.empty()) {
        T* object = dead.back();
        dead.pop_back();
        delete object;
    }
}

void FreeDead()
{
    FreeAll(g_deadSockets);
    FreeAll(g_deadServers);
}

// Fills the event map with the entries, in order, as if it were emptied
// first (it is made the first time, and again when a script destroyed it).
// When it already holds exactly these keys with plain values (the previous
// event was of the same type and the script left the map alone), the values
// are replaced in place: the map ends the same, without freeing and making
// its pairs again and without walking every bucket to empty it.
void FillEventMap(const DsMapEntry* entries, int count)
{
    CDS_Map* map = nullptr;
    if (g_eventMap >= 0 && g_eventMapObject && DsMap_Get(g_eventMap) == g_eventMapObject) map = g_eventMapObject;
    if (map && map->Size() == count) {
        CDS_MapNode* nodes[8];
        bool same = count <= 8;
        for (int i = 0; same && i < count; ++i) {
            nodes[i] = map->FindText(entries[i].key);
            same = nodes[i] && nodes[i]->m_value.kind == (entries[i].text ? VALUE_STRING : VALUE_REAL);
        }
        if (same) {
            for (int i = 0; i < count; ++i) {
                if (entries[i].text)
                    RValue_SetString(&nodes[i]->m_value, entries[i].text);
                else
                    nodes[i]->m_value.val = entries[i].real;
            }
            return;
        }
    }
    if (map) {
        DsMap_Clear(g_eventMap);
    } else {
        g_eventMap = DsMap_Create();
        g_eventMapObject = DsMap_Get(g_eventMap);
    }
    for (int i = 0; i < count; ++i) {
        if (entries[i].text)
            DsMap_AddKeyString(g_eventMap, entries[i].key, entries[i].text);
        else
            DsMap_AddKeyReal(g_eventMap, entries[i].key, entries[i].real);
    }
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

namespace {

// Closes and marks the object; frees it now, or keeps it for the outermost
// scope when one is open.
template <class T>
void Dispose(T* object, std::vector<T*>& dead)
{
    if (!object || object->IsDestroyed()) return;
    object->MarkDestroyed();
    if (g_busy > 0)
        dead.push_back(object);
    else
        delete object;
}

}  // namespace

void Network_DisposeSocket(qkSocket* socket) { Dispose(socket, g_deadSockets); }

void Network_DisposeServer(qkServer* server) { Dispose(server, g_deadServers); }

// --- The table -----------------------------------------------------------------------------

int Network_AllocSlot()
{
    for (int i = 0; i < NET_MAX_SOCKETS; ++i) {
        NetSocketSlot& slot = g_NetSockets[i];
        if (slot.inUse) continue;
        slot = NetSocketSlot{true, false, nullptr, nullptr};
        ++g_slotsInUse;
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
    --g_slotsInUse;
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
        --g_slotsInUse;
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
    const DsMapEntry entries[] = {
        {"type", connected ? 1.0 : 2.0, nullptr},
        {"id", double(serverId), nullptr},
        {"socket", double(socketId), nullptr},
        {"port", double(port), nullptr},
        {"ip", 0, address ? address : ""},
    };
    FillEventMap(entries, 5);
    Dispatch(false);
}

void Network_PostConnectResultEvent(qkSocket* socket, bool succeeded)
{
    const DsMapEntry entries[] = {
        {"type", 4.0, nullptr},
        {"socket", double(socket->m_scriptId), nullptr},
        {"id", double(socket->m_scriptId), nullptr},
        {"succeeded", succeeded ? 1.0 : 0.0, nullptr},
        {"ip", 0, socket->m_addressText},
        {"port", double(socket->m_port), nullptr},
    };
    FillEventMap(entries, 6);
    Dispatch(false);
}

void Network_PostDataEvent(int id, int bufferId, int32_t size, const char* address, int32_t port)
{
    const DsMapEntry entries[] = {
        {"type", 3.0, nullptr},
        {"id", double(id), nullptr},
        {"buffer", double(bufferId), nullptr},
        {"size", double(size), nullptr},
        {"ip", 0, address ? address : ""},
        {"port", double(port), nullptr},
    };
    FillEventMap(entries, 6);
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

namespace {

// A socket of the table that Network_Update reads itself.
bool ReadByUpdate(const NetSocketSlot& slot)
{
    const qkSocket* s = slot.socket;
    return slot.inUse && s && !slot.serverOwned && s->m_pReceive && !s->m_connectPending && !s->m_handshakeRunning &&
           s->m_descriptor >= 0 && (s->m_type == eNetTCP || s->m_type == eNetUDP);
}

}  // namespace

void Network_Update()
{
    NetBusyScope busy;
    if (g_slotsInUse == 0) {
        Rely_Update();
        return;
    }
    // One poll tells which sockets have anything to read, so an idle socket
    // costs no call of its own.  A socket that becomes readable (or is
    // made) after the poll is read in the next step.
    pollfd polls[NET_MAX_SOCKETS];
    qkSocket* polled[NET_MAX_SOCKETS] = {};
    int pollIndex[NET_MAX_SOCKETS];
    int count = 0;
    for (int i = 0; i < NET_MAX_SOCKETS; ++i) {
        if (!ReadByUpdate(g_NetSockets[i])) continue;
        polled[i] = g_NetSockets[i].socket;
        pollIndex[i] = count;
        polls[count++] = pollfd{polled[i]->m_descriptor, POLLIN, 0};
    }
    int r = 0;
    if (count > 0) {
        do {
            r = poll(polls, nfds_t(count), 0);
        } while (r < 0 && errno == EINTR);
    }
    // Without an answer every socket is tried.
    const bool known = r >= 0;

    for (int i = 0; i < NET_MAX_SOCKETS; ++i) {
        NetSocketSlot& slot = g_NetSockets[i];
        if (!slot.inUse) continue;
        if (qkServer* server = slot.server) {
            server->Process();
            continue;
        }
        qkSocket* socket = slot.socket;
        if (!socket) continue;
        socket->PollConnect();
        // The connect-result event may have destroyed the socket.
        if (socket->IsDestroyed() || !slot.inUse || slot.socket != socket || !ReadByUpdate(slot)) continue;
        if (known && (polled[i] != socket || polls[pollIndex[i]].revents == 0)) continue;
        if (socket->m_type == eNetUDP)
            socket->ReceiveDatagrams();
        else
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

void Network_SetSendFilter(NetSendFilter filter) { qkSocket::ms_SendFilter = std::move(filter); }

void Network_SetBroadcastAddress(const char* dotted)
{
    qkSocket::ms_BroadcastAddress = dotted ? inet_addr(dotted) : INADDR_BROADCAST;
}
