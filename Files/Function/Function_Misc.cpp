/*
 * Implements the event, debug, window, alarm, game-speed and variable-by-name built-ins, and
 * registers them. Each built-in reads its arguments through GameArgs and the I/Argument_Get
 * helpers, then calls a runner service or writes `result`. Variable access by name goes through
 * one resolution step, Lookup, which turns a name into a built-in index, a user slot id (100000 +
 * slot) or an entry of the instance's named-variable list. HoldsValue, get and set then act on
 * that result. InitMiscFunctions adds the built-ins in a fixed order: events, externals, the
 * table, date built-ins, then game speed.
 */
#include "Files/Function/Function_Misc.h"

#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/Support_Various.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"


using namespace BuiltinArgs;

namespace {


// Alarm indices run 0..11: alarm_set ignores any other index and alarm_get answers -1 for it.
constexpr int kAlarmCount = 12;

}  // namespace

// --- Events ---------------------------------------------------------------------------------------

BUILTIN(F_EventPerform)
{
    GameArgs<2> a(argc, argv);
    // Runs the handler of self's own object for the given event type and number; without self
    // nothing happens.
    if (self) PerformEvent(self, other, self->i_objindex, I(a, 0), I(a, 1));
}

BUILTIN(F_EventUser)
{
    GameArgs<1> a(argc, argv);
    // User event n is "other" event n + 10, so event_user(0) runs number 10 and event_user(5)
    // number 15.
    if (self) PerformEvent(self, other, self->i_objindex, EVENT_OTHER, I(a, 0) + 10);
}

BUILTIN(F_EventPerformObject)
{
    GameArgs<3> a(argc, argv);
    // The object index comes from the first argument, so any object's handler can run on self;
    // self is passed on without a check.
    PerformEvent(self, other, I(a, 0), I(a, 1), I(a, 2));
}

void Event_Inherited(CInstance* self, CInstance* other)
{
    // Reads the event that is running now from the Current_Event globals and replays the same type
    // and number on the parent object. It does nothing when the running object is unknown or has
    // no existing parent.
    const CObjectType* owner = Object_Get(Current_Event_Object);
    if (!owner || !Object_Exists(owner->m_parent)) return;
    PerformEvent(self, other, owner->m_parent, Current_Event_Type, Current_Event_Number);
}

BUILTIN(F_EventInherited) { Event_Inherited(self, other); }

// --- Debug, window and do-nothing built-ins -------------------------------------------------------

void Console_ShowDebugMessage(const RValue* value)
{
    // A string prints as it is; a string with no text prints an empty line.
    if (RValue_Kind(*value) == VALUE_STRING) {
        const char* text = value->pRefString ? value->pRefString->m_pString : nullptr;
        gDebugConsole->Output("%s\n", text ? text : "");
        return;
    }
    // Any other kind is formatted into a buffer that RValue_AppendText allocates and grows from
    // empty; the buffer is freed after output.
    char* buffer = nullptr;
    int32_t capacity = 0;
    char* pos = nullptr;
    RValue_AppendText(&pos, &buffer, &capacity, value);
    gDebugConsole->Output("%s\n", buffer ? buffer : "");
    MEM_FREE(buffer);
}

BUILTIN(F_ShowDebugMessage)
{
    GameArgs<1> a(argc, argv);
    Console_ShowDebugMessage(&a[0]);
}

// The overlay bit of the debug display word (the one "-debug" sets).
constexpr int kDebugOverlayBit = 2;

BUILTIN(F_ShowDebugOverlay)
{
    GameArgs<1> a(argc, argv);
    // Only the overlay bit changes; the other display flags keep their values.
    if (Argument_GetBool(a, 0))
        DebugDisplayFlags |= kDebugOverlayBit;
    else
        DebugDisplayFlags &= ~kDebugOverlayBit;
}

BUILTIN(F_DebugEvent)
{
    GameArgs<1> a(argc, argv);
    // The text is logged as a "%s" argument, so any '%' in it is printed as is; a missing string
    // logs as empty.
    const char* text = Argument_GetString(a, 0);
    if (!text) text = "";
    MemoryManager::LogEvent("%s", text);
    if (strncmp(text, "DumpMemory", 6) == 0) MemoryManager::DumpMemory();
}

