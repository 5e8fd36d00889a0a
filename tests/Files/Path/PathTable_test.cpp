// The path table: adding, duplicating, assigning, deleting and finding paths;
// the PATH chunk written by the game data writer, damaged chunks; the older
// stream form (versions 420 and 800).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Path/Path_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/CStream.h"
#include "support/RunnerTestUtil.h"
#include "tools/gamedata/Writer.h"

namespace {

class PathTable : public ::testing::Test {
protected:
    void SetUp() override { g_ShowErrors = false; }  // an error box ends the game at the first report
    void TearDown() override
    {
        Path_Clear();
        g_ShowErrors = true;
    }

    // Adds one slot with Path_Add and appends each {x, y, speed} in the order given. An empty list
    // leaves the new path with no points. Returns the new index.
    static int32_t AddWith(std::initializer_list<PathPoint> points)
    {
        int32_t i = Path_Add();
        for (const PathPoint& p : points) Path_Get(i)->AddPoint(p.x, p.y, p.speed);
        return i;
    }
};

// Each new path gets the next index and the name "__newpath" followed by that index. It starts
// with no points, closed and at precision 4. An index of -1 or one past the last slot gives a null
// path, false from Path_Exists and the name "<undefined>".
TEST_F(PathTable, NewPathsTakeNewSlotsNamedAfterTheirIndex)
{
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_STREQ(Path_GetName(0), "__newpath0");
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_GetName(1), "__newpath1");
    CPath* p = Path_Get(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumber(), 0);
    EXPECT_TRUE(p->GetClosed());
    EXPECT_EQ(p->GetPrecision(), 4);
    // With slots 0 and 1 made, 2 is the first index past the end.
    for (int32_t bad : {-1, 2}) {
        EXPECT_EQ(Path_Get(bad), nullptr);
        EXPECT_FALSE(Path_Exists(bad));
        EXPECT_STREQ(Path_GetName(bad), "<undefined>");
    }
}

// Deleting leaves a hole that is never refilled. The count stays 5, the next add takes index 5
// rather than 3, and a second delete or a delete past the end returns false. An empty slot can't
// be duplicated, and its old name is no longer found.
TEST_F(PathTable, DeletedSlotsStayEmpty)
{
    for (int i = 0; i < 5; ++i) Path_Add();
    EXPECT_TRUE(Path_Delete(3));
    EXPECT_FALSE(Path_Delete(3));
    EXPECT_FALSE(Path_Delete(7));
    EXPECT_FALSE(Path_Exists(3));
    EXPECT_STREQ(Path_GetName(3), "<undefined>");
    EXPECT_EQ(Path_GetCount(), 5);
    EXPECT_EQ(Path_Add(), 5);
    EXPECT_STREQ(Path_GetName(5), "__newpath5");
    EXPECT_EQ(Path_Duplicate(3), -1);
    EXPECT_EQ(Path_Find("__newpath3"), -1);
}

// Duplicate appends the copy after every existing slot, here at 2 because slot 1 already exists.
// It names the copy after its new index and copies kind, closed flag, precision and points.
// Editing the copy leaves the source unchanged.
TEST_F(PathTable, DuplicatesAreIndependentCopies)
{
    int32_t a = AddWith({{1, 2, 50}, {3, 4, 60}});
    Path_Get(a)->SetKind(1);
    Path_Get(a)->SetClosed(false);
    Path_Get(a)->SetPrecision(7);
    AddWith({});
    EXPECT_EQ(Path_Duplicate(a), 2);
    EXPECT_STREQ(Path_GetName(2), "__newpath2");
    CPath* copy = Path_Get(2);
    EXPECT_EQ(copy->GetKind(), 1);
    EXPECT_FALSE(copy->GetClosed());
    EXPECT_EQ(copy->GetPrecision(), 7);
    ASSERT_EQ(copy->GetNumber(), 2);
    EXPECT_EQ(copy->GetPoint(1).speed, 60);
    copy->ChangePoint(0, 9, 9, 9);
    EXPECT_EQ(Path_Get(a)->GetPoint(0).x, 1);
}

