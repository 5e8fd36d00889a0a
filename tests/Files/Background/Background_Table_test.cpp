// The background table: BGND records written by the game data writer (names,
// empty slots, sizes from the page entry, tile sets of new-format games,
// damaged chunks), and the run-time operations (files, decoding, too-large
// images, replacing, deleting, duplicating, assigning, plain and gradient
// images, alpha from another background).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/IO/IO_Async.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"
#include "background_test_support.h"

namespace {

using namespace BackgroundTest;

// A game with one texture page and two page entries on it: entry 0 untrimmed
// 40 x 30, entry 1 a 20 x 10 part of a 64 x 48 image.
gdw::Game PagedGame()
{
    // Both entries sit on texture 0, a 4 x 4 PNG of 0xFF bytes; the loaded backgrounds take their
    // sizes from the entries, not from that texture.
    gdw::Game game;
    game.textures.push_back(gdw::Texture{0, ImageFixtures::MakeRGBAPNG(4, 4, ImageFixtures::Bytes(64, 0xFF))});
    gdw::TPageEntry whole;
    whole.width = whole.cropWidth = whole.fullWidth = 40;
    whole.height = whole.cropHeight = whole.fullHeight = 30;
    gdw::TPageEntry part;
    // trimX and trimY (3, 4) place the 20 x 10 crop inside the 64 x 48 full image, and the loaded
    // size is the full one, as checked below.
    part.width = 20, part.height = 10, part.trimX = 3, part.trimY = 4;
    part.cropWidth = 20, part.cropHeight = 10, part.fullWidth = 64, part.fullHeight = 48;
    game.tpages = {whole, part};
    return game;
}

// A record with a name and a page-entry index; index -1 means no image, which loads as a record of
// size 0 with no page entry.
gdw::Background Named(const char* name, int32_t page)
{
    gdw::Background b;
    b.name = std::string(name);
    b.page = page;
    return b;
}

TEST_F(BackgroundTable, RecordsNamesAndEmptySlots)
{
    gdw::Game game = PagedGame();
    gdw::Background sky = Named("bg_sky", 0);
    sky.transparent = true, sky.smooth = false, sky.preload = true;
    game.AddBackground(sky);
    game.backgrounds.emplace_back();  // an empty slot
    gdw::Background trimmed = Named("bg_trimmed", 1);
    trimmed.transparent = false, trimmed.smooth = true, trimmed.preload = false;
    game.AddBackground(trimmed);
    game.AddBackground(Named("bg_sky", -1));  // the same name again, no image
    ASSERT_TRUE(Load(game)) << console.Text();

    // The empty slot still counts, so there are four slots; Exists is false for it and for any
    // index outside 0 to 3.
    EXPECT_EQ(Background_GetCount(), 4);
    const bool exists[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Background_Exists(i), exists[i]) << i;
    EXPECT_FALSE(Background_Exists(-1));
    EXPECT_FALSE(Background_Exists(4));
    EXPECT_EQ(Background_Get(1), nullptr);
    EXPECT_STREQ(Background_GetName(0), "bg_sky");
    // An empty slot and an index past the table both answer "<undefined>" for their name.
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(4), "<undefined>");
    EXPECT_EQ(Background_Find("bg_sky"), 0) << "the first of two equal names";
    EXPECT_EQ(Background_Find("bg_trimmed"), 2);
    // Find compares names case-sensitively and answers -1 for a null name.
    EXPECT_EQ(Background_Find("BG_SKY"), -1);
    EXPECT_EQ(Background_Find(nullptr), -1);

    const CBackground* a = Background_Get(0);
    EXPECT_EQ(a->GetWidth(), 40);
    EXPECT_EQ(a->GetHeight(), 30);
    EXPECT_TRUE(a->GetTransparent());
    EXPECT_FALSE(a->GetSmooth());
    EXPECT_TRUE(a->GetPreload());
    // The page entry pointer points into the game data bytes themselves, at the TPAG[0] record,
    // rather than at a copy.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(a->m_pPageEntry), At("TPAG[0]")) << "read in place";
    // For a page background, GetTexture answers the entry's address as an integer; there is no
    // texture id or bitmap of its own.
    EXPECT_EQ(a->GetTexture(), reinterpret_cast<intptr_t>(a->m_pPageEntry));
    EXPECT_EQ(a->m_textureId, -1);
    EXPECT_EQ(a->GetBitmap(), nullptr);

