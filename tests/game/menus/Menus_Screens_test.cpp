// The screens around the main menu on the real game: the warning pop-ups,
// the menu backdrop and tower, the controls card, the credits and the
// trailer room.

#include <filesystem>

#include "Files/Variable/Variable_Global.h"
#include "tests/game/menus/menus_test_support.h"

// Draw events of three game objects, declared here so a test can run one object's draw on an
// instance directly, outside the tick loop, and spy on exactly the calls that draw makes.
void qvl_Object_obj_controls_temp_Draw_0(CInstance* self, CInstance* other);
void qvl_Object_MENU_BG_CONTROL_Draw_0(CInstance* self, CInstance* other);
void qvl_Object_obj_menu_tower_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace MenusTest;

// Object indices that the tests pass to instance_create, First and Of.
constexpr int kWarningNetwork = 65, kWarningAccount = 66, kRift = 48, kMenuTower = 58, kMoon = 160,
              kTrailer = 159;

// Fixture over MenusGame whose only addition is SeedLobby, which gives the lobby four filled
// player slots before a screen is entered.
class Screens : public MenusGame {
protected:
    // Fills all four slots so screens that read per-player data have something to draw, and gives
    // SERVER_NAMES a fresh ds_list.
    void SeedLobby()
    {
        for (int slot = 0; slot < 4; ++slot) {
            Global(GameVar::a_player_character_assignment).Write(slot) = slot;
            // Each slot's three colour channels are 50*slot + 10*c + 5, so slot 2 gets 105, 115
            // and 125; the trailer test relies on channel 0 being 50*slot + 5.
            for (int c = 0; c < 3; ++c) Global(GameVar::a_player_colours).Write(slot, c) = 50.0 * slot + 10 * c + 5;
        }
        Global(GameVar::SERVER_NAMES) = Call("ds_list_create").Real();
    }
};

// Runs once for each warning object: open it, check what it draws, press A once, then measure the
// closing band each step until it is gone.
TEST_F(Screens, AWarningOpensWithTwoSoundsAndClosesOnAnAPressOver20Steps)
{
    StartGame();
    for (int object : {kWarningNetwork, kWarningAccount}) {
        SCOPED_TRACE(object);
        GameCalls::CallSpy spy({"audio_play_sound", "draw_rectangle", "draw_text_ext", "draw_text"});
        Call("instance_create", {0, 0, object});
        // The test expects Started(spy, 17) to report 2 as soon as the warning is created, before
        // any tick.
        EXPECT_EQ(Started(spy, 17), 2);
        // A pad with nothing pressed is fed, so the warning draws its idle text for three ticks
        // before any input.
        GamepadDevice* pad = GamePads::Add();
        GamePads::Feed(pad);
        h.Tick(3);
        auto texts = spy.CallsOf("draw_text");
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0].Text(2), "WARNING:");
        EXPECT_EQ(texts[1].Text(2), "< Press             to continue >");
        ASSERT_FALSE(spy.CallsOf("draw_text_ext").empty());
        // The fifth argument of the first draw_text_ext call must be 500.
        EXPECT_EQ(spy.CallsOf("draw_text_ext")[0].Real(4), 500.0);
        // The button is held for a single tick and released by the empty feed, so the warning sees
        // one press rather than a held button.
        GamePads::Feed(pad, {32769});
        h.Tick();
        GamePads::Feed(pad);
        // One start is expected for Started(spy, 39) after the press.
        EXPECT_EQ(Started(spy, 39), 1);
        std::vector<double> bands;
        for (int step = 0; step < 25; ++step) {
            spy.Clear();
            h.Tick();
            const auto rects = spy.CallsOf("draw_rectangle");
            // Band height is y2 - y1 of the second rectangle; steps that draw fewer than two
            // rectangles add nothing.
            if (rects.size() >= 2) bands.push_back(rects[1].Real(3) - rects[1].Real(1));
        }
        ASSERT_FALSE(bands.empty());
        // A band shrinking from 384 by 96/20 each step is 379.2 at the first measured step; twenty
        // such steps would end at 288.
        EXPECT_NEAR(bands.front(), 384 - 96 / 20.0, 1e-6) << "narrowing from 384";
        // Fewer than twenty samples in twenty-five steps means the warning went away before the
        // band had shrunk the full 96.
        EXPECT_LT(bands.size(), 20u) << "gone after the close";
        EXPECT_GE(bands.back(), 288.0);
        // After closing, neither object 64 nor the warning itself may remain.
        EXPECT_TRUE(Of(64).empty() && Of(object).empty());
        // Pads are removed so the next warning object starts with none.
        Gamepad_DestroyAll();
    }
}

