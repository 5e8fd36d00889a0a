/*
 * Implements a reliable-datagram layer over the runner's UDP sends. Outgoing data and
 * acknowledgements are framed with a CRC and a process-wide sequence number, then kept in a resend
 * list until they are acknowledged. Incoming datagrams are checked, deduplicated per peer and
 * queued for acknowledgement. The send functions build packets through BuildPacket and record them
 * with Remember, Rely_Receive validates a datagram and dispatches on its type byte, and
 * Rely_Update drives both timers. All state lives in file-level globals, so calls must come from
 * one thread, and Rely_Reset returns that state to its start.
 */
#include "Files/Networking/Network_Rely.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr float kDefaultResendTime = 3.0f;
constexpr float kDefaultAckSendTime = 1.0f;

// Shared by data and acknowledgement packets, so one peer may see non-consecutive numbers;
// Acknowledged relies on each number naming at most one kept packet.
int32_t g_sequence = 1;
float g_resendTime = kDefaultResendTime;
float g_ackSendTime = kDefaultAckSendTime;

// Kept in order of last sending, oldest first: Remember appends new records and Rely_Update
// appends each resent one, which lets the resend walk stop at the first record that is still
// young.
RelySentPacket* g_sentFirst = nullptr;
RelySentPacket* g_sentLast = nullptr;
RelyPeer* g_peerFirst = nullptr;
RelyPeer* g_peerLast = nullptr;

// Links an item at the end of a doubly linked list.
template <class T>
void Append(T*& first, T*& last, T* item)
{
    item->next = nullptr;
    item->previous = last;
    if (last)
        last->next = item;
    else
        first = item;
    last = item;
}

// Works on any node, updating first or last when the node sits at an end; its links are cleared so
// a later Append starts from a clean node.
template <class T>
void Unlink(T*& first, T*& last, T* item)
{
    if (item->previous)
        item->previous->next = item->next;
    else
        first = item->next;
    if (item->next)
        item->next->previous = item->previous;
    else
        last = item->previous;
    item->next = item->previous = nullptr;
}

// Unlinks and frees every item the predicate picks.
template <class T, class Pick, class Free>
void RemoveWhere(T*& first, T*& last, Pick pick, Free free)
{
    for (T* item = first; item;) {
        // Read before free runs, since the freed item's links can no longer be followed.
        T* next = item->next;
        if (pick(item)) {
            Unlink(first, last, item);
            free(item);
        }
        item = next;
    }
}

void FreeRecord(RelySentPacket* record)
{
    Buffer_Delete(record->packetBuffer);
    MEM_FREE(record->address);
    MEM_FREE(record);
}

void FreePeer(RelyPeer* peer)
{
    MEM_FREE(peer->address);
    MEM_FREE(peer);
}

// Clock values are microseconds: now − then = 3,500,000 gives 3.5 s.
float AgeSeconds(int64_t now, int64_t then) { return float(now - then) * 0.000001f; }

// Counts the entries from tail up to head, wrapping: tail 250 and head 3 give (3 − 250 + 255) %
// 255 = 8. Head equal to tail means none are pending, so at most 254 can be.
int Pending(const RelyPeer* peer) { return (peer->head - peer->tail + RELY_RING_SIZE) % RELY_RING_SIZE; }

// A packet buffer holding the header (type, sequence) and `size` bytes of
// `body`, with its CRC; its id.
int32_t BuildPacket(uint8_t type, int32_t sequence, const uint8_t* body, int32_t size, int32_t front)
{
    int32_t id = Buffer_Create(size + front, eBuffer_Fast, 1);
    IBuffer* packet = Buffer_Get(id);
    if (!packet) return -1;
    uint8_t* bytes = packet->m_pData;
    memset(bytes, 0, size_t(front));
    bytes[4] = type;
    // Only the 12-byte header has a sequence field; with front 8 the body starts at byte 8.
    if (front == int32_t(sizeof(RelyPacketHeader))) Net_StoreU32(bytes + 8, uint32_t(sequence));
    if (size > 0) memcpy(bytes + front, body, size_t(size));
    // The CRC covers everything after itself: a 100-byte body with front 12 makes a 112-byte
    // buffer, and the CRC runs over 108 bytes from byte 4.
    Net_StoreU32(bytes, CRC32_Buffer(bytes + 4, size + front - 4));
    return id;
}

// Sends a kept packet's whole datagram.
int32_t SendPacketBuffer(int32_t socketId, const char* address, int32_t port, int32_t packetId)
{
    IBuffer* packet = Buffer_Get(packetId);
    if (!packet) return -1;
    return Network_SendUdpRaw(socketId, address, port, packetId, packet->m_Size);
}

