// The interaction built-ins: their registration, the dialogs they open and
// what they answer, the texts of the built-ins this platform only logs, the
// high-score built-ins and the table drawing, and asynchronous dialogs
// raised as events in a running game.  Message boxes are answered by the
// test; the panels are those of an application that is not launched.

#include <deque>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "support/BackgroundFixtures.h"
#include "Files/Debug/Debug_Dialog.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/MessageView.h"
#include "builtin_test_support.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

// Texts passed to FakeBox, in call order; a null text is recorded as an empty string.
std::vector<std::string> g_boxTexts;
// Answers FakeBox hands out, one per box, taken from the front; tests queue them before the call
// that opens a box.
std::deque<int> g_answers;

// Installed by SetUp as the platform message box function: it records the box text and returns the
// next queued answer, or -2 once the queue is empty, so a box nobody planned for still returns.
int FakeBox(const char*, const char* text, const char* const*, int, int, int)
{
    g_boxTexts.push_back(text ? text : "");
    if (g_answers.empty()) return -2;
    int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

class Interaction : public BuiltinTest {
protected:
    // Shared state is emptied before BuiltinTest::SetUp so no request, map, dialog or score
    // survives from another test. The delegate is set and g_Running is cleared so the builtins use
    // this unlaunched app and see no running game.
    void SetUp() override
    {
        Highscore_Free();
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        Dialog_Reset();
        Interaction_Reset();
        g_boxTexts.clear();
        g_answers.clear();
        BuiltinTest::SetUp();
        InitInteractionFunctions();
        Mac_SetMessageBoxFunction(FakeBox);
        g_AppDelegate = &app;
        g_Running = false;
    }
    // Highscore texts are global and outlive the fixture, and HighScoreBuiltins changes them
    // through highscore_set_strings and highscore_show_ext, so they are put back to the values
    // other tests read. The box hook and delegate are cleared before the member app is destroyed.
    void TearDown() override
    {
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        Dialog_Reset();
        Highscore_Free();
        Highscore_SetText(HIGHSCORE_NOBODY, "<nobody>");
        Highscore_SetText(HIGHSCORE_CAPTION, "Top Ten Players");
        Highscore_SetText(HIGHSCORE_ESCAPE, "press <Escape> to close");
        Highscore_SetText(HIGHSCORE_FONT, "Times New Roman");
        Mac_SetMessageBoxFunction(nullptr);
        g_AppDelegate = nullptr;
        Background_FreeAll();
        Sprite_Clear();
        BuiltinTest::TearDown();
    }
    // Linear walk of the async request list by id; nullptr when no request has that id.
    static HTTP_REQ_CONTEXT* Find(int id)
    {
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_id == id) return c;
        return nullptr;
    }

    // Collects console output so tests can compare the exact logged text.
    RunnerTest::ConsoleCapture console;
    // Supplies the message panel and message window settings the builtins write to.
    Mac_RunnerAppDelegate app;
};

