// Cameras and the camera manager: ids and lookups, the active camera, the
// matrices and the 2-D flag, following a target, and applying a camera to
// the renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Room/Room_Camera.h"
#include "Files/Room/Room_Main.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Object/instance_test_support.h"

namespace {

// Fixture for camera tests on one room of 400 by 300, with each test starting from a newly built
// camera manager.
class Cameras : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // A fresh manager: games run earlier in this process (tests run by
        // hand share one) leave a grown table behind.
        g_CameraManager.~CCameraManager();
        new (&g_CameraManager) CCameraManager();
        // The room width bounds the follow cases: a 500-wide view in this 400-wide room is pushed
        // left to 400 - 500 = -100.
        room->m_width = 400;
        room->m_height = 300;
    }
    void TearDown() override
    {
        g_CameraManager.Clear();
        // The held instance is released here, before InstanceWorld's own teardown runs.
        g_CameraManager.ReleaseHeldObject();
        InstanceWorld::TearDown();
    }
    // A camera on a view rectangle, following `target`.
    CCamera* Following(int32_t target, float x, float w, float border, float speed)
    {
        CView view;
        view.xview = x, view.yview = 0, view.wview = w, view.hview = 100;
        // Border and speed are cast to int32_t, so any fraction is dropped; vborder 0 and vspeed
        // -1 leave vertical following out of the cases.
        view.hborder = int32_t(border), view.vborder = 0;
        view.hspeed = int32_t(speed), view.vspeed = -1;
        view.index = target;
        return g_CameraManager.CreateCameraFromView(&view);
    }
};

TEST_F(Cameras, IdsGrowAndLookupsFindOnlyLiveCameras)
{
    EXPECT_EQ(g_CameraManager.CreateCamera()->m_id, 0);
    EXPECT_EQ(g_CameraManager.CreateCamera()->m_id, 1);
    EXPECT_EQ(g_CameraManager.CreateCamera()->m_id, 2);
    // Three cameras grow the table from 1 to 2 to 4.
    EXPECT_EQ(g_CameraManager.Capacity(), 4) << "doubled from 1 as cameras came";
    g_CameraManager.DestroyCamera(1);
    // A destroyed id is not handed out again: the next camera takes 3, not 1.
    EXPECT_EQ(g_CameraManager.CreateCamera()->m_id, 3);
    for (int id : {0, 2, 3}) EXPECT_NE(g_CameraManager.GetCamera(id), nullptr) << id;
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
    // Negative ids and ids past the table both give null rather than failing.
    EXPECT_EQ(g_CameraManager.GetCamera(-1), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(9), nullptr);
    EXPECT_EQ(g_CameraManager.Count(), 3);
    g_CameraManager.DestroyCamera(7);  // not there: nothing
    EXPECT_EQ(g_CameraManager.Count(), 3);
    g_CameraManager.Clear();
    EXPECT_EQ(g_CameraManager.Count(), 0);
    EXPECT_EQ(g_CameraManager.Capacity(), 4) << "the table keeps its room";
    EXPECT_EQ(g_CameraManager.CreateCamera()->m_id, 0) << "ids start again after Clear";

    // The room code's entry points.
    Room_CreateDefaultCamera();
    // Camera 0 is still live, so the default camera takes the next id, 1.
    EXPECT_EQ(g_DefaultCameraId, 1);
    float inverse[16];
    // Fills the 16 floats for a live id and returns false, leaving nothing to read, for an id with
    // no camera.
    EXPECT_TRUE(CameraManager_GetViewProjMat(1, inverse));
    EXPECT_FALSE(CameraManager_GetViewProjMat(5, inverse));
    CameraManager_DestroyCamera(1);
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
}

TEST_F(Cameras, TheActiveCamera)
{
    CCamera* a = g_CameraManager.CreateCamera();
    CCamera* b = g_CameraManager.CreateCamera();
    g_CameraManager.SetActiveCamera(b->m_id);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), b);
    g_CameraManager.SetActiveCamera(42);
    // An unknown id is ignored, while -1 below clears the active camera outright.
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), b) << "an unknown id keeps the active camera";
    g_CameraManager.DestroyCamera(b->m_id);
    // Destroying the active camera also clears the active one, so no dangling pointer is returned.
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    g_CameraManager.SetActiveCamera(a->m_id);
    g_CameraManager.SetActiveCamera(-1);
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
}

