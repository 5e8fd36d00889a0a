/*
 * Supplies the stage list used when the level pack is outside 0 to 9: sixteen text rows handed to
 * Catalogue::Write, with 15 as the final ordinary index.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Sixteen rows, stages 0 to 15, each 38 characters and opening with "66"; none of them falls after
// index 15, so this list has no rare stages.
const char* const kStages[] = {
    "66*o*********o************o*********o*",
    "66Bo***B*****o************o*****B***oB",
    "66*o*********o***B****B***o*********o*",
    "66*o*********o**..****..**o*********o*",
    "66*o********Bo**B******B**oB********o*",
    "66Bo*******B*o*B********B*o*B*******oB",
    "66*o..*******o.****..****.o*******..o*",
    "66.*o*...B**B******oo******B**B...*o*.",
    "66*******o**o***~~****~~***o**o*******",
    "66*o*********o**bb****bb**o*********o*",
    "66b.o*.b..**..*****oo*****..**..b.*o.b",
    "66*o*****B==Bo*I**I**I**I*oB==B*****o*",
    "66o*B==B**I*oIB*B**II**B*BIo*I**B==B*o",
    "66.o***.*****oBPB******BPBo*****.***o.",
    "66*******oPPo**P**P**P**P**oPPo*******",
    "66o**B*o***P**BPPP****PPPB**P***o*B**o",
};

}  // namespace

// map_default: the fallback catalogue, for a level pack outside 0 to 9: sixteen
// ordinary stages (0 to 15) and no rare ones.
RValue* qvl_Script_map_default(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // Because 15 is also the last row, the list ends at the last ordinary stage and leaves no rare
    // stage after it.
    Catalogue::Write(g, 15, kStages);
    return g.Return();
}
