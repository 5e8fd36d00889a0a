/*
 * Answers the platform-service built-ins from this machine's state: locale variables from the
 * environment, display DPI and GL strings through SDL and OpenGL, interfaces through getifaddrs,
 * the kernel release through uname, and URLs through a detached xdg-open. The language and region
 * are worked out once, on the first call of either getter, and cached in a function-local static,
 * so later changes to the environment are not seen. The mouse-device built-ins all go through
 * DeviceButton, or through the view's mouse position, with the IO layer's flag functions. Every
 * other hook is a stub that answers a constant.
 */
#include "Files/State/Shell.h"

#include <SDL2/SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/IO/IO_Input.h"
#include "Files/Support/DS_Map.h"
#include "Files/Variable/Variable_Convert.h"
#include "Mac_Runner/Mac_RunnerAppDelegate.h"
#include "Mac_Runner/QKGLView.h"
#include "Platform/MemoryManager.h"

namespace {

// Written only by Mac_PlatformInit from Mac_AchievementsAvailable, which answers 0, so it stays
// false, and it is also false before Mac_PlatformInit runs.
bool g_achievementPosting = false;

// The locale name the user's language and region come from.
const char* LocaleName(bool forLanguage)
{
    // LANGUAGE is only used for the language; the whole colon list is returned, and
    // Mac_LanguageFromLocale stops at the first ':', so only the first entry counts.
    if (forLanguage) {
        const char* list = getenv("LANGUAGE");
        if (list && *list && *list != ':') return list;
    }
    // Empty values are skipped, so an empty LC_ALL falls through to LC_MESSAGES and then LANG; "C"
    // at the end gives "en" and no region.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

double Resolution(bool horizontal)
{
    // No delegate or no window gives index -1 and the fallback below.
    SDL_Window* window = g_AppDelegate ? g_AppDelegate->window() : nullptr;
    float diagonal = 0.0f, h = 0.0f, v = 0.0f;
    int index = window ? SDL_GetWindowDisplayIndex(window) : -1;
    // SDL_GetDisplayDPI answers 0 on success; a DPI of 0 or less for the asked direction also
    // falls back.
    if (index >= 0 && SDL_GetDisplayDPI(index, &diagonal, &h, &v) == 0) {
        float dpi = horizontal ? h : v;
        if (dpi > 0.0f) return double(dpi);
    }
    // The fallback scales with the backing scale: a scale of 2 gives 192.
    return 96.0 * double(g_BackingScale);
}

std::string GLString(unsigned name)
{
    // glGetString is only called with a current GL context; without one the text is "".
    const GLubyte* text = SDL_GL_GetCurrentContext() ? glGetString(name) : nullptr;
    std::string s = text ? reinterpret_cast<const char*>(text) : "";
    if (s.size() > 2047) s.resize(2047);
    return s;
}

// The device form of a button check: 1 to 3 that button, -1 any, 0 none.
bool ButtonCheck(bool (*flag)(int32_t, int), int device, int button)
{
    // Buttons 0 and -1 look at buttons 1 to 3: -1 is true if any of them holds the flag, 0 only if
    // none does, so with the left button held, button 0 answers false.
    if (button == -1 || button == 0) {
        bool any = flag(1, device) || flag(2, device) || flag(3, device);
        return button == -1 ? any : !any;
    }
    // Any other number goes straight to the flag function with the device.
    return flag(button, device);
}

void DeviceButton(RValue* result, RValue* args, bool (*flag)(int32_t, int))
{
    int device = Argument_GetInt32(args, 0);
    int button = Argument_GetInt32(args, 1);
    BuiltinResult_Bool(result, ButtonCheck(flag, device, button));
}

}  // namespace

// --- Queries -------------------------------------------------------------------------------------------------

int Mac_GetDisplayOrientation() { return 0; }
double Mac_GetWindowWidth() { return double(g_DrawableWidth); }
double Mac_GetWindowHeight() { return double(g_DrawableHeight); }
int Mac_GetDevice() { return -1; }

int Mac_GetOSInfo()
{
    // The caller gets the map's id and the map stays in the ds_map store.
    int map = DsMap_Create();
    DsMap_AddString(map, "gl_vendor_string", GLString(GL_VENDOR).c_str());
    DsMap_AddString(map, "gl_renderer_string", GLString(GL_RENDERER).c_str());
    DsMap_AddString(map, "gl_version_string", GLString(GL_VERSION).c_str());
    return map;
}

int Mac_OpenURL(const char* url)
{
    // A null or empty URL starts nothing and still answers 0.
    if (!url || !*url) return 0;
    // The URL is one argument of the opener: no shell sees it.  The opener
    // runs detached (its parent exits at once and is reaped here), so the
    // game never waits for the browser.
    pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            execlp("xdg-open", "xdg-open", url, static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    // Only the short-lived child is waited for; a failed fork (-1) is skipped.
    if (child > 0) waitpid(child, nullptr, 0);
    return 0;
}

void Mac_LanguageFromLocale(const char* locale, char language[3], char region[8])
{
    // Both outputs start empty, so every early return below leaves an empty region.
    language[0] = region[0] = '\0';
    if (!locale || !*locale || strcmp(locale, "C") == 0 || strncmp(locale, "C.", 2) == 0 ||
        strcmp(locale, "POSIX") == 0) {
        strcpy(language, "en");
        return;
    }
    size_t i = 0;
    // At most two bytes are taken, stopping at a separator: "de_AT" gives "de", and "fil_PH" gives
    // "fi".
    while (i < 2 && locale[i] && locale[i] != '_' && locale[i] != '.' && locale[i] != '@' && locale[i] != ':') {
        language[i] = locale[i];
        ++i;
    }
    language[i] = '\0';
    const char* underscore = strchr(locale, '_');
    const char* end = strpbrk(locale, ".@:");
    // A region is only read when the '_' comes before any '.', '@' or ':'; "en.UTF-8_X" gives no
    // region.
    if (!underscore || (end && end < underscore)) return;
    size_t n = 0;
    // Up to 7 bytes after the '_' are copied, stopping at a separator: "en_GB.UTF-8" gives "GB".
    for (const char* p = underscore + 1; *p && p != end && *p != '.' && *p != '@' && *p != ':' && n < 7; ++p)
        region[n++] = *p;
    region[n] = '\0';
}

namespace {
// The language and the region, read once per process.
struct UserLocale {
    char language[3] = "";
    char region[8] = "";
    UserLocale()
    {
        // Each call fills only one of the two texts; the other half lands in this scratch buffer.
        char unused[8];
        // The language may come from LANGUAGE, but the region only from LC_ALL, LC_MESSAGES or
        // LANG.
        Mac_LanguageFromLocale(LocaleName(true), language, unused);
        Mac_LanguageFromLocale(LocaleName(false), unused, region);
    }
};
const UserLocale& Locale()
{
    // Built on the first call of Mac_GetLanguage or Mac_GetRegion; C++ makes that construction
    // happen once even with several threads.
    static const UserLocale locale;
    return locale;
}
}  // namespace

const char* Mac_GetLanguage() { return Locale().language; }
const char* Mac_GetRegion() { return Locale().region; }

double Mac_GetDPIX() { return Resolution(true); }
double Mac_GetDPIY() { return Resolution(false); }

bool Mac_IsNetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    // The loop stops at the first interface that qualifies.
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // Only IPv4 entries count, so a machine with only IPv6 addresses reads as not connected.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        unsigned flags = a->ifa_flags;
        // The interface must be up and running and must not be a loopback.
        connected = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

double Mac_OSVersionFromText(const char* release)
{
    long parts[3] = {0, 0, 0};
    const char* p = release ? release : "";
    // Up to three dot-separated numbers are read; reading stops at the first part that is not a
    // digit or not followed by '.', so "6.1.0-18-amd64" gives 6, 1 and 0, and text that does not
    // start with a digit leaves all three at 0.
    for (int i = 0; i < 3; ++i) {
        if (*p < '0' || *p > '9') break;
        char* end = nullptr;
        parts[i] = strtol(p, &end, 10);
        p = end;
        if (*p != '.') break;
        ++p;
    }
    uint32_t major = uint32_t(parts[0]), minor = uint32_t(parts[1]), patch = uint32_t(parts[2]);
    // Minor and patch keep 12 bits each: 6.1.0 gives 6 << 24 plus 1 << 12, which is 100663296 +
    // 4096 = 100667392.
    return double((major << 24) | ((minor << 12) & 0xFFF000u) | (patch & 0xFFFu));
}

double Mac_GetOSVersion()
{
    utsname name;
    return uname(&name) == 0 ? Mac_OSVersionFromText(name.release) : 0.0;
}

const char* Mac_GetUserName() { return "player"; }

// --- Text trimming ------------------------------------------------------------------------------------------------

void String_AssignTrimmed(char** target, const char* text)
{
    // The old text is freed even when the new one is null, which leaves *target null.
    if (*target) MEM_FREE(*target);
    *target = nullptr;
    if (!text) return;
    // Both pointers move inward until a kept byte is found or they meet: "  hi\n" gives "hi", and
    // "\t\n" gives a length of 0.
    const char* start = text;
    const char* end = text + strlen(text);
    while (start < end && static_cast<signed char>(*start) < 33) ++start;
    while (end > start && static_cast<signed char>(end[-1]) < 33) --end;
    size_t length = size_t(end - start);
    // The extra byte holds the terminator, so even "" gets its own allocation.
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1, false));
    memcpy(copy, start, length);
    copy[length] = '\0';
    *target = copy;
}

