// The resource built-ins of the legacy sounds, scripts, paths, timelines,
// object types and rooms, and the asset lookups by name.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"


using namespace BuiltinArgs;

namespace {


// A null name or text becomes an empty string, so these built-ins always answer a string.
void SetText(RValue* result, const char* text) { RValue_SetString(result, text ? text : ""); }

// The game option chooses between the new audio table and the legacy sound table; most sound
// built-ins below do nothing at all when it is set.
bool NewAudio() { return g_GameOptions.newAudioEngine; }

// A text replaced by a memory-manager copy of another.
void ReplaceText(char*& text, const char* with)
{
    // The old text is freed first; a null replacement leaves the field null rather than holding an
    // empty copy.
    MEM_FREE(text);
    text = with ? String_Duplicate(with) : nullptr;
}

}  // namespace

// --- Sounds ---------------------------------------------------------------------------------------

BUILTIN(F_SoundExists)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    // Under the new engine existence and names come from the audio table; otherwise from the
    // legacy sound table.
    SetBool(result, NewAudio() ? Audio_Exists(index) : Sound_Exists(index));
}

BUILTIN(F_SoundName)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    SetText(result, NewAudio() ? Audio_GetName(index) : Sound_GetName(index));
}

BUILTIN(F_SoundGetKind)
{
    GameArgs<1> a(argc, argv);
    // Kind and preload read the legacy table whichever engine is chosen; a missing sound answers
    // -1 and false.
    const CSound* s = Sound_Get(I(a, 0));
    SetReal(result, s ? s->kind : -1);
}

BUILTIN(F_SoundGetPreload)
{
    GameArgs<1> a(argc, argv);
    const CSound* s = Sound_Get(I(a, 0));
    SetBool(result, s && s->preload);
}

BUILTIN(F_SoundDiscard)
{
    // Under the new engine the call returns before reading its arguments and leaves the result as
    // the caller set it.
    if (NewAudio()) return;
    GameArgs<1> a(argc, argv);
    if (CSound* s = Sound_Get(I(a, 0))) s->Discard();
}

BUILTIN(F_SoundRestore)
{
    if (NewAudio()) return;
    GameArgs<1> a(argc, argv);
    if (CSound* s = Sound_Get(I(a, 0))) s->Prepare();
}

BUILTIN(F_SoundAdd)
{
    if (NewAudio()) return;
    GameArgs<3> a(argc, argv);
    SetReal(result, Sound_Add(S(a, 0), I(a, 1), B(a, 2)));
}

BUILTIN(F_SoundReplace)
{
    if (NewAudio()) return;
    GameArgs<4> a(argc, argv);
    int32_t index = I(a, 0);
    // The && stops a missing index before Sound_Replace is tried, so it answers false without any
    // error report.
    SetBool(result, Sound_Exists(index) && Sound_Replace(index, S(a, 1), I(a, 2), B(a, 3)));
}

