/*
 * Runs the debugger's side of the runner: a TCP server on the game header's debugger port, the
 * handling of its request packets, and the state the replies report. All of the link's state lives
 * in g_debugger. The server is polled once per frame by Debug_Tick, repeatedly by a poll thread
 * between Debug_StartPollThread and Debug_StopPollThread, and in a loop by Debug_PausedLoop while
 * the game is paused. ProcessDebugPacket acts on the pause, step, breakpoint and restart commands
 * itself and answers the data commands through Debug_SendReply. Output capture, pending error text
 * and frame-rate sums feed those replies, and an announcement is sent at intervals to a configured
 * address. Debug_InstallHooks hands the entry points to the rest of the runner.
 */
#include "Files/Debug/Debug_Link.h"
#include "Files/State/Debug_Hooks.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_GameData.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Networking/Network_Functions.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkServer.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Room.h"
#include "Files/State/Runner_Globals.h"
#include "Files/State/Shell.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

namespace {

// The smallest Clock_RealNow difference allowed between two announcements in PingIP.
constexpr int64_t kAnnounceInterval = 500000;
constexpr int kPollThreadSleepMs = 16;
// Subtracted from the memory figure in Debug_MemoryFigure.
constexpr int32_t kServerReceiveSize = 65536;
const char kAnnouncement[] = "Moldra:Ping";

// Owned through g_debugger.poll. Debug_StartPollThread creates it, and Debug_StopPollThread frees
// it after the join.
struct PollThread {
    Thread thread;
    Mutex* mutex;  // "TermMutex": guards the stop flag
    bool stop;
};

// Holds all of the link's state; Debug_ResetState resets it with one assignment.
struct DebuggerState {
    qkServer* server = nullptr;
    bool connected = false;
    // Collected output text, kept NUL-terminated; captureLength excludes the NUL.
    char* capture = nullptr;
    int32_t captureLength = 0;
    int32_t captureSize = 0;
    // Error text sent once with the next reply that asks for it, then cleared.
    char* pendingText = nullptr;
    PollThread* poll = nullptr;
    // Network slot of the announcement socket, or -1 when there is none.
    int32_t announceSocket = -1;
    bool announceEnabled = false;
    bool announced = false;
    int64_t lastAnnounce = 0;
    float frameRateSum = 0.0f;
    int32_t frameCount = 0;
    int64_t lastPoll = 0;
    DebuggerOptions options{};
};

DebuggerState g_debugger;

// Listening means a server exists and has its main socket.
bool ServerListening() { return g_debugger.server && g_debugger.server->m_pMainSocket; }

// One poll of the server with the real instruction words in the code, so that
// requests served meanwhile (breakpoints set or cleared, watches, a
// disconnect that clears every breakpoint) see and save real words; the
// break words go back afterwards.
void PollServer()
{
    if (!ServerListening()) return;
    g_debugger.lastPoll = Clock_RealNow();
    VM_RestoreBreakpointWords();
    g_debugger.server->Process();
    VM_ArmBreakpoints();
}

void* PollThreadMain(Thread* thread)
{
    PollThread* p = static_cast<PollThread*>(thread->userData);
    for (;;) {
        // The poll comes before the stop check, so a thread stopped during its sleep polls once
        // more before leaving. The join in Debug_StopPollThread waits for that last poll.
        PollServer();
        p->mutex->Lock();
        const bool stop = p->stop;
        p->mutex->Unlock();
        if (stop) break;
        Thread_Sleep(kPollThreadSleepMs);
    }
    return nullptr;
}

void ReplaceText(char** slot, const char* text)
{
    // A null text leaves the slot null.
    MEM_FREE(*slot);
    *slot = text ? String_Duplicate(text) : nullptr;
}

// The request's command word (offset 12).
uint32_t CommandOf(const uint8_t* data) { return VM_Load<uint32_t>(data + 12); }

void SendFromStart(qkSocket* socket, IBuffer* reply, int32_t length)
{
    // Sends the reply's first length bytes, so the reply must have been written from position 0.
    if (socket && length > 0) socket->Write(reply->m_pData, length);
}

}  // namespace

