// Stand-in until the room record lands: the room, background and view variables read 0 and accept every write.
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Convert.h"
// GV_Room ignores both the instance and the index, so it gives the real 0 even when no instance is
// passed. BuiltinResult_Real fills out, and its return value is what the caller receives.
bool GV_Room(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
// SV_Room never reads the value and reports success, so a script that assigns room sees no error,
// and a later read still gives 0.
bool SV_Room(CInstance*, int32_t, RValue*) { return true; }
// room_first and room_last have getters only; this file defines no SV_ function for either.
bool GV_RoomFirst(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool GV_RoomLast(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
// instance_count and instance_id also have only getters, and the unnamed index means every index
// passed yields the same 0.
bool GV_InstanceCount(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool GV_InstanceId(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
// The width and height setters drop the value, so room_width and room_height keep reading 0 after
// any assignment.
bool GV_RoomWidth(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_RoomWidth(CInstance*, int32_t, RValue*) { return true; }
bool GV_RoomHeight(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_RoomHeight(CInstance*, int32_t, RValue*) { return true; }
// The caption getter gives a real number, like every getter here, not a string.
bool GV_RoomCaption(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_RoomCaption(CInstance*, int32_t, RValue*) { return true; }
// SV_RoomSpeed stores nothing, so reading room_speed after setting it still gives 0.
bool GV_RoomSpeed(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_RoomSpeed(CInstance*, int32_t, RValue*) { return true; }
bool GV_RoomPersistent(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_RoomPersistent(CInstance*, int32_t, RValue*) { return true; }
// The background variables follow the same pairing: a getter that gives 0 and a setter that
// returns true without using the value. The index argument is unnamed in both, so every background
// slot gives the same result.
bool GV_BackgroundColour(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundColour(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundShowColour(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundShowColour(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundVisible(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundVisible(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundForeground(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundForeground(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundIndex(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundIndex(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundX(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundX(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundY(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundY(CInstance*, int32_t, RValue*) { return true; }
// background_width and background_height have no setter in this file.
bool GV_BackgroundWidth(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool GV_BackgroundHeight(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool GV_BackgroundHTiled(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundHTiled(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundVTiled(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundVTiled(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundXScale(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundXScale(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundYScale(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundYScale(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundHSpeed(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundHSpeed(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundVSpeed(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundVSpeed(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundBlend(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundBlend(CInstance*, int32_t, RValue*) { return true; }
bool GV_BackgroundAlpha(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_BackgroundAlpha(CInstance*, int32_t, RValue*) { return true; }
// The view variables repeat the pattern, and their int32_t index is unnamed, so view 0 and any
// other view number read alike.
bool GV_ViewEnabled(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewEnabled(CInstance*, int32_t, RValue*) { return true; }
// view_current is read-only here: only its getter is defined.
bool GV_ViewCurrent(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool GV_ViewVisible(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewVisible(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewXView(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewXView(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewYView(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewYView(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewWView(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewWView(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewHView(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewHView(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewXPort(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewXPort(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewYPort(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewYPort(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewWPort(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewWPort(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewHPort(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewHPort(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewAngle(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewAngle(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewHBorder(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewHBorder(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewVBorder(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewVBorder(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewHSpeed(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewHSpeed(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewVSpeed(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewVSpeed(CInstance*, int32_t, RValue*) { return true; }
// view_object, view_surface_id and view_camera also read 0, whatever instance or view index is
// passed.
bool GV_ViewObject(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewObject(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewSurfaceId(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
bool SV_ViewSurfaceId(CInstance*, int32_t, RValue*) { return true; }
bool GV_ViewCamera(CInstance*, int32_t, RValue* out) { return BuiltinResult_Real(out, 0.0); }
// Like every setter in this file, SV_ViewCamera never touches the RValue it is given, so nothing
// in it is copied, changed or released.
bool SV_ViewCamera(CInstance*, int32_t, RValue*) { return true; }
