/*
 * Sends a bullet's end-of-flight report: a Steam triple-kill achievement when it killed three or
 * more and Steam is active, then, only on os_type 15 for a local, non-guest account, console
 * events for the triple kill and the distance travelled.
 */
#include "game/support/Game.h"

// The end-of-flight report: a triple kill's achievement and, on the console,
// the bullet's events.
void qvl_Object_obj_bullet_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kXboxOne = 15;
    // This is set first so that Destroy, which checks updateSent, does not perform this report
    // again.
    g.Self(GameVar::updateSent) = 1;
    const bool triple = Game_Greater(g.Self(GameVar::num_kills), 2);
    if (triple && Game_Greater(g.Global(GameVar::gSteamAPI), 0.5)) g.Call(GameFn::steam_set_achievement, "triple_kill");
    if (!Game_Equal(g.Builtin(GameVar::os_type), kXboxOne)) return;
    const int32_t slot = g.Self(GameVar::actual_id).Int();
    const CValue account(g.Global(GameVar::a_player_accounts).Read(slot));
    // A null account pointer means there is no signed-in user, so no console events are sent.
    const bool noAccount = RValue_Kind(*account.Get()) == VALUE_PTR && account.Get()->ptr == nullptr;
    if (noAccount || !Game_Equal(g.Global(GameVar::a_player_types).Read(slot), 0) ||
        Game_Greater(g.Call(GameFn::xboxone_user_is_guest, account), 0.5))
        return;
    const CValue user = g.Call(GameFn::xboxone_user_id_for_user, account);
    if (triple) g.Call(GameFn::xboxone_fire_event, "BulletTriple", user, g.Global(GameVar::gSessionGUID));
    g.Call(GameFn::xboxone_fire_event, "BulletUpdate", user, g.Global(GameVar::gSessionGUID),
           g.Self(GameVar::distance_travelled));
}
