#include "game/support/Game.h"

// Enter launches four menu bullets in the player colours up from below the
// room, each over a slow rift in its colour.
void qvl_Object_trailersetup_KeyPress_13(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double w = g.Builtin(GameVar::room_width).Real(), h = g.Builtin(GameVar::room_height).Real();
    const CCell colours = g.Global(GameVar::a_player_colours);
    for (int32_t i = 0; i < 4; ++i) {
        const double x = (i + 1) * w / 5;
        g.Self(GameVar::tempObj) =
            g.Call(GameFn::instance_create, x, h + 64 + g.Call(GameFn::irandom, 8).Real(), GameObj::obj_bullet_menu);
        const CValue bullet = g.Self(GameVar::tempObj);
        g.SetVar(bullet, GameVar::actual_id, i);
        g.SetBuiltinOf(Game_Target(bullet), GameVar::direction, 90);
        g.SetBuiltinOf(Game_Target(bullet), GameVar::speed, 8);
        const int32_t slot = g.Var(bullet, GameVar::actual_id).Int();
        const CValue red(colours.Read(slot, 0)), green(colours.Read(slot, 1)), blue(colours.Read(slot, 2));
        g.SetVar(bullet, GameVar::r, red);
        g.SetVar(bullet, GameVar::g, green);
        g.SetVar(bullet, GameVar::b, blue);
        g.Self(GameVar::r) = red;
        g.Self(GameVar::g) = green;
        g.Self(GameVar::b) = blue;
        // The rift takes its colour from the caller: this bullet's.
        g.Self(GameVar::c) = g.Call(GameFn::make_colour_rgb, red, green, blue);
        g.SetBuiltin(GameVar::image_blend, g.Self(GameVar::c));
        g.Script(qvl_Script_scr_create_rift, x, h, 90, 1);
    }
}
