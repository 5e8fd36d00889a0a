// The misc group: registration, running events from script code (event_user,
// event_perform, event_inherited, action_inherited), variables by name,
// alarms, the game speed, debug output, and the push and unsupported-platform
// stubs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Resource.h"
#include "Files/State/Run_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "event_test_support.h"
#include "game_test_support.h"

namespace {

using GameTest::CallAs;
using GameTest::RealAs;
using EventTest::On;

// One handler run, with the event context (object, type, number) that the dispatcher had set at
// that moment.
struct Hit {
    std::string handler;
    CInstance* self;
    int object, type, number;
};
std::vector<Hit> g_hits;

void Record(const char* handler, CInstance* self)
{
    // Reads the Current_Event_* globals, so each test can see which object and event the
    // dispatcher credited to the handler.
    g_hits.push_back({handler, self, Current_Event_Object, Current_Event_Type, Current_Event_Number});
}

void HandlerA(CInstance* self, CInstance*) { Record("a", self); }
void HandlerB(CInstance* self, CInstance*) { Record("b", self); }
void HandlerC(CInstance* self, CInstance*) { Record("c", self); }
// Calls event_user(3) through the built-in.
void HandlerUser(CInstance* self, CInstance* other) { CallAs(self, other, "event_user", {3}); }
// Records itself, then runs the parent's handler through event_inherited.
void HandlerInherit(CInstance* self, CInstance* other)
{
    Record("inherit", self);
    CallAs(self, other, "event_inherited");
}
void HandlerActionInherit(CInstance* self, CInstance* other)
{
    Record("action_inherit", self);
    CallAs(self, other, "action_inherited");
}
// Performs user event 0 on itself again and again through event_perform.
int g_depth = 0;
// Registered on other event 10 and performing that same event on self, it re-enters itself until
// the nesting limit stops it; g_depth counts the entries.
void HandlerRecurse(CInstance* self, CInstance* other)
{
    ++g_depth;
    CallAs(self, other, "event_perform", {EVENT_OTHER, 10});
}

// Each enumerator indexes g_table, and On refers to handlers by these values, so the order must
// match the table entries; CODE_COUNT sizes the table.
enum Code { CODE_A, CODE_B, CODE_C, CODE_USER, CODE_INHERIT, CODE_ACTION_INHERIT, CODE_RECURSE, CODE_COUNT };
const CompiledCodeEntry g_table[CODE_COUNT] = {
    COMPILED_EVENT("qvl_a", HandlerA),
    COMPILED_EVENT("qvl_b", HandlerB),
    COMPILED_EVENT("qvl_c", HandlerC),
    COMPILED_EVENT("qvl_user", HandlerUser),
    COMPILED_EVENT("qvl_inherit", HandlerInherit),
    COMPILED_EVENT("qvl_action_inherit", HandlerActionInherit),
    COMPILED_EVENT("qvl_recurse", HandlerRecurse),
};
class Misc : public InstanceWorld {
protected:
    // Order matters: the registry is emptied before the misc and action groups are registered, and
    // the provider must be set before Code_Link_Load reads the table.
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_hits.clear();
        g_depth = 0;
        g_SteamMode = false;
        Code_Function_Free();
        InitMiscFunctions();
        InitActionFunctions();
        Code_Link_SetProvider(EventTest::Fill<g_table, CODE_COUNT>);
        ASSERT_NE(Code_Link_Load(), nullptr);
        // -1 marks that no event is running, which is the state in which the inherited built-ins
        // find nothing to run.
        Current_Event_Object = Current_Event_Type = Current_Event_Number = -1;
    }
    void TearDown() override
    {
        // Resets every global these tests change (Steam mode, relative actions, the overlay flags
        // and the frame timer), so later tests start from defaults.
        InstanceWorld::TearDown();
        Code_Main_Free();
        Code_Link_SetProvider(nullptr);
        Code_Function_Free();
        g_SteamMode = false;
        g_ActionRelative = false;
        DebugDisplayFlags = 0;
        GameTimer_Init(&g_FrameTimer, 0.0);
        g_FrameTiming = false;
    }

};

// --- Registration ---------------------------------------------------------------------------------

