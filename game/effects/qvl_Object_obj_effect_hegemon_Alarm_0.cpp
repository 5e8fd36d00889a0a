#include "game/effects/Effects_Hegemon.h"

// A new band at the next centre every 15 steps, turning half as fast as the
// first ones and against the band before it.
void qvl_Object_obj_effect_hegemon_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue band = Hegemon_NewRing(g);
    g.SetVar(band, GameVar::r, 48);
    g.SetVar(band, GameVar::rInc, 4);
    g.SetVar(band, GameVar::bones, 8);
    g.SetVar(band, GameVar::angInc, Game_Equal(g.Self(GameVar::spin), 1) ? -2 : 2);
    g.SetVar(band, GameVar::angAdd, 360);
    g.SetVar(band, GameVar::width, 96);
    g.SetVar(band, GameVar::widthInc, 1);
    g.SetVar(band, GameVar::outline, 1);
    g.SetBuiltinOf(Game_Target(band), GameVar::depth, 9999);
    g.SetVar(band, GameVar::colour, Hegemon_BandColour(g));
    g.SetBuiltinOf(Game_Target(band), GameVar::image_alpha, 0);
    g.SetBuiltin(GameVar::alarm, 15, 0);
    g.Self(GameVar::spin) = 1 - g.Self(GameVar::spin).Real();
    Hegemon_NextCentre(g);
}
