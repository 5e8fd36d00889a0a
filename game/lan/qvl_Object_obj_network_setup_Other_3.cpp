#include "game/support/Game.h"

// The game ends: the pool's buffers go.
void qvl_Object_obj_network_setup_Other_3(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (int32_t i = 0; i < g.Self(GameVar::num_buffers).Int(); ++i)
        g.Call(GameFn::buffer_delete, CValue(g.Self(GameVar::buffer_array).Read(i)));
}