    const CBackground* b = Background_Get(2);
    EXPECT_EQ(b->GetWidth(), 64) << "the untrimmed size";
    EXPECT_EQ(b->GetHeight(), 48);
    EXPECT_FALSE(b->GetTransparent());
    EXPECT_TRUE(b->GetSmooth());
    EXPECT_FALSE(b->GetPreload());

    // The record with page -1 exists, but it has no size, no page entry and texture -1.
    const CBackground* none = Background_Get(3);
    EXPECT_EQ(none->GetWidth(), 0);
    EXPECT_EQ(none->m_pPageEntry, nullptr);
    EXPECT_EQ(none->GetTexture(), -1);

    // Graphics start: records without pixels keep no texture.
    Background_InitTextures();
    EXPECT_EQ(Background_Get(0)->m_textureId, -1);
}

TEST_F(BackgroundTable, TileSetsAreReadInNewFormatGamesFromVersionTwo)
{
    // Tile data is read only for layerMode 2 with tileVersion 2 or 3; layerMode 0, or version 1,
    // leaves every tile field at zero.
    struct Case {
        uint32_t layerMode;
        int32_t version;
        bool read;
    } cases[] = {{0, 2, false}, {2, 1, false}, {2, 2, true}, {2, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layerMode) + " / " + std::to_string(c.version));
        gdw::Game game = PagedGame();
        game.header.layerMode = c.layerMode;
        gdw::Background set = Named("ts", 0);
        set.tileVersion = c.version;
        set.tileWidth = 16, set.tileHeight = 8, set.borderX = 2, set.borderY = 1, set.columns = 3;
        // frameTime has bit 40 set (2^40 + 5) to show that the 64-bit value is not cut short;
        // frames holds tileCount x framesPerTile = 3 x 2 = 6 entries.
        set.framesPerTile = 2, set.tileCount = 3, set.frameTime = int64_t(1) << 40 | 5;
        set.frames = {0, 0, 1, 2, 3, 4};
        game.AddBackground(set);
        ASSERT_TRUE(Load(game)) << console.Text();
        const CBackground* b = Background_Get(0);
        ASSERT_NE(b, nullptr);
        // The width still comes from page entry 0 (40), whether or not tile data is read.
        EXPECT_EQ(b->GetWidth(), 40);
        if (!c.read) {
            EXPECT_EQ(b->m_tileWidth, 0);
            EXPECT_EQ(b->m_framesPerTile, 0);
            EXPECT_EQ(b->m_pFrameTable, nullptr);
            continue;
        }
        EXPECT_EQ(b->m_tileWidth, 16);
        EXPECT_EQ(b->m_tileHeight, 8);
        EXPECT_EQ(b->m_tileHBorder, 2);
        EXPECT_EQ(b->m_tileVBorder, 1);
        EXPECT_EQ(b->m_tileColumns, 3);
        EXPECT_EQ(b->m_framesPerTile, 2);
        EXPECT_EQ(b->m_tileCount, 3);
        EXPECT_EQ(b->m_frameLength, int64_t(1) << 40 | 5) << "copied whole";
        ASSERT_NE(b->m_pFrameTable, nullptr);
        // The table is laid out by tile, one row of framesPerTile each: index 2 * 2 + 1 = 5, and
        // frames[5] is 4.
        EXPECT_EQ(b->m_pFrameTable[2 * 2 + 1], 4) << "tile 2, frame 1";
    }
}

