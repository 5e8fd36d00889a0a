// A run-time room's save record: round trip, tile ids, registration of the
// loaded instances, the physics report, and records that do not read whole.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Files/Buffer/IBuffer.h"
#include "tests/Files/Room/room_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

// Each test gets one object type whose sprite is set after the type is made; tests call Fill, then
// Save, then Load, and keep first, second and asleep so the loaded instances can be matched to the
// saved ones by id.
class RoomSave : public RoomWorld {
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        int sprite = SpriteFixtures::AddSolid("spr_box", 16, 16, 0, 0, tagQKRECT{0, 0, 15, 15}, 1, false);
        type = AddType("obj_box", -1, 5);
        Object_Get(type)->m_spriteIndex = sprite;
    }

    // The current room filled with something of everything.
    void Fill()
    {
        room->m_pCaption = String_Duplicate("Level 1");
        room->m_width = 800;
        room->m_height = 600;
        room->m_speed = 60;
        room->m_persistent = true;
        room->m_colour = 0x123456;
        room->m_showColour = false;
        room->m_pCodeText = String_Duplicate("code text");
        // Background slot 3 and view 1 are changed so that the round trip checks an entry in the
        // middle of each array, not only the first.
        room->m_pBackgrounds[3]->visible = true;
        room->m_pBackgrounds[3]->index = 7;
        room->m_pBackgrounds[3]->x = 1.5f;
        room->m_pBackgrounds[3]->blend = 0xFF00FF;
        room->m_enableViews = true;
        room->m_pViews[1]->visible = true;
        // The fractions show how the view area is written: 10.75 reads back as 10 and 320.9 as
        // 320, while the angle keeps 12.5.
        room->m_pViews[1]->xview = 10.75f;
        room->m_pViews[1]->wview = 320.9f;
        room->m_pViews[1]->angle = 12.5f;
        room->m_pViews[1]->index = type;
        // The same tile is appended twice, with x moved and visibility cleared for the second;
        // RoundTrip compares the loaded tiles' ids with the ids these appends gave.
        CRoomTile tile;
        tile.x = 32;
        tile.depth = 1000;
        room->AppendTile(tile);
        tile.x = 64;
        tile.visible = false;
        room->AppendTile(tile);
        first = Make(type, 10, 20);
        *first->GetVarRefDirect(0) = Real(42);
        second = Make(type, 30, 40);
        // Second is queued for a depth change and asleep for deactivation; UpdateActiveLists
        // applies both, leaving second ahead of first in the active list and asleep alone in the
        // deactivated list.
        second->i_depth = -3;
        PendingDepthChanges.Add(second);
        asleep = Make(type, 50, 60);
        asleep->i_deactivated = true;
        PendingActivations.Add(asleep);
        UpdateActiveLists();
    }

    std::unique_ptr<IBuffer> Save(int alignment = 1)
    {
        // The buffer starts at 64 bytes and grows; EmptyRoomAndAlignedBuffer passes an alignment
        // of 4 and expects a used size that is a multiple of 4.
        auto b = std::make_unique<Buffer_Standard>(64, int32_t(eBuffer_Grow), alignment);
        room->Serialise(b.get());
        return b;
    }

    // A fresh room read from the buffer's start; null when it failed (the
    // room is freed then).
    CRoom* Load(IBuffer* b, bool registerInstances)
    {
        // Save leaves the position at the end of the record, so reading must start again from 0.
        b->Seek(0, 0);
        CRoom* loaded = new CRoom();
        // A failed read may leave part of a room built, so it is freed before null is returned.
        if (!loaded->Deserialise(b, registerInstances)) {
            loaded->Free();
            delete loaded;
            return nullptr;
        }
        return loaded;
    }

    // Accepts null, so patch can discard the result of a failed load without checking it.
    static void Discard(CRoom* r)
    {
        if (!r) return;
        r->Free();
        delete r;
    }

    int type = -1;
    CInstance *first = nullptr, *second = nullptr, *asleep = nullptr;
};

