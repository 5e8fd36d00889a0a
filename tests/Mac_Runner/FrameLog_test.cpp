// The frame log: the block means of a picture read bottom row first, its
// lines, and the game view writing one line for each frame it presents,
// none for a frame it does not, and nothing at all without a log.

#include <time.h>

#include <fstream>
#include <sstream>

#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/State/Run_Globals.h"
#include "Mac_Runner/Mac_FrameLog.h"
#include "app_test_support.h"

namespace {

using namespace AppTest;

// A picture of w x h RGBA pixels, bottom row first as OpenGL reads them,
// with the colour `top` in the square of side `side` at its top left and
// black elsewhere.
std::vector<uint8_t> Picture(int w, int h, int side, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return rgba;
}

TEST(FrameLog, BlockMeansRunFromTheTopAndLeaveOutPartialBlocks)
{
    struct Case {
        uint8_t r, g, b;
        int side;
        int first, second;  // the means of blocks 0 and 1
    };
    // White, red, green and blue squares of a whole block; a white square
    // a quarter of a block (8 x 8 of 16 x 16); one overlapping into the next
    // block by half its width.
    for (const Case& c : {Case{255, 255, 255, 16, 255, 0}, Case{255, 0, 0, 16, 76, 0}, Case{0, 255, 0, 16, 149, 0},
                          Case{0, 0, 255, 16, 29, 0}, Case{255, 255, 255, 8, 63, 0},
                          Case{255, 255, 255, 24, 255, 127}}) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b) << " side " << c.side);
        const std::vector<uint8_t> rgba = Picture(70, 40, c.side, c.r, c.g, c.b);
        std::vector<int> means;
        int columns = 0, rows = 0;
        FrameLog_BlockMeans(rgba.data(), 70, 40, 16, &means, &columns, &rows);
        EXPECT_EQ(columns, 4) << "70 pixels: four whole blocks of 16";
        EXPECT_EQ(rows, 2);
        ASSERT_EQ(means.size(), 8u);
        EXPECT_EQ(means[0], c.first) << "the top left block";
        EXPECT_EQ(means[1], c.second);
        EXPECT_EQ(means[4], c.side > 16 ? 127 : 0) << "the block below it";
        EXPECT_EQ(means[7], 0);
    }
    // A picture smaller than a block has none.
    const std::vector<uint8_t> small = Picture(10, 10, 4, 255, 255, 255);
    std::vector<int> means = {1, 2};
    int columns = -1, rows = -1;
    FrameLog_BlockMeans(small.data(), 10, 10, 16, &means, &columns, &rows);
    EXPECT_TRUE(means.empty());
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 0);
}

TEST(FrameLog, ALineHoldsTheStepTimeRoomAndPicture)
{
    EXPECT_EQ(FrameLog_Line(41, 123456789, 3, "GAME", 2, 1, {7, 255}), "41 123456789 3 GAME 2 1 7 255\n");
    EXPECT_EQ(FrameLog_Line(0, 5, 0, "a room\tname", 0, 0, {}), "0 5 0 a_room_name 0 0\n") << "the name is one word";
    EXPECT_EQ(FrameLog_Line(0, 5, 0, nullptr, 0, 0, {}), "0 5 0 - 0 0\n");
}

using FrameLogView = AppFixture;

