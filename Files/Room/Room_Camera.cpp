/*
 * Keeps the cameras the room code draws through. Each CCamera stores a view matrix and a
 * projection matrix, and every change through SetViewMat or SetProjMat recomputes the inverse, the
 * view-projection product, its inverse and the 2-D flag, so the derived matrices match the stored
 * ones. Once a frame, Update either runs the camera's update script or follows a target instance
 * inside its borders, clamped to the room and limited by its speeds, and then rebuilds the
 * matrices; Apply afterwards hands them to the renderer. CCameraManager owns the cameras in a
 * table kept in id order, finds them by id through a one-entry cache, and holds the instance that
 * camera scripts run on. The free functions at the end give the room code id-based access to the
 * one global manager.
 */
#include "Files/Room/Room_Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

// The single manager that every function below goes through. Its cameras are freed by Clear, or by
// its destructor at program exit.
CCameraManager g_CameraManager;
// Stays -1 until Room_CreateDefaultCamera stores the id of the camera it makes.
int32_t g_DefaultCameraId = -1;

namespace {

constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kTwoPi = 6.2831855f;

// Gives 0 for the zero vector, so callers can test the length before they divide by it.
float Length3(float x, float y, float z)
{
    const float sq = x * x + y * y + z * z;
    return sq > 0.0f ? std::sqrt(sq) : 0.0f;
}

// A zero vector gives (0, 0, 0) instead of a division by zero. For example, (3, 0, 4) has length 5
// and gives (0.6, 0, 0.8).
void Normalised(float x, float y, float z, float out[3])
{
    const float l = Length3(x, y, z);
    out[0] = l > 0.0f ? x / l : 0.0f;
    out[1] = l > 0.0f ? y / l : 0.0f;
    out[2] = l > 0.0f ? z / l : 0.0f;
}

// The inverse, or a copy of the matrix itself when it has none.
Matrix44 InverseOrCopy(const Matrix44& m)
{
    Matrix44 out = m;
    Matrix44_TryInvert(out, m);
    return out;
}

CCamera* NewCamera()
{
    // The block comes from the memory manager, not from new, because the manager frees cameras
    // with MEM_FREE. No constructor runs on it, so Init has to set every field.
    auto* camera = static_cast<CCamera*>(MEM_ALLOC(sizeof(CCamera), true));
    camera->Init();
    return camera;
}

// The instance a camera follows, or null (no such instance, or none that is
// neither marked nor deactivated).
CInstance* FollowedInstance(int32_t target)
{
    // A target above 99999 names one instance, found through the id map. A lower target is an
    // object index.
    if (target > 99999) {
        CInstance* instance = InstanceIdMap.Find(target);
        return instance && !instance->i_marked && !instance->i_deactivated ? instance : nullptr;
    }
    const CObjectType* type = Object_Get(target);
    if (!type) return nullptr;
    // For an object, the answer is the first instance on its list that is neither marked nor
    // deactivated. A node with no instance ends the search with null.
    for (ObjectInstanceNode* n = type->m_instances.head; n; n = n->next) {
        if (!n->instance) return nullptr;
        if (!n->instance->i_marked && !n->instance->i_deactivated) return n->instance;
    }
    return nullptr;
}

}  // namespace

// --- CCamera ------------------------------------------------------------------------------------

void CCamera::Init()
{
    // Every field not set below starts at zero. That includes the view-projection product and its
    // inverse, which stay zero, not identity, until SetViewMat or SetProjMat runs Derive.
    memset(static_cast<void*>(this), 0, sizeof *this);
    m_id = -1;
    Matrix44_Identity(m_projMat);
    Matrix44_Identity(m_viewMat);
    Matrix44_Identity(m_invProjMat);
    Matrix44_Identity(m_invViewMat);
    m_target = -1;
    m_beginScript = m_endScript = m_updateScript = -1;
    m_is2D = 1;
}

