// The fifteen map scripts: each catalogue's figures (stages, highest ordinary
// stage, rare stages, borders, cell characters, starts per stage) and the
// strings every copy of the game must share, character for character; the
// scripts write their own indices only.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/levels/levels_test_support.h"

namespace {

using namespace LevelsTest;

// A full 8 x 8 border: every cell on the outer edge is 'B' and the inner 6 x 6 is empty.
const char* const kRing = "BBBBBBBBB......BB......BB......BB......BB......BB......BBBBBBBBB";
// 64 dots: a border with no blocks at all.
const char* const kOpen = "................................................................";
// A plain stage with four 'o' starts among '*' cells, shared by several catalogues.
const char* const kFour = "66*o*********o************o*********o*";

// A stage whose exact text must match. When `border` is set, the border at that index must match
// too.
struct Given {
    int stage;
    const char* text;
    const char* border = nullptr;
};

// The counts and strings one map script must produce, compared against what it writes into
// `level_list` and `level_border`.
struct Figures {
    const char* name;
    CompiledScriptFn script;
    int stages, levelMax;
    // When present, the four rare stages follow `levelMax` and end at the last stage. For example,
    // Titan has 20 stages, `levelMax` 15, and rare stages 16 to 19.
    int rareFirst, rareLast;  // -1, -1: no rare stages
    int borders;
    std::string cells;
    // How many stages of each start kind, as computed by `StartKind`. The counts add up to
    // `stages`; for example, Amalthea has 3 + 21 + 3 + 1 = 28.
    std::map<std::string, int> starts;  // "4o", "4+", "2o2+", "1o3+", "2o": stages of each kind
    std::vector<Given> given;
};

// One entry for each of the fifteen map scripts. Tutorial is the only one with a border for every
// stage (11), and Blank gives no stage text to match.
const std::vector<Figures> kCatalogues = {
    {"map_tutorial", qvl_Script_map_tutorial, 11, 10, -1, -1, 11, "*Bbo", {{"4o", 11}},
     {{0, "66*oBB*******oB****BB****Bo*******BBo*", kRing},
      {1, "66*o*********oBB**BBBB**BBo*********o*", kRing},
      {2, "66*o*********o**BB****BB**o*********o*", kRing},
      {3, kFour, kRing},
      {4, kFour, "BBBBBBBBB......BB......Bb......bb......bB......BB......BBBBBBBBB"},
      {5, kFour, "BBBbbBBBB......BB......B................B......BB......BBBBbbBBB"},
      {6, kFour, "BBb..bBBB......Bb......b................b......bB......BBBb..bBB"},
      {7, kFour, "Bb....bBb......b................................b......bBb....bB"},
      {8, "66*o*********o**BB****BB**o*********o*", "b......b................................................b......b"},
      {9, "66*o*****B**Bo************oB**B*****o*", kOpen},
      {10, "66*o********bo***B****B***ob********o*", kOpen}}},
    {"map_titan", qvl_Script_map_titan, 20, 15, 16, 19, 0, "*.Bbo", {{"4o", 20}},
     {{0, kFour}, {16, "66*o******BB*o*B..B**B..B*o*BB******o*"}}},
    {"map_europa", qvl_Script_map_europa, 28, 23, 24, 27, 0, "*.Bo~", {{"4o", 28}},
     {{0, "66*o*********o**~~****~~**o*********o*"}, {24, "66*o*****~~~~o*~~~~**~~~~*o~~~~*****o*"}}},
    {"map_io", qvl_Script_map_io, 28, 23, 24, 27, 0, "*.BPbo", {{"4o", 28}},
     {{0, "66*o*********o**PP****PP**o*********o*"},
      {15, "66*o*****P**Po***********oP**P*****o*"},
      {24, "66*o*****PPPPo*PPPP**PPPP*oPPPP*****o*"}}},
    {"map_colonyM76", qvl_Script_map_colonyM76, 28, 23, 24, 27, 0, "*.BPbo~", {{"4o", 28}},
     {{0, "66*o*********o**~B****P~**o*********o*"}, {24, "66B~~~~B~Po*P~~***o~~o***~~P*oP~B~~~~B"}}},
    {"map_amalthea", qvl_Script_map_amalthea, 28, 23, 24, 27, 0, "*+-.BPbo",
     {{"4o", 3}, {"4+", 21}, {"2o2+", 3}, {"1o3+", 1}},
     {{0, "66-+-----****+-****--****-+****-----+-"}, {24, "66-+-----****+-*--*--*--*-+****-----+-"}}},
    {"map_amalthea_duel", qvl_Script_map_amalthea_duel, 28, 23, 24, 27, 0, "*.BPbo", {{"2o", 28}},
     {{0, "66.......o***..****..****..***o......."}, {24, "66.......o***..*..*..*..*..***o......."}}},
    {"map_SSB", qvl_Script_map_SSB, 28, 23, 24, 27, 28, "*+-.BPbo~", {{"4o", 16}, {"4+", 10}, {"2o2+", 2}},
     {{0, "66*o*****B**Bo..**....**..oB**B*****o*",
       "BBBBBBBB................................................BBBBBBBB"},
      {24, "66*o*********o-*--*--*--*-o*********o*",
       "BBB..BBB................................................BBB..BBB"}}},
    {"map_SSB_duel", qvl_Script_map_SSB_duel, 28, 23, 24, 27, 28, "*.BPbo~", {{"4o", 10}, {"2o", 18}},
     {{0, "66*o*****B**Bo..**....**..oB**B*****o*",
       "BBBBBBBB................................................BBBBBBBB"},
      {24, "66*o**********.*..*..*..*.**********o*",
       "BBB..BBB................................................BBB..BBB"}}},
    {"map_ganymede", qvl_Script_map_ganymede, 28, 23, 24, 27, 1, "*.=BIbo", {{"4o", 28}},
     {{0, "66*o*********o*B==B**.**.*o*********o*"}, {24, "66*BBBB*oIIIIo*IIII**IIII*oIIIIo*BBBB*"}}},
    {"map_SSA", qvl_Script_map_SSA, 28, 23, 24, 27, 28, "*.Bbo", {{"4o", 28}},
     {{0, "66*o*****B**Bo**..****..**oB**B*****o*",
       "BBB..BBBB......BB......B................B......BB......BBBB..BBB"},
      {24, "66*o*********o*b********b*o*********o*", kRing}}},
    {"map_hegemon", qvl_Script_map_hegemon, 28, 23, 24, 27, 0, "*+-.=BIPbo~",
     {{"4o", 16}, {"4+", 9}, {"2o2+", 2}, {"1o3+", 1}},
     {{0, "66-+-----****+-****--****-+****-----+-"}, {24, "66B====BIB==BIIIooIIIIooIIIB==BIB====B"}}},
    {"map_hegemon_duel", qvl_Script_map_hegemon_duel, 28, 23, 24, 27, 0, "*.=BIPbo~", {{"2o", 28}},
     {{0, "66.......o***..****..****..***o......."}, {24, "66B====BIB==BIIIo*IIII*oIIIB==BIB====B"}}},
    {"map_default", qvl_Script_map_default, 16, 15, -1, -1, 0, "*.=BIPbo~", {{"4o", 16}},
     {{0, kFour},
      {1, "66Bo***B*****o************o*****B***oB"},
      {2, "66*o*********o***B****B***o*********o*"},
      {3, "66*o*********o**..****..**o*********o*"},
      {4, "66*o********Bo**B******B**oB********o*"},
      {5, "66Bo*******B*o*B********B*o*B*******oB"},
      {6, "66*o..*******o.****..****.o*******..o*"},
      {7, "66.*o*...B**B******oo******B**B...*o*."},
      {8, "66*******o**o***~~****~~***o**o*******"},
      {9, "66*o*********o**bb****bb**o*********o*"},
      {10, "66b.o*.b..**..*****oo*****..**..b.*o.b"},
      {11, "66*o*****B==Bo*I**I**I**I*oB==B*****o*"},
      {12, "66o*B==B**I*oIB*B**II**B*BIo*I**B==B*o"},
      {13, "66.o***.*****oBPB******BPBo*****.***o."},
      {14, "66*******oPPo**P**P**P**P**oPPo*******"},
      {15, "66o**B*o***P**BPPP****PPPB**P***o*B**o"}}},
    {"map_blank", qvl_Script_map_blank, 24, 23, -1, -1, 0, "*o", {{"4o", 24}}, {}},
};

// A stage's kind of starts: "4o", "4+", "2o2+", "1o3+", "2o".
std::string StartKind(const std::string& stage)
{
    // Counting starts at index 2, which skips the "66" prefix. For example, two 'o' and two '+'
    // give "2o2+", and a stage with no starts gives an empty string.
    int o = 0, plus = 0;
    for (size_t k = 2; k < stage.size(); ++k) {
        o += stage[k] == 'o';
        plus += stage[k] == '+';
    }
    std::string kind;
    if (o) kind += std::to_string(o) + "o";
    if (plus) kind += std::to_string(plus) + "+";
    return kind;
}

// The index of the first entry still holding `keep`, and whether every later
// one still does.
int Written(const std::vector<std::string>& texts, bool& restKept)
{
    // Counts entries up to the first "keep". For example, {"a", "b", "keep", "keep"} returns 2
    // with `restKept` true, while {"a", "keep", "c"} returns 1 with `restKept` false.
    int n = 0;
    while (n < int(texts.size()) && texts[n] != "keep") ++n;
    restKept = true;
    for (size_t k = n; k < texts.size(); ++k) restKept = restKept && texts[k] == "keep";
    return n;
}

class LevelCatalogue : public testing::Test {
protected:
    void SetUp() override { a.Start(); }
    LevelsGame a;
};

TEST_F(LevelCatalogue, EveryCatalogueHasItsFiguresAndGivenStrings)
{
    for (const Figures& f : kCatalogues) {
        SCOPED_TRACE(f.name);
        // Forty entries of something else first: a map script writes its own
        // indices and leaves the rest as they were.
        SetTexts(GameVar::level_list, std::vector<const char*>(40, "keep"));
        SetTexts(GameVar::level_border, std::vector<const char*>(40, "keep"));
        // Set to -1 first, so the check below shows the script wrote `level_max` itself.
        Global(GameVar::level_max) = -1;
        RunScript(f.script);
        const std::vector<std::string> stages = Texts(GameVar::level_list), borders = Texts(GameVar::level_border);
        bool restKept = false;
        EXPECT_EQ(Written(stages, restKept), f.stages);
        EXPECT_TRUE(restKept);
        EXPECT_EQ(Written(borders, restKept), f.borders);
        EXPECT_TRUE(restKept);
        EXPECT_EQ(Global(GameVar::level_max).Real(), f.levelMax);
        // Rare stages must directly follow the ordinary ones, be four in number, and end at the
        // catalogue's last stage.
        if (f.rareFirst >= 0) {
            EXPECT_EQ(f.rareFirst, f.levelMax + 1);
            EXPECT_EQ(f.rareLast - f.rareFirst, 3) << "four rare stages";
            EXPECT_EQ(f.rareLast, f.stages - 1);
        } else {
            // Without rare stages, `levelMax` is the last index. For example, Tutorial has 11
            // stages and `levelMax` 10.
            EXPECT_EQ(f.levelMax, f.stages - 1) << "no stage after the ordinary ones";
        }

        std::set<char> used;
        std::map<std::string, int> starts;
        for (int k = 0; k < f.stages; ++k) {
            const std::string& s = stages[k];
            // Io's stage 15 is the only stage allowed to be 37 characters. Every other stage is
            // "66" plus 36 cells.
            const bool short15 = std::string(f.name) == "map_io" && k == 15;
            EXPECT_EQ(s.size(), short15 ? 37u : 38u) << "stage " << k;
            EXPECT_EQ(s.substr(0, 2), "66") << "stage " << k;
            for (size_t c = 2; c < s.size(); ++c) {
                // Each cell must be in the catalogue's character set. The set check after the loop
                // also requires every character in that set to appear somewhere.
                EXPECT_NE(f.cells.find(s[c]), std::string::npos) << "stage " << k << " cell " << s[c];
                used.insert(s[c]);
            }
            ++starts[StartKind(s)];
        }
        EXPECT_EQ(used, std::set<char>(f.cells.begin(), f.cells.end())) << "every cell character comes up";
        EXPECT_EQ(starts, f.starts);
        // Only the border entries the script wrote are checked. Each one is a full 8 x 8 string
        // made only of 'B', 'b' and '.'.
        for (int k = 0; k < f.borders; ++k) {
            EXPECT_EQ(borders[k].size(), 64u) << "border " << k;
            EXPECT_EQ(borders[k].find_first_not_of("Bb."), std::string::npos) << "border " << k;
        }
        // The listed stages and borders are compared exactly, character for character.
        for (const Given& given : f.given) {
            ASSERT_LT(given.stage, f.stages);
            EXPECT_EQ(stages[given.stage], given.text) << "stage " << given.stage;
            if (given.border) {
                EXPECT_EQ(borders[given.stage], given.border) << "border " << given.stage;
            }
        }
    }
}

TEST_F(LevelCatalogue, TwoPlayerSSBSharesStagesAndBorders)
{
    const Catalogue more = Of(qvl_Script_map_SSB), two = Of(qvl_Script_map_SSB_duel);
    // These stage indices must be identical between SSB and its duel version. Every other index
    // must differ, while the borders must match completely.
    const std::set<int> shared = {0, 1, 2, 3, 4, 5, 7, 11, 25, 26};
    ASSERT_EQ(more.stages.size(), 28u);
    ASSERT_EQ(two.stages.size(), 28u);
    for (int k = 0; k < 28; ++k) {
        if (shared.count(k))
            EXPECT_EQ(two.stages[k], more.stages[k]) << "stage " << k;
        else
            EXPECT_NE(two.stages[k], more.stages[k]) << "stage " << k;
    }
    EXPECT_EQ(two.borders, more.borders);
}

TEST_F(LevelCatalogue, OneBorderReachesIntoTheArena)
{
    // The inner 6 x 6 of every border is empty but for one block, on arena
    // cell (2, 2); the borders of the tutorial, SSB and SSA are all counted.
    int inner = 0;
    // Covers every border written by these four scripts. Cells with r and c from 1 to 6 are the
    // ring's inside, which must be '.' except at row 3, column 3 (string index 27), and across all
    // those borders that cell is a 'B' exactly once.
    for (CompiledScriptFn script : {qvl_Script_map_tutorial, qvl_Script_map_SSB, qvl_Script_map_SSA,
                                    qvl_Script_map_ganymede}) {
        for (const std::string& border : Of(script).borders) {
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 6; ++c) {
                    const char ch = border[8 * r + c];
                    if (ch == '.') continue;
                    ++inner;
                    EXPECT_EQ(ch, 'B');
                    EXPECT_EQ(r, 3);
                    EXPECT_EQ(c, 3);
                }
        }
    }
    EXPECT_EQ(inner, 1);
}

TEST_F(LevelCatalogue, BlankWritesOnePlainStage)
{
    // All 24 stages equal stage 0. Four 'o' plus 32 '*' fill all 36 cells, so Blank has no other
    // cell type and always uses the "4o" start kind.
    const Catalogue blank = Of(qvl_Script_map_blank);
    ASSERT_EQ(blank.stages.size(), 24u);
    for (const std::string& s : blank.stages) EXPECT_EQ(s, blank.stages[0]);
    EXPECT_EQ(std::count(blank.stages[0].begin(), blank.stages[0].end(), 'o'), 4);
    EXPECT_EQ(std::count(blank.stages[0].begin(), blank.stages[0].end(), '*'), 32);
}

}  // namespace
