// The layer model on a room built by hand: lookups by name, depth and
// position, depth order and merging, instances following their depth,
// releasing elements (and what that destroys), the legacy tile container's
// tile blocks, and the per-step animation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "support/BackgroundFixtures.h"
#include "Files/Room/Layer_TileBlock.h"
#include "Files/Support/Support_Various.h"
#include "tests/Files/Room/room_test_support.h"

namespace {

// Walks the room's layer list from its first layer along the next links, so the ids come out in
// list order; the tests compare this order with the order of depths they expect.
std::vector<int32_t> LayerIds(const CRoom* room)
{
    std::vector<int32_t> ids;
    for (const CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext) ids.push_back(l->m_id);
    return ids;
}

// Walks one layer's element list in the same way; elements added to a layer are appended, so the
// last id is the element added or moved there last.
std::vector<int32_t> ElementIds(const CLayer* layer)
{
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) ids.push_back(e->m_id);
    return ids;
}

class LayerModel : public RoomWorld {
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        // Layer mode stays on for every test here; the animation test turns it off and back on to
        // show what legacy mode skips.
        g_LayerMode = true;
    }
    void TearDown() override
    {
        // Instances first: their elements go with them.
        room->FreeActiveList();
        room->FreeDeactivatedList();
        // Runs only after both instance lists are freed, so whatever layers are left, automatic or
        // not, are released before the base fixture tears the world down.
        Layer_FreeAll(room);
        RoomWorld::TearDown();
    }
    // An instance at a depth, put on the automatic layer of that depth.
    CInstance* At(float depth)
    {
        // The object type is made lazily on first use and shared by At and OnLayer; -1 means not
        // made yet.
        if (type < 0) type = AddType("obj");
        // Position (0, 0) plays no part in these tests; only the depth and the type matter.
        return room->CreateInstanceAtDepth(0, 0, depth, type);
    }
    CInstance* OnLayer(CLayer* layer)
    {
        if (type < 0) type = AddType("obj");
        return room->CreateInstanceOnLayer(0, 0, layer, type);
    }
    // Resolves the instance's layer id back to a layer; this gives null once that layer has been
    // released, which the merge checks rely on.
    CLayer* LayerOf(const CInstance* inst) { return Layer_FindById(room, inst->i_layer); }

    int type = -1;
};

TEST_F(LayerModel, LookupsByNameDepthAndPosition)
{
    // Created at depths 10, 10, -5 and 20; the list is kept ascending by depth, with equal depths
    // in creation order, giving unnamed, Alpha, beta, ALPHA.
    CLayer* alpha = Layer_Create(room, 10, "Alpha");
    CLayer* beta = Layer_Create(room, 10, "beta");
    CLayer* unnamed = Layer_Create(room, -5, nullptr);
    CLayer* upper = Layer_Create(room, 20, "ALPHA");
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{unnamed->m_id, alpha->m_id, beta->m_id, upper->m_id}))
        << "equal depths: the later one after";
    // Layers made by Layer_Create are not automatic; the automatic ones, made by depth, have
    // m_dynamic set.
    EXPECT_FALSE(alpha->m_dynamic);
    EXPECT_NE(alpha->m_pName, nullptr);
    EXPECT_TRUE(alpha->m_ownsName) << "the name is copied";

    // "alpha" matches both Alpha at 10 and ALPHA at 20 when case is ignored; the search follows
    // list order, so the one at 10 wins.
    EXPECT_EQ(Layer_FindByName(room, "alpha"), alpha) << "ignoring case, the lower depth first";
    EXPECT_EQ(Layer_FindByName(room, "BETA"), beta);
    EXPECT_EQ(Layer_FindByName(room, ""), nullptr) << "unnamed layers never match";
    EXPECT_EQ(Layer_FindByName(room, nullptr), nullptr);
    // With the flag false the first layer of depth 10 in list order counts, which is alpha; with
    // it true only automatic layers count, and there are none.
    EXPECT_EQ(Layer_FindByDepth(room, 10, false), alpha);
    EXPECT_EQ(Layer_FindByDepth(room, 10, true), nullptr) << "no automatic layer there";
    EXPECT_EQ(Layer_Count(room), 4);
    EXPECT_EQ(Layer_Count(nullptr), 0);
    // GetNth indexes the list in depth order: 4 equals the count and is out of range, as is -1.
    EXPECT_EQ(Layer_GetNth(room, 0), unnamed);
    EXPECT_EQ(Layer_GetNth(room, 3), upper);
    EXPECT_EQ(Layer_GetNth(room, 4), nullptr);
    EXPECT_EQ(Layer_GetNth(room, -1), nullptr);
    EXPECT_EQ(Layer_GetDepthById(room, upper->m_id), 20);
    // An id that no layer has gives -1.
    EXPECT_EQ(Layer_GetDepthById(room, -7), -1);
    int32_t depth = 0;
    // The check reports whether depths never fall along the list, and writes the depth where it
    // stopped: the last layer's 20 here.
    EXPECT_TRUE(Layer_CheckOrder(room, &depth));
    EXPECT_EQ(depth, 20);

    // Raised to an existing depth: after those layers; lowered: before them.
    Layer_SetDepth(room, beta, 20, false);
    // beta, raised from 10 to 20, goes after upper, which already sits at 20.
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{unnamed->m_id, alpha->m_id, upper->m_id, beta->m_id}));
    // Lowered back to 10, beta goes before alpha at 10, so it no longer keeps its old place behind
    // alpha.
    Layer_SetDepthById(room, beta->m_id, 10, false);
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{unnamed->m_id, beta->m_id, alpha->m_id, upper->m_id}));
    Layer_SetDepth(room, upper, -100, false);
    EXPECT_EQ(LayerIds(room).front(), upper->m_id) << "below every depth: first";

    beta->m_depth = -200;  // out of order behind the list's back
    // The list now reads -100, -5, -200, 10; the first fall is at beta, so -200 is written out.
    EXPECT_FALSE(Layer_CheckOrder(room, &depth));
    EXPECT_EQ(depth, -200);
}

