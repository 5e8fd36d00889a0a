// Corvane in each of the roles in which its LAN code reads a peer's bytes,
// for the LAN packet fuzz target and the message table test.  The game is
// started as a player starts it (its start-up room, the intro left with
// Escape, the main menu) and brought to its role by its own menus and keys,
// with a plain socket (LanTest::Peer) as the other side of the wire:
//
//   menu, join_list     a copy listening for hosts on its main screen, or
//                       on its list of hosts (PLAY ONLINE, JOIN GAME);
//   host_lobby          a host in its lobby (PLAY ONLINE, CREATE ROOM), the
//                       peer joined in a client slot;
//   host_round          the same host in a round of the tutorial world, its
//                       two keyboard players locked in;
//   host_tally          the same after the round: the winner banner
//                       confirmed, the score tally up;
//   joined_lobby        a copy that joined the peer (JOIN GAME on the host
//                       the peer announces) and is in its lobby;
//   joined_round        the same copy in a round, brought there by the
//                       peer's messages as a host brings it (its lobby
//                       slots, the world map, the world confirmed);
//   joined_paused       the same round paused by its player (Escape);
//   joined_tally        the same after the round: a character killed by the
//                       peer's word, the tally opened by the peer's "TALLY".
//
// The copy's discovery port is one of this process's choosing and the
// broadcasts stay on loopback (127.255.255.255), so that copies in other
// processes never hear each other.  A datagram goes from the peer (the
// copy's host, or the copy that joined the host), or from a stranger: the
// peer's address with another port, another address (127.0.0.2) with the
// peer's port, or another address and port (127.0.0.3).  Nothing here uses a test framework: a
// role that cannot be reached is a text saying why.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/State/Run_Globals.h"
#include "Files/Variable/Variable_Access.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "support/Wait.h"
#include "tests/game/lan/lan_wire.h"

namespace LanRoles {

using LanTest::Bytes;

enum class Role {
    Menu,
    JoinList,
    HostLobby,
    HostRound,
    HostTally,
    JoinedLobby,
    JoinedRound,
    JoinedPaused,
    JoinedTally,
};

struct RoleName {
    Role role;
    const char* name;
};
inline constexpr RoleName kRoles[] = {
    {Role::Menu, "menu"},
    {Role::JoinList, "join_list"},
    {Role::HostLobby, "host_lobby"},
    {Role::HostRound, "host_round"},
    {Role::HostTally, "host_tally"},
    {Role::JoinedLobby, "joined_lobby"},
    {Role::JoinedRound, "joined_round"},
    {Role::JoinedPaused, "joined_paused"},
    {Role::JoinedTally, "joined_tally"},
};

inline const char* NameOf(Role role)
{
    for (const RoleName& r : kRoles)
        if (r.role == role) return r.name;
    return "?";
}
inline bool Find(const std::string& name, Role& role)
{
    for (const RoleName& r : kRoles)
        if (name == r.name) {
            role = r.role;
            return true;
        }
    return false;
}

inline bool Hosts(Role r) { return r == Role::HostLobby || r == Role::HostRound || r == Role::HostTally; }
inline bool Joined(Role r)
{
    return r == Role::JoinedLobby || r == Role::JoinedRound || r == Role::JoinedPaused || r == Role::JoinedTally;
}
inline bool Listens(Role r) { return r == Role::Menu || r == Role::JoinList; }

// Where a datagram comes from: the peer, or a stranger (see above).
enum class Source { Peer, PeerAddressOtherPort, OtherAddressPeerPort, OtherAddressOtherPort };
inline constexpr Source kSources[] = {Source::Peer, Source::PeerAddressOtherPort, Source::OtherAddressPeerPort,
                                      Source::OtherAddressOtherPort};
inline const char* NameOf(Source s)
{
    switch (s) {
    case Source::Peer: return "the peer";
    case Source::PeerAddressOtherPort: return "the peer's address, another port";
    case Source::OtherAddressPeerPort: return "another address, the peer's port";
    case Source::OtherAddressOtherPort: return "another address and port";
    }
    return "?";
}

// The id the peer gives a copy that joins it, as a host would draw it.
constexpr uint32_t kJoinedId = 777;

// Passes what the game writes to its consoles on to the harness's capture
// and calls `onError` with each report of a script error as it is written:
// a fatal one ends the process right after its report, before any step
// ends.
class ErrorWatch : public tagIConsole {
public:
    bool Init() override { return true; }
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        const int n = vsnprintf(nullptr, 0, format, args);
        va_end(args);
        std::string text(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) vsnprintf(text.data(), size_t(n) + 1, format, again);
        va_end(again);
        if (next) next->Output("%s", text.c_str());
        if (onError && text.find("ERROR in") != std::string::npos) onError(text);
        return n;
    }
    tagIConsole* next = nullptr;
    std::function<void(const std::string&)> onError;
};

