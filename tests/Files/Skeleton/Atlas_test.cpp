// Texture atlas text: pages, regions, name lookups, failures and files.

#include <unistd.h>

#include <vector>

#include "Files/Graphics/GR_Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Skeleton/Atlas.h"
#include "Files/Skeleton/Host.h"
#include "support/ImageFixtures.h"
#include "skeleton_test_support.h"

using namespace SkeletonTest;

namespace {

class AtlasTest : public ::testing::Test {
protected:
    void SetUp() override { SkeletonHost_SetTextureSource(nullptr, 0, 0, 0); }
    void TearDown() override { SkeletonHost_SetTextureSource(nullptr, 0, 0, 0); }

    // Textures of the table that are live.
    static int LiveTextures()
    {
        int live = 0;
        for (int i = 0; i < GR_Texture_TableLength(); ++i) live += GR_Texture_Exists(i) ? 1 : 0;
        return live;
    }

    // Reads text from a block of exactly its bytes (no terminating zero), so
    // that a read past the end shows under the address sanitizer.
    static Atlas* Read(const std::string& text, const char* directory = "")
    {
        std::vector<char> bytes(text.begin(), text.end());
        return Atlas_Create(bytes.data(), int(bytes.size()), directory, nullptr);
    }

    static int PageCount(const Atlas* atlas)
    {
        int n = 0;
        for (AtlasPage* page = atlas->pages; page; page = page->next) ++n;
        return n;
    }
};

const char* const kRegion = "r\n  rotate: false\n  xy: 0, 0\n  size: 1, 1\n  orig: 1, 1\n  offset: 0, 0\n  index: -1\n";

}  // namespace

