// On-screen buttons: options.ini, hit tests over the steps, the save block
// and drawing.

#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_VirtualButtons.h"
#include "input_test_support.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"

namespace {

class VirtualKeys : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        GR_DrawState_Reset();
    }
    void TearDown() override
    {
        GR_DrawState_Reset();
        InputTest::TearDown();
    }
    // An active button at table position `index` over (x, y, w, h).
    static VirtualKey& Button(int index, int x, int y, int w, int h, int key, int button = 0)
    {
        VirtualKey& k = IO_GetVirtualKeys()[index];
        k.flags = VIRTUAL_KEY_ACTIVE;
        k.left = x;
        k.top = y;
        k.width = w;
        k.height = h;
        k.right = x + w;
        k.bottom = y + h;
        k.key = key;
        k.button = button;
        return k;
    }
    // The game view's pointer record of the mouse for the next step:
    // pressed at (x, y) (a new press when `fresh`), or idle.
    static void Pointer(bool pressed, int x = 0, int y = 0, bool fresh = false)
    {
        TouchRecord& r = IO_TouchRecords[0];
        r.state = pressed ? (fresh ? TOUCH_STATE_NEW_PRESS : TOUCH_STATE_HELD) : 0;
        r.x = x;
        r.y = y;
    }
};

TEST_F(VirtualKeys, AButtonGoesPressedDownAndReleasedOverTheSteps)
{
    Button(0, 10, 10, 20, 20, 'K');
    Button(1, 100, 10, 20, 20, 0, 2);  // the right mouse button
    struct Moment {
        bool pointer;
        int x;
        bool pressed, down, released;
    };
    // Three steps on the key button, then let go.
    const Moment steps[] = {
        {true, 15, true, false, false}, {true, 29, false, true, false}, {true, 10, false, true, false},
        {false, 0, false, false, true}, {false, 0, false, false, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Moment& s = steps[i];
        Pointer(s.pointer, s.x, 12, i == 0);
        Step();
        EXPECT_EQ(IO_KeyPressed('K'), s.pressed) << "step " << i + 1;
        EXPECT_EQ(IO_KeyDown('K'), s.down) << "step " << i + 1;
        EXPECT_EQ(IO_KeyReleased('K'), s.released) << "step " << i + 1;
        EXPECT_EQ(IO_TouchRecords[0].state, 0) << "the pointer record is consumed";
    }
    // The mouse-button one, from the right edge (outside) inwards.
    Pointer(true, 120, 12, true);
    Step();
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0)) << "right edge is outside";
    Pointer(true, 119, 29);
    Step();
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    Pointer(true, 119, 29);
    Step();
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));
    Pointer(false);
    Step();
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
}

TEST_F(VirtualKeys, OnlyActiveButtonsAmongTheFirst32WithAKeyOrButtonReport)
{
    Button(31, 0, 0, 10, 10, 'A');
    Button(32, 0, 0, 10, 10, 'B');    // beyond the 32-bit mask
    Button(127, 0, 0, 10, 10, 'C');
    Button(2, 0, 0, 10, 10, 0, 0);    // neither key nor button
    Button(3, 0, 0, 10, 10, 'D').flags = VIRTUAL_KEY_VISIBLE;  // visible, not active
    Button(4, 0, 0, 10, 10, 300);     // a key the state has no room for
    Button(5, 0, 0, 10, 10, 0, 4);    // no such mouse button
    const IOMouseState mouseBefore = IO_MouseState;
    for (int i = 0; i < 2; ++i) {
        Pointer(true, 5, 5, i == 0);
        Step();
    }
    EXPECT_TRUE(IO_KeyDown('A'));
    for (int key : {'B', 'C', 'D'}) EXPECT_FALSE(IO_KeyDown(key) || IO_KeyPressed(key)) << char(key);
    int flagged = 0;
    for (int k = 0; k < IO_KEY_COUNT; ++k) flagged += IO_KeyDown(k);
    EXPECT_EQ(flagged, 1) << "only A";
    EXPECT_EQ(memcmp(&IO_MouseState, &mouseBefore, sizeof mouseBefore), 0);
    // Deleting frees the record; the finder returns the first free one.
    IO_DeleteVirtualKey(31);
    IO_DeleteVirtualKey(500);
    EXPECT_EQ(IO_FindFreeVirtualKey(), &IO_GetVirtualKeys()[0]);
    Pointer(true, 5, 5);
    Step();
    EXPECT_FALSE(IO_KeyDown('A') || IO_KeyReleased('A')) << "a freed button reports nothing, not even a release";
}

