#include "game/support/Game.h"

// 1 when nobody pressed anything this step: no direction, no "A" or "B",
// no shoulder button on any pad; else 0.  Stops at the first that holds.
RValue* qvl_Script_scr_noInput(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    constexpr int kGpShoulderL = 32773, kGpShoulderR = 32774;
    for (const char* name : {"UP", "DOWN", "LEFT", "RIGHT", "A", "B"})
        if (g.Script(qvl_Script_scr_inputs, name).Truth()) return g.Return(0);
    for (int button : {kGpShoulderL, kGpShoulderR})
        if (g.Script(qvl_Script_scr_checkAllControllers, button).Truth()) return g.Return(0);
    return g.Return(1);
}
