// The score display of room 7 on the real game data: the gems climbing to
// their slots' scores, the winning line, the markers that rise to it with
// their phrases, the winners' background layers, and the frame read back.

#include "tests/game/victory/victory_test_support.h"

namespace {

using namespace VictoryTest;

class ScoreDisplay : public VictoryGame {
protected:
    CInstance* Gem(int slot) const { return Find(Of(kGems), slot); }
    CInstance* Marker(int slot) const { return Find(Of(kMarker), slot); }
    static double Y(CInstance* i) { return Builtin(i, GameVar::y); }
};

TEST_F(ScoreDisplay, TakingPartSlotsGetAGemAndAMarkerAndWinnersTheirLayer)
{
    Outcome o;
    o.players = {"LOCKED", "JOIN", "LOCKED", "EMPTY"};
    o.scores = {16, 0, 5, 0};
    o.winners = {1, 0, 0, 1};  // slot 3 did not take part but is marked
    EnterWith(o);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(First(kWinControl), nullptr);
    ASSERT_NE(First(kTower), nullptr);
    EXPECT_EQ(Of(kGems).size(), 2u);
    EXPECT_EQ(Of(kMarker).size(), 2u);
    const double columns[4] = {96, 256, 416, 576};
    for (int slot : {0, 2}) {
        SCOPED_TRACE(slot);
        CInstance* gem = Gem(slot);
        CInstance* marker = Marker(slot);
        ASSERT_NE(gem, nullptr);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(Builtin(gem, GameVar::x), columns[slot]);
        EXPECT_EQ(Y(gem), 608);
        EXPECT_EQ(Builtin(marker, GameVar::x), columns[slot]);
        EXPECT_EQ(Y(marker), 630);
        const CCell rgb = Global(GameVar::a_player_colours);
        const double colour = Call("make_colour_rgb", {rgb.Read(slot, 0), rgb.Read(slot, 1), rgb.Read(slot, 2)}).Real();
        EXPECT_EQ(Var(gem, GameVar::c_temp).Real(), colour);
        EXPECT_FLOAT_EQ(Builtin(marker, GameVar::image_xscale), 0.6);
        EXPECT_EQ(Var(marker, GameVar::did_win).Real(), 0);
    }
    CInstance* control = First(kWinControl);
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(RValue_ToReal(&Var(control, GameVar::a_wins_x).Read(slot)), columns[slot]);
        EXPECT_EQ(RValue_ToReal(&Var(control, GameVar::a_wintime).Read(slot)), 0);
        const bool shown = o.winners[size_t(slot)] > 0.5;
        EXPECT_EQ(Builtin(control, GameVar::background_visible, slot + 1), shown ? 1 : 0);
        if (shown) {
            EXPECT_NEAR(Builtin(control, GameVar::background_alpha, slot + 1), 0.15, 1e-6);
        }
    }
    h.Tick();
    EXPECT_EQ(Var(control, GameVar::i_temp).Real(), 356);
    EXPECT_EQ(Y(Gem(0)), 607) << "one pixel a step";
}

TEST_F(ScoreDisplay, WinnersGemsReachTheLineAndTheirMarkersRiseAndShowAPhrase)
{
    // Slot 0 wins with exactly the winning score, or with one point more
    // (its gem then passes the line in one step); slot 1 stops below the line;
    // slot 2 wins with 17 points.
    for (double slot0 : {16.0, 17.0}) {
        SCOPED_TRACE(slot0);
        Outcome o;
        o.players = {"LOCKED", "LOCKED", "LOCKED", "JOIN"};
        o.scores = {slot0, 10, 17, 0};
        o.winners = {1, 0, 1, 0};
        if (h.Running()) {
            MatchSeed::SetArray(GameVar::score_table, o.scores);
            Enter(kMenuRoom);
            Enter(kVictoryRoom);
        } else {
            EnterWith(o);
        }
        ASSERT_FALSE(HasFatalFailure());
        CInstance* gem0 = Gem(0);
        ASSERT_NE(gem0, nullptr);
        h.Tick(255);
        EXPECT_EQ(Y(gem0), 353);
        EXPECT_EQ(Y(Gem(2)), 353);
        EXPECT_EQ(Y(Marker(0)), 630);
        // Step 256: both gems stand at 352, 4 pixels above the line, and
        // jitter there when drawn.
        {
            GameCalls::CallSpy spy({"draw_sprite_ext"});
            h.Tick();
            EXPECT_EQ(Y(gem0), 352);
            int jitters = 0;
            for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext"))
                if (r.Real(2) == 96) {
                    ++jitters;
                    EXPECT_GE(r.Real(3), 352 - 6);
                    EXPECT_LE(r.Real(3), 352 - 3);
                    EXPECT_EQ(r.Real(1), 0);
                    EXPECT_EQ(r.Real(7), Var(gem0, GameVar::c_temp).Real());
                }
            EXPECT_EQ(jitters, 1);
        }
        CInstance* control = First(kWinControl);
        for (int slot : {0, 2}) EXPECT_EQ(RValue_ToReal(&Var(control, GameVar::a_wintime).Read(slot)), 1) << slot;
        EXPECT_EQ(RValue_ToReal(&Var(control, GameVar::a_wintime).Read(1)), 0);
        // 19 steps later the winners' markers are within 4 pixels of the line.
        h.Tick(18);
        for (int slot : {0, 2}) {
            EXPECT_EQ(Var(Marker(slot), GameVar::did_win).Real(), 0) << slot;
            EXPECT_GE(Y(Marker(slot)), 360) << slot;
        }
        GameCalls::CallSpy texts({"draw_text"});
        h.Tick();
        for (int slot : {0, 2}) {
            SCOPED_TRACE(slot);
            CInstance* marker = Marker(slot);
            EXPECT_EQ(Var(marker, GameVar::did_win).Real(), 1);
            EXPECT_LT(std::fabs(Y(marker) - 356), 4);
            const std::string phrase = Var(marker, GameVar::winString).Text();
            EXPECT_NE(std::find_if(std::begin(kPhrases), std::end(kPhrases),
                                   [&](const char* p) { return phrase == p; }),
                      std::end(kPhrases))
                << phrase;
            // The phrase, centred 48 pixels above the marker (last of its
            // outline's nine copies).
            std::vector<GameCalls::Record> mine;
            for (const GameCalls::Record& r : texts.CallsOf("draw_text"))
                if (r.Text(2) == phrase && std::fabs(r.Real(0) - Builtin(marker, GameVar::x)) <= 1) mine.push_back(r);
            ASSERT_EQ(mine.size(), 9u);
            EXPECT_EQ(mine.back().Real(0), Builtin(marker, GameVar::x));
            EXPECT_NEAR(mine.back().Real(1), Y(marker) - 48, 1e-3);
        }
        // Later on: the gems stay at their scores, the loser's marker never
        // moved, the winners' phrases stay.
        h.Tick(100);
        EXPECT_EQ(Y(gem0), 608 - slot0 * 16);
        EXPECT_EQ(Y(Gem(1)), 448);
        EXPECT_EQ(Y(Gem(2)), 336);
        EXPECT_EQ(Y(Marker(1)), 630);
        EXPECT_EQ(Var(Marker(1), GameVar::did_win).Real(), 0);
        for (int slot : {0, 2}) EXPECT_EQ(Var(Marker(slot), GameVar::did_win).Real(), 1) << slot;
    }
}

