// Corvane's start-up object: the application surface sized by "Resolution"
// and the GUI layer the game area,
// the roster, slots and keyboard layouts, leaving the first room only once
// both audio groups and both fonts are ready, and the volume options applied
// when that room ends.

#include <atomic>
#include <thread>

#include "Files/Graphics/GR_DrawState.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "start_test_support.h"
#include "support/Wait.h"

namespace {

using namespace StartTest;

TEST(SetupStart, ResolutionSizesTheApplicationSurface)
{
    struct Case {
        const char* resolution;
        int width, height;
        double ratio;  // height / width, written out
    };
    // The harness's display is 1280 x 720; rows beyond the table of sizes,
    // and fractions, which name no row, count as the display's size, as -1
    // does.
    const Case cases[] = {{"4", 1920, 1080, 0.5625},    {"0", 1280, 720, 0.5625},  {"2", 1366, 768, 0.5622254758418741},
                          {"5", 3840, 2160, 0.5625},    {"4.5", 1280, 720, 0.5625}, {"-1", 1280, 720, 0.5625},
                          {"4.999999", 1280, 720, 0.5625},
                          {"9", 1280, 720, 0.5625},     {"6", 1280, 720, 0.5625},  {"-3", 1280, 720, 0.5625}};
    for (const Case& c : cases) {
        CorvaneStart game(false);
        game.Save("settings.ini", std::string("[Graphics]\r\nResolution=\"") + c.resolution + "\"\r\n");
        ASSERT_TRUE(game.h.Start()) << c.resolution << "\n" << game.h.Console();
        EXPECT_DOUBLE_EQ(Global(GameVar::display_width).Real(), 1280) << c.resolution;
        EXPECT_DOUBLE_EQ(Global(GameVar::display_height).Real(), 720) << c.resolution;
        EXPECT_DOUBLE_EQ(Global(GameVar::display_effective_width).Real(), c.width) << c.resolution;
        EXPECT_DOUBLE_EQ(Global(GameVar::display_effective_height).Real(), c.height) << c.resolution;
        EXPECT_NEAR(Global(GameVar::display_ratio).Real(), c.ratio, 1e-14) << c.resolution;
        EXPECT_EQ(g_ApplicationSurfaceResizeWidth, c.width) << c.resolution;
        EXPECT_EQ(g_ApplicationSurfaceResizeHeight, c.height) << c.resolution;
        // The GUI layer is the 1920 x 1080 game area at every size (the
        // score tally's panels, 1488 wide, and the warnings lay it out so).
        EXPECT_EQ(g_GuiWidth, 1920) << c.resolution;
        EXPECT_EQ(g_GuiHeight, 1080) << c.resolution;
        EXPECT_EQ(game.h.Console().find("ERROR"), std::string::npos) << c.resolution << "\n" << game.h.Console();
    }
}

TEST(SetupStart, RosterSlotsAndKeyboardLayouts)
{
    CorvaneStart game(false);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    EXPECT_DOUBLE_EQ(Global(GameVar::charSpriteMapMax).Real(), 9);
    EXPECT_DOUBLE_EQ(Global(GameVar::gGaryNumber).Real(), 5);
    EXPECT_EQ(Text(Global(GameVar::charNameMap).Read(5)), "Lost Gary");
    EXPECT_EQ(Row(GameVar::charSpriteMap, 0, 10), "37,38,35,36,33,40,41,39,42,34");
    EXPECT_EQ(Row(GameVar::charBulletMap, 0, 10), "57,59,61,63,65,69,55,67,53,51");
    EXPECT_EQ(Row(GameVar::charTailMap, 0, 10), "58,60,62,64,66,70,56,68,54,52");
    EXPECT_EQ(Row(GameVar::charOverwriteMap, 0, 10), "1,1,1,1,0,1,1,1,1,1");
    // Colours are 0xBBGGRR.
    EXPECT_DOUBLE_EQ(Global(GameVar::charColourMap).Read(2).val, 250 + 140 * 256 + 13 * 65536);
    EXPECT_DOUBLE_EQ(Global(GameVar::a_c_player).Read(3).val, 251 + 137 * 256 + 68 * 65536);
    EXPECT_EQ(Row(GameVar::a_player_colours, 1, 3), "241,64,255");

    EXPECT_EQ(Row(GameVar::a_player_controls, 0, 12), "68,87,65,83,39,38,37,40,78,71,86,66");
    EXPECT_EQ(Row(GameVar::a_player_controls, 1, 8), "76,73,74,75,39,38,37,40");
    EXPECT_EQ(RowLength(GameVar::a_player_controls, 1), 8);
    for (int row : {2, 3}) {
        EXPECT_EQ(Row(GameVar::a_player_controls, row, 8), "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL");
        EXPECT_EQ(RowLength(GameVar::a_player_controls, row), 8);
    }
    EXPECT_EQ(Row(GameVar::a_players, 0, 4), "DISCONNECTED,DISCONNECTED,DISCONNECTED,DISCONNECTED");
    EXPECT_EQ(Row(GameVar::a_player_character_assignment, 0, 4), "0,1,2,3");
    EXPECT_EQ(Row(GameVar::a_rumble, 7, 3), "0,0,0");
    EXPECT_DOUBLE_EQ(Global(GameVar::tileSet).Real(), -4);
    EXPECT_DOUBLE_EQ(Global(GameVar::roomPrevious).Real(), -4);
}

// Holds the loader of audio group 2 until released, so that group 1's
// result comes alone; released (and the hook removed) when it goes, before
// the harness joins the loaders.
std::atomic<bool> g_holdGroup2{false};
class HoldGroup2 {
public:
    HoldGroup2()
    {
        g_holdGroup2 = true;
        AudioGroup_SetLoaderHook([](const CAudioGroup* group) {
            while (group->id == 2 && g_holdGroup2.load()) std::this_thread::yield();
        });
    }
    ~HoldGroup2() { Release(); }
    void Release()
    {
        g_holdGroup2 = false;
        AudioGroup_SetLoaderHook(nullptr);
    }
};

// Ticks until the group's loader has ended and its result was dispatched.
void TickUntilLoaded(RunTest::RunHarness& h, int group)
{
    CAudioGroup* g = AudioGroup_Get(group);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return AudioGroup_IsLoaded(group); }, [&] { h.Tick(); }))
        << "audio group " << group << " never finished loading";
    h.Tick();
}

