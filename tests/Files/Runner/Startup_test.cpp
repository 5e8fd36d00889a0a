// The whole start-up: its steps and log lines in order, the failures that
// end the process with status 1, teardown and the relaunch into another game
// and back.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/State/Debug_Hooks.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/RunnerTestUtil.h"
#include "support/TestGame.h"

namespace {

using RunnerTest::ConsoleCapture;

// Starts the runner inside the test process on generated games and checks its log, its globals and
// its exit status. A test stores its arguments first and then either calls RunApplication for the
// whole run, or goes through RunnerMain, Runner_Init, Runner_Tick and Runner_End itself to look at
// the state between the steps. Failures that end the process run in a child through EXPECT_EXIT.
// The generated games have no room, so even a good start through RunApplication ends with status
// 1. The fixture links the test game's compiled code, and frees and resets the process state
// afterwards.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerTest::ResetRunnerState();
        Code_Link_SetProvider(TestGame::LinkDescriptorFill);
    }
    void TearDown() override
    {
        Code_Link_SetProvider(nullptr);
        Runner_FreeProcess();
        RunnerTest::ResetRunnerState();
    }
    // Builds an argv as the system would, with the program name in front. The insert must come
    // before the pointers are collected, because it moves the strings and would leave the pointers
    // dangling. They point into args, so they are valid only until this function returns.
    static void Arguments(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        args.insert(args.begin(), "Corvane");
        for (std::string& a : args) argv.push_back(a.data());
        Runner_StoreArguments(int(argv.size()), argv.data(), "1.0", "corvane");
    }
    // Lines that must appear in this order in the log.
    static void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines)
    {
        // The position moves past the end of each line found, so one piece of the log cannot
        // satisfy two entries and a line that comes too early counts as missing. Other lines may
        // stand in between. A failed ASSERT leaves only this helper.
        size_t at = 0;
        for (const std::string& line : lines) {
            size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log ---\n" << log;
            at = found + line.size();
        }
    }
};

TEST_F(Startup, AGeneratedGameStartsWithEveryStepInOrder)
{
    RunnerTest::TempArea area;
    gdw::Game game = RunnerTest::TestGameModel();
    // Gives the SCPT chunk an entry to load.
    game.AddScript("scr_add", TestGame::CODE_SCR_ADD);
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(game));
    Arguments({"-game", path});
    int status;
    std::string log;
    {
        // The block ends the capture before the checks run, so their failure messages reach the
        // real console. The log is copied out because the captured text goes with the capture.
        ConsoleCapture capture;
        status = RunnerTest::RunApplication();
        log = capture.Text();
    }
    // The test game has no room: start-up runs to the end, but the game
    // cannot start, so the run fails.
    EXPECT_EQ(status, 1);
    // Entries that stop in the middle of a line, such as the memory size or the chunk sizes, leave
    // out numbers that vary. In the command line entry the game stands twice: as the argument was
    // given, and again in the quoted form appended to it.
    ExpectInOrder(log, {
        "*     Kesh Mac Runner V0.1      *\n",
        "MemoryManager allocated: ",
        "Processing command line -game " + path + " -game \"" + path + "\"\n",
        "*     Kesh Runner v1.0(1268)[r32908]    *\n",
        "RunnerLoadGame: " + path + "\n",
        "RunnerLoadGame() - " + path + "\n",
        "Checking if INIFile ",
        "Reading File " + path + "\n",
        "Loaded File " + path + "(",
        "IFF wad found\n",
        "Get Resolution\n",
        "Get Header Information\n",
        "InitQVLFunctions\n",
        "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
        "Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions...Kesh..",
        // The platform services load the achievement cache, which a first
        // start does not have: the save-file reader says so.
        "filename is " + area.saveArea + "/playerachievementcache.dat\n",
        "Fini\n",
        "Code_Load()\n",
        "Create Window\n",
        "Init Graphics\n",
        "GR_D3D_Init()\n",
        "Background_InitTextures()\n",
        "Sprite_InitTextures()\n",
        "Font_InitTextures()\n",
        "IO Init\n",
        "Process Messages\n",
        "Splash!\n",
        "Start Frame\n",
        "Part Create Textures\n",
        "Debug Init Remote Interface\n",
        "VM Init\n",
        "Create Score Form\n",
        "Create Load Form\n",
        "Create Error Form\n",
        "Do The Work\n",
        "LoadGameData()\n",
        "initialise everything!\n",
        "Process Chunk: GEN8   ",
        "Process Chunk: SCPT   ",
        "Process Chunk: TXTR   ",
        "PrepareGame()\n",
        "Extension_Prepare() \n",
        "Code_Constant_Prepare() \n",
        "Script_Prepare() \n",
        "TimeLine_Prepare() \n",
        "Object_Prepare() \n",
        "Room_Prepare() \n",
        "Sound_Prepare() \n",
        "InitGraphics() \n",
        "Finished PrepareGame() \n",
        "Run_Start\n",
        "The game has no room to start in\n",
        "The game could not start: there is no room to run\n",
    });
    EXPECT_EQ(log.find("Entering main loop."), std::string::npos) << "a failed start enters no loop";
}

