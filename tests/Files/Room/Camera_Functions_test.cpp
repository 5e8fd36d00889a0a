// The camera and view built-ins called as game code calls them: their
// registration, the argument checks and their texts, creating cameras with
// views, the matrices, the fields and the view-rectangle flag, the default
// camera, and the per-view settings of the current room.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Room/Camera_Functions.h"
#include "Files/Room/Room_Camera.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Function/game_test_support.h"

namespace {

// An int32 is a different value kind from a real. Several error cases below rely on that to
// provoke a wrong-type error.
RValue Int32(int32_t i) { return RValue_MakeInt32(i); }

RValue Text(const char* text)
{
    // The value starts as a real and RValue_InitString then turns it into a string, so the helper
    // returns a complete string value.
    RValue v = RValue_MakeReal(0);
    RValue_InitString(&v, text);
    return v;
}

// A new one-row array of the reals.
RValue Array(const std::vector<double>& values)
{
    RValue v = RValue_MakeReal(0);
    // Builds a new array value from the reals. Matrix below expects arrays of this one-row shape.
    make_real_array_result(&v, int(values.size()), values.data());
    return v;
}

class CameraBuiltins : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // A fresh manager: games run earlier in this process leave a grown
        // table behind.
        g_CameraManager.~CCameraManager();
        // g_CameraManager is a global object, so it is destroyed and rebuilt in place. Camera ids
        // then restart from 0, which CreatingCamerasWithAView checks.
        new (&g_CameraManager) CCameraManager();
        // -1 means no default camera, which camera_get_default reports until one is set.
        g_DefaultCameraId = -1;
        Code_Function_Free();
        // The function table is cleared first, so it holds only the camera built-ins. The
        // registration test can then count them from index 0.
        InitCameraFunctions();
    }
    void TearDown() override
    {
        Code_Function_Free();
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
        InstanceWorld::TearDown();
    }

    // Calls with these values (owned by the call, released after it); the
    // result starts as `start`.
    static GameTest::GResult CallValues(const char* name, std::vector<RValue> values,
                                        RValue start = RValue_MakeReal(0.0))
    {
        // The caller chooses the result's starting value, so a test can tell a result the built-in
        // wrote apart from one it left alone.
        GameTest::GResult r(start);
        BuiltinRoutine routine = GameTest::Routine(name);
        EXPECT_NE(routine, nullptr) << name;
        if (!routine) return r;
        // This calls the routine directly with exact RValue kinds (int32, bool, a hollow array)
        // that GArg conversion might not produce. No arguments passes a null pointer, as for
        // camera_apply.
        RValue* args = values.empty() ? nullptr : new RValue[values.size()];
        for (size_t i = 0; i < values.size(); ++i) args[i] = values[i];
        // Sets the running built-in's name for the call only, then restores the one before it.
        const char* saved = g_CurrentBuiltinName;
        g_CurrentBuiltinName = name;
        routine(&r.v, nullptr, nullptr, int(values.size()), args);
        g_CurrentBuiltinName = saved;
        // Each argument is released after the call because the values are owned by the call. The
        // vector only holds copies of them.
        for (size_t i = 0; i < values.size(); ++i) RValue_Release(&args[i]);
        delete[] args;
        return r;
    }
    static double Real(const char* name, std::initializer_list<GameTest::GArg> args = {})
    {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, name, args);
        // Every built-in read through Real must give a real. An array or any other kind fails
        // here.
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
        return r.Real();
    }
    static std::vector<double> Matrix(const char* name, int camera)
    {
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, name, {camera});
        // Anything but an array, such as the -1 a missing camera gives, yields an empty vector.
        // Tests can then check for "no matrix" with empty().
        if (r.Kind() != VALUE_ARRAY) return {};
        EXPECT_EQ(RValue_ArrayRowCount(&r.v), 1);
        std::vector<double> out;
        // Elements are read in stored order. With row-major storage, entries 12 and 13 hold the
        // translation.
        for (int32_t i = 0; i < RValue_ArrayLength(&r.v); ++i) out.push_back(RValue_ArrayElement(&r.v, i)->val);
        return out;
    }
    std::string Log()
    {
        // Returns the captured console text and clears it, so each check sees only what was
        // printed since the previous Log.
        std::string text = console.Text();
        console.Clear();
        return text;
    }

    RunnerTest::ConsoleCapture console;
};

