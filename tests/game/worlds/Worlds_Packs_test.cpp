// The level packs' data and unlock rules and the character pods, run on the
// real game.

#include "tests/game/worlds/worlds_test_support.h"

namespace {

using namespace WorldsTest;

// Tests that drive the real game's level-pack nodes and character pods on the world map. They
// first read what each node's Create leaves: text, sprites, the tileset and level count it
// publishes by pack index, its links to neighbours, and its unlock goals. They then set completion
// shares, either on the nodes or in the per-slot account arrays, step the game, and check how the
// local and per-slot can-unlock flags come out, including that flags change only on the world map.
// The Pods tests cover when a pod appears, how an opening runs from its alarm (shake, open,
// sounds, save, achievement) and how ChrDATA set before the room decides which pods start open.
class Packs : public WorldsGame {};

// Reads an instance variable as a string.
std::string Text(CInstance* instance, const LinkNameRecord& var) { return Var(instance, var).Text(); }

TEST_F(Packs, EachPackCarriesItsDataAndPublishesItsTilesetAndLevelCount)
{
    StartMap();
    struct Case {
        int32_t object;
        int pack;
        const char* title;
        const char* desc;
        const char* presence;
        int window, tileset, levels;
        double phase;  // checkUnlocks as the Create leaves it
    };
    // Titan alone has 16 levels, and the tutorial and both space stations share tileset 106.
    for (const Case& c : {
             Case{kTutorial, 0, "RESEARCH STATION GAMMA", "Tutorial Level Pack ", "SSG", 143, 106, 24, 0},
             Case{kTitan, 1, "Titan", "Level One Transient Moon ", "Titan", 144, 108, 16, 1},
             Case{kEuropa, 2, "Europa", "Level Two Shell Moon ", "Europa", 145, 110, 24, 0},
             Case{kIo, 3, "Io", "Level Three Tidal Moon ", "Io", 146, 112, 24, 1},
             Case{kColony, 4, "Colony M76", "Level Four Respite ", "Colony", 147, 114, 24, 0},
             Case{kAmalthea, 5, "Amalthea", "Level Five Asteroid Moon ", "Amalthea", 148, 116, 24, 1},
             Case{kSSB, 6, "Space Station Beta", "Level Six Research Centre ", "SSB", 149, 106, 24, 0},
             Case{kGanymede, 7, "Ganymede", "Level Seven Excavated Moon ", "Ganymede", 150, 118, 24, 1},
             Case{kSSA, 8, "Space Station Alpha", "Level Eight Bastion ", "SSA", 151, 106, 24, 0},
             Case{kHegemon, 9, "HEGEMON", "Level Nine Limit ", "Hegemon", 152, 120, 24, 1},
         }) {
        SCOPED_TRACE(c.title);
        CInstance* node = First(c.object);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Real(node, GameVar::packN), c.pack);
        EXPECT_EQ(Text(node, GameVar::title), c.title);
        EXPECT_EQ(Text(node, GameVar::desc), c.desc);
        EXPECT_EQ(Text(node, GameVar::richPresence), c.presence);
        EXPECT_EQ(Real(node, GameVar::windowSprite), c.window);
        EXPECT_EQ(Real(node, GameVar::myTileSet), c.tileset);
        EXPECT_EQ(Real(node, GameVar::levelCount), c.levels);
        // The same values are also published in the global arrays, indexed by pack number.
        EXPECT_EQ(Global(GameVar::gTilesetArray).Read(c.pack).val, c.tileset);
        EXPECT_EQ(Global(GameVar::gLevelCountArray).Read(c.pack).val, c.levels);
        EXPECT_EQ(Builtin(node, GameVar::image_speed), 0);
        const int32_t sprite = int32_t(Builtin(node, GameVar::sprite_index));
        // Either sprite can appear here, depending on the pack's lock state at the start.
        EXPECT_TRUE(sprite == kNodeSprite || sprite == kLockedSprite) << sprite;
    }
    EXPECT_EQ(Text(First(kColony), GameVar::flavour), "And miles to go before I sleep...");
    EXPECT_EQ(Text(First(kHegemon), GameVar::flavour), "And miles to go before I sleep.");
    EXPECT_EQ(Text(First(kEuropa), GameVar::flavour), "Despite attempts at the yolk, the breach will come from within.");
}

