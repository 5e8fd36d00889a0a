#include "game/support/Game.h"

// The rift's maker, if it is still there, has one rift fewer alive.
void qvl_Object_obj_rift_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue parent(g.Self(GameVar::parent));
    if (!g.Call(GameFn::instance_exists, parent).Truth()) return;
    for (CInstance* maker : g.With(parent)) {
        (void)maker;
        g.Self(GameVar::myRift) += -1.0;
    }
}