// The view is pinned one screen below the top of the room, and one pixel from it must match the
// lobby backdrop colour.
TEST_F(Screens, TheLobbyBackdropReadsBackInItsColour)
{
    StartGame(true);
    SeedLobby();
    Enter(2);
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    // The view held on the lobby screen.
    SetBuiltin(First(kCamera), GameVar::view_object, -1, 0);
    SetBuiltin(First(kCamera), GameVar::view_xview, 0, 0);
    // yview equal to the view's own height puts the view exactly one screen down.
    SetBuiltin(First(kCamera), GameVar::view_yview, Builtin(First(kCamera), GameVar::view_hview, 0), 0);
    h.Tick();
    // A view kHeight tall makes row kHeight / 2 of the window the middle row of the view.
    ASSERT_EQ(Builtin(First(kCamera), GameVar::view_hview, 0), kHeight);
    const uint32_t p = m_gl->Pixel(10, kHeight / 2);
    // Only the low 24 bits are compared: 39 in the lowest byte, 36 in the next and 96 in the
    // third.
    EXPECT_EQ(p & 0xFFFFFF, 39u | 36u << 8 | 96u << 16) << std::hex << p;
}

// Zero and negative tempWidth are both run through the backdrop and tower draws, and the tower
// must come out with jj at 1 and ii at 0 each time.
TEST_F(Screens, StripsWithoutATileWidthLayOneTile)
{
    StartGame();
    SeedLobby();
    Enter(2);
    CInstance* control = First(kMenuControl);
    CInstance* tower = First(kMenuTower);
    ASSERT_TRUE(control && tower);
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    for (double width : {0.0, -5.0}) {
        Var(control, GameVar::tempWidth) = width;
        Var(tower, GameVar::tempWidth) = width;
        // The backdrop control draws first, the same order in which the tower's draw is run after
        // it.
        qvl_Object_MENU_BG_CONTROL_Draw_0(control, control);
        qvl_Object_obj_menu_tower_Draw_0(tower, tower);
        EXPECT_EQ(Var(tower, GameVar::jj).Real(), 1.0);
        EXPECT_EQ(Var(tower, GameVar::ii).Real(), 0.0) << "no back row";
    }
}

// The tower's draw chooses its rectangles by room: rooms 2 and 3 give one plain rectangle, room 1
// two two-coloured ones, and room 12 none.
TEST_F(Screens, TheTowerColumnFollowsTheRoomName)
{
    struct Case {
        int room;
        int columns;  // plain rectangles of the tower's own
        int shaded;   // two-colour rectangles
    };
    StartGame();
    SeedLobby();
    for (const Case& c : {Case{2, 1, 0}, Case{1, 0, 2}, Case{12, 0, 0}, Case{3, 1, 0}}) {
        SCOPED_TRACE(c.room);
        Enter(c.room);
        CInstance* tower = First(kMenuTower);
        // A room without a tower gets one made, so its draw can still be run and counted.
        if (!tower) {
            Call("instance_create", {0, 0, kMenuTower});
            tower = First(kMenuTower);
        }
        ASSERT_NE(tower, nullptr);
        GameCalls::CallSpy spy({"draw_rectangle", "draw_rectangle_colour"});
        qvl_Object_obj_menu_tower_Draw_0(tower, tower);
        EXPECT_EQ(spy.Count("draw_rectangle"), c.columns);
        EXPECT_EQ(spy.Count("draw_rectangle_colour"), c.shaded);
    }
}

