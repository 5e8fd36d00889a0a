#include "SteamStandIn.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Shell.h"

namespace RunnerTest {

namespace {
const char* BuildFolder(SteamStandIn::Build build)
{
    switch (build) {
    case SteamStandIn::Build::WithoutInitSafe: return "noinitsafe";
    case SteamStandIn::Build::WithoutClient: return "noclient";
    // Any other build uses the full library.
    default: return "full";
    }
}
}  // namespace

SteamStandIn::SteamStandIn(Place place, const std::string& startSettings, Build build)
{
    char pattern[] = "/tmp/steam_standin_XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) {
        fprintf(stderr, "SteamStandIn: no temporary folder\n");
        abort();
    }
    root = made;
    exeDir = root + "/exe";
    gameDir = root + "/game";
    std::filesystem::create_directories(exeDir);
    std::filesystem::create_directories(gameDir);
    executable = exeDir + "/Corvane";
    // Only the path is set; no executable file is written.
    Mac_SetExecutablePath(executable.c_str());

    std::string built = std::string(STEAM_STANDIN_DIR) + "/" + BuildFolder(build) + "/libsteam_api.so";
    if (place != Place::Nowhere) {
        library = (place == Place::BesideExecutable ? exeDir : gameDir) + "/libsteam_api.so";
        // A copy of its own: every test gets a library in its start state,
        // also when several tests run in one process.
        std::filesystem::copy_file(built, library);
    }
    if (place == Place::BesideGameData) {
        m_setGamePath = true;
        // The old GamePath is copied so that the destructor can put it back.
        if (GamePath) m_oldGamePath = strdup(GamePath);
        Runner_SetText(&GamePath, (gameDir + "/game.ios").c_str());
    }
    if (!startSettings.empty())
        setenv("STEAM_STANDIN_START", startSettings.c_str(), 1);
    else
        unsetenv("STEAM_STANDIN_START");
}

SteamStandIn::~SteamStandIn()
{
    if (m_handle) dlclose(m_handle);
    unsetenv("STEAM_STANDIN_START");
    Mac_SetExecutablePath(nullptr);
    if (m_setGamePath) {
        Runner_SetText(&GamePath, m_oldGamePath);
        free(m_oldGamePath);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

bool SteamStandIn::Loaded() const
{
    if (m_handle) return true;
    if (library.empty()) return false;
    // RTLD_NOLOAD finds a library only if it is already open and never loads it; the reference
    // this check takes is dropped at once.
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

const SteamStandInControl& SteamStandIn::Control()
{
    if (m_handle) return m_control;
    // The handle is kept, so later calls return the cached table and the library stays open until
    // the destructor.
    m_handle = library.empty() ? nullptr : dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!m_handle) {
        fprintf(stderr, "SteamStandIn: the runner has not opened %s\n", library.c_str());
        abort();
    }
// Each entry of the X-macro list is resolved to the exported symbol SteamStandIn_<Name>, cast to
// its function type.
#define STEAM_STANDIN_RESOLVE(Result, Name, Params) \
    m_control.Name = reinterpret_cast<Result(*) Params>(dlsym(m_handle, "SteamStandIn_" #Name));
    STEAM_STANDIN_CONTROL(STEAM_STANDIN_RESOLVE)
#undef STEAM_STANDIN_RESOLVE
    return m_control;
}

}  // namespace RunnerTest