void Remember(int32_t sequence, int32_t packetId, const char* address, int32_t port, int32_t socketId)
{
    // The record owns the packet buffer and its own copy of the address; FreeRecord releases both.
    RelySentPacket* record = static_cast<RelySentPacket*>(MEM_ALLOC(sizeof(RelySentPacket), true));
    record->sequence = sequence;
    record->packetBuffer = packetId;
    record->address = String_Duplicate(address ? address : "");
    record->port = port;
    record->socketId = socketId;
    record->sentTime = Clock_Now();
    Append(g_sentFirst, g_sentLast, record);
}

// Acknowledges every pending number of the peer in one packet.
void Flush(RelyPeer* peer)
{
    // With nothing pending, nothing is sent and lastAckTime stays as it was, so Rely_Update calls
    // again on each later pass.
    if (Pending(peer) == 0) return;
    int32_t list = Rely_BuildAckList(peer);
    Rely_SendAck(peer->socketId, peer->address, peer->port, list);
    Buffer_Delete(list);
    // Moving tail to head marks everything as acknowledged, but the numbers stay in the ring, so
    // Rely_RecordReceived still spots repeats.
    peer->tail = peer->head;
    peer->lastAckTime = Clock_Now();
}

void Acknowledged(int32_t sequence)
{
    // Stops at the first match; an unknown number (already acknowledged or never sent) changes
    // nothing.
    for (RelySentPacket* r = g_sentFirst; r; r = r->next) {
        if (r->sequence != sequence) continue;
        Unlink(g_sentFirst, g_sentLast, r);
        FreeRecord(r);
        return;
    }
}

}  // namespace

int32_t Rely_SendReliable(int32_t socketId, const char* address, int32_t port, int32_t bufferId, int32_t size)
{
    IBuffer* source = Buffer_Get(bufferId);
    if (!source || size < 0) return -1;
    // Never more than the buffer holds.
    if (size > source->m_Size) size = source->m_Size;
    // The number is used up before the packet is built, so a failed build leaves a gap.
    int32_t sequence = g_sequence++;
    int32_t packet = BuildPacket(1, sequence, source->m_pData, size, sizeof(RelyPacketHeader));
    if (packet < 0) return -1;
    // Sends the header plus size bytes: for size 100, 112 bytes go out and a result of 112 is
    // reported as 100. A result of 12 or less means no payload went out and becomes -4.
    int32_t sent = Network_SendUdpRaw(socketId, address, port, packet, size + 12);
    // Kept even when the send failed, so Rely_Update retries it.
    Remember(sequence, packet, address, port, socketId);
    if (sent < 0) return sent;
    return sent <= 12 ? -4 : sent - 12;
}

int32_t Rely_SendAck(int32_t socketId, const char* address, int32_t port, int32_t listBufferId)
{
    IBuffer* list = Buffer_Get(listBufferId);
    if (!list) return -1;
    int32_t sequence = g_sequence++;
    int32_t packet = BuildPacket(2, sequence, list->m_pData, list->m_Size, sizeof(RelyPacketHeader));
    if (packet < 0) return -1;
    int32_t sent = SendPacketBuffer(socketId, address, port, packet);
    // The acknowledgement is itself numbered and kept for resending; its receiver records that
    // number like data and acknowledges it in turn.
    Remember(sequence, packet, address, port, socketId);
    return sent;
}

int32_t Rely_SendUnreliable(int32_t socketId, const char* address, int32_t port, int32_t bufferId)
{
    IBuffer* source = Buffer_Get(bufferId);
    if (!source) return -1;
    // Type 0 carries no number; the packet buffer is deleted right after the send.
    int32_t packet = BuildPacket(0, 0, source->m_pData, source->m_Size, 8);
    if (packet < 0) return -1;
    int32_t sent = SendPacketBuffer(socketId, address, port, packet);
    Buffer_Delete(packet);
    return sent;
}

int32_t Rely_BuildAckList(RelyPeer* peer)
{
    int count = Pending(peer);
    if (count == 0) return -1;
    int32_t id = Buffer_Create(count * 4, eBuffer_Fast, 1);
    IBuffer* list = Buffer_Get(id);
    if (!list) return -1;
    for (int i = 0; i < count; ++i)
        Net_StoreU32(list->m_pData + 4 * i, uint32_t(peer->ring[(peer->tail + i) % RELY_RING_SIZE]));
    return id;
}

