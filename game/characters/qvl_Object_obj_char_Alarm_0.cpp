#include "game/support/Game.h"

// The end of a rumble: the pad of the character's player stops.
void qvl_Object_obj_char_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::gamepad_set_vibration,
           g.Global(GameVar::a_player_controller_assignment).Read(g.Self(GameVar::actual_id).Int()), 0, 0);
}
