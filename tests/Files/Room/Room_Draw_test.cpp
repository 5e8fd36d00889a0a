// Drawing a room frame by frame on a generated game: the draw events in
// their order, default drawing, views following objects, port scales, the
// application surface, the legacy depth order with tiles, what a frame looks
// like in pixels (offscreen GL, read back), and layers, their elements and
// tilemaps drawn on a room built by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "support/BackgroundFixtures.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/gl_test_support.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_ActiveOrder.h"
#include "Files/Room/Room_Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "support/OffscreenGL.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Run/run_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace RunTestSupport;
using Events = std::vector<std::string>;

constexpr uint32_t kDraw = gdw::kEvDraw;

// Asks for an application surface of this size, as the game does: the frame
// makes it before it draws.
void AskForSurface(int width, int height)
{
    g_ApplicationSurfaceResizePending = true;
    g_ApplicationSurfaceResizeWidth = width;
    g_ApplicationSurfaceResizeHeight = height;
}

gdw::RoomView View(int x, int y, int w, int h, int portX, int portY, int portW, int portH)
{
    gdw::RoomView v;
    v.visible = true;
    v.x = x, v.y = y, v.width = w, v.height = h;
    v.portX = portX, v.portY = portY, v.portWidth = portW, v.portHeight = portH;
    return v;
}

TEST(RoomFrame, DrawEventsComeInTheirOrderOncePerView)
{
    RunHarness h;
    gdw::Object o("obj");
    const std::pair<uint32_t, const char*> events[] = {{76, "pre"}, {72, "begin"}, {0, "draw"}, {73, "end"},
                                                       {77, "post"}, {74, "gui begin"}, {64, "gui"}, {75, "gui end"}};
    for (const auto& [number, label] : events) o.On(kDraw, number, h.Code(label));
    const int32_t obj = h.AddObject(o);
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)});
    room.enableViews = true;
    room.views[0] = View(0, 0, 320, 240, 0, 0, 320, 240);
    room.views[2] = View(320, 0, 320, 240, 320, 0, 320, 240);
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(h.Labels(), (Events{"pre", "begin", "draw", "end", "begin", "draw", "end", "post", "gui begin", "gui",
                                  "gui end"}));
    EXPECT_EQ(g_CurrentViewIndex, 0) << "back to 0 after the frame";
    EXPECT_EQ(ViewMap_UsedCount(), 2) << "the two visible views are mapped";
    EXPECT_TRUE(ViewMap_Get(2)->used);
    EXPECT_EQ(ViewMap_Get(2)->viewX, 320.0f);
}

// Every draw event of the stage reaches the instance whose object has its
// handler, its own or its parent's, or one gained while the game runs (from
// the next frame on), and no instance of an object without it.
TEST(RoomFrame, EachDrawEventReachesTheObjectWithItsHandlerOwnInheritedOrGainedLater)
{
    const std::pair<uint32_t, const char*> events[] = {{76, "pre"}, {72, "begin"}, {0, "draw"}, {73, "end"},
                                                       {77, "post"}, {74, "gui begin"}, {64, "gui"}, {75, "gui end"}};
    enum How { kOwn, kInherited, kGainedLater };
    const char* const hows[] = {"its own", "its parent's", "gained after the first frame"};
    for (const auto& [number, label] : events) {
        for (How how : {kOwn, kInherited, kGainedLater}) {
            SCOPED_TRACE(std::string(label) + ": " + hows[how]);
            RunHarness h;
            const int32_t code = h.Code(label);
            gdw::Object parent("parent");
            if (how == kInherited) parent.On(kDraw, number, code);
            const int32_t parentIndex = h.AddObject(parent);
            gdw::Object holder("holder");
            holder.parent = parentIndex;
            if (how == kOwn) holder.On(kDraw, number, code);
            const int32_t holderIndex = h.AddObject(holder);
            const int32_t plain = h.AddObject(gdw::Object("plain"));
            h.AddRoom(MakeRoom("rm", {Placed(plain, 100001), Placed(holderIndex, 100002), Placed(plain, 100003)}));
            h.game.header.lastInstanceId = 100003;
            ASSERT_TRUE(h.Start());
            h.ClearEvents();
            h.Tick();
            if (how == kGainedLater) {
                EXPECT_EQ(h.Labels(), Events{}) << "no object has the handler yet";
                ObjectEventTable& table = Object_Get(holderIndex)->m_events[EVENT_DRAW];
                const int32_t subtype = int32_t(number);
                if (subtype >= table.count) {
                    MEM_RESIZE(&table.events, size_t(subtype + 1) * sizeof(CEvent*));
                    for (int32_t i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
                    table.count = subtype + 1;
                }
                ASSERT_EQ(table.events[subtype], nullptr);
                table.events[subtype] = new CEvent();
                table.events[subtype]->Init(code);
                h.ClearEvents();
                h.Tick();
            }
            EXPECT_EQ(h.Labels(), Events{label});
            ASSERT_EQ(h.Events().size(), 1u);
            EXPECT_EQ(h.Events()[0].self, 100002) << "the instance of the object with the handler";
        }
    }
}

// The GUI pass's transform follows every change of the window and of the
// GUI settings from one frame to the next, also back to settings of an
// earlier frame.  Window 400 x 200; the rectangle is the GUI area in GUI
// units.
TEST(RoomFrame, TheGuiTransformFollowsTheWindowAndTheGuiSettingsFrameByFrame)
{
    RunHarness h;
    h.game.header.windowWidth = 400;
    h.game.header.windowHeight = 200;
    GRViewRect seen{};
    Matrix44 matrix{}, inverse{}, built{}, builtInverse{};
    gdw::Object o("gui");
    o.On(kDraw, 64, h.Code("gui", [&](CInstance*, CInstance*) {
        seen = g_CurrentViewRect;
        matrix = g_GuiMatrix;
        inverse = g_GuiInverse;
        float sx, sy, ox, oy;
        GUI_BuildTransform(&built, &builtInverse, &sx, &sy, &ox, &oy);
    }));
    const int32_t obj = h.AddObject(o);
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    const int32_t guiWidth = g_GuiWidth, guiHeight = g_GuiHeight;
    const bool maximise = g_GuiMaximise;
    struct Frame {
        const char* what;
        int windowW, windowH, guiW, guiH;
        bool maximise;
        float scale, offsetX, offsetY;
        int surfaceW, surfaceH;  // the application surface, kept in aspect when not 0
        GRViewRect area;
    };
    const float none = GUI_NO_OFFSET;
    const Frame frames[] = {
        {"the window's size", 400, 200, guiWidth, guiHeight, false, 1, none, none, 0, 0, {0, 0, 400, 200}},
        {"the same again", 400, 200, guiWidth, guiHeight, false, 1, none, none, 0, 0, {0, 0, 400, 200}},
        {"a GUI of half the window", 400, 200, 200, 100, false, 1, none, none, 0, 0, {0, 0, 200, 100}},
        {"a GUI of twice the window", 400, 200, 800, 400, false, 1, none, none, 0, 0, {0, 0, 800, 400}},
        {"only the GUI's width changed", 400, 200, 400, 400, false, 1, none, none, 0, 0, {0, 0, 400, 400}},
        {"maximised at scale 2 offset (10, 20)", 400, 200, 400, 400, true, 2, 10, 20, 0, 0, {-5, -10, 195, 90}},
        {"maximised at scale 2 offset (12, 20)", 400, 200, 400, 400, true, 2, 12, 20, 0, 0, {-6, -10, 194, 90}},
        {"back to the window's size", 400, 200, guiWidth, guiHeight, false, 1, none, none, 0, 0, {0, 0, 400, 200}},
        {"a smaller window", 300, 150, guiWidth, guiHeight, false, 1, none, none, 0, 0, {0, 0, 300, 150}},
        {"letterboxed by a wide surface", 400, 200, guiWidth, guiHeight, false, 1, none, none, 400, 100,
         {0, -50, 400, 150}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        GR_Window_InitSize(f.windowW, f.windowH);
        g_GuiWidth = f.guiW, g_GuiHeight = f.guiH;
        g_GuiMaximise = f.maximise;
        g_GuiScaleX = g_GuiScaleY = f.scale;
        g_GuiOffsetX = f.offsetX, g_GuiOffsetY = f.offsetY;
        g_Device.keepAspect = f.surfaceW > 0;
        if (f.surfaceW > 0) {
            AskForSurface(f.surfaceW, f.surfaceH);
        }
        h.Tick();
        EXPECT_EQ(seen.left, f.area.left);
        EXPECT_EQ(seen.top, f.area.top);
        EXPECT_EQ(seen.right, f.area.right);
        EXPECT_EQ(seen.bottom, f.area.bottom);
        EXPECT_EQ(memcmp(&matrix, &built, sizeof matrix), 0) << "the GUI matrix as built from the settings";
        EXPECT_EQ(memcmp(&inverse, &builtInverse, sizeof inverse), 0);
    }
    g_Device.keepAspect = false;
    g_GuiWidth = guiWidth, g_GuiHeight = guiHeight;
    g_GuiMaximise = maximise;
}

TEST(RoomFrame, WhatTheDrawEventsSee)
{
    RunHarness h;
    std::vector<int> views;
    bool gui = false;
    gdw::Object o("obj");
    o.On(kDraw, 0, h.Code("draw", [&](CInstance*, CInstance*) { views.push_back(g_CurrentViewIndex); }));
    o.On(kDraw, 64, h.Code("gui", [&](CInstance*, CInstance*) { gui = g_DrawingGui; }));
    o.On(kDraw, 77, h.Code("post", [&](CInstance*, CInstance*) { views.push_back(100 + g_CurrentViewIndex); }));
    const int32_t obj = h.AddObject(o);
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)});
    room.enableViews = true;
    room.views[1] = View(0, 0, 100, 100, 0, 0, 100, 100);
    room.views[4] = View(0, 0, 100, 100, 100, 0, 100, 100);
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    views.clear();
    h.Tick();
    EXPECT_EQ(views, (std::vector<int>{1, 4, 107})) << "Post-Draw sees view 7 with views enabled";
    EXPECT_TRUE(gui);
    EXPECT_FALSE(g_DrawingGui);
}

