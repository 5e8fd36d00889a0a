// The platform-service stubs that check their arguments (advertising slots,
// the tile service, analytics pairs), the pause-event flags and the queue of
// script calls handed over from other threads.

#include <thread>

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Run_Globals.h"
#include "Files/Script/Script_Main.h"
#include "kesh_test_support.h"
#include "support/RunHarness.h"

namespace {

using KeshServices = KeshTest;

// Counts matches that may overlap, because each search restarts one character past the last hit;
// for example "aaa" holds "aa" twice.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Slots 0 to 4 are accepted; any other slot prints one message and records no hook.
TEST_F(KeshServices, AdvertisingSlotsAreZeroToFour)
{
    Call("ads_disable", {5});
    EXPECT_EQ(Count(Console(), "Illegal advertising slot number"), 1);
    EXPECT_TRUE(Hooks().empty()) << "no hook for a bad slot";
    // Slot 4 is still in range and records "disableAds(4)", while -1 is refused and brings the
    // message count to two.
    Call("ads_disable", {4});
    Call("ads_disable", {-1});
    EXPECT_EQ(Count(Console(), "Illegal advertising slot number"), 2);
    Result r = Call("Kesh_DisableAds");
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"disableAds(4)", "disableAds(0)"}))
        << "Kesh_DisableAds has no argument and disables slot 0";

    // Clearing the console restarts the count, so the two messages checked below come from the bad
    // width slot 7 and the bad slot 9 given to ads_move as its third argument.
    console.Clear();
    Result width = Call("ads_get_display_width", {7});
    EXPECT_EQ(width.Kind(), uint32_t(VALUE_UNDEFINED));
    Call("ads_move", {1, 2, 9});
    EXPECT_EQ(Count(Console(), "Illegal advertising slot number"), 2);
    // A valid slot on this platform reads a height of 0.
    EXPECT_EQ(CallReal("ads_get_display_height", {0}), 0.0);
}

TEST_F(KeshServices, TileServicePrintsUsageOrNotSupported)
{
    // A number where a title is needed prints the usage line, while a text argument reaches the
    // not-supported message; both return 0.
    EXPECT_EQ(CallReal("winphone_tile_title", {3}), 0.0);
    EXPECT_EQ(Console(), "incorrect arguments to winphone_tile_title( title )\n");
    console.Clear();
    EXPECT_EQ(CallReal("winphone_tile_title", {"a title"}), 0.0);
    EXPECT_EQ(Console(), "Windows Phone functionality not supported on this platform\n");
    console.Clear();
    CallReal("winphone_tile_small_background_image", {"a", "b"});
    EXPECT_EQ(Console(), "incorrect arguments to winphone_tile_small_background_image( filename )\n");
    console.Clear();
    CallReal("winphone_tile_back_content_wide", {});
    EXPECT_EQ(Console(), "incorrect arguments to winphone_tile_back_content_wide( content )\n");

    console.Clear();
    // Ten filenames are one more than the nine allowed, so the usage line is printed along with a
    // single "Illegal argument count" message.
    EXPECT_EQ(CallReal("winphone_tile_cycle_images", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), 0.0);
    EXPECT_NE(Console().find("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
                             "filename9 )\n"),
              std::string::npos);
    EXPECT_EQ(Count(Console(), "Illegal argument count"), 1);
    console.Clear();
    CallReal("winphone_tile_cycle_images", {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    EXPECT_EQ(Console(), "Windows Phone functionality not supported on this platform\n");
    console.Clear();
    CallReal("winphone_tile_cycle_images", {4});
    EXPECT_EQ(Count(Console(), "Illegal argument count"), 1) << "a first argument that is no text";

    console.Clear();
    // winphone_tile_count leaves its result undefined but still prints the not-supported message.
    Result count = Call("winphone_tile_count", {1});
    EXPECT_EQ(count.Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Console(), "Windows Phone functionality not supported on this platform\n");
}

TEST_F(KeshServices, AnalyticsPairsAreStringNumber)
{
    // Arguments after the event name are read as (string, number) pairs: "score", 12.5 is one
    // pair, and the unpaired "dangling" is left out, so the hook shows a pair count of 1; a name
    // alone goes to the plain analyticsEvent hook.
    Call("analytics_event_ext", {"level", "score", 12.5, "dangling"});
    Call("analytics_event_ext", {"start"});
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"analyticsEventExt(level, 1, score=12.5)", "analyticsEvent(start)"}));
    Hooks().clear();
    // The 1 in the pair's name position is not a string, so the call is refused with no hook.
    Call("analytics_event_ext", {"level", 1, 2});
    EXPECT_EQ(Count(Console(), "malformed analytics parameter must be string, number pair"), 1);
    EXPECT_TRUE(Hooks().empty()) << "a malformed call calls no hook";
    // The first pair is well formed, but "b", "c" has text where the number belongs, and that one
    // bad pair is enough to refuse the whole call.
    Call("analytics_event_ext", {"level", "a", 1, "b", "c"});
    EXPECT_EQ(Count(Console(), "malformed analytics parameter must be string, number pair"), 2);
    Call("analytics_event", {"plain"});
    EXPECT_EQ(Hooks(), std::vector<std::string>{"analyticsEvent(plain)"});
}

