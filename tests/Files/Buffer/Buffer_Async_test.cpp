// Asynchronous buffer saves and loads: single requests and groups, where
// their files go and come from, the result map, group misuse, and the
// Save/Load event (other 72) in a running game.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Map.h"
#include "support/RunnerTestUtil.h"
#include "tests/Files/Buffer/BufferTestUtil.h"
#include "tests/Files/Code/value_test_support.h"
#include "tests/Files/Run/run_test_support.h"

namespace {

using buffertest::Value;
using RunnerTest::MapEntryText;

// Each test starts headless with the error flags cleared, no buffers, no async group state, no
// requests, and freshly registered buffer functions; TearDown clears the same state and frees the
// function table and file whitelist, so nothing carries over to the next test.
class AsyncBuffers : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_ShowErrors = false;
        g_ErrorEnding = false;
        g_ErrorSilent = false;
        g_RunFailed = false;
        Buffer_DeleteAll();
        BufferAsync_Reset();
        AsyncRequest_FreeAll();
        InitBufferFunctions();
    }
    void TearDown() override
    {
        AsyncRequest_FreeAll();
        BufferAsync_Reset();
        Buffer_DeleteAll();
        Code_Function_Free();
        FileWhitelist_Free(&g_FileWhitelist);
        g_ErrorSilent = false;
    }

    // The real result (-999 for any other kind).
    double Call(BuiltinRoutine routine, std::vector<Value> args)
    {
        Value result = buffertest::CallRoutine(routine, args, &output);
        return result.Kind() == VALUE_REAL ? result.v.val : -999.0;
    }
    // Each argument is built in place by emplace_back, so a double becomes a real Value and a
    // const char* a string Value.
    template <class... T>
    double Call(BuiltinRoutine routine, T... values)
    {
        std::vector<Value> args;
        (args.emplace_back(values), ...);
        return Call(routine, std::move(args));
    }
    // A buffer of the bytes.
    int32_t Filled(const std::string& bytes, int32_t kind = eBuffer_Fixed)
    {
        // The buffer is exactly as long as the bytes, so region checks against its end are tight.
        int32_t id = Buffer_Create(int32_t(bytes.size()), kind, 1);
        memcpy(Buffer_Get(id)->m_pData, bytes.data(), bytes.size());
        return id;
    }
    // What the next dispatch does: every save/load request's work, then its
    // result taken off the queue.  The maps are kept for the checks.
    std::vector<RunnerTest::PostedResult> Dispatch()
    {
        // Runs the progress hook of every pending request, which is where the save or load happens
        // and its result is posted; requests without a hook are skipped.
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_pProgress) c->m_pProgress(c);
        std::vector<RunnerTest::PostedResult> results = RunnerTest::TakePostedResults();
        // Kept so that FreeMaps can destroy every posted map at the end of a test.
        maps.insert(maps.end(), results.begin(), results.end());
        return results;
    }
    // Writes a file into the runner's save area.
    void SaveWrite(const std::string& name, const std::string& text)
    {
        // saveArea lies under root; dropping root and its slash gives the relative path that
        // area.Write expects.
        area.Write(area.saveArea.substr(area.root.size() + 1) + "/" + name, text);
    }
    std::string Entry(int map, const char* key) { return MapEntryText(map, key); }
    int Requests() const
    {
        int n = 0;
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext) ++n;
        return n;
    }
    void FreeMaps()
    {
        // A map below 0 means none was posted, so there is nothing to destroy.
        for (auto& r : maps)
            if (r.map >= 0) DsMap_Destroy(r.map);
        maps.clear();
    }

    // game is built from area, so area must be declared first; members are constructed in
    // declaration order.
    RunnerTest::TempArea area;
    RunnerTest::GameInArea game{area};
    std::string output;
    std::vector<RunnerTest::PostedResult> maps;
};

