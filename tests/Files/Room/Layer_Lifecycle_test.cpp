// Layers through a room's life: room start attaching instances to their
// stored layers and the rest to automatic layers, room end letting them go,
// a persistent room entered again, ids across rooms, the target room of the
// layer built-ins, Destroy events that change the layer being emptied, and
// a generated layer-mode room read back in pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Room/Layer_Functions.h"
#include "Files/Room/Layer_TileBlock.h"
#include "Files/Run/Run_Command.h"
#include "support/OffscreenGL.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Room/room_test_support.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using GameTest::CallAs;
using namespace RunTestSupport;

// Looks only on the layer named by the instance's i_layer and walks that layer's element list for
// an instance element pointing back at it. It returns null when that layer is gone or no such
// element exists, so a stale i_layer shows up as null and not as some other element.
CLayerInstanceElement* ElementOf(CRoom* room, const CInstance* inst)
{
    CLayer* layer = Layer_FindById(room, inst->i_layer);
    if (!layer) return nullptr;
    for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->m_pInstance == inst)
            return static_cast<CLayerInstanceElement*>(e);
    return nullptr;
}

// --- Room start and end on a room built from game data -------------------------------------------

class LayerRoomStart : public RoomWorld {
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        // Layer mode is switched on after the base set-up, and every test here starts from it; the
        // legacy test turns it off again.
        g_LayerMode = true;
        // The third argument acts as the depth: the instance of obj_b (100003) later lands on an
        // automatic layer whose depth is checked to be 40.
        a = AddType("obj_a", -1, 0);
        b = AddType("obj_b", -1, 40);
    }
    void TearDown() override
    {
        // Room end runs here even when a test has already ended the room, so a second call has to
        // be harmless. It comes before the lists are freed, so no element is left pointing at a
        // freed instance.
        Layer_RoomEnd(room);
        room->FreeActiveList();
        room->FreeDeactivatedList();
        RoomWorld::TearDown();
    }
    // A room whose "Instances" layer (id 5, depth 10) holds 100001 and
    // 100002; 100003 is on no stored layer; a background layer sits behind.
    gdw::Room StoredRoom()
    {
        gdw::Room r("rm");
        r.instances = {Placed(a, 100001), Placed(a, 100002), Placed(b, 100003)};
        gdw::Layer inst;
        inst.name = std::string("Instances");
        inst.id = 5;
        inst.depth = 10;
        // A stored layer lists only instance ids; room start matches them to placed instances.
        inst.instances = {100001, 100002};
        gdw::Layer back;
        back.name = std::string("Back");
        back.id = 6;
        // The background layer has an element of its own, whose set-up flag is checked after room
        // start.
        back.type = gdw::kLayerBackground;
        back.depth = 100;
        r.layers = std::vector<gdw::Layer>{inst, back};
        return r;
    }
    // These stay -1 until SetUp registers the two object types.
    int a = -1, b = -1;
};