TEST(MiscRegistration, GroupSizesAndSteamMode)
{
    struct Case {
        void (*registrar)();
        bool steam;
        int count;
    };
    // Each registrar is run against an empty registry; Steam mode makes the misc group 21 entries
    // smaller (94 against 73).
    const Case cases[] = {
        {InitMiscFunctions, false, 94}, {InitMiscFunctions, true, 73}, {InitResourceFunctions, false, 214},
        {InitActionFunctions, false, 136}, {InitWin8Functions, false, 33},
    };
    for (const Case& c : cases) {
        Code_Function_Free();
        g_SteamMode = c.steam;
        c.registrar();
        EXPECT_EQ(Code_Function_Count(), c.count);
    }
    Code_Function_Free();
    // InitPushFunctions prints its progress text with no newline and registers 4 built-ins.
    testing::internal::CaptureStdout();
    InitPushFunctions();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "InitPushFunctions...");
    EXPECT_EQ(Code_Function_Count(), 4);
    // Steam mode leaves out the whole external group and nothing else.
    Code_Function_Free();
    g_SteamMode = true;
    InitMiscFunctions();
    int id = -1;
    // In Steam mode external_call is missing while other misc names such as game_get_speed and
    // date_get_timezone are still found.
    EXPECT_FALSE(Code_Function_Find("external_call", &id));
    EXPECT_TRUE(Code_Function_Find("game_get_speed", &id));
    EXPECT_TRUE(Code_Function_Find("date_get_timezone", &id));
    g_SteamMode = false;
    Code_Function_Free();
}

// These names are registered twice; a lookup returns the first registration, so the expected
// argument count is the one from the first entry.
TEST(MiscRegistration, TwiceRegisteredNamesFindTheFirstCount)
{
    Code_Function_Free();
    InitResourceFunctions();
    struct Case {
        const char* name;
        int first;
    };
    const Case cases[] = {{"sprite_add", 6},          {"sprite_add_from_screen", 7}, {"sprite_add_from_surface", 8},
                          {"background_create_color", 3}, {"background_add", 3},       {"sprite_replace", 7}};
    for (const Case& c : cases) {
        int argc = 0;
        EXPECT_NE(GameTest::Routine(c.name, &argc), nullptr) << c.name;
        EXPECT_EQ(argc, c.first) << c.name;
    }
    // The resource groups keep their order: the sounds sit between the
    // backgrounds and the fonts.
    int sound = -1, background = -1, font = -1, asset = -1;
    Code_Function_Find("sound_name", &sound);
    Code_Function_Find("background_flush_multi", &background);
    Code_Function_Find("font_name", &font);
    Code_Function_Find("asset_get_type", &asset);
    // background_flush_multi is the last background entry, sitting just before sound_name;
    // font_name comes 11 entries after sound_name, and asset_get_type is the last entry of the
    // group.
    EXPECT_EQ(sound, background + 1);
    EXPECT_EQ(font, sound + 11);
    EXPECT_EQ(asset, Code_Function_Count() - 1);
    Code_Function_Free();
}

// --- Events ---------------------------------------------------------------------------------------

TEST_F(Misc, EventUserRunsOtherEventTenAbove)
{
    int withUser = AddType("obj_user");
    int without = AddType("obj_plain");
    On(withUser, EVENT_OTHER, 13, CODE_A);
    On(withUser, EVENT_OTHER, 12, CODE_B);
    On(without, EVENT_STEP, 0, CODE_USER);
    CInstance* a = Make(withUser);
    CInstance* b = Make(without);
    // User event 3 runs other event 13, ten above the user number.
    CallAs(a, a, "event_user", {3});
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(g_hits[0].handler, "a");
    EXPECT_EQ(g_hits[0].type, EVENT_OTHER);
    EXPECT_EQ(g_hits[0].number, 13);
    // An instance with no handler (and no ancestor with one) runs nothing.
    PerformEventForInstance(b, b, EVENT_STEP, 0);
    EXPECT_EQ(g_hits.size(), 1u);
    // event_perform runs any (type, subtype) of self's object.
    CallAs(a, a, "event_perform", {EVENT_OTHER, 12});
    ASSERT_EQ(g_hits.size(), 2u);
    EXPECT_EQ(g_hits[1].handler, "b");
    // event_perform_object runs another object's handler on self.
    CallAs(b, b, "event_perform_object", {withUser, EVENT_OTHER, 13});
    ASSERT_EQ(g_hits.size(), 3u);
    EXPECT_EQ(g_hits[2].self, b);
}