bool Rely_RecordReceived(int32_t socketId, const char* address, int32_t port, int32_t sequence)
{
    if (!address) address = "";
    RelyPeer* peer = g_peerFirst;
    for (; peer; peer = peer->next)
        if (peer->port == port && peer->socketId == socketId && strcmp(peer->address, address) == 0) break;
    if (peer) {
        // Scans the whole ring, acknowledged entries included, so a repeat of any number still
        // held in it is rejected.
        for (int32_t seen : peer->ring) {
            if (seen != sequence) continue;
            gMainConsole->Output("Already received packet %d from %s:%d\n", sequence, address, port);
            return false;
        }
    } else {
        peer = static_cast<RelyPeer*>(MEM_ALLOC(sizeof(RelyPeer), true));
        peer->address = String_Duplicate(address);
        peer->port = port;
        peer->socketId = socketId;
        peer->lastAckTime = Clock_Now();
        Append(g_peerFirst, g_peerLast, peer);
    }
    peer->ring[peer->head] = sequence;
    peer->head = uint8_t((peer->head + 1) % RELY_RING_SIZE);
    // At 254 pending the ring is full (one slot stays free to tell full from empty), so it is
    // flushed at once rather than waiting for the timer.
    if (Pending(peer) == RELY_RING_SIZE - 1) Flush(peer);
    return true;
}

int32_t Rely_Receive(int32_t socketId, const uint8_t* data, int32_t length, const char* address, int32_t port)
{
    // Nothing is read of a datagram shorter than the smallest header.
    if (!data || length < 8) return -1;
    const uint8_t type = data[4];
    // Types 1 and 2 carry a sequence number and need the full 12 bytes; type 0 needs only 8.
    if (type != 0 && length < int32_t(sizeof(RelyPacketHeader))) return -1;
    if (CRC32_Buffer(data + 4, length - 4) != Net_LoadU32(data)) {
        gMainConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return -1;
    }
    switch (type) {
    case 0:
        // The returned values are payload offsets: 8 for type 0 and 12 for type 1. A duplicate
        // reliable packet returns -1, so the application never sees it twice.
        return 8;
    case 1:
        return Rely_RecordReceived(socketId, address, port, int32_t(Net_LoadU32(data + 8))) ? 12 : -1;
    case 2:
        // A repeated acknowledgement is not applied again; a new one frees the kept packets it
        // names.
        if (Rely_RecordReceived(socketId, address, port, int32_t(Net_LoadU32(data + 8))))
            for (int32_t at = 12; at + 4 <= length; at += 4) Acknowledged(int32_t(Net_LoadU32(data + at)));
        return -1;
    default:
        gMainConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return -1;
    }
}

void Rely_Update()
{
    if (!g_peerFirst && !g_sentFirst) return;  // nothing to acknowledge or resend
    int64_t now = Clock_Now();
    for (RelyPeer* peer = g_peerFirst; peer; peer = peer->next)
        if (AgeSeconds(now, peer->lastAckTime) > g_ackSendTime) Flush(peer);

    now = Clock_Now();
    // Resent packets go to the end of the list; the walk stops when it
    // reaches them, so a packet is sent at most once per pass.
    RelySentPacket* firstResent = nullptr;
    for (RelySentPacket* record = g_sentFirst; record && record != firstResent;) {
        // Because the list is oldest first, the first record not yet older than resend_time ends
        // the pass.
        if (!(AgeSeconds(now, record->sentTime) > g_resendTime)) break;
        RelySentPacket* next = record->next;
        Unlink(g_sentFirst, g_sentLast, record);
        if (!Buffer_Get(record->packetBuffer)) {
            // Its packet went with the buffer table (end of the game).
            MEM_FREE(record->address);
            MEM_FREE(record);
        } else {
            SendPacketBuffer(record->socketId, record->address, record->port, record->packetBuffer);
            record->sentTime = now;
            Append(g_sentFirst, g_sentLast, record);
            if (!firstResent) firstResent = record;
        }
        record = next;
    }
}

void Rely_SetOption(const char* name, const char* value)
{
    if (!name || !value) return;
    // atof gives 0 for text that is not a number.
    float v = float(atof(value));
    if (strcasecmp(name, "resend_time") == 0) {
        // Only values above the bound are rejected; zero and negative values are taken as they
        // are.
        if (!(v > 30.0f)) g_resendTime = v;
    } else if (strcasecmp(name, "ack_send_time") == 0) {
        if (!(v > 10.0f)) g_ackSendTime = v;
    }
}

void Rely_ForgetSocket(int32_t socketId)
{
    // One generic lambda serves both lists, since both node types have socketId.
    auto ofSocket = [socketId](const auto* item) { return item->socketId == socketId; };
    RemoveWhere(g_sentFirst, g_sentLast, ofSocket, FreeRecord);
    RemoveWhere(g_peerFirst, g_peerLast, ofSocket, FreePeer);
}

const RelySentPacket* Rely_ResendList() { return g_sentFirst; }
const RelyPeer* Rely_PeerList() { return g_peerFirst; }

void Rely_Reset()
{
    auto all = [](const auto*) { return true; };
    RemoveWhere(g_sentFirst, g_sentLast, all, FreeRecord);
    RemoveWhere(g_peerFirst, g_peerLast, all, FreePeer);
    g_sequence = 1;
    g_resendTime = kDefaultResendTime;
    g_ackSendTime = kDefaultAckSendTime;
}
