#pragma once
// The Steam layer as the rest of the runner sees it: start-up, the per-step
// pump, teardown and the built-in registration.  The client library is not
// linked: Steam_Init opens "libsteam_api.so" beside the executable, else in
// the game data file's folder, and without it the game runs with every
// steam_ built-in inactive.

#include <cstdint>

// 0: no Steam.  Positive: the Steam app id of the game data header.
// Negative: set by MacAppSteamInit; the absolute value is the app id.
extern int32_t SteamAppId;

// Starts the Steam layer once: writes steam_appid.txt for a positive app id,
// opens the library, starts the client, fetches the interfaces and starts
// the sub-services.  A later call (after a start or a failed attempt) only
// logs "Steam already initialised"; with an app id of 0 nothing happens and
// a later call may still start Steam.
void Steam_Init();
// The application's Steam app id text (bundle.ini's QKMacSteamId), read as
// atoi reads it: a non-zero id starts Steam with it.
void MacAppSteamInit(const char* appIdText);
// True while Steam runs (after a complete start-up, until Steam_Shutdown).
bool Steam_IsInitialised();
// Once per game step: runs the client's callbacks and the deferred
// statistics store.  Nothing while Steam does not run.
void Steam_Update();
// Stops the sub-services and the client; the library stays open.
void Steam_Shutdown();

// Starts Steam (Steam_Init), then registers the 82 steam_ built-ins.
void InitSteamFunctions();

// Test hook: the layer as in a fresh process (after Steam_Shutdown when it
// runs).  The library handle is forgotten, not closed.
void Steam_ResetState();
