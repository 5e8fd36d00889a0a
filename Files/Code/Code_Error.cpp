/*
 * Reports runtime errors. Error_Report builds the text: a header naming the current event,
 * timeline moment or shader; the code location from the bytecode engine; and the stack-trace
 * chain. It then hands that text to Error_Show. Error_Show puts the message in the error box
 * unless the run is headless or errors are hidden, writes it to the debug console, keeps it as the
 * last error and, when fatal, sets the ending flag and stops the run. ScriptError and VMError
 * format a message, report it as fatal, then end the process or return to a launching game; while
 * g_ErrorSilent is set they only record the failure.
 */
#include "Files/Code/Code_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Files/Code/Console.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Debug_Hooks.h"
#include "Files/Graphics/GR_Hooks.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Object_Names.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/TimeLine/TimeLine_Names.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
// The runner's own stack-trace head; the pointer below starts on it, and Code_Link_Load may point
// it at the compiled game's head instead.
StackTraceNode* g_runnerStackTraceHead = nullptr;
// Size of each report buffer; snprintf cuts a longer report to fit.
constexpr int kHeaderArea = 32768;
// A rule line is 92 copies of one character, then a newline.
constexpr int kRuleWidth = 92;
}  // namespace

StackTraceNode** g_ppStackTraceHead = &g_runnerStackTraceHead;

int Current_Event_Type = 0;
int Current_Event_Number = 0;
int Current_Event_Object = -1;
int Current_Event_Action = 0;
const char* g_ShaderErrorName = nullptr;
bool g_ShaderErrorInFragment = false;

RefString* g_pLastError = nullptr;
bool g_ErrorOccurred = false;
bool g_ErrorEnding = false;
bool g_ErrorSilent = false;
bool g_RunFailed = false;

void Error_CreateForm() {}

char* Error_BuildBoxText(const char* message)
{
    if (!message) message = "";
    size_t len = strlen(message);
    // Room for the message doubled plus 256 for the header. Every write goes through put, which
    // clamps it to leave one byte for the terminator, so a message of many tabs (7 bytes each) is
    // cut short rather than overrun.
    size_t limit = 2 * len + 256;
    char* out = static_cast<char*>(MEM_ALLOC(limit, true));
    size_t n = 0;
    auto put = [&](const char* s, size_t count) {
        if (n + count >= limit) count = limit - 1 - n;
        memcpy(out + n, s, count);
        n += count;
    };
    put("\r\n", 2);
    // The header is CR LF, 43 underscores and CR LF: 47 characters before the message.
    for (int i = 0; i < 43; ++i) put("_", 1);
    put("\r\n", 2);
    for (size_t i = 0; i < len && n < limit - 1; ++i) {
        char c = message[i];
        if (c == '\r' || c == '\n') {
            // A CR LF or LF CR pair is one line break.
            char next = message[i + 1];
            // The partner is skipped only when it differs: "a\r\nb" gives a, one CR LF, b, while
            // "\r\r" gives two breaks. At the last character the next read is the terminator.
            if ((next == '\r' || next == '\n') && next != c) ++i;
            put("\r\n", 2);
        } else if (c == '\t') {
            put("       ", 7);
        } else {
            put(&c, 1);
        }
    }
    out[n] = '\0';
    return out;
}

// Shows the error box; answers 1 (abort), the box's only answer.
static int ShowErrorBox(const char* message)
{
    char* text = Error_BuildBoxText(message);
    bool debugger = Debugger_IsConnected();
    if (debugger) {
        Debugger_SetPendingError(text);
        Debugger_StartPollThread();
    }
    Mac_ShowErrorBox(text);
    if (debugger) {
        Debugger_StopPollThread();
        Debugger_ClearPendingError();
    }
    MEM_FREE(text);
    return 1;
}

void Error_SetLast(const char* text)
{
    // The new copy is made before the old one is released, so `text` may point into the current
    // last error.
    RefString* old = g_pLastError;
    g_pLastError = RefString_Copy(text);
    if (old) RefString_Release(old);
}

int Error_Show(const char* message, bool fatal)
{
    // Once a fatal error is ending the game, later errors are dropped and answer 0.
    if (g_ErrorEnding) return 0;
    if (!message) message = "";
    // With g_ErrorsAbort set, every error is fatal.
    if (g_ErrorsAbort) fatal = true;

    if (!g_Headless) {
        GR_BeforeModalMessage();
        if (g_ShowErrors) {
            int answer = ShowErrorBox(message);
            // ShowErrorBox only answers 1, so any error shown in the box becomes fatal; a headless
            // run or hidden box leaves a non-fatal error non-fatal.
            if (!fatal && answer == 1) fatal = true;
        }
    }
    IO_Clear();

    Error_SetLast(message);

    int result = 0;
    // The result is the console's Output return value, or 0 when silent.
    if (!g_ErrorSilent) result = gDebugConsole->Output("ERROR!!! :: %s\n", message);
    g_ErrorOccurred = true;

    if (fatal) {
        g_ErrorEnding = true;
        New_Room = ROOM_CHANGE_STOP_RUN;
        Runner_Exit();
    }
    return result;
}

