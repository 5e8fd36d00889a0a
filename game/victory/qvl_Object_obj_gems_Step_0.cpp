#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The gem climbs a pixel a step until it stands 16 pixels per point of its
// slot's score above its start.
void qvl_Object_obj_gems_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const int slot = g.Self(GameVar::player_id).Int();
    const double goal = kGemStartY - RValue_ToReal(&g.Global(GameVar::score_table).Read(slot)) * kPixelsPerPoint;
    if (Game_Greater(g.Builtin(GameVar::y).Real(), goal)) g.SetBuiltin(GameVar::y, g.Builtin(GameVar::y).Real() - 1);
}
