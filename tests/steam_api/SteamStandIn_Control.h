#pragma once
// The test control of the stand-in Steam client library (libsteam_api.so
// built from tests/steam_api).  The runner never resolves these names:
// tests reach them with dlopen(path, RTLD_NOLOAD) once the runner has
// opened the library (see tests/support/SteamStandIn.h).
//
// Start settings, read when the library is loaded, come from the
// environment variable STEAM_STANDIN_START: items separated by ';'
//   initsafe=0     SteamAPI_InitSafe answers false
//   client=0       SteamClient answers null
//   null=N         the interface requested N-th (1 to 20) is missing
//   loggedon=0     the user starts logged off
//   appid=N        the app id the client reports (default 480)
//
// Every interface method the runner calls is written to the call log, one
// line each: "Method(arguments)".

#include <cstdint>

#include "Files/Steam/Steam_Client.h"

#define STEAM_STANDIN_CONTROL(X)                                                                        \
    /* The call log and the answers the client keeps back. */                                          \
    X(const char*, CallLog, ())                                                                         \
    X(void, ClearCallLog, ())                                                                           \
    X(SteamCallHandle, LastCall, ())                                                                    \
    /* Asynchronous calls answer call handle 0 (nothing started) while set. */                          \
    X(void, SetCallsFail, (bool fail))                                                                  \
    X(void, QueueCallback, (int callbackId, const void* data, int size))                                \
    X(void, CompleteCall, (SteamCallHandle call, const void* data, int size, bool ioFailure))           \
    X(int, RegisteredCallbacks, (int callbackId))                                                       \
    X(int, RegisteredCallResults, ())                                                                   \
    X(void, Warn, (int severity, const char* text))                                                     \
    /* User, utils, friends. */                                                                         \
    X(void, SetLoggedOn, (bool on))                                                                     \
    X(void, SetSteamId, (uint64_t steamId))                                                             \
    X(void, SetAppId, (uint32_t appId))                                                                 \
    X(void, SetOverlayEnabled, (bool on))                                                               \
    X(void, SetPersonaName, (const char* name))                                                         \
    X(void, SetFriendName, (uint64_t steamId, const char* name))                                        \
    X(void, SetNamesFetching, (bool fetching))                                                          \
    /* Statistics: the client's store answer and what was set. */                                      \
    X(void, SetStoreResult, (bool ok))                                                                  \
    X(void, SetStatsAccepted, (bool ok))                                                                \
    X(int, StatInt, (const char* name))                                                                 \
    X(float, StatFloat, (const char* name))                                                             \
    X(bool, Achieved, (const char* name))                                                               \
    /* Leaderboards: a name's handle, and entries to download. */                                      \
    X(uint64_t, DefineLeaderboard, (const char* name))                                                  \
    X(void, AddLeaderboardEntry,                                                                        \
      (uint64_t leaderboard, uint64_t steamId, int rank, int score, const int32_t* details, int count)) \
    X(int, DownloadedCount, (uint64_t entries))                                                         \
    /* Cloud files. */                                                                                  \
    X(void, SetCloudFile, (const char* name, const void* data, int size))                              \
    X(int, CloudFileSize, (const char* name))                                                           \
    X(const void*, CloudFileData, (const char* name))                                                   \
    X(void, SetCloudEnabled, (bool forApp, bool forAccount))                                            \
    /* Workshop items and queries. */                                                                   \
    X(void, AddItem, (uint64_t id, uint32_t state, const char* folder, uint64_t size, bool subscribed))  \
    X(void, SetDownloadInfo, (uint64_t id, uint64_t downloaded, uint64_t total))                        \
    X(void, SetUpdateProgress, (int status, uint64_t processed, uint64_t total))                        \
    X(void, SetQueryResult, (uint32_t index, const SteamUGCDetails_t* details))

#define STEAM_STANDIN_DECLARE(Result, Name, Params) Result SteamStandIn_##Name Params;
extern "C" {
STEAM_STANDIN_CONTROL(STEAM_STANDIN_DECLARE)
}
#undef STEAM_STANDIN_DECLARE