TEST_F(AsyncBuffers, ASaveOutsideAGroupWritesUnderDefaultWithTheBytesOfTheRequest)
{
    const int32_t buffer = Filled("hello");
    // Offset 1 and size 3 of "hello" select "ell"; the bytes are taken when the request is made,
    // so the 'X' written next never reaches the file.
    const double id = Call(F_BUFFER_Save_Async, double(buffer), "greeting.txt", 1.0, 3.0);
    EXPECT_GE(id, 0.0);
    EXPECT_EQ(Requests(), 1);
    // Changing the buffer now does not change what is written.
    Buffer_Get(buffer)->m_pData[1] = 'X';
    // The file is written only during Dispatch, so it reads as empty before then.
    EXPECT_EQ(area.ReadText(area.SavePath("default/greeting.txt")), "") << "nothing before the dispatch";
    auto results = Dispatch();
    ASSERT_EQ(results.size(), 1u);
    // Subtype 72 is the Save/Load event; its map carries the request id, status 1 for success and
    // error 0.
    EXPECT_EQ(results[0].subtype, 72);
    EXPECT_EQ(Entry(results[0].map, "id"), std::to_string(int(id)));
    EXPECT_EQ(Entry(results[0].map, "status"), "1");
    EXPECT_EQ(Entry(results[0].map, "error"), "0");
    EXPECT_EQ(area.ReadText(area.SavePath("default/greeting.txt")), "ell");
    FreeMaps();
}

TEST_F(AsyncBuffers, AGroupOfTwoSavesIsOneRequest)
{
    const int32_t a = Filled("first"), b = Filled("second");
    Call(F_BUFFER_Async_Group_Begin, "slot1");
    EXPECT_STREQ(BufferAsync_OpenGroup(), "slot1");
    // Inside a group a save returns -1 and queues nothing; the group's end makes the single
    // request and returns its id.
    EXPECT_EQ(Call(F_BUFFER_Save_Async, double(a), "a.dat", 0.0, 5.0), -1.0);
    EXPECT_EQ(Call(F_BUFFER_Save_Async, double(b), "b.dat", 0.0, 6.0), -1.0);
    EXPECT_EQ(Requests(), 0);
    const double id = Call(F_BUFFER_Async_Group_End);
    EXPECT_GE(id, 0.0);
    EXPECT_EQ(BufferAsync_OpenGroup(), nullptr);
    EXPECT_EQ(Requests(), 1);
    auto results = Dispatch();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Entry(results[0].map, "id"), std::to_string(int(id)));
    EXPECT_EQ(Entry(results[0].map, "status"), "1");
    EXPECT_EQ(area.ReadText(area.SavePath("slot1/a.dat")), "first");
    EXPECT_EQ(area.ReadText(area.SavePath("slot1/b.dat")), "second");
    FreeMaps();
}

TEST_F(AsyncBuffers, LoadsLookInTheGroupThenUnderTheBareName)
{
    // In the group, level.dat is found in the save area's slot2 folder; the later load outside a
    // group finds intro.dat in the bundle by its bare name, as numBundleFiles 1 shows.
    SaveWrite("slot2/level.dat", std::string("ABCDEFGH"));
    area.Write("bundle/intro.dat", std::string("0123456789"));
    const int32_t level = Buffer_Create(8, eBuffer_Fixed, 1);
    const int32_t intro = Buffer_Create(4, eBuffer_Fixed, 1);
    Call(F_BUFFER_Async_Group_Begin, "slot2");
    // Offset 2 and size 4: the file's first four bytes "ABCD" go to bytes 2 to 5 of the 8-byte
    // buffer.
    Call(F_BUFFER_Load_Async, double(level), "level.dat", 2.0, 4.0);
    const double id = Call(F_BUFFER_Async_Group_End);
    EXPECT_NE(output.find("LOAD: checking file level.dat\n"), std::string::npos) << output;
    EXPECT_NE(output.find("LOAD: numFiles 1, numBundleFiles 0\n"), std::string::npos) << output;
    // A size -1 load of a 10-byte file grows even a fixed 4-byte buffer.
    const double single = Call(F_BUFFER_Load_Async, double(intro), "intro.dat", 0.0, -1.0);
    // CallRoutine replaces output on each call, so this holds only the single load's prints.
    EXPECT_EQ(output, "LOAD: checking file intro.dat\nLOAD: numFiles 1, numBundleFiles 1\n");
    EXPECT_GE(single, 0.0);
    auto results = Dispatch();
    ASSERT_EQ(results.size(), 2u);
    for (auto& r : results) {
        EXPECT_EQ(r.subtype, 72);
        EXPECT_EQ(Entry(r.map, "status"), "1") << Entry(r.map, "id");
    }
    // Bytes 0-1 and 6-7 keep the zeros from creation; only the requested region was filled.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(level)->m_pData), 8), std::string("\0\0ABCD\0\0", 8));
    ASSERT_EQ(Buffer_Get(intro)->m_Size, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(intro)->m_pData), 10), "0123456789");
    (void)id;
    FreeMaps();
}

