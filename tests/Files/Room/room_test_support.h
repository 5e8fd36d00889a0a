#pragma once
// A world for the room tests: the instance world (object table, current room)
// plus game data written by the game data writer whose ROOM chunk is read
// into the room table.  The written bytes stay alive for the test, since
// resource rooms point into them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Background/Background_Main.h"
#include "support/BackgroundFixtures.h"
#include "Files/Code/Code_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Runner_Globals.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "tests/Files/Object/instance_test_support.h"
#include "tools/gamedata/Writer.h"

class RoomWorld : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        HeaderVersion = 14;
        g_LayerMode = false;
        g_InstancesDestroyed = 0;
        Room_SetLastTileId(10000000);
    }

    void TearDown() override
    {
        CRoom* current = room;
        Room_FreeTable();  // also clears the current room
        SetCurrentRoom(current, 0);
        TimeLine_FreeAll();
        InstanceWorld::TearDown();
        Layer_FreePools();
        CodeList_Clear();
        Background_FreeAll();
        HeaderVersion = 0;
        g_LayerMode = false;
        g_InstancesDestroyed = 0;
    }

    // Writes the game and reads its ROOM chunk into the room table; `damage`
    // may change the bytes first (given the chunk's payload offset).
    bool LoadRooms(const gdw::Game& game, const std::function<void(gdw::Bytes&, uint32_t payload)>& damage = nullptr)
    {
        out = gdw::Write(game);
        const gdw::ChunkInfo* c = out.layout.Find("ROOM");
        EXPECT_NE(c, nullptr);
        if (!c) return false;
        if (damage) damage(out.bytes, c->payload);
        GameDataSpan span{out.bytes.data(), out.bytes.size()};
        return Room_Load(out.bytes.data() + c->payload, c->size, span);
    }

public:
    void Put32(uint32_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) out.bytes[offset + i] = uint8_t(value >> (8 * i));
    }

    gdw::Output out;
};
