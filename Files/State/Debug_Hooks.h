#pragma once
// The debugger link (Files/Debug/Debug_Link.h) as the tiers below it see it:
// whether a debugger is there, the console capture, the poll thread around
// modal boxes, the engine's break loop and the per-frame service.  The calls
// go through a hook table that the runner's start-up fills
// (Debug_InstallHooks, called by Runner_InitCore); while it is empty there is
// no debugger: every question answers false and every operation does
// nothing, as the dormant link does.

#include <cstdint>

class IBuffer;
class qkSocket;

// What the link does for each operation (Debug_<name> of Debug_Link.h).
struct DebugHooks {
    bool (*isConnected)();
    bool (*hasServer)();
    bool (*captureEnabled)();
    void (*captureOutput)(const char* text);
    void (*startPollThread)();
    void (*stopPollThread)();
    void (*setPendingError)(const char* text);
    void (*clearPendingError)();
    bool (*pausedLoop)();
    void (*tick)();
    bool (*gameHeld)();
    void (*setConnected)(bool connected);
    void (*setPaused)(bool paused);
    // A debugger socket completed the handshake: the announcements stop.
    void (*destroyIPSocket)();
    // A framed request from the debugger on its socket; `reply` is the
    // socket's reply buffer.
    void (*processPacket)(qkSocket* socket, IBuffer* reply, const uint8_t* data, int32_t length);
};
extern DebugHooks g_DebugHooks;

inline bool Debugger_IsConnected() { return g_DebugHooks.isConnected && g_DebugHooks.isConnected(); }
inline bool Debugger_HasServer() { return g_DebugHooks.hasServer && g_DebugHooks.hasServer(); }
inline bool Debugger_CaptureEnabled() { return g_DebugHooks.captureEnabled && g_DebugHooks.captureEnabled(); }
inline void Debugger_CaptureOutput(const char* text)
{
    if (g_DebugHooks.captureOutput) g_DebugHooks.captureOutput(text);
}
inline void Debugger_StartPollThread()
{
    if (g_DebugHooks.startPollThread) g_DebugHooks.startPollThread();
}
inline void Debugger_StopPollThread()
{
    if (g_DebugHooks.stopPollThread) g_DebugHooks.stopPollThread();
}
inline void Debugger_SetPendingError(const char* text)
{
    if (g_DebugHooks.setPendingError) g_DebugHooks.setPendingError(text);
}
inline void Debugger_ClearPendingError()
{
    if (g_DebugHooks.clearPendingError) g_DebugHooks.clearPendingError();
}
inline bool Debugger_PausedLoop() { return g_DebugHooks.pausedLoop && g_DebugHooks.pausedLoop(); }
inline void Debugger_Tick()
{
    if (g_DebugHooks.tick) g_DebugHooks.tick();
}
inline bool Debugger_GameHeld() { return g_DebugHooks.gameHeld && g_DebugHooks.gameHeld(); }
inline void Debugger_SetConnected(bool connected)
{
    if (g_DebugHooks.setConnected) g_DebugHooks.setConnected(connected);
}
inline void Debugger_SetPaused(bool paused)
{
    if (g_DebugHooks.setPaused) g_DebugHooks.setPaused(paused);
}
inline void Debugger_DestroyIPSocket()
{
    if (g_DebugHooks.destroyIPSocket) g_DebugHooks.destroyIPSocket();
}
inline void Debugger_ProcessPacket(qkSocket* socket, IBuffer* reply, const uint8_t* data, int32_t length)
{
    if (g_DebugHooks.processPacket) g_DebugHooks.processPacket(socket, reply, data, length);
}
