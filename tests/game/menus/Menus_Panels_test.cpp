// The menu panels that slide in to the centre and the decorative menu
// bullets, run on the real game's menu room.

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

// Fixture that enters the menu room and removes its sliding pieces. Each test then makes its own
// panels and bullets with Make and watches them with nothing else moving.
class Panels : public MenusGame {
protected:
    // The menu room with nothing sliding: its own title pieces removed.
    void EnterQuietMenu()
    {
        Enter(2);
        // Pieces of the panel parent go first, then any title pieces left, so nothing already
        // sliding can arrive during a test.
        for (CInstance* piece : Of(kPanelParent)) RunTest::RunHarness::Destroy(piece);
        for (int32_t piece : {kTitleLeft, kTitleRight})
            for (CInstance* p : Of(piece)) RunTest::RunHarness::Destroy(p);
        // Two steps let the controller's start-up run, including its music, before audio_stop_all
        // silences it and the later spies start clean.
        h.Tick(2);
        // The controller's music has started by now.
        Call("audio_stop_all");
    }
    CInstance* Make(int32_t object, double x, double y)
    {
        // instance_create returns an id, and Find turns that id into the instance.
        return h.Find(int32_t(Call("instance_create", {x, y, object}).Real()));
    }
};

TEST_F(Panels, SlideInThroughTheirFramesAndStartTheMusicOnce)
{
    StartGame();
    EnterQuietMenu();
    GameCalls::CallSpy sounds({"audio_play_sound"});
    const double centre = 640;
    // Each piece starts 1280 from the centre, at -640 and 1920, both at y 200.
    CInstance* left = Make(kTitleLeft, centre - 1280, 200);
    CInstance* right = Make(kTitleRight, centre + 1280, 200);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // At creation a piece shows frame 2 and a black blend; the frames then count down as it
    // slides.
    EXPECT_EQ(Builtin(left, GameVar::image_index), 2.0);
    EXPECT_EQ(Builtin(left, GameVar::image_blend), 0.0) << "black while sliding";
    std::vector<double> frames;
    int arrivedAfter = 0;
    for (int step = 1; step <= 80; ++step) {
        h.Tick();
        const double frame = Builtin(left, GameVar::image_index);
        // Only frame changes are kept, so the list records the order of frames, not how long each
        // one lasted.
        if (frames.empty() || frames.back() != frame) frames.push_back(frame);
        if (!arrivedAfter && Var(left, GameVar::isArrived).Real() == 1) {
            arrivedAfter = step;
            EXPECT_LT(std::fabs(Builtin(left, GameVar::x) - centre), 10.0);
            EXPECT_EQ(Builtin(left, GameVar::image_blend), double(uint32_t(0xFFFFFFFF)))
                << "every colour bit: white";
        }
    }
    EXPECT_EQ(frames, (std::vector<double>{2, 1, 0}));
    // 1280 x 0.9^n < 10 from n = 47 on.
    EXPECT_EQ(arrivedAfter, 47);
    EXPECT_EQ(Var(right, GameVar::isArrived).Real(), 1.0);
    EXPECT_EQ(Started(sounds, 2), 1) << "two pieces arrive, the music starts once";
    EXPECT_TRUE(Playing(2));
}

TEST_F(Panels, APanelAtTheCentreNeverArrivesAndOneAboveTheRoomGoes)
{
    StartGame();
    EnterQuietMenu();
    GameCalls::CallSpy sounds({"audio_play_sound"});
    // A left piece placed exactly on the 640 centre, and a right piece at y -1, one pixel above
    // the room.
    CInstance* still = Make(kTitleLeft, 640, 200);
    CInstance* high = Make(kTitleRight, 100, -1);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(high, nullptr);
    // The id is kept so the high panel can be looked up again after the ticks instead of through
    // its pointer.
    const int32_t highId = high->i_id;
    h.Tick(5);
    EXPECT_EQ(Var(still, GameVar::isArrived).Real(), 0.0);
    // Five steps on, the centred piece has not arrived, still shows frame 2, and has started no
    // music.
    EXPECT_EQ(Builtin(still, GameVar::image_index), 2.0);
    EXPECT_EQ(Started(sounds, 2), 0);
    EXPECT_EQ(h.Find(highId), nullptr) << "a panel above the room is destroyed";
}

class MenuBullets : public Panels {
protected:
    // Creates the bullet and then sets owner, direction and a speed of 10 itself, so these values
    // replace any its creation gave.
    CInstance* Bullet(double x, double y, double direction, int owner)
    {
        CInstance* b = Make(kMenuBullet, x, y);
        EXPECT_NE(b, nullptr);
        // EXPECT rather than ASSERT inside a helper: a failed creation reports, and the helper
        // returns nullptr for the caller's own check.
        if (!b) return nullptr;
        Var(b, GameVar::actual_id) = owner;
        SetBuiltin(b, GameVar::direction, direction);
        SetBuiltin(b, GameVar::speed, 10);
        return b;
    }
};

