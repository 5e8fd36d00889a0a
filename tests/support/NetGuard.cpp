#include "support/NetGuard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/un.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<NetGuardReport> g_report{nullptr};
std::atomic<int> g_refusals{0};
std::atomic<NetGuardLookup> g_lookup{nullptr};

void Refuse(const std::string& message)
{
    g_refusals.fetch_add(1);
    const std::string line = "network guard: " + message;
    if (auto report = g_report.load())
        report(line);
    else
        fprintf(stderr, "%s\n", line.c_str());
}

// The C library's function behind one of ours: the next definition after
// this program's (libc's, or a sanitizer's in front of it).
template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

bool NetGuard_LookupAllowed(const char* node)
{
    if (!node || !*node) return true;  // no name: refused at once, nothing asked
    unsigned char buffer[sizeof(in6_addr)];
    if (inet_pton(AF_INET, node, buffer) == 1 || inet_pton(AF_INET6, node, buffer) == 1) return true;
    return strcasecmp(node, "localhost") == 0 || strcasecmp(node, "localhost.") == 0;
}

namespace {

// Checks one destination of a datagram or connection; false (with the
// refusal reported) when it must not go out.
bool Check(const char* what, const sockaddr* address, socklen_t length)
{
    // No address: a connected socket's own destination, checked at connect.
    if (!address || length == 0) return true;
    if (NetGuard_Allows(address, length)) return true;
    Refuse(std::string("refused a ") + what + " to " + NetGuard_Describe(address, length) +
           " (tests talk only to loopback)");
    return false;
}

}  // namespace

bool NetGuard_Allows(const sockaddr* address, socklen_t length)
{
    if (!address || length < socklen_t(sizeof(sa_family_t))) return false;
    switch (address->sa_family) {
    case AF_UNSPEC:  // connect(AF_UNSPEC) dissolves an association; nothing is sent
    case AF_UNIX:
    case AF_NETLINK:
        return true;
    case AF_INET: {
        if (length < socklen_t(sizeof(sockaddr_in))) return false;
        sockaddr_in in;
        memcpy(&in, address, sizeof in);
        // 0.0.0.0 as a destination is this host: the kernel sends it over lo.
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127 || in.sin_addr.s_addr == htonl(INADDR_ANY);
    }
    case AF_INET6: {
        if (length < socklen_t(sizeof(sockaddr_in6))) return false;
        sockaddr_in6 in6;
        memcpy(&in6, address, sizeof in6);
        // :: as a destination is this host too (sent to ::1).
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr) || IN6_IS_ADDR_UNSPECIFIED(&in6.sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127;
    }
    default:
        return false;
    }
}

std::string NetGuard_Describe(const sockaddr* address, socklen_t length)
{
    if (!address || length < socklen_t(sizeof(sa_family_t))) return "no address";
    char text[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        sockaddr_in in;
        memcpy(&in, address, sizeof in);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        std::string described(text);
        described.append(":").append(std::to_string(ntohs(in.sin_port)));
        return described;
    }
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        sockaddr_in6 in6;
        memcpy(&in6, address, sizeof in6);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        std::string described("[");
        described.append(text).append("]:").append(std::to_string(ntohs(in6.sin6_port)));
        return described;
    }
    return "family " + std::to_string(address->sa_family);
}

NetGuardReport NetGuard_SetReport(NetGuardReport report) { return g_report.exchange(report); }

NetGuardLookup NetGuard_SetLookup(NetGuardLookup lookup) { return g_lookup.exchange(lookup); }

int NetGuard_Refusals() { return g_refusals.load(); }

NetSendFilter NetGuard_SendFilter(NetSendFilter inner)
{
    return [inner = std::move(inner)](const sockaddr_in& to, const void* data, int32_t length) {
        if (!Check("datagram", reinterpret_cast<const sockaddr*>(&to), sizeof to)) return false;
        return inner ? inner(to, data, length) : true;
    };
}

void NetGuard_Reset()
{
    Network_SetBroadcastAddress(kNetGuardBroadcast);
    Network_SetSendFilter(NetGuard_SendFilter());
}

// --- In front of the C library ----------------------------------------------------------------
// These definitions in the test program come before the C library's for the
// runner, the tests and the shared libraries they load (libcurl, SDL).

extern "C" {

int connect(int fd, const sockaddr* address, socklen_t length)
{
    static const auto next = Next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    if (!Check("connection", address, length)) {
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, address, length);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const sockaddr* address, socklen_t length)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    if (!Check("datagram", address, length)) {
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, data, size, flags, address, length);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags)
{
    static const auto next = Next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    if (message && !Check("datagram", static_cast<const sockaddr*>(message->msg_name), message->msg_namelen)) {
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, message, flags);
}

int sendmmsg(int fd, mmsghdr* messages, unsigned int count, int flags)
{
    static const auto next = Next<int (*)(int, mmsghdr*, unsigned int, int)>("sendmmsg");
    for (unsigned int i = 0; messages && i < count; ++i)
        if (!Check("datagram", static_cast<const sockaddr*>(messages[i].msg_hdr.msg_name),
                   messages[i].msg_hdr.msg_namelen)) {
            errno = ENETUNREACH;
            return -1;
        }
    return next(fd, messages, count, flags);
}

// A name lookup that needs a name server would send a query off this
// machine: it is refused as a name that does not resolve.
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    static const auto next =
        Next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    const bool numericOnly = hints && (hints->ai_flags & AI_NUMERICHOST);
    if (!numericOnly && !NetGuard_LookupAllowed(node)) {
        Refuse(std::string("refused a name lookup of \"") + node + "\" (tests talk only to loopback)");
        return EAI_NONAME;
    }
    if (const NetGuardLookup lookup = g_lookup.load()) return lookup(node, service, hints, result);
    return next(node, service, hints, result);
}

}  // extern "C"
