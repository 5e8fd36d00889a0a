// The tile built-ins on the current room's legacy tiles: adding with ids
// from the header's counter, reading and setting every field, deleting,
// listing ids, the tile-layer operations and the reports for missing tiles
// and backgrounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BackgroundFixtures.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Function/Function_Tile.h"
#include "Files/Graphics_API/CommonOpenGL/gl_builtin_test_support.h"
#include "tests/Files/Function/game_test_support.h"
#include "tests/Files/Room/room_test_support.h"

namespace {

using GameTest::CallAs;
using GameTest::GArg;

// Fixture on the room test world that registers only the tile built-ins, sets the header's last
// tile id to 10000500 so the first new tile gets 10000501, and adds one 64 x 64 background for
// every tile to use.
class TileBuiltins : public RoomWorld {
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        // Clearing the function table before InitTileFunctions starts each test from a fresh
        // registration; TearDown clears it again.
        Code_Function_Free();
        InitTileFunctions();
        ReleaseLastError();
        Room_SetLastTileId(10000500);
        background = BackgroundFixtures::AddSized(64, 64);
    }
    void TearDown() override
    {
        ReleaseLastError();
        Code_Function_Free();
        RoomWorld::TearDown();
    }
    // Calls a built-in with both instance arguments null and requires a real result, reporting the
    // name on a wrong kind.
    static double Real(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = CallAs(nullptr, nullptr, name, args);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
        return r.Real();
    }
    // The result's one-row array (empty for anything else).
    static std::vector<double> Ids(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = CallAs(nullptr, nullptr, name, args);
        std::vector<double> out;
        if (r.Kind() != VALUE_ARRAY) return out;
        RValue item = RValue_MakeUndefined();
        for (int i = 0; GetArrayItem(&r.v, i, &item); ++i) out.push_back(item.val);
        return out;
    }
    // Reads item i of row 0, failing for a missing array, an array with no rows or an index past
    // the row's length, which is what ends the loop in Ids.
    static bool GetArrayItem(const RValue* array, int i, RValue* out)
    {
        const RefArray* a = array->pRefArray;
        if (!a || a->m_rowCount < 1 || i >= a->m_rows[0].length) return false;
        *out = a->m_rows[0].items[i];
        return true;
    }
    // tile_add takes the background, source left 1 and top 2, size 16 x 8, then position and
    // depth.
    double Add(double x, double y, double depth)
    {
        return Real("tile_add", {background, 1, 2, 16, 8, x, y, depth});
    }
    int32_t background = -1;
};

TEST_F(TileBuiltins, IdsFollowTheHeadersLastTileId)
{
    // Each add takes the next id after the header's counter: 10000500 + 1, then + 2.
    EXPECT_EQ(Add(10, 20, 100), 10000501.0);
    EXPECT_EQ(Add(30, 40, 200), 10000502.0);
    EXPECT_EQ(Real("tile_get_count"), 2.0);
    // tile_get_id takes a 0-based index into the room's tile list; index 2 of two tiles and -1
    // both give -1.
    EXPECT_EQ(Real("tile_get_id", {1}), 10000502.0);
    EXPECT_EQ(Real("tile_get_id", {2}), -1.0);
    EXPECT_EQ(Real("tile_get_id", {-1}), -1.0);
    EXPECT_EQ(Real("tile_exists", {10000501}), 1.0);
    EXPECT_EQ(Real("tile_exists", {10000599}), 0.0);
    EXPECT_EQ(TakeReportedError(), "");

    // A background id with nothing behind it makes tile_add return -1 and report, and it adds no
    // tile, so the count stays 2.
    EXPECT_EQ(Real("tile_add", {background + 9, 0, 0, 1, 1, 0, 0, 0}), -1.0);
    EXPECT_EQ(TakeReportedError(), "Background does not exist.");
    EXPECT_EQ(Real("tile_get_count"), 2.0);
}