TEST_F(AsyncBuffers, FilesThatCannotBeReadOrWrittenGiveStatusZero)
{
    // The two missing loads share one group and give one result; the blocked save is a second
    // group, so two results come back, both with status 0.
    const int32_t buffer = Buffer_Create(4, eBuffer_Grow, 1);
    Call(F_BUFFER_Async_Group_Begin, "nothing");
    Call(F_BUFFER_Load_Async, double(buffer), "missing1.dat", 0.0, -1.0);
    Call(F_BUFFER_Load_Async, double(buffer), "missing2.dat", 0.0, -1.0);
    Call(F_BUFFER_Async_Group_End);
    // A save into a folder that cannot be made: a file stands where the
    // group's folder would be.
    SaveWrite("blocked", std::string("a file"));
    Call(F_BUFFER_Async_Group_Begin, "blocked");
    Call(F_BUFFER_Save_Async, double(buffer), "x.dat", 0.0, 4.0);
    Call(F_BUFFER_Async_Group_End);
    auto results = Dispatch();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Entry(results[0].map, "status"), "0");
    EXPECT_EQ(Entry(results[1].map, "status"), "0");
    // The failed loads leave the grow buffer at its original 4 bytes.
    EXPECT_EQ(Buffer_Get(buffer)->m_Size, 4);
    FreeMaps();
}

TEST_F(AsyncBuffers, UnknownBuffersAndRegionsOutsideThemAreRefused)
{
    const int32_t buffer = Filled("0123");
    struct {
        BuiltinRoutine routine;
        double id, offset, size;
        const char* message;
    } bad[] = {
        {F_BUFFER_Save_Async, 9, 0, 1, "buffer_save_async: invalid buffer or region"},
        {F_BUFFER_Save_Async, double(buffer), 2, 3, "buffer_save_async: invalid buffer or region"},
        {F_BUFFER_Save_Async, double(buffer), -1, 2, "buffer_save_async: invalid buffer or region"},
        {F_BUFFER_Save_Async, double(buffer), 0, -1, "buffer_save_async: invalid buffer or region"},
        {F_BUFFER_Load_Async, 9, 0, 1, "buffer_load_async: invalid buffer or region"},
        {F_BUFFER_Load_Async, double(buffer), 5, 1, "buffer_load_async: invalid buffer or region"},
        {F_BUFFER_Load_Async, double(buffer), -3, 1, "buffer_load_async: invalid buffer or region"},
    };
    // Each bad call must return -1, print its message and queue nothing: offset 2 + size 3 = 5
    // exceeds the 4-byte buffer, and negative offsets or sizes and unknown ids fail the same way.
    for (auto& c : bad) {
        EXPECT_EQ(Call(c.routine, c.id, "f.dat", c.offset, c.size), -1.0) << c.message;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(Requests(), 0) << c.message;
    }
    // The whole buffer, and an empty region at its end, are fine.
    EXPECT_GE(Call(F_BUFFER_Save_Async, double(buffer), "all.dat", 0.0, 4.0), 0.0);
    // Offset 4 with size 0 is an empty region at the end; it is accepted and writes an empty file.
    EXPECT_GE(Call(F_BUFFER_Save_Async, double(buffer), "none.dat", 4.0, 0.0), 0.0);
    Dispatch();
    EXPECT_EQ(area.ReadText(area.SavePath("default/all.dat")), "0123");
    EXPECT_EQ(area.Read(area.SavePath("default/none.dat")).size(), 0u);
    FreeMaps();
}