// What saves of a killed process left in the save area (their temporaries,
// in any of its folders) is gone once the runner has started; the saved
// files themselves, and files that only look alike, stay.
TEST_F(Startup, TheStartRemovesTheTemporariesOfKilledSaves)
{
    RunnerTest::TempArea area;
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
    // A process that has ended: its id is free.
    fflush(nullptr);
    const pid_t gone = fork();
    // The child leaves with _exit, which skips the exit handlers and buffered output it shares
    // with the test process.
    if (gone == 0) _exit(0);
    // Until it is waited for, an ended child is still in the process table and its id still counts
    // as taken.
    waitpid(gone, nullptr, 0);
    // For a process id of 4321 the suffix is ".tmp4321_1", giving names such as
    // "settings.ini.tmp4321_1".
    const std::string tmp = ".tmp" + std::to_string(gone) + "_1";
    // One in the save area itself, one in a folder and one two folders deep, so a cleanup that
    // does not descend fails.
    const std::vector<std::string> leftovers = {"settings.ini" + tmp, "default/slot.dat" + tmp,
                                                "Screenshots/deep/shot.png" + tmp};
    // The last two look almost like temporaries: one has no process id after ".tmp", the other has
    // a letter where the number after the underscore belongs.
    const std::vector<std::string> kept = {"settings.ini", "default/slot.dat", "settings.ini.tmp", "notes.tmp2_x"};
    for (const std::string& name : leftovers) area.Write("save/corvane/" + name, std::string("cut o"));
    for (const std::string& name : kept) area.Write("save/corvane/" + name, std::string("whole"));
    Arguments({"-game", path});
    {
        ConsoleCapture capture;
        // The status is not checked: the run fails for want of a room, but the cleanup belongs to
        // the start-up before that.
        RunnerTest::RunApplication();
    }
    for (const std::string& name : leftovers) EXPECT_FALSE(access(area.SavePath(name).c_str(), F_OK) == 0) << name;
    // Comparing the text shows that the file is still there and also that its contents were not
    // touched.
    for (const std::string& name : kept) EXPECT_EQ(area.ReadText(area.SavePath(name)), "whole") << name;
}

TEST_F(Startup, TheShellsGameIsAppendedToTheCommandLine)
{
    RunnerTest::TempArea area;
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
    // No -game here, so the path can come only from the shell's game set next.
    Arguments({"-noaudio"});
    Runner_SetShellGame(path.c_str(), true);
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerMain());
    // The shell's game goes after the given arguments, with its path in quotes.
    EXPECT_STREQ(CommandLineText, ("-noaudio -game \"" + path + "\"").c_str());
    EXPECT_NE(capture.Text().find("CommandLine: -noaudio -game \"" + path + "\"\n"), std::string::npos);
    EXPECT_TRUE(g_NoAudio);
    EXPECT_STREQ(GamePath, path.c_str());
    Runner_End();
    // Takes the shell's game away again, so that it is not left for a later start.
    Runner_SetShellGame(nullptr, false);
}

