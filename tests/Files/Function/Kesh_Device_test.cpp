// The device, system and URL built-ins: virtual keys, URLs, cloud saving,
// the GUI layer's size and the mouse in GUI coordinates, base64 and the
// digests, and the runner controls.

#include <cmath>

#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Various.h"
#include "Files/State/Shell.h"
#include "kesh_test_support.h"

namespace {

// Fixture for the device built-ins. It allocates the virtual-key table and resets the GUI globals
// on both sides of each test, so no test sees another's GUI size, maximise flag, offset or scale.
class KeshDevice : public KeshTest {
protected:
    void SetUp() override
    {
        KeshTest::SetUp();
        // The input start-up makes the button table; here the fixture does.
        IO_AllocateVirtualKeys();
        IO_ClearVirtualKeys();
        // A width and height of -1 mean no GUI size was set, so the GUI size queries fall back to
        // the window.
        g_GuiWidth = g_GuiHeight = -1;
        g_GuiMaximise = false;
    }
    void TearDown() override
    {
        // Frees the table so the next SetUp allocates it afresh; offsets and scales are restored
        // here because display_set_gui_maximise changes them.
        IO_FreeVirtualKeys();
        g_GuiWidth = g_GuiHeight = -1;
        g_GuiMaximise = false;
        g_GuiOffsetX = g_GuiOffsetY = GUI_NO_OFFSET;
        g_GuiScaleX = g_GuiScaleY = 1.0f;
        KeshTest::TearDown();
    }
    // Counts occurrences, overlapping ones included, because each search restarts one character
    // past the last hit.
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(KeshDevice, VirtualKeysTakeTheFirstFreeRecord)
{
    // Before the input start-up there is no table: nothing is added.
    IO_FreeVirtualKeys();
    // With no table, add answers undefined and show reports one illegal-handle message.
    Result none = Call("virtual_key_add", {10, 20, 30, 40, 65});
    EXPECT_EQ(none.Kind(), uint32_t(VALUE_UNDEFINED));
    Call("virtual_key_show", {1});
    EXPECT_EQ(Count(Console(), "Illegal virtual key handle"), 1);
    console.Clear();
    IO_AllocateVirtualKeys();
    ASSERT_NE(IO_GetVirtualKeys(), nullptr);

    // Handles are 1-based, so handle 1 is record 0.
    EXPECT_EQ(CallReal("virtual_key_add", {10, 20, 30, 40, 65}), 1.0);
    const VirtualKey& k = IO_GetVirtualKeys()[0];
    // Bit 1 of flags marks a record in use and bit 2 marks it visible, which is why show gives 3
    // and hide gives 1 below.
    EXPECT_EQ(k.flags, 1) << "in use, not visible";
    EXPECT_EQ(k.left, 10);
    EXPECT_EQ(k.top, 20);
    // Right and bottom are derived: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(k.right, 40);
    EXPECT_EQ(k.bottom, 60);
    EXPECT_EQ(k.width, 30);
    EXPECT_EQ(k.height, 40);
    EXPECT_EQ(k.key, 65);
    // The legacy name fills handles 2 up to IO_VIRTUAL_KEY_COUNT, so the next add finds no free
    // record.
    for (int i = 2; i <= IO_VIRTUAL_KEY_COUNT; ++i) EXPECT_EQ(CallReal("Kesh_AddVirtualKey", {0, 0, 1, 1, 1}), i);
    Result full = Call("virtual_key_add", {0, 0, 1, 1, 1});
    // The 129th add answers undefined, so the table holds 128 records.
    EXPECT_EQ(full.Kind(), uint32_t(VALUE_UNDEFINED)) << "the 129th add";

    Call("virtual_key_show", {3});
    EXPECT_EQ(IO_GetVirtualKeys()[2].flags, 3);
    Call("virtual_key_hide", {3});
    EXPECT_EQ(IO_GetVirtualKeys()[2].flags, 1);
    // Delete clears the record's flags to 0, which frees it.
    Call("virtual_key_delete", {2});
    EXPECT_EQ(IO_GetVirtualKeys()[1].flags, 0);
    // Add takes the lowest free record, here record 1, which is handle 2.
    EXPECT_EQ(CallReal("virtual_key_add", {1, 1, 1, 1, 1}), 2.0) << "a freed record is taken again";

    // Handles 0 and 129 fall outside the 1-based range, so delete and show each report once.
    for (int handle : {0, 129}) {
        console.Clear();
        Call("virtual_key_delete", {handle});
        Call("virtual_key_show", {handle});
        EXPECT_EQ(Count(Console(), "Illegal virtual key handle"), 2) << handle;
    }
    EXPECT_EQ(IO_GetVirtualKeys()[0].flags, 1) << "a bad handle changes nothing";
}

TEST_F(KeshDevice, UrlOpen)
{
    // An address with a protocol reaches the openURL hook unchanged, and the call answers 0.
    EXPECT_EQ(CallReal("url_open", {"http://example.com"}), 0.0);
    EXPECT_EQ(Hooks(), std::vector<std::string>{"openURL(http://example.com)"});
    Hooks().clear();

    // The file scheme is refused in any letter case, with or without slashes.
    for (const char* refused : {"FILE:/x", "file:///etc/passwd", "File:/a/b"}) {
        console.Clear();
        EXPECT_EQ(CallReal("url_open", {refused}), 0.0);
        EXPECT_NE(Console().find("file URI protocol not support."), std::string::npos) << refused;
    }
    console.Clear();
    // A name with no protocol that is neither a saved nor an included file is reported and not
    // opened.
    CallReal("url_open", {"missing_name.txt"});
    EXPECT_NE(Console().find("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                             "saved or included file."),
              std::string::npos);
    console.Clear();
    // A one-letter scheme counts as a drive letter, so "c:drive" is looked up as a file name and
    // fails like any missing file.
    CallReal("url_open", {"c:drive"});
    EXPECT_NE(Console().find("Protocol missing from URL"), std::string::npos) << "a drive letter is a file name";
    EXPECT_TRUE(Hooks().empty());

    area.Write("save/corvane/saved.html", std::string("<p>"));
    area.Write("bundle/included.html", std::string("<p>"));
    // Saved and included files are opened as file:/ followed by their full path.
    Call("url_open", {"saved.html"});
    Call("Kesh_OpenURL", {"included.html"});
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"openURL(file:/" + area.SavePath("saved.html") + ")",
                                                 "openURL(file:/" + area.bundle + "/included.html)"}));
    Hooks().clear();

