// The data path of qkSocket: received bytes become units (one framed packet,
// one debugger frame, one datagram or one batch of unframed bytes), units
// become data events, and packets, datagrams and broadcasts go out.

#include <arpa/inet.h>
#include <linux/filter.h>
#include <sys/socket.h>

#include <cstdio>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/qkServer.h"
#include "Files/Networking/qkSocket.h"
#include "Files/State/Runner_Globals.h"
#include "Platform/MemoryManager.h"

// --- Receiving ------------------------------------------------------------------------------

// Reads never wait, so a read of what is pending needs no separate query of
// the pending count: it gives nothing (or the end of the stream) when there
// is none.  That halves the calls per frame.

bool qkSocket::BeginPacket()
{
    Reserve(&m_pReceive, &m_receiveCapacity, NET_PACKET_HEADER_SIZE);
    int n = Read(m_pReceive, NET_PACKET_HEADER_SIZE, 0);
    if (n <= 0) return false;
    if (n < NET_PACKET_HEADER_SIZE) {
        m_receivedLength = n;
        m_expectedLength = -1;
        return true;
    }
    m_receivedLength = NET_PACKET_HEADER_SIZE;
    uint32_t magic = Net_LoadU32(m_pReceive), second = Net_LoadU32(m_pReceive + 4);
    uint32_t third = Net_LoadU32(m_pReceive + 8);
    int64_t expected = -1, least = 0;
    if (magic == NET_PACKET_MAGIC && second == uint32_t(NET_PACKET_HEADER_SIZE)) {
        expected = int64_t(third) + NET_PACKET_HEADER_SIZE;
        least = NET_PACKET_HEADER_SIZE;
    } else if (magic == NET_DEBUG_MAGIC && second == NET_DEBUG_HEADER_WORD) {
        expected = third;
        least = NET_DEBUG_MIN_FRAME;
    }
    if (expected != -1 && (expected < least || expected > NET_MAX_FRAME_SIZE)) {
        // A frame shorter than its own header, or larger than any frame the
        // runner accepts: the stream cannot be followed any further.
        gMainConsole->Output("Bad frame header from %s (size %lld), closing connection\n", m_addressText,
                             (long long)expected);
        m_expectedLength = m_receivedLength = 0;
        Close();
        return false;
    }
    m_expectedLength = int32_t(expected);
    return true;
}

bool qkSocket::HandOn(qkServer* server, const uint8_t* data, int32_t length)
{
    if (server)
        server->HandlePacket(this, data, length);
    else
        RaiseDataEvent(length, data);
    return !m_destroyed && !(server && server->IsDestroyed());
}

bool qkSocket::ReceiveStream(qkServer* server)
{
    // A hand-off below may run a blocking connect that polls this socket's
    // server again; the outer loop goes on with the socket afterwards.
    if (m_receiving) return true;
    if (!m_pReceive || m_descriptor < 0) return false;
    NetBusyScope busy;
    m_receiving = true;
    bool readAny = false;
    for (;;) {
        if (m_expectedLength == 0) {
            if (!BeginPacket()) break;
            readAny = true;
        }
        if (m_expectedLength > 0) {
            if (m_receivedLength < m_expectedLength) {
                // The buffer grows with the bytes that came, not with the
                // size the header claims: a peer that announces a large frame
                // and sends little costs little.
                if (m_receivedLength == m_receiveCapacity) {
                    int64_t grown = int64_t(m_receiveCapacity) * 2 + 4096;
                    Reserve(&m_pReceive, &m_receiveCapacity,
                            int32_t(grown < m_expectedLength ? grown : m_expectedLength));
                }
                int32_t room = m_receiveCapacity - m_receivedLength;
                int32_t want = m_expectedLength - m_receivedLength;
                int n = Read(m_pReceive + m_receivedLength, want < room ? want : room, 0);
                if (n <= 0) break;
                readAny = true;
                m_receivedLength += n;
                if (m_receivedLength < m_expectedLength) continue;
            }
            // A complete frame (an empty payload completes with its header)
            // goes on before anything more is read; the framing state is
            // reset first, so a nested read starts a new unit.
            int32_t length = m_expectedLength;
            m_expectedLength = m_receivedLength = 0;
            if (!HandOn(server, m_pReceive, length)) {
                if (!m_destroyed) m_receiving = false;
                return true;
            }
            continue;
        }
        // An unframed unit takes everything that is pending.
        int n = Read(m_pReceive + m_receivedLength, m_receiveCapacity - m_receivedLength, 0);
        if (n <= 0) break;
        readAny = true;
        m_receivedLength += n;
        if (m_receivedLength >= m_receiveCapacity) Reserve(&m_pReceive, &m_receiveCapacity, m_receiveCapacity * 2);
    }
    if (m_expectedLength == -1) {
        int32_t length = m_receivedLength;
        m_expectedLength = m_receivedLength = 0;
        if (length > 0 && !HandOn(server, m_pReceive, length)) {
            if (!m_destroyed) m_receiving = false;
            return true;
        }
    }
    m_receiving = false;
    return readAny;
}