TEST_F(Misc, InheritedRunsTheOwnerParentsHandler)
{
    // great -> grand -> parent -> child; the handler of the step event is on
    // grand (found for the child through the chain), and it inherits.
    for (const char* name : {"event_inherited", "action_inherited"}) {
        g_hits.clear();
        std::string n(name);
        int great = AddType(("obj_great_" + n).c_str());
        int grand = AddType(("obj_grand_" + n).c_str(), great);
        int parent = AddType(("obj_parent_" + n).c_str(), grand);
        int child = AddType(("obj_child_" + n).c_str(), parent);
        On(great, EVENT_STEP, 0, CODE_C);
        On(grand, EVENT_STEP, 0, n == "event_inherited" ? CODE_INHERIT : CODE_ACTION_INHERIT);
        On(parent, EVENT_CREATE, 0, CODE_A);  // another event: never run
        CInstance* inst = Make(child);
        PerformEventForInstance(inst, inst, EVENT_STEP, 0);
        ASSERT_EQ(g_hits.size(), 2u) << name;
        // The first hit is credited to grand, the owner of the handler, and not to the child's own
        // object; inheriting then climbs past parent, whose only handler is for another event, to
        // great.
        EXPECT_EQ(g_hits[0].object, grand) << name;
        EXPECT_EQ(g_hits[1].handler, "c") << name;
        EXPECT_EQ(g_hits[1].object, great) << name;
        EXPECT_EQ(g_hits[1].self, inst) << name;
        // Outside any handler (no running event) nothing runs.
        g_hits.clear();
        // Called outside any handler, the event globals are -1, so there is no handler to inherit
        // from.
        CallAs(inst, inst, name);
        EXPECT_TRUE(g_hits.empty()) << name;
    }
}

TEST_F(Misc, ThirtyThirdNestedPerformIsARecursionFailure)
{
    int type = AddType("obj_loop");
    On(type, EVENT_OTHER, 10, CODE_RECURSE);
    CInstance* inst = Make(type);
    // The perform call that would go one level past the limit fails with the recursion message,
    // leaving g_depth equal to the limit.
    std::string out = Capture([&] { CallAs(inst, inst, "event_perform", {EVENT_OTHER, 10}); });
    EXPECT_EQ(g_depth, EVENT_NESTING_LIMIT);
    EXPECT_NE(out.find("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"),
              std::string::npos)
        << out;
    // The nesting counter falls back to 0 once the failed chain unwinds.
    EXPECT_EQ(g_EventNesting, 0);
}

// --- Variables by name ----------------------------------------------------------------------------

class MiscVariables : public Misc {
protected:
    void SetUp() override
    {
        Misc::SetUp();
        Code_Variable_Init(kGlobalSlots, kInstanceSlots);
        // The -5 entries are the names the variable_global_* calls reach, and the -1 entries the
        // names for instance variables; the third argument is the slot.
        Code_Variable_SetName("lives_total", -5, 1);
        Code_Variable_SetName("never_set", -5, 2);
        Code_Variable_SetName("hp", -1, 0);
        Code_Variable_SetName("ammo", -1, 2);
    }
};

TEST_F(MiscVariables, GlobalGetSetExists)
{
    // A registered name still reads 0 until a value has been stored in it.
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_global_exists", {"lives_total"}), 0.0);
    // The result is passed in as undefined, and a stored value leaves it that way.
    GameTest::GResult set = CallAs(nullptr, nullptr, "variable_global_set", {"lives_total", 7}, RValue_MakeUndefined());
    EXPECT_EQ(set.Kind(), uint32_t(VALUE_UNDEFINED)) << "a stored value writes no result";
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_global_exists", {"lives_total"}), 1.0);
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_global_get", {"lives_total"}), 7.0);
    // A name no table holds: get is undefined, set stores nothing and gives 0.
    EXPECT_EQ(CallAs(nullptr, nullptr, "variable_global_get", {"nothing"}, RValue_MakeUndefined()).Kind(),
              uint32_t(VALUE_UNDEFINED));
    // A name in no table reaches no slot, so set stores nothing and returns 0.
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_global_set", {"nothing", 3}), 0.0);
    // A built-in variable's name is not a global variable: nothing outside the
    // global slots is reached.
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_global_set", {"x", 3}), 0.0);
}

