// The getters and setters of the global built-in variables (ids 84..200).
// They ignore the instance they are given and read or write runner-wide
// state: the running script's arguments, the current room with its legacy
// backgrounds and views, score, lives and health, the game's identity and
// directories, input, captions, frame rates, the clock, the running event and
// the last error.
//
// Conversions (Files/Variable/Variable_Convert.h): an int setting is the
// value's real rounded to nearest; a positive flag is that int above 0; a
// float field stores the real narrowed to float.  Getters give reals, except
// the texts, which give strings, and the few constants of other kinds.

#include "Files/Variable/Variable_Global.h"

#include <sys/time.h>

#include <cstring>
#include <ctime>

#include "Files/Base/File_Helpers.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Date.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Background/Background_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Convert.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

inline bool StringResult(RValue* out, const char* text)
{
    out->kind = VALUE_UNDEFINED;
    RValue_SetString(out, text ? text : "");
    return true;
}

// A counted text as a string result (none reads as an empty text).
inline bool RecordResult(RValue* out, const RefString* text)
{
    return StringResult(out, text ? text->m_pString : nullptr);
}

// A text setting: a string value is kept by a new reference to its record;
// any other value is converted to its text.  The previous text is released.
// Always accepted (true).
bool StoreText(RefString** slot, const RValue* value)
{
    RefString* text;
    if (RValue_Kind(*value) == VALUE_STRING && value->pRefString) {
        text = value->pRefString;
        ++text->m_refCount;
    } else {
        TextBuilder b = {nullptr, 0, 0};
        if (RValue_Kind(*value) != VALUE_STRING) TextBuilder_AppendValue(&b, value);
        text = RefString_Taking(String_Duplicate(TextBuilder_Text(&b)), size_t(b.length));
        TextBuilder_Free(&b);
    }
    RefString* old = *slot;
    *slot = text;
    if (old) RefString_Release(old);
    return true;
}

}  // namespace

// --- Script arguments -----------------------------------------------------------------

namespace {

constexpr const char* kArgumentMissing = "illegal access of argument, argument is not provided to script";

// Writes argument k of the running script.  The argument array holds exactly
// argument-count values, so a write at or past the count would land outside
// it: such a write is refused with a non-fatal report instead.
bool WriteArgument(int k, int32_t index, const RValue* value)
{
    if (k < 0 || k >= g_CurrentArgumentCount || !g_pCurrentArguments) {
        Error_Report(kArgumentMissing, false);
        return false;
    }
    RValue_SetWithIndex(&g_pCurrentArguments[k], value, index);
    return true;
}

bool ReadArgumentK(int k, int32_t index, RValue* out)
{
    if (k >= g_CurrentArgumentCount || !g_pCurrentArguments) return BuiltinResult_Undefined(out);
    out->kind = VALUE_UNDEFINED;
    RValue_GetWithIndex(out, &g_pCurrentArguments[k], index);
    return true;
}

}  // namespace

bool GV_ArgumentRelative(CInstance*, int32_t, RValue* out) { return BuiltinResult_Bool(out, g_ActionRelative); }

bool GV_Argument(CInstance*, int32_t index, RValue* out)
{
    if (index >= 0 && index < g_CurrentArgumentCount && g_pCurrentArguments) {
        RValue_Copy(out, &g_pCurrentArguments[index]);
        return true;
    }
    Error_Report(kArgumentMissing, true);
    // When the game goes on regardless, the missing argument reads undefined.
    return BuiltinResult_Undefined(out);
}

bool SV_Argument(CInstance*, int32_t index, RValue* value)
{
    // argument[i] replaces argument i whole; an index of 16 or more (the
    // absent index too) names argument 0.  Either must lie inside the count.
    int k = uint32_t(index) < 16u ? index : 0;
    return WriteArgument(k, ARRAY_INDEX_NONE, value);
}

#define ARGUMENT_K(k)                                                                                        \
    bool GV_Argument##k(CInstance*, int32_t index, RValue* out) { return ReadArgumentK(k, index, out); }     \
    bool SV_Argument##k(CInstance*, int32_t index, RValue* value) { return WriteArgument(k, index, value); }
