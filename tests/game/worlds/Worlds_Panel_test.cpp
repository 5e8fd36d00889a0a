// The level-select panel the cursor draws, on the real game: texts typed
// in, completion bars and medals, statistics, the goal rows of a locked
// pack, the unlock sequence and the pod's doors.  The cursor's Draw runs on
// its own, its target set by the test.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "tests/game/worlds/cursor_test_support.h"

namespace {

using namespace CursorTest;

constexpr double kW = kWidth, kH = kHeight;
constexpr double kX0 = 48, kY0 = 2 * kH;
const double kCx = kX0 + kW / 6;

class Panel : public CursorGame {
protected:
    // The panel of `node` from the start of its animations, the moon at rest.
    void Show(CInstance* node)
    {
        Var(selector, GameVar::target) = Id(node);
        Var(moon, GameVar::isMoving) = 0;
        for (const LinkNameRecord* v : {&GameVar::textCount1, &GameVar::textCount2, &GameVar::textCount2B,
                                        &GameVar::barCount1, &GameVar::barCount2, &GameVar::barCount3,
                                        &GameVar::flavourAlpha})
            Var(selector, *v) = 0;
        Var(selector, GameVar::barCount4) = -10;
        Var(selector, GameVar::barCount5) = -20;
    }
    void Unlocked(CInstance* node) { SetBuiltin(node, GameVar::sprite_index, kNodeSprite); }

    // The texts draw_text drew at height y, joined in order.
    static std::string TextAt(const GameCalls::CallSpy& spy, double y)
    {
        std::string s;
        for (const auto& r : spy.CallsOf("draw_text"))
            if (std::fabs(r.Real(1) - y) < 1e-9) s += r.Text(2);
        return s;
    }
    // The segments of one bar: draw_sprite_ext calls of the segment sprites
    // lying within two pixels below y.
    static std::vector<GameCalls::Record> Segments(const GameCalls::CallSpy& spy, double y)
    {
        std::vector<GameCalls::Record> out;
        for (const auto& r : spy.CallsOf("draw_sprite_ext"))
            if (r.Real(0) >= 224 && r.Real(0) <= 227 && r.Real(3) <= y && r.Real(3) >= y - 1) out.push_back(r);
        return out;
    }

    // Draws `frames` frames; the spy holds the calls of the last one.
    void Frames(GameCalls::CallSpy& spy, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            spy.Clear();
            RunDraw();
        }
    }
};

GameCalls::CallSpy DrawSpy()
{
    return GameCalls::CallSpy({"draw_text", "draw_text_ext", "draw_sprite", "draw_sprite_ext", "draw_self",
                               "draw_rectangle", "draw_set_alpha", "draw_vertex_texture",
                               "draw_primitive_begin_texture", "sprite_get_texture", "draw_set_halign"},
                              GameCalls::kRecordOnly);
}

// A locked world shows the lock's texts: the title typed in with a typing
// sound each frame, the subtitle word by word, the flavour line.
TEST_F(Panel, ALockedWorldShowsTheLocksTexts)
{
    OnMap();
    CInstance* europa = First(kEuropa);
    ASSERT_EQ(Builtin(europa, GameVar::sprite_index), kLockedSprite);
    Show(europa);
    GameCalls::CallSpy spy({"draw_text", "draw_text_ext", "audio_play_sound"});
    int typing = 0, frames = 0;
    while (Real(selector, GameVar::textCount1) < 6 && frames < 500) {
        spy.Clear();
        RunDraw();
        ++frames;
        for (int s = 53; s <= 56; ++s) typing += Started(spy, s);
    }
    ASSERT_EQ(Real(selector, GameVar::textCount1), 6);
    EXPECT_EQ(typing, frames) << "a typing sound in every frame of typing";
    Frames(spy, 40);
    EXPECT_EQ(TextAt(spy, kY0 + 280), "LOCKED");
    EXPECT_EQ(TextAt(spy, kY0 + 312), "Complete Previous Worlds to Unlock ");
    ASSERT_EQ(spy.Count("draw_text_ext"), 1);
    const auto flavour = spy.CallsOf("draw_text_ext")[0];
    EXPECT_EQ(flavour.Text(2), "Further and Further, on and on we go...");
    EXPECT_EQ(flavour.Real(0), kX0 + 24);
    EXPECT_EQ(flavour.Real(3), 16);
    EXPECT_EQ(flavour.Real(4), kW / 3 - 24);
    for (int s = 53; s <= 56; ++s) EXPECT_EQ(Started(spy, s), 0) << "typed";
}

