/*
 * Builds the level pack 3 stage list by passing one table of text rows to Catalogue::Write, with
 * 23 as the last ordinary index and no borders.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Twenty-eight rows in stage order, 0 to 27. All of them open with "66", and all but row 15 are 38
// characters long; row 15 has 37. Rows 24 to 27 fall after the ordinary cut-off and are the rare
// stages.
const char* const kStages[] = {
    "66*o*********o**PP****PP**o*********o*",
    "66.o*.*.*P*.Po..********..oP.*P*.*.*o.",
    "66PoBP.P.**P*oPP***BB***PPo*P**.P.PBoP",
    "66*o*P.*.****oP**********Po****.*.P*o*",
    "66*o*.*******o.**********.o*******.*o*",
    "66*o*Pb*bB**BoP**********PoB**Bb*bP*o*",
    "66Po*bBPB.*P.obP********Pbo.P*.BPBb*oP",
    "66*o**b*bB**Bo************oB**Bb*b**o*",
    "66*oBP.*.****oP****BB****Po****.*.PBo*",
    "66Po***P**b**o****b**b****o**b**P***oP",
    "66*oP******b*o*b***PP***b*o*b******Po*",
    "66Po***P**b**o**PPb**bPP**o**b**P***oP",
    "66*oPP*******oP*bb*PP*bb*Po*******PPo*",
    "66*o**P*P*B**o****B**B****o**B*P*P**o*",
    "66*o**B*B****o**BB****BB**o****B*B**o*",
    "66*o*****P**Po***********oP**P*****o*",
    "66*o*P****P**oP***P**P***Po**P****P*o*",
    "66*o*****P**Po**BB****BB**oP**P*****o*",
    "66*o*****BPbBo*b**P**P**b*oBbPB*****o*",
    "66Po*b*P***.*ob.********.bo*.***P*b*oP",
    "66PoPb*P*****ob****PP****bo*****P*bPoP",
    "66Po***P*P**Po************oP**P*P***oP",
    "66*oP*****B**o****BPPB****o**B*****Po*",
    "66bo***b*****o************o*****b***ob",
    "66*o*****PPPPo*PPPP**PPPP*oPPPP*****o*",
    "66Bo*PBBBB**BoP**********PoB**BBBBP*oB",
    "66*o*******P*o*P********P*o*P*******o*",
    "66Po***P**.**o**BB.**.BB**o**.**P***oP",
};

}  // namespace

// map_io: Io, level pack 3: twenty-four ordinary stages and four rare ones (24 to
// 27) with pistons, four starts each.  Stage 15 is a cell short: its last
// cell reads as empty.
RValue* qvl_Script_map_io(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // Write receives the table exactly as it is written above, including the shorter row 15, with
    // 23 as the ordinary cut-off and no fourth argument.
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