TEST_F(VirtualKeys, PointersMapThroughTheInverseGuiMatrixAndAddToTheKeyboard)
{
    Button(0, 50, 50, 10, 10, 'G');
    // Window pixels at half the GUI size: the inverse doubles.
    Matrix44& m = g_GuiInverse;
    m.m[0] = 2.0f;
    m.m[5] = 2.0f;
    m.m[12] = -4.0f;
    Pointer(true, 27, 24, true);  // -> (50, 48): above the button
    Step();
    EXPECT_FALSE(IO_KeyPressed('G'));
    Pointer(true, 27, 25, true);  // -> (50, 50)
    Press('G');                   // the keyboard's press as well
    Step();
    EXPECT_TRUE(IO_KeyPressed('G'));
    EXPECT_TRUE(IO_KeyDown('G')) << "held on the keyboard";
}

TEST_F(VirtualKeys, OptionsIniButtonsAreReadBeforeTheInputStartUpAndKept)
{
    const bool constants = Code_Constant_Count() == 0;
    if (constants) Code_Constant_Init();
    IO_Shutdown();  // no table, as at game load
    IniFile ini;
    ini.LoadFromText(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=7\nTEXTURE=buttons.png\n"
        "[IO_BUTTON_0]\nX=1\nY=2\nW=30\nH=40\nU=5\nV=6\nKEY=A\n"
        "[IO_BUTTON_1]\nKEY=a\n"
        "[IO_BUTTON_2]\nKEY=VK_SPACE\n"
        "[IO_BUTTON_3]\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"
        "[IO_BUTTON_4]\nKEY=\" x\"\nBUTTON=LEFT\n"
        "[IO_BUTTON_5]\nKEY=VK_NOSUCHKEY\n"
        "[IO_BUTTON_6]\nKEY=VK_F12\n"
        "[IPAD_OPTIONS]\nCLICK_ON_TAP=0\n");
    IO_LoadVirtualButtons(&ini);
    IO_Init();
    ASSERT_NE(IO_GetVirtualKeys(), nullptr);
    const VirtualKey* k = IO_GetVirtualKeys();
    EXPECT_EQ(k[0].flags, VIRTUAL_KEY_ACTIVE);
    EXPECT_EQ(k[0].left, 1);
    EXPECT_EQ(k[0].top, 2);
    EXPECT_EQ(k[0].right, 31);
    EXPECT_EQ(k[0].bottom, 42);
    EXPECT_EQ(k[0].u, 5);
    EXPECT_EQ(k[0].v, 6);
    const int keys[] = {65, 97, 32, 0, 0, 0, 129};
    const int buttons[] = {0, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(k[i].key, keys[i]) << "button " << i;
        EXPECT_EQ(k[i].button, buttons[i]) << "button " << i;
        EXPECT_EQ(k[i].index, i);
    }
    EXPECT_EQ(k[7].flags, 0);
    EXPECT_STREQ(IO_GetVirtualButtonTexture(), "buttons.png");
    EXPECT_EQ(IO_GetClickOnTap(), 0);
    EXPECT_EQ(IO_GetVirtualKeyCount(), IO_VIRTUAL_KEY_COUNT);

    // A count beyond the table fills it and stops.
    IniFile many;
    many.LoadFromText("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2000000000\n");
    IO_LoadVirtualButtons(&many);
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
    IO_ClearVirtualKeys();
    EXPECT_EQ(IO_FindFreeVirtualKey(), &IO_GetVirtualKeys()[0]);
    if (constants) Code_Constant_Free();
}

