// The skeleton sprite: payloads and files, page textures, vertex colours,
// slot drawing into the batch, the draw variants and the lists.

#include <unistd.h>

#include <functional>
#include <vector>

#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/LoadSave.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonBounds.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Skeleton/SkeletonJson.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"
#include "skeleton_sprite_support.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

constexpr float kTolerance = 1e-3f;

// The last n vertices the batch holds for a triangle list of texture.
const SVertexTextured* LastVertices(GLTexture* texture, int n)
{
    auto* end = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 0));
    return end - n;
}

GLTexture* PageTexture(const CSkeletonSprite* sprite)
{
    return GR_Texture_GetGLTexture(AtlasPage_GetTextureId(sprite->m_pAtlas->pages));
}

class SkeletonDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        GR_3D_SetDepth(0);
        ASSERT_TRUE(hero.loaded);
    }
    void TearDown() override
    {
        GR_Batch_Flush();
        Bone_SetYDown(0);
    }

    GLTest::RendererSession session{128, 128};
    RunnerTest::ConsoleCapture quiet{false};
    LoadedSprite hero;
};

}  // namespace

TEST(SkeletonSpritePayload, TextsAreUnscrambledFromTheSharedStartByte)
{
    std::string text = "a text of some length { } 0123456789";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    SkeletonPayload_Scramble(bytes.data(), int64_t(bytes.size()));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()), text);
    EXPECT_EQ(bytes[0], uint8_t('a' + SKELETON_SCRAMBLE_START));
    CSkeletonSprite::UnscrambleText(bytes.data(), int(bytes.size()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // Nothing happens for a length of 0 or less.
    uint8_t one = 7;
    CSkeletonSprite::UnscrambleText(&one, 0);
    CSkeletonSprite::UnscrambleText(&one, -3);
    EXPECT_EQ(one, 7);
}

TEST(SkeletonSpritePayload, APayloadFromTheWriterLoads)
{
    RunnerTest::ConsoleCapture console;
    LoadedSprite hero;
    ASSERT_TRUE(hero.loaded) << console.Text();
    const CSkeletonSprite* sprite = hero.sprite.get();
    EXPECT_TRUE(sprite->IsValid());
    EXPECT_EQ(sprite->m_pSkeletonData->bonesCount, 3);
    EXPECT_EQ(sprite->m_pSkeletonData->animationsCount, 3);
    // The page texture comes from the payload's PNG, at its stored size.
    const AtlasPage* page = sprite->m_pAtlas->pages;
    EXPECT_TRUE(GR_Texture_Exists(AtlasPage_GetTextureId(page)));
    EXPECT_EQ(page->width, 64);
    // The source stays set after the load.
    EXPECT_EQ(SkeletonHost_GetTextureSource().data,
              hero.payload.data() + 20 + std::strlen(kHeroJson) + std::strlen(kHeroAtlas));
    EXPECT_EQ(console.Text().find("Error"), std::string::npos) << console.Text();
}

TEST(SkeletonSpritePayload, EmptyOrBrokenTextsLoadWithoutReadingPastThem)
{
    // No atlas text: a skeleton of bounding boxes alone still loads.
    RunnerTest::ConsoleCapture console;
    const std::string boxes = R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r", "attachment": "b"}],
        "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]}}}}})";
    {
        LoadedSprite sprite(boxes, "");
        EXPECT_TRUE(sprite.loaded) << console.Text();
        ASSERT_NE(sprite.sprite->m_pAtlas, nullptr);
        EXPECT_EQ(sprite.sprite->m_pAtlas->pages, nullptr);
    }
    // No JSON text: the atlas is still read (its key restarted), the data is
    // not, and the reader's error is shown.
    {
        LoadedSprite sprite("", kHeroAtlas);
        EXPECT_FALSE(sprite.loaded);
        EXPECT_FALSE(sprite.sprite->IsValid());
        ASSERT_NE(sprite.sprite->m_pAtlas, nullptr);
        EXPECT_NE(Atlas_FindRegion(sprite.sprite->m_pAtlas, "torso"), nullptr);
        EXPECT_NE(console.Text().find("Error: Invalid skeleton JSON: \n"), std::string::npos) << console.Text();
    }
    // A JSON text cut short ends where its length says, whatever follows.
    console.Clear();
    {
        LoadedSprite sprite(std::string(kHeroJson, 60), kHeroAtlas);
        EXPECT_FALSE(sprite.loaded);
        EXPECT_NE(console.Text().find("Error: Invalid skeleton JSON: "), std::string::npos) << console.Text();
    }
}

TEST(SkeletonSpriteFile, AFileNameEndsAtItsLastDot)
{
    TempDir dir;
    const std::string d = dir.Path();
    ASSERT_EQ(system(("mkdir -p '" + d + "/dir'").c_str()), 0);
    dir.Write("dir/hero.old.atlas", kHeroAtlas);
    dir.Write("dir/hero.old.json", kHeroJson);
    ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(64, 64, ImageFixtures::Bytes(64 * 64 * 4, 0x80));
    dir.Write("dir/hero.png", std::string(png.begin(), png.end()));
    LoadSave_SetPaths((d + "/save").c_str(), d.c_str());
    // A source left set by a payload load does not apply to files.
    const uint8_t junk[] = {0};
    SkeletonHost_SetTextureSource(junk, 1, 5, 5);

    RunnerTest::ConsoleCapture console;
    CSkeletonSprite sprite;
    EXPECT_TRUE(sprite.LoadFromFile((d + "/dir/hero.old.json").c_str()));
    EXPECT_TRUE(sprite.IsValid());
    EXPECT_EQ(SkeletonHost_GetTextureSource().data, nullptr);
    EXPECT_NE(console.Text().find("First region name: torso, x: 0, y: 0\n"
                                  "First page name: hero.png, size: 64, 64\n"
                                  "Default skin name: default\n"),
              std::string::npos)
        << console.Text();
    EXPECT_GE(AtlasPage_GetTextureId(sprite.m_pAtlas->pages), 0);

    // Without the JSON file: "Error: " and the reader's text; not valid.
    console.Clear();
    CSkeletonSprite missing;
    dir.Write("dir/lonely.atlas", kHeroAtlas);
    EXPECT_FALSE(missing.LoadFromFile((d + "/dir/lonely.json").c_str()));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_NE(console.Text().find("Error: Unable to read skeleton file: " + d + "/dir/lonely.json\n"),
              std::string::npos)
        << console.Text();
    // Without the atlas the report lines are skipped.
    console.Clear();
    CSkeletonSprite noAtlas;
    EXPECT_FALSE(noAtlas.LoadFromFile((d + "/dir/nothing.json").c_str()));
    EXPECT_EQ(console.Text().find("First"), std::string::npos);
    LoadSave_SetPaths("", "");
}

TEST(SkeletonSpriteColour, VertexColoursArePackedRedFirstAndClamped)
{
    SkeletonData* data = SkeletonData_Create();
    BoneData* bone = BoneData_Create("b", nullptr);
    Append(data->bones, data->bonesCount, bone);
    Append(data->slots, data->slotsCount, SlotData_Create("s", bone));
    Skeleton* skeleton = Skeleton_Create(data);
    Slot* slot = skeleton->slots[0];
    struct Case {
        float skeletonRed, slotGreen;
        uint32_t colour;
        float alpha;
        uint32_t packed;
    };
    const Case cases[] = {
        {1, 1, 0xFFFFFF, 1, 0xFFFFFFFF},
        {1, 1, 0xFFFFFF, 0.5f, 0x7FFFFFFF},   // alpha 127
        {1, 1, 0x0000FF, 1, 0xFF0000FF},      // a red tint draws red
        {1, 0.5f, 0x00FF00, 1, 0xFF007F00},
        {-1, 1, 0xFFFFFF, 1, 0xFFFFFF00},     // a colour of -1 gives 0
        {2, 1, 0xFFFFFF, 1, 0xFFFFFFFF},      // above 255 stays 255
        {1, 1, 0xFFFFFF, 3, 0xFFFFFFFF},
    };
    for (const Case& k : cases) {
        skeleton->r = k.skeletonRed;
        slot->g = k.slotGreen;
        EXPECT_EQ(CSkeletonSprite::VertexColour(skeleton, slot, k.colour, k.alpha), k.packed)
            << std::hex << k.colour << " " << k.alpha;
    }
    Skeleton_Dispose(skeleton);
    SkeletonData_Dispose(data);
}

TEST_F(SkeletonDraw, SlotsGoIntoTheBatchAsTexturedTriangles)
{
    CSkeletonInstance state(hero.sprite->m_pSkeletonData);
    Bone_SetYDown(1);
    state.Pose(0, 100, 100, 1, 1, 0, nullptr);
    CSkeletonSprite::DrawSlots(state.m_skeleton, 0xFFFFFF, 0.5f);
    // Torso and fist: six vertices each; the bounding box draws nothing.
    const SVertexTextured* v = LastVertices(PageTexture(hero.sprite.get()), 12);
    // The torso: 20 x 20 around the body, which sits 10 above the root (y
    // down): top-left, top-right, bottom-right, bottom-right, bottom-left,
    // top-left.
    const float expected[6][4] = {
        {90, 80, 0, 0}, {110, 80, 20.0f / 64, 0}, {110, 100, 20.0f / 64, 20.0f / 64},
        {110, 100, 20.0f / 64, 20.0f / 64}, {90, 100, 0, 20.0f / 64}, {90, 80, 0, 0},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i][0], kTolerance);
        EXPECT_NEAR(v[i].y, expected[i][1], kTolerance);
        EXPECT_NEAR(v[i].u, expected[i][2], kTolerance);
        EXPECT_NEAR(v[i].v, expected[i][3], kTolerance);
        EXPECT_EQ(v[i].z, GR_3D_GetDepth());
        EXPECT_EQ(v[i].colour, 0x7FFFFFFFu);
    }
    // The fist, 8 x 8 around the arm (5 right of the body).
    EXPECT_NEAR(v[6].x, 101, kTolerance);
    EXPECT_NEAR(v[6].y, 86, kTolerance);
    EXPECT_NEAR(v[6].u, 20.0f / 64, kTolerance);
}