BUILTIN(F_WindowHandle)
{
    RValue_SetPtr(result, Mac_GetWindowHandle());
}

BUILTIN(F_WindowDevice)
{
    RValue_SetPtr(result, Mac_GetDeviceHandle());
}

// set_program_priority, set_application_title and the clipboard: nothing on
// this platform; the result stays as the caller prepared it.
BUILTIN(F_DoNothing)
{
}

// --- Alarms and the game speed --------------------------------------------------------------------

BUILTIN(F_AlarmSet)
{
    GameArgs<2> a(argc, argv);
    int32_t alarm = I(a, 0);
    if (self && alarm >= 0 && alarm < kAlarmCount) self->SetAlarm(alarm, I(a, 1));
}

BUILTIN(F_AlarmGet)
{
    GameArgs<1> a(argc, argv);
    int32_t alarm = I(a, 0);
    // Answers -1 when there is no self or the index is out of range.
    SetReal(result, self && alarm >= 0 && alarm < kAlarmCount ? self->GetAlarm(alarm) : -1);
}

BUILTIN(F_GameSetSpeed)
{
    GameArgs<2> a(argc, argv);
    const RValue& v = a[0];
    uint32_t kind = RValue_Kind(v);
    // Only numeric kinds count; any other kind becomes -1. The test `!(value >= 0.0)` rejects
    // that, negatives and NaN alike with a non-fatal error.
    bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    double value = number ? Argument_GetReal(a, 0) : -1.0;
    if (!(value >= 0.0)) {
        Error_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Type 0 takes frames per second; type 1 takes microseconds per frame, e.g. 16666.67 becomes
    // 1000000 / 16666.67 ≈ 60. Zero stays 0 rather than dividing. Any other type is ignored.
    int32_t type = I(a, 1);
    if (type == 0)
        Run_SetGameSpeed(value);
    else if (type == 1)
        Run_SetGameSpeed(value == 0.0 ? 0.0 : 1000000.0 / value);
}

BUILTIN(F_GameGetSpeed)
{
    GameArgs<1> a(argc, argv);
    // With no positive timer rate both types answer 0. Otherwise type 0 gives frames per second
    // and any other type microseconds per frame, e.g. 60 fps gives 16666.67.
    if (g_FrameTimer.rate <= 0.0) {
        SetReal(result, 0.0);
        return;
    }
    double fps = GameTimer_GetFPS(&g_FrameTimer);
    SetReal(result, I(a, 0) == 0 ? fps : 1000000.0 / fps);
}

// --- Variables by name ----------------------------------------------------------------------------

namespace {

// Where a name leads in an instance: a variable id (built-in index, or
// 100000 + slot), or an entry of the instance's own named-variable list.
struct NamedVariable {
    // -1 means no id; Found() is true when either the id or the entry is set.
    int32_t id = -1;
    RVariable* entry = nullptr;
    bool Found() const { return id >= 0 || entry; }
};

NamedVariable Lookup(CInstance* instance, const char* name, bool globalScope)
{
    NamedVariable v;
    if (!name) return v;
    // The global object's variables are user slots only.
    if (!globalScope) {
        int builtin = Variable_BuiltIn_Find(name);
        if (builtin >= 0) {
            v.id = builtin;
            return v;
        }
    }
    // Global scope with no global instance searches the global slot table; otherwise the
    // instance's slots are searched.
    int slot = globalScope && !instance ? Code_Variable_FindGlobal(name) : Code_Variable_FindName(instance, name);
    if (slot >= 0) {
        v.id = 100000 + slot;
        return v;
    }
    // The last resort is the instance's own named list; a miss leaves `entry` null, so Found() is
    // false.
    if (instance && instance->variables) v.entry = instance->variables->Find(name);
    return v;
}

bool HoldsValue(CInstance* instance, const NamedVariable& v, bool globalScope)
{
    // For an id, the value is read into a temporary, tested and released; a failed read counts as
    // holding nothing.
    if (v.entry) return RValue_Kind(v.entry->m_value) != VALUE_UNSET;
    if (v.id < 0) return false;
    RValue value = RValue_MakeUndefined();
    bool ok = globalScope ? Variable_Global_GetValue(v.id, ARRAY_INDEX_NONE, &value)
                          : Variable_GetValue(instance, v.id, ARRAY_INDEX_NONE, &value);
    bool holds = ok && RValue_Kind(value) != VALUE_UNSET;
    RValue_Release(&value);
    return holds;
}

bool HasVariable(CInstance* instance, const char* name)
{
    if (!instance) return false;
    // The global instance is resolved with global-scope rules, so built-in names never match it.
    bool global = instance == g_pGlobal;
    return HoldsValue(instance, Lookup(instance, name, global), global);
}

// An object index's live instances of the current room (its own type or a
// descendant).
template <class F>
bool AnyInstanceOf(int32_t object, F&& test)
{
    // Without a room no instance exists. The walk stops at the first live instance of the object
    // or a descendant that passes `test`.
    if (!Run_Room) return false;
    for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next) {
        if (!inst->IsLive()) continue;
        const CObjectType* type = Object_Get(inst->i_objindex);
        if (inst->i_objindex != object && !(type && type->IsDescendantOf(object))) continue;
        if (test(inst)) return true;
    }
    return false;
}

}  // namespace

