#include "game/arena/Arena_Catalogue.h"
#include "game/arena/Arena_SSB.h"
#include "game/support/Game.h"

namespace {

const char* const kStages[] = {
    SSB::kStage0,
    SSB::kStage1,
    SSB::kStage2,
    SSB::kStage3,
    SSB::kStage4,
    SSB::kStage5,
    "66.+P--.--*P-+-P--*PP*--P-+-P*--.--P+.",
    SSB::kStage7,
    "66-+-B---B**B+B****--****B+B**B---B-+-",
    "66boB~BbB**P*o~P***BB***P~o*P**BbB~Bob",
    "66-+B**-**~**+**--~BB~--**+**~**-**B+-",
    SSB::kStage11,
    "66-+*~B-B--B-+~B**-**-**B~+-B--B-B~*+-",
    "66-o*-*.--P*-+BP**B--B**PB+-*P--.*-*o-",
    "66*o**B*B..*.o****.**.****o.*..B*B**o*",
    "66*+--****-**+-***----***-+**-****--+*",
    "66-+P~P-P--*-+~*---PP---*~+-*--P-P~P+-",
    "66.oB*b.b****o*****BB*****o****b.b*Bo.",
    "66-+*-*-**~-*+--..~**~..--+*-~**-*-*+-",
    "66-+**.-.**~*+*~--****--~*+*~**.-.**+-",
    "66~o*B*~**~B*oBB**~**~**BBo*B~**~*B*o~",
    "66*o-*~-*.-b-+--b~*--*~b--+-b-.*-~*-o*",
    "66-+-----**-*+--PP*--*PP--+*-**-----+-",
    "66-+-.*-***-*+.-BB*--*BB-.+*-***-*.-+-",
    "66*o*********o-*--*--*--*-o*********o*",
    SSB::kStage25,
    SSB::kStage26,
    "66*oB.P*P~*~~o.~***BB***~.o~~*~P*P.Bo*",
};

}  // namespace

// map_SSB: SSB for three or four players, level pack 6: twenty-four ordinary stages
// and four rare ones (24 to 27), each with its border; stages 6, 8, 10, 12,
// 15, 16, 18, 19, 22 and 23 start every player on a falling cell, 13 and 21
// two of them.  The stages it shares with the two-player catalogue and the
// borders are in Arena_SSB.h.
RValue* qvl_Script_map_SSB(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Catalogue::Write(g, 23, kStages, SSB::kBorders);
    return g.Return();
}
