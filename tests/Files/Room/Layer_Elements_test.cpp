// The background, sprite and tile element built-ins called as game code
// calls them: their place in the registration, making elements with their
// defaults, reading and changing them, the values a missing element reads,
// finding them by name and id, destroying them, the target room, and the
// wrong-count reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Files/Room/layer_builtin_support.h"

namespace {

using GameTest::GArg;

class ElementBuiltins : public LayerElementWorld {};

TEST_F(ElementBuiltins, TheElementTablesFollowTheLayerTableInOrder)
{
    ASSERT_EQ(Code_Function_Count(), 146);
    const std::vector<std::pair<int, std::pair<std::string, int>>> spots = {
        {38, {"layer_get_forced_depth", 0}},       {39, {"layer_background_get_id", 1}},
        {41, {"layer_background_create", 2}},      {61, {"layer_background_get_index", 1}},
        {62, {"layer_background_get_speed", 1}},  {63, {"layer_sprite_get_id", 2}},
        {65, {"layer_sprite_create", 4}},          {86, {"layer_sprite_get_y", 1}},
        {87, {"layer_tilemap_get_id", 1}},         {89, {"layer_tilemap_create", 6}},
        {95, {"tilemap_set_at_pixel", 4}},         {109, {"draw_tile", 5}},
        {111, {"tilemap_get_global_mask", 0}},     {115, {"tile_set_empty", 1}},
        {124, {"tile_get_rotate", 1}},             {125, {"layer_tile_exists", 2}},
        {126, {"layer_tile_create", 8}},           {135, {"layer_tile_region", 5}},
        {144, {"layer_tile_get_region", 1}},       {145, {"layer_tile_get_visible", 1}},
    };
    for (const auto& [at, entry] : spots) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = -9;
        Code_Function_GetEntry(at, &name, &routine, &argc);
        EXPECT_EQ(name, entry.first) << at;
        EXPECT_EQ(argc, entry.second) << name;
    }
}

// --- Backgrounds -------------------------------------------------------------------------------------

TEST_F(ElementBuiltins, ABackgroundMadeAtRunTimeReadsItsDefaultsAndTakesChanges)
{
    // Stored(id, depth, name) puts a layer with id 3 and depth 10 into the current room, and the
    // maker below finds it by its name.
    CLayer* layer = Stored(3, 10, "back");
    // The sprite argument 7.9 is stored as 7, as the sprite getter shows. The result is the new
    // element's id, which every later call passes back.
    const double id = Real("layer_background_create", {"back", 7.9});
    ASSERT_GE(id, 0);
    CLayerElement* made = Layer_FindElementById(room, int32_t(id), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_pLayer, layer);
    EXPECT_TRUE(made->m_bRuntimeDataInitialised) << "made in the room being played: set up at once";
    // An element made by a built-in gets no name, so it can't be found by name later.
    EXPECT_EQ(made->m_pName, nullptr);
    EXPECT_EQ(Real("layer_background_get_sprite", {id}), 7);
    EXPECT_EQ(Real("layer_background_get_visible", {id}), 1);
    EXPECT_EQ(Real("layer_background_get_htiled", {id}), 0);
    EXPECT_EQ(Real("layer_background_get_vtiled", {id}), 0);
    EXPECT_EQ(Real("layer_background_get_xscale", {id}), 1);
    EXPECT_EQ(Real("layer_background_get_yscale", {id}), 1);
    EXPECT_EQ(Real("layer_background_get_blend", {id}), -1) << "white with full alpha, read signed";
    EXPECT_EQ(Real("layer_background_get_alpha", {id}), 1);
    EXPECT_EQ(Real("layer_background_get_index", {id}), 0);
    EXPECT_EQ(Real("layer_background_get_speed", {id}), 1);
    // A background made this way is never a foreground; no getter exposes this flag, so it is read
    // from the element itself.
    EXPECT_EQ(static_cast<CLayerBackgroundElement*>(made)->m_pBackground->foreground, false);

    // Each entry writes `written` through a setter and expects `read` from the matching getter.
    // Where the two differ, the pair records a conversion: visible 0.5 reads 0, sprite 12.7 reads
    // 12 and vtiled 0.6 reads 1.
    struct Change {
        const char* set;
        const char* get;
        double written, read;
    };
    // Nothing is clamped: alpha 1.5, a negative yscale and a negative speed all read back
    // unchanged.
    const std::vector<Change> changes = {
        {"layer_background_visible", "layer_background_get_visible", 0.5, 0},
        {"layer_background_change", "layer_background_get_sprite", 12.7, 12},
        {"layer_background_htiled", "layer_background_get_htiled", 1, 1},
        {"layer_background_vtiled", "layer_background_get_vtiled", 0.6, 1},
        {"layer_background_xscale", "layer_background_get_xscale", 2.5, 2.5},
        {"layer_background_yscale", "layer_background_get_yscale", -3, -3},
        {"layer_background_blend", "layer_background_get_blend", 0x00FF00, 0x00FF00},
        {"layer_background_alpha", "layer_background_get_alpha", 1.5, 1.5},
        {"layer_background_index", "layer_background_get_index", 3.25, 3.25},
        {"layer_background_speed", "layer_background_get_speed", -0.5, -0.5},
    };
    for (const Change& c : changes) {
        // Every background setter returns -1 on success.
        EXPECT_EQ(Real(c.set, {id, c.written}), -1) << c.set;
        EXPECT_EQ(Real(c.get, {id}), c.read) << c.set;
    }
    EXPECT_EQ(Real("layer_background_get_index", {id}), 3.25) << "the sprite change kept the image index";
    // Log() hands back what was logged since it was last read, so an empty string means no call
    // here reported anything.
    EXPECT_EQ(Log(), "");
}

