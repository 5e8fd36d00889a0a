/*
 * Exposes cameras and views to game code as built-in functions, and InitCameraFunctions registers
 * them all. Each camera_* built-in first runs CameraArgs, which presets the result to -1 and
 * checks the argument count and kinds. It then turns its first argument into a camera through
 * g_CameraManager, and an id that names no camera leaves the -1 in place. The matrix getters and
 * setters share two templates parameterised by a CCamera member function, and macros stamp out the
 * per-field accessors. The view_* built-ins skip CameraArgs and pass the view index and the value
 * to the GV_/SV_ variable functions, together with the calling instance.
 */
#include "Files/Room/Camera_Functions.h"

#include <cstdio>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Room/Room_Camera.h"
#include "Files/Variable/Variable_Global.h"

namespace {

// "<name>() - <what>" through the non-fatal error report.
void Report(const char* name, const char* what)
{
    // The buffer is fixed at 160 bytes, and snprintf cuts longer text short instead of writing
    // past it. A typical pair such as "camera_get_view_border_x() - parameter wrong type" is about
    // 50 characters.
    char message[160];
    snprintf(message, sizeof message, "%s() - %s", name, what);
    Error_Show(message, false);
}

// How a camera built-in words a refused argument kind.
enum class TypeText { Plain, Has };

// The shared start of the camera_* built-ins: the result becomes -1, the
// count must be `count` (exactly, or at least with `atLeast`) and every
// argument a real -- argument `arrayArg` an array instead.  False, after the
// report, when they are not.
bool CameraArgs(RValue* result, int argc, const RValue* args, const char* name, int count,
                TypeText typeText = TypeText::Plain, int arrayArg = -1, bool atLeast = false)
{
    // Setting -1 before any check means every early return, for bad arguments or an unknown
    // camera, leaves -1. Setters, destroy and apply never write the result again, so they give -1
    // even when they succeed.
    RValue_SetReal(result, -1.0);
    // With atLeast the count is a minimum; otherwise it must match exactly. For camera_create_view
    // (count 4, atLeast), 3 arguments fail and 4 to 10 pass, while camera_destroy (count 1)
    // refuses both 0 and 2.
    if (atLeast ? argc < count : argc != count) {
        Report(name, count == 0 ? "doesn't take any arguments"
                     : atLeast  ? "must have at least 4 arguments"
                                : "wrong number of arguments");
        return false;
    }
    // Only the first argc entries are checked, so a caller can pass a smaller count to skip
    // arguments it will never read.
    for (int i = 0; i < argc; ++i) {
        // The default arrayArg of -1 matches no index, so without it every argument must be a
        // real.
        const uint32_t want = i == arrayArg ? uint32_t(VALUE_ARRAY) : uint32_t(VALUE_REAL);
        // Bits outside KIND_MASK are dropped before comparing, so only the kind itself decides; a
        // string where a real is wanted stops the call.
        if ((args[i].kind & KIND_MASK) != want) {
            Report(name, typeText == TypeText::Has ? "parameter has wrong type" : "parameter wrong type");
            return false;
        }
    }
    return true;
}

// The id is read as an int32 from the given argument; every caller tests the pointer for null
// before using it.
CCamera* CameraArg(const RValue* args, int index) { return g_CameraManager.GetCamera(Argument_GetInt32(args, index)); }

// --- Cameras ----------------------------------------------------------------------------------------

void F_CameraCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CameraArgs(result, argc, args, "camera_create", 0)) return;
    RValue_SetReal(result, g_CameraManager.CreateCamera()->m_id);
}

