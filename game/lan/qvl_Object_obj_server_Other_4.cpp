#include "game/support/Game.h"

// A live host entering the victory room, or the menu room from it, tells
// its clients, so that they leave the arena and then return to the lobby
// with it.
void qvl_Object_obj_server_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kMenuRoom = 2, kVictoryRoom = 7;
    if (!Game_Truth(g.Global(GameVar::gServer))) return;
    const CValue room = g.Builtin(GameVar::room);
    if (Game_Equal(room, kVictoryRoom) ||
        (Game_Equal(room, kMenuRoom) && Game_Equal(g.Global(GameVar::roomPrevious), kVictoryRoom)))
        g.Global(GameVar::gServerRoomChanged) = 1;
}
