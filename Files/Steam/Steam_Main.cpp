// Start-up, per-step pump and teardown of the Steam layer, the library
// loader and the interface table.

#include "Files/Steam/Steam_Main.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "Files/Base/File_Helpers.h"
#include "Files/Code/Console.h"
#include "Files/IO/IO_Async.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

// Read by Steam_Init: 0 leaves Steam off. MacAppSteamInit stores its parsed id here negated, and
// Steam_ResetState puts it back to 0.
int32_t SteamAppId = 0;
// Null until Steam_Init has a client object. From then on it points at g_interfaceStorage, until
// Steam_ResetState sets it back to null.
SteamInterfaceTable* SteamInterfaces = nullptr;

namespace {

constexpr const char* kLibraryName = "libsteam_api.so";

// Set once a non-zero app id is seen. While it is false, Steam_Init returns before the library is
// ever opened.
bool g_steamWanted = false;
// Becomes true only at the very end of Steam_Init, after every start-up step has run. Steam_Update
// and Steam_Shutdown do nothing while it is false.
bool g_bSteamInitialised = false;
// Set only by FailStart, so a failed start is not retried by later Steam_Init calls until
// Steam_ResetState clears it.
bool g_bSteamInitAttempted = false;
// Points at static text naming the step that failed; FailStart prints it, and it is null while no
// step has set one.
const char* g_startError = nullptr;
// The dlopen handle. It is never passed to dlclose here; Steam_ResetState only forgets it.
void* g_library = nullptr;

// The table lives as long as the process: it is published once and never
// freed, so a slot read after shutdown is still a valid (stale) pointer.
SteamInterfaceTable g_interfaceStorage;

// Each field is looked up by symbol name and stays null when the library lacks that symbol. Every
// place here that calls one checks it for null first.
struct EntryPoints {
    SteamAPI_Init_Fn init;
    SteamAPI_InitSafe_Fn initSafe;
    SteamClient_Fn client;
    SteamAPI_RunCallbacks_Fn runCallbacks;
    SteamAPI_Shutdown_Fn shutdown;
    SteamAPI_GetHSteamUser_Fn getUser;
    SteamAPI_GetHSteamPipe_Fn getPipe;
    SteamAPI_RegisterCallback_Fn registerCallback;
    SteamAPI_UnregisterCallback_Fn unregisterCallback;
    SteamAPI_RegisterCallResult_Fn registerCallResult;
    SteamAPI_UnregisterCallResult_Fn unregisterCallResult;
};
EntryPoints g_api;

// The text goes through "%s", so a '%' in it is printed rather than read as a format.
void Log(const char* text) { gMainConsole->Output("%s", text); }

// Null while the SteamClient symbol is missing; otherwise whatever the client returns, which may
// itself be null.
ISteamClient* Client() { return g_api.client ? g_api.client() : nullptr; }

// "<directory of path>/libsteam_api.so" into out: the text after the last
// '/' is replaced; a path without '/' names the current directory.
void LibraryPathBeside(const char* path, char* out, size_t outSize)
{
    // Example: "/opt/game/runner" keeps the 9 characters before the last '/' and gives
    // "/opt/game/libsteam_api.so". "/runner" keeps 0 characters and gives "/libsteam_api.so".
    // "runner" gives "./libsteam_api.so".
    const char* slash = strrchr(path, '/');
    if (!slash)
        snprintf(out, outSize, "./%s", kLibraryName);
    else
        snprintf(out, outSize, "%.*s/%s", int(slash - path), path, kLibraryName);
}

void WriteAppIdFile(int32_t appId)
{
    char* dir = File_ExtractDir(Mac_GetExecutablePath());
    char path[1024];
    // With no directory the path becomes "/steam_appid.txt". A longer name is cut to the 1024-byte
    // buffer by snprintf.
    snprintf(path, sizeof path, "%s/steam_appid.txt", dir ? dir : "");
    MEM_FREE(dir);
    gMainConsole->Output("steamfile:%s\n", path);
    FILE* f = fopen(path, "wb");
    if (!f) {
        gMainConsole->Output("Failed to open %s\n", path);
        return;
    }
    char digits[32];
    // No newline is added: an id of 480 writes exactly the three bytes "480".
    int n = snprintf(digits, sizeof digits, "%d", appId);
    fwrite(digits, 1, size_t(n), f);
    fclose(f);
}

void FailStart()
{
    // Marks the attempt before logging, so every later Steam_Init call returns at its first check.
    g_bSteamInitAttempted = true;
    if (g_startError)
        gMainConsole->Output("SteamInit failed: %s\n", g_startError);
    else
        Log("SteamInit failed with no msg\n");
}

}  // namespace

