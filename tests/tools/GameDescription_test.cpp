// The text description: what it builds, its errors, and the round trip
// through the mkgame program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "support/RunnerTestUtil.h"
#include "tests/tools/GameDataTestUtil.h"
#include "tools/gamedata/Description.h"

using namespace gdwtest;
using gdw::Game;

namespace {

// A description that touches every statement of the format.
const char* kSample = R"(# Sample game
header
  tag GEN8
  version 15
  flags 1
  config "Release"
  project "Sample"
  display_name "Sample \"Game\""
  game_id 0x1234
  layer_mode 0
  window 1280 720
  option_flags 0x42
  steam_app_id 480
  debugger_port 6600
  room_order rm_menu rm_game   # game order
end

options
  layout new
  new_audio true
  rtree yes
  window_colour 0x000000
  constant VersionMajor "1"
  constant Empty none
  word 16 7
end

language
  key "hello"
  key "bye"
  lang en GB "Hello" "Bye"
end

string "first string"
code qvl_Script_scr_init
code qvl_Object_obj_player_Create_0 locals=2 args=0 bytecode=0000000102000000_03000000
code qvl_Object_obj_player_Step_0 shares=qvl_Object_obj_player_Create_0 offset=4
code qvl_Room_rm_game_Create
variable hp scope=instance index=0 refs=qvl_Object_obj_player_Create_0:0
variable score scope=global index=3 occurrences=0 first=0
variable_counts locals=4
function show_debug_message
locals qvl_Object_obj_player_Create_0
  local 0 i
  local 1 "j"
end
script scr_init qvl_Script_scr_init
empty script
global_init qvl_Script_scr_init

object obj_wall
  solid true
  sprite 2
end
object obj_player
  parent obj_wall
  depth -10
  physics uses=true shape=2 density=0.5 friction=0.3 awake=false
  point 0 0
  point 16 0
  event create 0 qvl_Object_obj_player_Create_0
  event step 0 qvl_Object_obj_player_Step_0
  event collision obj_wall qvl_Object_obj_player_Step_0
  event 7 10 none
end

room rm_menu
  caption "Menu"
  size 1280 720
  speed 60
  colour 0x102030
  instance obj_player x=64 y=32
  instance obj_wall x=0 y=0 id=100050 code=qvl_Room_rm_game_Create colour=0x80FFFFFF angle=45
end
room rm_game
  creation_code qvl_Room_rm_game_Create
  enable_views true
  clear_window false
  physics world=true gravity_y=9.5 pixels_to_metres=0.1
  backgrounds 2
  background 1 visible=true index=4 stretch=true
  view 0 visible=1 width=1280 height=720 port_width=1280 port_height=720 object=obj_player
  tile x=16 y=16 image=1 width=16 height=16 depth=1000000
  layer "Instances" id=1 type=instances depth=0
    instances 100001 100050
  end
  layer "Assets" id=2 type=assets depth=100
    tile x=0 y=0 image=3 width=8 height=8
    sprite name="spr_a" sprite=1 x=5 y=6 angle=90
  end
  layer "Back" id=3 type=background depth=1000
    background sprite=7 htiled=true colour=0xFF0000FF
  end
  layer "Tiles" id=4 type=tilemap depth=500
    tilemap tileset=0 width=2 height=2
    cells 1 2
    cells 0x10000003 4
  end
end
empty room

timeline tl_intro
  moment 0 qvl_Script_scr_init
  moment 30 qvl_Script_scr_init qvl_Room_rm_game_Create
end

tpage x=0 y=0 width=32 height=32 crop_width=32 crop_height=32 full_width=32 full_height=32 texture=0
texture flags=1 data=89504e47

shader sh_basic
  source 3 "void main() { gl_Position = vec4(0.0); }"
  source 4 "void main() { gl_FragColor = vec4(1.0); }"
  attribute in_Position
  ext_version 1
  block 2 data=010203
end

raw_chunk DAFL
raw_chunk ABCD data=01020304 before=ROOM
)";