ARGUMENT_K(0)
ARGUMENT_K(1)
ARGUMENT_K(2)
ARGUMENT_K(3)
ARGUMENT_K(4)
ARGUMENT_K(5)
ARGUMENT_K(6)
ARGUMENT_K(7)
ARGUMENT_K(8)
ARGUMENT_K(9)
ARGUMENT_K(10)
ARGUMENT_K(11)
ARGUMENT_K(12)
ARGUMENT_K(13)
ARGUMENT_K(14)
ARGUMENT_K(15)

bool GV_ArgumentCount(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_CurrentArgumentCount); }

// --- Constants ---------------------------------------------------------------------------

bool GV_DebugMode(CInstance*, int32_t, RValue* out) { return BuiltinResult_Bool(out, (g_GameHeader.flags & 1) == 0); }

bool GV_PointerInvalid(CInstance*, int32_t, RValue* out)
{
    out->ptr = reinterpret_cast<void*>(intptr_t(-1));
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}

bool GV_PointerNull(CInstance*, int32_t, RValue* out)
{
    out->ptr = nullptr;
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}

bool GV_Undefined(CInstance*, int32_t, RValue* out) { return BuiltinResult_Undefined(out); }
bool GV_SecureMode(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }

// --- Transitions, score, lives and health ------------------------------------------------

bool GV_TransitionKind(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_TransitionKind); }
bool SV_TransitionKind(CInstance*, int32_t, RValue* value)
{
    // The value is converted whatever its kind (not only a real payload is
    // read); room transitions are not supported, so the kind it names always
    // falls back to 0 with the notice.
    int32_t requested = BuiltinValue_Int(value);
    (void)requested;
    gMainConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_TransitionKind = 0;
    return true;
}

bool GV_TransitionSteps(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_TransitionSteps(CInstance*, int32_t, RValue*) { return true; }

bool GV_Score(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_Score); }
bool SV_Score(CInstance*, int32_t, RValue* value)
{
    g_Score = BuiltinValue_Int(value);
    return true;
}

bool GV_Lives(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_Lives); }
bool SV_Lives(CInstance*, int32_t, RValue* value)
{
    int32_t old = g_Lives;
    g_Lives = BuiltinValue_Int(value);
    if (old > 0 && g_Lives <= 0) PerformEventForAll(EVENT_OTHER, 6);  // no more lives
    return true;
}

bool GV_Health(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_Health); }
bool SV_Health(CInstance*, int32_t, RValue* value)
{
    double old = g_Health;
    g_Health = RValue_ToReal(value);
    if (old > 0.0 && g_Health <= 0.0) PerformEventForAll(EVENT_OTHER, 9);  // no more health
    return true;
}

// --- Rooms and game state ------------------------------------------------------------------
//
// The room variables read and write the current room; with no room running
// they read 0 (the caption the empty text) and their setters refuse.

bool GV_Room(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Current_Room); }
bool SV_Room(CInstance*, int32_t, RValue* value)
{
    // Any kind is converted to a number, not only a real payload.
    Command_RoomGoto(Real_RoundInt32(RValue_ToReal(value)));
    return true;
}

bool GV_RoomFirst(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Room_First()); }
bool GV_RoomLast(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Room_Last()); }

bool GV_InstanceCount(CInstance*, int32_t, RValue* out)
{
    return BuiltinResult_Real(out, Run_Room ? Run_Room->m_Active.count : 0);
}

bool GV_InstanceId(CInstance*, int32_t index, RValue* out)
{
    double id = -4.0;  // noone
    if (Run_Room && index >= 0 && index < Run_Room->m_Active.count) {
        CInstance* inst = Run_Room->m_Active.first;
        for (int32_t i = 0; i < index && inst; ++i) inst = inst->i_active_next;
        if (inst) id = inst->i_id;
    }
    return BuiltinResult_Real(out, id);
}

#define ROOM_INT(Fn, field)                                                    \
    bool GV_##Fn(CInstance*, int32_t, RValue* out)                             \
    {                                                                          \
        return BuiltinResult_Real(out, Run_Room ? double(Run_Room->field) : 0.0); \
    }                                                                          \
    bool SV_##Fn(CInstance*, int32_t, RValue* value)                           \
    {                                                                          \
        if (!Run_Room) return false;                                           \
        Run_Room->field = BuiltinValue_Int(value);                             \
        return true;                                                           \
    }
