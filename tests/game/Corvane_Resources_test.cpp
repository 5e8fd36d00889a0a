// Corvane's resources as the runner loads them: the sprites, fonts, sounds,
// audio groups and shaders that the build's placeholder generator made, at
// the indices and with the frames and sizes the game's code relies on; the
// build's files are what the table gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Font/Font_Text.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/State/Run_Globals.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Game_Indices.h"
#include "support/GameHarness.h"
#include "tests/game/corvane_resources_support.h"
#include "support/NullAudio.h"
#include "support/OffscreenGL.h"
#include "tools/gamedata/Description.h"
#include "tools/mkassets/Placeholders.h"
#include "support/Wait.h"

namespace {

const int kWidth = 320, kHeight = 240;

using CorvaneResources::RealGame;

// A step game that carries the real game's resource tables, so that a test
// can draw and play them from code of its own.
void TakeResources(RunTest::RunHarness& h)
{
    const gdw::Game& real = RealGame();
    h.game.header.windowWidth = kWidth;
    h.game.header.windowHeight = kHeight;
    h.game.options.newAudioEngine = real.options.newAudioEngine;
    CorvaneResources::TakeDrawingResources(h);
    h.game.sounds = real.sounds;
    h.game.audioGroups = real.audioGroups;
    h.game.audio = real.audio;
    h.game.EnsureAudioChunks();
}

// One room of the window's size with one instance of an object whose Draw
// event runs `draw` (and whose step runs `step`).
void OneRoom(RunTest::RunHarness& h, RunTest::Action draw, RunTest::Action step = nullptr)
{
    gdw::Object o("obj_probe");
    if (draw) o.On(gdw::kEvDraw, 0, h.Code("draw", std::move(draw)));
    if (step) o.On(gdw::kEvStep, 0, h.Code("step", std::move(step)));
    const int32_t obj = h.AddObject(o);
    gdw::Room room("rm_probe");
    room.width = kWidth;
    room.height = kHeight;
    room.colour = 0;
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h.AddRoom(room);
}

// The game's code names its resources through the generated indices: each
// one is the resource of that name in the description the game runs on.
TEST(CorvaneIndices, GeneratedNamesAreTheDescriptionsResources)
{
    const gdw::Game& real = RealGame();
    auto name = [](const auto& table, int index) -> std::string {
        if (index < 0 || size_t(index) >= table.size() || !table[size_t(index)]) return "<none>";
        return table[size_t(index)]->name.value_or("<unnamed>");
    };
    struct Case {
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {name(real.objects, GameObj::obj_char), "obj_char"},
        {name(real.objects, GameObj::obj_bullet), "obj_bullet"},
        {name(real.objects, GameObj::CONTROLLER), "CONTROLLER"},
        {name(real.objects, GameObj::obj_selector), "obj_selector"},
        {name(real.sprites, GameSpr::spr_195), "spr_195"},
        {name(real.sounds, GameSnd::snd_53), "snd_53"},
        {name(real.rooms, GameRoom::MENU), "MENU"},
        {name(real.rooms, GameRoom::WIN), "WIN"},
        {name(real.backgrounds, GameBack::bg_36), "bg_36"},
        {name(real.shaders, GameShader::sh_grayscale), "sh_grayscale"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CorvaneResources, TheTablesHoldEveryIndexTheCodeNames)
{
    const gdw::Game& g = RealGame();
    EXPECT_EQ(g.sprites.size(), 235u);
    EXPECT_EQ(g.sounds.size(), 60u);
    EXPECT_EQ(g.fonts.size(), 12u);
    ASSERT_EQ(g.shaders.size(), 9u);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(g.shaders[size_t(i)].has_value()) << "records keep the ids" << i;
    for (int i : {5, 6, 8}) EXPECT_TRUE(g.shaders[size_t(i)]->sources[3].has_value()) << i;
    for (int i : {0, 1, 2, 3, 4, 7}) EXPECT_FALSE(g.shaders[size_t(i)]->sources[3].has_value()) << i;
    for (int i = 0; i < 235; ++i) EXPECT_TRUE(g.sprites[size_t(i)].has_value()) << i;
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(g.fonts[size_t(i)].has_value()) << i;
    // Music in group 1, effects in group 2; every sound has its WAV in its group's table.
    ASSERT_EQ(g.audioGroups.size(), 3u);
    for (int i = 0; i < 60; ++i) {
        const gdw::Sound& s = *g.sounds[size_t(i)];
        EXPECT_EQ(s.group, i <= 12 ? 1 : 2) << i;
        ASSERT_GE(s.audioIndex, 0) << i;
        EXPECT_LT(size_t(s.audioIndex), g.audioGroups[size_t(s.group)]->entries.size()) << i;
    }
    // Every object's sprite names a sprite of the table.
    for (const auto& o : g.objects) {
        if (o && o->sprite >= 0) {
            EXPECT_LT(o->sprite, 235) << *o->name;
        }
    }
}

TEST(CorvaneResources, SpritesHaveTheFramesAndSizesTheCodeUses)
{
    GLTest::OffscreenGL gl{kWidth, kHeight};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    TakeResources(h);
    OneRoom(h, nullptr);
    ASSERT_TRUE(h.Start()) << h.Console();
    struct Case {
        int first, last;  // a range of sprite indices
        int frames;       // at least
        int width = 0;    // exactly, when not 0
    };
    const Case cases[] = {
        {18, 18, 4},    {33, 42, 4},    {140, 143, 4},  {155, 157, 4},  {133, 138, 4}, {57, 66, 8},
        {47, 56, 2},    {12, 14, 2},    {75, 75, 2},    {80, 80, 2},    {193, 193, 2}, {204, 204, 2},
        {213, 213, 2},  {223, 223, 2},  {20, 20, 3},    {201, 201, 3},  {208, 208, 3}, {233, 233, 3},
        {224, 227, 3},  {232, 232, 3},  {178, 178, 5},  {197, 197, 6},  {219, 219, 7}, {218, 218, 7},
        {220, 220, 5, 72}, {222, 222, 2, 72}, {158, 158, 19}, {121, 125, 2}, {160, 168, 3},
    };
    for (const Case& c : cases)
        for (int i = c.first; i <= c.last; ++i) {
            CSprite* s = Sprite_Get(i);
            ASSERT_NE(s, nullptr) << i;
            EXPECT_GE(s->m_numFrames, c.frames) << "sprite " << i;
            if (c.width) {
                EXPECT_EQ(s->m_width, c.width) << "sprite " << i;
            }
        }
    EXPECT_GT(Sprite_Get(195)->m_width, Sprite_Get(0)->m_width) << "the horizon strip is wider than sprite 0";
    // Objects that show a frame per player slot, and the level cursor.
    const gdw::Game& g = RealGame();
    for (int object : {149, 150, 167}) EXPECT_GE(Sprite_Get(g.objects[size_t(object)]->sprite)->m_numFrames, 4) << object;
    EXPECT_GE(Sprite_Get(g.objects[145]->sprite)->m_numFrames, 19);
    EXPECT_GE(Sprite_Get(g.objects[33]->sprite)->m_numFrames, 7) << "the gem's appearing animation";
    // Bullets collide by their precise masks.
    for (int i = 47; i <= 56; ++i) EXPECT_TRUE(Sprite_Get(i)->m_precise) << i;
}

TEST(CorvaneResources, FontsDrawTextAndTheSmallOnesFitALine)
{
    GLTest::OffscreenGL gl{kWidth, kHeight};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    TakeResources(h);
    int font = 0;
    OneRoom(h, [&](CInstance*, CInstance*) {
        Draw_SetFont(font);
        GR_Draw_SetColour(0xFFFFFF);
        Draw_Text(10, 10, "Wg");
    });
    ASSERT_TRUE(h.Start()) << h.Console();
    // Where "Wg" must land, from the font's own glyph records and page
    // texels: the pen starts at x 10, each glyph's texels go to (pen + its
    // offset, 10), and the pen moves on by its advance (and the pair's
    // kerning).  Texels of alpha 128 and more must show; nothing may show
    // outside the glyphs' rectangles (grown by a pixel for filtering).
    for (int f : {0, 1, 2, 3, 6, 8, 9, 10, 11}) {
        SCOPED_TRACE("font " + std::to_string(f));
        font = f;
        h.Tick();
        const gdw::Font& model = *RealGame().fonts.at(size_t(f));
        ASSERT_EQ(model.xscale, 1.0f);
        ASSERT_EQ(model.yscale, 1.0f);
        int pageWidth = 0, pageHeight = 0;
        const std::vector<uint8_t> page = CorvaneResources::EntryAlpha(model.tpage, &pageWidth, &pageHeight);
        ASSERT_FALSE(page.empty());
        std::vector<std::vector<int>> expected(kHeight, std::vector<int>(kWidth, 0));  // 0 outside, 1 box, 2 ink
        int pen = 10, inked = 0;
        const gdw::FontGlyph* previous = nullptr;
        for (char c : std::string("Wg")) {
            const gdw::FontGlyph* glyph = nullptr;
            for (const gdw::FontGlyph& g : model.glyphs)
                if (g.ch == uint16_t(c)) glyph = &g;
            ASSERT_NE(glyph, nullptr) << c;
            if (previous)
                for (const auto& [other, amount] : glyph->kerning)
                    if (other == previous->ch) pen += amount;
            for (int y = -1; y <= glyph->h; ++y)
                for (int x = -1; x <= glyph->w; ++x) {
                    const int px = pen + glyph->offset + x, py = 10 + y;
                    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
                    const bool inside = x >= 0 && y >= 0 && x < glyph->w && y < glyph->h;
                    const bool ink = inside && page[size_t(glyph->y + y) * size_t(pageWidth) + size_t(glyph->x + x)] >= 128;
                    expected[size_t(py)][size_t(px)] = std::max(expected[size_t(py)][size_t(px)], ink ? 2 : 1);
                    inked += ink;
                }
            pen += glyph->advance;
            previous = glyph;
        }
        ASSERT_GT(inked, 0) << "the glyphs have ink";
        int shown = 0, stray = 0;
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool lit = (gl.Pixel(x, y) & 0xFFFFFF) != 0;
                shown += lit && expected[size_t(y)][size_t(x)] == 2;
                stray += lit && expected[size_t(y)][size_t(x)] == 0;
            }
        EXPECT_GE(shown * 100, inked * 95) << shown << " of " << inked << " inked texels show";
        EXPECT_EQ(stray, 0) << "lit pixels outside the glyphs";
    }
    for (int f : {8, 10}) {
        Call("draw_set_font", {f});
        const double height = CallReal("string_height", {"Mg"});
        EXPECT_GT(height, 10.0) << f;
        EXPECT_LE(height, 32.0) << "font " << f << " fits a 32-pixel line";
    }
}

TEST(CorvaneResources, AudioGroupsLoadAndTheirSoundsPlay)
{
    AudioTest::NullAudio audio({.outputChannels = 2, .outputRate = 48000}, false);
    RunTest::RunHarness h;
    TakeResources(h);
    std::vector<double> groupsLoaded;
    const int32_t loaded = h.Code("loaded", [&](CInstance*, CInstance*) {
        CDS_Map* map = DsMap_Get(g_AsyncLoad);
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->FindText("type")->m_value.pRefString->m_pString, "audiogroup_load");
        groupsLoaded.push_back(map->FindText("group_id")->m_value.val);
    });
    const int32_t obj = h.AddObject(gdw::Object("obj_listener").On(gdw::kEvOther, 72, loaded));
    gdw::Room room("rm");
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h.AddRoom(room);
    ASSERT_TRUE(h.Start()) << h.Console();

    h.ClearConsole();
    EXPECT_EQ(Call("audio_play_sound", {2, 10, 0}).Real(), -1.0);
    EXPECT_NE(h.Console().find("Audio Group 1 is not loaded"), std::string::npos) << h.Console();
    EXPECT_EQ(Call("audio_group_load", {1}).Real(), 1.0);
    EXPECT_EQ(Call("audio_group_load", {2}).Real(), 1.0);
    for (int group : {1, 2})
        ASSERT_TRUE(RunnerTest::WaitUntil(
            [&] { return !__atomic_load_n(&AudioGroup_Get(group)->loader->running, __ATOMIC_ACQUIRE); }))
            << "the loader of audio group " << group << " never finished";
    h.Tick(2);
    std::sort(groupsLoaded.begin(), groupsLoaded.end());
    EXPECT_EQ(groupsLoaded, (std::vector<double>{1.0, 2.0}));
    for (int sound : {2, 39}) {
        const double voice = Call("audio_play_sound", {sound, 10, 0}).Real();
        EXPECT_GE(voice, 0.0) << sound;
        EXPECT_TRUE(Audio_IsPlaying(int(voice))) << sound;
    }
    float peak = 0;
    for (float s : audio.Render(1024)) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.01f) << "the synthesised tones reach the output";
}

