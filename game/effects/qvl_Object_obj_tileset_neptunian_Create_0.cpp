#include "game/support/Game.h"

// The neptunian world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object (falling nodes wear the floor sprite).
void qvl_Object_obj_tileset_neptunian_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 83;
    g.Self(GameVar::tileBlock) = 93;
    g.Self(GameVar::tileBrick) = 102;
    g.Self(GameVar::tileDoor) = 121;
    g.Self(GameVar::tilePassH) = 134;
    g.Self(GameVar::tilePassV) = 133;
    g.Self(GameVar::tileBackG) = 19;
    g.Self(GameVar::tileSlipy) = 126;
    g.Self(GameVar::tileFall) = g.Self(GameVar::tileFloor);
    g.Self(GameVar::tileMusic) = 11;
    g.Self(GameVar::tileObjct) = 109;
    g.Self(GameVar::tileMoon) = 109;
    g.Self(GameVar::tileName) = "TITAN";
}
