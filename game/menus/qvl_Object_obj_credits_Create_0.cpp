/*
 * Builds the credits room. View 0 and its port are set to the display size, and the text's top
 * offset is placed from the view height. The two music sounds cross-fade, and a slowly turning
 * ring is created at the port's centre. Last come the achievement and, only when os_type equals
 * 15, the page-view events.
 */
#include "game/support/Game.h"

// The credits screen at the display's size: the menu music fades out while
// the credits music fades in, a large slowly turning ring, the "credits"
// achievement where Steam is up, and a page view per signed-in console pad.
void qvl_Object_obj_credits_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::view_wview, g.Call(GameFn::display_get_width), 0);
    g.SetBuiltin(GameVar::view_hview, g.Call(GameFn::display_get_height), 0);
    // The port copies the view size, so one view pixel is one screen pixel.
    g.SetBuiltin(GameVar::view_wport, g.Builtin(GameVar::view_wview, 0), 0);
    g.SetBuiltin(GameVar::view_hport, g.Builtin(GameVar::view_hview, 0), 0);
    g.Self(GameVar::thing) = 0;
    // A 1080-pixel-tall display gives 1080 / 4 - 96 = 174.
    g.Self(GameVar::textOffset) = g.Builtin(GameVar::view_hview, 0).Real() / 4 - 96;
    g.Call(GameFn::audio_sound_gain, 2, 0, 3000);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_3, 20, false);
    // Gain on sound 3 is zeroed first, so the 1000 ms fade starts from silence. The fade ends at
    // the music option / 100; an option of 80 gives 0.8.
    g.Call(GameFn::audio_sound_gain, 3, 0, 0);
    g.Call(GameFn::audio_sound_gain, 3, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 1000);
    const CValue ring = g.Call(GameFn::instance_create, g.Builtin(GameVar::view_wport, 0).Real() / 2,
                               g.Builtin(GameVar::view_hport, 0).Real() / 2, GameObj::obj_ring_expand);
    g.SetVar(ring, GameVar::r, 1024);
    g.SetVar(ring, GameVar::rInc, 0);
    g.SetVar(ring, GameVar::bones, 16);
    g.SetVar(ring, GameVar::angAdd, 360);
    g.SetVar(ring, GameVar::width, 512);
    g.SetVar(ring, GameVar::widthInc, 0);
    g.SetVar(ring, GameVar::outline, 1);
    g.SetVar(ring, GameVar::angInc, -0.25);
    g.SetVar(ring, GameVar::colour, 32768);
    g.Self(GameVar::thing) = 0;
    // gSteamAPI above 0.5 counts as available.
    if (Game_Greater(g.Global(GameVar::gSteamAPI), 0.5)) g.Call(GameFn::steam_set_achievement, "credits");
    if (!Game_Equal(g.Builtin(GameVar::os_type), 15)) return;
    for (int pad = 0; pad < 8; ++pad) {
        // Pads 0 to 7 are scanned. Pads that are not connected, or whose user equals pointer_null,
        // fire no event.
        if (!Game_Greater(g.Call(GameFn::gamepad_is_connected, pad), 0.5)) continue;
        const CValue user = g.Call(GameFn::xboxone_user_for_pad, pad);
        if (Game_Equal(user, g.Builtin(GameVar::pointer_null))) continue;
        g.Call(GameFn::xboxone_fire_event, "PageView", g.Call(GameFn::xboxone_user_id_for_user, user),
               g.Global(GameVar::gSessionGUID), "Credits", "Main", 3, "", "", "");
    }
}