TEST(RoomFrame, ViewsFollowTheirObjectAtTheirSpeed)
{
    RunHarness h;
    const int32_t obj = h.AddObject(gdw::Object("player"));
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001, 500, 100)});
    room.width = 1000;
    room.enableViews = true;
    room.views[0] = View(0, 0, 200, 200, 0, 0, 200, 200);
    room.views[0].object = obj;
    room.views[0].hborder = 20;
    room.views[0].hspeed = 4;
    room.views[1] = View(0, 0, 200, 200, 200, 0, 200, 200);
    room.views[1].object = obj;
    room.views[1].hborder = 20;
    room.views[1].hspeed = -1;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    h.Tick();
    EXPECT_EQ(Run_Room->m_pViews[0]->xview, 4.0f) << "at most 4 pixels a frame";
    EXPECT_EQ(Run_Room->m_pViews[1]->xview, 320.0f) << "-1 jumps: 500 + 20 - 200";
    h.Tick();
    EXPECT_EQ(Run_Room->m_pViews[0]->xview, 8.0f);
    // An object whose instances are all deactivated does not move its view.
    h.Find(100001)->i_deactivated = true;
    h.Find(100001)->i_x = 900;
    h.Tick();
    EXPECT_EQ(Run_Room->m_pViews[1]->xview, 320.0f);
}

TEST(RoomFrame, PortScalesComeFromTheSurfaceAndThePortsExtent)
{
    RunHarness h;
    gdw::Room room = MakeRoom("rm");
    room.enableViews = true;
    room.views[0] = View(0, 0, 320, 480, 0, 0, 320, 480);
    room.views[1] = View(320, 0, 320, 480, 320, 0, 320, 480);
    h.AddRoom(room);
    h.game.header.windowWidth = 1280;
    h.game.header.windowHeight = 960;
    ASSERT_TRUE(h.Start());
    h.Tick();
    EXPECT_EQ(g_ApplicationSurfaceWidth, 1280);
    EXPECT_EQ(g_DisplayScaleX, 2.0f) << "1280 over the ports' 0..640";
    EXPECT_EQ(g_DisplayScaleY, 2.0f);
    // Views enabled but none visible: the scales stay 1.
    Run_Room->m_pViews[0]->visible = Run_Room->m_pViews[1]->visible = false;
    h.Tick();
    EXPECT_EQ(g_DisplayScaleX, 1.0f);
    EXPECT_EQ(g_DisplayScaleY, 1.0f);
    EXPECT_EQ(ViewMap_UsedCount(), 0);
}

TEST(RoomFrame, TheScreenSizeFollowsTheRoomAtRoomStart)
{
    RunHarness h;
    gdw::Room plain = MakeRoom("plain");
    plain.width = 300;
    plain.height = 200;
    gdw::Room viewed = MakeRoom("viewed");
    viewed.enableViews = true;
    viewed.views[0] = View(0, 0, 10, 10, 20, 30, 100, 50);
    viewed.views[1] = View(0, 0, 10, 10, 0, 0, 4, 4);
    gdw::Room tiny = MakeRoom("tiny");
    tiny.enableViews = true;
    tiny.views[0] = View(0, 0, 10, 10, 0, 0, 2, 3);
    int32_t next = 1;
    const int32_t go = h.Code("next", [&](CInstance*, CInstance*) { New_Room = next++; });
    gdw::Object o("o");
    o.On(gdw::kEvStep, 0, go);
    const int32_t obj = h.AddObject(o);
    plain.instances = {Placed(obj, 100001)};
    h.AddRoom(plain);
    h.AddRoom(viewed);
    h.AddRoom(tiny);
    ASSERT_TRUE(h.Start());
    int w, hgt;
    GR_D3D_GetScreenSize(&w, &hgt);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(hgt, 200);
    h.Tick();
    GR_D3D_GetScreenSize(&w, &hgt);
    EXPECT_EQ(w, 120) << "the greatest port edge";
    EXPECT_EQ(hgt, 80);
    New_Room = 2;
    h.Tick();
    GR_D3D_GetScreenSize(&w, &hgt);
    EXPECT_EQ(w, 8) << "never below 8";
    EXPECT_EQ(hgt, 8);
}

