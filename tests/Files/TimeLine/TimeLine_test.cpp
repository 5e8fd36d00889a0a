// Timelines: moments and their lookup, run-time edits, the table, and the
// TMLN chunk made by the game data writer (damaged ones included).

#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Event.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "tests/support/RunnerTestUtil.h"
#include "tools/gamedata/Writer.h"

namespace {

class TimeLines : public testing::Test {
protected:
    void TearDown() override
    {
        // The timeline table and the code list are global, so each test starts from empty ones.
        TimeLine_FreeAll();
        CodeList_Clear();
    }

    static std::vector<int32_t> Times(const CTimeLine* t)
    {
        std::vector<int32_t> times;
        for (int32_t i = 0; i < t->GetMomentCount(); ++i) times.push_back(t->GetMomentTime(i));
        return times;
    }
    // A script index is stored as the odd value 2s + 1. The low bit tells it apart from a handler
    // pointer, whose low bit is clear (the chunk test checks this).
    static uintptr_t Script(int32_t s) { return uintptr_t(s) * 2 + 1; }

    // Loads the game's TMLN chunk.
    bool Load(const gdw::Game& game, const std::function<void(gdw::Bytes&)>& damage = nullptr)
    {
        // The game is written with the game data writer, and the TMLN chunk is found in the
        // layout. The optional damage is applied to the bytes before loading. The whole file is
        // passed as the span because offsets in the chunk point anywhere in the file.
        out = gdw::Write(game);
        const gdw::ChunkInfo* c = out.layout.Find("TMLN");
        EXPECT_NE(c, nullptr);
        if (!c) return false;
        if (damage) damage(out.bytes);
        GameDataSpan span{out.bytes.data(), out.bytes.size()};
        return TimeLine_Load(out.bytes.data() + c->payload, c->size, span);
    }
public:
    void Put32(uint32_t offset, uint32_t value)
    {
        // The value is written little-endian: byte i takes bits 8i to 8i+7.
        for (int i = 0; i < 4; ++i) out.bytes[offset + i] = uint8_t(value >> (8 * i));
    }

