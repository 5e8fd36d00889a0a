// A save that cannot be written (here: a full disk, made with a file-size
// limit on this process) keeps the old file whole, says so on the console,
// and leaves the failure where game code sees it: `error_occurred` set and
// `error_last` holding the console line (or, for asynchronous buffer saves,
// the event's "status" 0).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Support/DS_Values.h"
#include "support/RunnerTestUtil.h"
#include "support/ZipFixtures.h"

namespace {

RValue Str(const char* s)
{
    RValue v = RValue_MakeReal(0);
    RValue_SetString(&v, s);
    return v;
}

RValue Call(const char* name, std::initializer_list<RValue> args)
{
    std::vector<RValue> a(args);
    int id = -1;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    RValue result = RValue_MakeReal(0);
    if (Code_Function_Find(name, &id)) Code_Function_GetEntry(id, &n, &routine, &argc);
    EXPECT_NE(routine, nullptr) << name;
    if (routine) routine(&result, nullptr, nullptr, int(a.size()), a.data());
    for (RValue& v : a) RValue_Release(&v);
    return result;
}

double Real(RValue r)
{
    double d = RValue_ToReal(&r);
    RValue_Release(&r);
    return d;
}

std::string Text(RValue r)
{
    std::string s = (r.kind & KIND_MASK) == VALUE_STRING && r.pRefString && r.pRefString->m_pString
                        ? r.pRefString->m_pString
                        : "<not a string>";
    RValue_Release(&r);
    return s;
}

// Files may grow to 64 bytes while it lives (as if the disk were full past
// that); writing more fails with EFBIG instead of a signal.
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    sighandler_t m_handler;
};

class SaveFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerTest::ResetRunnerState();
        Runner_InitCore();
        InitQVLFunctions();
        ClearError();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Buffer_DeleteAll();
        AsyncRequest_FreeAll();
        ClearError();
    }
    static void ClearError()
    {
        if (g_pLastError) RefString_Release(g_pLastError);
        g_pLastError = nullptr;
        g_ErrorOccurred = false;
    }
    static std::string LastError() { return g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : ""; }

    // A buffer of 200 bytes of 'b'.
    static double BigBuffer()
    {
        double id = Real(Call("buffer_create", {RValue_MakeReal(200), RValue_MakeReal(0), RValue_MakeReal(1)}));
        Call("buffer_fill", {RValue_MakeReal(id), RValue_MakeReal(0), RValue_MakeReal(1), RValue_MakeReal('b'),
                             RValue_MakeReal(200)});
        return id;
    }

    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

TEST_F(SaveFailure, EverySaveKeepsTheOldFileAndReportsWhereGameCodeSeesIt)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<void()> save;
        const char* message;
    };
    const Case cases[] = {
        {"ini_close", "settings.ini",
         [] {
             Call("ini_open", {Str("settings.ini")});
             Call("ini_write_string", {Str("Audio"), Str("Master Volume"), Str(std::string(100, '9').c_str())});
             EXPECT_NE(Text(Call("ini_close", {})).find("Master Volume"), std::string::npos)
                 << "ini_close still gives the document's text";
         },
         "Could not write INI file settings.ini"},
        {"buffer_save", "progress.dat",
         [] { Call("buffer_save", {RValue_MakeReal(BigBuffer()), Str("progress.dat")}); },
         "Could not write buffer file progress.dat"},
        {"buffer_save_ext", "progress.dat",
         [] {
             Call("buffer_save_ext",
                  {RValue_MakeReal(BigBuffer()), Str("progress.dat"), RValue_MakeReal(0), RValue_MakeReal(150)});
         },
         "Could not write buffer file progress.dat"},
        {"ds_map_secure_save", "secure.dat",
         [] {
             double map = Real(Call("ds_map_create", {}));
             Call("ds_map_add", {RValue_MakeReal(map), Str("key"), Str(std::string(120, 'v').c_str())});
             Call("ds_map_secure_save", {RValue_MakeReal(map), Str("secure.dat")});
         },
         "ds_map_secure_save: could not write secure.dat"},
        {"screenshot", "Screenshots/shot.png",
         [] {
             std::vector<uint8_t> pixels(32 * 32 * 4);
             for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 2654435761u) >> 13);
             write_png_file("Screenshots/shot.png", pixels.data(), 32, 32);
         },
         "Could not write image file Screenshots/shot.png"},
        {"game_save", "slot.sav",
         [] { Call("game_save", {Str("slot.sav")}); },
         "Could not write saved game slot.sav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = "the old file\n";
        area.Write("save/corvane/" + std::string(c.file), old);
        console.Clear();
        ClearError();
        {
            FullDisk full;
            c.save();
        }
        EXPECT_EQ(area.ReadText(area.SavePath(c.file)), old) << "the old file stays whole";
        EXPECT_NE(console.Text().find(std::string(c.message) + "\n"), std::string::npos) << console.Text();
        EXPECT_TRUE(g_ErrorOccurred) << "error_occurred";
        EXPECT_EQ(LastError(), c.message) << "error_last";

        // The same save with room on the disk writes the file and reports nothing.
        console.Clear();
        ClearError();
        c.save();
        EXPECT_NE(area.ReadText(area.SavePath(c.file)), old);
        EXPECT_FALSE(g_ErrorOccurred) << console.Text();
    }
}

// The temporaries ("<file>.tmp<pid>_<n>") beside the file, in its folder.
std::vector<std::string> TemporariesOf(const std::string& path)
{
    const std::filesystem::path file(path);
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(file.filename().string() + ".tmp", 0) == 0) found.push_back(name);
    }
    return found;
}

