// The layer built-ins called as game code calls them, on a current room built
// by hand (and a resource room read from game data for the target room):
// registration, finding layers, properties, instances on layers, depth,
// elements, the target room, the forced depth, and their failure reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Room/Layer_Functions.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Room/layer_builtin_support.h"
#include "tests/Files/Room/room_test_support.h"

namespace {

using GameTest::GArg;

// The fixture adds an object type named "obj" to LayerElementWorld. It also provides helpers that
// make instances of that type on a given layer or at a given depth.
class LayerBuiltins : public LayerElementWorld {
protected:
    void SetUp() override
    {
        LayerElementWorld::SetUp();
        // The type index from AddType is what On and At create instances of.
        type = AddType("obj");
    }
    void TearDown() override
    {
        // The forced-depth globals outlive a test, and TheForcedDrawingDepth sets them, so they
        // are put back here.
        g_LayerDrawDepthForced = false;
        g_LayerForcedDepth = 0;
        LayerElementWorld::TearDown();
    }

    CInstance* On(CLayer* layer) { return room->CreateInstanceOnLayer(0, 0, layer, type); }
    // An instance made at a depth goes onto an automatic layer; the tests read that layer's id
    // from i_layer.
    CInstance* At(float depth) { return room->CreateInstanceAtDepth(0, 0, depth, type); }
    // Text calls a built-in with no self or other. It returns "<not a string>" for a non-string
    // result, so comparing against a string fails instead of reading a missing string.
    static std::string Text(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, name, args);
        if (r.Kind() != VALUE_STRING) return "<not a string>";
        return r.v.pRefString->m_pString;
    }

    // It stays -1 until SetUp sets it.
    int type = -1;
};

TEST_F(LayerBuiltins, RegisteredInTheirOrderWithTheirCounts)
{
    // The layer built-ins occupy table entries 0 to 38, in this order, with these argument counts.
    const std::vector<std::pair<std::string, int>> expected = {
        {"layer_get_id", 1}, {"layer_get_id_at_depth", 1}, {"layer_get_depth", 1}, {"layer_create", 2},
        {"layer_destroy", 1}, {"layer_destroy_instances", 1}, {"layer_add_instance", 2},
        {"layer_remove_instance", 2}, {"layer_has_instance", 2}, {"layer_set_visible", 2},
        {"layer_get_visible", 1}, {"layer_exists", 1}, {"layer_x", 2}, {"layer_y", 2}, {"layer_get_x", 1},
        {"layer_get_y", 1}, {"layer_hspeed", 2}, {"layer_vspeed", 2}, {"layer_get_hspeed", 1},
        {"layer_get_vspeed", 1}, {"layer_script_begin", 2}, {"layer_script_end", 2}, {"layer_shader", 2},
        {"layer_get_script_begin", 1}, {"layer_get_script_end", 1}, {"layer_get_shader", 1},
        {"layer_set_target_room", 1}, {"layer_get_target_room", 0}, {"layer_reset_target_room", 0},
        {"layer_get_all", 0}, {"layer_get_all_elements", 1}, {"layer_get_name", 1}, {"layer_depth", 2},
        {"layer_get_element_layer", 1}, {"layer_get_element_type", 1}, {"layer_element_move", 2},
        {"layer_force_draw_depth", 2}, {"layer_is_draw_depth_forced", 0}, {"layer_get_forced_depth", 0},
    };
    // The element, tilemap and tile tables follow (146 in all).
    ASSERT_EQ(Code_Function_Count(), 146);
    // The loop position is the table index.
    for (int i = 0; i < int(expected.size()); ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = -9;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        EXPECT_EQ(name, expected[size_t(i)].first) << i;
        EXPECT_EQ(argc, expected[size_t(i)].second) << name;
    }
}