#define ROOM_FLAG(Fn, field)                                                   \
    bool GV_##Fn(CInstance*, int32_t, RValue* out)                             \
    {                                                                          \
        return BuiltinResult_Bool(out, Run_Room && Run_Room->field);           \
    }                                                                          \
    bool SV_##Fn(CInstance*, int32_t, RValue* value)                           \
    {                                                                          \
        if (!Run_Room) return false;                                           \
        Run_Room->field = BuiltinValue_PositiveFlag(value);                    \
        return true;                                                           \
    }
ROOM_INT(RoomWidth, m_width)
ROOM_INT(RoomHeight, m_height)
ROOM_FLAG(RoomPersistent, m_persistent)

bool GV_RoomCaption(CInstance*, int32_t, RValue* out)
{
    return StringResult(out, Run_Room ? Run_Room->m_pCaption : nullptr);
}
bool SV_RoomCaption(CInstance*, int32_t, RValue* value)
{
    if (!Run_Room) return false;
    MEM_FREE(Run_Room->m_pCaption);
    Run_Room->m_pCaption = nullptr;
    if (RValue_Kind(*value) == VALUE_STRING && value->pRefString && value->pRefString->m_pString)
        Run_Room->m_pCaption = String_Duplicate(value->pRefString->m_pString);
    return true;
}

bool GV_RoomSpeed(CInstance*, int32_t, RValue* out)
{
    if (g_FrameTiming) return BuiltinResult_Real(out, GameTimer_GetFPS(&g_FrameTimer));
    return BuiltinResult_Real(out, Run_Room ? Run_Room->m_speed : 0);
}
bool SV_RoomSpeed(CInstance*, int32_t, RValue* value)
{
    // The speed is checked and stored with one rounding, truncation toward
    // zero: rounding the check to nearest while storing the truncation would
    // let 0.6 through and store a speed of 0.
    double speed = RValue_ToReal(value);
    if (Real_TruncInt32(speed) <= 0) {
        Error_Report("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (g_FrameTiming) {
        g_FrameTimer.rate = speed;
        return true;
    }
    if (!Run_Room) return false;
    Run_Room->m_speed = Real_TruncInt32(speed);
    return true;
}

// --- Legacy backgrounds and views ----------------------------------------------------------

namespace {
// The background or view an array index selects: 0..7 (taken as unsigned)
// itself, any other index (the absent one included) number 0.
inline int RoomSlot(int32_t index) { return uint32_t(index) < 8u ? index : 0; }
inline CRoomBackground* Background(int32_t index)
{
    return Run_Room ? Run_Room->m_pBackgrounds[RoomSlot(index)] : nullptr;
}
inline CView* View(int32_t index) { return Run_Room ? Run_Room->m_pViews[RoomSlot(index)] : nullptr; }
}  // namespace

bool GV_BackgroundColour(CInstance*, int32_t, RValue* out)
{
    return BuiltinResult_Real(out, Run_Room ? double(Run_Room->m_colour) : 0.0);  // unsigned 32-bit
}
bool SV_BackgroundColour(CInstance*, int32_t, RValue* value)
{
    if (!Run_Room) return false;
    Run_Room->m_colour = uint32_t(BuiltinValue_Int(value));
    return true;
}
ROOM_FLAG(BackgroundShowColour, m_showColour)

// One field of background or view n.
#define SLOT_GET(Fn, Slot, Type, field)                                                               \
    bool GV_##Fn(CInstance*, int32_t index, RValue* out)                                              \
    {                                                                                                 \
        Type* s = Slot(index);                                                                        \
        return BuiltinResult_Real(out, s ? double(s->field) : 0.0);                                  \
    }
#define SLOT_FIELD(Fn, Slot, Type, field, convert)                                                    \
    SLOT_GET(Fn, Slot, Type, field)                                                                   \
    bool SV_##Fn(CInstance*, int32_t index, RValue* value)                                            \
    {                                                                                                 \
        Type* s = Slot(index);                                                                        \
        if (!s) return false;                                                                         \
        s->field = convert(value);                                                                    \
        return true;                                                                                  \
    }
#define BG_FLAG(Fn, field) SLOT_FIELD(Fn, Background, CRoomBackground, field, BuiltinValue_PositiveFlag)
#define BG_INT(Fn, field) SLOT_FIELD(Fn, Background, CRoomBackground, field, BuiltinValue_Int)
#define BG_FLOAT(Fn, field) SLOT_FIELD(Fn, Background, CRoomBackground, field, BuiltinValue_Float)
#define VIEW_FLAG(Fn, field) SLOT_FIELD(Fn, View, CView, field, BuiltinValue_PositiveFlag)
#define VIEW_INT(Fn, field) SLOT_FIELD(Fn, View, CView, field, BuiltinValue_Int)
#define VIEW_FLOAT(Fn, field) SLOT_FIELD(Fn, View, CView, field, BuiltinValue_Float)

namespace {
inline uint32_t BuiltinValue_Colour(const RValue* v) { return uint32_t(BuiltinValue_Int(v)); }
}  // namespace

BG_FLAG(BackgroundVisible, visible)
BG_FLAG(BackgroundForeground, foreground)
BG_INT(BackgroundIndex, index)
BG_FLOAT(BackgroundX, x)
BG_FLOAT(BackgroundY, y)
BG_FLAG(BackgroundHTiled, htiled)
BG_FLAG(BackgroundVTiled, vtiled)
BG_FLOAT(BackgroundXScale, xscale)
BG_FLOAT(BackgroundYScale, yscale)
BG_FLOAT(BackgroundHSpeed, hspeed)
BG_FLOAT(BackgroundVSpeed, vspeed)
SLOT_FIELD(BackgroundBlend, Background, CRoomBackground, blend, BuiltinValue_Colour)  // unsigned 32-bit
BG_FLOAT(BackgroundAlpha, alpha)

bool GV_BackgroundWidth(CInstance*, int32_t index, RValue* out)
{
    CRoomBackground* b = Background(index);
    return BuiltinResult_Real(out, b && Background_Exists(b->index) ? Background_Get(b->index)->GetWidth() : 0);
}
bool GV_BackgroundHeight(CInstance*, int32_t index, RValue* out)
{
    CRoomBackground* b = Background(index);
    return BuiltinResult_Real(out, b && Background_Exists(b->index) ? Background_Get(b->index)->GetHeight() : 0);
}

ROOM_FLAG(ViewEnabled, m_enableViews)
bool GV_ViewCurrent(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_CurrentViewIndex); }

