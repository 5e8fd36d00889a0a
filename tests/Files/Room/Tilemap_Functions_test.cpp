// The tilemap and tile-data built-ins called as game code calls them: the
// tile word, tilemaps made with their cells (and sizes that give none),
// cells read and written by cell and by room position with their reports,
// the masks, a resource room's tilemap edited through the target room, and
// tilemaps and single tiles drawn at once (offscreen GL, read back).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Command.h"
#include "support/BackgroundFixtures.h"
#include "support/RendererSession.h"
#include "tests/Files/Room/layer_builtin_support.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using GameTest::GArg;

// Fixture that adds tile sets sized for tiles and looks up tilemap elements by the id the
// built-ins return; room, layers and built-ins come from LayerElementWorld.
class TilemapBuiltins : public LayerElementWorld {
protected:
    // A tile set of `count` tiles of w x h (no texture).
    int32_t Tileset(int32_t w, int32_t h, int32_t count)
    {
        // The background holds `count` tiles side by side in one row, so its width is w times
        // count: Tileset(16, 8, 4) gives a 64 x 8 background with four columns and four tiles.
        const int32_t index = BackgroundFixtures::AddSized(w * count, h);
        CBackground* b = Background_Get(index);
        b->m_tileWidth = w;
        b->m_tileHeight = h;
        b->m_tileColumns = count;
        b->m_tileCount = count;
        return index;
    }
    // The lookup goes through the target room, so after layer_set_target_room it finds elements of
    // that resource room. The cast is not checked, so the id must name a tilemap.
    CLayerTilemapElement* Map(double id)
    {
        return static_cast<CLayerTilemapElement*>(Layer_FindElementById(Layer_GetTargetRoom(), int32_t(id), nullptr));
    }
};

// Bit 28 mirrors, bit 29 flips and bit 30 rotates. The low 19 bits (mask 0x7FFFF) are the index,
// and index 0 counts as empty. The setters return the changed word.
TEST_F(TilemapBuiltins, TileWordsTakenApartAndPutTogether)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // Flag bits written as doubles, because the built-ins take and return reals.
    const double bit28 = 0x10000000, bit29 = 0x20000000, bit30 = 0x40000000;
    // Each case is a built-in, its arguments and the exact real it must return; all values are
    // whole numbers, so exact comparison holds.
    const std::vector<Case> cases = {
        {"tile_set_index", {0, 5}, 5},
        {"tile_set_index", {bit28 + 3, 9}, bit28 + 9},
        {"tile_set_index", {0, 0x80001}, 0x80001},  // the index is not masked
        {"tile_set_empty", {bit30 + 7}, bit30},
        {"tile_set_empty", {-2147483648.0 + 7}, -2147483648.0},  // bit 31: negative
        {"tile_set_flip", {4, 0.5}, 4},
        {"tile_set_flip", {4, 1}, bit29 + 4},
        {"tile_set_flip", {bit29 + 4, 0}, 4},
        {"tile_set_mirror", {4, 0.51}, bit28 + 4},
        {"tile_set_rotate", {4, 1}, bit30 + 4},
        {"tile_get_empty", {bit30}, 1},
        {"tile_get_empty", {bit30 + 1}, 0},
        {"tile_get_index", {bit30 + bit28 + 0x7FFFF}, 0x7FFFF},
        {"tile_get_index", {0x80000 + 3}, 3},
        {"tile_get_flip", {bit29}, 1},
        {"tile_get_flip", {bit28 + bit30}, 0},
        {"tile_get_mirror", {bit28}, 1},
        {"tile_get_rotate", {bit30}, 1},
        {"tile_get_rotate", {0}, 0},
    };
    for (const Case& c : cases) {
        // The argument count follows the case's vector, which holds one or two entries.
        GameTest::GResult r = c.args.size() == 1 ? GameTest::CallAs(nullptr, nullptr, c.name, {c.args[0]})
                                                 : GameTest::CallAs(nullptr, nullptr, c.name, {c.args[0], c.args[1]});
        EXPECT_EQ(r.Real(), c.expected) << c.name << "(" << c.args[0] << ")";
    }
    // Valid calls print nothing.
    EXPECT_EQ(Log(), "");

    // Wrong counts: -1; the readers name themselves by older names.
    EXPECT_EQ(Real("tile_get_index", {1, 2}), -1);
    // With no argument at all the count check fails too.
    EXPECT_EQ(Real("tile_get_rotate"), -1);
    EXPECT_EQ(Real("tile_set_flip", {1}), -1);
    // The getters report under a tilemap_tile_ prefix while the setter uses its own name; each
    // report carries the ERROR prefix.
    EXPECT_EQ(Log(), "ERROR!!! :: tilemap_tile_get_index() - wrong number of arguments\n"
                     "ERROR!!! :: tilemap_tile_get_rotate() - wrong number of arguments\n"
                     "ERROR!!! :: tile_set_flip() - wrong number of arguments\n");
}

