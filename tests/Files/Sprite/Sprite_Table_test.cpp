// The sprite table: the name index, game-data sprites and run-time
// additions, replacements, duplicates, assignments and deletions, and
// additions from files and addresses.

#include <gtest/gtest.h>

#include <string>

#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Platform/NameHashMap.h"
#include "sprite_test_support.h"
#include "support/ImageFixtures.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace SpriteTest;

TEST(NameIndex, MurmurHashOfKnownTexts)
{
    // Fixed results pin the hash that the name index uses; the empty text hashes to 0.
    EXPECT_EQ(MurmurHash3_String(""), 0u);
    EXPECT_EQ(MurmurHash3_String("hello"), 0x248BFA47u);
    EXPECT_EQ(MurmurHash3_String("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
}

TEST(NameIndex, GrowsAtTheHundredAndFourthName)
{
    NameHashMap map(128);
    std::vector<std::string> names;
    for (int i = 0; i < 104; ++i) names.push_back("name" + std::to_string(i));
    // 103 names fit in 128 slots. The 104th doubles the capacity to 256, and the loop after it
    // shows that every name survived the rehash.
    for (int i = 0; i < 103; ++i) map.Insert(names[size_t(i)].c_str(), i);
    EXPECT_EQ(map.Capacity(), 128);
    map.Insert(names[103].c_str(), 103);
    EXPECT_EQ(map.Capacity(), 256);
    for (int i = 0; i < 104; ++i) EXPECT_EQ(map.Find(names[size_t(i)].c_str()), i);
    // Clear removes the entries but keeps the grown table.
    map.Clear();
    EXPECT_EQ(map.Capacity(), 256) << "a cleared map keeps its capacity";
    EXPECT_EQ(map.Find("name1"), -1);
}

TEST(NameIndex, KeysWhoseHashesCollideAreTwoEntries)
{
    // These two texts share their 31-bit hash.
    const char* a = "spr_64232";
    const char* b = "spr_73307";
    // The map compares hashes masked to 31 bits. Equal masked hashes for different texts force the
    // lookup to compare the texts themselves.
    ASSERT_EQ(MurmurHash3_String(a) & 0x7FFFFFFFu, MurmurHash3_String(b) & 0x7FFFFFFFu);
    NameHashMap map;
    map.Insert(a, 1);
    EXPECT_EQ(map.Find(b), -1) << "a hash alone never answers";
    map.Insert(b, 2);
    EXPECT_EQ(map.Find(a), 1);
    EXPECT_EQ(map.Find(b), 2);
    EXPECT_EQ(map.Count(), 2);
    // After removing a, b must still be found at its new place and not be lost behind the emptied
    // slot.
    map.Remove(a);
    EXPECT_EQ(map.Find(a), -1);
    EXPECT_EQ(map.Find(b), 2) << "moved back into its place";
    // The same text in another block is the same key.
    std::string copy = b;
    // Keys are compared by content, so a copy of b's text replaces b's value and the count stays
    // at 1.
    map.Insert(copy.c_str(), 3);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Find(b), 3);
    map.Insert("", 9);
    EXPECT_EQ(map.Find(""), 9) << "the empty text is a key like any other";
}

TEST(NameIndex, RemovalsKeepEveryOtherKeyFindable)
{
    NameHashMap map(16);
    std::vector<std::string> names;
    // Multiplying by 7919 spreads 200 distinct keys through a table that starts at 16 and must
    // grow several times.
    for (int i = 0; i < 200; ++i) names.push_back("k" + std::to_string(i * 7919));
    for (int i = 0; i < 200; ++i) map.Insert(names[size_t(i)].c_str(), i);
    // Every third key is removed, i = 0, 3, ... 198, which is 67 keys, leaving 133. Removing an
    // absent key changes nothing.
    for (int i = 0; i < 200; i += 3) map.Remove(names[size_t(i)].c_str());
    for (int i = 0; i < 200; ++i) EXPECT_EQ(map.Find(names[size_t(i)].c_str()), i % 3 == 0 ? -1 : i) << i;
    map.Remove("absent");
    EXPECT_EQ(map.Count(), 200 - 67);
}

class SpriteTableOps : public SpriteTable {
protected:
    // Loads three game-data sprites, so spr_a, spr_b and spr_c hold slots 0, 1 and 2 before each
    // test.
    void SetUp() override
    {
        SpriteTable::SetUp();
        gdw::Game g;
        for (const char* name : {"spr_a", "spr_b", "spr_c"}) {
            gdw::Sprite s;
            s.name = name;
            g.AddSprite(s);
        }
        ASSERT_TRUE(Load(g));
    }
};

TEST_F(SpriteTableOps, RuntimeSlotsFollowTheGameData)
{
    // Run-time slots follow the game data's: the first added slot is 3 and is named "__newsprite"
    // followed by its index.
    EXPECT_EQ(Sprite_AddEmpty(), 3);
    EXPECT_EQ(Sprite_Find("__newsprite3"), 3);
    EXPECT_STREQ(Sprite_GetName(3), "__newsprite3");
    EXPECT_EQ(Sprite_Get(3)->m_index, 3);
    EXPECT_EQ(Sprite_Find("spr_b"), 1);
    EXPECT_EQ(Sprite_Get(-1), nullptr);
    EXPECT_EQ(Sprite_Get(4), nullptr);
    EXPECT_STREQ(Sprite_GetName(99), "<undefined>");
}

TEST_F(SpriteTableOps, DeleteKeepsTheCount)
{
    // Deleting empties the slot but keeps the count and the other slots' indexes. Deleting the
    // slot again, or one past the count, returns false.
    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_EQ(Sprite_GetCount(), 3);
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_b"), -1);
    EXPECT_EQ(Sprite_Get(1), nullptr);
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Delete(7));
    EXPECT_EQ(Sprite_Find("spr_c"), 2);
}