// An argument with spaces in it (a file in a folder with a space) is one
// argument of the command line the runner parses, not several.
TEST_F(Startup, AnArgumentWithSpacesStaysOneArgument)
{
    RunnerTest::TempArea area;
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
    // Both the folder and the file name have a space. The file is never created, since only the
    // parsed name is checked.
    const std::string input = area.root + "/my input/a b.playback";
    Arguments({"-playback", input, "-noaudio"});
    Runner_SetShellGame(path.c_str(), true);
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerMain());
    // Only the argument with spaces gains quotes; -noaudio stays bare. The path after -game is
    // quoted in either case.
    EXPECT_STREQ(CommandLineText, ("-playback \"" + input + "\" -noaudio -game \"" + path + "\"").c_str());
    EXPECT_TRUE(g_PlaybackInput);
    EXPECT_STREQ(g_InputFileName, input.c_str());
    // The switch after the quoted path is still recognised, so the parser went on at the right
    // place.
    EXPECT_TRUE(g_NoAudio);
    EXPECT_STREQ(GamePath, path.c_str());
    Runner_End();
    Runner_SetShellGame(nullptr, false);
}

TEST_F(Startup, AnUnknownChunkKeepsTheGameFromStarting)
{
    RunnerTest::TempArea area;
    gdw::Game game = RunnerTest::TestGameModel();
    game.AddRawChunk("ABCD", {0, 0, 0, 0});
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(game));
    Arguments({"-game", path});
    ConsoleCapture capture;
    // This failure returns from RunApplication with status 1 and does not exit the process, so no
    // child process is needed, unlike in the death tests below.
    EXPECT_EQ(RunnerTest::RunApplication(), 1);
    const std::string& log = capture.Text();
    EXPECT_NE(log.find("unknown Chunk ABCD:1145258561\n"), std::string::npos);
    EXPECT_NE(log.find("Failed to load the game\n"), std::string::npos);
    // The start stops after the failed load: the game is neither prepared nor run.
    EXPECT_EQ(log.find("PrepareGame()\n"), std::string::npos);
    EXPECT_EQ(log.find("Run_Start\n"), std::string::npos);
}

// The entries of a hook table (all function pointers) that are empty.
template <class Table>
std::vector<size_t> EmptyEntries(const Table& table)
{
    using Entry = void (*)();
    // Checks only that the size is a whole number of pointers. A data member of pointer size would
    // pass, and a null one would be reported as an empty hook.
    static_assert(sizeof(Table) % sizeof(Entry) == 0, "a hook table holds function pointers only");
    Entry entries[sizeof(Table) / sizeof(Entry)];
    // The members have different function types, so their bytes are copied into an array of one
    // pointer type; reading the table through a cast pointer would break the aliasing rules.
    memcpy(entries, &table, sizeof table);
    // Returning positions rather than a count lets a failure show which entry, in order of
    // declaration, was left empty.
    std::vector<size_t> empty;
    for (size_t i = 0; i < std::size(entries); ++i)
        if (!entries[i]) empty.push_back(i);
    return empty;
}

// The tiers below the debugger and the profiler reach them only through the
// hook tables: the application's start-up fills every entry of both (an
// empty one would silently leave the debugger or the profiler out).
TEST_F(Startup, TheApplicationFillsTheDebuggerAndProfilerHooks)
{
    // Both tables are emptied first, so every entry found later was filled by this run and not by
    // an earlier test.
    g_DebugHooks = DebugHooks{};
    g_ProfilerHooks = ProfilerHooks{};
    RunnerTest::TempArea area;
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
    Arguments({"-game", path});
    {
        ConsoleCapture quiet;
        // The run fails for want of a room, which does not matter here: the hooks are filled
        // before that.
        RunnerTest::RunApplication();
    }
    EXPECT_EQ(EmptyEntries(g_DebugHooks), std::vector<size_t>{}) << "empty entries of the debugger's table";
    EXPECT_EQ(EmptyEntries(g_ProfilerHooks), std::vector<size_t>{}) << "empty entries of the profiler's table";
    EXPECT_EQ(g_DebugHooks.hasServer, &Debug_HasServer);
    EXPECT_FALSE(Debugger_HasServer()) << "the dormant link answers through the table";
}

