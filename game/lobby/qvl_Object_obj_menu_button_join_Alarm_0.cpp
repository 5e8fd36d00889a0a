#include "game/support/Game.h"

// The end of an open's or a lock's shake and vibration.  The vibration is
// stopped on the device that started it, which the slot may no longer hold
// (closed early, its device -9 by now): that pad must not go on vibrating.
void qvl_Object_obj_menu_button_join_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::shakeTime) = 0;
    g.Self(GameVar::shakeAngle) = 0;
    g.Self(GameVar::shakeToggle) = 1;
    g.Script(qvl_Script_scr_rumble, g.Self(GameVar::rumble_index), 0, 0, 1);
}