TEST(CorvaneResources, ShadersCompileAndTheGrayscaleOneEqualsTheChannels)
{
    GLTest::OffscreenGL gl{kWidth, kHeight};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    TakeResources(h);
    bool grey = false;
    OneRoom(h, [&](CInstance*, CInstance*) {
        if (grey) Call("shader_set", {6});
        // Sprite 0's frame, 4 times its size, blended with red.
        SpriteDraw(Sprite_Get(0), 0, 100, 100, 4, 4, 0, 0x0000FF, 1);
        if (grey) Call("shader_reset");
    });
    ASSERT_TRUE(h.Start()) << h.Console();
    for (int i : {5, 6, 8}) EXPECT_EQ(Call("shader_is_compiled", {i}).Real(), 1.0) << i << h.Console();
    for (int i : {0, 4, 7}) EXPECT_EQ(Call("shader_is_compiled", {i}).Real(), 0.0) << "an unused slot " << i;
    h.Tick();
    const uint32_t red = gl.Pixel(100 - 40, 100 - 40) & 0xFFFFFF;  // 0xBBGGRR
    EXPECT_NE(red & 0xFF, 0u);
    EXPECT_EQ(red >> 8, 0u) << "blended with red only red is left";
    grey = true;
    h.Tick();
    const uint32_t p = gl.Pixel(100 - 40, 100 - 40);
    const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    EXPECT_GT(r, 0u);
    EXPECT_NEAR(double(r), double(g), 1.0);
    EXPECT_NEAR(double(g), double(b), 1.0);
}

// The build made its files from the table; making them again gives the same
// bytes, so a second build changes nothing.
TEST(CorvaneResources, TheBuildsFilesAreWhatTheTableGives)
{
    const std::string description = GAME_DESCRIPTION_PATH;
    const std::string dataDir = description.substr(0, description.rfind('/'));
    std::ifstream in(dataDir + "/placeholders.table", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    placeholders::Options options;
    options.numbered = CORVANE_NUMBERED_ASSETS;  // the look the build was configured with
    const std::vector<placeholders::GeneratedFile> files =
        placeholders::Generate(table, dataDir, dataDir + "/placeholders.table", options);
    ASSERT_GT(files.size(), 60u);
    for (const placeholders::GeneratedFile& f : files) {
        std::ifstream built(std::string(GAME_INCLUDE_DIR) + "/" + f.name, std::ios::binary);
        ASSERT_TRUE(built) << f.name;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(bytes == f.bytes) << f.name << " differs from a new generation";
    }
}

}  // namespace