void F_CameraCreateView(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Arguments beyond the tenth are not read, so their kind does not count.
    const int used = argc < 10 ? argc : 10;
    // used caps the checked count at 10, so an 11th argument of any kind does not stop the call,
    // while fewer than 4 still fails the at-least test.
    if (!CameraArgs(result, used, args, "camera_create_view", 4, TypeText::Has, -1, true)) return;
    // All four required values are read before the camera exists, and the result gets the new id
    // straight after creation, so nothing below can leave it at -1.
    const float x = Argument_GetFloat(args, 0), y = Argument_GetFloat(args, 1);
    const float width = Argument_GetFloat(args, 2), height = Argument_GetFloat(args, 3);
    CCamera* camera = g_CameraManager.CreateCamera();
    RValue_SetReal(result, camera->m_id);
    camera->m_viewX = x, camera->m_viewY = y;
    camera->m_viewWidth = width, camera->m_viewHeight = height;
    // Optional arguments 5 to 10 default to angle 0, target -1, both speeds -1 and both borders 0.
    // For example, 6 arguments set the angle and target from the caller and leave the speeds at -1
    // and the borders at 0.
    camera->m_angle = used > 4 ? Argument_GetFloat(args, 4) : 0.0f;
    camera->m_target = used > 5 ? Argument_GetInt32(args, 5) : -1;
    camera->m_speedX = used > 6 ? Argument_GetFloat(args, 6) : -1.0f;
    camera->m_speedY = used > 7 ? Argument_GetFloat(args, 7) : -1.0f;
    camera->m_borderX = used > 8 ? Argument_GetFloat(args, 8) : 0.0f;
    camera->m_borderY = used > 9 ? Argument_GetFloat(args, 9) : 0.0f;
    // The view is built around the rectangle's centre: x 0, y 0, width 640, height 480 gives cx
    // 320 and cy 240. The camera's own orthographic test picks which builder runs.
    const float cx = x + width * 0.5f, cy = y + height * 0.5f;
    if (camera->IsOrthographic())
        camera->BuildOrthoView(cx, cy);
    else
        camera->BuildPerspectiveView(cx, cy);
}

void F_CameraDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CameraArgs(result, argc, args, "camera_destroy", 1)) return;
    // The id goes straight to DestroyCamera without a lookup here, and the result stays at the -1
    // set by CameraArgs.
    g_CameraManager.DestroyCamera(Argument_GetInt32(args, 0));
}

void F_CameraApply(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CameraArgs(result, argc, args, "camera_apply", 1)) return;
    if (CCamera* camera = CameraArg(args, 0)) camera->Apply();
}

// This one checks no arguments, so any count and kinds are accepted. The result is always written:
// the active camera's id, or -1 when there is none.
void F_CameraGetActive(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    RValue_SetReal(result, camera ? camera->m_id : -1);
}

void F_CameraGetDefault(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The stored default id is returned only while it still names a camera. Once that camera is
    // gone the answer is -1, though g_DefaultCameraId keeps the old value.
    RValue_SetReal(result, g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}

// Unlike the other camera_* built-ins, this one neither presets the result nor checks argument
// kinds.
void F_CameraSetDefault(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // Without its argument there is nothing to read: reading past the
    // arguments given would take whatever lies there for a camera id.
    if (argc < 1) {
        Report("camera_set_default", "wrong number of arguments");
        return;
    }
    const int32_t id = Argument_GetInt32(args, 0);
    // An id that names no camera leaves the default as it was, with no report.
    if (g_CameraManager.GetCamera(id)) g_DefaultCameraId = id;
}

// camera_set_view_mat and camera_set_proj_mat: the camera takes the 16
// entries of the array's first row, row-major.
template <void (CCamera::*Set)(const Matrix44&)>
void SetMatrix(const char* name, RValue* result, int argc, RValue* args)
{
    // Takes two arguments: a real camera id and, as argument 1, an array.
    if (!CameraArgs(result, argc, args, name, 2, TypeText::Plain, 1)) return;
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    char message[160];
    // A null array reference and a row without 16 entries are both reported through Error_Report
    // instead of the Report helper above, and both change nothing.
    if (!args[1].pRefArray) {
        snprintf(message, sizeof message, "%s() - array invalid (has it been created properly?)", name);
        Error_Report(message, false);
        return;
    }
    const RValue* row = RValue_ArrayRowOf(&args[1], 16);
    if (!row) {
        snprintf(message, sizeof message, "%s() - must be 16 entries in array", name);
        Error_Report(message, false);
        return;
    }
    Matrix44 m;
    // Entries are copied in order, so row element i becomes m.m[i] as a float.
    for (int i = 0; i < 16; ++i) m.m[i] = Argument_GetFloat(row, i);
    (camera->*Set)(m);
}

void F_CameraSetViewMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetMatrix<&CCamera::SetViewMat>("camera_set_view_mat", result, argc, args);
}