// A tilemap created at run time is placed on the named layer, owns zeroed cells and reports its
// position, size and tile sizes.
TEST_F(TilemapBuiltins, TilemapsMadeWithEmptyCellsAndTheirFields)
{
    const int32_t tileset = Tileset(16, 8, 4);
    CLayer* layer = Stored(1, 0, "ground");
    // Arguments are layer, x, y, tile set, cells wide and cells high, so this map has 5 x 2 = 10
    // cells.
    const double map = Real("layer_tilemap_create", {"ground", 3.5, 4, tileset, 5, 2});
    ASSERT_GE(map, 0);
    CLayerTilemapElement* t = Map(map);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_pLayer, layer);
    EXPECT_TRUE(t->m_ownsTiles);
    // 5 x 2 = 10 cells, each written as 0 (empty).
    for (int i = 0; i < 10; ++i) EXPECT_EQ(t->m_pTiles[i], 0u);
    EXPECT_EQ(Real("tilemap_get_tileset", {map}), tileset);
    EXPECT_EQ(Real("tilemap_get_width", {map}), 5);
    EXPECT_EQ(Real("tilemap_get_height", {map}), 2);
    EXPECT_EQ(Real("tilemap_get_x", {map}), 3.5);
    EXPECT_EQ(Real("tilemap_get_y", {map}), 4);
    // Tile sizes come from the tile set's fields, not from the tilemap.
    EXPECT_EQ(Real("tilemap_get_tile_width", {map}), 16);
    EXPECT_EQ(Real("tilemap_get_tile_height", {map}), 8);
    EXPECT_EQ(Real("tilemap_get_frame", {map}), 0);
    // The default mask is 0x7FFFFFFF: every bit but bit 31.
    EXPECT_EQ(Real("tilemap_get_mask", {map}), 2147483647.0);
    Real("tilemap_x", {map, -1});
    Real("tilemap_y", {map, 2.25});
    EXPECT_EQ(Real("tilemap_get_x", {map}), -1);
    EXPECT_EQ(Real("tilemap_get_y", {map}), 2.25);
    EXPECT_EQ(Real("layer_tilemap_exists", {"ground", map}), 1);
    // The lookup by name fails because the layer is named "ground" but its run-time tilemap
    // carries no name.
    EXPECT_EQ(Real("layer_tilemap_get_id", {"ground"}), -1) << "a tilemap made at run time has no name";
    EXPECT_EQ(Log(), "");

    // The tile set is not checked when set; its sizes are when read.
    Real("tilemap_tileset", {map, 77});
    // Tile set 77 does not exist, yet the getter returns it unchanged.
    EXPECT_EQ(Real("tilemap_get_tileset", {map}), 77);
    // Only reads that need the tile set's sizes fail, returning -1 with an ERROR report.
    EXPECT_EQ(Real("tilemap_get_tile_width", {map}), -1);
    EXPECT_EQ(Real("tilemap_get_tile_height", {map}), -1);
    EXPECT_EQ(Log(), "ERROR!!! :: tilemap_get_tile_width() - could not find tileset for this map\n"
                     "ERROR!!! :: tilemap_get_tile_height() - could not find tileset for this map\n");

    // Missing layer and tilemap reports.
    EXPECT_EQ(Real("layer_tilemap_create", {"none", 0, 0, 0, 1, 1}), -1);
    EXPECT_EQ(Real("layer_tilemap_get_id", {"none"}), -1);
    EXPECT_EQ(Real("layer_tilemap_exists", {"none", map}), 0);
    // tilemap_get_width on a missing id returns -1 silently: the expected log has no line for it.
    EXPECT_EQ(Real("tilemap_get_mask", {9999}), -1);
    EXPECT_EQ(Real("tilemap_get_frame", {9999}), -1);
    EXPECT_EQ(Real("tilemap_get_width", {9999}), -1);
    EXPECT_EQ(Log(), "layer_tilemap_create() - could not find specified layer in current room\n"
                     "layer_tilemap_get_id() - specified tilemap not found\n"
                     "layer_tilemap_exists() - specified tilemap not found\n"
                     "tilemap_get_mask() - couldn't find specified tilemap\n"
                     "tilemap_get_frame() - couldn't find specified tilemap\n");

    // Destroying returns -1 even though the tilemap is gone afterwards.
    EXPECT_EQ(Real("layer_tilemap_destroy", {map}), -1);
    EXPECT_EQ(Real("layer_tilemap_exists", {"ground", map}), 0);
}