// The same game built through the library.
Game SampleByHand()
{
    // References in a Game are plain indices, so entries must be added in the order kSample
    // declares them: code entries get 0 to 3, obj_wall 0 and obj_player 1, rm_menu 0 and rm_game
    // 1. What kSample states but this function leaves alone, such as flags 1 or layer_mode 0,
    // comes out equal in the file only while the library's default has that same value.
    Game g;
    gdw::Header& h = g.header;
    h.version = 15;
    h.configName = "Release";
    h.projectName = "Sample";
    h.displayName = "Sample \"Game\"";
    h.gameId = 0x1234;
    h.windowWidth = 1280;
    h.windowHeight = 720;
    h.optionFlags = 0x42;
    h.steamAppId = 480;
    h.debuggerPort = 6600;
    // Indices into the room list: rm_menu is added first and rm_game second, so the order "rm_menu
    // rm_game" becomes 0, 1.
    h.roomOrder = std::vector<std::int32_t>{0, 1};
    // The highest instance id in the game. One instance gets 100001 by itself, the other states
    // id=100050, and the larger one counts. The parser works this out; built by hand it has to be
    // kept in step with the instances below.
    h.lastInstanceId = 100050;
    // Only the tile placed directly in rm_game gets a number, the first one, 10000001. The tile
    // inside the Assets layer has no id and does not move this value.
    h.lastTileId = 10000001;

    g.options.newAudioEngine = true;
    g.options.rtreeCollisions = true;
    g.options.windowColour = 0;
    // The word none in the description gives a constant without a value, which is kept as nullopt
    // and not as an empty text.
    g.options.constants = {{"VersionMajor", "1"}, {"Empty", std::nullopt}};
    g.options.rawWords = {{16, 7}};
    g.language.keys = {"hello", "bye"};
    // Texts belong to keys by position: "Hello" is the text for the key hello and "Bye" the one
    // for bye, so both lists must keep the same order.
    g.language.languages = {{"en", "GB", {"Hello", "Bye"}}};
    g.strings = {"first string"};

    // AddCode returns the index of the new entry. The four results are used below wherever the
    // description names a code entry, so a reordering here would move every reference with it but
    // change the written table.
    std::int32_t init = g.AddCode("qvl_Script_scr_init");
    std::int32_t create = g.AddCode("qvl_Object_obj_player_Create_0");
    g.code[create].locals = 2;
    // The 24 hex digits of the sample taken in pairs, 12 bytes in all; the underscore in the text
    // only separates groups and adds nothing.
    g.code[create].bytecode = {0, 0, 0, 1, 2, 0, 0, 0, 3, 0, 0, 0};
    std::int32_t step = g.AddCode("qvl_Object_obj_player_Step_0");
    // The step entry has no bytecode of its own. It points to the create entry by index and starts
    // 4 bytes into that entry's 12 bytes.
    g.code[step].sharesWith = create;
    g.code[step].sharedOffset = 4;
    std::int32_t roomCode = g.AddCode("qvl_Room_rm_game_Create");
    // A reference is a pair of code index and byte offset, so the sample's
    // "qvl_Object_obj_player_Create_0:0" becomes {create, 0}.
    g.variables.push_back({"hp", gdw::kScopeInstance, 0, {{create, 0}}, 0, 0});
    g.variables.push_back({"score", gdw::kScopeGlobal, 3, {}, 0, 0});
    g.localCount = 4;
    g.functions.push_back({"show_debug_message", {}, 0, 0});
    g.locals.push_back({"qvl_Object_obj_player_Create_0", {{0, "i"}, {1, "j"}}});
    g.AddScript("scr_init", init);
    // The line "empty script" adds a slot without a script. It still takes index 1, which is why
    // it cannot simply be left out here.
    g.scripts.emplace_back();
    g.globalInit = {init};

    gdw::Object wall("obj_wall");
    wall.solid = true;
    wall.sprite = 2;
    g.AddObject(wall);
    gdw::Object player("obj_player");
    // Index 0 is obj_wall, which must therefore be added before the player.
    player.parent = 0;
    player.depth = -10;
    player.physics.uses = true;
    player.physics.shape = 2;
    player.physics.density = 0.5f;
    player.physics.friction = 0.3f;
    player.physics.awake = false;
    player.physics.points = {{0, 0}, {16, 0}};
    // For a collision event the subtype is the index of the other object, so 0 stands for obj_wall
    // here, while for create and step it is the number written in the description.
    player.On(gdw::kEvCreate, 0, create).On(gdw::kEvStep, 0, step).On(gdw::kEvCollision, 0, step);
    // The sample gives this event type by number, "event 7 10 none", to cover that spelling too.
    // The word none becomes code index -1.
    player.On(gdw::kEvOther, 10, -1);
    g.AddObject(player);

    gdw::Room menu("rm_menu");
    menu.caption = "Menu";
    menu.width = 1280;
    menu.height = 720;
    menu.speed = 60;
    menu.colour = 0x102030;
    // Object index 1 is obj_player. The sample line has no id, so the instance gets the first
    // automatic one, 100001; -1 means no creation code, and the remaining values are what the
    // parser fills in for attributes that are not given.
    menu.instances.push_back({64, 32, 1, 100001, -1, 1, 1, 0xFFFFFFFF, 0});
    // This one states its id, code, colour and angle, so nothing but the two values of 1 is left
    // to defaults.
    menu.instances.push_back({0, 0, 0, 100050, roomCode, 1, 1, 0x80FFFFFF, 45});
    g.AddRoom(menu);
    gdw::Room game("rm_game");
    game.creationCode = roomCode;
    game.enableViews = true;
    game.clearWindow = false;
    game.physicsWorld = true;
    game.gravityY = 9.5f;
    game.pixelsToMetres = 0.1f;
    // "backgrounds 2" makes both entries, and only entry 1 is then filled in. Entry 0 keeps its
    // defaults but is still part of the room.
    game.backgrounds.resize(2);
    game.backgrounds[1].visible = true;
    game.backgrounds[1].index = 4;
    game.backgrounds[1].stretch = true;
    game.views[0].visible = true;
    game.views[0].width = 1280;
    game.views[0].height = 720;
    game.views[0].portWidth = 1280;
    game.views[0].portHeight = 720;
    // The view follows an object by index, and 1 is obj_player.
    game.views[0].object = 1;
    gdw::Tile tile;
    tile.x = 16;
    tile.y = 16;
    tile.image = 1;
    tile.width = 16;
    tile.height = 16;
    tile.depth = 1000000;
    // Set by hand to the number the parser hands out to a first tile without an id. It must agree
    // with lastTileId above.
    tile.id = 10000001;
    game.tiles.push_back(tile);
    // The first layer never sets its type, although the sample says type=instances, so the
    // comparison also relies on that being the default type of a Layer.
    std::vector<gdw::Layer> layers(4);
    layers[0].name = "Instances";
    layers[0].id = 1;
    // A layer lists instance ids and not indices. These two ids belong to the instances placed in
    // rm_menu above; the layer just stores the numbers.
    layers[0].instances = {100001, 100050};
    layers[1].name = "Assets";
    layers[1].id = 2;
    layers[1].type = gdw::kLayerAssets;
    layers[1].depth = 100;
    gdw::Tile assetTile;
    assetTile.image = 3;
    assetTile.width = 8;
    assetTile.height = 8;
    layers[1].tiles = {assetTile};
    gdw::LayerSprite sprite;
    sprite.name = "spr_a";
    sprite.sprite = 1;
    sprite.x = 5;
    sprite.y = 6;
    sprite.angle = 90;
    layers[1].sprites = {sprite};
    layers[2].name = "Back";
    layers[2].id = 3;
    layers[2].type = gdw::kLayerBackground;
    layers[2].depth = 1000;
    layers[2].background.sprite = 7;
    layers[2].background.htiled = true;
    layers[2].background.colour = 0xFF0000FF;
    layers[3].name = "Tiles";
    layers[3].id = 4;
    layers[3].type = gdw::kLayerTilemap;
    layers[3].depth = 500;
    layers[3].tileset = 0;
    layers[3].cellsWide = 2;
    layers[3].cellsHigh = 2;
    // Cells run row by row: the two "cells" lines of the sample, 1 2 and 0x10000003 4, are joined
    // into one list. Its length has to be cellsWide times cellsHigh, here 2 x 2 = 4.
    layers[3].cells = {1, 2, 0x10000003, 4};
    game.layers = layers;
    g.AddRoom(game);
    // The line "empty room" at the end: a slot without a room at index 2.
    g.rooms.emplace_back();

    gdw::Timeline tl;
    tl.name = "tl_intro";
    tl.moments = {gdw::Moment(0, init), gdw::Moment(30, init)};
    // A Moment is built with one code entry. The sample's moment 30 names two, so the second
    // becomes a further action, and the order of the actions is the order of the names.
    tl.moments[1].event.actions.push_back({roomCode, {}});
    g.AddTimeline(tl);
    // The sample line names nine of these eleven values. The other two are the zeros in the
    // middle, so leaving them out of the text has to mean 0.
    g.tpages.push_back({0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0});
    g.textures.push_back({1, {0x89, 0x50, 0x4e, 0x47}});
    gdw::Shader sh;
    sh.name = "sh_basic";
    // The description counts sources from 1 and the array from 0, so "source 3" goes to index 2
    // and "source 4" to index 3. Blocks follow the same rule: "block 2" is blocks[1] below.
    sh.sources[2] = "void main() { gl_Position = vec4(0.0); }";
    sh.sources[3] = "void main() { gl_FragColor = vec4(1.0); }";
    sh.attributes = {"in_Position"};
    sh.extVersion = 1;
    sh.blocks[1] = gdw::Bytes{1, 2, 3};
    g.AddShader(sh);
    // A raw chunk without data= is still written, with no content.
    g.AddRawChunk("DAFL", {});
    // The third argument is the chunk this one is placed in front of, the sample's before=ROOM.
    // The position is part of the file, so it matters for the byte comparison.
    g.AddRawChunk("ABCD", {1, 2, 3, 4}, "ROOM");
    return g;
}

