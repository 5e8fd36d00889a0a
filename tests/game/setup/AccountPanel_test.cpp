// The console account panel of the menu room, read back from the drawing
// calls of the account object's draw event: the rows listed, the dark box's
// size and the prompts.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/game_calls_support.h"
#include "tests/game/setup/setup_test_support.h"

namespace {

using ConsoleFake::Account;
using ConsoleFake::S;
using SetupTest::Global;
using SetupTest::Var;

class AccountPanel : public testing::Test {
protected:
    void SetUp() override
    {
        // The harness starts and the fake is installed before the globals are seeded and room 2 is
        // entered. The account object is then created at the origin. Its header and button
        // positions are read once and are the base for every expected coordinate below.
        RunTest::UseLinkedGame(h);
        ASSERT_TRUE(h.Start()) << h.Console();
        ConsoleFake::Install(true);
        SetupTest::SeedStartGlobals();
        SetupTest::GoTo(h, 2);
        ASSERT_EQ(SetupTest::CurrentRoom(), 2) << h.Console();
        xbox = RunTest::RunHarness::Create(2, 0, 0);
        ASSERT_NE(xbox, nullptr);
        hx = Var(xbox, GameVar::account_header_pos_x).Real();
        hy = Var(xbox, GameVar::account_header_pos_y).Real();
        bx = Var(xbox, GameVar::button_pos_x).Real();
    }

    // Every menu panel has (or has not) slid into place.
    void Arrived(bool arrived)
    {
        // The arrival flag is a variable of object 60, so an instance must exist before SetVar can
        // write it. The instance is created only on the first call.
        if (h.InstancesOf(60).empty()) RunTest::RunHarness::Create(60, 0, 0);
        CGameCode g("test", xbox, xbox);
        g.SetVar(60, GameVar::isArrived, arrived ? 1 : 0);
    }

    // One draw of the account object with the drawing calls recorded.
    struct Drawn {
        std::vector<std::pair<double, std::string>> rows;  // (y, name) at the name column, on the row grid
        std::vector<GameCalls::Record> boxes, texts, sprites, icons;
        // Matches argument 2 of draw_text, the string drawn, and ignores position.
        bool Has(const std::string& text) const
        {
            for (const auto& t : texts)
                if (t.Text(2) == text) return true;
            return false;
        }
        // Returns the first draw_text with this exact string, or nullptr, so callers assert
        // non-null before reading its coordinates.
        const GameCalls::Record* Text(const std::string& text) const
        {
            for (const auto& t : texts)
                if (t.Text(2) == text) return &t;
            return nullptr;
        }
    };
    Drawn Draw()
    {
        // The spy is created before the event is raised, so it captures only the calls made during
        // this draw.
        GameCalls::CallSpy spy({"draw_rectangle", "draw_text", "draw_sprite", "draw_sprite_ext"}, GameCalls::kRecordOnly);
        // Raises event 8, subtype 0, on the account object, which is its draw event.
        SetupTest::Raise(xbox, 8, 0);
        Drawn d;
        d.boxes = spy.CallsOf("draw_rectangle");
        d.texts = spy.CallsOf("draw_text");
        d.sprites = spy.CallsOf("draw_sprite");
        d.icons = spy.CallsOf("draw_sprite_ext");
        // The name's own draw (an outline draws it again around its place).
        for (const auto& t : d.texts) {
            // Rows sit on a grid of 75 starting at hy - 15. For example, a text at y = hy + 135
            // gives step (150) / 75 = 2 and is kept. An outline copy drawn at another x or at a
            // fractional step is dropped.
            const double step = (t.Real(1) - (hy - 15)) / 75;
            if (t.Real(0) == hx + 85 && step == double(int(step))) d.rows.emplace_back(t.Real(1), t.Text(2));
        }
        return d;
    }

    void Pads(std::map<int, int> accounts)
    {
        for (int pad = 0; pad < 8; ++pad) {
            auto it = accounts.find(pad);
            // Pads missing from the map are written Account(0). Each call therefore overwrites all
            // eight pads and clears whatever an earlier case bound.
            Global(GameVar::controller_accounts).Write(pad) = Account(it == accounts.end() ? 0 : it->second);
        }
    }

