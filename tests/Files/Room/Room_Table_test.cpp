// The room table: loading, lookups, the room order, the run-time additions,
// and bounded reading of damaged ROOM chunks.

#include <gtest/gtest.h>

#include <random>

#include "tests/Files/Room/room_test_support.h"
#include "tests/support/RunnerTestUtil.h"

namespace {

// Tests the global room table and the room order. SetOrder packs a list of room indices into
// little-endian 32-bit bytes, keeps them in orderBytes for the fixture's lifetime, and loads them
// with Room_LoadOrder. Other tests build gdw::Game models, write them with the game data writer,
// and load the ROOM chunk through LoadRooms before checking lookups and the run-time additions
// Room_Add, Room_Duplicate and Room_Assign. Mutated ROOM and TMLN chunks are loaded 400 times
// each, freeing the tables after every round. A last test runs the runner's full loader over a
// written file, once intact and once with a damaged room record.
class RoomTable : public RoomWorld {
protected:
    void SetOrder(std::vector<uint32_t> order)
    {
        // Cleared on each call so an earlier order leaves no bytes behind.
        orderBytes.clear();
        for (uint32_t v : order)
            for (int i = 0; i < 4; ++i) orderBytes.push_back(uint8_t(v >> (8 * i)));
        Room_LoadOrder(orderBytes.data(), uint32_t(order.size()));
    }
    std::vector<uint8_t> orderBytes;
};

TEST_F(RoomTable, NextAndPreviousFollowTheOrder)
{
    SetOrder({3, 1, 2});
    EXPECT_EQ(Room_First(), 3);
    EXPECT_EQ(Room_Last(), 2);
    struct Case {
        int32_t room, next, previous;
    };
    // A room not in the order answers the second entry (next) and the
    // second-to-last (previous); the last's next and the first's previous
    // fall back the same way.
    for (const Case& c : {Case{3, 1, 1}, Case{1, 2, 3}, Case{2, 1, 1}, Case{5, 1, 1}}) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(Room_Next(c.room), c.next);
        EXPECT_EQ(Room_Previous(c.room), c.previous);
    }
    SetOrder({4, 0, 7, 9});
    // With order 4, 0, 7, 9 the two fallbacks differ: the second-to-last is 7 and the second entry
    // is 0.
    EXPECT_EQ(Room_Previous(5), 7);
    EXPECT_EQ(Room_Next(5), 0);

    // Too short to step through; empty: first and last are -1 too.
    SetOrder({6});
    EXPECT_EQ(Room_Next(6), -1);
    EXPECT_EQ(Room_Previous(6), -1);
    EXPECT_EQ(Room_First(), 6);
    SetOrder({});
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
    EXPECT_EQ(Room_Next(0), -1);
    // Reading any position of an empty order gives -1.
    EXPECT_EQ(Room_GetOrder(0), -1);
}

TEST_F(RoomTable, LoadNamesAndLookups)
{
    gdw::Game game;
    game.AddRoom(gdw::Room("rm_a"));
    // The null slot still counts in Room_Count, but Room_Exists is false for it and its name reads
    // as "<undefined>".
    game.rooms.push_back(std::nullopt);  // an empty slot
    game.AddRoom(gdw::Room("rm_twice"));
    game.AddRoom(gdw::Room("rm_twice"));
    ASSERT_TRUE(LoadRooms(game));
    EXPECT_EQ(Room_Count(), 4);
    EXPECT_TRUE(Room_Exists(0));
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_FALSE(Room_Exists(4));
    EXPECT_FALSE(Room_Exists(-1));
    EXPECT_EQ(Room_Get(1), nullptr);
    EXPECT_EQ(Room_Get(-3), nullptr);
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(9), "<undefined>");
    // Two rooms share the name; the lookup returns index 2, the lower of the two.
    EXPECT_EQ(Room_Find("rm_twice"), 2) << "the lower index";
    EXPECT_EQ(Room_Find("rm_A"), -1) << "exact";
    EXPECT_EQ(Room_Find(nullptr), -1);
    EXPECT_TRUE(Room_Prepare());
}

