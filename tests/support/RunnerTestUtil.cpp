#include "RunnerTestUtil.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Various.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Platform/MemoryManager.h"
#include "TestGame.h"

namespace RunnerTest {

int StringConsole::Output(const char* format, ...)
{
    // With keep off, the formatted text is never built and nothing is counted.
    if (!keep) return 0;
    char buffer[8192];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += buffer;
    return n;
}

int StderrConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vfprintf(stderr, format, args);
    va_end(args);
    return n;
}

// The previous consoles are saved before both globals point at the one collecting console, so main
// and debug output interleave in one text.
ConsoleCapture::ConsoleCapture(bool keep) : m_main(gMainConsole), m_debug(gDebugConsole)
{
    m_console.keep = keep;
    gMainConsole = &m_console;
    gDebugConsole = &m_console;
}

ConsoleCapture::~ConsoleCapture()
{
    gMainConsole = m_main;
    gDebugConsole = m_debug;
}

namespace {
// The nftw callback removes whatever entry it is handed; a nonzero result stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void MakeParents(const std::string& path)
{
    // The search starts at 1 so that a leading slash makes no empty folder. Each prefix up to a
    // slash is made, so /r/bundle/a/f.dat makes /r, /r/bundle and /r/bundle/a, and errors for
    // existing folders are ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0775);
}
}  // namespace

TempArea::TempArea()
{
    char pattern[] = "/tmp/runner_test_XXXXXX";
    // Only bundle/ and save/ are made here; save/corvane is not created.
    root = mkdtemp(pattern);
    bundle = root + "/bundle";
    save = root + "/save";
    saveArea = save + "/corvane";
    mkdir(bundle.c_str(), 0775);
    mkdir(save.c_str(), 0775);
    setenv("XDG_DATA_HOME", save.c_str(), 1);
    Mac_ResetDirectories();
}

TempArea::~TempArea()
{
    // FTW_DEPTH visits children before their folder so that remove() finds each folder empty, and
    // FTW_PHYS removes symbolic links without following them.
    nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    Mac_ResetDirectories();
}