TEST_F(LayerModel, RuntimeLayerIdsFollowTheHighestIdOfTheGameData)
{
    // A game-data id above every id handed out so far in this process.
    const int32_t fileMax = Layer_NextRuntimeLayerId() + 1000;
    // The next run-time id starts just above the stored maximum: fileMax + 1, then fileMax + 2,
    // whether the layer is automatic or named.
    Layer_SetMaxFileLayerId(fileMax);
    CLayer* first = Layer_CreateAtDepth(room, 0);
    EXPECT_EQ(first->m_id, fileMax + 1) << "in a room without stored layers too";
    EXPECT_EQ(Layer_Create(room, 0, nullptr)->m_id, fileMax + 2);
    Layer_SetMaxFileLayerId(0);
    EXPECT_EQ(Layer_CreateAtDepth(room, 0)->m_id, fileMax + 3) << "the last run-time id keeps counting";
}

// Moving a layer with merge: only an automatic layer moving to a greater
// depth onto an automatic layer of that depth merges.
TEST_F(LayerModel, MergeTable)
{
    // Each row but the first flips one condition of the merging case, so a merge shows that all of
    // them hold together.
    struct Case {
        const char* what;
        bool movingAutomatic, targetAutomatic, merge;
        int32_t from;  // the moving layer's depth; the target sits at 50
        bool merges;
    };
    const Case cases[] = {
        {"automatic onto automatic, raised", true, true, true, 10, true},
        {"without merge", true, true, false, 10, false},
        {"onto a non-automatic layer", true, false, true, 10, false},
        {"a non-automatic layer", false, true, true, 10, false},
        {"lowered onto an automatic layer", true, true, true, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case builds its own pair of layers and frees them at the end, so no case sees
        // another's layers or ids.
        CLayer* target = c.targetAutomatic ? Layer_CreateAtDepth(room, 50) : Layer_Create(room, 50, "t");
        CLayer* moving = c.movingAutomatic ? Layer_CreateAtDepth(room, c.from) : Layer_Create(room, c.from, "m");
        // The target holds one instance element; the moving layer holds an instance element and
        // then a sprite, so a merge leaves the target with 1 + 2 = 3 elements.
        CInstance* resident = OnLayer(target);
        CInstance* mover = OnLayer(moving);
        CLayerSpriteElement* sprite = Layer_NewSpriteElement();
        Layer_AddElement(room, moving, sprite);
        // The id is kept because a merge releases the moving layer, so its pointer must not be
        // read on that path.
        const int32_t movingId = moving->m_id;
        Layer_SetDepth(room, moving, 50, c.merge);
        if (c.merges) {
            EXPECT_EQ(Layer_FindById(room, movingId), nullptr) << "released";
            EXPECT_EQ(room->m_Layers.m_Count, 1);
            EXPECT_EQ(target->m_elements.m_Count, 3);
            EXPECT_EQ(ElementIds(target).back(), sprite->m_id) << "appended in their order";
            EXPECT_EQ(mover->i_layer, target->m_id);
            EXPECT_EQ(sprite->m_pLayer, target);
            CLayer* found = nullptr;
            // The lookup also writes the layer that now holds the sprite through its out pointer,
            // which shows the merge updated the element's layer.
            EXPECT_EQ(Layer_FindElementById(room, sprite->m_id, &found), sprite);
            EXPECT_EQ(found, target);
        } else {
            ASSERT_EQ(Layer_FindById(room, movingId), moving);
            EXPECT_EQ(moving->m_depth, 50);
            EXPECT_EQ(room->m_Layers.m_Count, 2);
            // Raised: after the layer of equal depth; lowered: before it.
            EXPECT_EQ(LayerIds(room), c.from < 50 ? (std::vector<int32_t>{target->m_id, movingId})
                                                  : (std::vector<int32_t>{movingId, target->m_id}));
            EXPECT_EQ(mover->i_layer, movingId);
        }
        // The instance already on the target is left untouched whether or not a merge happens.
        EXPECT_EQ(resident->i_layer, target->m_id);
        room->FreeActiveList();
        Layer_FreeAll(room);
    }
}

// An instance's depth change and its layer (Layer_MoveInstanceToDepth, as the
// depth setter calls it).
TEST_F(LayerModel, InstanceDepthChangeTable)
{
    // 10.2 -> 10.9: both truncate to 10; nothing changes.
    {
        // Depth 10.2 puts the instance on the automatic layer of depth 10, so the layer's depth is
        // the truncated value.
        CInstance* a = At(10.2f);
        CLayer* before = LayerOf(a);
        a->i_depth = 10.9f;
        Layer_MoveInstanceToDepth(room, a);
        EXPECT_EQ(LayerOf(a), before);
        EXPECT_EQ(before->m_depth, 10);
        room->FreeActiveList();
    }
    // The lone instance of an automatic layer takes the layer along (same id).
    {
        CInstance* a = At(10);
        const int32_t id = a->i_layer;
        a->i_depth = 30;
        Layer_MoveInstanceToDepth(room, a);
        // The layer keeps its id and moves to 30, so the instance's layer id stays valid.
        EXPECT_EQ(a->i_layer, id);
        EXPECT_EQ(LayerOf(a)->m_depth, 30);
        EXPECT_EQ(room->m_Layers.m_Count, 1);
        room->FreeActiveList();
        // Freeing the only instance empties the automatic layer, which is then destroyed along
        // with it.
        EXPECT_EQ(room->m_Layers.m_Count, 0);
    }
    // ... or merges into the automatic layer already at the greater depth.
    {
        // Two automatic layers, at 30 and 10; moving a from 10 to the greater depth 30 merges its
        // layer into the one already there.
        CInstance* there = At(30);
        CInstance* a = At(10);
        const int32_t id = a->i_layer;
        a->i_depth = 30;
        Layer_MoveInstanceToDepth(room, a);
        EXPECT_EQ(a->i_layer, there->i_layer);
        EXPECT_EQ(Layer_FindById(room, id), nullptr);
        EXPECT_EQ(LayerOf(there)->m_elements.m_Count, 2);
        room->FreeActiveList();
    }
    // A layer of the game data (not automatic) moves whole, keeping its id
    // and name, and never merges.
    {
        // Layer_Create gives a non-automatic layer, as stored layers are, so it moves whole
        // instead of merging into there's automatic layer at 30.
        CLayer* stored = Layer_Create(room, 10, "Instances");
        CInstance* there = At(30);
        CInstance* a = OnLayer(stored);
        a->i_depth = 30;
        Layer_MoveInstanceToDepth(room, a);
        EXPECT_EQ(LayerOf(a), stored);
        EXPECT_STREQ(stored->m_pName, "Instances");
        EXPECT_EQ(stored->m_depth, 30);
        EXPECT_NE(there->i_layer, a->i_layer);
        // Both layers end at depth 30; stored was raised onto an existing depth, so it lands after
        // there's layer.
        EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{there->i_layer, stored->m_id}));
        room->FreeActiveList();
        EXPECT_EQ(Layer_FindById(room, stored->m_id), stored) << "not automatic: it stays when emptied";
        Layer_FreeAll(room);
    }
    // No merge onto a non-automatic layer of equal depth: the automatic layer
    // lands after it.
    {
        CLayer* named = Layer_Create(room, 30, "named");
        CInstance* a = At(10);
        const int32_t id = a->i_layer;
        a->i_depth = 30;
        Layer_MoveInstanceToDepth(room, a);
        EXPECT_EQ(a->i_layer, id);
        // named was created at 30 first, and the automatic layer raised onto that depth goes after
        // it.
        EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{named->m_id, id}));
        room->FreeActiveList();
        Layer_FreeAll(room);
    }
    // An instance sharing its layer goes to the automatic layer of its new
    // depth, made when missing; the others stay.
    {
        CLayer* stored = Layer_Create(room, 10, "shared");
        CInstance* a = OnLayer(stored);
        CInstance* b = OnLayer(stored);
        // -40.5 truncates to -40, the depth of the automatic layer made for a.
        a->i_depth = -40.5f;
        Layer_MoveInstanceToDepth(room, a);
        CLayer* automatic = LayerOf(a);
        ASSERT_NE(automatic, nullptr);
        EXPECT_TRUE(automatic->m_dynamic);
        EXPECT_EQ(automatic->m_depth, -40);
        EXPECT_EQ(LayerOf(b), stored);
        // stored keeps only b's element once a's element has left.
        EXPECT_EQ(stored->m_elements.m_Count, 1);
        room->FreeActiveList();
        Layer_FreeAll(room);
    }
}