// The newest letter hops 8 pixels while the title is typed.
TEST_F(Panel, TheNewestTitleLetterHopsWhileTyping)
{
    OnMap();
    Show(First(kTitan));
    Unlocked(First(kTitan));
    Var(selector, GameVar::textCount1) = 3;
    auto spy = DrawSpy();
    RunDraw();
    EXPECT_EQ(TextAt(spy, kY0 + 280), "Ti");
    EXPECT_EQ(TextAt(spy, kY0 + 272), "t");
}

TEST_F(Panel, ASubtitleShowsOneWordAtATime)
{
    OnMap();
    CInstance* colony = First(kColony);
    Unlocked(colony);
    Show(colony);
    auto spy = DrawSpy();
    std::vector<double> steps;
    std::vector<std::string> shown;
    for (int i = 0; i < 30; ++i) {
        spy.Clear();
        RunDraw();
        const double now = Real(selector, GameVar::textCount2);
        if (steps.empty() || steps.back() != now) steps.push_back(now);
        const std::string text = TextAt(spy, kY0 + 312);
        if (shown.empty() || shown.back() != text) shown.push_back(text);
    }
    EXPECT_EQ(steps, (std::vector<double>{0, 6, 11, 19}));
    EXPECT_EQ(shown, (std::vector<std::string>{"", "Level ", "Level Four ", "Level Four Respite "}));
}

// Titan's 16 levels: a bar of 16 segments 20 pixels apart from ttx1, growing
// a segment a frame, first frame 0, middle 1, end 2.
TEST_F(Panel, TitansBarRunsThreeHundredTwentyPixelsFromItsStart)
{
    OnMap();
    CInstance* titan = First(kTitan);
    Unlocked(titan);
    Show(titan);
    Global(GameVar::LvlCOMP1).Write(1, 0) = "9";
    Global(GameVar::LvlCOMP1).Write(1, 1) = "4";
    auto spy = DrawSpy();
    RunDraw();
    EXPECT_EQ(Segments(spy, kY0 + 560).size(), 0u) << "the bar starts empty";
    Frames(spy, 3);
    auto growing = Segments(spy, kY0 + 560);
    ASSERT_EQ(growing.size(), 3u);
    EXPECT_EQ(growing[2].Real(1), 2) << "the growing end";
    Frames(spy, 20);
    EXPECT_EQ(Real(selector, GameVar::barCount1), 16);
    const auto bar = Segments(spy, kY0 + 560);
    ASSERT_EQ(bar.size(), 16u);
    const double ttx1 = 55 + kW / 6 - 160;
    for (size_t i = 0; i < bar.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(bar[i].Real(2), ttx1 + 20 * double(i));
        EXPECT_EQ(bar[i].Real(1), i == 0 ? 0 : i == 15 ? 2 : 1);
        EXPECT_EQ(bar[i].Real(0), i == 0 ? 225 : i == 1 ? 224 : 227);
    }
    EXPECT_DOUBLE_EQ(bar.back().Real(2) + 20 - ttx1, 320);
    // The rare bar below it: four segments.
    EXPECT_EQ(Segments(spy, kY0 + 584).size(), 4u);
}