// --- Handler registration through the entry points ------------------------------------
// A missing entry point is never called: the handler then simply never gets
// an answer.

void SteamHandler_RegisterCallback(CCallbackBase* handler, int callbackId)
{
    if (g_api.registerCallback) g_api.registerCallback(handler, callbackId);
}

void SteamHandler_UnregisterCallback(CCallbackBase* handler)
{
    if (g_api.unregisterCallback) g_api.unregisterCallback(handler);
}

void SteamHandler_RegisterCallResult(CCallbackBase* handler, SteamCallHandle call)
{
    if (g_api.registerCallResult) g_api.registerCallResult(handler, call);
}

void SteamHandler_UnregisterCallResult(CCallbackBase* handler, SteamCallHandle call)
{
    if (g_api.unregisterCallResult) g_api.unregisterCallResult(handler, call);
}

// --- Library ----------------------------------------------------------------------

void* SteamLib_GetProc(const char* name)
{
    // dlerror is cleared first, so the dlerror read after dlsym reports only this lookup. With no
    // library open, no error is pending and nothing is logged.
    dlerror();
    void* p = g_library ? dlsym(g_library, name) : nullptr;
    if (const char* error = dlerror()) gMainConsole->Output("ERROR: Failed to find function %s :error %s\n", name, error);
    return p;
}

void SteamLib_ResolveEntryPoints()
{
    // The symbols are resolved independently, so a library that lacks some of them still fills the
    // others; the missing ones stay null and their callers skip them.
    g_api.init = reinterpret_cast<SteamAPI_Init_Fn>(SteamLib_GetProc("SteamAPI_Init"));
    g_api.initSafe = reinterpret_cast<SteamAPI_InitSafe_Fn>(SteamLib_GetProc("SteamAPI_InitSafe"));
    g_api.client = reinterpret_cast<SteamClient_Fn>(SteamLib_GetProc("SteamClient"));
    g_api.runCallbacks = reinterpret_cast<SteamAPI_RunCallbacks_Fn>(SteamLib_GetProc("SteamAPI_RunCallbacks"));
    g_api.shutdown = reinterpret_cast<SteamAPI_Shutdown_Fn>(SteamLib_GetProc("SteamAPI_Shutdown"));
    g_api.getUser = reinterpret_cast<SteamAPI_GetHSteamUser_Fn>(SteamLib_GetProc("SteamAPI_GetHSteamUser"));
    g_api.getPipe = reinterpret_cast<SteamAPI_GetHSteamPipe_Fn>(SteamLib_GetProc("SteamAPI_GetHSteamPipe"));
    g_api.registerCallback =
        reinterpret_cast<SteamAPI_RegisterCallback_Fn>(SteamLib_GetProc("SteamAPI_RegisterCallback"));
    g_api.unregisterCallback =
        reinterpret_cast<SteamAPI_UnregisterCallback_Fn>(SteamLib_GetProc("SteamAPI_UnregisterCallback"));
    g_api.registerCallResult =
        reinterpret_cast<SteamAPI_RegisterCallResult_Fn>(SteamLib_GetProc("SteamAPI_RegisterCallResult"));
    g_api.unregisterCallResult =
        reinterpret_cast<SteamAPI_UnregisterCallResult_Fn>(SteamLib_GetProc("SteamAPI_UnregisterCallResult"));
}