TEST_F(LayerBuiltins, FindingLayersByNameIdAndDepth)
{
    // Two layers share a name that differs only in case, at depths 100 and 200. Layer 5 is
    // unnamed, layer 9 is named "5", and an automatic layer also sits at depth 100.
    CLayer* back = Stored(7, 100, "Background");
    CLayer* same = Stored(8, 200, "background");
    CLayer* five = Stored(5, 0, nullptr);
    CLayer* named5 = Stored(9, 10, "5");
    CLayer* automatic = Layer_CreateAtDepth(room, 100);
    EXPECT_EQ(Real("layer_get_id", {"BACKGROUND"}), 7) << "ignoring case, the lower depth wins";
    EXPECT_EQ(Real("layer_get_id", {"nothing"}), -1);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Real("layer_exists", {"5"}), 1);
    // The text "5" finds layer 9 at depth 10, while the number 5 finds the unnamed layer at depth
    // 0.
    EXPECT_EQ(Real("layer_get_depth", {"5"}), 10) << "the text 5 is a name";
    EXPECT_EQ(Real("layer_get_depth", {5}), 0);
    EXPECT_EQ(Real("layer_exists", {"6"}), 0);
    EXPECT_EQ(Real("layer_exists", {6}), 0);
    EXPECT_EQ(Log(), "") << "layer_exists prints nothing";

    // Both the "Background" layer and the automatic layer are at depth 100; the depth 100.9
    // truncates to 100 and finds the same two.
    EXPECT_EQ(Array("layer_get_id_at_depth", {100}), (std::vector<double>{7, double(automatic->m_id)}));
    EXPECT_EQ(Array("layer_get_id_at_depth", {100.9}), (std::vector<double>{7, double(automatic->m_id)}));
    EXPECT_EQ(Array("layer_get_id_at_depth", {55}), (std::vector<double>{-1})) << "none: [-1], not []";
    // The named layers are listed in depth order: 0, 10, 100, 200.
    EXPECT_EQ(Array("layer_get_all"),
              (std::vector<double>{double(five->m_id), double(named5->m_id), double(back->m_id),
                                   double(same->m_id)}))
        << "the automatic layer is left out";

    EXPECT_EQ(Text("layer_get_name", {8}), "background");
    EXPECT_EQ(Text("layer_get_name", {5}), "") << "unnamed, found by id";
    // A missing id gives the real -1 with a report, not an empty string.
    EXPECT_EQ(Real("layer_get_name", {4}), -1);
    EXPECT_EQ(Log(), "layer_get_name() - can't find specified layer\n");
    EXPECT_EQ(Real("layer_get_depth", {"none"}), -1);
    EXPECT_EQ(Log(), "layer_get_depth() - layer not found in current room\n");

    // A room whose only layers are automatic: an empty array.
    Layer_FreeAll(room);
    Layer_CreateAtDepth(room, 3);
    EXPECT_EQ(Array("layer_get_all"), (std::vector<double>{}));
}

TEST_F(LayerBuiltins, LayerPropertiesAndTheirDefaultsWhenMissing)
{
    CLayer* layer = Stored(4, 0, "L");
    // The name "l" finds the layer "L", because the match ignores case.
    Real("layer_x", {"l", 12.5});
    Real("layer_y", {4, -3});
    Real("layer_hspeed", {4, 1.5});
    Real("layer_vspeed", {4, 2});
    Real("layer_script_begin", {4, 3});
    // Script and shader ids are stored as given, even 99999 and -7.
    Real("layer_script_end", {4, 99999});
    Real("layer_shader", {4, -7});
    Real("layer_set_visible", {4, 0.4});
    EXPECT_EQ(layer->m_xoffset, 12.5f);
    EXPECT_FALSE(layer->m_visible) << "0.4 is false";
    struct Get {
        const char* name;
        double value, missing;
    };
    // Each entry gives the value read for "L" and the value read for a missing name. The script
    // and shader getters read -1 when the layer is missing, and the others read 0.
    const Get gets[] = {
        {"layer_get_x", 12.5, 0}, {"layer_get_y", -3, 0}, {"layer_get_hspeed", 1.5, 0}, {"layer_get_vspeed", 2, 0},
        {"layer_get_script_begin", 3, -1}, {"layer_get_script_end", 99999, -1}, {"layer_get_shader", -7, -1},
        {"layer_get_visible", 0, 0}, {"layer_exists", 1, 0},
    };
    for (const Get& g : gets) {
        EXPECT_EQ(Real(g.name, {"L"}), g.value) << g.name;
        EXPECT_EQ(Real(g.name, {"missing"}), g.missing) << g.name;
    }
    EXPECT_EQ(Log(), "layer_get_visible() - could not find specified layer in current room\n")
        << "the others are silent";
    // Both setters return -1 for a missing layer, but only layer_set_visible reports it.
    EXPECT_EQ(Real("layer_x", {"missing", 1}), -1);
    EXPECT_EQ(Real("layer_set_visible", {"missing", 1}), -1);
    EXPECT_EQ(Log(), "layer_set_visible() - could not find specified layer in current room\n");
}

