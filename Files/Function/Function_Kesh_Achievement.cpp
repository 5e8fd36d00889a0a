// The achievement and leaderboard built-ins and their challenge-service
// names.  Each forwards to a platform hook; the posting built-ins post only
// while achievements are available.

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Function/Function_Kesh_AchievementCache.h"
#include "Files/Function/Function_Kesh_Internal.h"
#include "Files/Variable/Variable_Convert.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {

// The checks of the posting built-ins: (name, value) with a string name and a
// real value; false when nothing is to be posted.
bool PostingChecks(RValue* result, int argc, const RValue* args)
{
    // The result is set to 0 first, so every early return answers 0.
    BuiltinResult_Real(result, 0.0);
    // Exactly two arguments are required; any other count is reported as a non-fatal error.
    if (argc != 2) {
        Error_Report("Illegal argument count", false);
        return false;
    }
    // The kinds are compared after masking: the name must be a string and the value a real, so a
    // numeric string given as the value is rejected.
    if ((args[0].kind & KIND_MASK) != VALUE_STRING || (args[1].kind & KIND_MASK) != VALUE_REAL) {
        Error_Report("Illegal argument type", false);
        return false;
    }
    // A valid call while achievements are unavailable returns false with no message, so the
    // posting built-in does nothing and answers 0.
    return AchievementCache_IsAvailable();
}

// Answers the cache's availability flag, which Kesh_Functions_Init sets from the platform start
// hook.
KESH_ROUTINE(F_AchievementAvailable) { BuiltinResult_Bool(result, AchievementCache_IsAvailable()); }
KESH_ROUTINE(F_AchievementLogin) { Mac_LoginAchievements(); }
KESH_ROUTINE(F_AchievementLogout) { Mac_LogoutAchievements(); }

KESH_ROUTINE(F_AchievementPost)
{
    if (!PostingChecks(result, argc, args)) return;
    // The hook receives the address of this local float rather than the value itself.
    float percent = Argument_GetFloat(args, 1);
    // Posting goes through the hooks table, so a replaced postAchievement entry receives this
    // call.
    Kesh_Hooks().postAchievement(Argument_GetString(args, 0), &percent);
}

KESH_ROUTINE(F_AchievementIncrement)
{
    if (!PostingChecks(result, argc, args)) return;
    float amount = Argument_GetFloat(args, 1);
    Kesh_Hooks().achievementIncrement(Argument_GetString(args, 0), &amount);
}

KESH_ROUTINE(F_AchievementPostScore)
{
    if (!PostingChecks(result, argc, args)) return;
    // The score is converted with Argument_GetInt32 and passed by address through the replaceable
    // postScore hook.
    int score = Argument_GetInt32(args, 1);
    Kesh_Hooks().postScore(Argument_GetString(args, 0), &score);
}

KESH_ROUTINE(F_AchievementEvent)
{
    // Every call prints this line to the debug console before forwarding, then answers 0.
    gDebugConsole->Output("Calling F_Kesh_AchievementEvent\n");
    Mac_AchievementEvent(Kesh_String(argc, args, 0));
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_AchievementReset) { Mac_AchievementReset(); }
KESH_ROUTINE(F_AchievementShowAchievements) { Mac_AchievementShowAchievements(); }

KESH_ROUTINE(F_AchievementShow)
{
    int32_t type = Kesh_Int(argc, args, 0);
    Mac_AchievementShow(type, Kesh_String(argc, args, 1));
}

KESH_ROUTINE(F_AchievementShowLeaderboards) { Mac_AchievementShowLeaderboards(); }
KESH_ROUTINE(F_AchievementLoadFriends) { Mac_AchievementLoadFriends(); }

KESH_ROUTINE(F_AchievementLoadLeaderboard)
{
    const char* name = Kesh_String(argc, args, 0);
    int32_t first = Kesh_Int(argc, args, 1), last = Kesh_Int(argc, args, 2);
    // first, last and the fourth argument are forwarded to the platform in argument order.
    Mac_AchievementLoadLeaderboard(name, first, last, Kesh_Int(argc, args, 3));
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_AchievementGetPic) { Mac_AchievementGetPic(Kesh_String(argc, args, 0)); }

KESH_ROUTINE(F_AchievementGetInfo)
{
    Mac_AchievementGetInfo(Kesh_String(argc, args, 0));
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_AchievementLoadProgress)
{
    Mac_AchievementLoadProgress();
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_AchievementSendChallenge)
{
    const char* to = Kesh_String(argc, args, 0);
    const char* id = Kesh_String(argc, args, 1);
    int32_t score = Kesh_Int(argc, args, 2), type = Kesh_Int(argc, args, 3);
    Mac_AchievementSendChallenge(to, id, score, type, Kesh_String(argc, args, 4));
    BuiltinResult_Real(result, 0.0);
}

KESH_ROUTINE(F_AchievementGetChallenges) { Mac_AchievementGetChallenges(); }

KESH_ROUTINE(F_AchievementShowChallengeNotifications)
{
    int32_t received = Kesh_Int(argc, args, 0), completed = Kesh_Int(argc, args, 1);
    Mac_AchievementShowChallengeNotifications(received, completed, Kesh_Int(argc, args, 2));
}

KESH_ROUTINE(F_AchievementMapAchievement)
{
    const char* name = Kesh_String(argc, args, 0);
    Mac_OFAddAchievement(name, Kesh_String(argc, args, 1));
}

