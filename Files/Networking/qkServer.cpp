/*
 * Runs a listening TCP endpoint or a bound UDP endpoint, polled with select. Start opens the main
 * socket and a slot table. Each Process pass selects over the table's descriptors, accepts
 * clients, reads streams or datagrams, and hands complete units to HandlePacket. HandlePacket
 * finishes the handshake for greeted TCP clients and routes connected traffic to the debugger or
 * to data events. Event handlers run from these steps can destroy the server or a socket, so the
 * passes check m_destroyed and IsDestroyed after each call that can raise one. AcceptClient raises
 * m_clientCount and RemoveSocket lowers it.
 */
#include "Files/Networking/qkServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Debug_Hooks.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkSocket.h"
#include "Platform/MemoryManager.h"

namespace {

// Fills text with the peer's dotted IPv4 address, or leaves it empty when getpeername fails; text
// must hold 16 bytes.
void PeerText(int descriptor, char* text)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    text[0] = '\0';
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
    // s_addr is in network order, so its bytes in memory order are the address's four parts from
    // first to last.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&peer.sin_addr.s_addr);
    snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

}  // namespace

qkServer::qkServer(bool raw) : m_raw(raw)
{
    m_pReceive = static_cast<uint8_t*>(MEM_ALLOC(NET_MAX_DATAGRAM, true));
    // On allocation failure the capacity stays 0.
    m_receiveCapacity = m_pReceive ? NET_MAX_DATAGRAM : 0;
}

qkServer::~qkServer()
{
    delete m_pMainSocket;
    delete m_pTable;
    MEM_FREE(m_pReceive);
}

void qkServer::MarkDestroyed()
{
    if (m_pMainSocket) m_pMainSocket->MarkDestroyed();
    m_destroyed = true;
}

void qkServer::SetScriptId(int32_t id)
{
    m_scriptId = id;
    if (m_pMainSocket) m_pMainSocket->m_scriptId = id;
}