TEST_F(Packs, ConnectionsNameTheirNeighboursAndTitansRightLinkIsTheObject)
{
    StartMap();
    struct Case {
        int32_t object;
        const LinkNameRecord* link;
        double expected;  // an object whose first instance's id is expected, or a plain value
        bool byId;
    };
    for (const Case& c : {
             Case{kTutorial, &GameVar::connection_r, kTitan, true},
             Case{kTutorial, &GameVar::connection_l, -4, false},
             Case{kTitan, &GameVar::connection_l, kTutorial, true},
             Case{kTitan, &GameVar::connection_r, kEuropa, false},
             Case{kEuropa, &GameVar::connection_r, kGiftStrange, true},
             Case{kEuropa, &GameVar::connection_d, kColony, true},
             Case{kColony, &GameVar::connection_d, kGiftTurtle, true},
             Case{kSSA, &GameVar::connection_d, kGiftZeus, true},
             Case{kHegemon, &GameVar::connection_l, kGiftClassic, true},
             Case{kGanymede, &GameVar::connection_d, kSSB, true},
             Case{kGiftStrange, &GameVar::connection_l, kEuropa, true},
             Case{kGiftTurtle, &GameVar::connection_u, kColony, true},
             Case{kGiftClassic, &GameVar::connection_r, kHegemon, true},
             Case{kGiftZeus, &GameVar::connection_u, kSSA, true},
         }) {
        SCOPED_TRACE(std::to_string(c.object) + " " + c.link->name);
        const double want = c.byId ? Id(First(int32_t(c.expected))) : c.expected;
        EXPECT_EQ(Real(First(c.object), *c.link), want);
    }
    // The goals: Hegemon's four in order, Io's one.
    CInstance* hegemon = First(kHegemon);
    // Hegemon needs Amalthea, Space Station Beta and Ganymede at 0.7 and Space Station Alpha at
    // 0.5. The fifth entry is empty (-4, 0).
    const double goals[][2] = {{kAmalthea, 0.7}, {kSSB, 0.7}, {kGanymede, 0.7}, {kSSA, 0.5}, {-4, 0}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Var(hegemon, GameVar::goalTarget).Read(k).val, goals[k][0]) << k;
        EXPECT_EQ(Var(hegemon, GameVar::goalPercent).Read(k).val, goals[k][1]) << k;
    }
    EXPECT_EQ(Var(First(kIo), GameVar::goalTarget).Read(0).val, kEuropa);
}

// A pack made without pods keeps its pod links at -4.
TEST_F(Packs, WithoutPodsTheGuardedLinksStayEmpty)
{
    StartMap();
    // Every instance of the four pods is removed before the step.
    for (int32_t pod : {kGiftStrange, kGiftTurtle, kGiftClassic, kGiftZeus})
        for (CInstance* instance : Of(pod)) RunTest::RunHarness::Destroy(instance);
    h.Tick();
    ASSERT_EQ(Call("instance_number", {133}).Real(), 0);
    struct Case {
        int32_t object;
        const LinkNameRecord* link;
    };
    for (const Case& c : {Case{kEuropa, &GameVar::connection_r}, Case{kColony, &GameVar::connection_d},
                          Case{kSSA, &GameVar::connection_d}, Case{kHegemon, &GameVar::connection_l}}) {
        SCOPED_TRACE(c.object);
        CInstance* node = First(c.object);
        // Create is run again so the links are worked out with no pods present.
        PerformEvent(node, node, c.object, EVENT_CREATE, 0);
        EXPECT_EQ(Real(node, *c.link), -4);
    }
    // A link that is not to a pod is unaffected: Europa's up link still names Io.
    EXPECT_EQ(Real(First(kEuropa), GameVar::connection_u), Id(First(kIo)));
}

