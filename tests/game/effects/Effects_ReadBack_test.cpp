// Circle curves as they come out on screen: the expanding ring of the real
// game drawn once in a black room, its pixels read back.

#include "support/OffscreenGL.h"
#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;

constexpr int kSize = 400;

struct CurveShot {
    bool band;
    std::vector<std::pair<int, int>> lit, dark;
};

TEST(EffectsReadBack, CircleCurveCoversTheBandOrTheWholeSector)
{
    GLTest::OffscreenGL gl{kSize, kSize};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    RunTest::UseLinkedGame(h);
    h.game.header.windowWidth = kSize;
    h.game.header.windowHeight = kSize;
    // The start-up room emptied: black, nothing in it but the ring.
    ASSERT_TRUE(h.game.rooms.at(0).has_value());
    gdw::Room& room = *h.game.rooms[0];
    room.instances.clear();
    room.creationCode = -1;
    room.width = kSize;
    room.height = kSize;
    room.colour = 0;
    ASSERT_TRUE(h.Start()) << h.Console();

    const CurveShot shots[] = {
        // A band 20 thick around radius 100: lit from radius 90 to 110 only.
        {true, {{200, 100}, {200, 300}, {100, 200}, {300, 200}}, {{200, 85}, {200, 115}, {200, 200}}},
        // A sector fills to radius 110 from the centre.
        {false, {{200, 95}, {200, 115}, {200, 200}}, {{200, 85}, {80, 200}}},
    };
    for (const CurveShot& s : shots) {
        SCOPED_TRACE(s.band ? "band" : "sector");
        CInstance* ring = RunTest::RunHarness::Create(kRingExpand, 200, 200);
        ASSERT_NE(ring, nullptr);
        // draw_circle_curve(200, 200, 100, 30, 0, 360, 20, band) in white,
        // with the plain alpha blend.
        SetAll(ring, {{&GameVar::r, 100},
                                      {&GameVar::bones, 30},
                                      {&GameVar::angAdd, 360},
                                      {&GameVar::width, 20},
                                      {&GameVar::outline, s.band ? 1.0 : 0.0},
                                      {&GameVar::blend1, 5},
                                      {&GameVar::blend2, 6}});
        h.Tick();
        for (auto [x, y] : s.lit) EXPECT_EQ(gl.Pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
        for (auto [x, y] : s.dark) EXPECT_EQ(gl.Pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
        RunTest::RunHarness::Destroy(ring);
        h.Tick();
    }
}

}  // namespace