// --- Options -------------------------------------------------------------------------------------

void Debug_SetAnnouncement(const char* address, int port)
{
    // The address is copied; a null address clears it.
    ReplaceText(&g_debugger.options.announceAddress, address);
    g_debugger.options.announcePort = port;
}
void Debug_SetCaptureOutput(bool on) { g_debugger.options.captureOutput = on; }
void Debug_SetWaitForDebugger(bool on) { g_debugger.options.waitForDebugger = on; }
const DebuggerOptions& Debug_GetOptions() { return g_debugger.options; }

// --- As the rest of the runner sees it ----------------------------------------------------------

bool Debug_IsConnected() { return g_debugger.connected; }
bool Debug_HasServer() { return ServerListening(); }
bool Debug_CaptureEnabled() { return g_debugger.options.captureOutput; }
bool Debug_GameHeld() { return g_debugger.options.waitForDebugger; }
void Debug_InitRemoteInterface() {}

void Debug_CaptureOutput(const char* text)
{
    if (!text) return;
    DebuggerState& d = g_debugger;
    if (!d.capture) {
        // Allocated on first use and then kept; Debug_WriteCapturedOutput only empties it.
        d.capture = static_cast<char*>(MEM_ALLOC(DEBUG_CAPTURE_SIZE, true));
        d.captureLength = 0;
        d.captureSize = DEBUG_CAPTURE_SIZE;
    }
    const size_t n = strlen(text);
    // A text that would take the length past DEBUG_CAPTURE_LIMIT is dropped whole rather than cut,
    // and later shorter texts may still fit.
    if (size_t(d.captureLength) + n > size_t(DEBUG_CAPTURE_LIMIT)) return;
    memcpy(d.capture + d.captureLength, text, n);
    d.captureLength += int32_t(n);
    // Length 10 plus "abc" gives 13, with the NUL at index 13.
    d.capture[d.captureLength] = '\0';
}

void Debug_WriteCapturedOutput(IBuffer* buffer)
{
    DebuggerState& d = g_debugger;
    if (!d.capture) {
        Debug_PutString(buffer, "");
        return;
    }
    // The length counts the NUL, which is sent too, so 5 captured bytes go out with length 6.
    Debug_PutU32(buffer, uint32_t(d.captureLength + 1));
    Debug_PutBytes(buffer, d.capture, d.captureLength + 1);
    // The buffer is emptied after sending, so each text reaches the debugger once.
    d.captureLength = 0;
    d.capture[0] = '\0';
}

void Debug_SetPendingError(const char* text)
{
    ReplaceText(&g_debugger.pendingText, text);
    // The game stands still while the box is shown; the debugger sees it
    // paused and may resume it.
    g_Paused = true;
}

void Debug_ClearPendingError() { ReplaceText(&g_debugger.pendingText, nullptr); }

void Debug_WritePendingText(IBuffer* buffer)
{
    // Sent once and then cleared; with none pending, an empty string goes out.
    Debug_PutString(buffer, g_debugger.pendingText ? g_debugger.pendingText : "");
    ReplaceText(&g_debugger.pendingText, nullptr);
}

void Debug_WriteTableIds(IBuffer* buffer, bool withList)
{
    // Without the list, the answer is a single zero word.
    if (!withList) {
        Debug_PutU32(buffer, 0);
        return;
    }
    const int32_t textures = GR_Texture_TableLength();
    Debug_PutS32(buffer, textures);
    // With no textures, the count alone is sent.
    if (textures <= 0) return;
    Debug_PutS32(buffer, g_ApplicationSurfaceId);
    const std::vector<int> ids = GR_Surface_Ids();
    Debug_PutU32(buffer, uint32_t(ids.size()));
    for (int id : ids) Debug_PutU32(buffer, uint32_t(id));
}