TEST_F(RoomTable, AddDuplicateAndAssign)
{
    int a = AddType("obj_a");
    gdw::Game game;
    gdw::Room src("rm_src");
    src.width = 1234;
    gdw::RoomInstance inst;
    inst.object = a;
    inst.id = 100777;
    src.instances = {inst};
    game.AddRoom(src);
    game.AddRoom(gdw::Room("rm_other"));
    game.AddRoom(gdw::Room("rm_third"));
    ASSERT_TRUE(LoadRooms(game));

    // New rooms are appended after the three loaded ones and named "__newroom" followed by their
    // index.
    EXPECT_EQ(Room_Add(), 3);
    EXPECT_STREQ(Room_GetName(3), "__newroom3");
    EXPECT_EQ(Room_Add(), 4);
    EXPECT_STREQ(Room_GetName(4), "__newroom4");
    // A new room starts with speed 30 and an empty record list.
    EXPECT_EQ(Room_Get(4)->m_speed, 30);
    EXPECT_EQ(Room_Get(4)->m_pInstanceList->count, 0);
    EXPECT_EQ(Room_OrderCount(), 0) << "not added to the order";

    // The duplicate takes the next index and a generated name but copies the source's settings and
    // record.
    int32_t dup = Room_Duplicate(0);
    EXPECT_EQ(dup, 5);
    EXPECT_STREQ(Room_GetName(dup), "__newroom5");
    EXPECT_EQ(Room_Get(dup)->m_width, 1234);
    EXPECT_EQ(InstanceIdMap.m_count, 0) << "a duplicate places no instances";
    Room_Get(dup)->AddInstanceRecord(0, 0, a);
    // The duplicate has its own list: one copied record plus the added one makes 2, while the
    // source keeps 1.
    EXPECT_EQ(Room_Get(dup)->m_pInstanceList->count, 2);
    EXPECT_EQ(Room_Get(0)->m_pInstanceList->count, 1);
    EXPECT_EQ(Room_Duplicate(99), -1);

    // Either index out of range makes the assignment fail.
    EXPECT_FALSE(Room_Assign(1, 99));
    EXPECT_FALSE(Room_Assign(99, 0));
    ASSERT_TRUE(Room_Assign(1, 0));
    EXPECT_STREQ(Room_GetName(1), "rm_other") << "the name stays";
    // Assignment copies the source's settings into the target but keeps the target's name.
    EXPECT_EQ(Room_Get(1)->m_width, 1234);
    EXPECT_EQ(InstanceIdMap.m_count, 0) << "no instance outside a running room";
    EXPECT_EQ(Object_Get(a)->m_instances.count, 0);
    // Entering the assigned room places the source's instances.
    CRoom run;
    // Passing true makes the copy create instances from the records, keeping the record's id
    // 100777.
    run.CopyFrom(Room_Get(1), true);
    ASSERT_EQ(run.m_Active.count, 1);
    EXPECT_EQ(run.m_Active.first->i_id, 100777);
    EXPECT_EQ(run.m_ownIdCount, 1);
    run.Free();
}