// A save killed while it writes (here by the file-size limit's signal, as a
// kill at that moment would end it) leaves its temporary beside the old
// file; the next start removes it, and so does the next run's first save
// into that folder.  Files that only look alike, and the temporaries of a
// process still running, are left alone.
TEST_F(SaveFailure, ASaveKilledWhileItWritesLeavesNothingToTheNextStartOrSave)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"ini_close", "settings.ini",
         [] {
             Call("ini_open", {Str("settings.ini")});
             Call("ini_write_string", {Str("Audio"), Str("Master Volume"), Str(std::string(100, '9').c_str())});
             Call("ini_close", {});
         }},
        {"buffer_save", "progress.dat", [] { Call("buffer_save", {RValue_MakeReal(BigBuffer()), Str("progress.dat")}); }},
        {"ds_map_secure_save", "secure.dat",
         [] {
             double map = Real(Call("ds_map_create", {}));
             Call("ds_map_add", {RValue_MakeReal(map), Str("key"), Str(std::string(120, 'v').c_str())});
             Call("ds_map_secure_save", {RValue_MakeReal(map), Str("secure.dat")});
         }},
        // An archive's entries are written as one batch through temporaries
        // of the same form; the archive itself was written before the kill.
        {"zip_unzip", "unzipped/level.dat", [] { Call("zip_unzip", {Str("level.zip"), Str("unzipped")}); }},
        {"screenshot in a folder", "Screenshots/shot.png",
         [] {
             std::vector<uint8_t> pixels(32 * 32 * 4);
             for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 2654435761u) >> 13);
             write_png_file("Screenshots/shot.png", pixels.data(), 32, 32);
         }},
    };
    // The save run in a child that the file-size limit's signal ends while
    // it writes the temporary.
    auto killedWhileSaving = [](const Case& c) {
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_DFL);
            rlimit small{64, 64};
            setrlimit(RLIMIT_FSIZE, &small);
            c.save();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    };
    const ZipFixtures::Bytes archive = ZipFixtures::Archive({ZipFixtures::Stored("level.dat", std::string(300, 'L'))});
    area.Write("save/corvane/level.zip", std::string(archive.begin(), archive.end()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = "the old file\n", path = area.SavePath(c.file);
        area.Write("save/corvane/" + std::string(c.file), old);

        ASSERT_TRUE(killedWhileSaving(c)) << "the save was ended while it wrote";
        ASSERT_EQ(TemporariesOf(path).size(), 1u) << "what a kill at that moment leaves";
        EXPECT_EQ(area.ReadText(path), old) << "the old file stays whole";
        LoadSave_RemoveLeftoverTemporaries(GetSaveDirectory());  // as the next start does
        EXPECT_TRUE(TemporariesOf(path).empty());
        EXPECT_EQ(area.ReadText(path), old);

        ASSERT_TRUE(killedWhileSaving(c));
        ASSERT_EQ(TemporariesOf(path).size(), 1u);
        // The next save of the same file, in a run that has not written into
        // its folder yet.
        fflush(nullptr);
        const pid_t next = fork();
        ASSERT_GE(next, 0);
        if (next == 0) {
            ClearError();
            c.save();
            if (g_ErrorOccurred) fprintf(stderr, "%s", console.Text().c_str());
            _exit(g_ErrorOccurred ? 1 : 0);
        }
        int status = 0;
        waitpid(next, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save raised an error (see above)";
        EXPECT_TRUE(TemporariesOf(path).empty());
        EXPECT_NE(area.ReadText(path), old);
    }

    // Files that are not leftovers: names of another form, a folder, and
    // the temporary of a process that is still running (this one's parent).
    const std::string running = "settings.ini.tmp" + std::to_string(getppid()) + "_7";
    const char* kept[] = {"settings.ini.tmp", "settings.ini.tmp12", "settings.ini.tmp_3", "notes.tmp1_2x",
                          ".tmp5_5",          "settings.ini.tmp-4_4"};
    for (const char* name : kept) area.Write("save/corvane/" + std::string(name), std::string("mine"));
    area.Write("save/corvane/" + running, std::string("being written"));
    std::filesystem::create_directories(area.SavePath("folder.tmp999999_1"));
    LoadSave_RemoveLeftoverTemporaries(GetSaveDirectory());
    for (const char* name : kept) EXPECT_EQ(area.ReadText(area.SavePath(name)), "mine") << name;
    EXPECT_EQ(area.ReadText(area.SavePath(running)), "being written");
    EXPECT_TRUE(std::filesystem::is_directory(area.SavePath("folder.tmp999999_1")));
}

TEST_F(SaveFailure, AsynchronousBufferSaveGivesStatusZeroAndAConsoleLine)
{
    area.Write("save/corvane/default/slot.dat", std::string("old"));
    double buffer = BigBuffer();
    double request = 0;
    {
        FullDisk full;
        request = Real(Call("buffer_save_async", {RValue_MakeReal(buffer), Str("slot.dat"), RValue_MakeReal(0),
                                                  RValue_MakeReal(200)}));
        // The dispatch of asynchronous events does the work.
        for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
            if (c->m_pProgress) c->m_pProgress(c);
        std::vector<RunnerTest::PostedResult> results = RunnerTest::TakePostedResults();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].subtype, 72);
        EXPECT_EQ(RunnerTest::MapEntryText(results[0].map, "id"), std::to_string(int(request)));
        EXPECT_EQ(RunnerTest::MapEntryText(results[0].map, "status"), "0");
        Call("ds_map_destroy", {RValue_MakeReal(results[0].map)});
    }
    EXPECT_EQ(area.ReadText(area.SavePath("default/slot.dat")), "old");
    EXPECT_NE(console.Text().find("Could not write default/slot.dat\n"), std::string::npos) << console.Text();
}

}  // namespace
