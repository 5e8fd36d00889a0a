/*
 * Builds the level pack 4 stage list by passing one table of text rows to Catalogue::Write, with
 * 23 as the last ordinary index and no border table.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Twenty-eight rows of 38 characters each, all opening with "66", listed in stage order from 0 to
// 27. Rows 24 to 27 are the rare stages, so a new ordinary stage has to go in before row 24, and
// the number passed below has to rise with it, or the new stage will count as rare.
const char* const kStages[] = {
    "66*o*********o**~B****P~**o*********o*",
    "66.o*~~.~*BP*o~P~~B**B~~P~o*PB*~.~~*o.",
    "66*oB.*****P*o.P***BB***P.o*P*****.Bo*",
    "66*o*****b~Pbo*PPP~**~PPP*obP~b*****o*",
    "66*ob*P*P~~*~o**BB~bb~BB**o~*~~P*P*bo*",
    "66*oP*~*~****o**PP*PP*PP**o****~*~*Po*",
    "66~o*~*~*~b~~o~~BBb**bBB~~o~~b~*~*~*o~",
    "66Po*b*P*****ob**********bo*****P*b*oP",
    "66*ob****b~*bo****~bb~****ob*~b****bo*",
    "66~o.**~*****o*****..*****o*****~**.o~",
    "66*o.~*******o~*PP*..*PP*~o*******~.o*",
    "66*o*P*****B*oPB********BPo*B*****P*o*",
    "66~ob*.~.**~*o*~PP*bb*PP~*o*~**.~.*bo~",
    "66~o*B*~*****oB**********Bo*****~*B*o~",
    "66*o**P*P*~**o**BB~**~BB**o**~*P*P**o*",
    "66*o**b*b.**.o************o.**.b*b**o*",
    "66PoP**P*****o**PP*PP*PP**o*****P**PoP",
    "66*o******Pb*o*bPPP**PPPb*o*bP******o*",
    "66Po**PPP*P**o**~~P**P~~**o**P*PPP**oP",
    "66*o**~*~~**~o************o~**~~*~**o*",
    "66*o~~*****~*o~~PP*~~*PP~~o*~*****~~o*",
    "66*o**b*bBb*Bo**~~b**b~~**oB*bBb*b**o*",
    "66Po*~*P*****o~**********~o*****P*~*oP",
    "66~o~**~**P**o**BBP~~PBB**o**P**~**~o~",
    "66B~~~~B~Po*P~~***o~~o***~~P*oP~B~~~~B",
    "66*oPb~*~~B~~ob~~~BPPB~~~bo~~B~~*~bPo*",
    "66*o*~*****~*o~~BB****BB~~o*~*****~*o*",
    "66*o**P*P****o************o****P*P**o*",
};

}  // namespace

// map_colonyM76: Colony M76, level pack 4: twenty-four ordinary stages and four rare ones
// (24 to 27) mixing ice, pistons and blocks, four starts each.
RValue* qvl_Script_map_colonyM76(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // 23 is one below the twenty-four ordinary stages, the same relation that titan and default
    // keep when they pass 15 for sixteen.
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
