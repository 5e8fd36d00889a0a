/*
 * Set-up and per-step helpers for the drum backdrops. The create helper stores view-derived sizes
 * and textures on the instance. The step helpers advance `scroll` and `rotate`. The draw helpers
 * open the shifted frame and then read those same stored values back to size and place each drum.
 */
#include "game/effects/Effects_Drums.h"

#include "game/effects/Effects_Backdrop.h"

void Effects_DrumsCreate(const CGameCode& g, int background1, int background2)
{
    const SBackdropView v = Backdrop_View(g);
    g.Self(GameVar::scroll) = 0;
    g.Self(GameVar::rotate) = 0;
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, background1);
    g.Self(GameVar::tex2) = g.Call(GameFn::background_get_texture, background2);
    g.Self(GameVar::c_blend) = g.Call(GameFn::make_colour_rgb, 0, 0, 0);
    g.Self(GameVar::_x) = v.x;
    // For a 1024×768 view at (0, 0): `_o` = 128, `_y` = -128, `_w` = 1024 and `_h` = 1024. Unlike
    // the shared view box, `_y` is raised by `_o` and `_w` is not reduced.
    g.Self(GameVar::_o) = (v.w - v.h) / 2;
    g.Self(GameVar::_y) = v.y - g.Self(GameVar::_o).Real();
    g.Self(GameVar::_w) = v.x + v.w;
    g.Self(GameVar::_h) = v.w - v.x + v.y;
    g.Self(GameVar::_t) = 1;
    g.Self(GameVar::tx) = 1000;
    g.Self(GameVar::ty) = 1250;
    g.Self(GameVar::padding) = 500;
    g.Self(GameVar::height) = 1600;
    g.Self(GameVar::bottom) = 96;
}

void Effects_ScrollStep(const CGameCode& g)
{
    g.Self(GameVar::scroll) += 2;
    // The comparison is for equality. With `height` 1600, `scroll` runs 0, 2, …, 1598, then
    // reaches 1600 and is set back to 2.
    if (Game_Equal(g.Self(GameVar::scroll), g.Self(GameVar::height))) g.Self(GameVar::scroll) = 2;
}

void Effects_RotateStep(const CGameCode& g)
{
    g.Self(GameVar::rotate) += 0.1;
    // After reaching 360, `rotate` restarts at 0.1 rather than 0.
    if (Game_GreaterEqual(g.Self(GameVar::rotate), 360)) g.Self(GameVar::rotate) = 0.1;
}

void Effects_ShiftedFrameStart(const CGameCode& g, double nearDistance, double farDistance)
{
    g.Call(GameFn::action_inherited);
    Backdrop_AlphaTest(g, 40);
    // The angle is 0, so the camera is not turned to follow the controller.
    Backdrop_Start(g, g.Self(GameVar::_o).Real(), CValue(0.0));
    Backdrop_Fog(g, 1, CValue(g.Self(GameVar::c_blend)), nearDistance, farDistance);
}

SDrumSize Effects_DrumSize(const CGameCode& g)
{
    return {g.Self(GameVar::_w).Real(), g.Self(GameVar::_h).Real(), g.Self(GameVar::height).Real(),
            g.Self(GameVar::bottom).Real()};
}

void Effects_DrumTransform(const CGameCode& g, double turn, double y)
{
    // The order matters, because each added transformation applies after the ones before it.
    g.Call(GameFn::d3d_transform_set_rotation_x, 90);
    g.Call(GameFn::d3d_transform_add_rotation_y, turn);
    g.Call(GameFn::d3d_transform_add_translation, g.Self(GameVar::tx), y, 1200);
}