using StartupDeathTest = Startup;

// Googletest runs suites whose names end in DeathTest before the others, so the child processes
// are made while this process has done little else.
TEST_F(StartupDeathTest, AMissingFileShowsTheBoxAndExitsWithOne)
{
    RunnerTest::TempArea area;
    std::string path = area.bundle + "/missing.ios";
    Arguments({"-game", path});
    // The statement runs in a child process, so nothing it changes reaches this one. The match
    // looks only at standard error, while the runner logs to standard output; dup2 sends the
    // latter to the former. The middle of the pattern lets other lines stand between the two
    // messages.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RunnerTest::RunApplication();
        },
        ::testing::ExitedWithCode(1), "FAILED to load File .*missing.ios\n(.|\n)*Unable to find game!!: .*missing.ios");
}

TEST_F(StartupDeathTest, NoGameAtAllExitsWithOne)
{
    // Runs without a window and names no game, neither here nor through the shell.
    Arguments({"-headless"});
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RunnerTest::RunApplication();
        },
        ::testing::ExitedWithCode(1), "no game data file was named");
}

TEST_F(StartupDeathTest, AnUnknownFunctionExitsWithOne)
{
    RunnerTest::TempArea area;
    gdw::Game game = RunnerTest::TestGameModel();
    gdw::FunctionRecord f;
    // The name is neither a script of the game nor a built-in, so it cannot be resolved during the
    // load.
    f.name = std::string("no_such_function");
    game.functions.push_back(f);
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(game));
    Arguments({"-game", path});
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RunnerTest::RunApplication();
        },
        ::testing::ExitedWithCode(1), "Error on load\nUnable to find function no_such_function\n");
}

TEST_F(StartupDeathTest, ADamagedFileExitsWithOne)
{
    RunnerTest::TempArea area;
    gdw::Bytes bytes = gdw::WriteBytes(RunnerTest::TestGameModel());
    // The FORM size still gives the old length, 20 bytes more than the file now has.
    bytes.resize(bytes.size() - 20);
    std::string path = area.Write("bundle/game.ios", bytes);
    Arguments({"-game", path});
    // EXPECT_EXIT also fails if the statement merely returns, so this requires the process itself
    // to end with status 1.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RunnerTest::RunApplication();
        },
        ::testing::ExitedWithCode(1), "damaged(.|\n)*Failed to load the game");
}