std::filesystem::path TempDir(const std::string& name)
{
    // The process id in the name keeps test programs that run at the same time out of each other's
    // files. A directory that already exists is taken as it is, so callers remove it when they are
    // done.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("gdw_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison in the test that reads it.
std::string ReadFileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(GameDescription, SampleBuildsTheSameFileAsTheLibrary)
{
    Game parsed = gdw::ParseDescription(kSample);
    EXPECT_EQ(parsed.code.size(), 4u);
    EXPECT_EQ(parsed.FindCode("qvl_Room_rm_game_Create"), 3);
    // Comparing the written bytes covers every field the writer stores without listing them. The
    // two checks before it only help to see what went wrong, since a difference in bytes says
    // little by itself.
    EXPECT_EQ(gdw::WriteBytes(parsed), gdw::WriteBytes(SampleByHand()));
}

TEST(GameDescription, NamesMayBeUsedBeforeTheirDeclaration)
{
    const char* text =
        "header\n  room_order rm_b rm_a\nend\n"
        "object obj_child\n  parent obj_base\n  event collision obj_base qvl_hit\nend\n"
        "object obj_base\nend\n"
        "room rm_a\n  instance obj_base\n  tile\nend\nroom rm_b\n  instance obj_child\n  instance obj_base id=100002\nend\n"
        "code qvl_hit\n";
    // The text starts with a UTF-8 byte order mark, which must not become part of the first
    // keyword, header. The names are then resolved after all declarations are known: obj_child is
    // object 0 and refers to obj_base, object 1, declared after it.
    Game g = gdw::ParseDescription(std::string("\xEF\xBB\xBF") + text);
    EXPECT_EQ(g.objects[0]->parent, 1);
    EXPECT_EQ(g.objects[0]->events[gdw::kEvCollision][0].subtype, 1u);
    EXPECT_EQ(g.objects[0]->events[gdw::kEvCollision][0].actions[0].code, 0);
    EXPECT_EQ(*g.header.roomOrder, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(g.rooms[1]->instances[0].object, 0);
    // Ids not given skip the ones given anywhere in the file.
    EXPECT_EQ(g.rooms[0]->instances[0].id, 100001);
    EXPECT_EQ(g.rooms[1]->instances[0].id, 100003);
    EXPECT_EQ(g.rooms[0]->tiles[0].id, 10000001);
    EXPECT_EQ(g.header.lastInstanceId, 100003u);
    EXPECT_EQ(g.header.lastTileId, 10000001u);
}

// Each bad description gives a DescriptionError naming the offending line.
TEST(GameDescription, BadInputNamesTheLine)
{
    // The message is a part of the expected text, not all of it. An empty message marks a
    // description that must parse without an error.
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"code a\nobjct b\n", 2, "unknown keyword 'objct'"},
        {"object a\n  depth 1\n", 1, "not closed"},
        {"end\n", 1, "'end' without an open block"},
        {"room r\n  instance a x=1\nend\n", 2, "unknown object 'a'"},
        {"object a\n  event step 0 qvl_nope\nend\n", 2, "unknown code entry 'qvl_nope'"},
        {"object a\n  event stepp 0 none\nend\n", 2, "unknown event type 'stepp'"},
        {"code a\n\ncode a\n", 3, "already declared at line 1"},
        {"header\n  version 300\nend\n", 2, "out of range"},
        {"header\n  window 10\nend\n", 2, "takes 2 value(s), not 1"},
        {"header\n  project \"unterminated\nend\n", 2, "unterminated quoted text"},
        {"string \"a\\qb\"\n", 1, "unknown escape"},
        {"string \"a\\x00\"\n", 1, "NUL"},
        {"room r\n  instance r x=1 y\nend\n", 2, "comes after an attribute"},
        {"room r\n  size 1 2 colour=3\nend\n", 2, "unknown attribute 'colour'"},
        {"room r\n  speed 1 speed=2\nend\n", 2, "unknown attribute 'speed'"},
        {"room r\n  view 8 visible=1\nend\n", 2, "beyond the 8 views"},
        {"room r\n  layer L id=1\n  end\nend\n", 2, "needs type="},
        {"room r\n  layer L type=instances\n    tile x=1\n  end\nend\n", 3, "layer of type assets"},
        {"room r\n  layer L type=tilemap\n    tilemap width=1 height=1\n    cells 1 2\n  end\nend\n", 2,
         "2 cells for 1 places"},
        {"room r\n  layer L type=tilemap\n    tilemap width=100000 height=100000\n  end\nend\n", 2,
         "100000 x 100000 cells are more than the 16777216 a tilemap may have"},
        {"texture data=abc\n", 1, "odd number of digits"},
        {"texture flags=1\n", 1, "needs data=HEX or file=PATH"},
        {"texture file=does/not/exist.png\n", 1, "cannot read the file"},
        {"empty widget\n", 1, "'empty' takes object"},
        {"font f\n  glyph 65 kerning=66\nend\n", 2, "CHAR:AMOUNT pairs"},
        {"font f\n  sprite 1\nend\n", 2, "unknown keyword 'sprite' in a font"},
        {"font f antialias=255\nend\n", 1, "out of range (-1 to 254)"},
        {"font_chars 250 1 2 3 4 5 6 7\n", 1, "past entry 255"},
        {"chunks STRG GEN8\n", 1, "comes before the header"},
        {"chunks GEN8\nchunk_size ROOM 4\n", 2, "no chunk ROOM"},
        {"raw_chunk TOOLONG\n", 1, "not 4 characters"},
        {"language\n  key a\n  lang en GB x y\nend\n", 1, "more texts"},
        {"variable v refs=qvl:4\ncode qvl\n", 1, ""},  // valid text: the writer checks the bytecode
        {"variable v refs=nope:4\n", 1, "unknown code entry 'nope'"},
        {"variable v refs=4\n", 1, "not CODE:OFFSET"},
        {"options\n  layout sideways\nend\n", 2, "layout is old or new"},
        {"object o\nend\nroom a\n  instance o id=100005\nend\nroom b\n  instance o id=100005\nend\n", 7,
         "instance id 100005 is already used at line 4"},
        {"object o\n  solid maybe\nend\n", 2, "not true or false"},
        {"object o\n  point 1 1e999\nend\n", 2, "not a number"},
        {"=x\n", 1, "needs a name before '='"},
        {"\"quoted\" first\n", 1, "start with a keyword"},
        {"string \"a\"b\n", 1, "followed by a space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            gdw::ParseDescription(c.text, ".", "game.txt");
            // Reached only when nothing was thrown, so this fails for every case that expects a
            // message.
            EXPECT_STREQ(c.message, "") << "no error";
        } catch (const gdw::DescriptionError& e) {
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.what();
            // Searching backwards from position 0 can only match at the very start, so this checks
            // that the message begins with the file name and the line, for example "game.txt:2: ".
            EXPECT_EQ(std::string(e.what()).rfind("game.txt:" + std::to_string(c.line) + ": ", 0), 0u) << e.what();
            // An empty text is found in any message, so the search above would pass for a case
            // that should not fail at all. This line catches it.
            EXPECT_STRNE(c.message, "") << "unexpected error " << e.what();
        }
    }
}