TEST_F(LayerBuiltins, WrongArgumentCounts)
{
    Stored(4, 0, "L");
    struct Case {
        const char* name;
        std::initializer_list<GArg> args;
        const char* message;
        double result;  // -12345: an array [-1]
    };
    // Each case logs exactly one "ERROR!!! :: " line and returns `result`. layer_force_draw_depth,
    // layer_get_visible and layer_exists return 0, while the rest return -1.
    const Case cases[] = {
        {"layer_get_id", {}, "layer_get_id() - wrong number of arguments", -1},
        {"layer_get_id_at_depth", {1, 2}, "layer_get_id_at_depth() - takes a single argument", -12345},
        {"layer_create", {}, "layer_create() - must have at least 1 argument", -1},
        {"layer_destroy_instances", {}, "layer_destroy_instances() - takes one argument", -1},
        {"layer_get_all", {1}, "layer_get_all() - doesn't take any arguments", -1},
        {"layer_get_all_elements", {}, "layer_get_all_elements() - takes one argument", -1},
        {"layer_get_name", {4, 4}, "layer_get_name() - takes a layer name or ID", -1},
        {"layer_depth", {4}, "layer_depth() - wrong number of parameters", -1},
        {"layer_get_element_layer", {}, "layer_get_element_layer() - takes a single parameter", -1},
        {"layer_get_element_type", {}, "layer_get_element_type() - takes a single parameter", -1},
        {"layer_element_move", {1}, "layer_element_move() - takes two parameters", -1},
        {"layer_force_draw_depth", {1}, "layer_force_draw_depth() - takes two parameters", 0},
        {"layer_get_visible", {}, "layer_get_visible() - wrong number of arguments", 0},
        {"layer_exists", {4, 4}, "layer_exists() - wrong number of arguments", 0},
        {"layer_x", {4}, "layer_x() - wrong number of arguments", -1},
        {"layer_add_instance", {4}, "layer_add_instance() - wrong number of arguments", -1},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's name to any failure inside the loop.
        SCOPED_TRACE(c.name);
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, c.name, c.args);
        EXPECT_EQ(Log(), std::string("ERROR!!! :: ") + c.message + "\n");
        // The sentinel marks layer_get_id_at_depth, whose wrong count still returns an array.
        if (c.result == -12345) {
            ASSERT_EQ(r.Kind(), uint32_t(VALUE_ARRAY));
            EXPECT_EQ(RValue_ArrayLength(&r.v), 1);
            EXPECT_EQ(RValue_ArrayElement(&r.v, 0)->val, -1);
        } else {
            EXPECT_EQ(r.Real(), c.result);
        }
    }
    // The target room and forced-depth queries check nothing.
    Real("layer_set_target_room");
    EXPECT_EQ(Real("layer_get_target_room", {1, 2, 3}), -1) << "no argument: nothing changed";
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {1}), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(LayerBuiltins, CreatingAndDestroyingLayers)
{
    CLayer* before = Stored(4, 10, "first");
    // The depth 10.7 is stored as 10. The new id is above every layer id read from the game files.
    const double id = Real("layer_create", {10.7, "Made"});
    CLayer* made = Layer_FindById(room, int32_t(id));
    ASSERT_NE(made, nullptr);
    EXPECT_GT(id, Layer_GetMaxFileLayerId());
    EXPECT_EQ(made->m_depth, 10);
    EXPECT_EQ(made->m_pPrev, before) << "after the layers of equal depth";
    EXPECT_STREQ(made->m_pName, "Made");
    // A layer from layer_create is not dynamic, unlike the automatic layers.
    EXPECT_FALSE(made->m_dynamic);
    EXPECT_TRUE(made->m_visible);
    EXPECT_EQ(made->m_beginScript, -1);
    EXPECT_EQ(made->m_shaderID, -1);
    EXPECT_EQ(Text("layer_get_name", {id}), "Made");
    // Called with a depth only, layer_create gives a layer with no name.
    CLayer* unnamed = Layer_FindById(room, int32_t(Real("layer_create", {3})));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->m_pName, nullptr);
    // Reading the log clears it, so the final check sees only the destroy report.
    Log();

    // An instance and a sprite element go on the layer so the destroy can be seen removing both.
    CInstance* inst = On(made);
    CLayerSpriteElement* sprite = Layer_NewSpriteElement();
    Layer_AddElement(room, made, sprite);
    // The name "made" finds "Made", ignoring case.
    EXPECT_EQ(Real("layer_destroy", {"made"}), -1);
    EXPECT_EQ(Layer_FindById(room, int32_t(id)), nullptr);
    EXPECT_TRUE(inst->i_marked) << "its instances are destroyed";
    EXPECT_TRUE(inst->i_destroyed);
    EXPECT_EQ(Layer_FindElementById(room, sprite->m_id, nullptr), nullptr);
    // The layer is already gone, so the second destroy reports it.
    Real("layer_destroy", {"made"});
    EXPECT_EQ(Log(), "layer_destroy() - layer not found in current room\n");
}