TEST_F(Cameras, MatricesInversesAndThe2DFlag)
{
    CView view;
    view.xview = 10, view.yview = 20, view.wview = 200, view.hview = 100;
    CCamera* c = g_CameraManager.CreateCameraFromView(&view);
    EXPECT_TRUE(c->IsAxisAligned());
    EXPECT_TRUE(c->IsOrthographic());
    float position[3];
    c->GetPosition(position);
    // The view matrix's translation row negated: the eye rotated into view
    // space (here the eye at (110, 70, -16000)).
    EXPECT_FLOAT_EQ(position[2], -16000.0f);
    // The inverse view-projection takes clip space back to the room: the
    // clip-space origin is the rectangle's centre.
    const float* m = c->GetInvViewProjMat().m;
    // The centre is (10 + 200/2, 20 + 100/2) = (110, 70).
    EXPECT_NEAR(m[12], 110.0f, 1e-3);
    EXPECT_NEAR(m[13], 70.0f, 1e-3);
    float forward[3];
    c->GetForward(forward);
    EXPECT_NEAR(forward[2], 1.0f, 1e-6) << "looking along +z";

    // Switching to a perspective view clears both the axis-aligned and orthographic flags.
    c->BuildPerspectiveView(110, 70);
    EXPECT_FALSE(c->IsAxisAligned());
    EXPECT_FALSE(c->IsOrthographic());

    // A singular matrix keeps a copy of itself as its inverse.
    Matrix44 zero;
    memset(&zero, 0, sizeof zero);
    // With only m[0] nonzero the determinant is zero, so no true inverse exists.
    zero.m[0] = 2.0f;
    c->SetViewMat(zero);
    EXPECT_EQ(memcmp(&c->GetInvViewMat(), &zero, sizeof zero), 0);

    // A clone copies settings and matrices but not the view-rectangle flag.
    c->m_target = 7, c->m_beginScript = 3, c->m_speedX = 2;
    // The flag is set on the source only to show that the clone starts without it.
    c->SetViewRectFlag();
    CCamera* clone = g_CameraManager.CloneCamera(c->m_id);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->m_id, c->m_id);
    EXPECT_EQ(clone->m_target, 7);
    EXPECT_EQ(clone->m_beginScript, 3);
    EXPECT_EQ(clone->m_speedX, 2.0f);
    EXPECT_EQ(clone->m_viewWidth, 200.0f);
    EXPECT_FALSE(clone->GetViewRectFlag());
    EXPECT_EQ(memcmp(&clone->GetViewMat(), &c->GetViewMat(), sizeof(Matrix44)), 0);
    // Cloning an id with no camera gives null.
    EXPECT_EQ(g_CameraManager.CloneCamera(99), nullptr);
}

TEST_F(Cameras, FollowingATarget)
{
    const int type = AddType("obj");
    CInstance* target = Make(type, 250, 50);
    target->i_bbox_dirty = false;
    struct Case {
        const char* what;
        float x, w, border, speed;
        float expected;
    };
    // Target at x 250. For example, past the right border: the view is moved so the target sits 10
    // inside it, 250 - (100 - 10) = 160. With speed 4 it moves only 4 of those 160.
    const Case cases[] = {
        {"2 x border >= width: centred", 0, 100, 60, -1, 200},
        {"inside the borders: stays", 200, 100, 10, -1, 200},
        {"past the right border: moves to keep it", 0, 100, 10, -1, 160},
        {"a view wider than the room: negative x", 0, 500, 10, -1, -100},
        {"speed 0: does not move", 0, 100, 10, 0, 0},
        {"speed 4: at most 4", 0, 100, 10, 4, 4},
        {"speed -1: jumps", 0, 100, 10, -1, 160},
    };
    for (const Case& c : cases) {
        // A new camera for each case; the earlier ones stay in the manager but are never updated
        // again.
        CCamera* camera = Following(target->i_id, c.x, c.w, c.border, c.speed);
        camera->Update();
        EXPECT_EQ(camera->m_viewX, c.expected) << c.what;
        // Update also rebuilds the matrices: the inverse's x translation is the view centre, for
        // example 160 + 100/2 = 210.
        EXPECT_NEAR(camera->GetInvViewProjMat().m[12], c.expected + c.w / 2, 1e-2) << "rebuilt: " << c.what;
    }
    // The first live instance of an object, and nothing for a target that is
    // gone or deactivated.
    CCamera* byObject = Following(type, 0, 100, 10, -1);
    byObject->Update();
    EXPECT_EQ(byObject->m_viewX, 160.0f);
    // Once deactivated, the target is found neither by type nor by id, so the view stays at 0.
    target->i_deactivated = true;
    CCamera* camera = Following(type, 0, 100, 10, -1);
    camera->Update();
    EXPECT_EQ(camera->m_viewX, 0.0f);
    camera = Following(target->i_id, 0, 100, 10, -1);
    camera->Update();
    EXPECT_EQ(camera->m_viewX, 0.0f);
}