// A compiled game whose code table has the names of the loaded game's code
// entries, so that the runner links any description's file.
std::vector<gdw::Text> g_codeNames;
// These tables are globals because the descriptor only holds pointers to them, and they have to
// outlive the call that fills it in.
std::vector<CompiledCodeEntry> g_codeTable;
// A list that holds nothing but its closing null: the game links no variables and no functions by
// name.
LinkNameRecord* const g_noLinkNames[] = {nullptr};
StackTraceNode* g_noTrace = nullptr;
void LinkCodeNames(LinkDescriptor* d)
{
    // The table is filled completely before its address is taken, since adding an entry can move
    // the storage. Its names point into g_codeNames, which must not change while the game is
    // loaded. A code entry without a name gets a null name.
    g_codeTable.clear();
    for (const gdw::Text& name : g_codeNames) g_codeTable.push_back({name ? name->c_str() : nullptr, nullptr});
    *d = LinkDescriptor{};
    d->codeCount = intptr_t(g_codeTable.size());
    d->codeTable = g_codeTable.data();
    d->variableNames = g_noLinkNames;
    d->functionNames = g_noLinkNames;
    d->stackTraceHead = &g_noTrace;
}

// Writes the game and loads the bytes with the runner's loader: both walks
// over the chunks succeed.
::testing::AssertionResult WrittenBytesLoad(const Game& g)
{
    // The link callback gets no game as an argument, so the names have to be in the global list
    // before Load is called.
    g_codeNames.clear();
    for (const gdw::CodeEntry& c : g.code) g_codeNames.push_back(c.name);
    gdw::Bytes bytes = gdw::WriteBytes(g);
    RunnerTest::ConsoleCapture capture;
    RunnerTest::LoadResult r = RunnerTest::Load(bytes, LinkCodeNames);
    // Done for a failed load as well, so that the next call starts from an unloaded runner; the
    // result and the captured console text are still at hand afterwards.
    RunnerTest::Unload();
    if (r.firstPass && r.fullPass) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the loader refuses the written file:\n" << capture.Text();
}