bool Variable_Exists(CInstance* instance, const char* name) { return HasVariable(instance, name); }

BUILTIN(F_VariableGlobalExists)
{
    GameArgs<1> a(argc, argv);
    NamedVariable v = Lookup(g_pGlobal, Argument_GetString(a, 0), true);
    // When the name is not found and the global has no named list, `result` is left as the caller
    // prepared it.
    if (!v.Found() && !(g_pGlobal && g_pGlobal->variables)) return;
    SetReal(result, HoldsValue(g_pGlobal, v, true) ? 1.0 : 0.0);
}

BUILTIN(F_VariableGlobalGet)
{
    GameArgs<1> a(argc, argv);
    NamedVariable v = Lookup(g_pGlobal, Argument_GetString(a, 0), true);
    // The old result is released first; an unknown name writes nothing further.
    RValue_Release(result);
    if (v.entry)
        RValue_Copy(result, &v.entry->m_value);
    else if (v.id >= 0)
        Variable_Global_GetValue(v.id, ARRAY_INDEX_NONE, result);
}

BUILTIN(F_VariableGlobalSet)
{
    GameArgs<2> a(argc, argv);
    NamedVariable v = Lookup(g_pGlobal, Argument_GetString(a, 0), true);
    if (!v.Found()) {
        SetReal(result, 0.0);
        return;
    }
    // The argument is copied into a temporary, which is then copied into the target and released,
    // so the target gets its own copy. A named entry's old value is released before it is
    // overwritten.
    RValue copy = RValue_MakeUndefined();
    RValue_Copy(&copy, &a[1]);
    if (v.entry) {
        RValue_Release(&v.entry->m_value);
        RValue_Copy(&v.entry->m_value, &copy);
    } else {
        Variable_Global_SetValue(v.id, ARRAY_INDEX_NONE, &copy);
    }
    RValue_Release(&copy);
}

// variable_instance_exists (id, name).  -1 answers for the calling instance,
// as -2 does for the other one: a script asking about "self" means the
// instance that runs it.
BUILTIN(F_VariableInstanceExists)
{
    GameArgs<2> a(argc, argv);
    int32_t id = I(a, 0);
    const char* name = Argument_GetString(a, 1);
    bool found = false;
    // Special targets come first, then object indices (checked to exist, any matching instance
    // counts), then instance ids through the id map. A missing instance counts as false; any other
    // negative id is a script error.
    if (id == TARGET_SELF)
        found = HasVariable(self, name);
    else if (id == TARGET_OTHER)
        found = HasVariable(other, name);
    else if (id == TARGET_GLOBAL)
        found = HasVariable(g_pGlobal, name);
    else if (id == TARGET_ALL) {
        // Over all instances the search stops at the first live one that holds the name.
        if (Run_Room)
            for (CInstance* inst = Run_Room->m_Active.first; inst && !found; inst = inst->i_active_next)
                found = inst->IsLive() && HasVariable(inst, name);
    } else if (id >= 0 && id <= TARGET_LAST_OBJECT) {
        if (!Object_Exists(id)) {
            ScriptError("invalid obj id");
            return;
        }
        found = AnyInstanceOf(id, [name](CInstance* inst) { return HasVariable(inst, name); });
    } else if (id > TARGET_LAST_OBJECT) {
        found = HasVariable(InstanceIdMap.Find(id), name);
    } else {
        ScriptError("invalid instance id");
        return;
    }
    SetReal(result, found ? 1.0 : 0.0);
}