// --- Mouse-device built-ins ------------------------------------------------------------------------------------------

void Mac_DeviceMouseCheckButton(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The three check built-ins differ only in the IO flag function they pass.
    DeviceButton(result, args, IO_MouseButtonDown);
}

void Mac_DeviceMouseCheckButtonPressed(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    DeviceButton(result, args, IO_MouseButtonPressed);
}

void Mac_DeviceMouseCheckButtonReleased(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    DeviceButton(result, args, IO_MouseButtonReleased);
}

void Mac_DeviceMouseX(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The device argument is passed to the view layer as an int, and the room coordinate comes
    // back as a double.
    BuiltinResult_Real(result, double(View_GetMouseRoomX(Argument_GetInt32(args, 0))));
}

void Mac_DeviceMouseY(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, double(View_GetMouseRoomY(Argument_GetInt32(args, 0))));
}

// --- Constant services -----------------------------------------------------------------------------------------------

void Mac_PlatformInit() { g_achievementPosting = Mac_AchievementsAvailable() != 0; }
// Returns what Mac_PlatformInit stored, never a fresh query.
bool Mac_AchievementPostingAvailable() { return g_achievementPosting; }
int Mac_AchievementsAvailable() { return 0; }
int Mac_AchievementCachePostScore(const char*, int) { return 0; }
int Mac_AchievementCachePostAchievement(const char*, float) { return 0; }
const char* Mac_FacebookStatus() { return "IDLE"; }
const char* Mac_FacebookUserId() { return ""; }
const char* Mac_FacebookAccessToken() { return ""; }

