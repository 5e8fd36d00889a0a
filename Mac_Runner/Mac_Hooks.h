#pragma once
// The platform hooks behind the platform-service built-ins: a handful of
// real queries of this machine (system version, language and region, screen
// resolution, network, URL opening, the window's drawable size) and many
// hooks for services this desktop platform does not have (advertising,
// social networks, achievements, cloud saves, ...), which do nothing or
// answer a constant, so that games written for other platforms run
// unchanged.  The device identifier is in Mac_UDID.h; the file-system hooks
// in Mac_Files.h.
//
// Linux stand-ins for the desktop system's queries:
//   system version   the kernel release (uname), major.minor.patch
//   language, region $LANGUAGE (its first entry), else LC_ALL, LC_MESSAGES,
//                    LANG: "en_GB.UTF-8" gives "en" and "GB"; the C locale
//                    gives "en" and no region
//   network          an interface that is up and running, not a loopback,
//                    with an IPv4 address (getifaddrs)
//   URL opening      xdg-open, started without a shell and not waited for
//   resolution       the window's display as the window system reports it,
//                    96 dots per point when it cannot tell

#include <cstdint>

class CInstance;
struct RValue;

// --- Queries ---------------------------------------------------------------------------------------------
int Mac_GetDisplayOrientation();  // 0: landscape
// The game view's drawable width and height in pixels, as measured at the
// start of its last frame.
double Mac_GetWindowWidth();
double Mac_GetWindowHeight();
int Mac_GetDevice();  // -1
// A new ds_map with "gl_vendor_string", "gl_renderer_string" and
// "gl_version_string" (each at most 2047 bytes); its id.
int Mac_GetOSInfo();
// Opens the URL with the desktop's handler for it; 0.
int Mac_OpenURL(const char* url);
// Two letters of the user's language and the country code of the locale,
// read once per process.
const char* Mac_GetLanguage();
const char* Mac_GetRegion();
double Mac_GetDPIX();
double Mac_GetDPIY();
bool Mac_IsNetworkConnected();
// (major << 24) | (minor << 12 & 0xFFF000) | (patch & 0xFFF); a part that
// cannot be read counts as 0.
double Mac_GetOSVersion();
// The version text read: "6.1.0-18-amd64" gives 6, 1 and 0 (tests).
double Mac_OSVersionFromText(const char* release);
// The two texts from a locale name such as "en_GB.UTF-8" (tests).
void Mac_LanguageFromLocale(const char* locale, char language[3], char region[8]);
const char* Mac_GetUserName();  // "player"

// --- Text trimming ------------------------------------------------------------------------------------------
// *target (a memory-manager text, or null) is freed and becomes a copy of the
// text without its leading and trailing bytes below 33 read as signed 8-bit
// numbers (blanks, control characters and every byte from 0x80 up); a text
// of nothing but those gives "", a null text leaves null.
void String_AssignTrimmed(char** target, const char* text);