// --- The save block ----------------------------------------------------------------------------------

TEST_F(VirtualKeys, SaveBlockKeepsEveryRecordAndRefusesABadCount)
{
    Button(3, 7, 8, 9, 10, 'Q').flags = VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE;
    Button(5, -1, -2, 3, 4, 0, 1);
    IBuffer saved(16, eBuffer_Grow, 1);
    IO_SaveVirtualKeys(&saved);
    std::vector<VirtualKey> before(IO_GetVirtualKeys(), IO_GetVirtualKeys() + IO_VIRTUAL_KEY_COUNT);
    IO_ClearVirtualKeys();
    IO_GetVirtualKeys()[3].key = 0;
    saved.Seek(0, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(&saved));
    EXPECT_EQ(memcmp(before.data(), IO_GetVirtualKeys(), sizeof(VirtualKey) * before.size()), 0);

    // Blocks a load refuses, leaving the table as it is.
    struct Bad {
        const char* what;
        int32_t marker, count;
        int records;  // whole records that follow
    };
    const Bad bad[] = {
        {"another marker", 850, 1, 1},
        {"a negative count", 851, -1, 0},
        {"more records than the table", 851, 129, 129},
        {"a block cut short", 851, 2, 1},
    };
    for (const Bad& b : bad) {
        IBuffer block(16, eBuffer_Grow, 1);
        BufferRecord_WriteS32(&block, b.marker);
        BufferRecord_WriteS32(&block, b.count);
        for (int r = 0; r < b.records; ++r) {
            BufferRecord_Write(&block, eBuffer_S16, 1);
            BufferRecord_Write(&block, eBuffer_S16, r);
            for (int f = 0; f < 10; ++f) BufferRecord_WriteS32(&block, 99);
        }
        block.Seek(0, 0);
        EXPECT_FALSE(IO_LoadVirtualKeys(&block)) << b.what;
        EXPECT_EQ(IO_GetVirtualKeyCount(), IO_VIRTUAL_KEY_COUNT) << b.what;
        EXPECT_EQ(memcmp(before.data(), IO_GetVirtualKeys(), sizeof(VirtualKey) * before.size()), 0) << b.what;
    }
    // A smaller count bounds every walk afterwards.
    IBuffer two(16, eBuffer_Grow, 1);
    BufferRecord_WriteS32(&two, IO_VIRTUAL_KEY_MARKER);
    BufferRecord_WriteS32(&two, 0);
    two.Seek(0, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(&two));
    EXPECT_EQ(IO_GetVirtualKeyCount(), 0);
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
}

TEST_F(VirtualKeys, WithoutATableNothingHappens)
{
    IO_Shutdown();
    EXPECT_EQ(IO_GetVirtualKeys(), nullptr);
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
    Pointer(true, 1, 1, true);
    IO_ProcessVirtualButtons();
    Run_DrawVirtualButtons();
    IO_ClearVirtualKeys();
    IO_DeleteVirtualKey(0);
    IBuffer b(16, eBuffer_Grow, 1);
    IO_SaveVirtualKeys(&b);
    b.Seek(0, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(&b)) << "an empty block";
    EXPECT_NE(IO_GetVirtualKeys(), nullptr) << "a load makes the table";
}

// --- Drawing ------------------------------------------------------------------------------------------

class VirtualKeyPixels : public VirtualKeys {
protected:
    uint32_t Rgb(int x, int y) { return session.Pixel(x, y) & 0xFFFFFF; }
    RunnerTest::ConsoleCapture quiet;
    GLTest::RendererSession session{64, 48};
};

