// The global built-in variables: one row per variable that asserts what a
// write does (or that it is refused) and what a read gives, then the rules
// that matter on their own: the arguments and their bounds, the events that
// lives and health raise, the texts that captions and the last error keep,
// the working directory, and the input variables.

#include <ctime>
#include <functional>
#include <set>

#include "Files/Background/Background_Main.h"
#include "support/BackgroundFixtures.h"
#include "Files/Base/File_Helpers.h"
#include "Files/Function/Function_Date.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Shell.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Code/value_test_support.h"
#include "tests/Files/Variable/builtin_variables_test_support.h"

namespace {

class GlobalVariables : public BuiltinVariablesWorld {
protected:
    void SetUp() override
    {
        BuiltinVariablesWorld::SetUp();
        type = AddType("obj_thing");
        // Three rooms in the table, ordered 2, 0, 1.
        for (int i = 0; i < 3; ++i) Room_Add();
        // The bytes are handed over with a count of 3; the room rows depend on the order they
        // give, reading room_first as 2 and room_last as 1 rather than the table's first and last
        // index.
        static const uint8_t order[] = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        Room_LoadOrder(order, 3);
    }
    // Undoes the global state these tests change: the game header, the working directory, the room
    // table and the backgrounds, then hands over to the shared world's TearDown.
    void TearDown() override
    {
        g_GameHeader = GameHeaderInfo{};
        Variable_FreeWorkingDirectory();
        // Kept before freeing the table, because freeing it clears the current room; setting it
        // back right after makes the fixture's room current again before the base TearDown runs.
        CRoom* current = room;
        Room_FreeTable();  // also clears the current room
        SetCurrentRoom(current, 0);
        Background_FreeAll();
        BuiltinVariablesWorld::TearDown();
    }

    // The 73-character line of '#' that frames the working-directory announcement above and below,
    // used to build the exact expected output.
    static std::string Rule() { return std::string(73, '#') + "\n"; }

    // Object type added in SetUp; Make creates instances of it and OnEvent gives it the events the
    // lives and health test counts.
    int type = 0;
};

// The part of the broken-down time a current_* variable shows, read twice
// around the variable so that a change of second between them is tolerated.
void ExpectClockPart(const char* name, int (*part)(const struct tm&))
{
    // A read counts only when the clock part is the same before and after it, so a second, minute
    // or day rolling over between Date_GetCurrentTime and the variable's own read cannot give a
    // false failure; five tries are allowed.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int before = part(Date_GetCurrentTime());
        double read = BuiltinVariablesWorld::Real(nullptr, name);
        int after = part(Date_GetCurrentTime());
        if (before != after) continue;
        EXPECT_EQ(read, before) << name;
        return;
    }
    // Only reached when every one of the five attempts straddled a change of the part.
    ADD_FAILURE() << name << " kept changing";
}

}  // namespace

