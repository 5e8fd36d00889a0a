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
    "66~o~BB*b****~*B***~~***B*~****b*BB~o~",
    SSB::kStage7,
    "66o*********~*BB********BB*~*********o",
    "66B*Bb*b.*.**~o~~*.**.*~~o~**.*.b*bB*B",
    "66****B*o~*~**B*.**bb**.*B**~*~o*B****",
    SSB::kStage11,
    "66*o~**P~.**.**.*~****~*.**.**.~P**~o*",
    "66.*BB*B*o*~~P~**P****P**~P~~*o*B*BB*.",
    "66o*~*****P*bBb~*~****~*~bBb*P*****~*o",
    "66bP*~*PP*****o*.b****b.*o*****PP*~*Pb",
    "66*B*.~*o*~P*.P***~~~~***P.*P~*o*~.*B*",
    "66**o**.***.*BB*b~*~~*~b*BB*.***.**o**",
    "66*o**B*~***b**~~*B~~B*~~**b***~*B**o*",
    "66*B*****o*B*~*.*~BBBB~*.*~*B*o*****B*",
    "66o**b**~*Bb*.****.~~.****.*bB*~**b**o",
    "66*bB**~*****~oB*.B**B.*Bo~*****~**Bb*",
    "66*B~***o*b*~***~*P**P*~***~*b*o***~B*",
    "66B*o*P********b**~~~~**b********P*o*B",
    "66*o**********.*..*..*..*.**********o*",
    SSB::kStage25,
    SSB::kStage26,
    "66bBBB*~.*~***oP*~~~~~~*Po***~*.~*BBBb",
};

}  // namespace

// map_SSB_duel: SSB for two players, level pack 6: twenty-four ordinary stages and four
// rare ones (24 to 27), each with its border (the same borders as the
// catalogue for more players); stages 0 to 5, 7, 11, 25 and 26 are shared
// with it and keep their four starts, the others have two.
RValue* qvl_Script_map_SSB_duel(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    Catalogue::Write(g, 23, kStages, SSB::kBorders);
    return g.Return();
}