TEST_F(LayerBuiltins, DestroyingTheInstancesOfALayer)
{
    // The automatic layer at depth 20 gets two instances and a sprite. The third instance sits on
    // its own layer at depth 5.
    CLayer* automatic = Layer_CreateAtDepth(room, 20);
    CInstance* a = On(automatic);
    CInstance* b = On(automatic);
    CLayerSpriteElement* sprite = Layer_NewSpriteElement();
    Layer_AddElement(room, automatic, sprite);
    CInstance* elsewhere = At(5);
    Real("layer_destroy_instances", {automatic->m_id});
    EXPECT_TRUE(a->i_marked);
    EXPECT_TRUE(b->i_marked);
    EXPECT_FALSE(elsewhere->i_marked);
    EXPECT_EQ(automatic->m_elements.m_Count, 1) << "other elements stay";
    EXPECT_EQ(automatic->m_elements.m_pFirst, sprite);
    // Removing the sprite empties the layer before its instances are destroyed a second time.
    Layer_RemoveElement(room, sprite->m_id, false, false);
    Real("layer_destroy_instances", {automatic->m_id});
    EXPECT_NE(Layer_FindById(room, automatic->m_id), nullptr) << "an emptied automatic layer stays";
    // A missing layer is reported with "can't find", unlike the "could not find" wording of other
    // built-ins.
    Real("layer_destroy_instances", {"nothing"});
    EXPECT_EQ(Log(), "layer_destroy_instances() - can't find specified layer\n");
}

TEST_F(LayerBuiltins, PuttingInstancesOnLayers)
{
    CLayer* named = Stored(4, 0, "Named");
    CLayer* other = Stored(6, 30, "Other");
    CInstance* inst = On(named);
    CInstance* second = On(named);
    // This is the id of inst's element, the first on the layer.
    const int32_t oldElement = named->m_elements.m_pFirst->m_id;

    // Onto the layer it is on: a new element at the end.
    Real("layer_add_instance", {"named", inst->i_id});
    // The layer holds second's element and inst's new element, which is now last.
    ASSERT_EQ(named->m_elements.m_Count, 2);
    auto* last = static_cast<CLayerInstanceElement*>(named->m_elements.m_pLast);
    EXPECT_EQ(last->m_pInstance, inst);
    EXPECT_GT(last->m_id, oldElement);
    EXPECT_TRUE(last->m_bRuntimeDataInitialised);
    // Re-adding an instance to its own layer drops its old element id.
    EXPECT_EQ(Layer_FindElementById(room, oldElement, nullptr), nullptr);

    // Onto another layer: its depth stays.
    Real("layer_add_instance", {6, inst->i_id});
    EXPECT_EQ(inst->i_layer, 6);
    EXPECT_EQ(inst->i_depth, 0.0f) << "an instance may sit on a layer of another depth";
    EXPECT_EQ(Real("layer_has_instance", {6, inst->i_id}), 1);
    EXPECT_EQ(Real("layer_has_instance", {4, inst->i_id}), -1) << "on another layer: -1";
    EXPECT_EQ(Log(), "") << "and silent";
    EXPECT_EQ(Real("layer_has_instance", {4, second->i_id}), 1);

    // The automatic layer it is alone on survives being given back to it.
    CInstance* alone = At(50);
    // At(50) puts the instance on an automatic layer, whose id is saved because the layer is freed
    // later.
    CLayer* automatic = Layer_FindById(room, alone->i_layer);
    const int32_t automaticId = automatic->m_id;
    Real("layer_add_instance", {automaticId, alone->i_id});
    ASSERT_EQ(Layer_FindById(room, automaticId), automatic);
    EXPECT_EQ(automatic->m_elements.m_Count, 1);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(automatic->m_elements.m_pFirst)->m_pInstance, alone);
    EXPECT_EQ(alone->i_layer, automaticId);
    // Taken to another layer, it leaves its automatic layer empty: destroyed.
    Real("layer_add_instance", {"other", alone->i_id});
    EXPECT_EQ(Layer_FindById(room, automaticId), nullptr);

    // Failures.
    Real("layer_add_instance", {"none", inst->i_id});
    EXPECT_EQ(Log(), "ERROR!!! :: layer_add_instance() - could not find specified layer in current room\n");
    Real("layer_add_instance", {4, 100999});
    EXPECT_EQ(Log(), "ERROR!!! :: layer_add_instance() - could not find specified instance\n");
    // -1 is treated as an unknown instance.
    Real("layer_add_instance", {4, -1});
    EXPECT_EQ(Log(), "ERROR!!! :: layer_add_instance() - could not find specified instance\n");
    // layer_has_instance reports without the "ERROR!!! :: " prefix that layer_add_instance uses.
    Real("layer_has_instance", {4, 100999});
    EXPECT_EQ(Log(), "layer_has_instance() - could not find specified instance\n");
    Real("layer_has_instance", {"none", inst->i_id});
    EXPECT_EQ(Log(), "layer_has_instance() - could not find specified layer in current room\n");
    (void)other;
}

