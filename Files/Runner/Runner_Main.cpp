/*
 * Takes a game from the process arguments through start-up, its steps and teardown, and on to the
 * next game when one is waiting. CommandLineText links these stages: RunnerMain builds it from the
 * arguments that Runner_StoreArguments kept, Runner_Relaunch overwrites it with a line for the
 * next game, and Runner_Restart parses that new line. Start-up is split in two, and g_phase1
 * decides which half a call of Runner_Init runs, so the caller has to call it again for the second
 * half. Runner_End has to run before Runner_Restart, because the restart fills the tables that the
 * teardown emptied.
 */
#include "Files/Runner/Runner_Main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Maths.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Push.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Model.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Function3D.h"
#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Camera_Functions.h"
#include "Files/Room/Layer_Functions.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/Runner_CodeTables.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Various.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// A memory-manager block, or null before the first line is built. FormatLine replaces it and
// Runner_FreeProcess releases it, so no pointer into it may be kept across a relaunch.
char* CommandLineText = nullptr;
namespace {
std::vector<std::string> g_processArguments;
std::string g_versionText;
std::string g_bundleIdentifier;
// Used for the appended -game switch only when GamePath is null.
char* g_shellGameFile = nullptr;
bool g_appendGame = false;

// Cleared only when phase 1 succeeds, so a failed phase 1 is not followed by phase 2.
// Runner_Restart and Runner_FreeProcess set it again.
bool g_phase1 = true;             // the next Runner_Init runs phase 1
// Not cleared by the teardown: the clock is initialised once per process and runs on across
// relaunches.
bool g_clockStarted = false;
// Separate from the flag below because the camera functions are registered in Runner_InitCore,
// before any game data is read, and the others later by InitQVLFunctions.
bool g_coreBuiltinsRegistered = false;  // camera built-ins of the core initialisation
bool g_builtinsRegistered = false;      // InitQVLFunctions ran for the current table

constexpr size_t kCommandLineSize = 8192;
constexpr size_t kRelaunchLineSize = 4096;

void EmptyHook() {}

// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void Log(const char* text) { gMainConsole->Output("%s", text); }

// First half of the teardown. The profiler is finished here and freed only later, in
// Runner_FreeAll.
void Runner_ShutdownIO()
{
    IO_Shutdown();
    SoundSystem_Quit();
    g_pProfiler->Finish();
}

void Runner_FreeAll()
{
    Kesh_Functions_Shutdown();
    Network_CloseAll();
    Steam_Shutdown();
    Highscore_Save();
    Code_Constant_Free();
    Code_Function_Free();
    // Both flags fall together with the function table. Left set, they would make the next start
    // skip registration and run with an empty table.
    g_coreBuiltinsRegistered = false;
    g_builtinsRegistered = false;
    CodeList_Clear();
    Code_Variable_Free();
    Motion_Grid_FreeAll();
    Room_FreeAll();
    Instance_FreeAll();
    PhysicsFixture_FreeAll();
    PhysicsJoint_FreeAll();
    PersistentCarry_Free();
    Object_FreeEventLists();
    Object_FreeAll();
    PendingObjectChanges.Free();
    PendingDepthChanges.Free();
    PendingActivations.Free();
    EmptyHook();
    Particle_FreeAll();
    Sprite_EndStub();
    Sprite_FreeAll();
    EmptyHook();
    GR_VertexFormat_FreeAll();
    GR_Model_FreeAll();
    GR_D3D_ReleaseResources();
    Background_FreeAll();
    GR_Texture_Shutdown();
    Script_FreeAll();
    Variable_BuiltIn_FreeAll();
    Font_FreeAll();
    GR_Text_Shutdown();
    Event_Cleanup();
    File_CloseAll();
    TimeLine_FreeAll();
    // Records use texts in place inside the image, so it has to outlast the tables released above.
    GameData_Free();
    Options_FreeConstants();
    Sound_FreeAll();
    EmptyHook();
    g_pProfiler->Free();
    GR_D3D_Shutdown();
    // A run without a window has no platform window state to shut down.
    if (GR_HasWindow()) GR_Platform_Shutdown();
}

// Replaces CommandLineText with a formatted line of at most 4095 characters plus the terminator;
// longer text is cut. The old block is freed first, so neither argument may point into it. A
// format with a single %s ignores b, which is why callers may pass null there.
void FormatLine(const char* format, const char* a, const char* b)
{
    if (CommandLineText) MEM_FREE(CommandLineText);
    CommandLineText = static_cast<char*>(MEM_ALLOC(kRelaunchLineSize, true));
    snprintf(CommandLineText, kRelaunchLineSize, format, a, b);
}

void Runner_Relaunch()
{
    if (g_NextGame) {
        if (g_ReturnGame) {
            FormatLine("-game \"%s\" -exit \"%s\"", g_NextGame, g_ReturnGame);
            g_LaunchedByGame = true;
        } else {
            FormatLine("-game \"%s\"", g_NextGame, nullptr);
        }
        printf("%s\n", CommandLineText);
        g_StartPending = true;
        // The names are dropped only once the line holds them. If they stayed, the end of the next
        // game would launch the same one again.
        Runner_SetText(&g_NextGame, nullptr);
        Runner_SetText(&g_ReturnGame, nullptr);
        // Runner_Tick stops the run as long as this is set, so the new game would end on its first
        // tick.
        g_RunAnotherGame = false;
    } else if (ExitGamePath) {
        g_ErrorEnding = false;
        FormatLine("-game \"%s\"", ExitGamePath, nullptr);
        // The launching game is coming back itself, so a fatal error in it has no game to return
        // to.
        g_LaunchedByGame = false;
        g_StartPending = true;
        Runner_SetText(&ExitGamePath, nullptr);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Arguments

void Runner_StoreArguments(int argc, char** argv, const char* version, const char* identifier)
{
    g_processArguments.clear();
    // A null entry is kept as an empty string so that the indices still match argv; a null argv
    // gives no arguments.
    for (int i = 0; i < argc && argv; ++i) g_processArguments.emplace_back(argv[i] ? argv[i] : "");
    g_versionText = version ? version : "";
    g_bundleIdentifier = identifier ? identifier : "";
}

// Quotes a word with a blank or tab so that it survives as one word when the line is parsed: my
// game.ios becomes "my game.ios", while -headless stays as it is. A word that already contains a
// quote is left unchanged, even with blanks in it.
std::string Runner_CommandLineWord(const std::string& argument)
{
    const bool spaced = argument.find_first_of(" \t") != std::string::npos && argument.find('"') == std::string::npos;
    return spaced ? "\"" + argument + "\"" : argument;
}

int Runner_GetProcessArgumentCount() { return int(g_processArguments.size()); }

// Null outside the stored range. The pointer is valid until Runner_StoreArguments runs again.
const char* Runner_GetProcessArgument(int index)
{
    if (index < 0 || index >= int(g_processArguments.size())) return nullptr;
    return g_processArguments[size_t(index)].c_str();
}

const char* Runner_GetVersionText() { return g_versionText.c_str(); }
const char* Runner_GetBundleIdentifier() { return g_bundleIdentifier.c_str(); }

void Runner_SetShellGame(const char* gameFile, bool appendGame)
{
    Runner_SetText(&g_shellGameFile, gameFile);
    g_appendGame = appendGame;
}

// ---------------------------------------------------------------------------
// Start-up

bool RunnerMain()
{
    Log("\n***************************************\n*     Kesh Mac Runner V0.1      *\n"
        "***************************************\t \n");
    // A line that already exists, or one written for a launched game, must not be rebuilt from the
    // process arguments.
    if (!g_LaunchedByGame && !CommandLineText) {
        CommandLineText = static_cast<char*>(MEM_ALLOC(kCommandLineSize, true));
        std::string line;
        // Starts at 1 to leave out the program name. The blank after each word also separates the
        // last one from an appended -game.
        for (size_t i = 1; i < g_processArguments.size(); ++i) line += Runner_CommandLineWord(g_processArguments[i]) + " ";
        if (g_appendGame) {
            // A path already set wins over the shell's game; with neither, the switch gets an
            // empty name.
            const char* game = GamePath ? GamePath : g_shellGameFile;
            line += std::string("-game \"") + (game ? game : "") + "\"";
        }
        // Longer lines are cut at the buffer's size.
        snprintf(CommandLineText, kCommandLineSize, "%s", line.c_str());
        if (g_appendGame) gMainConsole->Output("CommandLine: %s\n", CommandLineText);
    }
    MemoryManager_CreateMutex();
    MemoryStats stats;
    MemoryManager::GetStats(stats);
    gMainConsole->Output("MemoryManager allocated: %d\n", int(stats.totalBytes));
    gMainConsole->Output("Processing command line %s\n", CommandLineText ? CommandLineText : "");
    Runner_ProcessCommandLine(CommandLineText);
    if (!Runner_InitCore()) return false;
    return Runner_Init();
}

bool Runner_InitCore()
{
    // The tiers below the debugger and the profiler reach them through
    // these tables; filled here, not by an initialiser that a link could
    // leave out.
    Debug_InstallHooks();
    Profiler_InstallHooks();
    BuiltinImages_Init(g_BuiltinImageTable);
    if (!g_clockStarted) {
        Clock_Init();
        g_clockStarted = true;
    }
    CRC32_InitTable();
    EmptyHook();
    EmptyHook();
    GR_Draw_InitCircleTable();
    // A relaunch runs the core initialisation again after the teardown freed
    // the constant, variable and function tables; a table that is still
    // filled is not filled twice.
    if (Code_Constant_Count() == 0) Code_Constant_Init();
    View_ResetAll();
    Particle_FreeTypes();
    Runner_InitCaptions();
    Sound_InitStub();
    Variable_BuiltIn_Init();
    Path_Init();
    Highscore_Init();
    ActiveLists_Reset();
    if (!g_coreBuiltinsRegistered) {
        InitCameraFunctions();
        g_coreBuiltinsRegistered = true;
    }
    ProcessMessages();
    return true;
}

// Fills the function table once per game. The flag is set before the work and cleared by
// Runner_FreeAll, so a relaunch registers everything anew.
void InitQVLFunctions()
{
    if (g_builtinsRegistered) return;  // a second header chunk registers nothing again
    g_builtinsRegistered = true;
    Log("HighScore..");
    Highscore_Load();
    Log("Game..");
    InitGameFunctions();
    Log("Math..");
    InitMathFunctions();
    Log("Graphic..");
    InitGraphicFunctions();
    Log("Action..");
    InitActionFunctions();
    Log("File..");
    InitFileFunctions();
    Log("Resource..");
    InitResourceFunctions();
    Log("Interaction..");
    InitInteractionFunctions();
    Log("3D..");
    Init3DFunctions();
    Log("Particle..");
    InitParticleFunctions();
    Log("Misc..");
    InitMiscFunctions();
    Log("DS..");
    InitDSFunctions();
    Log("Sound..");
    InitSoundFunctions();
    Log("Physics..");
    InitPhysicsFunctions();
    Log("Gamepad..");
    InitGamepadFunctions();
    Log("Buffers..");
    InitBufferFunctions();
    InitVertexFunctions();
    Log("Networking..");
    InitNetworkFunctions();
    Log("Shaders..");
    InitShaderFunctions();
    InitVertexFormatFunctions();
    InitSteamFunctions();
    InitPushFunctions();
    Log("Kesh..");
    Kesh_Functions_Init();
    InitWin8Functions();
    InitLayerFunctions();
    Log("Fini\n");
}

// Does not always end the process: for a launched game it asks for the game's end and returns, so
// callers must still return false themselves.
void Runner_FailLoad()
{
    if (g_LaunchedByGame) {
        Game_End();
        return;
    }
    // _exit runs no exit handlers and flushes no streams, so the messages explaining the failure
    // would be lost without these calls.
    fflush(stdout);
    fflush(stderr);
    _exit(1);
}

// The order is fixed: RunnerLoadGame provides the image that Code_Load walks.
static bool Phase1()
{
    gMainConsole->Output(
        "\n***************************************\n*     Kesh Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        1, 0, 1268, 32908);
    if (!RunnerLoadGame()) {
        Runner_FailLoad();
        return false;
    }
    Log("Get Resolution\n");
    if (!Code_Load(g_pGameData, g_GameDataSize)) {
        Log("Failed to load the game\n");
        Runner_FailLoad();
        return false;
    }
    Log("Create Window\n");
    GR_Window_InitSize(g_WindowWidth, g_WindowHeight);
    g_phase1 = false;
    return true;
}

// Graphics, input and the virtual machine are brought up before the full walk, and Run_Start comes
// last, once the data is loaded and prepared. A graphics or PrepareGame failure just returns
// false; only damaged data or a failed link goes through Runner_FailLoad.
static bool Phase2()
{
    Log("Init Graphics\n");
    if (g_GameOptions.changeDisplay) GR_Display_SetAll(-1, -1, -1, -1);
    Log("GR_D3D_Init()\n");
    if (!GR_D3D_Init(g_WindowWidth, g_WindowHeight, OptionFlags)) return false;
    Log("Background_InitTextures()\n");
    Background_InitTextures();
    Log("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    Log("Font_InitTextures()\n");
    Font_InitTextures();
    GR_D3D_EndInit();
    Log("IO Init\n");
    IO_Init();
    LoadSave_RemoveLeftoverTemporaries(GetSaveDirectory());
    Log("Process Messages\n");
    ProcessMessages();
    Log("Splash!\n");
    Log("Start Frame\n");
    Start_Frame();
    Log("Part Create Textures\n");
    Particle_CreateTextures();
    Log("Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    Log("VM Init\n");
    VM_Init();
    Log("Create Score Form\n");
    Highscore_FormHook();
    Log("Create Load Form\n");
    Log("Create Error Form\n");
    Error_CreateForm();
    Log("Do The Work\n");
    // The fixed seed makes rand() give the same sequence on each start until something seeds it
    // again.
    srand(2101988);
    if (!LoadGameData()) {
        Log("Failed to load the game\n");
        // A damaged file or a name that cannot be linked ends the load like a
        // missing file; an unknown chunk only keeps the game from starting.
        if (GameData_LoadWasDamaged() || CodeTables_LinkFailed()) Runner_FailLoad();
        return false;
    }
    Variable_Global_ResetSetFlags();
    Log("PrepareGame()\n");
    if (!PrepareGame()) return false;
    Log("Run_Start\n");
    Run_Start();
    return true;
}

bool Runner_Init() { return g_phase1 ? Phase1() : Phase2(); }

// When another game is requested, no further step runs. Clearing g_Running is also what makes
// Runner_End call EndGame.
void Runner_Tick()
{
    if (g_RunAnotherGame) {
        g_Running = false;
        return;
    }
    // The HTTP client's progress and completions land before the step, whose
    // asynchronous pump then raises their events.
    Mac_HttpPoll();
    Run_Tick();
}

// EndGame comes first, while the game's data still exists. Runner_Relaunch follows the teardown,
// and a set g_StartPending then tells that Runner_Restart has a line to run.
void Runner_End()
{
    if (!g_Running) EndGame();
    Runner_ShutdownIO();
    Runner_FreeAll();
    Runner_Relaunch();
    Runner_FreeGlobals();
    Mac_ResetDirectories();
}

bool Runner_Restart()
{
    g_StartPending = false;
    gMainConsole->Output("Relaunch: %s\n", CommandLineText ? CommandLineText : "");
    // The previous game's path and switches belong to that game.
    Runner_SetText(&GamePath, nullptr);
    // Starts from whether another game launched this one, so a mode left by the previous game does
    // not carry over: true after a launch with a return game, false after going back to the
    // launcher.
    g_SteamMode = g_LaunchedByGame;
    Runner_ProcessCommandLine(CommandLineText);
    Runner_InitCore();
    // Has to precede Runner_Init, since the last game left the flag cleared and phase 2 would run
    // with no data loaded. The result covers phase 1 only.
    g_phase1 = true;
    return Runner_Init();
}

// Releases what outlives a single game, such as the command line, paths and stored switches, which
// Runner_FreeAll leaves alone. The phase flag is reset too, so a later start begins with phase 1.
void Runner_FreeProcess()
{
    Runner_SetText(&CommandLineText, nullptr);
    Runner_SetText(&GamePath, nullptr);
    Runner_SetText(&ExitGamePath, nullptr);
    // The shell's game goes, and with it the wish to append it to a line.
    Runner_SetText(&g_shellGameFile, nullptr);
    g_appendGame = false;
    Runner_SetText(&g_NextGame, nullptr);
    Runner_SetText(&g_ReturnGame, nullptr);
    Runner_SetText(&g_InputFileName, nullptr);
    Runner_SetText(&g_ProfileDumpFile, nullptr);
    Runner_SetText(&g_LaunchArguments, nullptr);
    Runner_SetText(&g_StoredSwitches.dir, nullptr);
    Runner_SetText(&g_StoredSwitches.output, nullptr);
    Runner_SetText(&g_StoredSwitches.debugOutput, nullptr);
    GameData_FreeFirstGamePath();
    Highscore_Free();
    g_phase1 = true;
}

