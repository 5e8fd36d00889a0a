// The network guard of the test binaries: its decision on destinations and
// host names, the socket layer's send filter it puts in front of a
// fixture's, and its stand-ins for the C library's calls.  Nothing here
// sends a byte: refused calls go to descriptor -1, so that a guard that let
// them through would only meet EBADF, and the lookups it lets through go to
// a recorder in place of the C library's resolver.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Networking/qkSocket.h"
#include "support/NetGuard.h"

namespace {

sockaddr_storage V4(const char* dotted, uint16_t port = 0)
{
    sockaddr_storage s{};
    auto* in = reinterpret_cast<sockaddr_in*>(&s);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    inet_pton(AF_INET, dotted, &in->sin_addr);
    return s;
}

sockaddr_storage V6(const char* text, uint16_t port = 0)
{
    sockaddr_storage s{};
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&s);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    inet_pton(AF_INET6, text, &in6->sin6_addr);
    return s;
}

sockaddr_storage Family(sa_family_t family)
{
    sockaddr_storage s{};
    s.ss_family = family;
    return s;
}

const sockaddr* Raw(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr*>(&s); }

// Collects what the guard reports while it lives, instead of failing the
// test; puts the test main's report back when it goes.
class Reports {
public:
    Reports() : m_previous(NetGuard_SetReport(Collect)) { Seen().clear(); }
    ~Reports() { NetGuard_SetReport(m_previous); }
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }

private:
    static void Collect(const std::string& message) { Seen().push_back(message); }
    NetGuardReport m_previous;
};