char* Mac_OFAcceptChallenge()
{
    // A fresh one-byte allocation holding just the terminator, so each call hands out a separate
    // buffer.
    char* text = static_cast<char*>(MEM_ALLOC(1, false));
    text[0] = '\0';
    return text;
}

void Mac_PlatformTick() {}
void Mac_PlatformShutdown() {}
void Mac_PlatformConstants() {}
void Mac_PlatformFree() {}
void Mac_LockOrientation(bool, bool, bool, bool) {}
void Mac_PocketChangeDisplayShop() {}
void Mac_PocketChangeDisplayReward() {}
void Mac_AdsSetup(const char*) {}
void Mac_AdsSetRewardCallback(int) {}
void Mac_AdsEngagementLaunch() {}
void Mac_AdsMove(int, int, int) {}
void Mac_AdsEvent(const char*) {}
void Mac_AdsEventPreload(const char*) {}
void Mac_PlayHavenUpdateBadge() {}
void Mac_PlayHavenHideBadge() {}
void Mac_PlayHavenPositionBadge(int, int, int, int) {}
void Mac_OFSendChallengeResult(int, const char*) {}
void Mac_ImmersionPlayEffect(int) {}
void Mac_ImmersionStop() {}
void Mac_AchievementShow(int, const char*) {}
void Mac_AchievementShowAchievements() {}
void Mac_AchievementShowLeaderboards() {}
void Mac_AchievementShowChallengeNotifications(int, int, int) {}
void Mac_AchievementGetChallenges() {}
void Mac_AchievementSendChallenge(const char*, const char*, int, int, const char*) {}
void Mac_AchievementLoadLeaderboard(const char*, int, int, int) {}
void Mac_AchievementLoadFriends() {}
void Mac_AchievementGetPic(const char*) {}
void Mac_AchievementEvent(const char*) {}
void Mac_AchievementGetInfo(const char*) {}
void Mac_AchievementLoadProgress() {}
void Mac_AchievementReset() {}
void Mac_CloudSave(const char*, const char*, void*) {}
void Mac_CloudSynchronise(void*) {}
void Mac_LoginAchievements() {}
void Mac_LogoutAchievements() {}
void Mac_PostAchievement(const char*, float*) {}
void Mac_PostScore(const char*, int*) {}
void Mac_AchievementIncrement(const char*, float*) {}
void Mac_OFStartDashboard() {}
void Mac_OFAddAchievement(const char*, const char*) {}
void Mac_OFAddLeaderboard(const char*, const char*, int) {}
void Mac_OFSendChallenge(const char*, const char*, const char*) {}
void Mac_OFSendInvite(const char*) {}
void Mac_OFSendSocial(const char*, const char*, const char*) {}
void Mac_OFSetURL(const char*) {}
void Mac_PowerSaveEnable(bool) {}
void Mac_AnalyticsEvent(const char*) {}
void Mac_AnalyticsEventExt(const char*, int, const char* const*, const char* const*) {}