// Mutated ROOM and TMLN chunks are refused or read, never a crash (the
// sanitizer build checks every read).
TEST_F(RoomTable, MutatedChunksNeverCrash)
{
    int a = AddType("obj_a");
    gdw::Game game;
    int code = game.AddCode("qvl_x");
    gdw::Room r("rm_fuzz");
    r.backgrounds[0].visible = true;
    gdw::RoomInstance inst;
    inst.object = a;
    inst.id = 100001;
    inst.creationCode = code;
    r.instances = {inst, inst};
    gdw::Tile t;
    t.width = 4;
    r.tiles = {t};
    gdw::Layer assets;
    assets.type = gdw::kLayerAssets;
    assets.tiles = {t};
    assets.sprites = {gdw::LayerSprite{}};
    gdw::Layer map;
    map.type = gdw::kLayerTilemap;
    map.cellsWide = 3;
    map.cellsHigh = 2;
    gdw::Layer ids;
    ids.instances = {100001, 5};
    r.layers = std::vector<gdw::Layer>{assets, map, ids};
    game.AddRoom(r);
    game.AddTimeline(gdw::Timeline{std::string("tl"), {gdw::Moment(1, code), gdw::Moment(9, code)}});
    gdw::Output clean = gdw::Write(game);

    // A fixed seed makes a failing round repeat from run to run.
    std::mt19937 random(20240611);
    RunnerTest::ConsoleCapture quiet(false);
    for (const char* tag : {"ROOM", "TMLN"}) {
        const gdw::ChunkInfo* c = clean.layout.Find(tag);
        ASSERT_NE(c, nullptr);
        // The records follow the chunk's table; mutate anywhere from the
        // table to the end of the file.
        uint32_t from = c->payload, to = uint32_t(clean.bytes.size());
        for (int round = 0; round < 400; ++round) {
            // Each round starts from an intact copy, so damage does not build up across rounds.
            gdw::Bytes bytes = clean.bytes;
            int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f) {
                // The expression gives an offset in the range from `from` up to, not including,
                // `to`.
                uint32_t at = from + random() % (to - from);
                // Each mutation flips one bit, writes 0xFF or writes a random byte.
                switch (random() % 3) {
                case 0: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
                case 1: bytes[at] = 0xFF; break;
                default: bytes[at] = uint8_t(random()); break;
                }
            }
            // The span covers the whole mutated file, the range within which the loader checks
            // offsets.
            GameDataSpan span{bytes.data(), bytes.size()};
            if (std::string(tag) == "ROOM") {
                // Odd rounds load with layer mode on and even rounds with it off.
                g_LayerMode = (round & 1) != 0;
                // A room that loads is also entered, with instance creation, so the records it
                // read get used.
                if (Room_Load(bytes.data() + c->payload, c->size, span)) {
                    CRoom run;
                    run.CopyFrom(Room_Get(0), true);
                    run.Free();
                }
                // The table is freed and the fixture's current room restored before the next
                // round.
                Room_FreeTable();
                SetCurrentRoom(room, 0);
            } else {
                TimeLine_Load(bytes.data() + c->payload, c->size, span);
                TimeLine_ResetTable();
            }
        }
    }
    // The global layer mode is set back for later tests.
    g_LayerMode = false;
}

// The loader's full walk reads the ROOM and TMLN chunks into their tables;
// a damaged room record fails the walk with a message.
TEST(RoomLoader, FullWalkFillsTheTables)
{
    // Runner globals are reset before and after, so this test neither sees nor leaves loaded
    // state.
    RunnerTest::ResetRunnerState();
    gdw::Game game = RunnerTest::TestGameModel();
    game.AddRoom(gdw::Room("rm_first"));
    game.AddRoom(gdw::Room("rm_second"));
    // The order puts room 1 first, so Room_First is 1 and Room_Next(1) is 0.
    game.header.roomOrder = std::vector<int32_t>{1, 0};
    game.AddTimeline(gdw::Timeline{std::string("tl_main"), {gdw::Moment(4, 0)}});
    {
        gdw::Output out = gdw::Write(game);
        RunnerTest::ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(out.bytes);
        EXPECT_TRUE(r.fullPass) << capture.Text();
        EXPECT_EQ(Room_Count(), 2);
        EXPECT_EQ(Room_Find("rm_second"), 1);
        EXPECT_EQ(Room_First(), 1);
        EXPECT_EQ(Room_Next(1), 0);
        EXPECT_EQ(TimeLine_Find("tl_main"), 0);
        ASSERT_NE(TimeLine_Get(0), nullptr);
        EXPECT_EQ(TimeLine_Get(0)->GetMomentTime(0), 4);
        RunnerTest::Unload();
    }
    {
        gdw::WriteOptions damage;
        // Writes the file length, one past the last byte, into the 4 bytes at offset 48 of the
        // second room record. That offset is the instance-list field in the damaged-record cases
        // of the room record tests.
        damage.postProcess = [](gdw::Bytes& bytes, const gdw::Layout& layout) {
            uint32_t room = layout.Symbol("ROOM[1]");
            uint32_t end = uint32_t(bytes.size());
            for (int i = 0; i < 4; ++i) bytes[room + 48 + i] = uint8_t(end >> (8 * i));
        };
        gdw::Output out = gdw::Write(game, damage);
        RunnerTest::ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(out.bytes);
        EXPECT_FALSE(r.fullPass);
        // The load reports the damaged ROOM chunk and the full pass fails.
        EXPECT_NE(capture.Text().find("its ROOM chunk is damaged"), std::string::npos) << capture.Text();
        RunnerTest::Unload();
    }
    RunnerTest::ResetRunnerState();
}

}  // namespace