TEST_F(LayerRoomStart, InstancesGoOnTheirStoredLayerOrTheAutomaticLayerOfTheirDepth)
{
    gdw::Game game;
    game.AddRoom(StoredRoom());
    ASSERT_TRUE(LoadRooms(game));
    CRoom* resource = Room_Get(0);
    // Reads the id of the first element of the first stored layer ("Instances") from the resource,
    // before the copy, so the test can show that the copy keeps game-data element ids.
    const int32_t firstStored = resource->m_Layers.m_pFirst->m_elements.m_pFirst->m_id;
    // After the copy the instances are in the id map but not attached, as the next expectation
    // shows.
    room->CopyFrom(resource, true);
    CInstance* i1 = InstanceIdMap.Find(100001);
    CInstance* i3 = InstanceIdMap.Find(100003);
    ASSERT_NE(i1, nullptr);
    EXPECT_FALSE(i1->i_onlayer) << "nothing attached before room start";
    // An instance of no list of this room that the id map still holds.
    CInstance* foreign = new CInstance(0, 0, 100500, a, false);
    InstanceIdMap.Insert(foreign->i_id, foreign);
    Layer_RoomStart(room);
    EXPECT_FALSE(foreign->i_onlayer) << "only the room's own instances go on its layers";
    // Removed and deleted before the other checks, so the room's teardown never sees it.
    InstanceIdMap.Delete(foreign->i_id, foreign);
    delete foreign;

    CLayer* stored = Layer_FindById(room, 5);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(i1->i_layer, 5);
    EXPECT_TRUE(i1->i_onlayer);
    // Two stored ids and two placed instances give exactly two elements, reused rather than added
    // to.
    EXPECT_EQ(stored->m_elements.m_Count, 2) << "the stored elements, attached: no new ones";
    EXPECT_EQ(ElementOf(room, i1)->m_id, firstStored) << "the element keeps its id from the game data";
    EXPECT_TRUE(ElementOf(room, i1)->m_bRuntimeDataInitialised);
    CLayer* automatic = Layer_FindById(room, i3->i_layer);
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->m_dynamic);
    EXPECT_EQ(automatic->m_depth, 40);
    // Three stored elements (two instance, one background) come before it, so a fresh run-time
    // element id must lie above firstStored + 2.
    EXPECT_GT(ElementOf(room, i3)->m_id, firstStored + 2) << "element ids keep growing";
    EXPECT_TRUE(Layer_FindById(room, 6)->m_elements.m_pFirst->m_bRuntimeDataInitialised);
    // Room start sets a layer script instance, and room end clears it again.
    EXPECT_NE(g_LayerScriptInstance, nullptr);

    // Room end lets every instance go; the elements stay, not set up.
    Layer_RoomEnd(room);
    EXPECT_FALSE(i1->i_onlayer);
    EXPECT_EQ(i1->i_layer, -1);
    EXPECT_FALSE(i3->i_onlayer);
    // The elements outlive room end, which lets a later room start reattach instances to the same
    // elements.
    EXPECT_EQ(stored->m_elements.m_Count, 2);
    EXPECT_FALSE(stored->m_elements.m_pFirst->m_bRuntimeDataInitialised);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(stored->m_elements.m_pFirst)->m_pInstance, nullptr);
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
}

// A persistent room entered again: its instances go back on the elements they
// had, a deactivated one too, and no element is added.
TEST_F(LayerRoomStart, APersistentRoomEnteredAgainKeepsItsInstancesWhereTheyWere)
{
    gdw::Game game;
    game.AddRoom(StoredRoom());
    ASSERT_TRUE(LoadRooms(game));
    room->CopyFrom(Room_Get(0), true);
    Layer_RoomStart(room);
    CInstance* i2 = InstanceIdMap.Find(100002);
    CInstance* i3 = InstanceIdMap.Find(100003);
    // The automatic layer id and the total element count are recorded so that re-entry can be
    // shown to reuse both.
    const int32_t automaticId = i3->i_layer;
    const int32_t elements = room->m_ElementLookup.Count();
    // Deactivated before leaving, so re-entry has to attach deactivated instances as well as
    // active ones.
    i2->i_deactivated = true;
    Layer_RoomEnd(room);
    Layer_RoomStart(room);
    EXPECT_EQ(room->m_ElementLookup.Count(), elements);
    EXPECT_EQ(i2->i_layer, 5) << "a deactivated instance keeps its stored layer";
    EXPECT_TRUE(i2->i_onlayer);
    EXPECT_NE(ElementOf(room, i2), nullptr);
    EXPECT_EQ(i3->i_layer, automaticId);
    EXPECT_NE(ElementOf(room, i3), nullptr);
    // Deleting it later takes its element away.
    i2->i_deactivated = false;
    // Reactivated and marked, so DeleteMarkedInstances removes it along with its element: 2 - 1 =
    // 1 left on layer 5.
    i2->i_marked = true;
    DeleteMarkedInstances(room);
    EXPECT_EQ(Layer_FindById(room, 5)->m_elements.m_Count, 1);
}

