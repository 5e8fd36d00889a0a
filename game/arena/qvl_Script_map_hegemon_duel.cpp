/*
 * Builds the two-player stage list for level pack 9 by handing one table of text rows to
 * Catalogue::Write, with no border table.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Rows 0 to 27 are the stages in order, each 38 characters and opening with "66". The unnamed
// namespace keeps this kStages separate from the array of the same name in the
// three-or-four-player hegemon file, so editing one never changes the other.
const char* const kStages[] = {
    "66.......o***..****..****..***o.......",
    "66**.P***o*~***b***II***b***~*o***P.**",
    "66o*I******B*.=***PbbP***=.*B******I*o",
    "66I*.**P*Bb***o*=******=*o***bB*P**.*I",
    "66**~P~*o=*.P*b*=**~~**=*b*P.*=o*~P~**",
    "66B*o*~*.=b*b***.*~**~*.***b*b=.*~*o*B",
    "66*o**B***I**B*.=******=.*B**I***B**o*",
    "66b.~~~**o*B***=*.****.*=***B*o**~~~.b",
    "66o*I*=b**=****~b*P**P*b~****=**b=*I*o",
    "66~*bb*=*B**P~o***P**P***o~P**B*=*bb*~",
    "66***PbIo******.***BB***.******oIbP***",
    "66=*oP~.B****~=*=~B**B~=*=~****B.~Po*=",
    "66*o~*I**IbbB*P.*=I~~I=*.P*BbbI**I*~o*",
    "66*.*****o***b~B*B****B*B~b***o*****.*",
    "66o***B**b***~.b*=****=*b.~***b**B***o",
    "66*=II**=*BI*Bo*P**~~**P*oB*IB*=**II=*",
    "66***P=*oP*BP****=****=****PB*Po*=P***",
    "66*Po**bI**.=b*B********B*b=.**Ib**oP*",
    "66~oB*I**~**I**IBB*BB*BBI**I**~**I*Bo~",
    "66Bb=bP**oP*b***=I*BB*I=***b*Po**Pb=bB",
    "66oB~.I~~**~***P********P***~**~~I.~Bo",
    "66*.***Ib**~**o*.b****b.*o**~**bI***.*",
    "66B**b*Po**~**.I**P..P**I.**~**oP*b**B",
    "66~=o*B**I*~***P**B**B**P***~*I**B*o=~",
    "66B====BIB==BIIIo*IIII*oIIIB==BIB====B",
    "66**~I*I*o=b.=~I=B****B=I~=.b=o*I*I~**",
    "66o~.=*~PI***bb*bb=**=bb*bb***IP~*=.~o",
    "66PI.=PP******o*=bP**Pb=*o******PP=.IP",
};

}  // namespace

// map_hegemon_duel: Hegemon for two players, level pack 9: twenty-four ordinary stages and
// four rare ones (24 to 27), two starts each.
RValue* qvl_Script_map_hegemon_duel(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // 23 is the last ordinary index, so rows 24 to 27 here are the four rare stages.
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
