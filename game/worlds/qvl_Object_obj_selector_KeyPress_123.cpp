#include "game/worlds/Worlds_Nodes.h"

// Development key F12: each press gives the selected pack the next
// completion preset (its levels completed, then at the top grade, then its
// rare levels the same); from the fifth press on only the count goes on.
void qvl_Object_obj_selector_KeyPress_123(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (g.Global(GameVar::RELEASE).Truth()) return;
    const CValue target = g.Self(GameVar::target);
    if (Game_Equal(target, Worlds::kNoone)) return;
    const int32_t pack = g.Var(target, GameVar::packN).Int();
    const double cheat = g.Var(target, GameVar::cheat).Real();
    const int32_t levels = int32_t(g.Var(target, GameVar::levelCount).Real());
    if (Game_Equal(cheat, 0) || Game_Equal(cheat, 1)) {
        const char* grade = Game_Equal(cheat, 0) ? "1" : "9";
        for (int32_t i = 0; i < levels; ++i) g.Global(GameVar::LvlCOMP1).Write(pack, i) = grade;
    } else if (Game_Equal(cheat, 2) || Game_Equal(cheat, 3)) {
        const char* grade = Game_Equal(cheat, 2) ? "1" : "9";
        for (int32_t i = 0; i < 4; ++i) g.Global(GameVar::LvlCOMP2).Write(pack, i) = grade;
    }
    g.SetVar(target, GameVar::cheat, cheat + 1);
}