// Fills the window's back buffer black with a white square at its top left.
void DrawSquare(int side)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glEnable(GL_SCISSOR_TEST);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
    glScissor(0, h - side, side, side);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(FrameLogView, EveryPresentedFrameIsALineOfTheLog)
{
    const std::string path = area->root + "/frames.log";
    int w = 0, h = 0;
    View()->backingSize(&w, &h);
    ASSERT_GE(w, 64);
    ASSERT_GE(h, 64);

    // Without a log nothing is written (and nothing read back).
    EXPECT_FALSE(FrameLog_On());
    View()->beginRender(false);
    DrawSquare(32);
    View()->endRender(0, 0, true);

    ASSERT_TRUE(FrameLog_Open(path.c_str(), 16));
    EXPECT_TRUE(FrameLog_On());
    g_StepsRun = 42;
    g_RoomChanges = 3;
    timespec before;
    clock_gettime(CLOCK_MONOTONIC, &before);
    View()->beginRender(false);
    DrawSquare(32);
    View()->endRender(0, 0, true);
    // Not presented: no line.
    View()->beginRender(false);
    View()->endRender(0, 0, false);
    g_StepsRun = 43;
    View()->beginRender(false);
    DrawSquare(16);
    View()->endRender(0, 0, true);
    FrameLog_Close();
    EXPECT_FALSE(FrameLog_On());
    g_StepsRun = 0;
    g_RoomChanges = 0;

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << "two frames presented";
    const int64_t since = int64_t(before.tv_sec) * 1000000 + before.tv_nsec / 1000;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::istringstream fields(lines[i]);
        int64_t step = 0, time = 0;
        int changes = 0, columns = 0, rows = 0;
        std::string room;
        ASSERT_TRUE(fields >> step >> time >> changes >> room >> columns >> rows);
        EXPECT_EQ(step, int64_t(41 + i)) << "the step now running, from 0";
        EXPECT_GE(time, since) << "the monotonic clock";
        EXPECT_EQ(changes, 3);
        EXPECT_EQ(columns, w / 16);
        EXPECT_EQ(rows, h / 16);
        std::vector<int> means;
        for (int m; fields >> m;) means.push_back(m);
        ASSERT_EQ(means.size(), size_t(columns) * size_t(rows));
        // The white square: 2 x 2 blocks, then 1.
        const int side = i == 0 ? 2 : 1;
        EXPECT_EQ(means[0], 255);
        EXPECT_EQ(means[1], side == 2 ? 255 : 0);
        EXPECT_EQ(means[size_t(columns)], side == 2 ? 255 : 0) << "the second row from the top";
        EXPECT_EQ(means[2], 0);
        EXPECT_EQ(means.back(), 0);
    }
}

// With CORVANE_FRAME_LOG_ROOMS the pictures are kept to the rooms entered
// by those room changes; every frame still has its line.  A text that is
// not one number or two keeps every room's pictures, saying so.
TEST_F(FrameLogView, PicturesOnlyInTheRoomsAskedFor)
{
    const std::string path = area->root + "/rooms.log";
    struct Case {
        const char* rooms;
        std::vector<int> withPictures;  // of the room changes 2, 3, 4, 5
        bool said;
    };
    for (const Case& c : {Case{"3-4", {3, 4}, false}, Case{"5", {5}, false}, Case{"", {2, 3, 4, 5}, false},
                          Case{"4-3", {2, 3, 4, 5}, true}, Case{"x", {2, 3, 4, 5}, true},
                          Case{"3-", {2, 3, 4, 5}, true}}) {
        SCOPED_TRACE(c.rooms);
        capture->Clear();
        ASSERT_TRUE(FrameLog_Open(path.c_str(), 32, c.rooms));
        EXPECT_EQ(Console().find("CORVANE_FRAME_LOG_ROOMS needs") != std::string::npos, c.said) << Console();
        for (int change = 2; change <= 5; ++change) {
            g_RoomChanges = change;
            View()->beginRender(false);
            DrawSquare(32);
            View()->endRender(0, 0, true);
        }
        FrameLog_Close();
        g_RoomChanges = 0;
        std::ifstream in(path);
        std::vector<int> withPictures;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            int64_t step = 0, time = 0;
            int changes = 0, columns = 0, rows = 0;
            std::string room;
            ASSERT_TRUE(fields >> step >> time >> changes >> room >> columns >> rows) << line;
            int means = 0;
            for (int m; fields >> m;) ++means;
            EXPECT_EQ(means, columns * rows);
            if (columns > 0) withPictures.push_back(changes);
        }
        EXPECT_EQ(withPictures, c.withPictures);
    }
}

// A log that cannot be written is said on the console and records nothing.
TEST_F(FrameLogView, ALogThatCannotBeWrittenIsSaid)
{
    const std::string path = area->root + "/no/such/folder/frames.log";
    EXPECT_FALSE(FrameLog_Open(path.c_str(), 0));
    EXPECT_FALSE(FrameLog_On());
    EXPECT_NE(Console().find("The frame log " + path + " cannot be written"), std::string::npos) << Console();
    View()->beginRender(false);
    View()->endRender(0, 0, true);
}

}  // namespace