    RunTest::RunHarness h;
    CInstance* xbox = nullptr;
    // These are the header's x and y and the button's x, read from the object in SetUp.
    double hx = 0, hy = 0, bx = 0;
};

TEST_F(AccountPanel, RowsBoxAndPromptsFollowTheAccountsOnTheGamepads)
{
    struct Case {
        const char* name;
        std::map<int, int> pads;  // gamepad -> account
        std::vector<std::string> rows;
        // In these cases the box reserves 4 rows for up to four names and 8 for five.
        double boxRows;  // rows the box reserves
        // Here the host line shows exactly when two or more rows are listed. A member on two pads
        // is listed once, and gamepad 7 is never listed.
        bool hostLine;   // the second prompt line
    };
    const Case cases[] = {
        {"five accounts", {{0, 1}, {1, 2}, {2, 3}, {4, 4}, {6, 5}}, {"Player1", "Player2", "Player3", "Player4", "Player5"}, 8, true},
        {"four accounts", {{0, 1}, {1, 2}, {3, 3}, {6, 4}}, {"Player1", "Player2", "Player3", "Player4"}, 4, true},
        {"a member on two pads", {{0, 1}, {3, 1}}, {"Player1"}, 4, false},
        {"a guest on two pads", {{0, 9}, {3, 9}}, {"Player9", "Player9"}, 4, true},
        {"gamepad 7", {{7, 2}}, {}, 4, false},
        {"gamepad 7 beside five", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 5}}, {"Player1", "Player2", "Player3", "Player4"}, 4, true},
    };
    Arrived(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Account 9 is made a guest again each case. A guest on two pads gets two rows.
        S().guests = {9};
        Pads(c.pads);
        Drawn d = Draw();
        std::vector<std::pair<double, std::string>> rows;
        // Row n (from 0) is expected at hy - 15 + (n + 1) * 75, so the first name is at hy + 60.
        for (size_t n = 0; n < c.rows.size(); ++n) rows.emplace_back(hy - 15 + double(n + 1) * 75, c.rows[n]);
        EXPECT_EQ(d.rows, rows);
        ASSERT_EQ(d.boxes.size(), 1u);
        EXPECT_EQ(d.boxes[0].Real(0), hx - 35);
        EXPECT_EQ(d.boxes[0].Real(1), hy - 30);
        EXPECT_EQ(d.boxes[0].Real(2), hx + 300);
        // The box bottom is hy + 40 + boxRows * 75. With 4 rows that is hy + 340.
        EXPECT_EQ(d.boxes[0].Real(3), hy + 40 + c.boxRows * 75);
        EXPECT_EQ(d.boxes[0].Real(4), 0) << "filled";
        // The prompt lies 25 below the box bottom, and the host line lies 48 further down.
        const double by = hy + 65 + c.boxRows * 75;
        ASSERT_NE(d.Text("to change profile"), nullptr);
        EXPECT_EQ(d.Text("to change profile")->Real(0), bx + 24);
        EXPECT_EQ(d.Text("to change profile")->Real(1), by);
        ASSERT_EQ(d.Has("to change host."), c.hostLine);
        EXPECT_EQ(d.Has("or"), c.hostLine);
        if (c.hostLine) {
            EXPECT_EQ(d.Text("to change host.")->Real(1), by + 48);
        }
    }
}

TEST_F(AccountPanel, TheHostIsMarkedAndPicturesShown)
{
    Arrived(true);
    S().guests = {9};
    // Pad 0 holds guest 9, and accounts 1 and 2 follow. Host account 1 is therefore the second
    // row.
    Pads({{0, 9}, {1, 1}, {2, 2}});
    Global(GameVar::gHostAccount) = Account(1);
    int pics = Global(GameVar::account_pics).Int();
    CGameCode g("test", xbox, xbox);
    RValue key = Account(2);
    RValue sprite = RValue_MakeReal(143);
    // Only account 2 gets a picture in the picture map, so exactly one picture icon precedes the
    // prompt icons.
    g.Call(GameFn::ds_map_set, pics, key, sprite);
    Drawn d = Draw();
    // The host marker beside the host's row (the second) only.
    ASSERT_EQ(d.sprites.size(), 1u);
    EXPECT_EQ(d.sprites[0].Real(0), 206);
    EXPECT_EQ(d.sprites[0].Real(2), hx - 25);
    // The marker sits 14 above the second row, at hy + 121.
    EXPECT_EQ(d.sprites[0].Real(3), hy - 15 + 2 * 75 - 14);
    // Account 2's picture beside the third row, then the two prompt icons.
    ASSERT_EQ(d.icons.size(), 3u);
    EXPECT_EQ(d.icons[0].Real(0), 143);
    EXPECT_EQ(d.icons[0].Real(2), hx + 10);
    // The picture sits 32 above the third row, at hy + 178.
    EXPECT_EQ(d.icons[0].Real(3), hy - 15 + 3 * 75 - 32);
    // Argument 1 of draw_sprite_ext is the subimage, which tells the two prompt icons apart.
    EXPECT_EQ(d.icons[1].Real(1), 3) << "the picker icon";
    EXPECT_EQ(d.icons[2].Real(1), 2) << "the host icon";
}

TEST_F(AccountPanel, BeforeThePanelArrivesOnlyTheLobbyShowsPrompts)
{
    Arrived(false);
    Pads({{0, 1}, {1, 2}});
    // The alpha is taken before drawing to show that a draw which draws nothing leaves the fade
    // untouched.
    const double alpha = Var(xbox, GameVar::fade_in_alpha).Real();
    Drawn d = Draw();
    EXPECT_TRUE(d.boxes.empty());
    EXPECT_TRUE(d.texts.empty()) << "the main menu without the panel shows nothing";
    EXPECT_EQ(Var(xbox, GameVar::fade_in_alpha).Real(), alpha);

    Global(GameVar::LEVEL_STATE) = "LOBBY";
    d = Draw();
    EXPECT_TRUE(d.boxes.empty());
    CGameCode g("test", xbox, xbox);
    const double view = g.Builtin(GameVar::view_hview, 0).Real();
    ASSERT_NE(d.Text("to change profile"), nullptr);
    // In the lobby the prompt is placed from the view height, view / 8 + view below hy + 65, and
    // not from the box.
    EXPECT_EQ(d.Text("to change profile")->Real(1), hy + 65 + view / 8 + view);
    EXPECT_TRUE(d.Has("to change host.")) << "two accounts counted by the measuring pass";
    // Each lobby draw raises fade_in_alpha by 0.02.
    EXPECT_NEAR(Var(xbox, GameVar::fade_in_alpha).Real(), alpha + 0.02, 1e-9);

    // In the lobby the prompts keep their place whatever the panel's size.
    Arrived(true);
    d = Draw();
    EXPECT_EQ(d.boxes.size(), 1u);
    EXPECT_EQ(d.Text("to change profile")->Real(1), hy + 65 + view / 8 + view);

    // Outside the menu room nothing is drawn.
    SetupTest::GoTo(h, 3);
    // The account object is fetched again from the new room instead of reusing the pointer from
    // SetUp.
    xbox = h.InstancesOf(2)[0];
    d = Draw();
    EXPECT_TRUE(d.texts.empty() && d.boxes.empty() && d.icons.empty());
}

}  // namespace
