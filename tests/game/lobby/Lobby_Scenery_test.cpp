// The lobby's scenery on the real game: each slot's backdrop, the lock gem,
// and the panels that slide in to the room's centre.

#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;

class Scenery : public LobbyGame {
protected:
    // The game up with the lobby's globals, still in its own 1280-pixel room.
    void StartHere()
    {
        StartGame();
        SeedLobby();
    }
    CInstance* Make(int32_t object, double x, double y)
    {
        return h.Find(int32_t(Call("instance_create", {x, y, object}).Real()));
    }
    // The shader and drawing calls of one drawing of `instance`.
    std::vector<std::string> DrawCalls(CInstance* instance)
    {
        GameCalls::CallSpy spy({"shader_set", "shader_reset", "draw_self"}, GameCalls::kRecordOnly);
        CGameCode g("test", instance, nullptr);
        g.Call(GameFn::event_perform, 8, 0);
        return spy.Names();
    }
};

TEST_F(Scenery, ABackdropIsTintedWhenItsSlotLocksAndGrayWhenAnotherHoldsItsCharacter)
{
    StartHere();
    CInstance* slot = Make(kJoinBox, 400, 300);
    ASSERT_NE(slot, nullptr);
    CInstance* bg = h.Find(Var(slot, GameVar::oTemp).Int());
    ASSERT_NE(bg, nullptr);
    const double sprite = Builtin(bg, GameVar::sprite_index);
    EXPECT_TRUE(sprite == 214 || sprite == 215 || sprite == 216) << sprite;
    EXPECT_FLOAT_EQ(Builtin(bg, GameVar::image_speed), 0.05);
    EXPECT_EQ(Builtin(bg, GameVar::image_xscale), 8.0);
    EXPECT_EQ(Builtin(bg, GameVar::image_yscale), 8.0);
    Var(slot, GameVar::actual_id) = 1;
    Global(GameVar::a_player_character_assignment).Write(1) = 3;
    Global(GameVar::charColourMap).Write(3) = 0x00FF80;
    h.Tick();
    EXPECT_EQ(Builtin(bg, GameVar::image_blend), 16777215.0);
    Var(slot, GameVar::myLockedState) = 2;
    h.Tick();
    EXPECT_EQ(Builtin(bg, GameVar::image_blend), double(0x00FF80));
    Var(slot, GameVar::myLockedState) = 1;
    h.Tick();
    EXPECT_EQ(Builtin(bg, GameVar::image_blend), 16777215.0);

    // Slot 2 shows the same character: gray only once it is locked, and
    // only with the gray shader on; the shader is reset in any case.
    Global(GameVar::a_player_character_assignment).Write(2) = 3;
    Global(GameVar::a_players).Write(2) = "BROWSE";
    Global(GameVar::sGray) = 1;
    EXPECT_EQ(DrawCalls(bg), (std::vector<std::string>{"draw_self", "shader_reset"}));
    Global(GameVar::a_players).Write(2) = "LOCKED";
    EXPECT_EQ(DrawCalls(bg), (std::vector<std::string>{"shader_set", "draw_self", "shader_reset"}));
    Global(GameVar::sGray) = 0;
    EXPECT_EQ(DrawCalls(bg), (std::vector<std::string>{"draw_self", "shader_reset"}));
    // Its own slot locked on the character: no gray.
    Global(GameVar::sGray) = 1;
    Global(GameVar::a_players).Write(2) = "BROWSE";
    Global(GameVar::a_players).Write(1) = "LOCKED";
    EXPECT_EQ(DrawCalls(bg), (std::vector<std::string>{"draw_self", "shader_reset"}));
}

TEST_F(Scenery, ALockGemPopsOnEveryChangeOfItsSlotsLockState)
{
    StartHere();
    CInstance* slot = Make(kJoinBox, 400, 300);
    CInstance* gem = Make(kLockGem, 100, 100);
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(Builtin(gem, GameVar::image_speed), 0.0);
    Var(gem, GameVar::parent) = Builtin(slot, GameVar::id);
    Var(slot, GameVar::myLockedState) = 1;
    h.Tick(20);
    ASSERT_EQ(Builtin(gem, GameVar::image_index), 1.0);
    SetBuiltin(gem, GameVar::image_xscale, 1);
    SetBuiltin(gem, GameVar::image_yscale, 1);
    Var(slot, GameVar::myLockedState) = 2;
    std::vector<double> frames, xs, ys;
    for (int step = 0; step < 3; ++step) {
        h.Tick();
        frames.push_back(Builtin(gem, GameVar::image_index));
        xs.push_back(Builtin(gem, GameVar::image_xscale));
        ys.push_back(Builtin(gem, GameVar::image_yscale));
    }
    EXPECT_EQ(frames, (std::vector<double>{2, 2, 2}));
    ASSERT_EQ(xs.size(), 3u);
    // (Scales are kept in single precision.)
    EXPECT_FLOAT_EQ(xs[0], 1.25);
    EXPECT_FLOAT_EQ(xs[1], 1.175);
    EXPECT_FLOAT_EQ(xs[2], 1.1225);
    EXPECT_FLOAT_EQ(ys[0], 1) << "the pop shows in the next step";
    EXPECT_FLOAT_EQ(ys[1], 1.175);
    EXPECT_FLOAT_EQ(ys[2], 1.1225);
    // A change during the easing pops it again.
    Var(slot, GameVar::myLockedState) = 0;
    h.Tick();
    EXPECT_EQ(Builtin(gem, GameVar::image_index), 0.0);
    EXPECT_FLOAT_EQ(Builtin(gem, GameVar::image_xscale), 1.25);
}