TEST_F(Cameras, NoTargetRebuildsOnlyWithTheViewRectangleFlag)
{
    CCamera* camera = Following(-1, 0, 100, 0, -1);
    // Moving m_viewX alone changes no matrix until the flag asks for a rebuild.
    camera->m_viewX = 50;
    camera->Update();
    EXPECT_NEAR(camera->GetInvViewProjMat().m[12], 50.0f, 1e-3) << "unchanged";
    camera->SetViewRectFlag();
    camera->Update();
    // After the rebuild the centre is 50 + 100/2 = 100.
    EXPECT_NEAR(camera->GetInvViewProjMat().m[12], 100.0f, 1e-3);
}

TEST_F(Cameras, HeldObject)
{
    g_CameraManager.EnsureHeldObject();
    CInstance* held = g_CameraManager.GetHeldObject();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->i_id, 0);
    EXPECT_EQ(held->i_object, nullptr) << "made for object -1: no object type";
    EXPECT_EQ(held->i_x, 0.0f);
    g_CameraManager.EnsureHeldObject();
    // A second Ensure keeps the same instance rather than making another.
    EXPECT_EQ(g_CameraManager.GetHeldObject(), held) << "made once";
    g_CameraManager.ReleaseHeldObject();
    EXPECT_EQ(g_CameraManager.GetHeldObject(), nullptr);
}

// --- Applied to the renderer ----------------------------------------------------------------------

class CameraApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any GL call when the renderer could not start.
        ASSERT_TRUE(session.Ok()) << session.Error();
        g_CameraManager.Clear();
    }
    void TearDown() override
    {
        while (GR_Surface_TargetDepth() > 0) GR_Surface_ResetTarget();
        GR_Surface_FreeAll();
        g_CameraManager.Clear();
    }
    // Members are built in declaration order, so console output is captured while the session
    // starts.
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
};

TEST_F(CameraApply, TheViewAreaComesFromTheMatricesAndSurfacesFlipY)
{
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->m_viewX = 10, camera->m_viewY = 20, camera->m_viewWidth = 200, camera->m_viewHeight = 100;
    // The centre passed is that of the rectangle (10, 20, 200, 100).
    camera->BuildOrthoView(110, 70);
    camera->Apply();
    EXPECT_NEAR(g_Device.viewX, 10.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewY, 20.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewW, 200.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewH, 100.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewAngle, 0.0f, 1e-3);
    EXPECT_EQ(g_Device.viewLeft, 9);
    EXPECT_EQ(g_Device.viewBottom, 120);
    Matrix44 view;
    GR_Matrix_Get(MATRIX_VIEW, view);
    // Apply uploads the camera's view matrix unchanged.
    EXPECT_EQ(memcmp(&view, &camera->GetViewMat(), sizeof view), 0);

    // A turned camera keeps its size; the angle is read back from the
    // matrices' up vector, measured the other way round.
    camera->m_angle = 30;
    camera->BuildOrthoView(110, 70);
    camera->Apply();
    EXPECT_NEAR(g_Device.viewW, 200.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewH, 100.0f, 1e-3);
    // A camera turned 30 degrees reads back as 360 - 30 = 330.
    EXPECT_NEAR(g_Device.viewAngle, 330.0f, 1e-2);

    camera->m_angle = 0;
    // The angle is reset so the two projections below differ only by the render target.
    camera->BuildOrthoView(110, 70);
    camera->Apply();
    Matrix44 screen;
    GR_Matrix_Get(MATRIX_PROJECTION, screen);
    const int surface = GR_Surface_Create(16, 16, -1);
    // With a surface as target, the same camera gives a projection whose y scale has the opposite
    // sign.
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    camera->Apply();
    Matrix44 target;
    GR_Matrix_Get(MATRIX_PROJECTION, target);
    EXPECT_EQ(target.m[5], -screen.m[5]) << "one of the two has y flipped";
    EXPECT_EQ(target.m[0], screen.m[0]);
}

}  // namespace