TEST_F(SpriteTableOps, AssignAndDuplicateOfRuntimeSprites)
{
    CSprite* src = RuntimeSprite({Shape(4, 2, [](int x, int) { return x > 1; }), Shape(4, 2, [](int, int) { return true; })});
    const int32_t source = src->m_index;
    // Assign copies the source's frames into slot 0 but keeps that slot's name and index. The
    // bitmaps and textures are the slot's own copies.
    ASSERT_TRUE(Sprite_Assign(0, source));
    CSprite* dst = Sprite_Get(0);
    EXPECT_EQ(dst->m_numFrames, 2);
    EXPECT_STREQ(dst->m_pName, "spr_a") << "the slot's name";
    EXPECT_EQ(dst->m_index, 0);
    EXPECT_NE(dst->m_bitmaps.items[0], src->m_bitmaps.items[0]) << "own copies of the frames";
    EXPECT_NE(dst->GetTexture(0), src->GetTexture(0));
    EXPECT_TRUE(dst->m_masksBuilt);
    // Assigning a slot to itself returns true and leaves its frames as they were.
    EXPECT_TRUE(Sprite_Assign(source, source)) << "onto itself: nothing changes";
    EXPECT_EQ(src->m_numFrames, 2);
    EXPECT_FALSE(Sprite_Assign(0, 77));
    // Duplicate returns the new slot's index, or -1 for a source that does not exist.
    const int32_t dup = Sprite_Duplicate(source);
    ASSERT_GE(dup, 0);
    EXPECT_EQ(Sprite_Get(dup)->m_numFrames, 2);
    EXPECT_EQ(Sprite_Get(dup)->m_bbox.right, src->m_bbox.right);
    EXPECT_TRUE(Sprite_Get(dup)->m_masksBuilt) << "a run-time source: masks from the copied frames";
    EXPECT_EQ(Sprite_Duplicate(1000), -1);
}