void qkSocket::ReceiveDatagrams()
{
    if (m_receiving || m_descriptor < 0) return;
    NetBusyScope busy;
    m_receiving = true;
    // FIONREAD gives only the size of the next datagram (0 for an empty one),
    // so datagrams are read until none is left; a buffer of the largest
    // datagram size never cuts one short.
    Reserve(&m_pReceive, &m_receiveCapacity, NET_MAX_DATAGRAM);
    for (;;) {
        int n = ReadFrom(m_pReceive, m_receiveCapacity, 0, m_addressText, &m_port);
        if (n < 0) break;
        const uint8_t* payload = m_pReceive;
        int32_t length = n;
        if (m_reliable) {
            int32_t offset = Rely_Receive(m_scriptId, m_pReceive, n, m_addressText, m_port);
            if (offset < 0) continue;
            payload += offset;
            length -= offset;
        }
        RaiseDataEvent(length, payload);
        if (m_destroyed) return;
    }
    m_receiving = false;
}

void qkSocket::RaiseDataEvent(int32_t length, const uint8_t* data)
{
    if (g_NetworkDebug) {
        gMainConsole->Output("RCV : ");
        HexDump(gMainConsole, data, length);
    }
    if (length <= 0) return;
    Reserve(&m_pEventCopy, &m_eventCopyCapacity, length);
    memcpy(m_pEventCopy, data, size_t(length));
    const uint8_t* payload = m_pEventCopy;
    int32_t size = length;
    if (length >= NET_PACKET_HEADER_SIZE && Net_LoadU32(m_pEventCopy) == NET_PACKET_MAGIC &&
        Net_LoadU32(m_pEventCopy + 4) == uint32_t(NET_PACKET_HEADER_SIZE)) {
        // The header's length is believed only as far as bytes arrived.
        uint32_t announced = Net_LoadU32(m_pEventCopy + 8);
        payload += NET_PACKET_HEADER_SIZE;
        size = length - NET_PACKET_HEADER_SIZE;
        if (announced < uint32_t(size)) size = int32_t(announced);
    }
    // An empty payload has no buffer to carry it, so it raises no event.
    if (size <= 0) return;
    int32_t id = Buffer_Create(size, eBuffer_Fixed, 1);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return;
    memcpy(buffer->m_pData, payload, size_t(size));
    Network_PostDataEvent(m_scriptId, id, size, m_addressText, m_port);
    // The buffer lives only while the event runs (unless a script already
    // deleted it and the id now names another buffer).
    if (Buffer_Get(id) == buffer) Buffer_Delete(id);
}

// --- Sending ----------------------------------------------------------------------------------

int qkSocket::SendPacket(const void* data, int32_t length)
{
    if (length < 0 || length > NET_MAX_FRAME_SIZE) return -1;
    if (g_NetworkDebug) {
        gMainConsole->Output("WRI : ");
        HexDump(gMainConsole, data, length);
    }
    Reserve(&m_pSend, &m_sendCapacity, length + NET_PACKET_HEADER_SIZE);
    Net_StoreU32(m_pSend, NET_PACKET_MAGIC);
    Net_StoreU32(m_pSend + 4, NET_PACKET_HEADER_SIZE);
    Net_StoreU32(m_pSend + 8, uint32_t(length));
    if (length > 0) memcpy(m_pSend + NET_PACKET_HEADER_SIZE, data, size_t(length));
    return Write(m_pSend, length + NET_PACKET_HEADER_SIZE);
}