// sound_delete and audio_delete: the legacy table only.
BUILTIN(F_SoundDelete)
{
    if (NewAudio()) return;
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing sound is reported without stopping the game and answers 0; an existing one answers
    // Sound_Delete's success as a boolean.
    if (!Sound_Exists(index)) {
        Error_Report("Trying to delete non-existing sound.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Sound_Delete(index));
}

void Resource_RegisterSounds()
{
    static const BuiltinRegistration kSounds[] = {
        {"sound_name", F_SoundName, 1},         {"sound_exists", F_SoundExists, 1},
        {"sound_get_name", F_SoundName, 1},     {"sound_get_kind", F_SoundGetKind, 1},
        {"sound_get_preload", F_SoundGetPreload, 1}, {"sound_discard", F_SoundDiscard, 1},
        {"sound_restore", F_SoundRestore, 1},   {"sound_add", F_SoundAdd, 3},
        {"sound_replace", F_SoundReplace, 4},   {"sound_delete", F_SoundDelete, 1},
        {"audio_delete", F_SoundDelete, 1},
    };
    Builtin_RegisterAll(kSounds);
}

// --- Scripts --------------------------------------------------------------------------------------

BUILTIN(F_ScriptExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Script_Exists(I(a, 0)));
}

BUILTIN(F_ScriptName)
{
    GameArgs<1> a(argc, argv);
    SetText(result, Script_GetName(I(a, 0)));
}

BUILTIN(F_ScriptGetText)
{
    GameArgs<1> a(argc, argv);
    CScript* script = Script_GetScript(I(a, 0));
    // A missing script answers an empty string through SetText.
    char* text = script ? script->GetText() : nullptr;
    SetText(result, text);
}

// The most arguments script_execute hands on.
constexpr int kScriptArguments = 15;

BUILTIN(F_ScriptExecute)
{
    GameArgs<1> a(argc, argv);
    // In object mode a callable first argument is called directly with self and the remaining
    // arguments, and the script table is never consulted.
    if (g_ObjectMode && argc > 0 && JS_IsCallable(&argv[0])) {
        JS_CallFunctionValue(static_cast<QKObjectBase*>(self), result, &argv[0], argc - 1, argv + 1);
        return;
    }
    int32_t index = I(a, 0);
    if (!Script_Exists(index)) {
        Error_Report("Trying to execute non-existing script.", false);
        return;
    }
    // The values after the script index are its arguments: argc 20 gives 19, clamped to 15 with
    // the last four dropped; argc 0 gives -1, passed on as 0.
    int count = argc - 1;
    if (count > kScriptArguments) count = kScriptArguments;
    Resource_ExecuteScript(index, self, other, argv + 1, count < 0 ? 0 : count, result);
}

void Resource_ExecuteScript(int32_t script, CInstance* self, CInstance* other, const RValue* args, int count,
                            RValue* result)
{
    // The copy buffer has a fixed size, so the count is clamped again for callers that reach this
    // routine without going through script_execute.
    RValue copies[kScriptArguments];
    if (count > kScriptArguments) count = kScriptArguments;
    for (int i = 0; i < count; ++i) {
        copies[i] = RValue_MakeUndefined();
        // Each slot is set undefined before the copy, so the script receives its own copies rather
        // than the caller's values.
        RValue_Copy(&copies[i], &args[i]);
    }
    RValue local = RValue_MakeUndefined();
    // The global argument count is saved and restored around the call, so the caller sees its own
    // count again once the script returns.
    int savedCount = g_CurrentArgumentCount;
    g_CurrentArgumentCount = count;
    // No argument buffer is passed when there are no arguments.
    Script_Execute(script, self, other, count, &local, count > 0 ? copies : nullptr);
    g_CurrentArgumentCount = savedCount;
    // A failed run that left a message has its flag cleared and the message reported as non-fatal,
    // so the code that called the script goes on running.
    if (g_RunFailed && g_pLastError && g_pLastError->m_pString) {
        g_RunFailed = false;
        Error_Report(g_pLastError->m_pString, false);
    }
    // The old result is released before the script's value is copied in; the local holder and
    // every argument copy are then released.
    RValue_Release(result);
    RValue_Copy(result, &local);
    RValue_Release(&local);
    for (int i = 0; i < count; ++i) RValue_Release(&copies[i]);
}

// --- Paths ----------------------------------------------------------------------------------------

BUILTIN(F_PathExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Path_Exists(I(a, 0)));
}

BUILTIN(F_PathName)
{
    GameArgs<1> a(argc, argv);
    SetText(result, Path_GetName(I(a, 0)));
}

// A path query of N arguments: the value, or `missing` without a path.
#define PATH_QUERY(Name, N, expr, missing)             \
    BUILTIN(Name)                                      \
    {                                                  \
        GameArgs<N> a(argc, argv);                     \
        const CPath* p = Path_Get(I(a, 0));            \
        SetReal(result, p ? double(expr) : (missing)); \
    }

// Every path query answers -1 for a missing path except path_get_closed, which answers 0.
PATH_QUERY(F_PathGetLength, 1, p->GetLength(), -1.0)
PATH_QUERY(F_PathGetTime, 2, p->GetTime() * F(a, 1), -1.0)
PATH_QUERY(F_PathGetKind, 1, p->GetKind(), -1.0)
PATH_QUERY(F_PathGetClosed, 1, p->GetClosed() ? 1 : 0, 0.0)
PATH_QUERY(F_PathGetPrecision, 1, p->GetPrecision(), -1.0)
PATH_QUERY(F_PathGetNumber, 1, p->GetNumber(), -1.0)
PATH_QUERY(F_PathGetPointX, 2, p->GetPoint(I(a, 1)).x, -1.0)
PATH_QUERY(F_PathGetPointY, 2, p->GetPoint(I(a, 1)).y, -1.0)
PATH_QUERY(F_PathGetPointSpeed, 2, p->GetPoint(I(a, 1)).speed, -1.0)
PATH_QUERY(F_PathGetX, 2, p->XAt(F(a, 1)), -1.0)
PATH_QUERY(F_PathGetY, 2, p->YAt(F(a, 1)), -1.0)
PATH_QUERY(F_PathGetSpeed, 2, p->SpeedAt(F(a, 1)), -1.0)