// The local rule in account mode, where the nodes leave their shares as set
// here: "at least" holds at equality, and every goal must be met.
TEST_F(Packs, TheLocalGoalRuleNeedsEveryGoalMetEqualityIncluded)
{
    StartMap();
    // In account mode the nodes do not overwrite the shares written below, so each case sets them
    // directly.
    Global(GameVar::gUseLocalData) = 0;
    struct Case {
        const char* name;
        int32_t pack;
        double europa, io, titan;
        const char* expected;
    };
    // Europa needs Titan at 0.4 or more, and Colony needs Europa at 0.5 or more together with Io
    // at 0.4 or more. Each case misses one goal by a little or meets all of them exactly.
    for (const Case& c : {
             Case{"europa, titan at exactly 0.4", 2, 0, 0, 0.4, "1"},
             Case{"europa, titan just below", 2, 0, 0, 0.3999, "0"},
             Case{"colony at 0.5 and 0.39", 4, 0.5, 0.39, 0, "0"},
             Case{"colony at 0.49 and 1.0", 4, 0.49, 1.0, 0, "0"},
             Case{"colony at 0.5 and 0.4", 4, 0.5, 0.4, 0, "1"},
         }) {
        SCOPED_TRACE(c.name);
        // The flag is reset to "0" so each case is judged fresh.
        Global(GameVar::localCanUnlock).Write(c.pack) = "0";
        Var(First(kTitan), GameVar::completion1APercentage) = c.titan;
        Var(First(kEuropa), GameVar::completion1APercentage) = c.europa;
        Var(First(kIo), GameVar::completion1APercentage) = c.io;
        h.Tick();
        EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(c.pack)).Text()), c.expected);
    }
    // Once "1", always "1".
    Var(First(kEuropa), GameVar::completion1APercentage) = 0;
    h.Tick(2);
    EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(4)).Text()), "1");
}

// Per player slot, from the accounts' silver shares (left alone in local
// mode): Colony needs Europa 0.5 and Io 0.4; Ganymede follows Space Station
// Beta; Hegemon keeps the last slot's outcome in `unlocked`.
TEST_F(Packs, EachPlayerSlotIsJudgedByItsOwnAccountsShares)
{
    StartMap();
    // Europa and Io shares per slot: slot 0 meets both goals, slot 1 has Io short, slot 2 has
    // Europa short, and slot 3 exceeds both.
    const double shares[4][2] = {{0.5, 0.4}, {0.5, 0.39}, {0.49, 1.0}, {1.0, 1.0}};
    for (int slot = 0; slot < 4; ++slot) {
        Global(GameVar::a_world_silver_percent).Write(slot, 2) = shares[slot][0];
        Global(GameVar::a_world_silver_percent).Write(slot, 3) = shares[slot][1];
        // Beta's per-slot flag is set for slots 1 and 3 only.
        Global(GameVar::a_can_unlock).Write(slot, 6) = slot % 2;  // Beta, for Ganymede to follow
        // Only slot 3 gets 0.7 on Hegemon's four goal packs, which also clears Space Station
        // Alpha's 0.5 goal.
        for (int p : {5, 6, 7, 8}) Global(GameVar::a_world_silver_percent).Write(slot, p) = slot == 3 ? 0.7 : 0.0;
    }
    Global(GameVar::localCanUnlock).Write(6) = "1";
    h.Tick(2);
    const double colony[] = {1, 0, 0, 1};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(Global(GameVar::a_can_unlock).Read(slot, 4).val, colony[slot]) << "colony, slot " << slot;
        // Hegemon opens only for slot 3.
        EXPECT_EQ(Global(GameVar::a_can_unlock).Read(slot, 9).val, slot == 3 ? 1 : 0) << "hegemon, slot " << slot;
    }
    EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(4)).Text()), "0") << "no local progress";
    EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(7)).Text()), "1") << "ganymede follows beta";
    // Slot 3 is judged last, so Hegemon's unlocked keeps its outcome of 1.
    EXPECT_EQ(Real(First(kHegemon), GameVar::unlocked), 1);
    // Beta's own rule writes its slots every step: Ganymede follows what it writes.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(Global(GameVar::a_can_unlock).Read(slot, 7).val, Global(GameVar::a_can_unlock).Read(slot, 6).val);
}