// Each case either changes the game before writing it or patches the written bytes. It then loads
// the BGND chunk directly and expects the load to fail, with a damage line that names the broken
// part.
TEST_F(BackgroundTable, ADamagedChunkFailsTheLoadWithAConsoleLine)
{
    struct Case {
        const char* what;
        std::function<void(gdw::Game&)> make;
        std::function<void(gdw::Bytes&, const gdw::Layout&)> damage;
        const char* message;
    } cases[] = {
        {"count beyond the chunk", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) { b[l.Find("BGND")->payload + 1] = 0x10; },
         "lists 4097 backgrounds"},
        {"record outside the file", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) { b[l.Find("BGND")->payload + 7] = 0x7F; },
         "background record 0"},
        {"page entry at an odd offset", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) { b[l.Symbol("BGND[0]") + 16] |= 1; },
         "the page entry of background 0"},
        {"name outside the file", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) { b[l.Symbol("BGND[0]") + 3] = 0x7F; },
         "the name of background 0"},
        {"tile frames past the end",
         [](gdw::Game& g) {
             g.header.layerMode = 2;
             g.backgrounds[0]->tileVersion = 2;
             // A million tiles of one frame each ask for more frame data than the chunk holds.
             g.backgrounds[0]->tileCount = 1000000;
             g.backgrounds[0]->framesPerTile = 1;
         },
         nullptr, "the tile frames of background 0"},
        {"negative tile count",
         [](gdw::Game& g) {
             g.header.layerMode = 2;
             g.backgrounds[0]->tileVersion = 2;
             // A negative tile count is refused with the same message as an oversized one.
             g.backgrounds[0]->tileCount = -1;
             g.backgrounds[0]->framesPerTile = 1;
         },
         nullptr, "the tile frames of background 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gdw::Game game = PagedGame();
        game.AddBackground(Named("bg", 0));
        if (c.make) c.make(game);
        // Write returns the bytes together with a layout that locates chunks and symbols; the
        // damage functions use its offsets.
        gdw::Output out = gdw::Write(game);
        if (c.damage) c.damage(out.bytes, out.layout);
        const gdw::ChunkInfo* chunk = out.layout.Find("BGND");
        console.Clear();
        // Set by hand from the header (true only when layerMode is above 1), since Background_Load
        // is called directly here.
        g_LayerMode = game.header.layerMode > 1;
        // The chunk pointer and size bound the records, while the span over the whole file bounds
        // the offsets inside them.
        EXPECT_FALSE(Background_Load(out.bytes.data() + chunk->payload, chunk->size,
                                     GameDataSpan{out.bytes.data(), out.bytes.size()}));
        EXPECT_NE(console.Text().find("The game data file is damaged"), std::string::npos) << console.Text();
        EXPECT_NE(console.Text().find(c.message), std::string::npos) << console.Text();
        // Empties the table so that the next case starts from nothing.
        Background_Clear();
    }
}

// --- Run-time backgrounds ------------------------------------------------------------------------------

