#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

const char* const kStages[] = {
    "66-+-----****+-****--****-+****-----+-",
    "66*o*******P*o*PPP****PPP*o*P*******o*",
    "66*o**b*b*=**o****I**I****o**=*b*b**o*",
    "66b+-BBbB.-b.+Bb**----**bB+.b-.BbBB-+b",
    "66BoPI~B~****o=****PP****=o****~B~IPoB",
    "66.oB=I.=~**~oI*PP*BB*PP*Io~**~=.I=Bo.",
    "66I+*I*=**-**+=***-**-***=+**-**=*I*+I",
    "66*o*~I*=****o~**********~o****=*I~*o*",
    "66*o*.=*I*.=*o.I**.**.**I.o*=.*I*=.*o*",
    "66-+~*I-=*-~*+*~**-~~-**~*+*~-*=-I*~+-",
    "66Bo*=--~b=--+*-I*.--.*I-*+--=b~--=*oB",
    "66*oP*.*.****o**bb*PP*bb**o****.*.*Po*",
    "66-+*-~-~-B=-+-II=B**B=II-+-=B-~-~-*+-",
    "66Io=**=***B*o*B***II***B*o*B***=**=oI",
    "66*o~=*****.*oI.***~~***.Io*.*****=~o*",
    "66-+*P*-*B=bB+Pb--I**I--bP+Bb=B*-*P*+-",
    "66*oBBB*B*~~*oB~**~BB~**~Bo*~~*B*BBBo*",
    "66bo.b*b*I.*=ob*I=....=I*bo=*.I*b*b.ob",
    "66-+-*----**-+**BB*--*BB**+-**----*-+-",
    "66*o******.I*o*=**.**.**=*o*I.******o*",
    "66~o~-*~*=-I*+-***I~~I***-+*I-=*~*-~o~",
    "66*+IP=*I-**-+P*=I*==*I=*P+-**-I*=PI+*",
    "66*oI****B.*Bo**I=.==.=I**oB*.B****Io*",
    "66-o..*-***I*+.=PP*..*PP=.+*I***-*..+-",
    "66B====BIB==BIIIooIIIIooIIIB==BIB====B",
    "66*+-=I*=-b.-+I.--b--b--.I+-.b-=*I=-+*",
    "66.o*=*.**I**oI*I==**==I*Io**I**.*=*o.",
    "66*oB****=I~Io*~**=BB=**~*oI~I=****Bo*",
};

}  // namespace

// map_hegemon: Hegemon for three or four players, level pack 9: twenty-four ordinary
// stages and four rare ones (24 to 27) using every kind of piece; stages 0,
// 3, 6, 9, 12, 15, 18, 21 and 25 start every player on a falling cell, 10
// and 20 two of them, 23 three.
RValue* qvl_Script_map_hegemon(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