// An element added while its room runs is set up at once when asked; a stored
// element whose instance is gone stays unattached.
TEST_F(LayerRoomStart, AnElementWithoutItsInstanceStaysUnattached)
{
    gdw::Game game;
    gdw::Room r = StoredRoom();
    // A stored id with no placed instance; pushed last, so its element is the last one on layer 5.
    r.layers->at(0).instances.push_back(100077);  // no such instance
    game.AddRoom(r);
    ASSERT_TRUE(LoadRooms(game));
    room->CopyFrom(Room_Get(0), true);
    Layer_RoomStart(room);
    CLayer* stored = Layer_FindById(room, 5);
    auto* orphan = static_cast<CLayerInstanceElement*>(stored->m_elements.m_pLast);
    EXPECT_EQ(orphan->m_instanceID, 100077);
    EXPECT_FALSE(orphan->m_bRuntimeDataInitialised);
    EXPECT_EQ(orphan->m_pInstance, nullptr);

    // An instance element added for a live instance attaches it, moving it off
    // the element that held it.
    CInstance* i3 = InstanceIdMap.Find(100003);
    const int32_t automaticId = i3->i_layer;
    // The element names its instance by id only. The final true passed to Layer_AddElement asks
    // for set-up at once, which resolves the id to i3 and moves i3 onto layer 5.
    CLayerInstanceElement* e = Layer_NewInstanceElement();
    e->m_instanceID = 100003;
    Layer_AddElement(room, stored, e, true);
    EXPECT_EQ(e->m_pInstance, i3);
    EXPECT_EQ(i3->i_layer, 5);
    // The automatic layer stays, but with no element left on it.
    EXPECT_EQ(Layer_FindById(room, automaticId)->m_elements.m_Count, 0) << "its old element is gone";
}

TEST_F(LayerRoomStart, InLegacyModeRoomStartPutsNothingOnLayers)
{
    // This has to be set before loading and room start, because SetUp turned layer mode on.
    g_LayerMode = false;
    gdw::Game game;
    game.AddRoom(StoredRoom());
    ASSERT_TRUE(LoadRooms(game));
    room->CopyFrom(Room_Get(0), true);
    Layer_RoomStart(room);
    EXPECT_FALSE(InstanceIdMap.Find(100001)->i_onlayer);
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
    // In legacy mode even stored elements keep their set-up flag cleared.
    EXPECT_FALSE(Layer_FindById(room, 5)->m_elements.m_pFirst->m_bRuntimeDataInitialised);
}

// --- Whole games ---------------------------------------------------------------------------------------

// Calls a layer built-in as game code does.
double Layer(const char* name, std::initializer_list<GameTest::GArg> args = {})
{
    // It calls the built-in with no self or other instance. Any non-real result becomes -12345, a
    // value none of the expectations use, so a failed call shows up as a mismatch.
    GameTest::GResult r = CallAs(nullptr, nullptr, name, args);
    return r.Kind() == VALUE_REAL ? r.Real() : -12345.0;
}

std::vector<double> LayerArray(const char* name, std::initializer_list<GameTest::GArg> args = {})
{
    GameTest::GResult r = CallAs(nullptr, nullptr, name, args);
    std::vector<double> out;
    // A non-array result gives the single value -12345 for the same reason.
    if (r.Kind() != VALUE_ARRAY) return {-12345.0};
    const int32_t n = RValue_ArrayLength(&r.v);
    // Only each array entry's val field is copied, which fits the real-valued id arrays these
    // tests read.
    for (int32_t i = 0; i < n; ++i) out.push_back(RValue_ArrayElement(&r.v, i)->val);
    return out;
}

