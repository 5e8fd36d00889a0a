#include "game/characters/Character_Arrival.h"

// Arrival on a fall node: the character stops on its centre.
void qvl_Object_obj_char_Collision_24(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Arrival::ClearOfSideMarkers(g) || !Arrival::Approaching(g)) return;
    Arrival::Settle(g);
    g.Self(GameVar::onFallNode) = 1;
    g.Self(GameVar::playerState) = 0;
    Arrival::CornerTurn(g);
}