// Checks the last key row, the one separator line, and the last value set for each drawing setting
// the card changes.
TEST_F(Screens, TheControlsCardRowsAndTheStateItLeaves)
{
    StartGame();
    // This font index is the value the card must leave set with draw_set_font.
    Global(GameVar::fnt_notice) = 3;
    Enter(3);
    CInstance* card = First(169);
    ASSERT_NE(card, nullptr);
    // Rows are placed from a third of the room height; in a room 1080 tall, r is 360 and the last
    // row sits at y 804.
    const double r = Builtin(card, GameVar::room_height) / 3;
    GameCalls::CallSpy spy({"draw_text", "draw_line_width", "draw_set_colour", "draw_set_alpha", "draw_set_font",
                            "draw_set_halign", "draw_set_valign"});
    qvl_Object_obj_controls_temp_Draw_0(card, card);
    const auto texts = spy.CallsOf("draw_text");
    ASSERT_FALSE(texts.empty());
    const auto& last = texts.back();
    EXPECT_EQ(last.Text(2), "       [I,J,K,L]                 [Arrow Keys]");
    EXPECT_EQ(last.Real(0), 352.0);
    EXPECT_EQ(last.Real(1), r + 444);
    ASSERT_EQ(spy.Count("draw_line_width"), 1);
    // The second argument of the single draw_line_width call, its first y, is r + 218.
    EXPECT_EQ(spy.CallsOf("draw_line_width")[0].Real(1), r + 218);
    // The drawing state it leaves.
    const std::pair<const char*, double> left[] = {{"draw_set_colour", 16777215}, {"draw_set_alpha", 1},
                                                   {"draw_set_font", 3},          {"draw_set_halign", 0},
                                                   {"draw_set_valign", 1}};
    // Only the last call of each setter counts, since that is the state the next object's draw
    // will inherit.
    for (const auto& [name, value] : left) {
        const auto calls = spy.CallsOf(name);
        ASSERT_FALSE(calls.empty()) << name;
        EXPECT_EQ(calls.back().Real(0), value) << name;
    }
}

// What the card shows lies inside the room, above the panel of key rows:
// the title at the top, then MOVEMENT over the left half of the picture and
// SHOOTING over its right half, the picture between the captions and the
// panel.
TEST_F(Screens, TheControlsCardShowsItsTitleCaptionsAndPictureAboveThePanel)
{
    StartGame();
    Global(GameVar::fnt_notice) = 3;
    Enter(3);
    CInstance* card = First(169);
    ASSERT_NE(card, nullptr);
    const double w = Builtin(card, GameVar::room_width), rh = Builtin(card, GameVar::room_height);
    // The panel of key rows starts 40 pixels below a third of the room height.
    const double panelTop = rh / 3 + 40;
    const double sprite = Builtin(card, GameVar::sprite_index);
    ASSERT_GE(sprite, 0) << "a picture of its own";
    // The sprite's box in the room is its position less its origin offset, extended by its width
    // and height.
    const double left = Builtin(card, GameVar::x) - Call("sprite_get_xoffset", {sprite}).Real();
    const double top = Builtin(card, GameVar::y) - Call("sprite_get_yoffset", {sprite}).Real();
    const double right = left + Call("sprite_get_width", {sprite}).Real();
    const double bottom = top + Call("sprite_get_height", {sprite}).Real();
    EXPECT_GT(right - left, 256) << "wide enough for both captions";
    EXPECT_GE(left, 0);
    EXPECT_LE(right, w);
    EXPECT_LE(bottom, panelTop) << "the picture above the panel";
    GameCalls::CallSpy spy({"draw_text", "draw_self"});
    qvl_Object_obj_controls_temp_Draw_0(card, card);
    EXPECT_EQ(spy.Count("draw_self"), 1);
    // Outlined texts are drawn nine times; the last one in white is the text.
    auto at = [&](const std::string& text) {
        std::pair<double, double> p{-1, -1};
        for (const auto& c : spy.CallsOf("draw_text"))
            if (c.Text(2) == text) p = {c.Real(0), c.Real(1)};
        return p;
    };
    const auto title = at("CONTROLS"), movement = at("MOVEMENT"), shooting = at("SHOOTING");
    for (const auto& [name, p] : {std::pair{"CONTROLS", title}, {"MOVEMENT", movement}, {"SHOOTING", shooting}}) {
        EXPECT_GT(p.first, 0) << name;
        EXPECT_LT(p.first, w) << name;
        // More than 24 keeps each caption clear of the room's top edge.
        EXPECT_GT(p.second, 24) << name << " not at the top edge";
        EXPECT_LT(p.second, top) << name << " above the picture";
    }
    EXPECT_LT(title.second, movement.second);
    // Both captions share one baseline, one over each half of the picture.
    EXPECT_EQ(movement.second, shooting.second);
    EXPECT_GT(movement.first, left);
    EXPECT_LT(movement.first, (left + right) / 2) << "over the left half";
    EXPECT_GT(shooting.first, (left + right) / 2) << "over the right half";
    EXPECT_LT(shooting.first, right);
}

