// The world nodes' check (completion counts, lock look, wiggle, silver
// achievement, account mode), their visibility and the pointers, run on the
// real game.

#include "tests/game/worlds/worlds_test_support.h"

namespace {

using namespace WorldsTest;

// Tests that drive the real game's world nodes by writing the global progress and unlock tables,
// stepping, and reading back each node's counts, shares, sprite, alarm, angle, visibility and
// drawing. Io stands for pack index 3 throughout, and the tables are indexed by pack and then by
// level. Nodes do their check only on some steps, so every test ticks at least twice before it
// reads. Account-mode tests switch gUseLocalData to 0 and feed plays through the account arrays
// and the level-plays map. The pointer and draw tests depend on the selector's target and on
// LEVEL_STATE.
class Nodes : public WorldsGame {};

TEST_F(Nodes, GradesCountNineForBothAndAnyOtherCompletedCodeForSilverOnly)
{
    StartMap();
    // Io's pack index, which is its row in the completion tables.
    const int io = 3;
    Global(GameVar::LvlCOMP1).Write(io, 0) = "9";
    Global(GameVar::LvlCOMP1).Write(io, 1) = "5";
    // Levels 0, 1, 2, 3 and 23 are completed, giving 5 for 1A. Only the two "9"s (levels 0 and 23)
    // count for 1B.
    Global(GameVar::LvlCOMP1).Write(io, 2) = "1";
    Global(GameVar::LvlCOMP1).Write(io, 3) = 7.0;  // no string: completed, not top grade
    Global(GameVar::LvlCOMP1).Write(io, 23) = "9";
    // In the rare table, levels 3 ("9") and 0 ("2") give 2 for 2A, and only level 3 counts for 2B.
    Global(GameVar::LvlCOMP2).Write(io, 3) = "9";
    Global(GameVar::LvlCOMP2).Write(io, 0) = "2";
    // Two steps make sure Io's check has run once.
    h.Tick(2);
    CInstance* node = First(kIo);
    EXPECT_EQ(Real(node, GameVar::completion1A), 5);
    EXPECT_EQ(Real(node, GameVar::completion1B), 2);
    EXPECT_EQ(Real(node, GameVar::completion2A), 2);
    EXPECT_EQ(Real(node, GameVar::completion2B), 1);
    // The normal share is divided by the pack's 24 levels, and the rare share by 4 rare levels (1
    // of 4 gives 0.25).
    EXPECT_DOUBLE_EQ(Real(node, GameVar::completion1APercentage), 5.0 / 24);
    EXPECT_DOUBLE_EQ(Real(node, GameVar::completion2BPercentage), 0.25);
}

TEST_F(Nodes, TheLockLookAndTheWiggleFollowTheTwoUnlockFlags)
{
    StartMap();
    CInstance* node = First(kIo);
    struct Case {
        const char* can;
        const char* is;
        int32_t sprite;
        double alarm;  // after the check
        double wiggleFlag;
    };
    // The node's own sprite appears only when both flags are "1". When exactly one flag is "1",
    // the check arms alarm 0 at 30 and clears wiggleFlag. When the flags match, the alarm and flag
    // keep the values set below.
    for (const Case& c : {Case{"0", "1", kLockedSprite, 30, 0}, Case{"1", "0", kLockedSprite, 30, 0},
                          Case{"1", "1", kNodeSprite, -1, 1}, Case{"0", "0", kLockedSprite, -1, 1}}) {
        SCOPED_TRACE(std::string(c.can) + c.is);
        // The wiggle state is reset in every case so each case starts from the same values.
        Var(node, GameVar::wiggleFlag) = 1;
        SetBuiltin(node, GameVar::alarm, -1, 0);
        SetBuiltin(node, GameVar::image_angle, 5);
        Global(GameVar::localCanUnlock).Write(3) = c.can;
        Global(GameVar::localIsUnlocked).Write(3) = c.is;
        // Io checks on odd steps; two steps hold one check.
        h.Tick(2);
        EXPECT_EQ(Builtin(node, GameVar::sprite_index), c.sprite);
        // The alarm may already have counted down once by the time it is read, so 29 or 30 both
        // pass.
        EXPECT_GE(Builtin(node, GameVar::alarm, 0), c.alarm - 1);
        EXPECT_LE(Builtin(node, GameVar::alarm, 0), c.alarm);
        EXPECT_EQ(Real(node, GameVar::wiggleFlag), c.wiggleFlag);
        // A locked node with no burst pending has its angle put back to 0 from the 5 set above.
        if (c.alarm < 0 && c.sprite == kLockedSprite) {
            EXPECT_EQ(Builtin(node, GameVar::image_angle), 0);
        }
    }
}

// 30 steps after the check: 15 swings of +-10 degrees 4 steps apart, then 50
// steps of rest before the next burst.
TEST_F(Nodes, AWiggleBurstIsFifteenSwingsThenFiftyStepsOfRest)
{
    StartMap();
    CInstance* node = First(kIo);
    // Can-unlock set alone gives the one-flag case that arms a burst.
    Global(GameVar::localCanUnlock).Write(3) = "1";
    int checkStep = -1;
    std::vector<int> swings;
    double angle = Builtin(node, GameVar::image_angle);
    for (int step = 1; step <= 200; ++step) {
        h.Tick();
        // The check step is taken as the first step on which wiggleFlag drops to 0.
        if (checkStep < 0 && Real(node, GameVar::wiggleFlag) == 0) checkStep = step;
        const double now = Builtin(node, GameVar::image_angle);
        if (now != angle) {
            // Each change of angle lands on +10 or -10.
            EXPECT_EQ(std::fabs(now), 10) << step;
            swings.push_back(step);
        }
        angle = now;
    }
    ASSERT_GT(checkStep, 0);
    ASSERT_GE(swings.size(), 16u);
    // The first swing comes 30 steps after the check, matching the alarm value of 30 seen in the
    // previous test.
    EXPECT_EQ(swings[0], checkStep + 30);
    for (size_t i = 1; i < 15; ++i) EXPECT_EQ(swings[i] - swings[i - 1], 4) << i;
    EXPECT_EQ(swings[15] - swings[14], 50);
}

TEST_F(Nodes, AFullPackReportsItsSilverAchievementOnce)
{
    StartMap();
    GameCalls::CallSpy spy({"steam_set_achievement"}, GameCalls::kRecordOnly);
    // The spy makes the achievement call report success.
    spy.Returns("steam_set_achievement", 1);
    // Every one of Io's 24 levels is completed at a silver-only grade.
    for (int l = 0; l < 24; ++l) Global(GameVar::LvlCOMP1).Write(3, l) = "1";
    h.Tick(4);
    EXPECT_EQ(spy.Count("steam_set_achievement"), 0) << "not without Steam";
    Global(GameVar::gSteamAPI) = 1;
    h.Tick(6);
    // Over six steps with the Steam API on, the achievement is sent only once, and Io's entry in
    // silverAchievementSet is set to 1.
    ASSERT_EQ(spy.Count("steam_set_achievement"), 1);
    EXPECT_EQ(spy.Calls()[0].Text(0), "silver_level_3");
    EXPECT_EQ(Global(GameVar::silverAchievementSet).Read(3).val, 1);
}

// Account mode: per signed-in slot, play counts under "<slot>_<pack>_<level>"
// (rare levels after the normal ones: Titan's 16 levels, then 16 to 19); the
// look follows the host's flags.  Titan has no unlock rule of its own.
TEST_F(Nodes, AccountModeCountsEachSignedInSlotsPlays)
{
    StartMap();
    Global(GameVar::gUseLocalData) = 0;
    // Slot 1 gets a player account, and slot 0 is left without one.
    Global(GameVar::a_player_accounts).Write(1) = 7.0;
    const double map = Global(GameVar::gAccountLevelPlays).Real();
    // For slot 1, pack 1, levels 0, 1 and 15 are played, giving silver 3 of Titan's 16. Levels 0
    // (9) and 15 (12) count for gold but level 1 (1) does not. Rare level 16 (2) is silver only,
    // giving 1 of 4. Level 20 is past the rare range, and the slot 0 and pack 2 keys belong to
    // other rows.
    for (auto [key, plays] : {std::pair{"1_1_0", 9}, std::pair{"1_1_1", 1}, std::pair{"1_1_15", 12},
                              std::pair{"1_1_16", 2}, std::pair{"1_1_20", 9}, std::pair{"0_1_0", 9},
                              std::pair{"1_2_0", 9}})
        Call("ds_map_add", {map, key, plays});
    // (The menu room's start opens worlds 0 and 1 for the host.)
    Global(GameVar::a_can_unlock).Write(0, 1) = 1;
    Global(GameVar::hostUnlocked).Write(1) = 0;
    h.Tick(2);
    // Reads the pack 1 (Titan) column of a per-slot table.
    auto at = [](const LinkNameRecord& table, int slot) { return Global(table).Read(slot, 1).val; };
    EXPECT_DOUBLE_EQ(at(GameVar::a_world_silver_percent, 1), 3.0 / 16);
    EXPECT_DOUBLE_EQ(at(GameVar::a_world_gold_percent, 1), 2.0 / 16);
    EXPECT_DOUBLE_EQ(at(GameVar::a_world_rare_silver_percent, 1), 0.25);
    EXPECT_DOUBLE_EQ(at(GameVar::a_world_rare_gold_percent, 1), 0);
    EXPECT_EQ(at(GameVar::a_world_silver_percent, 0), 0) << "slot 0 has no account";
    CInstance* node = First(kTitan);
    EXPECT_DOUBLE_EQ(Real(node, GameVar::completion1APercentage), 0.01) << "the node's own share is left alone";
    // The host (slot 0) may unlock Titan but has not: locked, wiggling.
    EXPECT_EQ(Builtin(node, GameVar::sprite_index), kLockedSprite);
    EXPECT_EQ(Real(node, GameVar::wiggleFlag), 0);
    // Unlocked for the host: own look, the wiggle stops.
    Global(GameVar::hostUnlocked).Write(1) = 1;
    h.Tick(2);
    EXPECT_EQ(Builtin(node, GameVar::sprite_index), kNodeSprite);
    // Once the host has unlocked Titan, the alarm is cleared and the angle is reset, so no further
    // swings come.
    EXPECT_EQ(Builtin(node, GameVar::alarm, 0), -1);
    EXPECT_EQ(Builtin(node, GameVar::image_angle), 0);
}

// With packs 0 and 1 unlocked: Europa (next to Titan) is shown though
// locked; Io (next to locked Europa only) and Hegemon (a pod and locked SSA)
// are hidden; pointers are always shown.
TEST_F(Nodes, ALockedNodeIsShownOnlyNextToAnOpenWorld)
{
    StartMap();
    // Only packs 0 and 1 are marked unlocked.
    SetFlags(GameVar::localIsUnlocked, "1100000000");
    h.Tick(4);
    struct Case {
        int32_t object;
        bool shown;
    };
    for (const Case& c : {Case{kTutorial, true}, Case{kTitan, true}, Case{kEuropa, true}, Case{kIo, false},
                          Case{kColony, false}, Case{kHegemon, false}, Case{kSSBPointerL, true},
                          Case{kColonyPointerR, true}}) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(Builtin(First(c.object), GameVar::visible), c.shown ? 1 : 0);
    }
    // Europa counts one open neighbour, which is Titan.
    EXPECT_EQ(Real(First(kEuropa), GameVar::openCount), 1);
    // Under the other menu states the last decision stands.
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Global(GameVar::localIsUnlocked).Write(1) = "0";
    h.Tick(4);
    EXPECT_EQ(Builtin(First(kEuropa), GameVar::visible), 1);
}

