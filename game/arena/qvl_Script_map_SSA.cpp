/*
 * Fills the stage catalogue for level pack 8 from two parallel text tables, one stage row and one
 * border row per index, passing both to Catalogue::Write together with the number 23. Nothing in
 * this file reads the rows; it only hands them over. Both tables sit in an unnamed namespace,
 * which gives them internal linkage, so every map file can declare its own kStages and kBorders
 * without the names clashing when the program is linked.
 */
#include "game/arena/Arena_Catalogue.h"
#include "game/support/Game.h"

namespace {

// Twenty-eight rows, indices 0 to 27, each 38 characters long and each opening with the same two
// characters "66". A row's position is the stage number used in the comment above the script, so
// rows 24 to 27 are the rare stages. Editing a row changes only that stage, but inserting or
// deleting a row shifts every later stage by one and breaks its pairing with the border at the
// same index.
const char* const kStages[] = {
    "66*o*****B**Bo**..****..**oB**B*****o*",
    "66*o*****B**Bo************oB**B*****o*",
    "66bo***b**B**o****B**B****o**B**b***ob",
    "66Bo***B*b**bo************ob**b*B***oB",
    "66*o*.*****.*o..********..o*.*****.*o*",
    "66*oB.b*b*B**o.***BBBB***.o**B*b*b.Bo*",
    "66Bo**bBbBB*Bo****B**B****oB*BBbBb**oB",
    "66.o***.***B*o*BBB****BBB*o*B***.***o.",
    "66*o*.***.**.o.**********.o.**.***.*o*",
    "66*o*B*******oB**********Bo*******B*o*",
    "66*ob.****.**o.***.bb.***.o**.****.bo*",
    "66*o*********o************o*********o*",
    "66bo***b*****o************o*****b***ob",
    "66*o*******.*o*.********.*o*.*******o*",
    "66*o******.**o****.**.****o**.******o*",
    "66*o.****.b*.o****b..b****o.*b.****.o*",
    "66.ob**.***b*o*b***bb***b*o*b***.**bo.",
    "66*o**.*.**b*o*b********b*o*b**.*.**o*",
    "66Bo*b*B*****ob**********bo*****B*b*oB",
    "66.o***.**b**o****b**b****o**b**.***o.",
    "66*oBB*******oB****BB****Bo*******BBo*",
    "66*o*b***b*BbobB********BbobB*b***b*o*",
    "66*o**b*b**b*o*b********b*o*b**b*b**o*",
    "66boB**b*****o*****BB*****o*****b**Bob",
    "66*o*********o*b********b*o*********o*",
    "66BobbBBB**B*obB***bb***Bbo*B**BBBbboB",
    "66bo*..b.****o.**********.o****.b..*ob",
    "66*ob********o*****bb*****o********bo*",
};

// One 64-character border row per stage, in the same order as kStages and also twenty-eight long,
// so border 9 is the one that places the block the script comment mentions. Keeping both tables
// the same length keeps each stage with its own border; adding or dropping a border row would pair
// every later stage with its neighbour's border.
const char* const kBorders[] = {
    "BBB..BBBB......BB......B................B......BB......BBBB..BBB",
    "Bb.b.B..B.......B......BB......bb......BB......B.......B..B.b.bB",
    ".bBBB.b.b......b.......BB......BB......BB.......b......b.b.BBBb.",
    "B..BBb..................B..............B..................bBB..B",
    "bbBBb.bbb......b.......Bb......BB......bB.......b......bbb.bBBbb",
    "BBBBBB.........BB.......B......BB......B.......BB.........BBBBBB",
    "b....bBbB.......b..............................b.......BbBb....b",
    "BBBBb.Bb.......bb......bB......BB......Bb......bb.......bB.bBBBB",
    "..BB.BB.B.......B......B.......BB.......B......B.......B.BB.BB..",
    ".BBbB.Bb.......BB.......B..B...........B.......BB.......bB.BbBB.",
    "bb.BB..b.......b........B......BB......B........b.......b..BB.bb",
    "Bb..bbbBb......B........B..............B........B......bBbbb..bB",
    "bbB.B.BbB......b.......BB..............BB.......b......BbB.B.Bbb",
    "BBbBBBbB.......B.......BB..............BB.......B.......BbBBBbBB",
    "..BbB.B.B..............BB......bb......BB..............B.B.BbB..",
    ".B..B.BB...............bB......bb......Bb...............BB.B..B.",
    "bBBbb..b.......B.......Bb......bb......bB.......B.......b..bbBBb",
    "BBbBBBB.b......B........b..............b........B......b.BBBBbBB",
    ".B.b.BB.B......BB..............bb..............BB......B.BB.b.B.",
    "bBB.bBBbB......BB.......B..............B.......BB......BbBBb.BBb",
    "b.BBBBBbB.......B......BB......BB......BB......B.......BbBBBBB.b",
    "B..B...BB......Bb.......b......BB......b.......bB......BB...B..B",
    "BB.bb..B.......B........b......bb......b........B.......B..bb.BB",
    "b.B.B..BB......B.......BB......BB......BB.......B......BB..B.B.b",
    "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB",
    "bB.BBbBbb......B.......Bb......BB......bB.......B......bbBbBB.Bb",
    ".BBBbB.........BB......Bb......BB......bB......BB.........BbBBB.",
    "B.B.Bb..B......BB..............bb..............BB......B..bB.B.B",
};

}  // namespace

// map_SSA: SSA, level pack 8: twenty-four ordinary stages and four rare ones (24
// to 27), each with its border; the border of stage 9 also puts a block on
// the arena's cell (2, 2).
RValue* qvl_Script_map_SSA(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    // 23 is the last ordinary index in the comment's count (twenty-four stages, 0 to 23), just as
    // titan and default pass 15 for their sixteen. The border table is an optional fourth argument
    // here; packs without borders, such as europa, call Write with only three.
    Catalogue::Write(g, 23, kStages, kBorders);
    return g.Return();
}