bool LoadSteamLib()
{
    char path[2048];
    LibraryPathBeside(Mac_GetExecutablePath(), path, sizeof path);
    // RTLD_LAZY binds the library's own functions on first call, so only the names looked up by
    // SteamLib_GetProc must be present at load time.
    g_library = dlopen(path, RTLD_LAZY);
    if (!g_library) {
        gMainConsole->Output("Error: Failed to load %s from  %s\n", kLibraryName, path);
        // Before the game data file is known (start-up from the game view)
        // there is no second folder to try.
        if (GamePath && GamePath[0]) {
            // Second try: the same file name beside the game data file.
            LibraryPathBeside(GamePath, path, sizeof path);
            g_library = dlopen(path, RTLD_LAZY);
        }
    }
    if (!g_library) {
        // Reports the error of the last dlopen that was tried, which is the GamePath one when that
        // fallback ran.
        const char* error = dlerror();
        gMainConsole->Output("Error: Failed to load %s: %s\n", kLibraryName, error ? error : "");
        g_startError = "Error loading libsteam_api.so";
        return false;
    }
    // Entry points are resolved only for a library that opened; otherwise g_api keeps its null
    // fields.
    SteamLib_ResolveEntryPoints();
    return true;
}

bool Steam_GetInterfaces(SteamInterfaceTable* table)
{
    // Returns with the table untouched when there is no client object.
    if (!Client()) return false;
    // A missing user or pipe entry point passes handle 0 to every getter.
    HSteamUser user = g_api.getUser ? g_api.getUser() : 0;
    HSteamPipe pipe = g_api.getPipe ? g_api.getPipe() : 0;

    // Request order: the match-making servers come before the statistics.
    struct Request {
        const char* version;
        void* (*fetch)(ISteamClient*, HSteamUser, HSteamPipe, const char*);
        void** slot;
    };
// Builds a captureless lambda that turns into the plain function pointer Request::fetch.
// GetISteamUtils takes no user handle, so its entry is written out by hand.
#define STEAM_GETTER(Getter) \
    [](ISteamClient* c, HSteamUser u, HSteamPipe p, const char* v) -> void* { return c->Getter(u, p, v); }
    const Request requests[kSteamInterfaceCount] = {
        {"SteamUser018", STEAM_GETTER(GetISteamUser), reinterpret_cast<void**>(&table->user)},
        {"SteamFriends015", STEAM_GETTER(GetISteamFriends), reinterpret_cast<void**>(&table->friends)},
        {"SteamUtils007",
         [](ISteamClient* c, HSteamUser, HSteamPipe p, const char* v) -> void* { return c->GetISteamUtils(p, v); },
         reinterpret_cast<void**>(&table->utils)},
        {"SteamMatchMaking009", STEAM_GETTER(GetISteamMatchmaking), reinterpret_cast<void**>(&table->matchmaking)},
        {"SteamMatchMakingServers002", STEAM_GETTER(GetISteamMatchmakingServers),
         reinterpret_cast<void**>(&table->matchmakingServers)},
        {"STEAMUSERSTATS_INTERFACE_VERSION011", STEAM_GETTER(GetISteamUserStats),
         reinterpret_cast<void**>(&table->userStats)},
        {"STEAMAPPS_INTERFACE_VERSION007", STEAM_GETTER(GetISteamApps), reinterpret_cast<void**>(&table->apps)},
        {"SteamNetworking005", STEAM_GETTER(GetISteamNetworking), reinterpret_cast<void**>(&table->networking)},
        {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", STEAM_GETTER(GetISteamRemoteStorage),
         reinterpret_cast<void**>(&table->remoteStorage)},
        {"STEAMSCREENSHOTS_INTERFACE_VERSION002", STEAM_GETTER(GetISteamScreenshots),
         reinterpret_cast<void**>(&table->screenshots)},
        {"STEAMHTTP_INTERFACE_VERSION002", STEAM_GETTER(GetISteamHTTP), reinterpret_cast<void**>(&table->http)},
        {"STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", STEAM_GETTER(GetISteamUnifiedMessages),
         reinterpret_cast<void**>(&table->unifiedMessages)},
        {"SteamController003", STEAM_GETTER(GetISteamController), reinterpret_cast<void**>(&table->controller)},
        {"STEAMUGC_INTERFACE_VERSION007", STEAM_GETTER(GetISteamUGC), reinterpret_cast<void**>(&table->ugc)},
        {"STEAMAPPLIST_INTERFACE_VERSION001", STEAM_GETTER(GetISteamAppList),
         reinterpret_cast<void**>(&table->appList)},
        {"STEAMMUSIC_INTERFACE_VERSION001", STEAM_GETTER(GetISteamMusic), reinterpret_cast<void**>(&table->music)},
        {"STEAMMUSICREMOTE_INTERFACE_VERSION001", STEAM_GETTER(GetISteamMusicRemote),
         reinterpret_cast<void**>(&table->musicRemote)},
        {"STEAMHTMLSURFACE_INTERFACE_VERSION_003", STEAM_GETTER(GetISteamHTMLSurface),
         reinterpret_cast<void**>(&table->htmlSurface)},
        {"STEAMINVENTORY_INTERFACE_V001", STEAM_GETTER(GetISteamInventory),
         reinterpret_cast<void**>(&table->inventory)},
        {"STEAMVIDEO_INTERFACE_V001", STEAM_GETTER(GetISteamVideo), reinterpret_cast<void**>(&table->video)},
    };
#undef STEAM_GETTER
    // The loop stops at the first null answer. Slots before it are filled, its own slot is set to
    // null, and later slots keep what they held, which is zero after Steam_Init's memset.
    for (const Request& r : requests) {
        ISteamClient* client = Client();  // fetched afresh for every interface
        void* answer = client ? r.fetch(client, user, pipe, r.version) : nullptr;
        *r.slot = answer;
        if (!answer) return false;
    }
    return true;
}

