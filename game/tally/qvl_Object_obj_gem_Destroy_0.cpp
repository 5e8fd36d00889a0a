#include "game/tally/Tally.h"

// The winning gem reaching the portrait bursts into two rings in its
// player's colour, one shrinking and one growing and fading (which, once
// faded, runs the tally's winner check); the portrait changes.  A gem that
// merged leaves nothing.
void qvl_Object_obj_gem_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    if (!Game_Truth(g.Self(GameVar::transferTime))) return;
    const CValue parent(g.Self(GameVar::parent));
    const CValue colour = PanelColour(g, parent);
    const double x = g.Builtin(GameVar::x).Real() + 16, y = g.Builtin(GameVar::y).Real() + 16;
    const double radius = 5 * g.Self(GameVar::myPower).Real();
    for (int ring = 0; ring < 2; ++ring) {
        const bool grows = ring == 1;
        const CValue r = g.Call(GameFn::instance_create, x, y, kEndRing);
        g.SetVar(r, GameVar::r, radius);
        g.SetVar(r, GameVar::rInc, grows ? 4 : -3);
        g.SetVar(r, GameVar::a, g.Call(GameFn::irandom, 360));
        g.SetVar(r, GameVar::aInc, grows ? 7 : -7);
        g.SetVar(r, GameVar::w, 24);
        g.SetVar(r, GameVar::wInc, -0.1);
        g.SetVar(r, GameVar::c, colour);
        if (grows) g.SetVar(r, GameVar::alphaInc, -0.01);
    }
    g.SetVar(parent, GameVar::playerState, 2);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_29, 19, false);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_50, 18, false);
}
