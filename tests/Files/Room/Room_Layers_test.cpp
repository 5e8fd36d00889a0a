// The layer id maps, the record pools, and the layers of a room: read from
// the game data, copied, and holding instances in layer mode.

#include <gtest/gtest.h>

#include <vector>

#include "tests/Files/Room/room_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

// Only its address matters: the map stores pointers to it and the tests compare them.
struct Dummy {
    int n;
};

TEST(LayerIdMap, GrowsAtTheHundredAndFourthInsertion)
{
    LayerIdMap<Dummy> map;
    Dummy d{0};
    // 102 and 204 are 80% of capacities 128 and 256, rounded down. The map grows when an insertion
    // finds more entries than that limit.
    EXPECT_EQ(map.Capacity(), 128);
    EXPECT_EQ(map.GrowLimit(), 102);
    // Keys 0, 7, ..., 714 are 103 distinct keys, which is just at the limit without passing it.
    for (int i = 0; i < 103; ++i) map.Insert(i * 7, &d);
    EXPECT_EQ(map.Capacity(), 128);
    map.Insert(5000, &d);  // the 104th finds 103 entries, more than 102
    EXPECT_EQ(map.Capacity(), 256);
    EXPECT_EQ(map.GrowLimit(), 204);
    EXPECT_EQ(map.Count(), 104);
    // Every key inserted before the growth is still found, so growing rehashes all entries.
    for (int i = 0; i < 103; ++i) EXPECT_EQ(map.Find(i * 7), &d) << i;
}

TEST(LayerIdMap, ReinsertingAKeyReplacesItsValueOnly)
{
    LayerIdMap<Dummy> map;
    Dummy a{1}, b{2};
    map.Insert(42, &a);
    map.Insert(42, &b);
    // Replacing a value leaves the count at 1, so the growth check can never fire, however often
    // the key is re-inserted.
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Find(42), &b);
    // Re-inserting a present key many times never grows the map.
    for (int i = 0; i < 200; ++i) map.Insert(42, &a);
    EXPECT_EQ(map.Capacity(), 128);
    map.Remove(42);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Find(42), nullptr);
}

TEST(LayerIdMap, KeysWithOneHashStayApart)
{
    LayerIdMap<Dummy> map;
    Dummy a{1}, b{2}, c{3};
    // (key + 1) & 0x7FFFFFFF is the same for these two.
    int32_t k1 = 5, k2 = int32_t(0x80000005u);
    // k1 and k2 share a home slot, so lookups must compare the full key, not only the hash.
    map.Insert(k1, &a);
    map.Insert(k2, &b);
    EXPECT_EQ(map.Count(), 2);
    map.Remove(k2);
    EXPECT_EQ(map.Find(k1), &a) << "removing one key leaves the other";
    EXPECT_EQ(map.Find(k2), nullptr);
    // Key -1 (hash 0 unmended) is an entry, not an empty slot.
    map.Insert(-1, &c);
    EXPECT_EQ(map.Find(-1), &c);
    EXPECT_EQ(map.Count(), 2);
    // (0x7FFFFFFF + 1) & 0x7FFFFFFF is also 0, the same hash as key -1.
    map.Insert(0x7FFFFFFF, &b);
    EXPECT_EQ(map.Find(0x7FFFFFFF), &b);
    // Grow is called directly, to check that both hash-0 keys survive a rehash.
    map.Grow();
    EXPECT_EQ(map.Find(-1), &c);
    EXPECT_EQ(map.Find(0x7FFFFFFF), &b);
    map.Remove(-1);
    EXPECT_EQ(map.Find(-1), nullptr);
    EXPECT_EQ(map.Find(k1), &a);
}