// The layer type keeps the gdw::Layer default; only name, id, depth and the instance ids are set.
gdw::Layer InstanceLayer(const std::string& name, int32_t id, int32_t depth, std::vector<int32_t> instances)
{
    gdw::Layer l;
    l.name = name;
    l.id = id;
    l.depth = depth;
    l.instances = std::move(instances);
    return l;
}

// The highest element id over every layer of a room, or -1 when the room has no elements.
int32_t MaxElementId(const CRoom* room)
{
    int32_t max = -1;
    for (const CLayer* l = room->m_Layers.m_pFirst; l; l = l->m_pNext)
        for (const CLayerElement* e = l->m_elements.m_pFirst; e; e = e->m_pNext) max = std::max(max, e->m_id);
    return max;
}

TEST(LayerGame, RoomStartIdsAndLookupsInARunningGame)
{
    RunHarness h;
    // With header.layerMode at 2, Start is expected to leave g_LayerMode on, as the assertion
    // after Start checks.
    h.game.header.layerMode = 2;
    // A stored layer id above every run-time layer id made so far.
    const int32_t fileMax = Layer_NextRuntimeLayerId() + 1000;
    std::vector<double> noDepth;
    double byName = 0, numberText = 0;
    int32_t step = 0;
    const int32_t code = h.Code("step", [&](CInstance*, CInstance*) {
        // The step counter limits the queries and the room change to the first step.
        if (step++ != 0) return;
        // No layer exists at depth 12345.
        noDepth = LayerArray("layer_get_id_at_depth", {12345});
        byName = Layer("layer_get_id", {"instances"});
        numberText = Layer("layer_exists", {"5"});
        Command_RoomGoto(1);
    });
    gdw::Object ctl("ctl");
    ctl.On(gdw::kEvStep, 0, code);
    const int32_t control = h.AddObject(ctl);
    gdw::Object other("other");
    // Depth 25 matches no stored layer, so the instances of this object go onto an automatic layer
    // of that depth.
    other.depth = 25;
    const int32_t loose = h.AddObject(other);
    gdw::Room first = MakeRoom("first", {Placed(control, 100001), Placed(loose, 100002)});
    first.layers = std::vector<gdw::Layer>{InstanceLayer("Instances", 5, 0, {100001}),
                                           InstanceLayer("High", fileMax, 50, {})};
    h.AddRoom(first);
    gdw::Room second = MakeRoom("second", {Placed(loose, 100003)});
    second.layers = std::vector<gdw::Layer>{InstanceLayer("Other", 9, 0, {})};
    h.AddRoom(second);
    // The last instance id equals the highest placed id, 100003.
    h.game.header.lastInstanceId = 100003;
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(g_LayerMode);

    CInstance* placed = h.Find(100001);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->i_layer, 5) << "on its stored layer";
    CInstance* other2 = h.Find(100002);
    CLayer* automatic = Layer_FindById(Run_Room, other2->i_layer);
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->m_dynamic);
    EXPECT_EQ(automatic->m_depth, 25);
    EXPECT_EQ(automatic->m_id, fileMax + 1) << "the first run-time layer id: the highest stored id plus 1";
    // Taken from both resources before room 1 is entered, so room 1's new element ids can be shown
    // to exceed every stored one.
    const int32_t storedMax = std::max(MaxElementId(Room_Get(0)), MaxElementId(Room_Get(1)));

    // After two ticks the step code has run and the room change has taken effect, as Current_Room
    // confirms.
    h.Tick(2);
    EXPECT_EQ(noDepth, (std::vector<double>{-1})) << "no layer at that depth: [-1]";
    EXPECT_EQ(byName, 5);
    EXPECT_EQ(numberText, 0) << "the text \"5\" is a name, not the id 5";
    ASSERT_EQ(Current_Room, 1);
    CInstance* next = h.Find(100003);
    ASSERT_NE(next, nullptr);
    CLayerInstanceElement* e = ElementOf(Run_Room, next);
    ASSERT_NE(e, nullptr);
    EXPECT_GT(e->m_id, storedMax) << "element ids keep growing across rooms";
    // Room 0 already used fileMax + 1, so room 1's automatic layer needs a still higher id.
    EXPECT_GT(next->i_layer, fileMax + 1);
}