int32_t Debug_TakeAverageFrameRate()
{
    DebuggerState& d = g_debugger;
    // No frame counted since the last figure: 0.
    const int32_t rate = d.frameCount > 0 ? int32_t(d.frameRateSum / float(d.frameCount)) : 0;
    d.frameRateSum = 0.0f;
    d.frameCount = 0;
    return rate;
}

uint32_t Debug_MemoryFigure(const IBuffer* reply)
{
    // These are glibc's mallinfo2 fields: uordblks is the arena bytes in use, and hblkhd is the
    // bytes in mmapped blocks.
    const struct mallinfo2 info = mallinfo2();
    int64_t bytes = int64_t(info.uordblks) + int64_t(info.hblkhd);
    // The reply buffer, the receive size and the capture buffer are taken off, leaving the rest of
    // the process's allocations.
    bytes -= reply ? reply->m_Size : 0;
    bytes -= kServerReceiveSize;
    bytes -= g_debugger.captureSize;
    // Clamped to fit the u32 the figure is returned as.
    if (bytes < 0) bytes = 0;
    if (bytes > int64_t(UINT32_MAX)) bytes = UINT32_MAX;
    return uint32_t(bytes);
}

// --- Pausing and stepping -------------------------------------------------------------------------

void Debug_SetConnected(bool connected)
{
    g_debugger.connected = connected;
    // Handles name objects of one connection only.
    Debug_ResetHandles();
    if (connected) {
        gDebugConsole->Output("Debugger connected\n");
        return;
    }
    gDebugConsole->Output("Debugger disconnected\n");
    // When the debugger goes, frame pacing comes back and the profiler is switched off.
    g_FramePacing = true;
    g_pProfiler->SetEnabled(false);
    // A step asked for by a debugger that has gone would break with nobody
    // to resume the game.
    g_VMStep.mode = -1;
}

void Debug_SetPaused(bool paused)
{
    g_pProfiler->SetPaused(paused);
    g_Paused = paused;
    // Pausing or resuming drops any step start line, but the step mode itself is kept.
    g_VMStep.line = -1;
    g_VMStep.text = nullptr;
}

void Debug_RequestStep(int kind)
{
    // Only the three step kinds exist; any other request changes nothing.
    if (kind < 0 || kind > 2) return;
    // The step starts from the running VM's current line, code text and call depth. With no VM
    // running, these are cleared.
    if (const VMExec* run = g_pVMCurrentRun) {
        const VMDebugPair* pair = VM_DebugInfoFind(run->pDebugInfo, run->pc);
        g_VMStep.line = VM_LineFromText(pair, run->pText, nullptr);
        g_VMStep.text = run->pText;
        g_VMStep.depth = run->callDepth;
    } else {
        g_VMStep.line = -1;
        g_VMStep.text = nullptr;
        g_VMStep.depth = 0;
    }
    g_Paused = false;
    // The mode is set last, after the unpause and the start position.
    g_VMStep.mode = kind;
}

bool Debug_PausedLoop()
{
    // Without a debugger nothing could ever resume the game.
    if (!ServerListening() || !g_debugger.connected) return false;
    g_Paused = true;
    do {
        g_debugger.lastPoll = Clock_RealNow();
        // ProcessMessages keeps the window's events flowing while the game waits.
        ProcessMessages();
        g_debugger.server->Process();
        // true hands a requested step back to the caller. false means the game was resumed or the
        // server went away.
        if (g_VMStep.mode >= 0) return true;
    } while (g_Paused && ServerListening());
    return false;
}

// --- The poll thread --------------------------------------------------------------------------------

