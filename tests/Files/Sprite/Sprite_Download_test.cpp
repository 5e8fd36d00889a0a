// Sprites from web addresses in a running game: the download through the
// application's HTTP client, the image-loaded event (other 60) with its map
// as async_load, and a game-data sprite drawn in a room (read back).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "Files/IO/IO_Async.h"
#include "Files/State/Run_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/HttpTestServer.h"
#include "support/ImageFixtures.h"
#include "support/OffscreenGL.h"
#include "support/RunnerTestUtil.h"
#include "support/SpriteFixtures.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using namespace RunTestSupport;
using RunTest::HttpTestServer;

// The text of one key in the map with this id, used to read async_load's fields.
std::string Entry(int mapId, const char* key) { return RunnerTest::MapEntryText(mapId, key); }

TEST(SpriteDownload, EveryAnswerRaisesTheImageLoadedEvent)
{
    HttpTestServer server;
    HttpTestServer::Answer missing;
    missing.status = 404;
    missing.body = "<html>no such image</html>";
    server.Route("/missing.png", missing);
    HttpTestServer::Answer image;
    // A 9 x 3 image of all-0xFF bytes, served on success; the other route answers 404 with an HTML
    // body.
    ImageFixtures::Bytes rgba(9 * 3 * 4, 0xFF);
    const ImageFixtures::Bytes png = ImageFixtures::MakeRGBAPNG(9, 3, rgba);
    image.body.assign(png.begin(), png.end());
    server.Route("/strip.png", image);

    RunHarness h;
    int32_t missingIndex = -1, stripIndex = -1;
    std::vector<std::string> seen;
    // Both adds start downloads and return indices at once; the strip asks for 3 frames.
    int32_t create = h.Code("create", [&](CInstance*, CInstance*) {
        missingIndex = Sprite_Add(server.Url("/missing.png").c_str(), 1, false, true, false, true, 0, 0);
        stripIndex = Sprite_Add(server.Url("/strip.png").c_str(), 3, false, true, false, true, 0, 0);
    });
    // Looks the sprite up by the id in async_load and records its file name, HTTP status, status
    // and frame count as one line.
    int32_t loaded = h.Code("image loaded", [&](CInstance*, CInstance*) {
        const int32_t id = std::stoi(Entry(g_AsyncLoad, "id"));
        seen.push_back(Entry(g_AsyncLoad, "filename") + " " + Entry(g_AsyncLoad, "http_status") + " " +
                       Entry(g_AsyncLoad, "status") + " frames " + std::to_string(Sprite_Get(id)->m_numFrames));
    });
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create).On(gdw::kEvOther, 60, loaded));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    ASSERT_GE(missingIndex, 0);
    EXPECT_EQ(stripIndex, missingIndex + 1);
    EXPECT_TRUE(Sprite_Exists(stripIndex)) << "at once, before the answer";
    EXPECT_EQ(Sprite_Get(stripIndex)->m_numFrames, 0);
    // Ticks until both events have run, at most 5000 times with 2 ms sleeps between ticks.
    for (int i = 0; i < 5000 && seen.size() < 2; ++i) {
        h.Tick();
        if (seen.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(seen.size(), 2u);
    // Sorted because the two answers can arrive in either order.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen[0], server.Url("/missing.png") + " 404 0 frames 0") << "a 404 with a page: status 0, no frames";
    EXPECT_EQ(seen[1], server.Url("/strip.png") + " 200 0 frames 3");
    // The 9-wide image cut into 3 frames gives frames 3 wide.
    EXPECT_EQ(Sprite_Get(stripIndex)->m_width, 3);
    EXPECT_EQ(AsyncRequestList, nullptr) << "both requests are done";
}

TEST(SpriteDownload, AGameDataSpriteInARoomDrawsItsFrames)
{
    GLTest::OffscreenGL gl{200, 100};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunHarness h;
    h.game.header.windowWidth = 200;
    h.game.header.windowHeight = 100;
    // Frames red and green, 10 x 6, origin (5, 3).
    const int32_t sprite = SpriteFixtures::AddToGame(h.game, "spr_lamp", 10, 6, {0x0000FF, 0x00FF00}, 5, 3);
    gdw::Object o("lamp");
    o.sprite = sprite;
    const int32_t obj = h.AddObject(o);
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001, 50, 50), Placed(obj, 100002, 150, 50)});
    room.width = 200;
    room.height = 100;
    room.colour = 0;
    room.instances[1].xscale = -1;
    h.AddRoom(room);
    h.game.header.lastInstanceId = 100002;
    ASSERT_TRUE(h.Start());
    // An image speed of 0 keeps the frames from moving on during the tick, so the second instance
    // stays on frame 1.
    h.Find(100001)->i_imagespeed = 0;
    h.Find(100002)->i_imagespeed = 0;
    h.Find(100002)->i_imageindex = 1;
    EXPECT_STREQ(Sprite_GetName(sprite), "spr_lamp");
    EXPECT_EQ(Sprite_Find("spr_lamp"), sprite);
    h.Tick();
    auto rgb = [&](int x, int y) { return gl.Pixel(x, y) & 0xFFFFFF; };
    // (50 - 5, 50 - 3) = (45, 47). The frame then runs to (54, 52), so x 55 and x 44 are just
    // outside it.
    EXPECT_EQ(rgb(45, 47), 0x0000FFu) << "the frame's top-left corner at the position less the origin";
    EXPECT_EQ(rgb(54, 52), 0x0000FFu);
    EXPECT_EQ(rgb(55, 52), 0u);
    EXPECT_EQ(rgb(44, 47), 0u);
    EXPECT_EQ(rgb(150, 50), 0x00FF00u) << "frame 1, mirrored about the origin";
    EXPECT_EQ(rgb(145, 52), 0x00FF00u) << "x 145 to 154";
    // Just outside the mirrored frame's columns 145 to 154.
    EXPECT_EQ(rgb(155, 47), 0u);
    EXPECT_EQ(rgb(144, 47), 0u);
}

}  // namespace
