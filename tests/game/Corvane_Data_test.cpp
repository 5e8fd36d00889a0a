// Corvane's game data as the runner loads it with the game's code table: the
// link, the object table (names, parents, persistence) and the rooms in
// their order.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Files/Function/Function_Game.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "game/menus/OptionsScreen.h"
#include "game/support/Game.h"
#include "game/support/Game_Link.h"
#include "support/GameHarness.h"
#include "tests/game/match_seed.h"
#include "tests/game/option_seed.h"

using RunTest::RunHarness;

namespace {

class CorvaneData : public testing::Test {
protected:
    void SetUp() override
    {
        RunTest::UseLinkedGame(h);
        ASSERT_TRUE(h.Start()) << h.Console();
    }
    RunHarness h;
};

TEST_F(CorvaneData, CodeTableAndNameRecordsLinkCleanly)
{
    const LinkDescriptor* link = Code_Link_Get();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->codeCount, Game_CodeCount());
    EXPECT_EQ(size_t(Game_CodeCount()), h.game.code.size()) << "the CODE chunk and the table come from one list";
    for (int i = 0; i < Game_CodeCount(); ++i) {
        EXPECT_EQ(std::string(Game_CodeTable()[i].name), *h.game.code[size_t(i)].name);
        EXPECT_NE(Game_CodeTable()[i].function, nullptr) << Game_CodeTable()[i].name;
    }
    for (LinkNameRecord* const* r = link->variableNames; *r; ++r) EXPECT_GE((*r)->id, 0) << (*r)->name;
    for (LinkNameRecord* const* r = link->functionNames; *r; ++r) EXPECT_GE((*r)->id, 0) << (*r)->name;
    EXPECT_EQ(h.Console().find("unknown Chunk"), std::string::npos) << h.Console();
}

TEST_F(CorvaneData, ObjectsKeepTheirIndices)
{
    struct Case {
        int32_t index;
        const char* name;
    };
    const Case cases[] = {
        {0, "obj_x_platform_setup"}, {2, "obj_xboxOne"},       {8, "obj_char"},          {12, "obj_PARENT_arena"},
        {13, "obj_block"},           {24, "obj_fall_node"},    {28, "CONTROLLER"},       {35, "obj_bullet"},
        {49, "INITIALIZE"},          {51, "obj_fade_black"},   {68, "obj_PARENT_optGroup"}, {74, "obj_PARENT_option"},
        {93, "obj_PARENT_option_skin"}, {100, "obj_menu_button_join"}, {106, "obj_tileset_spacestation"},
        {121, "obj_effect_hegemon"}, {122, "obj_PARENT_selectNode"}, {124, "obj_sn_pack_titan"},
        {131, "obj_sn_pack_SSA"},    {145, "obj_selector"},    {153, "obj_ring_expand"}, {161, "WINCONTROL"},
        {162, "obj_PARENT_join"},    {168, "obj_leadingBullet"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Object_Exists(c.index)) << c.index;
        EXPECT_STREQ(Object_GetName(c.index), c.name) << c.index;
    }
    // Every index up to the last object holds one.
    ASSERT_EQ(size_t(Object_GetCount()), h.game.objects.size());
    for (int32_t i = 0; i < Object_GetCount(); ++i) EXPECT_TRUE(Object_Exists(i)) << i;
}

TEST_F(CorvaneData, ParentsTheGameCodeReliesOn)
{
    auto isAncestor = [](int32_t object, int32_t ancestor) {
        const CObjectType* t = Object_Get(object);
        return t && t->IsDescendantOf(ancestor);
    };
    // Arena pieces: everything a character may meet on a cell is under 12;
    // the small block is a block; the debris halves are not.
    for (int32_t piece = 13; piece <= 24; ++piece) EXPECT_TRUE(isAncestor(piece, 12)) << piece;
    EXPECT_TRUE(isAncestor(15, 13));
    for (int32_t piece : {14, 16, 17, 18, 19, 20, 21, 22, 23, 24}) EXPECT_FALSE(isAncestor(piece, 13)) << piece;
    EXPECT_FALSE(isAncestor(23, 22)) << "a character has no collision with a slip node through obj_node";
    EXPECT_FALSE(isAncestor(24, 22));
    EXPECT_TRUE(isAncestor(39, 38));
    EXPECT_TRUE(isAncestor(65, 64));
    EXPECT_TRUE(isAncestor(66, 64));
    for (int32_t backdrop = 107; backdrop <= 121; backdrop += 2) EXPECT_TRUE(isAncestor(backdrop, 105)) << backdrop;
    for (int32_t tileset = 106; tileset <= 120; tileset += 2) EXPECT_FALSE(isAncestor(tileset, 105)) << tileset;
    for (int32_t node = 123; node <= 142; ++node) EXPECT_TRUE(isAncestor(node, 122)) << node;
    for (int32_t group = 69; group <= 73; ++group) EXPECT_TRUE(isAncestor(group, 68)) << group;
    for (int32_t row = 75; row <= 92; ++row) EXPECT_TRUE(isAncestor(row, 74)) << row;
    for (int32_t skin = 94; skin <= 96; ++skin) EXPECT_TRUE(isAncestor(skin, 93)) << skin;
    EXPECT_TRUE(isAncestor(61, 60));
    EXPECT_TRUE(isAncestor(62, 60));
    EXPECT_FALSE(isAncestor(59, 35)) << "menu bullets are outside the bullet's family";
    EXPECT_FALSE(isAncestor(8, 12));
}

