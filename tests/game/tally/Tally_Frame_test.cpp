// A score panel read back from a drawn frame on the real game data, once it
// has slid in: the left end at the panel's x, a place per point 72 apart, the
// last place marked in a game of more than two players, the right end after
// it.  The GUI layer is 1920 x 1080 on a 1280 x 720 window, so a GUI pixel x
// is window pixel x * 2 / 3.

#include "tests/game/tally/tally_test_support.h"

namespace {

using namespace TallyTest;

class TallyFrame : public TallyGame {
protected:
    static int Window(double gui) { return int(gui * 2 / 3); }
    // Whether a window pixel shows anything (the room is cleared to black).
    bool Lit(int x, int y) const { return (m_gl->Pixel(x, y) & 0xFFFFFF) != 0; }
    // The window pixels of one 72-wide place (48 window pixels) on the row
    // band below the backdrop bar.
    std::vector<uint32_t> Place(double guiX) const { return m_gl->Pixels(Window(guiX), Window(PanelY(0) + 17), 48, 4); }
};

TEST_F(TallyFrame, AfterTheSlideThePanelRunsFromItsXToSeventeenPlacesOnWithTheLastMarked)
{
    Round r;
    r.players = {"LOCKED", "JOIN", "JOIN", "JOIN"};
    r.playerCount = 3;
    Prepare(r, true);
    ASSERT_FALSE(HasFatalFailure());
    Call("display_set_gui_size", {1920, 1080});
    MakeTally();
    CInstance* panel = Panel(0);
    ASSERT_NE(panel, nullptr);
    h.Tick(2);
    EXPECT_GT(Var(panel, GameVar::minX).Real() - Var(panel, GameVar::panelWidth).Real(), 100) << "still sliding in";
    int frames = 2;
    while (Var(panel, GameVar::panelWidth).Real() < Var(panel, GameVar::minX).Real() && frames < 200) {
        h.Tick();
        ++frames;
    }
    ASSERT_EQ(Var(panel, GameVar::panelWidth).Real(), Var(panel, GameVar::minX).Real()) << "the slide ends exactly";
    h.Tick();

    // Below the bar: dark between the portrait and the panel, lit from the
    // panel's x to the right end's last pixel, dark after it.
    const int row = Window(PanelY(0) + 24);
    EXPECT_FALSE(Lit(Window(kPanelX) - 2, row));
    EXPECT_TRUE(Lit(Window(kPanelX), row));
    EXPECT_TRUE(Lit(Window(kPanelX + kPitch * 18) - 1, row));
    EXPECT_FALSE(Lit(Window(kPanelX + kPitch * 18) + 1, row));
    // Every place looks alike except the last, x + 72 x 16, whose frame marks
    // it; the right end at x + 72 x 17 is a frame of its own.
    const std::vector<uint32_t> place = Place(kPanelX + kPitch);
    for (int k = 2; k <= 15; ++k) EXPECT_EQ(Place(kPanelX + kPitch * k), place) << k;
    EXPECT_NE(Place(kPanelX + kPitch * 16), place);
    EXPECT_NE(Place(kPanelX + kPitch * 17), place);
    EXPECT_NE(Place(kPanelX + kPitch * 17), Place(kPanelX + kPitch * 16));
    // With two players the last place is an ordinary one.
    Global(GameVar::gPlayerCount) = 2;
    h.Tick();
    EXPECT_EQ(Place(kPanelX + kPitch * 16), place);
    EXPECT_NE(Place(kPanelX + kPitch * 17), place);
}

}  // namespace
