// A join slot's drawing on the real game: what it hands to the drawing
// built-ins (arrows, character, name, doors, lock icons, label, the join
// prompt and its keys, the console's name and badge), the doors' easing, and
// the pixels read back of the doors and of a character another slot holds.

#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;
using ConsoleFake::Account;

constexpr double kWhite = 16777215;
constexpr double kX = 400, kY = 300;

class Drawing : public LobbyGame {
protected:
    // A slot of player slot 0 at (kX, kY) in the test's own room, on the
    // lobby's screen, showing character 2, its backdrop removed.
    CInstance* MakeSlot(bool gl = false)
    {
        StartGame(gl);
        SeedLobby();
        Global(GameVar::LEVEL_STATE) = "LOBBY";
        Global(GameVar::a_player_character_assignment).Write(0) = 2;
        CInstance* slot = h.Find(int32_t(Call("instance_create", {kX, kY, kJoinBox}).Real()));
        EXPECT_NE(slot, nullptr);
        if (!slot) return nullptr;
        RunTest::RunHarness::Destroy(h.Find(Var(slot, GameVar::oTemp).Int()));
        // The key pictures the menu controller gives the slots before they draw.
        Var(slot, GameVar::updateKeys) = 1;
        for (const LinkNameRecord* code :
             {&GameVar::prevKeyDisplay, &GameVar::currentKeyDisplay, &GameVar::nextKeyDisplay})
            Var(slot, *code) = 0;
        return slot;
    }
    struct Frame {
        std::vector<std::vector<double>> sprites;   // draw_sprite_ext; draw_sprite marked -2 in front
        std::vector<std::vector<double>> vertices;  // draw_vertex_texture
        std::vector<std::string> texts;             // draw_text, each text once where outlined
        std::vector<std::string> calls;             // every name, in order
    };
    Frame Draw(CInstance* slot)
    {
        GameCalls::CallSpy spy({"draw_sprite_ext", "draw_sprite", "draw_vertex_texture", "draw_text",
                                "draw_primitive_begin_texture", "draw_primitive_end", "shader_set", "shader_reset"},
                               GameCalls::kRecordOnly);
        CGameCode g("test", slot, nullptr);
        g.Call(GameFn::event_perform, 8, 0);
        Frame f;
        for (const GameCalls::Record& r : spy.Calls()) {
            f.calls.push_back(r.name);
            std::vector<double> args;
            for (size_t i = 0; i < r.args.size(); ++i) args.push_back(r.Real(i));
            if (r.name == "draw_sprite") args.insert(args.begin(), -2);
            if (r.name == "draw_sprite_ext" || r.name == "draw_sprite") f.sprites.push_back(args);
            if (r.name == "draw_vertex_texture") f.vertices.push_back(args);
            if (r.name == "draw_text" && (f.texts.empty() || f.texts.back() != r.Text(2))) f.texts.push_back(r.Text(2));
        }
        return f;
    }
};

TEST_F(Drawing, AnOpenSlotDrawsItsPartsInOrderWithThePromptAndItsKeys)
{
    CInstance* slot = MakeSlot();
    Var(slot, GameVar::updateKeys) = 1;
    Var(slot, GameVar::prevKeyDisplay) = 2;
    Var(slot, GameVar::nextKeyDisplay) = 3;
    Var(slot, GameVar::currentKeyDisplay) = 0;
    const Frame f = Draw(slot);
    const double c = 255 + 64 * 256 + 64 * 65536;  // slot 0's colour
    const std::vector<std::vector<double>> sprites = {
        {114, 0, kX + 96, kY + 16, 1.1, 1.1, 0, 0, 1},
        {114, 0, kX - 64, kY + 16, 1.1, 1.1, 180, 0, 1},
        {114, 0, kX - 64, kY + 16, 1, 1, 180, c, 1},
        {114, 0, kX + 96, kY + 16, 1, 1, 0, c, 1},
        {35, 0, kX + 16, kY + 32, 8, 8, 0, kWhite, 1},
        {-2, 213, 0, kX - 76, kY + 172},
        {211, 0, kX - 80, kY + 16, 1, 1, 0, kWhite, 1},
        {210, 0, kX - 80, kY + 16, 1, 1, 0, kWhite, 1},
        {208, 0, kX + 16, kY - 240, 1, 1, 0, kWhite, 1},
        {233, 0, kX + 16, kY + 285, 1, 1, 0, kWhite, 1},
        {187, 0, kX - 16, kY + 268, 0.75, 0.75, 0, kWhite, 1},
        {187, 0, kX + 48, kY + 268, 0.75, 0.75, 0, kWhite, 1},
        {177, 0, kX + 16, kY + 280, 1, 1, 0, kWhite, 1},
    };
    EXPECT_EQ(f.sprites, sprites);
    EXPECT_EQ(f.texts, (std::vector<std::string>{"KamAI", "PLAYER 1", "W", "I", "PRESS", "TO JOIN"}));
    // Closed doors: both 192 wide, meeting at y + 16.
    const std::vector<std::vector<double>> doors = {
        {kX - 80, kY - 240, 1, 0}, {kX + 112, kY - 240, 0, 0}, {kX - 80, kY + 16, 1, 1}, {kX + 112, kY + 16, 0, 1},
        {kX - 80, kY + 276, 0, 0}, {kX + 112, kY + 276, 1, 0}, {kX - 80, kY + 16, 0, 1}, {kX + 112, kY + 16, 1, 1},
    };
    EXPECT_EQ(f.vertices, doors);
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "draw_primitive_begin_texture"), 2);
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "shader_set"), 0);
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "shader_reset"), 1) << "reset in any case";
    EXPECT_EQ(Var(slot, GameVar::leftText).Text(), std::string("W"));
    EXPECT_EQ(Var(slot, GameVar::mainSprite).Real(), 177.0);
    // A code outside 0 to 3 leaves its button as it was.
    Var(slot, GameVar::currentKeyDisplay) = 7;
    Var(slot, GameVar::nextKeyDisplay) = 1;
    const Frame g = Draw(slot);
    EXPECT_EQ(Var(slot, GameVar::mainSprite).Real(), 177.0);
    EXPECT_EQ(Var(slot, GameVar::rightSprite).Real(), 179.0);
    EXPECT_EQ(g.texts, (std::vector<std::string>{"KamAI", "PLAYER 1", "W", "PRESS", "TO JOIN"}));
}