TEST_F(LayerModel, ElementLookupsAddsAndMoves)
{
    CLayer* a = Layer_Create(room, 0, "a");
    CLayer* b = Layer_Create(room, 5, "b");
    CLayerSpriteElement* s1 = Layer_NewSpriteElement();
    CLayerSpriteElement* s2 = Layer_NewSpriteElement();
    CLayerSpriteElement* s3 = Layer_NewSpriteElement();
    s1->m_pName = "Tree";
    s2->m_pName = "tree";
    s3->m_pName = "rock";
    // s1 goes on b at depth 5; s3 and then s2 go on a at depth 0.
    Layer_AddElement(room, b, s1);
    Layer_AddElement(room, a, s3);
    Layer_AddElement(room, a, s2);
    EXPECT_GT(s2->m_id, s1->m_id);
    CLayer* where = nullptr;
    // "TREE" matches s1 on b and s2 on a; a comes first in depth order, so s2 is found.
    EXPECT_EQ(Layer_FindElementByName(room, "TREE", &where), s2) << "layer order first";
    EXPECT_EQ(where, a);
    EXPECT_EQ(Layer_FindElementByName(room, "bush", &where), nullptr);
    // On a miss the out pointer is reset to null rather than left as it was.
    EXPECT_EQ(where, nullptr);
    EXPECT_EQ(Layer_FindElementInLayerByName(b, "tree"), s1);
    EXPECT_EQ(Layer_FindElementInLayerById(a, s3->m_id), s3);
    EXPECT_EQ(Layer_FindElementInLayerById(b, s3->m_id), nullptr);
    // A plain Layer_AddElement leaves run-time data alone; the legacy tile test passes an extra
    // true to ask for set-up.
    EXPECT_FALSE(s1->m_bRuntimeDataInitialised) << "not set up unless asked";

    // The one-entry cache follows the last lookup.
    Layer_FindElementById(room, s1->m_id, nullptr);
    EXPECT_EQ(room->m_pElementCache, s1);

    // By depth: an automatic layer is made when only automatic ones count.
    CLayerSpriteElement* s4 = Layer_NewSpriteElement();
    // With these flags only an existing layer of the exact depth is used; with none at 7, -1 comes
    // back and the element stays unattached.
    EXPECT_EQ(Layer_AddElementAtDepth(room, 7, s4, true, false), -1) << "no layer of depth 7";
    EXPECT_EQ(s4->m_pLayer, nullptr);
    // At depth 5 the named layer b is taken; the element's id is returned and its run-time data is
    // set up.
    EXPECT_EQ(Layer_AddElementAtDepth(room, 5, s4, true, false), s4->m_id);
    EXPECT_EQ(s4->m_pLayer, b);
    EXPECT_TRUE(s4->m_bRuntimeDataInitialised);
    CLayerSpriteElement* s5 = Layer_NewSpriteElement();
    // With the flags swapped, only automatic layers count; b is not one, so a new automatic layer
    // is made at depth 5.
    Layer_AddElementAtDepth(room, 5, s5, false, true);
    ASSERT_NE(s5->m_pLayer, nullptr);
    EXPECT_TRUE(s5->m_pLayer->m_dynamic);
    EXPECT_NE(s5->m_pLayer, b);

    // Moving an element to the end of another layer, its instance along.
    CInstance* inst = OnLayer(a);
    // OnLayer appended the instance's element, so it is a's last; a held s3, s2 and this element,
    // and keeps 2 after the move.
    CLayerElement* holder = a->m_elements.m_pLast;
    Layer_MoveElement(room, holder, b);
    EXPECT_EQ(ElementIds(b).back(), holder->m_id);
    EXPECT_EQ(a->m_elements.m_Count, 2);
    EXPECT_EQ(inst->i_layer, b->m_id);
    EXPECT_TRUE(inst->i_onlayer);
    const int32_t count = b->m_elements.m_Count;
    // Moving an element to the layer it already sits on changes nothing.
    Layer_MoveElement(room, holder, b);
    EXPECT_EQ(b->m_elements.m_Count, count) << "already there: nothing";
}

