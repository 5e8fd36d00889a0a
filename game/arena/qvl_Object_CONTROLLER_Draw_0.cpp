/*
 * Draws the controller's frame each step. A half-transparent black, textured ring is drawn as one
 * triangle strip between the view's rectangle and the play zone set by the arena's start. The
 * zone's outline follows, then the demo mark. Blend mode, colour and alpha are put back to normal,
 * white and opaque, so later draws start from those.
 */
#include "game/support/Game.h"

// The darkened frame between the view's edges and the play zone (a rare
// stage's in its own texture and blend), the play zone's outline and, in
// demo mode, the demo mark.
void qvl_Object_CONTROLLER_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kTriangleStrip = 5, kInvSrcAlpha = 6, kDestColour = 9, kNormal = 0;
    g.Call(GameFn::draw_set_colour, 0);
    g.Call(GameFn::draw_set_alpha, 0.5);
    g.Self(GameVar::tex) = g.Call(GameFn::background_get_texture, GameBack::bg_36);
    if (Game_Truth(g.Global(GameVar::isRareLevel))) {
        g.Call(GameFn::draw_set_blend_mode_ext, kInvSrcAlpha, kDestColour);
        g.Self(GameVar::tex) = g.Call(GameFn::background_get_texture, GameBack::bg_37);
    }
    const double vx = g.Builtin(GameVar::view_xview, 0).Real(), vy = g.Builtin(GameVar::view_yview, 0).Real();
    const double vw = g.Builtin(GameVar::view_wview, 0).Real(), vh = g.Builtin(GameVar::view_hview, 0).Real();
    const double z00 = g.Self(GameVar::playZone00).Real(), z01 = g.Self(GameVar::playZone01).Real();
    const double z10 = g.Self(GameVar::playZone10).Real(), z11 = g.Self(GameVar::playZone11).Real();
    // Ten vertices alternate between an outer view corner and an inner zone corner, going round
    // all four corners and ending on the first pair again. This closes the strip into a ring with
    // a hole over the zone. The last two columns are texture coordinates.
    const double strip[10][4] = {
        {vx, vy, 0, 0},           {z00, z01, 0, 1}, {vx + vw, vy, 1, 1},      {z10, z01, 0, 0}, {vx + vw, vy + vh, 1, 0},
        {z10, z11, 1, 1},         {vx, vy + vh, 0, 0}, {z00, z11, 0, 1},      {vx, vy, 1, 1},   {z00, z01, 0, 0},
    };
    g.Call(GameFn::draw_primitive_begin_texture, kTriangleStrip, g.Self(GameVar::tex));
    for (const auto& v : strip) g.Call(GameFn::draw_vertex_texture, v[0], v[1], v[2], v[3]);
    g.Call(GameFn::draw_primitive_end);
    g.Call(GameFn::draw_set_blend_mode, kNormal);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_set_alpha, 0.4);
    g.Call(GameFn::draw_rectangle, z00, z01, z10, z11, true);
    g.Call(GameFn::draw_set_alpha, 1);
    if (Game_Truth(g.Global(GameVar::DEMO)))
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_173, 0, vw / 2, 48, 0.5, 0.5, 0, 16777215, 1);
}
