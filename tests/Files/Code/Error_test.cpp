/*
 * Tests error reporting. Error_Show records the message as the last error and prints it with an
 * ERROR!!! prefix unless silenced. When a box is shown or errors abort, it also marks the game as
 * ending and asks the run to stop. Error_Report builds the framed report from the current event
 * and the StackTraceScope chain, and ScriptError and VMError print it and exit, unless the game
 * was launched by another game. SetUp resets every flag and sets the current event to type 3,
 * number 0, object 0, action 0, because these are process-wide globals.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Object/Object_Names.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/TimeLine/TimeLine_Names.h"
#include "Platform/MemoryManager.h"

namespace {

class ErrorReporting : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_ShowErrors = true;
        g_ErrorsAbort = false;
        g_ErrorEnding = false;
        g_ErrorSilent = false;
        g_ErrorOccurred = false;
        g_RunFailed = false;
        g_LaunchedByGame = false;
        New_Room = ROOM_CHANGE_NONE;
        Current_Event_Type = 3;
        Current_Event_Number = 0;
        Current_Event_Object = 0;
        Current_Event_Action = 0;
    }
};

// Text of the last recorded error, or empty when none is recorded.
std::string LastError() { return g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : ""; }

// A row of 92 copies of one character plus a newline; rows of # and - frame each report.
std::string Rule(char c) { return std::string(92, c) + "\n"; }

TEST_F(ErrorReporting, NonFatalHeadlessPrintsAndGoesOn)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Error_Show("something odd", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: something odd\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no box when headless";
    EXPECT_EQ(LastError(), "something odd");
    // The size is the message length without its terminator: 13 for something odd.
    EXPECT_EQ(g_pLastError->m_size, 13);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_FALSE(g_ErrorEnding);
    EXPECT_EQ(New_Room, ROOM_CHANGE_NONE);
}

TEST_F(ErrorReporting, HiddenErrorsShowNoBoxAndStayNonFatal)
{
    g_Headless = false;
    g_ShowErrors = false;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Error_Show("quiet", false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(g_ErrorEnding);
    EXPECT_EQ(New_Room, ROOM_CHANGE_NONE);
}

TEST_F(ErrorReporting, ShownBoxAlwaysAbortsTheGame)
{
    g_Headless = false;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Error_Show("boxed", false);
    testing::internal::GetCapturedStdout();
    std::string box = testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("boxed"), std::string::npos);
    EXPECT_TRUE(g_ErrorEnding) << "the box's only answer ends the game";
    EXPECT_EQ(New_Room, ROOM_CHANGE_STOP_RUN);
}

TEST_F(ErrorReporting, ErrorsAbortOptionAndEndingFlag)
{
    g_ErrorsAbort = true;
    testing::internal::CaptureStdout();
    Error_Show("first", false);
    EXPECT_TRUE(g_ErrorEnding);
    EXPECT_EQ(New_Room, ROOM_CHANGE_STOP_RUN);
    // New_Room is reset so the next checks show that the second, fatal error changed nothing.
    // While ending, Error_Show returns 0 and neither prints nor records.
    New_Room = ROOM_CHANGE_NONE;
    EXPECT_EQ(Error_Show("second", true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: first\n") << "ignored while ending";
    EXPECT_EQ(LastError(), "first");
    EXPECT_EQ(New_Room, ROOM_CHANGE_NONE);
}

TEST_F(ErrorReporting, SilentFlagSuppressesConsoleLineOnly)
{
    g_ErrorSilent = true;
    testing::internal::CaptureStdout();
    Error_Show("hush", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LastError(), "hush");
    EXPECT_TRUE(g_ErrorOccurred);

    ScriptError("not shown %d", 1);  // records the failure and returns
    EXPECT_TRUE(g_RunFailed);
}

TEST_F(ErrorReporting, NonFatalReportLayout)
{
    // Each scope adds a trace entry, and the report lists them innermost first; a line of -1
    // prints with no line number.
    StackTraceScope outer("scr_a", 12);
    StackTraceScope inner("scr_b", 3);
    StackTraceScope builtin("show_debug_message", -1);
    testing::internal::CaptureStdout();
    Error_Report("bad thing", false);
    // Current_Event_Action 0 prints as action number 1.
    std::string expected = "ERROR!!! :: " + Rule('#') + "ERROR in\naction number 1\nof " +
                           Event_GetDescription(3, 0) + "\nfor object " + Object_GetName(0) +
                           ":\n\n\nbad thing\n" + Rule('#') + Rule('-') +
                           "called from - show_debug_message\n"
                           "called from - scr_b (line 3)\n"
                           "called from - scr_a (line 12)\n\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(ErrorReporting, TimelineAndShaderHeaders)
{
    Current_Event_Type = EVENT_TYPE_TIMELINE;
    Current_Event_Number = 15;
    Current_Event_Object = 2;
    // Action 4 prints as number 5, and the time step follows the words with no space.
    Current_Event_Action = 4;
    testing::internal::CaptureStdout();
    Error_Report("oops", true);
    std::string out = testing::internal::GetCapturedStdout();
    std::string header = std::string("FATAL ERROR in\naction number 5\nat time step15\nof time line ") +
                         TimeLine_GetName(2) + ":\n\n\noops\n";
    EXPECT_NE(out.find(header), std::string::npos) << out;

    // The ending flag left by the fatal report is cleared, so the next report is not ignored.
    g_ErrorEnding = false;
    Current_Event_Type = EVENT_TYPE_SHADER;
    g_ShaderErrorName = "sh_glow";
    g_ShaderErrorInFragment = true;
    testing::internal::CaptureStdout();
    Error_Report("line 3: syntax", false);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nline 3: syntax\n\n"),
              std::string::npos)
        << out;
}

TEST_F(ErrorReporting, BoxTextExpandsTabsAndLineBreaks)
{
    // A tab pads to the next multiple of 8 columns (a plus 7 spaces), a lone newline becomes CR
    // LF, an existing CR LF stays a single break, and a CR LF and a 43-underscore rule open the
    // text. The buffer is the caller's to free.
    char* text = Error_BuildBoxText("a\tb\nc\r\nd\n\ne");
    std::string expected = "\r\n" + std::string(43, '_') + "\r\na       b\r\nc\r\nd\r\n\r\ne";
    EXPECT_EQ(std::string(text), expected);
    MEM_FREE(text);
}

std::string ReportFor(const char* message)
{
    return Rule('#') + "FATAL ERROR in\naction number 1\nof " + Event_GetDescription(3, 0) + "\nfor object " +
           Object_GetName(0) + ":\n\n\n" + message + "\n" + Rule('#') + Rule('-') +
           "called from - scr_b (line 3)\ncalled from - scr_a (line 12)\n";
}

// Puts a backslash before each regex metacharacter, so EXPECT_EXIT matches the text literally.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

TEST_F(ErrorReporting, ScriptErrorReportsAndExitsWithStatusOne)
{
    std::string expected = "ERROR!!! :: " + ReportFor("value 7 is bad") + "\n";
    // A death test matches the child's standard error, so standard output is pointed there. The
    // anchors require the output to be exactly the prefixed report plus a newline.
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the report goes to standard output
            StackTraceScope outer("scr_a", 12);
            StackTraceScope inner("scr_b", 3);
            ScriptError("value %d is bad", 7);
        },
        testing::ExitedWithCode(1), "^" + Escape(expected) + "$");
}

TEST_F(ErrorReporting, VMErrorExitsWithStatusMinusOne)
{
    // An exit status of -1 is seen as its low byte, 255, and this match is not anchored.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            StackTraceScope outer("scr_a", 12);
            StackTraceScope inner("scr_b", 3);
            VMError(nullptr, "DoAdd :: Execution Error");
        },
        testing::ExitedWithCode(255), Escape(ReportFor("DoAdd :: Execution Error")));
}

TEST_F(ErrorReporting, GameLaunchedByAnotherGameReturnsInsteadOfExiting)
{
    g_LaunchedByGame = true;
    testing::internal::CaptureStdout();
    // The fatal error still prints its report, but the call returns instead of exiting.
    ScriptError("fatal in child game");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("fatal in child game"), std::string::npos);
    EXPECT_EQ(New_Room, ROOM_CHANGE_END_GAME) << "the game is ended and the runner returns to the launcher";
    EXPECT_TRUE(g_ErrorEnding);
}

// The current-event triple is the running event's for exactly as long as its
// scope lasts: nested scopes give back the outer event, and an exit by
// exception gives back the caller's event too.
TEST_F(ErrorReporting, EventScopeGivesBackTheOuterEventHoweverItEnds)
{
    // Renders the current event as object/type/number.
    auto triple = [] { return std::to_string(Current_Event_Object) + "/" + std::to_string(Current_Event_Type) +
                              "/" + std::to_string(Current_Event_Number); };
    Current_Event_Object = 4;
    Current_Event_Type = 3;
    Current_Event_Number = 1;
    {
        CurrentEventScope outer(7, EVENT_TYPE_TIMELINE, 30);
        EXPECT_EQ(triple(), "7/100000/30");
        {
            // A scope built without arguments saves the event and restores it on exit, but sets
            // nothing itself.
            CurrentEventScope inner;
            Current_Event_Object = 9;  // the code sets what it needs
            EXPECT_EQ(triple(), "9/100000/30");
        }
        EXPECT_EQ(triple(), "7/100000/30") << "the inner scope gives back the outer event";
        try {
            CurrentEventScope thrown(2, 8, 64);
            throw 1;
        } catch (int) {
        }
        EXPECT_EQ(triple(), "7/100000/30") << "an exit by exception gives back the event too";
    }
    EXPECT_EQ(triple(), "4/3/1");
}

// The console starts at 102400 bytes and grows once its length plus the piece plus 2 reaches the
// capacity.
TEST(ErrStreamConsole, GrowsByPieceLengthPlus1024)
{
    TErrStreamConsole c;
    ASSERT_EQ(c.Capacity(), 102400);
    std::string piece(10000, 'x');
    for (int i = 0; i < 10; ++i) c.Output("%s", piece.c_str());  // 100000 bytes
    ASSERT_EQ(c.Capacity(), 102400);
    // 100000 + 2397 + 2 = 102399: one short of the capacity, no growth.
    c.Output("%s", std::string(2397, 'y').c_str());
    EXPECT_EQ(c.Capacity(), 102400);
    EXPECT_EQ(c.Length(), 102397);
    // 102397 + 1 + 2 reaches the capacity: grows by the piece plus 1024.
    c.Output("z");
    EXPECT_EQ(c.Capacity(), 102400 + 1 + 1024);
    EXPECT_EQ(c.Length(), 102398);
    EXPECT_EQ(c.Text()[102397], 'z');
    EXPECT_EQ(c.Text()[102398], '\0');

    TErrStreamConsole cut;
    cut.Output("%s", std::string(20000, 'q').c_str());
    EXPECT_EQ(cut.Length(), 16383) << "a piece is cut to the shared format buffer";
}

}  // namespace
