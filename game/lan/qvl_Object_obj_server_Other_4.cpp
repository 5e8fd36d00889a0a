#include "game/support/Game.h"

// A live host entering the victory room, or the menu room from it, tells
// its clients, so that they leave the arena and then return to the lobby
// with it.
void qvl_Object_obj_server_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Truth(g.Global(GameVar::gServer))) return;
    const CValue room = g.Builtin(GameVar::room);
    if (Game_Equal(room, GameRoom::WIN) ||
        (Game_Equal(room, GameRoom::MENU) && Game_Equal(g.Global(GameVar::roomPrevious), GameRoom::WIN)))
        g.Global(GameVar::gServerRoomChanged) = 1;
}
