// The victory room's moon: the music at room start, the flung losers and the
// winner's colour, the reveal's three stages in their order (announcement,
// impact, ring pulses every 180 steps) and the drawing of the halos, the beam
// and the ground strips.

#include <map>

#include "tests/game/victory/victory_test_support.h"

namespace {

using namespace VictoryTest;

// Object indices used here beyond the support header's: the ring each pulse creates, a scenery
// object that room start must remove, and the nebula whose shadow the moon draws.
constexpr int32_t kRing = 153, kScenery = 104, kNebula = 158;
constexpr double kTileMusic = 1;  // obj_tileset_spacestation's music

class MenuMoon : public VictoryGame {
protected:
    // Set in the constructor, so the flag is already in place when a test body calls Prepare.
    MenuMoon() { withMoon = true; }

    // Reads a variable of the moon, so it needs EnterRoom to have set moon first; by the
    // language's name hiding it also hides any inherited Real overload, which is why other
    // instances are read through Var(...).Real().
    double Real(const LinkNameRecord& var) const { return Var(moon, var).Real(); }

    // Four players took part and slot 2 won.
    static Outcome Slot2WinsOfFour()
    {
        Outcome o;
        o.players = {"LOCKED", "LOCKED", "LOCKED", "LOCKED"};
        // Only slot 2 is flagged as a winner, so win_id should come out as 2 and the other three
        // slots are the losers.
        o.winners = {0, 0, 1, 0};
        o.scores = {3, 9, 16, 1};
        return o;
    }

    // Room 7 entered with the moon and its first step run; spies set up
    // before the entry see its room start and first End Step.
    void EnterRoom()
    {
        Enter(kVictoryRoom);
        // An ASSERT inside Enter only returns from Enter, so the fatal failure is checked here and
        // the caller checks it again after EnterRoom.
        if (HasFatalFailure()) return;
        moon = First(kMoon);
        ASSERT_NE(moon, nullptr);
        // Runs the room's first step, so spies made before EnterRoom also see the first End Step.
        h.Tick();
    }

    // Stays null until the first EnterRoom, which lets a test tell a first entry from a re-entry.
    CInstance* moon = nullptr;
};

TEST_F(MenuMoon, TheLosersAreFlungFromNearTheViewCentreAndTheWinnersColourKept)
{
    Prepare(Slot2WinsOfFour());
    ASSERT_FALSE(HasFatalFailure());
    GameCalls::CallSpy spy({"instance_create", "irandom_range"});
    EnterRoom();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Real(GameVar::ready), 0);
    EXPECT_EQ(Real(GameVar::win_id), 2);
    // Slot 2 plays character 2.
    EXPECT_EQ(Real(GameVar::c_win), RValue_ToReal(&Global(GameVar::charColourMap).Read(2)));
    std::vector<GameCalls::Record> made;
    for (const GameCalls::Record& r : spy.CallsOf("instance_create"))
        if (r.Real(2) == kWinChar) made.push_back(r);
    // Three creations: four players took part, minus the single winner.
    ASSERT_EQ(made.size(), 3u);
    const double wview = Builtin(moon, GameVar::view_wview, 0), hview = Builtin(moon, GameVar::view_hview, 0);
    for (const GameCalls::Record& r : made) {
        EXPECT_LE(std::abs(r.Real(0) - wview / 2), 48) << r.Real(0);
        EXPECT_LE(std::abs(r.Real(1) - hview / 2), 48) << r.Real(1);
    }
    const auto flung = Of(kWinChar);
    ASSERT_EQ(flung.size(), 3u);
    std::vector<double> frames;
    for (CInstance* c : flung) {
        frames.push_back(Builtin(c, GameVar::image_index));
        EXPECT_EQ(Builtin(c, GameVar::speed), 5);
        const double direction = Builtin(c, GameVar::direction);
        EXPECT_GE(direction, 30);
        EXPECT_LE(direction, 150);
        // Directions are whole numbers within the irandom_range(30, 150) bounds that the loop
        // below checks.
        EXPECT_EQ(direction, std::floor(direction));
    }
    std::sort(frames.begin(), frames.end());
    // Each flung character's frame matches a losing slot: 0, 1 and 3.
    EXPECT_EQ(frames, (std::vector<double>{0, 1, 3}));
    for (const GameCalls::Record& r : spy.CallsOf("irandom_range")) {
        EXPECT_EQ(r.Real(0), 30);
        EXPECT_EQ(r.Real(1), 150);
    }
    // Once only.
    h.Tick(5);
    // Five more steps create no more characters, so the fling happens only once.
    EXPECT_EQ(Of(kWinChar).size(), 3u);
}

