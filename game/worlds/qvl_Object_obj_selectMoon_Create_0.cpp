#include "game/worlds/Worlds_Nodes.h"

// The moon view starts turned to 270 degrees, resting where it was created.
void qvl_Object_obj_selectMoon_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::selectAngle) = 270;
    g.Self(GameVar::selectAngleActual) = 270;
    g.Self(GameVar::tempWidth) = g.Call(GameFn::sprite_get_width, GameSpr::spr_195);
    g.Self(GameVar::yGoal) = g.Builtin(GameVar::y);
    g.Self(GameVar::yInit) = g.Builtin(GameVar::y);
    g.Self(GameVar::isMoving) = 0;
    g.Self(GameVar::sinThing) = 0;
    g.Self(GameVar::sinInc) = 0.01;
}