// Without a device nothing reaches a window, yet the frame's copy of the
// application surface leaves what the runner reads afterwards as a device
// would: the batch it opens is counted, the window's mouse mapping is made
// (letterboxed too), the states it switches off are off in the shaders'
// copies, every render state counts as applied, and the surface kept in the
// window's byte order goes back to RGBA as the draw samples it.
TEST(RoomFrame, WithoutADeviceTheSurfaceCopyLeavesWhatTheRunnerReadsAfterIt)
{
    RunHarness h;
    h.AddRoom(MakeRoom("rm"));
    ASSERT_TRUE(h.Start());
    h.Tick();
    ASSERT_FALSE(g_Device.ready);
    const int windowW = GR_Window_GetWidth(), windowH = GR_Window_GetHeight();
    ASSERT_GT(windowW, 0);
    struct Frame {
        const char* what;
        bool drawn, keepAspect;
        int surfaceW, surfaceH;
        int batches;  // besides those of a frame without the copy
        int32_t left, right;
    };
    const Frame frames[] = {
        {"no copy", false, false, windowW, windowH, 0, -1, -1},
        {"the copy", true, false, windowW, windowH, 1, 0, windowW},
        {"a letterboxed copy", true, true, windowW / 2, windowH, 1, windowW / 4, windowW / 4 + windowW / 2},
        {"a stretched copy", true, false, windowW / 2, windowH / 2, 1, 0, windowW},
    };
    int plainBatches = -1;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        AskForSurface(f.surfaceW, f.surfaceH);
        g_Device.keepAspect = f.keepAspect;
        g_ApplicationSurfaceDrawEnabled = f.drawn;
        g_ApplicationSurfaceDrawnLeft = g_ApplicationSurfaceDrawnRight = -1;
        g_ApplicationSurfaceDrawnTop = g_ApplicationSurfaceDrawnBottom = -1;
        GR_D3D_SetRenderState(RS_CULLMODE, 2);
        for (int state : {RS_LIGHTING, RS_FOGENABLE, RS_ALPHATESTENABLE}) GR_D3D_SetRenderState(state, 1);
        g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
        g_RenderStateManager.SetSamplerState(1, SS_MINFILTER, 3);
        GR_Batch_Flush();
        const int before = GR_Batch_BatchesDrawn();
        DrawRoom();
        GR_Batch_Flush();
        const int batches = GR_Batch_BatchesDrawn() - before;
        if (!f.drawn) plainBatches = batches;

        EXPECT_EQ(g_ApplicationSurfaceDrawnLeft, f.left);
        EXPECT_EQ(g_ApplicationSurfaceDrawnRight, f.right);
        EXPECT_EQ(g_ApplicationSurfaceDrawnTop, f.drawn ? 0 : -1);
        EXPECT_EQ(g_ApplicationSurfaceDrawnBottom, f.drawn ? windowH : -1);
        const GRStateCopies& copies = g_StateCopies;
        EXPECT_EQ(copies.cullMode, f.drawn ? 0u : 2u);
        EXPECT_EQ(copies.lighting, !f.drawn);
        EXPECT_EQ(copies.fog, !f.drawn);
        EXPECT_EQ(copies.alphaTest, !f.drawn);
        const RenderStateManager& m = g_RenderStateManager;
        EXPECT_FALSE(m.IsDirty());
        for (int id = 0; id < RenderStateManager::kRenderStates; ++id)
            EXPECT_EQ(m.GetAppliedRenderState(id), m.GetRenderState(id)) << "render state " << id;
        EXPECT_EQ(m.GetAppliedSamplerState(1, SS_MINFILTER), 3u);
        if (f.drawn) {
            EXPECT_FALSE(GR_Surface_InWindowOrder(g_ApplicationSurfaceId)) << "sampled as the draw samples it";
        }
        EXPECT_EQ(batches, plainBatches + f.batches);
        g_RenderStateManager.SetSamplerState(1, SS_MINFILTER, 0);
        g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
        g_RenderStateManager.Apply();
    }
    g_ApplicationSurfaceDrawEnabled = true;
    g_Device.keepAspect = false;
}

// --- The default sprite draw in the batch ----------------------------------------------------------

// Every batch flushed while a frame is drawn, with its key and vertices
// (GLTest::RecordFlushedBatches).
using GLTest::FlushedBatch;

// The plain sprites of a pass are written straight into the batch; every
// other instance goes through the general sprite draw.  Both ways must give
// the same batches: the same vertices (positions, texture coordinates,
// colours) in the same order, broken at the same places.
class DefaultSpriteBatches : public ::testing::Test {
protected:
    void TearDown() override
    {
        Room_DrawPlainSpritesDirectly(true);
        GR_Batch_SetObserver(nullptr);
        GR_Draw_SetAlpha(1.0f);
    }
    std::vector<FlushedBatch> DrawFrame(bool direct)
    {
        std::vector<FlushedBatch> batches;
        Room_DrawPlainSpritesDirectly(direct);
        GR_Draw_SetAlpha(1.0f);
        GR_Batch_Flush();
        GLTest::RecordFlushedBatches(&batches);
        DrawRoom();
        GR_Batch_Flush();
        GR_Batch_SetObserver(nullptr);
        return batches;
    }
    RunHarness h;
};