TEST_F(SkeletonDraw, MeshesDrawTheirValidTriangles)
{
    const std::string json = R"({"bones": [{"name": "r"}],
        "slots": [{"name": "m", "bone": "r", "attachment": "cloth"}, {"name": "k", "bone": "r", "attachment": "skin"}],
        "skins": {"default": {
          "m": {"cloth": {"type": "mesh", "path": "torso", "vertices": [0, 0, 10, 0, 10, 10, 0, 10],
                          "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 2, 3, 9, 2, 3, 0]}},
          "k": {"skin": {"type": "skinnedmesh", "path": "fist", "uvs": [0, 0, 1, 0, 1, 1],
                         "vertices": [1, 0, 0, 0, 1, 1, 0, 4, 0, 1, 1, 0, 4, 4, 1], "triangles": [0, 1, 2]}}}}})";
    LoadedSprite sprite(json, kHeroAtlas);
    ASSERT_TRUE(sprite.loaded);
    CSkeletonInstance state(sprite.sprite->m_pSkeletonData);
    Bone_SetYDown(0);
    state.Pose(0, 10, 20, 1, 1, 0, nullptr);
    GLTexture* texture = PageTexture(sprite.sprite.get());
    auto* before = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, 24, 0));
    CSkeletonSprite::DrawSlots(state.m_skeleton, 0xFFFFFF, 1);
    auto* after = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, 24, 0));
    // The mesh's triangle naming vertex 9 is left out: 2 + 1 triangles.
    ASSERT_EQ(after - before, 9);
    EXPECT_NEAR(before[1].x, 20, kTolerance);  // vertex 1 at (10, 0) + (10, 20)
    EXPECT_NEAR(before[3].x, 20, kTolerance);  // the next triangle: 2, 3, 0
    EXPECT_NEAR(before[3].y, 30, kTolerance);
    EXPECT_NEAR(before[7].x, 14, kTolerance);  // skinned vertex 1 at (4, 0) on bone r
    EXPECT_NEAR(before[8].y, 24, kTolerance);
}

