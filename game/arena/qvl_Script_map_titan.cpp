/*
 * Builds the level pack 1 stage list by handing a table of twenty text rows to Catalogue::Write
 * with 15 as the last ordinary index, so this pack has fewer stages than the twenty-eight-row
 * packs.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Twenty rows, stages 0 to 19, each 38 characters and opening with "66". Rows 0 to 15 are ordinary
// and rows 16 to 19 are rare, so adding a row changes the rare set unless the number below changes
// with it.
const char* const kStages[] = {
    "66*o*********o************o*********o*",
    "66*ob*.*.*.**o****.bb.****o**.*.*.*bo*",
    "66*o*b.*.*.**ob***.**.***bo**.*.*.b*o*",
    "66*ob.*****B*o.B***bb***B.o*B*****.bo*",
    "66*o*b*******ob**********bo*******b*o*",
    "66*o*****.**.o************o.**.*****o*",
    "66*o******B**o****B**B****o**B******o*",
    "66bo***b*B*.Bo*.********.*oB.*B*b***ob",
    "66*o*BB*B.*b.oBb********bBo.b*.B*BB*o*",
    "66bo.*BbB****o*****..*****o****BbB*.ob",
    "66*o*.****.**o.***.**.***.o**.****.*o*",
    "66.oB*...****o*****BB*****o****...*Bo.",
    "66*o.*****.**o****....****o**.*****.o*",
    "66*o*****B.*Bo**BB.**.BB**oB*.B*****o*",
    "66*o*********o**..****..**o*********o*",
    "66*o**B*BB**Bo************oB**BB*B**o*",
    "66*o******BB*o*B..B**B..B*o*BB******o*",
    "66.o*b*.*****ob**********bo*****.*b*o.",
    "66.o*.b.b*b**o.***b**b***.o**b*b.b.*o.",
    "66*o*.b*b*.**o.***.**.***.o**.*b*b.*o*",
};

}  // namespace

// map_titan: Titan, level pack 1: sixteen ordinary stages (0 to 15) and four rare
// ones (16 to 19) of floor, holes and blocks, four starts each.
RValue* qvl_Script_map_titan(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // 15 is passed, as in default, but because this table runs on to row 19, the four rows after
    // the cut-off are the rare stages.
    Catalogue::Write(g, 15, kStages);
    return g.Return();
}
