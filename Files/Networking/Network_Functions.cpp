#include "Files/Networking/Network_Functions.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <sys/socket.h>

#include <cstdio>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/qkServer.h"
#include "Files/Networking/qkSocket.h"
#include "Platform/MemoryManager.h"

#define BUILTIN_ARGS RValue *result, CInstance *, CInstance *, int argc, RValue *args

namespace {

constexpr int32_t kSocketReceiveBuffer = 65536;

void StartUp()
{
    if (!qkSocket::ms_Started) Network_StartUp();
}

// The call bridge does not check argument counts: a routine called with
// fewer than it reads reports it and reads nothing.
bool HasArgs(int argc, int needed)
{
    if (argc >= needed) return true;
    Error_Report("Illegal argument count", false);
    return false;
}

bool IsNumber(const RValue& v)
{
    uint32_t kind = v.kind & KIND_MASK;
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The entry of an id argument when it is in use, else null.
NetSocketSlot* SlotOf(int32_t id)
{
    if (id < 0 || id >= NET_MAX_SOCKETS || !g_NetSockets[id].inUse) return nullptr;
    return &g_NetSockets[id];
}

// The buffer and the byte count of a send: the size is cut to the bytes the
// buffer holds; null for no buffer or a negative size.
IBuffer* SendBytes(int32_t bufferId, int32_t* size)
{
    IBuffer* buffer = Buffer_Get(bufferId);
    if (!buffer || *size < 0) return nullptr;
    if (*size > buffer->m_Size) *size = buffer->m_Size;
    return buffer;
}

void CreateServer(RValue* result, int argc, RValue* args, bool raw)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 3)) return;
    StartUp();
    int32_t type = Argument_GetInt32(args, 0);
    int32_t port = Argument_GetInt32(args, 1);
    int32_t clients = Argument_GetInt32(args, 2);
    if (clients > NET_MAX_CLIENTS) {
        char message[128];
        snprintf(message, sizeof message, "Maximum number of clients for server must be less than %d on this platform",
                 NET_MAX_CLIENTS);
        Error_Report(message, false);
        return;
    }
    if (clients <= 0) {
        Error_Report("Maximum number of clients for server cannot be less than 1", false);
        return;
    }
    if (type == eNetBluetooth) Error_Report("Error: Bluetooth not yet implemented", false);
    int entry = Network_AllocSlot();
    if (entry < 0) {
        Error_Report("Cannot allocate anymore sockets", false);
        return;
    }
    qkServer* server = new qkServer(raw);
    g_NetSockets[entry].server = server;
    if (server->Start(type, port, clients, false) < 0) {
        Network_DestroySlot(entry);
        return;
    }
    server->SetScriptId(entry);
    RValue_SetReal(result, entry);
}

// The socket entry of a connect's id argument; null after "Illegal socket
// index".
qkSocket* ConnectSocket(int32_t id)
{
    NetSocketSlot* slot = SlotOf(id);
    if (!slot || !slot->socket) {
        Error_Report("Illegal socket index", false);
        return nullptr;
    }
    return slot->socket;
}

}  // namespace

int Network_SendUdpRaw(int id, const char* address, int32_t port, int32_t bufferId, int32_t size)
{
    qkSocket* socket = Network_GetSocket(id);
    IBuffer* buffer = SendBytes(bufferId, &size);
    if (!socket || !buffer) return -1;
    return socket->SendTo(address, port, buffer->m_pData, size, false);
}

// --- Creating ----------------------------------------------------------------------------------

namespace {

// A new socket of the type (with its receive buffer) in a new entry; the
// entry's index, or -1 after the report of a full table.
int NewSocketEntry(int32_t type)
{
    StartUp();
    if (type == eNetBluetooth) Error_Report("Error: Bluetooth not yet implemented", false);
    int entry = Network_AllocSlot();
    if (entry < 0) {
        Error_Report("Cannot allocate any more sockets", false);
        return -1;
    }
    qkSocket* socket = new qkSocket(type);
    socket->m_scriptId = entry;
    socket->AllocateReceiveBuffer(kSocketReceiveBuffer);
    g_NetSockets[entry].socket = socket;
    return entry;
}

}  // namespace

void F_NETWORK_Create_Socket(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 1)) return;
    int32_t type = Argument_GetInt32(args, 0);
    int entry = NewSocketEntry(type);
    if (entry < 0) return;
    // A UDP socket is unbound: the system picks its port at the first send.
    // A TCP socket gets its descriptor when it connects.
    if (type == eNetUDP) g_NetSockets[entry].socket->CreateSocket();
    RValue_SetReal(result, entry);
}

void F_NETWORK_Create_Socket_Ext(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 2)) return;
    int32_t port = Argument_GetInt32(args, 1);
    int entry = NewSocketEntry(Argument_GetInt32(args, 0));
    if (entry < 0) return;
    qkSocket* socket = g_NetSockets[entry].socket;
    socket->CreateSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (socket->m_descriptor < 0 || socket->Bind(&address) != 0) {
        Network_DestroySlot(entry);
        return;
    }
    RValue_SetReal(result, entry);
}

