#include "game/worlds/Worlds_Nodes.h"

// Development key F1: progress back to nothing: no world may be unlocked and
// every level code of every world is "0".  Nothing else is touched.
void qvl_Object_obj_selector_KeyPress_112(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (g.Global(GameVar::RELEASE).Truth()) return;
    for (int32_t w = 0; w < 10; ++w) {
        g.Global(GameVar::localCanUnlock).Write(w) = "0";
        for (int32_t level = 0; level < 24; ++level) g.Global(GameVar::LvlCOMP1).Write(w, level) = "0";
    }
}