VIEW_FLAG(ViewVisible, visible)
VIEW_FLOAT(ViewXView, xview)
VIEW_FLOAT(ViewYView, yview)
VIEW_FLOAT(ViewWView, wview)
VIEW_FLOAT(ViewHView, hview)
VIEW_INT(ViewXPort, xport)
VIEW_INT(ViewYPort, yport)
VIEW_INT(ViewWPort, wport)
VIEW_INT(ViewHPort, hport)
VIEW_FLOAT(ViewAngle, angle)
VIEW_INT(ViewHBorder, hborder)
VIEW_INT(ViewVBorder, vborder)
VIEW_INT(ViewHSpeed, hspeed)
VIEW_INT(ViewVSpeed, vspeed)
VIEW_INT(ViewObject, index)
VIEW_INT(ViewSurfaceId, surfaceId)
VIEW_INT(ViewCamera, cameraId)

// --- Game identity and directories ----------------------------------------------------------

bool GV_GameId(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_GameHeader.gameId); }
bool GV_GameGuid(CInstance*, int32_t, RValue* out) { return StringResult(out, ""); }
bool GV_GameDisplayName(CInstance*, int32_t, RValue* out)
{
    return StringResult(out, g_GameHeader.displayName.c_str());
}
bool GV_GameProjectName(CInstance*, int32_t, RValue* out)
{
    return StringResult(out, g_GameHeader.projectName.c_str());
}
bool GV_GameSaveId(CInstance*, int32_t, RValue* out) { return StringResult(out, GetSaveDirectory()); }

namespace {
char* g_workingDirectory = nullptr;  // null until set
}  // namespace

