#include "game/support/Game.h"

// The colony world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object (the world has no falling node sprite).
void qvl_Object_obj_tileset_shrek_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 86;
    g.Self(GameVar::tileBlock) = 95;
    g.Self(GameVar::tileBrick) = 104;
    g.Self(GameVar::tileDoor) = 124;
    g.Self(GameVar::tilePassH) = 134;
    g.Self(GameVar::tilePassV) = 133;
    g.Self(GameVar::tileBackG) = 31;
    g.Self(GameVar::tileSlipy) = 128;
    g.Self(GameVar::tileMusic) = 9;
    g.Self(GameVar::tileObjct) = 115;
    g.Self(GameVar::tileMoon) = 117;
    g.Self(GameVar::tileName) = "COLONY M76";
}