// A 24-level pack at the top grade throughout: 24 gold segments and the
// gold medal; one level short of completion: no medal.
TEST_F(Panel, AllGoldGivesTheGoldMedalAndOneMissingLevelNone)
{
    OnMap();
    CInstance* io = First(kIo);
    Unlocked(io);
    for (int l = 0; l < 24; ++l) Global(GameVar::LvlCOMP1).Write(3, l) = "9";
    struct Case {
        const char* last;
        double silver, gold;
        double medal;
        int gold_segments;
    };
    auto spy = DrawSpy();
    for (const Case& c : {Case{"9", 24, 24, 2, 24}, Case{"1", 24, 23, 1, 23}, Case{"0", 23, 23, 0, 23}}) {
        SCOPED_TRACE(c.last);
        Global(GameVar::LvlCOMP1).Write(3, 23) = c.last;
        Show(io);
        Var(selector, GameVar::completion1A) = c.silver;
        Var(selector, GameVar::completion1B) = c.gold;
        Frames(spy, 30);
        int gold = 0;
        for (const auto& r : Segments(spy, kY0 + 560)) gold += r.Real(0) == 225 ? 1 : 0;
        EXPECT_EQ(gold, c.gold_segments);
        bool found = false;
        for (const auto& r : spy.CallsOf("draw_sprite"))
            if (r.Real(0) == 232 && r.Real(3) == kY0 + 560) {
                found = true;
                EXPECT_EQ(r.Real(1), c.medal);
                EXPECT_DOUBLE_EQ(r.Real(2), 55 + kW / 6 + 240);
            }
        EXPECT_TRUE(found);
    }
}

// In account mode a level played 5 times is completed, 9 times gold; the
// medal needs 99 percent.
TEST_F(Panel, AccountModeReadsThePlayCountsOfTheHost)
{
    OnMap();
    Global(GameVar::gUseLocalData) = 0;
    Global(GameVar::gHostActualID) = 1;
    const double map = Global(GameVar::gAccountLevelPlays).Real();
    Call("ds_map_add", {map, "1_1_0", 5});
    Call("ds_map_add", {map, "1_1_1", 9});
    Call("ds_map_add", {map, "0_1_2", 9});
    Global(GameVar::a_world_silver_percent).Write(1, 1) = 0.985;
    CInstance* titan = First(kTitan);
    Unlocked(titan);
    Show(titan);
    auto spy = DrawSpy();
    Frames(spy, 20);
    const auto bar = Segments(spy, kY0 + 560);
    ASSERT_EQ(bar.size(), 16u);
    EXPECT_EQ(bar[0].Real(0), 224);
    EXPECT_EQ(bar[1].Real(0), 225);
    EXPECT_EQ(bar[2].Real(0), 227) << "another slot's plays";
    for (const auto& r : spy.CallsOf("draw_sprite"))
        if (r.Real(0) == 232 && r.Real(3) == kY0 + 560) {
            EXPECT_EQ(r.Real(1), 0);
        }
    EXPECT_EQ(TextAt(spy, kY0 + 624), "") << "no statistics";
}

TEST_F(Panel, StatisticsShowInLocalModeOnly)
{
    OnMap();
    CInstance* titan = First(kTitan);
    Unlocked(titan);
    Var(titan, GameVar::stat1) = 3;
    Var(titan, GameVar::stat2) = 12;
    Show(titan);
    auto spy = DrawSpy();
    RunDraw();
    EXPECT_EQ(TextAt(spy, kY0 + 624), "Times Played: 3");
    EXPECT_EQ(TextAt(spy, kY0 + 648), "Total Eliminations: 12");
    EXPECT_EQ(spy.CallsOf("draw_set_alpha").back().Real(0), 1) << "the alpha restored";
    Global(GameVar::gUseLocalData) = 0;
    spy.Clear();
    RunDraw();
    EXPECT_EQ(TextAt(spy, kY0 + 624), "");
    // On the tutorial only the texts: no bars, no medals.
    Show(First(kTutorial));
    Global(GameVar::gUseLocalData) = 1;
    Frames(spy, 30);
    EXPECT_EQ(Segments(spy, kY0 + 560).size(), 0u);
    EXPECT_EQ(spy.Count("draw_sprite"), 0);
    EXPECT_EQ(TextAt(spy, kY0 + 624), "");
}