void F_CameraSetProjMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetMatrix<&CCamera::SetProjMat>("camera_set_proj_mat", result, argc, args);
}

// camera_get_view_mat and camera_get_proj_mat: a new one-row array of the
// 16 entries.
template <const Matrix44& (CCamera::*Get)() const>
void GetMatrix(const char* name, RValue* result, int argc, RValue* args)
{
    // Takes one real argument; a wrong kind gets the "has wrong type" wording.
    if (!CameraArgs(result, argc, args, name, 1, TypeText::Has)) return;
    // An unknown camera leaves the -1 from CameraArgs instead of an array.
    if (const CCamera* camera = CameraArg(args, 0)) make_real_array_result(result, 16, (camera->*Get)().m);
}

void F_CameraGetViewMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetMatrix<&CCamera::GetViewMat>("camera_get_view_mat", result, argc, args);
}

void F_CameraGetProjMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    GetMatrix<&CCamera::GetProjMat>("camera_get_proj_mat", result, argc, args);
}

// One int32 field (scripts, target).
#define CAMERA_SET_INT(Fn, NAME, FIELD)                                                               \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                           \
    {                                                                                                 \
        if (!CameraArgs(result, argc, args, NAME, 2)) return;                                         \
        const int32_t value = Argument_GetInt32(args, 1);                                             \
        if (CCamera* camera = CameraArg(args, 0)) camera->FIELD = value;                              \
    }
// Two float fields; `rect` sets the view-rectangle flag (the next update
// rebuilds the matrices from the rectangle).
#define CAMERA_SET_PAIR(Fn, NAME, A, B, RECT)                                                         \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                           \
    {                                                                                                 \
        if (!CameraArgs(result, argc, args, NAME, 3, TypeText::Has)) return;                          \
        const float a = Argument_GetFloat(args, 1), b = Argument_GetFloat(args, 2);                   \
        CCamera* camera = CameraArg(args, 0);                                                         \
        if (!camera) return;                                                                          \
        camera->A = a, camera->B = b;                                                                 \
        if (RECT) camera->SetViewRectFlag();                                                          \
    }