TEST_F(DefaultSpriteBatches, WrittenStraightIntoTheBatchOrThroughTheGeneralDrawTheyAreTheSame)
{
    // Two sprites, each with its frames on a page of its own.
    const int32_t spriteA = SpriteFixtures::AddToGame(h.game, "a", 16, 8, std::vector<uint32_t>(4, 0xFFFFFF), 3, 2);
    const int32_t spriteB = SpriteFixtures::AddToGame(h.game, "b", 10, 12, {0x0000FF, 0x00FF00});
    gdw::Object a("obj_a");
    a.sprite = spriteA;
    gdw::Object b("obj_b");
    b.sprite = spriteB;
    // A handler between plain instances: it draws, and its draw alpha is the
    // one the plain sprites after it take.
    gdw::Object handled("obj_handled");
    handled.sprite = spriteA;
    handled.On(kDraw, 0, h.Code("draw", [](CInstance* self, CInstance*) {
        GR_Draw_SetAlpha(0.5f);
        SpriteDraw(Sprite_Get(self->i_spriteindex), 1, self->i_x, self->i_y, 1.0f, 1.0f, 45.0f, 0xFFFFFF, 1.0f);
    }));
    gdw::Object bare("obj_bare");
    gdw::Object alsoA("obj_also_a");
    alsoA.sprite = spriteA;
    const int32_t objA = h.AddObject(a), objB = h.AddObject(b), objHandled = h.AddObject(handled),
                  objBare = h.AddObject(bare), objAlsoA = h.AddObject(alsoA);

    struct Case {
        const char* name;
        int32_t object;
        float x, y;
        std::function<void(CInstance*)> set;
    };
    const Case cases[] = {
        {"whole pixels", objA, 10, 20, nullptr},
        {"sub-pixel position", objA, 10.25f, 20.75f, nullptr},
        {"image index rounded down", objA, 30, 20, [](CInstance* i) { i->i_imageindex = 2.6f; }},
        {"negative image index wraps", objA, 50, 20, [](CInstance* i) { i->i_imageindex = -1.5f; }},
        {"image index past the last frame wraps", objA, 70, 20, [](CInstance* i) { i->i_imageindex = 9.0f; }},
        {"the other page", objB, 90, 20, nullptr},
        {"back on the first page", objA, 110, 20, nullptr},
        {"scaled", objA, 10, 40, [](CInstance* i) { i->SetImageScaleX(2.0f); }},
        {"mirrored", objA, 40, 40, [](CInstance* i) { i->SetImageScaleX(-1.0f); }},
        {"sub-pixel scale", objA, 60, 40, [](CInstance* i) { i->SetImageScaleY(1.5f); }},
        {"rotated", objA, 80, 40, [](CInstance* i) { i->SetImageAngle(30.0f); }},
        {"blend colour", objA, 100, 40, [](CInstance* i) { i->i_imageblend = 0x00FF00; }},
        {"instance alpha", objA, 120, 40, [](CInstance* i) { i->i_imagealpha = 0.5f; }},
        {"plain after the others", objA, 140, 40, nullptr},
        {"culled: wholly outside the view", objA, -100, 40, nullptr},
        {"partly outside the view", objA, -5, 40, nullptr},
        {"invisible", objA, 160, 40, [](CInstance* i) { i->i_visible = false; }},
        {"no sprite", objBare, 180, 40, nullptr},
        {"a trimmed frame", objB, 200, 40, [](CInstance* i) { i->i_imageindex = 0.0f; }},
        // The quad of the frame drawn just before, moved to another place.
        {"the same trimmed frame again", objB, 209.5f, 47.25f, [](CInstance* i) { i->i_imageindex = 0.0f; }},
        {"a frame of size 0, repaired", objB, 220, 40, [](CInstance* i) { i->i_imageindex = 1.0f; }},
        // A run of instances drawn as the one before them, or nearly: drawn
        // from the last of these to the first, each after the one below it.
        {"run: partly outside", objA, 397, 100, nullptr},
        {"run: wholly outside", objA, 600, 100, nullptr},
        {"run: invisible", objA, 350, 100, [](CInstance* i) { i->i_visible = false; }},
        {"run: an angle of -0", objA, 340, 100, [](CInstance* i) { i->i_imageangle = -0.0f; }},
        {"run: the index just below the next frame", objA, 330, 100,
         [](CInstance* i) { i->i_imageindex = 0.99999994f; }},
        {"run: the next frame", objA, 320, 100, [](CInstance* i) { i->i_imageindex = 1.0f; }},
        {"run: another object of the sprite", objAlsoA, 310, 100, nullptr},
        {"run: a sub-pixel place", objA, 290.75f, 100.25f, nullptr},
        {"run: partly left of the view", objA, -2.5f, 100, nullptr},
        {"run: past the last frame again", objA, 270, 100, [](CInstance* i) { i->i_imageindex = 9.0f; }},
        {"run: past the last frame", objA, 260, 100, [](CInstance* i) { i->i_imageindex = 9.0f; }},
        {"run: a negative index again", objA, 250, 100, [](CInstance* i) { i->i_imageindex = -1.5f; }},
        {"run: a negative index", objA, 240, 100, [](CInstance* i) { i->i_imageindex = -1.5f; }},
        {"run: another sprite", objA, 230, 100, [spriteB](CInstance* i) { i->i_spriteindex = spriteB; }},
        {"run: the same sprite again", objA, 225, 100, nullptr},
        {"run: the first", objA, 220, 100, nullptr},
        // The pass goes from the last instance to the first: the handler runs
        // after the many plain instances below and before the cases above,
        // which take its draw alpha.
        {"a Draw handler", objHandled, 240, 40, nullptr},
    };
    gdw::Room room = MakeRoom("rm");
    room.width = 400;
    room.height = 300;
    int32_t id = 100001;
    for (const Case& c : cases) room.instances.push_back(Placed(c.object, id++));
    // Then plain instances in two runs of one page, each more than a batch
    // holds (2730 quads), after a few of the other page.
    const int32_t firstMany = id;
    constexpr int kMany = 6000;
    for (int i = 0; i < kMany; ++i) room.instances.push_back(Placed(i % 3000 < 10 ? objB : objA, id++));
    h.AddRoom(room);
    h.game.header.lastInstanceId = uint32_t(id - 1);
    ASSERT_TRUE(h.Start());
    h.Tick();

    CSprite* b1 = Sprite_Get(spriteB);
    ASSERT_NE(b1, nullptr);
    QKTPageEntry* trimmed = b1->GetTPageEntry(0);
    trimmed->trimX = 2, trimmed->trimY = 1, trimmed->cropWidth = 7, trimmed->cropHeight = 9;
    b1->GetTPageEntry(1)->cropWidth = 0;
    id = 100001;
    for (const Case& c : cases) {
        CInstance* instance = h.Find(id++);
        ASSERT_NE(instance, nullptr) << c.name;
        instance->i_x = c.x, instance->i_y = c.y;
        instance->i_imagespeed = 0.0f;
        instance->i_imageindex = 0.0f;
        if (c.set) c.set(instance);
    }
    for (int i = 0; i < kMany; ++i) {
        CInstance* instance = h.Find(firstMany + i);
        instance->i_x = float(i % 380) + 0.5f * float(i % 3);
        instance->i_y = float(60 + i / 380 * 10);
        instance->i_imagespeed = 0.0f;
        instance->i_imageindex = float(i % 5) * 0.75f;
    }

    // Straight into the batch first: the frame of size 0 is then still 0
    // there (the general draw repairs it for good).  The pass takes its
    // instances from the kept order, as every frame's does.
    ASSERT_TRUE(ActiveOrder_IsKept(Run_Room));
    const std::vector<FlushedBatch> direct = DrawFrame(true);
    EXPECT_EQ(b1->GetTPageEntry(1)->cropWidth, 1) << "repaired through the general draw";
    const std::vector<FlushedBatch> general = DrawFrame(false);

    size_t vertices = 0;
    for (const FlushedBatch& batch : general) vertices += batch.bytes.size() / size_t(GR_Batch_StrideOfKey(batch.key));
    EXPECT_GT(vertices, size_t(kMany) * 6) << "the many plain instances are drawn";
    EXPECT_GE(general.size(), 12u) << "pages change and the batch fills";
    ASSERT_EQ(direct.size(), general.size());
    for (size_t i = 0; i < general.size(); ++i) {
        SCOPED_TRACE("batch " + std::to_string(i));
        EXPECT_EQ(direct[i].type, general[i].type);
        EXPECT_EQ(direct[i].texture, general[i].texture);
        EXPECT_EQ(direct[i].key, general[i].key);
        ASSERT_EQ(direct[i].bytes.size(), general[i].bytes.size());
        if (direct[i].bytes != general[i].bytes) {
            const auto* d = reinterpret_cast<const SVertexTextured*>(direct[i].bytes.data());
            const auto* g = reinterpret_cast<const SVertexTextured*>(general[i].bytes.data());
            size_t v = 0;
            while (memcmp(&d[v], &g[v], sizeof *d) == 0) ++v;
            ADD_FAILURE() << "vertex " << v << ": (" << d[v].x << ", " << d[v].y << ", " << d[v].z << ", "
                          << std::hex << d[v].colour << std::dec << ", " << d[v].u << ", " << d[v].v
                          << ") written directly, (" << g[v].x << ", " << g[v].y << ", " << g[v].z << ", "
                          << std::hex << g[v].colour << std::dec << ", " << g[v].u << ", " << g[v].v << ") generally";
        }
    }

    // The first case's quad, by hand: frame 0 (the left 16 x 8 of a 64 x 8
    // page) with the origin (3, 2) at (10, 20), white, at the handler's
    // alpha (0.5, truncated to 127).
    const SVertexTextured* quad = nullptr;
    for (const FlushedBatch& batch : direct) {
        if (batch.key != VERTEX_STRIDE_TEXTURED) continue;
        const auto* v = reinterpret_cast<const SVertexTextured*>(batch.bytes.data());
        for (size_t i = 0; i + 6 <= batch.bytes.size() / sizeof *v; i += 6)
            if (v[i].x == 7.0f && v[i].y == 18.0f) quad = &v[i];
    }
    ASSERT_NE(quad, nullptr);
    constexpr uint32_t kWhite = 0x7FFFFFFFu;
    const SVertexTextured expected[6] = {{7, 18, 0, kWhite, 0, 0},     {23, 18, 0, kWhite, 0.25f, 0},
                                         {23, 26, 0, kWhite, 0.25f, 1}, {23, 26, 0, kWhite, 0.25f, 1},
                                         {7, 26, 0, kWhite, 0, 1},      {7, 18, 0, kWhite, 0, 0}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("vertex " + std::to_string(k));
        EXPECT_EQ(quad[k].x, expected[k].x);
        EXPECT_EQ(quad[k].y, expected[k].y);
        EXPECT_EQ(quad[k].colour, expected[k].colour);
        EXPECT_EQ(quad[k].u, expected[k].u);
        EXPECT_EQ(quad[k].v, expected[k].v);
    }
}