TEST(LayerGame, TheTargetRoomEditsARoomsResource)
{
    RunHarness h;
    h.game.header.layerMode = 2;
    int32_t step = 0;
    double targetAfter999 = 0, existsThere = -1, existsHere = -1, madeHere = -1;
    const int32_t code = h.Code("step", [&](CInstance*, CInstance*) {
        // Guarded to room 0 and its first step, because the persistent controller also steps in
        // room 3.
        if (Current_Room != 0 || step++ != 0) return;
        // With the target set to room 3, layer_create and layer_exists work on room 3's resource
        // rather than the room being played.
        Layer("layer_set_target_room", {3});
        Layer("layer_create", {-10, "made"});
        existsThere = Layer("layer_exists", {"made"});
        Layer("layer_reset_target_room");
        // After the reset the lookup is back on the running room, which has no "made" layer.
        existsHere = Layer("layer_exists", {"made"});
        // Room index 999 exists nowhere. layer_get_target_room still returns it, while
        // layer_create falls back to the running room, which the last expectation checks.
        Layer("layer_set_target_room", {999});
        madeHere = Layer("layer_create", {7, "here"});
        targetAfter999 = Layer("layer_get_target_room");
        Layer("layer_reset_target_room");
        Command_RoomGoto(3);
    });
    gdw::Object ctl("ctl");
    ctl.On(gdw::kEvStep, 0, code);
    // Persistent, so the controller goes along into room 3 and its step guard is needed there.
    ctl.persistent = true;
    const int32_t control = h.AddObject(ctl);
    h.AddRoom(MakeRoom("r0", {Placed(control, 100001)}));
    for (const char* name : {"r1", "r2", "r3"}) h.AddRoom(MakeRoom(name));
    h.game.header.lastInstanceId = 100001;
    ASSERT_TRUE(h.Start());
    h.Tick(2);
    EXPECT_EQ(existsThere, 1);
    EXPECT_EQ(existsHere, 0) << "made in room 3, not here";
    EXPECT_EQ(targetAfter999, 999) << "the stored index, though no room has it";
    EXPECT_GT(madeHere, 0);
    EXPECT_EQ(Current_Room, 3);
    ASSERT_NE(Run_Room, nullptr);
    // The layer written into room 3's resource is present once room 3 becomes the running room.
    CLayer* made = Layer_FindByName(Run_Room, "made");
    ASSERT_NE(made, nullptr) << "there when room 3 is entered";
    EXPECT_EQ(made->m_depth, -10);
    // Room 0's resource has no "here": the layer went into the running copy only.
    EXPECT_EQ(Layer_FindByName(Room_Get(0), "here"), nullptr) << "999 worked on the room being played";
}