// Cells are stored row by row. Writes check the index against the tile set's count and the
// coordinates against the size, reporting x before y.
TEST_F(TilemapBuiltins, WritingAndReadingCells)
{
    const int32_t tileset = Tileset(8, 8, 4);
    Stored(1, 0, "ground");
    // The layer can also be given by its id (1) instead of its name; the map is 3 x 2.
    const double map = Real("layer_tilemap_create", {1, 0, 0, tileset, 3, 2});
    // Arguments are map, tile word, x, y.
    Real("tilemap_set", {map, 3, 2, 1});
    EXPECT_EQ(Real("tilemap_get", {map, 2, 1}), 3);
    // Cell (2, 1) of a 3-wide map is entry 2 + 1 x 3 = 5.
    EXPECT_EQ(Map(map)->m_pTiles[5], 3u) << "cell x + y times width";
    // A word with bit 31 comes back unsigned.
    Real("tilemap_set", {map, -2147483648.0 + 0x10000000 + 1, 0, 0});
    // The stored word is read back as an unsigned value: 2147483648 plus bit 28 plus 1, not a
    // negative number.
    EXPECT_EQ(Real("tilemap_get", {map, 0, 0}), 2147483648.0 + 0x10000000 + 1);
    EXPECT_EQ(Log(), "");

    // An index equal to the tile count is refused; the cell stays.
    Real("tilemap_set", {map, 4, 2, 1});
    // The tile set has 4 tiles (indices 0 to 3), so 4 is refused and the cell keeps 3.
    EXPECT_EQ(Real("tilemap_get", {map, 2, 1}), 3);
    EXPECT_EQ(Log(), "tilemap_set() - tile index outside tile set count\n");

    // Coordinates outside, x before y.
    struct Outside {
        // One coordinate pair and the reason text expected for it.
        double x, y;
        const char* what;
    };
    // (-1, 9) has both coordinates outside, but only x is reported. x = 3 equals the width and
    // counts as larger; y = 2 equals the height and counts the same way.
    const std::vector<Outside> outside = {
        {-1, 9, "x coordinate smaller than 0"},
        {3, 0, "x coordinate larger than tilemap width"},
        {0, -1, "y coordinate smaller than 0"},
        {0, 2, "y coordinate larger than tilemap height"},
    };
    for (const Outside& o : outside) {
        // Both the writer and the reader return -1 and report with their own names.
        EXPECT_EQ(Real("tilemap_set", {map, 1, o.x, o.y}), -1);
        EXPECT_EQ(Log(), std::string("tilemap_set() - ") + o.what + "\n");
        EXPECT_EQ(Real("tilemap_get", {map, o.x, o.y}), -1);
        EXPECT_EQ(Log(), std::string("tilemap_get() - ") + o.what + "\n");
    }

    // Without its tile set any index is written.
    Real("tilemap_tileset", {map, 55});
    // Tile set 55 is missing, so 1000 is written with no range check and no report.
    Real("tilemap_set", {map, 1000, 1, 1});
    EXPECT_EQ(Real("tilemap_get", {map, 1, 1}), 1000);

    // Clearing writes every cell.
    Real("tilemap_clear", {map, 2});
    // All 3 x 2 = 6 cells take the word.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Map(map)->m_pTiles[i], 2u);
    EXPECT_EQ(Log(), "");

    // Missing tilemaps and wrong counts.
    EXPECT_EQ(Real("tilemap_set", {9999, 1, 0, 0}), -1);
    EXPECT_EQ(Real("tilemap_get", {9999, 0, 0}), -1);
    // Clearing a missing tilemap returns -1 without a report; the log below has no line for it.
    EXPECT_EQ(Real("tilemap_clear", {9999, 0}), -1);
    // Three arguments instead of four; this report ends with an extra blank line.
    EXPECT_EQ(Real("tilemap_set", {map, 1, 0}), -1);
    EXPECT_EQ(Log(), "tilemap_set() - couldn't find specified tilemap\n"
                     "tilemap_get() - couldn't find specified tilemap\n"
                     "ERROR!!! :: tilemap_set() - wrong number of arguments\n\n");
}