// A run of plain sprites keeps the quad of the frame it drew last and moves
// it for the next instance of that frame; a Draw handler between two such
// instances changes the draw alpha, and the second takes the new alpha, as
// through the general draw.
TEST_F(DefaultSpriteBatches, TheQuadOfAFrameIsNotCarriedOverAChangeOfTheDrawAlpha)
{
    const int32_t sprite = SpriteFixtures::AddToGame(h.game, "a", 16, 8, std::vector<uint32_t>(2, 0xFFFFFF));
    gdw::Object plain("obj_plain");
    plain.sprite = sprite;
    gdw::Object handled("obj_handled");
    handled.On(kDraw, 0, h.Code("draw", [](CInstance*, CInstance*) { GR_Draw_SetAlpha(0.5f); }));
    const int32_t objPlain = h.AddObject(plain), objHandled = h.AddObject(handled);
    gdw::Room room = MakeRoom("rm", {Placed(objPlain, 100001, 10, 20), Placed(objHandled, 100002, 0, 0),
                                     Placed(objPlain, 100003, 40, 20)});
    room.width = 200;
    room.height = 100;
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100003;
    ASSERT_TRUE(h.Start());
    for (int32_t id : {100001, 100003}) h.Find(id)->i_imagespeed = 0.0f;
    h.Tick();

    const std::vector<FlushedBatch> direct = DrawFrame(true);
    const std::vector<FlushedBatch> general = DrawFrame(false);
    std::vector<uint32_t> colours;
    for (const FlushedBatch& batch : direct) {
        if (batch.key != VERTEX_STRIDE_TEXTURED) continue;
        const auto* v = reinterpret_cast<const SVertexTextured*>(batch.bytes.data());
        for (size_t i = 0; i + 6 <= batch.bytes.size() / sizeof *v; i += 6) colours.push_back(v[i].colour);
    }
    // The two instances' quads come first (the frame's own drawing after).
    ASSERT_GE(colours.size(), 2u);
    EXPECT_EQ(colours[0], 0xFFFFFFFFu) << "alpha 1";
    EXPECT_EQ(colours[1], 0x7FFFFFFFu) << "the handler's 0.5";
    ASSERT_EQ(direct.size(), general.size());
    for (size_t i = 0; i < general.size(); ++i) {
        EXPECT_EQ(direct[i].texture, general[i].texture) << "batch " << i;
        EXPECT_TRUE(direct[i].bytes == general[i].bytes) << "batch " << i;
    }
}

// --- In pixels ------------------------------------------------------------------------------------

class RoomPixels : public ::testing::Test {
protected:
    // The window of the game: 400 x 200.
    GLTest::OffscreenGL gl{400, 200};
    RunHarness h;

    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        h.game.header.windowWidth = 400;
        h.game.header.windowHeight = 200;
    }
    void TearDown() override { Background_FreeAll(); }
    // An object whose Draw event fills a rectangle in a colour (room units).
    int32_t Filler(const std::string& name, int32_t depth, uint32_t colour, float x1, float y1, float x2, float y2)
    {
        gdw::Object o(name);
        o.depth = depth;
        o.On(kDraw, 0, h.Code(name, [=](CInstance*, CInstance*) {
            GR_Draw_SetColour(colour);
            GR_Draw_Rectangle(x1, y1, x2, y2, false);
        }));
        return h.AddObject(o);
    }
    uint32_t Rgb(int x, int y) { return gl.Pixel(x, y) & 0xFFFFFF; }
    static constexpr uint32_t kStale = 0xFF00FF;  // magenta
    // Paints the window's framebuffer magenta, as a stale frame would leave
    // it, and puts back the binding, scissor and clear colour.
    static void PaintWindowStale()
    {
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        GLfloat saved[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(saved[0], saved[1], saved[2], saved[3]);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    }
    // The window's pixels that still show the stale frame.
    size_t StalePixels()
    {
        size_t stale = 0;
        for (uint32_t p : gl.Pixels(0, 0, 400, 200)) stale += (p & 0xFFFFFF) == kStale;
        return stale;
    }
    // A room the window's size, holding the instances given.
    static gdw::Room WindowRoom(std::vector<gdw::RoomInstance> instances = {})
    {
        gdw::Room room = MakeRoom("rm", std::move(instances));
        room.width = 400;
        room.height = 200;
        return room;
    }
};

constexpr uint32_t kBlue = 0xFF0000, kGreen = 0x00FF00, kRed = 0x0000FF, kYellow = 0x00FFFF;

TEST_F(RoomPixels, InstancesWithoutADrawHandlerDrawTheirSprite)
{
    const int32_t sprite = SpriteFixtures::AddToGame(h.game, "spr", 16, 8, {kRed, kGreen, kBlue});
    gdw::Object plain("plain");
    plain.sprite = sprite;
    gdw::Object handled("handled");
    handled.sprite = sprite;
    handled.On(kDraw, 0, h.Code("own draw"));
    gdw::Object hidden("hidden");
    hidden.sprite = sprite;
    hidden.visible = false;
    const int32_t a = h.AddObject(plain), b = h.AddObject(handled), c = h.AddObject(hidden);
    gdw::Room room = WindowRoom({Placed(a, 100001, 10, 20), Placed(a, 100002, 30, 40), Placed(b, 100003, 100, 100),
                                 Placed(c, 100004, 200, 100)});
    room.colour = 0;
    room.instances[1].xscale = 2;
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100004;
    ASSERT_TRUE(h.Start());
    h.Find(100001)->i_imageindex = 1.7f;
    h.Find(100001)->i_imagespeed = 0;
    h.Find(100002)->i_imagespeed = 0;
    h.ClearEvents();
    h.Tick();
    EXPECT_EQ(Rgb(10, 20), kGreen) << "frame 1: the image index rounded down";
    EXPECT_EQ(Rgb(25, 27), kGreen);
    EXPECT_EQ(Rgb(26, 20), 0u) << "16 pixels wide";
    EXPECT_EQ(Rgb(10, 28), 0u) << "8 pixels high";
    EXPECT_EQ(Rgb(61, 44), kRed) << "scaled: frame 0 twice as wide";
    EXPECT_EQ(Rgb(62, 44), 0u);
    EXPECT_EQ(Rgb(105, 104), 0u) << "the handler draws instead";
    EXPECT_EQ(Rgb(205, 104), 0u) << "an invisible instance draws nothing";
    EXPECT_EQ(h.Labels(), (Events{"own draw"}));
}

TEST_F(RoomPixels, TwoViewsDoubledOntoTheWindowWithATileBetweenTwoInstances)
{
    // Room units; each view shows 100 x 100 of the room in a 100 x 100 port,
    // and the ports' 200 x 100 fill a 400 x 200 surface: everything is
    // doubled on the window.
    const int32_t back = Filler("back", 10, kBlue, 10, 10, 59, 29);
    const int32_t front = Filler("front", -10, kRed, 50, 10, 89, 29);
    const int32_t other = Filler("other", 0, kYellow, 140, 50, 159, 69);
    gdw::Room room = MakeRoom("rm", {Placed(back, 100001), Placed(front, 100002), Placed(other, 100003)});
    room.width = 200;
    room.height = 100;
    room.colour = 0x000000;
    room.enableViews = true;
    room.views[0] = View(0, 0, 100, 100, 0, 0, 100, 100);
    room.views[1] = View(100, 0, 100, 100, 100, 0, 100, 100);
    gdw::Tile tile;
    tile.x = 30, tile.y = 10, tile.width = 50, tile.height = 20, tile.depth = 0, tile.id = 10000001;
    tile.colour = 0xFF000000u | kGreen;
    room.tiles.push_back(tile);
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100003;
    BackgroundFixtures::AddToGame(h.game, "bg", 50, 20);
    ASSERT_TRUE(h.Start());
    h.Tick();

    EXPECT_EQ(g_DisplayScaleX, 2.0f);
    // Room y 20 is window y 40 and 41.
    EXPECT_EQ(Rgb(41, 41), kBlue) << "room x 20: the instance behind";
    EXPECT_EQ(Rgb(81, 41), kGreen) << "room x 40: the tile over it";
    EXPECT_EQ(Rgb(111, 41), kRed) << "room x 55: the instance in front over the tile";
    EXPECT_EQ(Rgb(171, 41), kRed) << "room x 85";
    EXPECT_EQ(Rgb(191, 41), 0u) << "room x 95: the room colour";
    EXPECT_EQ(Rgb(41, 81), 0u) << "room y 40: below the shapes";
    EXPECT_EQ(Rgb(301, 121), kYellow) << "room (150, 60) through the second view";
    EXPECT_EQ(Rgb(301, 41), 0u);
    // The pixel edges: room x 10 starts at window x 20.
    EXPECT_EQ(Rgb(19, 41), 0u);
    EXPECT_EQ(Rgb(20, 41), kBlue);
}

