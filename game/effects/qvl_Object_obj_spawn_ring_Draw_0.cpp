#include "game/support/Game.h"

namespace {
constexpr double kWhite = 16777215;
}

// Frame 0 faint at the top edge of the room (target_y), then, while it shows,
// frame 1 bobbing above the ring's own position in its tint at the fading
// alpha.
void qvl_Object_obj_spawn_ring_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_80, 0, g.Builtin(GameVar::x), g.Self(GameVar::target_y), 1, 1, 0,
           kWhite, 0.1);
    g.SetBuiltin(GameVar::image_blend,
                 g.Call(GameFn::make_colour_rgb, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b)));
    if (Game_Truth(g.Self(GameVar::trigger)))
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_80, 1, g.Builtin(GameVar::x),
               g.Builtin(GameVar::y).Real() + g.Self(GameVar::yoffset).Real() - g.Self(GameVar::amplitude).Real(), 1, 1,
               0, g.Builtin(GameVar::image_blend), g.Self(GameVar::triggerAlpha));
}
