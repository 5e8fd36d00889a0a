#include "game/support/Game.h"

// The skin's map is needed only while the skin exists: it goes with the room,
// so that entering the options screen again and again leaks no maps.
void qvl_Object_obj_PARENT_option_skin_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::ds_map_destroy, g.Self(GameVar::skinList));
}