TEST_F(PathTable, AssigningCopiesIntoTheTargetAndRefusesItself)
{
    AddWith({{0, 0, 100}, {10, 0, 100}});
    AddWith({});
    AddWith({{5, 5, 100}});
    {
        // The capture collects console output only while it is in scope. The braces end it before
        // the checks that follow.
        RunnerTest::ConsoleCapture console;
        EXPECT_FALSE(Path_Assign(2, 2));
        EXPECT_NE(console.Text().find("ERROR: Can not assign a path to itself!"), std::string::npos)
            << console.Text();
    }
    // The refused self-assignment left slot 2 with its single point.
    EXPECT_EQ(Path_Get(2)->GetNumber(), 1);
    // The first argument is the target and the second the source. Target 3 is past the end of a
    // three-slot table, and source 9 doesn't exist.
    EXPECT_FALSE(Path_Assign(3, 0));
    EXPECT_FALSE(Path_Assign(0, 9));

    // Slot 2 takes path 0's two points but keeps its own name.
    EXPECT_TRUE(Path_Assign(2, 0));
    EXPECT_EQ(Path_Get(2)->GetNumber(), 2);
    EXPECT_STREQ(Path_GetName(2), "__newpath2");

    // Into an emptied slot: a path comes back there, without a name, and a
    // search by name passes it by.
    Path_Delete(1);
    // Assigning into a deleted slot makes a path there again.
    EXPECT_TRUE(Path_Assign(1, 0));
    ASSERT_TRUE(Path_Exists(1));
    // The two points (0,0) and (10,0) on a closed path give 10 out and 10 back, so the length is
    // 20.
    EXPECT_FLOAT_EQ(Path_Get(1)->GetLength(), 20);  // closed, as new paths are
    EXPECT_STREQ(Path_GetName(1), "");
    // The empty name of the refilled slot is never matched, even when searched for exactly.
    EXPECT_EQ(Path_Find(""), -1);
    EXPECT_EQ(Path_Find("__newpath2"), 2);
}

// A game data file with the given paths; the PATH chunk's payload and the
// whole file.
struct LoadedFile {
    // The whole written file. payload is the file offset of the PATH chunk's contents and size is
    // their length. Span covers the whole file, which the loader is given alongside the payload;
    // the damage cases below show it rejects records that point outside it.
    gdw::Bytes bytes;
    uint32_t payload = 0, size = 0;
    GameDataSpan Span() const { return GameDataSpan{bytes.data(), bytes.size()}; }
};

// Each std::nullopt adds a default entry to game.paths, which loads as an empty slot, as the next
// test shows. If no PATH chunk is found, the EXPECT fails and payload and size stay 0.
LoadedFile WriteWith(const std::vector<std::optional<gdw::Path>>& paths)
{
    gdw::Game game;
    for (const auto& p : paths) {
        if (p)
            game.AddPath(*p);
        else
            game.paths.emplace_back();
    }
    game.EnsurePathChunk();
    gdw::Output out = gdw::Write(game);
    LoadedFile f;
    f.bytes = out.bytes;
    const gdw::ChunkInfo* chunk = out.layout.Find("PATH");
    EXPECT_NE(chunk, nullptr);
    if (chunk) {
        f.payload = chunk->payload;
        f.size = chunk->size;
    }
    return f;
}

// closed is written as a full 32-bit word, so values other than 0 and 1, such as 7, can be stored.
gdw::Path MakePath(const std::string& name, int32_t kind, int32_t closed, int32_t precision,
                   std::vector<gdw::PathPoint> points)
{
    gdw::Path p;
    p.name = name;
    p.kind = kind;
    p.closed = closed;
    p.precision = precision;
    p.points = std::move(points);
    return p;
}