// Walks a table with one row per global built-in variable, each row asserting what a write does or
// that it is refused and what a read then gives; the closing loops prove the table has no
// duplicate and misses no variable from id 84 up.
TEST_F(GlobalVariables, EveryVariableHasARowThatShowsItsEffect)
{
    // A variable name and the checks for it; the loop below runs each check after ResetRunState,
    // so rows do not see each other's writes.
    struct Row {
        const char* name;
        std::function<void()> check;
    };
    // Builds the check for a read-only number: it reads the expected value and a write is refused.
    auto constant = [](const char* name, double value) {
        return [name, value]() {
            EXPECT_EQ(RealG(name), value) << name;
            ExpectReadOnly(nullptr, name);
        };
    };
    // Builds the check for argumentK: with k + 1 arguments slot k reads k * 10 and takes a write;
    // with only k arguments slot k is past the count, reads undefined and refuses a write with a
    // report. For k = 3: four arguments, argument3 reads 30, then three arguments and argument3 is
    // undefined.
    auto argumentK = [this](int k) {
        return [this, k]() {
            std::string name = "argument" + std::to_string(k);
            SetArguments(k + 1);
            EXPECT_EQ(RealG(name.c_str()), k * 10.0) << name;
            EXPECT_TRUE(SetG(name.c_str(), 5.5));
            EXPECT_EQ(m_args[k].val, 5.5);
            // Resetting to k arguments refills the slots, which is why slot k reads k * 10 again
            // below instead of the 5.5 just written.
            SetArguments(k);
            RValue past = Get(nullptr, name.c_str());
            EXPECT_EQ(RValue_Kind(past), VALUE_UNDEFINED) << name << " past the count";
            std::string out = Capture([&] { EXPECT_FALSE(SetG(name.c_str(), 1)); });
            EXPECT_EQ(m_args[k].val, k * 10.0) << "a write past the count stays outside the array";
            EXPECT_NE(out.find("illegal access of argument"), std::string::npos);
        };
    };
    // Builds the check for a read-only string with a fixed expected text.
    auto text = [](const char* name, const char* expected) {
        return [name, expected]() {
            EXPECT_EQ(TextG(name), expected) << name;
            ExpectReadOnly(nullptr, name);
        };
    };
    // Flags set from a real are rounded and set only when the result is above 0: 0.4 rounds to 0
    // and clears, 0.6 rounds to 1 and sets, -3 clears; a set flag reads back as 1.
    auto positiveFlag = [](const char* name, bool* flag) {
        return [name, flag]() {
            EXPECT_TRUE(SetG(name, 0.4));
            EXPECT_FALSE(*flag) << name << ": 0.4 rounds to 0";
            EXPECT_TRUE(SetG(name, 0.6));
            EXPECT_TRUE(*flag);
            EXPECT_EQ(RealG(name), 1);
            EXPECT_TRUE(SetG(name, -3));
            EXPECT_FALSE(*flag);
        };
    };
    // Captions start empty, keep an assigned string in the given RefString slot, and keep any
    // other value as its text, so 12 reads back as "12".
    auto caption = [](const char* name, RefString** slot) {
        return [name, slot]() {
            EXPECT_EQ(TextG(name), "") << "no caption yet";
            EXPECT_TRUE(SetG(name, "Points: "));
            EXPECT_STREQ((*slot)->m_pString, "Points: ");
            EXPECT_TRUE(SetG(name, 12));
            EXPECT_EQ(TextG(name), "12") << "any value is kept as its text";
        };
    };
    // Builds the check for a current_* variable: it must match the same part of
    // Date_GetCurrentTime and refuse writes.
    auto clockPart = [](const char* name, int (*part)(const struct tm&)) {
        return [name, part]() {
            ExpectClockPart(name, part);
            ExpectReadOnly(nullptr, name);
        };
    };

    std::vector<Row> rows = {
        {"argument_relative",
         [] {
             // The relative flag set to true reads back as the number 1.
             g_ActionRelative = true;
             EXPECT_EQ(RealG("argument_relative"), 1);
             ExpectReadOnly(nullptr, "argument_relative");
         }},
        {"argument",
         [this] {
             SetArguments(3);
             // With three arguments argument[2] reads 20; a string written there reads back
             // unchanged.
             EXPECT_EQ(RealG("argument", 2), 20);
             EXPECT_TRUE(SetG("argument", "two", 2));
             EXPECT_EQ(TextG("argument", 2), "two");
             EXPECT_TRUE(SetG("argument", 7, 40)) << "an index of 16 or more names argument 0";
             EXPECT_EQ(m_args[0].val, 7);
         }},
        {"argument_count",
         [this] {
             SetArguments(3);
             EXPECT_EQ(RealG("argument_count"), 3);
             ExpectReadOnly(nullptr, "argument_count");
         }},
        {"debug_mode",
         [] {
             // debug_mode is the inverse of bit 0 of the header flags: flags 0 reads 1 and flags 1
             // reads 0.
             g_GameHeader.flags = 0;
             EXPECT_EQ(RealG("debug_mode"), 1) << "bit 0 clear";
             g_GameHeader.flags = 1;
             EXPECT_EQ(RealG("debug_mode"), 0);
             ExpectReadOnly(nullptr, "debug_mode");
         }},
        {"pointer_invalid",
         [] {
             // A pointer value whose bits are all ones, as opposed to pointer_null below, which
             // holds a null pointer.
             RValue v = Get(nullptr, "pointer_invalid");
             EXPECT_EQ(RValue_Kind(v), VALUE_PTR);
             EXPECT_EQ(reinterpret_cast<intptr_t>(v.ptr), -1);
             ExpectReadOnly(nullptr, "pointer_invalid");
         }},
        {"pointer_null",
         [] {
             RValue v = Get(nullptr, "pointer_null");
             EXPECT_EQ(RValue_Kind(v), VALUE_PTR);
             EXPECT_EQ(v.ptr, nullptr);
             ExpectReadOnly(nullptr, "pointer_null");
         }},
        {"undefined",
         [] {
             RValue v = Get(nullptr, "undefined");
             EXPECT_EQ(RValue_Kind(v), VALUE_UNDEFINED);
             ExpectReadOnly(nullptr, "undefined");
         }},
        {"transition_kind",
         [this] {
             // The write returns true and prints exactly one fixed line; the kind then reads 0
             // whatever was written.
             std::string out = Capture([] { EXPECT_TRUE(SetG("transition_kind", "5")); });
             EXPECT_EQ(out,
                       "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                       "SV_TransitionKind() .\n");
             EXPECT_EQ(RealG("transition_kind"), 0) << "always falls back to 0";
         }},
        {"transition_steps",
         [] {
             EXPECT_TRUE(SetG("transition_steps", 30)) << "accepted";
             EXPECT_EQ(RealG("transition_steps"), 0) << "and ignored";
         }},
        {"score",
         [] {
             // 2.5 stores 2 and "3.5" stores 4: a string is converted first, then halves go to the
             // even neighbour.
             EXPECT_TRUE(SetG("score", 2.5));
             EXPECT_EQ(g_Score, 2) << "halves round to even";
             EXPECT_TRUE(SetG("score", "3.5"));
             EXPECT_EQ(RealG("score"), 4);
         }},
        {"lives",
         [] {
             // ResetRunState leaves lives at -1; a write rounds to a whole number, so 3.4 stores
             // 3.
             EXPECT_EQ(RealG("lives"), -1);
             EXPECT_TRUE(SetG("lives", 3.4));
             EXPECT_EQ(g_Lives, 3);
         }},
        {"health",
         [] {
             // Health starts at 100 and keeps fractions, unlike lives.
             EXPECT_EQ(RealG("health"), 100);
             EXPECT_TRUE(SetG("health", 37.25));
             EXPECT_EQ(g_Health, 37.25) << "a real, not rounded";
         }},
        {"game_id",
         [] {
             // The header's numeric id is read straight through and cannot be written.
             g_GameHeader.gameId = 4242;
             EXPECT_EQ(RealG("game_id"), 4242);
             ExpectReadOnly(nullptr, "game_id");
         }},
        {"game_guid", text("game_guid", "")},
        {"game_display_name",
         [] {
             g_GameHeader.displayName = "Corvane";
             EXPECT_EQ(TextG("game_display_name"), "Corvane");
             ExpectReadOnly(nullptr, "game_display_name");
         }},
        {"game_project_name",
         [] {
             g_GameHeader.projectName = "corvane_project";
             EXPECT_EQ(TextG("game_project_name"), "corvane_project");
         }},
        {"game_save_id",
         [] {
             // The save id is the save directory itself, ending in '/'.
             std::string save = GetSaveDirectory();
             EXPECT_EQ(TextG("game_save_id"), save);
             EXPECT_EQ(save.back(), '/');
             ExpectReadOnly(nullptr, "game_save_id");
         }},
        {"working_directory",
         [] {
             EXPECT_EQ(TextG("working_directory"), "") << "before the game file is found";
             // Setting the directory prints its announcement; stdout is captured and dropped so
             // only the stored value is checked here.
             testing::internal::CaptureStdout();
             // The directory kept is the path up to and including its last '/'.
             Variable_SetWorkingDirectory("/games/corvane/game.ios");
             testing::internal::GetCapturedStdout();
             EXPECT_EQ(TextG("working_directory"), "/games/corvane/");
             ExpectReadOnly(nullptr, "working_directory");
         }},
        {"temp_directory", text("temp_directory", "")},
        {"program_directory",
         [] {
             // File_ExtractDir hands back memory the test frees with MEM_FREE after comparing.
             char* dir = File_ExtractDir(Mac_GetExecutablePath());
             EXPECT_EQ(TextG("program_directory"), dir);
             EXPECT_NE(std::string(dir), "");
             MEM_FREE(dir);
             ExpectReadOnly(nullptr, "program_directory");
         }},
        {"mouse_x",
         [] {
             // mouse_x reads device 0's x.
             IO_MouseState.x[0] = 321;
             EXPECT_EQ(RealG("mouse_x"), 321);
             ExpectReadOnly(nullptr, "mouse_x");
         }},
        {"mouse_y",
         [] {
             // Device 1 gets another y to show that only device 0 is read.
             IO_MouseState.y[0] = -12;
             IO_MouseState.y[1] = 99;
             EXPECT_EQ(RealG("mouse_y"), -12) << "device 0";
         }},
        {"mouse_button",
         [] {
             // 2.4 rounds to button 2; 0 is outside 1 to 3, so the button stays 2.
             EXPECT_TRUE(SetG("mouse_button", 2.4));
             EXPECT_EQ(IO_GetMouseButton(0), 2);
             EXPECT_TRUE(SetG("mouse_button", 0));
             EXPECT_EQ(RealG("mouse_button"), 2) << "only buttons 1 to 3 are kept";
         }},
        {"mouse_lastbutton",
         [] {
             // A write sets device 0's last button only; device 1 stays 0, and 4 is out of range
             // and leaves 3.
             EXPECT_TRUE(SetG("mouse_lastbutton", 3));
             EXPECT_EQ(IO_GetLastButton(0), 3);
             EXPECT_EQ(IO_GetLastButton(1), 0);
             EXPECT_TRUE(SetG("mouse_lastbutton", 4));
             EXPECT_EQ(RealG("mouse_lastbutton"), 3);
         }},
        {"keyboard_key",
         [] {
             // Keys of 256 and up are ignored for keyboard_key, while keyboard_lastkey below keeps
             // 300 with no such bound.
             EXPECT_TRUE(SetG("keyboard_key", 65));
             EXPECT_EQ(IO_GetCurrentKey(), 65);
             EXPECT_TRUE(SetG("keyboard_key", 256));
             EXPECT_EQ(RealG("keyboard_key"), 65) << "keys of 256 and up are ignored";
         }},
        {"keyboard_lastkey",
         [] {
             EXPECT_TRUE(SetG("keyboard_lastkey", 300));
             EXPECT_EQ(IO_GetLastKey(), 300);
             EXPECT_EQ(RealG("keyboard_lastkey"), 300);
         }},
        {"keyboard_lastchar",
         [] {
             // A read gives the stored character encoded as UTF-8, so character 0xE9 reads as two
             // bytes.
             IO_SetLastChar(0xE9);
             EXPECT_EQ(TextG("keyboard_lastchar"), "\xC3\xA9") << "two UTF-8 bytes";
             // A write keeps only the first character of a string, decoded from UTF-8, so "AB"
             // stores 65 and reads back as "A".
             EXPECT_TRUE(SetG("keyboard_lastchar", "AB"));
             EXPECT_EQ(IO_GetLastChar(), 65);
             EXPECT_EQ(TextG("keyboard_lastchar"), "A");
             EXPECT_TRUE(SetG("keyboard_lastchar", "\xC3\xA9t\xC3\xA9"));
             EXPECT_EQ(IO_GetLastChar(), 0xE9) << "the first character, not its first byte";
             EXPECT_EQ(TextG("keyboard_lastchar"), "\xC3\xA9");
             EXPECT_TRUE(SetG("keyboard_lastchar", "zebra"));
             EXPECT_EQ(IO_GetLastChar(), 'z');
             EXPECT_TRUE(SetG("keyboard_lastchar", 66)) << "accepted";
             EXPECT_EQ(IO_GetLastChar(), 'z') << "but a number is ignored";
             // The empty string stores character 0.
             EXPECT_TRUE(SetG("keyboard_lastchar", ""));
             EXPECT_EQ(IO_GetLastChar(), 0);
         }},
        {"keyboard_string",
         [] {
             // The string is kept byte for byte, multi-byte characters included.
             EXPECT_TRUE(SetG("keyboard_string", "h\xC3\xA9llo"));
             EXPECT_EQ(TextG("keyboard_string"), "h\xC3\xA9llo");
             EXPECT_TRUE(SetG("keyboard_string", 5));
             EXPECT_EQ(TextG("keyboard_string"), "") << "a number empties it";
         }},
        {"cursor_sprite",
         [] {
             // The cursor sprite starts at -1; 4.6 rounds to 5.
             EXPECT_EQ(RealG("cursor_sprite"), -1);
             EXPECT_TRUE(SetG("cursor_sprite", 4.6));
             EXPECT_EQ(g_CursorSprite, 5);
         }},
        {"show_score",
         [] {
             // Unlike show_lives and show_health, a write here also records that the game chose
             // the score display.
             EXPECT_FALSE(g_ScoreDisplayChosen);
             EXPECT_TRUE(SetG("show_score", 0));
             EXPECT_FALSE(g_ShowScore);
             EXPECT_TRUE(g_ScoreDisplayChosen) << "the game chose the score display";
             EXPECT_TRUE(SetG("show_score", 0.6));
             EXPECT_EQ(RealG("show_score"), 1);
         }},
        {"show_lives", positiveFlag("show_lives", &g_ShowLives)},
        {"show_health", positiveFlag("show_health", &g_ShowHealth)},
        {"caption_score", caption("caption_score", &g_pCaptionScore)},
        {"caption_lives", caption("caption_lives", &g_pCaptionLives)},
        {"caption_health", caption("caption_health", &g_pCaptionHealth)},
        {"fps",
         [] {
             // fps reads the whole frame count as set.
             g_Fps = 58;
             EXPECT_EQ(RealG("fps"), 58);
             ExpectReadOnly(nullptr, "fps");
         }},
        {"fps_real",
         [] {
             // 59.5 is exact as a float, so the double read can be compared for equality.
             g_FpsReal = 59.5f;
             EXPECT_EQ(RealG("fps_real"), 59.5);
             ExpectReadOnly(nullptr, "fps_real");
         }},
        {"current_time",
         [] {
             // The time just before the read, in milliseconds since the epoch; the variable must
             // be a whole number no earlier than this and within a minute of it, which allows for
             // a slow run.
             struct timespec ts;
             clock_gettime(CLOCK_REALTIME, &ts);
             double before = double(int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
             double now = RealG("current_time");
             EXPECT_GE(now, before) << "milliseconds of the time of day";
             EXPECT_LT(now, before + 60000);
             EXPECT_EQ(now, std::floor(now));
             ExpectReadOnly(nullptr, "current_time");
         }},
        {"current_year", clockPart("current_year", [](const struct tm& t) { return t.tm_year + 1900; })},
        {"current_month", clockPart("current_month", [](const struct tm& t) { return t.tm_mon + 1; })},
        {"current_day", clockPart("current_day", [](const struct tm& t) { return t.tm_mday; })},
        {"current_weekday", clockPart("current_weekday", [](const struct tm& t) { return t.tm_wday; })},
        {"current_hour", clockPart("current_hour", [](const struct tm& t) { return t.tm_hour; })},
        {"current_minute", clockPart("current_minute", [](const struct tm& t) { return t.tm_min; })},
        {"current_second", clockPart("current_second", [](const struct tm& t) { return t.tm_sec; })},
        {"event_type",
         [] {
             // The four event variables read the runner's current event type, number, object and
             // action as they are set.
             Current_Event_Type = EVENT_STEP;
             EXPECT_EQ(RealG("event_type"), EVENT_STEP);
             ExpectReadOnly(nullptr, "event_type");
         }},
        {"event_number",
         [] {
             Current_Event_Number = 2;
             EXPECT_EQ(RealG("event_number"), 2);
         }},
        {"event_object",
         [] {
             Current_Event_Object = 17;
             EXPECT_EQ(RealG("event_object"), 17);
         }},
        {"event_action",
         [] {
             Current_Event_Action = 3;
             EXPECT_EQ(RealG("event_action"), 3);
             ExpectReadOnly(nullptr, "event_action");
         }},
        {"secure_mode", constant("secure_mode", 0)},
        {"error_occurred",
         [] {
             // The flag is set by a threshold: 0.5 and above set it and 0.49 clears it, so 0.5 is
             // not rounded to even here as it is for score.
             EXPECT_TRUE(SetG("error_occurred", 0.5));
             EXPECT_TRUE(g_ErrorOccurred) << "0.5 and more";
             EXPECT_TRUE(SetG("error_occurred", 0.49));
             EXPECT_FALSE(g_ErrorOccurred);
             EXPECT_TRUE(SetG("error_occurred", "1")) << "a string is converted";
             EXPECT_EQ(RealG("error_occurred"), 1);
         }},
        {"error_last",
         [] {
             // The last error starts empty and keeps any value as text; a real is written with two
             // decimals, so 2.5 reads "2.50".
             EXPECT_EQ(TextG("error_last"), "");
             EXPECT_TRUE(SetG("error_last", "custom"));
             EXPECT_EQ(TextG("error_last"), "custom");
             EXPECT_TRUE(SetG("error_last", 2.5));
             EXPECT_EQ(TextG("error_last"), "2.50") << "a real as its text";
         }},
        {"application_surface",
         [] {
             // Before any surface the id is this constant taken as a signed 32-bit int; once the
             // id is set to 0 it reads 0.
             EXPECT_EQ(RealG("application_surface"), double(int32_t(0xFEEEDEADu))) << "none yet";
             g_ApplicationSurfaceId = 0;
             EXPECT_EQ(RealG("application_surface"), 0);
             ExpectReadOnly(nullptr, "application_surface");
         }},
        {"os_type", constant("os_type", 1)},
        {"os_device", constant("os_device", -1)},
        {"os_version", constant("os_version", Mac_GetOSVersion())},
        {"os_browser", constant("os_browser", -1)},
        {"browser_width", constant("browser_width", 0)},
        {"browser_height", constant("browser_height", 0)},
    };
    // Adds the rows argument0 to argument15.
    for (int k = 0; k < 16; ++k) {
        // The names are static because Row keeps only a const char*; the strings must outlive this
        // loop for the table walk below.
        static std::string names[16];
        names[k] = "argument" + std::to_string(k);
        rows.push_back({names[k].c_str(), argumentK(k)});
    }
    // Background and view variables: number n for an index below 8, else 0.
    auto bgFloat = [this](const char* name, float CRoomBackground::*field) {
        return [this, name, field]() {
            EXPECT_TRUE(SetG(name, 0.1, 3));
            EXPECT_EQ(room->m_pBackgrounds[3]->*field, 0.1f) << name;
            EXPECT_EQ(RealG(name, 3), double(0.1f));
            EXPECT_TRUE(SetG(name, 7, 12));
            EXPECT_EQ(room->m_pBackgrounds[0]->*field, 7.0f) << "index 12 names background 0";
        };
    };
    // Checks a flag of a background: 1 sets it, 0.4 rounds to 0 and clears it, 8 lands on
    // background 0, and a read with no index also reads background 0.
    auto bgFlag = [this](const char* name, bool CRoomBackground::*field) {
        return [this, name, field]() {
            EXPECT_TRUE(SetG(name, 1, 7));
            EXPECT_TRUE(room->m_pBackgrounds[7]->*field) << name;
            EXPECT_TRUE(SetG(name, 0.4, 7));
            EXPECT_FALSE(room->m_pBackgrounds[7]->*field) << "0.4 rounds to 0";
            EXPECT_TRUE(SetG(name, 1, 8));
            EXPECT_TRUE(room->m_pBackgrounds[0]->*field) << "index 8 names background 0";
            EXPECT_EQ(RealG(name, ARRAY_INDEX_NONE), 1) << "no index: background 0";
        };
    };
    // Checks a float field of a view: view 7 is the last in range and index 8 lands on view 0.
    auto viewFloat = [this](const char* name, float CView::*field) {
        return [this, name, field]() {
            EXPECT_TRUE(SetG(name, 0.1, 7));
            EXPECT_EQ(room->m_pViews[7]->*field, 0.1f) << name;
            EXPECT_EQ(RealG(name, 7), double(0.1f));
            EXPECT_TRUE(SetG(name, -3, 8));
            EXPECT_EQ(room->m_pViews[0]->*field, -3.0f) << "index 8 names view 0";
        };
    };
    // Checks an int field of a view: 2.5 stores 2, the string "41" is converted, index -1 lands on
    // view 0, and a read with no index reads view 0 too.
    auto viewInt = [this](const char* name, int32_t CView::*field) {
        return [this, name, field]() {
            EXPECT_TRUE(SetG(name, 2.5, 1));
            EXPECT_EQ(room->m_pViews[1]->*field, 2) << name << ": halves round to even";
            EXPECT_TRUE(SetG(name, "41", -1));
            EXPECT_EQ(room->m_pViews[0]->*field, 41) << "index -1 names view 0";
            EXPECT_EQ(RealG(name), 41);
        };
    };
    // Both spellings share room->m_colour, so each row checks both names; -1 is stored as
    // 0xFFFFFFFF and reads back unsigned as 4294967295.
    auto bgColour = [this](const char* name) {
        return [this, name]() {
            EXPECT_TRUE(SetG(name, 0xFF8040));
            EXPECT_EQ(room->m_colour, 0xFF8040u) << name;
            EXPECT_TRUE(SetG(name, -1));
            EXPECT_EQ(RealG("background_color"), 4294967295.0) << "unsigned, one colour for both spellings";
            EXPECT_EQ(RealG("background_colour"), 4294967295.0);
        };
    };
    // Both spellings share room->m_showColour; 0 clears it and 0.6 rounds to 1 and sets it.
    auto bgShowColour = [this](const char* name) {
        return [this, name]() {
            EXPECT_TRUE(SetG(name, 0));
            EXPECT_FALSE(room->m_showColour) << name;
            EXPECT_EQ(RealG("background_showcolor"), 0);
            EXPECT_EQ(RealG("background_showcolour"), 0);
            EXPECT_TRUE(SetG(name, 0.6));
            EXPECT_TRUE(room->m_showColour);
        };
    };
    std::vector<Row> roomRows = {
        {"room",
         [this] {
             // room reads the current room; a write only requests a change: 1.6 asks for room 2, a
             // string is converted, and a request sets the transition kind back to 0.
             EXPECT_EQ(RealG("room"), 0);
             EXPECT_TRUE(SetG("room", 1.6));
             EXPECT_EQ(New_Room, 2) << "rounded, requested for the end of the step";
             g_TransitionKind = 3;
             EXPECT_TRUE(SetG("room", "1"));
             EXPECT_EQ(New_Room, 1) << "a string is converted";
             EXPECT_EQ(g_TransitionKind, 0);
             EXPECT_EQ(Current_Room, 0) << "the room itself changes later";
             // Room 9 is not in the three-room table, so the write gives a fatal report, captured
             // here.
             std::string out = Capture([] { SetG("room", 9); });
             EXPECT_NE(out.find("Unexisting room number: 9"), std::string::npos);
             EXPECT_EQ(New_Room, ROOM_CHANGE_NONE) << "Capture forgets the -400 the fatal error left";
         }},
        {"room_first",
         [] {
             // room_first and room_last follow the load order given in SetUp, not the table's own
             // indexes.
             EXPECT_EQ(RealG("room_first"), 2);
             ExpectReadOnly(nullptr, "room_first");
         }},
        {"room_last",
         [] {
             EXPECT_EQ(RealG("room_last"), 1);
             ExpectReadOnly(nullptr, "room_last");
         }},
        {"instance_count",
         [this] {
             // Counted against the active list as it was, since earlier rows and the fixture may
             // already hold instances.
             int before = room->m_Active.count;
             Make(type);
             Make(type);
             EXPECT_EQ(RealG("instance_count"), before + 2);
             ExpectReadOnly(nullptr, "instance_count");
         }},
        {"instance_id",
         [this] {
             // instance_id[i] is the id of the i-th active instance; an index at or past the
             // count, a negative one or none reads -4.
             CInstance* a = Make(type);
             CInstance* b = Make(type);
             int count = room->m_Active.count;
             EXPECT_EQ(RealG("instance_id", count - 2), a->i_id);
             EXPECT_EQ(RealG("instance_id", count - 1), b->i_id);
             EXPECT_EQ(RealG("instance_id", count), -4) << "past the count: noone";
             EXPECT_EQ(RealG("instance_id", -1), -4);
             EXPECT_EQ(RealG("instance_id", ARRAY_INDEX_NONE), -4);
         }},
        {"room_width",
         [this] {
             // Room sizes round halves to even: 100.5 stores 100 and 101.5 stores 102.
             EXPECT_TRUE(SetG("room_width", 100.5));
             EXPECT_EQ(room->m_width, 100);
             EXPECT_EQ(RealG("room_width"), 100);
         }},
        {"room_height",
         [this] {
             EXPECT_TRUE(SetG("room_height", 101.5));
             EXPECT_EQ(room->m_height, 102);
         }},
        {"room_caption",
         [this] {
             // A string is kept as the caption; a value that is not a string leaves none, and a
             // read then gives the empty string.
             EXPECT_TRUE(SetG("room_caption", "Arena"));
             EXPECT_STREQ(room->m_pCaption, "Arena");
             EXPECT_EQ(TextG("room_caption"), "Arena");
             EXPECT_TRUE(SetG("room_caption", 5));
             EXPECT_EQ(room->m_pCaption, nullptr) << "a value that is not a string keeps no caption";
             EXPECT_EQ(TextG("room_caption"), "");
         }},
        {"room_speed",
         [this] {
             // The speed is truncated, so 59.6 stores 59 and 0.6 truncates to 0 and is refused;
             // Capture swallows the report.
             EXPECT_TRUE(SetG("room_speed", 59.6));
             EXPECT_EQ(room->m_speed, 59) << "truncated";
             EXPECT_EQ(RealG("room_speed"), 59);
             Capture([] { EXPECT_FALSE(SetG("room_speed", 0.6)); });
             EXPECT_EQ(room->m_speed, 59);
         }},
        {"room_persistent",
         [this] {
             // 0.6 rounds to 1 and makes the room persistent.
             EXPECT_TRUE(SetG("room_persistent", 0.6));
             EXPECT_TRUE(room->m_persistent);
             EXPECT_EQ(RealG("room_persistent"), 1);
         }},
        {"background_color", bgColour("background_color")},
        {"background_colour", bgColour("background_colour")},
        {"background_showcolor", bgShowColour("background_showcolor")},
        {"background_showcolour", bgShowColour("background_showcolour")},
        {"background_visible", bgFlag("background_visible", &CRoomBackground::visible)},
        {"background_foreground", bgFlag("background_foreground", &CRoomBackground::foreground)},
        {"background_index",
         [this] {
             // 4.5 stores index 4, halves going to even.
             EXPECT_TRUE(SetG("background_index", 4.5, 2));
             EXPECT_EQ(room->m_pBackgrounds[2]->index, 4);
             EXPECT_EQ(RealG("background_index", 2), 4);
         }},
        {"background_x", bgFloat("background_x", &CRoomBackground::x)},
        {"background_y", bgFloat("background_y", &CRoomBackground::y)},
        {"background_width",
         [this] {
             // The width is that of the background asset the slot's index names; AddSized returns
             // the new asset's id, so bg + 1 names no asset and reads 0.
             int32_t bg = BackgroundFixtures::AddSized(64, 32);
             room->m_pBackgrounds[5]->index = bg;
             EXPECT_EQ(RealG("background_width", 5), 64);
             room->m_pBackgrounds[5]->index = bg + 1;
             EXPECT_EQ(RealG("background_width", 5), 0) << "no such background";
             ExpectReadOnly(nullptr, "background_width");
         }},
        {"background_height",
         [this] {
             // Index 30 is past 7 and reads background 0, which was pointed at the 64 by 32 asset.
             int32_t bg = BackgroundFixtures::AddSized(64, 32);
             room->m_pBackgrounds[0]->index = bg;
             EXPECT_EQ(RealG("background_height", 30), 32) << "index 30 names background 0";
         }},
        {"background_htiled", bgFlag("background_htiled", &CRoomBackground::htiled)},
        {"background_vtiled", bgFlag("background_vtiled", &CRoomBackground::vtiled)},
        {"background_xscale", bgFloat("background_xscale", &CRoomBackground::xscale)},
        {"background_yscale", bgFloat("background_yscale", &CRoomBackground::yscale)},
        {"background_hspeed", bgFloat("background_hspeed", &CRoomBackground::hspeed)},
        {"background_vspeed", bgFloat("background_vspeed", &CRoomBackground::vspeed)},
        {"background_blend",
         [this] {
             // The blend keeps -1 as all bits set and reads back unsigned.
             EXPECT_TRUE(SetG("background_blend", -1, 6));
             EXPECT_EQ(room->m_pBackgrounds[6]->blend, 0xFFFFFFFFu);
             EXPECT_EQ(RealG("background_blend", 6), 4294967295.0) << "unsigned";
         }},
        {"background_alpha", bgFloat("background_alpha", &CRoomBackground::alpha)},
        {"view_enabled",
         [this] {
             // -1 clears the flag because only a value above 0 sets it.
             EXPECT_TRUE(SetG("view_enabled", 1));
             EXPECT_TRUE(room->m_enableViews);
             EXPECT_TRUE(SetG("view_enabled", -1));
             EXPECT_FALSE(room->m_enableViews) << "a positive flag";
         }},
        {"view_current",
         [] {
             // view_current is 0 outside view drawing and otherwise follows g_CurrentViewIndex.
             EXPECT_EQ(RealG("view_current"), 0) << "outside view drawing";
             g_CurrentViewIndex = 3;
             EXPECT_EQ(RealG("view_current"), 3);
             ExpectReadOnly(nullptr, "view_current");
         }},
        {"view_visible",
         [this] {
             // Index 4 and index 8, which lands on view 0, are both set; 0.4 rounds to 0 and
             // clears view 4.
             EXPECT_TRUE(SetG("view_visible", 1, 4));
             EXPECT_TRUE(room->m_pViews[4]->visible);
             EXPECT_TRUE(SetG("view_visible", 1, 8));
             EXPECT_TRUE(room->m_pViews[0]->visible) << "index 8 names view 0";
             EXPECT_TRUE(SetG("view_visible", 0.4, 4));
             EXPECT_FALSE(room->m_pViews[4]->visible);
         }},
        {"view_xview", viewFloat("view_xview", &CView::xview)},
        {"view_yview", viewFloat("view_yview", &CView::yview)},
        {"view_wview", viewFloat("view_wview", &CView::wview)},
        {"view_hview", viewFloat("view_hview", &CView::hview)},
        {"view_xport", viewInt("view_xport", &CView::xport)},
        {"view_yport", viewInt("view_yport", &CView::yport)},
        {"view_wport", viewInt("view_wport", &CView::wport)},
        {"view_hport", viewInt("view_hport", &CView::hport)},
        {"view_angle", viewFloat("view_angle", &CView::angle)},
        {"view_hborder", viewInt("view_hborder", &CView::hborder)},
        {"view_vborder", viewInt("view_vborder", &CView::vborder)},
        {"view_hspeed", viewInt("view_hspeed", &CView::hspeed)},
        {"view_vspeed", viewInt("view_vspeed", &CView::vspeed)},
        {"view_object", viewInt("view_object", &CView::index)},
        {"view_surface_id", viewInt("view_surface_id", &CView::surfaceId)},
        {"view_camera", viewInt("view_camera", &CView::cameraId)},
    };
    // The room, background and view rows join the global and argument rows so one walk covers them
    // all.
    rows.insert(rows.end(), roomRows.begin(), roomRows.end());

    // Every name seen so far, to catch a duplicate row and to check coverage after the walk.
    std::set<std::string> named;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(named.insert(row.name).second) << "one row per variable";
        // ASSERT stops the walk when a row names an id below 84, which this table does not cover.
        int id = Variable_BuiltIn_Find(row.name);
        ASSERT_GE(id, 84) << "a global or platform variable";
        // Each check starts from the run defaults, such as lives -1 and health 100, which the rows
        // assert.
        ResetRunState();
        row.check();
    }
    // Every built-in id from 84 up must have exactly one row, so a variable added without one
    // fails here.
    for (int id = 84; id < Variable_BuiltIn_Count(); ++id)
        EXPECT_EQ(named.count(Variable_BuiltIn_GetName(id)), 1u) << Variable_BuiltIn_GetName(id);
}

// Reading arguments depends on the count the running script was called with, not on the slots that
// exist.
TEST_F(GlobalVariables, ArgumentsReadInsideTheCountOnly)
{
    SetArguments(3);
    EXPECT_EQ(RealG("argument_count"), 3);
    RValue fifth = Get(nullptr, "argument5");
    EXPECT_EQ(RValue_Kind(fifth), VALUE_UNDEFINED) << "argument5 of a script called with 3";
    EXPECT_EQ(RealG("argument2"), 20);

    // Index 3 equals the count, -1 is negative and ARRAY_INDEX_NONE gives no index; each read
    // prints a fatal report, and with the report captured the read still yields undefined.
    for (int32_t index : {3, -1, ARRAY_INDEX_NONE}) {
        bool ok = false;
        RValue v = RValue_MakeUndefined();
        std::string out = Capture([&] { v = Get(nullptr, "argument", index, &ok); });
        EXPECT_NE(out.find("FATAL ERROR in"), std::string::npos) << index;
        EXPECT_NE(out.find("illegal access of argument, argument is not provided to script"), std::string::npos);
        EXPECT_EQ(RValue_Kind(v), VALUE_UNDEFINED) << "when the game goes on, the missing argument is undefined";
    }
}

TEST_F(GlobalVariables, ArgumentReadsCopyAndIndexTheArgument)
{
    SetArguments(2);
    RValue text = RValue_MakeUndefined();
    // The string is built in a temporary, assigned into slot 1 and the temporary released, so slot
    // 1 holds the only reference before the read.
    RValue_SetString(&text, "shared");
    RValue_Assign(&m_args[1], &text);
    RValue_Release(&text);
    // The read copies the argument: the copy shares the string record and raises its count to 2,
    // and releasing the copy brings it back down.
    RValue copy = Get(nullptr, "argument", 1);
    EXPECT_EQ(copy.pRefString, m_args[1].pRefString) << "a copy shares the string";
    EXPECT_EQ(m_args[1].pRefString->m_refCount, 2);
    RValue_Release(&copy);

    // argumentK indexes the argument: an element written there reads back.
    EXPECT_TRUE(SetG("argument0", 8, 2));
    ASSERT_EQ(RValue_Kind(m_args[0]), VALUE_ARRAY) << "the argument became an array";
    EXPECT_EQ(RealG("argument0", 2), 8);
    EXPECT_TRUE(SetG("argument", 1.5, 0)) << "argument[0] replaces the whole argument";
    EXPECT_EQ(RValue_Kind(m_args[0]), VALUE_REAL);
    EXPECT_EQ(m_args[0].val, 1.5);
}

// The argument array holds exactly argument-count values: a write at or past
// the count (also through the fallback of large indexes to argument 0) is
// refused with a non-fatal report and touches nothing outside the array.
TEST_F(GlobalVariables, ArgumentWritesPastTheCountAreRefused)
{
    // Each case gives the argument count, the variable, the index used and the slot that must not
    // change. For {0, "argument", 20, 0}: index 20 falls back to argument 0, which is past a count
    // of 0, so the write is refused.
    const struct {
        int count;
        const char* name;
        int32_t index;
        int slot;  // the slot that must stay as it was
    } cases[] = {
        {3, "argument", 3, 3},  {3, "argument", 15, 15}, {0, "argument", 20, 0}, {0, "argument", ARRAY_INDEX_NONE, 0},
        {3, "argument3", ARRAY_INDEX_NONE, 3}, {3, "argument15", 0, 15}, {0, "argument0", ARRAY_INDEX_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " index " + std::to_string(c.index));
        SetArguments(c.count);
        std::string out = Capture([&] { EXPECT_FALSE(SetG(c.name, 99, c.index)); });
        EXPECT_NE(out.find("illegal access of argument, argument is not provided to script"), std::string::npos);
        EXPECT_EQ(out.find("FATAL"), std::string::npos) << "not fatal";
        EXPECT_EQ(m_args[c.slot].val, c.slot * 10.0);
        // All twenty slots are checked, so a write that strayed into any other slot is caught as
        // well.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(m_args[i].val, i * 10.0) << "argument " << i;
    }
    // No running script at all.
    g_pCurrentArguments = nullptr;
    g_CurrentArgumentCount = 0;
    Capture([] { EXPECT_FALSE(SetG("argument", 1, 0)); });
    RValue none = Get(nullptr, "argument4");
    EXPECT_EQ(RValue_Kind(none), VALUE_UNDEFINED);
}

TEST_F(GlobalVariables, LivesAndHealthRaiseTheirEventOnceWhenTheyRunOut)
{
    // Event other 6 is the one lives raise and other 9 the one health raises; the event lists are
    // built after both are registered.
    OnEvent(type, EVENT_OTHER, 6);
    OnEvent(type, EVENT_OTHER, 9);
    Object_CreateEventLists();
    CInstance* a = Make(type);
    CInstance* b = Make(type);
    CInstance* gone = Make(type);
    // A marked instance is skipped, so each event reaches two instances, not three.
    gone->i_marked = true;

    // The event is raised when the value goes from above 0 to 0 or below: -1 to 1 raises nothing,
    // 1 to 0 raises it for a and b in creation order.
    EXPECT_TRUE(SetG("lives", 1));
    EXPECT_TRUE(g_EventHits.empty()) << "from -1 to 1: nothing";
    EXPECT_TRUE(SetG("lives", 0));
    ASSERT_EQ(g_EventHits.size(), 2u) << "once for each live instance";
    EXPECT_EQ(g_EventHits[0].self, a);
    EXPECT_EQ(g_EventHits[1].self, b);
    EXPECT_EQ(g_EventHits[0].type, EVENT_OTHER);
    EXPECT_EQ(g_EventHits[0].number, 6);
    g_EventHits.clear();
    // Already at 0 or below, -1 raises nothing, and 0.4 rounds to 0, which is no crossing; 0.6
    // rounds to 1, so -0.6, rounding to -1, crosses again.
    EXPECT_TRUE(SetG("lives", -1));
    EXPECT_TRUE(SetG("lives", 0.4));
    EXPECT_TRUE(g_EventHits.empty()) << "from 0 to -1, and 0.4 rounding to 0, raise nothing";
    EXPECT_TRUE(SetG("lives", 0.6));
    EXPECT_EQ(g_Lives, 1);
    EXPECT_TRUE(SetG("lives", -0.6));
    EXPECT_EQ(g_EventHits.size(), 2u) << "from 1 to -1";
    g_EventHits.clear();

    // Health is not rounded: 0.25 is still above 0 and raises nothing, 0 raises event 9, and -5
    // from 0 is no crossing.
    EXPECT_TRUE(SetG("health", 0.25));
    EXPECT_TRUE(g_EventHits.empty());
    EXPECT_TRUE(SetG("health", 0));
    ASSERT_EQ(g_EventHits.size(), 2u);
    EXPECT_EQ(g_EventHits[0].number, 9);
    EXPECT_TRUE(SetG("health", -5));
    EXPECT_EQ(g_EventHits.size(), 2u);
    Object_FreeEventLists();
}

// Captions and the last error keep the text of whatever is assigned and give
// back the text they replace; a string is kept by reference, not copied.
TEST_F(GlobalVariables, TextSettingsKeepAnyValueAndReleaseTheOldText)
{
    // Once the captions and the last error are freed at the end, the whole test must leave the
    // same allocated blocks as before it.
    MemorySnapshot before = TakeMemorySnapshot();
    for (const char* name : {"caption_score", "caption_lives", "caption_health", "error_last"}) {
        SCOPED_TRACE(name);
        // s holds one reference to its string record, so the counts below show what the setting
        // takes and gives back.
        WriteValue s("first");
        EXPECT_TRUE(SetG(name, s));
        EXPECT_EQ(s.v.pRefString->m_refCount, 2) << "the setting holds the string's record";
        EXPECT_TRUE(SetG(name, 3));
        EXPECT_EQ(s.v.pRefString->m_refCount, 1) << "and lets it go when replaced";
        EXPECT_EQ(TextG(name), "3");
        // An undefined value is kept as the text "undefined".
        EXPECT_TRUE(SetG(name, RValue_MakeUndefined()));
        EXPECT_EQ(TextG(name), "undefined");
        RValue array = RValue_MakeUndefined();
        RValue one = RValue_MakeReal(1);
        RValue_SetWithIndex(&array, &one, 0);
        EXPECT_TRUE(SetG(name, array));
        EXPECT_NE(TextG(name), "") << "an array has a text too";
        RValue_Release(&array);
        // Assigning the record the setting already holds must leave it intact: the read after
        // still gives "first".
        EXPECT_TRUE(SetG(name, s));
        EXPECT_TRUE(SetG(name, s)) << "assigning the same string again";
        EXPECT_EQ(TextG(name), "first");
    }
    // The captions are freed and the last error released by hand so the snapshot compares equal.
    Run_FreeCaptions();
    RefString_Release(g_pLastError);
    g_pLastError = nullptr;
    ExpectSameBlocks(before, TakeMemorySnapshot());
}

TEST_F(GlobalVariables, WorkingDirectoryIsAnnouncedOnceFromTheGameFile)
{
    // The first call prints the framed line with the directory, the part of the path up to its
    // last '/'.
    std::string out = Capture([] { Variable_SetWorkingDirectory("/a/b/game.ios"); });
    EXPECT_EQ(out, Rule() + "####!!!!$$$$$$ pwd - /a/b/\n" + Rule());
    EXPECT_EQ(TextG("working_directory"), "/a/b/");
    out = Capture([] { Variable_SetWorkingDirectory("/other/game.ios"); });
    EXPECT_EQ(out, "") << "a second call keeps the first directory";
    EXPECT_EQ(TextG("working_directory"), "/a/b/");

    // A bare name and a file at the root give no directory; with both separators the cut is at
    // '/', so a/b\c.ios gives "a/"; backslashes alone are cut at the last one; a null path gives
    // none.
    const struct {
        const char* path;
        const char* directory;
    } cases[] = {
        {"game.ios", ""}, {"/game.ios", ""}, {"C:\\games\\game.ios", "C:\\games\\"}, {"a/b\\c.ios", "a/"},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        // Freed before each case because a directory already set makes a later call keep it.
        Variable_FreeWorkingDirectory();
        out = Capture([&] { Variable_SetWorkingDirectory(c.path); });
        EXPECT_EQ(TextG("working_directory"), c.directory) << (c.path ? c.path : "null");
        // The announcement is printed only when a nonempty directory is found.
        EXPECT_EQ(out.empty(), *c.directory == '\0') << "announced only when there is one";
    }
}

TEST_F(GlobalVariables, KeyboardStringKeepsAtMost1024Characters)
{
    // 1100 characters of two bytes each make 2200 bytes; the kept 2048 bytes are 1024 characters,
    // so the bound counts characters, not bytes.
    std::string long_text;
    for (int i = 0; i < 1100; ++i) long_text += "\xC3\xA9";  // two bytes each
    EXPECT_TRUE(SetG("keyboard_string", long_text.c_str()));
    std::string kept = TextG("keyboard_string");
    EXPECT_EQ(kept.size(), 2048u);
    EXPECT_EQ(kept, long_text.substr(0, 2048));
}

// The speed is checked and stored with one rounding, truncation toward zero.
TEST_F(GlobalVariables, RoomSpeedRefusesSpeedsBelowOne)
{
    // 0.4 and 0.6 truncate to 0 and -0.5 to 0 as well, so the check and the stored value use the
    // same truncation and all five are refused.
    room->m_speed = 30;
    for (double refused : {0.0, 0.4, 0.6, -1.0, -0.5}) {
        std::string out = Capture([&] { EXPECT_FALSE(SetG("room_speed", refused)) << refused; });
        EXPECT_NE(out.find("Trying to set the room speed to a value <= 0."), std::string::npos) << refused;
        EXPECT_EQ(out.find("FATAL"), std::string::npos) << "not fatal";
        EXPECT_EQ(room->m_speed, 30) << refused << " changes nothing";
    }
    // 1.99 truncates to 1, the smallest speed accepted.
    for (auto c : {std::pair{59.6, 59}, std::pair{1.0, 1}, std::pair{1.99, 1}, std::pair{120.0, 120}}) {
        EXPECT_TRUE(SetG("room_speed", c.first));
        EXPECT_EQ(room->m_speed, c.second) << c.first;
        EXPECT_EQ(RealG("room_speed"), c.second);
    }

    // With the newer frame timing the frame timer's rate is the speed, kept
    // as given.
    g_FrameTiming = true;
    // The rate keeps 59.6 unrounded and the variable reads it back; the room's speed stays at the
    // 120 set last in the loop above.
    EXPECT_TRUE(SetG("room_speed", 59.6));
    EXPECT_EQ(g_FrameTimer.rate, 59.6);
    EXPECT_EQ(RealG("room_speed"), 59.6);
    EXPECT_EQ(room->m_speed, 120) << "the room's own speed is left alone";
    // 0.9 truncates to 0 and is still refused, leaving the rate as it was.
    Capture([] { EXPECT_FALSE(SetG("room_speed", 0.9)); });
    EXPECT_EQ(g_FrameTimer.rate, 59.6);
}

TEST_F(GlobalVariables, WithoutARoomRoomVariablesReadZeroAndRefuseWrites)
{
    // With no current room the room variables read 0 and their setters refuse writes.
    SetCurrentRoom(nullptr, -1);
    for (const char* name : {"room_width", "room_speed", "room_persistent", "background_x", "background_visible",
                             "view_xview", "view_wport", "background_color", "view_enabled", "instance_count"}) {
        EXPECT_EQ(RealG(name), 0) << name;
        const BuiltinVariableEntry* e = Variable_BuiltIn_Get(Id(name));
        // Setters are called straight from the entry, and only where one exists, so read-only
        // variables such as instance_count are only read.
        if (e->setter) {
            RValue v = RValue_MakeReal(3);
            EXPECT_FALSE(e->setter(nullptr, ARRAY_INDEX_NONE, &v)) << name;
        }
    }
    EXPECT_EQ(TextG("room_caption"), "");
    EXPECT_EQ(RealG("instance_id", 0), -4);
    // room reads the room index passed with the null room.
    EXPECT_EQ(RealG("room"), -1);
    // Restores the fixture's room for the other tests and TearDown.
    SetCurrentRoom(room, 0);
}

// Locating the game data file announces the directory it lies in.
TEST(WorkingDirectory, LoadingTheGameSetsAndAnnouncesIt)
{
    // Starts from a fresh runner, headless, with no working directory, since one already set would
    // keep the first.
    RunnerTest::ResetRunnerState();
    g_Headless = true;
    Variable_FreeWorkingDirectory();
    {
        RunnerTest::TempArea area;
        // The test game model is written as bundle/game.ios inside a temporary area, so the
        // expected directory is the area's bundle folder.
        std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
        RunnerTest::ConsoleCapture capture;
        Runner_SetText(&GamePath, path.c_str());
        // Loading finds the game file through GamePath and announces its directory in the same
        // framed form as the fixture's Rule.
        ASSERT_TRUE(RunnerLoadGame());
        std::string rule(73, '#');
        std::string lines = rule + "\n####!!!!$$$$$$ pwd - " + area.bundle + "/\n" + rule + "\n";
        EXPECT_NE(capture.Text().find(lines), std::string::npos) << capture.Text();
        EXPECT_EQ(std::string(Variable_GetWorkingDirectory()), area.bundle + "/");
    }
    // The game is unloaded and the directory freed so later tests start with none.
    RunnerTest::Unload();
    Variable_FreeWorkingDirectory();
}