TEST_F(LayerModel, RemovingElementsAndEmptyAutomaticLayers)
{
    CLayer* named = Layer_Create(room, 0, "n");
    CLayer* automatic = Layer_CreateAtDepth(room, 3);
    CLayerSpriteElement* onNamed = Layer_NewSpriteElement();
    CLayerSpriteElement* onAutomatic = Layer_NewSpriteElement();
    CLayerSpriteElement* second = Layer_NewSpriteElement();
    Layer_AddElement(room, named, onNamed);
    Layer_AddElement(room, automatic, onAutomatic);
    Layer_AddElement(room, automatic, second);
    const int32_t automaticId = automatic->m_id;
    // This lookup puts second in the one-entry cache, so removing it must clear the cache or a
    // later lookup could return a freed element.
    Layer_FindElementById(room, second->m_id, nullptr);
    // The third argument true lets a layer that becomes empty be destroyed if it is automatic; the
    // false used with kept below leaves it in place.
    Layer_RemoveElement(room, second->m_id, true, false);
    EXPECT_EQ(room->m_pElementCache, nullptr) << "the cache let go of it";
    EXPECT_EQ(Layer_FindElementById(room, second->m_id, nullptr), nullptr);
    EXPECT_NE(Layer_FindById(room, automaticId), nullptr) << "not empty yet";
    Layer_RemoveElement(room, onAutomatic->m_id, true, false);
    EXPECT_EQ(Layer_FindById(room, automaticId), nullptr) << "automatic and empty: destroyed";
    Layer_RemoveElement(room, onNamed->m_id, true, false);
    EXPECT_EQ(Layer_FindById(room, named->m_id), named) << "not automatic: it stays";
    Layer_RemoveElement(room, 123456789, true, false);  // absent: nothing

    CLayer* kept = Layer_CreateAtDepth(room, 4);
    CLayerSpriteElement* last = Layer_NewSpriteElement();
    Layer_AddElement(room, kept, last);
    Layer_RemoveElement(room, last->m_id, false, false);
    EXPECT_EQ(Layer_FindById(room, kept->m_id), kept) << "not asked to drop it";
}