void CCamera::Derive()
{
    // With row vectors, view times projection applies the view first, so the operand order
    // matters.
    Matrix44_Multiply(m_viewProjMat, m_viewMat, m_projMat);
    // This inverse is what CameraManager_GetViewProjMat copies out and what Apply reads the view
    // size from. It therefore has to follow every change of either matrix.
    m_invViewProjMat = InverseOrCopy(m_viewProjMat);
    RecalcAxisAligned();
}

void CCamera::SetViewMat(const Matrix44& m)
{
    m_viewMat = m;
    m_invViewMat = InverseOrCopy(m);
    Derive();
}

void CCamera::SetProjMat(const Matrix44& m)
{
    m_projMat = m;
    m_invProjMat = InverseOrCopy(m);
    Derive();
}

void CCamera::RecalcAxisAligned()
{
    const float* p = m_projMat.m;
    const float* v = m_viewMat.m;
    // The camera counts as 2-D when the projection has no cross terms among x, y and z and no
    // perspective term (index 11), and the view's z column has no x or y part. A rotation about z,
    // such as a view angle, still counts as 2-D, because v[1] and v[4] are not tested.
    m_is2D = (p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
              p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f)
                 ? 1
                 : 0;
}

void CCamera::GetPosition(float out[3]) const
{
    // Negating the translation row gives the eye position only when the view's rotation part is
    // the identity. Otherwise the result is the eye expressed in the rotated axes.
    out[0] = -m_viewMat.m[12];
    out[1] = -m_viewMat.m[13];
    out[2] = -m_viewMat.m[14];
}

// With row vectors, column 2 of the view matrix (entries 2, 6 and 10) is the forward axis in world
// space, and column 1 (entries 1, 5 and 9) is the up axis.
void CCamera::GetForward(float out[3]) const { Normalised(m_viewMat.m[2], m_viewMat.m[6], m_viewMat.m[10], out); }
void CCamera::GetUp(float out[3]) const { Normalised(m_viewMat.m[1], m_viewMat.m[5], m_viewMat.m[9], out); }

void CCamera::BuildView(float cx, float cy, bool perspective)
{
    // The angle is turned into radians and negated. At 0 degrees up is (0, 1, 0); at 90 degrees it
    // is (-1, 0, 0).
    const float a = m_angle * -0.017453292f;
    const float up[3] = {sinf(a), cosf(a), 0.0f};
    // A perspective eye stands back by the view width. An orthographic eye sits at z -16000, with
    // near 1 and far 32000, so depths from -15999 to 16000 are drawn.
    const float eye[3] = {cx, cy, perspective ? -m_viewWidth : -16000.0f};
    const float at[3] = {cx, cy, 0.0f};
    Matrix44 view, projection;
    Matrix44_BuildLookAt(view, eye, at, up);
    // The perspective call gets the negated height-to-width ratio as its second argument, for
    // example -0.75 for a 640 by 480 view.
    if (perspective)
        Matrix44_BuildPerspective(projection, 1.0f, -(m_viewHeight / m_viewWidth), 1.0f, 32000.0f);
    else
        Matrix44_BuildOrtho(projection, m_viewWidth, m_viewHeight, 1.0f, 32000.0f);
    // Each setter derives everything again, so after both calls all of the derived matrices match
    // the new pair.
    SetViewMat(view);
    SetProjMat(projection);
}

void CCamera::BuildOrthoView(float cx, float cy) { BuildView(cx, cy, false); }
void CCamera::BuildPerspectiveView(float cx, float cy) { BuildView(cx, cy, true); }