int Mac_AdsEngagementActive() { return 0; }
int Mac_AdsEngagementAvailable() { return 0; }
int Mac_PlayHavenAddBadge(int, int, int, int, const char*) { return 0; }
int Mac_AdsInterstitialAvailable() { return 0; }
int Mac_AdsInterstitialDisplay() { return 0; }
int Mac_EnableAds(int, int, int) { return 0; }
int Mac_DisableAds(int) { return 0; }
int Mac_LeaveRating(const char*, const char*, const char*, const char*) { return 0; }
int Mac_AdsGetDisplayWidth(int) { return 0; }
int Mac_AdsGetDisplayHeight(int) { return 0; }
int Mac_GetCPUDetails() { return 0; }
int Mac_FacebookInit() { return 0; }
int Mac_FacebookLogin(int, int) { return 0; }
int Mac_FacebookGraphRequest(const char*, const char*, int, int) { return 0; }
int Mac_FacebookDialog(const char*, int, int) { return 0; }
int Mac_FacebookPostMessage(const char*, const char*, const char*, const char*, const char*, const char*,
                            const char*)
{
    return 0;
}
int Mac_FacebookSendInvite(const char*, const char*, const char*, const char*, int) { return 0; }
int Mac_FacebookLogout() { return 0; }
int Mac_OFIsOnline() { return 0; }

void ProcessMessages() {}
// These answer true without showing anything.
bool Mac_ShowVideo(const char*, bool, bool) { return true; }
bool Mac_ShowImage(const char*, bool, int) { return true; }
bool Mac_ShowText(const char*, bool, int, int) { return true; }