// Releasing an instance element with destroy instance: only the live instance
// whose id the element holds is destroyed, and only in the room being played.
TEST_F(LayerModel, ReleasingInstanceElementsDestroysOnlyTheirLiveInstance)
{
    CInstance* live = At(5);
    CInstance* asleep = At(6);
    asleep->i_deactivated = true;
    struct Holds {
        const char* what;
        int32_t id;
    };
    // None of these held ids names a live, active instance of the room; some are negative values,
    // one is the object index, one is a deactivated instance and the last is an id no instance
    // has.
    const Holds held[] = {
        {"self", -1}, {"other", -2}, {"all", -3}, {"an object index with instances", type},
        {"a deactivated instance", asleep->i_id}, {"the marker -14", -14}, {"no instance", 100999},
    };
    CLayer* layer = Layer_Create(room, 1, "doomed");
    for (const Holds& h : held) {
        CLayerInstanceElement* e = Layer_NewInstanceElement();
        e->m_instanceID = h.id;
        Layer_AddElement(room, layer, e);
    }
    // Destroying the layer releases each of its instance elements with destroy instance set; none
    // of them may mark anything.
    Layer_Destroy(room, layer->m_id);
    EXPECT_EQ(Layer_FindById(room, layer->m_id), nullptr);
    EXPECT_FALSE(live->i_marked);
    EXPECT_FALSE(asleep->i_marked);
    EXPECT_FALSE(asleep->i_destroyed);

    // The instance of an attached element, and a live id the element holds.
    CInstance* attached = OnLayer(Layer_Create(room, 2, "attached"));
    const int32_t attachedLayer = attached->i_layer;
    CLayerInstanceElement* byId = Layer_NewInstanceElement();
    byId->m_instanceID = live->i_id;
    // byId sits on the same layer as attached's own element, so one destroy of that layer hits
    // both instances.
    Layer_AddElement(room, Layer_FindById(room, attachedLayer), byId);
    Layer_Destroy(room, attachedLayer);
    EXPECT_TRUE(attached->i_marked);
    EXPECT_TRUE(attached->i_destroyed) << "with its Destroy event";
    EXPECT_FALSE(attached->i_onlayer);
    // The destroyed instance is taken off the layer: its on-layer flag is cleared and its layer id
    // is reset to -1.
    EXPECT_EQ(attached->i_layer, -1);
    EXPECT_TRUE(live->i_marked);

    // A layer of another room (a room's resource) holding the id of an
    // instance of the room being played destroys nothing.
    CInstance* other = At(7);
    // A separate room standing for a room resource; it is not the room being played, so ids its
    // elements hold must not reach live instances.
    CRoom resource;
    CLayer* stored = Layer_Create(&resource, 0, "stored");
    CLayerInstanceElement* e = Layer_NewInstanceElement();
    e->m_instanceID = other->i_id;
    Layer_AddElement(&resource, stored, e);
    Layer_Destroy(&resource, stored->m_id);
    EXPECT_FALSE(other->i_marked);
    EXPECT_TRUE(other->i_onlayer) << "and lets go of nothing";
}

