#include "game/support/Game.h"

// The nebula in dark grey, waving along its height.
void qvl_Object_obj_nebula_small_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) += 0.01;
    g.Script(qvl_Script_draw_sprite_wave_ext, 197, g.Self(GameVar::img_index), g.Builtin(GameVar::x),
             g.Builtin(GameVar::y), 1, g.Builtin(GameVar::sprite_width), 10, g.Self(GameVar::thing),
             g.Builtin(GameVar::image_xscale), 1, 4210752, 1, 5);
}