    gdw::Output out;
};

TEST_F(TimeLines, MomentLookups)
{
    CTimeLine t;
    // FindMoment gives the index of the first moment at or after the position, which is the count
    // when there is none. FindMomentAtOrBefore gives -1 when there is none.
    EXPECT_EQ(t.FindMoment(3), 0) << "no moments: the count";
    EXPECT_EQ(t.FindMomentAtOrBefore(3), -1);
    for (int32_t time : {10, 20, 30}) t.AddMoment(time, 0);
    struct Case {
        double position;
        int32_t atOrAfter, atOrBefore;
    };
    // For example, at 15.5 the moment at or after is index 1 (time 20) and the one at or before is
    // index 0 (time 10). At 30.5 the first gives 3, the count.
    for (const Case& c : {Case{15.5, 1, 0}, Case{5, 0, -1}, Case{10, 0, 0}, Case{30, 2, 2}, Case{30.5, 3, 2},
                          Case{-1e9, 0, -1}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(t.FindMoment(c.position), c.atOrAfter);
        EXPECT_EQ(t.FindMomentAtOrBefore(c.position), c.atOrBefore);
    }
    EXPECT_EQ(t.FindMomentExact(20), 1);
    EXPECT_EQ(t.FindMomentExact(21), -1);
    // An index out of range gives event 0 and time 0.
    EXPECT_EQ(t.GetEvent(3), 0u);
    EXPECT_EQ(t.GetEvent(-1), 0u);
    EXPECT_EQ(t.GetMomentTime(3), 0);
    EXPECT_EQ(t.m_pSelf, &t);
}

TEST_F(TimeLines, AddSetAndClearMoments)
{
    CTimeLine t;
    // The moments are added out of order, and the timeline keeps them sorted by time.
    t.AddMoment(20, 2);
    t.AddMoment(10, 1);
    t.AddMoment(30, 3);
    EXPECT_EQ(Times(&t), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(t.GetEvent(0), Script(1));
    EXPECT_EQ(t.GetMomentTime(t.GetMomentCount() - 1), 30) << "the max moment";

    t.AddMoment(20, 9);  // a moment of that time exists: nothing
    EXPECT_EQ(t.GetMomentCount(), 3);
    EXPECT_EQ(t.GetEvent(1), Script(2));
    t.SetMomentScript(20, 9);  // what timeline_moment_add_script does then
    EXPECT_EQ(t.GetEvent(1), Script(9));
    EXPECT_EQ(t.GetMomentCount(), 3);
    t.SetMomentScript(25, 4);  // no such moment: nothing
    EXPECT_EQ(t.GetMomentCount(), 3);

    // Handlers read from the game data are owned and released with their
    // moment (the sanitizers check).
    CEvent* handler = new CEvent();
    handler->Init(-1);
    // Here the event is the handler's own pointer, not an encoded script.
    t.AddEvent(30, handler);
    EXPECT_EQ(t.GetEvent(2), reinterpret_cast<uintptr_t>(handler));
    t.SetMomentScript(30, 5);
    t.AddEvent(40, new CEvent());

    // Clearing a moment removes it, and the later moments move down one index.
    t.ClearMoment(20);
    EXPECT_EQ(Times(&t), (std::vector<int32_t>{10, 30, 40}));
    EXPECT_EQ(t.GetEvent(0), Script(1));
    EXPECT_EQ(t.GetEvent(1), Script(5));
    t.ClearMoment(25);
    t.ClearMoment(99);
    EXPECT_EQ(t.GetMomentCount(), 3);
    t.Clear();
    EXPECT_EQ(t.GetMomentCount(), 0);
    t.AddMoment(1, 0);
    EXPECT_EQ(Times(&t), std::vector<int32_t>{1});
}

TEST_F(TimeLines, TableAddDeleteAndNames)
{
    // Each new timeline is named "__newtimeline" followed by the table's count at the time of the
    // call.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TimeLine_Add(), i);
    EXPECT_STREQ(TimeLine_GetName(4), "__newtimeline4");
    TimeLine_Get(2)->AddMoment(7, 1);
    // Deleting a timeline shifts the later entries down while they keep their names. With the
    // count now 4, index 4 is out of range.
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2");
    EXPECT_EQ(TimeLine_Get(1)->GetMomentTime(0), 7);
    EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline4");
    EXPECT_FALSE(TimeLine_Delete(4));
    EXPECT_FALSE(TimeLine_Delete(-1));
    // The new entry's name repeats index 3's, so Find returns the first match, index 3.
    EXPECT_EQ(TimeLine_Add(), 4);
    EXPECT_STREQ(TimeLine_GetName(4), "__newtimeline4") << "named by the count at the call";
    EXPECT_EQ(TimeLine_Find("__newtimeline4"), 3) << "the first of that name";
    EXPECT_EQ(TimeLine_Find("nothing"), -1);
    EXPECT_STREQ(TimeLine_GetName(5), "<undefined>");
    EXPECT_FALSE(TimeLine_Exists(5));
}

TEST_F(TimeLines, ChunkLoadsMomentsAndNames)
{
    gdw::Game game;
    int code = game.AddCode("qvl_Timeline_tl_a_0");
    game.AddTimeline(gdw::Timeline{std::string("tl_a"), {gdw::Moment(0, code), gdw::Moment(15, code)}});
    // An empty slot still takes up an index and counts, but it does not exist as a timeline and
    // has no name.
    game.timelines.push_back(std::nullopt);
    gdw::Timeline empty{std::string("tl_empty"), {}};
    game.AddTimeline(empty);
    ASSERT_TRUE(Load(game));
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_empty"), 2);
    CTimeLine* t = TimeLine_Get(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Times(t), (std::vector<int32_t>{0, 15}));
    // A moment read from the chunk holds a handler pointer (low bit clear) whose code is the one
    // the writer added.
    auto* handler = reinterpret_cast<CEvent*>(t->GetEvent(1));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(t->GetEvent(1) & 1, 0u);
    ASSERT_NE(handler->m_pCode, nullptr);
    EXPECT_EQ(handler->m_pCode->m_index, code);
    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(TimeLine_Get(2)->GetMomentCount(), 0);

    // A second chunk walk starts from an empty table.
    TimeLine_ResetTable();
    EXPECT_EQ(TimeLine_Count(), 0);
}

TEST_F(TimeLines, DamagedChunksFailTheLoad)
{
    gdw::Game game;
    int code = game.AddCode("qvl_t");
    game.AddTimeline(gdw::Timeline{std::string("tl"), {gdw::Moment(1, code), gdw::Moment(2, code)}});
    struct Case {
        const char* what;
        std::function<void(TimeLines*, uint32_t record, uint32_t end)> damage;
    };
    // Each case points an offset at the end of the file or past it, or writes a huge count, in the
    // first timeline's record or in the chunk header.
    const Case cases[] = {
        {"record offset", [](TimeLines* t, uint32_t, uint32_t end) {
             t->Put32(t->out.layout.Find("TMLN")->payload + 4, end);
         }},
        {"name", [](TimeLines* t, uint32_t rec, uint32_t end) { t->Put32(rec, end); }},
        {"moment count", [](TimeLines* t, uint32_t rec, uint32_t) { t->Put32(rec + 4, 0x20000000u); }},
        {"event entry", [](TimeLines* t, uint32_t rec, uint32_t end) { t->Put32(rec + 12, end - 4); }},
        {"action record", [](TimeLines* t, uint32_t rec, uint32_t end) {
             uint32_t entry = gdw::ReadU32(t->out.bytes, rec + 12);
             t->Put32(entry + 8, end - 8);
         }},
        {"table count", [](TimeLines* t, uint32_t, uint32_t) {
             t->Put32(t->out.layout.Find("TMLN")->payload, 0x10000000u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        // rec is the first timeline record's offset from the writer's layout, and end is the
        // file's size.
        bool ok = Load(game, [&](gdw::Bytes& bytes) { c.damage(this, out.layout.Symbol("TMLN[0]"), uint32_t(bytes.size())); });
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        // Each damaged load must fail and print a line containing "damaged". The table is reset
        // before the next case.
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
        TimeLine_ResetTable();
    }
}

}  // namespace