void Debug_StartPollThread()
{
    // The profiler is paused even when a thread is already running.
    g_pProfiler->SetPaused(true);
    if (g_debugger.poll) return;
    PollThread* p = new PollThread{};
    p->mutex = new Mutex("TermMutex");
    p->stop = false;
    // If the start fails, nothing is kept and g_debugger.poll stays null.
    if (!Thread_Start(&p->thread, PollThreadMain, p)) {
        delete p->mutex;
        delete p;
        return;
    }
    g_debugger.poll = p;
}

void Debug_StopPollThread()
{
    g_pProfiler->SetPaused(false);
    PollThread* p = g_debugger.poll;
    if (!p) return;
    // The stop flag is set under the same mutex the thread reads it with, and the join then waits
    // for the thread to leave.
    p->mutex->Lock();
    p->stop = true;
    p->mutex->Unlock();
    Thread_Join(&p->thread);
    delete p->mutex;
    delete p;
    g_debugger.poll = nullptr;
}

// --- The per-frame service ----------------------------------------------------------------------------

void Debug_Tick()
{
    if (!ServerListening()) return;
    PollServer();
    // A game held for the debugger enters its first room on the first tick after being unpaused.
    // Clearing the option first makes this happen only once.
    if (g_debugger.options.waitForDebugger && !g_Paused) {
        g_debugger.options.waitForDebugger = false;
        Run_EnterFirstRoom();
    }
    // PingIP limits itself to one announcement per kAnnounceInterval.
    if (g_debugger.announceEnabled) PingIP();
    // Frame rates are summed only while the game runs, for Debug_TakeAverageFrameRate.
    if (!g_Paused) {
        g_debugger.frameRateSum += float(g_Fps);
        g_debugger.frameCount += 1;
    }
}

// --- The server -----------------------------------------------------------------------------------------

void Debug_CreateServer()
{
    // At most one server is created; later calls keep the existing one.
    if (!g_debugger.server) g_debugger.server = new qkServer(false);
}

bool Debug_StartServer()
{
    Debug_CreateServer();
    const int port = int(g_GameHeader.debuggerPort);
    gMainConsole->Output("Creating Debugger server port:%d\n", port);
    // A non-zero Start result means failure, so the server is destroyed and Debug_HasServer then
    // reports false.
    if (g_debugger.server->Start(eNetTCP, port, 1, true) != 0) {
        Debug_DestroyServer();
        return false;
    }
    return true;
}

void Debug_DestroyServer()
{
    qkServer* server = g_debugger.server;
    if (!server) return;
    // Cleared first so that ServerListening is false during the teardown.
    g_debugger.server = nullptr;
    if (server->m_pTable) {
        for (int32_t i = 0; i < server->m_pTable->used; ++i) {
            qkSocket* s = server->m_pTable->slots[i];
            // Each client socket in the table is disposed and its slot cleared; the main socket is
            // skipped.
            if (!s || s == server->m_pMainSocket) continue;
            server->m_pTable->slots[i] = nullptr;
            Network_DisposeSocket(s);
        }
    }
    if (g_debugger.connected) {
        // With a debugger connected, the real words go back and every breakpoint is dropped before
        // the game is unpaused, so it cannot stop on a break with no debugger to resume it.
        VM_RestoreBreakpointWords();
        VM_ClearBreakpoints();
        Debug_SetPaused(false);
        Debug_SetConnected(false);
    }
    delete server;
}

// --- Requests --------------------------------------------------------------------------------------------