// The card in a 1280 x 720 window, two thirds of its room, with the notice
// font the set-up adds: the "2" of "Player 2" keeps its foot, the bar along
// its baseline that tells it from a "7" (whose lowest ink is the end of its
// slanted stem, a short run).
TEST_F(Screens, TheControlsCardKeepsTheFootOfTheTwoAtTwoThirds)
{
    // Loads the two real fonts the card uses, so the glyph shapes in the pixels are the game's
    // own.
    StartGame(true);
    const std::string dir = Variable_GetWorkingDirectory();
    for (const char* name : {"oswald-regular.ttf", "pt_sans-web-regular.ttf"})
        std::filesystem::copy_file(std::string(GAME_ASSETS_DIR) + "/" + name, dir + name,
                                   std::filesystem::copy_options::overwrite_existing);
    // Arguments are file, size 18, bold and italic off, and glyph range 32 to 255.
    const double notice = Call("font_add", {dir + "PT_Sans-Web-Regular.ttf", 18, 0, 0, 32, 255}).Real();
    ASSERT_GE(notice, 0) << h.Console();
    Global(GameVar::fnt_notice) = notice;
    Global(GameVar::fnt_futura) = Call("font_add", {dir + "Oswald-Regular.ttf", 22, 0, 0, 32, 255}).Real();
    Enter(3);
    CInstance* card = First(169);
    ASSERT_NE(card, nullptr);
    // Only the card is left visible, so no other instance can put ink inside the measured box.
    for (CInstance* i : h.Instances()) i->i_visible = i == card;
    h.Tick();
    // Where the "2" of the row at (304, room height / 3 + 396) lies, in room
    // pixels, then in the window's.
    Call("draw_set_font", {notice});
    // The "2" starts after the width of "Player " from the row's x of 304 and spans one character
    // width.
    const double left = 304 + Call("string_width", {"Player "}).Real();
    const double right = left + Call("string_width", {"2"}).Real();
    const double middle = Builtin(card, GameVar::room_height) / 3 + 396, half = Call("string_height", {"2"}).Real() / 2;
    // The room is scaled to the window by kWidth / 1920; at 1280 wide that is 2/3, so room x 304
    // lands near window x 203.
    const double s = double(kWidth) / 1920;
    // Floor on the low edges and ceil on the high ones widen the box to whole window pixels that
    // cover the glyph.
    const int x0 = int(std::floor(left * s)), x1 = int(std::ceil(right * s));
    const int y0 = int(std::floor((middle - half) * s)), y1 = int(std::ceil((middle + half) * s));
    ASSERT_GT(x1 - x0, 3);
    // A pixel counts as ink when its lowest byte is above 40.
    auto lit = [&](int x, int y) { return (m_gl->Pixel(x, y) & 0xFF) > 40; };
    int inkLeft = x1, inkRight = x0 - 1, lowest = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (lit(x, y)) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                lowest = std::max(lowest, y);
            }
    ASSERT_GE(lowest, 0) << "the 2 is drawn";
    // The ink of the two lowest rows that have any.
    int footLeft = x1, footRight = x0 - 1;
    // The bottom two inked rows are taken together, so a foot whose lowest row is anti-aliased
    // still measures its full length.
    for (int y = lowest - 1; y <= lowest; ++y)
        for (int x = x0; x <= x1; ++x)
            if (lit(x, y)) {
                footLeft = std::min(footLeft, x);
                footRight = std::max(footRight, x);
            }
    const int width = inkRight - inkLeft + 1, foot = footRight - footLeft + 1;
    EXPECT_GE(width, 4);
    // The foot must span at least 70% of the glyph's width; a glyph 8 pixels wide needs a foot of
    // 6.
    EXPECT_GE(foot * 10, width * 7) << "the foot spans " << foot << " of the glyph's " << width << " pixels";
}