TEST_F(ElementBuiltins, MissingAndMiscountedElementsReadFixedValues)
{
    CLayer* layer = Stored(3, 10, "l");
    // The arguments are layer 3 given as a number, x 1, y 2 and sprite 0. The sprite serves as the
    // "other kind" element for every background and tile getter.
    const double sprite = Real("layer_sprite_create", {3, 1, 2, 0});
    struct Case {
        const char* name;
        double missing;  // for an id with no element, and for an element of another kind
    };
    // The missing values are not uniform across getters: background visible reads 1 while tile
    // visible reads 0, and every sprite or index getter reads -1.
    const std::vector<Case> cases = {
        {"layer_background_get_visible", 1}, {"layer_background_get_sprite", -1},
        {"layer_background_get_htiled", 0},  {"layer_background_get_vtiled", 0},
        {"layer_background_get_xscale", 1},  {"layer_background_get_yscale", 1},
        {"layer_background_get_blend", 0},   {"layer_background_get_alpha", 0},
        {"layer_background_get_index", -1},  {"layer_background_get_speed", 0},
        {"layer_sprite_get_speed", 0},       {"layer_sprite_get_xscale", 1},
        {"layer_sprite_get_angle", 0},       {"layer_sprite_get_blend", 0},
        {"layer_sprite_get_x", 0},           {"layer_sprite_get_index", -1},
        {"layer_tile_get_sprite", -1},       {"layer_tile_get_xscale", 1},
        {"layer_tile_get_blend", 0},         {"layer_tile_get_alpha", 0},
        {"layer_tile_get_visible", 0},       {"layer_tile_get_region", -1},
    };
    // A background on the same layer is the "other kind" handed to the sprite getters, since they
    // can't be given the sprite itself.
    const double background = Real("layer_background_create", {3, 0});
    for (const Case& c : cases) {
        EXPECT_EQ(Real(c.name, {9999}), c.missing) << c.name;
        // Sprite getters get the background and all other getters get the sprite, so each getter
        // is given an element of another kind.
        const bool spriteGetter = std::string(c.name).find("sprite_get") != std::string::npos;
        EXPECT_EQ(Real(c.name, {spriteGetter ? background : sprite}), c.missing) << c.name << ", another kind";
        // A wrong count gives -1 (reported).
        EXPECT_EQ(Real(c.name, {sprite, 1}), -1) << c.name;
    }
    // The existence tests differ: with a wrong count they return 0 rather than -1.
    EXPECT_EQ(Real("layer_background_exists", {3}), 0) << "wrong count";
    EXPECT_EQ(Real("layer_sprite_exists", {3}), 0);
    EXPECT_EQ(Real("layer_tile_exists", {}), 0);
    // The loop has logged one report per getter, so each expected line is looked up as a substring
    // instead of comparing the whole log.
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR!!! :: layer_background_get_visible() - wrong number of arguments\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR!!! :: \"layer_tile_get_sprite\"() - wrong number of arguments\n"), std::string::npos)
        << "most tile built-ins quote their name";
    EXPECT_NE(log.find("ERROR!!! :: layer_tile_get_region() - wrong number of arguments\n"), std::string::npos);
    // layer_tile_exists has its own wording, because it accepts either one or two arguments.
    EXPECT_NE(log.find("ERROR!!! :: layer_tile_exists() - takes one or two parameters\n"), std::string::npos);
    EXPECT_EQ(log.find("could not find"), std::string::npos) << "missing elements are silent";

    // Setters on a missing or other element change nothing.
    EXPECT_EQ(Real("layer_sprite_x", {background, 50}), -1);
    // The background alpha setter is given the sprite's id here.
    EXPECT_EQ(Real("layer_background_alpha", {sprite, 0.25}), -1);
    // The sprite's x is still the 1 it was created with, so the background setter above did not
    // touch it.
    EXPECT_EQ(Real("layer_sprite_get_x", {sprite}), 1);
    // Only the sprite and the background are on the layer, so none of these calls added or removed
    // an element.
    EXPECT_EQ(layer->m_elements.m_Count, 2);
    EXPECT_EQ(Log(), "");
}