void Variable_SetWorkingDirectory(const char* gameFilePath)
{
    if (g_workingDirectory) return;  // the first game's directory stays
    const char* path = gameFilePath ? gameFilePath : "";
    const char* sep = strrchr(path, '/');
    if (!sep) sep = strrchr(path, '\\');
    if (!sep || sep == path) {
        g_workingDirectory = String_Duplicate("");
        return;
    }
    size_t length = size_t(sep - path) + 1;
    g_workingDirectory = static_cast<char*>(MEM_ALLOC(length + 1, false));
    memcpy(g_workingDirectory, path, length);
    g_workingDirectory[length] = '\0';
    char rule[74];
    memset(rule, '#', 73);
    rule[73] = '\0';
    gMainConsole->Output("%s\n", rule);
    gMainConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
    gMainConsole->Output("%s\n", rule);
}

const char* Variable_GetWorkingDirectory() { return g_workingDirectory ? g_workingDirectory : ""; }

void Variable_FreeWorkingDirectory()
{
    MEM_FREE(g_workingDirectory);
    g_workingDirectory = nullptr;
}

bool GV_WorkingDirectory(CInstance*, int32_t, RValue* out) { return StringResult(out, Variable_GetWorkingDirectory()); }
// The platform has no temporary directory of its own.
bool GV_TempDirectory(CInstance*, int32_t, RValue* out) { return StringResult(out, ""); }

bool GV_ProgramDirectory(CInstance*, int32_t, RValue* out)
{
    char* dir = File_ExtractDir(Mac_GetExecutablePath());
    size_t length = strlen(dir);
    if (length > 0 && (dir[length - 1] == '/' || dir[length - 1] == '\\')) dir[length - 1] = '\0';
    StringResult(out, dir);
    MEM_FREE(dir);
    return true;
}

// --- Mouse, keyboard and cursor (device 0) -------------------------------------------------

bool GV_MouseX(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, View_GetMouseRoomX(0)); }
bool GV_MouseY(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, View_GetMouseRoomY(0)); }

bool GV_MouseButton(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, IO_GetMouseButton(0)); }
bool SV_MouseButton(CInstance*, int32_t, RValue* value)
{
    IO_SetMouseButton(BuiltinValue_Int(value), 0);
    return true;
}

bool GV_MouseLastButton(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, IO_GetLastButton(0)); }
bool SV_MouseLastButton(CInstance*, int32_t, RValue* value)
{
    IO_SetLastButton(BuiltinValue_Int(value), 0);
    return true;
}

bool GV_KeyboardKey(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, IO_GetCurrentKey()); }
bool SV_KeyboardKey(CInstance*, int32_t, RValue* value)
{
    IO_SetCurrentKey(BuiltinValue_Int(value));
    return true;
}

bool GV_KeyboardLastKey(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, IO_GetLastKey()); }
bool SV_KeyboardLastKey(CInstance*, int32_t, RValue* value)
{
    IO_SetLastKey(BuiltinValue_Int(value));
    return true;
}

bool GV_KeyboardLastChar(CInstance*, int32_t, RValue* out)
{
    char text[4];
    char* cursor = text;
    utf8_put_char(&cursor, uint16_t(IO_GetLastChar()));
    *cursor = '\0';
    return StringResult(out, text);
}
bool SV_KeyboardLastChar(CInstance*, int32_t, RValue* value)
{
    if (RValue_Kind(*value) != VALUE_STRING) return true;  // other kinds are ignored
    const char* text = value->pRefString && value->pRefString->m_pString ? value->pRefString->m_pString : "";
    // The first character of the text (0 for an empty one), decoded from
    // UTF-8, so that what is read back is what was written; passing the
    // first byte alone would turn any non-ASCII character into a stray one.
    IO_SetLastChar(utf8_next_char(&text));
    return true;
}

bool GV_KeyboardString(CInstance*, int32_t, RValue* out) { return StringResult(out, IO_GetKeyboardString()); }
bool SV_KeyboardString(CInstance*, int32_t, RValue* value)
{
    const char* text = nullptr;
    if (RValue_Kind(*value) == VALUE_STRING && value->pRefString) text = value->pRefString->m_pString;
    IO_SetKeyboardString(text);
    return true;
}

bool GV_CursorSprite(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_CursorSprite); }
bool SV_CursorSprite(CInstance*, int32_t, RValue* value)
{
    g_CursorSprite = BuiltinValue_Int(value);
    return true;
}

