#include "Files/Function/Function_Kesh.h"

#include "Files/Variable/Variable_Convert.h"
#include "Mac_Runner/Mac_Hooks.h"

// Stand-in until the platform services land: no platform constants yet.
void Kesh_Functions_Constants() {}

// The platform variables, registered in their order (their ids are fixed).
bool GV_OsType(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 1.0); }  // os_macosx
bool GV_OsDevice(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, -1.0); }
bool GV_OsBrowser(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, -1.0); }  // not a browser

// The system version and the game view's drawable size.
bool GV_OsVersion(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetOSVersion()); }
bool GV_BrowserWidth(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetWindowWidth()); }
bool GV_BrowserHeight(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, Mac_GetWindowHeight()); }

#define REGISTER_RO(name, Fn) Variable_BuiltIn_Add(name, GV_##Fn, nullptr);
#define REGISTER_RW(name, Fn)
void Kesh_Functions_Variables() { VARIABLE_BUILTIN_PLATFORM_LIST(REGISTER_RW, REGISTER_RO) }

// Stand-in until the platform services land.
void Kesh_Functions_Tick() {}

namespace {
bool g_pauseRequested = false;
}

// Stand-in until the platform services land (see the header).
void PauseEvent_Notify(bool paused) { g_pauseRequested = paused; }
bool PauseEvent_StandIn_Requested() { return g_pauseRequested; }