// A path change of N arguments; nothing without a path.
#define PATH_CHANGE(Name, N, stmt)            \
    BUILTIN(Name)                             \
    {                                         \
        GameArgs<N> a(argc, argv);            \
        CPath* p = Path_Get(I(a, 0));         \
        if (!p) return;                       \
        stmt;                                 \
    }

PATH_CHANGE(F_PathSetKind, 2, p->SetKind(I(a, 1)))
PATH_CHANGE(F_PathSetClosed, 2, p->SetClosed(B(a, 1)))
PATH_CHANGE(F_PathSetPrecision, 2, p->SetPrecision(I(a, 1)))
PATH_CHANGE(F_PathAddPoint, 4, p->AddPoint(F(a, 1), F(a, 2), F(a, 3)))
PATH_CHANGE(F_PathInsertPoint, 5, p->InsertPoint(I(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PATH_CHANGE(F_PathChangePoint, 5, p->ChangePoint(I(a, 1), F(a, 2), F(a, 3), F(a, 4)))
PATH_CHANGE(F_PathDeletePoint, 2, p->DeletePoint(I(a, 1)))
PATH_CHANGE(F_PathClearPoints, 1, p->Clear())
PATH_CHANGE(F_PathReverse, 1, p->Reverse())
PATH_CHANGE(F_PathMirror, 1, p->Mirror())
PATH_CHANGE(F_PathFlip, 1, p->Flip())
PATH_CHANGE(F_PathRotate, 2, p->Rotate(F(a, 1)))
PATH_CHANGE(F_PathRescale, 3, p->Rescale(F(a, 1), F(a, 2)))
PATH_CHANGE(F_PathShift, 3, p->Shift(F(a, 1), F(a, 2)))

BUILTIN(F_PathAdd)
{
    // Takes no arguments and answers the index of the new path.
    SetReal(result, Path_Add());
}

BUILTIN(F_PathDuplicate)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing path is reported and answers 0; otherwise the result is the new path's index.
    if (!Path_Exists(index)) {
        Error_Report("Trying to duplicate non-existing path.", false);
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

BUILTIN(F_PathAssign)
{
    GameArgs<2> a(argc, argv);
    if (!Path_Assign(I(a, 0), I(a, 1))) Error_Report("Error assigning a path.", false);
}

BUILTIN(F_PathAppend)
{
    GameArgs<2> a(argc, argv);
    CPath* path = Path_Get(I(a, 0));
    // The target is checked before the source, so when both are missing only the target's message
    // is reported.
    if (!path) {
        Error_Report("Appending to non-existing path.", false);
        return;
    }
    const CPath* source = Path_Get(I(a, 1));
    if (!source) {
        Error_Report("Appending a non-existing path.", false);
        return;
    }
    path->Append(source);
}

BUILTIN(F_PathDelete)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    if (!Path_Exists(index)) {
        Error_Report("Trying to delete non-existing path.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Path_Delete(index));
}

// --- Timelines ------------------------------------------------------------------------------------

BUILTIN(F_TimelineExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, TimeLine_Exists(I(a, 0)));
}

BUILTIN(F_TimelineName)
{
    GameArgs<1> a(argc, argv);
    SetText(result, TimeLine_GetName(I(a, 0)));
}

BUILTIN(F_TimelineAdd)
{
    SetReal(result, TimeLine_Add());
}

BUILTIN(F_TimelineDelete)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    if (!TimeLine_Exists(index)) {
        Error_Report("Trying to delete non-existing timeline.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, TimeLine_Delete(index));
}

BUILTIN(F_TimelineMomentClear)
{
    GameArgs<2> a(argc, argv);
    // A missing timeline makes both clear calls do nothing, silently.
    if (CTimeLine* t = TimeLine_Get(I(a, 0))) t->ClearMoment(I(a, 1));
}

BUILTIN(F_TimelineClear)
{
    GameArgs<1> a(argc, argv);
    if (CTimeLine* t = TimeLine_Get(I(a, 0))) t->Clear();
}

BUILTIN(F_TimelineMomentAdd)
{
    // Prints a console line only; the moment is not added.
    gMainConsole->Output("timeline_moment_add :: deprecated function\n");
}

BUILTIN(F_TimelineMomentAddScript)
{
    GameArgs<3> a(argc, argv);
    CTimeLine* t = TimeLine_Get(I(a, 0));
    if (!t) return;
    int32_t step = I(a, 1), script = I(a, 2);
    // An existing moment at exactly this step has its script replaced; otherwise a new moment is
    // added, so this call never puts two moments on one step.
    if (t->FindMomentExact(step) >= 0)
        t->SetMomentScript(step, script);
    else
        t->AddMoment(step, script);
}

BUILTIN(F_TimelineSize)
{
    GameArgs<1> a(argc, argv);
    const CTimeLine* t = TimeLine_Get(I(a, 0));
    // A missing timeline answers -1, while an empty one answers its count of 0.
    SetReal(result, t ? t->GetMomentCount() : -1);
}

BUILTIN(F_TimelineMaxMoment)
{
    GameArgs<1> a(argc, argv);
    const CTimeLine* t = TimeLine_Get(I(a, 0));
    if (!t) {
        SetReal(result, -1.0);
        return;
    }
    int32_t n = t->GetMomentCount();
    // The answer is the time of the last moment in the list; an empty timeline answers -1 like a
    // missing one.
    SetReal(result, n > 0 ? t->GetMomentTime(n - 1) : -1);
}

// --- Object types ---------------------------------------------------------------------------------

BUILTIN(F_ObjectExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Object_Exists(I(a, 0)));
}

BUILTIN(F_ObjectName)
{
    GameArgs<1> a(argc, argv);
    SetText(result, Object_GetName(I(a, 0)));
}

// Each generated query answers its field for an existing type; the flag queries answer 0 and the
// others -1 for a missing one.
#define OBJECT_QUERY(Name, expr, missing)              \
    BUILTIN(Name)                                      \
    {                                                  \
        GameArgs<1> a(argc, argv);                     \
        const CObjectType* t = Object_Get(I(a, 0));    \
        SetReal(result, t ? double(expr) : (missing)); \
    }

OBJECT_QUERY(F_ObjectGetSprite, t->m_spriteIndex, -1.0)
OBJECT_QUERY(F_ObjectGetSolid, t->Solid() ? 1 : 0, 0.0)
OBJECT_QUERY(F_ObjectGetVisible, t->Visible() ? 1 : 0, 0.0)
OBJECT_QUERY(F_ObjectGetDepth, t->m_depth, -1.0)
OBJECT_QUERY(F_ObjectGetPersistent, t->Persistent() ? 1 : 0, 0.0)
OBJECT_QUERY(F_ObjectGetMask, t->m_maskIndex, -1.0)
OBJECT_QUERY(F_ObjectGetParent, t->m_parent, -1.0)
OBJECT_QUERY(F_ObjectGetPhysics, t->m_usesPhysics ? 1 : 0, 0.0)

BUILTIN(F_ObjectIsAncestor)
{
    GameArgs<2> a(argc, argv);
    const CObjectType* t = Object_Get(I(a, 0));
    // A missing type answers false rather than an error.
    SetBool(result, t && t->IsDescendantOf(I(a, 1)));
}

// Each generated change reads two arguments and does nothing for a missing type; the field writes
// below take the value as given, without checking it names an existing resource.
#define OBJECT_CHANGE(Name, stmt)                 \
    BUILTIN(Name)                                 \
    {                                             \
        GameArgs<2> a(argc, argv);                \
        CObjectType* t = Object_Get(I(a, 0));     \
        if (!t) return;                           \
        stmt;                                     \
    }

namespace {
// Only the given bit is set or cleared: flags 0b0101 with bit 0b0100 turned off gives 0b0001, and
// every other bit is kept.
void SetFlag(CObjectType* t, uint32_t bit, bool on) { t->m_flags = on ? (t->m_flags | bit) : (t->m_flags & ~bit); }
}  // namespace

OBJECT_CHANGE(F_ObjectSetSprite, t->m_spriteIndex = I(a, 1))
OBJECT_CHANGE(F_ObjectSetDepth, t->m_depth = I(a, 1))
OBJECT_CHANGE(F_ObjectSetMask, t->m_maskIndex = I(a, 1))
OBJECT_CHANGE(F_ObjectSetSolid, SetFlag(t, OBJECT_FLAG_SOLID, B(a, 1)))
OBJECT_CHANGE(F_ObjectSetVisible, SetFlag(t, OBJECT_FLAG_VISIBLE, B(a, 1)))
OBJECT_CHANGE(F_ObjectSetPersistent, SetFlag(t, OBJECT_FLAG_PERSISTENT, B(a, 1)))
OBJECT_CHANGE(F_ObjectSetCollisions, SetFlag(t, OBJECT_FLAG_COLLISIONS, B(a, 1)))

BUILTIN(F_ObjectSetParent)
{
    GameArgs<2> a(argc, argv);
    int32_t index = I(a, 0), parent = I(a, 1);
    CObjectType* t = Object_Get(index);
    // Making a type its own parent, or naming a missing type, does nothing and reports nothing.
    if (index == parent || !t) return;
    // A negative parent detaches the type; this path calls Object_HandlersChanged instead of
    // rebuilding the event lists.
    if (parent < 0) {
        t->m_parent = -1;
        Object_HandlersChanged();
        return;
    }
    CObjectType* p = Object_Get(parent);
    if (!p) {
        Error_Report("Setting a non-existing parent.", false);
        return;
    }
    // Linking a parent that already descends from this type would close a loop: with A the parent
    // of B, object_set_parent(A, B) is refused because B descends from A.
    if (p->IsDescendantOf(index)) {
        Error_Report("Creating a cycle in the parent relation.", false);
        return;
    }
    Object_SetParent(index, parent);
    // After the parent link changes, the event lists are rebuilt.
    Object_CreateEventLists();
}

BUILTIN(F_ObjectAdd)
{
    SetReal(result, Object_Add());
}

BUILTIN(F_ObjectDelete)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    if (!Object_Exists(index)) {
        Error_Report("Trying to delete non-existing object.", false);
        SetReal(result, 0.0);
        return;
    }
    SetBool(result, Object_Delete(index));
}

BUILTIN(F_ObjectEventClear)
{
    GameArgs<3> a(argc, argv);
    CObjectType* t = Object_Get(I(a, 0));
    // The event lists are rebuilt only when Object_GetEvent answers true for the given event.
    if (t && Object_GetEvent(t, I(a, 1), I(a, 2))) Object_CreateEventLists();
}

BUILTIN(F_ObjectEventAdd)
{
    // Prints a console line only; no event is added.
    gMainConsole->Output("object_event_add :: deprecated function\n");
}

// --- Rooms ----------------------------------------------------------------------------------------

BUILTIN(F_RoomExists)
{
    GameArgs<1> a(argc, argv);
    SetBool(result, Room_Exists(I(a, 0)));
}

BUILTIN(F_RoomName)
{
    GameArgs<1> a(argc, argv);
    SetText(result, Room_GetName(I(a, 0)));
}

// A room change of N arguments; nothing without the room.
#define ROOM_CHANGE(Name, N, stmt)            \
    BUILTIN(Name)                             \
    {                                         \
        GameArgs<N> a(argc, argv);            \
        CRoom* r = Room_Get(I(a, 0));         \
        if (!r) return;                       \
        stmt;                                 \
    }

namespace {
// Valid slots run from 0 to count - 1, so a negative or too-large slot makes the slot setters
// below return without changing the room.
bool SlotOk(int32_t slot, int count) { return slot >= 0 && slot < count; }
}  // namespace

// Each room change does nothing for a missing room; width, height and flags are stored as given,
// and room_set_background also resets the slot's scales to 1.
ROOM_CHANGE(F_RoomSetWidth, 2, r->m_width = I(a, 1))
ROOM_CHANGE(F_RoomSetHeight, 2, r->m_height = I(a, 1))
ROOM_CHANGE(F_RoomSetCaption, 2, ReplaceText(r->m_pCaption, S(a, 1)))
ROOM_CHANGE(F_RoomSetPersistent, 2, r->m_persistent = B(a, 1))
ROOM_CHANGE(F_RoomSetCode, 2, ReplaceText(r->m_pCodeText, S(a, 1)))
ROOM_CHANGE(F_RoomSetBackgroundColour, 3, {
    r->m_colour = uint32_t(I(a, 1));
    r->m_showColour = B(a, 2);
})
ROOM_CHANGE(F_RoomSetViewEnabled, 2, r->m_enableViews = B(a, 1))
ROOM_CHANGE(F_RoomInstanceClear, 1, r->ClearInstances())
ROOM_CHANGE(F_RoomTileClear, 1, r->ClearTiles())

ROOM_CHANGE(F_RoomSetBackground, 12, {
    int32_t slot = I(a, 1);
    if (!SlotOk(slot, ROOM_BACKGROUND_COUNT)) return;
    CRoomBackground& bg = *r->m_pBackgrounds[slot];
    bg.visible = B(a, 2);
    bg.foreground = B(a, 3);
    bg.index = I(a, 4);
    bg.x = F(a, 5);
    bg.y = F(a, 6);
    bg.htiled = B(a, 7);
    bg.vtiled = B(a, 8);
    bg.hspeed = F(a, 9);
    bg.vspeed = F(a, 10);
    bg.alpha = F(a, 11);
    bg.xscale = 1.0f;
    bg.yscale = 1.0f;
})

ROOM_CHANGE(F_RoomSetView, 16, {
    int32_t slot = I(a, 1);
    if (!SlotOk(slot, ROOM_VIEW_COUNT)) return;
    CView& v = *r->m_pViews[slot];
    v.visible = B(a, 2);
    v.xview = float(Argument_GetReal(a, 3));
    v.yview = float(Argument_GetReal(a, 4));
    v.wview = float(Argument_GetReal(a, 5));
    v.hview = float(Argument_GetReal(a, 6));
    v.xport = I(a, 7);
    v.yport = I(a, 8);
    v.wport = I(a, 9);
    v.hport = I(a, 10);
    v.hborder = I(a, 11);
    v.vborder = I(a, 12);
    v.hspeed = I(a, 13);
    v.vspeed = I(a, 14);
    v.index = I(a, 15);
})

ROOM_CHANGE(F_RoomSetViewport, 7, {
    int32_t slot = I(a, 1);
    if (!SlotOk(slot, ROOM_VIEW_COUNT)) return;
    CView& v = *r->m_pViews[slot];
    v.visible = B(a, 2);
    v.xport = I(a, 3);
    v.yport = I(a, 4);
    v.wport = I(a, 5);
    v.hport = I(a, 6);
})

ROOM_CHANGE(F_RoomSetCamera, 3, {
    int32_t slot = I(a, 1);
    if (SlotOk(slot, ROOM_VIEW_COUNT)) r->m_pViews[slot]->cameraId = I(a, 2);
})

BUILTIN(F_RoomGetViewport)
{
    GameArgs<2> a(argc, argv);
    // A missing room or a bad slot answers five zeros; otherwise the array holds visible (1 or 0),
    // then x, y, width and height of the port.
    double values[5] = {0, 0, 0, 0, 0};
    const CRoom* r = Room_Get(I(a, 0));
    int32_t slot = I(a, 1);
    if (r && SlotOk(slot, ROOM_VIEW_COUNT)) {
        const CView& v = *r->m_pViews[slot];
        values[0] = v.visible ? 1 : 0;
        values[1] = v.xport;
        values[2] = v.yport;
        values[3] = v.wport;
        values[4] = v.hport;
    }
    make_real_array_result(result, 5, values);
}

BUILTIN(F_RoomGetCamera)
{
    GameArgs<2> a(argc, argv);
    const CRoom* r = Room_Get(I(a, 0));
    int32_t slot = I(a, 1);
    // A missing room or a bad slot answers -1.
    SetReal(result, r && SlotOk(slot, ROOM_VIEW_COUNT) ? r->m_pViews[slot]->cameraId : -1);
}

BUILTIN(F_RoomAdd)
{
    SetReal(result, Room_Add());
}

BUILTIN(F_RoomDuplicate)
{
    GameArgs<1> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing room answers -1 without an error report, unlike path_duplicate.
    SetReal(result, Room_Exists(index) ? Room_Duplicate(index) : -1);
}

BUILTIN(F_RoomAssign)
{
    GameArgs<2> a(argc, argv);
    if (!Room_Assign(I(a, 0), I(a, 1))) Error_Report("Error assigning a room.", false);
}

BUILTIN(F_RoomInstanceAdd)
{
    GameArgs<4> a(argc, argv);
    CRoom* r = Room_Get(I(a, 0));
    // A missing room answers -1; otherwise the room's own answer for the new instance record.
    SetReal(result, r ? r->AddInstanceRecord(F(a, 1), F(a, 2), I(a, 3)) : -1);
}

namespace {

// The colour word of room_tile_add_ext: the alpha (clamped to 0..1, not a
// number as 0) in the top byte over white.
uint32_t TileColour(float alpha)
{
    // The negated test also turns a not-a-number alpha into 0, which a plain alpha < 0 test would
    // let through.
    if (!(alpha > 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    // Example: alpha 0.5 gives 127.5, truncated to 127 (0x7F), so the word is 0x7FFFFFFF.
    return (uint32_t(alpha * 255.0f) << 24) | 0xFFFFFFu;
}

void AddTile(RValue* result, const RValue* a, float xscale, float yscale, uint32_t colour)
{
    // The background is checked before the room: a missing background is reported as an error, a
    // missing room answers -1 silently.
    int32_t background = I(a, 1);
    if (!Background_Exists(background)) {
        Error_Report("Background does not exist.", false);
        SetReal(result, -1.0);
        return;
    }
    CRoom* r = Room_Get(I(a, 0));
    if (!r) {
        SetReal(result, -1.0);
        return;
    }
    // Arguments 2 to 5 are passed as integers and 6 to 8 as reals, followed by the scales and
    // colour chosen by the caller.
    SetReal(result, r->AddTile(background, I(a, 2), I(a, 3), I(a, 4), I(a, 5), F(a, 6), F(a, 7), F(a, 8), xscale,
                               yscale, colour));
}

}  // namespace

BUILTIN(F_RoomTileAdd)
{
    GameArgs<9> a(argc, argv);
    // The plain form uses unit scales and 0xFFFFFFFF, which in TileColour's layout is full alpha
    // over white.
    AddTile(result, a, 1.0f, 1.0f, 0xFFFFFFFFu);
}

BUILTIN(F_RoomTileAddExt)
{
    GameArgs<12> a(argc, argv);
    // The extended form takes its scales from arguments 9 and 10 and its alpha from argument 11.
    AddTile(result, a, F(a, 9), F(a, 10), TileColour(F(a, 11)));
}

// --- Assets ---------------------------------------------------------------------------------------

BUILTIN(F_AssetGetIndex)
{
    GameArgs<1> a(argc, argv);
    const char* name = S(a, 0);
    // A resolved name fills the result itself; a missing string or an unknown name answers -1.
    if (!name || !Code_Constant_ResolveName(name, result)) SetReal(result, -1.0);
}

BUILTIN(F_AssetGetType)
{
    GameArgs<1> a(argc, argv);
    const char* name = S(a, 0);
    double kind = -1.0;
    if (name) {
        struct Lookup {
            bool found;
            double kind;
        };
        // Every lookup runs when this list is built, even after a match; the kind comes from the
        // first match in list order, which is not numeric order (scripts, 6, are checked before
        // rooms, 3), and sound and audio both give 2.
        const Lookup order[] = {
            {Object_Find(name) >= 0, 0},     {Sprite_Find(name) >= 0, 1},   {Sound_Find(name) >= 0, 2},
            {Audio_Find(name) >= 0, 2},      {Background_Find(name) >= 0, 4}, {Path_Find(name) >= 0, 5},
            {Font_Find(name) >= 0, 7},       {TimeLine_Find(name) >= 0, 8}, {Script_Find(name) >= 0, 6},
            {Room_Find(name) >= 0, 3},       {Shader_Find(name) >= 0, 10},
        };
        // A name held by both an object and a sprite answers 0, since objects come first in the
        // list.
        for (const Lookup& l : order)
            if (l.found) {
                kind = l.kind;
                break;
            }
    }
    SetReal(result, kind);
}

void Resource_RegisterTables()
{
    // script_execute is registered with -1 instead of a fixed count and reads argc itself.
    static const BuiltinRegistration kTables[] = {
        {"script_name", F_ScriptName, 1},
        {"script_exists", F_ScriptExists, 1},
        {"script_get_name", F_ScriptName, 1},
        {"script_get_text", F_ScriptGetText, 1},
        {"script_execute", F_ScriptExecute, -1},
        {"path_name", F_PathName, 1},
        {"path_exists", F_PathExists, 1},
        {"path_get_name", F_PathName, 1},
        {"path_get_length", F_PathGetLength, 1},
        {"path_get_time", F_PathGetTime, 2},
        {"path_get_kind", F_PathGetKind, 1},
        {"path_get_closed", F_PathGetClosed, 1},
        {"path_get_precision", F_PathGetPrecision, 1},
        {"path_get_number", F_PathGetNumber, 1},
        {"path_get_point_x", F_PathGetPointX, 2},
        {"path_get_point_y", F_PathGetPointY, 2},
        {"path_get_point_speed", F_PathGetPointSpeed, 2},
        {"path_get_x", F_PathGetX, 2},
        {"path_get_y", F_PathGetY, 2},
        {"path_get_speed", F_PathGetSpeed, 2},
        {"path_set_kind", F_PathSetKind, 2},
        {"path_set_closed", F_PathSetClosed, 2},
        {"path_set_precision", F_PathSetPrecision, 2},
        {"path_add", F_PathAdd, 0},
        {"path_duplicate", F_PathDuplicate, 1},
        {"path_assign", F_PathAssign, 2},
        {"path_append", F_PathAppend, 2},
        {"path_delete", F_PathDelete, 1},
        {"path_add_point", F_PathAddPoint, 4},
        {"path_insert_point", F_PathInsertPoint, 5},
        {"path_change_point", F_PathChangePoint, 5},
        {"path_delete_point", F_PathDeletePoint, 2},
        {"path_clear_points", F_PathClearPoints, 1},
        {"path_reverse", F_PathReverse, 1},
        {"path_mirror", F_PathMirror, 1},
        {"path_flip", F_PathFlip, 1},
        {"path_rotate", F_PathRotate, 2},
        {"path_rescale", F_PathRescale, 3},
        {"path_shift", F_PathShift, 3},
        {"timeline_name", F_TimelineName, 1},
        {"timeline_exists", F_TimelineExists, 1},
        {"timeline_get_name", F_TimelineName, 1},
        {"timeline_add", F_TimelineAdd, 0},
        {"timeline_delete", F_TimelineDelete, 1},
        {"timeline_moment_clear", F_TimelineMomentClear, 2},
        {"timeline_clear", F_TimelineClear, 1},
        {"timeline_moment_add", F_TimelineMomentAdd, 3},
        {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},
        {"timeline_size", F_TimelineSize, 1},
        {"timeline_max_moment", F_TimelineMaxMoment, 1},
        {"object_name", F_ObjectName, 1},
        {"object_exists", F_ObjectExists, 1},
        {"object_get_name", F_ObjectName, 1},
        {"object_get_sprite", F_ObjectGetSprite, 1},
        {"object_get_solid", F_ObjectGetSolid, 1},
        {"object_get_visible", F_ObjectGetVisible, 1},
        {"object_get_depth", F_ObjectGetDepth, 1},
        {"object_set_depth", F_ObjectSetDepth, 2},
        {"object_get_persistent", F_ObjectGetPersistent, 1},
        {"object_get_mask", F_ObjectGetMask, 1},
        {"object_get_parent", F_ObjectGetParent, 1},
        {"object_get_physics", F_ObjectGetPhysics, 1},
        {"object_is_ancestor", F_ObjectIsAncestor, 2},
        {"object_set_sprite", F_ObjectSetSprite, 2},
        {"object_set_solid", F_ObjectSetSolid, 2},
        {"object_set_visible", F_ObjectSetVisible, 2},
        {"object_set_persistent", F_ObjectSetPersistent, 2},
        {"object_set_mask", F_ObjectSetMask, 2},
        {"object_set_parent", F_ObjectSetParent, 2},
        {"object_set_collisions", F_ObjectSetCollisions, 2},
        {"object_add", F_ObjectAdd, 0},
        {"object_delete", F_ObjectDelete, 1},
        {"object_event_clear", F_ObjectEventClear, 3},
        {"object_event_add", F_ObjectEventAdd, 4},
        {"room_name", F_RoomName, 1},
        {"room_exists", F_RoomExists, 1},
        {"room_get_name", F_RoomName, 1},
        {"room_set_width", F_RoomSetWidth, 2},
        {"room_set_height", F_RoomSetHeight, 2},
        {"room_set_caption", F_RoomSetCaption, 2},
        {"room_set_persistent", F_RoomSetPersistent, 2},
        {"room_set_code", F_RoomSetCode, 2},
        {"room_set_background_color", F_RoomSetBackgroundColour, 3},
        {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
        {"room_set_background", F_RoomSetBackground, 12},
        {"room_set_view", F_RoomSetView, 16},
        {"room_set_viewport", F_RoomSetViewport, 7},
        {"room_get_viewport", F_RoomGetViewport, 2},
        {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
        {"room_add", F_RoomAdd, 0},
        {"room_duplicate", F_RoomDuplicate, 1},
        {"room_assign", F_RoomAssign, 2},
        {"room_instance_add", F_RoomInstanceAdd, 4},
        {"room_instance_clear", F_RoomInstanceClear, 1},
        {"room_tile_add", F_RoomTileAdd, 9},
        {"room_tile_add_ext", F_RoomTileAddExt, 12},
        {"room_tile_clear", F_RoomTileClear, 1},
        {"room_get_camera", F_RoomGetCamera, 2},
        {"room_set_camera", F_RoomSetCamera, 3},
        {"asset_get_index", F_AssetGetIndex, 1},
        {"asset_get_type", F_AssetGetType, 1},
    };
    Builtin_RegisterAll(kTables);
}
