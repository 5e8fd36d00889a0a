/*
 * Writes a per-frame text log. Each recorded frame becomes one line with the step, a monotonic
 * time in microseconds, the room-change count, the room name and a grid of mean brightness per
 * block. FrameLog_Open sets the block size and the range of room changes that get pictures, then
 * opens the file. FrameLog_Record reads the back buffer, reduces it through FrameLog_BlockMeans
 * and formats the line with FrameLog_Line. The pixel and mean buffers are kept between frames so
 * their storage is reused, and FrameLog_Close releases them along with the file.
 */
#include "Mac_Runner/Mac_FrameLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Files/Code/Console.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"

namespace {

constexpr int kDefaultBlock = 32;
// The largest picture read back (a window beyond it is not recorded).
constexpr int64_t kMaxPixels = int64_t(1) << 26;

FILE* g_log = nullptr;
int g_block = kDefaultBlock;
int64_t g_firstRoom = 0, g_lastRoom = INT64_MAX;  // room changes with pictures
std::vector<uint8_t> g_pixels;  // kept from frame to frame
std::vector<int> g_means;

// CLOCK_MONOTONIC does not follow wall-clock changes, so the gaps between lines give elapsed time.
int64_t MonotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

// "A-B" or "A": the room changes whose rooms get pictures; false for any
// other text.
static bool ParseRooms(const char* text, int64_t* first, int64_t* last)
{
    char* end = nullptr;
    // errno is cleared first because strtoll sets it only on overflow, and a leftover value would
    // reject good input.
    errno = 0;
    const long long a = strtoll(text, &end, 10);
    if (end == text || a < 0 || errno) return false;
    long long b = a;
    if (*end == '-') {
        const char* rest = end + 1;
        b = strtoll(rest, &end, 10);
        // The second number may not be below the first: "5-3" fails, while "3-5" gives 3 and 5.
        if (end == rest || b < a || errno) return false;
    }
    // Any trailing character fails the parse, as in "3x" or "3-5-7".
    if (*end) return false;
    *first = a;
    *last = b;
    return true;
}

bool FrameLog_Open(const char* path, int block, const char* rooms)
{
    // Closing first makes a repeated Open drop the old file and buffers before the new settings
    // apply.
    FrameLog_Close();
    if (!path || !*path) return false;
    // Block sizes outside 4..256 fall back to 32, so both 2 and 300 give 32.
    g_block = block >= 4 && block <= 256 ? block : kDefaultBlock;
    g_firstRoom = 0;
    g_lastRoom = INT64_MAX;
    // A bad range is reported and reset to cover every room, and the log still opens.
    if (rooms && *rooms && !ParseRooms(rooms, &g_firstRoom, &g_lastRoom)) {
        gMainConsole->Output("CORVANE_FRAME_LOG_ROOMS needs FIRST-LAST or one number, not \"%s\": every room has its "
                             "pictures\n",
                             rooms);
        g_firstRoom = 0;
        g_lastRoom = INT64_MAX;
    }
    g_log = fopen(path, "w");
    if (!g_log) {
        gMainConsole->Output("The frame log %s cannot be written (%s): no frames are recorded\n", path,
                             strerror(errno));
        // With g_log null, FrameLog_Record returns at once on every frame.
        return false;
    }
    return true;
}

void FrameLog_Close()
{
    if (g_log) fclose(g_log);
    g_log = nullptr;
    // Assigning an empty vector releases the kept storage, not just the elements.
    g_pixels = {};
    g_means = {};
}

bool FrameLog_On() { return g_log != nullptr; }

void FrameLog_BlockMeans(const uint8_t* rgba, int width, int height, int block, std::vector<int>* means,
                         int* columns, int* rows)
{
    means->clear();
    *columns = block > 0 && width > 0 ? width / block : 0;
    *rows = block > 0 && height > 0 ? height / block : 0;
    if (!rgba || *columns == 0 || *rows == 0) {
        *columns = *rows = 0;
        return;
    }
    means->assign(size_t(*columns) * size_t(*rows), 0);
    std::vector<int64_t> sums(size_t(*columns), 0);
    // The weights 299, 587 and 114 add up to 1000, so this divisor yields a mean luma of 0..255.
    // For example, an all-white 32-pixel block sums to 255*1000*1024 and gives 255.
    const int64_t count = int64_t(block) * block * 1000;
    for (int r = 0; r < *rows; ++r) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = r * block; y < (r + 1) * block; ++y) {
            // Row y from the top is row height - 1 - y of the picture read.
            const uint8_t* line = rgba + size_t(height - 1 - y) * size_t(width) * 4;
            for (int c = 0; c < *columns; ++c) {
                const uint8_t* p = line + size_t(c) * size_t(block) * 4;
                int64_t sum = 0;
                for (int x = 0; x < block; ++x, p += 4) sum += 299 * p[0] + 587 * p[1] + 114 * p[2];
                sums[size_t(c)] += sum;
            }
        }
        // Integer division truncates, so a mean of 127.9 is stored as 127.
        for (int c = 0; c < *columns; ++c) (*means)[size_t(r) * size_t(*columns) + size_t(c)] = int(sums[size_t(c)] / count);
    }
}

// For example, step 12, 3456 microseconds, 2 room changes, room "rm a" and a 2 x 1 grid of 10 and
// 20 give "12 3456 2 rm_a 2 1 10 20".
std::string FrameLog_Line(int64_t step, int64_t microseconds, int32_t roomChanges, const char* room, int columns,
                          int rows, const std::vector<int>& means)
{
    // The room's name as one word.
    std::string name = room && *room ? room : "-";
    // Control bytes and spaces become '_' so the name stays one field; the unsigned cast keeps
    // bytes above 127 as they are.
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    std::string line = std::to_string(step) + ' ' + std::to_string(microseconds) + ' ' + std::to_string(roomChanges) +
                       ' ' + name + ' ' + std::to_string(columns) + ' ' + std::to_string(rows);
    line.reserve(line.size() + means.size() * 4 + 1);
    for (int m : means) {
        line += ' ';
        line += std::to_string(m);
    }
    line += '\n';
    return line;
}

void FrameLog_Record(int width, int height)
{
    if (!g_log) return;
    const int64_t when = MonotonicMicroseconds();
    int columns = 0, rows = 0;
    // Frames outside the room range still get a line, with a 0 x 0 grid and no means.
    const bool picture = g_RoomChanges >= g_firstRoom && g_RoomChanges <= g_lastRoom;
    // kMaxPixels is 2^26, so 8192 x 8192 is still read, while any larger area is logged without a
    // picture.
    if (picture && width > 0 && height > 0 && int64_t(width) * height <= kMaxPixels) {
        g_pixels.resize(size_t(width) * size_t(height) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels.data());
        FrameLog_BlockMeans(g_pixels.data(), width, height, g_block, &g_means, &columns, &rows);
    } else {
        g_means.clear();
    }
    // Before any step has run, the step number is 0 rather than -1.
    const std::string line = FrameLog_Line(g_StepsRun > 0 ? g_StepsRun - 1 : 0, when, g_RoomChanges,
                                           Room_GetName(Current_Room), columns, rows, g_means);
    fputs(line.c_str(), g_log);
    // Whole lines on disk at once: a run that is stopped keeps every frame
    // it showed.
    fflush(g_log);
}