TEST_F(ElementBuiltins, FindingBackgroundsAndSpritesByNameAndId)
{
    // Game data holds a background layer "Sky" (id 4, sprite 2) and an asset layer "Assets" (id 5)
    // with two sprites, loaded as room 0.
    gdw::Game game;
    gdw::Room r("rm");
    gdw::Layer back;
    back.name = std::string("Sky");
    back.id = 4;
    back.type = gdw::kLayerBackground;
    back.depth = 100;
    back.background.sprite = 2;
    gdw::Layer assets;
    assets.name = std::string("Assets");
    assets.id = 5;
    assets.type = gdw::kLayerAssets;
    gdw::LayerSprite tree;
    tree.name = std::string("tree");
    tree.sprite = 1;
    // The second sprite is a copy of the tree that differs only in its name.
    gdw::LayerSprite other = tree;
    other.name = std::string("other");
    assets.sprites = {tree, other};
    r.layers = std::vector<gdw::Layer>{back, assets};
    game.AddRoom(r);
    ASSERT_TRUE(LoadRooms(game));
    // The fixture's room is played as room 0, and the target room is then set to that room's
    // resource so the lookups below read the loaded data.
    SetCurrentRoom(room, 0);
    Real("layer_set_target_room", {0});

    // The layer name is matched ignoring case, so "sky" finds the layer "Sky".
    const double sky = Real("layer_background_get_id", {"sky"});
    ASSERT_GE(sky, 0) << "the layer shares its name with its background";
    EXPECT_EQ(Real("layer_background_get_sprite", {sky}), 2);
    // The first argument names the layer the element must be on; the second is the element id.
    EXPECT_EQ(Real("layer_background_exists", {"Sky", sky}), 1);
    EXPECT_EQ(Real("layer_background_exists", {"Assets", sky}), 0) << "not on that layer";
    // The layer name and the element name are both matched ignoring case.
    const double treeId = Real("layer_sprite_get_id", {"assets", "TREE"});
    ASSERT_GE(treeId, 0);
    // The layer can also be given by its numeric id, 5.
    EXPECT_EQ(Real("layer_sprite_exists", {5, treeId}), 1);
    EXPECT_EQ(Real("layer_sprite_exists", {5, sky}), 0);
    EXPECT_EQ(Real("layer_sprite_get_id", {"assets", "nothing"}), -1);
    EXPECT_EQ(Real("layer_sprite_get_id", {"sky", "sky"}), -1) << "the first of that name is a background";

    // A layer made at run time has no name to share: -1, even with a
    // background made on it.
    const double made = Real("layer_create", {0, "made"});
    // The new layer is given by the id returned from layer_create.
    Real("layer_background_create", {made, 1});
    EXPECT_EQ(Real("layer_background_get_id", {made}), -1);
    EXPECT_EQ(Real("layer_background_get_id", {"missing"}), -1);
    // The element cache points at one element; existence tests leave it.
    Layer_FindElementById(Room_Get(0), int32_t(treeId), nullptr);
    Real("layer_background_exists", {"Sky", sky});
    EXPECT_EQ(Room_Get(0)->m_pElementCache->m_id, int32_t(treeId));
    // Resetting the target room keeps it from carrying over into later tests.
    Real("layer_reset_target_room");
    EXPECT_EQ(Log(), "");
}

