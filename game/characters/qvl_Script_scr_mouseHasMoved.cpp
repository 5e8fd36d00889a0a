#include "game/support/Game.h"

// 1 when the mouse left the stored position: mouse_x differs from
// mouse_x_previous and mouse_y differs from that same stored x (the stored y
// is not read); else 0.
RValue* qvl_Script_scr_mouseHasMoved(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const CCell previousX = g.Global(GameVar::mouse_x_previous);
    const bool moved = Game_NotEqual(g.Builtin(GameVar::mouse_x), previousX) &&
                       Game_NotEqual(g.Builtin(GameVar::mouse_y), previousX);
    return g.Return(moved ? 1 : 0);
}