TEST_F(MiscVariables, InstanceGetSetAndTheUnsetValue)
{
    int type = AddType("obj_v");
    CInstance* inst = Make(type, 5, 6);
    double id = inst->i_id;
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_instance_get", {id, "x"}), 5.0);
    CallAs(nullptr, nullptr, "variable_instance_set", {id, "hp", 42});
    EXPECT_EQ(RealAs(nullptr, nullptr, "variable_instance_get", {id, "hp"}), 42.0);
    CallAs(nullptr, nullptr, "variable_instance_set", {id, "y", 9});
    // Setting "y" by name writes the instance's i_y field directly.
    EXPECT_EQ(inst->i_y, 9.0f);
    // No instance, or a name nobody uses: the unset value.
    EXPECT_EQ(CallAs(nullptr, nullptr, "variable_instance_get", {id + 50, "hp"}).Kind(), uint32_t(VALUE_UNSET));
    EXPECT_EQ(CallAs(nullptr, nullptr, "variable_instance_get", {id, "nope"}).Kind(), uint32_t(VALUE_UNSET));
}

TEST_F(MiscVariables, InstanceExistsByTarget)
{
    int type = AddType("obj_e");
    int empty = AddType("obj_empty");
    CInstance* a = Make(type);
    CInstance* b = Make(type);
    RValue v = RValue_MakeReal(1);
    Variable_SetValue(b, 100000, ARRAY_INDEX_NONE, &v);  // b.hp
    struct Case {
        CInstance* self;
        CInstance* other;
        double target;
        const char* name;
        double expected;
    };
    // -1 checks self, -2 checks other, -3 checks every instance, an object index checks that
    // object's instances, and an instance id checks that single instance.
    const Case cases[] = {
        {b, a, -1, "hp", 1},      // self is the caller
        {a, b, -1, "hp", 0},
        {a, b, -2, "hp", 1},      // other
        {a, a, -3, "hp", 1},      // all: b has it
        {a, a, -3, "ammo", 0},
        {a, a, double(type), "hp", 1},
        {a, a, double(empty), "hp", 0},
        {a, a, double(b->i_id), "hp", 1},
        {a, a, double(a->i_id), "hp", 0},
        {a, a, 999999, "hp", 0},  // no such instance
        {a, a, -1, "x", 1},       // built-in variables always hold a value
    };
    for (const Case& c : cases)
        EXPECT_EQ(RealAs(c.self, c.other, "variable_instance_exists", {c.target, c.name}), c.expected)
            << c.target << " " << c.name;
    // An unknown negative target prints "invalid instance id"; a positive number that is neither
    // an object nor an instance prints "invalid obj id".
    std::string out = Capture([&] { CallAs(a, a, "variable_instance_exists", {-7, "hp"}); });
    EXPECT_NE(out.find("invalid instance id"), std::string::npos) << out;
    out = Capture([&] { CallAs(a, a, "variable_instance_exists", {77, "hp"}); });
    EXPECT_NE(out.find("invalid obj id"), std::string::npos) << out;
}

// --- Alarms, speed, debug -------------------------------------------------------------------------

TEST_F(Misc, AlarmsOutsideTheTwelveAreIgnored)
{
    CInstance* inst = Make(AddType("obj_alarm"));
    // Alarm indices 0 to 11 are stored; 12 and -1 are ignored on set and read back as -1.
    CallAs(inst, inst, "alarm_set", {3, 20});
    EXPECT_EQ(RealAs(inst, inst, "alarm_get", {3}), 20.0);
    CallAs(inst, inst, "alarm_set", {12, 5});
    EXPECT_EQ(RealAs(inst, inst, "alarm_get", {12}), -1.0);
    EXPECT_EQ(RealAs(inst, inst, "alarm_get", {-1}), -1.0);
}