// Locked Europa's goal: 40 percent of Titan's 16 levels, a goal of 7 with
// its marker at ttx1 + 98.4, Titan's completed levels against it.
TEST_F(Panel, LockedEuropasGoalRowAsksSevenOfTitansLevels)
{
    OnMap();
    CInstance* europa = First(kEuropa);
    Var(First(kTitan), GameVar::completion1A) = 5;
    Show(europa);
    auto spy = DrawSpy();
    Frames(spy, 40);
    const double ttx1 = 55 + kW / 6 - 128, ttx2 = 55 + kW / 6 + 128, row = kY0 + 608;
    bool marker = false;
    for (const auto& r : spy.CallsOf("draw_sprite"))
        if (r.Real(0) == 228) {
            marker = true;
            EXPECT_NEAR(r.Real(2), ttx1 + 98.4, 1e-9);
            EXPECT_EQ(r.Real(3), row - 4);
        }
    EXPECT_TRUE(marker);
    std::string numbers;
    for (const auto& r : spy.CallsOf("draw_text"))
        if (r.Real(1) == row) numbers += r.Text(2) + "@" + std::to_string(int(r.Real(0) - ttx2)) + " ";
    EXPECT_EQ(numbers, "5@-42 /@-36 7@-30 ");
    EXPECT_EQ(TextAt(spy, row - 20), "Titan");
    // The three bars: Titan's 16 levels, the 7 asked, the 5 done.
    int levels = 0, asked = 0, done = 0;
    for (const auto& r : spy.CallsOf("draw_sprite_ext")) {
        if (r.Real(3) > row || r.Real(3) < row - 1) continue;
        if (r.Real(0) == 227 && r.Real(8) == 0.6) ++levels;
        if (r.Real(0) == 227 && r.Real(8) == 1) ++asked;
        if (r.Real(0) == 226) ++done;
    }
    EXPECT_EQ(levels, 16);
    EXPECT_EQ(asked, 7);
    EXPECT_EQ(done, 5);
    // A goal world that is locked itself is unnamed.
    SetBuiltin(First(kTitan), GameVar::sprite_index, kLockedSprite);
    spy.Clear();
    RunDraw();
    EXPECT_EQ(TextAt(spy, row - 20), "?????");
}

class Unlock : public Panel {
protected:
    // Europa may be unlocked and is not: its panel runs the sequence.
    void Unlockable()
    {
        europa = First(kEuropa);
        Global(GameVar::localCanUnlock).Write(2) = "1";
        Global(GameVar::localIsUnlocked).Write(2) = "0";
        Show(europa);
    }
    // Frames until the unlock completes (or `limit`): the calls of that frame.
    int UntilUnlocked(GameCalls::CallSpy& spy, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            spy.Clear();
            RunDraw();
            if (Builtin(europa, GameVar::sprite_index) != kLockedSprite) return frame;
        }
        return -1;
    }
    CInstance* europa = nullptr;
};

// The key fades in and turns (capped at 90 degrees after 68 frames, scale
// 1.1 at unlockTurn 91 and 93), the padlock falls with the first key, and
// when it leaves the view the unlock is recorded.
TEST_F(Unlock, TheKeyTurnsThePadlockFallsAndTheWorldUnlocks)
{
    OnMap();
    Unlockable();
    GameCalls::CallSpy spy({"draw_sprite_ext", "audio_play_sound", "steam_set_achievement", "instance_create"});
    for (int frame = 1; frame <= 90; ++frame) {
        SCOPED_TRACE(frame);
        spy.Clear();
        RunDraw();
        if (frame == 1) {
            EXPECT_EQ(Started(spy, 58), 1);
        }
        const double turn = -45 + 2 * frame;
        EXPECT_EQ(Real(selector, GameVar::unlockTurn), turn);
        std::optional<GameCalls::Record> key;
        for (const auto& r : spy.CallsOf("draw_sprite_ext"))
            if (r.Real(0) == 229) key = r;
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->Real(6), std::min(90.0, turn));
        EXPECT_DOUBLE_EQ(key->Real(4), turn == 91 || turn == 93 ? 1.1 : 1);
        if (frame == 67) {
            EXPECT_EQ(key->Real(6), 89);
        }
        if (frame == 68) {
            EXPECT_EQ(key->Real(6), 90);
        }
    }
    EXPECT_EQ(Of(kKey).size(), 0u);
    const int frames = UntilUnlocked(spy, 100);
    ASSERT_GT(frames, 1);
    // The padlock below the view: 450 + lockHeight beyond one view height.
    EXPECT_GT(Real(europa, GameVar::lockHeight), kH - 450);
    EXPECT_EQ(Of(kKey).size(), 2u) << "the first key as the padlock fell, the second as it left";
    EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(2)).Text()), "1");
    EXPECT_EQ(std::string(CValue(Global(GameVar::localIsUnlocked).Read(2)).Text()), "1");
    EXPECT_EQ(Started(spy, 59), 1);
    EXPECT_EQ(spy.Count("steam_set_achievement"), 0) << "no Steam, no achievement";
    EXPECT_EQ(Builtin(europa, GameVar::sprite_index), Real(europa, GameVar::mySprite));
    EXPECT_EQ(Builtin(europa, GameVar::alarm, 0), -1);
    EXPECT_EQ(Real(selector, GameVar::canKey), 1);
    EXPECT_EQ(Real(selector, GameVar::unlockTurn), -45);
    EXPECT_EQ(Real(selector, GameVar::unlockFade), 0);
}

