#include "game/support/Game.h"

// Fires the calling character's shot along the direction: the bullet (the
// character its parent), the squash of the shot, the reload state, the
// recoil added to the drawing offset, and the muzzle flash turned to the
// cannon.
RValue* qvl_Script_scr_shootsteps(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    g.Self(GameVar::myBullet) = g.Script(qvl_Script_scr_create_bullet, g.Arg(0), g.Self(GameVar::bullet_speed),
                                         g.Self(GameVar::actual_id), g.Self(GameVar::c_temp));
    g.SetVar(g.Self(GameVar::myBullet), GameVar::parent, g.Builtin(GameVar::id));
    g.Self(GameVar::image_xscale_mock) = g.Arg(1);
    g.Self(GameVar::image_yscale_mock) = g.Arg(2);
    g.Self(GameVar::can_shoot) = 0;
    g.Self(GameVar::playerState) = 2;
    g.Self(GameVar::fired) = 12;
    g.Self(GameVar::didShoot) = 3;
    g.Self(GameVar::x_mock) += g.Arg(3);
    g.Self(GameVar::y_mock) += g.Arg(4);
    g.Self(GameVar::temp) =
        g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_shootparticle);
    const int32_t flash = g.Self(GameVar::temp).Int();
    g.SetBuiltinOf(flash, GameVar::image_angle, g.Self(GameVar::cannon_direction));
    g.SetBuiltinOf(flash, GameVar::direction, g.Self(GameVar::cannon_direction));
    g.SetBuiltinOf(flash, GameVar::image_blend, g.Self(GameVar::c_temp));
    g.SetVar(flash, GameVar::target, g.Builtin(GameVar::id));
    return g.Return();
}
