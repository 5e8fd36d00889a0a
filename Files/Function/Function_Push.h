#pragma once
// Local push notifications and the services of another desktop platform
// (live tiles, app bar, sharing, settings charm, search, secondary tiles):
// their built-ins are registered so that games calling them run, but on this
// platform they only say that the service is missing and answer fixed
// results.

#include <cstdint>

// Writes "InitPushFunctions..." and registers the four push_ built-ins.
void InitPushFunctions();
// Registers the 33 win8_ built-ins, all bound to one routine that writes
// "Windows8 functionality not supported" and answers 0.
void InitWin8Functions();

// The push step of the asynchronous-event processing (once per frame):
// nothing fills the queue on this platform, so it does nothing.
void ProcessPushNotifications();

// The queue of push events (newest first), guarded by the "PushQMutex"
// mutex made on first use.  Queueing copies the text and writes
// "Queue PushEvent: type=<type>".
void PushQueue_Prepare();
void PushQueue_Add(bool flag, int32_t type, const char* text);
int32_t PushQueue_Count();
// Frees every queued event (end of the run and tests).
void PushQueue_Free();
