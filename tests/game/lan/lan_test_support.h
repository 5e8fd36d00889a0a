// The real game for the LAN tests: Corvane's description and code, started
// in an empty room of its own, with the LAN anchor object made by the test
// (its discovery port one the test chose, so that concurrent tests never
// hear each other) and the menu room emptied of the menus, which these tests
// do not exercise (the host's name broadcasts only need the room's name).
// Objects whose variables the client writes are kept without events.
//
// A plain UDP socket (Peer, lan_wire.h) plays the other side of the wire.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Instance_Class.h"
#include "Files/State/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/lan/lan_wire.h"

namespace LanTest {

enum : int32_t {
    kNetworkSetup = 5,
    kServer = 6,
    kClient = 7,
    kChar = 8,
    kController = 28,
    kScoreTally = 31,
    kFade = 51,
    kMainMenu = 63,
    kStartLobby = 99,
    kSelectControl = 103,
    kSelector = 145,
};
constexpr int kMenuRoom = 2, kArenaRoom = 6, kVictoryRoom = 7;

inline CCell Global(const LinkNameRecord& var) { return CGameCode::Global(var); }
inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }
inline double Real(const RValue& v) { return RValue_ToReal(&v); }
inline std::string Text(const RValue& v)
{
    return RValue_Kind(v) == VALUE_STRING && v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "";
}

// --- The game -------------------------------------------------------------------------------------

class LanGame {
public:
    RunTest::RunHarness h;
    int32_t startRoom = -1;  // the test's own empty room

    // The LAN anchor.  A persistent instance leaves each room as a copy and
    // comes into the next one as a new instance with its id, so a pointer
    // kept across a room change points at freed memory: it is looked up
    // each time.
    CInstance* Setup() const { return First(kNetworkSetup); }

    // Starts the game and makes the LAN anchor with discovery port `port`;
    // its socket opens in the first step.
    void Start(int port)
    {
        RunTest::UseLinkedGame(h);
        // The menu room as a room called "MENU", nothing placed in it.
        h.game.rooms[kMenuRoom]->instances.clear();
        h.game.rooms[kMenuRoom]->creationCode = -1;
        // Objects whose variables the client sets, without behaviour of their own here.
        for (int object : {int(kChar), int(kController), int(kScoreTally), int(kMainMenu), int(kStartLobby),
                           int(kSelectControl), int(kSelector)})
            for (auto& events : h.game.objects[size_t(object)]->events) events.clear();
        // The match controller outlives a restart of the room here, so that
        // a test reads what a stage change left in it.
        h.game.objects[kController]->persistent = true;
        h.game.rooms[kArenaRoom]->instances.clear();
        h.game.rooms[kArenaRoom]->creationCode = -1;
        h.game.rooms[kVictoryRoom]->instances.clear();
        h.game.rooms[kVictoryRoom]->creationCode = -1;
        gdw::Room start("rm_lan_test");
        start.width = 1920;
        start.height = 1080;
        start.speed = 60;
        startRoom = h.AddRoom(start);
        std::vector<int32_t> order{startRoom};
        for (int32_t i = 0; i < startRoom; ++i)
            if (h.game.rooms[size_t(i)].has_value()) order.push_back(i);
        h.game.header.roomOrder = order;
        ASSERT_TRUE(h.Start()) << h.Console();
        Global(GameVar::LEVEL_STATE) = "MAIN";
        Global(GameVar::NUM_PLAYERS) = 4;
        Global(GameVar::DEBUG) = 0;
        Global(GameVar::roomPrevious) = 0;
        Global(GameVar::level_index) = 0;
        Global(GameVar::ZeroPosX) = 480;
        Global(GameVar::ZeroPosY) = 480;
        for (int s = 0; s < 4; ++s) {
            Global(GameVar::a_players).Write(s) = "JOIN";
            Global(GameVar::a_player_character_assignment).Write(s) = 0;
            Global(GameVar::a_player_types).Write(s) = 0;
            Global(GameVar::a_player_controller_assignment).Write(s) = s;
        }
        CInstance* setup = RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
        ASSERT_NE(setup, nullptr);
        Var(setup, GameVar::UDPBroadcastPort) = port;
    }

    // The game tag this copy writes.
    uint32_t Tag() const
    {
        RValue v = RValue_MakeUndefined();
        Variable_GetValue(nullptr, GameVar::game_id.id, ARRAY_INDEX_NONE, &v);
        double id = RValue_ToReal(&v);
        RValue_Release(&v);
        return uint32_t(id + 1);
    }

    CInstance* First(int32_t object) const
    {
        auto all = h.InstancesOf(object);
        return all.empty() ? nullptr : all.front();
    }
    CInstance* Server() const { return First(kServer); }
    CInstance* Client() const { return First(kClient); }
    int Socket() const { return Global(GameVar::mUDPSocket).Int(); }

    void Enter(int room)
    {
        New_Room = room;
        h.Tick();
    }
};

}  // namespace LanTest