// A UDP socket that hears the broadcasts sent to the port and nothing sent to
// this machine's own addresses: it is bound to the address the runner
// broadcasts to (network_send_broadcast), the port shared with every other
// socket on it.  A game that only looks for hosts listens so; a datagram sent
// to a host on this machine at that port then reaches the host's socket
// (bound on every address) and no listener of another copy.
void F_NETWORK_Create_Socket_Broadcast(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 1)) return;
    int32_t port = Argument_GetInt32(args, 0);
    int entry = NewSocketEntry(eNetUDP);
    if (entry < 0) return;
    qkSocket* socket = g_NetSockets[entry].socket;
    socket->CreateSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = qkSocket::ms_BroadcastAddress;
    if (socket->m_descriptor < 0 || socket->Bind(&address) != 0) {
        Network_DestroySlot(entry);
        return;
    }
    RValue_SetReal(result, entry);
}

void F_NETWORK_Create_Server(BUILTIN_ARGS) { CreateServer(result, argc, args, false); }

void F_NETWORK_Create_Server_Raw(BUILTIN_ARGS) { CreateServer(result, argc, args, true); }

// --- Connecting --------------------------------------------------------------------------------
// A connect that could not even start gives -1: 0 means connected (or
// connecting), so a misused call must not answer it.

void F_NETWORK_Connect(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    StartUp();
    if (argc != 3) {
        Error_Report("Illegal argument count", false);
        return;
    }
    if (!IsNumber(args[0]) || (args[1].kind & KIND_MASK) != VALUE_STRING || !IsNumber(args[2])) {
        Error_Report("Illegal argument type", false);
        return;
    }
    qkSocket* socket = ConnectSocket(Argument_GetInt32(args, 0));
    if (!socket) return;
    const char* url = Argument_GetString(args, 1);
    int32_t port = Argument_GetInt32(args, 2);
    // The wait polls this process's servers, whose events may destroy this
    // very socket: it stays in memory until the call returns.
    NetBusyScope busy;
    RValue_SetReal(result, socket->ConnectAndHandshake(url, port));
}

void F_NETWORK_Connect_Raw(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    StartUp();
    if (!HasArgs(argc, 3)) return;
    qkSocket* socket = ConnectSocket(Argument_GetInt32(args, 0));
    if (!socket) return;
    RValue_SetReal(result, socket->Connect(Argument_GetString(args, 1), Argument_GetInt32(args, 2)));
}

// --- Sending -------------------------------------------------------------------------------------

namespace {

// Sends the first `size` bytes of a buffer on the socket of an id with
// `send` (arguments: socket, buffer, size); -1 for an id or a buffer that
// names nothing.
template <class Send>
void StreamSend(RValue* result, int argc, RValue* args, Send send)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 3)) return;
    qkSocket* socket = Network_GetSocket(Argument_GetInt32(args, 0));
    int32_t size = Argument_GetInt32(args, 2);
    IBuffer* buffer = SendBytes(Argument_GetInt32(args, 1), &size);
    if (!socket || !buffer) return;
    RValue_SetReal(result, send(socket, buffer->m_pData, size));
}

}  // namespace

void F_NETWORK_Send_Packet(BUILTIN_ARGS)
{
    StreamSend(result, argc, args, [](qkSocket* s, const uint8_t* data, int32_t size) { return s->SendPacket(data, size); });
}

void F_NETWORK_Send_Raw(BUILTIN_ARGS)
{
    StreamSend(result, argc, args, [](qkSocket* s, const uint8_t* data, int32_t size) { return s->Write(data, size); });
}

void F_NETWORK_Send_Broadcast(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 4)) return;
    StartUp();
    int32_t size = Argument_GetInt32(args, 3);
    IBuffer* buffer = SendBytes(Argument_GetInt32(args, 2), &size);
    if (!buffer) {
        Error_Report("Illegal Buffer ID", false);
        return;
    }
    qkSocket* socket = Network_GetSocket(Argument_GetInt32(args, 0));
    if (!socket) return;
    int r = socket->SendBroadcast(Argument_GetInt32(args, 1), buffer->m_pData, size);
    RValue_SetReal(result, r < 0 ? r : size);
}

void F_NETWORK_Send_UDP(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 5)) return;
    int32_t id = Argument_GetInt32(args, 0);
    qkSocket* socket = Network_GetSocket(id);
    int32_t bufferId = Argument_GetInt32(args, 3);
    int32_t size = Argument_GetInt32(args, 4);
    IBuffer* buffer = SendBytes(bufferId, &size);
    if (!socket || !buffer) return;
    const char* url = Argument_GetString(args, 1);
    int32_t port = Argument_GetInt32(args, 2);
    if (g_NetSockets[id].socket && socket->m_reliable)
        RValue_SetReal(result, Rely_SendReliable(id, url, port, bufferId, size));
    else
        RValue_SetReal(result, socket->SendTo(url, port, buffer->m_pData, size, true));
}

