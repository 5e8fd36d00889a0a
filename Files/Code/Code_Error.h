#pragma once
// Runtime error reporting: the stack trace of compiled functions, the report
// layout, the error box, the kept last error, and the two fatal entry points
// ScriptError (compiled-code runtime, status 1) and VMError (bytecode engine,
// status -1).

#include <cstdint>

#include "Files/Code/RValue.h"

// One frame of the compiled-code stack trace.  Every compiled function keeps
// one on its stack and links it in front of the head on entry.
struct StackTraceNode {
    StackTraceNode* previous;
    const char* name;
    int32_t line;  // -1 when unknown
};

// The head of the stack-trace chain.  The compiled game's link descriptor
// names the variable it uses; until then the runner's own is used.
extern StackTraceNode** g_ppStackTraceHead;

// Links a node for the lifetime of a scope (what compiled functions do).
struct StackTraceScope {
    StackTraceNode node;
    StackTraceScope(const char* name, int32_t line)
    {
        node.previous = *g_ppStackTraceHead;
        node.name = name;
        node.line = line;
        *g_ppStackTraceHead = &node;
    }
    ~StackTraceScope() { *g_ppStackTraceHead = node.previous; }
    StackTraceScope(const StackTraceScope&) = delete;
    StackTraceScope& operator=(const StackTraceScope&) = delete;
};

// The event being run, set by event dispatch.  Type 100000 is a timeline
// moment (object = timeline index, number = moment); -1 is shader compilation.
constexpr int EVENT_TYPE_TIMELINE = 100000;
constexpr int EVENT_TYPE_SHADER = -1;
extern int Current_Event_Type;
extern int Current_Event_Number;
extern int Current_Event_Object;  // object (or timeline) index

// Runs a stretch of code as another event: saves the current-event triple,
// sets it (or leaves it for the code to set) and puts the saved one back when
// the scope ends, whichever way it ends.
class CurrentEventScope {
public:
    CurrentEventScope()
        : m_object(Current_Event_Object), m_type(Current_Event_Type), m_number(Current_Event_Number)
    {
    }
    CurrentEventScope(int object, int type, int number) : CurrentEventScope()
    {
        Current_Event_Object = object;
        Current_Event_Type = type;
        Current_Event_Number = number;
    }
    ~CurrentEventScope()
    {
        Current_Event_Object = m_object;
        Current_Event_Type = m_type;
        Current_Event_Number = m_number;
    }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    const int m_object, m_type, m_number;
};
extern int Current_Event_Action;  // action index (reported plus 1)
// Set by the shader compiler before it reports a failed compilation.
extern const char* g_ShaderErrorName;
extern bool g_ShaderErrorInFragment;

// Last error (error_last), error-occurred flag (error_occurred).
extern RefString* g_pLastError;
// Makes a copy of `text` the last error (the old one is released).
void Error_SetLast(const char* text);
extern bool g_ErrorOccurred;
// Set when a fatal error has started to end the game; cleared when the runner
// relaunches the launching game.
extern bool g_ErrorEnding;
// Set while errors are caught quietly (debugger expression evaluation); the
// run-failed flag records that an error was raised meanwhile.
extern bool g_ErrorSilent;
extern bool g_RunFailed;

int Error_Show(const char* message, bool fatal);
// A save that could not be written (an INI file, a buffer, an image, a saved
// game): the line goes to the main console and becomes the last error, with
// the error flag set, so that game code sees it in `error_occurred` and
// `error_last`; no box is shown and the input state stays.  The file on disk,
// if any, is the old one, whole.
[[gnu::format(printf, 1, 2)]] void Error_SaveFailed(const char* format, ...);
void Error_Report(const char* message, bool fatal);
void Error_CreateForm();
// The error box's text for a message (line breaks as CR LF, tabs as 7 blanks).
// The result is a memory-manager block the caller frees.
char* Error_BuildBoxText(const char* message);

struct VMExec;
[[gnu::format(printf, 2, 3)]] void VMError(VMExec* run, const char* format, ...);
[[gnu::format(printf, 1, 2)]] void ScriptError(const char* format, ...);