TEST_F(TileBuiltins, EveryFieldReadsAndSets)
{
    const double id = Add(10, 20, 100);
    const struct {
        const char* getter;
        double value;
    } fresh[] = {
        {"tile_get_x", 10},     {"tile_get_y", 20},         {"tile_get_left", 1},
        {"tile_get_top", 2},    {"tile_get_width", 16},     {"tile_get_height", 8},
        {"tile_get_depth", 100}, {"tile_get_visible", 1},   {"tile_get_xscale", 1},
        {"tile_get_yscale", 1}, {"tile_get_blend", 0xFFFFFF}, {"tile_get_alpha", 1},
        {"tile_get_background", double(background)},
    };
    // Besides the values given to tile_add, a fresh tile has scale 1, alpha 1, visible 1 and blend
    // 0xFFFFFF.
    for (auto& f : fresh) EXPECT_EQ(Real(f.getter, {id}), f.value) << f.getter;

    CallAs(nullptr, nullptr, "tile_set_position", {id, 5.5, -6});
    CallAs(nullptr, nullptr, "tile_set_region", {id, 3, 4, 5, 6});
    CallAs(nullptr, nullptr, "tile_set_scale", {id, 2, 0.5});
    CallAs(nullptr, nullptr, "tile_set_visible", {id, 0});
    CallAs(nullptr, nullptr, "tile_set_depth", {id, -7.25});
    CallAs(nullptr, nullptr, "tile_set_blend", {id, 0x123456});
    CallAs(nullptr, nullptr, "tile_set_alpha", {id, 0.25});
    CallAs(nullptr, nullptr, "tile_set_background", {id, 999});  // stored unchanged, no test
    const struct {
        const char* getter;
        double value;
    } set[] = {
        {"tile_get_x", 5.5},     {"tile_get_y", -6},       {"tile_get_left", 3},  {"tile_get_top", 4},
        {"tile_get_width", 5},   {"tile_get_height", 6},   {"tile_get_xscale", 2}, {"tile_get_yscale", 0.5},
        {"tile_get_visible", 0}, {"tile_get_depth", -7.25}, {"tile_get_blend", 0x123456},
        {"tile_get_alpha", 0.25}, {"tile_get_background", 999},
    };
    for (auto& f : set) EXPECT_EQ(Real(f.getter, {id}), f.value) << f.getter;
    EXPECT_EQ(TakeReportedError(), "");
    // Setters write no result.
    EXPECT_EQ(CallAs(nullptr, nullptr, "tile_set_alpha", {id, 1}, RValue_MakeUndefined()).Kind(),
              uint32_t(VALUE_UNDEFINED));
}

TEST_F(TileBuiltins, MissingTilesAreReported)
{
    const double id = Add(0, 0, 0);
    CallAs(nullptr, nullptr, "tile_delete", {id});
    EXPECT_EQ(TakeReportedError(), "");
    // Getters on a deleted id return 0 and report; the loop checks that the message comes again
    // for each call.
    EXPECT_EQ(Real("tile_get_x", {id}), 0.0);
    EXPECT_EQ(TakeReportedError(), "Tile does not exist.");
    for (const char* getter : {"tile_get_alpha", "tile_get_visible", "tile_get_background"}) {
        EXPECT_EQ(Real(getter, {id}), 0.0);
        EXPECT_EQ(TakeReportedError(), "Tile does not exist.") << getter;
    }
    CallAs(nullptr, nullptr, "tile_set_position", {id, 1, 1});
    EXPECT_EQ(TakeReportedError(), "Tile does not exist.");
    // A second delete of the same id reports as well.
    CallAs(nullptr, nullptr, "tile_delete", {id});
    EXPECT_EQ(TakeReportedError(), "Tile does not exist.");
    // Too few arguments are reported, not read.
    CallAs(nullptr, nullptr, "tile_set_region", {id, 1});
    EXPECT_EQ(TakeReportedError(), "tile_set_region() - wrong number of arguments");
}

TEST_F(TileBuiltins, DeletingMovesLaterTilesDown)
{
    const double first = Add(0, 0, 0), second = Add(0, 0, 0), third = Add(0, 0, 0);
    CallAs(nullptr, nullptr, "tile_delete", {first});
    // Removing the first tile shifts the other two down one index.
    EXPECT_EQ(Real("tile_get_id", {0}), second);
    EXPECT_EQ(Real("tile_get_id", {1}), third);
    EXPECT_EQ(Real("tile_get_count"), 2.0);
    EXPECT_EQ(Real("tile_exists", {first}), 0.0);
}

