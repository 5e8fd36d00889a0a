#pragma once
// The remote debugger link: a TCP server on the game header's debugger port
// (one client at a time, after the runner's socket handshake), the framing
// of its requests and replies, pausing and stepping with the engine, the
// capture of console output, the poll thread that serves the debugger while
// a modal box blocks the main thread, the per-frame service Debug_Tick, and
// the UDP announcement that lets a debugger find the runner.
//
// The link is dormant until something starts the server, which nothing in a
// normal run does (Debug_StartServer is there for a start-up switch and for
// tests).  While no server exists Debug_Tick returns at once and the engine
// runs its plain loop.
//
// Request: u32 0xBE11C0DE, u32 44, u32 total length, u32 command, payload.
// Reply:   u32 0xBE11C0DE, u32 total length, u32 command, payload.
// All items little-endian (Files/Debug/Debug_Packet.h).

#include <cstdint>

class DebugRequest;
class IBuffer;
struct RValue;
class qkSocket;

constexpr uint32_t DEBUG_MAGIC = 0xBE11C0DEu;
constexpr uint32_t DEBUG_REQUEST_MARKER = 44;
constexpr int32_t DEBUG_REQUEST_HEADER_SIZE = 16;
constexpr int32_t DEBUG_REPLY_HEADER_SIZE = 12;
constexpr int32_t DEBUG_CAPTURE_SIZE = 32768;
// The capture keeps a NUL after its text: at most this many bytes of text.
constexpr int32_t DEBUG_CAPTURE_LIMIT = DEBUG_CAPTURE_SIZE - 2;

enum DebugCommand : int {
    DEBUG_CMD_FRAME_UPDATE = 1,
    DEBUG_CMD_GAME_STRUCTURE = 2,
    DEBUG_CMD_PAUSE = 3,
    DEBUG_CMD_RESUME = 4,
    DEBUG_CMD_STEP = 6,
    DEBUG_CMD_INSTANCE_BUILTINS = 7,
    DEBUG_CMD_OBJECT_PROPERTIES = 8,
    DEBUG_CMD_BREAKPOINTS = 9,
    DEBUG_CMD_WATCHES = 10,
    DEBUG_CMD_STATUS = 11,
    DEBUG_CMD_ARRAYS = 12,
    DEBUG_CMD_DATA_STRUCTURES = 13,
    DEBUG_CMD_RESTART = 14,
    DEBUG_CMD_HEARTBEAT = 15,
    DEBUG_CMD_BUFFERS = 16,
    DEBUG_CMD_SET_DS_VALUE = 17,
    DEBUG_CMD_SURFACES = 18,
    DEBUG_CMD_BATCH = 19,
};

// What a start-up switch may set before the run starts (all off or empty by
// default).
struct DebuggerOptions {
    bool captureOutput;        // the console's text is captured for the debugger
    bool waitForDebugger;      // the first room waits until a debugger resumes the game
    char* announceAddress;     // "Moldra:Ping" goes there while no debugger is attached
    int announcePort;
};
// Sets the announcement address (copied; null: none) and port.
void Debug_SetAnnouncement(const char* address, int port);
void Debug_SetCaptureOutput(bool on);
void Debug_SetWaitForDebugger(bool on);
const DebuggerOptions& Debug_GetOptions();

// --- As the rest of the runner sees it ----------------------------------------------------

// Fills the hook table of Files/State/Debug_Hooks.h with the functions
// below, through which the tiers under this one reach the link.  The
// runner's start-up calls it (Runner_InitCore); until then the table is
// empty and the runner behaves as without a debugger.
void Debug_InstallHooks();

bool Debug_IsConnected();
// A debugger server exists: the engine runs its debug loop and breaks at
// break words.
bool Debug_HasServer();
// The console passes its text to Debug_CaptureOutput while this is true.
bool Debug_CaptureEnabled();
// Appends console text to the capture (32,768 bytes, made on first use); a
// text that would take it past 32,766 bytes is dropped whole.
void Debug_CaptureOutput(const char* text);
// Serve the debugger from a worker thread while a modal box blocks the game.
void Debug_StartPollThread();
void Debug_StopPollThread();
// The error box text offered to the debugger while the box is shown.
void Debug_SetPendingError(const char* text);
void Debug_ClearPendingError();
// A start-up step that does nothing.
void Debug_InitRemoteInterface();
// The engine's break handler runs this while a debugger server exists: it
// serves requests until the debugger resumes (false) or asks for a step
// (true).  Without a connected debugger it returns false at once.
bool Debug_PausedLoop();
// The per-frame service (after the profiler's frame end).
void Debug_Tick();
// The game waits for a debugger before it enters its first room.
bool Debug_GameHeld();

// --- The server -------------------------------------------------------------------------------

// Makes the server holder (nothing listens yet).
void Debug_CreateServer();
// "Creating Debugger server port:%d" and a TCP server on the header's
// debugger port with room for one client; false when it cannot listen.
bool Debug_StartServer();
// Closes the server and any debugger connection.
void Debug_DestroyServer();

// --- What the server layer calls ------------------------------------------------------------

// A complete request of `length` bytes on a debugger connection; the reply is
// written into `reply` (rewound by the caller) and sent on the socket.
void ProcessDebugPacket(qkSocket* socket, IBuffer* reply, const uint8_t* data, int32_t length);
// Builds and sends the reply of a command that has one.
void Debug_SendReply(int command, qkSocket* socket, IBuffer* reply, const uint8_t* data, int32_t length);
// A debugger completed the handshake: the announcements stop.
void DebuggerDestroyIPSocket();
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);

// --- The announcement -----------------------------------------------------------------------

void DebuggerCreateIPSocket();
// Sends the announcement when 0.5 s have passed since the last one.
void PingIP();

// --- Used by the command handlers ------------------------------------------------------------

// Appends the captured text (u32 length + 1, text, NUL) and empties the
// capture; an empty string without a capture.
void Debug_WriteCapturedOutput(IBuffer* buffer);
// The pending error text (or an empty string), which is then forgotten.
void Debug_WritePendingText(IBuffer* buffer);
// The surface ids: u32 0 without the flag.
void Debug_WriteTableIds(IBuffer* buffer, bool withList);
// The frame-rate figure averaged since the last call (0 when no frame was
// counted); the sum starts again.
int32_t Debug_TakeAverageFrameRate();
// Bytes the process has in use, less what the link itself holds.
uint32_t Debug_MemoryFigure(const IBuffer* reply);
// The step request of command 6 (0 into, 1 over, 2 out).
void Debug_RequestStep(int kind);
// Runs a command of the reply-producing set (1, 7, 8, 10, 11, 12, 13, 16, 17,
// 18); any other prints "Debug_ReadCommand: unknown command %d" and adds
// nothing.
void Debug_ReadCommand(int command, IBuffer* reply, DebugRequest& request);

// Runs a watch's code (with its string table) through the engine's debug
// loop, quietly: self, other and locals are those of the current run, else a
// scratch instance and fresh locals.  A run that raised an error gives the
// string "Unable to evaluate".
void Debug_EvaluateWatch(const uint8_t* code, int32_t size, const char* const* strings, int count, RValue* result);
void Debug_FreeWatchInstance();

// Tests: back to a fresh process (server destroyed, options cleared, capture
// and pending text freed, counters zero).
void Debug_ResetState();