// Entering the credits is run without and with gSteamAPI set; it must fade the music, set up the
// ring and count its border tiles, and leaving for room 2 must fade the music back.
TEST_F(Screens, TheCreditsMusicRingAndAchievement)
{
    StartGame();
    for (double steam : {0.0, 1.0}) {
        SCOPED_TRACE(steam);
        Global(GameVar::gSteamAPI) = steam;
        GameCalls::CallSpy spy({"audio_sound_gain", "audio_play_sound", "steam_set_achievement"});
        Enter(11);
        // audio_sound_gain takes sound, volume and time in milliseconds, and each call is compared
        // as that triple.
        const auto gains = spy.CallsOf("audio_sound_gain");
        ASSERT_GE(gains.size(), 3u);
        EXPECT_EQ((std::vector<double>{gains[0].Real(0), gains[0].Real(1), gains[0].Real(2)}),
                  (std::vector<double>{2, 0, 3000}));
        const auto& in = gains.back();
        // The last gain call brings sound 3 up to 0.8 over 1000 ms.
        EXPECT_EQ((std::vector<double>{in.Real(0), in.Real(1), in.Real(2)}), (std::vector<double>{3, 0.8, 1000}));
        EXPECT_EQ(Started(spy, 3), 1);
        // The achievement is set only on the run where gSteamAPI is 1.
        EXPECT_EQ(spy.Count("steam_set_achievement"), steam > 0.5 ? 1 : 0);
        CInstance* ring = First(kRing);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(Var(ring, GameVar::r).Real(), 1024.0);
        EXPECT_EQ(Var(ring, GameVar::width).Real(), 512.0);
        EXPECT_EQ(Var(ring, GameVar::bones).Real(), 16.0);
        EXPECT_EQ(Var(ring, GameVar::colour).Real(), 32768.0);
        EXPECT_EQ(Var(ring, GameVar::angInc).Real(), -0.25);
        // Border pairs: the least n >= 1 with n tile widths across the view.
        CInstance* credits = First(170);
        ASSERT_NE(credits, nullptr);
        h.Tick();
        const double w = Call("sprite_get_width", {195}).Real();
        ASSERT_GT(w, 0);
        // For a view 1280 wide and a tile 200 wide, ii is ceil(6.4) = 7; a tile wider than the
        // view still gives 1.
        EXPECT_EQ(Var(credits, GameVar::ii).Real(), std::max(1.0, std::ceil(kWidth / w)));
        spy.Clear();
        Enter(2);
        // Leaving reverses the fades: sound 2 rises to 0.8 over 2000 ms and sound 3 falls to
        // silence over 3000 ms.
        const auto back = spy.CallsOf("audio_sound_gain");
        ASSERT_GE(back.size(), 2u);
        EXPECT_EQ((std::vector<double>{back[0].Real(0), back[0].Real(1), back[0].Real(2)}),
                  (std::vector<double>{2, 0.8, 2000}));
        EXPECT_EQ((std::vector<double>{back[1].Real(0), back[1].Real(1), back[1].Real(2)}),
                  (std::vector<double>{3, 0, 3000}));
    }
}

