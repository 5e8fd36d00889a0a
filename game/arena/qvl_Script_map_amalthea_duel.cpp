/*
 * Builds the two-player stage list for level pack 5 by handing a single table of text rows to
 * Catalogue::Write, without the border table that SSA and ganymede pass.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Rows 0 to 27 are stages 0 to 27 in order, each 38 characters and opening with "66". The unnamed
// namespace keeps this kStages private to the file, so it is a separate array from the
// three-or-four-player amalthea table that uses the same name.
const char* const kStages[] = {
    "66.......o***..****..****..***o.......",
    "66*******o****B*b**bb**b*B****o*******",
    "66o*PP****bB*******bb*******Bb****PP*o",
    "66b*B.b*****Pbo*B**..**B*obP*****b.B*b",
    "66P****.o*******Bbb**bbB*******o.****P",
    "66*Bo*P.**B*bB****....****Bb*B**.P*oB*",
    "66*o.b*.*.P**.*b********b*.**P.*.*b.o*",
    "66B*.*.P*o***BB***....***BB***o*P.*.*B",
    "66oP***B***.**b***BbbB***b**.***B***Po",
    "66*B***b*****Bob**BBBB**boB*****b***B*",
    "66*****Bo*..B******PP******B..*oB*****",
    "66BPo*B...***BP***P**P***PB***...B*oPB",
    "66*oP***.***B*B***B**B***B*B***.***Po*",
    "66BP*B***o**.*BP***..***PB*.**o***B*PB",
    "66o****B****.B****.**.****B.****B****o",
    "66BP*B**BP****o****BB****o****PB**B*PB",
    "66***b*Po******BbBB**BBbB******oP*b***",
    "66*Bo*****b*B**.***BB***.**B*b*****oB*",
    "66*oB*B***B..**B********B**..B***B*Bo*",
    "66.B***BBo*B*B.**********.B*B*oBB***B.",
    "66o****B*..*B******BB******B*..*B****o",
    "66**..B**B*b**o***BPPB***o**b*B**B..**",
    "66B**.*.o***B.************.B***o.*.**B",
    "66*Bo*B*****Bb*bB******Bb*bB*****B*oB*",
    "66.......o***..*..*..*..*..***o.......",
    "66**.**bboP***.****BB****.***Pobb**.**",
    "66o*B*..*.BB*.*****..*****.*BB.*..*B*o",
    "66PB*Bb*P.B.P*o***.PP.***o*P.B.P*bB*BP",
};

}  // namespace

// map_amalthea_duel: Amalthea for two players, level pack 5: twenty-four ordinary stages and
// four rare ones (24 to 27), two starts each.
RValue* qvl_Script_map_amalthea_duel(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // 23 marks the last ordinary row, which leaves rows 24 to 27 as the rare stages; no border
    // table is passed.
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