TEST_F(ElementBuiltins, SpritesMadeDestroyedAndChanged)
{
    // Layer_CreateAtDepth makes an automatic layer at depth 10, and its id is passed to the maker
    // as a number.
    CLayer* auto10 = Layer_CreateAtDepth(room, 10);
    // The arguments are layer, x, y and sprite. The fractional x 5.5 is kept as given.
    const double s = Real("layer_sprite_create", {auto10->m_id, 5.5, -6, 3});
    ASSERT_GE(s, 0);
    EXPECT_EQ(Real("layer_sprite_get_sprite", {s}), 3);
    EXPECT_EQ(Real("layer_sprite_get_x", {s}), 5.5);
    EXPECT_EQ(Real("layer_sprite_get_y", {s}), -6);
    EXPECT_EQ(Real("layer_sprite_get_index", {s}), 0);
    EXPECT_EQ(Real("layer_sprite_get_speed", {s}), 1);
    EXPECT_EQ(Real("layer_sprite_get_yscale", {s}), 1);
    EXPECT_EQ(Real("layer_sprite_get_alpha", {s}), 1);
    EXPECT_EQ(Real("layer_sprite_get_blend", {s}), 4294967295.0) << "read unsigned";
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"layer_sprite_change", "layer_sprite_get_sprite"}, {"layer_sprite_index", "layer_sprite_get_index"},
        {"layer_sprite_speed", "layer_sprite_get_speed"},   {"layer_sprite_xscale", "layer_sprite_get_xscale"},
        {"layer_sprite_yscale", "layer_sprite_get_yscale"}, {"layer_sprite_angle", "layer_sprite_get_angle"},
        {"layer_sprite_blend", "layer_sprite_get_blend"},   {"layer_sprite_alpha", "layer_sprite_get_alpha"},
        {"layer_sprite_x", "layer_sprite_get_x"},           {"layer_sprite_y", "layer_sprite_get_y"},
    };
    // Every sprite setter returns -1, and each getter reads back the 42 that was written,
    // including the blend.
    for (const auto& [set, get] : pairs) {
        EXPECT_EQ(Real(set, {s, 42}), -1) << set;
        EXPECT_EQ(Real(get, {s}), 42) << set;
    }
    // -16777216 is 0xFF000000 as an int32.
    Real("layer_sprite_blend", {s, -16777216});
    EXPECT_EQ(Real("layer_sprite_get_blend", {s}), 4278190080.0) << "the int32's bit pattern";

    // A sprite destroyer takes an element of any kind; an automatic layer
    // left empty goes with its last element.
    const double b = Real("layer_background_create", {auto10->m_id, 0});
    // The sprite destroyer removes the background. The layer still holds the sprite, so it stays.
    EXPECT_EQ(Real("layer_sprite_destroy", {b}), -1);
    EXPECT_EQ(Layer_FindElementById(room, int32_t(b), nullptr), nullptr);
    ASSERT_NE(Layer_FindById(room, auto10->m_id), nullptr);
    // The id is saved first because destroying the layer's last element frees the layer, which
    // leaves auto10 dangling.
    const int32_t autoId = auto10->m_id;
    // The background destroyer removes the sprite, which is the layer's last element, so the
    // automatic layer goes too.
    Real("layer_background_destroy", {s});
    EXPECT_EQ(Layer_FindById(room, autoId), nullptr);
    EXPECT_EQ(Real("layer_background_destroy", {s}), -1) << "a missing id does nothing";

    // A missing layer is said on the console by the two makers only.
    EXPECT_EQ(Real("layer_sprite_create", {"none", 0, 0, 0}), -1);
    EXPECT_EQ(Real("layer_background_create", {"none", 0}), -1);
    // Neither destroy above logged anything, so the log holds just these two lines, in call order.
    EXPECT_EQ(Log(), "layer_sprite_create() - could not find specified layer in current room\n"
                     "layer_background_create() - could not find specified layer in current room\n");
}