TEST_F(Packs, OffTheWorldMapNoUnlockFlagChanges)
{
    StartMap();
    // Everything below would qualify on the world map, so the lobby state is the only thing that
    // keeps the flags from changing.
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    for (int slot = 0; slot < 4; ++slot)
        for (int p = 0; p < 10; ++p) {
            Global(GameVar::a_world_silver_percent).Write(slot, p) = 1.0;
            Global(GameVar::a_can_unlock).Write(slot, p) = 0;
        }
    SetFlags(GameVar::localCanUnlock, "0000000000");
    // On the map, this share would meet Europa's goal under the local rule.
    Var(First(kTitan), GameVar::completion1APercentage) = 1.0;
    h.Tick(4);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(p)).Text()), "0") << p;
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(Global(GameVar::a_can_unlock).Read(slot, p).val, 0) << p;
    }
}

class Pods : public WorldsGame {};

TEST_F(Pods, APodShowsOnceEveryRareLevelOfItsPackIsCompleted)
{
    StartMap();
    struct Case {
        int32_t pod;
        int pack;
    };
    // Each pod is paired with the pack whose rare levels reveal it.
    for (const Case& c : {Case{kGiftStrange, 2}, Case{kGiftTurtle, 4}, Case{kGiftClassic, 9}, Case{kGiftZeus, 8}}) {
        SCOPED_TRACE(c.pod);
        // Three of the pack's four rare levels are completed, which is not enough to show the pod.
        for (int r = 0; r < 3; ++r) Global(GameVar::LvlCOMP2).Write(c.pack, r) = "1";
        h.Tick(3);
        EXPECT_EQ(Builtin(First(c.pod), GameVar::visible), 0) << "three of four";
        // The fourth rare level completes the set, and the pod shows within the next three steps.
        Global(GameVar::LvlCOMP2).Write(c.pack, 3) = "9";
        h.Tick(3);
        EXPECT_EQ(Builtin(First(c.pod), GameVar::visible), 1);
    }
    // A pod stands for Europa's data on the panel.
    CInstance* pod = First(kGiftTurtle);
    EXPECT_EQ(Text(pod, GameVar::title), "TOP TURTLE");
    EXPECT_EQ(Real(pod, GameVar::giftId), 6);
    EXPECT_EQ(Text(pod, GameVar::desc), "053412 558793 99");
    EXPECT_EQ(Text(pod, GameVar::flavour), "");
    EXPECT_EQ(Real(pod, GameVar::packN), 2);
    EXPECT_EQ(Real(pod, GameVar::isGift), 1);
}

// The cursor starts an opening with alarm 40, shakeTime 1, shakeOffset 4.
TEST_F(Pods, OpeningShakesThenUnlocksSavesAndReports)
{
    StartMap();
    Call("instance_create", {0, 0, Worlds::kWindowControls});
    GameCalls::CallSpy spy({"audio_play_sound", "event_user", "steam_set_achievement", "xboxone_fire_event"},
                           GameCalls::kRecordOnly);
    Global(GameVar::gSteamAPI) = 1;
    CInstance* pod = First(kGiftStrange);
    ASSERT_EQ(Real(pod, GameVar::isClosed), 1);
    // These values match what the cursor sets when it starts an opening, so the test begins from
    // that point.
    SetBuiltin(pod, GameVar::alarm, 40, 0);
    Var(pod, GameVar::shakeTime) = 1;
    Var(pod, GameVar::shakeOffset) = 4;
    for (int step = 1; step < 40; ++step) {
        h.Tick();
        // The shake offset flips sign every step, starting at -4 on step 1.
        ASSERT_EQ(Real(pod, GameVar::shakeOffset), step % 2 ? -4 : 4) << step;
    }
    // (The menu room's music is started at another priority.)
    auto podSounds = [&] {
        std::vector<GameCalls::Record> out;
        for (const auto& r : spy.CallsOf("audio_play_sound"))
            if (r.Real(1) == 19) out.push_back(r);
        return out;
    };
    EXPECT_TRUE(podSounds().empty());
    EXPECT_EQ(spy.Count("event_user"), 0);
    // On step 40 the alarm fires: the shake stops, the pod opens, and the sounds, save and report
    // all happen in this one step.
    h.Tick();
    EXPECT_EQ(Real(pod, GameVar::shakeOffset), 0);
    EXPECT_EQ(Real(pod, GameVar::isClosed), 0);
    std::vector<double> sounds;
    for (const auto& r : podSounds()) {
        sounds.push_back(r.Real(0));
        // Argument 2 of audio_play_sound is the loop flag, and none of the pod's sounds loop.
        EXPECT_EQ(r.Real(2), 0);
    }
    EXPECT_EQ(sounds, (std::vector<double>{13, 29, 50}));
    // The character flag for slot 7 is set to "1".
    EXPECT_EQ(std::string(CValue(Global(GameVar::ChrDATA).Read(7)).Text()), "1");
    ASSERT_EQ(spy.Count("event_user"), 1) << "the progress is saved once";
    ASSERT_EQ(spy.Count("steam_set_achievement"), 1);
    EXPECT_EQ(spy.CallsOf("steam_set_achievement")[0].Text(0), "unlock_strangeman");
    EXPECT_EQ(spy.Count("xboxone_fire_event"), 0);
    // The airlock opens by 5 % of the remaining way a step, the text by 20 %.
    double airlock = Real(pod, GameVar::airlock_y), text = Real(pod, GameVar::textHeight);
    // The airlock has already moved 5 % of 224, which is 11.2 pixels, on the opening step. The
    // next step gives 11.2 + 212.8*0.05 = 21.84.
    EXPECT_NEAR(airlock, 224 * 0.05, 1e-9);
    for (int step = 0; step < 5; ++step) {
        h.Tick();
        airlock += (224 - airlock) * 0.05;
        text += (0 - text) * 0.2;
        EXPECT_NEAR(Real(pod, GameVar::airlock_y), airlock, 1e-9);
        EXPECT_NEAR(Real(pod, GameVar::textHeight), text, 1e-9);
    }
}

