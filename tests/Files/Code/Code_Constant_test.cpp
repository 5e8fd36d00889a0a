/*
 * Tests the constant table: built-in names and their values, lookup with Code_Constant_Find, and
 * user constants added through Code_Constant_Define and Code_Constant_Prepare. It also tests
 * Code_Constant_ResolveName, which asks the asset finders before it looks in the table. Each test
 * starts from a table rebuilt by Code_Constant_Init. The finders, g_SteamMode and the loaded test
 * game are global, so TearDown puts all three back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/Code_Constant.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "support/TestGame.h"

namespace {

// TearDown leaves a finder only for the script kind, Script_Find, and clears every other kind that
// a test may have replaced.
class Constants : public testing::Test {
protected:
    void SetUp() override { Code_Constant_Init(); }
    void TearDown() override
    {
        g_SteamMode = false;
        for (int k = 0; k < ASSET_KIND_COUNT; ++k)
            Code_Constant_SetAssetFinder(AssetKind(k), k == ASSET_SCRIPT ? Script_Find : nullptr);
        TestGame::Unload();
    }
};

// Fails the test if the name is missing or its value is not a real. -12345 is returned only for a
// missing name, so the caller's comparison fails too instead of reading through null.
double ValueOf(const char* name)
{
    RValue* v = Code_Constant_Find(name);
    EXPECT_NE(v, nullptr) << name;
    if (!v) return -12345;
    EXPECT_EQ(RValue_Kind(*v), VALUE_REAL) << name;
    return v->val;
}

// pi is stored as a single-precision literal widened to double, so the trailing mantissa bits of
// the pattern are zero. The bit check would catch a change to full double precision.
TEST_F(Constants, BuiltinValues)
{
    uint64_t bits;
    double pi = ValueOf("pi");
    memcpy(&bits, &pi, 8);
    EXPECT_EQ(pi, double(3.14159265358979f)) << "single-precision pi widened";
    EXPECT_EQ(bits, 0x400921FB60000000ull);

    // Values are checked exactly. Some names share a value, such as c_silver and c_ltgray, or
    // ev_user0 and ev_keyrelease. Some runs skip numbers, as vk_f10 at 121 jumps to vk_f11 at 128,
    // so each value is pinned here rather than derived from a neighbour.
    const struct {
        const char* name;
        double value;
    } table[] = {
        {"self", -1}, {"noone", -4}, {"local", -7}, {"pr_trianglefan", 6}, {"c_orange", 4235519},
        {"c_silver", 12632256}, {"c_ltgray", 12632256}, {"c_red", 255}, {"c_blue", 16711680},
        {"bm_inv_src_colour", 4}, {"bm_inv_dest_alpha", 8}, {"bm_dest_color", 9}, {"bm_src_alpha_sat", 11},
        {"mb_any", -1}, {"mb_middle", 3}, {"vk_f10", 121}, {"vk_f11", 128}, {"vk_f12", 129},
        {"vk_numpad9", 105}, {"vk_ralt", 165}, {"gp_face1", 32769}, {"gp_axisrv", 32788},
        {"ev_keyrelease", 10}, {"ev_global_release", 13}, {"ev_joystick1_button8", 28},
        {"ev_joystick2_left", 31}, {"ev_global_middle_release", 58}, {"ev_user0", 10}, {"ev_user15", 25},
        {"ev_close_button", 30}, {"ev_step_end", 2}, {"ev_gui", 64}, {"cr_beam", -4}, {"cr_size_nesw", -6},
        {"cr_size_all", -22}, {"pt_shape_snow", 13}, {"ef_snow", 11}, {"display_portrait_flipped", 3},
        {"phy_joint_reaction_torque", 6}, {"phy_joint_motor_speed", 7}, {"phy_joint_angle", 8},
        {"phy_joint_frequency", 18}, {"phy_debug_render_collision_pairs", 64},
        {"audio_falloff_exponent_distance_clamped", 6}, {"audio_3d", 2}, {"ov_achievements", 5},
        {"lb_disp_time_ms", 3}, {"ugc_query_RankedByTextSearch", 11}, {"ugc_sortorder_ForModeration", 6},
        {"ugc_list_Followed", 8}, {"ugc_match_ControllerBindings", 11}, {"timezone_utc", 1},
        {"dll_stdcall", 1},
    };
    for (const auto& c : table) EXPECT_EQ(ValueOf(c.name), c.value) << c.name;
}

// Find matches "VK_LEFT" to vk_left. ResolveName wants the exact case: it returns false and leaves
// the result as the real -1. A null name fails in both.
TEST_F(Constants, FindIgnoresCaseWhileResolveNameDoesNot)
{
    EXPECT_EQ(ValueOf("VK_LEFT"), 37);
    RValue r = RValue_MakeUndefined();
    EXPECT_FALSE(Code_Constant_ResolveName("VK_LEFT", &r));
    EXPECT_EQ(RValue_Kind(r), VALUE_REAL);
    EXPECT_EQ(r.val, -1);
    EXPECT_TRUE(Code_Constant_ResolveName("vk_left", &r));
    EXPECT_EQ(r.val, 37);
    EXPECT_FALSE(Code_Constant_ResolveName(nullptr, &r));
    EXPECT_EQ(Code_Constant_Find(nullptr), nullptr);
    EXPECT_EQ(Code_Constant_Find("no_such_constant"), nullptr);
}

// The table is freed and rebuilt with g_SteamMode set. Both calling-convention constants
// disappear, and the count drops by exactly those two.
TEST_F(Constants, SteamModeLeavesOutTheCallingConventions)
{
    EXPECT_NE(Code_Constant_Find("dll_cdecl"), nullptr);
    int withThem = Code_Constant_Count();
    Code_Constant_Free();
    g_SteamMode = true;
    Code_Constant_Init();
    EXPECT_EQ(Code_Constant_Find("dll_cdecl"), nullptr);
    EXPECT_EQ(Code_Constant_Find("dll_stdcall"), nullptr);
    EXPECT_EQ(Code_Constant_Count(), withThem - 2);
}

// Define trims spaces, tabs and line ends, then gives the new constant the value 0. Defining a
// built-in's name hides the built-in. The rejected rows cover a leading digit, empty or blank
// text, a hyphen, an inner space and non-ASCII bytes. Each rejection writes a message to stderr
// and leaves the count unchanged.
TEST_F(Constants, DefineTrimsChecksAndHidesEarlierEntries)
{
    EXPECT_TRUE(Code_Constant_Define("  \tspeed_max \r\n"));
    EXPECT_EQ(ValueOf("speed_max"), 0);
    EXPECT_TRUE(Code_Constant_Define("c_red"));
    EXPECT_EQ(ValueOf("c_red"), 0) << "the user constant hides the built-in";
    EXPECT_TRUE(Code_Constant_Define("_x9"));

    for (const char* bad : {"2fast", "", "   ", "a-b", "hello world", "caf\xc3\xa9"}) {
        int count = Code_Constant_Count();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Code_Constant_Define(bad)) << bad;
        std::string box = testing::internal::GetCapturedStderr();
        EXPECT_NE(box.find("  is not valid."), std::string::npos) << bad;
        EXPECT_EQ(Code_Constant_Count(), count);
    }
    // The message holds the trimmed name followed by two spaces before "is not valid."
    testing::internal::CaptureStderr();
    Code_Constant_Define(" 2fast ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Constant name 2fast  is not valid.\n");
}

// Prepare defines the options constants in list order and stops at the first invalid one. In the
// mixed list, gamma comes before 2fast and is kept, delta comes after and is never added, and the
// call returns false.
TEST_F(Constants, PrepareDefinesTheOptionsConstantsAndStopsAtTheFirstBadOne)
{
    const char* good[] = {"alpha", " beta "};
    Options_StandIn_SetConstants(good, 2);
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_NE(Code_Constant_Find("beta"), nullptr);

    const char* mixed[] = {"gamma", "2fast", "delta"};
    Options_StandIn_SetConstants(mixed, 3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Constant name 2fast  is not valid.\n");
    EXPECT_NE(Code_Constant_Find("gamma"), nullptr);
    EXPECT_EQ(Code_Constant_Find("delta"), nullptr);
}

// Captureless lambdas are needed to pass as finders, so the call log lives in static storage.
// ResolveName asks the sprite finder before the object finder and stops at the first hit. The
// object finder answers for c_red, so the room finder is never reached and exactly two calls are
// logged.
TEST_F(Constants, ResolveNameTriesResourcesInOrderBeforeConstants)
{
    static const char* calls[ASSET_KIND_COUNT];
    static int order;
    order = 0;
    // Every finder knows "shared" under its own kind's number; objects and
    // rooms also know "c_red".
    Code_Constant_SetAssetFinder(ASSET_OBJECT, [](const char* n) {
        calls[order++] = "object";
        return strcmp(n, "c_red") == 0 ? 7 : -1;
    });
    Code_Constant_SetAssetFinder(ASSET_SPRITE, [](const char*) {
        calls[order++] = "sprite";
        return -1;
    });
    Code_Constant_SetAssetFinder(ASSET_ROOM, [](const char* n) {
        calls[order++] = "room";
        return strcmp(n, "c_red") == 0 ? 3 : -1;
    });

    RValue r;
    RValue_InitString(&r, "old result");  // released, not leaked
    r.flags = 0;
    EXPECT_TRUE(Code_Constant_ResolveName("c_red", &r));
    EXPECT_EQ(RValue_Kind(r), VALUE_REAL);
    EXPECT_EQ(r.val, 7) << "an object of that name beats the constant";
    ASSERT_EQ(order, 2);
    EXPECT_STREQ(calls[0], "sprite");
    EXPECT_STREQ(calls[1], "object");

    // The script finder left in place by TearDown resolves scr_b to its index 1 in the loaded
    // image.
    TestGame::Image image = TestGame::BuildScriptImage({{"scr_a", 0}, {"scr_b", 1}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    EXPECT_TRUE(Code_Constant_ResolveName("scr_b", &r));
    EXPECT_EQ(r.val, 1) << "scripts are found from the start";

    // A constant holding a string is copied into the result.
    RValue text;
    RValue_InitString(&text, "hello");
    text.flags = 0;
    Code_Constant_Add("greeting", &text);
    RValue_Release(&text);
    // A refcount of 2 shows the result shares the constant's string. The table holds one reference
    // and r the other, since text dropped its own before the lookup.
    EXPECT_TRUE(Code_Constant_ResolveName("greeting", &r));
    ASSERT_EQ(RValue_Kind(r), VALUE_STRING);
    EXPECT_STREQ(r.pRefString->m_pString, "hello");
    EXPECT_EQ(r.pRefString->m_refCount, 2);
    RValue_Release(&r);
}

}  // namespace