class Copy {
public:
    ~Copy() { Unwatch(); }

    // Called with each script error report as the game writes it (a fatal
    // one ends the process after its report): the fuzz target stops there
    // with the input that caused it, a test says what it was doing.
    std::function<void(const std::string&)> onScriptError;

    // The running game (one harness at a time: a new start of the game
    // replaces it).
    RunTest::RunHarness& Harness() { return *m_h; }

    // Starts the game and brings it to `role`: "" when it is there, else
    // what went wrong.
    std::string Start(Role role)
    {
        m_role = role;
        Unwatch();
        m_h.reset();
        m_h = std::make_unique<RunTest::RunHarness>();
        RunTest::RunHarness& h = *m_h;
        // The harness's capture has the consoles now; the watch goes in
        // front of it until the harness goes.
        m_watch.next = gMainConsole;
        m_watch.onError = [this](const std::string& report) {
            if (onScriptError) onScriptError(report);
        };
        gMainConsole = gDebugConsole = &m_watch;
        m_steps = 0;
        m_lastTold = 0;
        m_sequence = 1000;
        m_clientPort = 0;
        Network_SetBroadcastAddress("127.255.255.255");
        RunTest::UseLinkedGame(h);
        // The interface fonts, without which the game waits in its first room.
        for (const char* name : {"oswald-regular.ttf", "pt_sans-web-regular.ttf"})
            std::filesystem::copy_file(std::string(GAME_ASSETS_DIR) + "/" + name, h.BundleDir() + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        h.SetRecording(false);
        if (!h.Start()) return "the game did not start:\n" + m_h->Console();
        // The discovery port: the peer's own for a copy that is to join it
        // (it addresses its host there), another free one otherwise.
        m_port = Joined(role) ? m_peer.Port() : LanTest::FreeUdpPort();
        CInstance* setup = First(GameObj::obj_network_setup);
        if (!setup) return "no LAN anchor after the start";
        Var(setup, GameVar::UDPBroadcastPort) = m_port;
        std::string why = ToMainMenu();
        if (why.empty()) why = Reach();
        return why;
    }

    Role role() const { return m_role; }

    // Removes the harness's folders (its bundle and save area), for a
    // process that ends without destructors.
    void RemoveFolders()
    {
        if (!m_h) return;
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(m_h->BundleDir()).parent_path(), error);
    }
    // How often the role had to be reached again (Keep), and how often of
    // those by a new start of the game.
    int restores = 0, restarts = 0;

