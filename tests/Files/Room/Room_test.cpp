// Room records read from ROOM chunks made by the game data writer, room
// copies and the instances they place, record edits, the stream form.

#include <gtest/gtest.h>

#include "Files/Support/CStream.h"
#include "tests/Files/Room/room_test_support.h"

namespace {

// Tests reading room records from ROOM chunks, copying rooms, editing records and the older
// CStream form. FullGame registers two object types and builds a game whose one room sets every
// settings field, two backgrounds, a view, three instance records and two tiles. LoadRooms writes
// the game and loads the table, after which Room_Get(0) is the resource room. CopyFrom(source,
// true) creates instances from the records, registers their ids and copies the tiles.
// CopyFrom(source, false) copies the source's run-time instances and tiles. Free undoes either
// kind of copy. The damaged-record cases patch the fixture's written bytes through Put32 before
// the load.
class RoomRecord : public RoomWorld {
protected:
    // Two object types (depth 10 and -5) and a room that uses every part of
    // the record.
    gdw::Game FullGame()
    {
        objA = AddType("obj_a", -1, 10);
        objB = AddType("obj_b", -1, -5);
        gdw::Game game;
        roomCode = game.AddCode("qvl_Room_rm_full_Create");
        instCode = game.AddCode("qvl_Inst_Create");
        gdw::Room r("rm_full");
        r.caption = std::string("Caption");
        r.width = 800;
        r.height = 600;
        r.speed = 60;
        r.persistent = true;
        r.colour = 0x123456;
        r.showColour = false;
        r.creationCode = roomCode;
        r.enableViews = true;
        r.clearBeforeViews = true;
        r.clearWindow = false;
        r.gravityX = 9.75f;
        r.gravityY = -3.5f;
        r.pixelsToMetres = 0.125f;
        r.physicsWorld = true;
        wide = BackgroundFixtures::AddSized(200, 0);  // stretches x only
        tall = BackgroundFixtures::AddSized(0, 300);  // stretches y only
        // Background 0 is visible and a foreground at 5,6. It is tiled vertically only, moves
        // 2,-3, and its last flag turns stretching on. The wide background has height 0, so only
        // its x is scaled.
        r.backgrounds[0] = {true, true, wide, 5, 6, false, true, 2, -3, true};
        // Background 7 is tiled horizontally only and stretched. The tall background has width 0,
        // so only its y is scaled.
        r.backgrounds[7] = {true, false, tall, 0, 0, true, false, 0, 0, true};
        // View 1 sets view 10,20 of size 320x240, port 1,2 of size 640x480, borders 64,48, speeds
        // 4,5, and follows objA.
        r.views[1] = {true, 10, 20, 320, 240, 1, 2, 640, 480, 64, 48, 4, 5, objA};
        gdw::RoomInstance i1;
        i1.x = 100;
        i1.y = 50;
        i1.object = objA;
        i1.id = 100010;
        i1.creationCode = instCode;
        i1.xscale = 2;
        i1.yscale = -1;
        // The top byte is alpha and the rest is the blend: 0x80 gives alpha 128/255 and blend
        // 0xFF0000.
        i1.colour = 0x80FF0000;
        i1.angle = 45;
        gdw::RoomInstance i2;
        i2.x = 7;
        i2.object = objB;
        i2.id = 100011;
        gdw::RoomInstance skipped;
        // A negative object keeps the record in the list but places no instance.
        skipped.object = -1;
        skipped.id = 100012;
        r.instances = {i1, i2, skipped};
        gdw::Tile t1;
        t1.x = 32;
        t1.y = 64;
        t1.image = 3;
        t1.sourceLeft = 16;
        t1.sourceTop = 8;
        t1.width = 16;
        t1.height = 16;
        t1.depth = 1000;
        t1.id = 10000005;
        t1.xscale = 2;
        t1.yscale = 3;
        // A top byte of 0x40 gives alpha 64/255 and blend 0xABCDEF.
        t1.colour = 0x40ABCDEF;
        // t2 copies t1 except for its own id and a lower depth.
        gdw::Tile t2 = t1;
        t2.id = 10000006;
        t2.depth = -10;
        r.tiles = {t1, t2};
        game.AddRoom(r);
        return game;
    }