TEST_F(MenuMoon, OnlyPlayersWhoTookPartAreFlungAndWithoutAWinnerTheRevealIsWhite)
{
    struct Case {
        std::vector<const char*> players;
        std::vector<double> winners;
        size_t flung;
        double winId;
        bool white;
    };
    // LOCKED counts as taking part, while JOIN and EMPTY do not. In the third case slots 0 and 1
    // are both flagged: win_id is the later one, 1, and neither flagged slot is flung, so only
    // slot 2 flies. With no flag at all, win_id stays 0 and the colour is white.
    for (const Case& c : {Case{{"LOCKED", "JOIN", "EMPTY", "LOCKED"}, {0, 0, 0, 1}, 1, 3, false},
                          Case{{"LOCKED", "LOCKED", "JOIN", "JOIN"}, {0, 0, 0, 0}, 2, 0, true},
                          Case{{"LOCKED", "LOCKED", "LOCKED", "JOIN"}, {1, 1, 0, 0}, 1, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "winner " << c.winId);
        // Only the first case prepares the game. Later cases leave for the start room and come
        // back, so each entry runs a fresh room start.
        if (!moon) {
            Prepare(Outcome{});
            ASSERT_FALSE(HasFatalFailure());
        } else {
            Call("room_goto", {m_startRoom});
            h.Tick();
        }
        // Written after Prepare, so these arrays override whatever the outcome set.
        MatchSeed::SetTexts(GameVar::a_players, c.players);
        MatchSeed::SetArray(GameVar::a_winners, c.winners);
        EnterRoom();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Of(kWinChar).size(), c.flung);
        EXPECT_EQ(Real(GameVar::win_id), c.winId);
        const double colour =
            c.white ? 16777215.0 : RValue_ToReal(&Global(GameVar::charColourMap).Read(int(c.winId)));
        EXPECT_EQ(Real(GameVar::c_win), colour);
    }
}

