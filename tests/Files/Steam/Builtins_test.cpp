// The steam_ built-ins: their registration, their answers while Steam does
// not run, and how they read their arguments and pass answers on.

#include <cstring>

#include "Files/Code/RValue_Array.h"
#include "steam_test_support.h"

namespace {

using SteamTest::Count;

// Calls a built-in by name as the call bridge does, with the result preset
// to `preset` (a marker that shows whether the built-in wrote it).
RValue CallWith(const char* name, std::vector<RValue> args, RValue preset = RValue_MakeReal(-12345))
{
    // An unknown name fails the test here, and id keeps a value that is no index into the function
    // table.
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    // The registered count is read but not applied: the built-in gets args.size() arguments, so a
    // test can pass fewer than it is registered with.
    int argc = 0;
    Code_Function_GetEntry(id, &n, &routine, &argc);
    // A built-in that leaves its result alone hands the preset back, so by default its answer
    // reads as "real -12345", a value no row of the table expects.
    RValue result = preset;
    g_CurrentBuiltinName = name;
    // With no arguments the pointer is null and the count 0, so a built-in that looks at an
    // argument without checking the count would fail at once.
    if (routine) routine(&result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
    g_CurrentBuiltinName = "";
    // The helper takes over its arguments: strings and arrays are given up here once the built-in
    // has returned, so a caller must not release them again.
    for (RValue& v : args) RValue_Release(&v);
    return result;
}

// Turns a value into text that holds both its kind and its content, so one comparison catches a
// real where an int64 is due. It releases the value, so a result can be described once. Reals lose
// their fraction: 2.75 reads as "real 2".
std::string Describe(RValue v)
{
    std::string text;
    switch (v.kind & KIND_MASK) {
    case VALUE_REAL: text = "real " + std::to_string(int64_t(v.val)); break;
    case VALUE_INT64: text = "int64 " + std::to_string(v.v64); break;
    case VALUE_STRING:
        // A missing string object and a missing text both read as an empty string, so the rows
        // with an empty answer accept either form.
        text = std::string("string \"") + (v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "") +
               "\"";
        break;
    default: text = "kind " + std::to_string(v.kind & KIND_MASK);
    }
    // The text is already a copy of the characters, so the string may go now.
    RValue_Release(&v);
    return text;
}

// Adds nothing to the shared fixture; it gives the tests below a suite name of their own.
class SteamBuiltins : public SteamTest::SteamFixture {};

// Every built-in in registration order with its argument count and its
// answer while Steam does not run ("untouched": the result is not written).
struct Row {
    const char* name;
    // Used twice: compared with the registered count, and as the number of arguments built for the
    // call while Steam is off.
    int argc;
    // Written in the format of Describe, so the kind counts too: "int64 -1" and "real -1" are
    // different answers.
    const char* notRunning;
};
// The position of a row matters, since row i is compared with entry i of the function table. A new
// built-in goes in at its place of registration, and the count of 82 in the registration test
// rises with it. The answers follow no single rule, so each row states its own.
const Row kBuiltins[] = {
    {"steam_activate_overlay", 1, "real -1"},
    {"steam_is_overlay_enabled", 0, "real -1"},
    {"steam_is_overlay_activated", 0, "real -1"},
    {"steam_get_persona_name", 0, "string \"\""},
    {"steam_initialised", 0, "real 0"},
    {"steam_is_cloud_enabled_for_app", 0, "real -1"},
    {"steam_is_cloud_enabled_for_account", 0, "real -1"},
    {"steam_file_persisted", 1, "real -1"},
    {"steam_get_quota_total", 0, "real -1"},
    {"steam_get_quota_free", 0, "real -1"},
    {"steam_file_write", 3, "real -1"},
    {"steam_file_write_file", 2, "real -1"},
    {"steam_file_read", 1, "string \"\""},
    {"steam_file_delete", 1, "real -1"},
    {"steam_file_exists", 1, "real -1"},
    {"steam_file_size", 1, "real -1"},
    {"steam_file_share", 1, "real -1"},
    {"steam_publish_workshop_file", 4, "real -1"},
    {"steam_is_screenshot_requested", 0, "real -1"},
    {"steam_send_screenshot", 3, "real -1"},
    {"steam_is_user_logged_on", 0, "real -1"},
    {"steam_get_user_steam_id", 0, "int64 -1"},
    {"steam_current_game_language", 1, "string \"\""},
    {"steam_available_languages", 1, "string \"\""},
    {"steam_activate_overlay_browser", 1, "real 0"},
    {"steam_activate_overlay_user", 2, "real 0"},
    {"steam_activate_overlay_store", 1, "real 0"},
    {"steam_get_user_persona_name", 1, "real 0"},
    {"steam_set_achievement", 1, "real -1"},
    {"steam_get_achievement", 1, "real -1"},
    {"steam_clear_achievement", 1, "real -1"},
    {"steam_set_stat_int", 2, "real -1"},
    {"steam_set_stat_float", 2, "real -1"},
    {"steam_set_stat_avg_rate", 3, "real -1"},
    {"steam_get_stat_int", 1, "real -1"},
    {"steam_get_stat_float", 1, "real -1"},
    {"steam_get_stat_avg_rate", 1, "real -1"},
    {"steam_reset_all_stats", 0, "untouched"},
    {"steam_reset_all_stats_achievements", 0, "untouched"},
    {"steam_stats_ready", 0, "real -1"},
    {"steam_create_leaderboard", 3, "real -1"},
    {"steam_upload_score", 2, "real -1"},
    {"steam_download_scores_around_user", 3, "real -1"},
    {"steam_download_scores", 3, "real -1"},
    {"steam_download_friends_scores", 1, "real -1"},
    {"steam_upload_score_buffer", 3, "real -1"},
    {"steam_upload_score_ext", 3, "real -1"},
    {"steam_upload_score_buffer_ext", 4, "real -1"},
    {"steam_get_app_id", 0, "real -1"},
    {"steam_get_user_account_id", 0, "real -1"},
    {"steam_ugc_download", 2, "real -1"},
    {"steam_ugc_create_item", 2, "real -1"},
    {"steam_ugc_start_item_update", 2, "untouched"},
    {"steam_ugc_set_item_title", 2, "real -1"},
    {"steam_ugc_set_item_description", 2, "real -1"},
    {"steam_ugc_set_item_visibility", 2, "real -1"},
    {"steam_ugc_set_item_tags", 2, "real -1"},
    {"steam_ugc_set_item_content", 2, "real -1"},
    {"steam_ugc_set_item_preview", 2, "real -1"},
    {"steam_ugc_submit_item_update", 2, "real -1"},
    {"steam_ugc_get_item_update_progress", 2, "real -1"},
    {"steam_ugc_subscribe_item", 1, "real -1"},
    {"steam_ugc_unsubscribe_item", 1, "real -1"},
    {"steam_ugc_num_subscribed_items", 0, "real -1"},
    {"steam_ugc_get_subscribed_items", 1, "real -1"},
    {"steam_ugc_get_item_install_info", 2, "real -1"},
    {"steam_ugc_get_item_update_info", 2, "real -1"},
    {"steam_ugc_request_item_details", 2, "real -1"},
    {"steam_ugc_create_query_user", 4, "int64 -1"},
    {"steam_ugc_create_query_user_ex", 7, "int64 -1"},
    {"steam_ugc_create_query_all", 3, "int64 -1"},
    {"steam_ugc_create_query_all_ex", 5, "int64 -1"},
    {"steam_ugc_query_set_cloud_filename_filter", 2, "real -1"},
    {"steam_ugc_query_set_match_any_tag", 2, "real -1"},
    {"steam_ugc_query_set_search_text", 2, "real -1"},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, "real -1"},
    {"steam_ugc_query_add_required_tag", 2, "real -1"},
    {"steam_ugc_query_add_excluded_tag", 2, "real -1"},
    {"steam_ugc_query_set_return_long_description", 2, "real -1"},
    {"steam_ugc_query_set_return_total_only", 2, "real -1"},
    {"steam_ugc_query_set_allow_cached_response", 2, "real -1"},
    {"steam_ugc_send_query", 1, "real -1"},
};

TEST_F(SteamBuiltins, AreRegisteredInOrderWithTheirCountsWhetherOrNotSteamStarts)
{
    // An id of 0 keeps Steam from starting, yet the built-ins must still be registered so that a
    // game that names them finds them.
    SteamAppId = 0;
    InitSteamFunctions();
    // This has to stop the test on a mismatch, because the loop below indexes the table up to
    // entry 81.
    ASSERT_EQ(Code_Function_Count(), 82);
    const BuiltinFunctionEntry* table = Code_Function_Table();
    for (int i = 0; i < 82; ++i) {
        EXPECT_STREQ(table[i].name, kBuiltins[i].name) << i;
        EXPECT_EQ(table[i].argc, kBuiltins[i].argc) << kBuiltins[i].name;
    }
}

TEST_F(SteamBuiltins, AnswerWithoutCallingAnythingWhileSteamDoesNotRun)
{
    SteamAppId = 0;
    InitSteamFunctions();
    for (const Row& row : kBuiltins) {
        // Arguments of the right count; a string where a text is read is
        // not needed since nothing is read.
        std::vector<RValue> args(size_t(row.argc), RValue_MakeReal(1));
        // The vector is copied into the call and the copies are released there; that leaves the
        // originals valid because reals hold no reference.
        std::string answer = Describe(CallWith(row.name, args));
        // An untouched result is the preset of CallWith, so for such a row the expected text is
        // the marker "real -12345".
        EXPECT_EQ(answer, std::string(row.notRunning) == "untouched" ? "real -12345" : row.notRunning) << row.name;
    }
    // Checked after all the calls: none of them may load the library on demand.
    EXPECT_FALSE(steam.Loaded());
}

// An undefined value cannot be read as a number without raising an error, so the error shows
// whether a built-in looked at its argument before it noticed that Steam is off.
TEST_F(SteamBuiltins, TheOverlayDialogIsReadBeforeTheRunningTest)
{
    SteamAppId = 0;
    InitSteamFunctions();
    {
        // Each block has its own error catcher, so the error raised on purpose here cannot count
        // in the second block.
        SilentErrors errors;
        EXPECT_EQ(Describe(CallWith("steam_activate_overlay", {RValue_MakeUndefined()})), "real -1");
        EXPECT_TRUE(errors.Raised());
    }
    {
        SilentErrors errors;
        EXPECT_EQ(Describe(CallWith("steam_is_overlay_enabled", {})), "real -1");
        EXPECT_EQ(Describe(CallWith("steam_file_exists", {RValue_MakeUndefined()})), "real -1");
        EXPECT_FALSE(errors.Raised());  // the other built-ins read nothing while off
    }
}

TEST_F(SteamBuiltins, PassAnswersOnWhileSteamRuns)
{
    SteamAppId = 480;
    InitSteamFunctions();
    // Without a started client the calls below would give the answers for Steam being off, so the
    // test stops here.
    ASSERT_TRUE(Steam_IsInitialised());
    steam->SetPersonaName("Quill");
    EXPECT_EQ(Describe(CallWith("steam_initialised", {})), "real 1");
    EXPECT_EQ(Describe(CallWith("steam_get_persona_name", {})), "string \"Quill\"");
    // The id needs an int64: at this size doubles lie 16 apart, and a real would round it to a
    // neighbour.
    EXPECT_EQ(Describe(CallWith("steam_get_user_steam_id", {})), "int64 76561197972611406");
    // The account number is the low 32 bits of the Steam id: 76561197972611406 - 76561197960265728
    // = 12345678.
    EXPECT_EQ(Describe(CallWith("steam_get_user_account_id", {})), "real 12345678");
    EXPECT_EQ(Describe(CallWith("steam_get_app_id", {})), "real 480");
    // The one argument of the language built-ins is not read.
    EXPECT_EQ(Describe(CallWith("steam_current_game_language", {Str("german")})), "string \"english\"");
    EXPECT_EQ(Describe(CallWith("steam_available_languages", {RValue_MakeUndefined()})),
              "string \"english,german,french\"");
    // The file id 1 << 40 does not fit in 32 bits, so finding 1099511627776 in the call log shows
    // that it is passed on whole. Unlike while Steam is off, the result is written here.
    RValue update = CallWith("steam_ugc_start_item_update", {RValue_MakeReal(480), RValue_MakeInt64(1LL << 40)});
    EXPECT_EQ(Describe(update), "int64 1280");
    EXPECT_NE(std::string(steam->CallLog()).find("StartItemUpdate(480, 1099511627776)"), std::string::npos);
    // A call that passes fewer arguments reads the missing ones as 0.
    EXPECT_EQ(Describe(CallWith("steam_activate_overlay", {})), "real 1");
    // Dialog 0 is Friends, so this name in the log shows which index the missing argument became.
    EXPECT_NE(std::string(steam->CallLog()).find("ActivateGameOverlay(Friends)"), std::string::npos);
}

TEST_F(SteamBuiltins, AFloatStatisticDropsTheFraction)
{
    SteamAppId = 480;
    InitSteamFunctions();
    // The client's report that the statistics have arrived is delivered before any is set; Queue
    // holds it and Step hands it over.
    UserStatsReceived_t received{};
    received.gameId = 480;
    received.result = kSteamResultOK;
    Queue(received);
    Step();
    EXPECT_EQ(Describe(CallWith("steam_set_stat_float", {Str("distance"), RValue_MakeReal(2.75)})), "real 1");
    // The client's own value is checked because Describe cuts fractions as well: "real 2" below
    // would also appear if 2.75 had been stored.
    EXPECT_EQ(steam->StatFloat("distance"), 2.0f);
    EXPECT_EQ(Describe(CallWith("steam_get_stat_float", {Str("distance")})), "real 2");
    // The session length keeps its fraction: 3 / 1.5 gives 2.0, while a length cut to 1 would give
    // 3.0.
    EXPECT_EQ(Describe(CallWith("steam_set_stat_avg_rate", {Str("rate"), RValue_MakeReal(3), RValue_MakeReal(1.5)})),
              "real 1");
    EXPECT_EQ(steam->StatFloat("rate"), 2.0f);
}

// A tag array gives its string items; without any string (or without an
// array) the answer is 0 and the client is not asked.
TEST_F(SteamBuiltins, TagsAreTheStringItemsOfTheFirstRow)
{
    SteamAppId = 480;
    InitSteamFunctions();
    struct Case {
        int kind;  // 0 mixed, 1 numbers only, 2 empty array, 3 a real, 4 a string
        const char* answer;
        // Null means that SetItemTags must not appear in the call log at all.
        const char* call;
    } cases[] = {
        {0, "real 1", "SetItemTags(7, [red,blue])"},
        {1, "real 0", nullptr},
        {2, "real 0", nullptr},
        {3, "real 0", nullptr},
        {4, "real 0", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        // The cases share one client, so the log of the first case would otherwise spoil the count
        // of 0 in the later ones.
        steam->ClearCallLog();
        std::vector<RValue> args = {RValue_MakeInt64(7), RValue_MakeUndefined()};
        // Points into the vector, so args must not grow while the tags are being built, and tags
        // is not used after args is moved into the call.
        RValue* tags = &args[1];
        if (k.kind == 0) {
            RValue a = Str("red"), b = RValue_MakeReal(5), c = Str("blue");
            // Storing an item turns the undefined value into an array. The number sits between the
            // strings to show that it is skipped and that "blue" after it is still found.
            RValue_SetWithIndex(tags, &a, 0);
            RValue_SetWithIndex(tags, &b, 1);
            RValue_SetWithIndex(tags, &c, 2);
            // The array keeps its own hold on the strings, so the local ones are released; the
            // real b needs none.
            RValue_Release(&a);
            RValue_Release(&c);
        } else if (k.kind == 1) {
            MakeRow(tags, {1, 2});
        } else if (k.kind == 2) {
            // Built by hand, since storing through an index would leave an item in the array.
            tags->kind = VALUE_ARRAY;
            tags->pRefArray = RefArray_Create(tags);
        } else if (k.kind == 3) {
            *tags = RValue_MakeReal(3);
        } else {
            *tags = Str("red");
        }
        EXPECT_EQ(Describe(CallWith("steam_ugc_set_item_tags", std::move(args))), k.answer);
        std::string calls = steam->CallLog();
        if (k.call)
            EXPECT_NE(calls.find(k.call), std::string::npos) << calls;
        else
            EXPECT_EQ(Count(calls, "SetItemTags"), 0);
    }
}

TEST_F(SteamBuiltins, ACloudFileReadsUpToItsFirstZeroByte)
{
    SteamAppId = 480;
    InitSteamFunctions();
    // The length is passed explicitly because the content has a zero byte inside: 3 letters, the
    // zero and 3 more letters make 7. The read stops at the zero, while the size still counts all
    // 7.
    steam->SetCloudFile("save.dat", "abc\0def", 7);
    EXPECT_EQ(Describe(CallWith("steam_file_read", {Str("save.dat")})), "string \"abc\"");
    EXPECT_EQ(Describe(CallWith("steam_file_size", {Str("save.dat")})), "real 7");
    // A file that does not exist gives an empty string, the same answer as while Steam is off.
    EXPECT_EQ(Describe(CallWith("steam_file_read", {Str("none.dat")})), "string \"\"");
}

}  // namespace