    console.Clear();
    // Both forms report the argument count when given no arguments; a number in place of the URL
    // reports the type.
    Call("url_open", {});
    Call("url_open_ext", {});
    EXPECT_EQ(Count(Console(), "Illegal argument count"), 2);
    Call("url_open", {5});
    EXPECT_EQ(Count(Console(), "Illegal argument type"), 1);
    // The extended forms open only the URL; their further arguments do not appear in the hook.
    Call("url_open_full", {"mailto:a@b.c", 1, 2});
    Call("url_open_ext", {"https://x.y", "_blank"});
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"openURL(mailto:a@b.c)", "openURL(https://x.y)"}));
    // The domain is the constant localhost, whatever the argument.
    EXPECT_EQ(CallText("url_get_domain", {7}), "localhost");
}

TEST_F(KeshDevice, CloudRequestsTakeTheNextRequestId)
{
    // Read first so that the id the save returns can be compared with it.
    int next = AsyncRequest_NextId();
    // The save answers the next async request id and hands the data and the description to the
    // cloudSave hook.
    EXPECT_EQ(CallReal("cloud_string_save", {"data", "about"}), double(next));
    EXPECT_EQ(Hooks(), std::vector<std::string>{"cloudSave(data, about)"});
    EXPECT_EQ(AsyncRequestList, nullptr) << "nothing is posted on this platform";
    // Non-string arguments, or a single argument, answer 0 with a console message and no hook.
    EXPECT_EQ(CallReal("cloud_string_save", {1, 2}), 0.0);
    EXPECT_NE(Console().find("Illegal argument type"), std::string::npos);
    EXPECT_EQ(CallReal("cloud_string_save", {"only"}), 0.0);
    EXPECT_NE(Console().find("Illegal argument count"), std::string::npos);

    area.Write("save/corvane/progress.ini", std::string("[a]\nb=1\n"));
    Hooks().clear();
    // The file's text is read from the save area and posted as the data.
    CallReal("cloud_file_save", {"progress.ini", "progress"});
    EXPECT_EQ(Hooks(), std::vector<std::string>{"cloudSave([a]\nb=1\n, progress)"});
    console.Clear();
    EXPECT_EQ(CallReal("cloud_file_save", {"nowhere.ini", "x"}), 0.0);
    // A missing file is reported with its name, and the call answers 0.
    EXPECT_NE(Console().find("ERROR!!! :: Failed to open file: nowhere.ini\n"), std::string::npos);
    // Synchronise answers the same id as the first save, so none of the calls above advanced the
    // request counter.
    EXPECT_EQ(CallReal("cloud_synchronise"), double(next));
}