// The field is returned as a double. Because a missing camera also gives -1, a -1 from
// camera_get_view_speed_x cannot tell an unknown camera from the default speed that
// camera_create_view sets.
#define CAMERA_GET(Fn, NAME, FIELD)                                                                   \
    void Fn(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                           \
    {                                                                                                 \
        if (!CameraArgs(result, argc, args, NAME, 1)) return;                                         \
        if (const CCamera* camera = CameraArg(args, 0)) RValue_SetReal(result, double(camera->FIELD)); \
    }

// Each setter reads its value or values before looking up the camera. Position and size raise the
// view-rectangle flag, while speed, border, target and the three scripts only store the value.
CAMERA_SET_INT(F_CameraSetUpdateScript, "camera_set_update_script", m_updateScript)
CAMERA_SET_INT(F_CameraSetBeginScript, "camera_set_begin_script", m_beginScript)
CAMERA_SET_INT(F_CameraSetEndScript, "camera_set_end_script", m_endScript)
CAMERA_SET_PAIR(F_CameraSetViewPos, "camera_set_view_pos", m_viewX, m_viewY, true)
CAMERA_SET_PAIR(F_CameraSetViewSize, "camera_set_view_size", m_viewWidth, m_viewHeight, true)
CAMERA_SET_PAIR(F_CameraSetViewSpeed, "camera_set_view_speed", m_speedX, m_speedY, false)
CAMERA_SET_PAIR(F_CameraSetViewBorder, "camera_set_view_border", m_borderX, m_borderY, false)
CAMERA_SET_INT(F_CameraSetViewTarget, "camera_set_view_target", m_target)

void F_CameraSetViewAngle(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Same shape as the pair setters, but with one value. The angle changes the view rectangle
    // too, so the flag is raised as for position and size.
    if (!CameraArgs(result, argc, args, "camera_set_view_angle", 2, TypeText::Has)) return;
    const float angle = Argument_GetFloat(args, 1);
    CCamera* camera = CameraArg(args, 0);
    if (!camera) return;
    camera->m_angle = angle;
    camera->SetViewRectFlag();
}

CAMERA_GET(F_CameraGetUpdateScript, "camera_get_update_script", m_updateScript)
CAMERA_GET(F_CameraGetBeginScript, "camera_get_begin_script", m_beginScript)
CAMERA_GET(F_CameraGetEndScript, "camera_get_end_script", m_endScript)
CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", m_viewX)
CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", m_viewY)
CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", m_viewWidth)
CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", m_viewHeight)
CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", m_speedX)
CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", m_speedY)
CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", m_borderX)
CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", m_borderY)
CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", m_angle)
CAMERA_GET(F_CameraGetViewTarget, "camera_get_view_target", m_target)

#undef CAMERA_SET_INT
#undef CAMERA_SET_PAIR
#undef CAMERA_GET

// --- Views ----------------------------------------------------------------------------------------
// Each goes through the view built-in variable of the same name with the
// calling instance and the view as the array index, which also checks the
// index.  Too few arguments are reported and change nothing (reading past
// the arguments given would take whatever lies there); extra ones are
// ignored.

using ViewGetter = bool (*)(CInstance*, int32_t, RValue*);
using ViewSetter = bool (*)(CInstance*, int32_t, RValue*);

// The view getters and setters check only the count; argument kinds are left to Argument_GetInt32
// and Argument_GetReal.
template <ViewGetter Get>
void ViewGet(const char* name, RValue* result, CInstance* self, int argc, RValue* args)
{
    if (argc < 1) {
        Report(name, "wrong number of arguments");
        return;
    }
    // The view index is read as an int32. The getter's bool return is not used, so a refused index
    // is not reported here.
    const int32_t view = Argument_GetInt32(args, 0);
    RValue_Release(result);  // the getter writes into an empty value
    Get(self, view, result);
}

template <ViewSetter Set>
void ViewSet(const char* name, CInstance* self, int argc, RValue* args)
{
    if (argc < 2) {
        Report(name, "wrong number of arguments");
        return;
    }
    const int32_t view = Argument_GetInt32(args, 0);
    // The value is always passed on as a real, whatever kind the caller gave, and the setter's
    // bool return is likewise not used.
    RValue value = RValue_MakeReal(Argument_GetReal(args, 1));
    Set(self, view, &value);
}

// Token pasting builds the names. Var ViewXPort gives GV_ViewXPort and SV_ViewXPort, and NAME
// "xport" gives "view_get_xport" and "view_set_xport".
#define VIEW_BUILTINS(GetFn, SetFn, NAME, Var)                                                        \
    void GetFn(RValue* result, CInstance* self, CInstance*, int argc, RValue* args)                   \
    {                                                                                                 \
        ViewGet<GV_##Var>("view_get_" NAME, result, self, argc, args);                                \
    }                                                                                                 \
    void SetFn(RValue*, CInstance* self, CInstance*, int argc, RValue* args)                          \
    {                                                                                                 \
        ViewSet<SV_##Var>("view_set_" NAME, self, argc, args);                                        \
    }

VIEW_BUILTINS(F_ViewGetCamera, F_ViewSetCamera, "camera", ViewCamera)
VIEW_BUILTINS(F_ViewGetVisible, F_ViewSetVisible, "visible", ViewVisible)
VIEW_BUILTINS(F_ViewGetXPort, F_ViewSetXPort, "xport", ViewXPort)
VIEW_BUILTINS(F_ViewGetYPort, F_ViewSetYPort, "yport", ViewYPort)
VIEW_BUILTINS(F_ViewGetWPort, F_ViewSetWPort, "wport", ViewWPort)
VIEW_BUILTINS(F_ViewGetHPort, F_ViewSetHPort, "hport", ViewHPort)
VIEW_BUILTINS(F_ViewGetSurfaceId, F_ViewSetSurfaceId, "surface_id", ViewSurfaceId)

#undef VIEW_BUILTINS

}  // namespace