TEST_F(RoomPixels, OnEqualDepthAnInstanceIsDrawnBeforeATile)
{
    const int32_t obj = Filler("same", 0, kRed, 0, 0, 99, 99);
    gdw::Room room = WindowRoom({Placed(obj, 100001)});
    gdw::Tile tile;
    tile.x = 20, tile.y = 20, tile.width = 10, tile.height = 10, tile.depth = 0, tile.id = 10000001;
    tile.colour = 0xFF000000u | kGreen;
    room.tiles.push_back(tile);
    gdw::Tile hidden = tile;  // a tile on a background that does not exist
    hidden.image = 5, hidden.x = 50, hidden.id = 10000002;
    room.tiles.push_back(hidden);
    h.AddRoom(room);
    BackgroundFixtures::AddToGame(h.game, "bg", 10, 10);
    ASSERT_TRUE(h.Start());
    h.Tick();
    EXPECT_EQ(Rgb(25, 25), kGreen) << "the tile comes after the instance";
    EXPECT_EQ(Rgb(5, 5), kRed);
    EXPECT_EQ(Rgb(55, 25), kRed);
}

TEST_F(RoomPixels, AnUnbalancedSurfaceStackSkipsTheSurfaceAndTheGui)
{
    bool leave = false;
    const int32_t obj = Filler("shape", 0, kRed, 0, 0, 399, 199);
    int32_t post = h.Code("post", [&](CInstance*, CInstance*) {
        if (leave) GR_Surface_SetTarget(0, GR_Surface_Create(8, 8, -1));
    });
    gdw::Object o("leaves a target");
    o.On(kDraw, 77, post).On(kDraw, 64, h.Code("gui"));
    const int32_t leaver = h.AddObject(o);
    gdw::Room room = WindowRoom({Placed(obj, 100001), Placed(leaver, 100002)});
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    g_ShowErrors = false;
    h.Tick();
    EXPECT_EQ(Rgb(100, 100), kRed) << "the room, drawn through the application surface";
    h.ClearEvents();
    h.ClearConsole();
    leave = true;
    h.Tick();
    EXPECT_NE(h.Console().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
              std::string::npos)
        << h.Console();
    EXPECT_EQ(h.Labels(), (Events{"shape", "post"})) << "no GUI events";
    // The target left set is still bound: back to the window to read it.
    leave = false;
    while (GR_Surface_TargetDepth() > 0) GR_Surface_ResetTarget();
    EXPECT_EQ(Rgb(100, 100), GetWindowColour()) << "the window was cleared for Post-Draw; no surface came after";
}

TEST_F(RoomPixels, TheApplicationSurfaceIsFreedWhenDisabledAndComesBackAtItsSize)
{
    gdw::Room room = WindowRoom();
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    h.Tick();
    const int32_t id = g_ApplicationSurfaceId;
    ASSERT_TRUE(GR_Surface_Exists(id));
    EXPECT_EQ(GetScreenWidth(), 400) << "the screen is the surface's size";
    AskForSurface(100, 50);
    h.Tick();
    EXPECT_EQ(GR_Surface_GetWidth(id), 100);
    EXPECT_FALSE(g_ApplicationSurfaceResizePending);
    g_ApplicationSurfaceEnabled = false;
    h.Tick();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(g_ApplicationSurfaceId, APPLICATION_SURFACE_NONE);
    EXPECT_EQ(g_ApplicationSurfaceWidth, 400) << "the window's size while disabled";
    g_ApplicationSurfaceEnabled = true;
    h.Tick();
    ASSERT_TRUE(GR_Surface_Exists(g_ApplicationSurfaceId));
    EXPECT_EQ(GR_Surface_GetWidth(g_ApplicationSurfaceId), 100) << "the size it had";
    EXPECT_EQ(GR_Surface_GetHeight(g_ApplicationSurfaceId), 50);
}

// The frame's copy of the application surface (the window's size, unscaled,
// untinted) is one blit; it gives exactly what drawing the surface with the
// copy's states gives, every channel of every pixel.  A surface of another
// size is still drawn (scaled).
TEST_F(RoomPixels, TheApplicationSurfaceReachesTheWindowAsOneBlitPixelForPixel)
{
    // Columns in colours of their own over the top half, rows over the
    // bottom half, with alphas that differ too.
    const int32_t code = h.Code("pattern", [](CInstance*, CInstance*) {
        for (int x = 0; x < 400; ++x) {
            GR_Draw_SetColour(uint32_t(x * 7 % 256) | uint32_t(x % 256) << 8 | uint32_t(255 - x % 256) << 16);
            GR_Draw_SetAlpha(float(128 + x % 128) / 255.0f);
            GR_Draw_Rectangle(float(x), 0.0f, float(x), 99.0f, false);
        }
        for (int y = 100; y < 200; ++y) {
            GR_Draw_SetColour(uint32_t(y * 13 % 256) << 8 | uint32_t(y % 256) << 16 | 0x40);
            GR_Draw_SetAlpha(1.0f);
            GR_Draw_Rectangle(0.0f, float(y), 399.0f, float(y), false);
        }
    });
    gdw::Object o("pattern");
    o.On(kDraw, 0, code);
    const int32_t obj = h.AddObject(o);
    gdw::Room room = WindowRoom({Placed(obj, 100001)});
    room.colour = 0;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    const int before = ApplicationSurface_BlitCount();
    h.Tick();
    EXPECT_EQ(ApplicationSurface_BlitCount(), before + 1);
    const std::vector<uint32_t> blitted = gl.Pixels(0, 0, 400, 200);
    EXPECT_EQ(blitted[size_t(150 * 400 + 3)] & 0xFFFFFF, uint32_t(0x40 | (150 * 13 % 256) << 8 | 150 << 16))
        << "an opaque row, upright";

    // The same frame with the surface drawn onto the window.
    ApplicationSurface_AllowBlit(false);
    h.Tick();
    ApplicationSurface_AllowBlit(true);
    EXPECT_EQ(ApplicationSurface_BlitCount(), before + 1) << "drawn, not blitted";
    EXPECT_EQ(gl.Pixels(0, 0, 400, 200), blitted);

    // A smaller surface is scaled onto the window: drawn.
    AskForSurface(200, 100);
    h.Tick();
    EXPECT_EQ(ApplicationSurface_BlitCount(), before + 1);
}