TEST_F(Scenery, APanelStartsTwiceAsFarFromTheCentreAndSlidesBackOnceReleased)
{
    StartHere();
    CInstance* panel = Make(kPanel, 640 - 100, 100);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Builtin(panel, GameVar::x), 640 - 200.0);
    EXPECT_EQ(Var(panel, GameVar::player_id).Real(), 999.0);
    h.Tick(3);
    EXPECT_EQ(Builtin(panel, GameVar::x), 640 - 200.0) << "held";
    Var(panel, GameVar::moveTime) = 1;
    std::vector<double> gaps;
    for (int step = 0; step < 3; ++step) {
        h.Tick();
        gaps.push_back(640 - Builtin(panel, GameVar::x));
    }
    ASSERT_EQ(gaps.size(), 3u);
    // (Positions are kept in single precision.)
    EXPECT_NEAR(gaps[0], 160, 1e-3);
    EXPECT_NEAR(gaps[1], 128, 1e-3);
    EXPECT_NEAR(gaps[2], 102.4, 1e-3);
    CInstance* centred = Make(kPanel, 640, 100);
    EXPECT_EQ(Builtin(centred, GameVar::x), 640.0);
    Var(centred, GameVar::moveTime) = 1;
    h.Tick(5);
    EXPECT_EQ(Builtin(centred, GameVar::x), 640.0);

    // The mirrored panel waits one sprite width beyond the right edge and
    // slides in the same way.
    CInstance* left = Make(kPanelLeft, 100, 100);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(Builtin(left, GameVar::image_xscale), -1.0);
    EXPECT_EQ(Builtin(left, GameVar::x), 1280 + 32.0);
    EXPECT_EQ(Var(left, GameVar::player_id).Real(), 999.0);
    Var(left, GameVar::moveTime) = 1;
    h.Tick();
    EXPECT_NEAR(Builtin(left, GameVar::x), (4 * 1312.0 + 640) / 5, 1e-3);
}

TEST_F(Scenery, APanelTakesThePlayerOfAJoinSlotItTouches)
{
    StartHere();
    CInstance* panel = Make(kPanel, 640, 0);
    CInstance* away = Make(kJoinBox, 1000, 300);
    SetBuiltin(away, GameVar::image_xscale, 1);
    SetBuiltin(away, GameVar::image_yscale, 1);
    Var(away, GameVar::player_id) = 2;
    h.Tick();
    EXPECT_EQ(Var(panel, GameVar::player_id).Real(), 999.0) << "not touching";
    CInstance* touching = Make(kJoinBox, 650, 300);
    SetBuiltin(touching, GameVar::image_xscale, 1);
    SetBuiltin(touching, GameVar::image_yscale, 1);
    Var(touching, GameVar::player_id) = 3;
    h.Tick();
    EXPECT_EQ(Var(panel, GameVar::player_id).Real(), 3.0);
}

TEST_F(Scenery, TheMenuRoomPlacesOnePanelOfEachKindOffTheLobbysScreen)
{
    StartLobby();
    ASSERT_EQ(Of(kPanel).size(), 1u);
    ASSERT_EQ(Of(kPanelLeft).size(), 1u);
    CInstance* panel = First(kPanel);
    CInstance* left = First(kPanelLeft);
    EXPECT_EQ(Builtin(panel, GameVar::y), 1080.0);
    EXPECT_EQ(Builtin(left, GameVar::y), 1080.0);
    EXPECT_LE(Builtin(panel, GameVar::x) + 32, 0.0) << "beyond the left edge";
    EXPECT_GE(Builtin(left, GameVar::x) - 32, 1920.0) << "beyond the right edge";
    // Once the title has gone the menu controller releases them: they meet
    // at the room's centre.
    for (CInstance* title : Of(kTitleLeft)) RunTest::RunHarness::Destroy(title);
    h.Tick(120);
    EXPECT_NEAR(Builtin(First(kPanel), GameVar::x), 960, 0.5);
    EXPECT_NEAR(Builtin(First(kPanelLeft), GameVar::x), 960, 0.5);
}

}  // namespace