// One press in the trailer room launches one bullet and one rift for each of the four seeded
// slots, spaced across the room below its bottom edge.
TEST_F(Screens, TheTrailerLaunchesColouredBulletsAndRiftsAndMoonsLeaveAboveTheRoom)
{
    StartGame();
    SeedLobby();
    Enter(12);
    CInstance* trailer = First(kTrailer);
    ASSERT_NE(trailer, nullptr);
    // The background's vertical speed before the press, used below to measure how far it has
    // changed after 100 frames.
    const double v0 = Builtin(trailer, GameVar::background_vspeed, 0);
    Press(13);
    const auto bullets = Of(kMenuBullet);
    const auto rifts = Of(kRift);
    ASSERT_EQ(bullets.size(), 4u);
    ASSERT_EQ(rifts.size(), 4u);
    const double w = Builtin(trailer, GameVar::room_width), hgt = Builtin(trailer, GameVar::room_height);
    for (CInstance* b : bullets) {
        const int slot = Var(b, GameVar::actual_id).Int();
        // Slots sit at fifths of the room width; a room 1920 wide puts them at x 384, 768, 1152
        // and 1536.
        EXPECT_NEAR(Builtin(b, GameVar::x), (slot + 1) * w / 5, 1e-4) << slot;
        // Each bullet starts between hgt + 56 and hgt + 72.
        EXPECT_GE(Builtin(b, GameVar::y), hgt + 64 - 8 - 1e-3) << slot;
        EXPECT_LE(Builtin(b, GameVar::y), hgt + 72) << slot;
        EXPECT_EQ(Builtin(b, GameVar::direction), 90.0);
        // r is slot colour channel 0 from SeedLobby, so slot 3 gives 155.
        EXPECT_EQ(Var(b, GameVar::r).Real(), 50.0 * slot + 5);
        // The rift under it in the same colour.
        bool found = false;
        for (CInstance* rift : rifts)
            if (std::fabs(Builtin(rift, GameVar::x) - (slot + 1) * w / 5) < 1e-3) {
                found = true;
                // The rift's colour packs the bullet's channels as r + 256*g + 65536*b.
                EXPECT_EQ(Var(rift, GameVar::c_colour).Real(),
                          Var(b, GameVar::r).Real() + 256 * Var(b, GameVar::g).Real() +
                              65536 * Var(b, GameVar::b).Real());
                EXPECT_NEAR(Builtin(rift, GameVar::speed), 0.7, 1e-6) << "speed 1, slowed by its first step";
                EXPECT_EQ(Builtin(rift, GameVar::direction), 90.0);
            }
        EXPECT_TRUE(found) << slot;
    }
    // These 99 ticks and the tick of the press make 100 frames, across which the background speed
    // must fall by 1.
    h.Tick(99);
    EXPECT_NEAR(Builtin(trailer, GameVar::background_vspeed, 0), v0 - 1, 1e-4) << "100 frames in the room";

    // A moon created at y -292 must still exist after a step, while one at -292.5 must be gone;
    // the check splits the two cases at -292.25.
    for (double y : {-292.0, -292.5}) {
        const double id = Call("instance_create", {640, y, kMoon}).Real();
        h.Tick();
        EXPECT_EQ(Call("instance_exists", {id}).Real() > 0.5, y > -292.25) << y;
    }
}

}  // namespace