TEST_F(KeshDevice, CloudResultMaps)
{
    // status and body are the request's inputs; the three texts are the map entries expected from
    // them.
    struct Case {
        int status;
        std::string body;
        const char* description;
        const char* result;
        const char* error;
    };
    // Status 0 splits the body at its first 0 byte into description and result; -1 makes the body
    // the error; 200 makes it the result. Entries with nothing to hold read "0", except that
    // status 0 with an empty body gives an empty description and result.
    const Case cases[] = {
        {0, std::string("a\0b", 3), "a", "b", "0"},
        {-1, "failed", "0", "0", "failed"},
        {200, "whole", "0", "whole", "0"},
        {0, "", "", "", "0"},
    };
    for (const Case& c : cases) {
        // The buffer holds 64 bytes, enough for every body here.
        HTTP_REQ_CONTEXT* request = new HTTP_REQ_CONTEXT("cloud", 64, nullptr, nullptr, nullptr, true);
        memcpy(request->m_pBuffer, c.body.data(), c.body.size());
        // m_received tells the mapper how many buffer bytes belong to the body, so the embedded 0
        // in the first case is kept.
        request->m_received = int(c.body.size());
        request->m_httpStatus = c.status;
        int map = -1;
        // Every case answers 67 and fills map with a new map handle.
        EXPECT_EQ(Cloud_ResultToMap(request, nullptr, &map), 67);
        EXPECT_EQ(RunnerTest::MapEntryText(map, "description"), c.description) << c.status;
        EXPECT_EQ(RunnerTest::MapEntryText(map, "resultString"), c.result) << c.status;
        EXPECT_EQ(RunnerTest::MapEntryText(map, "errorString"), c.error) << c.status;
        EXPECT_EQ(RunnerTest::MapEntryText(map, "status"), std::to_string(c.status));
        EXPECT_EQ(RunnerTest::MapEntryText(map, "id"), std::to_string(request->m_id));
        DsMap_Destroy(map);
        // The request is taken off the async list before delete, so the list no longer refers to
        // it once it is freed.
        AsyncRequest_Unlink(request);
        delete request;
    }
}