TEST_F(Unlock, WithSteamTheUnlockReportsItsAchievement)
{
    OnMap();
    Global(GameVar::gSteamAPI) = 1;
    Unlockable();
    GameCalls::CallSpy spy({"steam_set_achievement"}, GameCalls::kRecordOnly);
    ASSERT_GT(UntilUnlocked(spy, 200), 0);
    ASSERT_EQ(spy.Count("steam_set_achievement"), 1);
    EXPECT_EQ(spy.Calls()[0].Text(0), "unlock_level_2");
}

// In account mode the host's flags decide, and the unlock is recorded for
// the host; the local progress is left alone.
TEST_F(Unlock, InAccountModeTheHostsWorldUnlocks)
{
    OnMap();
    Global(GameVar::gUseLocalData) = 0;
    Global(GameVar::gHostActualID) = 1;
    Unlockable();
    Global(GameVar::localCanUnlock).Write(2) = "0";
    Global(GameVar::a_can_unlock).Write(1, 2) = 1;
    Global(GameVar::hostUnlocked).Write(2) = 0;
    GameCalls::CallSpy spy({"audio_play_sound"});
    ASSERT_GT(UntilUnlocked(spy, 200), 0);
    EXPECT_EQ(Global(GameVar::hostUnlocked).Read(2).val, 1);
    EXPECT_EQ(std::string(CValue(Global(GameVar::localIsUnlocked).Read(2)).Text()), "0");
    EXPECT_EQ(std::string(CValue(Global(GameVar::localCanUnlock).Read(2)).Text()), "0");
    // Unlocked for the host: no further sequence.
    SetBuiltin(europa, GameVar::sprite_index, kLockedSprite);
    Var(selector, GameVar::unlockTurn) = -45;
    RunDraw();
    EXPECT_EQ(Real(selector, GameVar::unlockTurn), -45);
}

// A view 1600 pixels high: the padlock never leaves it (it stops short of
// 1000 pixels), so the unlock completes once it has fallen past 999.
TEST_F(Unlock, ATallViewUnlocksOnceThePadlockHasAllButFallen)
{
    OnMap();
    HoldView(1600);
    Unlockable();
    GameCalls::CallSpy spy({"audio_play_sound"});
    const int frames = UntilUnlocked(spy, 600);
    ASSERT_GT(frames, 0) << "the world unlocks";
    EXPECT_GT(Real(europa, GameVar::lockHeight), 999);
    EXPECT_GT(frames, 90 + 200) << "not before the padlock has fallen that far";
    EXPECT_EQ(Started(spy, 59), 1);
    EXPECT_EQ(std::string(CValue(Global(GameVar::localIsUnlocked).Read(2)).Text()), "1");
}

// While the moon moves, the sequence pauses where it is.
TEST_F(Unlock, TheSequencePausesWhileTheMoonMoves)
{
    OnMap();
    Unlockable();
    for (int i = 0; i < 10; ++i) RunDraw();
    ASSERT_EQ(Real(selector, GameVar::unlockTurn), -25);
    Var(moon, GameVar::isMoving) = 1;
    for (int i = 0; i < 10; ++i) RunDraw();
    EXPECT_EQ(Real(selector, GameVar::unlockTurn), -25);
}