TEST_F(PathTable, TheWrittenPathChunkLoadsAsStored)
{
    LoadedFile f = WriteWith({MakePath("pth_a", 0, 0, 4, {{0, 0, 100}, {30, 40, 50}}), std::nullopt,
                              MakePath("pth_b", 2, 7, 12, {{1, 1, 100}, {2, 2, 100}}),
                              MakePath("pth_a", 1, 1, 3, {}), MakePath("pth_c", 1, 0, 2, {{0, 0, 100}})});
    // The count of 5 after the load shows the table is replaced, not appended to.
    Path_Add();  // replaced by the load
    ASSERT_TRUE(Path_Load(f.bytes.data() + f.payload, f.size, f.Span()));
    EXPECT_EQ(Path_GetCount(), 5);
    EXPECT_FALSE(Path_Exists(1));
    CPath* a = Path_Get(0);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->GetClosed());
    // An open path from (0,0) to (30,40) has length sqrt(900 + 1600) = 50.
    EXPECT_FLOAT_EQ(a->GetLength(), 50);
    EXPECT_EQ(a->GetPoint(1).speed, 50);
    // Kind 2 is computed as straight and reported as stored; a closed word
    // of 7 is closed; precision 12 is kept.
    CPath* b = Path_Get(2);
    EXPECT_EQ(b->GetKind(), 2);
    EXPECT_TRUE(b->GetClosed());
    EXPECT_EQ(b->GetPrecision(), 12);
    // As a closed straight path of two points, the curve runs p0, p1 and back to p0: 3 points.
    EXPECT_EQ(b->GetCurveCount(), 3);
    // No points: queries give (0, 0) and speed 100.
    EXPECT_EQ(Path_Get(3)->GetNumber(), 0);
    EXPECT_EQ(Path_Get(3)->SpeedAt(0.5f), 100);
    EXPECT_STREQ(Path_GetName(4), "pth_c");
    // Names compare exactly; the lower index wins.
    EXPECT_EQ(Path_Find("pth_a"), 0);
    EXPECT_EQ(Path_Find("PTH_A"), -1);
}

TEST_F(PathTable, DamagedChunksFailCleanly)
{
    LoadedFile f = WriteWith({MakePath("pth_a", 0, 0, 4, {{0, 0, 100}, {30, 40, 50}})});
    // The word after the count is the file offset of the first path record. Within a record, the
    // name is at +0 and the point count at +16.
    const uint32_t record = gdw::ReadU32(f.bytes, f.payload + 4);
    // Each case overwrites one 32-bit little-endian word in a fresh copy of the file.
    struct Damage {
        const char* what;
        uint32_t at;   // file offset of the word
        uint32_t value;
        size_t size;   // payload size given to the loader (0: the chunk's)
    } cases[] = {
        {"count past the chunk", f.payload, 3, 0},
        {"record outside the file", f.payload + 4, uint32_t(f.bytes.size()), 0},
        {"record at the last bytes", f.payload + 4, uint32_t(f.bytes.size() - 8), 0},
        {"points past the file", record + 16, 0x10000000, 0},
        {"name outside the file", record, 0xFFFFFF00u, 0},
        {"a chunk shorter than its count word", f.payload, 1, 3},
    };
    // Path_Add before each load puts a slot in the table, so a count of 0 afterwards shows that a
    // failed load empties the table.
    for (const Damage& d : cases) {
        LoadedFile bad = f;
        // Stores d.value least significant byte first.
        for (int i = 0; i < 4; ++i) bad.bytes[d.at + i] = uint8_t(d.value >> (8 * i));
        Path_Add();
        RunnerTest::ConsoleCapture console;
        // A d.size of 3 gives the loader a payload shorter than the 4-byte count word.
        EXPECT_FALSE(Path_Load(bad.bytes.data() + bad.payload, d.size ? d.size : bad.size, bad.Span())) << d.what;
        EXPECT_NE(console.Text().find("The path chunk is damaged"), std::string::npos) << d.what;
        EXPECT_EQ(Path_GetCount(), 0) << d.what;
    }
}

// --- The older stream form ----------------------------------------------------------------------

void WritePathStream(CStream& s, int32_t version, std::vector<PathPoint> points)
{
    // The path version comes first. 530 loads, while 531 is used below as a version that is
    // refused.
    s.WriteInteger(version);
    s.WriteInteger(1);      // smooth
    s.WriteBoolean(false);  // open
    // Precision, which the load test reads back as 3.
    s.WriteInteger(3);
    // The point count, followed by x, y and speed as reals for each point.
    s.WriteInteger(int32_t(points.size()));
    for (const PathPoint& p : points) {
        s.WriteReal(p.x);
        s.WriteReal(p.y);
        s.WriteReal(p.speed);
    }
}