    int objA = -1, objB = -1, roomCode = -1, instCode = -1, wide = -1, tall = -1;
};

TEST_F(RoomRecord, ReadsSettingsBackgroundsViewsAndRecords)
{
    ASSERT_TRUE(LoadRooms(FullGame()));
    CRoom* r = Room_Get(0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->m_pName, "rm_full");
    EXPECT_STREQ(Room_GetName(0), "rm_full");
    EXPECT_STREQ(r->m_pCaption, "Caption");
    EXPECT_EQ(r->m_width, 800);
    EXPECT_EQ(r->m_height, 600);
    EXPECT_EQ(r->m_speed, 60);
    EXPECT_TRUE(r->m_persistent);
    EXPECT_EQ(r->m_colour, 0x123456u);
    EXPECT_FALSE(r->m_showColour);
    ASSERT_NE(r->m_pCode, nullptr);
    EXPECT_EQ(r->m_pCode->m_index, roomCode);
    // Code text is an empty string, not null, when the room has a code index.
    EXPECT_STREQ(r->m_pCodeText, "");
    EXPECT_TRUE(r->m_enableViews);
    EXPECT_TRUE(r->m_clearDisplayBuffer);
    EXPECT_FALSE(r->m_clearWindow);
    EXPECT_TRUE(r->m_physicsWorld);
    EXPECT_EQ(r->m_physicsGravityX, 9);  // truncated
    EXPECT_EQ(r->m_physicsGravityY, -3);
    EXPECT_FLOAT_EQ(r->m_physicsPixToMeters, 0.125f);

    const CRoomBackground& b0 = *r->m_pBackgrounds[0];
    EXPECT_TRUE(b0.visible);
    EXPECT_TRUE(b0.foreground);
    EXPECT_EQ(b0.index, wide);
    EXPECT_FLOAT_EQ(b0.x, 5);
    EXPECT_FLOAT_EQ(b0.y, 6);
    EXPECT_FALSE(b0.htiled);
    EXPECT_TRUE(b0.vtiled);
    EXPECT_FLOAT_EQ(b0.hspeed, 2);
    EXPECT_FLOAT_EQ(b0.vspeed, -3);
    EXPECT_FLOAT_EQ(b0.xscale, 4.0f);  // 800 / 200
    EXPECT_FLOAT_EQ(b0.yscale, 1.0f);  // height 0: not stretched
    EXPECT_FLOAT_EQ(r->m_pBackgrounds[7]->xscale, 1.0f);
    EXPECT_FLOAT_EQ(r->m_pBackgrounds[7]->yscale, 2.0f);  // 600 / 300
    // A background slot the game did not set keeps index -1.
    EXPECT_EQ(r->m_pBackgrounds[1]->index, -1);

    const CView& v = *r->m_pViews[1];
    EXPECT_TRUE(v.visible);
    EXPECT_FLOAT_EQ(v.xview, 10);
    EXPECT_FLOAT_EQ(v.hview, 240);
    EXPECT_EQ(v.xport, 1);
    EXPECT_EQ(v.hport, 480);
    EXPECT_EQ(v.hborder, 64);
    EXPECT_EQ(v.vborder, 48);
    EXPECT_EQ(v.hspeed, 4);
    EXPECT_EQ(v.vspeed, 5);
    EXPECT_EQ(v.index, objA);
    EXPECT_EQ(v.cameraId, -1) << "cameras only in layer mode";
    EXPECT_EQ(v.surfaceId, -1);

    // A resource room keeps the records, not instances or run-time tiles.
    EXPECT_EQ(r->m_Active.count, 0);
    EXPECT_EQ(r->m_tileCount, 0);
    ASSERT_NE(r->m_pInstanceList, nullptr);
    // The resource room keeps all three records, including the one with object -1.
    ASSERT_EQ(r->m_pInstanceList->count, 3);
    const CRoomInstanceRecord& rec = r->m_pInstanceList->items[0];
    EXPECT_EQ(rec.id, 100010);
    ASSERT_NE(CodeList_Get(rec.codeListIndex), nullptr);
    EXPECT_EQ(CodeList_Get(rec.codeListIndex)->m_index, instCode);
    EXPECT_EQ(CodeList_Get(r->m_pInstanceList->items[1].codeListIndex), nullptr) << "-1 adds an empty entry";
    ASSERT_NE(r->m_pTileList, nullptr);
    EXPECT_EQ(r->m_pTileList->count, 2);
}

TEST_F(RoomRecord, CopyPlacesTheRecordInstancesAndTiles)
{
    ASSERT_TRUE(LoadRooms(FullGame()));
    // Placed instances take their ids from the records, so the global instance id counter must not
    // move.
    int32_t lastId = Room_GetLastInstanceId();
    CRoom run;
    run.CopyFrom(Room_Get(0), true);

    // Placed by depth (obj_b at -5 before obj_a at 10); the record with a
    // negative object is skipped; ids are the records', not new ones.
    ASSERT_EQ(run.m_Active.count, 2);
    CInstance* b = run.m_Active.first;
    CInstance* a = run.m_Active.last;
    EXPECT_EQ(b->i_id, 100011);
    EXPECT_EQ(a->i_id, 100010);
    EXPECT_EQ(Room_GetLastInstanceId(), lastId);
    EXPECT_EQ(InstanceIdMap.Find(100010), a);
    EXPECT_EQ(InstanceIdMap.Find(100012), nullptr);
    ASSERT_EQ(run.m_ownIdCount, 2);
    // m_pOwnIds lists the ids this copy registered, in record order rather than depth order.
    EXPECT_EQ(run.m_pOwnIds[0], 100010) << "record order";
    EXPECT_EQ(run.m_pOwnIds[1], 100011);
    EXPECT_FLOAT_EQ(a->i_x, 100);
    EXPECT_FLOAT_EQ(a->i_y, 50);
    EXPECT_FLOAT_EQ(a->i_imagescalex, 2);
    EXPECT_FLOAT_EQ(a->i_imagescaley, -1);
    EXPECT_EQ(a->i_imageblend, 0xFF0000u);
    EXPECT_NEAR(a->i_imagealpha, 128.0 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(a->i_imageangle, 45);
    ASSERT_NE(a->i_creation_code, nullptr);
    EXPECT_EQ(a->i_creation_code->m_index, instCode);
    EXPECT_EQ(b->i_creation_code, nullptr);
    EXPECT_EQ(a->i_room_list, &run.m_Active);
    // Layer -1, since layer mode is off.
    EXPECT_EQ(a->i_layer, -1);

    // Settings come along; the creation code is shared, the name is not
    // copied.
    EXPECT_EQ(run.m_width, 800);
    EXPECT_EQ(run.m_pCode, Room_Get(0)->m_pCode);
    // The copy shares the code without owning it, so freeing the copy leaves the resource room's
    // code in place.
    EXPECT_FALSE(run.m_ownsCode);
    EXPECT_EQ(run.m_pName, nullptr);
    EXPECT_FLOAT_EQ(run.m_pBackgrounds[0]->xscale, 4.0f);
    EXPECT_EQ(run.m_pViews[1]->index, objA);

    ASSERT_EQ(run.m_tileCount, 2);
    // The tile array is sized to the record count, not to the 10-slot step used by AppendTile.
    EXPECT_EQ(run.m_tileCapacity, 2) << "exactly the records' count";
    const CRoomTile& t = run.m_pTiles[0];
    EXPECT_FLOAT_EQ(t.x, 32);
    EXPECT_FLOAT_EQ(t.depth, 1000);
    EXPECT_EQ(t.index, 3);
    EXPECT_EQ(t.id, 10000005);
    EXPECT_EQ(t.blend, 0xABCDEFu);
    EXPECT_NEAR(t.alpha, 64.0 / 255.0, 1e-6);
    EXPECT_TRUE(t.visible);
    EXPECT_EQ(run.FindTile(10000006), 1);

    // A second copy (a later visit of a non-persistent room) places the same
    // instances again; freeing the first removes its own from the map.
    run.Free();
    EXPECT_EQ(InstanceIdMap.Find(100010), nullptr);
    EXPECT_EQ(run.m_Active.count, 0);
    EXPECT_EQ(run.m_tileCount, 0);
    run.CopyFrom(Room_Get(0), true);
    EXPECT_EQ(run.m_Active.count, 2);
    run.Free();
}

TEST_F(RoomRecord, CopyWithoutCreationTakesRunTimeState)
{
    ASSERT_TRUE(LoadRooms(FullGame()));
    CRoom first;
    first.CopyFrom(Room_Get(0), true);
    // The first active instance (obj_b, depth -5) is deactivated, so one instance sits in each
    // list.
    first.m_Active.first->i_deactivated = true;
    first.UpdateActivation();
    CRoomTile extra;
    extra.depth = 5;
    // An extra run-time tile brings the count to 3.
    first.AppendTile(extra);
    ASSERT_EQ(first.m_Deactive.count, 1);

    // The instances' whole state and the run-time tiles are copied; the copy
    // shares the source record and has no lists of its own.
    CRoom second;
    second.CopyFrom(&first, false);
    EXPECT_EQ(second.m_Active.count, 1);
    EXPECT_EQ(second.m_Deactive.count, 1);
    // The copy holds new instance objects carrying the same ids.
    EXPECT_NE(second.m_Active.first, first.m_Active.first);
    EXPECT_EQ(second.m_Active.first->i_id, first.m_Active.first->i_id);
    EXPECT_EQ(second.m_Deactive.first->i_room_list, &second.m_Deactive);
    EXPECT_EQ(second.m_tileCount, 3);
    // Nothing is placed from records, so the copy registers no ids of its own.
    EXPECT_EQ(second.m_ownIdCount, 0);
    EXPECT_EQ(second.m_pInstanceList, nullptr);
    EXPECT_TRUE(second.m_hasSourceRecord);
    second.Free();
    first.Free();
}

TEST_F(RoomRecord, PrivateListsMakeAnIndependentCopy)
{
    ASSERT_TRUE(LoadRooms(FullGame()));
    CRoom* source = Room_Get(0);
    CRoom copy;
    // Set before CopyFrom, and kept through the copy's reset, so the copy gets its own instance
    // and tile lists.
    copy.m_privateLists = true;
    copy.CopyFrom(source, false);
    ASSERT_NE(copy.m_pInstanceList, nullptr);
    EXPECT_NE(copy.m_pInstanceList, source->m_pInstanceList);
    EXPECT_EQ(copy.m_pInstanceList->count, 3);
    EXPECT_TRUE(copy.m_privateLists) << "kept through the reset of the copy";
    EXPECT_EQ(copy.m_sourceSpeed, 60);

    // Coordinates are truncated to whole numbers (12 and -3). The colour defaults to opaque white,
    // there is no code entry, and the id comes from the global counter.
    int32_t id = copy.AddInstanceRecord(12.9f, -3.5f, objA);
    EXPECT_EQ(id, Room_GetLastInstanceId());
    // The tile goes into the copy's list only, making 3 against the source's 2.
    copy.AddTile(1, 0, 0, 8, 8, 0, 0, 3, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(copy.m_pInstanceList->count, 4);
    EXPECT_EQ(source->m_pInstanceList->count, 3);
    EXPECT_EQ(copy.m_pTileList->count, 3);
    EXPECT_EQ(source->m_pTileList->count, 2);
    const CRoomInstanceRecord& added = copy.m_pInstanceList->items[3];
    EXPECT_EQ(added.x, 12);
    EXPECT_EQ(added.y, -3);
    EXPECT_EQ(added.colour, 0xFFFFFFFFu);
    EXPECT_EQ(added.codeListIndex, -1);

    // The new record is placed by the next copy of the room.
    CRoom run;
    // Copying with creation places the two placeable original records plus the new one.
    run.CopyFrom(&copy, true);
    EXPECT_EQ(run.m_Active.count, 3);
    EXPECT_NE(InstanceIdMap.Find(id), nullptr);
    run.Free();

    copy.ClearTiles();
    // Clearing empties only the copy's lists; the source still has its 2 tiles.
    copy.ClearInstances();
    EXPECT_EQ(copy.m_pTileList->count, 0);
    EXPECT_EQ(copy.m_pInstanceList->count, 0);
    EXPECT_EQ(source->m_pTileList->count, 2);
}

TEST_F(RoomRecord, EmptyInstanceListMeansNoListAndNoOwnIds)
{
    gdw::Game game;
    game.AddRoom(gdw::Room("rm_empty"));
    ASSERT_TRUE(LoadRooms(game));
    CRoom* r = Room_Get(0);
    // A room with no instance records has a null list, and copying it registers no ids.
    EXPECT_EQ(r->m_pInstanceList, nullptr);
    CRoom run;
    run.CopyFrom(r, true);
    EXPECT_EQ(run.m_pOwnIds, nullptr);
    EXPECT_EQ(run.m_Active.count, 0);
    EXPECT_EQ(r->m_pCode, nullptr);
}

TEST_F(RoomRecord, RecordsPastTheEighthAreIgnored)
{
    gdw::Game game;
    gdw::Room r("rm_many");
    // Twelve records are written for each kind, but only the first eight are read. Slot 7 holds
    // the eighth record.
    r.backgrounds.resize(12);
    r.views.resize(12);
    for (int i = 0; i < 12; ++i) {
        r.backgrounds[size_t(i)].index = i;
        r.views[size_t(i)].hborder = 100 + i;
    }
    game.AddRoom(r);
    ASSERT_TRUE(LoadRooms(game));
    CRoom* room8 = Room_Get(0);
    EXPECT_EQ(room8->m_pBackgrounds[7]->index, 7);
    EXPECT_EQ(room8->m_pViews[7]->hborder, 107);
}

TEST_F(RoomRecord, OldVersionsReadNoPhysicsBlock)
{
    gdw::Game game = FullGame();
    // Version 5 skips the physics block, so the physics fields keep their defaults.
    HeaderVersion = 5;
    ASSERT_TRUE(LoadRooms(game));
    EXPECT_FALSE(Room_Get(0)->m_physicsWorld);
    EXPECT_EQ(Room_Get(0)->m_physicsGravityX, 0);
}

// Every offset of the record is checked: one past the end of the file (or a
// count the file cannot hold) fails the load with a message, never a crash.
TEST_F(RoomRecord, DamagedRecordsFailTheLoad)
{
    struct Case {
        const char* what;
        std::function<void(RoomRecord*, uint32_t room, uint32_t end)> damage;
    };
    // Points the list offset stored at room+field at the file's end.
    auto listField = [](uint32_t field) {
        return [field](RoomRecord* t, uint32_t room, uint32_t end) { t->Put32(room + field, end); };
    };
    // Follows the list offset, whose first word is the count, and points the first record's offset
    // at the file's end.
    auto firstRecord = [](uint32_t field) {
        return [field](RoomRecord* t, uint32_t room, uint32_t end) {
            uint32_t list = gdw::ReadU32(t->out.bytes, room + field);
            t->Put32(list + 4, end);
        };
    };
    // Sets the count word to 0x40000000 entries, far more than the file can hold.
    auto hugeCount = [](uint32_t field) {
        return [field](RoomRecord* t, uint32_t room, uint32_t) {
            uint32_t list = gdw::ReadU32(t->out.bytes, room + field);
            t->Put32(list, 0x40000000u);
        };
    };
    const Case cases[] = {
        {"name", listField(0)},
        {"caption", listField(4)},
        {"background list", listField(40)},
        {"view list", listField(44)},
        {"instance list", listField(48)},
        {"tile list", listField(52)},
        {"background record", firstRecord(40)},
        {"view record", firstRecord(44)},
        {"instance record", firstRecord(48)},
        {"tile record", firstRecord(52)},
        {"background count", hugeCount(40)},
        {"instance count", hugeCount(48)},
        {"tile record near the end",
         [](RoomRecord* t, uint32_t room, uint32_t end) {
             uint32_t list = gdw::ReadU32(t->out.bytes, room + 52);
             // The offset lies inside the file, but a tile record starting there runs past the
             // end.
             t->Put32(list + 4, end - 47);  // starts inside, ends outside
         }},
        {"room offset", [](RoomRecord* t, uint32_t, uint32_t end) {
             const gdw::ChunkInfo* c = t->out.layout.Find("ROOM");
             // payload+4 holds the first room's offset in the chunk's table, after the count.
             t->Put32(c->payload + 4, end);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        // The callback runs on the written bytes before the load and locates the room record
        // through its "ROOM[0]" symbol.
        bool ok = LoadRooms(FullGame(), [&](gdw::Bytes& bytes, uint32_t) {
            c.damage(this, out.layout.Symbol("ROOM[0]"), uint32_t(bytes.size()));
        });
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
        // Tables and object types are rebuilt so each case starts from the same state.
        Room_FreeTable();
        SetCurrentRoom(room, 0);
        Object_FreeAll();
        Object_InitTable();
    }
}

TEST_F(RoomRecord, NewRoomHasAPrivateEmptyRecord)
{
    CRoom r;
    // InitAsNew gives the room its own empty record list and speed 30, so records can be added and
    // later placed.
    r.InitAsNew();
    EXPECT_TRUE(r.m_hasSourceRecord);
    ASSERT_NE(r.m_pInstanceList, nullptr);
    EXPECT_EQ(r.m_pInstanceList->count, 0);
    EXPECT_EQ(r.m_sourceSpeed, 30);
    int a = AddType("obj_a");
    r.AddInstanceRecord(1, 2, a);
    CRoom run;
    run.CopyFrom(&r, true);
    EXPECT_EQ(run.m_Active.count, 1);
    EXPECT_EQ(run.m_ownIdCount, 1);
    run.Free();
}

// --- The older stream form -------------------------------------------------------------------

void WriteStreamRoom(CStream& s, int32_t instances, int32_t backgrounds)
{
    // 541 is the stream form's version word; LoadFromStream refuses 540.
    s.WriteInteger(541);
    s.WriteString("Cap");
    s.WriteInteger(320);
    s.WriteInteger(200);
    s.WriteInteger(45);
    s.WriteBoolean(true);
    s.WriteInteger(0xFF00);
    s.WriteBoolean(false);
    s.WriteString("code");
    s.WriteInteger(backgrounds);
    for (int i = 0; i < backgrounds; ++i) {
        s.WriteBoolean(true);
        s.WriteBoolean(false);
        s.WriteInteger(i);
        for (int k = 0; k < 2; ++k) s.WriteInteger(3);
        s.WriteBoolean(false);
        s.WriteBoolean(true);
        for (int k = 0; k < 2; ++k) s.WriteInteger(1);
        s.WriteBoolean(false);
    }
    // Views enabled, one view record of 13 integers; the last integer, 13, is read as the view's
    // index.
    s.WriteBoolean(true);
    s.WriteInteger(1);
    s.WriteBoolean(true);
    for (int k = 0; k < 13; ++k) s.WriteInteger(k + 1);
    s.WriteInteger(instances);
    // Each instance writes four integers and an empty code string, with id 200000+i.
    for (int i = 0; i < instances; ++i) {
        s.WriteInteger(10 * i);
        s.WriteInteger(0);
        s.WriteInteger(0);
        s.WriteInteger(200000 + i);
        s.WriteString("");
    }
    // One tile of nine integers, the last of which (777) is read as the tile's id.
    s.WriteInteger(1);
    for (int k = 0; k < 9; ++k) s.WriteInteger(k == 8 ? 777 : k);
}

TEST_F(RoomRecord, StreamFormReadsAndRefusesBadStreams)
{
    AddType("obj_a");
    CStream s;
    // Ten backgrounds are written, but only eight slots exist; slot 7 holds index 7.
    WriteStreamRoom(s, 2, 10);
    s.SetPosition(0);
    CRoom r;
    ASSERT_TRUE(r.LoadFromStream(&s));
    EXPECT_STREQ(r.m_pCaption, "Cap");
    EXPECT_EQ(r.m_speed, 45);
    EXPECT_TRUE(r.m_persistent);
    EXPECT_EQ(r.m_pBackgrounds[7]->index, 7);
    EXPECT_TRUE(r.m_enableViews);
    EXPECT_EQ(r.m_pViews[0]->index, 13);
    EXPECT_EQ(r.m_Active.count, 2);
    EXPECT_EQ(InstanceIdMap.Find(200000), nullptr) << "the list only";
    ASSERT_EQ(r.m_tileCount, 1);
    EXPECT_EQ(r.m_pTiles[0].id, 777);
    EXPECT_FALSE(r.m_physicsWorld);

    CStream wrong;
    wrong.WriteInteger(540);
    wrong.SetPosition(0);
    // A wrong version fails the load and leaves no active instances.
    EXPECT_FALSE(r.LoadFromStream(&wrong));
    EXPECT_EQ(r.m_Active.count, 0);

    // An instance count the stream cannot hold fails before any allocation.
    CStream bad;
    WriteStreamRoom(bad, 0, 0);
    // The instance count sits after the view: patch it to a huge value.
    int32_t end = bad.GetPosition();
    // With no instances, the instance count is followed by the tile count and one nine-integer
    // tile, 40 bytes in all. The count therefore sits 44 bytes before the end.
    int32_t at = end - 4 - 40;  // instance count, then the tile count and one tile
    bad.SetPosition(at);
    bad.WriteInteger(0x7FFFFFFF);
    bad.SetPosition(0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(r.LoadFromStream(&bad));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("bad instance count"), std::string::npos) << log;

    // A stream cut short never crashes.
    for (int32_t cut = 0; cut < end; cut += 7) {
        CStream part;
        part.WriteBuffer(bad.GetMemory(), cut);
        part.SetPosition(0);
        testing::internal::CaptureStdout();
        r.LoadFromStream(&part);
        testing::internal::GetCapturedStdout();
    }
    r.Free();
}

}  // namespace