TEST_F(Misc, GameSpeedInFramesAndMicroseconds)
{
    // Type 0 is frames per second and type 1 is microseconds per frame: 30 fps reads as 1000000 /
    // 30 = 33333.33 microseconds.
    CallAs(nullptr, nullptr, "game_set_speed", {30, 0});
    EXPECT_EQ(RealAs(nullptr, nullptr, "game_get_speed", {0}), 30.0);
    EXPECT_NEAR(RealAs(nullptr, nullptr, "game_get_speed", {1}), 33333.333333, 1e-5);
    // 16666 microseconds per frame gives 1000000 / 16666 ≈ 60.002 fps, within the 0.01 tolerance.
    CallAs(nullptr, nullptr, "game_set_speed", {16666, 1});
    EXPECT_NEAR(RealAs(nullptr, nullptr, "game_get_speed", {0}), 60.0, 0.01);
    // Another type changes nothing; a negative value is refused with a message.
    CallAs(nullptr, nullptr, "game_set_speed", {10, 2});
    EXPECT_NEAR(RealAs(nullptr, nullptr, "game_get_speed", {0}), 60.0, 0.01);
    std::string out = Capture([] { CallAs(nullptr, nullptr, "game_set_speed", {-5, 0}); });
    EXPECT_NE(out.find("game_set_speed() - game time can't run backwards"), std::string::npos) << out;
    // Text where the speed belongs is refused with the same backwards-time message, and the speed
    // stays at 60.
    out = Capture([] { CallAs(nullptr, nullptr, "game_set_speed", {"fast", 0}); });
    EXPECT_NE(out.find("game time can't run backwards"), std::string::npos) << out;
    EXPECT_NEAR(RealAs(nullptr, nullptr, "game_get_speed", {0}), 60.0, 0.01);
    // Rate 0: the timer follows the clock and the speed reads 0.
    CallAs(nullptr, nullptr, "game_set_speed", {0, 0});
    EXPECT_EQ(RealAs(nullptr, nullptr, "game_get_speed", {1}), 0.0);
}

TEST_F(Misc, DebugMessagesOverlayAndStubs)
{
    // Strings print with a newline; reals print with two decimals, so 2.5 becomes "2.50".
    std::string out = Capture([] { CallAs(nullptr, nullptr, "show_debug_message", {"hello"}); });
    EXPECT_NE(out.find("hello\n"), std::string::npos);
    out = Capture([] { CallAs(nullptr, nullptr, "show_debug_message", {2.5}); });
    EXPECT_NE(out.find("2.50\n"), std::string::npos) << out;
    // The overlay switch toggles bit value 2 of DebugDisplayFlags.
    CallAs(nullptr, nullptr, "show_debug_overlay", {1});
    EXPECT_EQ(DebugDisplayFlags & 2, 2);
    CallAs(nullptr, nullptr, "show_debug_overlay", {0});
    EXPECT_EQ(DebugDisplayFlags & 2, 0);
    // The clipboard does nothing: the result stays as the bridge made it.
    EXPECT_EQ(CallAs(nullptr, nullptr, "clipboard_get_text", {}, RValue_MakeUndefined()).Kind(),
              uint32_t(VALUE_UNDEFINED));
    // window_handle returns a value of pointer kind.
    EXPECT_EQ(CallAs(nullptr, nullptr, "window_handle").Kind(), uint32_t(VALUE_PTR));
}

TEST(PushStubs, EveryCallSaysTheServiceIsMissing)
{
    Code_Function_Free();
    InitWin8Functions();
    testing::internal::CaptureStdout();
    InitPushFunctions();
    // Discards the registration progress text so that only each call's output is compared.
    testing::internal::GetCapturedStdout();
    for (const char* name : {"win8_livetile_tile_clear", "win8_secondarytile_pin", "win8_livetile_notification_end"}) {
        testing::internal::CaptureStdout();
        // Each Windows 8 stub ignores its arguments, prints the same message and returns 0.
        double r = RealAs(nullptr, nullptr, name, {1, "x", 3});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Windows8 functionality not supported\n") << name;
        EXPECT_EQ(r, 0.0);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(RealAs(nullptr, nullptr, "push_local_notification", {1, 2, "t", "m"}), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Push notification functionality not supported on this platform\n");
    // With no local notifications, the first-notification query returns -1.
    EXPECT_EQ(RealAs(nullptr, nullptr, "push_get_first_local_notification", {0}), -1.0);
    // The queue keeps the newest first and copies the texts.
    testing::internal::CaptureStdout();
    // Each addition prints its type; an entry with a null text is also counted.
    PushQueue_Add(true, 3, "one");
    PushQueue_Add(false, 4, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Queue PushEvent: type=3\nQueue PushEvent: type=4\n");
    EXPECT_EQ(PushQueue_Count(), 2);
    // Freeing empties the queue.
    PushQueue_Free();
    EXPECT_EQ(PushQueue_Count(), 0);
    Code_Function_Free();
}

}  // namespace