    // Whether the copy is still in its role.
    bool InRole() const
    {
        const bool menuRoom = Current_Room == GameRoom::MENU;
        const bool arena = Current_Room == GameRoom::GAME;
        const std::string state = Global(GameVar::LEVEL_STATE).Text();
        CInstance* menu = First(GameObj::obj_start);
        switch (m_role) {
        case Role::Menu:
        case Role::JoinList:
            return menuRoom && state == "MAIN" && menu && !Server() && !Client() &&
                   Var(menu, GameVar::menu_state).Int() == (m_role == Role::Menu ? 0 : 2);
        case Role::HostLobby: return menuRoom && Server() && state == "LOBBY";
        case Role::HostRound: return arena && Server() && RoundOn();
        case Role::HostTally: return arena && Server() && First(GameObj::SCORE_TALLY);
        case Role::JoinedLobby: return menuRoom && Linked() && state == "LOBBY";
        case Role::JoinedRound: return arena && Linked() && RoundOn() && !Paused();
        case Role::JoinedPaused: return arena && Linked() && Paused();
        case Role::JoinedTally: return arena && Linked() && First(GameObj::SCORE_TALLY);
        }
        return false;
    }

    // Brings the copy back into its role when a datagram took it elsewhere
    // (a round ended or restarted, the copy followed its host to another
    // screen): from where it is when the role is near, else by a new start
    // of the game.  "" when it is in its role again.
    std::string Keep()
    {
        KeepLinked();
        if (InRole()) return "";
        ++restores;
        std::string why = Reach();
        if (why.empty()) return "";
        // From the start: the harness goes and a new one comes.
        ++restarts;
        return Start(m_role);
    }

    // One datagram to the copy, where its socket hears it: broadcast to a
    // listening copy, to the host's port, to a joined copy's own port; from
    // the peer (its host's address and port, for a joined copy) or from a
    // stranger.  `framed`: with the runner's frame, as network_send_udp
    // sends.
    void Send(const Bytes& datagram, bool framed, Source from = Source::Peer)
    {
        LanTest::Peer& sender = From(from);
        if (Listens(m_role))
            sender.Broadcast(m_port, datagram, framed);
        else if (Hosts(m_role))
            sender.Send(m_port, datagram, framed);
        else
            sender.Send(m_clientPort, datagram, framed);
    }

    // The header of a game packet the copy takes as the peer's next one:
    // the game tag, the peer's client id (the one the host gave it; the
    // joined copy's own), a sequence number just past the latest the copy
    // accepted from the peer, and an acknowledgement of nothing.
    Bytes Header()
    {
        uint32_t id = 0, latest = m_sequence;
        if (Hosts(m_role)) {
            const int slot = PeerSlot();
            if (slot >= 0) {
                id = uint32_t(Real(Var(Server(), GameVar::client_id_array).Read(slot)));
                latest = uint32_t(Real(Var(Server(), GameVar::ack_array).Read(slot)));
            }
        } else if (Joined(m_role) && Client()) {
            id = kJoinedId;
            latest = uint32_t(Var(Client(), GameVar::ack).Real());
        }
        // Past what the peer sent last when the copy has not taken that in
        // yet (two packets in one step), else past what the copy took.
        const uint32_t ahead = (m_sequence - latest) & 0xFFFF;
        m_sequence = ((ahead > 0 && ahead < 0x4000) ? m_sequence + 1 : latest + 1) & 0xFFFF;
        Bytes b;
        LanTest::PutU32(b, Tag());
        LanTest::PutU16(b, id);
        LanTest::PutU16(b, m_sequence);
        LanTest::PutU16(b, 0);
        LanTest::PutU32(b, 0);
        return b;
    }

    // Whether the copy took the last packet whose header Header() wrote as
    // the latest from the peer (it passed the tag, the id and the recency
    // test): on a host, in the peer's slot; on a joined copy, from its host.
    bool TookLast() const
    {
        if (Hosts(m_role)) {
            const int slot = PeerSlot();
            return slot >= 0 && uint32_t(Real(Var(Server(), GameVar::ack_array).Read(slot))) == m_sequence;
        }
        return Joined(m_role) && Client() && uint32_t(Var(Client(), GameVar::ack).Real()) == m_sequence;
    }

    // How many hosts the copy lists (`SERVER_NAMES`).
    int Listed() const
    {
        const CCell names = Global(GameVar::SERVER_NAMES);
        if (!names.IsSet()) return 0;
        return CGameCode("lan roles", nullptr, nullptr).Call(GameFn::ds_list_size, names).Int();
    }