void CCamera::Update()
{
    // An update script replaces all built-in movement. The matrices are then whatever the script
    // leaves.
    if (m_updateScript != -1) {
        RunScript(m_updateScript);
        return;
    }
    const float w = m_viewWidth, h = m_viewHeight;
    // With no target, the matrices are rebuilt from the view rectangle only once the
    // view-rectangle flag is set. A camera whose matrices were set directly keeps them.
    if (m_target < 0) {
        if (m_viewRectFlag) BuildView(m_viewX + w * 0.5f, m_viewY + h * 0.5f, !IsOrthographic());
        return;
    }
    CInstance* instance = FollowedInstance(m_target);
    // If no live instance matches the target, the camera stays where it was this frame.
    if (!instance) return;
    if (instance->i_bbox_dirty) instance->Compute_BoundingBox(true);
    const float fx = std::floor(instance->i_x), fy = std::floor(instance->i_y);
    // Keeps the point at least `border` inside the view. For example, with a view at 0, 640 wide,
    // a border of 32 and the instance at x 650, the view moves to 650 + 32 - 640 = 42. A border of
    // at least half the size centres the view on the point instead.
    auto follow = [](float f, float border, float position, float size) {
        if (2.0f * border >= size) return f - size * 0.5f;
        if (f - border < position) return f - border;
        if (f + border > position + size) return f + border - size;
        return position;
    };
    float x = follow(fx, m_borderX, m_viewX, w);
    float y = follow(fy, m_borderY, m_viewY, h);
    // The clamp to the room tests the left edge first, then the right. So a view wider than the
    // room ends with its right edge on the room's, for example x = 300 - 640 = -340.
    if (const CRoom* room = Run_Room) {
        x = std::max(x, 0.0f);
        if (x + w > float(room->m_width)) x = float(room->m_width) - w;
        y = std::max(y, 0.0f);
        if (y + h > float(room->m_height)) y = float(room->m_height) - h;
    }
    // Moves at most `speed` toward the target in one update; a negative speed jumps straight
    // there. For example, going from 0 to 42 at speed 10 gives 10.
    auto limit = [](float to, float from, float speed) {
        if (speed < 0.0f) return to;
        if (to - from < -speed) return from - speed;
        if (to - from > speed) return from + speed;
        return to;
    };
    m_viewX = limit(x, m_viewX, m_speedX);
    m_viewY = limit(y, m_viewY, m_speedY);
    // The rebuild is centred on the new corner plus half the size, and uses the kind of projection
    // the camera already has.
    BuildView(m_viewX + w * 0.5f, m_viewY + h * 0.5f, !IsOrthographic());
}

void CCamera::Apply()
{
    if (IsOrthographic()) {
        const float* m = m_invViewProjMat.m;
        // Clip space spans 2 units, so twice the length of the inverse's x and y rows gives the
        // visible width and height in room units.
        const float width = Length3(2.0f * m[0], 2.0f * m[1], 2.0f * m[2]);
        const float height = Length3(2.0f * m[4], 2.0f * m[5], 2.0f * m[6]);
        const float x = -width * 0.5f - m_viewMat.m[12];
        const float y = -height * 0.5f - m_viewMat.m[13];
        float angle = 0.0f;
        if (height > 0.0f) {
            // The angle is the direction of the up row: acos of its y part, mirrored to 2π minus
            // it when x is negative, then turned into degrees. The clamp keeps acos inside its
            // domain despite rounding.
            const float ux = 2.0f * m[4] / height, uy = 2.0f * m[5] / height;
            angle = std::acos(std::clamp(uy, -1.0f, 1.0f));
            if (ux < 0.0f) angle = kTwoPi - angle;
            angle *= kRadiansToDegrees;
        }
        g_Device.viewX = x, g_Device.viewY = y, g_Device.viewW = width, g_Device.viewH = height;
        g_Device.viewAngle = angle;
        GR_View_SetBounds(x, y, width, height, angle);
    }
    GR_Matrix_Set(MATRIX_VIEW, m_viewMat);
    // The camera's projection puts room y up in clip space, which is what a
    // texture target wants here (its rows run bottom-up as OpenGL keeps
    // them); on the window y is flipped, as the renderer's own 2D view flips
    // it, so that room y grows downward on both.
    if (g_RenderTargetSign < 0) {
        GR_Matrix_Set(MATRIX_PROJECTION, m_projMat);
    } else {
        Matrix44 flipped = m_projMat;
        // Negating column 1 (entries 1, 5, 9 and 13) negates clip y for every input point.
        flipped.m[1] = -flipped.m[1];
        flipped.m[5] = -flipped.m[5];
        flipped.m[9] = -flipped.m[9];
        flipped.m[13] = -flipped.m[13];
        GR_Matrix_Set(MATRIX_PROJECTION, flipped);
    }
    GR_Matrix_MarkChanged();
}

