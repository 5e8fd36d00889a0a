#include "game/support/Game.h"

// The hegemon world's resources: the sprites of the arena pieces, the room's
// background, the music and the backdrop object (no moon and no display name).
void qvl_Object_obj_tileset_hegemon_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::tileFloor) = 82;
    g.Self(GameVar::tileBlock) = 92;
    g.Self(GameVar::tileBrick) = 101;
    g.Self(GameVar::tileDoor) = 122;
    g.Self(GameVar::tilePassH) = 136;
    g.Self(GameVar::tilePassV) = 135;
    g.Self(GameVar::tileBackG) = 15;
    g.Self(GameVar::tileSlipy) = 127;
    g.Self(GameVar::tileFall) = 132;
    g.Self(GameVar::tileMusic) = 12;
    g.Self(GameVar::tileObjct) = 121;
}
