// Every LAN message at every length, to Corvane in every role in which it
// reads a peer's bytes (tests/fuzz/lan/LanRoles.h): each game packet kind
// (framed, as network_send_udp sends, with a header the copy takes as the
// peer's next packet) and each discovery datagram (unframed, as a host
// broadcasts), cut to every length from 0 to its full size, and with one
// byte more.  No datagram raises a script error, the game runs on, and
// every whole packet reaches the copy's readers (a host or joined copy
// takes it as the peer's latest; a listening copy lists the announced
// host), while the same packet from a stranger (another address or port)
// counts for nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/fuzz/lan/LanRoles.h"
#include "support/NetGuard.h"

namespace {

using LanRoles::Bytes;
using LanRoles::Role;

struct Message {
    const char* name;
    bool discovery;  // a discovery datagram, else a game packet
    uint8_t kind;    // 0 with `discovery`: the copy's own token
    Bytes payload;   // after the kind, whole
};

Bytes Text(const char* text)
{
    Bytes b(text, text + strlen(text));
    b.push_back(0);
    return b;
}

const std::vector<Message>& Messages()
{
    static const std::vector<Message> all = {
        {"KEEP_ALIVE", false, LanTest::kKeepAlive, {}},
        {"KEY_CMD", false, LanTest::kKeyCmd, {1, 2, 7}},
        {"KEY_CMD without a value", false, LanTest::kKeyCmd, {1, 1}},
        {"CLIENT_REQUEST_JOIN", false, LanTest::kJoin, {}},
        {"SEND_NAME", false, LanTest::kSendName, Text("CLIENT")},
        {"SERVER_ROOM_CHANGE", false, LanTest::kRoomChange, Text("TALLY")},
        {"PLAYER_LOBBY_STATE", false, LanTest::kLobbyState, {1, 102}},
        {"SERVER_LEVEL_MOVE", false, LanTest::kLevelMove, {10, 0, 20, 0}},
        {"SERVER_LEVEL_CONFIRM", false, LanTest::kLevelConfirm, {1, 0}},
        {"NEXT_STAGE", false, LanTest::kNextStage, {1}},
        {"PLAYER_KILL", false, LanTest::kPlayerKill, {0, 1, 0}},
        {"PLAYER_KILL without a killer", false, LanTest::kPlayerKill, {2, 1}},
        {"PLAYER_UPDATE", false, LanTest::kPlayerUpdate, {0, 100, 0, 200, 0, 1, 0, 3, 0, 1}},
        {"BULLET_UPDATE", false, LanTest::kBulletUpdate, {0, 100, 0, 200, 0, 1}},
        {"unknown kind", false, 200, {9, 9}},
        {"discovery SEND_NAME", true, LanTest::kSendName, Text("KELDAN")},
        {"discovery SERVER_BC", true, 0, {}},
    };
    return all;
}

// Sends the whole table to a copy in `role`: "" when every datagram went
// as it should, else what went wrong first.
std::string SendEveryMessage(Role role)
{
    LanRoles::Copy copy;
    std::string sending = "nothing yet (the copy on its way to the role)";
    // A fatal error ends the process right after its report: what was being
    // sent is said before that.
    copy.onScriptError = [&](const std::string& report) {
        fprintf(stderr, "a script error while sending %s:\n%s\n", sending.c_str(), report.c_str());
    };
    std::string why = copy.Start(role);
    if (!why.empty()) return "the role was not reached: " + why;
    if (!copy.ScriptErrors().empty()) return "a script error on the way to the role:\n" + copy.ScriptErrors();
    copy.Harness().ClearConsole();

    for (const Message& m : Messages()) {
        for (size_t length = 0;; ++length) {
            // A fresh header for each datagram, so that each one cut after
            // its header is a new packet whose message the copy reads.
            Bytes whole = m.discovery ? copy.Discovery(m.kind ? m.kind : copy.Token()) : copy.Header();
            if (!m.discovery) whole.push_back(m.kind);
            whole.insert(whole.end(), m.payload.begin(), m.payload.end());
            if (length > whole.size() + 1) break;
            Bytes datagram = whole;
            datagram.push_back(0x5A);
            datagram.resize(length);
            sending = std::string(m.name) + " cut to " + std::to_string(length) + " of " +
                      std::to_string(whole.size()) + " bytes to " + LanRoles::NameOf(role);
            copy.Send(datagram, !m.discovery);
            copy.Step();
            if (!copy.ScriptErrors().empty()) return sending + ": a script error:\n" + copy.ScriptErrors();
            if (!copy.Harness().Running()) return sending + ": the game ended";
            if (length == whole.size() && !m.discovery && !LanRoles::Listens(role)) {
                if (!copy.TookLast()) return sending + ": the whole packet did not reach the copy";
                // The same packet from a stranger counts for nothing.
                for (LanRoles::Source from : LanRoles::kSources) {
                    if (from == LanRoles::Source::Peer) continue;
                    Bytes again = copy.Header();
                    again.insert(again.end(), whole.begin() + LanTest::kHeaderSize, whole.end());
                    const std::string what = sending + " from " + LanRoles::NameOf(from);
                    copy.Send(again, true, from);
                    copy.Step();
                    if (!copy.ScriptErrors().empty()) return what + ": a script error:\n" + copy.ScriptErrors();
                    if (copy.TookLast()) return what + ": the copy took it as the peer's";
                }
            }
            if (m.discovery && m.kind == LanTest::kSendName && LanRoles::Listens(role)) {
                if (length < whole.size() && copy.Listed() != 0) return sending + ": a name without its end was listed";
                if (length >= whole.size() && copy.Listed() != 1)
                    return sending + ": the whole announcement did not reach the copy";
            }
            why = copy.Keep();
            if (!why.empty()) return sending + ": the role was not reached again: " + why;
            if (!copy.ScriptErrors().empty())
                return sending + ": a script error on the way back to the role:\n" + copy.ScriptErrors();
        }
    }
    return "";
}

class LanMessageTable : public testing::TestWithParam<Role> {
protected:
    void TearDown() override { NetGuard_Reset(); }
};

// In a child process of its own: a fatal script error ends the process that
// has it, and only this case fails.
TEST_P(LanMessageTable, EveryKindAtEveryLengthRaisesNoScriptError)
{
    EXPECT_EXIT(
        {
            const std::string failure = SendEveryMessage(GetParam());
            fprintf(stderr, "%s\n", failure.empty() ? "every datagram taken" : failure.c_str());
            fflush(stderr);
            _exit(failure.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "every datagram taken");
}

INSTANTIATE_TEST_SUITE_P(Roles, LanMessageTable,
                         testing::Values(Role::Menu, Role::JoinList, Role::HostLobby, Role::HostRound, Role::HostTally,
                                         Role::JoinedLobby, Role::JoinedRound, Role::JoinedPaused, Role::JoinedTally),
                         [](const testing::TestParamInfo<Role>& info) { return std::string(LanRoles::NameOf(info.param)); });

}  // namespace
