#include "game/support/Game.h"

// Covers a fixed share of the way to the target each step; a transition
// between screens ends once the camera is within 4 pixels of it.
void qvl_Object_obj_menu_camera_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::x, g.Call(GameFn::lerp, g.Builtin(GameVar::x), g.BuiltinOf(156, GameVar::x),
                                    g.Self(GameVar::lerpConst)));
    g.SetBuiltin(GameVar::y, g.Call(GameFn::lerp, g.Builtin(GameVar::y), g.BuiltinOf(156, GameVar::y),
                                    g.Self(GameVar::lerpConst)));
    if (Game_Less(g.Call(GameFn::distance_to_object, 156), 4)) g.Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
}
