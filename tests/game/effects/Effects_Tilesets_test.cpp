// The eight tileset records, the backdrops' common parent and the frame the
// backdrops keep around their scenes.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/effects/Effects_Backdrop.h"
#include "tests/game/effects/effects_test_support.h"

namespace {

using GameCalls::CallSpy;
using EffectsTest::EffectsGame;
using EffectsTest::Global;
using EffectsTest::Var;

// One expected tileset: the object index, twelve sprite values in the order of kFields, and the
// tileName text; nullopt or null means the variable must stay unset.
struct TilesetRow {
    int32_t object;
    std::vector<std::optional<double>> sprites;  // tileFloor .. tileMoon; nullopt: never set
    const char* name;                            // null: never set
};

// Index f here names the variable checked against sprites[f], so each row may hold at most twelve
// sprite values and must keep this order.
const LinkNameRecord* const kFields[] = {&GameVar::tileFloor, &GameVar::tileBlock, &GameVar::tileBrick,
                                         &GameVar::tileDoor,  &GameVar::tilePassH, &GameVar::tilePassV,
                                         &GameVar::tileBackG, &GameVar::tileSlipy, &GameVar::tileFall,
                                         &GameVar::tileMusic, &GameVar::tileObjct, &GameVar::tileMoon};

TEST(EffectsTilesets, EachTilesetHoldsItsWorldsResources)
{
    const std::nullopt_t none = std::nullopt;
    // Three gaps are checked as unset: tileFall on 114, tileMoon on 118 and 120, and the name on
    // 118 and 120.
    const std::vector<TilesetRow> rows = {
        {106, {81, 89, 99, 121, 134, 133, 14, 126, 130, 1, 107, 120}, "SPACE STATION GAMMA"},
        {108, {83, 93, 102, 121, 134, 133, 19, 126, 83, 11, 109, 109}, "TITAN"},
        {110, {87, 96, 96, 123, 134, 133, 18, 129, 87, 4, 111, 115}, "EUROPA"},
        {112, {85, 94, 103, 123, 134, 133, 34, 126, 85, 6, 113, 116}, "IO"},
        {114, {86, 95, 104, 124, 134, 133, 31, 128, none, 9, 115, 117}, "COLONY M76"},
        {116, {84, 97, 105, 125, 134, 133, 8, 129, 131, 5, 117, 112}, "AMALTHEA"},
        {118, {88, 98, 106, 121, 138, 137, 18, 126, 131, 10, 119, none}, nullptr},
        {120, {82, 92, 101, 122, 136, 135, 15, 127, 132, 12, 121, none}, nullptr},
    };
    EffectsGame game;
    game.Start();
    for (const TilesetRow& row : rows) {
        // Each failure report carries the object index, and the next trace adds the field name.
        SCOPED_TRACE(row.object);
        CInstance* t = EffectsGame::Create(row.object, 0, 0);
        ASSERT_NE(t, nullptr);
        for (size_t f = 0; f < row.sprites.size(); ++f) {
            SCOPED_TRACE(kFields[f]->name);
            // IsSet tells a never-assigned variable apart from one set to any value, so a nullopt
            // entry is checked as truly absent rather than as zero.
            CCell cell = Var(t, *kFields[f]);
            if (!row.sprites[f]) {
                EXPECT_FALSE(cell.IsSet());
                continue;
            }
            ASSERT_TRUE(cell.IsSet());
            // Exact equality holds because every expected value is a whole number kept as a real.
            EXPECT_EQ(cell.Real(), *row.sprites[f]);
        }
        if (row.name) {
            EXPECT_STREQ(Var(t, GameVar::tileName).Text(), row.name);
        } else {
            EXPECT_FALSE(Var(t, GameVar::tileName).IsSet());
        }
    }
}

TEST(EffectsTilesets, ATilesetMadeInTheMenuRoomLivesOnInTheNextRoom)
{
    EffectsGame game;
    game.Start();
    // Start leaves the game in room 2, where the tileset is created before the room change.
    ASSERT_EQ(Current_Room, 2);
    CInstance* t = EffectsGame::Create(110, 0, 0);
    ASSERT_NE(t, nullptr);
    const int32_t id = t->i_id;
    // The global holds the instance id, and after the room change the test looks the instance up
    // by that id.
    Global(GameVar::tileSet) = id;
    game.GotoTestRoom();
    CInstance* kept = game.h.Find(id);
    ASSERT_NE(kept, nullptr) << "the tileset went with the menu room";
    EXPECT_EQ(Var(kept, GameVar::tileFloor).Real(), 87);
    // Exactly one instance of object 110 must exist after the move: it is neither dropped nor
    // doubled.
    EXPECT_EQ(game.h.InstancesOf(110).size(), 1u);
}

// The parent's draw event on a normal and a rare level, seen through the
// built-ins it calls.
TEST(EffectsBackdropParent, OnlyARareLevelGetsTheMultiplyingBlend)
{
    EffectsGame game;
    game.Start();
    game.GotoTestRoom();
    Global(GameVar::isRareLevel) = 0;
    // The spy is set up only after creation, so calls made while creating the instance are not
    // recorded.
    ASSERT_NE(EffectsGame::Create(105, 0, 0), nullptr);
    CallSpy rec({"draw_set_blend_mode_ext", "draw_set_blend_mode", "draw_set_alpha_test", "d3d_start",
                 "draw_set_colour"});
    game.h.Tick();
    // The message after the arrow is built only when the check fails, so front() is read only on a
    // non-empty list.
    EXPECT_TRUE(rec.Calls().empty()) << rec.Calls().front().name;
    Global(GameVar::isRareLevel) = 1;
    rec.Clear();
    // With isRareLevel at 1 the same tick must make exactly one watched call, the extended blend
    // mode, and none of the other four.
    game.h.Tick();
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].name, "draw_set_blend_mode_ext");
    EffectsTest::ExpectArgs(rec.Calls()[0], {1, 9});
}

