// The game's LAN packets: Corvane in one of the roles in which it reads a
// peer's bytes (tests/fuzz/lan/LanRoles.h; the environment's FUZZ_ROLE
// names it, the host in its lobby when it names none) is sent each input as
// one datagram where its socket hears it, and runs one step on it.  A script
// error on the console ("ERROR in", "FATAL ERROR in") is a fault, and so is
// a role the game can no longer be brought back to.
//
// The first byte chooses the framing (bit 0: as network_send_udp frames it),
// what the harness writes in front of the rest (bits 1 and 2): 1 a game
// packet header the copy takes as the peer's next packet, 2 a discovery
// datagram's tag and marker, 0 or 3 nothing (the rest is the whole
// datagram), and where the datagram comes from (bits 3 and 4): 0 the peer,
// 1 the peer's address and another port, 2 another address and the peer's
// port, 3 another address and port.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/lan/LanRoles.h"
#include "tests/fuzz/targets/FuzzBudget.h"

namespace {

LanRoles::Copy* g_copy = nullptr;
long g_inputs = 0;

[[noreturn]] void Fault(const std::string& what)
{
    fprintf(stderr, "fuzz_lan_packets (%s): %s\n", LanRoles::NameOf(g_copy->role()), what.c_str());
    fflush(stderr);
    abort();
}

LanRoles::Copy& TheCopy()
{
    if (g_copy) return *g_copy;
    LanRoles::Role role = LanRoles::Role::HostLobby;
    const char* name = getenv("FUZZ_ROLE");
    if (name && *name && !LanRoles::Find(name, role)) {
        fprintf(stderr, "fuzz_lan_packets: no role \"%s\"; the roles:\n", name);
        for (const LanRoles::RoleName& r : LanRoles::kRoles) fprintf(stderr, "  %s\n", r.name);
        abort();
    }
    g_copy = new LanRoles::Copy();
    // A fuzzing process ends without destructors: its copy's folders go at
    // its end all the same.
    atexit(Fuzz_LanPacketsEnd);
    // A script error stops the run as it is reported, with the input that
    // caused it (a fatal one would end the process before the step ends).
    g_copy->onScriptError = [](const std::string& report) { Fault("a script error:\n" + report); };
    const std::string why = g_copy->Start(role);
    if (!why.empty()) Fault("the role was not reached: " + why);
    const std::string errors = g_copy->ScriptErrors();
    if (!errors.empty()) Fault("a script error on the way to the role:\n" + errors);
    g_copy->Harness().ClearConsole();
    return *g_copy;
}

}  // namespace

void Fuzz_LanPacketsEnd()
{
    if (g_copy) g_copy->RemoveFolders();
}

const char* const* Fuzz_LanPacketRoles()
{
    static const char* names[std::size(LanRoles::kRoles) + 1] = {};
    for (size_t i = 0; i < std::size(LanRoles::kRoles); ++i) names[i] = LanRoles::kRoles[i].name;
    return names;
}

uint32_t Fuzz_LanGameTag() { return TheCopy().Tag(); }

int Fuzz_LanPackets(const uint8_t* data, size_t size)
{
    LanRoles::Copy& copy = TheCopy();
    if (size == 0) return 0;
    const bool framed = data[0] & 1;
    LanRoles::Bytes datagram;
    switch ((data[0] >> 1) & 3) {
    case 1: datagram = copy.Header(); break;
    case 2: datagram = copy.Discovery(0); datagram.pop_back(); break;
    default: break;
    }
    datagram.insert(datagram.end(), data + 1, data + size);
    copy.Send(datagram, framed, LanRoles::kSources[(data[0] >> 3) & 3]);
    copy.Step();
    std::string errors = copy.ScriptErrors();
    if (!errors.empty()) Fault("a script error:\n" + errors);
    if (!copy.Harness().Running()) Fault("the game ended:\n" + copy.Harness().Console());
    // A datagram that took the copy out of its role (a round it ended, a
    // screen it sent the copy to): back into it.  That is the harness's
    // work, not the cost of reading the datagram.
    std::string why;
    {
        Fuzz::BudgetPause harness;
        why = copy.Keep();
    }
    if (!why.empty()) Fault("the role could not be reached again: " + why);
    errors = copy.ScriptErrors();
    if (!errors.empty()) Fault("a script error on the way back to the role:\n" + errors);
    copy.Harness().ClearConsole();
    if (++g_inputs % 1000 == 0)
        fprintf(stderr, "fuzz_lan_packets (%s): %ld inputs, the role reached again %d times (%d by a new start)\n",
                LanRoles::NameOf(copy.role()), g_inputs, copy.restores, copy.restarts);
    return 0;
}
