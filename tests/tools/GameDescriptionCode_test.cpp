// The statements a compiled game's description is written with: included
// files, the code entries named after what they belong to (on, script,
// room_code, moment), placed instances, one-line objects, the link names,
// and the headers mkgame makes from them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tools/gamedata/Description.h"

using gdw::Game;

namespace {

std::filesystem::path TempDir(const std::string& name)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("gdw_code_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> CodeNames(const Game& g)
{
    std::vector<std::string> out;
    for (const gdw::CodeEntry& e : g.code) out.push_back(e.name.value_or("<none>"));
    return out;
}

const char* kGame = R"(
object obj_base   index=0 depth=-5 persistent=1
object obj_player index=1 parent=obj_base sprite=7 visible=false
object obj_wall   index=2 solid=1 mask=3
object obj_blocky
  event step 2 none
end
room rm_a
  instance obj_wall x=1 y=2 id=100005
end
timeline tl_count
  moment 10 qvl_Script_scr_add
end

on obj_player Step
on obj_player Collision obj_wall
on obj_player Other 10
script scr_add
code qvl_plain
room_code rm_a
moment tl_count 30
moment tl_count 5
on 0 Alarm 3
place rm_a obj_player x=64 y=32
place rm_a obj_base id=100002
link_variables hp score
link_variables hp x delete
link_functions instance_create
)";

TEST(GameCodeStatements, MomentNumberNamesTheEntryInPlaceOfItsTime)
{
    Game g = gdw::ParseDescription(R"(
timeline tl_count
end
moment tl_count 0 0
moment tl_count 30 1
moment tl_count 45
)");
    EXPECT_EQ(CodeNames(g),
              (std::vector<std::string>{"Timeline_tl_count_0", "Timeline_tl_count_1", "Timeline_tl_count_45"}));
    const gdw::Timeline& tl = *g.timelines[0];
    ASSERT_EQ(tl.moments.size(), 3u);
    EXPECT_EQ(tl.moments[1].time, 30) << "the number names the entry; the moment keeps its time";
    EXPECT_EQ(tl.moments[1].event.actions[0].code, 1);
    EXPECT_THROW(gdw::ParseDescription("timeline tl\nend\nmoment tl 3 1 2\n"), gdw::DescriptionError);
}

TEST(GameCodeStatements, EachStatementMakesItsNamedEntry)
{
    Game g = gdw::ParseDescription(kGame);
    EXPECT_EQ(CodeNames(g),
              (std::vector<std::string>{"qvl_Object_obj_player_Step_0", "qvl_Object_obj_player_Collision_2",
                                        "qvl_Object_obj_player_Other_10", "qvl_Script_scr_add", "qvl_plain",
                                        "qvl_Room_rm_a_Create", "Timeline_tl_count_30", "Timeline_tl_count_5",
                                        "qvl_Object_obj_base_Alarm_3"}));

    // Events join their objects' lists, wherever the objects are declared.
    const gdw::Object& player = *g.objects[1];
    ASSERT_EQ(player.events[gdw::kEvStep].size(), 1u);
    EXPECT_EQ(player.events[gdw::kEvStep][0].subtype, 0u);
    EXPECT_EQ(player.events[gdw::kEvStep][0].actions[0].code, 0);
    EXPECT_EQ(player.events[gdw::kEvCollision][0].subtype, 2u);
    EXPECT_EQ(player.events[gdw::kEvCollision][0].actions[0].code, 1);
    EXPECT_EQ(player.events[gdw::kEvOther][0].subtype, 10u);
    EXPECT_EQ(g.objects[0]->events[gdw::kEvAlarm][0].subtype, 3u);
    EXPECT_EQ(g.objects[0]->events[gdw::kEvAlarm][0].actions[0].code, 8);
    EXPECT_EQ(g.objects[3]->events[gdw::kEvStep][0].actions[0].code, -1) << "block events stay as they were";

    // One-line objects.
    EXPECT_EQ(g.objects[0]->depth, -5);
    EXPECT_TRUE(g.objects[0]->persistent);
    EXPECT_EQ(player.parent, 0);
    EXPECT_EQ(player.sprite, 7);
    EXPECT_FALSE(player.visible);
    EXPECT_TRUE(g.objects[2]->solid);
    EXPECT_EQ(g.objects[2]->mask, 3);

    // The script, the room code and the moments.
    ASSERT_EQ(g.scripts.size(), 1u);
    EXPECT_EQ(*g.scripts[0]->name, "scr_add");
    EXPECT_EQ(g.scripts[0]->code, 3);
    EXPECT_EQ(g.rooms[0]->creationCode, 5);
    const gdw::Timeline& tl = *g.timelines[0];
    ASSERT_EQ(tl.moments.size(), 3u);
    EXPECT_EQ(tl.moments[0].time, 5) << "moments stay in ascending order of time";
    EXPECT_EQ(tl.moments[0].event.actions[0].code, 7);
    EXPECT_EQ(tl.moments[0].event.subtype, 5u);
    EXPECT_EQ(tl.moments[1].time, 10);
    EXPECT_EQ(tl.moments[2].time, 30);

    // Placed instances come after the room's own; ids not given take the
    // next free ones.
    const std::vector<gdw::RoomInstance>& inst = g.rooms[0]->instances;
    ASSERT_EQ(inst.size(), 3u);
    EXPECT_EQ(inst[1].object, 1);
    EXPECT_EQ(inst[1].x, 64);
    EXPECT_EQ(inst[1].y, 32);
    EXPECT_EQ(inst[1].id, 100001);
    EXPECT_EQ(inst[2].object, 0);
    EXPECT_EQ(inst[2].id, 100002);

    // Link names: each once, in the order first named.
    EXPECT_EQ(g.linkVariables, (std::vector<std::string>{"hp", "score", "x", "delete"}));
    EXPECT_EQ(g.linkFunctions, (std::vector<std::string>{"instance_create"}));
}

TEST(GameCodeStatements, HeadersSplitScriptsAndCarryTheLinkRecords)
{
    Game g = gdw::ParseDescription(kGame);
    std::string header = gdw::CodeNamesHeader(g, "GAME_CODE", "game.txt");
    EXPECT_NE(header.find("#define GAME_CODE_COUNT 9\n"), std::string::npos) << header;
    EXPECT_NE(header.find("#define GAME_CODE_SCRIPTS(X) \\\n    X(3, qvl_Script_scr_add)\n"), std::string::npos)
        << header;
    EXPECT_NE(header.find("#define GAME_CODE_EVENTS(X) \\\n    X(0, qvl_Object_obj_player_Step_0)"),
              std::string::npos)
        << header;
    EXPECT_EQ(header.find("X(3, qvl_Script_scr_add)", header.find("GAME_CODE_EVENTS")), std::string::npos)
        << "a script is not an event";

    std::string scripts = gdw::ScriptNamesHeader(g, "GAME_CODE");
    EXPECT_NE(scripts.find("#define GAME_CODE_SCRIPTS(X) \\\n    X(3, qvl_Script_scr_add)\n"), std::string::npos);
    EXPECT_EQ(scripts.find("qvl_Room_rm_a_Create"), std::string::npos);

    std::string records = gdw::LinkRecordsHeader(g);
    EXPECT_NE(records.find("inline LinkNameRecord hp{\"hp\", -2};"), std::string::npos) << records;
    EXPECT_NE(records.find("inline LinkNameRecord delete_{\"delete\", -2};"), std::string::npos)
        << "a C++ keyword gets an underscore, the name stays";
    EXPECT_NE(records.find("GameVariableNames[] = {\n    &GameVar::hp,\n    &GameVar::score,\n    &GameVar::x,\n"
                           "    &GameVar::delete_,\n    nullptr};"),
              std::string::npos)
        << records;
    EXPECT_NE(records.find("constexpr int GameVariableNamesCount = 4;"), std::string::npos);
    EXPECT_NE(records.find("&GameFn::instance_create,"), std::string::npos);

    Game bad;
    bad.linkVariables = {"two words"};
    EXPECT_THROW(gdw::LinkRecordsHeader(bad), std::runtime_error);
}

// The indices header names every resource at the index the game data gives
// it, skips unnamed and unset slots, and refuses names the code could not
// tell apart or could not spell.
TEST(GameCodeStatements, IndicesHeaderNamesEachResourceAtItsIndex)
{
    Game g = gdw::ParseDescription(kGame);
    g.sprites.resize(4);
    g.sprites[1] = gdw::Sprite{};
    g.sprites[1]->name = "spr_one";
    g.sprites[3] = gdw::Sprite{};  // no name
    g.sounds.resize(3);
    g.sounds[2] = gdw::Sound{};
    g.sounds[2]->name = "snd_two";
    const std::string header = gdw::IndicesHeader(g, "game.txt");
    const char* const expected[] = {
        "namespace GameObj {\nconstexpr int obj_base = 0;\nconstexpr int obj_player = 1;\nconstexpr int obj_wall = 2;\n"
        "constexpr int obj_blocky = 3;\n}",
        "namespace GameSpr {\nconstexpr int spr_one = 1;\n}",
        "namespace GameSnd {\nconstexpr int snd_two = 2;\n}",
        "namespace GameRoom {\nconstexpr int rm_a = 0;\n}",
        "namespace GameTimeline {\nconstexpr int tl_count = 0;\n}",
        "namespace GamePaths {\n}",
    };
    for (const char* e : expected) EXPECT_NE(header.find(e), std::string::npos) << e << "\nin\n" << header;
    EXPECT_EQ(header.rfind("// Generated by mkgame from game.txt; do not edit.\n", 0), 0u) << header;

    struct Bad {
        const char* name;
        const char* message;
    };
    const Bad bad[] = {{"obj_base", "object 'obj_base' is named twice"},
                       {"two words", "not a name the compiled code can use"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Game twice = g;
        twice.objects.push_back(gdw::Object(b.name));
        try {
            gdw::IndicesHeader(twice);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

// Each bad description names the line (and, inside an included file, that file).
TEST(GameCodeStatements, BadStatementsNameTheLine)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"on obj_a Step\n", 1, "unknown object 'obj_a'"},
        {"object a index=0\non a step\n", 2, "unknown event 'step'"},
        {"object a index=0\non a Collision\n", 2, "needs the other object"},
        {"object a index=0\non a Alarm 300\n", 2, "out of range"},
        {"object a index=0\non a Step\non a Step 0\n", 3, "'qvl_Object_a_Step_0' is already declared at line 2"},
        {"object a\n  event step 1 qvl_x\nend\ncode qvl_x\non a Step 1\n", 5, "already has that event"},
        {"object a index=1\n", 1, "has index 0, not 1"},
        {"object a index=0 colour=3\n", 1, "unknown attribute 'colour'"},
        {"room r\n  creation_code qvl_x\nend\ncode qvl_x\nroom_code r\n", 5, "already has creation code"},
        {"room_code nowhere\n", 1, "unknown room 'nowhere'"},
        {"moment tl 3\n", 1, "unknown timeline 'tl'"},
        {"timeline tl\nend\nmoment tl -3\n", 3, "out of range"},
        {"timeline tl\nend\nmoment tl 3\nmoment tl 3\n", 4, "already declared"},
        {"empty timeline\ntimeline tl\nend\nmoment 0 4\n", 4, "no timeline 0 with a name"},
        {"object o index=0\non 5 Step\n", 2, "no object 5 with a name"},
        {"object o index=0\nplace nowhere o\n", 2, "unknown room 'nowhere'"},
        {"room r\nend\nplace r o x=1\n", 3, "unknown object 'o'"},
        {"room r\nend\nobject o index=0\nplace r o id=100001\nplace r o id=100001\n", 5, "already used"},
        {"link_variables ok 1bad\n", 1, "not a name the compiled code can use"},
        {"link_functions \"quoted\"\n", 1, "not a name"},
        {"object o\n  include x.txt\nend\n", 2, "include belongs at the top level"},
        {"include\n", 1, "'include' takes 1 value(s)"},
        {"include nowhere.txt\n", 1, "cannot read the included file 'nowhere.txt'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            gdw::ParseDescription(c.text, "/nonexistent", "game.txt");
            ADD_FAILURE() << "no error";
        } catch (const gdw::DescriptionError& e) {
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("game.txt:" + std::to_string(c.line) + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(GameCodeStatements, IncludedFilesAreReadInPlace)
{
    std::filesystem::path dir = TempDir("include");
    std::filesystem::create_directories(dir / "areas");
    std::ofstream(dir / "game.txt") << "include areas/objects.txt\n"
                                       "on obj_b Create\n"
                                       "include areas/more.txt\n";
    // Names declared in one file are known in every other; paths are
    // relative to the file that names them.
    std::ofstream(dir / "areas" / "objects.txt") << "object obj_a index=0\ninclude nested.txt\n";
    std::ofstream(dir / "areas" / "nested.txt") << "object obj_b index=1 parent=obj_c\n";
    std::ofstream(dir / "areas" / "more.txt") << "object obj_c index=2\ntexture file=page.bin\non obj_a Step\n";
    std::ofstream(dir / "areas" / "page.bin", std::ios::binary) << "BYTES";
    Game g = gdw::ParseDescriptionFile((dir / "game.txt").string());
    ASSERT_EQ(g.objects.size(), 3u);
    EXPECT_EQ(g.objects[1]->parent, 2);
    EXPECT_EQ(CodeNames(g), (std::vector<std::string>{"qvl_Object_obj_b_Create_0", "qvl_Object_obj_a_Step_0"}));
    ASSERT_EQ(g.textures.size(), 1u);
    EXPECT_EQ(std::string(g.textures[0].data.begin(), g.textures[0].data.end()), "BYTES");

    // An error inside an included file names that file and its line; a
    // second declaration names where the first one was.
    std::ofstream(dir / "areas" / "more.txt") << "object obj_c index=2\non obj_a Stepp\n";
    try {
        gdw::ParseDescriptionFile((dir / "game.txt").string());
        ADD_FAILURE() << "no error";
    } catch (const gdw::DescriptionError& e) {
        EXPECT_NE(std::string(e.what()).find("areas/more.txt:2: unknown event 'Stepp'"), std::string::npos)
            << e.what();
    }
    std::ofstream(dir / "areas" / "more.txt") << "object obj_c index=2\non obj_b Create\n";
    try {
        gdw::ParseDescriptionFile((dir / "game.txt").string());
        ADD_FAILURE() << "no error";
    } catch (const gdw::DescriptionError& e) {
        EXPECT_NE(std::string(e.what()).find("areas/more.txt:2: code entry 'qvl_Object_obj_b_Create_0' is already "
                                             "declared at "),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("game.txt:2"), std::string::npos) << e.what();
    }

    // A block must close in its own file; a file may not include itself.
    std::ofstream(dir / "areas" / "more.txt") << "object obj_c\n";
    EXPECT_THROW(gdw::ParseDescriptionFile((dir / "game.txt").string()), gdw::DescriptionError);
    std::ofstream(dir / "areas" / "more.txt") << "include ../game.txt\n";
    try {
        gdw::ParseDescriptionFile((dir / "game.txt").string());
        ADD_FAILURE() << "no error";
    } catch (const gdw::DescriptionError& e) {
        EXPECT_NE(e.message.find("includes itself"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

// mkgame leaves a generated file that would not change alone, so that a
// build does not recompile what includes it.
TEST(GameCodeStatements, MkgameRewritesOnlyChangedOutputs)
{
    std::filesystem::path mkgame = GDW_MKGAME_PATH;
    ASSERT_TRUE(std::filesystem::exists(mkgame)) << mkgame << " (build the mkgame target)";
    std::filesystem::path dir = TempDir("outputs");
    std::ofstream(dir / "game.txt") << "object obj_a index=0\nscript scr_a\nlink_variables hp\n";
    auto run = [&] {
        std::string cmd = "'" + mkgame.string() + "' " + (dir / "game.txt").string() + " -o " + (dir / "game.ios").string() +
                          " --header " + (dir / "code.h").string() + " --scripts " + (dir / "scripts.h").string() +
                          " --records " + (dir / "names.h").string() + " > " + (dir / "out.txt").string() + " 2>&1";
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(run(), 0) << ReadText(dir / "out.txt");
    EXPECT_NE(ReadText(dir / "names.h").find("inline LinkNameRecord hp{\"hp\", -2};"), std::string::npos);
    EXPECT_NE(ReadText(dir / "scripts.h").find("X(0, qvl_Script_scr_a)"), std::string::npos);

    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* f : {"code.h", "scripts.h", "names.h", "game.ios"}) std::filesystem::last_write_time(dir / f, old);
    // An event more: the code table changes, the scripts and names do not.
    std::ofstream(dir / "game.txt", std::ios::app) << "on obj_a Step\n";
    ASSERT_EQ(run(), 0) << ReadText(dir / "out.txt");
    EXPECT_GT(std::filesystem::last_write_time(dir / "code.h"), old);
    EXPECT_GT(std::filesystem::last_write_time(dir / "game.ios"), old);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "scripts.h"), old);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "names.h"), old);
    std::filesystem::remove_all(dir);
}

}  // namespace
