#include "Files/Steam/Steam_Main.h"

#include <string>

// Stand-in until the Steam layer exists: it is never started.
void Steam_Shutdown() {}
void Steam_Update() {}

namespace {
std::string g_appId;
}

// Stand-in until the Steam layer exists (see the header).
void MacAppSteamInit(const char* appId) { g_appId = appId ? appId : ""; }
const char* Steam_StandIn_AppId() { return g_appId.c_str(); }