TEST(SetupStart, TheFirstRoomIsLeftOnTheResultThatCompletesBothGroups)
{
    CorvaneStart game;
    game.Save("settings.ini", "[Audio]\r\nMaster Volume=\"40\"\r\nMusic Volume=\"50\"\r\nSfx Volume=\"20\"\r\n");
    HoldGroup2 hold;
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    ASSERT_TRUE(Global(GameVar::fnt_notice).Real() >= 0 && Global(GameVar::fnt_futura).Real() >= 0);
    TickUntilLoaded(game.h, 1);
    EXPECT_FALSE(AudioGroup_IsLoaded(2));
    EXPECT_EQ(Current_Room, 0) << "group 1's result alone changes nothing";
    EXPECT_DOUBLE_EQ(Audio_GetMasterGain(0), 1.0);

    hold.Release();
    TickUntilLoaded(game.h, 2);
    game.h.Tick();
    EXPECT_EQ(Current_Room, 1);
    EXPECT_NEAR(Audio_GetMasterGain(0), 0.4, 1e-6) << "the first room's end applies the volume options";
    game.h.Tick(2);
    EXPECT_NEAR(Audio_GetSoundGain(0), 0.5, 1e-6) << "music, group 1";
    EXPECT_NEAR(Audio_GetSoundGain(13), 0.2, 1e-6) << "effects, group 2";
}

}  // namespace