// The application surface of the window's size is stored in the window's
// byte order while only the frame's own copy reads it, and goes back to RGBA
// for good once the game takes its texture (surface_get_texture); every
// frame shows the same pixels throughout.
TEST_F(RoomPixels, TheApplicationSurfaceKeepsTheWindowsByteOrderUntilTheGameTakesItsTexture)
{
    const int32_t code = h.Code("pattern", [](CInstance*, CInstance*) {
        for (int x = 0; x < 400; x += 2) {
            GR_Draw_SetColour(uint32_t(x * 7 % 256) | uint32_t(x % 256) << 8 | uint32_t(255 - x % 256) << 16);
            GR_Draw_SetAlpha(float(96 + x % 160) / 255.0f);
            GR_Draw_Rectangle(float(x), float(x % 50), float(x), 199.0f, false);
        }
        GR_Draw_SetAlpha(1.0f);
    });
    bool take = false;
    const int32_t taker = h.Code("takes the texture", [&](CInstance*, CInstance*) {
        if (take) GR_Surface_GetTexture(g_ApplicationSurfaceId);
    });
    gdw::Object o("pattern");
    o.On(kDraw, 0, code).On(kDraw, 64, taker);
    const int32_t obj = h.AddObject(o);
    gdw::Room room = WindowRoom({Placed(obj, 100001)});
    room.colour = 0x204060;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    const int blits = ApplicationSurface_BlitCount();
    h.Tick();
    EXPECT_TRUE(GR_Surface_InWindowOrder(g_ApplicationSurfaceId));
    const std::vector<uint32_t> first = gl.Pixels(0, 0, 400, 200);
    EXPECT_EQ(first[size_t(100 * 400 + 41)] & 0xFFFFFF, 0x204060u) << "the room's colour between the columns";
    h.Tick();
    EXPECT_EQ(gl.Pixels(0, 0, 400, 200), first);
    take = true;
    h.Tick();
    EXPECT_FALSE(GR_Surface_InWindowOrder(g_ApplicationSurfaceId)) << "the game took its texture";
    EXPECT_EQ(gl.Pixels(0, 0, 400, 200), first);
    take = false;
    h.Tick();
    EXPECT_FALSE(GR_Surface_InWindowOrder(g_ApplicationSurfaceId)) << "for good";
    EXPECT_EQ(gl.Pixels(0, 0, 400, 200), first);
    EXPECT_EQ(ApplicationSurface_BlitCount(), blits + 4) << "every frame's copy one blit, in either order";
}

// The window is cleared in its colour under the application surface only
// where the copy leaves some of it showing: a whole-window blit replaces every
// pixel, so no colour clear comes before it; a Post-Draw handler, a scaled or
// letterboxed copy, or a drawn one still gets the clear first.  Every frame
// starts on a window painted magenta, which must never show.
TEST_F(RoomPixels, TheWindowColourIsClearedOnlyWhereTheSurfaceCopyLeavesItShowing)
{
    const int32_t shape = Filler("shape", 0, kRed, 10, 10, 49, 29);
    gdw::Object o("post");
    o.On(kDraw, 77, h.Code("post", [](CInstance*, CInstance*) {
        GR_Draw_SetColour(kYellow);
        GR_Draw_Rectangle(0.0f, 0.0f, 399.0f, 199.0f, false);
    }));
    const int32_t post = h.AddObject(o);
    gdw::Room room = WindowRoom({Placed(shape, 100001), Placed(post, 100002)});
    room.colour = kGreen;
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    const uint32_t window = GetWindowColour() & 0xFFFFFF;
    ASSERT_NE(window, kStale);
    ASSERT_NE(window, kGreen);
    struct Frame {
        const char* what;
        int surfaceW, surfaceH;
        bool keepAspect, blitAllowed, postHandler;
        int blits, colourClears;
        uint32_t top, shapePixel;  // pixel (2, 2), pixel (15, 15)
    };
    const Frame frames[] = {
        {"the surface blitted over the whole window", 400, 200, false, true, false, 1, 0, kGreen, kRed},
        {"the same, drawn", 400, 200, false, false, false, 0, 1, kGreen, kRed},
        {"a Post-Draw handler draws on the window", 400, 200, false, true, true, 1, 1, kGreen, kRed},
        {"a smaller surface scaled up", 200, 100, false, true, false, 0, 1, kGreen, kRed},
        {"a letterboxed surface", 400, 100, true, true, false, 0, 1, window, window},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        AskForSurface(f.surfaceW, f.surfaceH);
        g_Device.keepAspect = f.keepAspect;
        ApplicationSurface_AllowBlit(f.blitAllowed);
        // An invisible instance runs no draw event.
        h.Find(100002)->i_visible = f.postHandler;
        PaintWindowStale();
        const int blits = ApplicationSurface_BlitCount(), clears = ApplicationSurface_WindowColourClears();
        h.Tick();
        EXPECT_EQ(ApplicationSurface_BlitCount() - blits, f.blits);
        EXPECT_EQ(ApplicationSurface_WindowColourClears() - clears, f.colourClears);
        EXPECT_EQ(StalePixels(), 0u) << "no pixel of the stale window shows";
        EXPECT_EQ(Rgb(2, 2), f.top);
        EXPECT_EQ(Rgb(15, 15), f.shapePixel);
        EXPECT_EQ(Rgb(200, 100), kGreen) << "the room's colour, through the surface";
    }
    ApplicationSurface_AllowBlit(true);
    g_Device.keepAspect = false;
}

// A room without instances (so without a handler of any draw event) is
// still cleared and shown every frame, with its views or without: the
// window never keeps a stale picture, and where the surface does not cover
// it the window's colour shows.
TEST_F(RoomPixels, AnEmptyRoomIsClearedAndShownWithOrWithoutAView)
{
    gdw::Room room = WindowRoom();
    room.colour = kGreen;
    room.views[0] = View(0, 0, 400, 200, 0, 0, 400, 200);
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(Run_Room->m_Active.count, 0);
    const uint32_t window = GetWindowColour() & 0xFFFFFF;
    ASSERT_NE(window, kStale);
    ASSERT_NE(window, kGreen);
    struct Frame {
        const char* what;
        bool views;
        int surfaceW, surfaceH;
        bool keepAspect;
        uint32_t top;  // pixel (2, 2)
    };
    const Frame frames[] = {
        {"without views", false, 400, 200, false, kGreen},
        {"through one view", true, 400, 200, false, kGreen},
        {"through one view, letterboxed", true, 400, 100, true, window},
        {"without views, letterboxed", false, 400, 100, true, window},
        {"without views again", false, 400, 200, false, kGreen},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        Run_Room->m_enableViews = f.views;
        AskForSurface(f.surfaceW, f.surfaceH);
        g_Device.keepAspect = f.keepAspect;
        PaintWindowStale();
        h.Tick();
        EXPECT_EQ(StalePixels(), 0u) << "no pixel of the stale window shows";
        EXPECT_EQ(Rgb(2, 2), f.top);
        EXPECT_EQ(Rgb(200, 100), kGreen) << "the room's colour";
        EXPECT_EQ(ViewMap_UsedCount(), f.views ? 1 : 0) << "the view is mapped only while views are on";
    }
    g_Device.keepAspect = false;
}

TEST_F(RoomPixels, WithoutTheApplicationSurfaceTheRoomIsDrawnOnTheWindow)
{
    const int32_t obj = Filler("shape", 0, kRed, 10, 10, 19, 19);
    gdw::Room room = WindowRoom({Placed(obj, 100001)});
    room.colour = 0x00FF00;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    g_ApplicationSurfaceEnabled = false;
    h.Tick();
    EXPECT_EQ(Rgb(15, 15), kRed);
    EXPECT_EQ(Rgb(25, 15), kGreen);
    EXPECT_EQ(Rgb(15, 25), kGreen) << "upright: room y grows downward";
}

}  // namespace