// --- Mouse-device built-ins ----------------------------------------------------------------------------------
// device_mouse_check_button(_pressed/_released) (device, button): button 1
// to 3, 0 none held, -1 any; device_mouse_x/y (device): the room position.
void Mac_DeviceMouseCheckButton(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseCheckButtonPressed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseCheckButtonReleased(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void Mac_DeviceMouseY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// --- Services this platform answers with constants ----------------------------------------------------------
// Lets the achievement cache post its entries: never on this platform.
void Mac_PlatformInit();
bool Mac_AchievementPostingAvailable();
int Mac_AchievementsAvailable();  // 0
int Mac_AchievementCachePostScore(const char* leaderboard, int score);
int Mac_AchievementCachePostAchievement(const char* name, float percent);
const char* Mac_FacebookStatus();       // "IDLE"
const char* Mac_FacebookUserId();       // ""
const char* Mac_FacebookAccessToken();  // ""
// A new memory-manager copy of "".
char* Mac_OFAcceptChallenge();

// Hooks that do nothing.
void Mac_PlatformTick();
void Mac_PlatformShutdown();
void Mac_PlatformConstants();
void Mac_PlatformFree();
void Mac_LockOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
void Mac_PocketChangeDisplayShop();
void Mac_PocketChangeDisplayReward();
void Mac_AdsSetup(const char* key);
void Mac_AdsSetRewardCallback(int script);
void Mac_AdsEngagementLaunch();
void Mac_AdsMove(int x, int y, int slot);
void Mac_AdsEvent(const char* name);
void Mac_AdsEventPreload(const char* name);
void Mac_PlayHavenUpdateBadge();
void Mac_PlayHavenHideBadge();
void Mac_PlayHavenPositionBadge(int x, int y, int width, int height);
void Mac_OFSendChallengeResult(int result, const char* text);
void Mac_ImmersionPlayEffect(int effect);
void Mac_ImmersionStop();
void Mac_AchievementShow(int type, const char* name);
void Mac_AchievementShowAchievements();
void Mac_AchievementShowLeaderboards();
void Mac_AchievementShowChallengeNotifications(int received, int completed, int expired);
void Mac_AchievementGetChallenges();
void Mac_AchievementSendChallenge(const char* to, const char* id, int score, int type, const char* message);
void Mac_AchievementLoadLeaderboard(const char* name, int first, int last, int filter);
void Mac_AchievementLoadFriends();
void Mac_AchievementGetPic(const char* player);
void Mac_AchievementEvent(const char* name);
void Mac_AchievementGetInfo(const char* player);
void Mac_AchievementLoadProgress();
void Mac_AchievementReset();
void Mac_CloudSave(const char* data, const char* description, void* callback);
void Mac_CloudSynchronise(void* callback);
void Mac_LoginAchievements();
void Mac_LogoutAchievements();
void Mac_PostAchievement(const char* name, float* percent);
void Mac_PostScore(const char* leaderboard, int* score);
void Mac_AchievementIncrement(const char* name, float* amount);
void Mac_OFStartDashboard();
void Mac_OFAddAchievement(const char* name, const char* id);
void Mac_OFAddLeaderboard(const char* name, const char* id, int type);
void Mac_OFSendChallenge(const char* id, const char* text, const char* data);
void Mac_OFSendInvite(const char* id);
void Mac_OFSendSocial(const char* network, const char* text, const char* image);
void Mac_OFSetURL(const char* url);
void Mac_PowerSaveEnable(bool on);
void Mac_AnalyticsEvent(const char* name);
void Mac_AnalyticsEventExt(const char* name, int count, const char* const* keys, const char* const* values);

// Hooks that do nothing and answer 0.
int Mac_AdsEngagementActive();
int Mac_AdsEngagementAvailable();
int Mac_PlayHavenAddBadge(int x, int y, int width, int height, const char* tag);
int Mac_AdsInterstitialAvailable();
int Mac_AdsInterstitialDisplay();
int Mac_EnableAds(int x, int y, int slot);
int Mac_DisableAds(int slot);
int Mac_LeaveRating(const char* text, const char* yes, const char* no, const char* url);
int Mac_AdsGetDisplayWidth(int slot);
int Mac_AdsGetDisplayHeight(int slot);
int Mac_GetCPUDetails();
int Mac_FacebookInit();
int Mac_FacebookLogin(int permissions, int kind);
int Mac_FacebookGraphRequest(const char* path, const char* method, int parameters, int map);
int Mac_FacebookDialog(const char* kind, int parameters, int map);
int Mac_FacebookPostMessage(const char* message, const char* picture, const char* link, const char* name,
                            const char* caption, const char* description, const char* actions);
int Mac_FacebookSendInvite(const char* title, const char* message, const char* recipients, const char* data,
                           int map);
int Mac_FacebookLogout();
int Mac_OFIsOnline();