TEST_F(CorvaneData, PersistentObjects)
{
    std::vector<int32_t> persistent = {0, 2, 5, 6, 7, 25};
    for (int32_t tileset = 106; tileset <= 120; tileset += 2) persistent.push_back(tileset);
    for (int32_t i = 0; i < Object_GetCount(); ++i) {
        bool expected = std::find(persistent.begin(), persistent.end(), i) != persistent.end();
        EXPECT_EQ(Object_Get(i)->Persistent(), expected) << i << " " << Object_GetName(i);
    }
    EXPECT_FALSE(Object_Get(49)->Persistent()) << "INITIALIZE stays in room 0";
}

TEST_F(CorvaneData, HeaderOptionsAndTimelines)
{
    EXPECT_EQ(h.game.header.layerMode, 0u);
    EXPECT_EQ(h.game.header.steamAppId, 0u);
    EXPECT_TRUE(h.game.options.newAudioEngine);
    const char* timelines[] = {"tml_countdown", "tml_wintime", "tml_node_destroy"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(TimeLine_GetName(i), timelines[i]) << i;
}

// The instances of the current room, counted by object.
std::map<int32_t, int> CountByObject(const RunHarness& h)
{
    std::map<int32_t, int> counts;
    for (CInstance* inst : h.Instances())
        if (inst->IsLive()) ++counts[inst->i_objindex];
    return counts;
}

TEST_F(CorvaneData, WalkingTheRoomOrderFromRoomZero)
{
    // The options, and the match and progress globals the match rooms' code
    // reads (the lobby's players are set below: none has joined).
    OptionSeed::Defaults();
    MatchSeed::Globals();
    // What the game's set-up gives the rooms' code, for a display of the rooms'
    // own view size (so that the code that sets a room's view keeps it).
    CGameCode::Global(GameVar::display_width) = 1920;
    CGameCode::Global(GameVar::display_height) = 1080;
    CGameCode::Global(GameVar::display_effective_width) = 1920;
    CGameCode::Global(GameVar::display_effective_height) = 1080;
    for (const LinkNameRecord* off : {&GameVar::gConsole, &GameVar::DEMO, &GameVar::DEBUG, &GameVar::sWave})
        CGameCode::Global(*off) = 0;
    CGameCode::Global(GameVar::FX_WAVE) = 1;
    CGameCode::Global(GameVar::PARTICLE_TOGGLE) = 1;
    CGameCode::Global(GameVar::fnt_futura) = 2;
    for (int slot = 0; slot < 4; ++slot) CGameCode::Global(GameVar::a_players).Write(slot) = "EMPTY";
    CGameCode::Global(GameVar::gAccountLevelPlays) = Call("ds_map_create").Real();
    // The progress the world map's nodes read when the menu room makes them.
    for (int pack = 0; pack < 10; ++pack)
        for (int counter = 0; counter < 3; ++counter) CGameCode::Global(GameVar::LvlDATA).Write(pack, counter) = 0;
    for (int character = 0; character < 10; ++character)
        CGameCode::Global(GameVar::ChrDATA).Write(character) = character < 6 ? "1" : "0";

    // What the match set-up gives the arena room: a plain stage of a world
    // without a border, the world's tileset, the display's shape.
    CGameCode::Global(GameVar::level_list).Write(0) = "66************************************";
    CGameCode::Global(GameVar::level_index) = 0;
    CGameCode::Global(GameVar::levelPointer) = 1;
    CGameCode::Global(GameVar::isRareLevel) = 0;
    CGameCode::Global(GameVar::OPTION_SCALING) = 0;
    CGameCode::Global(GameVar::display_ratio) = 0.5625;
    CInstance* tileset = RunHarness::Create(106, 0, 0);
    ASSERT_NE(tileset, nullptr);
    CGameCode::Global(GameVar::tileSet) = CGameCode("test", tileset, tileset).Builtin(GameVar::id);

    // Persistent instances of room 0 come along into every later room.
    std::map<int32_t, int> carried;
    for (const gdw::RoomInstance& i : h.game.rooms[0]->instances)
        if (h.game.objects[size_t(i.object)]->persistent) ++carried[i.object];
    ASSERT_FALSE(carried.empty());

    std::vector<int32_t> visited;
    for (int guard = 0; guard < 64; ++guard) {
        int32_t index = Current_Room;
        visited.push_back(index);
        ASSERT_TRUE(index >= 0 && size_t(index) < h.game.rooms.size() && h.game.rooms[size_t(index)]);
        const gdw::Room& want = *h.game.rooms[size_t(index)];
        SCOPED_TRACE(*want.name);
        EXPECT_STREQ(Room_GetName(index), want.name->c_str());
        ASSERT_NE(Run_Room, nullptr);
        EXPECT_EQ(Run_Room->m_width, want.width);
        EXPECT_EQ(Run_Room->m_height, want.height);
        EXPECT_EQ(Run_Room->m_speed, want.speed);
        EXPECT_EQ(Run_Room->m_enableViews, want.enableViews);
        const CView* view = Run_Room->m_pViews[0];
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->visible, want.views[0].visible);
        // The options rooms centre their view on the page at the game's
        // size; the credits and the destination warning size their view to
        // the display itself.
        const bool options = *want.name == "OPTIONS" || *want.name == "OPTIONS_CONSOLE";
        if (options) {
            EXPECT_EQ(view->xview + view->wview / 2, float(OptionsScreen::kPageCentreX));
            EXPECT_EQ(view->yview + view->hview / 2, float(OptionsScreen::kPageCentreY));
        } else {
            EXPECT_EQ(view->xview, float(want.views[0].x));
            EXPECT_EQ(view->yview, float(want.views[0].y));
        }
        if (*want.name != "CREDITS" && *want.name != "WARNING" && !options) {
            EXPECT_EQ(view->wview, float(want.views[0].width));
            EXPECT_EQ(view->hview, float(want.views[0].height));
            EXPECT_EQ(view->wport, want.views[0].portWidth);
            EXPECT_EQ(view->hport, want.views[0].portHeight);
        }
        for (int b = 0; b < 8; ++b) {
            ASSERT_NE(Run_Room->m_pBackgrounds[b], nullptr);
            // The arena's start shows the world's background in slot 0.
            if (index != 6 || b != 0) {
                EXPECT_EQ(Run_Room->m_pBackgrounds[b]->index, want.backgrounds[size_t(b)].index) << b;
            }
            EXPECT_EQ(Run_Room->m_pBackgrounds[b]->visible, want.backgrounds[size_t(b)].visible) << b;
        }
        std::map<int32_t, int> expected;
        for (const gdw::RoomInstance& i : want.instances) ++expected[i.object];
        if (index != 0)
            for (auto [object, n] : carried) expected[object] += n;
        // The placed and the carried instances are there (the rooms' code may
        // make more).
        std::map<int32_t, int> live = CountByObject(h);
        for (auto [object, n] : expected) EXPECT_EQ(live[object], n) << Object_GetName(object);

        if (index == Room_Last()) break;
        Room_GotoNext();
        h.Tick();
        ASSERT_NE(Current_Room, index) << "room_goto_next left the room";
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}));
    EXPECT_STREQ(Room_GetName(6), "GAME");
    EXPECT_STREQ(Room_GetName(7), "WIN");
    EXPECT_STREQ(Room_GetName(2), "MENU");
    EXPECT_STREQ(Room_GetName(1), "INTRO");
    EXPECT_STREQ(Room_GetName(12), "TRAILER");
    EXPECT_EQ(h.game.rooms[2]->height, 3 * h.game.rooms[2]->views[0].height) << "the menu room is three screens";
}

}  // namespace