// Creation succeeds with any size, but when no cells can be held, every cell built-in reports the
// tilemap corrupted.
TEST_F(TilemapBuiltins, SizesThatGiveNoCellsReportTheTilemapCorrupted)
{
    const int32_t tileset = Tileset(8, 8, 4);
    Stored(1, 0, "ground");
    // 0 wide, negative, and more cells than a 32-bit byte count reaches.
    const std::vector<std::pair<double, double>> sizes = {{0, 4}, {-3, 4}, {4, -3}, {-2, -2}, {65536, 8192}};
    for (const auto& [w, h] : sizes) {
        const double map = Real("layer_tilemap_create", {1, 0, 0, tileset, w, h});
        ASSERT_GE(map, 0);
        // No cell storage is allocated for these sizes.
        EXPECT_EQ(Map(map)->m_pTiles, nullptr) << w << " x " << h;
        EXPECT_EQ(Real("tilemap_set", {map, 1, 0, 0}), -1);
        EXPECT_EQ(Real("tilemap_get", {map, 0, 0}), -1);
        EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 0, 0}), -1);
        EXPECT_EQ(Real("tilemap_set_at_pixel", {map, 1, 0, 0}), -1);
        EXPECT_EQ(Real("tilemap_draw", {map, 0, 0}), -1);
        // Clearing stays silent here: the expected log has no line for it.
        Real("tilemap_clear", {map, 1});
        // The two writers' reports end with an extra blank line, the readers' and the drawer's do
        // not.
        EXPECT_EQ(Log(), "ERROR!!! :: tilemap_set() - tilemap element corrupted\n\n"
                         "ERROR!!! :: tilemap_get() - tilemap element corrupted\n"
                         "ERROR!!! :: tilemap_get_at_pixel() - tilemap element corrupted\n"
                         "ERROR!!! :: tilemap_set_at_pixel() - tilemap element corrupted\n\n"
                         "ERROR!!! :: tilemap_draw() - tilemap element corrupted\n")
            << w << " x " << h;
        // The width is returned as given, even when it is 0 or negative.
        EXPECT_EQ(Real("tilemap_get_width", {map}), w) << "the size itself is kept";
    }
}

// Room positions become cells by taking off the layer offset and the tilemap position, then
// dividing by the tile size.
TEST_F(TilemapBuiltins, CellsUnderARoomPosition)
{
    const int32_t tileset = Tileset(16, 8, 8);
    CLayer* layer = Stored(1, 0, "ground");
    // The layer offset (10, 20) adds to the tilemap's x of 5, giving an origin of (15, 20); 4 x 3
    // tiles of 16 x 8 cover 64 x 24.
    layer->m_xoffset = 10;
    layer->m_yoffset = 20;
    const double map = Real("layer_tilemap_create", {1, 5, 0, tileset, 4, 3});
    // The tilemap starts at (15, 20) and covers 64 x 24.
    Real("tilemap_set", {map, 6, 0, 0});
    Real("tilemap_set", {map, 7, 3, 2});
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 15, 20}), 6) << "the top-left corner is cell (0, 0)";
    // (78.9 - 15) / 16 = 3.99 gives column 3, and (43.9 - 20) / 8 = 2.99 gives row 2: the cell set
    // to 7.
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 78.9, 43.9}), 7);
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {map, 78.9, 43.9}), 3);
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {map, 78.9, 43.9}), 2);
    // (31 - 15) / 16 = 1 exactly, so the cell boundary belongs to the next cell.
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {map, 31, 20}), 1);
    // Outside: left, above, exactly at the right and bottom edges; silent.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{14.9, 20}, {15, 19.9}, {79, 20}, {15, 44}}) {
        // Positions outside return -1 with no report; the empty log below confirms it.
        EXPECT_EQ(Real("tilemap_get_at_pixel", {map, x, y}), -1) << x << ", " << y;
        EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {map, x, y}), -1) << x << ", " << y;
        EXPECT_EQ(Real("tilemap_set_at_pixel", {map, 1, x, y}), -1);
    }
    EXPECT_EQ(Log(), "");

    // (47 - 15) / 16 = 2 and (28 - 20) / 8 = 1, so the write lands in cell (2, 1).
    Real("tilemap_set_at_pixel", {map, 5, 47, 28});
    EXPECT_EQ(Real("tilemap_get", {map, 2, 1}), 5);
    // This tile set has 8 tiles, so index 8 is refused and the cell keeps 5.
    Real("tilemap_set_at_pixel", {map, 8, 47, 28});
    EXPECT_EQ(Real("tilemap_get", {map, 2, 1}), 5);
    EXPECT_EQ(Log(), "tilemap_set_at_pixel() - tile index outside tile set count\n");

    // Tiles of no size: every position is outside, nothing is divided by 0.
    Background_Get(tileset)->m_tileWidth = 0;
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 15, 20}), -1);
    Background_Get(tileset)->m_tileWidth = 16;
    Background_Get(tileset)->m_tileHeight = 0;
    EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {map, 15, 20}), -1);
    EXPECT_EQ(Log(), "");

    // Without a tile set, and without a tilemap.
    Real("tilemap_tileset", {map, 99});
    // Once the tile set is missing, both position built-ins report with the ERROR prefix.
    EXPECT_EQ(Real("tilemap_get_at_pixel", {map, 15, 20}), -1);
    EXPECT_EQ(Real("tilemap_set_at_pixel", {map, 1, 15, 20}), -1);
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {9999, 15, 20}), -1);
    EXPECT_EQ(Log(), "ERROR!!! :: tilemap_get_at_pixel() - could not find tileset for this map\n"
                     "ERROR!!! :: tilemap_set_at_pixel() - could not find tileset for this map\n\n"
                     "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n");
}

