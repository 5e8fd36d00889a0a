// The network guard of the test binaries: nothing a test does reaches beyond
// this machine.
//
// Linked into every test binary by the test main, it stands in front of the
// C library's connect, sendto, sendmsg and sendmmsg (the runner's sockets,
// libcurl and the tests' own sockets all go through them): a connection or a
// datagram to an address outside 127.0.0.0/8 and ::1 (or this host's
// unspecified address) is refused before it reaches the socket (the call
// fails with ENETUNREACH) and reported through the hook the test main
// installs, which fails the running test with the address in its message.  Local sockets (AF_UNIX, netlink) and a connect
// that only dissolves a datagram socket's association (AF_UNSPEC) pass.
//
// The runner's own datagrams meet the guard one step earlier, in the socket
// layer's send filter: NetGuard_SendFilter is the filter every test starts
// with, and a fixture that needs a filter of its own wraps it with
// NetGuard_SendFilter(itsFilter) so that the guard still sees every datagram
// first.  The broadcast address a test starts with is the loopback
// broadcast (kNetGuardBroadcast): the game's discovery datagrams stay on lo.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <string>

#include "Files/Networking/Network_Main.h"

// The broadcast address every test starts with.
inline constexpr const char* kNetGuardBroadcast = "127.255.255.255";

// The guard's decision on one destination: true for loopback (127.0.0.0/8,
// ::1, ::ffff:127.x.y.z), the unspecified addresses 0.0.0.0 and :: (which the
// kernel takes for this host and sends over lo), local sockets and
// AF_UNSPEC; false for any other address, and for an address too short for
// its family.
bool NetGuard_Allows(const sockaddr* address, socklen_t length);
// "10.1.2.3:80", "[2001:db8::1]:443", "family 17": the destination as the
// guard's messages name it.
std::string NetGuard_Describe(const sockaddr* address, socklen_t length);

// The guard's decision on a host-name lookup: true for names answered
// without a name server (none or empty, a numeric address, "localhost").
bool NetGuard_LookupAllowed(const char* node);

// Where the guard's getaddrinfo passes the lookups it allows: null (the
// start) is the C library's.  The guard's own test puts a recorder there, so
// that a lookup the guard wrongly let through is seen without a name server
// being asked.  Gives the one it replaces.
using NetGuardLookup = int (*)(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
NetGuardLookup NetGuard_SetLookup(NetGuardLookup lookup);

// Where refusals are reported ("network guard: refused ... to <address>");
// null writes them to standard error only.  The test main sets it.  Gives
// the report it replaces.
using NetGuardReport = void (*)(const std::string& message);
NetGuardReport NetGuard_SetReport(NetGuardReport report);
// Refusals since the program started (the guard's own test reads it).
int NetGuard_Refusals();

// The socket layer's send filter with the guard in front: a datagram to an
// address the guard refuses is reported and dropped; any other goes on to
// `inner` (empty: sent).
NetSendFilter NetGuard_SendFilter(NetSendFilter inner = nullptr);
// What every test starts with: the loopback broadcast and the guard's send
// filter.  The test main calls it before each test; a fixture may call it to
// put back what it changed.
void NetGuard_Reset();
