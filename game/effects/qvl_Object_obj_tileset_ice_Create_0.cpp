#include "game/support/Game.h"

// The ice world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object (falling nodes wear the floor sprite).
void qvl_Object_obj_tileset_ice_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 87;
    g.Self(GameVar::tileBlock) = 96;
    g.Self(GameVar::tileBrick) = 96;
    g.Self(GameVar::tileDoor) = 123;
    g.Self(GameVar::tilePassH) = 134;
    g.Self(GameVar::tilePassV) = 133;
    g.Self(GameVar::tileBackG) = 18;
    g.Self(GameVar::tileSlipy) = 129;
    g.Self(GameVar::tileFall) = g.Self(GameVar::tileFloor);
    g.Self(GameVar::tileMusic) = 4;
    g.Self(GameVar::tileObjct) = 111;
    g.Self(GameVar::tileMoon) = 115;
    g.Self(GameVar::tileName) = "EUROPA";
}