// The frame's opening and close, called from a probe's code with a view of
// its own: the camera over the view, the fog distances scaled by
// screenConst, the view's own projection back at the end.
TEST(EffectsBackdropFrame, TheFrameFollowsTheViewAndScalesTheFog)
{
    EffectsGame game;
    game.Start();
    game.GotoTestRoom();
    CInstance* probe = EffectsGame::Create(105, 0, 0);
    ASSERT_NE(probe, nullptr);
    // The probe is both self and other, and the view builtins set on this code give the frame its
    // view at (100, 50).
    CGameCode g("probe", probe, probe);
    g.SetBuiltin(GameVar::view_xview, 100, 0);
    g.SetBuiltin(GameVar::view_yview, 50, 0);
    // screenConst 1.2 scales every fog distance: 1000 becomes 1200, 2500 becomes 3000 and 1700
    // becomes 2040.
    Global(GameVar::screenConst) = 1.2;
    CallSpy rec({"d3d_start", "d3d_end", "d3d_set_projection_perspective", "d3d_set_projection_ortho",
                         "d3d_set_fog", "draw_set_alpha_test", "draw_set_alpha_test_ref_value",
                 "draw_set_blend_mode"},
                GameCalls::kRecordOnly);
    Backdrop_Start(g, 420, CValue(180.0));
    Backdrop_Fog(g, 1, CValue(255.0), 1000, 2500);
    Backdrop_Finish(g, CValue(255.0), 1000, 1700);
    EXPECT_EQ(rec.Names(), (std::vector<std::string>{"d3d_start", "d3d_set_projection_perspective", "d3d_set_fog",
                                                     "d3d_set_fog", "d3d_end", "d3d_set_projection_ortho",
                                                     "draw_set_alpha_test", "draw_set_alpha_test_ref_value",
                                                     "draw_set_blend_mode"}));
    ASSERT_EQ(rec.Calls().size(), 9u);
    // Camera trace: x is 100 + 1920 = 2020, y is 50 + 1080 + 420 = 1550 with 420 from
    // Backdrop_Start, the view size is negated, and 180 is the angle passed in.
    EffectsTest::ExpectArgs(rec.Calls()[1], {2020, 50 + 1080 + 420, -1920, -1080, 180});
    EffectsTest::ExpectArgs(rec.Calls()[2], {1, 255, 1200, 3000});
    // The closing fog call switches fog off (0) but still passes the scaled distances, 1200 and
    // 1700 × 1.2 = 2040.
    EffectsTest::ExpectArgs(rec.Calls()[3], {0, 255, 1200, 2040});
    // The orthographic projection goes back to the view itself: (100, 50), 1920 × 1080, angle 0.
    EffectsTest::ExpectArgs(rec.Calls()[5], {100, 50, 1920, 1080, 0});
    EffectsTest::ExpectArgs(rec.Calls()[6], {1});
    EffectsTest::ExpectArgs(rec.Calls()[7], {0});
    EffectsTest::ExpectArgs(rec.Calls()[8], {0});
}

}  // namespace
