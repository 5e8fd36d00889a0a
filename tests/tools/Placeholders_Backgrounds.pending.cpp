// NOT BUILT YET (the file name does not end in _test.cpp on purpose).
//
// The generator's background pages, for tests/tools/Placeholders_test.cpp:
// it needs the description's `background` statement (BGND, the background
// area).  When that area is merged, move this test into
// Placeholders_test.cpp (it uses that file's Folder, Build and DecodePNG) and
// remove the `backgrounds 0` line of game/data/placeholders.table.

// A background the game hands to the 3D and primitive built-ins as a texture
// has a page of its own, so that u, v 0 to 1 cover exactly its image; the
// others share pages with the sprites.
TEST(Placeholders, TextureBackgroundsHaveAPageOfTheirOwn)
{
    Folder folder;
    Built b = Build(folder, "counts sprites=1 backgrounds=3 sounds=0 fonts=0 shaders=0\n"
                            "background 0-2 40x40\n"
                            "background 1 128x64 own_page=1 name=bg_wall\n");
    ASSERT_EQ(b.game.backgrounds.size(), 3u);
    EXPECT_EQ(*b.game.backgrounds[0]->name, "bg_0");
    EXPECT_EQ(*b.game.backgrounds[1]->name, "bg_wall");
    const gdw::TPageEntry& own = b.game.tpages.at(size_t(b.game.backgrounds[1]->page));
    EXPECT_EQ(own.x, 0);
    EXPECT_EQ(own.y, 0);
    EXPECT_EQ(own.width, 128);
    EXPECT_EQ(own.height, 64);
    const Decoded page = DecodePNG(b.game.textures.at(size_t(own.texture)).data);
    EXPECT_EQ(page.width, 128) << "the page is the image";
    EXPECT_EQ(page.height, 64);
    for (std::size_t i = 0; i < b.game.tpages.size(); ++i)
        if (int(i) != b.game.backgrounds[1]->page) EXPECT_NE(b.game.tpages[i].texture, own.texture) << i;
    const gdw::TPageEntry& shared = b.game.tpages.at(size_t(b.game.backgrounds[0]->page));
    EXPECT_EQ(shared.texture, b.game.tpages.at(size_t(b.game.sprites[0]->frames[0])).texture);
    EXPECT_EQ(shared.width, 40);
    // The image fills its page edge to edge: no transparent gap to wrap into.
    EXPECT_EQ(page.At(0, 0) >> 24, 255u);
    EXPECT_EQ(page.At(127, 63) >> 24, 255u);
}