TEST(LayerIdMap, RemoveShiftsTheRunBack)
{
    // With capacity 128, home slot = ((key + 1) & 0x7FFFFFFF) & 127. For 0, 128 and 256 that gives
    // 1, 129 & 127 = 1, and 257 & 127 = 1.
    LayerIdMap<Dummy> map;
    Dummy d{0};
    // Keys 0, 128 and 256 share home slot 1: slots 1, 2, 3.
    map.Insert(0, &d);
    map.Insert(128, &d);
    map.Insert(256, &d);
    map.Insert(2, &d);  // home slot 3, displaced to 4
    EXPECT_EQ(map.SlotOf(256), 3);
    EXPECT_EQ(map.SlotOf(2), 4);
    map.Remove(999);  // absent: nothing
    EXPECT_EQ(map.Count(), 4);
    // Removing from slot 2 pulls each later entry of the run back one slot: 256 moves from 3 to 2,
    // and 2 from 4 to 3, which is its home slot. Without this shift, a lookup would stop at the
    // hole in slot 2 and miss 256.
    map.Remove(128);
    EXPECT_EQ(map.SlotOf(256), 2);
    EXPECT_EQ(map.SlotOf(2), 3) << "back to its home slot";
    EXPECT_EQ(map.Count(), 3);
    for (int32_t k : {0, 256, 2}) EXPECT_EQ(map.Find(k), &d);
}

// A randomised check against a plain map of the same operations.
TEST(LayerIdMap, AgreesWithAReferenceMap)
{
    LayerIdMap<Dummy> map;
    std::vector<Dummy> values(64);
    // reference is indexed by key + 1 because keys start at -1. A value of -1 there means the key
    // is absent.
    std::vector<int> reference(4096, -1);
    // A fixed seed makes every run use the same sequence of operations.
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    int32_t count = 0;
    for (int i = 0; i < 20000; ++i) {
        int32_t key = int32_t(next() % 4096) - 1;  // -1 .. 4094
        int v = int(next() % 64);
        // Two draws in three insert and one removes. count tracks how many distinct keys are
        // present.
        if (next() % 3) {
            if (reference[size_t(key + 1)] < 0) ++count;
            reference[size_t(key + 1)] = v;
            map.Insert(key, &values[size_t(v)]);
        } else {
            if (reference[size_t(key + 1)] >= 0) --count;
            reference[size_t(key + 1)] = -1;
            map.Remove(key);
        }
    }
    EXPECT_EQ(map.Count(), count);
    // Every possible key is checked, so keys that are absent must also give nullptr.
    for (int32_t key = -1; key < 4095; ++key) {
        int v = reference[size_t(key + 1)];
        EXPECT_EQ(map.Find(key), v < 0 ? nullptr : &values[size_t(v)]) << key;
    }
}

class Layers : public RoomWorld {};