TEST_F(RoomSave, RoundTrip)
{
    Fill();
    // Taken before the save and load, so equality afterwards shows that the loaded tiles reuse
    // their saved ids rather than taking new ones.
    int32_t lastTile = Room_GetLastTileId();
    int32_t tileIds[2] = {room->m_pTiles[0].id, room->m_pTiles[1].id};
    auto b = Save();
    CRoom* loaded = Load(b.get(), false);
    ASSERT_NE(loaded, nullptr);
    // A read that stops early or runs on would leave the position short of, or past, the bytes
    // written.
    EXPECT_EQ(b->m_Position, b->m_UsedSize) << "the whole record was read";

    EXPECT_STREQ(loaded->m_pCaption, "Level 1");
    EXPECT_STREQ(loaded->m_pCodeText, "code text");
    EXPECT_EQ(loaded->m_width, 800);
    EXPECT_EQ(loaded->m_height, 600);
    EXPECT_EQ(loaded->m_speed, 60);
    EXPECT_TRUE(loaded->m_persistent);
    EXPECT_EQ(loaded->m_colour, 0x123456u);
    EXPECT_FALSE(loaded->m_showColour);
    EXPECT_TRUE(loaded->m_pBackgrounds[3]->visible);
    EXPECT_EQ(loaded->m_pBackgrounds[3]->index, 7);
    EXPECT_EQ(loaded->m_pBackgrounds[3]->x, 1.5f);
    EXPECT_EQ(loaded->m_pBackgrounds[3]->blend, 0xFF00FFu);
    EXPECT_TRUE(loaded->m_enableViews);
    EXPECT_EQ(loaded->m_pViews[1]->xview, 10.0f) << "the view area is saved as integers";
    EXPECT_EQ(loaded->m_pViews[1]->wview, 320.0f);
    EXPECT_EQ(loaded->m_pViews[1]->angle, 12.5f);
    EXPECT_EQ(loaded->m_pViews[1]->index, type);

    ASSERT_EQ(loaded->m_tileCount, 2);
    EXPECT_EQ(loaded->m_pTiles[0].id, tileIds[0]);
    EXPECT_EQ(loaded->m_pTiles[1].id, tileIds[1]);
    EXPECT_EQ(loaded->m_pTiles[1].x, 64.0f);
    EXPECT_FALSE(loaded->m_pTiles[1].visible);
    EXPECT_EQ(Room_GetLastTileId(), lastTile) << "loading uses up no tile ids";

    ASSERT_EQ(loaded->m_Active.count, 2);
    ASSERT_EQ(loaded->m_Deactive.count, 1);
    CInstance* a = loaded->m_Active.first;  // depth -3 first
    CInstance* c = a->i_active_next;
    EXPECT_EQ(a->i_id, second->i_id);
    EXPECT_EQ(c->i_id, first->i_id);
    EXPECT_EQ(c->i_x, 10.0f);
    EXPECT_EQ(c->GetVarRefDirect(0)->val, 42.0);
    EXPECT_EQ(loaded->m_Deactive.first->i_id, asleep->i_id);
    EXPECT_TRUE(loaded->m_Deactive.first->i_deactivated);

    // Unregistered: the saved instances still own the ids and the object's lists.
    EXPECT_EQ(InstanceIdMap.Find(first->i_id), first);
    EXPECT_EQ(Object_Get(type)->m_instances.count, 2);
    EXPECT_EQ(c->i_listed_object, nullptr);
    Discard(loaded);
}

TEST_F(RoomSave, RegisteredLoad)
{
    Fill();
    auto b = Save();
    int32_t ids[3] = {first->i_id, second->i_id, asleep->i_id};
    // With the originals freed, the id map is empty, so every id found after the load belongs to
    // the loaded room.
    room->FreeActiveList();
    room->FreeDeactivatedList();
    ASSERT_EQ(InstanceIdMap.m_count, 0);
    CRoom* loaded = Load(b.get(), true);
    ASSERT_NE(loaded, nullptr);
    for (int32_t id : ids) EXPECT_NE(InstanceIdMap.Find(id), nullptr) << id;
    EXPECT_EQ(Object_Get(type)->m_instances.count, 2) << "the deactivated one stays out of the lists";
    Discard(loaded);
    // Freeing the loaded room removes the ids it registered.
    EXPECT_EQ(InstanceIdMap.m_count, 0);
}