// The type is 1 unless the call has exactly three arguments.
KESH_ROUTINE(F_AchievementMapLeaderboard)
{
    const char* name = Kesh_String(argc, args, 0);
    const char* id = Kesh_String(argc, args, 1);
    // Argument_GetInt32 reads args[2] only when the count shows that it exists.
    int32_t type = argc == 3 ? Argument_GetInt32(args, 2) : 1;
    // Unlike the other mapping and challenge calls here, this one goes through the hooks table, so
    // a replaced ofAddLeaderboard entry receives it.
    Kesh_Hooks().ofAddLeaderboard(name, id, type);
}

KESH_ROUTINE(F_AchievementLoginStatus) { BuiltinResult_Real(result, Mac_OFIsOnline()); }
KESH_ROUTINE(F_OFStartDashboard) { Mac_OFStartDashboard(); }

KESH_ROUTINE(F_OFSendChallenge)
{
    const char* id = Kesh_String(argc, args, 0);
    const char* text = Kesh_String(argc, args, 1);
    Mac_OFSendChallenge(id, text, Kesh_String(argc, args, 2));
}

KESH_ROUTINE(F_OFSendInvite) { Mac_OFSendInvite(Kesh_String(argc, args, 0)); }

KESH_ROUTINE(F_OFSendSocial)
{
    const char* network = Kesh_String(argc, args, 0);
    const char* text = Kesh_String(argc, args, 1);
    Mac_OFSendSocial(network, text, Kesh_String(argc, args, 2));
}

KESH_ROUTINE(F_OFSetURL) { Mac_OFSetURL(Kesh_String(argc, args, 0)); }

KESH_ROUTINE(F_OFAcceptChallenge)
{
    // The platform returns allocated text or null. The result is set from that text before the
    // buffer is freed with MEM_FREE, and a null answer is not freed.
    char* text = Mac_OFAcceptChallenge();
    RValue_SetString(result, text);
    if (text) MEM_FREE(text);
}

KESH_ROUTINE(F_OFSendChallengeResult)
{
    int32_t outcome = Kesh_Int(argc, args, 0);
    Mac_OFSendChallengeResult(outcome, Kesh_String(argc, args, 1));
}

// Each entry gives the name, the argument count and the routine. The Kesh_ and openfeint_ names
// share routines with the current names, so changing a routine changes every name that uses it.
const KeshRegistration kAchievements[] = {
    {"achievement_available", 0, F_AchievementAvailable},
    {"achievement_post_score", 2, F_AchievementPostScore},
    {"achievement_post", 2, F_AchievementPost},
    {"achievement_increment", 2, F_AchievementIncrement},
    {"achievement_event", 1, F_AchievementEvent},
    {"achievement_login", 0, F_AchievementLogin},
    {"achievement_logout", 0, F_AchievementLogout},
    {"achievement_reset", 0, F_AchievementReset},
    {"achievement_show_achievements", 0, F_AchievementShowAchievements},
    {"achievement_show", 2, F_AchievementShow},
    {"achievement_show_leaderboards", 0, F_AchievementShowLeaderboards},
    {"achievement_load_friends", 0, F_AchievementLoadFriends},
    {"achievement_load_leaderboard", 4, F_AchievementLoadLeaderboard},
    {"achievement_get_pic", 1, F_AchievementGetPic},
    {"achievement_get_info", 1, F_AchievementGetInfo},
    {"achievement_load_progress", 0, F_AchievementLoadProgress},
    {"achievement_send_challenge", 5, F_AchievementSendChallenge},
    {"achievement_get_challenges", 0, F_AchievementGetChallenges},
    {"achievement_show_challenge_notifications", 3, F_AchievementShowChallengeNotifications},
    {"achievement_map_achievement", 2, F_AchievementMapAchievement},
    {"achievement_map_leaderboard", 3, F_AchievementMapLeaderboard},
    {"achievement_login_status", 0, F_AchievementLoginStatus},
    {"Kesh_LoginAchievements", 0, F_AchievementLogin},
    {"Kesh_LogoutAchievements", 0, F_AchievementLogout},
    {"Kesh_PostAchievement", 2, F_AchievementPost},
    {"Kesh_PostScore", 2, F_AchievementPostScore},
    {"Kesh_AchievementsAvailable", 0, F_AchievementAvailable},
    {"openfeint_start", 0, F_OFStartDashboard},
    {"openfeint_send_challenge", 3, F_OFSendChallenge},
    {"openfeint_send_invite", 1, F_OFSendInvite},
    {"openfeint_send_social", 3, F_OFSendSocial},
    {"openfeint_set_url", 1, F_OFSetURL},
    {"openfeint_accept_challenge", 0, F_OFAcceptChallenge},
    {"openfeint_send_result", 2, F_OFSendChallengeResult},
    {"Kesh_OF_StartDashboard", 0, F_OFStartDashboard},
    {"Kesh_OF_AddAchievement", 2, F_AchievementMapAchievement},
    {"Kesh_OF_AddLeaderboard", 3, F_AchievementMapLeaderboard},
    {"Kesh_OF_SendChallenge", 3, F_OFSendChallenge},
    {"Kesh_OF_SendInvite", 1, F_OFSendInvite},
    {"Kesh_OF_SendSocial", 3, F_OFSendSocial},
    {"Kesh_OF_SetURL", 1, F_OFSetURL},
    {"Kesh_OF_AcceptChallenge", 0, F_OFAcceptChallenge},
    {"Kesh_OF_IsOnline", 0, F_AchievementLoginStatus},
    {"Kesh_OF_SendChallengeResult", 2, F_OFSendChallengeResult},
};

}  // namespace

// Registers every entry of kAchievements in table order.
void Kesh_RegisterAchievementFunctions() { Kesh_RegisterAll(kAchievements); }