TEST_F(SpriteTableOps, AdditionsFromFiles)
{
    RunnerTest::TempArea area;
    RunnerTest::GameInArea game(area);
    // An 8 x 4 opaque PNG. Cut into 2 frames it gives frames 4 pixels wide, as the width check
    // below expects.
    ImageFixtures::Bytes rgba(8 * 4 * 4, 0xFF);
    const ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(8, 4, rgba);
    area.Write("bundle/ship.png", png);
    area.Write("bundle/ship.qks", png);
    area.Write("bundle/broken.png", std::string("not an image"));

    // A file that cannot be opened gives its slot back, so the count stays 3.
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_GetCount(), 3) << "the slot is given back";
    // An image that fails to decode leaves its slot's name in the index, and the slot stays empty;
    // the next addition reuses index 3.
    EXPECT_EQ(Sprite_Add("broken.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Find("__newsprite3"), 3) << "the failed slot's name stays in the index";
    EXPECT_FALSE(Sprite_Exists(3));
    EXPECT_EQ(Sprite_Add("ship.qks", 1, false, false, false, true, 0, 0), -1) << "a vector file: no image route";
    // The last two arguments are the origin, read back as m_xorigin 1.
    const int32_t ship = Sprite_Add("ship.png", 2, false, false, false, true, 1, 2);
    EXPECT_EQ(ship, 3) << "the failed additions' index";
    const CSprite* s = Sprite_Get(ship);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_numFrames, 2);
    EXPECT_EQ(s->m_width, 4);
    EXPECT_EQ(s->m_xorigin, 1);
    EXPECT_STREQ(s->m_pName, "__newsprite3");
    EXPECT_EQ(Sprite_Find("__newsprite3"), 3);

    // Replace returns false for a missing file or an index beyond the table. A deleted slot can be
    // refilled by Replace.
    EXPECT_FALSE(Sprite_Replace(ship, "missing.png", 1, false, false, false, true, 0, 0));
    EXPECT_TRUE(Sprite_Replace(ship, "ship.png", 1, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(ship)->m_numFrames, 1);
    EXPECT_FALSE(Sprite_Replace(17, "ship.png", 1, false, false, false, true, 0, 0));
    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_TRUE(Sprite_Replace(1, "ship.png", 1, false, false, false, true, 0, 0)) << "an emptied slot is refilled";
    EXPECT_TRUE(Sprite_Exists(1));
    const int32_t alpha = Sprite_AddAlpha("ship.png", 1, true, true, 0, 0);
    ASSERT_EQ(alpha, 4);
    EXPECT_TRUE(Sprite_Get(alpha)->m_transparent);
    EXPECT_EQ(Sprite_AddAlpha("missing.png", 1, true, true, 0, 0), -1);
    // ReplaceAlpha gives slot 0 two frames but keeps the slot's game-data name.
    EXPECT_TRUE(Sprite_ReplaceAlpha(0, "ship.png", 2, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(0)->m_numFrames, 2);
    EXPECT_STREQ(Sprite_Get(0)->m_pName, "spr_a");
}

TEST_F(SpriteTableOps, AddressesAnswerAtOnceWithoutFrames)
{
    AsyncRequest_FreeAll();
    // An address answers at once with a slot of 0 frames, which the download fills later.
    const int32_t web = Sprite_Add("http://127.0.0.1:9/none.png", 1, false, true, false, true, 0, 0);
    EXPECT_EQ(web, 3);
    EXPECT_TRUE(Sprite_Exists(web));
    EXPECT_EQ(Sprite_Get(web)->m_numFrames, 0);
    // Replace with an address returns false, yet the request count below shows that it also queues
    // a request.
    EXPECT_FALSE(Sprite_Replace(0, "https://127.0.0.1:9/none.png", 1, false, true, false, true, 0, 0));
    int requests = 0;
    // The queued requests are counted by walking the list through m_pNext.
    for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext) ++requests;
    EXPECT_EQ(requests, 2);
    AsyncRequest_FreeAll();
}

TEST_F(SpriteTableOps, ADownloadCompletesIntoItsSlot)
{
    Ds_FreeAll();
    AsyncRequest_FreeAll();
    ImageFixtures::Bytes rgba(6 * 2 * 4, 0xFF);
    const ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(6, 2, rgba);
    struct Case {
        const char* what;
        int status;
        std::string body;
        int frames;        // expected afterwards
        const char* line;  // console line expected, or null
    } cases[] = {
        {"an image", 200, std::string(png.begin(), png.end()), 3, nullptr},
        {"not found, with a page", 404, "<html>missing</html>", 0, nullptr},
        {"undecodable", 200, "GIF8 but no more", 0, "Failed to decode data in Sprite_Add http://host/a.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.Clear();
        const int32_t index = Sprite_Add("http://host/a.png", 3, false, true, false, true, 0, 0);
        HTTP_REQ_CONTEXT* request = AsyncRequestList;
        ASSERT_NE(request, nullptr);
        // Completes the newest request with the case's body and status. Its result callback then
        // fills a map and returns 60.
        HTTP_RequestComplete(c.body.data(), c.status, "", request->m_id, int(c.body.size()), nullptr);
        int map = -1;
        EXPECT_EQ(request->m_pResult(request, request->m_pUserData, &map), 60);
        EXPECT_EQ(RunnerTest::MapEntryText(map, "filename"), "http://host/a.png");
        EXPECT_EQ(RunnerTest::MapEntryText(map, "id"), std::to_string(index));
        EXPECT_EQ(RunnerTest::MapEntryText(map, "http_status"), std::to_string(c.status));
        // Status "0" means a body arrived, whatever the HTTP status.
        EXPECT_EQ(RunnerTest::MapEntryText(map, "status"), "0") << "a body arrived";
        EXPECT_EQ(Sprite_Get(index)->m_numFrames, c.frames);
        EXPECT_STREQ(Sprite_Get(index)->m_pName, Sprite_GetName(index));
        if (c.line) {
            EXPECT_NE(console.Text().find(c.line), std::string::npos) << console.Text();
        }
        DsMap_Destroy(map);
        AsyncRequest_FreeAll();
    }
    // No body: status -1.
    Sprite_Add("http://host/b.png", 1, false, true, false, true, 0, 0);
    HTTP_REQ_CONTEXT* request = AsyncRequestList;
    HTTP_RequestComplete(nullptr, 500, "", request->m_id, 0, nullptr);
    // Clearing the received count makes the callback see no body, which it reports as status -1.
    request->m_received = 0;
    int map = -1;
    request->m_pResult(request, request->m_pUserData, &map);
    EXPECT_EQ(RunnerTest::MapEntryText(map, "status"), "-1");
    DsMap_Destroy(map);
    AsyncRequest_FreeAll();
}

}  // namespace