TEST_F(SkeletonDraw, DrawVariantsPoseTemporaryStates)
{
    GLTexture* texture = PageTexture(hero.sprite.get());
    auto count = [&](const std::function<void()>& draw) {
        auto* before = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, 24, 0));
        draw();
        auto* after = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, 24, 0));
        return int(after - before);
    };
    CSkeletonSprite* sprite = hero.sprite.get();
    // Without an animation the first restarts each call: the pose depends
    // only on the frame ("walk" moves the body 30 in a second).
    const SVertexTextured* v = nullptr;
    EXPECT_EQ(count([&] { sprite->DrawSkeleton(nullptr, nullptr, 15, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr); }), 12);
    v = LastVertices(texture, 12);
    float atFrame15 = v[0].x;
    EXPECT_EQ(count([&] { sprite->DrawSkeleton(nullptr, nullptr, 15, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr); }), 12);
    EXPECT_NEAR(LastVertices(texture, 12)[0].x, atFrame15, kTolerance);
    EXPECT_NEAR(atFrame15, -10 + 15, kTolerance);  // half of 30

    // The gold skin shows its own fist region.
    EXPECT_EQ(count([&] { sprite->DrawSkeleton("wave", "gold", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr); }), 12);
    EXPECT_NEAR(LastVertices(texture, 6)[0].u, 28.0f / 64, kTolerance);

    // At a time: 0.5 s of "walk" moves the body by 15.
    EXPECT_EQ(count([&] { sprite->DrawSkeletonTime("walk", nullptr, 0.5f, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }), 12);
    EXPECT_NEAR(LastVertices(texture, 12)[0].x, -10 + 15, kTolerance);

    // Another state's attachments: an empty hand draws the torso alone.
    CSkeletonInstance shown(hero.sprite->m_pSkeletonData);
    shown.SetAttachment("hand", nullptr);
    EXPECT_EQ(count([&] { sprite->DrawSkeletonInstance(&shown, nullptr, nullptr, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }),
              6);

    // A sprite without skeleton data draws nothing.
    CSkeletonSprite empty;
    EXPECT_EQ(count([&] { empty.Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }), 0);
    EXPECT_EQ(count([&] { empty.DrawSkeletonTime(nullptr, nullptr, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }), 0);
}

TEST_F(SkeletonDraw, CollisionOutlinesAreLinesAroundTheBoxAndPolygons)
{
    // The hitbox square, 20 x 20 around (64, 64): its outline is lit, its
    // inside is not.
    const uint32_t background = session.Pixel(64, 64);
    hero.sprite->DrawSkeletonCollision(nullptr, 0, 64, 64, 1, 1, 0);
    EXPECT_EQ(session.Pixel(64, 64), background);
    int lit = 0;
    for (int x = 50; x < 80; ++x) lit += session.Pixel(x, 64) != background ? 1 : 0;
    EXPECT_GE(lit, 2);
    EXPECT_LE(lit, 4);
}

TEST(SkeletonSpriteLists, NamesAndSlotMapsGoIntoAList)
{
    LoadedSprite hero;
    ASSERT_TRUE(hero.loaded);
    int id = DsList_Create();
    CDS_List* list = DsList_Get(id);
    hero.sprite->ListAnimations(list);
    hero.sprite->ListSkins(list);
    ASSERT_EQ(list->Size(), 5);
    EXPECT_STREQ(list->GetItem(0)->pRefString->m_pString, "walk");
    EXPECT_STREQ(list->GetItem(2)->pRefString->m_pString, "tick");
    EXPECT_STREQ(list->GetItem(4)->pRefString->m_pString, "gold");
    DsList_Clear(id);

    // One map per slot; a slot without a setup attachment says "(none)".
    SlotData_SetAttachmentName(hero.sprite->m_pSkeletonData->slots[2], nullptr);
    hero.sprite->ListSlots(list);
    ASSERT_EQ(list->Size(), 3);
    CDS_Map* hand = DsMap_Get(int(list->GetItem(1)->val));
    ASSERT_NE(hand, nullptr);
    EXPECT_STREQ(hand->FindText("name")->m_value.pRefString->m_pString, "hand");
    EXPECT_STREQ(hand->FindText("bone")->m_value.pRefString->m_pString, "arm");
    EXPECT_STREQ(hand->FindText("attachment")->m_value.pRefString->m_pString, "fist");
    CDS_Map* hitbox = DsMap_Get(int(list->GetItem(2)->val));
    EXPECT_STREQ(hitbox->FindText("attachment")->m_value.pRefString->m_pString, "(none)");
    for (int i = 0; i < 3; ++i) DsMap_Destroy(int(list->GetItem(i)->val));
    DsList_Destroy(id);
    // No list: nothing.
    hero.sprite->ListSlots(nullptr);
}