// Both masks store whatever they are given, and tilemap_get returns the stored word unmasked.
TEST_F(TilemapBuiltins, MasksAreStoredUnvalidatedAndLeaveReadsUnmasked)
{
    EXPECT_EQ(Real("tilemap_get_global_mask"), 2147483647.0) << "at start";
    // Extra arguments are ignored by the global mask getter.
    EXPECT_EQ(Real("tilemap_get_global_mask", {1, 2}), 2147483647.0) << "no count check";
    // Setting the global mask returns -1 even when it succeeds, and all 32 bits are kept.
    EXPECT_EQ(Real("tilemap_set_global_mask", {4294967295.0}), -1);
    EXPECT_EQ(Real("tilemap_get_global_mask"), 4294967295.0);
    EXPECT_EQ(g_LayerTileMask, 0xFFFFFFFFu);
    // The global mask is left at 3 here; TearDown puts back 0x7FFFFFFF for later tests.
    Real("tilemap_set_global_mask", {3});
    const int32_t tileset = Tileset(8, 8, 8);
    Stored(1, 0, "ground");
    const double map = Real("layer_tilemap_create", {1, 0, 0, tileset, 1, 1});
    Real("tilemap_set_mask", {map, 0xF0});
    EXPECT_EQ(Real("tilemap_get_mask", {map}), 0xF0);
    Real("tilemap_set", {map, 7, 0, 0});
    // Neither the map mask 0xF0 nor the global mask 3 changes what tilemap_get returns.
    EXPECT_EQ(Real("tilemap_get", {map, 0, 0}), 7) << "read unmasked";
    EXPECT_EQ(Real("tilemap_set_mask", {9999, 1}), -1);
    // The setter, unlike the getter, checks its argument count.
    EXPECT_EQ(Real("tilemap_set_global_mask"), -1);
    EXPECT_EQ(Log(), "tilemap_set_mask() - couldn't find specified tilemap\n"
                     "ERROR!!! :: tilemap_set_global_mask() - wrong number of arguments\n");
}

// With no current room the tilemap and layer built-ins return their failure values, and only
// tilemap_get_at_pixel prints a report.
TEST_F(TilemapBuiltins, WithoutAnyRoomOnlyThePositionReaderSpeaks)
{
    // Clears the current room for this test.
    SetCurrentRoom(nullptr, -1);
    EXPECT_EQ(Real("tilemap_set", {0, 1, 0, 0}), -1);
    EXPECT_EQ(Real("tilemap_get_mask", {0}), -1);
    EXPECT_EQ(Real("layer_tilemap_create", {0, 0, 0, 0, 1, 1}), -1);
    // The sprite x scale falls back to 1 without a room.
    EXPECT_EQ(Real("layer_sprite_get_xscale", {0}), 1);
    EXPECT_EQ(Real("layer_tile_exists", {0}), 0);
    EXPECT_EQ(Log(), "");
    // This is the one report printed with no room.
    EXPECT_EQ(Real("tilemap_get_at_pixel", {0, 0, 0}), -1);
    EXPECT_EQ(Log(), "tilemap_get_at_pixel() - couldn't find specified tilemap\n");
    EXPECT_EQ(Real("tile_set_index", {0, 4}), 4) << "tile words need no room";
    // Puts back the fixture room so that TearDown frees its lists and layers.
    SetCurrentRoom(room, 0);
}