TEST_F(LayerBuiltins, TakingInstancesOffLayers)
{
    CLayer* named = Stored(4, 0, "Named");
    Stored(6, 30, "Other");
    CInstance* inst = On(named);
    // The instance is on layer 4, so asking to remove it from layer 6 only logs.
    Real("layer_remove_instance", {6, inst->i_id});
    EXPECT_EQ(Log(), "layer_remove_instance() - instance not on specified layer\n");
    // The removal returns -1. The instance is then on no layer, and i_layer reads -1.
    EXPECT_EQ(Real("layer_remove_instance", {4, inst->i_id}), -1);
    EXPECT_FALSE(inst->i_onlayer);
    EXPECT_EQ(inst->i_layer, -1);
    EXPECT_EQ(named->m_elements.m_Count, 0);
    EXPECT_EQ(Layer_FindById(room, 4), named) << "not automatic: it stays";
    // A second removal gives a different report, because the instance is now on no layer at all.
    Real("layer_remove_instance", {4, inst->i_id});
    EXPECT_EQ(Log(), "layer_remove_instance() - instance not on any layer\n");
    Real("layer_remove_instance", {4, 100999});
    EXPECT_EQ(Log(), "ERROR!!! :: layer_remove_instance() - could not find specified instance\n");
    Real("layer_remove_instance", {"none", inst->i_id});
    EXPECT_EQ(Log(), "ERROR!!! :: layer_remove_instance() - could not find specified layer in current room\n");

    // At(9) puts the instance alone on an automatic layer, which goes once that instance is
    // removed.
    CInstance* alone = At(9);
    const int32_t automaticId = alone->i_layer;
    Real("layer_remove_instance", {automaticId, alone->i_id});
    EXPECT_EQ(Layer_FindById(room, automaticId), nullptr) << "an automatic layer left empty goes";
}

TEST_F(LayerBuiltins, ChangingALayersDepthTakesItsInstancesAlong)
{
    CLayer* low = Stored(4, 0, "Low");
    CLayer* high = Stored(6, 30, "High");
    CInstance* a = On(low);
    CInstance* b = On(low);
    // The queue is emptied so that the count below comes only from these calls.
    PendingDepthChanges.count = 0;
    // The name "low" finds "Low", ignoring case.
    Real("layer_depth", {"low", 30});
    EXPECT_EQ(low->m_depth, 30);
    EXPECT_EQ(high->m_pNext, low) << "raised: after the layer of equal depth";
    EXPECT_EQ(a->i_depth, 30.0f);
    EXPECT_EQ(b->i_depth, 30.0f);
    EXPECT_EQ(a->i_layer, 4) << "no merge";
    Real("layer_depth", {"low", 40});
    // After two depth changes the count is still 2, one per instance.
    EXPECT_EQ(PendingDepthChanges.count, 2) << "each instance queued once";
    // At -5 the layer has the lowest depth, so it moves to the head of the room's list.
    Real("layer_depth", {"low", -5});
    EXPECT_EQ(room->m_Layers.m_pFirst, low);
    Real("layer_depth", {"none", 1});
    EXPECT_EQ(Log(), "layer_depth() - can't find specified layer\n");
    // The queue is emptied again so it does not leak into later tests.
    PendingDepthChanges.count = 0;
}