    // This copy's discovery token (`SERVER_BC`).
    uint8_t Token() const
    {
        CInstance* setup = First(GameObj::obj_network_setup);
        return setup ? uint8_t(Var(setup, GameVar::SERVER_BC).Int()) : 0;
    }

    // A discovery datagram: tag, marker, kind.
    Bytes Discovery(uint8_t kind) const
    {
        Bytes b;
        LanTest::PutU32(b, Tag());
        LanTest::PutU16(b, LanTest::kDiscoveryMarker);
        b.push_back(kind);
        return b;
    }

    uint32_t Tag() const
    {
        RValue id = RValue_MakeUndefined();
        Variable_GetValue(nullptr, GameVar::game_id.id, ARRAY_INDEX_NONE, &id);
        const double tag = RValue_ToReal(&id) + 1;
        RValue_Release(&id);
        return uint32_t(tag);
    }

    // What the copy's console shows of script errors ("" for none).
    std::string ScriptErrors() const
    {
        const std::string console = m_h->Console();
        return console.find("ERROR in") == std::string::npos ? "" : console;
    }

    // The steps the game has run since it was last started; any thread may
    // ask (a test's audio loader hook does).
    int64_t Steps() const { return m_steps; }

    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            m_h->Tick();
            ++m_steps;
        }
        m_peer.Take();
        for (LanTest::Peer* stranger : {&m_samePeerAddress, &m_samePeerPort, &m_elsewhere}) stranger->Take();
    }