TEST_F(MenuMoon, TheRevealRunsAnnouncementThenImpactThenARingPulseEvery180Steps)
{
    Prepare(Slot2WinsOfFour());
    ASSERT_FALSE(HasFatalFailure());
    GameCalls::CallSpy spy({"audio_play_sound", "instance_create"});
    EnterRoom();
    ASSERT_FALSE(HasFatalFailure());
    CInstance* window = First(kWindowControls);
    ASSERT_NE(window, nullptr);
    // Starts at 1 because EnterRoom has already run one step.
    int step = 1, announceStep = 0, impactStep = 0;
    std::vector<int> pulseSteps;
    while (step < 1000 && pulseSteps.size() < 3) {
        spy.Clear();
        h.Tick();
        ++step;
        for (const GameCalls::Record& r : spy.CallsOf("instance_create")) {
            // The announcement appears at stage 2, before any impact. Its frame 2 matches the
            // winning slot.
            if (r.Real(2) == kAnnounce) {
                EXPECT_EQ(announceStep, 0) << "a second announcement";
                announceStep = step;
                EXPECT_EQ(Real(GameVar::winStage), 2);
                EXPECT_EQ(impactStep, 0);
                const auto a = Of(kAnnounce);
                ASSERT_EQ(a.size(), 1u);
                EXPECT_EQ(Builtin(a[0], GameVar::image_index), 2);
            }
            if (r.Real(2) == kRing) {
                pulseSteps.push_back(step);
                EXPECT_EQ(Started(spy, 23), 1);
                CInstance* ring = Of(kRing).back();
                EXPECT_EQ(Var(ring, GameVar::colour).Real(), Real(GameVar::c_win));
                EXPECT_EQ(Var(ring, GameVar::rInc).Real(), 10);
                EXPECT_EQ(Var(ring, GameVar::bones).Real(), 8);
                EXPECT_EQ(Var(ring, GameVar::outline).Real(), 1);
                // At the view's centre, wherever the shake has moved the view.
                EXPECT_NEAR(Builtin(ring, GameVar::x), 1920 / 2.0, 32);
                EXPECT_NEAR(Builtin(ring, GameVar::y), 1080 / 2.0, 32);
            }
        }
        // Sound 45 marks the impact. Only its first start counts, so later steps are not taken for
        // a second impact.
        if (!impactStep && Started(spy, 45)) {
            impactStep = step;
            EXPECT_NE(announceStep, 0) << "the announcement comes first";
            EXPECT_EQ(Started(spy, 46), 1);
            EXPECT_EQ(Started(spy, 23), 0) << "the first pulse comes a step later";
            EXPECT_EQ(Real(GameVar::winStage), 3);
            EXPECT_EQ(Var(window, GameVar::shake_time).Real(), 1);
            EXPECT_EQ(Var(window, GameVar::shake_count).Real(), 32);
        }
    }
    // Stage 1 needs about 100 drawn frames to bring the halo within 12 of its
    // goal and 24 more steps; stage 2 about 140 and 12 more.
    EXPECT_GT(announceStep, 100);
    EXPECT_GT(impactStep, announceStep + 100);
    ASSERT_EQ(pulseSteps.size(), 3u);
    EXPECT_EQ(pulseSteps[0], impactStep + 1);
    EXPECT_EQ(pulseSteps[1], pulseSteps[0] + 180);
    EXPECT_EQ(pulseSteps[2], pulseSteps[1] + 180);
    // The beam has widened towards 24 and the small halo towards 52.
    EXPECT_NEAR(Real(GameVar::winWidth), 24, 0.01);
    EXPECT_NEAR(Real(GameVar::winRadius2), 52, 0.01);
}

TEST_F(MenuMoon, RoomStartFadesTheLevelMusicStartsTheLoopAndRemovesTheScenery)
{
    Prepare(Outcome{});
    ASSERT_FALSE(HasFatalFailure());
    // Scenery of the room left behind, carried in as the menu scenery is.
    CInstance* scenery = h.Find(int32_t(Call("instance_create", {0, 0, kScenery}).Real()));
    ASSERT_NE(scenery, nullptr);
    scenery->i_persistent = true;
    GameCalls::CallSpy spy({"audio_play_sound", "audio_sound_gain"});
    EnterRoom();
    ASSERT_FALSE(HasFatalFailure());
    const auto gains = spy.CallsOf("audio_sound_gain");
    ASSERT_FALSE(gains.empty());
    EXPECT_EQ((std::vector<double>{gains[0].Real(0), gains[0].Real(1), gains[0].Real(2)}),
              (std::vector<double>{kTileMusic, 0, 3000}));
    bool loop = false;
    // The third argument of audio_play_sound is the loop flag, so sound 3 must start looping.
    for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) loop |= r.Real(0) == 3 && r.Real(2) == 1;
    EXPECT_TRUE(loop);
    EXPECT_TRUE(Playing(3));
    EXPECT_TRUE(Of(kScenery).empty());

    // With no world played (no live tileset) no level music is touched.
    Call("room_goto", {m_startRoom});
    h.Tick();
    // A tileSet of -4 refers to no instance, which stands for no world played.
    Global(GameVar::tileSet) = -4;
    spy.Clear();
    EnterRoom();
    ASSERT_FALSE(HasFatalFailure());
    // Without a tileset, no gain call targets sound 0.
    for (const GameCalls::Record& r : spy.CallsOf("audio_sound_gain")) EXPECT_NE(r.Real(0), 0);
    EXPECT_TRUE(Playing(3));
}

