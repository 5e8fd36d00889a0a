#include "game/support/Game.h"

// F2, a debug key: hands the character's player the winning score.
void qvl_Object_obj_char_KeyPress_113(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Greater(g.Global(GameVar::RELEASE), 0.5)) return;
    g.Global(GameVar::score_table).Write(g.Self(GameVar::actual_id).Int()) = g.Global(GameVar::win_score);
}