// The sample as the runner takes it: without its chunk of an unknown tag
// (which fails a load on purpose), and calling a built-in the test game has.
std::string LoadableSample()
{
    std::string text = kSample;
    // Replaces the first match only. A text that is no longer in kSample is a test failure, so an
    // edit of the sample cannot quietly turn this into a copy that does not load.
    auto replace = [&text](const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    replace("raw_chunk ABCD data=01020304 before=ROOM\n", "");
    replace("function show_debug_message", "function tg_log");
    return text;
}

// Any cut of a good description either parses to a game whose file loads,
// or fails with the description error naming its line.
TEST(GameDescription, TruncatedDescriptionsNeverCrash)
{
    const std::string text = LoadableSample();
    // The uncut sample must load first; otherwise a failure below would say nothing about the
    // cuts.
    ASSERT_TRUE(WrittenBytesLoad(gdw::ParseDescription(text)));
    int parsed = 0, refused = 0;
    // Cuts fall on every seventh byte, so they land inside words, numbers, quoted texts and blocks
    // alike. The first cut is at 0, the empty description.
    for (std::size_t cut = 0; cut < text.size(); cut += 7) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << ": ..." << text.substr(cut > 20 ? cut - 20 : 0, 20));
        std::string part = text.substr(0, cut);
        // The number of lines in the cut text: one more than its line breaks, so "a\nb" has 2.
        int lines = 1 + int(std::count(part.begin(), part.end(), '\n'));
        try {
            Game g = gdw::ParseDescription(part);
            ++parsed;
            EXPECT_TRUE(WrittenBytesLoad(g));
        } catch (const gdw::DescriptionError& e) {
            ++refused;
            EXPECT_GE(e.line, 1) << e.what();
            // One line past the last is allowed, for an error that is only noticed at the end of
            // the text.
            EXPECT_LE(e.line, lines + 1) << e.what();
            // No file name was passed to the parser here, so messages start with "line N: "
            // instead of "name:N: ".
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(e.line) + ": ", 0), 0u) << e.what();
        }
    }
    // Both outcomes must occur, or the loop would have tested only one half of the rule.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
    // Every byte value in every place of one line.
    for (int b = 1; b < 256; ++b) {
        std::string line = "room r\n  instance obj x=1 y=2\nend\nobject obj\nend\n";
        // The four places are a letter of the keyword room, one of instance, one of the object
        // name obj, and the digit after x=. With 255 byte values each, that makes 1020
        // descriptions.
        for (std::size_t at : {std::size_t{2}, std::size_t{12}, std::size_t{19}, std::size_t{24}}) {
            std::string mutated = line;
            mutated[at] = static_cast<char>(b);
            // Parsing and refusing are both fine here, so nothing is checked. A crash or an
            // exception of another type is what fails the test.
            try {
                gdw::ParseDescription(mutated);
            } catch (const gdw::DescriptionError&) {
            }
        }
    }
}

