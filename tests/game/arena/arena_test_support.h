// A round in the arena room on the real game: the game's rooms emptied of
// what other areas place in them (the arena keeps its controller), the
// globals the match set-up and the lobby give seeded for two players on one
// keyboard, a world's tileset, the LAN set-up object, pads of the test's own,
// and the arena entered on stage `level_index`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "tests/game/characters/game_pads.h"
#include "tests/game/match_seed.h"

namespace ArenaTest {

constexpr int kChar = 8, kShield = 9, kBlock = 13, kPiston = 14, kNode = 22, kFallNode = 24;
constexpr int kController = 28, kCountdown = 29, kWinner = 30, kScoreTally = 31, kBullet = 35, kFloor = 38;
constexpr int kNetworkSetup = 5, kServer = 6, kTileset = 106, kArenaRoom = 6, kSeedRoom = 2;
constexpr int kReturn = 13;
using namespace MatchSeed;

inline CCell Var(CInstance* instance, const LinkNameRecord& var) { return CGameCode::Slot(instance, var); }

class ArenaGame {
public:
    // `alsoKeep`: a room that keeps what it places too (-1: none).
    explicit ArenaGame(int alsoKeep = -1)
    {
        RunTest::UseLinkedGame(h);
        for (size_t r = 0; r < h.game.rooms.size(); ++r) {
            auto& room = h.game.rooms[r];
            if (!room) continue;
            room->creationCode = -1;
            if (int(r) != kArenaRoom && int(r) != alsoKeep) room->instances.clear();
        }
    }

    // Starts the run in the seed room and seeds the globals and persistent
    // objects; the test may change them before Enter.
    void Start()
    {
        ASSERT_TRUE(h.Start()) << h.Console();
        New_Room = kSeedRoom;
        h.Tick();
        ASSERT_EQ(Current_Room, kSeedRoom);
        Seed();
    }

    void Seed()
    {
        MatchSeed::Globals();
        CInstance* tileset = RunTest::RunHarness::Create(kTileset, 0, 0);
        ASSERT_NE(tileset, nullptr);
        Global(GameVar::tileSet) = CValue(CGameCode("test", tileset, tileset).Builtin(GameVar::id));
        RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
    }

    // Goes to the arena (one tick: the room starts, built; its first step
    // comes with the next tick).
    void Enter()
    {
        New_Room = kArenaRoom;
        h.Tick();
        ASSERT_EQ(Current_Room, kArenaRoom) << h.Console();
    }

    std::vector<CInstance*> Of(int object) const { return h.InstancesOf(object); }
    CInstance* Character(int slot) const
    {
        for (CInstance* c : h.InstancesOf(kChar))
            if (CGameCode::Slot(c, GameVar::actual_id).Int() == slot) return c;
        return nullptr;
    }
    CInstance* Controller() const
    {
        auto all = h.InstancesOf(kController);
        return all.empty() ? nullptr : all[0];
    }
    // A built-in variable of an instance.
    static double Builtin(CInstance* instance, const LinkNameRecord& var, int32_t index = ARRAY_INDEX_NONE)
    {
        return CGameCode("test", instance, instance).Builtin(var, index).Real();
    }
    static void SetBuiltin(CInstance* instance, const LinkNameRecord& var, double value)
    {
        CGameCode("test", instance, instance).SetBuiltin(var, value);
    }
    // Runs steps until the countdown has gone (shooting enabled); false
    // when it does not within `limit` steps.
    bool PastCountdown(int limit = 200)
    {
        for (int i = 0; i < limit && !h.InstancesOf(kCountdown).empty(); ++i) h.Tick();
        return h.InstancesOf(kCountdown).empty();
    }
    // One step with the key held down, then released (the release takes
    // effect in the next step).
    void Tap(int key)
    {
        h.KeyDown(key);
        h.Tick();
        h.KeyUp(key);
    }

    GamePads::Scope pads;
    RunTest::RunHarness h;
};

}  // namespace ArenaTest