int qkServer::Start(int32_t type, int32_t port, int32_t clientLimit, bool debugger)
{
    // The limit and type are stored before the type check, even for a rejected type.
    m_clientLimit = clientLimit;
    m_type = type;
    if (type > eNetUDP) return -1;
    qkSocket* socket = new qkSocket(type);
    socket->m_debugger = debugger;
    socket->Init();
    // select can only watch descriptors below FD_SETSIZE, so a main socket with a higher
    // descriptor could never be polled.
    if (socket->m_descriptor < 0 || socket->m_descriptor >= FD_SETSIZE) {
        gMainConsole->Output("Error: Can't open main server socket\n");
        delete socket;
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    int r = socket->Bind(&address);
    if (r != 0) {
        gMainConsole->Output("cannot bind port ");
        delete socket;
        return r;
    }
    if (type == eNetTCP) {
        r = socket->Listen(5);
        if (r != 0) {
            gMainConsole->Output("cannot listen on selected port");
            delete socket;
            return r;
        }
    } else {
        // A UDP server has no accepted connections, so its main socket carries the debug buffer
        // for debugger datagrams.
        socket->m_pDebugBuffer = new Buffer_Standard(m_debugBufferSize, eBuffer_Grow, 1);
    }
    m_pMainSocket = socket;
    socket->m_port = port;
    socket->m_scriptId = m_scriptId;
    m_pTable = new qkSocketTable;
    // The main socket takes slot 0 of the new table.
    AddSocket(socket);
    return 0;
}

void qkServer::AddSocket(qkSocket* socket)
{
    // Takes the lowest free slot, so slots freed by departures are reused; used grows only when
    // the slot lies beyond it.
    for (int32_t i = 0; i < NET_SERVER_SLOTS; ++i) {
        if (m_pTable->slots[i]) continue;
        m_pTable->slots[i] = socket;
        if (i >= m_pTable->used) m_pTable->used = i + 1;
        return;
    }
}

bool qkServer::RemoveSocket(qkSocket* socket)
{
    if (!m_pTable || !socket) return false;
    for (int32_t i = 0; i < m_pTable->used; ++i) {
        if (m_pTable->slots[i] != socket) continue;
        m_pTable->slots[i] = nullptr;
        while (m_pTable->used > 0 && !m_pTable->slots[m_pTable->used - 1]) --m_pTable->used;
        --m_clientCount;
        return true;
    }
    return false;
}

int32_t qkServer::WaitReadable(fd_set* ready, qkSocket** seen, long microseconds) const
{
    // The select set is built from the slots for each pass; each slot's
    // socket is remembered so that a connection accepted during the pass
    // (perhaps reusing a descriptor number) is first read next frame.
    FD_ZERO(ready);
    const int32_t used = m_pTable->used;
    int highest = -1;
    for (int32_t i = 0; i < used; ++i) {
        qkSocket* s = m_pTable->slots[i];
        seen[i] = s;
        if (!s || s->m_descriptor < 0 || s->m_descriptor >= FD_SETSIZE) continue;
        FD_SET(s->m_descriptor, ready);
        if (s->m_descriptor > highest) highest = s->m_descriptor;
    }
    if (highest < 0) return 0;
    // With microseconds at 0, select returns at once.
    timeval wait{0, microseconds};
    // Returns the snapshot's length so the caller walks exactly the slots that went into the set;
    // a timeout or an error gives 0.
    return select(highest + 1, ready, nullptr, nullptr, &wait) > 0 ? used : 0;
}

bool qkServer::IsReady(const qkSocket* socket, const qkSocket* seen, const fd_set& ready)
{
    // The seen check rejects a slot refilled after the select, whose descriptor bit belongs to the
    // earlier socket.
    return socket && socket == seen && socket->m_descriptor >= 0 && socket->m_descriptor < FD_SETSIZE &&
           FD_ISSET(socket->m_descriptor, &ready);
}

void qkServer::Process()
{
    if (!m_pMainSocket || m_destroyed) return;
    if (m_type == eNetTCP)
        ProcessTCP();
    else
        ProcessUDP();
}

void qkServer::ProcessTCP()
{
    NetBusyScope busy;
    // A connection whose descriptor was closed under the server (a malformed
    // frame, a failed connect on its id) can no longer be watched: it leaves.
    for (int32_t i = 0; i < m_pTable->used; ++i) {
        qkSocket* s = m_pTable->slots[i];
        if (!s || s == m_pMainSocket || s->m_descriptor >= 0) continue;
        Depart(s);
        // Depart can raise an event that destroys the server, hence the check after each
        // departure.
        if (m_destroyed) return;
    }
    fd_set ready;
    qkSocket* seen[NET_SERVER_SLOTS];
    const int32_t used = WaitReadable(&ready, seen, 0);
    // Bounded by both the snapshot and the current table, since departures during the pass can
    // shrink used.
    for (int32_t i = 0; i < used && i < m_pTable->used; ++i) {
        qkSocket* s = m_pTable->slots[i];
        if (!IsReady(s, seen[i], ready)) continue;
        if (s == m_pMainSocket) {
            // One client is accepted per pass, even when several are waiting.
            AcceptClient();
        } else {
            bool read = s->ReceiveStream(this);
            if (m_destroyed) return;
            // A socket destroyed by its own event is skipped.
            if (s->IsDestroyed()) continue;
            // Readable but nothing read: the client has gone, unless a nested
            // poll (a blocking connect inside an event) read it meanwhile.
            if (s->m_descriptor < 0 || (!read && s->PeerClosed())) Depart(s);
        }
        if (m_destroyed) return;
    }
}

void qkServer::AcceptClient()
{
    int descriptor = m_pMainSocket->Accept();
    if (descriptor < 0) return;
    qkSocket* socket = new qkSocket(descriptor, m_type, true);
    // Refused before it is counted or placed in a slot, so Refuse can delete it directly.
    if (descriptor >= FD_SETSIZE || m_clientCount >= m_clientLimit) {
        Refuse(socket);
        return;
    }
    bool entryTaken = false;
    // Debugger connections take no socket-table entry and are not reported to scripts; their
    // scriptId is -1.
    if (m_pMainSocket->m_debugger) {
        socket->m_debugger = true;
        socket->m_scriptId = -1;
    } else {
        int entry = Network_AllocSlot();
        if (entry < 0) {
            Refuse(socket);
            return;
        }
        g_NetSockets[entry].serverOwned = true;
        g_NetSockets[entry].socket = socket;
        socket->m_scriptId = entry;
        entryTaken = true;
    }
    // Counted before the greeting, so when the greeting fails, Drop's call to RemoveSocket brings
    // the count back down.
    ++m_clientCount;
    AddSocket(socket);
    PeerText(descriptor, socket->m_addressText);
    gMainConsole->Output("Client(%d) Connected: %s\n", socket->m_scriptId, socket->m_addressText);
    socket->m_port = m_pMainSocket->m_port;
    if (!m_raw) {
        // A non-raw client stays greeted until HandlePacket sees its reply; only then is the
        // connect event raised.
        socket->m_state = eNetStateGreeted;
        if (socket->Write(NET_GREETING, NET_GREETING_SIZE) < NET_GREETING_SIZE) {
            // A client that did not get the whole greeting can never complete
            // the handshake: it is closed and its entry freed.
            gMainConsole->Output("send error\n");
            Drop(socket);
            return;
        }
    }
    if (socket->m_debugger) socket->m_pDebugBuffer = new Buffer_Standard(m_debugBufferSize, eBuffer_Grow, 1);
    if (m_raw) {
        // Raw clients skip the handshake and are connected at once; debugger connections get no
        // event because they have no entry.
        socket->m_state = eNetStateConnected;
        if (entryTaken)
            Network_PostConnectEvent(m_scriptId, socket->m_scriptId, socket->m_port, socket->m_addressText, true);
    }
}

void qkServer::Refuse(qkSocket* socket)
{
    PeerText(socket->m_descriptor, socket->m_addressText);
    gMainConsole->Output("Client Refused: %s\n", socket->m_addressText);
    // Leaves the string's terminating NUL out of the count.
    const int32_t length = int32_t(sizeof NET_REFUSAL) - 1;
    if (socket->Write(NET_REFUSAL, length) < length) gMainConsole->Output("send error\n");
    socket->Close();
    delete socket;
}

void qkServer::Drop(qkSocket* socket)
{
    RemoveSocket(socket);
    // A socket with no entry, such as a debugger connection, is disposed directly.
    if (Network_DestroySocketSlot(socket) < 0) Network_DisposeSocket(socket);
}

void qkServer::Depart(qkSocket* socket)
{
    // Copied first because the socket may be disposed below, while the disconnect event still
    // needs these values.
    const int32_t state = socket->m_state, port = socket->m_port;
    char address[16];
    memcpy(address, socket->m_addressText, sizeof address);
    gMainConsole->Output("Client(%d) Disconnected: %s\n", socket->m_scriptId, address);
    const bool debugger = socket->m_debugger;
    if (debugger) {
        // A debugger that vanishes leaves the VM unpaused and without breakpoints.
        VM_ClearBreakpoints();
        Debugger_SetPaused(false);
        Debugger_SetConnected(false);
    }
    RemoveSocket(socket);
    socket->Close();
    socket->m_state = eNetStateClosed;
    if (debugger) {
        Network_DisposeSocket(socket);
        return;
    }
    // The returned index becomes the socket id in the disconnect event; a negative result means
    // the socket had no entry.
    int index = Network_DestroySocketSlot(socket);
    if (index < 0) {
        Network_DisposeSocket(socket);
        return;
    }
    // A client that left before completing the handshake raises nothing.
    if (state >= eNetStateConnected) Network_PostConnectEvent(m_scriptId, index, port, address, false);
}

void qkServer::HandlePacket(qkSocket* socket, const uint8_t* data, int32_t length)
{
    // A greeted TCP client's first unit must be the handshake reply; anything else counts as a
    // failed login and drops the client.
    if (m_type == eNetTCP && socket->m_state == eNetStateGreeted) {
        // The client's reply: its first three words (a shorter unit cannot
        // be the reply).
        if (length >= 12 && Net_LoadU32(data) == NET_CLIENT_REPLY[0] && Net_LoadU32(data + 4) == NET_CLIENT_REPLY[1] &&
            Net_LoadU32(data + 8) == NET_CLIENT_REPLY[2]) {
            uint8_t reply[12];
            // Stored with Net_StoreU32, the same encoding Net_LoadU32 reads the client's words
            // with.
            for (int i = 0; i < 3; ++i) Net_StoreU32(reply + 4 * i, NET_SERVER_REPLY[i]);
            socket->Write(reply, sizeof reply);
            socket->m_state = eNetStateConnected;
            if (socket->m_debugger) {
                Debugger_DestroyIPSocket();
                Debugger_SetConnected(true);
            } else {
                Network_PostConnectEvent(m_scriptId, socket->m_scriptId, socket->m_port, socket->m_addressText, true);
            }
            return;
        }
        gMainConsole->Output("ERROR: login failed\n");
        Drop(socket);
        return;
    }
    // TCP units from clients in any other state are ignored.
    if (m_type == eNetUDP || socket->m_state == eNetStateConnected) {
        // Debugger traffic is recognised by its first two words; on non-debugger sockets the same
        // bytes are ordinary data.
        if (socket->m_debugger && length >= 8 && Net_LoadU32(data) == NET_DEBUG_MAGIC &&
            Net_LoadU32(data + 4) == NET_DEBUG_HEADER_WORD) {
            if (socket->m_pDebugBuffer) {
                // Each packet is processed with the debug buffer rewound to offset 0.
                socket->m_pDebugBuffer->Seek(0, 0);
                Debugger_ProcessPacket(socket, socket->m_pDebugBuffer, data, length);
            }
            return;
        }
        socket->RaiseDataEvent(length, data);
    }
}

void qkServer::ProcessUDP()
{
    NetBusyScope busy;
    fd_set ready;
    qkSocket* seen[NET_SERVER_SLOTS];
    // Unlike the TCP pass, this one waits up to 100 microseconds.
    const int32_t used = WaitReadable(&ready, seen, 100);
    for (int32_t i = 0; i < used && i < m_pTable->used; ++i) {
        qkSocket* s = m_pTable->slots[i];
        if (!IsReady(s, seen[i], ready)) continue;
        // Datagrams are read until none is left (an empty one is consumed
        // and raises nothing).
        for (;;) {
            // ReadFrom overwrites the socket's address and port with each sender's, so
            // HandlePacket and the data event see the latest sender; a negative result ends the
            // loop.
            int n = s->ReadFrom(m_pReceive, m_receiveCapacity, 0, s->m_addressText, &s->m_port);
            if (n < 0) break;
            HandlePacket(s, m_pReceive, n);
            if (m_destroyed) return;
            if (s->IsDestroyed()) break;
        }
    }
}