// The 4 x 4 identity in row-major order, 16 entries.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(CameraBuiltins, RegisteredInTheirOrderWithTheirCounts)
{
    // The list is in registration order, each built-in paired with the argument count it is
    // registered with.
    const std::vector<std::pair<std::string, int>> expected = {
        {"camera_create", 0}, {"camera_create_view", 4}, {"camera_destroy", 1}, {"camera_apply", 1},
        {"camera_get_active", 0}, {"camera_get_default", 0}, {"camera_set_default", 1},
        {"camera_set_view_mat", 2}, {"camera_set_proj_mat", 2}, {"camera_set_update_script", 2},
        {"camera_set_begin_script", 2}, {"camera_set_end_script", 2}, {"camera_set_view_pos", 3},
        {"camera_set_view_size", 3}, {"camera_set_view_speed", 3}, {"camera_set_view_border", 3},
        {"camera_set_view_angle", 2}, {"camera_set_view_target", 2}, {"camera_get_view_mat", 1},
        {"camera_get_proj_mat", 1}, {"camera_get_update_script", 1}, {"camera_get_begin_script", 1},
        {"camera_get_end_script", 1}, {"camera_get_view_x", 1}, {"camera_get_view_y", 1},
        {"camera_get_view_width", 1}, {"camera_get_view_height", 1}, {"camera_get_view_speed_x", 1},
        {"camera_get_view_speed_y", 1}, {"camera_get_view_border_x", 1}, {"camera_get_view_border_y", 1},
        {"camera_get_view_angle", 1}, {"camera_get_view_target", 1}, {"view_get_camera", 1},
        {"view_get_visible", 1}, {"view_get_xport", 1}, {"view_get_yport", 1}, {"view_get_wport", 1},
        {"view_get_hport", 1}, {"view_get_surface_id", 1}, {"view_set_camera", 2}, {"view_set_visible", 2},
        {"view_set_xport", 2}, {"view_set_yport", 2}, {"view_set_wport", 2}, {"view_set_hport", 2},
        {"view_set_surface_id", 2},
    };
    ASSERT_EQ(Code_Function_Count(), int(expected.size()));
    for (int i = 0; i < Code_Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        // -9 is only a sentinel that no expected count matches, so an entry that GetEntry leaves
        // unfilled fails the check.
        int argc = -9;
        Code_Function_GetEntry(i, &name, &routine, &argc);
        EXPECT_EQ(name, expected[size_t(i)].first) << i;
        EXPECT_EQ(argc, expected[size_t(i)].second) << name;
    }
}