// Destroy events that release elements of the layer being emptied, or the
// layer itself, leave nothing half released.
TEST(LayerGame, DestroyEventsMayReleaseTheLayerBeingEmptied)
{
    RunHarness h;
    h.game.header.layerMode = 2;
    int32_t step = 0;
    // Each victim's Destroy event destroys the "Doomed" layer itself, so the first event releases
    // the very layer that layer_destroy_instances is still emptying.
    const int32_t onDestroy = h.Code("destroyed", [&](CInstance*, CInstance*) { Layer("layer_destroy", {"Doomed"}); });
    const int32_t code = h.Code("step", [&](CInstance*, CInstance*) {
        if (step++ != 0) return;
        // It destroys the three victims on "Doomed", and each destruction fires the Destroy event
        // above.
        Layer("layer_destroy_instances", {"Doomed"});
    });
    gdw::Object victim("victim");
    victim.On(gdw::kEvDestroy, 0, onDestroy);
    const int32_t v = h.AddObject(victim);
    gdw::Object ctl("ctl");
    ctl.On(gdw::kEvStep, 0, code);
    const int32_t control = h.AddObject(ctl);
    gdw::Room r = MakeRoom("r", {Placed(control, 100001), Placed(v, 100002), Placed(v, 100003), Placed(v, 100004)});
    r.layers = std::vector<gdw::Layer>{InstanceLayer("Doomed", 3, 0, {100002, 100003, 100004})};
    h.AddRoom(r);
    h.game.header.lastInstanceId = 100004;
    ASSERT_TRUE(h.Start());
    h.Tick(2);
    // Both the layer and all three victims are gone, while the controller on another layer
    // survives.
    EXPECT_EQ(Layer_FindByName(Run_Room, "Doomed"), nullptr);
    for (int32_t id : {100002, 100003, 100004}) EXPECT_EQ(h.Find(id), nullptr) << id << " destroyed";
    EXPECT_NE(h.Find(100001), nullptr);
}

// --- In pixels -------------------------------------------------------------------------------------------

constexpr uint32_t kBlue = 0xFF0000, kGreen = 0x00FF00, kRed = 0x0000FF, kYellow = 0x00FFFF, kMagenta = 0xFF00FF,
                   kCyan = 0xFFFF00;