TEST_F(AsyncBuffers, ABufferDeletedBeforeTheDispatchIsNotTouched)
{
    SaveWrite("default/data.dat", std::string("payload"));
    const int32_t buffer = Buffer_Create(4, eBuffer_Grow, 1);
    Call(F_BUFFER_Load_Async, double(buffer), "data.dat", 0.0, -1.0);
    // Deleted after the request but before dispatch; the next Buffer_Create takes the same id.
    Buffer_Delete(buffer);
    // The slot is taken again by a new buffer: it must not receive the file.
    const int32_t other = Buffer_Create(2, eBuffer_Fixed, 1);
    ASSERT_EQ(other, buffer);
    auto results = Dispatch();
    ASSERT_EQ(results.size(), 1u);
    // The load reports status 0 and leaves the new buffer at its 2 zero bytes.
    EXPECT_EQ(Entry(results[0].map, "status"), "0");
    EXPECT_EQ(Buffer_Get(other)->m_Size, 2);
    EXPECT_EQ(Buffer_Get(other)->m_pData[0], 0);

    // The same for a load still pending in an open group.
    const int32_t pending = Buffer_Create(4, eBuffer_Grow, 1);
    Call(F_BUFFER_Async_Group_Begin, "default");
    Call(F_BUFFER_Load_Async, double(pending), "data.dat", 0.0, -1.0);
    // The buffer is deleted while its load is still held in the open group; the group's end still
    // makes a request, which then reports status 0.
    Buffer_DeleteAll();
    Call(F_BUFFER_Async_Group_End);
    results = Dispatch();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(Entry(results[0].map, "status"), "0");
    FreeMaps();
}

TEST_F(AsyncBuffers, GroupOptionsAreStored)
{
    // Text and flag options return 1, the numeric slot options 0, and an unknown key 0 with a
    // printed message; GetOptions shows that every known value was stored.
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "subtitle", "Saving..."), 1.0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "slottitle", "Slot A"), 1.0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "showdialog", 0.0), 1.0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "savepadindex", 2.0), 0.0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "saveslotsize", 4096.0), 0.0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "colour", 1.0), 0.0);
    EXPECT_EQ(output, "unknown option colour passed to F_BUFFER_Async_Group_Option\n");
    const BufferAsyncOptions o = BufferAsync_GetOptions();
    EXPECT_STREQ(o.subtitle, "Saving...");
    EXPECT_STREQ(o.slotTitle, "Slot A");
    EXPECT_FALSE(o.showDialog);
    EXPECT_EQ(o.savePadIndex, 2);
    EXPECT_EQ(o.saveSlotSize, 4096);

    // "temprloc": names under that location are used as they are.
    const std::string outside = area.root + "/elsewhere/";
    // Once temprloc is set, LoadSave_MapToSaveArea leaves a name already under that location
    // unchanged.
    EXPECT_EQ(Call(F_BUFFER_Async_Group_Option, "temprloc", outside.c_str()), 0.0);
    char mapped[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(mapped, sizeof mapped, (outside + "x.dat").c_str());
    EXPECT_EQ(std::string(mapped), outside + "x.dat");
}

TEST_F(AsyncBuffers, MisuseIsAScriptError)
{
    const int32_t buffer = Filled("ab");
    SilentErrors silent;
    struct {
        std::function<double()> call;
        double result;
    } cases[] = {
        {[&] { return Call(F_BUFFER_Async_Group_End); }, -1.0},  // no matching begin
        {[&] {
             Call(F_BUFFER_Async_Group_Begin, "empty");
             return Call(F_BUFFER_Async_Group_End);  // no content
         },
         -1.0},
        {[&] { return Call(F_BUFFER_Async_Group_Begin, "with/slash"), 0.0; }, 0.0},
        {[&] { return Call(F_BUFFER_Async_Group_Begin, "with space"), 0.0; }, 0.0},
    };
    // Each case must raise a script error and leave no group open; g_RunFailed is cleared first so
    // that an earlier case cannot satisfy the check.
    for (auto& c : cases) {
        g_RunFailed = false;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_TRUE(g_RunFailed);
        EXPECT_EQ(BufferAsync_OpenGroup(), nullptr);
    }
    g_RunFailed = false;
    // The second begin fails and "one" stays open, so the save below goes into it.
    Call(F_BUFFER_Async_Group_Begin, "one");
    Call(F_BUFFER_Async_Group_Begin, "two");
    EXPECT_TRUE(g_RunFailed) << "only one buffer group at a time";
    EXPECT_STREQ(BufferAsync_OpenGroup(), "one");

    // Mixing: a load refused after a save, a save added after a load.
    g_RunFailed = false;
    Call(F_BUFFER_Save_Async, double(buffer), "s.dat", 0.0, 2.0);
    // A load into a group that already holds a save is refused with -1; the save remains, so the
    // group's end still makes one request.
    EXPECT_EQ(Call(F_BUFFER_Load_Async, double(buffer), "l.dat", 0.0, 2.0), -1.0);
    EXPECT_TRUE(g_RunFailed);
    EXPECT_GE(Call(F_BUFFER_Async_Group_End), 0.0);
    EXPECT_EQ(Requests(), 1);
    Dispatch();
    EXPECT_EQ(area.ReadText(area.SavePath("one/s.dat")), "ab");

    // Loads from the bundle and the save area in one group: no request.
    area.Write("bundle/b.dat", std::string("b"));
    SaveWrite("g/s.dat", std::string("s"));
    g_RunFailed = false;
    // One load from the bundle and one from the save area in the same group make the end fail with
    // -1, queue nothing and close the group.
    Call(F_BUFFER_Async_Group_Begin, "g");
    Call(F_BUFFER_Load_Async, double(buffer), "b.dat", 0.0, 1.0);
    Call(F_BUFFER_Load_Async, double(buffer), "s.dat", 1.0, 1.0);
    EXPECT_EQ(Call(F_BUFFER_Async_Group_End), -1.0);
    EXPECT_TRUE(g_RunFailed);
    EXPECT_NE(output.find("LOAD: numFiles 2, numBundleFiles 1\n"), std::string::npos) << output;
    EXPECT_EQ(Requests(), 0);
    EXPECT_EQ(BufferAsync_OpenGroup(), nullptr);
    FreeMaps();
}

