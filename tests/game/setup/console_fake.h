#pragma once
// Test-only stand-ins for what a Linux runner lacks for the console account
// object and the match awards: the console layer (the xboxone_ built-ins
// substituted by routines that record every call and hand out accounts),
// the platform and clock variables (os_type, current_weekday, current_hour
// given by the test) and the gamepads.  A registry (built-in functions or
// variables) is changed only after the harness has started the runner, which
// builds the registries afresh for every game.  Only one fake at a time.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace ConsoleFake {

// Account n (1 on) is the pointer value n x 16; 0 is pointer_null.
inline RValue Account(int n)
{
    RValue v = RValue_MakeUndefined();
    v.kind = VALUE_PTR;
    v.flags = 0;
    v.ptr = reinterpret_cast<void*>(uintptr_t(n) * 16);
    return v;
}
inline int AccountNumber(const RValue& v)
{
    return (v.kind & KIND_MASK) == VALUE_PTR ? int(reinterpret_cast<uintptr_t>(v.ptr) / 16) : -1;
}

struct State {
    // Platform and clock.
    double osType = 15, weekday = 3, hour = 12;
    // Accounts: on each pad (0 none), guests, signed-in answers (default 1).
    int pads[8] = {};
    bool connected[8] = {true, true, true, true, true, true, true, true};
    std::set<int> guests;
    std::map<int, double> signedIn;
    int activating = 0;
    // Answers.
    double isConstrained = 0, isSuspending = 0, matchmakingResult = 0;
    double nextPicker = 700, nextSprite = 900;
    // Gamepad buttons pressed this step: (pad, button).
    std::set<std::pair<int, int>> pressed;
    // Every call: "name(arguments)", an account written "@n".
    std::vector<std::string> calls;

    // The calls whose name starts with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
};

inline State& S()
{
    static State state;
    return state;
}

inline std::string Text(const RValue& v)
{
    switch (v.kind & KIND_MASK) {
    case VALUE_PTR: return "@" + std::to_string(AccountNumber(v));
    case VALUE_STRING: return std::string("\"") + (v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "") + "\"";
    default: {
        char text[64];
        snprintf(text, sizeof text, "%g", RValue_ToReal(&v));
        return text;
    }
    }
}

inline void Log(int argc, RValue* args)
{
    std::string line = g_CurrentBuiltinName ? g_CurrentBuiltinName : "?";
    line += "(";
    for (int i = 0; i < argc; ++i) line += (i ? ", " : "") + Text(args[i]);
    S().calls.push_back(line + ")");
}

inline int Pad(int argc, RValue* args) { return argc > 0 ? int(RValue_ToReal(&args[0])) : -1; }
inline int AccountArg(int argc, RValue* args) { return argc > 0 ? AccountNumber(args[0]) : -1; }

inline void SetAccount(RValue* result, int n)
{
    RValue_Release(result);
    *result = Account(n);
}

// --- Routines ---
inline void F_Log(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Log(argc, args);
    RValue_SetReal(result, 0);
}
inline void F_Activating(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Log(argc, args);
    SetAccount(result, S().activating);
}
inline void F_UserForPad(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    int pad = Pad(argc, args);
    SetAccount(result, pad >= 0 && pad < 8 ? S().pads[pad] : 0);
}
inline void F_IsGuest(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, S().guests.count(AccountArg(argc, args)) ? 1 : 0);
}
inline void F_SignedIn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    auto it = S().signedIn.find(AccountArg(argc, args));
    RValue_SetReal(result, it == S().signedIn.end() ? 1 : it->second);
}
inline void F_DisplayName(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetString(result, ("Player" + std::to_string(AccountArg(argc, args))).c_str());
}
inline void F_UserId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetString(result, ("id" + std::to_string(AccountArg(argc, args))).c_str());
}
inline void F_SessionId(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(result, "guid-1");
}
inline void F_Picture(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Log(argc, args);
    RValue_SetReal(result, S().nextSprite++);
}
inline void F_Picker(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Log(argc, args);
    RValue_SetReal(result, S().nextPicker++);
}
inline void F_Constrained(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, S().isConstrained);
}
inline void F_Suspending(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(result, S().isSuspending);
}
inline void F_Matchmaking(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    Log(argc, args);
    RValue_SetReal(result, S().matchmakingResult);
}
inline void F_PadConnected(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    int pad = Pad(argc, args);
    RValue_SetReal(result, pad >= 0 && pad < 8 && S().connected[pad] ? 1 : 0);
}
inline void F_ButtonPressed(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    int button = argc > 1 ? int(RValue_ToReal(&args[1])) : -1;
    RValue_SetReal(result, S().pressed.count({Pad(argc, args), button}) ? 1 : 0);
}

inline bool GV_OsType(CInstance*, int32_t, RValue* out) { return RValue_SetReal(out, S().osType), true; }
inline bool GV_Weekday(CInstance*, int32_t, RValue* out) { return RValue_SetReal(out, S().weekday), true; }
inline bool GV_Hour(CInstance*, int32_t, RValue* out) { return RValue_SetReal(out, S().hour), true; }

// The getter of a registered built-in variable, for this run only.
inline void OverrideVariable(const char* name, BuiltinVariableGetter getter)
{
    auto* entry = const_cast<BuiltinVariableEntry*>(Variable_BuiltIn_Get(Variable_BuiltIn_Find(name)));
    if (entry) entry->getter = getter;
}

// Fresh state, then the substitutions.  With `console` false only the
// clock (and os_type, left at the platform's value unless the test sets
// osType) is given by the fake.
inline void Install(bool console = true)
{
    S() = State{};
    OverrideVariable("current_weekday", GV_Weekday);
    OverrideVariable("current_hour", GV_Hour);
    if (!console) return;
    OverrideVariable("os_type", GV_OsType);
    static const char* const logged[] = {
        "xboxone_set_service_configuration_id", "xboxone_stats_setup", "xboxone_suspend", "xboxone_fire_event",
        "xboxone_matchmaking_set_joinable_session", "xboxone_chat_add_user_to_channel",
        "xboxone_matchmaking_session_leave", "xboxone_matchmaking_send_invites", "xboxone_matchmaking_stop",
        "xboxone_matchmaking_find"};
    for (const char* name : logged) Code_Function_Replace(name, F_Log);
    Code_Function_Replace("xboxone_matchmaking_start", F_Matchmaking);
    Code_Function_Replace("xboxone_matchmaking_create", F_Matchmaking);
    Code_Function_Replace("xboxone_get_activating_user", F_Activating);
    Code_Function_Replace("xboxone_user_for_pad", F_UserForPad);
    Code_Function_Replace("xboxone_user_is_guest", F_IsGuest);
    Code_Function_Replace("xboxone_user_is_signed_in", F_SignedIn);
    Code_Function_Replace("xboxone_gamedisplayname_for_user", F_DisplayName);
    Code_Function_Replace("xboxone_user_id_for_user", F_UserId);
    Code_Function_Replace("xboxone_generate_player_session_id", F_SessionId);
    Code_Function_Replace("xboxone_sprite_add_from_gamerpicture", F_Picture);
    Code_Function_Replace("xboxone_show_account_picker", F_Picker);
    Code_Function_Replace("xboxone_is_constrained", F_Constrained);
    Code_Function_Replace("xboxone_is_suspending", F_Suspending);
    Code_Function_Replace("gamepad_is_connected", F_PadConnected);
    Code_Function_Replace("gamepad_button_check_pressed", F_ButtonPressed);
}

}  // namespace ConsoleFake