TEST_F(TileBuiltins, IdListsInArrayOrder)
{
    // No tiles: the result stays as the bridge left it.
    GameTest::GResult none = CallAs(nullptr, nullptr, "tile_get_ids", {}, RValue_MakeUndefined());
    EXPECT_EQ(none.Kind(), uint32_t(VALUE_UNDEFINED));
    GameTest::GResult noneAtDepth = CallAs(nullptr, nullptr, "tile_get_ids_at_depth", {5}, RValue_MakeUndefined());
    EXPECT_EQ(noneAtDepth.Kind(), uint32_t(VALUE_UNDEFINED));

    // a and c share depth 10, so the depth filter keeps them in the order they were added.
    const double a = Add(0, 0, 10), b = Add(0, 0, 20), c = Add(0, 0, 10);
    EXPECT_EQ(Ids("tile_get_ids"), (std::vector<double>{a, b, c}));
    EXPECT_EQ(Ids("tile_get_ids_at_depth", {10}), (std::vector<double>{a, c}));
    EXPECT_EQ(Ids("tile_get_ids_at_depth", {10.5}), (std::vector<double>{0})) << "no match: one 0";
    // tile_get_ids takes no argument: one extra leaves the result undefined and reports the count.
    GameTest::GResult wrong = CallAs(nullptr, nullptr, "tile_get_ids", {1}, RValue_MakeUndefined());
    EXPECT_EQ(wrong.Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "Incorrect argument count");
}

TEST_F(TileBuiltins, LayerOperationsWorkOnOneDepth)
{
    // a and b share depth 10; c at depth 20 is the control that no layer call at 10 may touch.
    const double a = Add(0, 0, 10), b = Add(100, 0, 10), c = Add(0, 0, 20);
    CallAs(nullptr, nullptr, "tile_layer_hide", {10});
    EXPECT_EQ(Real("tile_get_visible", {a}), 0.0);
    EXPECT_EQ(Real("tile_get_visible", {b}), 0.0);
    EXPECT_EQ(Real("tile_get_visible", {c}), 1.0);
    CallAs(nullptr, nullptr, "tile_layer_show", {10});
    EXPECT_EQ(Real("tile_get_visible", {a}), 1.0);
    CallAs(nullptr, nullptr, "tile_layer_shift", {10, 5, 7});
    // Shifting by (5, 7) moves b from (100, 0) to (105, 7), while c at another depth stays at x 0.
    EXPECT_EQ(Real("tile_get_x", {b}), 105.0);
    EXPECT_EQ(Real("tile_get_y", {b}), 7.0);
    EXPECT_EQ(Real("tile_get_x", {c}), 0.0);
    // Tiles are 16 x 8: (110, 10) lies on b.
    EXPECT_EQ(Real("tile_layer_find", {10, 110, 10}), b);
    // The same point on depth 20 finds nothing, since c there spans only x 0 to 16.
    EXPECT_EQ(Real("tile_layer_find", {20, 110, 10}), -1.0);
    // Moves both depth-10 tiles, a and b, to depth 30, so the layer calls after it must name 30.
    CallAs(nullptr, nullptr, "tile_layer_depth", {10, 30});
    EXPECT_EQ(Real("tile_get_depth", {a}), 30.0);
    // Deletes only b, the tile under the point; tile_layer_delete then removes a, the rest of
    // depth 30, leaving c alone.
    CallAs(nullptr, nullptr, "tile_layer_delete_at", {30, 110, 10});
    EXPECT_EQ(Real("tile_exists", {b}), 0.0);
    EXPECT_EQ(Real("tile_exists", {a}), 1.0);
    CallAs(nullptr, nullptr, "tile_layer_delete", {30});
    EXPECT_EQ(Real("tile_exists", {a}), 0.0);
    EXPECT_EQ(Real("tile_get_count"), 1.0);
    EXPECT_EQ(TakeReportedError(), "");
}

}  // namespace