void CCamera::RunBeginScript() { RunScript(m_beginScript); }
void CCamera::RunEndScript() { RunScript(m_endScript); }

void CCamera::RunScript(int32_t script)
{
    if (script == -1) return;
    // Self and other are the global object in object mode, and the manager's held instance
    // otherwise. With neither, no script runs.
    CInstance* self = g_ObjectMode ? g_pGlobal : g_CameraManager.GetHeldObject();
    if (!self) return;
    CurrentEventScope event;
    // The event scope is made first; the camera's id then stands as the current event object for
    // the script. The script's result is unused and freed.
    Current_Event_Object = m_id;
    RValue result = RValue_MakeUndefined();
    Script_Execute(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
}

// --- CCameraManager -----------------------------------------------------------------------------

CCameraManager::CCameraManager() = default;

CCameraManager::~CCameraManager()
{
    // Frees every camera and then the table itself. Empty entries are skipped.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_table[i]) MEM_FREE(m_table[i]);
    if (m_table) MEM_FREE(m_table);
    m_table = nullptr;
    m_count = m_capacity = 0;
}

void CCameraManager::Append(CCamera* camera)
{
    // Ids come from m_nextId and only grow, so appending keeps the table sorted by id, which
    // FindIndex relies on. Capacity doubles from 1: 1, 2, 4, 8.
    camera->m_id = m_nextId++;
    if (m_count == m_capacity) {
        const int32_t capacity = m_capacity > 0 ? m_capacity * 2 : 1;
        m_table = static_cast<CCamera**>(MEM_REALLOC(m_table, sizeof(CCamera*) * size_t(capacity)));
        m_capacity = capacity;
    }
    m_table[m_count++] = camera;
}

CCamera* CCameraManager::CreateCamera()
{
    CCamera* camera = NewCamera();
    Append(camera);
    return camera;
}

void CCameraManager::AddCamera(CCamera* camera)
{
    // A null camera is ignored and uses up no id.
    if (camera) Append(camera);
}

int CCameraManager::FindIndex(int32_t id)
{
    // The last hit is tried first. It is bounds-checked and compared by id, so a slot that has
    // shifted since then does not match by mistake.
    if (m_lastHit < m_count && m_table[m_lastHit] && m_table[m_lastHit]->m_id == id) return m_lastHit;
    for (int32_t i = 0; i < m_count; ++i) {
        const CCamera* c = m_table[i];
        if (!c) continue;
        if (c->m_id == id) {
            m_lastHit = i;
            return i;
        }
        // The table is in id order, so the scan stops at the first larger id. For example, with
        // ids 0, 2 and 5, a search for 3 stops at 5.
        if (c->m_id > id) return -1;
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id)
{
    const int index = FindIndex(id);
    return index >= 0 ? m_table[index] : nullptr;
}

void CCameraManager::DestroyCamera(int32_t id)
{
    const int index = FindIndex(id);
    if (index < 0) return;
    CCamera* camera = m_table[index];
    // The active pointer is cleared before the free so that it never points at freed memory. The
    // later entries then shift down one place to keep the id order.
    if (camera == m_active) m_active = nullptr;
    MEM_FREE(camera);
    for (int32_t i = index; i + 1 < m_count; ++i) m_table[i] = m_table[i + 1];
    --m_count;
}

void CCameraManager::SetActiveCamera(int32_t id)
{
    if (id == -1) {
        m_active = nullptr;
        return;
    }
    if (CCamera* camera = GetCamera(id)) m_active = camera;
}

void CCameraManager::Clear()
{
    // The table's memory and capacity stay for reuse. The held instance is only forgotten here;
    // ReleaseHeldObject deletes it.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_table[i]) MEM_FREE(m_table[i]);
    m_nextId = 0;
    m_active = nullptr;
    m_held = nullptr;  // the instance itself belongs to room end
    m_count = 0;
    m_lastHit = 0;
}

CCamera* CCameraManager::CreateCameraFromView(const CView* view)
{
    if (!view) return nullptr;
    CCamera* camera = CreateCamera();
    // Going through int32_t truncates fractional rectangle values toward zero, for example 10.7
    // becomes 10.
    camera->m_viewX = float(int32_t(view->xview));
    camera->m_viewY = float(int32_t(view->yview));
    camera->m_viewWidth = float(int32_t(view->wview));
    camera->m_viewHeight = float(int32_t(view->hview));
    camera->m_borderX = float(view->hborder);
    camera->m_borderY = float(view->vborder);
    camera->m_speedX = float(view->hspeed);
    camera->m_speedY = float(view->vspeed);
    // The view's followed index becomes the target, split into object and instance as
    // FollowedInstance does.
    camera->m_target = view->index;
    camera->m_angle = 0.0f;
    camera->BuildOrthoView(camera->m_viewX + camera->m_viewWidth * 0.5f,
                           camera->m_viewY + camera->m_viewHeight * 0.5f);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id)
{
    // `source` is a camera pointer, not a table slot, so the table growing inside CreateCamera
    // leaves it valid.
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* camera = CreateCamera();
    camera->m_viewX = source->m_viewX, camera->m_viewY = source->m_viewY;
    camera->m_viewWidth = source->m_viewWidth, camera->m_viewHeight = source->m_viewHeight;
    camera->m_speedX = source->m_speedX, camera->m_speedY = source->m_speedY;
    camera->m_borderX = source->m_borderX, camera->m_borderY = source->m_borderY;
    camera->m_angle = source->m_angle;
    camera->m_target = source->m_target;
    camera->m_beginScript = source->m_beginScript;
    camera->m_endScript = source->m_endScript;
    camera->m_updateScript = source->m_updateScript;
    // The matrices are set last, which derives the copy's products, inverses and 2-D flag.
    camera->SetViewMat(source->m_viewMat);
    camera->SetProjMat(source->m_projMat);
    return camera;
}

void CCameraManager::EnsureHeldObject()
{
    // Made only when missing, so repeated calls keep one instance until ReleaseHeldObject deletes
    // it.
    if (!m_held) m_held = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void CCameraManager::ReleaseHeldObject()
{
    delete m_held;
    m_held = nullptr;
}

// --- The room code's view of the manager (Room_Main.h) --------------------------------------------

void View_ResetAll() { ViewMap_Reset(); }

void CameraManager_Clear() { g_CameraManager.Clear(); }

void Room_CreateDefaultCamera() { g_DefaultCameraId = g_CameraManager.CreateCamera()->m_id; }

int32_t CameraManager_CreateCameraFromView(const CView& view)
{
    const CCamera* camera = g_CameraManager.CreateCameraFromView(&view);
    return camera ? camera->m_id : -1;
}

int32_t CameraManager_CloneCamera(int32_t cameraId)
{
    const CCamera* camera = g_CameraManager.CloneCamera(cameraId);
    return camera ? camera->m_id : -1;
}

void CameraManager_DestroyCamera(int32_t cameraId) { g_CameraManager.DestroyCamera(cameraId); }
void CameraManager_CreateHeldObject() { g_CameraManager.EnsureHeldObject(); }
void CameraManager_ReleaseHeldObject() { g_CameraManager.ReleaseHeldObject(); }
CInstance* CameraManager_GetScriptInstance() { return g_CameraManager.GetHeldObject(); }

// Copies the camera's inverse view-projection matrix (16 floats). Gives false for an unknown id
// and leaves the output as it was.
bool CameraManager_GetViewProjMat(int32_t cameraId, float matrix[16])
{
    const CCamera* camera = g_CameraManager.GetCamera(cameraId);
    if (!camera) return false;
    memcpy(matrix, camera->m_invViewProjMat.m, sizeof camera->m_invViewProjMat.m);
    return true;
}