TEST_F(LayerBuiltins, ElementQueriesAndMoves)
{
    CLayer* a = Stored(4, 0, "A");
    CLayer* b = Stored(6, 30, "B");
    CLayerSpriteElement* sprite = Layer_NewSpriteElement();
    Layer_AddElement(room, a, sprite);
    CLayerTileElement* tile = Layer_NewTileElement();
    Layer_AddElement(room, a, tile);
    CInstance* inst = On(a);
    // Elements are listed in the order they were added, and the instance's element is last.
    EXPECT_EQ(Array("layer_get_all_elements", {"a"}),
              (std::vector<double>{double(sprite->m_id), double(tile->m_id), double(a->m_elements.m_pLast->m_id)}));
    EXPECT_EQ(Array("layer_get_all_elements", {"b"}), (std::vector<double>{}));
    EXPECT_EQ(Real("layer_get_element_layer", {tile->m_id}), 4);
    EXPECT_EQ(Real("layer_get_element_type", {tile->m_id}), LAYER_ELEMENT_TILE);
    EXPECT_EQ(room->m_pElementCache, tile) << "a query moves the cache";
    EXPECT_EQ(Real("layer_get_element_type", {a->m_elements.m_pLast->m_id}), LAYER_ELEMENT_INSTANCE);

    // The instance's element is moved to layer 6 by its element id.
    Real("layer_element_move", {a->m_elements.m_pLast->m_id, 6});
    EXPECT_EQ(inst->i_layer, 6) << "the instance goes along";
    EXPECT_EQ(b->m_elements.m_Count, 1);
    Real("layer_element_move", {sprite->m_id, 6});
    EXPECT_EQ(b->m_elements.m_pLast, sprite);
    EXPECT_EQ(Real("layer_get_element_layer", {sprite->m_id}), 6);
    EXPECT_EQ(Log(), "");

    struct Failure {
        const char* name;
        std::initializer_list<GArg> args;
        const char* line;
    };
    // Each failure returns -1. Its report is looked up as a substring, because the log may hold
    // other lines. The target layer is taken by id only, so the name "B" of layer 6 is not found.
    const Failure failures[] = {
        {"layer_get_element_layer", {999999}, "layer_get_element_layer() - can't find specified element\n"},
        {"layer_get_element_type", {999999}, "layer_get_element_type() - can't find specified element\n"},
        {"layer_element_move", {999999, 6}, "layer_element_move() - can't find specified element\n"},
        {"layer_element_move", {tile->m_id, 77}, "layer_element_move() - can't find target layer\n"},
        {"layer_element_move", {tile->m_id, "B"}, "layer_element_move() - can't find target layer\n"},
        {"layer_get_all_elements", {"none"}, "layer_get_all_elements() - can't find specified layer\n"},
    };
    for (const Failure& f : failures) {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, f.name, f.args);
        EXPECT_EQ(r.Real(), -1) << f.name;
        std::string log = Log();
        EXPECT_NE(log.find(f.line), std::string::npos) << log;
    }

    // Without any room.
    SetCurrentRoom(nullptr, -1);
    // With no current room, the element queries report "room is invalid". The layer queries below
    // return -1, 0 or [-1] without any report.
    EXPECT_EQ(Real("layer_get_element_type", {tile->m_id}), -1);
    EXPECT_EQ(Real("layer_element_move", {tile->m_id, 4}), -1);
    EXPECT_EQ(Log(), "layer_get_element_type() - room is invalid\nlayer_element_move() - room is invalid\n");
    EXPECT_EQ(Array("layer_get_id_at_depth", {0}), (std::vector<double>{-1}));
    EXPECT_EQ(Real("layer_get_all"), -1);
    EXPECT_EQ(Real("layer_exists", {4}), 0);
    EXPECT_EQ(Real("layer_create", {0}), -1);
    EXPECT_EQ(Log(), "");
    // The room is restored for the fixture's TearDown.
    SetCurrentRoom(room, 0);
}