void ProcessDebugPacket(qkSocket* socket, IBuffer* reply, const uint8_t* data, int32_t length)
{
    // Requests shorter than the header are ignored.
    if (!data || length < DEBUG_REQUEST_HEADER_SIZE) return;
    const int command = int(CommandOf(data));
    switch (command) {
    case DEBUG_CMD_GAME_STRUCTURE:
        Debug_SendGameStructure(socket, reply);
        return;
    case DEBUG_CMD_PAUSE:
        Debug_SetPaused(true);
        return;
    case DEBUG_CMD_RESUME:
        Debug_SetPaused(false);
        return;
    case DEBUG_CMD_STEP: {
        DebugRequest request(data, length);
        request.Skip(DEBUG_REQUEST_HEADER_SIZE);
        const uint32_t kind = request.U32();
        // Short() reports a read past the request's end, so a truncated step request changes
        // nothing.
        if (!request.Short()) Debug_RequestStep(int(kind));
        return;
    }
    case DEBUG_CMD_BREAKPOINTS: {
        DebugRequest request(data, length);
        request.Skip(DEBUG_REQUEST_HEADER_SIZE);
        // Count(12) gives the number of entries, each 12 bytes: a u64 address and a u32 flag,
        // where non-zero sets a breakpoint and zero clears it.
        const int32_t n = request.Count(12);
        for (int32_t i = 0; i < n; ++i) {
            const uint64_t address = request.U64();
            const uint32_t set = request.U32();
            // An address off every code entry's instruction words names
            // nothing and is ignored.
            uint8_t* word = Debug_ResolveCodeAddress(address);
            if (!word) continue;
            if (set)
                VM_SetBreakpoint(word);
            else
                VM_ClearBreakpoint(word);
        }
        return;
    }
    case DEBUG_CMD_RESTART:
        Command_RestartGame();
        return;
    case DEBUG_CMD_HEARTBEAT:
        // The heartbeat reply is a fixed 16 bytes: magic, length 16, the command and an all-ones
        // word.
        reply->Seek(0, 0);
        Debug_PutU32(reply, DEBUG_MAGIC);
        Debug_PutU32(reply, 16);
        Debug_PutU32(reply, DEBUG_CMD_HEARTBEAT);
        Debug_PutU32(reply, 0xFFFFFFFFu);
        SendFromStart(socket, reply, 16);
        return;
    case DEBUG_CMD_FRAME_UPDATE:
    case DEBUG_CMD_INSTANCE_BUILTINS:
    case DEBUG_CMD_OBJECT_PROPERTIES:
    case DEBUG_CMD_WATCHES:
    case DEBUG_CMD_STATUS:
    case DEBUG_CMD_ARRAYS:
    case DEBUG_CMD_DATA_STRUCTURES:
    case DEBUG_CMD_BUFFERS:
    case DEBUG_CMD_SET_DS_VALUE:
    case DEBUG_CMD_SURFACES:
    case DEBUG_CMD_BATCH:
        // These commands share Debug_SendReply's header and length handling.
        Debug_SendReply(command, socket, reply, data, length);
        return;
    default:
        gDebugConsole->Output("ProcessDebugPacket called with unknown command %d\n", command);
        return;
    }
}

void Debug_SendReply(int command, qkSocket* socket, IBuffer* reply, const uint8_t* data, int32_t length)
{
    DebugRequest request(data, length);
    reply->Seek(0, 0);
    Debug_PutU32(reply, DEBUG_MAGIC);
    // Length placeholder, patched once the reply is complete.
    Debug_PutU32(reply, 0);
    Debug_PutU32(reply, uint32_t(command));
    request.Skip(DEBUG_REQUEST_HEADER_SIZE);
    if (command == DEBUG_CMD_BATCH) {
        const int32_t n = request.Count(4);
        // Each sub-reply starts with its command id, followed by Debug_ReadCommand's data. The
        // number of sub-replies actually written is patched into the marked word.
        const int32_t at = Debug_BeginCount(reply);
        int32_t done = 0;
        // A batch that claims more commands than its request holds ends with
        // the last command present.
        while (done < n && request.Left() >= 4) {
            const int32_t sub = request.S32();
            Debug_PutU32(reply, uint32_t(sub));
            Debug_ReadCommand(sub, reply, request);
            ++done;
        }
        Debug_EndCount(reply, at, uint32_t(done));
    } else {
        Debug_ReadCommand(command, reply, request);
    }
    const int32_t total = reply->m_Position;
    // Offset 4 receives the total length, header included.
    Debug_EndCount(reply, 4, uint32_t(total));
    SendFromStart(socket, reply, total);
}

