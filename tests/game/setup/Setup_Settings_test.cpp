// "settings.ini": the file of defaults that start-up writes when there is
// none, the options it reads (whatever the file holds), and what
// scr_saveGame writes back.

#include <vector>

#include "game/setup/Setup_Settings.h"
#include "start_test_support.h"

namespace {

using namespace StartTest;

struct Expect {
    const LinkNameRecord* global;
    double value;
};

// The options with their defaults, OPTION_RUMBLE aside.
std::vector<Expect> Defaults()
{
    return {{&GameVar::FX_WAVE, 1},          {&GameVar::FX_BLUR, 1},
            {&GameVar::PARTICLE_TOGGLE, 1},  {&GameVar::OPTION_RESOLUTION, -1},
            {&GameVar::OPTION_SCALING, 0},   {&GameVar::OPTION_AA, 0},
            {&GameVar::OPTION_VSYNC, 1},     {&GameVar::OPTION_SHAKE, 1},
            {&GameVar::OPTION_FULLSCREEN, 1}, {&GameVar::OPTION_AUDIO_MASTER, 100},
            {&GameVar::OPTION_AUDIO_MUSIC, 100}, {&GameVar::OPTION_AUDIO_SFX, 100}};
}

std::vector<Expect> With(std::vector<Expect> options, const LinkNameRecord& global, double value)
{
    for (Expect& e : options)
        if (e.global == &global) e.value = value;
    return options;
}

void ExpectOptions(const std::vector<Expect>& expected, const std::string& rumble, const char* what)
{
    for (const Expect& e : expected) {
        const CCell cell = Global(*e.global);
        EXPECT_EQ(RValue_Kind(*cell.Get()), VALUE_REAL) << what << ": " << e.global->name;
        EXPECT_DOUBLE_EQ(cell.Real(), e.value) << what << ": " << e.global->name;
    }
    EXPECT_EQ(RowLength(GameVar::OPTION_RUMBLE), 8) << what;
    EXPECT_EQ(Row(GameVar::OPTION_RUMBLE, 0, 8), rumble) << what;
}

// scr_saveGame run by the start-up instance.
void SaveGame(RunTest::RunHarness& h)
{
    std::vector<CInstance*> init = h.InstancesOf(49);
    ASSERT_EQ(init.size(), 1u);
    RValue result = RValue_MakeUndefined();
    qvl_Script_scr_saveGame(init[0], init[0], &result, 0, nullptr);
    RValue_Release(&result);
}

TEST(SetupSettings, AFirstStartWritesEveryKeyWithItsDefaultText)
{
    CorvaneStart game(false);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    const Ini ini = ParseIni(game.Saved("settings.ini"));
    const Ini expected = {
        {"Graphics",
         {{"Wave Effect", "1"}, {"Blur Effect", "1"}, {"Particles", "1"}, {"Resolution", "-1"},
          {"Scaling Mode", "0"}, {"AA", "0"}, {"Vsync", "1"}, {"ScreenShake", "1"}, {"FullScreen", "1"}}},
        {"Audio", {{"Master Volume", "100"}, {"Music Volume", "100"}, {"Sfx Volume", "100"}}},
        {"Gameplay",
         {{"Keyboard Players", "-1"}, {"Walk off ledges", "0"}, {"Controller Rumble 1", "1"},
          {"Controller Rumble 2", "1"}, {"Controller Rumble 3", "1"}, {"Controller Rumble 4", "1"}}},
    };
    EXPECT_EQ(ini, expected);
    EXPECT_EQ(KeyCount(ini), 18u);
    ExpectOptions(Defaults(), "1,1,1,1,1,1,1,1", "no file");
}

TEST(SetupSettings, StartUpReadsWhatTheFileHoldsAndDefaultsTheRest)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<Expect> options;
        std::string rumble;
    };
    const Case cases[] = {
        {"master volume only", "[Audio]\r\nMaster Volume=\"40\"\r\n",
         With(Defaults(), GameVar::OPTION_AUDIO_MASTER, 40), "1,1,1,1,1,1,1,1"},
        {"a fraction", "[Graphics]\r\nScaling Mode=\"2.5\"\r\n", With(Defaults(), GameVar::OPTION_SCALING, 2.5),
         "1,1,1,1,1,1,1,1"},
        {"no number", "[Graphics]\r\nResolution=\"abc\"\r\nAA=\"x\"\r\n",
         With(Defaults(), GameVar::OPTION_RESOLUTION, 0), "1,1,1,1,1,1,1,1"},
        {"rumble off", "[Gameplay]\r\nController Rumble 1=\"0\"\r\nController Rumble 2=\"0\"\r\n"
                       "Controller Rumble 3=\"0\"\r\nController Rumble 4=\"0\"\r\n",
         Defaults(), "0,0,0,0,1,1,1,1"},
        {"options off", "[Graphics]\r\nWave Effect=\"0\"\r\nFullScreen=\"0\"\r\n[Audio]\r\nSfx Volume=\"7\"\r\n",
         With(With(With(Defaults(), GameVar::FX_WAVE, 0), GameVar::OPTION_FULLSCREEN, 0), GameVar::OPTION_AUDIO_SFX,
              7),
         "1,1,1,1,1,1,1,1"},
        // Damaged files: read as far as they make sense, never a failed start.
        {"binary junk", std::string("\x00\xff[\x01\x02=\"\n\x7f", 10), Defaults(), "1,1,1,1,1,1,1,1"},
        {"cut off in a key", "[Graphics]\r\nVsync=\"0\"\r\nResolu", With(Defaults(), GameVar::OPTION_VSYNC, 0),
         "1,1,1,1,1,1,1,1"},
        {"empty", "", Defaults(), "1,1,1,1,1,1,1,1"},
    };
    for (const Case& c : cases) {
        CorvaneStart game(false);
        game.Save("settings.ini", c.file);
        ASSERT_TRUE(game.h.Start()) << c.name << "\n" << game.h.Console();
        ExpectOptions(c.options, c.rumble, c.name);
        EXPECT_EQ(game.Saved("settings.ini"), c.file) << c.name << ": an existing file is only read at start";
    }
}