TEST_F(LayerBuiltins, TheForcedDrawingDepth)
{
    // The depth 42.9 is stored as 42.
    Real("layer_force_draw_depth", {1, 42.9});
    EXPECT_TRUE(g_LayerDrawDepthForced);
    EXPECT_EQ(Real("layer_get_forced_depth"), 42);
    Real("layer_force_draw_depth", {0, 10});
    EXPECT_EQ(Real("layer_get_forced_depth"), 10) << "kept when forcing is off";
    // With forcing off, the query reads 0.
    EXPECT_EQ(Real("layer_is_draw_depth_forced"), 0);
}

// The target room: the built-ins work on a room's resource, without setting
// anything up and without touching the instances being played.
TEST_F(LayerBuiltins, TheTargetRoomWorksOnTheResource)
{
    // Game data has one layer, id 5, named "Instances", holding instance id 100001.
    gdw::Game game;
    gdw::Room r("rm");
    gdw::Layer l;
    l.name = std::string("Instances");
    l.id = 5;
    l.depth = 0;
    l.instances = {100001};
    r.layers = std::vector<gdw::Layer>{l};
    game.AddRoom(r);
    ASSERT_TRUE(LoadRooms(game));
    CRoom* resource = Room_Get(0);
    SetCurrentRoom(room, 0);  // the resource of the room being played
    // The played room gets a layer with the same id and name, with the live instance on it. The
    // other instance sits on an automatic layer at depth 3.
    CLayer* playing = Stored(5, 0, "Instances");
    CInstance* live = On(playing);
    CInstance* another = At(3);

    Real("layer_set_target_room", {0});
    EXPECT_EQ(Real("layer_get_target_room"), 0);
    // While room 0 is the target, a new layer appears in the resource only.
    const double made = Real("layer_create", {-4, "new"});
    EXPECT_NE(Layer_FindById(resource, int32_t(made)), nullptr);
    EXPECT_EQ(Layer_FindById(room, int32_t(made)), nullptr);

    // An instance id moved between the resource's layers: ids only.
    Real("layer_add_instance", {made, another->i_id});
    CLayer* inResource = Layer_FindById(resource, int32_t(made));
    ASSERT_EQ(inResource->m_elements.m_Count, 1);
    auto* e = static_cast<CLayerInstanceElement*>(inResource->m_elements.m_pFirst);
    // The element holds only the instance id, with no pointer to it and no run-time setup.
    EXPECT_EQ(e->m_instanceID, another->i_id);
    EXPECT_EQ(e->m_pInstance, nullptr);
    EXPECT_FALSE(e->m_bRuntimeDataInitialised);
    EXPECT_EQ(Layer_FindById(room, another->i_layer)->m_dynamic, true) << "the live instance stays where it is";
    // Instance 100001 is already on the "Instances" layer, so its count stays 1.
    Real("layer_add_instance", {"instances", 100001});
    EXPECT_EQ(Layer_FindById(resource, 5)->m_elements.m_Count, 1) << "taken off and put back at the end";
    EXPECT_EQ(Array("layer_get_all_elements", {"instances"}).size(), 1u);

    // Destroying the resource's layer destroys no instance of the running room.
    CLayerInstanceElement* holding = Layer_NewInstanceElement();
    holding->m_instanceID = live->i_id;
    Layer_AddElement(resource, Layer_FindById(resource, 5), holding);
    // Only the resource's layer is destroyed.
    Real("layer_destroy", {"Instances"});
    EXPECT_EQ(Layer_FindById(resource, 5), nullptr);
    EXPECT_FALSE(live->i_marked);
    EXPECT_TRUE(live->i_onlayer);
    EXPECT_EQ(Layer_FindById(room, 5), playing);

    // A target that names no room: the current room, the index kept.
    Real("layer_set_target_room", {999});
    EXPECT_EQ(Real("layer_get_target_room"), 999);
    // Because 999 names no room, the lookup reads the played room.
    EXPECT_EQ(Real("layer_get_id", {"instances"}), 5);
    Real("layer_reset_target_room");
    // After the reset, the target reads -1.
    EXPECT_EQ(Real("layer_get_target_room"), -1);
    EXPECT_EQ(Log(), "");
}

}  // namespace