TEST_F(KeshDevice, DigestsAndBase64)
{
    // The utf8 forms digest the string's bytes as they stand.
    EXPECT_EQ(CallText("md5_string_utf8", {"abc"}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CallText("sha1_string_utf8", {"abc"}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CallText("md5_string_utf8", {""}), "d41d8cd98f00b204e9800998ecf8427e");
    // The unicode forms digest 16-bit little-endian units: "abc" is the
    // bytes a 0 b 0 c 0.
    EXPECT_EQ(CallText("md5_string_unicode", {"abc"}), "ce1473cf80c6b3fda8e3dfc006adc315");
    EXPECT_EQ(CallText("sha1_string_unicode", {"abc"}), "9f04f41a848514162050e3d68c1a7abb441dc2b5");
    // One two-byte UTF-8 character ("é", U+00E9) is one unit: E9 00.
    EXPECT_EQ(CallText("md5_string_unicode", {"\xC3\xA9"}), "ed71e8ffd3d8c47c1a2e22c53cd384aa");

    // 5000 bytes in the save area is more than two runs of 2048, so the file reader's last run is
    // partial.
    area.Write("save/corvane/data.bin", std::string(5000, 'q'));
    area.Write("bundle/included.txt", std::string("abc"));
    EXPECT_EQ(CallText("md5_file", {"included.txt"}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CallText("sha1_file", {"included.txt"}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Only the digest's length is checked: 40 hex digits.
    EXPECT_EQ(CallText("sha1_file", {"data.bin"}).size(), 40u) << "a saved file, read in runs of 2048 bytes";
    // A file found in neither the save area nor the bundle gives an empty string.
    EXPECT_EQ(CallText("md5_file", {"none.bin"}), "");

    EXPECT_EQ(CallText("base64_encode", {"hello"}), "aGVsbG8=");
    // The newline is skipped, so the two halves decode as one.
    EXPECT_EQ(CallText("base64_decode", {"aGVs\nbG8="}), "hello") << "characters outside the alphabet are skipped";
    // The decoded output is cut at its first 0 byte, so only the text before it is returned.
    EXPECT_EQ(CallText("base64_decode", {"YQBi"}), "a") << "up to the first 0 byte";
}

TEST_F(KeshDevice, GuiSizeAndMouseInGuiCoordinates)
{
    // With no GUI size set, the GUI width is the window width.
    const double windowWidth = Mac_GetWindowWidth();
    EXPECT_EQ(CallReal("display_get_gui_width"), windowWidth);
    // Setting a size answers 0 and leaves maximise off and the offsets unset.
    EXPECT_EQ(CallReal("display_set_gui_size", {320, 200}), 0.0);
    EXPECT_EQ(CallReal("display_get_gui_width"), 320.0);
    EXPECT_EQ(CallReal("display_get_gui_height"), 200.0);
    EXPECT_FALSE(g_GuiMaximise);
    EXPECT_EQ(g_GuiOffsetX, GUI_NO_OFFSET);
    // The three arguments are the x scale, the y scale and the x offset; the y offset stays
    // GUI_NO_OFFSET because no fourth is given.
    Result r = Call("display_set_gui_maximise", {2, 3, 10});
    EXPECT_EQ(r.Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_TRUE(g_GuiMaximise);
    EXPECT_EQ(g_GuiScaleX, 2.0f);
    EXPECT_EQ(g_GuiScaleY, 3.0f);
    EXPECT_EQ(g_GuiOffsetX, 10.0f);
    EXPECT_EQ(g_GuiOffsetY, GUI_NO_OFFSET);
    // Once maximised, the GUI no longer uses the size set before.
    EXPECT_EQ(CallReal("display_get_gui_width"), windowWidth) << "maximised, the GUI follows the window again";

    // Device 3's raw position is read straight from IO_MouseState.
    IO_MouseState.x[3] = 123;
    IO_MouseState.y[3] = 45;
    EXPECT_EQ(CallReal("device_mouse_raw_x", {3}), 123.0);
    EXPECT_EQ(CallReal("Kesh_MouseYRaw", {3}), 45.0);
    // Device 10 is out of range: the raw query answers 0, while the GUI conversion leaves the
    // result undefined.
    EXPECT_EQ(CallReal("device_mouse_raw_x", {10}), 0.0);
    Result outside = Call("device_mouse_x_to_gui", {10});
    EXPECT_EQ(outside.Kind(), uint32_t(VALUE_UNDEFINED));
    // Resets device 3 so later tests start at 0.
    IO_MouseState.x[3] = IO_MouseState.y[3] = 0;
}

TEST_F(KeshDevice, SystemQueriesAndRunnerControls)
{
    EXPECT_EQ(CallText("qkg_player_launch_args"), "");
    EXPECT_EQ(CallReal("qkg_player_restarted"), 0.0);
    // get_timer is taken between two Clock_Now readings, so its value must lie between them.
    double before = double(Clock_Now());
    double timer = CallReal("get_timer");
    EXPECT_GE(timer, before);
    EXPECT_LE(timer, double(Clock_Now())) << "the runner clock's microseconds";

    // The release mode is saved and restored afterwards so other tests see it unchanged.
    bool release = Runner_GetReleaseMode();
    Call("qvl_release_mode", {1});
    EXPECT_TRUE(Runner_GetReleaseMode());
    Call("qvl_release_mode", {0});
    EXPECT_FALSE(Runner_GetReleaseMode());
    Runner_SetReleaseMode(release);

    // The enabled state is saved, and the surface size is set so that disabling has a size to
    // remember.
    bool enabled = g_ApplicationSurfaceEnabled;
    g_ApplicationSurfaceEnabled = true;
    g_ApplicationSurfaceWidth = 640;
    g_ApplicationSurfaceHeight = 360;
    // Disabling stores the current surface size as the restore size.
    Call("application_surface_enable", {0});
    EXPECT_FALSE(g_ApplicationSurfaceEnabled);
    EXPECT_EQ(g_ApplicationSurfaceRestoreWidth, 640);
    EXPECT_EQ(g_ApplicationSurfaceRestoreHeight, 360);
    EXPECT_EQ(CallReal("application_surface_is_enabled"), 0.0);
    Call("application_surface_enable", {1});
    EXPECT_EQ(CallReal("application_surface_is_enabled"), 1.0);
    g_ApplicationSurfaceEnabled = enabled;
    Call("application_surface_draw_enable", {0});
    EXPECT_FALSE(g_ApplicationSurfaceDrawEnabled);
    Call("application_surface_draw_enable", {1});
    EXPECT_TRUE(g_ApplicationSurfaceDrawEnabled);

    Result position = Call("application_get_position");
    ASSERT_EQ(position.Kind(), uint32_t(VALUE_ARRAY));
    // The first row of the position array holds four values.
    EXPECT_EQ(position.v.pRefArray->m_rows[0].length, 4);

    EXPECT_EQ(CallReal("os_lock_orientation", {1}), 0.0);
    EXPECT_EQ(CallReal("os_lock_orientation", {0}), 0.0);
    // Each call answers 0 and sends one orientation value to the hook.
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"lockOrientation(1000)", "lockOrientation(1111)"}))
        << "locked to landscape; unlocked, what options.ini allows (all when it says nothing)";
}

TEST_F(KeshDevice, PlayerRunNamesTheNextGame)
{
    // A game file of this name is put in the bundle, and the run call names it as the next game.
    area.Write("bundle/other.ios", std::string("FORM"));
    Call("qkg_player_run", {"other.ios", "ignored", 0, 0});
    EXPECT_TRUE(g_RunAnotherGame);
    // Runner_RequestRun with two null names leaves g_RunAnotherGame false.
    Runner_RequestRun(nullptr, nullptr);
    EXPECT_FALSE(g_RunAnotherGame);
}

}  // namespace