TEST_F(ElementBuiltins, ElementsMadeInATargetRoomWaitUnsetForItsNextStart)
{
    // Game data has one asset layer with id 6 named "Assets", loaded as room 0.
    gdw::Game game;
    gdw::Room r("rm");
    gdw::Layer l;
    l.name = std::string("Assets");
    l.id = 6;
    l.type = gdw::kLayerAssets;
    r.layers = std::vector<gdw::Layer>{l};
    game.AddRoom(r);
    ASSERT_TRUE(LoadRooms(game));
    CRoom* resource = Room_Get(0);
    SetCurrentRoom(room, 0);
    // The played room gets a layer with the same id and name. The checks below show that the new
    // elements land only in the resource.
    Stored(6, 0, "Assets");
    // With the target set to room 0, the makers work on the resource instead of the played room.
    Real("layer_set_target_room", {0});
    const double first = Real("layer_sprite_create", {"assets", 0, 0, 1});
    const double tile = Real("layer_tile_create", {"assets", 0, 0, 1, 0, 0, 8, 8});
    const double back = Real("layer_background_create", {"assets", 1});
    EXPECT_EQ(tile, first + 1) << "ids come from the one counter at once";
    EXPECT_EQ(back, first + 2);
    // Each element exists in the resource but is left without run-time setup.
    for (double id : {first, tile, back}) {
        CLayerElement* e = Layer_FindElementById(resource, int32_t(id), nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->m_bRuntimeDataInitialised);
        EXPECT_EQ(Layer_FindElementById(room, int32_t(id), nullptr), nullptr) << "not in the room being played";
    }
    // The next run-time copy of the room holds them.
    CRoom copy;
    // Layer_CopyRoomLayers copies the resource's layers into a fresh room, including the elements
    // added through the target room. The copy is released with Layer_FreeAll.
    Layer_CopyRoomLayers(&copy, resource);
    EXPECT_NE(Layer_FindElementById(&copy, int32_t(tile), nullptr), nullptr);
    Layer_FreeAll(&copy);
    // The target room is reset so it does not carry over into later tests.
    Real("layer_reset_target_room");
}

// --- Tiles -------------------------------------------------------------------------------------------

