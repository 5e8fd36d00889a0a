#include "game/support/Game.h"

#include <cmath>

namespace {
}

// draw_sprite_wave_ext(sprite, subimage, x, y, axis, wavelength, amplitude,
// phase, xscale, yscale, colour, alpha, segment): the frame drawn like
// draw_sprite_ext at angle 0, through a wave shader when the wave effect is
// usable and switched on.  The shader's quad is twice as large on the axis
// the wave moves along (x when the axis flag is true), so that the ripple has
// room.  Otherwise the frame is drawn plainly.  The caller's `segment` and
// `numWavers` hold the values given to the shader.
RValue* qvl_Script_draw_sprite_wave_ext(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const bool wave = std::trunc(g.Global(GameVar::sWave).Real()) > 0 && std::trunc(g.Global(GameVar::FX_WAVE).Real()) > 0;
    if (!wave) {
        g.Call(GameFn::draw_sprite_ext, g.Arg(0), g.Arg(1), g.Arg(2), g.Arg(3), g.Arg(8), g.Arg(9), 0, g.Arg(10),
               g.Arg(11));
        return g.Return();
    }
    g.Self(GameVar::segment) = g.Arg(12);
    int shader = GameShader::sh_wave_x;
    double xscale = g.Arg(8).Real(), yscale = g.Arg(9).Real();
    if (Game_Truth(g.Arg(4))) {
        xscale = g.Arg(8).Real() * 2;
        g.Self(GameVar::numWavers) = g.Call(GameFn::sprite_get_height, g.Arg(0));
        shader = GameShader::sh_wave_y;
    } else {
        yscale = g.Arg(9).Real() * 2;
        g.Self(GameVar::numWavers) = g.Call(GameFn::sprite_get_width, g.Arg(0));
    }
    g.Call(GameFn::shader_set, shader);
    auto uniform = [&](const char* name) { return g.Call(GameFn::shader_get_uniform, shader, name); };
    const CValue bounds = uniform("imageBounds");
    g.Call(GameFn::shader_set_uniform_f_array, bounds, g.Call(GameFn::sprite_get_uvs, g.Arg(0), g.Arg(1)));
    g.Call(GameFn::shader_set_uniform_f, uniform("f_numPix"), g.Self(GameVar::numWavers));
    g.Call(GameFn::shader_set_uniform_f, uniform("f_Amp"), g.Arg(6));
    g.Call(GameFn::shader_set_uniform_f, uniform("f_Wavelength"), g.Arg(5));
    g.Call(GameFn::shader_set_uniform_f, uniform("f_Phase"), g.Arg(7));
    g.Call(GameFn::shader_set_uniform_f, uniform("f_Segment"), g.Self(GameVar::segment));
    g.Call(GameFn::draw_sprite_ext, g.Arg(0), g.Arg(1), g.Arg(2), g.Arg(3), xscale, yscale, 0, g.Arg(10), g.Arg(11));
    g.Call(GameFn::shader_reset);
    return g.Return();
}