TEST_F(Nodes, PointersFadeInOnlyWhileTheirNodeIsUnderTheCursorAndFaceTheirTarget)
{
    StartMap();
    // The cursor is put on Amalthea, and every pointer starts from alpha 0.5.
    Var(selector, GameVar::target) = Id(First(kAmalthea));
    for (int32_t p : {kColonyPointerR, kAmaltheaPointerL, kAmaltheaPointerR, kSSBPointerL})
        SetBuiltin(First(p), GameVar::image_alpha, 0.5);
    h.Tick();
    struct Case {
        int32_t pointer;
        double alpha;
        int32_t faces;
    };
    // The two pointers that belong to Amalthea fade in from 0.5 to 0.575. The two pointers that
    // lead to Amalthea from Colony and Space Station Beta fade out by a factor of 0.85, to 0.425.
    for (const Case& c : {Case{kColonyPointerR, 0.425, kAmalthea}, Case{kAmaltheaPointerL, 0.575, kColony},
                          Case{kAmaltheaPointerR, 0.575, kSSB}, Case{kSSBPointerL, 0.425, kAmalthea}}) {
        SCOPED_TRACE(c.pointer);
        CInstance* pointer = First(c.pointer);
        EXPECT_NEAR(Builtin(pointer, GameVar::image_alpha), c.alpha, 1e-6);
        EXPECT_EQ(Real(pointer, GameVar::target), Id(First(c.faces)));
        // packN is 0 for every pointer.
        EXPECT_EQ(Real(pointer, GameVar::packN), 0);
        const double toward = Call("point_direction", {Builtin(pointer, GameVar::x), Builtin(pointer, GameVar::y),
                                                       Builtin(First(c.faces), GameVar::x),
                                                       Builtin(First(c.faces), GameVar::y)})
                                  .Real();
        EXPECT_NEAR(Builtin(pointer, GameVar::image_angle), toward, 1e-3);
    }
    // target2 on Colony's right pointer is Colony itself, while its target is Amalthea.
    EXPECT_EQ(Real(First(kColonyPointerR), GameVar::target2), Id(First(kColony)));
    // With a pointer itself under the cursor every pointer fades out.
    Var(selector, GameVar::target) = Id(First(kAmaltheaPointerL));
    const double before = Builtin(First(kAmaltheaPointerL), GameVar::image_alpha);
    h.Tick();
    // The pointer's alpha drops by the same factor of 0.85 per step as the fade-out above.
    EXPECT_NEAR(Builtin(First(kAmaltheaPointerL), GameVar::image_alpha), before * 0.85, 1e-6);
}