// A resource room's tilemap read from the game data, edited through the
// target room: the file's bytes stay as they were and every later copy of
// the room starts from the edited cells.
TEST_F(TilemapBuiltins, AResourceRoomsTilemapTakesItsOwnCellsOnTheFirstWrite)
{
    // The resource room is built from game data, and its tilemap cells are read from that data.
    const int32_t tileset = Tileset(8, 8, 10);
    gdw::Game game;
    gdw::Room r("rm");
    gdw::Layer l;
    // The layer is named "Ground", yet the lookup with "ground" below finds it.
    l.name = std::string("Ground");
    l.id = 3;
    l.type = gdw::kLayerTilemap;
    l.tileset = tileset;
    l.cellsWide = 2;
    l.cellsHigh = 2;
    l.cells = {1, 2, 3, 4};
    r.layers = std::vector<gdw::Layer>{l};
    game.AddRoom(r);
    // The loaded room becomes resource room 0; the fixture room stays the current room.
    ASSERT_TRUE(LoadRooms(game));
    CRoom* resource = Room_Get(0);
    SetCurrentRoom(room, 0);
    // A copy of the game data bytes, compared after the edits.
    const gdw::Bytes before = out.bytes;

    // Points the built-ins at resource room 0 instead of the current room.
    Real("layer_set_target_room", {0});
    const double map = Real("layer_tilemap_get_id", {"ground"});
    ASSERT_GE(map, 0) << "the layer shares its name with its tilemap";
    CLayerTilemapElement* t = Map(map);
    ASSERT_NE(t, nullptr);
    // m_ownsTiles is false right after loading, before any write.
    EXPECT_FALSE(t->m_ownsTiles) << "read: the cells lie in the game data";
    EXPECT_EQ(Real("tilemap_get", {map, 1, 1}), 4);

    // The first write copies the cells into storage the element owns and then changes the copy.
    Real("tilemap_set", {map, 9, 1, 0});
    EXPECT_TRUE(t->m_ownsTiles);
    EXPECT_EQ(out.bytes, before) << "the game data is not written";
    // Later edits must keep using this same copy.
    const uint32_t* own = t->m_pTiles;
    // With 8 x 8 tiles and no offsets, (0, 8) is cell (0, 1).
    Real("tilemap_set_at_pixel", {map, 8, 0, 8});
    Real("tilemap_clear", {map, 0});
    Real("tilemap_set", {map, 5, 0, 0});
    // The pointer stays the same: the cells are copied only once.
    EXPECT_EQ(t->m_pTiles, own) << "copied once";
    // Later built-ins go back to acting on the current room.
    Real("layer_reset_target_room");

    // Two run-time copies, as entering the room (again, or after a restart)
    // makes them: both start from the edit.
    for (int copyNumber = 0; copyNumber < 2; ++copyNumber) {
        // An empty room that receives copies of the resource room's layers.
        CRoom copy;
        Layer_CopyRoomLayers(&copy, resource);
        auto* c = static_cast<CLayerTilemapElement*>(Layer_FindElementById(&copy, int32_t(map), nullptr));
        ASSERT_NE(c, nullptr);
        // After clearing to 0 and writing 5 at (0, 0), each copy holds 5, 0, and so on.
        EXPECT_EQ(c->m_pTiles[0], 5u);
        EXPECT_EQ(c->m_pTiles[1], 0u);
        EXPECT_NE(c->m_pTiles, own) << "each copy owns its cells";
        // Frees the copy's layers before the local room goes out of scope.
        Layer_FreeAll(&copy);
    }
    EXPECT_EQ(Log(), "");
}

