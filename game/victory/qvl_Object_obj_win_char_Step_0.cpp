#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The flung character spins, shrinks and slows on its way up until it falls
// back, trailing a particle in its slot's colour each step.  The first time it
// lies more than 256 pixels from the centre of the view it bursts: a nova in
// its colour (which rumbles its player's pad) and an 8-step screen shake.
void qvl_Object_obj_win_char_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + 5);
    g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() - 0.001);
    g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() - 0.001);
    g.SetBuiltin(GameVar::vspeed, g.Builtin(GameVar::vspeed).Real() + 0.05);
    const CValue slot = g.Builtin(GameVar::image_index);
    const CCell colours = g.Global(GameVar::a_player_colours);
    const CValue r(colours.Read(slot.Int(), 0)), gr(colours.Read(slot.Int(), 1)), b(colours.Read(slot.Int(), 2));
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    g.Script(qvl_Script_scr_particle, x, y, 0, 0, r, gr, b, 0.05, 1, 1, 0.5, 1);
    if (Game_Truth(g.Self(GameVar::emerged))) return;
    const double cx = g.Builtin(GameVar::view_xview, 0).Real() + g.Builtin(GameVar::view_wview, 0).Real() / 2;
    const double cy = g.Builtin(GameVar::view_yview, 0).Real() + g.Builtin(GameVar::view_hview, 0).Real() / 2;
    if (!Game_Greater(g.Call(GameFn::distance_to_point, cx, cy).Real(), 256)) return;
    g.Self(GameVar::emerged) = 1;
    g.Script(qvl_Script_scr_nova, x, y, r, gr, b, slot);
    g.SetVar(kWindowControls, GameVar::shake_time, 1);
    g.SetVar(kWindowControls, GameVar::shake_count, 8);
}