// Follows three launches in one process: A, then B at A's request, then A again because B ended.
// After each Runner_End the next launch is described by CommandLineText and g_StartPending, and
// Runner_Restart acts on them.
TEST_F(Startup, RelaunchLoadsTheNextGameAndReturnsToTheFirst)
{
    RunnerTest::TempArea area;
    gdw::Game first = RunnerTest::TestGameModel();
    first.header.displayName = std::string("Game A");
    gdw::Game second = RunnerTest::TestGameModel();
    second.header.displayName = std::string("Game B");
    second.header.version = 15;  // the other code layouts
    std::string a = area.Write("bundle/a.ios", gdw::WriteBytes(first));
    std::string b = area.Write("bundle/b.ios", gdw::WriteBytes(second));
    Arguments({"-game", a});

    ConsoleCapture capture;
    ASSERT_TRUE(RunnerMain());
    ASSERT_TRUE(Runner_Init());
    EXPECT_EQ(g_GameHeader.displayName, "Game A");
    // The counts of the first launch are the measure for the later ones: tables that were not
    // freed between launches would show as larger counts.
    int constants = Code_Constant_Count();
    int functions = Code_Function_Count();
    int variables = Variable_BuiltIn_Count();
    ASSERT_GT(constants, 0);
    ASSERT_GT(variables, 0);

    // The game asks for game B and to come back here afterwards.
    Runner_RequestRun(b.c_str(), a.c_str());
    // No main loop runs here, so the flag is raised by hand; the tick that sees the request must
    // lower it to end the loop.
    g_Running = true;
    Runner_Tick();
    EXPECT_FALSE(g_Running);
    Runner_End();
    ASSERT_TRUE(g_StartPending);
    EXPECT_STREQ(CommandLineText, ("-game \"" + b + "\" -exit \"" + a + "\"").c_str());
    EXPECT_TRUE(g_LaunchedByGame);

    // Drops the log of the first launch, so the line looked for next can come only from the
    // restart.
    capture.Clear();
    ASSERT_TRUE(Runner_Restart());
    EXPECT_NE(capture.Text().find("RunnerLoadGame: " + b + "\n"), std::string::npos);
    ASSERT_TRUE(Runner_Init());
    EXPECT_EQ(g_GameHeader.displayName, "Game B");
    EXPECT_TRUE(NewCodeFormat);
    // The path given with -exit is kept while B runs and tells Runner_End where to go next.
    EXPECT_STREQ(ExitGamePath, a.c_str());
    EXPECT_TRUE(g_SteamMode);  // a game started by another game
    // The core steps ran again on the freed tables: nothing twice.  A game
    // started by another game has no dll_cdecl and dll_stdcall, and none of
    // the 21 external library built-ins.
    EXPECT_EQ(Code_Constant_Count(), constants - 2);
    EXPECT_EQ(Code_Function_Count(), functions - 21);
    EXPECT_EQ(Variable_BuiltIn_Count(), variables);

    // Game B ends: back to game A.
    Runner_End();
    ASSERT_TRUE(g_StartPending);
    // The command line has no -exit this time, so the chain ends with A and does not bounce back
    // to B.
    EXPECT_STREQ(CommandLineText, ("-game \"" + a + "\"").c_str());
    // The return to A does not count as a launch by another game, which is why the full set of
    // constants is back below.
    EXPECT_FALSE(g_LaunchedByGame);
    EXPECT_EQ(ExitGamePath, nullptr);
    ASSERT_TRUE(Runner_Restart());
    ASSERT_TRUE(Runner_Init());
    EXPECT_EQ(g_GameHeader.displayName, "Game A");
    // The flag was true for B, so the load of A had to set it back.
    EXPECT_FALSE(NewCodeFormat);
    EXPECT_EQ(Code_Constant_Count(), constants);
    EXPECT_STREQ(GameData_GetFirstGamePath(), a.c_str());

    // With no new request and no return path, Runner_End must not schedule another start; the flag
    // is cleared first so that the check below shows this.
    g_StartPending = false;
    Runner_End();
    EXPECT_FALSE(g_StartPending);
}

TEST_F(Startup, ARelaunchWithoutAReturnPathRunsTheNextGameOnly)
{
    RunnerTest::TempArea area;
    std::string a = area.Write("bundle/a.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
    Arguments({"-game", a});
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerMain());
    ASSERT_TRUE(Runner_Init());
    // The file need not exist: the test stops at the new command line and never restarts.
    Runner_RequestRun("/nowhere/next.ios", nullptr);
    // Ends without a tick in between, so the request alone is enough to set up the next launch.
    Runner_End();
    EXPECT_STREQ(CommandLineText, "-game \"/nowhere/next.ios\"");
    // Without a return path the next game runs as if started on its own, in contrast to the
    // relaunch test above, where the flag is true.
    EXPECT_FALSE(g_LaunchedByGame);
    // No restart follows, so a pending start must not be left behind.
    g_StartPending = false;
}

}  // namespace