// The same in a running game: the room being played edits its own resource
// through the target room and restarts the game; the room entered after the
// restart starts from the edited cells.
TEST(TilemapGame, AnEditedResourceTilemapOutlivesARestart)
{
    using namespace RunTestSupport;
    // Harness that runs a game built from the gdw objects and rooms added below.
    RunTest::RunHarness h;
    h.game.header.layerMode = 2;
    int32_t steps = 0;
    double before = -2, edited = -2;
    // Only the first step acts: steps goes from 0 to 1, and each later step returns at once.
    const int32_t code = h.Code("step", [&](CInstance*, CInstance*) {
        if (steps++ != 0) return;
        // Room 0 is the only room, so the step edits the resource of the room being played.
        GameTest::RealAs(nullptr, nullptr, "layer_set_target_room", {0});
        const double map = GameTest::RealAs(nullptr, nullptr, "layer_tilemap_get_id", {"ground"});
        before = GameTest::RealAs(nullptr, nullptr, "tilemap_get", {map, 1, 0});
        GameTest::RealAs(nullptr, nullptr, "tilemap_set", {map, 3, 1, 0});
        edited = GameTest::RealAs(nullptr, nullptr, "tilemap_get", {map, 1, 0});
        GameTest::RealAs(nullptr, nullptr, "layer_reset_target_room");
        // The restart comes after the target room has been reset.
        Command_RestartGame();
    });
    gdw::Object ctl("ctl");
    ctl.On(gdw::kEvStep, 0, code);
    const int32_t control = h.AddObject(ctl);
    // One controller instance with id 100001, matching lastInstanceId below.
    gdw::Room room = MakeRoom("r0", {Placed(control, 100001)});
    gdw::Layer l;
    l.name = std::string("Ground");
    l.id = 3;
    l.type = gdw::kLayerTilemap;
    // Tile set -1 skips the index check, so 3 is written.
    l.tileset = -1;  // no tile set: any index is written
    l.cellsWide = 2;
    l.cellsHigh = 1;
    l.cells = {1, 2};
    room.layers = std::vector<gdw::Layer>{l};
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100001;
    ASSERT_TRUE(h.Start());
    // Reads cell 1 of the first element on layer "ground" in the room being played, or -1 when
    // there is none.
    auto playedCell = [] {
        CLayer* layer = Layer_FindByName(Run_Room, "ground");
        if (!layer || !layer->m_elements.m_pFirst) return -1.0;
        return double(static_cast<CLayerTilemapElement*>(layer->m_elements.m_pFirst)->m_pTiles[1]);
    };
    // Before any tick, the played room still has the loaded value 2.
    EXPECT_EQ(playedCell(), 2);
    // Three ticks: the first step edits and restarts, and later steps run in the re-entered room.
    h.Tick(3);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(edited, 3);
    EXPECT_GT(steps, 1) << "the game went on after the restart";
    EXPECT_EQ(playedCell(), 3) << "the room entered after the restart starts from the edit";
}

// --- Drawn at once ----------------------------------------------------------------------------------

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// Draws through an offscreen 64 x 64 GL session and reads pixels back.
class TilemapPixels : public TilemapBuiltins {
protected:
    // The session must be ready before the base fixture runs; the view covers the whole 64 x 64
    // target and is cleared to opaque black.
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        TilemapBuiltins::SetUp();
        GR_D3D_SetViewArea(0, 0, 64, 64, 0);
        g_CurrentViewRect = {0, 0, 64, 64};
        GR_Draw_Clear(0xFF000000);
        // Drops the renderer's start-up lines so later logs show only the built-ins.
        Log();  // the renderer's start-up lines
    }
    // Textures are shut down after the base teardown, and the view rectangle is reset to zero.
    void TearDown() override
    {
        TilemapBuiltins::TearDown();
        GR_Texture_Shutdown();
        g_CurrentViewRect = {0, 0, 0, 0};
    }
    // A tile set of 8 x 8 tiles on a 16 x 8 texture: image 0 blank, image 1
    // in quarters, red top left, green top right, blue bottom left, white
    // bottom right.  Tile 1 shows image 1.
    int32_t QuarterTileset()
    {
        // Pixels are stored red in the low byte: 0xFF0000FF is opaque red, matching kRed once
        // alpha is masked off. The vector is static and refilled with the same values on each
        // call.
        static std::vector<uint32_t> pixels(16 * 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x)
                pixels[size_t(y * 16 + x)] = y < 4 ? (x < 12 ? 0xFF0000FFu : 0xFF00FF00u)
                                                   : (x < 12 ? 0xFFFF0000u : 0xFFFFFFFFu);
        // The byte size is 16 x 8 pixels times 4 bytes = 512.
        const int texture = GR_Texture_CreateFromPixels(16, 8, pixels.data(), int(pixels.size() * 4));
        EXPECT_GE(texture, 0);
        // Static because the background keeps a pointer to this table, so it must outlive the
        // call.
        static const int32_t frames[2] = {0, 1};
        // Two 8 x 8 tiles give the 16 x 8 background; tile 0 is blank.
        const int32_t index = Tileset(8, 8, 2);
        CBackground* b = Background_Get(index);
        b->m_textureId = texture;
        b->m_tileColumns = 2;
        b->m_framesPerTile = 1;
        b->m_pFrameTable = frames;
        Log();  // the texture's lines
        return index;
    }
    // The four quarters of the 8 x 8 tile drawn at (x, y).
    std::vector<uint32_t> Quarters(int x, int y)
    {
        // Samples at offsets 1 and 6, inside each 4 x 4 quarter and clear of its edges.
        return {Rgb(x + 1, y + 1), Rgb(x + 6, y + 1), Rgb(x + 1, y + 6), Rgb(x + 6, y + 6)};
    }
    // Drops alpha so results compare with the 24-bit colour constants.
    uint32_t Rgb(int x, int y) { return session.Pixel(x, y) & 0xFFFFFF; }

    // The session is a member, so it exists before SetUp checks it.
    GLTest::RendererSession session{64, 64};
};