TEST_F(Interaction, RegisteredInTheirOrderAfterTheWindowCaptionIsSet)
{
    // The caption is read from displayName when the functions are registered again, so the name is
    // set first and restored afterwards.
    g_GameHeader.displayName = "Shown Name";
    // Emptying the table makes the interaction functions start at index 0, which the
    // index-by-index check below relies on.
    Code_Function_Free();
    InitInteractionFunctions();
    EXPECT_STREQ(GR_Window_GetCaption(), "Shown Name");
    g_GameHeader.displayName = "Made with Moldra";

    struct Entry {
        const char* name;
        int argc;
    };
    const Entry expected[] = {
        {"splash_set_caption", 1},    {"splash_set_fullscreen", 1},  {"splash_set_border", 1},
        {"splash_set_size", 2},       {"splash_set_adapt", 1},       {"splash_set_top", 1},
        {"splash_set_color", 1},      {"splash_set_main", 1},        {"splash_set_scale", 1},
        {"splash_set_cursor", 1},     {"splash_set_interrupt", 1},   {"splash_set_stop_key", 1},
        {"splash_set_stop_mouse", 1}, {"show_image", 3},             {"show_video", 3},
        {"show_text", 4},             {"splash_show_video", 2},      {"splash_show_image", 2},
        {"splash_show_text", 2},      {"show_message", 1},           {"show_message_async", 1},
        {"show_question", 1},         {"show_question_async", 1},    {"show_message_ext", 4},
        {"show_error", 2},            {"show_info", 0},              {"load_info", 1},
        {"message_background", 1},    {"message_button", 1},         {"message_alpha", 1},
        {"message_text_font", 4},     {"message_button_font", 4},    {"message_input_font", 4},
        {"message_mouse_color", 1},   {"message_input_color", 1},    {"message_position", 2},
        {"message_size", 2},          {"message_caption", 2},        {"highscore_show", 1},
        {"highscore_show_ext", 7},    {"highscore_set_background", 1}, {"highscore_set_border", 1},
        {"highscore_set_font", 3},    {"highscore_set_strings", 3},  {"highscore_set_colors", 3},
        {"highscore_clear", 0},       {"highscore_add", 2},          {"highscore_add_current", 0},
        {"highscore_value", 1},       {"highscore_name", 1},         {"draw_highscore", 4},
        {"show_menu", 2},             {"show_menu_pos", 4},          {"get_color", 1},
        {"get_string", 2},            {"get_integer", 2},            {"get_string_async", 2},
        {"get_integer_async", 2},     {"get_login_async", 2},        {"get_open_filename", 2},
        {"get_save_filename", 2},     {"get_open_filename_ext", 4},  {"get_save_filename_ext", 4},
        {"get_directory", 1},         {"get_directory_alt", 2},
    };
    // The table may hold more entries than listed; only the first std::size(expected) are
    // compared, by name and argument count.
    ASSERT_GE(Code_Function_Count(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const BuiltinFunctionEntry& e = Code_Function_Table()[i];
        EXPECT_STREQ(e.name, expected[i].name) << "index " << i;
        EXPECT_EQ(e.argc, expected[i].argc) << expected[i].name;
    }
}

TEST_F(Interaction, BuiltinsThisPlatformLacksLogTheirTexts)
{
    struct Case {
        const char* name;
        int argc;
        const char* text;
        // A string kind means the builtin wrote a string result, which is compared as text rather
        // than as real 0.
        uint32_t kind;  // of the result: real 0 untouched, or set
        const char* result;
    } cases[] = {
        {"message_alpha", 1, "message_alpha(alpha) not impleneted\n", VALUE_REAL, "0"},
        {"message_text_font", 4, "message_text_font(name,size,color,style) not impleneted\n", VALUE_REAL, "0"},
        {"message_button_font", 4, "message_button_font(name,size,color,style) not impleneted\n", VALUE_REAL, "0"},
        {"message_input_font", 4, "message_input_font(name,size,color,style) not impleneted\n", VALUE_REAL, "0"},
        {"message_mouse_color", 1, "message_mouse_color(col) not impleneted\n", VALUE_REAL, "0"},
        {"message_input_color", 1, "message_input_color(col) not impleneted\n", VALUE_REAL, "0"},
        {"message_position", 2, "message_position(x,y) not impleneted\n", VALUE_REAL, "0"},
        {"message_size", 2, "message_size(w,h)not impleneted\n", VALUE_REAL, "0"},
        {"message_caption", 2, "message_caption(show,str) not impleneted\n", VALUE_REAL, "0"},
        {"show_info", 0, "show_info(str) not supported\n", VALUE_REAL, "0"},
        {"load_info", 1, "load_info(str) not supported\n", VALUE_REAL, "0"},
        {"show_menu", 2, "show_menu(str,default) not implemented.\n", VALUE_REAL, "0"},
        {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n", VALUE_REAL, "0"},
        {"get_color", 1, "get_color(def) is not implemented\n", VALUE_REAL, "0"},
        {"get_directory", 1, "get_directory(dname) not implemented.\n", VALUE_STRING, ""},
        {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n", VALUE_STRING, ""},
    };
    for (const Case& c : cases) {
        console.Clear();
        // A key is held before each call so the check below can see whether the builtin cleared
        // input.
        IO_KeyState.down[65] = 1;
        Result r;
        // The result starts as real 0, so a builtin that leaves it alone still reads 0.
        RValue_SetReal(&r.v, 0.0);
        // Every argument is real 1; the builtins here only log, so the values do not matter.
        std::vector<RValue> args(size_t(c.argc), RValue_MakeReal(1.0));
        FindBuiltin(c.name)(&r.v, nullptr, nullptr, c.argc, args.data());
        EXPECT_EQ(console.Text(), c.text);
        ASSERT_EQ(r.Kind(), c.kind) << c.name;
        if (c.kind == VALUE_STRING) {
            EXPECT_EQ(r.Text(), c.result) << c.name;
        } else {
            EXPECT_EQ(r.Real(), 0.0) << c.name;
        }
        // Names starting with "message_", and load_info, leave input alone; all the others clear
        // it. For "show_menu", rfind("message_", 0) is npos, not 0, and the name is not load_info,
        // so clears is true.
        bool clears = std::string(c.name).rfind("message_", 0) != 0 && std::string(c.name) != "load_info";
        EXPECT_EQ(IO_KeyState.down[65], clears ? 0 : 1) << c.name << ": input cleared or left";
    }
    // None of these builtins opens a box or queues an async request.
    EXPECT_TRUE(g_boxTexts.empty());
    EXPECT_EQ(AsyncRequestList, nullptr);
}

TEST_F(Interaction, MessagesAreTheTextOfAnyValueWithHashesAsLineBreaks)
{
    // Two answers, one for each show_message box.
    g_answers = {0, 0};
    IO_KeyState.down[65] = 1;
    Call("show_message", {3.5});
    EXPECT_EQ(IO_KeyState.down[65], 0) << "input is cleared after the window";
    Call("show_message", {"two#lines"});
    // The real 3.5 is shown as "3.50", and '#' becomes '\r' in the box text.
    EXPECT_EQ(g_boxTexts, (std::vector<std::string>{"3.50", "two\rlines"}));
    // Each message is also logged with a "Moldra: " prefix.
    EXPECT_NE(console.Text().find("Moldra: two\rlines\n"), std::string::npos);

    g_boxTexts.clear();
    // Answer 0 makes show_question return 1 and answer 1 makes it return 0, so the first button
    // means yes.
    g_answers = {0, 1};
    EXPECT_EQ(CallReal("show_question", {"Quit?"}), 1.0);
    EXPECT_EQ(CallReal("show_question", {7}), 0.0);
    EXPECT_EQ(g_boxTexts, (std::vector<std::string>{"Quit?", "7"}));

    g_answers = {0};
    // The async question opens its box at once, and its answer completes the request.
    double question = CallReal("show_question_async", {"Sure?"});
    g_answers = {0};
    // The second queued answer is never used, because this message's box is not opened in this
    // test.
    double message = CallReal("show_message_async", {"Done#now"});
    // Async ids are handed out consecutively across the question and message kinds.
    EXPECT_EQ(message, question + 1);
    ASSERT_NE(Find(int(question)), nullptr);
    EXPECT_EQ(Find(int(question))->m_state, ASYNC_STATE_COMPLETE);
    EXPECT_EQ(g_boxTexts.back(), "Sure?") << "the message waits until the question's event";
}

// Without a window the text entries answer their default value at once, '#' becoming '\r' and
// numbers turned into text.
TEST_F(Interaction, TextEntryWithoutAWindowAnswersTheDefault)
{
    EXPECT_EQ(CallText("get_string", {"Name?", "Ann#Lee"}), "Ann\rLee");
    EXPECT_EQ(CallText("get_string", {"Name?", 12}), "12");
    // get_integer reads the leading number of the default: "42abc" gives 42, and "none" has no
    // number, so it gives 0.
    EXPECT_EQ(CallReal("get_integer", {"Count?", "42abc"}), 42.0);
    EXPECT_EQ(CallReal("get_integer", {"Count?", "none"}), 0.0);

    double text = CallReal("get_string_async", {"Name?", 3});
    double number = CallReal("get_integer_async", {"Count?", "9"});
    double login = CallReal("get_login_async", {"user", "secret"});
    // All three async entries share one id counter, so the ids follow each other.
    EXPECT_EQ(number, text + 1);
    EXPECT_EQ(login, number + 1);
    // Only the first entry is on the panel, with the text of its real default 3; g_PendingDialogId
    // names it while the others wait.
    EXPECT_EQ(app.messagePanel()->message(), "3") << "the default is the value's text";
    EXPECT_EQ(g_PendingDialogId, int(text));
}

TEST_F(Interaction, TheMessageWindowNeedsARunningGame)
{
    // With g_Running false, show_message_ext logs its text, returns 0 and never enters message
    // mode.
    EXPECT_EQ(CallReal("show_message_ext", {"Bye", "A", "B", "C"}), 0.0);
    EXPECT_NE(console.Text().find("Messages are disabled whilst game is quitting on Mac (Bye)\n"), std::string::npos);
    EXPECT_FALSE(app.messageMode());
}

TEST_F(Interaction, MessageWindowSettings)
{
    // A 32x16 background and a named sprite give valid indices; adding 5 to each gives indices
    // that do not exist.
    int32_t background = BackgroundFixtures::AddSized(32, 16);
    int32_t sprite = Sprite_AddNamed("button");
    Call("message_background", {background});
    Call("message_button", {sprite});
    EXPECT_EQ(app.windowMessage.backgroundTexture, background);
    EXPECT_EQ(app.windowMessage.buttonSprite, sprite);
    Call("message_background", {background + 5});
    Call("message_button", {sprite + 5});
    // The two settings treat unknown indices differently: the background falls back to -1, while
    // the sprite keeps its last valid value.
    EXPECT_EQ(app.windowMessage.backgroundTexture, -1) << "an unknown background is none";
    EXPECT_EQ(app.windowMessage.buttonSprite, sprite) << "an unknown sprite changes nothing";
}

TEST_F(Interaction, HighScoreBuiltins)
{
    Call("highscore_clear");
    // Scores 5, 9 and 7 are added out of order to show the table keeps them sorted from highest.
    for (int score : {5, 9, 7}) Call("highscore_add", {"p" + std::to_string(score), score});
    g_Score = 8;
    IO_KeyState.down[65] = 1;
    // highscore_add_current enters g_Score 8 under the name "DEFAULT" and clears held input, as
    // the checks show.
    Call("highscore_add_current");
    EXPECT_EQ(IO_KeyState.down[65], 0);
    std::vector<std::string> table;
    for (int place = 1; place <= 5; ++place)
        table.push_back(CallText("highscore_name", {place}) + "=" + std::to_string(int(CallReal("highscore_value", {place}))));
    // Place 5 is empty and reads as the nobody text with value 0.
    EXPECT_EQ(table, (std::vector<std::string>{"p9=9", "DEFAULT=8", "p7=7", "p5=5", "<nobody>=0"}));
    // Place 11 is past the ten places, so it gives an empty name; place 0 gives value 0.
    EXPECT_EQ(CallText("highscore_name", {11}), "");
    EXPECT_EQ(CallReal("highscore_value", {0}), 0.0);

    // The three strings set the caption, the nobody text and the escape text, in that order; after
    // the clear, the empty place 1 shows "-".
    Call("highscore_set_strings", {"Best", "-", "Esc"});
    Call("highscore_clear");
    EXPECT_EQ(CallText("highscore_name", {1}), "-");
    EXPECT_STREQ(Highscore_GetText(HIGHSCORE_CAPTION), "Best");
    Call("highscore_set_font", {"Mono", 14, 1});
    // In order, the arguments are a score, background 2, border 0, two colours, font "Serif" and
    // size 20. The form keeps them, but the score is not entered in the table.
    Call("highscore_show_ext", {100, 2, 0, 255, 65280, "Serif", 20});
    EXPECT_STREQ(Highscore_GetText(HIGHSCORE_FONT), "Serif");
    EXPECT_EQ(g_HighscoreForm.fontSize, 20);
    EXPECT_EQ(g_HighscoreForm.background, 2);
    EXPECT_EQ(g_HighscoreForm.newColour, 255);
    EXPECT_FALSE(g_HighscoreForm.border);
    EXPECT_EQ(CallText("highscore_name", {1}), "-") << "showing the form adds nothing";
}

TEST_F(Interaction, ShowSettingsAndFileDialogs)
{
    // show_image with fullscreen 1 sets fullScreen and clears main. show_text below then clears
    // fullScreen, sets main and stores colour 255.
    Call("show_image", {"title.png", 1, 10});
    EXPECT_TRUE(g_SplashSettings.fullScreen);
    EXPECT_FALSE(g_SplashSettings.main);
    Call("show_text", {"readme.txt", 0, 255, 10});
    EXPECT_FALSE(g_SplashSettings.fullScreen);
    EXPECT_TRUE(g_SplashSettings.main);
    EXPECT_EQ(g_SplashSettings.colour, 255);
    Call("splash_set_size", {320, 200});
    Call("splash_set_caption", {"Intro"});
    EXPECT_EQ(g_SplashSettings.width, 320);
    EXPECT_EQ(g_SplashSettings.caption, "Intro");
    // None of the splash setters leaves an error behind.
    EXPECT_EQ(g_pLastError, nullptr) << "the hooks report success";

    // With no app running, the file dialogs answer an empty string and record no chosen file.
    for (const char* name : {"get_open_filename", "get_save_filename"})
        EXPECT_EQ(CallText(name, {"*.txt", "a.txt"}), "") << name;
    for (const char* name : {"get_open_filename_ext", "get_save_filename_ext"})
        EXPECT_EQ(CallText(name, {"*.txt", "a.txt", "/tmp", "Pick"}), "") << name;
    EXPECT_EQ(Interaction_ChosenFileCount(true), 0);
}

TEST_F(Interaction, ShowErrorReportsThroughTheRunner)
{
    // Even with g_ShowErrors off, show_error sets g_pLastError, with the text on a line of its
    // own, and writes it to the console.
    g_ShowErrors = false;
    Call("show_error", {"bad thing", 0});
    ASSERT_NE(g_pLastError, nullptr);
    EXPECT_NE(std::string(g_pLastError->m_pString).find("\nbad thing\n"), std::string::npos);
    EXPECT_NE(console.Text().find("bad thing"), std::string::npos);
}

// --- draw_highscore ---------------------------------------------------------------------------------------

class HighscoreDrawing : public ::testing::Test {
protected:
    // The GL session must be usable before anything is drawn. Built-in images, the old text mode
    // and a white draw colour give the hand-drawn and the Highscore_Draw pictures the same
    // starting point.
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        BuiltinImages_Init(g_BuiltinImageTable);
        g_NewTextMode = false;
        GR_Text_Reset();
        Highscore_Free();
        Highscore_Clear();
        GR_Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        Highscore_Free();
        GR_Text_Reset();
        GR_Text_Shutdown();
    }
    // The batch is flushed so queued glyphs reach the target before its 128x128 pixels are read.
    // The target is then cleared to black for the next picture.
    std::vector<uint32_t> Take()
    {
        GR_Batch_Flush();
        std::vector<uint32_t> pixels = session.Context().Pixels(0, 0, 128, 128);
        GR_Draw_Clear(0xFF000000);
        return pixels;
    }
    // The text is copied into a writable buffer because GR_Text_Draw takes a non-const char
    // pointer.
    static void Text(float x, float y, const std::string& text)
    {
        std::string buffer = text;
        GR_Text_Draw(x, y, buffer.data(), -1, -1);
    }
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{128, 128};
};

// The expected picture is drawn by hand first: each name at x 4, and each score right-aligned to
// end at x 120.
TEST_F(HighscoreDrawing, NamesAtTheLeftScoresEndingAtTheRightOneStepPerPlace)
{
    Highscore_Add("ab", 300);
    Highscore_Add("c", 7);
    GR_Draw_Clear(0xFF000000);
    // y1 = 0, y2 = 95: 9 units per place.
    for (int place = 1; place <= 10; ++place) {
        // Place p is drawn at y 9*(p-1), so place 1 is at 0 and place 10 at 81.
        const float y = float(9 * (place - 1));
        Text(4, y, Highscore_GetName(place));
        std::string score = std::to_string(Highscore_GetValue(place));
        std::string measure = score;
        // The width of the score text is measured on a separate copy, and the score starts at 120
        // minus that width so it ends at the right edge.
        Text(float(120 - GR_Text_Width(measure.data(), -1, -1)), y, score);
    }
    const std::vector<uint32_t> expected = Take();
    Highscore_Draw(4, 0, 120, 95);
    const std::vector<uint32_t> drawn = Take();
    EXPECT_EQ(drawn, expected);
    int lit = 0;
    // Counts pixels with a non-zero low byte, so two all-black pictures cannot pass as equal.
    for (uint32_t p : drawn) lit += (p & 0xFF) != 0;
    EXPECT_GT(lit, 0) << "something was drawn";
}

// --- Asynchronous dialogs in a running game ------------------------------------------------------------------

using RunTestSupport::MakeRoom;
using RunTestSupport::Placed;

TEST(InteractionEvents, TwoTextEntriesInOneStepAnswerOneAfterTheOther)
{
    Mac_RunnerAppDelegate app;
    g_AppDelegate = &app;
    Dialog_Reset();
    RunTest::RunHarness h;
    std::vector<double> ids;
    std::vector<std::string> events;
    // On the first step only, the ids guard makes the code open two text entries, so they are
    // queued in one step; later steps do nothing.
    int32_t step = h.Code("step", [&](CInstance*, CInstance*) {
        if (!ids.empty()) return;
        for (const char* prompt : {"first?", "second?"}) {
            RValue args[2] = {Str(prompt), RValue_MakeReal(0)};
            RValue result = RValue_MakeReal(0);
            FindBuiltin("get_string_async")(&result, nullptr, nullptr, 2, args);
            ids.push_back(result.val);
            // The string made by Str for the prompt is released after each call.
            RValue_Release(&args[0]);
        }
    });
    // Runs on the other event the builtin raises. It records the dialog's id, result and status
    // from the g_AsyncLoad map.
    int32_t dialog = h.Code("dialog", [&](CInstance*, CInstance*) {
        events.push_back(RunnerTest::MapEntryText(g_AsyncLoad, "id") + ":" +
                         RunnerTest::MapEntryText(g_AsyncLoad, "result") + ":" +
                         RunnerTest::MapEntryText(g_AsyncLoad, "status"));
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step).On(gdw::kEvOther, 63, dialog));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    h.Tick();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], ids[0] + 1);
    MessageView& panel = *app.messagePanel();
    // Only the first prompt is on the panel; the second waits for the first answer's event.
    EXPECT_EQ(panel.label(), "first?");
    panel.mySetMessage("one");
    panel.pressOk();
    // Two ticks let the first answer raise its event and then show the second entry.
    h.Tick(2);
    int first = int(ids[0]), second = int(ids[1]);
    EXPECT_EQ(events, (std::vector<std::string>{std::to_string(first) + ":one:1"}));
    EXPECT_TRUE(panel.isVisible()) << "the second entry is shown once the first event was raised";
    EXPECT_EQ(panel.label(), "second?");
    // Confirming an empty text gives an empty result with status 0, while "one" gave status 1.
    panel.mySetMessage("");
    panel.pressOk();
    h.Tick();
    EXPECT_EQ(events, (std::vector<std::string>{std::to_string(first) + ":one:1", std::to_string(second) + "::0"}));
    // After the last event, g_AsyncLoad is -1 again and no dialog is left pending.
    EXPECT_EQ(g_AsyncLoad, -1);
    EXPECT_EQ(g_pPendingDialogs, nullptr);
    g_AppDelegate = nullptr;
}

}  // namespace
