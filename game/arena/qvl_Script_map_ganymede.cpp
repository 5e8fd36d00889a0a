/*
 * Builds the level pack 7 stage list from a stage table and a much shorter border table, passing
 * both to Catalogue::Write with 23 as the last ordinary index. Borders pair with stages by index,
 * so only stage 0 has one.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Twenty-eight stage rows, 0 to 27, each 38 characters and opening with "66". Rows 24 to 27 come
// after the ordinary cut-off and are the rare stages.
const char* const kStages[] = {
    "66*o*********o*B==B**.**.*o*********o*",
    "66*o.*****=**o****I..I****o**=*****.o*",
    "66=o=*.I.BI*Bo**=I=II=I=**oB*IB.I.*=o=",
    "66*oIB****=I*oB=**I==I**=Bo*I=****BIo*",
    "66=o=**I*b**bo*****II*****ob**b*I**=o=",
    "66*oIII*=*Ib*o=b**====**b=o*bI*=*IIIo*",
    "66*o*********o************o*********o*",
    "66*o*****B**Bo**I=****=I**oB**B*****o*",
    "66*oI=****=**oI***I==I***Io**=****=Io*",
    "66*o*****I*==o*I=I****I=I*o==*I*****o*",
    "66*oB*=*I**I*o*=***BB***=*o*I**I*=*Bo*",
    "66.o**B.B=bIIo*==Ib**bI==*oIIb=B.B**o.",
    "66*o=II*=b**bo=****II****=ob**b=*II=o*",
    "66*o*****BI=Bo*IBB=**=BBI*oB=IB*****o*",
    "66*oB*=*I****o**bb*BB*bb**o****I*=*Bo*",
    "66*oI*****B**o****B==B****o**B*****Io*",
    "66Bo***B*****o**I=****=I**o*****B***oB",
    "66Bo**IB=b*Bbo*B********B*obB*b=BI**oB",
    "66*o*******b*o*b=I****I=b*o*b*******o*",
    "66*o*****.*=.o*Ibb****bbI*o.=*.*****o*",
    "66*ob..*.****o.*I=*bb*=I*.o****.*..bo*",
    "66Io***=*=b*Io****b**b****oI*b=*=***oI",
    "66BoII*B*I*==o=II=*==*=II=o==*I*B*IIoB",
    "66*oB*I*=BI*Bo****=BB=****oB*IB=*I*Bo*",
    "66*BBBB*oIIIIo*IIII**IIII*oIIIIo*BBBB*",
    "66Io*=*=***B*oIB..****..BIo*B***=*=*oI",
    "66.o**=.I*b=*o*I=Ib**bI=I*o*=b*I.=**o.",
    "66boIB*b*****oB****==****Bo*****b*BIob",
};

// A single 64-character row, the same width as each SSA border row. Because it sits at index 0, it
// belongs to stage 0; stages 1 to 27 have no border entry at all, unlike SSA, whose border table
// matches its stage table row for row.
const char* const kBorders[] = {
    "bbBBBB.b.......bB......BB......BB......BB......Bb.......b.BBBBbb",
};

}  // namespace

// map_ganymede: Ganymede, level pack 7: twenty-four ordinary stages and four rare ones
// (24 to 27) with overpasses, four starts each.  Stage 0 carries a border,
// which the arena never reads for this pack.
RValue* qvl_Script_map_ganymede(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // The border table is passed even though it holds only one row, so this stage table and its
    // border table differ in length.
    Catalogue::Write(g, 23, kStages, kBorders);
    return g.Return();
}