TEST_F(Drawing, TheDoorsEaseATenthOfTheWayPerDrawnFrame)
{
    CInstance* slot = MakeSlot();
    Var(slot, GameVar::airlock_y_goal) = 224;
    Draw(slot);
    EXPECT_NEAR(Var(slot, GameVar::airlock_y).Real(), 22.4, 1e-9);
    const Frame f = Draw(slot);
    EXPECT_NEAR(Var(slot, GameVar::airlock_y).Real(), 42.56, 1e-9);
    // Drawn at 22.4 open: the inner edges 22.4 from y + 16, the texture shown to 0.9.
    ASSERT_EQ(f.vertices.size(), 8u);
    EXPECT_NEAR(f.vertices[2][1], kY + 16 - 22.4, 1e-9);
    EXPECT_NEAR(f.vertices[2][3], 0.9, 1e-9);
    EXPECT_NEAR(f.vertices[6][1], kY + 16 + 22.4, 1e-9);
    // Off the lobby's screen and with no transition nothing is drawn and the
    // doors stand still; during a transition they draw.
    Global(GameVar::LEVEL_STATE) = "SELECT";
    EXPECT_TRUE(Draw(slot).calls.empty());
    EXPECT_NEAR(Var(slot, GameVar::airlock_y).Real(), 42.56, 1e-9);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    EXPECT_FALSE(Draw(slot).calls.empty());
}

TEST_F(Drawing, AJoinedSlotOpensItsDoorsOneStepAtATime)
{
    StartLobby();
    OpenLobby();
    Press(kKeyW);
    EXPECT_NEAR(Var(Slot(0), GameVar::airlock_y).Real(), 22.4, 1e-9) << "drawn once since the open";
    h.Tick();
    EXPECT_NEAR(Var(Slot(0), GameVar::airlock_y).Real(), 42.56, 1e-9);
}

TEST_F(Drawing, LockedInTheCharactersLastFrameAndLockedInShowAfterTheFlicker)
{
    CInstance* slot = MakeSlot();
    Var(slot, GameVar::select_state) = 2;
    Var(slot, GameVar::myLockedState) = 2;
    Var(slot, GameVar::shakeAngle) = 6;
    Var(slot, GameVar::xScaleMock) = 1.5;
    Global(GameVar::a_players).Write(0) = "LOCKED";
    for (double timer : {-15.0, -14.0, 9.0, 10.0}) {
        SCOPED_TRACE(timer);
        Var(slot, GameVar::trickleTimer) = timer;
        const Frame f = Draw(slot);
        ASSERT_GE(f.sprites.size(), 10u);
        EXPECT_EQ(f.sprites[4], (std::vector<double>{35, 3, kX + 16, kY + 32, 8, 8, 6, kWhite, 1}));
        EXPECT_EQ(f.sprites[8], (std::vector<double>{208, 2, kX + 16, kY - 240, 1, 1, 3, kWhite, 1}));
        EXPECT_EQ(f.sprites[9], (std::vector<double>{233, 2, kX + 16, kY + 285, 1.5, 1.5, 0, kWhite, 1}));
        const bool shown = std::fmod(timer, 2) == 0;
        EXPECT_EQ(f.texts.front(), shown ? "LOCKED IN" : "PLAYER 1");
        EXPECT_EQ(f.texts.back(), "PLAYER 1") << "no prompt once joined";
    }
}