// A slot entry: present flag, name, path stream.
void WriteSlot(CStream& s, const char* name, int32_t version = 530)
{
    // An absent slot writes only its flag.
    s.WriteBoolean(name != nullptr);
    if (!name) return;
    s.WriteString(name);
    // Three fixed points. The third point's y of 10 is what the load test checks.
    WritePathStream(s, version, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}});
}

// The caller owns the returned stream and deletes it. badSlot gives that slot path version 531, so
// the load stops there.
CStream* TableStream(int32_t version, const std::vector<const char*>& names, int32_t badSlot = -1)
{
    CStream* s = new CStream();
    s->WriteInteger(version);
    s->WriteInteger(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        const int32_t pathVersion = int32_t(i) == badSlot ? 531 : 530;
        // In version 800 each slot is compressed on its own.
        if (version == 800) {
            CStream entry;
            WriteSlot(entry, names[i], pathVersion);
            // The slot's bytes are copied into a stream sized to exactly entry.GetPosition(), so
            // only the written bytes reach the compressor.
            CStream exact(entry.GetPosition());
            memcpy(exact.GetMemory(), entry.GetMemory(), size_t(entry.GetPosition()));
            ZCompressStream(s, &exact);
        } else {
            WriteSlot(*s, names[i], pathVersion);
        }
    }
    // Rewound so the loader reads from the table version onwards.
    s->SetPosition(0);
    return s;
}

// Both stream versions must give the same table: slot 1 absent and the paths as WriteSlot wrote
// them.
TEST_F(PathTable, StreamTablesOfBothVersionsLoad)
{
    for (int32_t version : {420, 800}) {
        CStream* s = TableStream(version, {"first", nullptr, "third"});
        ASSERT_TRUE(Path_LoadFromStream(s)) << version;
        delete s;
        EXPECT_EQ(Path_GetCount(), 3);
        EXPECT_FALSE(Path_Exists(1));
        EXPECT_STREQ(Path_GetName(2), "third");
        CPath* p = Path_Get(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetKind(), 1);
        EXPECT_FALSE(p->GetClosed());
        EXPECT_EQ(p->GetPrecision(), 3);
        EXPECT_EQ(p->GetPoint(2).y, 10);
    }
}

TEST_F(PathTable, BadStreamsStopTheLoad)
{
    // Another table version empties the table and fails.
    Path_Add();
    // Table version 421 is neither of the two accepted forms.
    CStream* s = TableStream(421, {"a"});
    EXPECT_FALSE(Path_LoadFromStream(s));
    delete s;
    EXPECT_EQ(Path_GetCount(), 0);

    // A path stream of another version: the slots before it stay.
    s = TableStream(420, {"a", "b", "c"}, 1);
    EXPECT_FALSE(Path_LoadFromStream(s));
    delete s;
    // Slot 0 was loaded before the bad slot 1, and slot 2 was never reached.
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_FALSE(Path_Exists(2));

    // A count the stream cannot hold, truncated points, damaged zlib data.
    CStream huge;
    huge.WriteInteger(420);
    // A slot count with nothing after it. The load must fail instead of reading past the end.
    huge.WriteInteger(0x7FFFFFFF);
    huge.SetPosition(0);
    EXPECT_FALSE(Path_LoadFromStream(&huge));
    CStream truncated;
    truncated.WriteInteger(420);
    truncated.WriteInteger(1);
    truncated.WriteBoolean(true);
    truncated.WriteString("x");
    WritePathStream(truncated, 530, {});
    // Steps back over the point count, the last word written when there are no points, so the next
    // write replaces it.
    truncated.Seek(-4, 1);
    truncated.WriteInteger(1000000);  // more points than the stream holds
    truncated.SetPosition(0);
    EXPECT_FALSE(Path_LoadFromStream(&truncated));
    CStream zipped;
    // After table version 800 and a count of 1, the following words stand where a compressed slot
    // would be and are not valid zlib data.
    zipped.WriteInteger(800);
    zipped.WriteInteger(1);
    zipped.WriteInteger(4);
    zipped.WriteInteger(0x12345678);
    zipped.SetPosition(0);
    EXPECT_FALSE(Path_LoadFromStream(&zipped));
}

}  // namespace
