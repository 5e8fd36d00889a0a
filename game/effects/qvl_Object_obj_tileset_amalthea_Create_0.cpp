#include "game/support/Game.h"

// The Amalthea world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object.
void qvl_Object_obj_tileset_amalthea_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 84;
    g.Self(GameVar::tileBlock) = 97;
    g.Self(GameVar::tileBrick) = 105;
    g.Self(GameVar::tileDoor) = 125;
    g.Self(GameVar::tilePassH) = 134;
    g.Self(GameVar::tilePassV) = 133;
    g.Self(GameVar::tileBackG) = 8;
    g.Self(GameVar::tileSlipy) = 129;
    g.Self(GameVar::tileFall) = 131;
    g.Self(GameVar::tileMusic) = 5;
    g.Self(GameVar::tileObjct) = 117;
    g.Self(GameVar::tileMoon) = 112;
    g.Self(GameVar::tileName) = "AMALTHEA";
}
