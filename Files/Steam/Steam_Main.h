#pragma once
// The Steam layer as the runner's teardown sees it.

void Steam_Shutdown();

// Stand-in until the Steam layer exists: the per-step callback pump and the
// pending statistics store have nothing to do.
void Steam_Update();

// The application found a Steam application id in the bundle (QKMacSteamId)
// when the game view set up its context.  Stand-in until the Steam layer
// exists: the id is kept and the client is not started.
void MacAppSteamInit(const char* appId);
// The id given to MacAppSteamInit ("" when none).
const char* Steam_StandIn_AppId();
