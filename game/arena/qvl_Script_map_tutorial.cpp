#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

const char* const kStages[] = {
    "66*oBB*******oB****BB****Bo*******BBo*",
    "66*o*********oBB**BBBB**BBo*********o*",
    "66*o*********o**BB****BB**o*********o*",
    "66*o*********o************o*********o*",
    "66*o*********o************o*********o*",
    "66*o*********o************o*********o*",
    "66*o*********o************o*********o*",
    "66*o*********o************o*********o*",
    "66*o*********o**BB****BB**o*********o*",
    "66*o*****B**Bo************oB**B*****o*",
    "66*o********bo***B****B***ob********o*",
};

const char* const kBorders[] = {
    "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB",
    "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB",
    "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB",
    "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB",
    "BBBBBBBBB......BB......Bb......bb......bB......BB......BBBBBBBBB",
    "BBBbbBBBB......BB......B................B......BB......BBBBbbBBB",
    "BBb..bBBB......Bb......b................b......bB......BBBb..bBB",
    "Bb....bBb......b................................b......bBb....bB",
    "b......b................................................b......b",
    "................................................................",
    "................................................................",
};

}  // namespace

// map_tutorial: the tutorial, level pack 0: eleven stages played in order from 0 to 7 and
// then at random among 7 to 10, each with its border; the borders open up
// from a closed ring of blocks to none at all as the tutorial goes on.
RValue* qvl_Script_map_tutorial(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Catalogue::Write(g, 10, kStages, kBorders);
    return g.Return();
}
