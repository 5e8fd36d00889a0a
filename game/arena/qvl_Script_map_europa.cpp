/*
 * Builds the level pack 2 stage list by handing one table of twenty-eight text rows to
 * Catalogue::Write, with 23 as the last ordinary index and no border table.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Rows 0 to 27 in stage order, each 38 characters long with the same "66" opening. Rows 24 to 27
// follow the ordinary cut-off and are the rare stages; reordering rows renumbers stages, and
// moving a row across index 23 changes whether it counts as rare.
const char* const kStages[] = {
    "66*o*********o**~~****~~**o*********o*",
    "66.o~~*.*B**Bo~****~~****~oB**B*.*~~o.",
    "66.o.*~.~**~*o*~~~*..*~~~*o*~**~.~*.o.",
    "66Bo**BBB.*B.o*B********B*o.B*.BBB**oB",
    "66~oB*B~B**~*o*~BB*BB*BB~*o*~**B~B*Bo~",
    "66*o******..*o*.**.**.**.*o*..******o*",
    "66*o**B*B****o**~~****~~**o****B*B**o*",
    "66.o*~*.***~*o~~~~****~~~~o*~***.*~*o.",
    "66Bo~**B*~B~~o*~BBB~~BBB~*o~~B~*B**~oB",
    "66.o~~*.***~*o~~***~~***~~o*~***.*~~o.",
    "66*o.*****B**o****B..B****o**B*****.o*",
    "66*o**B*B*.~*o*~...**...~*o*~.*B*B**o*",
    "66Bo~B*B***~*oB~BB*~~*BB~Bo*~***B*B~oB",
    "66*oB~B*B**.*o~.***BB***.~o*.**B*B~Bo*",
    "66~oB~*~**.~*o~~**.BB.**~~o*~.**~*~Bo~",
    "66~o**~~~B**Bo************oB**B~~~**o~",
    "66Bo**BBB~.*~o****.**.****o~*.~BBB**oB",
    "66*oB*~*~B.~Bo*~**.BB.**~*oB~.B~*~*Bo*",
    "66*o~****B~*Bo**BB~~~~BB**oB*~B****~o*",
    "66~o***~**B**o****B**B****o**B**~***o~",
    "66*o*.~*~*.**o.*~~.**.~~*.o**.*~*~.*o*",
    "66*o~****BB.Bo*...B~~B...*oB.BB****~o*",
    "66*o.*.*.*B**o****B..B****o**B*.*.*.o*",
    "66.o.~*.*****o~****..****~o*****.*~.o.",
    "66*o*****~~~~o*~~~~**~~~~*o~~~~*****o*",
    "66Bo~~*B*.~~.o~~~~~~~~~~~~o.~~.*B*~~oB",
    "66Bo*~*B***~*o~~BB****BB~~o*~***B*~*oB",
    "66Bo*~.B.**~*o~~~~****~~~~o*~**.B.~*oB",
};

}  // namespace

// map_europa: Europa, level pack 2: twenty-four ordinary stages and four rare ones
// (24 to 27) with slippery ice, four starts each.
RValue* qvl_Script_map_europa(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // As in the other packs with twenty-four ordinary stages, 23 is passed, and the omitted fourth
    // argument means no borders are written.
    Catalogue::Write(g, 23, kStages);
    return g.Return();
}
