// The main menu's list of hosts found, longer than the rows it shows: the
// rows shown scroll with the selection, the selection marks stand on the
// selected host's row, the mouse boxes stand for the rows shown, each name
// fits its column, and once the copy has moved on to its lobby the list
// draws nothing.

#include <set>

#include "tests/game/lan/lan_test_support.h"
#include "tests/game/menus/menus_test_support.h"

namespace {

using MenusTest::Global;
using MenusTest::Var;

class LanJoinList : public MenusTest::MenusGame {
protected:
    // The main menu on its list of hosts, the list holding `names`.
    CInstance* OpenList(const std::vector<std::string>& names)
    {
        StartGame();
        Global(GameVar::LEVEL_STATE) = "MAIN";
        Global(GameVar::SERVER_NAMES) = Call("ds_list_create").Real();
        Global(GameVar::gSaveBuff) = -1;
        Global(GameVar::gLoadBuff) = -1;
        for (int slot = 0; slot < 4; ++slot)
            for (int c = 0; c < 3; ++c) Global(GameVar::a_player_colours).Write(slot, c) = 200;
        Enter(2);
        for (int step = 0; step < 90 && Of(MenusTest::kMainMenu).empty(); ++step) h.Tick();
        CInstance* menu = First(MenusTest::kMainMenu);
        if (!menu) return nullptr;
        h.Tick();
        for (const std::string& name : names) Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), name.c_str()});
        Press(40);  // PLAY ONLINE
        Press(13);
        Press(40);  // JOIN GAME
        Press(13);
        h.Tick();
        return menu;
    }

    // What one frame draws: each text at its place (the last of the nine
    // draws of an outlined text is its own, at its place), and the y of the
    // selection arrows.
    struct Frame {
        std::map<std::string, std::pair<double, double>> texts;  // text -> (x, y)
        std::vector<double> arrows;
    };
    Frame Draw()
    {
        GameCalls::CallSpy spy({"draw_text", "draw_sprite_ext"});
        h.Tick();
        Frame f;
        for (const auto& r : spy.CallsOf("draw_text")) f.texts[r.Text(2)] = {r.Real(0), r.Real(1)};
        for (const auto& r : spy.CallsOf("draw_sprite_ext"))
            if (r.Real(0) == 188) f.arrows.push_back(r.Real(3));
        return f;
    }
    static std::set<std::string> Names(const Frame& f)
    {
        std::set<std::string> out;
        for (const auto& [text, at] : f.texts)
            if (text.rfind("HOST", 0) == 0) out.insert(text);
        return out;
    }
    static std::set<std::string> Hosts(int first, int last)
    {
        std::set<std::string> out;
        for (int i = first; i <= last; ++i) out.insert("HOST" + std::to_string(i));
        return out;
    }
};

TEST_F(LanJoinList, TheRowsShownFollowTheSelectionAndItsMarksStandOnIt)
{
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) names.push_back("HOST" + std::to_string(i));
    CInstance* menu = OpenList(names);
    ASSERT_NE(menu, nullptr) << h.Console();
    ASSERT_EQ(Var(menu, GameVar::menu_state).Real(), 2);
    ASSERT_EQ(Var(menu, GameVar::menu_items).Real(), 16);
    const int rows = Var(menu, GameVar::main_menu_items).Int();
    ASSERT_EQ(rows, 6);

    struct Case {
        const char* how;
        int key, presses;
        int select, first;  // the selected row and the first row shown
    };
    const Case cases[] = {
        {"at the top", 0, 0, 0, 0},          {"down within the rows shown", 40, 5, 5, 0},
        {"down past them", 40, 5, 10, 5},    {"down to the last", 40, 9, 15, 10},
        {"up within the rows shown", 38, 5, 10, 10}, {"up past them", 38, 6, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        for (int i = 0; i < c.presses; ++i) Press(c.key);
        h.Tick();
        ASSERT_EQ(Var(menu, GameVar::menu_select).Real(), c.select);
        const Frame f = Draw();
        EXPECT_EQ(Names(f), Hosts(c.first, c.first + rows - 1)) << "the rows shown";
        const std::string selected = "HOST" + std::to_string(c.select);
        ASSERT_EQ(f.texts.count(selected), 1u);
        ASSERT_EQ(f.arrows.size(), 2u);
        const double height = Call("sprite_get_height", {188}).Real(), yoff = Call("sprite_get_yoffset", {188}).Real();
        for (double y : f.arrows) EXPECT_DOUBLE_EQ(y - yoff + height / 2, f.texts.at(selected).second) << "on its row";
        const double top = Var(menu, GameVar::yyy).Real();
        EXPECT_DOUBLE_EQ(f.texts.at(selected).second, top + 32 * (c.select - c.first));
    }

    // The mouse boxes stand for the rows shown: the second box is the
    // second row shown.
    const double x = MenusTest::Builtin(menu, GameVar::x);
    const double boxY = Var(menu, GameVar::a_mouse_bounds).Read(1, 1).val + 16;
    h.MouseMove(int(x), int(boxY));
    h.Tick();
    h.MouseMove(int(x) + 3, int(boxY) + 3);
    h.Tick(2);
    EXPECT_EQ(Var(menu, GameVar::menu_select).Real(), 5) << "the first row shown is 4";
}

TEST_F(LanJoinList, ANameFitsItsColumn)
{
    const std::vector<std::string> names = {"HOST", std::string(120, 'W'),
                                            "HOSTS OF A MIDDLING LENGTH, LONGER THAN THE ROW"};
    CInstance* menu = OpenList(names);
    ASSERT_NE(menu, nullptr) << h.Console();
    const Frame f = Draw();
    EXPECT_EQ(f.texts.count("HOST"), 1u) << "a short name is drawn whole";
    Call("draw_set_font", {Global(GameVar::fnt_futura).Real()});
    auto width = [&](const std::string& text) { return Call("string_width", {text.c_str()}).Real(); };
    for (const std::string& name : {names[1], names[2]}) {
        SCOPED_TRACE(name);
        ASSERT_GT(width(name), 128);
        std::string drawn;
        for (const auto& [text, at] : f.texts)
            if (text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0 &&
                name.compare(0, text.size() - 3, text, 0, text.size() - 3) == 0)
                drawn = text;
        ASSERT_FALSE(drawn.empty()) << "drawn cut, ending in \"...\"";
        EXPECT_LE(width(drawn), 128);
        const size_t kept = drawn.size() - 3;
        EXPECT_GT(width(name.substr(0, kept + 1) + "..."), 128) << "as much as fits";
    }
}

// Once the copy has joined (the host's word took it to the lobby), the list
// is drawn no more, whatever it holds.
TEST_F(LanJoinList, NothingOfItIsDrawnOnceTheCopyIsInItsLobby)
{
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) names.push_back("HOST" + std::to_string(i));
    CInstance* menu = OpenList(names);
    ASSERT_NE(menu, nullptr) << h.Console();
    ASSERT_FALSE(Names(Draw()).empty());
    Var(menu, GameVar::go_to_lobby) = 1;
    h.Tick();
    ASSERT_EQ(std::string(Global(GameVar::LEVEL_STATE).Text()), "LOBBY");
    const Frame f = Draw();
    EXPECT_TRUE(Names(f).empty());
    EXPECT_TRUE(f.arrows.empty());
    EXPECT_EQ(f.texts.count("No Servers Found"), 0u);
}

}  // namespace