// A generated layer-mode room: a tiled background layer behind, an asset
// layer with a sprite, the instance layer, an asset layer in front, and an
// instance on the automatic layer of its depth in front of everything.
TEST(LayerGame, ALayerModeRoomDrawsItsLayersInDepthOrder)
{
    // The 400 by 200 offscreen target matches the window and room sizes set below.
    GLTest::OffscreenGL gl{400, 200};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunHarness h;
    h.game.header.layerMode = 2;
    h.game.header.windowWidth = 400;
    h.game.header.windowHeight = 200;
    // The sprites are 10, 40 and 20 pixels square. The pixel checks below rely on these extents,
    // for example the body at (40,40) covering 40 to 80.
    const int32_t tile = h.AddSprite("tile", 10, 10, 1);
    const int32_t big = h.AddSprite("big", 40, 40, 1);
    const int32_t small = h.AddSprite("small", 20, 20, 1);
    gdw::Object body("body");
    body.sprite = big;
    const int32_t bodyObject = h.AddObject(body);
    gdw::Object front("front");
    front.sprite = small;
    // At depth -200 this object matches no stored layer, so its instance gets an automatic layer
    // in front of "Ahead" at -100.
    front.depth = -200;
    const int32_t frontObject = h.AddObject(front);

    gdw::Room r = MakeRoom("layered");
    r.width = 400;
    r.height = 200;
    // The room colour is set to 0.
    r.colour = 0;
    gdw::RoomInstance placed = Placed(bodyObject, 100001, 40, 40);
    // Each instance gets its own blend colour, so its pixels can be told apart from every other
    // layer.
    placed.colour = 0xFF000000u | kRed;
    gdw::RoomInstance ahead = Placed(frontObject, 100002, 45, 45);
    ahead.colour = 0xFF000000u | kMagenta;
    r.instances = {placed, ahead};
    gdw::Layer back;
    back.name = std::string("Backdrop");
    back.id = 1;
    back.type = gdw::kLayerBackground;
    // Depth 300 makes this layer the deepest. Tiling it both ways fills the whole room, so any
    // uncovered point such as (300,150) reads blue.
    back.depth = 300;
    back.background.sprite = tile;
    back.background.htiled = back.background.vtiled = true;
    back.background.colour = 0xFF000000u | kBlue;
    auto assets = [](const char* name, int32_t id, int32_t depth, int32_t sprite, int32_t x, int32_t y,
                     uint32_t colour) {
        gdw::Layer l;
        l.name = std::string(name);
        l.id = id;
        l.type = gdw::kLayerAssets;
        l.depth = depth;
        gdw::LayerSprite s;
        s.name = std::string(name) + "_sprite";
        s.sprite = sprite;
        s.x = x;
        s.y = y;
        s.colour = 0xFF000000u | colour;
        // An image speed of 0 keeps each asset sprite on one frame across ticks.
        s.imageSpeed = 0;
        l.sprites = {s};
        return l;
    };
    // The layers are listed out of depth order, so the expected colours show that drawing follows
    // depth and not list position.
    r.layers = std::vector<gdw::Layer>{InstanceLayer("Instances", 3, 0, {100001}),
                                       assets("Behind", 2, 100, big, 20, 20, kGreen), back,
                                       assets("Ahead", 4, -100, small, 70, 40, kYellow)};
    h.AddRoom(r);
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    h.Tick();
    auto rgb = [&](int x, int y) { return gl.Pixel(x, y) & 0xFFFFFF; };
    // Worked points: (25,25) lies in "Behind" (20 to 60) only; (42,42) lies in both "Behind" and
    // the instance (40 to 80); (75,45) lies in "Ahead" (70 to 90, 40 to 60); (50,50) lies in the
    // front instance (45 to 65).
    EXPECT_EQ(rgb(10, 10), kBlue) << "the background layer, deepest";
    EXPECT_EQ(rgb(25, 25), kGreen) << "the sprite of the asset layer over it";
    EXPECT_EQ(rgb(42, 42), kRed) << "the instance layer in front of the asset layer";
    EXPECT_EQ(rgb(70, 70), kRed);
    EXPECT_EQ(rgb(75, 45), kYellow) << "the asset layer in front of the instances";
    EXPECT_EQ(rgb(50, 50), kMagenta) << "the automatic layer of depth -200, frontmost";
    EXPECT_EQ(rgb(300, 150), kBlue);

    // Hiding the instance layer uncovers what lies behind it.
    Layer("layer_set_visible", {"Instances", 0});
    h.Tick();
    EXPECT_EQ(rgb(42, 42), kGreen);
    EXPECT_EQ(rgb(70, 70), kBlue);
    // Moved behind the background, the front sprite layer disappears.
    Layer("layer_depth", {"Ahead", 1000});
    h.Tick();
    EXPECT_EQ(rgb(85, 45), kBlue);

    // A legacy tile container draws the visible tiles of its set-up.
    CLayerOldTilemapElement* old = Layer_NewOldTilemapElement();
    old->m_tileCount = 2;
    // A zeroed buffer holding two raw tile records at ROOM_TILE_RECORD_SIZE stride.
    old->m_pTiles = static_cast<uint8_t*>(MEM_ALLOC(2 * ROOM_TILE_RECORD_SIZE, true));
    for (int32_t i = 0; i < 2; ++i) {
        CRoomTileRecord t{};
        // Two 10-pixel cyan tiles at (200,100) and (220,100), both using the tile sprite.
        t.x = 200 + 20 * i, t.y = 100, t.index = tile, t.w = t.h = 10, t.xscale = t.yscale = 1;
        t.colour = 0xFF000000u | kCyan;
        memcpy(old->m_pTiles + size_t(i) * ROOM_TILE_RECORD_SIZE, &t, sizeof t);
    }
    // Added with immediate set-up onto "Behind", which fills m_blocks; only after that can the
    // second tile be hidden.
    Layer_AddElement(Run_Room, Layer_FindByName(Run_Room, "Behind"), old, true);
    old->m_blocks.m_pFirst->m_tiles[1].visible = false;
    h.Tick();
    // (205,105) lies in the first tile, and (225,105) lies in the hidden second one, so the
    // backdrop shows there.
    EXPECT_EQ(rgb(205, 105), kCyan);
    EXPECT_EQ(rgb(225, 105), kBlue) << "a hidden tile";
}

}  // namespace