TEST_F(KeshServices, ARegisteredPauseLastsOneStep)
{
    EXPECT_EQ(CallReal("os_is_paused"), 0.0);
    // The notification only sets a flag, and os_is_paused reads it only after the next Tick.
    PauseEvent_Notify(true);
    EXPECT_EQ(CallReal("os_is_paused"), 0.0) << "not before the next step";
    std::vector<double> seen;
    for (int step = 0; step < 4; ++step) {
        Kesh_Functions_Tick();
        seen.push_back(CallReal("os_is_paused"));
    }
    // The first tick registers the pause and reports 1; the second tick unregisters it, so later
    // reads are 0.
    EXPECT_EQ(seen, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(Count(Console(), "Pause event has been registered for this frame\n"), 1);
    EXPECT_EQ(Count(Console(), "Pause event has been unregistered\n"), 1);
    EXPECT_EQ(CallReal("Kesh_OSPauseEvent"), 0.0);

    // A resume clears both flags and lets a paused game run on.
    PauseEvent_Register();
    // A resume notification clears both the registered pause and g_Paused within a single tick.
    g_Paused = true;
    PauseEvent_Notify(false);
    Kesh_Functions_Tick();
    EXPECT_EQ(CallReal("os_is_paused"), 0.0);
    EXPECT_FALSE(g_Paused);
}

// The game is a script that records its arguments; the calls come from a
// worker thread and run in the next step's asynchronous stage.
TEST(KeshScriptCalls, CallsQueuedByAnotherThreadRunInOrderAtTheNextStep)
{
    RunTest::RunHarness h;
    struct Seen {
        std::vector<std::string> args;
    };
    // Static, so the captureless handler can reach it; it is cleared first because it outlives
    // each run.
    static std::vector<Seen> seen;
    seen.clear();
    int32_t code = h.Code("scr_callback", [](CInstance*, CInstance*) {
        Seen s;
        for (int i = 0; i < g_CurrentArgumentCount; ++i) {
            const RValue& a = g_pCurrentArguments[i];
            // Strings are recorded as "s:" plus their text and every other kind as "r:" plus
            // std::to_string, so 2.5 becomes "r:2.500000".
            if ((a.kind & KIND_MASK) == VALUE_STRING)
                s.args.push_back(std::string("s:") + a.pRefString->m_pString);
            else
                s.args.push_back("r:" + std::to_string(a.val));
        }
        seen.push_back(s);
    });
    h.game.AddScript("scr_callback", code);
    gdw::Room room("rm");
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    // The game is started and stepped twice before anything is queued, so the worker adds to a
    // running game.
    h.Tick(2);

    int script = Script_Find("scr_callback");
    ASSERT_GE(script, 0);
    std::thread worker([script] {
        // The string is released right after it is queued, yet "s:hello" is still expected when
        // the call runs at the next step.
        RValue first[2] = {RValue_MakeUndefined(), RValue_MakeReal(2.5)};
        RValue_InitString(&first[0], "hello");
        ScriptCallQueue_Add(script, 2, first);
        RValue_Release(&first[0]);
        RValue second = RValue_MakeReal(-7);
        ScriptCallQueue_Add(script, 1, &second);
    });
    // Joining makes sure both additions are done before the check that nothing has run yet.
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs on the worker thread";
    // A single step runs both queued calls in the order they were added.
    h.Tick();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].args, (std::vector<std::string>{"s:hello", "r:2.500000"}));
    EXPECT_EQ(seen[1].args, std::vector<std::string>{"r:-7.000000"});
    // A further step finds the queue empty.
    h.Tick();
    EXPECT_EQ(seen.size(), 2u) << "each call runs once";
}

}  // namespace
