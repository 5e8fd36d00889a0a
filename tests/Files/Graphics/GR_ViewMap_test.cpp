// Window and room coordinates: the letterbox, the view map entries, window
// to room and room to port conversions, the view under the pointer and the
// mouse positions.

#include <gtest/gtest.h>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"

namespace {

class ViewMap : public ::testing::Test {
protected:
    void SetUp() override { Window(200, 100, 200, 100, false); }
    void TearDown() override
    {
        SetCurrentRoom(nullptr, -1);
        delete room;
        ViewMap_ResetAll();
        GR_DrawState_Reset();
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        g_Device.keepAspect = false;
        g_DisplayScaleX = g_DisplayScaleY = 1.0f;
        g_LayerMode = false;
        g_CameraManager.Clear();
        memset(&IO_MouseState, 0, sizeof IO_MouseState);
    }
    // A window (and display) of w x h showing an application surface of
    // sw x sh, keeping its aspect or not.
    void Window(int w, int h, int sw, int sh, bool keepAspect)
    {
        GR_Window_InitSize(w, h);
        g_ApplicationSurfaceInUse = true;
        g_ApplicationSurfaceWidth = sw;
        g_ApplicationSurfaceHeight = sh;
        g_Device.keepAspect = keepAspect;
    }
    CRoom* Room(int w, int h)
    {
        room = new CRoom();
        room->m_width = w;
        room->m_height = h;
        SetCurrentRoom(room, 0);
        return room;
    }
    static std::pair<int, int> ToRoom(int index, int x, int y)
    {
        int ox = -77, oy = -77;
        View_ScreenToRoom(index, x, y, &ox, &oy);
        return {ox, oy};
    }
    static std::pair<int, int> ToPort(int index, float x, float y)
    {
        int ox = -77, oy = -77;
        View_RoomToScreen(index, x, y, &ox, &oy);
        return {ox, oy};
    }
    CRoom* room = nullptr;
};

using P = std::pair<int, int>;

TEST_F(ViewMap, LetterboxBarsAndWhereTheSurfaceSits)
{
    struct Case {
        int w, h, sw, sh;
        bool keep;
        int bx, by;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {1000, 400, 400, 200, true, 100, 0, 100, 0, 900, 400},  // too wide: bars left and right
        {400, 1000, 400, 200, true, 0, 400, 0, 400, 400, 600},  // too tall: bars above and below
        {800, 400, 400, 200, true, 0, 0, 0, 0, 800, 400},       // the same aspect
        {1000, 400, 400, 200, false, 0, 0, 0, 0, 1000, 400},    // not kept: the whole window
    };
    for (const Case& c : cases) {
        Window(c.w, c.h, c.sw, c.sh, c.keep);
        int bx, by, x1, y1, x2, y2;
        View_GetLetterbox(&bx, &by);
        Application_GetPosition(&x1, &y1, &x2, &y2);
        EXPECT_EQ(P(bx, by), P(c.bx, c.by)) << c.w << "x" << c.h;
        EXPECT_EQ(P(x1, y1), P(c.x1, c.y1)) << c.w << "x" << c.h;
        EXPECT_EQ(P(x2, y2), P(c.x2, c.y2)) << c.w << "x" << c.h;
    }
    // Without the surface in use there are no bars.
    Window(1000, 400, 400, 200, true);
    g_ApplicationSurfaceInUse = false;
    int bx, by;
    View_GetLetterbox(&bx, &by);
    EXPECT_EQ(P(bx, by), P(0, 0));
}

TEST_F(ViewMap, TheLetterboxedSurfacesLeftEdgeIsRoomXZero)
{
    Window(1000, 400, 400, 200, true);
    Room(400, 200);
    int x, y;
    View_ScreenToRoomAllViews(100, 0, &x, &y);
    EXPECT_EQ(P(x, y), P(0, 0));
    View_ScreenToRoomAllViews(900, 400, &x, &y);
    EXPECT_EQ(P(x, y), P(400, 200));
    View_ScreenToRoomAllViews(500, 200, &x, &y);
    EXPECT_EQ(P(x, y), P(200, 100));
}

TEST_F(ViewMap, EntriesAreCountedOnce)
{
    ViewMap_Set(3, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1, -1);
    ViewMap_Set(3, 0, 0, 20, 20, 0, 0, 20, 20, 0, -1, -1);
    EXPECT_EQ(ViewMap_UsedCount(), 1);
    EXPECT_EQ(ViewMap_Get(3)->portWidth, 20.0f);
    ViewMap_Set(32, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1, -1);
    EXPECT_EQ(ViewMap_UsedCount(), 1) << "index 32 is ignored";
    ViewMap_Clear(3);
    ViewMap_Clear(3);
    EXPECT_EQ(ViewMap_UsedCount(), 0);
    EXPECT_FALSE(ViewMap_Get(3)->used);
    EXPECT_EQ(ViewMap_Get(32), nullptr);
}

TEST_F(ViewMap, WindowToRoomAndBackThroughOneView)
{
    // The window is the surface; the view shows room (50, 60)+(100, 50) in
    // port (0, 0)+(200, 100): twice as large.
    ViewMap_Set(0, 0, 0, 200, 100, 50, 60, 100, 50, 0, -1, -1);
    EXPECT_EQ(ToRoom(0, 20, 10), P(60, 65));
    EXPECT_EQ(ToPort(0, 60, 65), P(20, 10));
    EXPECT_EQ(ToRoom(0, 100, 50), P(100, 85)) << "port centre, view centre";

    // Rotation turns about the view's centre; below 0.01 degrees counts as 0.
    ViewMap_Set(0, 0, 0, 200, 100, 50, 60, 100, 50, 0.005f, -1, -1);
    EXPECT_EQ(ToRoom(0, 20, 10), P(60, 65));
    ViewMap_Set(0, 0, 0, 200, 100, 50, 60, 100, 50, 180, -1, -1);
    EXPECT_EQ(ToRoom(0, 100, 50), P(100, 85));
    EXPECT_EQ(ToRoom(0, 0, 0), P(150, 110)) << "the opposite corner";
    EXPECT_EQ(ToPort(0, 150, 110), P(0, 0));

    // Port scales: the surface is twice the ports' extent.
    ViewMap_Set(0, 0, 0, 100, 50, 50, 60, 100, 50, 0, -1, -1);
    g_DisplayScaleX = g_DisplayScaleY = 2.0f;
    EXPECT_EQ(ToRoom(0, 20, 10), P(60, 65));
}

TEST_F(ViewMap, BadEntriesLeaveTheOutputs)
{
    EXPECT_EQ(ToRoom(0, 5, 5), P(-77, -77)) << "not in use";
    EXPECT_EQ(ToRoom(40, 5, 5), P(-77, -77)) << "out of the table";
    ViewMap_Set(1, 0, 0, 0, 100, 0, 0, 100, 100, 0, -1, -1);
    EXPECT_EQ(ToRoom(1, 5, 5), P(-77, -77)) << "an empty port";
    // Room to port: the nearest integers of the input (halves to even).
    EXPECT_EQ(ToPort(40, 2.5f, 3.5f), P(2, 4));
    ViewMap_Set(2, 0, 0, 100, 100, 0, 0, 0, 100, 0, -1, -1);
    EXPECT_EQ(ToPort(2, 7.4f, 7.6f), P(7, 8)) << "an empty view";
}

TEST_F(ViewMap, TheViewUnderThePointerAndTheMouse)
{
    CRoom* r = Room(400, 200);
    // Two visible views side by side on a 200 x 100 window.
    for (int i = 0; i < 2; ++i) {
        r->m_pViews[i]->visible = true;
        ViewMap_Set(i, float(i * 100), 0, 100, 100, float(i * 1000), 0, 100, 100, 0, -1, -1);
    }
    int x, y;
    View_ScreenToRoomAllViews(150, 20, &x, &y);
    EXPECT_EQ(P(x, y), P(1050, 20)) << "the second view";
    View_ScreenToRoomAllViews(30, 20, &x, &y);
    EXPECT_EQ(P(x, y), P(30, 20)) << "the first view";
    // Outside both (the first view's port ends at 100, but its room is
    // 0..100): the lowest-indexed candidate's conversion stands.
    ViewMap_Set(1, 100, 0, 100, 50, 1000, 0, 100, 50, 0, -1, -1);
    View_ScreenToRoomAllViews(150, 80, &x, &y);
    EXPECT_EQ(P(x, y), P(150, 80)) << "through view 0";

    IO_MouseState.x[0] = 30, IO_MouseState.y[0] = 20;
    EXPECT_EQ(View_GetMouseRoomX(0), 30);
    EXPECT_EQ(View_GetMouseRoomY(0), 20);
    EXPECT_EQ(View_GetMouseRoomX(10), 0);
    EXPECT_EQ(View_GetMouseRoomY(-1), 0);
    EXPECT_EQ(Window_ViewMouseGetX(1), 1000 - 70) << "through view 1 whatever lies under the pointer";
    EXPECT_EQ(Window_MouseGetX(), 30);

    // Without views the room is spread over the display.
    r->m_pViews[0]->visible = r->m_pViews[1]->visible = false;
    View_ScreenToRoomAllViews(100, 50, &x, &y);
    EXPECT_EQ(P(x, y), P(200, 100));
    // Without a room the window position stands.
    SetCurrentRoom(nullptr, -1);
    IO_MouseState.x[3] = 123;
    EXPECT_EQ(View_GetMouseRoomX(3), 123);
}

TEST_F(ViewMap, LayerModeConvertsThroughTheViewsCamera)
{
    g_LayerMode = true;
    g_CameraManager.Clear();
    CView view;
    view.xview = 100, view.yview = 40, view.wview = 200, view.hview = 100;
    CCamera* camera = g_CameraManager.CreateCameraFromView(&view);
    ViewMap_Set(0, 0, 0, 200, 100, 100, 40, 200, 100, 0, -1, camera->m_id);
    EXPECT_EQ(ToRoom(0, 100, 50), P(200, 90)) << "the port's centre is the view's";
    const P corner = ToRoom(0, 0, 0);
    EXPECT_EQ(std::abs(corner.first - 200), 100);
    EXPECT_EQ(std::abs(corner.second - 90), 50);
    // Back from the room to the port.
    EXPECT_EQ(ToPort(0, 200, 90), P(100, 50));
    // A camera that does not exist stops after the port-relative step.
    ViewMap_Set(1, 10, 10, 200, 100, 0, 0, 200, 100, 0, -1, 99);
    EXPECT_EQ(ToRoom(1, 50, 50), P(40, 40));
}

TEST_F(ViewMap, ScreenSizeFollowsTheWindowUntilSet)
{
    GR_Window_InitSize(300, 200);
    EXPECT_EQ(GetScreenWidth(), 300);
    EXPECT_EQ(GetScreenHeight(), 200);
    SetScreenSize(64, 32);
    EXPECT_EQ(GetScreenWidth(), 64);
    EXPECT_EQ(GetScreenHeight(), 32);
    Window_SetMinWidth(10);
    Window_SetMaxHeight(500);
    EXPECT_EQ(Window_GetMinWidth(), 10);
    EXPECT_EQ(Window_GetMaxHeight(), 500);
    EXPECT_EQ(Window_GetMaxWidth(), -1);
}

}  // namespace