// The first argument, the message's severity, is ignored; every message is printed the same way.
void Steam_WarningHook(int, const char* text)
{
    // The client's text is printed as it is, never used as a format.
    gMainConsole->Output("%s", text ? text : "");
}

bool Steam_ClientAppId(uint32_t* appId)
{
    // On failure *appId is not written, so callers set it to 0 before the call.
    ISteamUtils* utils = Steam_Utils();
    if (!utils) return false;
    *appId = utils->GetAppID();
    return true;
}

// --- Lifecycle --------------------------------------------------------------------

void Steam_Init()
{
    // A successful start or a failed attempt both end here. An app id of 0 sets neither flag, so
    // Steam can still start later.
    if (g_bSteamInitialised || g_bSteamInitAttempted) {
        Log("Steam already initialised\n");
        return;
    }
    // A copy is taken once, so the checks below all see the same value.
    int32_t appId = SteamAppId;
    if (appId != 0) {
        g_steamWanted = true;
        // The id's absolute value is printed; it is widened first, since the
        // most negative id has no positive int32 counterpart.
        if (appId < 0)
            gMainConsole->Output("Steam being initialised with appId %lld\n", -static_cast<long long>(appId));
        else
            WriteAppIdFile(appId);
    }
    // A game without an app id never touches the library.
    if (!g_steamWanted) return;

    Log("Steam_Init\n");
    // Sets g_startError itself, and that text is printed twice: here and again in FailStart.
    if (!LoadSteamLib()) {
        gMainConsole->Output("Failed LoadSteamLib() call: %s\n", g_startError);
        FailStart();
        return;
    }
    Log("Steam - SteamAPI_InitSafe\n");
    // Without the start entry point the client cannot be started at all.
    if (!g_api.initSafe || !g_api.initSafe()) {
        Log("SteamAPI_InitSafe() failed\n");
        g_startError = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        Log("Steam_Init\n");
        FailStart();
        return;
    }
    // Every service goes through the client object: without it Steam is
    // treated as absent rather than started half way.
    if (!Client()) {
        g_startError = "Steam client not available (SteamClient() failed)";
        // The client was already started by SteamAPI_InitSafe, so it is stopped again before the
        // failure is recorded.
        if (g_api.shutdown) g_api.shutdown();
        FailStart();
        return;
    }

    // Zeroing first makes every slot that Steam_GetInterfaces does not reach read as null. Its
    // return value is not checked.
    memset(&g_interfaceStorage, 0, sizeof g_interfaceStorage);
    // Published before the interfaces are fetched, so SteamInterfaces is non-null even when some
    // fetches fail.
    SteamInterfaces = &g_interfaceStorage;
    Steam_GetInterfaces(SteamInterfaces);

    Log("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (ISteamClient* client = Client()) client->SetWarningMessageHook(Steam_WarningHook);

    Log("Steam - Steam_UserStats_Init()\n");
    // The sub-services start only after the interfaces are fetched. Steam_Shutdown stops them in
    // this same order.
    Steam_UserStats_Init();
    Log("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    Log("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    Log("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    Log("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();

    // Set only after every step above, so an early return leaves Steam_Update and Steam_Shutdown
    // as no-ops.
    g_bSteamInitialised = true;
    Log("g_bSteamInitialised being set to true");
    Log("Steam_Init\n");
    Log("LoadSteamLib and _steamInit both ok\n");
}

void MacAppSteamInit(const char* appIdText)
{
    // As atoi reads it (leading blanks, a sign, digits), kept within int.
    const char* p = appIdText ? appIdText : "";
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Once the value has reached INT_MAX, further digits are read but no longer multiplied in,
        // so long long cannot overflow. "99999999999" stops growing at 9999999999, and the clamp
        // below then gives INT_MAX.
        if (value < INT_MAX) value = value * 10 + (*p - '0');
        ++p;
    }
    if (value > INT_MAX) value = INT_MAX;
    // The clamp keeps the magnitude at or below INT_MAX, so a negative text gives at worst
    // -INT_MAX and the negation below fits in int32.
    int32_t id = int32_t(negative ? -value : value);
    gMainConsole->Output("MacAppSteamInit %d\n", id);
    if (id == 0) return;
    // Stores the negated id, and Steam_Init sees its sign. Parsed 730 is stored as -730, which is
    // printed rather than written to steam_appid.txt.
    SteamAppId = -id;
    Steam_Init();
}

bool Steam_IsInitialised() { return g_bSteamInitialised; }

void Steam_Update()
{
    if (!g_bSteamInitialised) return;
    // Callbacks and call results registered through the handler functions above are delivered
    // inside this call, before the statistics update.
    if (g_api.runCallbacks) g_api.runCallbacks();
    Steam_UserStats_Update();
}

void Steam_Shutdown()
{
    // Runs only after a complete start; a failed start has nothing to stop.
    if (!g_bSteamInitialised) return;
    Log("Steam_Shutdown\n");
    // Sub-services stop first, while the client is still running.
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    // Requests still waiting for an answer will never get one.
    CSteamRequestHandler::DeleteAll();
    if (g_api.shutdown) g_api.shutdown();
    // g_bSteamInitAttempted is not touched here, and the library handle stays open.
    g_bSteamInitialised = false;
}

void Steam_ResetState()
{
    // Called while the flags still say Steam runs, so the shutdown actually happens before they
    // are cleared.
    Steam_Shutdown();
    SteamAppId = 0;
    g_steamWanted = false;
    g_bSteamInitialised = false;
    g_bSteamInitAttempted = false;
    g_startError = nullptr;
    g_library = nullptr;
    // Clears every entry point, so the handler registration functions above become no-ops until
    // the library is loaded again.
    g_api = EntryPoints{};
    // g_interfaceStorage keeps its old pointers, but nothing reaches it through SteamInterfaces
    // any more.
    SteamInterfaces = nullptr;
}

// --- Shared helpers ---------------------------------------------------------------

void Steam_PostMap(int mapId) { AsyncEvent_PostMap(mapId, kSteamAsyncEvent); }

namespace {
// Head of an intrusive doubly linked list of live request handlers; new handlers are added at the
// front.
CSteamRequestHandler* g_requestHandlers = nullptr;
int g_requestHandlerCount = 0;
}  // namespace

CSteamRequestHandler::CSteamRequestHandler()
{
    // The new handler becomes the head, so the old head's back link must point to it.
    m_pNext = g_requestHandlers;
    if (m_pNext) m_pNext->m_pPrev = this;
    g_requestHandlers = this;
    ++g_requestHandlerCount;
}

CSteamRequestHandler::~CSteamRequestHandler()
{
    // A handler with no predecessor is the head, so the head moves on to its successor.
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    else
        g_requestHandlers = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    --g_requestHandlerCount;
}

// Each delete runs the destructor, which unlinks the head and advances g_requestHandlers, so the
// loop ends when the list is empty. Every handler in the list must therefore have been made with
// new.
void CSteamRequestHandler::DeleteAll()
{
    while (g_requestHandlers) delete g_requestHandlers;
}

// Counts handlers that have been constructed and not yet destroyed.
int CSteamRequestHandler::LiveCount() { return g_requestHandlerCount; }
