/*
 * Holds stage and border strings as plain constants for the SSB catalogues to hand to
 * Catalogue::Write; nothing here runs. The arena's start reads a stage string as two size
 * characters followed by one character per cell, row by row. It reads a border string as one
 * character per square of an 8 by 8 frame around the grid. kBorders is indexed like the stage
 * list, so Write pairs borders[k] with the stage at index k.
 */
#pragma once
// What the two SSB catalogues share: the stages both play at the same index
// and the borders of all their stages.

namespace SSB {

// Each stage string is 38 characters: the two the arena reads as grid width and height, then 36
// cell characters. A position past the end reads as an empty string, which builds nothing.
inline constexpr const char* kStage0 = "66*o*****B**Bo..**....**..oB**B*****o*";
inline constexpr const char* kStage1 = "66Pob**P**~~*o*~bb~bb~bb~*o*~~**P**boP";
inline constexpr const char* kStage2 = "66~oB**~**P**o**~~PBBP~~**o**P**~**Bo~";
inline constexpr const char* kStage3 = "66~o***~***B*o*B********B*o*B***~***o~";
inline constexpr const char* kStage4 = "66*o*B~*~****oB**********Bo****~*~B*o*";
inline constexpr const char* kStage5 = "66bo.Bbbb*~B*oBB**~..~**BBo*B~*bbbB.ob";
inline constexpr const char* kStage7 = "66*o**~*~*P**o**bbP**Pbb**o**P*~*~**o*";
inline constexpr const char* kStage11 = "66*o**~*~*.B*o*B**.**.**B*o*B.*~*~**o*";
inline constexpr const char* kStage25 = "66*o~~~*~B*PBo~PBB*~~*BBP~oBP*B~*~~~o*";
inline constexpr const char* kStage26 = "66*o*Pb*b.**.oP**********Po.**.b*bP*o*";

// Read only for packs 0, 6 and 8, at the current stage's index. Each string has 64 characters read
// from position 1, row by row. Only 'B' and 'b' build anything: a border block, which for 'b' is
// marked to fall after an alarm of 32 plus irandom(16) steps. Catalogue::Write writes borders[k]
// only while k is within this array.
inline constexpr const char* kBorders[] = {
    "BBBBBBBB................................................BBBBBBBB",
    "BbB..BbBb.......b......BB......BB......BB......b.......bBbB..BbB",
    ".BBBBB.........BB......BB......BB......BB......BB.........BBBBB.",
    ".bB...B........b.......B................B.......b........B...Bb.",
    "BbBB.BbBb......bB......B.......BB.......B......Bb......bBbB.BBbB",
    "..BBBBBB.......................BB.......................BBBBBB..",
    ".BbbbBb.b......BB......bb......bb......bb......BB......b.bBbbbB.",
    "B..BB..Bb......BB.......b..............b.......BB......bB..BB..B",
    "bbBBB.bbb......b.......BB......BB......BB.......b......bbb.BBBbb",
    "BB.b..B........B........B......BB......B........B........B..b.BB",
    "BB..b.bBb......B........b..............b........B......bBb.b..BB",
    "B..BBbB.B......bB......B.......bb.......B......Bb......B.BbBB..B",
    "BBBBBb.B.......Bb......BB......BB......BB......bB.......B.bBBBBB",
    ".BBbb...b......Bb......BB......bb......BB......bB......b...bbBB.",
    "..BBbBB.B.......B......Bb......BB......bB......B.......B.BBbBB..",
    "BBBBB.B.B.......B......b................b......B.......B.B.BBBBB",
    "bB..B..b.......B........B..............B........B.......b..B..Bb",
    "B.bbbBBBB......b........B......BB......B........b......BBBBbbb.B",
    "Bb.bbBbBb......bB.......b......bb......b.......Bb......bBbBbb.bB",
    "BB.bBB.BB......BB..............BB..............BB......BB.BBb.BB",
    "B..BbBBBB.......B.......b......BB......b.......B.......BBBBbB..B",
    ".bbb.BBB........B......B.......bb.......B......B........BBB.bbb.",
    "bB.B.BBbB......BB..............BB..............BB......BbBB.B.Bb",
    "Bb.B.BB.B......BB..............................BB......B.BB.B.bB",
    "BBB..BBB................................................BBB..BBB",
    "..BBBBBBB......BB.......B..............B.......BB......BBBBBBB..",
    ".BBBBBB.B......BB......BB......BB......BB......BB......B.BBBBBB.",
    "B..BBB..b......BB.......B......bb......B.......BB......b..BBB..B",
};

}  // namespace SSB
