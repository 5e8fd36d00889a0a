// A process that saves in a loop (an INI document and a large buffer, both
// through the runner's save built-ins) is killed at random moments; after
// each kill, what the next start does leaves no temporary in the save area,
// and every saved file is whole: the old one or the new one, never a mix.
//
// The rounds here are few; the same run with a hundred rounds is
// SaveKill.DISABLED_AHundredKills (run it with --gtest_also_run_disabled_tests
// and that filter).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Support/DS_Values.h"
#include "support/RunnerTestUtil.h"

namespace {

constexpr int kBufferBytes = 1 << 20;
constexpr size_t kFillerLength = 4000;

RValue Str(const std::string& s)
{
    RValue v = RValue_MakeReal(0);
    RValue_SetString(&v, s.c_str());
    return v;
}

double Call(const char* name, std::initializer_list<RValue> args)
{
    std::vector<RValue> a(args);
    int id = -1;
    const char* n = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    RValue result = RValue_MakeReal(0);
    if (Code_Function_Find(name, &id)) Code_Function_GetEntry(id, &n, &routine, &argc);
    if (routine) routine(&result, nullptr, nullptr, int(a.size()), a.data());
    for (RValue& v : a) RValue_Release(&v);
    const double d = RValue_ToReal(&result);
    RValue_Release(&result);
    return d;
}

char Letter(unsigned generation) { return char('a' + generation % 26); }

// Generation g of the two files: the INI document names g at its start and
// its end around a filler of g's letter; the buffer holds g's byte.
void SaveGeneration(unsigned g)
{
    Call("ini_open", {Str("settings.ini")});
    Call("ini_write_string", {Str("Save"), Str("Generation"), Str(std::to_string(g))});
    Call("ini_write_string", {Str("Save"), Str("Filler"), Str(std::string(kFillerLength, Letter(g)))});
    Call("ini_write_string", {Str("Save"), Str("End"), Str(std::to_string(g))});
    Call("ini_close", {});
}

void SaveBuffer(unsigned g)
{
    const double buffer = Call("buffer_create", {RValue_MakeReal(kBufferBytes), RValue_MakeReal(0), RValue_MakeReal(1)});
    Call("buffer_fill", {RValue_MakeReal(buffer), RValue_MakeReal(0), RValue_MakeReal(1), RValue_MakeReal(g % 251),
                         RValue_MakeReal(kBufferBytes)});
    Call("buffer_save", {RValue_MakeReal(buffer), Str("progress.dat")});
    Call("buffer_delete", {RValue_MakeReal(buffer)});
}

// Whether the INI text is one whole generation.
bool WholeIni(const std::string& text)
{
    const std::string head = "[Save]\r\nGeneration=\"";
    if (text.rfind(head, 0) != 0) return false;
    const size_t end = text.find('"', head.size());
    if (end == std::string::npos) return false;
    const std::string g = text.substr(head.size(), end - head.size());
    if (g.empty() || g.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string whole = head + g + "\"\r\nFiller=\"" + std::string(kFillerLength, Letter(unsigned(std::stoul(g)))) +
                              "\"\r\nEnd=\"" + g + "\"\r\n";
    return text == whole;
}

bool WholeBuffer(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() != size_t(kBufferBytes)) return false;
    for (uint8_t b : bytes)
        if (b != bytes[0]) return false;
    return true;
}

// Every file under the folder whose name has the save temporaries' form.
std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find(".tmp") != std::string::npos) found.push_back(it->path().string());
    }
    return found;
}

class SaveKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerTest::ResetRunnerState();
        Runner_InitCore();
        InitQVLFunctions();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Buffer_DeleteAll();
    }

    // `rounds` children each save in a loop until killed; after each kill
    // the start's clean-up runs and the files are checked.
    void KillWhileSaving(int rounds)
    {
        SaveGeneration(0);
        SaveBuffer(0);
        std::mt19937 random(20240611u);
        int leftovers = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            int progress[2];
            ASSERT_EQ(pipe(progress), 0);
            fflush(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(progress[0]);
                const char mark = 1;
                for (unsigned g = 1;; ++g) {
                    if (write(progress[1], &mark, 1) != 1) _exit(1);
                    SaveGeneration(g);
                    if (write(progress[1], &mark, 1) != 1) _exit(1);
                    SaveBuffer(g);
                }
            }
            close(progress[1]);
            // A random number of saves begun, then a random stretch of work
            // (not of time) before the kill.
            const int saves = int(random() % 6) + 1;
            char mark = 0;
            for (int i = 0; i < saves; ++i) ASSERT_EQ(read(progress[0], &mark, 1), 1) << "the child saves";
            volatile unsigned spin = 0;
            for (unsigned i = random() % 4000000; i > 0; --i) spin = spin + i;
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            close(progress[0]);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            if (!Temporaries(area.saveArea).empty()) ++leftovers;

            LoadSave_RemoveLeftoverTemporaries(GetSaveDirectory());  // the next start
            EXPECT_EQ(Temporaries(area.saveArea), std::vector<std::string>{});
            EXPECT_TRUE(WholeIni(area.ReadText(area.SavePath("settings.ini"))));
            EXPECT_TRUE(WholeBuffer(area.Read(area.SavePath("progress.dat"))));
        }
        printf("%d kills while saving, %d left a temporary behind\n", rounds, leftovers);
        RecordProperty("kills", rounds);
        RecordProperty("leftovers", leftovers);
    }

    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

TEST_F(SaveKill, AfterEachKillTheNextStartFindsEveryFileWholeAndNoTemporary) { KillWhileSaving(12); }

TEST_F(SaveKill, DISABLED_AHundredKills) { KillWhileSaving(100); }

}  // namespace