void F_NETWORK_Send_UDP_Raw(BUILTIN_ARGS)
{
    RValue_SetReal(result, -1.0);
    if (!HasArgs(argc, 5)) return;
    RValue_SetReal(result, Network_SendUdpRaw(Argument_GetInt32(args, 0), Argument_GetString(args, 1),
                                              Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                                              Argument_GetInt32(args, 4)));
}

// --- The rest ------------------------------------------------------------------------------------

void F_NETWORK_Resolve(BUILTIN_ARGS)
{
    RValue_SetString(result, "");
    if (!HasArgs(argc, 1)) return;
    StartUp();
    char* text = qkSocket::ResolveToText(Argument_GetString(args, 0));
    if (!text) return;
    RValue_SetString(result, text);
    MEM_FREE(text);
}

// Whether a dotted IPv4 address is one of this machine's own: the address of
// one of its network interfaces (the loopback interface's included).  A
// game tells by it a datagram that this machine sent from one that only
// claims to be its own.  Anything that is no dotted address is not.
void F_NETWORK_Is_Own_Address(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 1)) return;
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) return;
    in_addr wanted{};
    if (inet_pton(AF_INET, Argument_GetString(args, 0), &wanted) != 1) return;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    bool own = false;
    for (const ifaddrs* a = list; a && !own; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        own = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == wanted.s_addr;
    }
    freeifaddrs(list);
    RValue_SetReal(result, own ? 1.0 : 0.0);
}

void F_NETWORK_Destroy(BUILTIN_ARGS)
{
    (void)result;
    if (!HasArgs(argc, 1)) return;
    Network_DestroySlot(Argument_GetInt32(args, 0));
}

void F_NETWORK_Set_Timeout(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 3)) return;
    if (!SlotOf(Argument_GetInt32(args, 0))) return;
    qkSocket* socket = Network_GetSocket(Argument_GetInt32(args, 0));
    if (!socket) return;
    // The fields hold milliseconds; ApplyTimeouts hands them to the platform.
    socket->m_receiveTimeout = Argument_GetInt32(args, 1);
    socket->m_sendTimeout = Argument_GetInt32(args, 2);
    RValue_SetReal(result, socket->ApplyTimeouts() == 0 ? 0.0 : -1.0);
}

void F_NETWORK_Set_Config(BUILTIN_ARGS)
{
    RValue_SetReal(result, 0.0);
    if (!HasArgs(argc, 2)) return;
    switch (Argument_GetInt32(args, 0)) {
    case 0:
        qkSocket::ms_ConnectTimeout = Argument_GetInt32(args, 1);
        break;
    case 1:
        qkSocket::ms_NonBlockingConnect = Argument_GetBool(args, 1);
        break;
    case 2:
    case 3: {
        NetSocketSlot* slot = SlotOf(Argument_GetInt32(args, 1));
        if (slot && slot->socket) slot->socket->m_reliable = Argument_GetInt32(args, 0) == 2;
        break;
    }
    default:
        Error_Report("network_set_config : unknown parameter", false);
        RValue_SetReal(result, -1.0);
        break;
    }
}

// --- Registration --------------------------------------------------------------------------------

void InitNetworkFunctions()
{
    Network_CloseAll();
    Code_Function_Add("network_create_socket", F_NETWORK_Create_Socket, 1);
    Code_Function_Add("network_create_socket_ext", F_NETWORK_Create_Socket_Ext, 2);
    Code_Function_Add("network_create_server", F_NETWORK_Create_Server, 3);
    Code_Function_Add("network_create_server_raw", F_NETWORK_Create_Server_Raw, 3);
    Code_Function_Add("network_connect", F_NETWORK_Connect, 3);
    Code_Function_Add("network_connect_raw", F_NETWORK_Connect_Raw, 3);
    Code_Function_Add("network_send_packet", F_NETWORK_Send_Packet, 3);
    Code_Function_Add("network_send_raw", F_NETWORK_Send_Raw, 3);
    Code_Function_Add("network_send_broadcast", F_NETWORK_Send_Broadcast, 4);
    Code_Function_Add("network_send_udp", F_NETWORK_Send_UDP, 5);
    Code_Function_Add("network_send_udp_raw", F_NETWORK_Send_UDP_Raw, 5);
    Code_Function_Add("network_resolve", F_NETWORK_Resolve, 1);
    Code_Function_Add("network_destroy", F_NETWORK_Destroy, 1);
    Code_Function_Add("network_set_timeout", F_NETWORK_Set_Timeout, 3);
    Code_Function_Add("network_set_config", F_NETWORK_Set_Config, 2);
    Code_Function_Add("network_create_socket_broadcast", F_NETWORK_Create_Socket_Broadcast, 1);
    Code_Function_Add("network_is_own_address", F_NETWORK_Is_Own_Address, 1);
}