TEST_F(Drawing, ACharacterAnotherLockedSlotHoldsDrawsThroughTheGrayShader)
{
    CInstance* slot = MakeSlot();
    Global(GameVar::sGray) = 1;
    Global(GameVar::a_player_character_assignment).Write(1) = 2;
    Global(GameVar::a_players).Write(1) = "BROWSE";
    Frame f = Draw(slot);
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "shader_set"), 0) << "browsing does not take it";
    Global(GameVar::a_players).Write(1) = "LOCKED";
    f = Draw(slot);
    ASSERT_GE(f.calls.size(), 7u);
    EXPECT_EQ(f.calls[0], "shader_set");
    EXPECT_EQ(f.calls[6], "shader_reset") << "after the four arrows and the character";
    Global(GameVar::sGray) = 0;
    f = Draw(slot);
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "shader_set"), 0);
}

TEST_F(Drawing, OnTheConsoleAJoinedSlotShowsItsPlayersNameAndTheHostsBadge)
{
    CInstance* slot = MakeSlot();
    ConsoleFake::Install(true);
    Global(GameVar::gConsole) = 1;
    Var(slot, GameVar::select_state) = 1;
    Global(GameVar::a_player_accounts).Write(0) = Account(1);
    Global(GameVar::gHostAccount) = Account(1);
    Global(GameVar::a_player_names).Write(0) = "ABCDEFGHIJKLMNOPQ";
    Frame f = Draw(slot);
    EXPECT_EQ(f.sprites.back(), (std::vector<double>{-2, 206, 0, kX - 90, kY + 400}));
    EXPECT_EQ(f.texts.back(), "ABCDEFGHIJKLMNOP...");
    Global(GameVar::gHostAccount) = Account(2);
    f = Draw(slot);
    EXPECT_EQ(f.sprites.back()[0], 233.0) << "no badge for another account";
    // An open slot on the console shows the pad's button.
    Var(slot, GameVar::select_state) = 0;
    f = Draw(slot);
    EXPECT_EQ(f.sprites.back(), (std::vector<double>{178, 0, kX + 16, kY + 270, 0.55, 0.55, 1, kWhite, 1}));
    EXPECT_EQ(f.texts.back(), "TO JOIN");
}

// Pixels: the test's room is white and only the slot draws.
class DrawingReadBack : public Drawing {
protected:
    static int Spread(uint32_t p)
    {
        const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        return std::max({r, g, b}) - std::min({r, g, b});
    }
    static int Brightest(uint32_t p) { return std::max({int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)}); }
};

TEST_F(DrawingReadBack, ClosedDoorsCoverTheSlotAndOpenOnesLeaveABandAtEitherEnd)
{
    CInstance* slot = MakeSlot(true);
    h.Tick();
    EXPECT_LT(Brightest(m_gl->Pixel(kX - 60, kY - 100)), 140) << "the gray door";
    EXPECT_LT(Brightest(m_gl->Pixel(kX - 60, kY + 100)), 140);
    Var(slot, GameVar::select_state) = 1;
    Var(slot, GameVar::airlock_y) = 224;
    Var(slot, GameVar::airlock_y_goal) = 224;
    h.Tick();
    EXPECT_GT(Brightest(m_gl->Pixel(kX - 60, kY - 100)), 240) << "no door";
    EXPECT_LT(Brightest(m_gl->Pixel(kX - 60, kY + 260)), 140) << "the bottom band";
    EXPECT_LT(Brightest(m_gl->Pixel(kX - 60, kY - 230)), 140) << "the top band";
}

TEST_F(DrawingReadBack, ACharacterAnotherSlotLockedDrawsGray)
{
    CInstance* slot = MakeSlot(true);
    Var(slot, GameVar::select_state) = 1;
    Var(slot, GameVar::airlock_y) = 224;
    Var(slot, GameVar::airlock_y_goal) = 224;
    Global(GameVar::sGray) = 1;
    Global(GameVar::a_player_character_assignment).Write(1) = 2;
    Global(GameVar::a_players).Write(1) = "BROWSE";
    h.Tick();
    // A point on KamAI's body: its texel (21, 17), drawn eight times its size
    // about (x + 16, y + 32) (the generated figure leaves the frame's corners
    // empty, so the point is on the orange case, right of the visor).
    const int px = kX + 16 + 44, py = kY + 32 + 12;
    const uint32_t colour = m_gl->Pixel(px, py);
    EXPECT_GT(Spread(colour), 10) << "the character's own colour";
    Global(GameVar::a_players).Write(1) = "LOCKED";
    h.Tick();
    const uint32_t gray = m_gl->Pixel(px, py);
    EXPECT_LE(Spread(gray), 3) << std::hex << gray;
    EXPECT_GT(Brightest(gray), 40);
    // The slot's own lock does not gray it.
    Global(GameVar::a_players).Write(1) = "BROWSE";
    Global(GameVar::a_players).Write(0) = "LOCKED";
    h.Tick();
    EXPECT_EQ(m_gl->Pixel(px, py), colour);
}

}  // namespace