// An open pod: doors drawn back to 32-pixel strips at the window's top and
// bottom, both at texture row 0, from the door texture's second frame.
TEST_F(Panel, AnOpenPodsDoorsAreStripsAtTheWindowsEdges)
{
    OnMap();
    CInstance* pod = First(kGiftStrange);
    Var(pod, GameVar::airlock_y) = 224;
    Var(pod, GameVar::shakeOffset) = 0;
    Var(pod, GameVar::textHeight) = 0;
    Var(selector, GameVar::target) = Id(pod);
    auto spy = DrawSpy();
    RunDraw();
    ASSERT_EQ(spy.Count("sprite_get_texture"), 1);
    EXPECT_EQ(spy.CallsOf("sprite_get_texture")[0].Real(0), 223);
    EXPECT_EQ(spy.CallsOf("sprite_get_texture")[0].Real(1), 1);
    const auto strips = spy.CallsOf("draw_primitive_begin_texture");
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].Real(0), 5);
    const auto v = spy.CallsOf("draw_vertex_texture");
    ASSERT_EQ(v.size(), 8u);
    const double xx = kCx, yy = 2 * kH + kH / 2;
    const double expected[8][4] = {{xx - 96, yy - 272, 1, 0}, {xx + 96, yy - 272, 0, 0}, {xx - 96, yy - 240, 1, 0},
                                   {xx + 96, yy - 240, 0, 0}, {xx - 96, yy + 240, 0, 0}, {xx + 96, yy + 240, 1, 0},
                                   {xx - 96, yy + 208, 0, 0}, {xx + 96, yy + 208, 1, 0}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(v[size_t(i)].Real(size_t(k)), expected[i][k]) << i << " " << k;
    bool unlocked = false;
    for (const auto& r : spy.CallsOf("draw_text")) unlocked = unlocked || r.Text(2) == "UNLOCKED";
    EXPECT_TRUE(unlocked);
    // The pod's panel shows while the moon moves, the world panel does not.
    Var(moon, GameVar::isMoving) = 1;
    spy.Clear();
    RunDraw();
    EXPECT_EQ(spy.Count("draw_vertex_texture"), 8);
    Var(selector, GameVar::target) = Id(First(kTitan));
    spy.Clear();
    RunDraw();
    EXPECT_EQ(spy.Count("draw_text"), 0);
    EXPECT_EQ(spy.Count("draw_rectangle"), 1) << "the dark panel alone";
}

// Off the world map nothing is drawn, not even the cursor; on the way to
// the lobby the cursor and the dark panel still are.
TEST_F(Panel, TheCursorAndPanelShowOnTheWorldMapAndOnTheWayToTheLobby)
{
    OnMap();
    auto spy = DrawSpy();
    Show(First(kTitan));
    Global(GameVar::LEVEL_STATE) = "MAIN";
    RunDraw();
    EXPECT_TRUE(spy.Calls().empty());
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    RunDraw();
    EXPECT_EQ(spy.Count("draw_self"), 1);
    ASSERT_EQ(spy.Count("draw_rectangle"), 1);
    const auto rect = spy.CallsOf("draw_rectangle")[0];
    EXPECT_EQ(rect.Real(0), kX0);
    EXPECT_EQ(rect.Real(1), kY0);
    EXPECT_DOUBLE_EQ(rect.Real(2), kX0 + kW / 3);
    EXPECT_EQ(rect.Real(3), kY0 + kH);
    EXPECT_EQ(spy.Count("draw_text"), 0);
    const auto cursor = spy.CallsOf("draw_sprite_ext")[0];
    EXPECT_EQ(cursor.Real(0), Builtin(selector, GameVar::sprite_index));
    EXPECT_DOUBLE_EQ(cursor.Real(4), 1.1);
    EXPECT_EQ(cursor.Real(6), Builtin(selector, GameVar::image_angle) + 45);
    EXPECT_DOUBLE_EQ(cursor.Real(8), 0.8);
}

}  // namespace
