// The LAN packet target replayed over its seed corpus on Corvane itself, in
// every role it plays; its seeds written again by
//     build/debug/tests/test_fuzz_lan --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/fuzz_replay.h"

// Declared here without a header; the forked child calls it for the tag that every seed except
// wrong_tag carries.
uint32_t Fuzz_LanGameTag();

namespace {

// Each role in a child of its own (the role is the process's: FUZZ_ROLE).
TEST(FuzzCorpus, LanPackets)
{
    for (const char* const* role = Fuzz_LanPacketRoles(); *role; ++role) {
        SCOPED_TRACE(*role);
        setenv("FUZZ_ROLE", *role, 1);
        FuzzReplay::Replay("lan_packets", Fuzz_LanPackets, Fuzz_LanPacketsEnd);
    }
    unsetenv("FUZZ_ROLE");
}

using Bytes = std::vector<uint8_t>;

// Little-endian, and only the low 16 bits of v survive: 0x1234 is written as 0x34, 0x12.
void PutU16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, so 0x11223344 becomes 44 33 22 11.
void PutU32(Bytes& b, uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

// The first byte of an input: framed as network_send_udp frames it, and
// what the harness writes in front of the rest (Fuzz_LanPackets.cpp).
constexpr uint8_t kFramed = 1, kWithHeader = 2, kWithDiscoveryHead = 4;
// Where it comes from (bits 3 and 4): the peer's address and another port,
// another address and the peer's port, another address and port.
constexpr uint8_t kFromPeerAddress = 1 << 3, kFromPeerPort = 2 << 3, kFromElsewhere = 3 << 3;

// A seed: the framing choice, then a whole game packet: header (tag, client
// id, sequence, ack, ack bits), kind, payload.
Bytes Seed(bool framed, uint32_t tag, uint32_t id, uint32_t sequence, uint8_t kind, const Bytes& payload)
{
    Bytes b{uint8_t(framed ? 1 : 0)};
    PutU32(b, tag);
    PutU16(b, id);
    PutU16(b, sequence);
    // The ack trails the sequence by one; at sequence 0 the guard gives 0 instead of letting the
    // subtraction wrap to 0xFFFF.
    PutU16(b, sequence > 0 ? sequence - 1 : 0);
    PutU32(b, 0xFFFFFFFFu);
    b.push_back(kind);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Overwrites any earlier seed of the same name and creates the corpus directory first if it is
// missing.
void Put(const std::string& name, const Bytes& bytes)
{
    const std::string dir = std::string(FUZZ_CORPUS_DIR) + "/lan_packets";
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(FuzzSeeds, DISABLED_WriteLan)
{
    FuzzReplay::Target unused = Fuzz_LanPackets;
    (void)unused;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uint32_t tag = Fuzz_LanGameTag();
        const Bytes name = {'P', 'I', 'L', 'O', 'T', 0};
        Put("join", Seed(true, tag, 0, 1, 3, {}));
        Put("keep_alive", Seed(true, tag, 0, 2, 1, {}));
        Put("send_name", Seed(true, tag, 0, 3, 4, name));
        Put("room_change", Seed(true, tag, 0, 4, 5, {'G', 'A', 'M', 'E', 0, 6, 0}));
        Put("lobby_state", Seed(true, tag, 0, 5, 6, {0, 1, 2, 3, 1, 0, 0, 0}));
        Put("level_move", Seed(true, tag, 0, 6, 7, {2, 0, 1, 0}));
        Put("level_confirm", Seed(true, tag, 0, 7, 8, {1}));
        Put("next_stage", Seed(true, tag, 0, 8, 9, {3, 0}));
        Put("player_kill", Seed(true, tag, 0, 9, 10, {1, 2, 0, 0}));
        Put("player_update", Seed(true, tag, 0, 10, 11, {0, 100, 0, 200, 0, 1, 0, 0, 0, 1}));
        Put("unframed_join", Seed(false, tag, 0, 1, 3, {}));
        Bytes discovery{0};
        PutU32(discovery, tag);
        discovery.insert(discovery.end(), {0xFE, 0xFF, 7});
        Put("discovery_token", discovery);
        Put("wrong_tag", Seed(true, tag + 1, 0, 1, 3, {}));
        // A host's announcement without its name: the listener must find no
        // name to read, not read past the datagram.
        Bytes unnamed{0};
        PutU32(unnamed, tag);
        unnamed.insert(unnamed.end(), {0xFE, 0xFF, 4});
        Put("unnamed_announcement", unnamed);
        // Messages behind a header the copy takes as the peer's next packet,
        // whole and cut short, for the roles that read them.
        auto next = [](uint8_t kind, const Bytes& payload) {
            Bytes b{uint8_t(kFramed | kWithHeader), kind};
            b.insert(b.end(), payload.begin(), payload.end());
            return b;
        };
        Put("next_header_only", {uint8_t(kFramed | kWithHeader)});
        Put("next_keep_alive", next(1, {}));
        Put("next_key_cmd", next(2, {1, 2, 7}));
        Put("next_key_cmd_short", next(2, {1, 2}));
        Put("next_join", next(3, {}));
        Put("next_send_name", next(4, name));
        Put("next_send_name_unended", next(4, {'C', 'L'}));
        for (const char* state : {"MAIN", "LOBBY", "SELECT", "TALLY"}) {
            Bytes text(state, state + strlen(state));
            text.push_back(0);
            Put(std::string("next_room_change_") + state, next(5, text));
        }
        Put("next_room_change_unended", next(5, {'L', 'O'}));
        Put("next_lobby_state", next(6, {1, 102}));
        Put("next_level_move", next(7, {10, 0, 20, 0}));
        Put("next_level_confirm", next(8, {1, 0}));
        Put("next_next_stage", next(9, {1}));
        Put("next_next_stage_past_world", next(9, {250}));
        Put("next_player_kill_shot", next(10, {0, 1, 0}));
        Put("next_player_kill_fall", next(10, {2, 1}));
        Put("next_player_kill_short", next(10, {0, 1}));
        Put("next_player_update", next(11, {0, 100, 0, 200, 0, 1, 0, 3, 0, 1}));
        Put("next_player_update_short", next(11, {0, 100, 0, 200}));
        Put("next_bullet_update", next(12, {0, 100, 0, 200, 0, 1}));
        // The same messages from strangers: the peer's id behind a header
        // the copy would take from the peer, from another address or port.
        auto stranger = [&](uint8_t from, uint8_t kind, const Bytes& payload) {
            Bytes b = next(kind, payload);
            b[0] |= from;
            return b;
        };
        Put("stranger_port_keep_alive", stranger(kFromPeerAddress, 1, {}));
        Put("stranger_port_join", stranger(kFromPeerAddress, 3, {}));
        Put("stranger_address_join", stranger(kFromPeerPort, 3, {}));
        Put("stranger_address_send_name", stranger(kFromPeerPort, 4, name));
        Put("stranger_address_lobby_state", stranger(kFromPeerPort, 6, {1, 102}));
        Put("stranger_elsewhere_room_change", stranger(kFromElsewhere, 5, {'S', 'E', 'L', 'E', 'C', 'T', 0}));
        Put("stranger_elsewhere_next_stage", stranger(kFromElsewhere, 9, {1}));
        Put("stranger_elsewhere_player_kill", stranger(kFromElsewhere, 10, {0, 1, 0}));
        Put("stranger_elsewhere_announcement",
            {uint8_t(kWithDiscoveryHead | kFromElsewhere), 4, 'F', 'A', 'R', 0});
        Put("stranger_address_token", {uint8_t(kWithDiscoveryHead | kFromPeerPort), 0xE1});
        // Discovery datagrams behind the harness's tag and marker.
        Put("discovery_name", {kWithDiscoveryHead, 4, 'K', 'E', 'L', 'D', 'A', 'N', 0});
        Put("discovery_name_unended", {kWithDiscoveryHead, 4, 'K', 'E'});
        Fuzz_LanPacketsEnd();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
