// The death marker a character leaves once the round is decided, on the real
// game data: the last-standing mark, the rising character and light column,
// and the pad's rumble dying down.

#include "tests/game/tally/tally_test_support.h"

namespace {

using namespace TallyTest;

class DeathMarker : public TallyGame {
protected:
    // A marker for `slot` at (960, 800) as the character's Destroy leaves it.
    CInstance* Leave(int slot)
    {
        CInstance* m = RunTest::RunHarness::Create(kDeathChar, 960, 800);
        EXPECT_NE(m, nullptr);
        if (!m) return nullptr;
        Var(m, GameVar::actual_id) = slot;
        Var(m, GameVar::c) = 4259839;
        return m;
    }
    double IsLast(int slot) const { return Number(Global(GameVar::isLast).Read(slot)); }
};

TEST_F(DeathMarker, ItMarksTheLastStandingOnceAndOnlyWithMoreThanTwoPlayers)
{
    for (double players : {2.0, 3.0, 4.0}) {
        SCOPED_TRACE(players);
        Round r;
        r.players = {"LOCKED", "LOCKED", "LOCKED", "LOCKED"};
        r.playerCount = players;
        if (!h.Running()) {
            Prepare(r);
            ASSERT_FALSE(HasFatalFailure());
        } else {
            Seed(r);
        }
        CInstance* marker = Leave(1);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(IsLast(1), 0) << "nothing before the first draw";
        h.Tick();
        EXPECT_EQ(IsLast(1), players > 2 ? 1 : 0);
        EXPECT_EQ(Var(marker, GameVar::can_do).Real(), players > 2 ? 0 : 1);
        Global(GameVar::isLast).Write(1) = 0;
        h.Tick(3);
        EXPECT_EQ(IsLast(1), 0) << "the mark is made once";
        for (int s : {0, 2, 3}) EXPECT_EQ(IsLast(s), 0) << s;
        RunTest::RunHarness::Destroy(marker);
        h.Tick();
    }
}

TEST_F(DeathMarker, TheRumbleFallsBy0005AFrameToExactlyNothingAndTheCharacterRisesWithItsColumn)
{
    Prepare(Round{});
    ASSERT_FALSE(HasFatalFailure());
    CInstance* marker = Leave(1);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(Var(marker, GameVar::shake_power).Real(), 0.6);
    EXPECT_EQ(Var(marker, GameVar::originalX).Real(), 960);
    EXPECT_EQ(Var(marker, GameVar::originalY).Real(), 800);
    GameCalls::CallSpy spy({"gamepad_set_vibration", "draw_rectangle", "draw_sprite_ext"}, GameCalls::kRecordOnly);
    h.Tick(130);
    const std::vector<GameCalls::Record> rumble = spy.CallsOf("gamepad_set_vibration");
    ASSERT_EQ(rumble.size(), 130u);
    for (size_t f = 0; f < rumble.size(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(rumble[f].Real(0), -1) << "slot 1's controller";
        EXPECT_EQ(rumble[f].Real(1), rumble[f].Real(2));
        // The 120th step lands within the comparison epsilon of 0; the
        // next gives exactly 0, which stays.
        if (f <= 120)
            EXPECT_NEAR(rumble[f].Real(1), 0.6 - 0.005 * double(f), 1e-9);
        else
            EXPECT_EQ(rumble[f].Real(1), 0);
    }
    // Each frame: two rectangles from the marker's y, one pixel higher a
    // frame, up to the top of the room, half and a quarter of its sprite's
    // 32-pixel width; the character at double size on the same y.
    const std::vector<GameCalls::Record> rects = spy.CallsOf("draw_rectangle");
    ASSERT_EQ(rects.size(), 260u);
    for (size_t f : {size_t(0), size_t(1), size_t(129)}) {
        SCOPED_TRACE(f);
        const double y = 800 - double(f);
        const GameCalls::Record& wide = rects[2 * f];
        const GameCalls::Record& narrow = rects[2 * f + 1];
        EXPECT_EQ(wide.Real(0), 960 - 8);
        EXPECT_EQ(wide.Real(1), y);
        EXPECT_EQ(wide.Real(2), 960 + 8);
        EXPECT_EQ(wide.Real(3), 0);
        EXPECT_EQ(wide.Real(4), 0) << "filled";
        EXPECT_EQ(narrow.Real(0), 960 - 4);
        EXPECT_EQ(narrow.Real(2), 960 + 4);
        EXPECT_EQ(narrow.Real(1), y);
        EXPECT_EQ(narrow.Real(3), 0);
    }
    std::vector<GameCalls::Record> body;
    for (const GameCalls::Record& c : spy.CallsOf("draw_sprite_ext"))
        if (c.Real(0) == 34) body.push_back(c);  // slot 1 plays character 1, sprite 34
    ASSERT_EQ(body.size(), 130u);
    EXPECT_EQ(body[0].Real(1), 1);
    EXPECT_EQ(body[0].Real(3), 800);
    EXPECT_EQ(body[129].Real(3), 671);
    EXPECT_EQ(body[0].Real(4), 2);
    EXPECT_EQ(body[0].Real(5), 2);
    EXPECT_EQ(Builtin(marker, GameVar::y), 670);
    // The glow fades in by 0.001 a frame.
    EXPECT_NEAR(Var(marker, GameVar::temp_alpha).Real(), 0.13, 1e-9);
}

}  // namespace
