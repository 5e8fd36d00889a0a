#include "game/support/Game.h"

// A nova starts grey, growing, belonging to no pad (999) and with no rumble
// to stop.
void qvl_Object_obj_nova_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::r) = 128;
    g.Self(GameVar::g) = 128;
    g.Self(GameVar::b) = 128;
    g.Self(GameVar::actual_id) = 999;
    g.Self(GameVar::rumble_timer) = 0;
    g.Self(GameVar::stage_two) = 0;
}