std::string TempArea::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    std::string path = root + "/" + relative;
    MakeParents(path);
    FILE* f = fopen(path.c_str(), "wb");
    // When the file cannot be opened, the path is still returned; empty bytes leave an empty file.
    if (f) {
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

std::string TempArea::Write(const std::string& relative, const std::string& text) const
{
    return Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> TempArea::Read(const std::string& path) const
{
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    // An unreadable file yields no bytes, which ReadText turns into an empty text.
    if (!f) return out;
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back(uint8_t(c));
    fclose(f);
    return out;
}

std::string TempArea::ReadText(const std::string& path) const
{
    std::vector<uint8_t> bytes = Read(path);
    return std::string(bytes.begin(), bytes.end());
}

GameInArea::GameInArea(const TempArea& area)
{
    // The stub is only the four bytes FORM. GamePath, the working directory derived from it and
    // the save directory are set in that order.
    std::string game = area.Write("bundle/game.ios", std::string("FORM"));
    Runner_SetText(&GamePath, game.c_str());
    WorkingDirectory_Init(GamePath);
    Mac_ResetDirectories();
    GetSaveDirectory();
}

GameInArea::~GameInArea()
{
    Runner_SetText(&GamePath, nullptr);
    WorkingDirectory_Init(nullptr);
    Mac_ResetDirectories();
}

std::string MapEntryText(int mapId, const char* key)
{
    CDS_Map* map = DsMap_Get(mapId);
    CDS_MapNode* node = map ? map->FindText(key) : nullptr;
    if (!node) return "<absent>";
    const RValue& v = node->m_value;
    // Numbers are truncated toward zero through int64_t, so 2.9 gives "2" and -2.9 gives "-2".
    if ((v.kind & KIND_MASK) == VALUE_STRING)
        return v.pRefString && v.pRefString->m_pString ? v.pRefString->m_pString : "";
    return std::to_string(int64_t(v.val));
}

std::vector<PostedResult> TakePostedResults()
{
    std::vector<PostedResult> results;
    HTTP_REQ_CONTEXT* c = AsyncRequestList;
    while (c) {
        // The next link is read before the context is unlinked and deleted; contexts that are not
        // complete stay on the queue.
        HTTP_REQ_CONTEXT* next = c->m_pNext;
        if (c->m_state == ASYNC_STATE_COMPLETE) {
            AsyncRequest_Unlink(c);
            // Starts at -1 so that a callback that names no map reports none.
            int map = -1;
            const int subtype = c->m_pResult(c, c->m_pUserData, &map);
            if (c->m_pCleanup) c->m_pCleanup(c);
            delete c;
            results.push_back({subtype, map});
        }
        c = next;
    }
    return results;
}

std::string MutateText(std::string text, const std::string& alphabet, std::mt19937& random, int maxEdits)
{
    // The number of edits is 1 to maxEdits, and a non-positive maxEdits counts as 1; with maxEdits
    // 3, random() % 3 gives 0 to 2, so 1 to 3 edits. The alphabet must not be empty.
    int edits = 1 + int(random() % unsigned(maxEdits > 0 ? maxEdits : 1));
    for (int e = 0; e < edits && !text.empty(); ++e) {
        size_t at = random() % text.size();
        char c = alphabet[random() % alphabet.size()];
        switch (random() % 3) {
        case 0: text[at] = c; break;
        // Removes 1 to 4 bytes; erase stops at the end of the text, and the loop ends once the
        // text is empty.
        case 1: text.erase(at, 1 + random() % 4); break;
        default: text.insert(at, 1, c); break;
        }
    }
    return text;
}

gdw::Game TestGameModel()
{
    LinkDescriptor d{};
    TestGame::LinkDescriptorFill(&d);
    gdw::Game game;
    // Adding the names in table order makes model code index i the linked table's entry i.
    for (intptr_t i = 0; i < d.codeCount; ++i) game.AddCode(d.codeTable[i].name);
    return game;
}

void ResetRunnerState()
{
    // These are the start values of the runner-wide state that tests change.
    g_Headless = g_HeadlessExitAfterCreation = g_HeadlessNoGameQuery = false;
    g_ShowErrors = true;
    g_ErrorsAbort = false;
    g_LaunchedByGame = false;
    g_SteamMode = false;
    g_ObjectMode = false;
    g_DebugMode = g_TraceMode = false;
    g_InAWindow = false;
    g_LayerMode = false;
    g_ErrorEnding = false;
    g_Running = false;
    g_StartPending = true;
    HeaderVersion = 0;
    DataFormat = 800;
    NewCodeFormat = false;
    g_WindowWidth = 800;
    g_WindowHeight = 480;
    OptionFlags = 2;
    New_Room = ROOM_CHANGE_NONE;
    // The application names the game to append to the command line before
    // each start; a test that ran the application leaves it named.
    Runner_SetShellGame(nullptr, false);
    Mac_ResetApplicationState();
    GR_Window_Reset();
    // Drawing state of the frame: application surface, views, view map.
    GR_DrawState_Reset();
    ViewMap_ResetAll();
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    Steam_ResetState();
}

namespace {
int64_t g_applicationNow = 0;
int64_t ApplicationNow() { return g_applicationNow; }
void ApplicationAdvance(int64_t n) { g_applicationNow += n; }
}  // namespace

int RunApplication()
{
    // The clock starts at 10 seconds and moves only when the application advances it. The source
    // is cleared after the run.
    g_applicationNow = 10 * 1000000;
    Clock_SetTestSource(ApplicationNow, ApplicationAdvance);
    int status = Mac_ApplicationMain();
    Clock_SetTestSource(nullptr, nullptr);
    return status;
}

LoadResult Load(const std::vector<uint8_t>& bytes) { return Load(bytes, TestGame::LinkDescriptorFill); }

LoadResult Load(const std::vector<uint8_t>& bytes, LinkDescriptorFillFn link)
{
    LoadResult r;
    // The test game is reset and the core initialised before the built-ins are registered, and the
    // provider is set before Code_Link_Load.
    TestGame::Reset();
    Runner_InitCore();
    TestGame::RegisterBuiltins();
    Code_Link_SetProvider(link);
    Code_Link_Load();
    // At least one byte is allocated, so empty input still gives a buffer, with size 0.
    uint8_t* image = static_cast<uint8_t*>(MEM_ALLOC(bytes.empty() ? 1 : bytes.size(), false));
    if (!bytes.empty()) memcpy(image, bytes.data(), bytes.size());
    GameData_SetImage(image, bytes.size(), true);
    r.firstPass = Code_Load(g_pGameData, g_GameDataSize);
    // The full walk runs only after a successful first walk; otherwise fullPass stays false.
    if (r.firstPass) r.fullPass = GameData_ProcessChunks(g_pGameData, g_GameDataSize);
    return r;
}

void Unload()
{
    // The runner ends before the provider is cleared and the process is freed. The last error is
    // then released and the globals are reset for the next test.
    Runner_End();
    Code_Link_SetProvider(nullptr);
    Runner_FreeProcess();
    if (g_pLastError) {
        RefString_Release(g_pLastError);
        g_pLastError = nullptr;
    }
    TestGame::Reset();
    ResetRunnerState();
}

}  // namespace RunnerTest