TEST_F(ScoreDisplay, MarkersTurnAndEachKeepsOneOfTheSixPhrases)
{
    Outcome o;
    o.players = {"LOCKED", "LOCKED", "LOCKED", "LOCKED"};
    o.scores = {1, 2, 3, 4};
    EnterWith(o);
    ASSERT_FALSE(HasFatalFailure());
    for (CInstance* marker : Of(kMarker)) {
        const int slot = Var(marker, GameVar::player_id).Int();
        SCOPED_TRACE(slot);
        const CCell phrases = Var(marker, GameVar::a_winStrings);
        for (int p = 0; p < 6; ++p) {
            const RValue& v = phrases.Read(p);
            ASSERT_EQ(RValue_Kind(v), VALUE_STRING);
            EXPECT_STREQ(v.pRefString->m_pString, kPhrases[p]);
        }
        const double angle = Builtin(marker, GameVar::image_angle);
        h.Tick();
        EXPECT_NEAR(Builtin(marker, GameVar::image_angle), angle + 1, 1e-4);
        EXPECT_EQ(Builtin(marker, GameVar::image_index), slot) << "its slot's frame";
    }
}

TEST_F(ScoreDisplay, AFrameShowsTheRedLineAndTheWhiteBand)
{
    Outcome o;
    o.winners = {0, 0, 0, 0};
    EnterWith(o, true);
    ASSERT_FALSE(HasFatalFailure());
    // View 0 one-to-one with the window, so that a room pixel is a window
    // pixel.
    CInstance* control = First(kWinControl);
    for (const LinkNameRecord* v : {&GameVar::view_wview, &GameVar::view_wport}) SetBuiltin(control, *v, kWidth, 0);
    for (const LinkNameRecord* v : {&GameVar::view_hview, &GameVar::view_hport}) SetBuiltin(control, *v, kHeight, 0);
    h.Tick(2);
    // Clear of the gems, the markers, the beam and the disc.
    const int x = 900;
    auto red = [](uint32_t p) { return (p & 0xFF) > 150 && (p >> 8 & 0xFF) < 40 && (p >> 16 & 0xFF) < 40; };
    auto white = [](uint32_t p) { return (p & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p >> 16 & 0xFF) > 150; };
    std::vector<int> redRows;
    for (int y = 340; y < 372; ++y)
        if (red(m_gl->Pixel(x, y))) redRows.push_back(y);
    ASSERT_EQ(redRows.size(), 3u) << std::hex << m_gl->Pixel(x, 356);
    EXPECT_EQ(redRows[0], 355);
    EXPECT_EQ(redRows[2], 357);
    EXPECT_TRUE(red(m_gl->Pixel(10, 356)));
    EXPECT_TRUE(red(m_gl->Pixel(kWidth - 10, 356)));
    // room_height / 5 = 216: the band from 192 to 304.
    int first = -1, last = -1;
    for (int y = 150; y < 340; ++y)
        if (white(m_gl->Pixel(x, y))) {
            if (first < 0) first = y;
            last = y;
        }
    EXPECT_EQ(first, 192);
    EXPECT_NEAR(last, 303, 1);
}

}  // namespace