namespace {

TEST_F(RoomPixels, LayerModeDrawsThroughTheDefaultCameraUpright)
{
    h.game.header.layerMode = 2;
    const int32_t obj = Filler("shape", 0, kRed, 10, 10, 19, 19);
    gdw::Room room = WindowRoom({Placed(obj, 100001)});
    room.colour = 0x00FF00;
    h.AddRoom(room);
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(g_LayerMode);
    ASSERT_NE(g_CameraManager.GetCamera(g_DefaultCameraId), nullptr);
    for (bool surface : {true, false}) {
        g_ApplicationSurfaceEnabled = surface;
        h.Tick();
        EXPECT_EQ(Rgb(15, 15), kRed) << (surface ? "through the application surface" : "on the window");
        EXPECT_EQ(Rgb(15, 185), kGreen) << (surface ? "through the application surface" : "on the window");
    }
}

}  // namespace

// --- Layers, elements and tilemaps (a room built by hand) ------------------------------------------

namespace {

class LayerPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Ok()) << session.Error();
        Layer_InitPools();
        room = new CRoom();
        room->m_width = 64;
        room->m_height = 64;
        SetCurrentRoom(room, 0);
        GR_Draw_Clear(0xFF000000);
    }
    void TearDown() override
    {
        SetCurrentRoom(nullptr, -1);
        Layer_FreeAll(room);
        delete room;
        Layer_FreePools();
        Sprite_Clear();
        Background_FreeAll();
        GR_Texture_Shutdown();
        g_LayerDrawDepthForced = false;
        g_LayerMode = false;
        GR_3D_SetDepth(0);
    }
    CLayer* AddLayer(int32_t depth)
    {
        CLayer* layer = Layer_PoolTakeLayer();
        layer->m_id = nextId++;
        layer->m_depth = depth;
        Layer_InsertByDepth(room, layer);
        return layer;
    }
    // A background element without a sprite: it fills the target.
    void AddFill(CLayer* layer, uint32_t colour)
    {
        CLayerBackgroundElement* e = Layer_NewBackgroundElement();
        e->m_pBackground = static_cast<CLayerBackgroundData*>(MEM_ALLOC(sizeof(CLayerBackgroundData), true));
        new (e->m_pBackground) CLayerBackgroundData();
        e->m_pBackground->visible = true;
        e->m_pBackground->blend = colour;
        Layer_AddElement(room, layer, e);
    }
    void AddSprite(CLayer* layer, int32_t sprite, float x, float y, uint32_t colour)
    {
        CLayerSpriteElement* e = Layer_NewSpriteElement();
        e->m_spriteIndex = sprite;
        e->m_x = x, e->m_y = y;
        e->m_blend = colour;
        Layer_AddElement(room, layer, e);
    }
    void Draw()
    {
        GR_D3D_SetViewArea(0, 0, 64, 64, 0);
        const GRViewRect rect{g_Device.viewLeft, g_Device.viewTop, g_Device.viewRight, g_Device.viewBottom};
        DrawTheRoom(rect);
    }
    uint32_t Rgb(int x, int y) { return session.Pixel(x, y) & 0xFFFFFF; }

    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 64};
    CRoom* room = nullptr;
    int32_t nextId = 1;
};

TEST_F(LayerPixels, LayersDrawFromTheDeepestAndEqualDepthsLaterFirst)
{
    const tagQKRECT box{0, 0, 15, 7};
    const int32_t sprite = SpriteFixtures::AddSolid("s", 16, 8, 0, 0, box, 1, false);
    room->m_showColour = false;
    AddFill(AddLayer(100), kBlue);         // deepest: the whole target
    AddSprite(AddLayer(0), sprite, 10, 10, kRed);
    AddSprite(AddLayer(0), sprite, 14, 10, kGreen);  // same depth, made later: drawn first
    Draw();
    EXPECT_EQ(Rgb(40, 40), kBlue) << "the background fill";
    EXPECT_EQ(Rgb(12, 12), kRed);
    EXPECT_EQ(Rgb(20, 12), kRed) << "the earlier layer is drawn last, in front";
    EXPECT_EQ(Rgb(28, 12), kGreen);
    // A hidden layer draws nothing.
    room->m_Layers.m_pFirst->m_visible = false;
    Draw();
    EXPECT_EQ(Rgb(12, 12), kBlue);
}

TEST_F(LayerPixels, ForcedDepthKeepsTheLayerOrder)
{
    const tagQKRECT box{0, 0, 15, 7};
    const int32_t sprite = SpriteFixtures::AddSolid("s", 16, 8, 0, 0, box, 1, false);
    AddSprite(AddLayer(-5), sprite, 10, 10, kRed);
    AddSprite(AddLayer(5), sprite, 14, 10, kGreen);
    g_LayerMode = true;  // the drawing depth counts in layer mode
    g_LayerDrawDepthForced = true;
    g_LayerForcedDepth = 42;
    Draw();
    EXPECT_EQ(Rgb(20, 12), kRed) << "depth 5 first, -5 over it";
    EXPECT_EQ(Rgb(28, 12), kGreen);
    EXPECT_EQ(GR_3D_GetDepth(), 42.0f);
}

TEST_F(LayerPixels, TilemapsMapCellsThroughTheFrameTableWithMirroredTiles)
{
    // Tile images on a 24 x 8 texture: image 0 blank, 1 red, 2 green then
    // blue (left and right halves).
    std::vector<uint32_t> pixels(24 * 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 24; ++x) pixels[size_t(y * 24 + x)] = x < 16 ? 0xFF0000FFu : x < 20 ? 0xFF00FF00u : 0xFFFF0000u;
    const int texture = GR_Texture_CreateFromPixels(24, 8, pixels.data(), int(pixels.size() * 4));
    ASSERT_GE(texture, 0);
    const int32_t index = BackgroundFixtures::AddSized(24, 8);
    CBackground* tileset = Background_Get(index);
    static const int32_t frames[3] = {0, 1, 2};
    tileset->m_textureId = texture;
    tileset->m_tileWidth = tileset->m_tileHeight = 8;
    tileset->m_tileColumns = 3;
    tileset->m_tileCount = 3;
    tileset->m_framesPerTile = 1;
    tileset->m_pFrameTable = frames;
    CLayer* layer = AddLayer(0);
    layer->m_yoffset = 20;
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    map->m_backgroundIndex = index;
    map->m_mapWidth = 4;
    map->m_mapHeight = 1;
    map->m_pTiles = static_cast<uint32_t*>(MEM_ALLOC(4 * sizeof(uint32_t), true));
    map->m_ownsTiles = true;
    map->m_pTiles[0] = 1;
    map->m_pTiles[1] = 2;
    map->m_pTiles[2] = 2 | 1u << 28;  // mirrored
    map->m_pTiles[3] = 0;             // empty
    Layer_AddElement(room, layer, map);
    room->m_colour = 0x000000;
    Draw();
    EXPECT_EQ(Rgb(4, 24), kRed);
    EXPECT_EQ(Rgb(9, 24), kGreen);
    EXPECT_EQ(Rgb(14, 24), kBlue);
    EXPECT_EQ(Rgb(17, 24), kBlue) << "mirrored: blue on the left";
    EXPECT_EQ(Rgb(22, 24), kGreen);
    EXPECT_EQ(Rgb(28, 24), 0u) << "an empty cell";
    EXPECT_EQ(Rgb(4, 19), 0u) << "above the layer's offset";

    // The tilemap's mask (and the global one) can hide what a cell holds.
    map->m_mask = 0x7FFFFFFE;  // tile index 1 becomes 0
    Draw();
    EXPECT_EQ(Rgb(4, 24), 0u);
    EXPECT_EQ(Rgb(9, 24), kGreen);

    // One tile on its own, with a negative frame wrapped into its frames.
    GR_Draw_Clear(0xFF000000);
    Tile_Draw(GRViewRect{0, 0, 64, 64}, tileset, 1, -1, 40, 40, 0);
    EXPECT_EQ(Rgb(44, 44), kRed);
}

}  // namespace