int qkSocket::SendTo(const char* host, int32_t port, const void* data, int32_t length, bool framed)
{
    if (length < 0 || length > NET_MAX_FRAME_SIZE) return -1;
    int32_t front = framed ? NET_PACKET_HEADER_SIZE : 0;
    int32_t total = length + front;
    Reserve(&m_pSend, &m_sendCapacity, total > 0 ? total : 1);
    if (framed) {
        Net_StoreU32(m_pSend, NET_PACKET_MAGIC);
        Net_StoreU32(m_pSend + 4, NET_PACKET_HEADER_SIZE);
        Net_StoreU32(m_pSend + 8, uint32_t(length));
    }
    if (length > 0) memcpy(m_pSend + front, data, size_t(length));
    int r = SendDatagram(host, port, m_pSend, total);
    return r < 0 ? r : total;
}

int qkSocket::SendDatagram(const char* host, int32_t port, const void* data, int32_t length)
{
    sockaddr_in* address = Resolve(host);
    // Nothing can be sent to a host that does not resolve; that is a failure,
    // not a datagram sent.
    if (!address) return -1;
    address->sin_port = htons(uint16_t(port));
    if (ms_SendFilter && !ms_SendFilter(*address, data, length)) {
        MEM_FREE(address);
        return 0;
    }
    ssize_t sent = sendto(m_descriptor, data, size_t(length), m_messageFlags | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(address), sizeof *address);
    MEM_FREE(address);
    if (sent < 0) return -2;
    return sent < length ? -3 : 0;
}

// The broadcast sender only sends, and nothing ever reads it: a datagram
// sent to its port (its first send binds it on every address) would stay
// queued for the socket's life.  A UDP socket cannot be shut down for
// reading (it has no peer), so a socket filter that keeps no byte of any
// datagram drops each one before it is queued, and the receive buffer is
// made as small as the system allows besides.
void qkSocket::ShutForReading(int descriptor)
{
    sock_filter dropAll[] = {{BPF_RET | BPF_K, 0, 0, 0}};
    sock_fprog program{1, dropAll};
    if (setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        gMainConsole->Output("Error shutting the broadcast sender for reading\n");
    int least = 1;
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &least, sizeof least);
}

int qkSocket::SendBroadcast(int32_t port, const void* data, int32_t length)
{
    if (m_broadcastDescriptor == -1) {
        m_broadcastDescriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_broadcastDescriptor < 0) {
            m_broadcastDescriptor = -1;
            return -1;
        }
        int one = 1;
        if (setsockopt(m_broadcastDescriptor, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
            gMainConsole->Output("Error setting SO_BROADCAST\n");
        ShutForReading(m_broadcastDescriptor);
    }
    if (length < 0) return -3;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = ms_BroadcastAddress;
    if (ms_SendFilter && !ms_SendFilter(to, data, length)) return 0;
    ssize_t sent = sendto(m_broadcastDescriptor, data, size_t(length), m_messageFlags | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) return -3;
    return sent < length ? -4 : 0;
}

void qkSocket::HexDump(tagIConsole* console, const void* data, int32_t length)
{
    if (length <= 0 || !data) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // One console line per row of 16 bytes.
    char row[16 + 16 * 3 + 2 + 16 * 2 + 2];
    for (int32_t offset = 0; offset < length; offset += 16) {
        int32_t count = length - offset < 16 ? length - offset : 16;
        int at = snprintf(row, sizeof row, "%08x :: ", unsigned(offset));
        for (int32_t i = 0; i < count; ++i) at += snprintf(row + at, sizeof row - size_t(at), " %02x", bytes[offset + i]);
        row[at++] = '\t';
        for (int32_t i = 0; i < count; ++i) {
            uint8_t c = bytes[offset + i];
            bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            row[at++] = ' ';
            row[at++] = shown ? char(c) : '.';
        }
        row[at] = '\0';
        console->Output("%s\n", row);
    }
}
