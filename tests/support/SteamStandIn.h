// The stand-in Steam client library in a test: a copy of it (built from
// tests/steam_api) in a temporary folder beside the runner's executable path
// or its game data file, where Steam_Init opens it, and its test control,
// reached with dlopen(RTLD_NOLOAD) once the runner has opened it.
#pragma once

#include <string>

#include "steam_api/SteamStandIn_Control.h"

namespace RunnerTest {

// The control functions of one loaded copy of the library.
struct SteamStandInControl {
#define STEAM_STANDIN_MEMBER(Result, Name, Params) Result(*Name) Params = nullptr;
    STEAM_STANDIN_CONTROL(STEAM_STANDIN_MEMBER)
#undef STEAM_STANDIN_MEMBER
};

class SteamStandIn {
public:
    // Where the copy lies: beside the executable path (root/exe/), beside the
    // game data file (root/game/, GamePath is set to root/game/game.ios), or
    // nowhere.
    enum class Place { BesideExecutable, BesideGameData, Nowhere };
    // Which build: the full library, or one without SteamAPI_InitSafe or
    // without SteamClient.
    enum class Build { Full, WithoutInitSafe, WithoutClient };

    // `startSettings`: the STEAM_STANDIN_START text the copy reads when it
    // is loaded ("" none).  The runner's executable path becomes
    // root/exe/Corvane for the object's lifetime.
    explicit SteamStandIn(Place place = Place::BesideExecutable, const std::string& startSettings = "",
                          Build build = Build::Full);
    ~SteamStandIn();
    SteamStandIn(const SteamStandIn&) = delete;
    SteamStandIn& operator=(const SteamStandIn&) = delete;

    // True once the runner has opened this copy.
    bool Loaded() const;
    // The control of this copy; the process ends with a message when the
    // runner has not opened it.
    const SteamStandInControl& Control();
    const SteamStandInControl* operator->() { return &Control(); }

    std::string root, exeDir, gameDir, executable, library;

private:
    void* m_handle = nullptr;
    SteamStandInControl m_control;
    bool m_setGamePath = false;
    char* m_oldGamePath = nullptr;
};

}  // namespace RunnerTest