BUILTIN(F_VariableInstanceGet)
{
    GameArgs<2> a(argc, argv);
    RValue_Release(result);
    // Marked unset so a missing instance or name gives an unset result.
    result->kind = VALUE_UNSET;
    CInstance* inst = InstanceIdMap.Find(I(a, 0));
    if (!inst) return;
    NamedVariable v = Lookup(inst, Argument_GetString(a, 1), false);
    if (v.entry)
        RValue_Copy(result, &v.entry->m_value);
    else if (v.id >= 0)
        Variable_GetValue(inst, v.id, ARRAY_INDEX_NONE, result);
}

BUILTIN(F_VariableInstanceSet)
{
    GameArgs<3> a(argc, argv);
    CInstance* inst = InstanceIdMap.Find(I(a, 0));
    if (!inst) return;
    NamedVariable v = Lookup(inst, Argument_GetString(a, 1), false);
    // A missing instance or unknown name changes nothing and sets no result.
    if (!v.Found()) return;
    RValue copy = RValue_MakeUndefined();
    RValue_Copy(&copy, &a[2]);
    if (v.entry) {
        RValue_Release(&v.entry->m_value);
        RValue_Copy(&v.entry->m_value, &copy);
    } else {
        Variable_SetValue(inst, v.id, ARRAY_INDEX_NONE, &copy);
    }
    RValue_Release(&copy);
}

// --- Registration ---------------------------------------------------------------------------------

void InitMiscFunctions()
{
    Code_Function_Add("event_inherited", F_EventInherited, 0);
    Code_Function_Add("event_perform", F_EventPerform, 2);
    Code_Function_Add("event_user", F_EventUser, 1);
    Code_Function_Add("event_perform_object", F_EventPerformObject, 3);
    // External functions are registered only outside Steam mode.
    if (!g_SteamMode) Misc_RegisterExternalFunctions();
    static const BuiltinRegistration kMisc[] = {
        {"window_handle", F_WindowHandle, 0},
        {"window_device", F_WindowDevice, 0},
        {"show_debug_message", F_ShowDebugMessage, 1},
        {"show_debug_overlay", F_ShowDebugOverlay, 1},
        {"debug_event", F_DebugEvent, 1},
        {"set_program_priority", F_DoNothing, 1},
        {"set_application_title", F_DoNothing, 1},
        {"alarm_set", F_AlarmSet, 2},
        {"alarm_get", F_AlarmGet, 1},
        {"variable_global_exists", F_VariableGlobalExists, 1},
        {"variable_global_get", F_VariableGlobalGet, 1},
        {"variable_global_set", F_VariableGlobalSet, 2},
        {"variable_instance_exists", F_VariableInstanceExists, 2},
        {"variable_instance_get", F_VariableInstanceGet, 2},
        {"variable_instance_set", F_VariableInstanceSet, 3},
        {"clipboard_has_text", F_DoNothing, 0},
        {"clipboard_set_text", F_DoNothing, 1},
        {"clipboard_get_text", F_DoNothing, 0},
    };
    // Date built-ins and the game-speed pair follow the table, keeping the registration order
    // fixed.
    Builtin_RegisterAll(kMisc);
    InitDateFunctions();
    Code_Function_Add("game_set_speed", F_GameSetSpeed, 2);
    Code_Function_Add("game_get_speed", F_GameGetSpeed, 1);
}
