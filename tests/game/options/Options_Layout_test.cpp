// The options screen's layout on the real game: the tabs and columns that
// rooms 9 and 10 lay out on the 32-pixel grid, the page in the middle of the
// window at the game's size, the column walk with its gap lines in a test
// room, the three states of a tab, and moving the focus between the tabs with
// the keys, the shoulders and the mouse, which follows the pointer only once
// the player has used it on the screen.

#include "tests/game/options/options_test_support.h"

namespace {

using namespace OptionsTest;

class Layout : public OptionsGame {
protected:
    // The rows of a column from its tab's first row down, by optNext.
    std::vector<int32_t> Column(CInstance* group)
    {
        std::vector<int32_t> objects;
        double row = Real(group, GameVar::firstNode);
        while (row != -4 && objects.size() < 30) {
            CInstance* r = h.Find(int32_t(row));
            if (!r) break;
            objects.push_back(r->i_object->m_index);
            EXPECT_EQ(Real(r, GameVar::optParent), Id(group)) << r->i_object->m_index;
            row = Real(r, GameVar::optNext);
        }
        return objects;
    }
};

TEST_F(Layout, RoomNineHoldsThreeTabsWithTheirColumns)
{
    Open();
    CInstance* graphics = First(kGraphics);
    CInstance* audio = First(kAudio);
    CInstance* gameplay = First(kGameplay);
    ASSERT_TRUE(graphics && audio && gameplay) << h.Console();
    EXPECT_EQ(Real(graphics, GameVar::grpPrevious), -4.0);
    EXPECT_EQ(Real(graphics, GameVar::grpNext), Id(audio));
    EXPECT_EQ(Real(audio, GameVar::grpPrevious), Id(graphics));
    EXPECT_EQ(Real(audio, GameVar::grpNext), Id(gameplay));
    EXPECT_EQ(Real(gameplay, GameVar::grpNext), -4.0);
    EXPECT_EQ(Column(graphics), (std::vector<int32_t>{kFullScreen, kResolution, kVSync, kScaling, kWave, kBlur,
                                                       kParticles, kShake, kPrecision}));
    EXPECT_EQ(Column(audio), (std::vector<int32_t>{kMaster, kMusic, kSfx}));
    EXPECT_EQ(Column(gameplay), (std::vector<int32_t>{kSuicide, kRumble1, 90, kRumble3, 92}));
    // Up across the gap line: the first effect row's neighbour above is the
    // scaling row.
    EXPECT_EQ(Real(Row(kWave), GameVar::optPrevious), Id(Row(kScaling)));
    EXPECT_EQ(Real(Row(kRumble1), GameVar::optPrevious), Id(Row(kSuicide)));
    // The skins on the rows they name; other rows have none.
    EXPECT_EQ(Real(Row(kResolution), GameVar::optSkin), Id(First(kSkinResolution)));
    EXPECT_EQ(Real(Row(kScaling), GameVar::optSkin), Id(First(kSkinScaling)));
    EXPECT_EQ(Real(Row(kVSync), GameVar::optSkin), -4.0);
    // Graphics shown, not focused; the other tabs hidden; the first row of
    // every column selected.
    EXPECT_TRUE(Selected(graphics) && !Active(graphics));
    EXPECT_FALSE(Selected(audio) || Active(audio) || Selected(gameplay));
    for (int32_t first : {kFullScreen, kMaster, kSuicide}) EXPECT_TRUE(Selected(Row(first))) << first;
    EXPECT_FALSE(Selected(Row(kMusic)));
    // The captions.
    EXPECT_STREQ(Var(graphics, GameVar::grpName).Text(), "Graphics");
    EXPECT_EQ(Real(audio, GameVar::xDraw), 192.0);
    EXPECT_EQ(Real(gameplay, GameVar::xDraw), 312.0);
    EXPECT_EQ(h.Console().find("ERROR"), std::string::npos) << h.Console();
}

TEST_F(Layout, TheConsoleRoomHasOneSettingsTabWithoutTheWindowRows)
{
    Open(kConsoleOptionsRoom);
    CInstance* general = First(kGeneral);
    ASSERT_NE(general, nullptr);
    EXPECT_STREQ(Var(general, GameVar::grpName).Text(), "Settings");
    EXPECT_TRUE(Selected(general));
    EXPECT_EQ(Column(general), (std::vector<int32_t>{kScaling, kWave, kBlur, kParticles, kShake, kPrecision, kMaster,
                                                      kMusic, kSfx, kSuicide, kRumble1, 90, kRumble3, 92}));
    for (int32_t window : {kFullScreen, kResolution, kVSync}) EXPECT_TRUE(Of(window).empty()) << window;
    EXPECT_EQ(Real(Row(kScaling), GameVar::optSkin), Id(First(kSkinScaling)));
}

// Read back in a 1280 x 720 window (the game's chosen size): the page, tabs
// and rows, lies in the middle of the window, as wide as its fixed places make
// it at scale 1, and its rows' letters are drawn at their font's size.
TEST_F(Layout, ThePageSitsInTheMiddleOfTheWindowAtItsFontsSize)
{
    for (int32_t room : {kOptionsRoom, kConsoleOptionsRoom}) {
        SCOPED_TRACE(room);
        if (room == kOptionsRoom)
            Open(room, true);
        else
            Enter(room);
        h.Tick(30);  // the captions and rows eased to their places
        int left = kWidth, right = -1, top = kHeight, bottom = -1;
        const std::vector<uint32_t> pixels = m_gl->Pixels(0, 0, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
                if ((p & 0xFF) < 48 && ((p >> 8) & 0xFF) < 48 && ((p >> 16) & 0xFF) < 48) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, 0) << "the page is drawn";
        EXPECT_NEAR((left + right) / 2.0, kWidth / 2.0, kWidth / 16.0) << left << " to " << right;
        EXPECT_NEAR((top + bottom) / 2.0, kHeight / 2.0, kHeight / 10.0) << top << " to " << bottom;
        EXPECT_GE(right - left, 560) << "the captions from x 192 to the values at x 768, at scale 1";
        // The first row's label: its letters (capitals and ascenders) at the
        // height the font gives them, not shrunk.
        CInstance* first = First(room == kOptionsRoom ? kFullScreen : kScaling);
        ASSERT_NE(first, nullptr);
        const double vx = Builtin(first, GameVar::view_xview, 0), vy = Builtin(first, GameVar::view_yview, 0);
        const double s = kWidth / Builtin(first, GameVar::view_wview, 0);
        const int line = int(std::lround((Builtin(first, GameVar::y) + 32 - vy) * s));
        const int x0 = int(std::lround((256 - vx) * s)), x1 = int(std::lround((400 - vx) * s));
        int inkTop = kHeight, inkBottom = -1;
        for (int y = std::max(0, line - 16); y <= std::min(kHeight - 1, line + 16); ++y)
            for (int x = x0; x <= x1; ++x)
                if ((pixels[size_t(y) * kWidth + size_t(x)] & 0xFF) > 64) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        EXPECT_GE(inkBottom - inkTop + 1, 12) << "the label's letters from " << inkTop << " to " << inkBottom;
    }
}

// A pointer that rests where the player left it, over a row and over a
// caption, takes neither while the mouse has not been used on the screen: the
// cursor starts on the first row and Graphics stays the shown tab.  Moved a
// pixel, it takes the row under it; from then on a pointer at rest takes its
// row or caption back every step.
TEST_F(Layout, ThePointerTakesTheCursorOnlyOnceTheMouseIsUsed)
{
    Open();
    // Window points over the VSync row and over the Audio caption.
    auto window = [&](double roomX, double roomY) {
        CInstance* any = First(kOptionsControl);
        const double s = kWidth / Builtin(any, GameVar::view_wview, 0);
        return std::pair<int, int>{int(std::lround((roomX - Builtin(any, GameVar::view_xview, 0)) * s)),
                                   int(std::lround((roomY - Builtin(any, GameVar::view_yview, 0)) * s))};
    };
    const auto onRow = window(402, Builtin(Row(kVSync), GameVar::y) + 46);
    const auto onCaption = window(402, Builtin(First(kAudio), GameVar::y) + 16);
    for (auto [what, at] : {std::pair{"row", onRow}, std::pair{"caption", onCaption}}) {
        SCOPED_TRACE(what);
        // The pointer put there in another room, then the screen opened anew.
        Enter(m_startRoom);
        h.MouseMove(at.first, at.second);
        h.Tick();
        Enter(kOptionsRoom);
        h.Tick(20);
        EXPECT_TRUE(Selected(Row(kFullScreen)));
        EXPECT_FALSE(Selected(Row(kVSync)));
        EXPECT_TRUE(Selected(First(kGraphics)));
        EXPECT_FALSE(Active(First(kGraphics)) || Selected(First(kAudio)));
        // The keys work the screen as the pointer rests.
        Key(kDown);
        EXPECT_TRUE(Selected(Row(kResolution)));
        // Moved by a pixel: the pointer takes what lies under it.
        h.MouseMove(at.first + 1, at.second);
        h.Tick();
        if (std::string(what) == "row") {
            EXPECT_TRUE(Selected(Row(kVSync)));
            EXPECT_FALSE(Selected(Row(kResolution)));
            Key(kDown);
            EXPECT_TRUE(Selected(Row(kVSync))) << "taken back by the pointer at rest";
        } else {
            EXPECT_TRUE(Active(First(kAudio)) && Selected(First(kAudio)));
            EXPECT_FALSE(Selected(First(kGraphics)));
        }
    }
}

// A column in a test room: a tab, two rows, one gap line, a third row, two
// empty lines and a fourth row.
TEST_F(Layout, OneGapLineJoinsAColumnAndTwoEmptyLinesEndIt)
{
    gdw::Room room("rm_options_layout");
    room.width = 1920;
    room.height = 1080;
    room.speed = 60;
    const std::pair<int32_t, int> placed[] = {{kGraphics, 0}, {kWave, 32}, {kBlur, 64}, {kGap, 96},
                                              {kShake, 128},  {kMaster, 224}};
    for (auto [object, y] : placed) {
        gdw::RoomInstance i;
        i.object = object;
        i.x = 64;
        i.y = y;
        room.instances.push_back(i);
    }
    extraRooms.push_back(room);
    Start();
    Enter(addedRooms.at(0));
    h.Tick();
    CInstance* group = First(kGraphics);
    ASSERT_NE(group, nullptr) << h.Console();
    EXPECT_EQ(Column(group), (std::vector<int32_t>{kWave, kBlur, kShake}));
    EXPECT_EQ(Real(Row(kShake), GameVar::optNext), -4.0);
    // The row below two empty lines belongs to no tab: it neither acts nor
    // draws, and reading its tab reports nothing.
    CInstance* stray = Row(kMaster);
    EXPECT_EQ(Real(stray, GameVar::optParent), -4.0);
    {
        GameCalls::CallSpy spy({"draw_text"});
        h.Tick(3);
        for (const auto& r : spy.CallsOf("draw_text")) EXPECT_NE(r.Text(2), "Master Audio");
    }
    EXPECT_EQ(h.Console().find("ERROR"), std::string::npos) << h.Console();
}

TEST_F(Layout, TheKeysMoveTheFocusBetweenTabsAndNotPastTheEnds)
{
    Open();
    CInstance* graphics = First(kGraphics);
    CInstance* audio = First(kAudio);
    CInstance* gameplay = First(kGameplay);
    // UP on the first row hands the focus to the tab.
    Key(kUp);
    EXPECT_TRUE(Active(graphics));
    EXPECT_FALSE(Selected(Row(kFullScreen)));
    // LEFT on the leftmost tab does nothing.
    Key(kLeft);
    EXPECT_TRUE(Active(graphics) && Selected(graphics));
    EXPECT_FALSE(Selected(audio));
    // RIGHT: Graphics hidden, Audio focused with no row selected.
    Key(kRight);
    EXPECT_FALSE(Selected(graphics) || Active(graphics));
    EXPECT_TRUE(Selected(audio) && Active(audio));
    EXPECT_FALSE(Selected(Row(kMaster)));
    // The right shoulder to Gameplay; RIGHT on the rightmost tab does nothing.
    Button(kShoulderR);
    h.Tick();
    EXPECT_TRUE(Active(gameplay));
    Key(kRight);
    EXPECT_TRUE(Active(gameplay) && Selected(gameplay));
    // DOWN enters the column at its first row; the tab stays shown.
    Key(kDown);
    EXPECT_TRUE(Selected(Row(kSuicide)));
    EXPECT_TRUE(Selected(gameplay) && !Active(gameplay));
    // DOWN skips the gap line; DOWN on the last row keeps the cursor there.
    Key(kDown);
    EXPECT_TRUE(Selected(Row(kRumble1)));
    for (int i = 0; i < 4; ++i) Key(kDown);
    EXPECT_TRUE(Selected(First(92)));
    // The left shoulder on a row: that tab hidden, Audio focused.
    Button(kShoulderL);
    h.Tick();
    EXPECT_FALSE(Selected(gameplay));
    EXPECT_TRUE(Active(audio) && Selected(audio));
    EXPECT_FALSE(Selected(First(92)));
}

TEST_F(Layout, APointerOnACaptionKeepsThatTabFocused)
{
    Open();
    h.Tick();  // a frame drawn through the room's view, which the pointer is read through
    CInstance* graphics = First(kGraphics);
    CInstance* audio = First(kAudio);
    // The Audio caption's rectangle: x 352 to 448 (its cell at x 32), from y 0
    // to 32 below its cell's top.
    Point(402, Builtin(audio, GameVar::y) + 16);
    h.Tick();
    EXPECT_TRUE(Active(audio) && Selected(audio));
    EXPECT_FALSE(Selected(graphics));
    // The keys move the focus away for no longer than the step they act in.
    for (int key : {kLeft, kRight, kDown}) {
        Key(key);
        EXPECT_TRUE(Active(audio)) << key;
        EXPECT_FALSE(Selected(graphics)) << key;
    }
    // Away from the captions the focus stays where it is.
    Point(900, Builtin(audio, GameVar::y) + 320);
    h.Tick();
    Key(kLeft);
    EXPECT_TRUE(Active(graphics));
}

}  // namespace