TEST_F(MenuMoon, TheHalosEaseByStageAndTheDrawingFollowsTheView)
{
    Outcome o;
    o.players = {"LOCKED", "JOIN", "JOIN", "JOIN"};
    o.winners = {1, 0, 0, 0};
    Prepare(o);
    ASSERT_FALSE(HasFatalFailure());
    EnterRoom();
    ASSERT_FALSE(HasFatalFailure());
    // Stage 1: the big halo eases 0.5 percent of its gap a drawn frame.
    const double r0 = Real(GameVar::winRadius);
    GameCalls::CallSpy spy({"draw_sprite_ext", "draw_line_width_colour", "draw_circle_colour", "draw_set_colour"});
    h.Tick();
    // Worked example: from r0 = 200 the halo becomes 200 + 65 × 0.005 = 200.325 after one drawn
    // frame.
    EXPECT_NEAR(Real(GameVar::winRadius), r0 + (265 - r0) * 0.005, 1e-9);
    EXPECT_EQ(spy.Count("draw_line_width_colour"), 0) << "no beam before the impact";
    const double wview = Builtin(moon, GameVar::view_wview, 0), hview = Builtin(moon, GameVar::view_hview, 0);
    const double cx = Builtin(moon, GameVar::view_xview, 0) + wview / 2;
    const double cy = Builtin(moon, GameVar::view_yview, 0) + hview / 2;
    // The big moon, the small moon at 265 pixels along 5 x thing degrees,
    // no "INTRO" foreground shapes in this room.
    const auto discs = spy.CallsOf("draw_circle_colour");
    ASSERT_EQ(discs.size(), 1u);
    EXPECT_EQ((std::vector<double>{discs[0].Real(0), discs[0].Real(1), discs[0].Real(2)}),
              (std::vector<double>{cx, cy, 248}));
    const double thing = Real(GameVar::thing);
    int smallMoons = 0;
    for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext")) {
        EXPECT_FALSE(r.Real(0) == 204 && r.Real(1) == 0) << "a foreground shape outside the intro";
        if (r.Real(0) == 204 && r.Real(1) == 1) {
            ++smallMoons;
            const double a = 5 * thing * M_PI / 180;
            // The y coordinate subtracts the sine because screen y grows downwards. The small moon
            // is frame 1 of sprite 204, drawn at scale 0.5.
            EXPECT_NEAR(r.Real(2), cx + 265 * std::cos(a), 1e-3);
            EXPECT_NEAR(r.Real(3), cy - 265 * std::sin(a), 1e-3);
            EXPECT_EQ(r.Real(4), 0.5);
        }
    }
    EXPECT_EQ(smallMoons, 1);
    // Stage 2 and 3 by hand: the big halo sinks towards 220 and the small one
    // grows towards 48; then the beam widens from the small moon outwards.
    Var(moon, GameVar::winStage) = 2;
    // A large timer keeps stage 2 from ending during this step.
    Var(moon, GameVar::winTimer2) = 1000;  // hold stage 2
    const double big = Real(GameVar::winRadius);
    h.Tick();
    EXPECT_NEAR(Real(GameVar::winRadius), big + (220 - big) * 0.01, 1e-9);
    // The small halo starts from 0, so one frame at 1 percent gives 0.48.
    EXPECT_NEAR(Real(GameVar::winRadius2), 48 * 0.01, 1e-9);
    Var(moon, GameVar::winStage) = 3;
    spy.Clear();
    h.Tick();
    // The beam starts at width 0 and gains 5 percent of its gap to 24, which is 1.2.
    EXPECT_NEAR(Real(GameVar::winWidth), 24 * 0.05, 1e-9);
    const auto beams = spy.CallsOf("draw_line_width_colour");
    ASSERT_EQ(beams.size(), 1u);
    const double a = 5 * Real(GameVar::thing) * M_PI / 180;
    EXPECT_NEAR(beams[0].Real(0), cx + 265 * std::cos(a), 1e-3);
    // The beam runs along the same angle from the small moon at 265 out to 1200 pixels.
    EXPECT_NEAR(beams[0].Real(2), cx + 1200 * std::cos(a), 1e-3);
    EXPECT_NEAR(beams[0].Real(3), cy - 1200 * std::sin(a), 1e-3);
    EXPECT_NEAR(beams[0].Real(4), Real(GameVar::winWidth), 1e-9);
    EXPECT_EQ(beams[0].Real(5), Real(GameVar::c_win));
}