TEST(NetGuard, LoopbackAndLocalSocketsPassEveryOtherDestinationIsRefused)
{
    struct Case {
        const char* name;
        sockaddr_storage address;
        socklen_t length;
        bool allowed;
    };
    const socklen_t v4 = sizeof(sockaddr_in), v6 = sizeof(sockaddr_in6);
    const Case cases[] = {
        {"127.0.0.1", V4("127.0.0.1", 80), v4, true},
        {"127.255.255.255 (loopback broadcast)", V4("127.255.255.255"), v4, true},
        {"127.1.2.3", V4("127.1.2.3"), v4, true},
        {"255.255.255.255 (broadcast)", V4("255.255.255.255"), v4, false},
        {"0.0.0.0 (this host, sent over lo)", V4("0.0.0.0"), v4, true},
        {"10.0.0.1", V4("10.0.0.1"), v4, false},
        {"192.168.1.20", V4("192.168.1.20"), v4, false},
        {"203.0.113.7", V4("203.0.113.7"), v4, false},
        {"128.0.0.1", V4("128.0.0.1"), v4, false},
        {"126.255.255.255", V4("126.255.255.255"), v4, false},
        {"224.0.0.251 (multicast)", V4("224.0.0.251"), v4, false},
        {"an IPv4 address cut short", V4("127.0.0.1"), v4 - 1, false},
        {"::1", V6("::1"), v6, true},
        {"::ffff:127.0.0.1", V6("::ffff:127.0.0.1"), v6, true},
        {"::ffff:10.0.0.1", V6("::ffff:10.0.0.1"), v6, false},
        {":: (this host, sent to ::1)", V6("::"), v6, true},
        {"2001:db8::1", V6("2001:db8::1"), v6, false},
        {"ff02::1 (multicast)", V6("ff02::1"), v6, false},
        {"an IPv6 address cut short", V6("::1"), v6 - 1, false},
        {"AF_UNIX", Family(AF_UNIX), sizeof(sockaddr_un), true},
        {"AF_NETLINK", Family(AF_NETLINK), 12, true},
        {"AF_UNSPEC (dissolving an association)", Family(AF_UNSPEC), sizeof(sockaddr), true},
        {"AF_PACKET", Family(AF_PACKET), 20, false},
        {"no family at all", Family(AF_INET), 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(NetGuard_Allows(Raw(c.address), c.length), c.allowed) << c.name;
    EXPECT_FALSE(NetGuard_Allows(nullptr, 0));
}

TEST(NetGuard, DescribesTheDestinationItRefuses)
{
    sockaddr_storage a = V4("10.1.2.3", 8080), b = V6("2001:db8::1", 443), c = Family(AF_PACKET);
    EXPECT_EQ(NetGuard_Describe(Raw(a), sizeof(sockaddr_in)), "10.1.2.3:8080");
    EXPECT_EQ(NetGuard_Describe(Raw(b), sizeof(sockaddr_in6)), "[2001:db8::1]:443");
    EXPECT_EQ(NetGuard_Describe(Raw(c), 20), "family 17");
}

TEST(NetGuard, OnlyNamesAnsweredWithoutANameServerMayBeLookedUp)
{
    for (const char* name : {"localhost", "LOCALHOST", "127.0.0.1", "::1", "10.0.0.1", ""})
        EXPECT_TRUE(NetGuard_LookupAllowed(name)) << name;
    EXPECT_TRUE(NetGuard_LookupAllowed(nullptr));
    for (const char* name : {"example.com", "host", "localhost.example.com", "no.such.host.invalid"})
        EXPECT_FALSE(NetGuard_LookupAllowed(name)) << name;
}

TEST(NetGuard, TheSendFilterRefusesBeforeAFixturesFilterAndPassesLoopbackOn)
{
    Reports reports;
    std::vector<std::string> inner;
    NetSendFilter filter = NetGuard_SendFilter([&](const sockaddr_in& to, const void*, int32_t length) {
        inner.push_back(NetGuard_Describe(reinterpret_cast<const sockaddr*>(&to), sizeof to) + " " +
                        std::to_string(length));
        return length != 3;  // the fixture's own decision
    });
    const sockaddr_storage outside = V4("255.255.255.255", 6510), inside = V4("127.255.255.255", 6510);
    const auto& out = *reinterpret_cast<const sockaddr_in*>(&outside);
    const auto& in = *reinterpret_cast<const sockaddr_in*>(&inside);

    EXPECT_FALSE(filter(out, "abcd", 4));
    EXPECT_TRUE(inner.empty()) << "the fixture's filter never sees a refused datagram";
    ASSERT_EQ(Reports::Seen().size(), 1u);
    EXPECT_NE(Reports::Seen()[0].find("255.255.255.255:6510"), std::string::npos) << Reports::Seen()[0];

    EXPECT_TRUE(filter(in, "abcd", 4));
    EXPECT_FALSE(filter(in, "abc", 3)) << "the fixture's filter still drops";
    EXPECT_EQ(inner, (std::vector<std::string>{"127.255.255.255:6510 4", "127.255.255.255:6510 3"}));
    EXPECT_EQ(Reports::Seen().size(), 1u);

    NetSendFilter alone = NetGuard_SendFilter();
    EXPECT_TRUE(alone(in, "x", 1));
    EXPECT_FALSE(alone(out, "x", 1));
    EXPECT_EQ(Reports::Seen().size(), 2u);
}

TEST(NetGuard, EveryTestStartsWithTheLoopbackBroadcastAndTheGuardsFilter)
{
    // What the test main did before this test, whatever an earlier one set.
    EXPECT_EQ(qkSocket::ms_BroadcastAddress, inet_addr(kNetGuardBroadcast));
    ASSERT_TRUE(bool(qkSocket::ms_SendFilter));
    Reports reports;
    const sockaddr_storage outside = V4("192.168.1.20", 9);
    EXPECT_FALSE(qkSocket::ms_SendFilter(*reinterpret_cast<const sockaddr_in*>(&outside), "x", 1));
    EXPECT_EQ(Reports::Seen().size(), 1u);
    // A test that puts the real broadcast address back leaves it to itself.
    Network_SetBroadcastAddress(nullptr);
}

TEST(NetGuard, TheCLibraryCallsAreRefusedBeforeTheSocket)
{
    Reports reports;
    const sockaddr_storage outside = V4("10.9.8.7", 53), inside = V4("127.0.0.1", 9);
    // Refused: ENETUNREACH (the call never reached the descriptor, which
    // would have given EBADF).
    errno = 0;
    EXPECT_EQ(connect(-1, Raw(outside), sizeof(sockaddr_in)), -1);
    EXPECT_EQ(errno, ENETUNREACH);
    errno = 0;
    EXPECT_EQ(sendto(-1, "x", 1, 0, Raw(outside), sizeof(sockaddr_in)), -1);
    EXPECT_EQ(errno, ENETUNREACH);
    msghdr message{};
    message.msg_name = const_cast<sockaddr_storage*>(&outside);
    message.msg_namelen = sizeof(sockaddr_in);
    errno = 0;
    EXPECT_EQ(sendmsg(-1, &message, 0), -1);
    EXPECT_EQ(errno, ENETUNREACH);
    mmsghdr many[2]{};
    many[1].msg_hdr = message;
    errno = 0;
    EXPECT_EQ(sendmmsg(-1, many, 2, 0), -1);
    EXPECT_EQ(errno, ENETUNREACH);
    ASSERT_EQ(Reports::Seen().size(), 4u);
    EXPECT_NE(Reports::Seen()[0].find("connection to 10.9.8.7:53"), std::string::npos) << Reports::Seen()[0];
    EXPECT_NE(Reports::Seen()[1].find("datagram to 10.9.8.7:53"), std::string::npos) << Reports::Seen()[1];

    // Let through: the descriptor answers.
    errno = 0;
    EXPECT_EQ(connect(-1, Raw(inside), sizeof(sockaddr_in)), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(sendto(-1, "x", 1, 0, Raw(inside), sizeof(sockaddr_in)), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(sendto(-1, "x", 1, 0, nullptr, 0), -1) << "a connected socket's own destination";
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(Reports::Seen().size(), 4u);
}

// Stands where the C library's getaddrinfo would answer the lookups the
// guard lets through, while it lives: it notes each name and answers
// EAI_AGAIN, which the guard's own refusal (EAI_NONAME) never is.  No name
// server is asked, whatever the guard does.
class Lookups {
public:
    Lookups() : m_previous(NetGuard_SetLookup(Record)) { Asked().clear(); }
    ~Lookups() { NetGuard_SetLookup(m_previous); }
    static std::vector<std::string>& Asked()
    {
        static std::vector<std::string> asked;
        return asked;
    }

private:
    static int Record(const char* node, const char*, const addrinfo*, addrinfo** result)
    {
        Asked().push_back(node ? node : "(no name)");
        *result = nullptr;
        return EAI_AGAIN;
    }
    NetGuardLookup m_previous;
};

TEST(NetGuard, ALookupThatNeedsANameServerIsRefusedBeforeTheCLibrary)
{
    struct Case {
        const char* node;
        int flags;
        bool passes;
    };
    const Case cases[] = {
        {"example.com", 0, false},
        {"no.such.host.invalid", AI_PASSIVE, false},
        {"localhost.example.com", 0, false},
        {"localhost", 0, true},
        {"127.0.0.1", 0, true},
        {"::1", 0, true},
        // A numeric-only lookup is answered without a name server.
        {"example.com", AI_NUMERICHOST, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + (c.flags & AI_NUMERICHOST ? " (numeric only)" : ""));
        Reports reports;
        Lookups lookups;
        addrinfo hints{};
        hints.ai_flags = c.flags;
        addrinfo* result = nullptr;
        const int status = getaddrinfo(c.node, "80", &hints, &result);
        EXPECT_EQ(result, nullptr);
        if (c.passes) {
            EXPECT_EQ(status, EAI_AGAIN) << "the C library's answer";
            EXPECT_EQ(Lookups::Asked(), std::vector<std::string>{c.node});
            EXPECT_TRUE(Reports::Seen().empty());
        } else {
            EXPECT_EQ(status, EAI_NONAME) << "a name that does not resolve";
            EXPECT_TRUE(Lookups::Asked().empty()) << "the C library was asked for " << Lookups::Asked()[0];
            ASSERT_EQ(Reports::Seen().size(), 1u);
            EXPECT_NE(Reports::Seen()[0].find(std::string("name lookup of \"") + c.node + "\""), std::string::npos)
                << Reports::Seen()[0];
        }
    }
}

// The shared libraries the runner loads (libcurl, SDL) find the C library's
// calls by name in the program's global scope: there they must meet the
// guard's definitions, not the C library's.
TEST(NetGuard, TheGuardsCallsAreTheOnesSharedLibrariesFind)
{
    struct Case {
        const char* name;
        void* guard;
    };
    const Case cases[] = {
        {"connect", reinterpret_cast<void*>(&connect)},
        {"sendto", reinterpret_cast<void*>(&sendto)},
        {"sendmsg", reinterpret_cast<void*>(&sendmsg)},
        {"sendmmsg", reinterpret_cast<void*>(&sendmmsg)},
        {"getaddrinfo", reinterpret_cast<void*>(&getaddrinfo)},
    };
    for (const Case& c : cases) {
        void* found = dlsym(RTLD_DEFAULT, c.name);
        EXPECT_EQ(found, c.guard) << c.name;
        EXPECT_NE(found, dlsym(RTLD_NEXT, c.name)) << c.name << ": the C library's own";
    }
}

}  // namespace