private:
    static CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }
    static CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
    static double Real(const RValue& v) { return RValue_ToReal(&v); }

    void Unwatch()
    {
        if (gMainConsole == &m_watch) gMainConsole = m_watch.next;
        if (gDebugConsole == &m_watch) gDebugConsole = m_watch.next;
    }

    CInstance* First(int object) const
    {
        auto all = m_h->InstancesOf(object);
        return all.empty() ? nullptr : all.front();
    }
    CInstance* Server() const { return First(GameObj::obj_server); }
    CInstance* Client() const { return First(GameObj::obj_client); }
    // A client that knows its id and has not given its host up.
    bool Linked() const
    {
        CInstance* client = Client();
        return client && Var(client, GameVar::client_id).Int() != 0 && !Var(client, GameVar::host_gone).Truth();
    }
    bool Paused() const { return Global(GameVar::gPauseState).Truth(); }
    // A round on (its countdown may still run), no winner yet.
    bool RoundOn() const
    {
        return First(GameObj::CONTROLLER) && !First(GameObj::WINNER) && !First(GameObj::SCORE_TALLY) &&
               !m_h->InstancesOf(GameObj::obj_char).empty();
    }
    // The same past its countdown, both players still in.
    bool Fighting() const
    {
        return RoundOn() && !First(GameObj::COUNTDOWN) && m_h->InstancesOf(GameObj::obj_char).size() >= 2;
    }
    // The host's client slot that holds the peer (its address and port), or
    // -1.
    int PeerSlot() const
    {
        CInstance* server = Server();
        if (!server) return -1;
        for (int i = 0; i < Var(server, GameVar::MAX_CLIENTS).Int(); ++i) {
            const RValue& ip = Var(server, GameVar::ip_array).Read(i);
            if (RValue_Kind(ip) == VALUE_STRING && ip.pRefString && ip.pRefString->m_pString &&
                std::string(ip.pRefString->m_pString) == m_peer.Address() &&
                int(Real(Var(server, GameVar::port_array).Read(i))) == m_peer.Port())
                return i;
        }
        return -1;
    }
    LanTest::Peer& From(Source s)
    {
        switch (s) {
        case Source::Peer: break;
        case Source::PeerAddressOtherPort: return m_samePeerAddress;
        case Source::OtherAddressPeerPort: return m_samePeerPort;
        case Source::OtherAddressOtherPort: return m_elsewhere;
        }
        return m_peer;
    }

    // Keys, one step down and released.
    void Tap(int key, int after = 10)
    {
        m_h->KeyDown(key);
        Step();
        m_h->KeyUp(key);
        Step(after);
    }
    // Steps until `done` holds, at most `limit`; whether it did.
    template <class F>
    bool Until(int limit, F done)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            KeepLinked();
            Step();
        }
        return done();
    }
    std::string Where() const
    {
        const std::string console = m_h->Console();
        return "room " + std::to_string(Current_Room) + ", " + Global(GameVar::LEVEL_STATE).Text() +
               (Server() ? ", hosting" : "") + (Client() ? ", a client" : "") + "; the console ends:\n" +
               console.substr(console.size() > 2000 ? console.size() - 2000 : 0);
    }

    // Whether every audio group of the game has loaded.
    static bool AudioLoaded()
    {
        for (int id = 1; id < AudioGroup_Count(); ++id)
            if (AudioGroup_Get(id) && !AudioGroup_IsLoaded(id)) return false;
        return true;
    }

    // The intro left with Escape, the main screen of the main menu.  The
    // first room waits for the audio groups, which load on a thread of
    // their own: that wait is bounded in time, however few or many steps
    // the loader lets pass on a busy machine; the intro's, in steps.
    std::string ToMainMenu()
    {
        if (!RunnerTest::WaitUntil([] { return AudioLoaded(); }, [&] { Step(); }, kLoadLimit))
            return "the audio groups did not load within " + std::to_string(kLoadLimit.count() / 1000) +
                   " s: " + Where();
        if (!Until(3000, [&] {
                if (m_steps % 10 == 0) {
                    m_h->KeyDown(27);
                    m_h->Tick();
                    m_h->KeyUp(27);
                }
                CInstance* menu = First(GameObj::obj_start);
                return Current_Room == GameRoom::MENU && menu &&
                       std::string(Global(GameVar::LEVEL_STATE).Text()) == "MAIN" &&
                       Global(GameVar::LEVEL_TRANSITION_STATE).Int() == 0;
            }))
            return "the main menu never came: " + Where();
        Step(60);
        return "";
    }

    // The copy's role from the main menu, or from where it stands when that
    // is on the way.
    std::string Reach()
    {
        switch (m_role) {
        case Role::Menu: return ToListening(0);
        case Role::JoinList: return ToListening(2);
        case Role::HostLobby: return ToHostLobby();
        case Role::HostRound: return ToHostRound();
        case Role::HostTally: return ToHostTally();
        case Role::JoinedLobby: return ToJoinedLobby();
        case Role::JoinedRound: return ToJoinedRound();
        case Role::JoinedPaused: return ToJoinedPaused();
        case Role::JoinedTally: return ToJoinedTally();
        }
        return "no such role";
    }

    // The main screen (0) or the list of hosts (2).
    std::string ToListening(int state)
    {
        CInstance* menu = First(GameObj::obj_start);
        if (Current_Room != GameRoom::MENU || !menu || Server() || Client()) return "not on the main menu: " + Where();
        if (Var(menu, GameVar::menu_state).Int() != state) {
            for (int i = 0; i < 3 && Var(menu, GameVar::menu_state).Int() != 0; ++i) Tap(27, 20);
            if (state == 2) {
                Tap(40, 6);  // PLAY ONLINE
                Tap(13, 20);
                Tap(40, 6);  // JOIN GAME
                Tap(13, 20);
            }
        }
        if (!Until(120, [&] { return InRole(); })) return "the listening screen never came: " + Where();
        return "";
    }

    std::string ToHostLobby()
    {
        if (!Server()) {
            CInstance* menu = First(GameObj::obj_start);
            if (Current_Room != GameRoom::MENU || !menu) return "not on the main menu: " + Where();
            Tap(40, 6);  // PLAY ONLINE
            Tap(13, 20);
            Tap(13, 20);  // CREATE ROOM
        }
        if (!Until(600, [&] {
                return Server() && std::string(Global(GameVar::LEVEL_STATE).Text()) == "LOBBY" &&
                       Global(GameVar::LEVEL_TRANSITION_STATE).Int() == 0;
            }))
            return "the host's lobby never came: " + Where();
        return JoinThePeer();
    }

    // The peer takes a client slot of the host, as a copy of the game does:
    // its join request, then its name with the id the host gave it.
    std::string JoinThePeer()
    {
        if (PeerSlot() >= 0) return "";
        Bytes join;
        LanTest::PutU32(join, Tag());
        LanTest::PutU16(join, 0);
        LanTest::PutU16(join, m_sequence);
        LanTest::PutU16(join, 0);
        LanTest::PutU32(join, 0);
        join.push_back(LanTest::kJoin);
        m_peer.Send(m_port, join);
        if (!Until(30, [&] { return PeerSlot() >= 0; })) return "the host took the peer in no slot: " + Where();
        Tell(LanTest::kSendName, {'C', 'L', 'I', 'E', 'N', 'T', 0});
        if (!Until(30, [&] {
                const int slot = PeerSlot();
                return slot >= 0 && Real(Var(Server(), GameVar::named_array).Read(slot)) != 0;
            }))
            return "the host did not take the peer's name: " + Where();
        return "";
    }

    std::string ToHostRound()
    {
        if (Current_Room == GameRoom::GAME && Server()) return RoundOn() ? "" : ArenaAgain();
        std::string why = ToHostLobby();
        if (!why.empty()) return why;
        Step(30);
        // Player 1 joins and locks in with W; player 2 joins with I, takes
        // the next character with L and locks in with I.
        for (int key : {87, 87, 73, 76, 73}) Tap(key, 15);
        Tap(13, 20);  // the world map
        if (!Until(600, [&] {
                return std::string(Global(GameVar::LEVEL_STATE).Text()) == "SELECT" &&
                       Global(GameVar::LEVEL_TRANSITION_STATE).Int() == 0 && First(GameObj::obj_selector);
            }))
            return "the host's world map never came: " + Where();
        Step(60);
        // The world under the cursor (the tutorial), confirmed.
        for (int i = 0; i < 10 && Current_Room == GameRoom::MENU; ++i) Tap(13, 60);
        return ToFight();
    }

    // The arena, past the countdown.
    std::string ToFight()
    {
        if (!Until(3000, [&] { return Current_Room == GameRoom::GAME && Fighting(); }))
            return "no round began: " + Where();
        Step(10);
        return "";
    }

    // A round of the arena again, as the match's next stage starts it (a
    // paused round resumed first, as its player would).
    std::string ArenaAgain()
    {
        for (int i = 0; i < 3 && Paused(); ++i) Tap(27, 20);
        if (Paused()) return "the round stays paused: " + Where();
        New_Room = GameRoom::GAME;
        Step();
        if (!Until(60, [&] { return RoundOn(); })) return "no round began again: " + Where();
        return "";
    }

    // Player 2's character falls, by its own death path: the last one left
    // wins, the banner comes.
    std::string EndTheRound()
    {
        for (CInstance* c : m_h->InstancesOf(GameObj::obj_char)) {
            if (Var(c, GameVar::actual_id).Int() != 1) continue;
            Var(c, GameVar::externalEvent) = 5;
            CGameCode g("lan roles", c, c);
            g.Call(GameFn::event_user, 2);
        }
        if (!Until(600, [&] { return First(GameObj::WINNER) != nullptr; }))
            return "no winner banner: " + Where();
        return "";
    }

    std::string ToHostTally()
    {
        if (!(Current_Room == GameRoom::GAME && Server() && (First(GameObj::WINNER) || First(GameObj::SCORE_TALLY)))) {
            std::string why = ToHostRound();
            if (!why.empty()) return why;
            why = ToFight();
            if (!why.empty()) return why;
            why = EndTheRound();
            if (!why.empty()) return why;
        }
        // Enter confirms the banner once it takes input.
        if (!Until(900, [&] {
                if (m_steps % 20 == 0) {
                    m_h->KeyDown(13);
                    m_h->Tick();
                    m_h->KeyUp(13);
                }
                return First(GameObj::SCORE_TALLY) != nullptr;
            }))
            return "no score tally: " + Where();
        Step(30);
        return InRole() ? "" : "the tally went: " + Where();
    }

    // The peer as a host for a joined copy: it announces itself on the
    // copy's list, answers the join request with the copy's id, and keeps
    // the link alive.
    void Tell(uint8_t kind, const Bytes& payload = {})
    {
        Bytes b = Header();
        b.push_back(kind);
        b.insert(b.end(), payload.begin(), payload.end());
        Send(b, true);
    }
    // A keep-alive about every half second, so that neither side of the
    // link times the other out while the datagrams under test are dropped.
    void KeepLinked()
    {
        if (m_steps - m_lastTold < 30) return;
        if ((Joined(m_role) && Linked() && m_clientPort != 0) || (Hosts(m_role) && PeerSlot() >= 0)) {
            m_lastTold = m_steps;
            Tell(LanTest::kKeepAlive);
        }
    }

    std::string ToJoinedLobby()
    {
        if (!Client()) {
            std::string why = Join();
            if (!why.empty()) return why;
        } else if (!Linked()) {
            return "the copy's link to the peer is gone: " + Where();
        }
        // Back to the lobby with the host from wherever the host's word
        // left the copy: the victory room or the world map follow the host
        // back to its lobby, the main screen goes there on a lobby slot.
        if (!Until(900, [&] {
                if (m_steps % 30 == 0) {
                    const std::string state = Global(GameVar::LEVEL_STATE).Text();
                    if (Current_Room == GameRoom::WIN || state == "SELECT")
                        Tell(LanTest::kRoomChange, {'L', 'O', 'B', 'B', 'Y', 0});
                    else if (Current_Room == GameRoom::MENU && state == "MAIN")
                        Tell(LanTest::kLobbyState, {0, 255});
                    else if (Current_Room == GameRoom::GAME)
                        Tell(LanTest::kRoomChange, {'M', 'A', 'I', 'N', 0});
                }
                return Linked() && Current_Room == GameRoom::MENU &&
                       std::string(Global(GameVar::LEVEL_STATE).Text()) == "LOBBY" &&
                       Global(GameVar::LEVEL_TRANSITION_STATE).Int() == 0;
            }))
            return "the joined copy's lobby never came: " + Where();
        return "";
    }

    // From the main menu: JOIN GAME on the host the peer announces, the
    // join request answered with the copy's id and four open lobby slots.
    std::string Join()
    {
        CInstance* menu = First(GameObj::obj_start);
        if (Current_Room != GameRoom::MENU || !menu) return "not on the main menu: " + Where();
        Tap(40, 6);  // PLAY ONLINE
        Tap(13, 20);
        Tap(40, 6);  // JOIN GAME
        Tap(13, 20);
        Bytes name = Discovery(LanTest::kSendName);
        for (char c : std::string("FUZZHOST")) name.push_back(uint8_t(c));
        name.push_back(0);
        if (!Until(300, [&] {
                if (m_steps % 30 == 0) m_peer.Broadcast(m_port, name);
                return Listed() >= 1;
            }))
            return "the copy never listed the peer: " + Where();
        m_peer.Take();
        m_h->KeyDown(13);
        m_h->Tick();
        m_h->KeyUp(13);
        bool asked = false;
        for (int i = 0; i < 120 && !asked; ++i) {
            m_h->Tick();
            for (const LanTest::Peer::Datagram& d : m_peer.Take()) {
                const LanTest::Header header = LanTest::Parse(d.bytes);
                if (d.bytes.size() >= 15 && header.kind == LanTest::kJoin) {
                    asked = true;
                    m_clientPort = d.fromPort;
                }
            }
        }
        if (!asked) return "the copy sent the peer no join request: " + Where();
        for (int slot = 0; slot < 4; ++slot) {
            Bytes first;
            LanTest::PutU32(first, Tag());
            LanTest::PutU16(first, kJoinedId);
            LanTest::PutU16(first, ++m_sequence);
            LanTest::PutU16(first, 0);
            LanTest::PutU32(first, 0);
            first.push_back(LanTest::kLobbyState);
            first.push_back(uint8_t(slot));
            first.push_back(255);
            m_peer.Send(m_clientPort, first);
            Step();
        }
        return "";
    }

    std::string ToJoinedRound()
    {
        if (Current_Room == GameRoom::GAME && Linked()) {
            if (RoundOn() && !Paused()) return "";
            if (m_role == Role::JoinedPaused && Paused()) return "";
            return ArenaAgain();
        }
        std::string why = ToJoinedLobby();
        if (!why.empty()) return why;
        // The host's two players locked in, then its world map.
        Tell(LanTest::kLobbyState, {0, 100});
        Tell(LanTest::kLobbyState, {1, 101});
        Step(30);
        Tell(LanTest::kRoomChange, {'S', 'E', 'L', 'E', 'C', 'T', 0});
        if (!Until(600, [&] {
                return std::string(Global(GameVar::LEVEL_STATE).Text()) == "SELECT" &&
                       Global(GameVar::LEVEL_TRANSITION_STATE).Int() == 0 && First(GameObj::obj_selector);
            }))
            return "the joined copy's world map never came: " + Where();
        Step(60);
        // The host confirms the tutorial world (pack 0).
        Tell(LanTest::kLevelConfirm, {0, 0});
        return ToFight();
    }

    std::string ToJoinedPaused()
    {
        std::string why = ToJoinedRound();
        if (!why.empty()) return why;
        if (!Paused()) {
            why = ToFight();
            if (!why.empty()) return why;
            Tap(27, 10);
        }
        return Until(60, [&] { return InRole(); }) ? "" : "the round did not pause: " + Where();
    }

    std::string ToJoinedTally()
    {
        if (!(Current_Room == GameRoom::GAME && Linked() && (First(GameObj::WINNER) || First(GameObj::SCORE_TALLY)))) {
            std::string why = ToJoinedRound();
            if (!why.empty()) return why;
            why = ToFight();
            if (!why.empty()) return why;
            // The host's word: player 2 fell.
            Tell(LanTest::kPlayerKill, {2, 1});
            if (!Until(600, [&] { return First(GameObj::WINNER) != nullptr; }))
                return "no winner banner: " + Where();
        }
        // The host's banner confirmed: the tally opens here too.
        if (!Until(900, [&] {
                if (m_steps % 30 == 0) Tell(LanTest::kRoomChange, {'T', 'A', 'L', 'L', 'Y', 0});
                return First(GameObj::SCORE_TALLY) != nullptr;
            }))
            return "no score tally: " + Where();
        Step(30);
        return InRole() ? "" : "the tally went: " + Where();
    }

    // How long the audio groups may take to load.
    static constexpr std::chrono::milliseconds kLoadLimit{120000};

    ErrorWatch m_watch;
    std::unique_ptr<RunTest::RunHarness> m_h;
    Role m_role = Role::Menu;
    LanTest::Peer m_peer;
    // The strangers.
    LanTest::Peer m_samePeerAddress{"127.0.0.1", 0};
    LanTest::Peer m_samePeerPort{"127.0.0.2", m_peer.Port()};
    LanTest::Peer m_elsewhere{"127.0.0.3", 0};
    int m_port = 0;          // the copy's discovery port (a host's port)
    int m_clientPort = 0;    // a joined copy's own port
    uint32_t m_sequence = 1000;  // the peer's last sequence number
    // The steps run since the game started (read from other threads too:
    // Steps()).
    std::atomic<int64_t> m_steps{0};
    int64_t m_lastTold = 0;
};

}  // namespace LanRoles