TEST_F(Nodes, DrawingShowsTheBackingDiscTheNodeAndBadgesForPacksOnly)
{
    StartMap();
    // Two steps let the checks settle first, and the Titan shares set below then feed its badges.
    h.Tick(2);
    GameCalls::CallSpy spy({"draw_sprite", "draw_self"}, GameCalls::kRecordOnly);
    struct Case {
        int32_t object;
        int badges;
    };
    // 1A full with 1B only half gives a silver-only first badge; 2B full gives the rare top-grade
    // second badge.
    Var(First(kTitan), GameVar::completion1APercentage) = 1.0;
    Var(First(kTitan), GameVar::completion1BPercentage) = 0.5;
    Var(First(kTitan), GameVar::completion2BPercentage) = 1.0;
    // Only a pack node with earned badges draws any; the tutorial, a pod and a pointer draw just
    // the backing disc and themselves.
    for (const Case& c : {Case{kTutorial, 0}, Case{kTitan, 2}, Case{kGiftStrange, 0}, Case{kSSBPointerL, 0}}) {
        SCOPED_TRACE(c.object);
        spy.Clear();
        CInstance* node = First(c.object);
        PerformEvent(node, node, node->i_objindex, EVENT_DRAW, 0);
        ASSERT_EQ(spy.Count("draw_self"), 1);
        const auto sprites = spy.CallsOf("draw_sprite");
        ASSERT_EQ(sprites.size(), size_t(1 + c.badges));
        EXPECT_EQ(sprites[0].Real(0), 108);
        if (c.badges == 0) continue;
        EXPECT_EQ(sprites[1].Real(0), 232);
        EXPECT_EQ(sprites[1].Real(1), 1) << "every level completed, not every one at the top grade";
        // The badges are drawn beside the node, with the first at the node's x + 48 and the second
        // at its y - 16.
        EXPECT_EQ(sprites[1].Real(2), Builtin(node, GameVar::x) + 48);
        EXPECT_EQ(sprites[2].Real(1), 2) << "every rare level at the top grade";
        EXPECT_EQ(sprites[2].Real(3), Builtin(node, GameVar::y) - 16);
    }
    // Under the MAIN state a node draws nothing at all.
    Global(GameVar::LEVEL_STATE) = "MAIN";
    spy.Clear();
    PerformEvent(First(kTitan), First(kTitan), kTitan, EVENT_DRAW, 0);
    EXPECT_TRUE(spy.Calls().empty());
}

}  // namespace
