#include "game/support/Game.h"

// The Ganymede world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object (no moon and no display name).
void qvl_Object_obj_tileset_ganymede_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 88;
    g.Self(GameVar::tileBlock) = 98;
    g.Self(GameVar::tileBrick) = 106;
    g.Self(GameVar::tileDoor) = 121;
    g.Self(GameVar::tilePassH) = 138;
    g.Self(GameVar::tilePassV) = 137;
    g.Self(GameVar::tileBackG) = 18;
    g.Self(GameVar::tileSlipy) = 126;
    g.Self(GameVar::tileFall) = 131;
    g.Self(GameVar::tileMusic) = 10;
    g.Self(GameVar::tileObjct) = 119;
}