TEST_F(MenuBullets, TakeACharactersColoursAtCreation)
{
    StartGame();
    EnterQuietMenu();
    CInstance* b = Make(kMenuBullet, 100, 100);
    ASSERT_NE(b, nullptr);
    const int id = Var(b, GameVar::myId).Int();
    // myId picks one of ten characters; the range is checked before it indexes charColourMap.
    ASSERT_TRUE(id >= 0 && id <= 9);
    const double c = Global(GameVar::charColourMap).Read(id).val;
    EXPECT_EQ(Var(b, GameVar::c).Real(), c);
    // r, g and b are the colour's low, middle and high bytes. For example, a colour of 3 * 65536 +
    // 2 * 256 + 1 gives r 1, g 2 and b 3.
    EXPECT_EQ(Var(b, GameVar::r).Real(), double(int(c) & 0xFF));
    EXPECT_EQ(Var(b, GameVar::g).Real(), double((int(c) >> 8) & 0xFF));
    EXPECT_EQ(Var(b, GameVar::b).Real(), double((int(c) >> 16) & 0xFF));
    EXPECT_EQ(Var(b, GameVar::can_bounce).Real(), 1.0);
}

TEST_F(MenuBullets, MeetingBulletsBounceAndOnlyOwnersApartExplode)
{
    struct Case {
        int ownerA, ownerB;
        size_t explosions;
    };
    StartGame();
    // Owners 0 and 1 give two explosions in the meeting step; two bullets both owned by slot 2
    // give none. The trace names each case by its second owner.
    for (const Case& c : {Case{0, 1, 2}, Case{2, 2, 0}}) {
        SCOPED_TRACE(c.ownerB);
        // Each case enters a fresh quiet menu and clears leftover explosions, so counts start from
        // zero.
        EnterQuietMenu();
        for (CInstance* e : Of(kExplosionSmall)) RunTest::RunHarness::Destroy(e);
        // Head on: they meet after a few steps.
        CInstance* a = Bullet(560, 300, 0, c.ownerA);
        // The bullets start 160 apart and close at 20 a step, so they overlap well within the
        // 12-step bound.
        CInstance* b = Bullet(720, 300, 180, c.ownerB);
        ASSERT_NE(b, nullptr);
        // The runner raises the collision for every overlapping pair in
        // every step they overlap: each bullet of the pair makes one
        // explosion a step, the first in the step they meet.
        int bouncedAfter = 0;
        size_t firstExplosions = 0;
        for (int step = 1; step <= 12 && !bouncedAfter; ++step) {
            h.Tick();
            // Keeps the first nonzero explosion count, the one from the meeting step.
            if (!firstExplosions) firstExplosions = Of(kExplosionSmall).size();
            // a's hspeed turning negative marks the bounce and ends the loop.
            if (Builtin(a, GameVar::hspeed) < 0) bouncedAfter = step;
        }
        ASSERT_GT(bouncedAfter, 0) << "the bullets turn back";
        EXPECT_EQ(firstExplosions, c.explosions);
        EXPECT_GT(Builtin(b, GameVar::hspeed), 0.0);
        EXPECT_EQ(Builtin(a, GameVar::image_xscale), 1.5);
        // After the bounce, can_bounce is 0 and image_xscale is 1.5.
        EXPECT_EQ(Var(a, GameVar::can_bounce).Real(), 0.0);
        h.Tick(3);
        // Three steps later the count is still even, because explosions come one from each bullet
        // of the pair.
        EXPECT_EQ(Of(kExplosionSmall).size() % 2, 0u);
        if (!c.explosions) {
            EXPECT_TRUE(Of(kExplosionSmall).empty());
        }
        EXPECT_LT(Builtin(a, GameVar::hspeed), 0.0) << "one bounce per meeting";
        if (c.explosions) {
            CInstance* e = Of(kExplosionSmall).front();
            // An explosion's r is the mean of the two bullets' r values.
            EXPECT_EQ(Var(e, GameVar::r).Real(), (Var(a, GameVar::r).Real() + Var(b, GameVar::r).Real()) / 2);
        }
        // Both bullets are destroyed so the next case starts with none left.
        RunTest::RunHarness::Destroy(a);
        RunTest::RunHarness::Destroy(b);
    }
}

TEST_F(MenuBullets, LeaveOnlyPastTheFarEdge)
{
    StartGame();
    EnterQuietMenu();
    CInstance* right = Bullet(1330, 100, 0, 0);   // 50 past the right edge
    CInstance* left = Bullet(5, 400, 180, 1);
    const int32_t rightId = right->i_id, leftId = left->i_id;
    // The test comes before the move: left at -5 after a step, gone after
    // the next; right at 1340, 1350 (past 1280 + 64), gone a step later.
    h.Tick();
    EXPECT_NE(h.Find(leftId), nullptr);
    h.Tick();
    EXPECT_EQ(h.Find(leftId), nullptr) << "below 0 flying left";
    EXPECT_NE(h.Find(rightId), nullptr) << "within 64 pixels of the edge";
    h.Tick();
    EXPECT_EQ(h.Find(rightId), nullptr);
}

}  // namespace