void Error_SaveFailed(const char* format, ...)
{
    // Messages longer than 1023 characters are cut by vsnprintf.
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gMainConsole->Output("%s\n", text);
    Error_SetLast(text);
    g_ErrorOccurred = true;
}

static void Rule(tagIConsole& c, char ch)
{
    char line[kRuleWidth + 2];
    memset(line, ch, kRuleWidth);
    line[kRuleWidth] = '\n';
    line[kRuleWidth + 1] = '\0';
    c.Output("%s", line);
}

void Error_Report(const char* message, bool fatal)
{
    if (!message) message = "";
    char* header = static_cast<char*>(MEM_ALLOC(kHeaderArea, true));
    const char* prefix = fatal ? "FATAL " : "";
    if (fatal) strcpy(header, prefix);

    // Actions are reported from 1. A debug code name starting with "qvl_Object" overrides this
    // with its trailing digits, so a name ending in "_12" reports action 12; a name with no
    // trailing digits keeps the default.
    int action = Current_Event_Action + 1;
    VMErrorContext vm{};
    VM_GetErrorContext(&vm);
    const char* codeName = vm.runCodeName;
    if (vm.active && vm.hasDebugTable) {
        if (vm.debugCodeName) codeName = vm.debugCodeName;
        if (codeName && strncmp(codeName, "qvl_Object", 10) == 0) {
            const char* end = codeName + strlen(codeName);
            const char* digits = end;
            while (digits > codeName && digits[-1] >= '0' && digits[-1] <= '9') --digits;
            if (digits < end) action = atoi(digits);
        }
    }

    // The trace is collected first in its own console and appended after the closing rule, newest
    // frame first, since the chain runs from the head back through previous.
    TErrStreamConsole trace;
    Rule(trace, '-');
    for (StackTraceNode* node = *g_ppStackTraceHead; node; node = node->previous) {
        if (node->line >= 0)
            trace.Output("called from - %s (line %d)\n", node->name ? node->name : "", node->line);
        else
            trace.Output("called from - %s\n", node->name ? node->name : "");
    }

    char* text = static_cast<char*>(MEM_ALLOC(kHeaderArea, true));
    // For a timeline moment, the object index names the timeline and the event number is the
    // moment.
    if (Current_Event_Type == EVENT_TYPE_TIMELINE) {
        snprintf(text, kHeaderArea, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                 header, action, Current_Event_Number, TimeLine_GetName(Current_Event_Object), message);
    } else if (Current_Event_Type == EVENT_TYPE_SHADER) {
        const char* area = g_ShaderErrorInFragment
                               ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                               : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        snprintf(text, kHeaderArea, "%s%s\n\n\n%s\n", area, g_ShaderErrorName ? g_ShaderErrorName : "",
                 message);
    } else {
        snprintf(text, kHeaderArea, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", header,
                 action, Event_GetDescription(Current_Event_Type, Current_Event_Number),
                 Object_GetName(Current_Event_Object), message);
    }

    TErrStreamConsole report;
    Rule(report, '#');
    report.Output("%s\n", text);
    if (vm.active) {
        if (vm.hasDebugTable)
            report.Output(" at %s (line %d) - %s\n", codeName ? codeName : "", vm.line,
                          vm.lineText ? vm.lineText : "");
        else
            report.Output("at %s\n", vm.runCodeName ? vm.runCodeName : "");
    }
    Rule(report, '#');
    report.Output("%s", trace.Text());

    // A report made while the game is already ending is built but not shown.
    if (!g_ErrorEnding) Error_Show(report.Text(), fatal);
    MEM_FREE(text);
    MEM_FREE(header);
}

// After a fatal report: a game that another game launched returns to it;
// otherwise the process ends with the given status.
static void EndAfterFatal(int status)
{
    if (g_LaunchedByGame) {
        New_Room = ROOM_CHANGE_END_GAME;  // as game_end: the launching game takes over
        return;
    }
    // _exit skips atexit handlers and stream flushing, so the standard streams are flushed here
    // first; a status of -1 reaches the system as 255.
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

// The fatal report of a formatted message, then the end with `status`.
static void ReportFatal(int status, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, args);
    Error_Report(buffer, true);
    EndAfterFatal(status);
}

void VMError(VMExec* run, const char* format, ...)
{
    // While errors are caught quietly, the bytecode run is stopped and only the failed flag is
    // set; nothing is reported and the game does not end.
    if (g_ErrorSilent) {
        VM_StopRun(run);
        g_RunFailed = true;
        return;
    }
    va_list args;
    va_start(args, format);
    ReportFatal(-1, format, args);
    va_end(args);
}

void ScriptError(const char* format, ...)
{
    // Only the flag is recorded, and control returns to the caller.
    if (g_ErrorSilent) {
        g_RunFailed = true;
        return;
    }
    va_list args;
    va_start(args, format);
    ReportFatal(1, format, args);
    va_end(args);
}