// Each tile is drawn at the given point plus 8 per column, with the tile bits applied and the
// layer offset and tilemap position ignored.
TEST_F(TilemapPixels, MirroredFlippedAndRotatedTilesDrawTheirPixels)
{
    const int32_t tileset = QuarterTileset();
    CLayer* layer = Stored(1, 0, "ground");
    layer->m_xoffset = 30;  // neither the layer's offset nor the tilemap's
    layer->m_yoffset = 30;  // position counts when drawn at once
    // Five cells in one row, so the tilemap drawn at (8, 16) spans x 8 to 48.
    const double map = Real("layer_tilemap_create", {1, 17, 17, tileset, 5, 1});
    Real("tilemap_set", {map, 1, 0, 0});
    Real("tilemap_set", {map, 1 + 0x10000000, 1, 0});  // mirror
    Real("tilemap_set", {map, 1 + 0x20000000, 2, 0});  // flip
    // A quarter turn clockwise moves bottom-left blue to the top left and top-left red to the top
    // right.
    Real("tilemap_set", {map, 1 + 0x40000000, 3, 0});  // rotate: a quarter turn clockwise
    // cell 4 stays empty
    Real("tilemap_draw", {map, 8, 16});
    // Only checks that no built-in report appears; the renderer's own lines may be there.
    EXPECT_EQ(Log().find("() - "), std::string::npos) << "nothing reported";
    EXPECT_EQ(Quarters(8, 16), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
    // Cell 1 starts at x = 8 + 8 = 16.
    EXPECT_EQ(Quarters(16, 16), (std::vector<uint32_t>{kGreen, kRed, kWhite, kBlue})) << "mirrored";
    EXPECT_EQ(Quarters(24, 16), (std::vector<uint32_t>{kBlue, kWhite, kRed, kGreen})) << "flipped";
    EXPECT_EQ(Quarters(32, 16), (std::vector<uint32_t>{kBlue, kRed, kWhite, kGreen})) << "rotated";
    EXPECT_EQ(Quarters(40, 16), (std::vector<uint32_t>{0, 0, 0, 0})) << "empty cell";
    // Row 12 lies above the tiles at y 16.
    EXPECT_EQ(Rgb(20, 12), 0u) << "nothing above";
    EXPECT_EQ(Rgb(50, 50), 0u) << "nothing at the layer's position";

    // A global mask without the mirror bit draws that cell plainly.
    GR_Draw_Clear(0xFF000000);
    // 0x6FFFFFFF lacks bit 28, so the mirror is dropped when drawing but the cell keeps it.
    Real("tilemap_set_global_mask", {0x6FFFFFFF});
    Real("tilemap_draw", {map, 8, 16});
    EXPECT_EQ(Quarters(16, 16), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
    // Restores the default mask for the rest of the test.
    Real("tilemap_set_global_mask", {0x7FFFFFFF});

    // One tile on its own, flipped and mirrored at once.
    GR_Draw_Clear(0xFF000000);
    // Arguments are tile set, word, frame, x, y. 0x30000000 sets both mirror and flip, a half
    // turn, and the call returns -1 even though it draws.
    EXPECT_EQ(Real("draw_tile", {tileset, 1 + 0x30000000, 0, 40, 40}), -1);
    EXPECT_EQ(Quarters(40, 40), (std::vector<uint32_t>{kWhite, kBlue, kGreen, kRed}));
    // An index past the tile set and a missing tile set draw nothing.
    GR_Draw_Clear(0xFF000000);
    // Index 2 equals the tile count of 2.
    Real("draw_tile", {tileset, 2, 0, 40, 40});
    // A missing tile set is reported as a missing tilemap.
    Real("draw_tile", {77, 1, 0, 40, 40});
    EXPECT_EQ(Quarters(40, 40), (std::vector<uint32_t>{0, 0, 0, 0}));
    // (The renderer notes its texture uploads on the same console.)
    EXPECT_NE(Log().find("draw_tile() - tile index outside tile set count\n"
                         "draw_tile() - couldn't find specified tilemap\n"),
              std::string::npos);
}

}  // namespace
