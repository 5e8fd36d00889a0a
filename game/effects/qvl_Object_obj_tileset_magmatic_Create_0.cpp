#include "game/support/Game.h"

// The magmatic world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object (falling nodes wear the floor sprite).
void qvl_Object_obj_tileset_magmatic_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 85;
    g.Self(GameVar::tileBlock) = 94;
    g.Self(GameVar::tileBrick) = 103;
    g.Self(GameVar::tileDoor) = 123;
    g.Self(GameVar::tilePassH) = 134;
    g.Self(GameVar::tilePassV) = 133;
    g.Self(GameVar::tileBackG) = 34;
    g.Self(GameVar::tileSlipy) = 126;
    g.Self(GameVar::tileFall) = g.Self(GameVar::tileFloor);
    g.Self(GameVar::tileMusic) = 6;
    g.Self(GameVar::tileObjct) = 113;
    g.Self(GameVar::tileMoon) = 116;
    g.Self(GameVar::tileName) = "IO";
}