// --- The announcement ----------------------------------------------------------------------------------------

void DebuggerCreateIPSocket()
{
    if (!g_debugger.options.announceAddress) return;
    gDebugConsole->Output("DebuggerCreateIPSocket\n");
    // The script-level socket function is called with argument 1, and its real result is the
    // socket's slot.
    RValue type = RValue_MakeReal(1.0);
    RValue result = RValue_MakeReal(-1.0);
    F_NETWORK_Create_Socket(&result, nullptr, nullptr, 1, &type);
    g_debugger.announceSocket = int32_t(RValue_ToReal(&result));
    RValue_Release(&result);
    // Announcing is switched on only when a slot was obtained.
    g_debugger.announceEnabled = g_debugger.announceSocket >= 0;
}

void DebuggerDestroyIPSocket()
{
    if (g_debugger.announceSocket >= 0) {
        gDebugConsole->Output("DebuggerDestroyIPSocket %d\n", g_debugger.announceSocket);
        Network_DestroySlot(g_debugger.announceSocket);
        g_debugger.announceSocket = -1;
    }
    g_debugger.announceEnabled = false;
}

void PingIP()
{
    DebuggerState& d = g_debugger;
    const int64_t now = Clock_RealNow();
    // The first call always announces, and later ones wait kAnnounceInterval. The timestamp moves
    // even if the socket checks below fail, so an announcement that could not be sent also waits a
    // full interval.
    if (d.announced && now - d.lastAnnounce < kAnnounceInterval) return;
    d.announced = true;
    d.lastAnnounce = now;
    const char* address = d.options.announceAddress ? d.options.announceAddress : "";
    gDebugConsole->Output("PingIP %s Port:%d\n", address, d.options.announcePort);
    const int32_t id = d.announceSocket;
    // The slot must be in range and in use before its socket is fetched.
    if (id < 0 || id >= NET_MAX_SOCKETS || !g_NetSockets[id].inUse) return;
    qkSocket* socket = Network_GetSocket(id);
    if (!socket) return;
    // The text goes out without its terminating NUL.
    const int sent = socket->SendTo(address, d.options.announcePort, kAnnouncement, int32_t(sizeof kAnnouncement - 1),
                                    true);
    gMainConsole->Output("---sent= %d\n", sent);
}

// --- Tests --------------------------------------------------------------------------------------------------

void Debug_ResetState()
{
    // The thread is stopped before the server is destroyed, because the thread polls the server.
    Debug_StopPollThread();
    Debug_DestroyServer();
    DebuggerDestroyIPSocket();
    DebuggerState& d = g_debugger;
    // The strings are freed before the struct is reset, since the assignment would otherwise drop
    // their pointers.
    MEM_FREE(d.capture);
    MEM_FREE(d.pendingText);
    MEM_FREE(d.options.announceAddress);
    d = DebuggerState{};
    Debug_ResetHandles();
    Debug_FreeWatchInstance();
    g_VMStep.mode = -1;
    g_VMStep.text = nullptr;
    g_VMStep.line = -1;
    g_VMStep.depth = 0;
}

void Debug_InstallHooks()
{
    // The initialisation is positional, so these functions must stay in the order of DebugHooks'
    // fields.
    g_DebugHooks = DebugHooks{
        Debug_IsConnected,
        Debug_HasServer,
        Debug_CaptureEnabled,
        Debug_CaptureOutput,
        Debug_StartPollThread,
        Debug_StopPollThread,
        Debug_SetPendingError,
        Debug_ClearPendingError,
        Debug_PausedLoop,
        Debug_Tick,
        Debug_GameHeld,
        Debug_SetConnected,
        Debug_SetPaused,
        DebuggerDestroyIPSocket,
        ProcessDebugPacket,
    };
}