TEST_F(AtlasTest, ReadsPagesAndRegionsInTextOrder)
{
    AllocationCounter counter;
    Atlas* atlas = Read(
        "\n"
        "hero.png\n"
        "size: 256,128\n"
        "format: RGBA8888\n"
        "filter: Linear,Linear\n"
        "repeat: none\n"
        "head\n"
        "  rotate: false\n"
        "  xy: 2, 4\n"
        "  size: 30, 20\n"
        "  orig: 32, 24\n"
        "  offset: 1, 2\n"
        "  index: -1\n"
        "arm\n"
        "  rotate: true\n"
        "  xy: 64, 32\n"
        "  size: 10, 40\n"
        "  split: 1, 2, 3, 4\n"
        "  pad: 5, 6, 7, 8\n"
        "  orig: 10, 40\n"
        "  offset: 0, 0\n"
        "  index: 3\n"
        "\n"
        "second.png\n"
        "format: Alpha\n"
        "filter: Nearest,Nearest\n"
        "repeat: xy\n"
        "leg\n"
        "  rotate: false\n"
        "  xy: 0, 0\n"
        "  size: 8, 8\n"
        "  orig: 8, 8\n"
        "  offset: 0, 0\n"
        "  index: 0",
        "assets/skel");
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(PageCount(atlas), 2);
    AtlasPage* hero = atlas->pages;
    AtlasPage* second = hero->next;
    EXPECT_STREQ(hero->name, "hero.png");
    EXPECT_EQ(hero->atlas, atlas);
    EXPECT_EQ(hero->width, 256);
    EXPECT_EQ(hero->height, 128);
    EXPECT_EQ(hero->format, ATLAS_RGBA8888);
    EXPECT_EQ(hero->minFilter, ATLAS_LINEAR);
    EXPECT_EQ(hero->magFilter, ATLAS_LINEAR);
    EXPECT_EQ(second->width, 0);  // no size line
    EXPECT_EQ(second->format, ATLAS_ALPHA);
    // No image file at assets/skel/hero.png: the page has no texture.
    EXPECT_EQ(AtlasPage_GetTextureId(hero), -1);

    AtlasRegion* head = Atlas_FindRegion(atlas, "head");
    AtlasRegion* arm = Atlas_FindRegion(atlas, "arm");
    AtlasRegion* leg = Atlas_FindRegion(atlas, "leg");
    ASSERT_TRUE(head && arm && leg);
    EXPECT_EQ(atlas->regions, head);
    EXPECT_EQ(head->next, arm);
    EXPECT_EQ(arm->next, leg);
    EXPECT_EQ(head->page, hero);
    EXPECT_EQ(arm->page, hero);
    EXPECT_EQ(leg->page, second);

    EXPECT_EQ(head->rotate, 0);
    EXPECT_EQ(head->x, 2);
    EXPECT_EQ(head->y, 4);
    EXPECT_EQ(head->width, 30);
    EXPECT_EQ(head->height, 20);
    EXPECT_EQ(head->originalWidth, 32);
    EXPECT_EQ(head->originalHeight, 24);
    EXPECT_EQ(head->offsetX, 1);
    EXPECT_EQ(head->offsetY, 2);
    EXPECT_EQ(head->index, -1);
    EXPECT_EQ(head->splits, nullptr);
    EXPECT_EQ(head->pads, nullptr);
    EXPECT_FLOAT_EQ(head->u, 2.0f / 256);
    EXPECT_FLOAT_EQ(head->v, 4.0f / 128);
    EXPECT_FLOAT_EQ(head->u2, 32.0f / 256);
    EXPECT_FLOAT_EQ(head->v2, 24.0f / 128);

    // A turned region covers height by width pixels on the page.
    EXPECT_EQ(arm->rotate, 1);
    EXPECT_FLOAT_EQ(arm->u2, (64.0f + 40) / 256);
    EXPECT_FLOAT_EQ(arm->v2, (32.0f + 10) / 128);
    ASSERT_TRUE(arm->splits && arm->pads);
    EXPECT_EQ(std::vector<int>(arm->splits, arm->splits + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(arm->pads, arm->pads + 4), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(arm->index, 3);

    EXPECT_EQ(Atlas_FindRegion(atlas, "Head"), nullptr);
    EXPECT_EQ(Atlas_FindRegion(atlas, "missing"), nullptr);

    Atlas_Dispose(atlas);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST_F(AtlasTest, PageHeaderValues)
{
    struct Case {
        const char* header;
        int width, height, format, minFilter, magFilter, uWrap, vWrap;
    };
    const Case cases[] = {
        {"size: 64,32\nformat: RGBA8888\nfilter: MipMap,Nearest\nrepeat: none\n", 64, 32, 6, 6, 0, 0, 0},
        // A one-value first tuple is the format line; an empty format value
        // selects the last name; a one-value filter line leaves mag unknown.
        {"format:\nfilter: Linear\nrepeat: n\n", 0, 0, 6, 1, -1, 0, 0},
        // Names select the last entry that begins with the value.
        {"format: RGB\nfilter: MipMapLinear,MipMapN\nrepeat:\n", 0, 0, 6, 6, 5, 0, 0},
        {"format: Bogus\nfilter: Nearest,Linears\nrepeat: x\n", 0, 0, -1, 0, -1, 2, 1},
        {"format: LuminanceAlpha\nfilter: Linear,Linear\nrepeat: xy\n", 0, 0, 2, 1, 1, 2, 1},
        {"format: Intensity\nfilter: Linear,Linear\nrepeat: y\n", 0, 0, 1, 1, 1, 1, 2},
        {"format: RGB565\nfilter: Linear,Linear\nrepeat: both\n", 0, 0, 3, 1, 1, 2, 2},
        // A size line whose tuple has three values is taken as the format.
        {"size: 64,32,1\nfilter: Linear,Linear\nrepeat: none\n", 0, 0, -1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Atlas* atlas = Read(std::string("p.png\n") + c.header + kRegion);
        ASSERT_NE(atlas, nullptr) << c.header;
        const AtlasPage* page = atlas->pages;
        EXPECT_EQ(page->width, c.width) << c.header;
        EXPECT_EQ(page->height, c.height) << c.header;
        EXPECT_EQ(page->format, c.format) << c.header;
        EXPECT_EQ(page->minFilter, c.minFilter) << c.header;
        EXPECT_EQ(page->magFilter, c.magFilter) << c.header;
        EXPECT_EQ(page->uWrap, c.uWrap) << c.header;
        EXPECT_EQ(page->vWrap, c.vWrap) << c.header;
        Atlas_Dispose(atlas);
    }
}

TEST_F(AtlasTest, RegionLineVariants)
{
    struct Case {
        const char* region;
        int rotate;
        bool splits, pads;
        int originalWidth, originalHeight, offsetX, offsetY;
    };
    const Case cases[] = {
        {"  rotate: true\n  xy: 0,0\n  size: 1,1\n  orig: 7,8\n  offset: 1,2\n  index: 0\n", 1, false, false, 7, 8, 1, 2},
        {"  rotate: t\n  xy: 0,0\n  size: 1,1\n  orig: 7,8\n  offset: 1,2\n  index: 0\n", 1, false, false, 7, 8, 1, 2},
        {"  rotate:\n  xy: 0,0\n  size: 1,1\n  orig: 7,8\n  offset: 1,2\n  index: 0\n", 1, false, false, 7, 8, 1, 2},
        {"  rotate: false\n  xy: 0,0\n  size: 1,1\n  orig: 7,8\n  offset: 1,2\n  index: 0\n", 0, false, false, 7, 8, 1, 2},
        // A split line without a pad line; the original size may have one
        // value (the other reads 0), the offset none at all.
        {"  rotate: false\n  xy: 0,0\n  size: 1,1\n  split: 1,2,3,4\n  orig: 7\n  offset:\n  index: 0\n", 0, true,
         false, 7, 0, 0, 0},
        {"  rotate: false\n  xy: 0,0\n  size: 1,1\n  split: 1,2,3,4\n  pad: 1,2,3,4\n  orig: 7,8\n  offset: 1\n  index: 0\n",
         0, true, true, 7, 8, 1, 0},
    };
    for (const Case& c : cases) {
        Atlas* atlas = Read(std::string("p.png\nformat: A\nfilter: L,L\nrepeat: none\nr\n") + c.region);
        ASSERT_NE(atlas, nullptr) << c.region;
        const AtlasRegion* r = atlas->regions;
        EXPECT_EQ(r->rotate, c.rotate) << c.region;
        EXPECT_EQ(r->splits != nullptr, c.splits) << c.region;
        EXPECT_EQ(r->pads != nullptr, c.pads) << c.region;
        EXPECT_EQ(r->originalWidth, c.originalWidth) << c.region;
        EXPECT_EQ(r->originalHeight, c.originalHeight) << c.region;
        EXPECT_EQ(r->offsetX, c.offsetX) << c.region;
        EXPECT_EQ(r->offsetY, c.offsetY) << c.region;
        Atlas_Dispose(atlas);
    }
}

TEST_F(AtlasTest, TupleSplittingAndNumbers)
{
    // Five values: the fourth is the rest of the line and reads as the
    // digits before its comma.  Numbers stop at the first other character
    // and saturate at the int range; CR LF line ends read as LF.
    Atlas* atlas = Read(
        "p.png\r\nformat: A\r\nfilter: L,L\r\nrepeat: none\r\n"
        "r\r\n  rotate: false\r\n  xy: +12px, -3\r\n  size: 99999999999, x\r\n"
        "  split: 1, 2, 3, 44,55\r\n  orig: 1,1\r\n  offset: 0,0\r\n  index: 7 \r\n");
    ASSERT_NE(atlas, nullptr);
    const AtlasRegion* r = atlas->regions;
    EXPECT_STREQ(r->name, "r");
    EXPECT_EQ(r->x, 12);
    EXPECT_EQ(r->y, -3);
    EXPECT_EQ(r->width, 2147483647);
    EXPECT_EQ(r->height, 0);
    ASSERT_NE(r->splits, nullptr);
    EXPECT_EQ(r->splits[3], 44);
    EXPECT_EQ(r->pads, nullptr);
    EXPECT_EQ(r->index, 7);
    Atlas_Dispose(atlas);
}

TEST_F(AtlasTest, AnEmbeddedTextureGivesEveryPageATextureAndItsStoredSize)
{
    // The stored size replaces the size line before regions are read.
    ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(2, 2, ImageFixtures::Bytes(16, 0xFF));
    SkeletonHost_SetTextureSource(png.data(), int(png.size()), 100, 50);
    const int before = LiveTextures();
    Atlas* atlas = Read(
        "p.png\nsize: 10,10\nformat: A\nfilter: L,L\nrepeat: none\n"
        "r\n  rotate: false\n  xy: 10, 5\n  size: 20, 10\n  orig: 20,10\n  offset: 0,0\n  index: 0\n"
        "\nq.png\nformat: A\nfilter: L,L\nrepeat: none\n");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages->width, 100);
    EXPECT_EQ(atlas->pages->next->height, 50);
    const int first = AtlasPage_GetTextureId(atlas->pages), second = AtlasPage_GetTextureId(atlas->pages->next);
    EXPECT_TRUE(GR_Texture_Exists(first));
    EXPECT_TRUE(GR_Texture_Exists(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(LiveTextures(), before + 2);
    EXPECT_FLOAT_EQ(atlas->regions->u, 0.1f);
    EXPECT_FLOAT_EQ(atlas->regions->v, 0.1f);
    EXPECT_FLOAT_EQ(atlas->regions->u2, 0.3f);
    EXPECT_FLOAT_EQ(atlas->regions->v2, 0.3f);
    Atlas_Dispose(atlas);
    EXPECT_EQ(LiveTextures(), before);

    // Bytes that are not a PNG make no texture and keep the size line.
    const uint8_t junk[] = {1, 2, 3};
    SkeletonHost_SetTextureSource(junk, 3, 100, 50);
    atlas = Read("p.png\nsize: 10,10\nformat: A\nfilter: L,L\nrepeat: none\n");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages->width, 10);
    EXPECT_EQ(AtlasPage_GetTextureId(atlas->pages), -1);
    Atlas_Dispose(atlas);
}

TEST_F(AtlasTest, MalformedTextGivesNullAndReleasesEverything)
{
    const std::string page = "p.png\nformat: A\nfilter: L,L\nrepeat: none\n";
    const std::string okRegion = "ok\n  rotate: false\n  xy: 0,0\n  size: 1,1\n  orig: 1,1\n  offset: 0,0\n  index: 0\n";
    const std::string texts[] = {
        // The region's index line has no colon (after a first good page).
        page + okRegion + "\n" + page + "bad\n  rotate: false\n  xy: 0,0\n  size: 1,1\n  orig: 1,1\n  offset: 0,0\n  index 0\n",
        page + "bad\n  rotate false\n",
        page + "bad\n  rotate: false\n  xy: 0\n",
        page + "bad\n  rotate: false\n  xy: 0,0\n  size: 1,1,1\n",
        page + "bad\n  rotate: false\n  xy: 0,0\n  size: 1,1\n  orig 1,1\n",
        page + "bad\n  rotate: false\n  xy: 0,0\n",  // the text ends inside the region
        "p.png\n\nformat: A\n",                      // an empty line where the format belongs
        "p.png\nformat: A\n",                        // no filter line
        "p.png\nformat: A\nfilter: L,L\nrepeat none\n",
    };
    // Every page texture made so far is disposed again.
    ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(1, 1, ImageFixtures::Bytes(4, 0xFF));
    SkeletonHost_SetTextureSource(png.data(), int(png.size()), 1, 1);
    const int before = LiveTextures();
    for (const std::string& text : texts) {
        AllocationCounter counter;
        EXPECT_EQ(Read(text), nullptr) << text;
        EXPECT_EQ(LiveTextures(), before) << text;
        EXPECT_EQ(AllocationCounter::Live(), 0) << text;
    }
}

TEST_F(AtlasTest, EmptyTextIsAnAtlasWithoutPages)
{
    Atlas* atlas = Atlas_Create("", 0, "", nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages, nullptr);
    EXPECT_EQ(atlas->regions, nullptr);
    Atlas_Dispose(atlas);
}

TEST_F(AtlasTest, RegionsOfTheSameNameFindTheFirst)
{
    Atlas* atlas = Read("p.png\nformat: A\nfilter: L,L\nrepeat: none\n" + std::string(kRegion) +
                        "r\n  rotate: false\n  xy: 5, 6\n  size: 1, 1\n  orig: 1, 1\n  offset: 0, 0\n  index: -1\n");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(Atlas_FindRegion(atlas, "r"), atlas->regions);
    EXPECT_EQ(Atlas_FindRegion(atlas, "r")->x, 0);
    Atlas_Dispose(atlas);
}

TEST_F(AtlasTest, FilePagesAreRelativeToTheFileFolder)
{
    TempDir dir;
    const std::string text = "page.png\nsize: 1,1\nformat: A\nfilter: L,L\nrepeat: none\n" + std::string(kRegion);
    struct Case {
        std::string file;       // written under the temporary folder
        std::string open;       // the path given to Atlas_CreateFromFile
        std::string pagePath;   // where the page's image is looked for
    };
    // The page takes the size of the image it finds.
    ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(3, 5, ImageFixtures::Bytes(60, 0x80));
    const std::string image(png.begin(), png.end());
    std::string d = dir.Path();
    ASSERT_EQ(system(("mkdir -p '" + d + "/sub'").c_str()), 0);
    const Case cases[] = {
        {"sub/a.atlas", d + "/sub/a.atlas", d + "/sub/page.png"},
        // The later of '/' and '\\' ends the folder.
        {"sub\\b.atlas", d + "/sub\\b.atlas", d + "/sub/page.png"},
        // A bare name: the page name alone.
        {"c.atlas", "c.atlas", "page.png"},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(d.c_str()), 0);
    // Page images are bundle files here: the folder is the bundle.
    LoadSave_SetPaths((d + "/save").c_str(), d.c_str());
    for (const Case& c : cases) {
        dir.Write(c.file, text);
        std::string pageFile = c.pagePath[0] == '/' ? c.pagePath : d + "/" + c.pagePath;
        FILE* file = std::fopen(pageFile.c_str(), "wb");
        ASSERT_NE(file, nullptr) << pageFile;
        std::fwrite(image.data(), 1, image.size(), file);
        std::fclose(file);
        Atlas* atlas = Atlas_CreateFromFile(c.open.c_str(), nullptr);
        ASSERT_NE(atlas, nullptr) << c.open;
        EXPECT_EQ(atlas->pages->width, 3) << c.open;
        EXPECT_EQ(atlas->pages->height, 5) << c.open;
        EXPECT_GE(AtlasPage_GetTextureId(atlas->pages), 0) << c.open;
        Atlas_Dispose(atlas);
        std::remove(pageFile.c_str());
    }
    EXPECT_EQ(Atlas_CreateFromFile("missing.atlas", nullptr), nullptr);

    // The save area's copy of an image comes before the bundle's.
    ImageFixtures::Bytes saved = ImageFixtures::MakeRGBAPNG(7, 2, ImageFixtures::Bytes(56, 0x80));
    ASSERT_EQ(system(("mkdir -p '" + d + "/save'").c_str()), 0);
    dir.Write("save/page.png", std::string(saved.begin(), saved.end()));
    dir.Write("page.png", image);
    Atlas* atlas = Atlas_CreateFromFile("c.atlas", nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages->width, 7);
    Atlas_Dispose(atlas);

    LoadSave_SetPaths("", "");
    ASSERT_EQ(chdir(cwd), 0);
}