// Releasing the element of another room never pulls a live instance off its
// layer, even when the element holds its id.
TEST_F(LayerModel, ResettingAnElementLeavesOtherRoomsInstancesAlone)
{
    CInstance* inst = At(3);
    const int32_t layerId = inst->i_layer;
    CRoom resource;
    CLayer* stored = Layer_Create(&resource, 0, "stored");
    CLayerInstanceElement* e = Layer_NewInstanceElement();
    e->m_instanceID = inst->i_id;
    Layer_AddElement(&resource, stored, e);
    // Resetting the element's run-time data and then removing it with drop set, both on the
    // resource room, must leave the live instance on its own layer.
    Layer_ResetElementRuntime(e);
    Layer_RemoveElement(&resource, e->m_id, true, false);
    EXPECT_TRUE(inst->i_onlayer);
    EXPECT_EQ(inst->i_layer, layerId);
}

TEST_F(LayerModel, LegacyTileContainersSetUpTheirTilesInBlocksOf32)
{
    CLayer* layer = Layer_Create(room, 0, "old");
    CLayerOldTilemapElement* e = Layer_NewOldTilemapElement();
    // Forty raw tile records of ROOM_TILE_RECORD_SIZE bytes each, copied in from CRoomTileRecord
    // values.
    e->m_tileCount = 40;
    e->m_pTiles = static_cast<uint8_t*>(MEM_ALLOC(40 * ROOM_TILE_RECORD_SIZE, true));
    for (int32_t i = 0; i < 40; ++i) {
        CRoomTileRecord r{};
        // x = i and y = 2i make each tile traceable: tile 33 must read x 33 and y 66.
        r.x = i, r.y = 2 * i, r.index = 3, r.xo = 1, r.yo = 2, r.w = 8, r.h = 9, r.depth = 5, r.id = 77;
        // The top byte of the colour, 0x80 = 128, becomes alpha 128/255; the low 24 bits become
        // the blend 0x112233.
        r.xscale = 1.5f, r.yscale = 2.0f, r.colour = 0x80112233u;
        memcpy(e->m_pTiles + size_t(i) * ROOM_TILE_RECORD_SIZE, &r, sizeof r);
    }
    // The trailing true asks for run-time set-up, which splits the 40 tiles into blocks of 32: one
    // full block and one holding 8.
    Layer_AddElement(room, layer, e, true);
    EXPECT_TRUE(e->m_bRuntimeDataInitialised);
    ASSERT_EQ(e->m_blocks.m_Count, 2);
    EXPECT_EQ(e->m_blocks.m_pFirst->m_used, 32);
    EXPECT_EQ(e->m_blocks.m_pLast->m_used, 8);
    const CRoomTile& t = e->m_blocks.m_pLast->m_tiles[1];  // tile 33
    EXPECT_EQ(t.x, 33.0f);
    EXPECT_EQ(t.y, 66.0f);
    EXPECT_EQ(t.index, 3);
    EXPECT_EQ(t.w, 8);
    EXPECT_EQ(t.depth, 5.0f);
    EXPECT_EQ(t.xscale, 1.5f);
    EXPECT_EQ(t.blend, 0x112233u);
    EXPECT_NEAR(t.alpha, 128 / 255.0, 1e-6);
    EXPECT_TRUE(t.visible);

    // A copy owns its tiles and blocks and counts as set up.
    e->m_blocks.m_pFirst->m_tiles[0].visible = false;
    CRoom copy;
    // The first argument is the destination room and the second the source.
    Layer_CopyRoomLayers(&copy, room);
    auto* c = static_cast<CLayerOldTilemapElement*>(Layer_FindElementById(&copy, e->m_id, nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->m_bRuntimeDataInitialised);
    ASSERT_EQ(c->m_blocks.m_Count, 2);
    EXPECT_NE(c->m_blocks.m_pFirst, e->m_blocks.m_pFirst);
    EXPECT_NE(c->m_pTiles, e->m_pTiles);
    EXPECT_FALSE(c->m_blocks.m_pFirst->m_tiles[0].visible) << "the run-time tiles as they are";
    EXPECT_EQ(c->m_blocks.m_pLast->m_used, 8);
    EXPECT_EQ(c->m_blocks.m_pLast->m_tiles[1].y, 66.0f);

    // Undoing the set-up gives the blocks back; a new set-up takes them again.
    const int32_t made = Layer_PoolTileBlocksMade();
    Layer_ResetElementRuntime(e);
    EXPECT_EQ(e->m_blocks.m_Count, 0);
    EXPECT_FALSE(e->m_bRuntimeDataInitialised);
    Layer_InitElement(room, layer, e);
    EXPECT_EQ(e->m_blocks.m_Count, 2);
    EXPECT_EQ(Layer_PoolTileBlocksMade(), made) << "no new blocks";
    // The hidden tile is visible again because set-up rebuilds the tiles from the record list.
    EXPECT_TRUE(e->m_blocks.m_pFirst->m_tiles[0].visible) << "set up afresh from the tile list";
}

TEST_F(LayerModel, TheTileMaskIsResetOnlyWhenThePoolsAreMade)
{
    Layer_InitPools();
    // Any value other than the one InitPools sets shows whether taking and giving back pooled
    // records touches the mask.
    g_LayerTileMask = 0x1234;
    Layer_ReleaseElement(Layer_NewSpriteElement());
    Layer_ReleaseLayer(Layer_PoolTakeLayer());
    EXPECT_EQ(g_LayerTileMask, 0x1234u) << "taking records keeps the game's mask";
    Layer_FreePools();
    Layer_InitPools();
    EXPECT_EQ(g_LayerTileMask, 0x7FFFFFFFu);
}

// The test clock, in microseconds: 100000000 is 100 s and 20000 is one fiftieth of a second.
int64_t g_fakeNow = 0;
int64_t FakeNow() { return g_fakeNow; }
void FakeAdvance(int64_t n) { g_fakeNow += n; }

TEST_F(LayerModel, AnimationMovesLayersAndAdvancesImagesOnTheLayerClock)
{
    g_fakeNow = 100000000;  // the game has run for 100 seconds
    // The layer clock reads FakeNow from here on; the source is removed at the end so later tests
    // use the real clock again.
    Clock_SetTestSource(FakeNow, FakeAdvance);
    CLayer* layer = Layer_Create(room, 0, "anim");
    // Offsets grow by these speeds on each animated step: after three steps x is 6 and y is -3.
    layer->m_hspeed = 2;
    layer->m_vspeed = -1;
    CLayerSpriteElement* perStep = Layer_NewSpriteElement();
    // Speed type 1 advances by the speed on each step, 0.5 a step; type 0 scales by elapsed time,
    // 30 × 0.02 s = 0.6.
    perStep->m_speedType = 1;
    perStep->m_imageSpeed = 0.5f;
    CLayerSpriteElement* perSecond = Layer_NewSpriteElement();
    perSecond->m_speedType = 0;
    perSecond->m_imageSpeed = 30;
    CLayerBackgroundElement* back = Layer_NewBackgroundElement();
    back->m_pBackground = static_cast<CLayerBackgroundData*>(MEM_ALLOC(sizeof(CLayerBackgroundData), true));
    *back->m_pBackground = CLayerBackgroundData{};
    // Also scaled by elapsed time: 60 × 0.02 s = 1.2.
    back->m_pBackground->imageSpeed = 60;
    for (CLayerElement* e : std::vector<CLayerElement*>{perStep, perSecond, back}) Layer_AddElement(room, layer, e);
    // Each call makes a 32×32 tile set with the given frames per tile and frame length in
    // microseconds (100000 is 100 ms), and a tilemap starting at frame 7 that uses it.
    auto tilemap = [&](int32_t frames, int64_t length) {
        const int32_t set = BackgroundFixtures::AddSized(32, 32);
        Background_Get(set)->m_framesPerTile = frames;
        Background_Get(set)->m_frameLength = length;
        CLayerTilemapElement* map = Layer_NewTilemapElement();
        map->m_backgroundIndex = set;
        map->m_animationFrame = 7;
        Layer_AddElement(room, layer, map);
        return map;
    };
    CLayerTilemapElement* animated = tilemap(4, 100000);
    CLayerTilemapElement* noFrames = tilemap(0, 100000);
    CLayerTilemapElement* noLength = tilemap(4, 0);
    CLayerTilemapElement* noSet = tilemap(4, 100000);
    // 999 names no tile set, so this tilemap cannot animate and keeps frame 7.
    noSet->m_backgroundIndex = 999;

    Layer_RoomStart(room);
    ASSERT_NE(g_LayerScriptInstance, nullptr) << "room start makes the layer script instance";
    EXPECT_EQ(g_LayerScriptInstance->i_id, 0);
    EXPECT_EQ(g_LayerScriptInstance->i_object, nullptr);
    g_fakeNow += 20000;  // one step of 50 per second
    Layer_Animate(room);
    EXPECT_EQ(layer->m_xoffset, 2.0f);
    EXPECT_EQ(layer->m_yoffset, -1.0f);
    EXPECT_EQ(perStep->m_imageIndex, 0.5f);
    EXPECT_NEAR(perSecond->m_imageIndex, 0.6, 1e-4) << "30 per second over 1/50 s, not over the 100 s before";
    EXPECT_NEAR(back->m_pBackground->imageIndex, 1.2, 1e-4);
    // The frame comes from the time since room start, not from the old frame: 20000 / 100000 is 0,
    // so frame 7 becomes 0.
    EXPECT_EQ(animated->m_animationFrame, 0);
    g_fakeNow += 230000;
    Layer_Animate(room);
    EXPECT_EQ(animated->m_animationFrame, 2) << "250 ms at 100 ms a frame";
    g_fakeNow += 200000;
    Layer_Animate(room);
    EXPECT_EQ(animated->m_animationFrame, 0) << "450 ms: frame 4 wraps to 0";
    EXPECT_EQ(noFrames->m_animationFrame, 7) << "no frames: unchanged";
    EXPECT_EQ(noLength->m_animationFrame, 7) << "no frame length: unchanged";
    EXPECT_EQ(noSet->m_animationFrame, 7);
    // Three steps of 0.5 each give 1.5.
    EXPECT_EQ(perStep->m_imageIndex, 1.5f);

    g_LayerMode = false;
    Layer_Animate(room);
    // Three animated steps gave 2 each; this fourth call, in legacy mode, leaves the offset at 6.
    EXPECT_EQ(layer->m_xoffset, 6.0f) << "legacy mode: no layer animation";
    g_LayerMode = true;
    // Room end releases the layer script instance that room start made.
    Layer_RoomEnd(room);
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
    Clock_SetTestSource(nullptr, nullptr);
}

}  // namespace
