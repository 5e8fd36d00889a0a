/*
 * Runs as alarm 0 of a pod when it opens. It only changes goal values: the pod's step event then
 * eases airlock_y and textHeight towards them over later steps. The unlock is recorded in ChrDATA,
 * and then reported through Steam or through the console's event call.
 */
#include "game/worlds/Worlds_Nodes.h"

namespace {

// Maps a giftId to its Steam achievement name; any id outside 6 to 9 gives nullptr, so no
// achievement is set for it.
const char* Achievement(int32_t character)
{
    switch (character) {
    case 6:
        return "unlock_turtle";
    case 7:
        return "unlock_strangeman";
    case 8:
        return "unlock_classic";
    case 9:
        return "unlock_flamingo";
    default:
        return nullptr;
    }
}

// Compared with os_type to choose the console branch when Steam is not active.
constexpr double kConsole = 15;  // os_xboxone

}  // namespace

// The pod opens: the shake stops, the airlock and the text open, the
// character is unlocked and saved, and its achievement is reported.
void qvl_Object_obj_sn_gift_parent_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::shakeTime) = 0;
    g.Self(GameVar::shakeOffset) = 0;
    g.Self(GameVar::shakeToggle) = 1;
    g.Self(GameVar::isClosed) = 0;
    g.Self(GameVar::airlock_y_goal) = g.Self(GameVar::airlock_y_max);
    g.Self(GameVar::textHeightGoal) = 0;
    for (int sound : {13, 29, 50}) g.Call(GameFn::audio_play_sound, sound, 19, 0);
    const int32_t character = g.Self(GameVar::giftId).Int();
    // The entry stored at the character's index is the string "1", not a number.
    g.Global(GameVar::ChrDATA).Write(character) = "1";
    // Runs user event 0 once in the context of each window-controls instance; the loop variable
    // itself is not used.
    for (CInstance* window : g.With(Worlds::kWindowControls)) {
        (void)window;
        g.Call(GameFn::event_user, 0);
    }
    // Steam comes first; the console branch is tried only when gSteamAPI is false.
    if (g.Global(GameVar::gSteamAPI).Truth()) {
        if (const char* name = Achievement(character)) g.Call(GameFn::steam_set_achievement, name);
    } else if (Game_Equal(g.Builtin(GameVar::os_type).Real(), kConsole)) {
        const CValue none = g.Builtin(GameVar::pointer_null);
        // Four account slots: empty slots (pointer_null) and guest accounts are skipped, and every
        // other account gets a CharacterUnlock event with the session GUID and giftId.
        for (int i = 0; i < 4; ++i) {
            const CValue account = g.Global(GameVar::a_player_accounts).Read(i);
            if (Game_Equal(account, none) || g.Call(GameFn::xboxone_user_is_guest, account).Truth()) continue;
            g.Call(GameFn::xboxone_fire_event, "CharacterUnlock", g.Call(GameFn::xboxone_user_id_for_user, account),
                   g.Global(GameVar::gSessionGUID), g.Self(GameVar::giftId));
        }
    }
}