TEST_F(VirtualKeyPixels, VisibleButtonsCoverTheirRectangleInWindowPixels)
{
    ASSERT_TRUE(session.Ok()) << session.Error();
    Button(0, 10, 5, 20, 10, 'A').flags = VIRTUAL_KEY_ACTIVE | VIRTUAL_KEY_VISIBLE;
    Button(1, 20, 16, 5, 5, 'B');  // active, not visible
    Run_DrawVirtualButtons();
    EXPECT_EQ(Rgb(10, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(29, 14), 0xFFFFFFu);
    EXPECT_EQ(Rgb(30, 14), 0u);
    EXPECT_EQ(Rgb(10, 15), 0u);
    EXPECT_EQ(Rgb(9, 5), 0u);
    EXPECT_EQ(Rgb(22, 18), 0u) << "not visible";
    // A GUI size of 0 counts as the window's (no division by zero).
    g_GuiWidth = g_GuiHeight = 0;
    IO_GetVirtualKeys()[1].flags |= VIRTUAL_KEY_VISIBLE;
    Run_DrawVirtualButtons();
    EXPECT_EQ(Rgb(20, 16), 0xFFFFFFu);
    EXPECT_EQ(Rgb(24, 20), 0xFFFFFFu);
    EXPECT_EQ(Rgb(25, 20), 0u);
    // A GUI of half the window's size doubles the rectangle: (20, 16) to
    // (25, 21) in GUI units covers (40, 32) to (50, 42) of the window.
    g_GuiWidth = 32;
    g_GuiHeight = 24;
    Run_DrawVirtualButtons();
    g_GuiWidth = g_GuiHeight = -1;
    EXPECT_EQ(Rgb(40, 32), 0xFFFFFFu);
    EXPECT_EQ(Rgb(49, 41), 0xFFFFFFu);
    EXPECT_EQ(Rgb(50, 41), 0u);
    EXPECT_EQ(Rgb(39, 32), 0u);
    EXPECT_EQ(Rgb(45, 42), 0u);
    GR_Texture_Shutdown();
}

// Whether anything is to be drawn is told from the flags of the whole
// table: a visible record anywhere in it is drawn, and the other fields of
// the records (their indices among them) never make one look visible.
TEST_F(VirtualKeyPixels, AVisibleRecordIsDrawnWhereverItLiesInTheTableAndOnlyThen)
{
    ASSERT_TRUE(session.Ok()) << session.Error();
    struct Case {
        const char* what;
        int index;        // the record given a 4 x 4 rectangle at (40, 30), or -1
        int16_t flags;    // its flags
        int fillFlags;    // the flags of every other record
        int32_t count;    // records in the table
        bool drawn;
    };
    constexpr int16_t kActive = VIRTUAL_KEY_ACTIVE, kVisible = VIRTUAL_KEY_VISIBLE;
    const Case cases[] = {
        {"every record active, none visible (their indices run 0 to 127)", -1, 0, kActive, 128, false},
        {"the last record visible", 127, kVisible | kActive, 0, 128, true},
        {"the first record visible", 0, kVisible | kActive, 0, 128, true},
        {"visible but not active", 64, kVisible, kActive, 128, true},
        {"record 2 (index 2) active only", 2, kActive, 0, 128, false},
        {"the last record of a shorter table visible", 39, kVisible, 0, 40, true},
        {"visible past the end of a shorter table", 40, kVisible, 0, 40, false},
        {"the second of a table of two visible", 1, kVisible, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IO_FreeVirtualKeys();
        IO_AllocateVirtualKeys();
        VirtualKeyBlock block{};
        block.count = c.count;
        for (int i = 0; i < c.count; ++i) {
            block.keys[i] = IO_GetVirtualKeys()[i];
            block.keys[i].flags = int16_t(c.fillFlags);
        }
        IO_CommitVirtualKeys(block);
        ASSERT_EQ(IO_GetVirtualKeyCount(), c.count);
        if (c.index >= 0) Button(c.index, 40, 30, 4, 4, 'C').flags = c.flags;
        for (int i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i)
            ASSERT_EQ(IO_GetVirtualKeys()[i].index, i) << "every record keeps its index";
        GR_Draw_Clear(0xFF000000u);
        Run_DrawVirtualButtons();
        EXPECT_EQ(Rgb(41, 31), c.drawn ? 0xFFFFFFu : 0u);
        EXPECT_EQ(Rgb(45, 31), 0u) << "nothing beyond the rectangle";
    }
    GR_Texture_Shutdown();
}

}  // namespace