TEST_F(Pods, WithoutSteamAnOpeningStillUnlocksAndSavesButReportsNothing)
{
    StartMap();
    Call("instance_create", {0, 0, Worlds::kWindowControls});
    GameCalls::CallSpy spy({"event_user", "steam_set_achievement", "xboxone_fire_event"}, GameCalls::kRecordOnly);
    CInstance* pod = First(kGiftZeus);
    // Alarm 1 makes the opening happen on the very next step, skipping the shake.
    SetBuiltin(pod, GameVar::alarm, 1, 0);
    h.Tick();
    // The Zeus pod unlocks the character flag in slot 9.
    EXPECT_EQ(std::string(CValue(Global(GameVar::ChrDATA).Read(9)).Text()), "1");
    EXPECT_EQ(spy.Count("event_user"), 1);
    EXPECT_EQ(spy.Count("steam_set_achievement"), 0);
    EXPECT_EQ(spy.Count("xboxone_fire_event"), 0);
}

// Character 7 unlocked before the room: its pod starts open, the others
// start closed and can still be opened.
class PodsWithStrangemanUnlocked : public WorldsGame {
protected:
    // Position 7 of the flag string is "1", while positions 6, 8 and 9 are "0".
    void BeforeEnter() override { SetFlags(GameVar::ChrDATA, "1111110100"); }
};

TEST_F(PodsWithStrangemanUnlocked, OnlyThePodOfAnUnlockedCharacterStartsOpen)
{
    StartMap();
    h.Tick(3);
    CInstance* strange = First(kGiftStrange);
    EXPECT_EQ(Real(strange, GameVar::isClosed), 0);
    // The open pod starts with its airlock fully open at 224 and its text goal at 0. The closed
    // pods start at 0 and -512.
    EXPECT_EQ(Real(strange, GameVar::airlock_y), 224);
    EXPECT_EQ(Real(strange, GameVar::textHeightGoal), 0);
    for (int32_t other : {kGiftTurtle, kGiftClassic, kGiftZeus}) {
        SCOPED_TRACE(other);
        CInstance* pod = First(other);
        EXPECT_EQ(Real(pod, GameVar::isClosed), 1);
        EXPECT_EQ(Real(pod, GameVar::airlock_y), 0);
        EXPECT_EQ(Real(pod, GameVar::airlock_y_goal), 0);
        EXPECT_EQ(Real(pod, GameVar::textHeightGoal), -512);
    }
}

}  // namespace