TEST(SetupSettings, SavingWritesTheOptionsAndKeepsWhatElseTheFileHolds)
{
    CorvaneStart game(false);
    game.Save("settings.ini",
              "[Audio]\r\nMaster Volume=\"40\"\r\n[Mine]\r\nNote=\"hand-made\"\r\n[Graphics]\r\nScaling Mode=\"2.5\"\r\n");
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    Global(GameVar::OPTION_RUMBLE).Write(2) = 0;
    SaveGame(game.h);
    Ini ini = ParseIni(game.Saved("settings.ini"));
    EXPECT_EQ(ini["Audio"]["Master Volume"], "40");
    EXPECT_EQ(ini["Graphics"]["Scaling Mode"], "2.50");
    EXPECT_EQ(ini["Graphics"]["Resolution"], "-1");
    EXPECT_EQ(ini["Gameplay"]["Controller Rumble 3"], "0");
    EXPECT_EQ(ini["Mine"]["Note"], "hand-made");
    ini.erase("Mine");
    EXPECT_EQ(KeyCount(ini), 16u) << "the twelve options and four rumble keys; the two carried keys are not written";
    EXPECT_EQ(ini["Gameplay"].count("Walk off ledges"), 0u);
    EXPECT_EQ(ini["Gameplay"].count("Keyboard Players"), 0u);

    // A second save changes nothing.
    const std::string once = game.Saved("settings.ini");
    SaveGame(game.h);
    EXPECT_EQ(game.Saved("settings.ini"), once);
}

TEST(SetupSettings, AFileThatVanishedIsMadeAgainWithTheOptionsChosenSinceStart)
{
    CorvaneStart game(false);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    Global(GameVar::OPTION_AUDIO_MUSIC) = 35;
    Global(GameVar::OPTION_SHAKE) = 0;
    std::filesystem::remove(game.h.SaveDir() + "/settings.ini");
    SaveGame(game.h);
    EXPECT_DOUBLE_EQ(Global(GameVar::OPTION_AUDIO_MUSIC).Real(), 35) << "the choice is kept, not reset";
    EXPECT_DOUBLE_EQ(Global(GameVar::OPTION_SHAKE).Real(), 0);
    Ini ini = ParseIni(game.Saved("settings.ini"));
    EXPECT_EQ(ini["Audio"]["Music Volume"], "35");
    EXPECT_EQ(ini["Graphics"]["ScreenShake"], "0");
    EXPECT_EQ(ini["Audio"]["Master Volume"], "100");
    EXPECT_EQ(ini["Gameplay"]["Walk off ledges"], "0");
    EXPECT_EQ(ini["Gameplay"].count("Keyboard Players"), 0u);
    EXPECT_EQ(KeyCount(ini), 17u);
}

TEST(SetupSettings, OnTheConsoleTheWaveEffectIsAlwaysOn)
{
    CorvaneStart game(false);
    game.Save("settings.ini", "[Graphics]\r\nWave Effect=\"0\"\r\nBlur Effect=\"0\"\r\n");
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    EXPECT_DOUBLE_EQ(Global(GameVar::FX_WAVE).Real(), 0) << "read here";
    const std::vector<CInstance*> init = game.h.InstancesOf(49);
    ASSERT_EQ(init.size(), 1u);
    ConsoleOsType console;
    CGameCode g("test", init[0], init[0]);
    Setup_Settings_ReadAtStart(g);
    EXPECT_DOUBLE_EQ(Global(GameVar::FX_WAVE).Real(), 1);
    EXPECT_DOUBLE_EQ(Global(GameVar::FX_BLUR).Real(), 0) << "the other keys are read as before";
}

}  // namespace
