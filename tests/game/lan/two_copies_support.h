// Two copies of the game on one machine, as two processes: the test process
// is copy A, and it starts itself again as copy B (a Peer test, run only when
// started so), which it drives over a pair of pipes in lockstep.  Each copy
// counts what it sends through the socket layer's send filter, which can
// also drop every fifth datagram.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "tests/game/lan/lan_test_support.h"
#include "support/NetGuard.h"

extern char** environ;

namespace LanTest {

// What one copy sent, by message kind (discovery datagrams by their kind
// byte plus 256), and the send filter that counts it.
struct SendLog {
    std::map<int, int> sent;
    int datagrams = 0;
    bool dropFifth = false;

    void Install()
    {
        Network_SetSendFilter(NetGuard_SendFilter([this](const sockaddr_in&, const void* data, int32_t length) {
            Bytes b(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
            if (b.size() >= 12 && Net_LoadU32(b.data()) == NET_PACKET_MAGIC) b.erase(b.begin(), b.begin() + 12);
            if (b.size() >= 7 && GetU16(b, 4) == 65534)
                sent[256 + b[6]] += 1;
            else if (b.size() >= 15)
                sent[b[14]] += 1;
            return !(dropFifth && ++datagrams % 5 == 0);
        }));
    }
    int Of(int kind) const
    {
        auto it = sent.find(kind);
        return it == sent.end() ? 0 : it->second;
    }
    // Copy A's questions about B's sends: "sent <kind>" (how many) and
    // "drop" (from now on every fifth datagram).  Empty for another command.
    std::string Answer(const std::string& command, std::istream& in)
    {
        if (command == "sent") {
            int kind = 0;
            in >> kind;
            return std::to_string(Of(kind));
        }
        if (command == "drop") {
            dropFifth = true;
            return "ok";
        }
        return "";
    }
};

inline std::string Join(const RValue& array, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        const RValue& v = *RValue_ArrayElement(const_cast<RValue*>(&array), i);
        out += RValue_Kind(v) == VALUE_STRING ? Text(v) : std::to_string(int(RValue_ToReal(&v)));
    }
    return out;
}

// Counts the arena's starts after the first: each match controller is
// marked once seen, and a new arena's controller does not carry the mark of
// the old one (the room's instance keeps its id through a restart).
struct ArenaStarts {
    int restarts = 0;
    bool seen = false;  // an arena was started

    void AfterStep(RunTest::RunHarness& h)
    {
        auto all = h.InstancesOf(kController);
        if (all.empty()) return;
        CCell mark = Var(all.front(), GameVar::killedID);
        if (mark.IsSet()) return;
        if (seen) restarts += 1;
        seen = true;
        mark = 1;
    }
};

// Copy B's side of the pipes: answers each command of copy A until "quit",
// then stops counting its sends.
inline void ServeCopyA(int in, int out, const std::function<std::string(const std::string&)>& answer)
{
    FILE* commands = fdopen(in, "r");
    FILE* answers = fdopen(out, "w");
    char line[256];
    while (fgets(line, sizeof line, commands)) {
        std::string command(line);
        if (!command.empty() && command.back() == '\n') command.pop_back();
        if (command == "quit") break;
        fprintf(answers, "%s\n", answer(command).c_str());
        fflush(answers);
    }
    NetGuard_Reset();
}

class CopyB {
public:
    // What copy B runs: the LAN fixture's menus, the arena's fixture round,
    // or the whole game from its menu room.
    enum Mode { kMenus, kArena, kWholeGame };
    explicit CopyB(int port, Mode mode = kMenus)
    {
        int toB[2], fromB[2];
        if (pipe(toB) != 0 || pipe(fromB) != 0) return;
        std::string peerLine = "LAN_PEER=" + std::to_string(toB[0]) + "," + std::to_string(fromB[1]) + "," +
                           std::to_string(port) + "," + std::to_string(int(mode));
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (strncmp(*e, "LAN_PEER=", 9) != 0) env.push_back(*e);
        env.push_back(peerLine.data());
        env.push_back(nullptr);
        std::string filter = mode == kWholeGame ? "--gtest_filter=LanWholeGame.Peer" : "--gtest_filter=LanTwoProcess.Peer";
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), filter.data(), nullptr};
        // B's ends stay open in B only.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, toB[1]);
        posix_spawn_file_actions_addclose(&actions, fromB[0]);
        // B's own test report stays out of A's.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, "/proc/self/exe", &actions, nullptr, argv, env.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toB[0]);
        close(fromB[1]);
        m_to = fdopen(toB[1], "w");
        m_from = fdopen(fromB[0], "r");
    }
    ~CopyB()
    {
        if (m_pid > 0 && !m_killed) Ask("quit", false);
        if (m_to) fclose(m_to);
        if (m_from) fclose(m_from);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    bool Running() const { return m_pid > 0; }
    std::string Ask(const std::string& command, bool answer = true)
    {
        fprintf(m_to, "%s\n", command.c_str());
        fflush(m_to);
        if (!answer) return "";
        char line[512];
        if (!fgets(line, sizeof line, m_from)) return "<gone>";
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    int Number(const std::string& command) { return std::stoi(Ask(command)); }
    void Kill()
    {
        kill(m_pid, SIGKILL);
        m_killed = true;
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    bool m_killed = false;
};

}  // namespace LanTest