TEST_F(RoomSave, EmptyRoomAndAlignedBuffer)
{
    // Fill is not called, so the room has no tiles, no caption and no instances.
    auto b = Save(4);
    EXPECT_EQ(b->m_UsedSize % 4, 0);
    CRoom* loaded = Load(b.get(), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_tileCount, 0);
    EXPECT_EQ(loaded->m_pTiles, nullptr) << "no tile array for 0 tiles";
    EXPECT_EQ(loaded->m_pCaption, nullptr) << "an empty caption reads as none";
    EXPECT_EQ(loaded->m_Active.count, 0);
    Discard(loaded);
}

TEST_F(RoomSave, PhysicsRoomsReportAndStillWrite)
{
    Fill();
    auto plain = Save();
    // The physics flag only adds an error report: the bytes written match the plain save exactly.
    room->m_physicsWorld = true;
    std::unique_ptr<IBuffer> withPhysics;
    std::string text = Capture([&] { withPhysics = Save(); });
    EXPECT_NE(text.find("ERROR: game_save unavailable for rooms using physics"), std::string::npos) << text;
    ASSERT_EQ(withPhysics->m_UsedSize, plain->m_UsedSize);
    EXPECT_EQ(memcmp(withPhysics->m_pData, plain->m_pData, size_t(plain->m_UsedSize)), 0);
}

TEST_F(RoomSave, RecordsThatDoNotReadWholeAreRefused)
{
    Fill();
    auto b = Save();
    int32_t size = b->m_UsedSize;
    int32_t lastTile = Room_GetLastTileId();
    int32_t ids = InstanceIdMap.m_count;
    // Every cut of the record.
    for (int32_t cut = 0; cut < size; ++cut) {
        Buffer_Standard part(cut, eBuffer_Fixed, 1);
        if (cut > 0) memcpy(part.m_pData, b->m_pData, size_t(cut));
        part.m_UsedSize = cut;
        CRoom* loaded = Load(&part, true);
        ASSERT_EQ(loaded, nullptr) << cut;
    }
    // Failed registered loads leave the tile id counter, the id map and the object's instance list
    // as they were.
    EXPECT_EQ(Room_GetLastTileId(), lastTile);
    EXPECT_EQ(InstanceIdMap.m_count, ids) << "nothing registered by a failed load";
    EXPECT_EQ(Object_Get(type)->m_instances.count, 2);

    // Counts that the bytes cannot hold, and an instance of no object.
    auto patch = [&](int32_t offset, int32_t value) {
        Buffer_Standard copy(size, eBuffer_Fixed, 1);
        memcpy(copy.m_pData, b->m_pData, size_t(size));
        copy.m_UsedSize = size;
        memcpy(copy.m_pData + offset, &value, 4);
        CRoom* loaded = Load(&copy, false);
        bool ok = loaded != nullptr;
        Discard(loaded);
        return ok;
    };
    // The tile count follows the fixed part: caption, 6 words, code text, 8
    // backgrounds of 13 words, the views flag and 8 views of 16 words.
    int32_t tileCount = int32_t(strlen("Level 1") + 1 + 6 * 4 + strlen("code text") + 1 + 8 * 13 * 4 + 4 + 8 * 16 * 4);
    int32_t stored;
    memcpy(&stored, b->m_pData + tileCount, 4);
    ASSERT_EQ(stored, 2);
    EXPECT_FALSE(patch(tileCount, -1));
    EXPECT_FALSE(patch(tileCount, 0x7FFFFFFF));
    // Past the tile count come 2 tiles of 14 words each: 974 + 4 + 112 = 1090, the offset of the
    // active count.
    int32_t activeCount = tileCount + 4 + 2 * 14 * 4;
    memcpy(&stored, b->m_pData + activeCount, 4);
    ASSERT_EQ(stored, 2);
    // 100000 instances cannot fit in the bytes that remain, so the count itself must be refused.
    EXPECT_FALSE(patch(activeCount, 100000));
    // 8 bytes into the first instance record is its object index; 4444 names no object, while
    // writing type back loads, which shows the offset is the right field.
    EXPECT_FALSE(patch(activeCount + 4 + 8, 4444)) << "first instance's object index";
    EXPECT_TRUE(patch(activeCount + 4 + 8, type));
}

}  // namespace