TEST_F(BackgroundFiles, AddingAFileMakesANamedBackgroundWithItsPixels)
{
    // Opaque red at (0, 0), green with alpha 0x40 at (2, 0), blue with alpha
    // 0x80 elsewhere (the bottom-left colour).
    WritePNG("pic.png", 3, 2, [](int x, int y) {
        // Colours here are given as 0xAABBGGRR: 0xFF0000FF is opaque red, which reads back below
        // as 0xFFFF0000 in 0xAARRGGBB.
        return x == 0 && y == 0 ? 0xFF0000FFu : x == 2 && y == 0 ? 0x4000FF00u : 0x80FF0000u;
    });
    gdw::Game game = PagedGame();
    game.AddBackground(Named("first", 0));
    ASSERT_TRUE(Load(game));
    // A null name or a missing file adds nothing and answers -1, for both Add and AddAlpha.
    EXPECT_EQ(Background_Add(nullptr, false, false, true), -1);
    EXPECT_EQ(Background_Add("missing.png", false, false, true), -1);
    EXPECT_EQ(Background_AddAlpha("missing.png", true), -1);
    EXPECT_EQ(Background_GetCount(), 1) << "nothing added for a missing file";

    // Added slots are named __newbackground followed by their index, here 1; with removal off, the
    // new background is not transparent.
    const int32_t kept = Background_Add("pic.png", false, false, true);
    EXPECT_EQ(kept, 1);
    EXPECT_STREQ(Background_GetName(kept), "__newbackground1");
    EXPECT_EQ(Background_Find("__newbackground1"), kept);
    const CBackground* b = Background_Get(kept);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 2);
    EXPECT_EQ(b->m_pPageEntry, nullptr);
    // A background made from a file has its own texture and no page entry, and GetTexture then
    // answers that id.
    EXPECT_GE(b->m_textureId, 0);
    EXPECT_EQ(b->GetTexture(), b->m_textureId);
    EXPECT_TRUE(b->GetPreload());
    EXPECT_FALSE(b->GetTransparent());
    EXPECT_EQ(BitmapPixel(b, 0, 0), 0xFFFF0000u) << "red stays red";
    EXPECT_EQ(BitmapPixel(b, 1, 0), 0x800000FFu) << "the alpha is kept without background removal";

    // Removing the background: the bottom-left colour becomes transparent,
    // every other pixel opaque.
    const int32_t removed = Background_Add("pic.png", true, false, false);
    // Removal keys on the bottom-left colour: pixel (1, 0) shares it and goes to alpha 0, while
    // green at (2, 0) loses its 0x40 alpha and becomes opaque.
    EXPECT_TRUE(Background_Get(removed)->GetTransparent());
    EXPECT_EQ(BitmapPixel(Background_Get(removed), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(BitmapPixel(Background_Get(removed), 1, 0) >> 24, 0u);
    EXPECT_EQ(BitmapPixel(Background_Get(removed), 2, 0), 0xFF00FF00u);
    // With its own alpha: the background removed, the other alphas kept.
    const int32_t alpha = Background_AddAlpha("pic.png", false);
    EXPECT_EQ(BitmapPixel(Background_Get(alpha), 1, 0) >> 24, 0u);
    // Unlike plain removal, the green pixel keeps its 0x40 alpha here.
    EXPECT_EQ(BitmapPixel(Background_Get(alpha), 2, 0), 0x4000FF00u);
    EXPECT_TRUE(Background_Get(alpha)->GetTransparent());
    EXPECT_FALSE(Background_Get(alpha)->GetPreload());
}

// Each case writes bytes that do not decode under bundle/, where Add finds them by their plain
// name.
TEST_F(BackgroundFiles, DataThatDoesNotDecodeGivesAnEmptyBackgroundAndAConsoleLine)
{
    const ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(2, 2, ImageFixtures::Bytes(16, 0xFF));
    ImageFixtures::Bytes brokenPNG(png.begin(), png.begin() + 20);  // signature and half a header
    ImageFixtures::GIFSpec spec;
    spec.globalTable = {255, 0, 0, 0, 0, 255};
    spec.indices = {0};
    ImageFixtures::Bytes gif7 = ImageFixtures::MakeGIF(spec);
    // Overwrites byte 3 of a valid GIF, so that its header no longer decodes.
    gif7[3] = '7';
    struct Case {
        const char* name;
        ImageFixtures::Bytes bytes;
    } cases[] = {
        {"text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
        {"broken.png", brokenPNG},
        {"old.gif", gif7},
        {"broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area.Write(std::string("bundle/") + c.name, c.bytes);
        console.Clear();
        const int32_t index = Background_Add(c.name, false, false, true);
        ASSERT_GE(index, 0) << "the file was found: the add succeeds";
        const CBackground* b = Background_Get(index);
        // A failed decode leaves a record of size 0 with no texture or bitmap, and a console line
        // naming the file.
        EXPECT_EQ(b->GetWidth(), 0);
        EXPECT_EQ(b->GetHeight(), 0);
        EXPECT_EQ(b->m_textureId, -1);
        EXPECT_EQ(b->GetBitmap(), nullptr);
        EXPECT_NE(console.Text().find("Failed to decode background data in "), std::string::npos) << console.Text();
        EXPECT_NE(console.Text().find(c.name), std::string::npos);
        // Replacing from it answers true (the file was read).
        EXPECT_TRUE(Background_Replace(index, c.name, false, false, true));
    }
}

// With the largest texture size lowered to 16, a 20 x 8 green image becomes a 16 x 8 opaque red
// one; its last pixel is checked.
TEST_F(BackgroundFiles, AnImageLargerThanTheLargestTextureBecomesOpaqueRed)
{
    g_Device.maxTextureSize = 16;
    WritePNG("wide.png", 20, 8, [](int, int) { return 0xFF00FF00u; });
    const int32_t index = Background_Add("wide.png", false, false, true);
    const CBackground* b = Background_Get(index);
    EXPECT_EQ(b->GetWidth(), 16);
    EXPECT_EQ(b->GetHeight(), 8);
    EXPECT_EQ(BitmapPixel(b, 15, 7), 0xFFFF0000u);
    EXPECT_NE(console.Text().find("Error creating background: image width or height exceeds maximum texture size "
                                  "of 16\n"),
              std::string::npos);
}

TEST_F(BackgroundFiles, ReplacingDeletingAndAssigning)
{
    WritePNG("a.png", 2, 2, [](int, int) { return 0xFF0000FFu; });
    WritePNG("b.png", 4, 1, [](int, int) { return 0xFF00FF00u; });
    gdw::Game game = PagedGame();
    game.AddBackground(Named("paged", 0));
    ASSERT_TRUE(Load(game));
    const int32_t a = Background_Add("a.png", false, false, true);

    // Replace refuses an index outside the table, a null name and a missing file, and leaves the
    // slot as it was.
    EXPECT_FALSE(Background_Replace(-1, "b.png", false, false, true));
    EXPECT_FALSE(Background_Replace(5, "b.png", false, false, true));
    EXPECT_FALSE(Background_Replace(a, nullptr, false, false, true));
    EXPECT_FALSE(Background_Replace(a, "missing.png", false, false, true));
    EXPECT_EQ(Background_Get(a)->GetWidth(), 2) << "unchanged";
    EXPECT_TRUE(Background_Replace(a, "b.png", false, false, true));
    EXPECT_EQ(Background_Get(a)->GetWidth(), 4);
    EXPECT_STREQ(Background_GetName(a), "__newbackground1") << "the slot keeps its name";
    // Replacing also works on a slot that came from the game data, here through ReplaceAlpha.
    EXPECT_TRUE(Background_ReplaceAlpha(0, "a.png", false));
    EXPECT_EQ(Background_Get(0)->m_pPageEntry, nullptr) << "the page background has its own image now";
    EXPECT_EQ(Background_Get(0)->GetWidth(), 2);
    EXPECT_FALSE(Background_ReplaceAlpha(9, "a.png", false));

    // Deleting: true once; the slot stays, empty.
    EXPECT_TRUE(Background_Delete(a));
    EXPECT_FALSE(Background_Delete(a));
    // The count stays 2: deleting empties the slot and drops its name, so Find no longer reaches
    // it.
    EXPECT_EQ(Background_GetCount(), 2);
    EXPECT_FALSE(Background_Exists(a));
    EXPECT_STREQ(Background_GetName(a), "<undefined>");
    EXPECT_EQ(Background_Find("__newbackground1"), -1);
    // Replacing into the emptied slot makes a record again (without a name).
    EXPECT_TRUE(Background_Replace(a, "a.png", false, false, true));
    EXPECT_TRUE(Background_Exists(a));

    // Assigning: from an empty slot or to an index beyond the table is
    // refused and changes nothing.
    EXPECT_TRUE(Background_Delete(a));
    // Slot a is empty again, so it cannot be the source.
    EXPECT_FALSE(Background_Assign(0, a));
    // Destination 7 lies beyond the two-slot table.
    EXPECT_FALSE(Background_Assign(7, 0));
    EXPECT_FALSE(Background_Exists(a));
    // Background 0 keeps its 2 x 2 image after both refusals.
    EXPECT_EQ(Background_Get(0)->GetWidth(), 2);
    // Into the empty slot: a copy with a bitmap of its own.
    EXPECT_TRUE(Background_Assign(a, 0));
    ASSERT_TRUE(Background_Exists(a));
    EXPECT_EQ(Background_Get(a)->GetWidth(), 2);
    EXPECT_NE(Background_Get(a)->GetBitmap(), Background_Get(0)->GetBitmap());
    EXPECT_EQ(BitmapPixel(Background_Get(a), 1, 1), 0x00FF0000u) << "red, its background removed";
    EXPECT_GE(Background_Get(a)->m_textureId, 0);
    // The copy also gets a texture of its own, distinct from the source's.
    EXPECT_NE(Background_Get(a)->m_textureId, Background_Get(0)->m_textureId);
    // Onto itself: unchanged (nothing is cleared before the copy).
    EXPECT_TRUE(Background_Assign(a, a));
    EXPECT_EQ(Background_Get(a)->GetWidth(), 2);
    EXPECT_EQ(BitmapPixel(Background_Get(a), 1, 1), 0x00FF0000u);
}

// A copy of a page background points at the same page entry and keeps the entry's 40 x 30 size,
// without making a texture.
TEST_F(BackgroundTable, AssigningAPageBackgroundSharesItsEntry)
{
    gdw::Game game = PagedGame();
    game.AddBackground(Named("paged", 0));
    ASSERT_TRUE(Load(game));
    const int32_t copy = Background_CreateEmpty();
    ASSERT_TRUE(Background_Assign(copy, 0));
    EXPECT_EQ(Background_Get(copy)->m_pPageEntry, Background_Get(0)->m_pPageEntry);
    EXPECT_EQ(Background_Get(copy)->GetWidth(), 40);
    EXPECT_EQ(Background_Get(copy)->m_textureId, -1) << "no pixels of its own";
}

TEST_F(BackgroundTable, ADuplicateReadsThePageBackIntoAnImageOfItsOwn)
{
    // A 6 x 4 page: column x has red 40 x (x + 1); the entry stores the
    // 2 x 2 pixels at (3, 1), placed at (1, 2) of a 5 x 4 image.
    const ImageFixtures::Bytes rgba =
        Pixels(6, 4, [](int x, int y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(40 * (x + 1)); });
    const int page = GR_Texture_CreateFromPixels(6, 4, rgba.data(), int(rgba.size()));
    ASSERT_GE(page, 0);
    QKTPageEntry entry{3, 1, 2, 2, 1, 2, 2, 2, 5, 4, int16_t(page)};
    GR_TPageEntry_Register(&entry);
    const int32_t source = Background_CreateEmpty();
    CBackground* s = Background_Get(source);
    s->m_pPageEntry = &entry;
    // The size is set by hand to the full 5 x 4, matching what a loaded page background reports.
    s->m_width = 5, s->m_height = 4;

    // Duplicate reads the stored 2 x 2 back from the page into a new 5 x 4 bitmap: bitmap (1, 2)
    // is page (3, 1), and bitmap (2, 3) is page (4, 2), which has red 200 (0xC8) and green 2.
    const int32_t copy = Background_Duplicate(source);
    ASSERT_GE(copy, 0);
    EXPECT_STREQ(Background_GetName(copy), ("__newbackground" + std::to_string(copy)).c_str());
    const CBackground* d = Background_Get(copy);
    EXPECT_EQ(d->m_pPageEntry, nullptr);
    EXPECT_GE(d->m_textureId, 0);
    ASSERT_NE(d->GetBitmap(), nullptr);
    EXPECT_EQ(d->GetBitmap()->GetWidth(), 5) << "the untrimmed image, as the source background draws it";
    EXPECT_EQ(d->GetBitmap()->GetHeight(), 4);
    EXPECT_EQ(BitmapPixel(d, 1, 2), 0xFFA00100u) << "page pixel (3, 1)";
    EXPECT_EQ(BitmapPixel(d, 2, 3), 0xFFC80200u) << "page pixel (4, 2)";
    EXPECT_EQ(BitmapPixel(d, 0, 0), 0u) << "outside the stored pixels";
    // An index past the table duplicates nothing and answers -1.
    EXPECT_EQ(Background_Duplicate(99), -1);
    // A background with an image of its own is copied as it is.
    const int32_t again = Background_Duplicate(copy);
    EXPECT_EQ(BitmapPixel(Background_Get(again), 1, 2), 0xFFA00100u);
    EXPECT_FALSE(Background_Get(again)->MakeOwnBitmap()) << "it has a bitmap already";

    // The backgrounds are freed first, because source still points at the local entry; then the
    // entry and the page texture are released.
    Background_FreeAll();
    GR_TPageEntry_Unregister(&entry);
    GR_Texture_Free(page);
}

TEST_F(BackgroundTable, PlainAndGradientImagesAndAlphaFromAnother)
{
    // CreateColour takes 0xBBGGRR: 0x0000FF reads back as opaque red, 0xFFFF0000.
    const int32_t plain = Background_CreateEmpty();
    Background_Get(plain)->CreateColour(4, 3, 0x0000FF, true);
    EXPECT_EQ(Background_Get(plain)->GetWidth(), 4);
    EXPECT_EQ(BitmapPixel(Background_Get(plain), 3, 2), 0xFFFF0000u);
    EXPECT_TRUE(Background_Get(plain)->GetPreload());
    EXPECT_GE(Background_Get(plain)->m_textureId, 0);

    const int32_t gradient = Background_CreateEmpty();
    // A 5 x 1 gradient from black at x = 0 towards white, brighter at x = 4 than at x = 2.
    Background_Get(gradient)->CreateGradient(5, 1, 0x000000, 0xFFFFFF, 0, false);
    EXPECT_EQ(BitmapPixel(Background_Get(gradient), 0, 0), 0xFF000000u);
    EXPECT_GT(BitmapPixel(Background_Get(gradient), 4, 0), BitmapPixel(Background_Get(gradient), 2, 0));

    // Alpha from the brightness of the other image.
    Background_Get(plain)->SetAlphaFrom(Background_Get(gradient));
    // Pixel (0, 0) takes its alpha from the black gradient pixel, so 0; row 1 lies outside the
    // one-pixel-high gradient and keeps alpha 0xFF.
    EXPECT_EQ(BitmapPixel(Background_Get(plain), 0, 0) >> 24, 0u);
    EXPECT_EQ(BitmapPixel(Background_Get(plain), 0, 1) >> 24, 0xFFu) << "outside the other image";

    const int32_t empty = Background_CreateEmpty();
    console.Clear();
    // The empty background has no bitmap, so SetAlphaFrom prints the line below.
    Background_Get(plain)->SetAlphaFrom(Background_Get(empty));
    EXPECT_EQ(console.Text(), "Both bitmaps need to be duplicated first\n");
}

// An http or https name claims slot 0 at once, with no size or texture, and queues a request that
// carries the index and flags.
TEST_F(BackgroundTable, AnAddressMakesTheSlotAtOnceAndADownloadStarts)
{
    AsyncRequest_FreeAll();
    const int32_t index = Background_Add("https://127.0.0.1:9/bg.png", true, false, true);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(Background_GetName(index), "__newbackground0");
    EXPECT_EQ(Background_Get(index)->GetWidth(), 0);
    EXPECT_EQ(Background_Get(index)->m_textureId, -1);
    ASSERT_NE(AsyncRequestList, nullptr);
    EXPECT_STREQ(AsyncRequestList->m_pURL, "https://127.0.0.1:9/bg.png");
    const auto* request = static_cast<const BackgroundLoadRequest*>(AsyncRequestList->m_pUserData);
    EXPECT_EQ(request->index, index);
    // The flags are one bit per argument: Add(true, false, true) gives 1 | 4, and the Replace
    // below, with only its middle flag set, stores 2.
    EXPECT_EQ(request->flags, 1 | 4);
    // Replacing from an address starts a download too, but answers false.
    EXPECT_FALSE(Background_Replace(index, "http://127.0.0.1:9/other.png", false, true, false));
    EXPECT_EQ(static_cast<const BackgroundLoadRequest*>(AsyncRequestList->m_pUserData)->flags, 2);
    // "HTTP://" is no address (case matters): a file that is not there.
    EXPECT_EQ(Background_Add("HTTP://127.0.0.1:9/bg.png", false, false, true), -1);
    // Clears the queued requests so that later tests start with none.
    AsyncRequest_FreeAll();
}

TEST_F(BackgroundTable, ADownloadCompletesIntoItsSlot)
{
    // Both pools are cleared first: each result callback makes a ds_map, and the test reads the
    // head of AsyncRequestList.
    Ds_FreeAll();
    AsyncRequest_FreeAll();
    const ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(6, 2, ImageFixtures::Bytes(6 * 2 * 4, 0xFF));
    struct Case {
        const char* what;
        int status;
        std::string body;
        int32_t width;     // expected afterwards
        bool decodeLine;   // "Failed to decode background data in ..." expected
    } cases[] = {
        {"an image", 200, std::string(png.begin(), png.end()), 6, false},
        {"not found, with a page", 404, "<html>missing</html>", 0, false},
        {"undecodable", 200, "GIF8 but no more", 0, true},
        {"a PNG that does not decode", 200, std::string(png.begin(), png.begin() + 30), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.Clear();
        // Each case starts its own request, and it is the list's head because the list is freed at
        // the end of every case.
        const int32_t index = Background_Add("http://host/a.png", false, false, true);
        HTTP_REQ_CONTEXT* request = AsyncRequestList;
        ASSERT_NE(request, nullptr);
        // Feeds the response to the request by its id, as if the server had answered with this
        // status and body.
        HTTP_RequestComplete(c.body.data(), c.status, "", request->m_id, int(c.body.size()), nullptr);
        int map = -1;
        // The result callback fills a new map with filename, id, http_status and status, and
        // answers 60.
        EXPECT_EQ(request->m_pResult(request, request->m_pUserData, &map), 60);
        EXPECT_EQ(RunnerTest::MapEntryText(map, "filename"), "http://host/a.png");
        EXPECT_EQ(RunnerTest::MapEntryText(map, "id"), std::to_string(index));
        EXPECT_EQ(RunnerTest::MapEntryText(map, "http_status"), std::to_string(c.status));
        EXPECT_EQ(RunnerTest::MapEntryText(map, "status"), "0") << "a body arrived";
        // A 404 page leaves the width at 0 without a decode line; a 200 body that fails to decode
        // adds that line.
        EXPECT_EQ(Background_Get(index)->GetWidth(), c.width);
        EXPECT_EQ(console.Text().find("Failed to decode background data in http://host/a.png\n") != std::string::npos,
                  c.decodeLine)
            << console.Text();
        // Each callback made its own map, which is destroyed here.
        DsMap_Destroy(map);
        AsyncRequest_FreeAll();
    }
    // No body: status -1, and a deleted slot is left alone.
    const int32_t index = Background_Add("http://host/b.png", false, false, true);
    // The slot is deleted before the response arrives, and the callback must not bring it back.
    Background_Delete(index);
    HTTP_REQ_CONTEXT* request = AsyncRequestList;
    HTTP_RequestComplete(nullptr, 500, "", request->m_id, 0, nullptr);
    // m_received is zeroed by hand so that the callback sees no body and reports status -1.
    request->m_received = 0;
    int map = -1;
    request->m_pResult(request, request->m_pUserData, &map);
    EXPECT_EQ(RunnerTest::MapEntryText(map, "status"), "-1");
    EXPECT_FALSE(Background_Exists(index));
    DsMap_Destroy(map);
    AsyncRequest_FreeAll();
}

}  // namespace