// --- Captions and frame rates ----------------------------------------------------------------

bool GV_ShowScore(CInstance*, int32_t, RValue* out) { return BuiltinResult_Bool(out, g_ShowScore); }
bool SV_ShowScore(CInstance*, int32_t, RValue* value)
{
    g_ShowScore = BuiltinValue_PositiveFlag(value);
    g_ScoreDisplayChosen = true;
    return true;
}

bool GV_ShowLives(CInstance*, int32_t, RValue* out) { return BuiltinResult_Bool(out, g_ShowLives); }
bool SV_ShowLives(CInstance*, int32_t, RValue* value)
{
    g_ShowLives = BuiltinValue_PositiveFlag(value);
    return true;
}

bool GV_ShowHealth(CInstance*, int32_t, RValue* out) { return BuiltinResult_Bool(out, g_ShowHealth); }
bool SV_ShowHealth(CInstance*, int32_t, RValue* value)
{
    g_ShowHealth = BuiltinValue_PositiveFlag(value);
    return true;
}

// The caption setters accept any value (its text) and release the caption
// they replace, rather than keep a string record they do not count.
bool GV_CaptionScore(CInstance*, int32_t, RValue* out) { return RecordResult(out, g_pCaptionScore); }
bool SV_CaptionScore(CInstance*, int32_t, RValue* value) { return StoreText(&g_pCaptionScore, value); }

bool GV_CaptionLives(CInstance*, int32_t, RValue* out) { return RecordResult(out, g_pCaptionLives); }
bool SV_CaptionLives(CInstance*, int32_t, RValue* value) { return StoreText(&g_pCaptionLives, value); }

bool GV_CaptionHealth(CInstance*, int32_t, RValue* out) { return RecordResult(out, g_pCaptionHealth); }
bool SV_CaptionHealth(CInstance*, int32_t, RValue* value) { return StoreText(&g_pCaptionHealth, value); }

bool GV_Fps(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_Fps); }
bool GV_FpsReal(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, double(g_FpsReal)); }

// --- Clock ---------------------------------------------------------------------------------

bool GV_CurrentTime(CInstance*, int32_t, RValue* out)
{
    const int64_t micros = Clock_TimeOfDay();
    return BuiltinResult_Real(out, double(micros / 1000));
}

#define CURRENT_TIME_PART(Fn, expr)                                   \
    bool GV_##Fn(CInstance*, int32_t, RValue* out)                    \
    {                                                                 \
        struct tm t = Date_GetCurrentTime();                          \
        return BuiltinResult_Real(out, double(expr));                 \
    }
CURRENT_TIME_PART(CurrentYear, t.tm_year + 1900)
CURRENT_TIME_PART(CurrentMonth, t.tm_mon + 1)
CURRENT_TIME_PART(CurrentDay, t.tm_mday)
CURRENT_TIME_PART(CurrentWeekday, t.tm_wday)
CURRENT_TIME_PART(CurrentHour, t.tm_hour)
CURRENT_TIME_PART(CurrentMinute, t.tm_min)
CURRENT_TIME_PART(CurrentSecond, t.tm_sec)

// --- Events and errors -----------------------------------------------------------------------

bool GV_EventType(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Current_Event_Type); }
bool GV_EventNumber(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Current_Event_Number); }
bool GV_EventObject(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Current_Event_Object); }
bool GV_EventAction(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Current_Event_Action); }

bool GV_ErrorOccurred(CInstance*, int32_t, RValue* out) { return BuiltinResult_Bool(out, g_ErrorOccurred); }
bool SV_ErrorOccurred(CInstance*, int32_t, RValue* value)
{
    // Any kind is converted to a number, not only a real payload.
    g_ErrorOccurred = RValue_ToReal(value) >= 0.5;
    return true;
}

// As the captions: any value's text, the previous text released.
bool GV_ErrorLast(CInstance*, int32_t, RValue* out) { return RecordResult(out, g_pLastError); }
bool SV_ErrorLast(CInstance*, int32_t, RValue* value) { return StoreText(&g_pLastError, value); }

bool GV_ApplicationSurface(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, g_ApplicationSurfaceId); }
