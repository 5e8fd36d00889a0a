#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

const char* const kStages[] = {
    "66-+-----****+-****--****-+****-----+-",
    "66*+---*--B--+--BBB--BBB--+--B--*---+*",
    "66P+.*BPB--*-+****-..-****+-*--BPB*.+P",
    "66*+-*-*-*--*+*----------*+*--*-*-*-+*",
    "66P+*-.P.--B-+-B**-**-**B-+-B--.P.-*+P",
    "66bo.*BbB**b*o*b***..***b*o*b**BbB*.ob",
    "66*+P****bP-b+*---PPPP---*+b-Pb****P+*",
    "66*+---*--.P-+-P--.--.--P-+-P.--*---+*",
    "66Po--*P-.*P-+P----------P+-P*.-P*--oP",
    "66*+---*---.-+-.**----**.-+-.---*---+*",
    "66b+-.BbB*B**+.***B--B***.+**B*BbB.-+b",
    "66-+-*---.*b.+*bbb*--*bbb*+.b*.---*-+-",
    "66-o**b-b.*b.o*b********b*o.b*.b-b**o-",
    "66-+-B*-**b-*+B---b--b---B+*-b**-*B-+-",
    "66*+*--*-*P-*+----P**P----+*-P*-*--*+*",
    "66-+-----****+-*BB*--*BB*-+****-----+-",
    "66Bo-.*P*-P*-+------------+-*P-*P*.-oB",
    "66*+-P-*--**-+P*--*--*--*P+-**--*-P-+*",
    "66-+--*-*-.B-+-B--.--.--B-+-B.-*-*--+-",
    "66.o***.**-**o****-**-****o**-**.***o.",
    "66*+-*****-**+**--------**+**-*****-+*",
    "66*+-*****PB*+*B**P--P**B*+*BP*****-+*",
    "66-o*P----**-+P*--****--*P+-**----P*+-",
    "66*+---*-.*b.+-b--*--*--b-+.b*.-*---+*",
    "66-+-----****+-*--*--*--*-+****-----+-",
    "66-+-.---b-*b+.*--------*.+b*-b---.-+-",
    "66*o--.----**+**.-****-.**+**----.--o*",
    "66-+*--------+-----**-----+--------*+-",
};

}  // namespace

// map_amalthea: Amalthea for three or four players, level pack 5: twenty-four ordinary
// stages and four rare ones (24 to 27) on crumbling floor; most start every
// player on a falling cell (stages 5, 12 and 19 start all four on firm floor,
// 8, 16 and 26 two of them, 22 one).
RValue* qvl_Script_map_amalthea(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
