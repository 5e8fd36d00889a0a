// "settings.ini": the file of defaults that start-up writes when there is
// none, the options it reads (whatever the file holds), and what
// scr_saveGame writes back.

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Sound/Audio_Main.h"
#include "game/setup/Setup_Settings.h"
#include "start_test_support.h"

// Runs the real game's start-up against a settings file and compares three things: the option
// globals, the file's keys and the gains of the mixer. A file has to be put in place with Save
// before Start, since start-up is what reads it; from then on the globals hold the choices and
// SaveGame turns them back into text. Expected globals are built as Defaults with single values
// replaced through With, and ExpectOptions checks them. Written files are parsed with ParseIni, so
// those checks look at keys and values, while comparisons of Saved text look at the exact bytes.
void qvl_Object_INITIALIZE_Other_5(CInstance* self, CInstance* other);

namespace {

using namespace StartTest;

// One global and the number it should hold. The pointer also serves as the entry's identity: With
// finds an entry by the address of its record, not by its name.
struct Expect {
    const LinkNameRecord* global;
    double value;
};

// The options with their defaults, OPTION_RUMBLE aside.
std::vector<Expect> Defaults()
{
    // The same twelve values stand as texts in the first-start test, so a changed default has to
    // be changed in both places. The order is free, as entries are found by address.
    return {{&GameVar::FX_WAVE, 1},          {&GameVar::FX_BLUR, 1},
            {&GameVar::PARTICLE_TOGGLE, 1},  {&GameVar::OPTION_RESOLUTION, -1},
            {&GameVar::OPTION_SCALING, 0},   {&GameVar::OPTION_AA, 0},
            {&GameVar::OPTION_VSYNC, 1},     {&GameVar::OPTION_SHAKE, 1},
            {&GameVar::OPTION_FULLSCREEN, 1}, {&GameVar::OPTION_AUDIO_MASTER, 100},
            {&GameVar::OPTION_AUDIO_MUSIC, 100}, {&GameVar::OPTION_AUDIO_SFX, 100}};
}

// Takes the list by value and returns the changed copy, so calls can be nested to replace several
// values: With(With(Defaults(), FX_WAVE, 0), OPTION_FULLSCREEN, 0) changes two entries and leaves
// ten. A global that is not in the list changes nothing and raises no error.
std::vector<Expect> With(std::vector<Expect> options, const LinkNameRecord& global, double value)
{
    for (Expect& e : options)
        if (e.global == &global) e.value = value;
    return options;
}

// Compares the globals, not the file. The rumble row is passed as one text of eight values joined
// by commas, and `what` names the case in each failure message.
void ExpectOptions(const std::vector<Expect>& expected, const std::string& rumble, const char* what)
{
    for (const Expect& e : expected) {
        const CCell cell = Global(*e.global);
        // The kind is checked apart from the value, so an option left as text fails here even if
        // it would convert to the right number.
        EXPECT_EQ(RValue_Kind(*cell.Get()), VALUE_REAL) << what << ": " << e.global->name;
        EXPECT_DOUBLE_EQ(cell.Real(), e.value) << what << ": " << e.global->name;
    }
    // The row has eight entries but the file has keys for the first four only; the last four stay
    // 1 even when all four keys are 0, which gives "0,0,0,0,1,1,1,1".
    EXPECT_EQ(RowLength(GameVar::OPTION_RUMBLE), 8) << what;
    EXPECT_EQ(Row(GameVar::OPTION_RUMBLE, 0, 8), rumble) << what;
}

// scr_saveGame run by the start-up instance.
void SaveGame(RunTest::RunHarness& h)
{
    std::vector<CInstance*> init = h.InstancesOf(49);
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on with a file that was not saved.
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
    // Compares whole sections, so a missing key, an extra key or another spelling of the same
    // number ("1.0" for "1") fails.
    EXPECT_EQ(ini, expected);
    // 9 graphics, 3 audio and 6 gameplay keys. Two of the 18, "Keyboard Players" and "Walk off
    // ledges", have no entry in Defaults.
    EXPECT_EQ(KeyCount(ini), 18u);
    ExpectOptions(Defaults(), "1,1,1,1,1,1,1,1", "no file");
}

// Each case starts a game of its own, so no option carries over from the case before. A rejected
// key takes its default and leaves the other keys alone: in the cut-off file Vsync is still read
// as 0, though the line after it is broken.
TEST(SetupSettings, StartUpReadsWhatTheFileHoldsAndDefaultsTheRest)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<Expect> options;
        std::string rumble;
    };
    // Values are the raw file text. Blanks around a number and exponents are accepted (" 0 " reads
    // as 0, "1e1" as 10), and a fraction is kept for a volume but rejected for a whole-number
    // option. The binary case passes its length, because its first byte is zero and would
    // otherwise end the string at once.
    const Case cases[] = {
        {"master volume only", "[Audio]\r\nMaster Volume=\"40\"\r\n",
         With(Defaults(), GameVar::OPTION_AUDIO_MASTER, 40), "1,1,1,1,1,1,1,1"},
        {"a fraction", "[Audio]\r\nMusic Volume=\"42.5\"\r\n", With(Defaults(), GameVar::OPTION_AUDIO_MUSIC, 42.5),
         "1,1,1,1,1,1,1,1"},
        {"a fraction where a whole number is meant", "[Graphics]\r\nScaling Mode=\"0.5\"\r\nResolution=\"2.5\"\r\n",
         Defaults(), "1,1,1,1,1,1,1,1"},
        {"no number", "[Graphics]\r\nResolution=\"abc\"\r\nAA=\"x\"\r\n", Defaults(), "1,1,1,1,1,1,1,1"},
        {"the ends of each range",
         "[Graphics]\r\nResolution=\"5\"\r\nScaling Mode=\"-1\"\r\nAA=\"8\"\r\nVsync=\" 0 \"\r\n"
         "[Audio]\r\nMaster Volume=\"0\"\r\nMusic Volume=\"100.0\"\r\nSfx Volume=\"1e1\"\r\n",
         With(With(With(With(With(With(With(Defaults(), GameVar::OPTION_RESOLUTION, 5), GameVar::OPTION_SCALING, -1),
                                 GameVar::OPTION_AA, 8),
                            GameVar::OPTION_VSYNC, 0),
                       GameVar::OPTION_AUDIO_MASTER, 0),
                  GameVar::OPTION_AUDIO_MUSIC, 100),
             GameVar::OPTION_AUDIO_SFX, 10),
         "1,1,1,1,1,1,1,1"},
        // One step past each end of each range, and between the allowed
        // levels of antialiasing and of the switches: each key as if it
        // were not there.
        {"just above each range",
         "[Graphics]\r\nResolution=\"6\"\r\nScaling Mode=\"2\"\r\nAA=\"9\"\r\nVsync=\"2\"\r\nFullScreen=\"2\"\r\n"
         "[Audio]\r\nMaster Volume=\"100.5\"\r\nMusic Volume=\"101\"\r\nSfx Volume=\"100.000001\"\r\n"
         "[Gameplay]\r\nController Rumble 1=\"2\"\r\n",
         Defaults(), "1,1,1,1,1,1,1,1"},
        {"just below each range",
         "[Graphics]\r\nResolution=\"-2\"\r\nScaling Mode=\"-2\"\r\nAA=\"-1\"\r\nVsync=\"-1\"\r\n"
         "ScreenShake=\"-1\"\r\n[Audio]\r\nMaster Volume=\"-0.5\"\r\nMusic Volume=\"-1\"\r\n"
         "Sfx Volume=\"-0.000001\"\r\n[Gameplay]\r\nController Rumble 2=\"-1\"\r\n",
         Defaults(), "1,1,1,1,1,1,1,1"},
        {"between the allowed levels",
         "[Graphics]\r\nAA=\"3\"\r\nWave Effect=\"0.5\"\r\n[Gameplay]\r\nController Rumble 3=\"0.5\"\r\n",
         Defaults(), "1,1,1,1,1,1,1,1"},
        {"an antialiasing level between the ends", "[Graphics]\r\nAA=\"2\"\r\n", With(Defaults(), GameVar::OPTION_AA, 2),
         "1,1,1,1,1,1,1,1"},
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

// Saving merges into an existing file: the foreign section survives, missing option keys are
// added, and a known key with an unusable value is overwritten by what start-up put in its place.
TEST(SetupSettings, SavingWritesTheOptionsAndKeepsWhatElseTheFileHolds)
{
    CorvaneStart game(false);
    game.Save("settings.ini",
              "[Audio]\r\nMaster Volume=\"40\"\r\nSfx Volume=\"2.5\"\r\n[Mine]\r\nNote=\"hand-made\"\r\n"
              "[Graphics]\r\nScaling Mode=\"2.5\"\r\n");
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    // The row counts from 0 and the keys from 1, so entry 2 is "Controller Rumble 3".
    Global(GameVar::OPTION_RUMBLE).Write(2) = 0;
    SaveGame(game.h);
    Ini ini = ParseIni(game.Saved("settings.ini"));
    EXPECT_EQ(ini["Audio"]["Master Volume"], "40");
    EXPECT_EQ(ini["Audio"]["Sfx Volume"], "2.50") << "a fraction is written with two decimals";
    EXPECT_EQ(ini["Graphics"]["Scaling Mode"], "0") << "no such mode: the default";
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
    // Compares the full text, so a save that appended keys again or moved sections would fail.
    EXPECT_EQ(game.Saved("settings.ini"), once);
}

// Whatever a key holds, its option starts within its range (a text that is
// no number, or a number outside the range, as the option's default), and
// the next save writes values within the ranges, so that no volume reaches
// the mixer beyond full scale and no window size is made up.
TEST(SetupSettings, EveryOptionStartsWithinItsRangeWhateverTheFileHolds)
{
    // One key of the file with the limits its written value must keep. The limits are only the two
    // ends: AA allows 0 to 8 here, and the gaps between its levels are covered by the "between the
    // allowed levels" case above.
    struct Key {
        const char* section;
        const char* key;
        const LinkNameRecord* global;  // null: a rumble key
        double low, high;              // the range
        bool whole;                    // whole numbers only
    };
    const Key keys[] = {
        {"Graphics", "Wave Effect", &GameVar::FX_WAVE, 0, 1, true},
        {"Graphics", "Blur Effect", &GameVar::FX_BLUR, 0, 1, true},
        {"Graphics", "Particles", &GameVar::PARTICLE_TOGGLE, 0, 1, true},
        {"Graphics", "Resolution", &GameVar::OPTION_RESOLUTION, -1, 5, true},
        {"Graphics", "Scaling Mode", &GameVar::OPTION_SCALING, -1, 1, true},
        {"Graphics", "AA", &GameVar::OPTION_AA, 0, 8, true},
        {"Graphics", "Vsync", &GameVar::OPTION_VSYNC, 0, 1, true},
        {"Graphics", "ScreenShake", &GameVar::OPTION_SHAKE, 0, 1, true},
        {"Graphics", "FullScreen", &GameVar::OPTION_FULLSCREEN, 0, 1, true},
        {"Audio", "Master Volume", &GameVar::OPTION_AUDIO_MASTER, 0, 100, false},
        {"Audio", "Music Volume", &GameVar::OPTION_AUDIO_MUSIC, 0, 100, false},
        {"Audio", "Sfx Volume", &GameVar::OPTION_AUDIO_SFX, 0, 100, false},
        {"Gameplay", "Controller Rumble 1", nullptr, 0, 1, true},
        {"Gameplay", "Controller Rumble 2", nullptr, 0, 1, true},
        {"Gameplay", "Controller Rumble 3", nullptr, 0, 1, true},
        {"Gameplay", "Controller Rumble 4", nullptr, 0, 1, true},
    };
    struct Case {
        const char* text;
        double volume;  // what the volumes read as (the others take their defaults)
    };
    // A bad volume becomes the default, not the nearest end of the range: "-5" gives 100, where
    // clamping would give 0. "0x10" and "5 loud" count as no number, although strtod would read 16
    // and 5 from them. "4.999999" is a valid volume, but for the whole-number options it is a
    // fraction and so gives their defaults.
    const Case cases[] = {{"inf", 100},  {"-inf", 100},     {"nan", 100},  {"1e30", 100},   {"1e400", 100},
                          {"-5", 100},   {"200", 100},      {"loud", 100}, {"0x10", 100},   {"5 loud", 100},
                          {"", 100},     {"4.999999", 4.999999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("every key \"") + c.text + "\"");
        std::string file;
        const char* section = "";
        for (const Key& k : keys) {
            // Writes a header whenever the section changes, and remembers the new section in the
            // same expression. The keys therefore have to stay grouped by section in the table; as
            // they stand, 16 keys give three headers.
            if (strcmp(section, k.section) != 0) file += std::string("[") + (section = k.section) + "]\r\n";
            file += std::string(k.key) + "=\"" + c.text + "\"\r\n";
        }
        CorvaneStart game(false);
        game.Save("settings.ini", file);
        ASSERT_TRUE(game.h.Start()) << game.h.Console();
        std::vector<Expect> expected = Defaults();
        for (const LinkNameRecord* volume :
             {&GameVar::OPTION_AUDIO_MASTER, &GameVar::OPTION_AUDIO_MUSIC, &GameVar::OPTION_AUDIO_SFX})
            expected = With(expected, *volume, c.volume);
        ExpectOptions(expected, "1,1,1,1,1,1,1,1", c.text);

        // The room end hands the volumes to the mixer: gains within 0 to 1.
        const std::vector<CInstance*> init = game.h.InstancesOf(49);
        ASSERT_EQ(init.size(), 1u);
        // Called directly, so the event runs while the game stays in its room.
        qvl_Object_INITIALIZE_Other_5(init[0], init[0]);
        EXPECT_GE(Audio_GetMasterGain(0), 0.0);
        EXPECT_LE(Audio_GetMasterGain(0), 1.0);

        SaveGame(game.h);
        Ini ini = ParseIni(game.Saved("settings.ini"));
        // Only the form and range of the written text are checked, since a fraction such as
        // 4.999999 may be rounded on saving.
        for (const Key& k : keys) {
            const std::string text = ini[k.section][k.key];
            char* end = nullptr;
            const double v = strtod(text.c_str(), &end);
            // strtod leaves `end` at the first character it could not use, so anything after the
            // number fails. An empty text would also end at the terminator, hence the separate
            // test.
            EXPECT_TRUE(!text.empty() && *end == '\0') << k.key << " written as \"" << text << "\"";
            // strtod accepts "inf" and "nan" as numbers, so passing the check above does not yet
            // make the value usable.
            EXPECT_TRUE(std::isfinite(v) && v >= k.low && v <= k.high) << k.key << " written as \"" << text << "\"";
            if (k.whole) {
                EXPECT_EQ(v, std::floor(v)) << k.key << " written as \"" << text << "\"";
            }
        }
    }
}

// The options are changed before the file is removed, so the rebuilt file can only have got 35 and
// 0 from the globals.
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
    // The twelve options, four rumble keys and "Walk off ledges". That is one key fewer than a
    // first start writes, and one more than a save into an existing file that lacks both carried
    // keys.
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
    // Has to be declared before the second read. The same file gave a wave effect of 0 at start;
    // read again with this object in place, it gives 1.
    ConsoleOsType console;
    CGameCode g("test", init[0], init[0]);
    Setup_Settings_ReadAtStart(g);
    EXPECT_DOUBLE_EQ(Global(GameVar::FX_WAVE).Real(), 1);
    EXPECT_DOUBLE_EQ(Global(GameVar::FX_BLUR).Real(), 0) << "the other keys are read as before";
}

}  // namespace