// The count registered for each name matches the argument count that built-in expects; for
// camera_create_view it is the minimum of 4.
void InitCameraFunctions()
{
    Code_Function_Add("camera_create", F_CameraCreate, 0);
    Code_Function_Add("camera_create_view", F_CameraCreateView, 4);
    Code_Function_Add("camera_destroy", F_CameraDestroy, 1);
    Code_Function_Add("camera_apply", F_CameraApply, 1);
    Code_Function_Add("camera_get_active", F_CameraGetActive, 0);
    Code_Function_Add("camera_get_default", F_CameraGetDefault, 0);
    Code_Function_Add("camera_set_default", F_CameraSetDefault, 1);
    Code_Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2);
    Code_Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2);
    Code_Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2);
    Code_Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2);
    Code_Function_Add("camera_set_end_script", F_CameraSetEndScript, 2);
    Code_Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3);
    Code_Function_Add("camera_set_view_size", F_CameraSetViewSize, 3);
    Code_Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3);
    Code_Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3);
    Code_Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2);
    Code_Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2);
    Code_Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1);
    Code_Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1);
    Code_Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1);
    Code_Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1);
    Code_Function_Add("camera_get_end_script", F_CameraGetEndScript, 1);
    Code_Function_Add("camera_get_view_x", F_CameraGetViewX, 1);
    Code_Function_Add("camera_get_view_y", F_CameraGetViewY, 1);
    Code_Function_Add("camera_get_view_width", F_CameraGetViewWidth, 1);
    Code_Function_Add("camera_get_view_height", F_CameraGetViewHeight, 1);
    Code_Function_Add("camera_get_view_speed_x", F_CameraGetViewSpeedX, 1);
    Code_Function_Add("camera_get_view_speed_y", F_CameraGetViewSpeedY, 1);
    Code_Function_Add("camera_get_view_border_x", F_CameraGetViewBorderX, 1);
    Code_Function_Add("camera_get_view_border_y", F_CameraGetViewBorderY, 1);
    Code_Function_Add("camera_get_view_angle", F_CameraGetViewAngle, 1);
    Code_Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1);
    Code_Function_Add("view_get_camera", F_ViewGetCamera, 1);
    Code_Function_Add("view_get_visible", F_ViewGetVisible, 1);
    Code_Function_Add("view_get_xport", F_ViewGetXPort, 1);
    Code_Function_Add("view_get_yport", F_ViewGetYPort, 1);
    Code_Function_Add("view_get_wport", F_ViewGetWPort, 1);
    Code_Function_Add("view_get_hport", F_ViewGetHPort, 1);
    Code_Function_Add("view_get_surface_id", F_ViewGetSurfaceId, 1);
    Code_Function_Add("view_set_camera", F_ViewSetCamera, 2);
    Code_Function_Add("view_set_visible", F_ViewSetVisible, 2);
    Code_Function_Add("view_set_xport", F_ViewSetXPort, 2);
    Code_Function_Add("view_set_yport", F_ViewSetYPort, 2);
    Code_Function_Add("view_set_wport", F_ViewSetWPort, 2);
    Code_Function_Add("view_set_hport", F_ViewSetHPort, 2);
    Code_Function_Add("view_set_surface_id", F_ViewSetSurfaceId, 2);
}