TEST_F(AsyncBuffers, MisuseMessages)
{
    struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { BufferAsync_GroupEnd(); }, "no matching buffer_group_begin"},
        {[] { BufferAsync_GroupBegin("a\\b"); }, "Group name should not contain whitespace or slash characters."},
        {[] {
             BufferAsync_GroupBegin("a");
             BufferAsync_GroupBegin("b");
         },
         "only one buffer group at a time"},
        {[] {
             BufferAsync_GroupBegin("a");
             BufferAsync_GroupEnd();
         },
         "no content in group to save"},
    };
    for (auto& c : cases) {
        // Each case runs in a child process: dup2 sends its stdout to stderr, where EXPECT_EXIT
        // matches the message, and exit code 1 is required, while exit(0) is reached only if the
        // call returned.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                c.call();
                exit(0);
            },
            testing::ExitedWithCode(1), c.message);
    }
}

// --- In a running game ----------------------------------------------------------------------------------

TEST(AsyncBuffersInAGame, TheSaveLoadEventSeesTheResultMap)
{
    using namespace RunTestSupport;
    RunHarness h;
    double requested = -1;
    std::vector<std::string> seen;
    int32_t create = h.Code("create", [&](CInstance*, CInstance*) {
        const int32_t buffer = Buffer_Create(3, eBuffer_Fixed, 1);
        memcpy(Buffer_Get(buffer)->m_pData, "xyz", 3);
        // BufferAsync_Save is called directly, without the builtin, and its id is what the event
        // must see.
        requested = BufferAsync_Save(buffer, "game.sav", 0, 3);
    });
    int32_t saved = h.Code("saved", [&](CInstance*, CInstance*) {
        // While the Save/Load event runs, g_AsyncLoad holds the posted result map.
        seen.push_back(MapEntryText(g_AsyncLoad, "id") + " " + MapEntryText(g_AsyncLoad, "status") + " " +
                       MapEntryText(g_AsyncLoad, "error"));
    });
    // Other event 72 is the Save/Load event raised when the result is dispatched.
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvCreate, 0, create).On(gdw::kEvOther, 72, saved));
    h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
    ASSERT_TRUE(h.Start());
    ASSERT_GE(requested, 0.0);
    // Within two ticks the request is expected to be dispatched and the event to run exactly once.
    h.Tick(2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::to_string(int(requested)) + " 1 0");
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, "default/game.sav");
    int length = 0;
    void* bytes = LoadSave_ReadFile(path, &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), size_t(length)), "xyz");
    MEM_FREE(bytes);
    // Once dispatched, no request remains in the list.
    EXPECT_EQ(AsyncRequestList, nullptr);
    // The game's buffer goes with the test, not with a later one.
    Buffer_DeleteAll();
}

}  // namespace
