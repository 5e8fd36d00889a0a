/*
 * Finds the runner's file locations on demand and caches them in globals. These are the
 * executable's path and directory with an assets directory beside it, settings from an optional
 * bundle.ini next to the executable, a per-user data directory, and the game and save directories.
 * The getters compute their values on first use. Mac_SetExecutablePath and Mac_SetDirectories
 * overwrite the cache, and Mac_ResetDirectories makes the next directory getter recompute.
 */
#include "Files/State/Shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Runner/Runner_CommandLine.h"

namespace {
// Executable and support paths are cut to kPathLimit - 1 characters.
constexpr size_t kPathLimit = 2048;

std::string g_exePath, g_exeDir, g_resources;
bool g_exeKnown = false;

IniFile* g_bundleIni = nullptr;
bool g_bundleRead = false;

std::string g_supportPath;
std::string g_gameDir, g_saveDir;
bool g_directoriesComputed = false;

void SetExecutable(const std::string& path)
{
    g_exePath = path.substr(0, kPathLimit - 1);
    size_t slash = g_exePath.rfind('/');
    g_exeDir = slash == std::string::npos ? std::string() : g_exePath.substr(0, slash);
    g_resources = g_exeDir + "/assets";
}

void KnowExecutable()
{
    if (g_exeKnown) return;
    g_exeKnown = true;
    char buffer[kPathLimit];
    // readlink writes no terminator, so one byte is kept for the NUL. If it fails, g_exeKnown
    // stays true, leaving all three paths empty with no retry.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return;
    buffer[n] = '\0';
    SetExecutable(buffer);
}

void MakeDirectories(const std::string& path)
{
    // Creates each ancestor from the second character on: "/a/b/c" makes "/a", then "/a/b", then
    // the full path; errors, including directories that already exist, are ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0775);
    mkdir(path.c_str(), 0775);
}
}  // namespace

const char* Mac_GetExecutablePath()
{
    KnowExecutable();
    return g_exePath.c_str();
}

const char* Mac_GetExecutableDirectory()
{
    KnowExecutable();
    return g_exeDir.c_str();
}

const char* Mac_GetBundleResourcesPath()
{
    KnowExecutable();
    return g_resources.c_str();
}

void Mac_SetExecutablePath(const char* path)
{
    // A null path clears the values and makes the next getter read /proc/self/exe again.
    g_exeKnown = path != nullptr;
    g_exePath.clear();
    g_exeDir.clear();
    g_resources.clear();
    if (path) SetExecutable(path);
}

const char* Mac_GetBundleValue(const char* key, const char* def)
{
    if (!g_bundleRead) {
        g_bundleRead = true;
        std::string path = std::string(Mac_GetExecutableDirectory()) + "/bundle.ini";
        struct stat st;
        // Checked only once; a missing file or a non-regular entry leaves g_bundleIni null, and
        // every lookup then returns def.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) g_bundleIni = new IniFile(path.c_str());
    }
    return g_bundleIni ? g_bundleIni->ReadString("Bundle", key, def) : def;
}

const char* Mac_GetBundleIdentifier() { return Mac_GetBundleValue("Identifier", "corvane"); }
const char* Mac_GetBundleShortVersion() { return Mac_GetBundleValue("ShortVersion", "1.0"); }

const char* Mac_ApplicationSupportPath()
{
    std::string base;
    const char* xdg = getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is absolute; otherwise HOME/.local/share is used, or
    // /tmp/.local/share when HOME is unset or empty.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    g_supportPath = base + "/" + Mac_GetBundleIdentifier();
    if (g_supportPath.size() >= kPathLimit) g_supportPath.resize(kPathLimit - 1);
    // Recomputed and created on every call.
    MakeDirectories(g_supportPath);
    return g_supportPath.c_str();
}

static void ComputeDirectories()
{
    if (g_directoriesComputed) return;
    g_gameDir.clear();
    if (GamePath) {
        std::string path = GamePath;
        size_t cut = path.rfind('/');
        // A backslash is looked for only when there is no '/'; a GamePath with neither gives "/".
        if (cut == std::string::npos) cut = path.rfind('\\');
        if (cut != std::string::npos) g_gameDir = path.substr(0, cut);
    }
    g_gameDir += '/';
    g_saveDir = std::string(Mac_ApplicationSupportPath()) + '/';
    g_directoriesComputed = true;
}

const char* Mac_GetGameDirectory()
{
    ComputeDirectories();
    return g_gameDir.c_str();
}

const char* Mac_GetSaveDirectory()
{
    ComputeDirectories();
    return g_saveDir.c_str();
}

void Mac_ResetDirectories() { g_directoriesComputed = false; }

// The values are stored exactly as given, with no trailing '/' added.
void Mac_SetDirectories(const char* gameDirectory, const char* saveDirectory)
{
    g_gameDir = gameDirectory ? gameDirectory : "";
    g_saveDir = saveDirectory ? saveDirectory : "";
    g_directoriesComputed = true;
}
