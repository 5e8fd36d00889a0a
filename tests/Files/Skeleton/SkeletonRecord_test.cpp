// A skeleton sprite through the game data: the description names the
// skeleton's files, the writer stores them as the sprite record's payload,
// and the sprite chunk's reader loads the skeleton from it.

#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/SkeletonData.h"
#include "Files/Skeleton/SkeletonInstance.h"
#include "Files/Graphics/GR_Texture.h"
#include "skeleton_sprite_support.h"
#include "skeleton_test_support.h"
#include "tests/Files/Sprite/sprite_test_support.h"
#include "tools/gamedata/Description.h"

using namespace SkeletonTest;

namespace {

class SkeletonRecord : public SpriteTest::SpriteTable {
protected:
    void TearDown() override
    {
        SpriteTest::SpriteTable::TearDown();
        SkeletonHost_SetTextureSource(nullptr, 0, 0, 0);
    }
    // A description of one skeleton sprite over the hero's files.
    gdw::Game Describe(const std::string& texture = "hero.png")
    {
        dir.Write("hero.json", kHeroJson);
        dir.Write("hero.atlas", kHeroAtlas);
        ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(64, 32, ImageFixtures::Bytes(64 * 32 * 4, 0xFF));
        dir.Write("hero.png", std::string(png.begin(), png.end()));
        return gdw::ParseDescription("header\nlayer_mode 2\nend\n"
                                     "sprite spr_hero width=40 height=40 xorigin=20 yorigin=20 "
                                     "skeleton_json=hero.json skeleton_atlas=hero.atlas skeleton_texture=" +
                                         texture + "\n",
                                     dir.Path());
    }

    TempDir dir;
};

}  // namespace

TEST_F(SkeletonRecord, TheWritersPayloadLoadsAsASkeletonSprite)
{
    gdw::Game game = Describe();
    ASSERT_EQ(game.sprites.size(), 1u);
    ASSERT_TRUE(game.sprites[0].has_value());
    EXPECT_EQ(game.sprites[0]->kind, 2);
    g_LayerMode = true;
    ASSERT_TRUE(Load(game)) << console.Text();
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(sprite->m_numFrames, SPRITE_SKELETON_FRAMES);
    ASSERT_NE(sprite->m_pSkeleton, nullptr);
    ASSERT_TRUE(sprite->m_pSkeleton->IsValid()) << console.Text();
    const SkeletonData* data = sprite->m_pSkeleton->m_pSkeletonData;
    EXPECT_EQ(data->bonesCount, 3);
    EXPECT_EQ(data->animationsCount, 3);
    // The page took the texture's size from the PNG header.
    const AtlasPage* page = sprite->m_pSkeleton->m_pAtlas->pages;
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->height, 32);
    EXPECT_TRUE(GR_Texture_Exists(AtlasPage_GetTextureId(page)));
}

TEST_F(SkeletonRecord, ATextureThatIsNotAPNGIsRefused)
{
    dir.Write("notes.txt", "just text, no image");
    try {
        Describe("notes.txt");
        FAIL() << "the description was accepted";
    } catch (const gdw::DescriptionError& e) {
        EXPECT_EQ(e.message, "skeleton_texture= is not a PNG file");
    }
}
