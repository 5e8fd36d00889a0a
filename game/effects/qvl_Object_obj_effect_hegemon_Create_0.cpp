#include "game/effects/Effects_Hegemon.h"

namespace {

// One of the two octagons at the fixed point: a full eight-sided sector of
// radius `r` that never grows and turns by `turn` each frame.
CValue Octagon(const CGameCode& g, double r, double turn)
{
    const CValue ring = Hegemon_NewRing(g);
    g.SetVar(ring, GameVar::r, r);
    g.SetVar(ring, GameVar::rInc, 0);
    g.SetVar(ring, GameVar::bones, 8);
    g.SetVar(ring, GameVar::angInc, turn);
    g.SetVar(ring, GameVar::angAdd, 360);
    g.SetVar(ring, GameVar::ang, 0);
    g.SetVar(ring, GameVar::width, 0);
    g.SetVar(ring, GameVar::widthInc, 0);
    g.SetVar(ring, GameVar::outline, 0);
    g.SetBuiltinOf(Game_Target(ring), GameVar::depth, 9999);
    g.SetVar(ring, GameVar::colour, CValue(g.Global(GameVar::a_c_player).Read(2)));
    return ring;
}

}  // namespace

// No 3D scene: two octagons turning against each other at a fixed point of
// the view and a tunnel of 80 growing bands whose centres go round a circle
// of 96 about that point, 16 degrees further for each band.
void qvl_Object_obj_effect_hegemon_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.SetBuiltin(GameVar::alarm, 1, 0);
    g.SetBuiltin(GameVar::alarm, 32, 1);
    g.Self(GameVar::lightning) = 0;
    g.Self(GameVar::spin) = 1;
    g.Self(GameVar::t) = 0;
    g.Self(GameVar::inc) = g.Call(GameFn::degtorad, 16);
    g.Self(GameVar::amplitude) = 96;
    g.Self(GameVar::xx) = g.Builtin(GameVar::view_xview, 0).Real() + 310;
    g.Self(GameVar::yy) = g.Builtin(GameVar::view_yview, 0).Real() + 350;
    g.Self(GameVar::xxx) = g.Self(GameVar::xx);
    g.Self(GameVar::yyy) = g.Self(GameVar::yy);
    g.Self(GameVar::centerCW) = Octagon(g, 256, -4);
    g.Self(GameVar::centerCCW) = Octagon(g, 192, 4);

    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 80); g.Self(GameVar::i) += 1) {
        const CValue band = Hegemon_NewRing(g);
        Hegemon_NextCentre(g);  // the band just made keeps the previous centre
        const double i = g.Self(GameVar::i).Real();
        g.SetVar(band, GameVar::r, 4 + 24 * i);
        g.SetVar(band, GameVar::rInc, 4);
        g.SetVar(band, GameVar::bones, 8);
        g.SetVar(band, GameVar::angInc, Game_Equal(g.Self(GameVar::spin), 1) ? -4 : 4);
        g.SetVar(band, GameVar::angAdd, 360);
        g.SetVar(band, GameVar::ang, i * g.Var(band, GameVar::angInc).Real());
        g.SetVar(band, GameVar::width, 108 + 2 * i);
        g.SetVar(band, GameVar::widthInc, 1);
        g.SetVar(band, GameVar::outline, 1);
        g.SetBuiltinOf(Game_Target(band), GameVar::depth, 9999);
        g.SetVar(band, GameVar::colour, Hegemon_BandColour(g));
        g.SetBuiltinOf(Game_Target(band), GameVar::image_alpha, 0);
        g.Self(GameVar::spin) = 1 - g.Self(GameVar::spin).Real();
    }
}