TEST_F(MenuMoon, TheGroundStripsCoverTheViewInFourLayersAndAnIntroNebulaCastsAShadow)
{
    Prepare(Outcome{});
    ASSERT_FALSE(HasFatalFailure());
    EnterRoom();
    ASSERT_FALSE(HasFatalFailure());
    const double w = Call("sprite_get_width", {195}).Real();
    ASSERT_GT(w, 0);
    CInstance* nebula = h.Find(int32_t(Call("instance_create", {300, 400, kNebula}).Real()));
    ASSERT_NE(nebula, nullptr);
    // Frame 3.7 should be drawn as frame 3, and the negative x scale should not carry into the
    // shadow.
    Var(nebula, GameVar::img_index) = 3.7;
    SetBuiltin(nebula, GameVar::image_xscale, -1);
    struct Case {
        double wview;
    };
    // The full 1920 width and a width of half a sprite. With w/2 the back row needs ceil(1.5) = 2
    // strips, while the max(1, ...) floor keeps one strip in each other row.
    for (const Case& c : {Case{1920}, Case{w / 2}}) {
        SCOPED_TRACE(c.wview);
        SetBuiltin(moon, GameVar::view_wview, c.wview, 0);
        GameCalls::CallSpy spy({"draw_sprite_ext"});
        // Every instance but the moon is hidden, so each counted draw, the nebula's shadow
        // included, comes from the moon's own Draw.
        for (CInstance* i : h.Instances()) i->i_visible = i == moon;
        h.Tick();
        // The ground strips go through the wave script: with the wave effect
        // off they are plain sprite draws of sprite 195 in dark grey.
        std::map<double, int> perRow;  // by y from the view's bottom
        const double bottom = Builtin(moon, GameVar::view_yview, 0) + Builtin(moon, GameVar::view_hview, 0);
        int shadows = 0;
        for (const GameCalls::Record& r : spy.CallsOf("draw_sprite_ext")) {
            if (r.Real(0) == 195) {
                // Rows are keyed by their distance above the view's bottom: 45, 40, 30 and 10.
                ++perRow[bottom - r.Real(3)];
                EXPECT_EQ(r.Real(7), 4210752);
            }
            if (r.Real(0) == 197) {
                ++shadows;
                EXPECT_EQ((std::vector<double>{r.Real(1), r.Real(2), r.Real(3), r.Real(4), r.Real(5), r.Real(7),
                                               r.Real(8)}),
                          (std::vector<double>{3, 300, 392, 1.5, 1.5, 4210752, 0.7}));
            }
        }
        EXPECT_EQ(shadows, 1);
        // The 45 row tiles three times as densely as the view's width in sprites; it is the only
        // row without the one-strip floor.
        EXPECT_EQ(perRow[45], int(std::ceil(3 * c.wview / w)));
        EXPECT_EQ(perRow[40], std::max(1, int(std::ceil(c.wview / (3 * w)))));
        EXPECT_EQ(perRow[30], std::max(1, int(std::ceil(c.wview / (2 * w)))));
        EXPECT_EQ(perRow[10], std::max(1, int(std::ceil(c.wview / w))));
    }
}

}  // namespace
