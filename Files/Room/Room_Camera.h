#pragma once
// Cameras and the camera manager.
//
// A camera holds a projection and a view matrix with their product and the
// inverses of all three, a view rectangle in room units with an angle, an
// optional followed target (an object index, or an instance id above 99999)
// with borders and speeds, and begin, end and update scripts.  In layer mode
// every room view draws through one; drawing without views goes through the
// default camera.
//
// The manager owns every camera (memory manager records) in a table sorted
// by id; ids only grow until Clear.  It remembers the active camera (the one
// whose view is being drawn) and an instance that camera scripts run on
// outside the script object model.
//
// Matrices are Matrix44 (row-major, row vectors, translation in 12..14).

#include <cstdint>

#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"

class CInstance;
struct CView;

class CCamera {
public:
    // Identity projection and view, zero products, 2-D, no target or
    // scripts.
    void Init();

    // Store the matrix and its inverse (a singular matrix keeps a copy of
    // itself as its inverse), then the products, their inverse and the 2-D
    // flag.
    void SetViewMat(const Matrix44& m);
    void SetProjMat(const Matrix44& m);
    const Matrix44& GetViewMat() const { return m_viewMat; }
    const Matrix44& GetProjMat() const { return m_projMat; }
    const Matrix44& GetViewProjMat() const { return m_viewProjMat; }
    const Matrix44& GetInvViewMat() const { return m_invViewMat; }
    const Matrix44& GetInvProjMat() const { return m_invProjMat; }
    const Matrix44& GetInvViewProjMat() const { return m_invViewProjMat; }

    // The projection is orthographic (m23 is 0).
    bool IsOrthographic() const { return m_projMat.m[11] == 0.0f; }
    // A plain 2-D camera: orthographic without shear, looking along z.
    bool IsAxisAligned() const { return m_is2D != 0; }
    void RecalcAxisAligned();
    // (-m30, -m31, -m32) of the view matrix.
    void GetPosition(float out[3]) const;
    // View columns 2 and 1, unit length.
    void GetForward(float out[3]) const;
    void GetUp(float out[3]) const;

    // The matrices of a view of the rectangle (view x, y, width, height and
    // angle) centred on (cx, cy): orthographic from z -16000, or perspective
    // standing back by the view width.
    void BuildOrthoView(float cx, float cy);
    void BuildPerspectiveView(float cx, float cy);
    // Once a frame before drawing: the update script, or follow the target.
    void Update();
    // The view area and bounds of the renderer from the matrices, and the
    // view and projection (y flipped on the window, so that room y grows
    // downward as in the renderer's 2D view).
    void Apply();
    void RunBeginScript();
    void RunEndScript();
    void RunScript(int32_t script);

    void SetViewRectFlag() { m_viewRectFlag = 1; }
    bool GetViewRectFlag() const { return m_viewRectFlag != 0; }

    int32_t m_id;
    Matrix44 m_projMat;
    Matrix44 m_viewMat;
    Matrix44 m_viewProjMat;
    Matrix44 m_invProjMat;
    Matrix44 m_invViewMat;
    Matrix44 m_invViewProjMat;
    float m_viewX, m_viewY, m_viewWidth, m_viewHeight;
    float m_speedX, m_speedY;  // the most a followed view moves per update; below 0 no limit
    float m_borderX, m_borderY;
    float m_angle;             // degrees
    int32_t m_target;          // -1 none, 0..99999 an object, above an instance id
    int32_t m_beginScript, m_endScript, m_updateScript;
    uint8_t m_is2D;
    uint8_t m_viewRectFlag;

private:
    void Derive();
    void BuildView(float cx, float cy, bool perspective);
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    CCamera* CreateCamera();
    // Numbers a camera made elsewhere (memory manager) and takes it over.
    void AddCamera(CCamera* camera);
    CCamera* GetCamera(int32_t id);
    const CCamera* GetCamera(int32_t id) const { return const_cast<CCameraManager*>(this)->GetCamera(id); }
    int FindIndex(int32_t id);
    void DestroyCamera(int32_t id);
    CCamera* GetActiveCamera() const { return m_active; }
    // -1: none; an unknown id keeps the active camera.
    void SetActiveCamera(int32_t id);
    // Frees every camera; ids start at 0 again.  The table keeps its room.
    void Clear();
    // A camera of a room view's rectangle, borders, speeds and followed
    // object, orthographic around the rectangle's centre; null for null.
    CCamera* CreateCameraFromView(const CView* view);
    // A copy of the camera's settings and matrices (not the view-rectangle
    // flag); null when there is no such camera.
    CCamera* CloneCamera(int32_t id);
    void EnsureHeldObject();
    void ReleaseHeldObject();
    CInstance* GetHeldObject() const { return m_held; }
    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    void Append(CCamera* camera);

    int32_t m_nextId = 0;
    CCamera* m_active = nullptr;
    CInstance* m_held = nullptr;
    CCamera** m_table = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_lastHit = 0;
};

extern CCameraManager g_CameraManager;
// The camera the room is drawn through when it has no enabled views.
extern int32_t g_DefaultCameraId;