TEST_F(ElementBuiltins, TilesMadeWithTheirRegionAndDefaults)
{
    // The layer has id 2 and depth 0 and is named "tiles".
    Stored(2, 0, "tiles");
    // The arguments are layer, x, y, sprite, then the region's left, top, width and height.
    const double t = Real("layer_tile_create", {"tiles", 10.5, 20, 4, 16, 32, 16, 16});
    ASSERT_GE(t, 0);
    // The region comes back as an array of four reals, in the order they were given.
    EXPECT_EQ(Array("layer_tile_get_region", {t}), (std::vector<double>{16, 32, 16, 16}));
    EXPECT_EQ(Real("layer_tile_get_sprite", {t}), 4);
    EXPECT_EQ(Real("layer_tile_get_x", {t}), 10.5);
    EXPECT_EQ(Real("layer_tile_get_y", {t}), 20);
    EXPECT_EQ(Real("layer_tile_get_xscale", {t}), 1);
    EXPECT_EQ(Real("layer_tile_get_yscale", {t}), 1);
    EXPECT_EQ(Real("layer_tile_get_alpha", {t}), 1);
    EXPECT_EQ(Real("layer_tile_get_visible", {t}), 1);
    EXPECT_EQ(Real("layer_tile_get_blend", {t}), 4294967295.0);

    // The blend is the colour in single precision, truncated to 64 bits,
    // low 32 bits kept.
    const std::vector<std::pair<double, double>> blends = {
        {255.7, 255}, {-1, 4294967295.0}, {4294967295.0, 0}, {16777215, 16777215}};
    // Traced for the third pair: 4294967295 rounds in single precision to 4294967296, which is
    // 2^32, and its low 32 bits are 0. For the first pair, 255.7 truncates to 255.
    for (const auto& [given, stored] : blends) {
        Real("layer_tile_blend", {t, given});
        EXPECT_EQ(Real("layer_tile_get_blend", {t}), stored) << given;
    }
    Real("layer_tile_visible", {t, 0});
    EXPECT_EQ(Real("layer_tile_get_visible", {t}), 0);
    Real("layer_tile_visible", {t, 0.5});
    EXPECT_EQ(Real("layer_tile_get_visible", {t}), 1) << "any value but 0";
    // The four values are the region's left, top, width and height, replacing the 16, 32, 16, 16
    // given at creation.
    Real("layer_tile_region", {t, 1, 2, 3, 4});
    EXPECT_EQ(Array("layer_tile_get_region", {t}), (std::vector<double>{1, 2, 3, 4}));
    Real("layer_tile_change", {t, 9});
    EXPECT_EQ(Real("layer_tile_get_sprite", {t}), 9);
    EXPECT_EQ(Array("layer_tile_get_region", {t}), (std::vector<double>{1, 2, 3, 4})) << "the region stays";
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"layer_tile_xscale", "layer_tile_get_xscale"}, {"layer_tile_yscale", "layer_tile_get_yscale"},
        {"layer_tile_alpha", "layer_tile_get_alpha"},   {"layer_tile_x", "layer_tile_get_x"},
        {"layer_tile_y", "layer_tile_get_y"},
    };
    // Each setter returns -1, and -2.5 is stored unchanged for both scales, alpha and the
    // position.
    for (const auto& [set, get] : pairs) {
        EXPECT_EQ(Real(set, {t, -2.5}), -1) << set;
        EXPECT_EQ(Real(get, {t}), -2.5) << set;
    }
    EXPECT_EQ(Log(), "");

    // A missing layer gives -1 and a plain console line.
    EXPECT_EQ(Real("layer_tile_create", {"none", 0, 0, 0, 0, 0, 1, 1}), -1);
    // Only four of the maker's eight arguments are given, so this is a wrong count.
    EXPECT_EQ(Real("layer_tile_create", {"tiles", 0, 0, 0}), -1);
    EXPECT_EQ(Real("layer_tile_change", {t}), -1);
    // The three reports appear in call order; only layer_tile_change quotes its name.
    EXPECT_EQ(Log(), "layer_tile_create() - could not find specified layer in current room\n"
                     "ERROR!!! :: layer_tile_create() - wrong number of arguments\n"
                     "ERROR!!! :: \"layer_tile_change\"() - wrong number of arguments\n");
    // After the destroy, which returns -1, the one-argument existence test no longer finds the
    // tile.
    EXPECT_EQ(Real("layer_tile_destroy", {t}), -1);
    EXPECT_EQ(Real("layer_tile_exists", {t}), 0);
}

TEST_F(ElementBuiltins, TileExistenceWithOneOrTwoArguments)
{
    // The layer has id 2 and is named "mixed". It receives one sprite and one tile.
    CLayer* layer = Stored(2, 0, "mixed");
    const double sprite = Real("layer_sprite_create", {2, 0, 0, 0});
    const double tile = Real("layer_tile_create", {2, 0, 0, 0, 0, 0, 8, 8});
    EXPECT_EQ(Real("layer_tile_exists", {sprite}), 1) << "one argument: any element of that id";
    EXPECT_EQ(Real("layer_tile_exists", {"mixed", sprite}), 0) << "two: it must be a tile";
    EXPECT_EQ(Real("layer_tile_exists", {"mixed", tile}), 1);
    // A layer name that matches nothing reads 0 without any report.
    EXPECT_EQ(Real("layer_tile_exists", {"elsewhere", tile}), 0);
    EXPECT_EQ(Real("layer_tile_exists", {9999}), 0);
    EXPECT_EQ(Log(), "");
    // Three arguments read 0 and give the one report checked below.
    EXPECT_EQ(Real("layer_tile_exists", {"mixed", tile, 1}), 0);
    EXPECT_EQ(Log(), "ERROR!!! :: layer_tile_exists() - takes one or two parameters\n");
    // None of the existence checks added or removed an element.
    EXPECT_EQ(layer->m_elements.m_Count, 2);
}

}  // namespace