// Layer_FreePools first makes the made-counts start from zero. Layers come in batches of 32, then
// 64, so the 33rd take starts a second batch: 32 + 64 = 96 records made.
TEST_F(Layers, PoolsRefillInDoublingBatches)
{
    Layer_FreePools();
    std::vector<CLayer*> taken;
    for (int i = 0; i < 33; ++i) taken.push_back(Layer_PoolTakeLayer());
    // That leaves 96 - 33 = 63 unused records. Releasing all 33 taken ones brings the free total
    // to 96. Taking 96 again then uses exactly those, and the made-count stays at 96.
    EXPECT_EQ(Layer_PoolLayersMade(), 32 + 64);
    // A freshly made layer starts with id -1, visible, and no begin script.
    EXPECT_EQ(taken[32]->m_id, -1);
    EXPECT_TRUE(taken[32]->m_visible);
    EXPECT_EQ(taken[32]->m_beginScript, -1);
    for (CLayer* l : taken) Layer_ReleaseLayer(l);
    // Released records are taken again before any new batch.
    for (int i = 0; i < 96; ++i) taken[size_t(i % 33)] = Layer_PoolTakeLayer();
    EXPECT_EQ(Layer_PoolLayersMade(), 96);

    CLayerSpriteElement* s = Layer_NewSpriteElement();
    // A new sprite element starts with id -1, blend 0xFFFFFFFF and scale 1.
    EXPECT_EQ(s->m_type, LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(s->m_id, -1);
    EXPECT_EQ(s->m_blend, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(s->m_xscale, 1.0f);
    s->m_xscale = 9;
    Layer_ReleaseElement(s);
    CLayerSpriteElement* again = Layer_NewSpriteElement();
    EXPECT_EQ(again, s) << "the most recently pushed record";
    EXPECT_FLOAT_EQ(again->m_xscale, 1.0f) << "reset when released";
    Layer_ReleaseElement(again);
    // Each element type has its own pool, filled only when first used: the sprite pool made one
    // batch of 64, and the tile pool has made nothing.
    EXPECT_EQ(Layer_PoolMadeCount(LAYER_ELEMENT_SPRITE), 64);
    EXPECT_EQ(Layer_PoolMadeCount(LAYER_ELEMENT_TILE), 0);
    // Freeing the pools again keeps these counts from leaking into other tests.
    Layer_FreePools();
}

// The four layers are listed with ids 7, 3, 12, 4 and depths 100, 0, 0, -50, in that file order.
gdw::Room LayeredRoom(int32_t sprite)
{
    gdw::Room r("rm_layers");
    r.width = 400;
    r.height = 300;
    gdw::Layer bg;
    bg.name = std::string("Background");
    bg.id = 7;
    bg.type = gdw::kLayerBackground;
    bg.depth = 100;
    bg.background.sprite = sprite;
    bg.background.stretch = true;
    // The top byte 0x80 becomes alpha 128/255, and the low 24 bits become the blend 0x102030.
    bg.background.colour = 0x80102030;
    gdw::Layer inst;
    inst.name = std::string("Instances");
    inst.id = 3;
    inst.depth = 0;
    inst.instances = {100001, 100002};
    gdw::Layer assets;
    assets.name = std::string("Assets");
    assets.id = 12;
    assets.type = gdw::kLayerAssets;
    assets.depth = 0;  // equal depth: after "Instances"
    gdw::Tile t;
    t.x = 3;
    t.image = sprite;
    t.width = 16;
    assets.tiles = {t};
    gdw::LayerSprite s;
    s.name = std::string("spr_el");
    s.sprite = sprite;
    s.angle = 30;
    assets.sprites = {s};
    gdw::Layer map;
    map.name = std::string("Tiles");
    map.id = 4;
    map.type = gdw::kLayerTilemap;
    map.depth = -50;
    map.tileset = 2;
    map.cellsWide = 3;
    map.cellsHigh = 2;
    map.cells = {1, 2, 3, 4, 5, 6};
    r.layers = std::vector<gdw::Layer>{bg, inst, assets, map};
    return r;
}

std::vector<int32_t> LayerIds(const CRoom* room)
{
    std::vector<int32_t> ids;
    // The room's layers form a singly linked list from m_pFirst, so this returns the ids in list
    // order.
    for (const CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext) ids.push_back(l->m_id);
    return ids;
}

TEST_F(Layers, RoomRecordLayersAreReadByDepth)
{
    tagQKRECT box{0, 0, 0, 0};
    // The sprite is 0 wide and 150 high. The zero width checks that the scale falls back to 1
    // instead of dividing by zero.
    int32_t sprite = SpriteFixtures::AddSolid("spr", 0, 150, 0, 0, box, 1, false);  // width 0
    gdw::Game game;
    game.AddRoom(LayeredRoom(sprite));
    gdw::Room plain("rm_plain");
    plain.extraFlags = 0x10000;  // at most 0x1FFFF: no layers read
    game.AddRoom(plain);
    // Elements are numbered on from the current counter, so the first one read gets the next id.
    int32_t firstElement = Layer_NextElementId() + 1;
    ASSERT_TRUE(LoadRooms(game));
    CRoom* r = Room_Get(0);
    // Layers are sorted by ascending depth (-50, 0, 0, 100). The two depth-0 layers keep their
    // file order, 3 before 12.
    EXPECT_EQ(LayerIds(r), (std::vector<int32_t>{4, 3, 12, 7}));
    EXPECT_EQ(r->m_Layers.m_Count, 4);
    EXPECT_EQ(Layer_FindById(r, 12)->m_depth, 0);
    EXPECT_GE(Layer_GetMaxFileLayerId(), 12);
    EXPECT_EQ(Room_Get(1)->m_Layers.m_Count, 0);

    CLayer* bg = Layer_FindById(r, 7);
    EXPECT_STREQ(bg->m_pName, "Background");
    ASSERT_EQ(bg->m_elements.m_Count, 1);
    auto* be = static_cast<CLayerBackgroundElement*>(bg->m_elements.m_pFirst);
    ASSERT_EQ(be->m_type, LAYER_ELEMENT_BACKGROUND);
    // The element shares its layer's name pointer rather than having a string of its own.
    EXPECT_EQ(be->m_pName, bg->m_pName);
    EXPECT_FLOAT_EQ(be->m_pBackground->xscale, 1.0f) << "sprite width 0";
    // The background is stretched: room height 300 divided by sprite height 150 gives 2.
    EXPECT_FLOAT_EQ(be->m_pBackground->yscale, 2.0f) << "300 / 150";
    EXPECT_EQ(be->m_pBackground->blend, 0x102030u);
    EXPECT_NEAR(be->m_pBackground->alpha, 128 / 255.0, 1e-6);
    EXPECT_EQ(be->m_id, firstElement) << "numbered in reading order";
    EXPECT_FALSE(be->m_bRuntimeDataInitialised);

    CLayer* assets = Layer_FindById(r, 12);
    ASSERT_EQ(assets->m_elements.m_Count, 2);
    EXPECT_EQ(assets->m_elements.m_pFirst->m_type, LAYER_ELEMENT_TILE) << "tiles before sprites";
    EXPECT_EQ(assets->m_elements.m_pLast->m_type, LAYER_ELEMENT_SPRITE);
    EXPECT_STREQ(assets->m_elements.m_pLast->m_pName, "spr_el");
    EXPECT_FLOAT_EQ(static_cast<CLayerSpriteElement*>(assets->m_elements.m_pLast)->m_angle, 30);
    EXPECT_FLOAT_EQ(static_cast<CLayerTileElement*>(assets->m_elements.m_pFirst)->m_x, 3);

    CLayer* ids = Layer_FindById(r, 3);
    ASSERT_EQ(ids->m_elements.m_Count, 2);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(ids->m_elements.m_pLast)->m_instanceID, 100002);

    auto* map = static_cast<CLayerTilemapElement*>(Layer_FindById(r, 4)->m_elements.m_pFirst);
    EXPECT_EQ(map->m_mapWidth, 3);
    EXPECT_EQ(map->m_pTiles[5], 6u);
    // The loaded tilemap points straight at the cells in the game data bytes and does not own
    // them.
    EXPECT_FALSE(map->m_ownsTiles);
    const uint8_t* cells = reinterpret_cast<const uint8_t*>(map->m_pTiles);
    EXPECT_TRUE(cells >= out.bytes.data() && cells < out.bytes.data() + out.bytes.size()) << "in the game data";

    CLayer* cached = nullptr;
    // Besides the element, the lookup reports the layer that holds it through the out-parameter.
    EXPECT_EQ(Layer_FindElementById(r, map->m_id, &cached), map);
    EXPECT_EQ(cached, Layer_FindById(r, 4));

    // A copy keeps ids and owns its cells.
    CRoom run;
    // The copy is checked to keep every layer and element id, but to have its own tile cells and
    // background data.
    run.CopyFrom(r, true);
    EXPECT_EQ(LayerIds(&run), LayerIds(r));
    auto* copied = static_cast<CLayerTilemapElement*>(Layer_FindById(&run, 4)->m_elements.m_pFirst);
    EXPECT_EQ(copied->m_id, map->m_id);
    EXPECT_TRUE(copied->m_ownsTiles);
    // Writing through the copy's cells leaves the original's cells unchanged.
    copied->m_pTiles[5] = 99;
    EXPECT_EQ(map->m_pTiles[5], 6u);
    EXPECT_EQ(Layer_FindElementById(&run, be->m_id, nullptr)->m_type, LAYER_ELEMENT_BACKGROUND);
    EXPECT_NE(static_cast<CLayerBackgroundElement*>(Layer_FindElementById(&run, be->m_id, nullptr))->m_pBackground,
              be->m_pBackground);
    // Freeing the copy empties its layer list and both id lookups.
    run.Free();
    EXPECT_EQ(run.m_Layers.m_Count, 0);
    EXPECT_EQ(run.m_LayerLookup.Count(), 0);
    EXPECT_EQ(run.m_ElementLookup.Count(), 0);
}

TEST_F(Layers, DamagedLayerRecordsFailTheLoad)
{
    gdw::Game game;
    // Sprite -1 is used because no sprite is needed to reach the damaged fields.
    game.AddRoom(LayeredRoom(-1));
    // Each damage callback overwrites one 32-bit field, at the given offset from a symbol in the
    // laid-out data.
    auto patch = [this](const char* symbol, uint32_t field, uint32_t value) {
        return [this, symbol, field, value](gdw::Bytes&, uint32_t) { Put32(out.layout.Symbol(symbol) + field, value); };
    };
    struct Case {
        const char* what;
        std::function<void(gdw::Bytes&, uint32_t)> damage;
    };
    const Case cases[] = {
        {"instance count", patch("ROOM[0].layer[1]", 36, 0x7FFFFFFF)},
        {"asset tile list", patch("ROOM[0].layer[2]", 36, 0xFFFFFFF0u)},
        {"tilemap size", patch("ROOM[0].layer[3]", 40, 0x10000)},
        {"negative tilemap size", patch("ROOM[0].layer[3]", 44, 0xFFFFFFFFu)},
        {"layer name", patch("ROOM[0].layer[0]", 0, 0x7FFFFFFF)},
        {"layer list", [this](gdw::Bytes& bytes, uint32_t) {
             // Writes the data's total length into this field of room 0.
             Put32(out.layout.Symbol("ROOM[0]") + 88, uint32_t(bytes.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stdout is captured so each failure can be checked for a "damaged" message as well as a
        // failed load.
        testing::internal::CaptureStdout();
        bool ok = LoadRooms(game, c.damage);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
        // The room table is freed and the current room reset, so each case loads from a clean
        // state.
        Room_FreeTable();
        SetCurrentRoom(room, 0);
    }
}

TEST_F(Layers, InstancesShareTheAutomaticLayerOfTheirDepth)
{
    int a = AddType("obj_a", -1, 10);
    CInstance* off = Make(a);
    // With layer mode off, creating an instance makes no layer at all.
    EXPECT_FALSE(off->i_onlayer) << "layer mode off: no layers";
    EXPECT_EQ(room->m_Layers.m_Count, 0);

    g_LayerMode = true;
    // Depths 10.7 and 10.2 both land on a single automatic layer of depth 10.
    CInstance* i1 = room->CreateInstanceAtDepth(0, 0, 10.7f, a);
    CInstance* i2 = room->CreateInstanceAtDepth(0, 0, 10.2f, a);
    ASSERT_EQ(room->m_Layers.m_Count, 1);
    CLayer* layer = room->m_Layers.m_pFirst;
    EXPECT_TRUE(layer->m_dynamic);
    EXPECT_EQ(layer->m_depth, 10);
    EXPECT_EQ(layer->m_pName, nullptr);
    EXPECT_EQ(i1->i_layer, layer->m_id);
    EXPECT_EQ(i2->i_layer, layer->m_id);
    EXPECT_EQ(layer->m_elements.m_Count, 2);
    // The automatic layer's id is above every id read from the file, so the two kinds of id never
    // collide.
    EXPECT_GT(layer->m_id, Layer_GetMaxFileLayerId());

    CInstance* onNamed = room->CreateInstanceOnLayer(0, 0, Layer_CreateAtDepth(room, -20), a);
    EXPECT_FLOAT_EQ(onNamed->i_depth, -20);
    // The new layer at depth -20 sorts ahead of the depth-10 one, and the instance placed on it
    // takes the layer's depth.
    EXPECT_EQ(room->m_Layers.m_pFirst->m_depth, -20);

    i1->i_marked = true;
    DeleteMarkedInstances(room);
    EXPECT_EQ(layer->m_elements.m_Count, 1);
    int32_t id = layer->m_id;
    i2->i_marked = true;
    DeleteMarkedInstances(room);
    // Once its last instance is deleted, the automatic layer is removed and its id is no longer
    // found.
    EXPECT_EQ(Layer_FindById(room, id), nullptr) << "the last one gone: the layer goes";
    EXPECT_EQ(room->m_Layers.m_Count, 1);
    room->FreeActiveList();
    // Freeing the active list also removes the remaining depth -20 layer.
    EXPECT_EQ(room->m_Layers.m_Count, 0);
    // g_LayerMode is global, so it is switched back off for the tests that follow.
    g_LayerMode = false;
}

}  // namespace
