// The effect objects' events on the real game: the expanding ring.

#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;
using GameCalls::CallSpy;
using GameCalls::kRecordOnly;

class Objects : public EffectsFixture {};

TEST_F(Objects, RingExpandGrowsEachDrawUntilTwiceThePortWidth)
{
    CallSpy spy({"draw_primitive_begin", "draw_vertex", "draw_primitive_end", "draw_set_colour",
                 "draw_set_blend_mode", "draw_set_blend_mode_ext"},
                kRecordOnly);
    CInstance* ring = RunTest::RunHarness::Create(kRingExpand, 300, 200);
    Set(ring, GameVar::view_wport, 1280, 0);
    Set(ring, GameVar::rInc, 10);
    Set(ring, GameVar::colour, 255);
    Set(ring, GameVar::outline, 1);
    Set(ring, GameVar::bonesInc, 1);
    int draws = 0;
    while (ring->IsLive() && draws < 400) {
        spy.Clear();
        Event(ring, EVENT_DRAW);
        ++draws;
    }
    EXPECT_EQ(draws, 257);
    EXPECT_EQ(Get(ring, GameVar::r), 2570);
    EXPECT_EQ(Get(ring, GameVar::bones), 257);
    EXPECT_EQ(spy.Count("draw_vertex"), 1 + 2 * 257 + 2) << "drawn once more in the frame it ends";
    const std::vector<GameCalls::Record> colours = spy.CallsOf("draw_set_colour");
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].Real(0), 255);
    EXPECT_EQ(colours[1].Real(0), 16777215) << "left white";
    const GameCalls::Record ext = spy.CallsOf("draw_set_blend_mode_ext").at(0);
    EXPECT_EQ(ext.Real(0), 11);
    EXPECT_EQ(ext.Real(1), 4);
    EXPECT_EQ(spy.CallsOf("draw_set_blend_mode").at(0).Real(0), 0) << "left at bm_normal";
    // The colour and blend are set before the curve and put back after it.
    std::vector<std::string> order;
    for (const std::string& n : spy.Names())
        if (n != "draw_vertex") order.push_back(n);
    EXPECT_EQ(order, (std::vector<std::string>{"draw_set_colour", "draw_set_blend_mode_ext", "draw_primitive_begin",
                                               "draw_primitive_end", "draw_set_blend_mode", "draw_set_colour"}));
}

TEST_F(Objects, UnconfiguredRingDrawsAMinimalSectorAndStays)
{
    CallSpy spy({"draw_primitive_begin", "draw_vertex", "draw_primitive_end", "draw_set_colour",
                 "draw_set_blend_mode", "draw_set_blend_mode_ext"},
                kRecordOnly);
    CInstance* ring = RunTest::RunHarness::Create(kRingExpand, 300, 200);
    Set(ring, GameVar::view_wport, 1280, 0);
    for (int k = 0; k < 300; ++k) Event(ring, EVENT_DRAW);
    EXPECT_TRUE(ring->IsLive());
    EXPECT_EQ(spy.Count("draw_vertex"), 300 * 5) << "a sector of three segments each time";
    EXPECT_EQ(spy.CallsOf("draw_primitive_begin").at(0).Real(0), 6);
    EXPECT_EQ(spy.CallsOf("draw_set_colour").at(0).Real(0), 16777215);
}

}  // namespace
