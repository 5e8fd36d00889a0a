#include "game/support/Game.h"

// The space-station world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object.
void qvl_Object_obj_tileset_spacestation_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 81;
    g.Self(GameVar::tileBlock) = 89;
    g.Self(GameVar::tileBrick) = 99;
    g.Self(GameVar::tileDoor) = 121;
    g.Self(GameVar::tilePassH) = 134;
    g.Self(GameVar::tilePassV) = 133;
    g.Self(GameVar::tileBackG) = 14;
    g.Self(GameVar::tileSlipy) = 126;
    g.Self(GameVar::tileFall) = 130;
    g.Self(GameVar::tileMusic) = 1;
    g.Self(GameVar::tileObjct) = 107;
    g.Self(GameVar::tileMoon) = 120;
    g.Self(GameVar::tileName) = "SPACE STATION GAMMA";
}
