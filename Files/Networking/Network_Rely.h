#pragma once
// Reliable UDP: an optional layer over a UDP socket (network_set_config
// option 2 switches it on, 3 off) that numbers datagrams, checks them with a
// CRC-32, acknowledges what arrived, drops duplicates and resends what was
// not acknowledged.
//
// Datagram layout (little-endian; no NetPacketHeader):
//   0  u32  CRC (CRC32_Buffer: no final inversion) of bytes 4 to the end
//   4  u8   type: 0 unreliable, 1 reliable data, 2 acknowledgement
//   5  3    zero
//   8  u32  sequence number (types 1 and 2; type 0's payload starts here)
//   12 ...  type 1: the payload; type 2: the acknowledged sequence numbers (u32)
//
// One sequence counter for the process, starting at 1, advanced by every
// data and acknowledgement packet sent.  Every sent packet (acknowledgements
// too) is kept until its acknowledgement arrives and resent every
// resend_time seconds; each peer's received numbers are acknowledged when
// 254 are pending or every ack_send_time seconds.  Main thread only, inside
// Network_Update.

#include <cstdint>

struct RelyPacketHeader {
    uint32_t crc;
    uint8_t type;
    uint8_t zero[3];
    int32_t sequence;
};
static_assert(sizeof(RelyPacketHeader) == 12);

constexpr int RELY_RING_SIZE = 255;

struct RelySentPacket {
    int32_t sequence;
    int32_t packetBuffer;  // buffer-table id of the whole datagram
    char* address;         // the destination as given (copied)
    int32_t port;
    int32_t socketId;
    int64_t sentTime;      // microseconds of the last sending
    RelySentPacket* next;
    RelySentPacket* previous;
};

struct RelyPeer {
    char* address;  // the sender's dotted address (copied)
    int32_t port;
    int32_t socketId;  // the receiving socket
    int32_t ring[RELY_RING_SIZE];
    uint8_t tail;  // first entry not yet acknowledged
    uint8_t head;  // next entry to fill
    RelyPeer* next;
    RelyPeer* previous;
    int64_t lastAckTime;
};

// Sends `size` bytes of the buffer as reliable data: the payload bytes sent,
// -4 when no more than the header went out, or the send's negative code.
// The packet is kept for resending whatever the send's result.
int32_t Rely_SendReliable(int32_t socketId, const char* address, int32_t port, int32_t bufferId, int32_t size);
// Checks and records a received datagram: the offset of the application's
// payload in it, or -1 when it carries none (bad, duplicate, too short, an
// acknowledgement).
int32_t Rely_Receive(int32_t socketId, const uint8_t* data, int32_t length, const char* address, int32_t port);
// The acknowledgement and resend timers.
void Rely_Update();
// True for a number not seen before from that peer on that socket.
bool Rely_RecordReceived(int32_t socketId, const char* address, int32_t port, int32_t sequence);
// A new buffer (fast kind) of the peer's pending numbers in ring order, or -1.
int32_t Rely_BuildAckList(RelyPeer* peer);
int32_t Rely_SendAck(int32_t socketId, const char* address, int32_t port, int32_t listBufferId);
// A type 0 datagram of the whole buffer; nothing is kept.
int32_t Rely_SendUnreliable(int32_t socketId, const char* address, int32_t port, int32_t bufferId);
// "resend_time" (up to 30 s) or "ack_send_time" (up to 10 s), any case; a
// value above the bound is ignored.
void Rely_SetOption(const char* name, const char* value);
// Drops the packets waiting to be resent from the socket and what was
// recorded for its peers (the socket was destroyed).
void Rely_ForgetSocket(int32_t socketId);

// For tests and the debugger's view: the packets waiting for their
// acknowledgement, oldest first; the peers in order of creation.
const RelySentPacket* Rely_ResendList();
const RelyPeer* Rely_PeerList();
// Empties both lists and restarts the counter at 1 with the default
// settings (a test's fresh start).
void Rely_Reset();