TEST_F(CameraBuiltins, ArgumentCountsAndKindsAreCheckedWithTheirTexts)
{
    const int camera = int(Real("camera_create"));
    // Drops anything camera_create printed, so each case's log holds only its own error line.
    Log();
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    // The texts differ from built-in to built-in ("parameter wrong type" and "parameter has wrong
    // type"), and each one is pinned exactly as the code prints it.
    const std::vector<Case> cases = {
        {"camera_get_view_x", {Int32(camera)}, "camera_get_view_x() - parameter wrong type"},
        {"camera_destroy", {RValue_MakeReal(camera), RValue_MakeReal(1)},
         "camera_destroy() - wrong number of arguments"},
        {"camera_create", {RValue_MakeReal(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {RValue_MakeReal(0), RValue_MakeReal(0), RValue_MakeReal(10)},
         "camera_create_view() - must have at least 4 arguments"},
        {"camera_create_view",
         {RValue_MakeReal(0), RValue_MakeReal(0), RValue_MakeReal(10), RValue_MakeReal(10), RValue_MakeBool(true)},
         "camera_create_view() - parameter has wrong type"},
        {"camera_set_view_pos", {RValue_MakeReal(camera), RValue_MakeReal(1), Int32(2)},
         "camera_set_view_pos() - parameter has wrong type"},
        {"camera_set_view_angle", {RValue_MakeReal(camera), Text("9")},
         "camera_set_view_angle() - parameter has wrong type"},
        {"camera_get_view_mat", {Int32(camera)}, "camera_get_view_mat() - parameter has wrong type"},
        {"camera_set_view_target", {RValue_MakeReal(camera), RValue_MakeBool(true)},
         "camera_set_view_target() - parameter wrong type"},
        {"camera_set_view_mat", {RValue_MakeReal(camera), RValue_MakeReal(0)},
         "camera_set_view_mat() - parameter wrong type"},
        {"camera_set_proj_mat", {RValue_MakeReal(camera)}, "camera_set_proj_mat() - wrong number of arguments"},
        {"camera_apply", {}, "camera_apply() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        GameTest::GResult r = CallValues(c.name, c.args, RValue_MakeReal(77));
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << c.name;
        // Each refused call overwrites the starting 77 with -1 and prints one line in the form
        // "ERROR!!! :: name() - text".
        EXPECT_EQ(r.Real(), -1) << c.name;
        EXPECT_EQ(Log(), std::string("ERROR!!! :: ") + c.message + "\n");
    }
    // Only the camera made at the start exists. The refused camera_create and camera_create_view
    // calls built none.
    EXPECT_EQ(g_CameraManager.Count(), 1) << "nothing made by a refused call";
    // After all the refusals, a well-formed call on the same camera still works and prints
    // nothing.
    EXPECT_EQ(Real("camera_get_view_x", {camera}), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(CameraBuiltins, CreatingCamerasWithAView)
{
    const int plain = int(Real("camera_create"));
    const int view = int(Real("camera_create_view", {10, 20, 320, 240}));
    // Ids are handed out in creation order from 0, because SetUp rebuilt the manager.
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(Real("camera_get_view_x", {view}), 10);
    EXPECT_EQ(Real("camera_get_view_y", {view}), 20);
    EXPECT_EQ(Real("camera_get_view_width", {view}), 320);
    EXPECT_EQ(Real("camera_get_view_height", {view}), 240);
    EXPECT_EQ(Real("camera_get_view_angle", {view}), 0);
    // The defaults are angle 0, target -1, speeds -1 and borders 0.
    EXPECT_EQ(Real("camera_get_view_target", {view}), -1);
    EXPECT_EQ(Real("camera_get_view_speed_x", {view}), -1);
    EXPECT_EQ(Real("camera_get_view_speed_y", {view}), -1);
    EXPECT_EQ(Real("camera_get_view_border_x", {view}), 0);
    EXPECT_EQ(Real("camera_get_view_border_y", {view}), 0);
    const CCamera* made = g_CameraManager.GetCamera(view);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->GetViewRectFlag());
    EXPECT_TRUE(made->IsAxisAligned());
    // The view matrix looks at the rectangle's centre from z -16000.
    const std::vector<double> m = Matrix("camera_get_view_mat", view);
    ASSERT_EQ(m.size(), 16u);
    // The view matrix translates by minus the centre: -(10 + 320 / 2) = -170 and -(20 + 240 / 2) =
    // -140.
    EXPECT_NEAR(m[12], -170, 1e-3);
    EXPECT_NEAR(m[13], -140, 1e-3);

    // Every optional argument, in order; beyond the tenth none is read.
    const int full = int(Real("camera_create_view", {0, 0, 100, 50, 45, 100007, 3, 4, 5, 6, "ignored"}));
    // The optional arguments are read in order: angle, target, speed x, speed y, border x, border
    // y.
    EXPECT_EQ(Real("camera_get_view_angle", {full}), 45);
    EXPECT_EQ(Real("camera_get_view_target", {full}), 100007);
    EXPECT_EQ(Real("camera_get_view_speed_x", {full}), 3);
    EXPECT_EQ(Real("camera_get_view_speed_y", {full}), 4);
    EXPECT_EQ(Real("camera_get_view_border_x", {full}), 5);
    EXPECT_EQ(Real("camera_get_view_border_y", {full}), 6);
    EXPECT_EQ(Log(), "");

    // Destroying twice: the second does nothing; the id is not given again.
    EXPECT_EQ(Real("camera_destroy", {view}), -1);
    EXPECT_EQ(Real("camera_destroy", {view}), -1);
    EXPECT_EQ(Real("camera_get_view_x", {view}), -1) << "a missing camera reads -1";
    // The next id is 3: full took 2, and the freed 1 is not used again.
    EXPECT_EQ(Real("camera_create"), 3);
    EXPECT_EQ(Log(), "");
}

TEST_F(CameraBuiltins, MatricesGoInAndComeOutRowMajor)
{
    const int camera = int(Real("camera_create"));
    EXPECT_EQ(Matrix("camera_get_view_mat", camera), kIdentity) << "a new camera";
    EXPECT_EQ(Matrix("camera_get_proj_mat", camera), kIdentity);
    EXPECT_TRUE(Matrix("camera_get_view_mat", 99).empty()) << "no camera: -1, no array";

    std::vector<double> translate = kIdentity;
    // Row-major storage puts the translation in entries 12 and 13, so the inverse view matrix
    // carries +30 there.
    translate[12] = -30, translate[13] = -40;
    CallValues("camera_set_view_mat", {RValue_MakeReal(camera), Array(translate)});
    EXPECT_EQ(Matrix("camera_get_view_mat", camera), translate);
    const CCamera* c = g_CameraManager.GetCamera(camera);
    EXPECT_FLOAT_EQ(c->GetInvViewMat().m[12], 30.0f) << "the inverse follows";
    EXPECT_TRUE(c->IsAxisAligned());

    // A perspective projection (m23 1) is no plain 2-D camera.
    std::vector<double> perspective = kIdentity;
    // Entry 11 (m23) set to 1 and entry 15 set to 0 make a perspective matrix, which clears
    // IsAxisAligned.
    perspective[11] = 1, perspective[15] = 0;
    CallValues("camera_set_proj_mat", {RValue_MakeReal(camera), Array(perspective)});
    EXPECT_EQ(Matrix("camera_get_proj_mat", camera), perspective);
    EXPECT_FALSE(c->IsAxisAligned());
    EXPECT_EQ(Log(), "");

    // 15 entries, an array value without its record: reported, unchanged.
    std::vector<double> short15(kIdentity.begin(), kIdentity.end() - 1);
    GameTest::GResult r = CallValues("camera_set_view_mat", {RValue_MakeReal(camera), Array(short15)});
    EXPECT_EQ(r.Real(), -1);
    EXPECT_NE(Log().find("camera_set_view_mat() - must be 16 entries in array"), std::string::npos);
    // This is an array-kind value whose array pointer is null.
    RValue hollow = RValue_MakeReal(0);
    hollow.kind = VALUE_ARRAY;
    hollow.pRefArray = nullptr;
    CallValues("camera_set_proj_mat", {RValue_MakeReal(camera), hollow});
    EXPECT_NE(Log().find("camera_set_proj_mat() - array invalid (has it been created properly?)"), std::string::npos);
    // Neither refused call touched the stored matrices.
    EXPECT_EQ(Matrix("camera_get_view_mat", camera), translate);
    EXPECT_EQ(Matrix("camera_get_proj_mat", camera), perspective);
}

TEST_F(CameraBuiltins, FieldsAndTheViewRectangleFlag)
{
    const int camera = int(Real("camera_create_view", {0, 0, 100, 100}));
    CCamera* c = g_CameraManager.GetCamera(camera);
    const Matrix44 before = c->GetViewMat();

    // Speeds, borders, scripts and the target leave the flag clear, so an
    // update without a target keeps the matrices.
    EXPECT_EQ(Real("camera_set_view_speed", {camera, 2, 3}), -1);
    EXPECT_EQ(Real("camera_set_view_border", {camera, 4, 5}), -1);
    Real("camera_set_update_script", {camera, 7});
    Real("camera_set_begin_script", {camera, 8});
    Real("camera_set_end_script", {camera, 9});
    EXPECT_EQ(Real("camera_get_view_speed_x", {camera}), 2);
    EXPECT_EQ(Real("camera_get_view_speed_y", {camera}), 3);
    EXPECT_EQ(Real("camera_get_view_border_x", {camera}), 4);
    EXPECT_EQ(Real("camera_get_view_border_y", {camera}), 5);
    EXPECT_EQ(Real("camera_get_update_script", {camera}), 7);
    EXPECT_EQ(Real("camera_get_begin_script", {camera}), 8);
    EXPECT_EQ(Real("camera_get_end_script", {camera}), 9);
    // The update script is set back to -1, so the Update below runs no script and can only rebuild
    // from the rectangle.
    Real("camera_set_update_script", {camera, -1});
    EXPECT_FALSE(c->GetViewRectFlag());
    c->Update();
    // The flag is clear, so Update leaves the view matrix bit for bit as it was.
    EXPECT_EQ(memcmp(&before, &c->GetViewMat(), sizeof before), 0);

    // The position does set it: the next update rebuilds from the rectangle.
    Real("camera_set_view_pos", {camera, 50, 60});
    EXPECT_TRUE(c->GetViewRectFlag());
    c->Update();
    // Position 50, 60 on a 100 x 100 view puts the centre at 100, 110, so the translation is -100,
    // -110.
    EXPECT_NEAR(c->GetViewMat().m[12], -100, 1e-3);
    EXPECT_NEAR(c->GetViewMat().m[13], -110, 1e-3);
    // So do the size and the angle.
    const int other = int(Real("camera_create_view", {0, 0, 100, 100}));
    Real("camera_set_view_size", {other, 30, 40});
    EXPECT_EQ(Real("camera_get_view_width", {other}), 30);
    EXPECT_EQ(Real("camera_get_view_height", {other}), 40);
    EXPECT_TRUE(g_CameraManager.GetCamera(other)->GetViewRectFlag());
    const int turned = int(Real("camera_create_view", {0, 0, 100, 100}));
    Real("camera_set_view_angle", {turned, 12.5});
    EXPECT_EQ(Real("camera_get_view_angle", {turned}), 12.5);
    EXPECT_TRUE(g_CameraManager.GetCamera(turned)->GetViewRectFlag());

    Real("camera_set_view_target", {camera, 100123.9});
    // 100123.9 is truncated, not rounded, when read as an int32.
    EXPECT_EQ(Real("camera_get_view_target", {camera}), 100123) << "read as int32";
    // A missing camera: nothing changes, nothing is said.
    EXPECT_EQ(Real("camera_set_view_pos", {42, 1, 1}), -1);
    EXPECT_EQ(Log(), "");
}

TEST_F(CameraBuiltins, ActiveAndDefaultCameras)
{
    EXPECT_EQ(Real("camera_get_active"), -1);
    EXPECT_EQ(Real("camera_get_default"), -1);
    const int a = int(Real("camera_create"));
    const int b = int(Real("camera_create"));
    g_DefaultCameraId = a;
    // The default is set directly through the global here, not through the built-in.
    EXPECT_EQ(Real("camera_get_default"), a);
    // Only a camera that exists becomes the default; the result is untouched.
    GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, "camera_set_default", {b}, RValue_MakeReal(55));
    // camera_set_default leaves the starting 55 as its result.
    EXPECT_EQ(r.Real(), 55);
    EXPECT_EQ(g_DefaultCameraId, b);
    Real("camera_set_default", {9});
    EXPECT_EQ(g_DefaultCameraId, b);
    // A default camera that went reads -1.
    Real("camera_destroy", {b});
    // g_DefaultCameraId still holds b, as the check after the next call shows, but
    // camera_get_default reads -1 because the camera is gone.
    EXPECT_EQ(Real("camera_get_default"), -1);
    EXPECT_EQ(Log(), "");
    // Too few arguments: reported, nothing read.
    GameTest::GResult none = GameTest::CallAs(nullptr, nullptr, "camera_set_default", {}, RValue_MakeReal(55));
    EXPECT_EQ(none.Real(), 55);
    EXPECT_EQ(Log(), "ERROR!!! :: camera_set_default() - wrong number of arguments\n");
    EXPECT_EQ(g_DefaultCameraId, b);

    g_CameraManager.SetActiveCamera(a);
    EXPECT_EQ(Real("camera_get_active"), a);
    // Clears the active camera, so no camera stays active once the test ends.
    g_CameraManager.SetActiveCamera(-1);
}

TEST_F(CameraBuiltins, ApplyingACameraSetsTheRenderersViewArea)
{
    const int camera = int(Real("camera_create_view", {10, 20, 200, 100}));
    // Setting -1 first proves that camera_apply wrote every field checked below.
    g_Device.viewX = g_Device.viewY = -1;
    Real("camera_apply", {camera});
    EXPECT_NEAR(g_Device.viewX, 10.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewY, 20.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewW, 200.0f, 1e-3);
    EXPECT_NEAR(g_Device.viewH, 100.0f, 1e-3);
    EXPECT_EQ(Real("camera_get_active"), -1) << "applied, not made active";
}

TEST_F(CameraBuiltins, ViewsOfTheCurrentRoom)
{
    struct Field {
        const char* name;
        // The written value may differ from the one read back. xport stores 12.6 as 13, so that
        // value is rounded, not truncated.
        double written, read;
        std::function<double(const CView&)> stored;
    };
    const std::vector<Field> fields = {
        {"camera", 3, 3, [](const CView& v) { return v.cameraId; }},
        {"visible", 1, 1, [](const CView& v) { return v.visible; }},
        {"xport", 12.6, 13, [](const CView& v) { return v.xport; }},
        {"yport", 14, 14, [](const CView& v) { return v.yport; }},
        {"wport", 320, 320, [](const CView& v) { return v.wport; }},
        {"hport", 200, 200, [](const CView& v) { return v.hport; }},
        {"surface_id", 5, 5, [](const CView& v) { return v.surfaceId; }},
    };
    for (const Field& f : fields) {
        const std::string set = std::string("view_set_") + f.name, get = std::string("view_get_") + f.name;
        // Every view setter works on view 2 here and leaves the starting 55 as its result.
        GameTest::GResult r = GameTest::CallAs(nullptr, nullptr, set.c_str(), {2, f.written}, RValue_MakeReal(55));
        EXPECT_EQ(r.Real(), 55) << set << " leaves the result";
        EXPECT_EQ(f.stored(*room->m_pViews[2]), f.read) << set;
        EXPECT_EQ(Real(get.c_str(), {2}), f.read) << get;
        // A getter given more arguments than it needs reads only the first.
        EXPECT_EQ(Real(get.c_str(), {2, "extra"}), f.read) << get << ": extra arguments are ignored";
        // Too few: reported, the result and the views untouched.
        GameTest::GResult few = GameTest::CallAs(nullptr, nullptr, get.c_str(), {}, RValue_MakeReal(55));
        EXPECT_EQ(few.Real(), 55);
        EXPECT_EQ(Log(), "ERROR!!! :: " + get + "() - wrong number of arguments\n");
        // A setter given only the view index prints an error, and the stored value stays as it
        // was.
        GameTest::CallAs(nullptr, nullptr, set.c_str(), {2});
        EXPECT_EQ(Log(), "ERROR!!! :: " + set + "() - wrong number of arguments\n");
        EXPECT_EQ(f.stored(*room->m_pViews[2]), f.read) << set;
    }
    // Only view 2 was written, so view 0's xport keeps its 0.
    EXPECT_EQ(room->m_pViews[0]->xport, 0) << "other views keep theirs";
}

}  // namespace