TEST(GameDescription, FilesAreReadRelativeToTheDescription)
{
    std::filesystem::path dir = TempDir("files");
    std::filesystem::create_directories(dir / "gfx");
    // The stream is a temporary that closes at the end of the statement, so each file is complete
    // before the parser reads it.
    std::ofstream(dir / "gfx" / "page.png", std::ios::binary) << "PNGDATA";
    std::ofstream(dir / "frag.glsl", std::ios::binary) << "void main(){}\n";
    std::ofstream(dir / "game.txt") << "texture file=gfx/page.png\nshader s\n  source 4 file=frag.glsl\nend\n";
    // Both paths inside game.txt are relative to the directory of game.txt. The test never changes
    // its working directory, so they would not be found from there.
    Game g = gdw::ParseDescriptionFile((dir / "game.txt").string());
    ASSERT_EQ(g.textures.size(), 1u);
    EXPECT_EQ(std::string(g.textures[0].data.begin(), g.textures[0].data.end()), "PNGDATA");
    // "source 4" is index 3, and the text is kept as it is in the file, with its final line break.
    EXPECT_EQ(*g.shaders[0]->sources[3], "void main(){}\n");
    std::filesystem::remove_all(dir);
}

TEST(GameDescription, CodeNameLists)
{
    Game g = gdw::ParseDescription(kSample);
    EXPECT_EQ(gdw::CodeNamesList(g),
              "qvl_Script_scr_init\nqvl_Object_obj_player_Create_0\nqvl_Object_obj_player_Step_0\n"
              "qvl_Room_rm_game_Create\n");
    std::string header = gdw::CodeNamesHeader(g, "CORVANE_CODE", "game.txt");
    EXPECT_NE(header.find("#define CORVANE_CODE_COUNT 4\n"), std::string::npos) << header;
    // The list is one macro over several lines: each entry but the last ends in a backslash, which
    // the check for entry 3 below confirms by expecting a plain line break.
    EXPECT_NE(header.find("X(0, qvl_Script_scr_init) \\\n    X(1, qvl_Object_obj_player_Create_0)"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("X(3, qvl_Room_rm_game_Create)\n"), std::string::npos) << header;

    Game bad;
    // Names are put into the header as C identifiers, so one with spaces, or a missing one as
    // below, has to throw instead of giving a header that does not compile.
    bad.AddCode("not an identifier");
    EXPECT_THROW(gdw::CodeNamesHeader(bad), std::runtime_error);
    Game unnamed;
    unnamed.code.emplace_back();
    EXPECT_THROW(gdw::CodeNamesHeader(unnamed), std::runtime_error);
}

// Description -> mkgame -> game file, names and header, against the library.
TEST(GameDescription, RoundTripThroughMkgame)
{
    std::filesystem::path mkgame = GDW_MKGAME_PATH;
    ASSERT_TRUE(std::filesystem::exists(mkgame)) << mkgame << " (build the mkgame target)";
    std::filesystem::path dir = TempDir("mkgame");
    std::ofstream(dir / "game.txt") << kSample;
    // Both output streams go to out.txt, which is printed if the program fails.
    std::string cmd = "'" + mkgame.string() + "' " + (dir / "game.txt").string() + " -o " + (dir / "game.ios").string() +
                      " --names " + (dir / "names.txt").string() + " --header " + (dir / "names.h").string() +
                      " --macro GAME_CODE > " + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFileText(dir / "out.txt");
    std::string written = ReadFileText(dir / "game.ios");
    // The expected bytes come from the game built by hand and not from parsing kSample here, so a
    // mistake in the parser cannot appear on both sides.
    gdw::Bytes expected = gdw::WriteBytes(SampleByHand());
    EXPECT_EQ(gdw::Bytes(written.begin(), written.end()), expected);
    EXPECT_EQ(ReadFileText(dir / "names.txt"), gdw::CodeNamesList(SampleByHand()));
    EXPECT_NE(ReadFileText(dir / "names.h").find("#define GAME_CODE_COUNT 4"), std::string::npos);

    // A bad description: a clear message with the line, exit status 1, no output file.
    std::ofstream(dir / "bad.txt") << "code a\nroom r\n  instance nobody\nend\n";
    std::string bad = "'" + mkgame.string() + "' " + (dir / "bad.txt").string() + " -o " + (dir / "bad.ios").string() +
                      " > " + (dir / "bad_out.txt").string() + " 2>&1";
    int status = std::system(bad.c_str());
    // The value from system is a wait status. The exit code may only be read after WIFEXITED,
    // which also tells a refusal with status 1 from a program killed by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(ReadFileText(dir / "bad_out.txt").find("bad.txt:3: unknown object 'nobody'"), std::string::npos)
        << ReadFileText(dir / "bad_out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.ios"));
    std::filesystem::remove_all(dir);
}
